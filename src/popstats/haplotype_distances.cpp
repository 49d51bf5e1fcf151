// Locus scans, the 0/1 distance matrix of conventional F-statistics and the
// printing of a sample's haplotype distances with their minimum spanning
// network (PopGenetics). The per-locus arithmetic is in locus_scan.h; the
// tree and network in min_spa_net.h.
#include <algorithm>
#include <ctime>
#include <iomanip>
#include <new>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/fixed_format.h"
#include "model/phenotype.h"
#include "popstats/locus_scan.h"
#include "structure_tests/min_spa_net.h"
#include "popstats/pop_genetics.h"
#include "project/input/project_reader.h"
#include "report/citations.h"
#include "config/settings.h"
#include "config/step_progress.h"
#include "report/text_escape.h"
#include "report/xml_tags.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int haplotype_list_empty = 108;
constexpr int no_distance_matrix = 122;

constexpr char const* conventional_origin = "PopGenetics::compute_dist_mat_for_conventional_FST()";

// The name of the allele at a locus of a list of borrowed alleles (a
// definition's or a gene copy's); empty past its loci or for no allele.
template <class Alleles>
std::string_view allele_name(Alleles const* alleles, int locus)
{
    // Both guards give an empty view, so a record with fewer loci than the scan covers reads as a
    // nameless allele instead of running past its list. The view returned at the end borrows the
    // allele's own text and must not outlive it.
    if (alleles == nullptr || locus >= alleles->count()) return {};
    TAllele const* const allele = (*alleles)[locus];
    if (allele == nullptr) return {};
    return {allele->name.text(), static_cast<std::size_t>(allele->name.length())};
}

// The allele names of a sample's haplotype entries, read from their
// definitions.
class EntryNames final : public popstats::AlleleNames {
public:
    explicit EntryNames(PopGenetics const& p) : p_(p) {}
    std::size_t row_count() const override { return static_cast<std::size_t>(p_.haplotypeEntries.count()); }
    std::string_view name(std::size_t row, int locus) const override
    {
        // An entry without a definition hands null to allele_name and so reads as empty at each
        // locus.
        HaploDef const* const def = p_.haplotypeEntries[static_cast<long>(row)]->def;
        return allele_name(def != nullptr ? &def->alleles : nullptr, locus);
    }

private:
    // Borrowed, so the sample must outlive the adapter; compare_haplotypes passes the adapter as a
    // temporary that lasts just for the scan call.
    PopGenetics const& p_;
};

// The allele names of a sample's gene copies: the first and the second
// pseudo-haplotype of each phenotype in turn.
class GeneCopyNames final : public popstats::AlleleNames {
public:
    explicit GeneCopyNames(PopGenetics const& p) : p_(p) {}
    std::size_t row_count() const override { return 2 * static_cast<std::size_t>(p_.phenotypes.phenotypes.count()); }
    std::string_view name(std::size_t row, int locus) const override
    {
        // Rows pair up by phenotype: row 5 gives 5 / 2 = 2 and 5 % 2 = 1, the second copy of the
        // third phenotype.
        TPhenotype const& ph = *p_.phenotypes.phenotypes[static_cast<long>(row / 2)];
        TPopHaplotype const* const copy = row % 2 == 0 ? ph.pseudoHapl1.get() : ph.pseudoHapl2.get();
        return allele_name(copy != nullptr ? &copy->alleles : nullptr, locus);
    }

private:
    PopGenetics const& p_;
};

// The alleles of an entry's definition, in locus order (none without one).
std::vector<TAllele const*> entry_alleles(PHaploDef const& entry)
{
    std::vector<TAllele const*> alleles;
    if (entry.def == nullptr) return alleles;
    for (long l = 0; l < entry.def->alleles.count(); ++l) alleles.push_back(entry.def->alleles[l]);
    return alleles;
}

// The locus count of one entry, 0 without a definition. The callers take it from entry 0 and apply
// it to the whole list.
long entry_loci(PHaploDef const& entry)
{
    return entry.def != nullptr ? entry.def->alleles.count() : 0;
}

// The identifier of entry i; empty for an index outside the list.
char const* entry_id(PopGenetics const& p, int i)
{
    if (i < 0 || i >= p.haplotypeEntries.count()) return "";
    PHaploDef const* entry = p.haplotypeEntries[i];
    return entry != nullptr && entry->def != nullptr ? entry->def->id.text() : "";
}

// Adds fixed notation, right alignment and a shown decimal point to the
// stream and sets the precision; the state stays for later writes.
void number_format(std::ostream& out, int precision)
{
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.setf(std::ios::right, std::ios::adjustfield);
    out.setf(std::ios::showpoint);
    out << std::setprecision(precision);
}

void log_text(char const* text)
{
    // The log stream may be null, and then nothing is logged.
    if (_AOS_) *_AOS_ << text;
}

void log_done(std::clock_t start)
{
    if (_AOS_) *_AOS_ << "\t\tdone ! (" << project::elapsed_ms(start) << " ms)\n";
}

// The XML element that frames one block of the section, named after the
// sample.
TXmlTag sample_tag(char const* tag_name, my_string const& sample)
{
    TXmlTag tag(tag_name);
    tag.attr_name = "pop";
    tag.attr_value = sample;
    return tag;
}

}  // namespace

// Scans the haplotype entries locus by locus and stores the missing shares, the usable flags and
// the polymorphic loci in the sample. Run it before compute_dist_mat_for_conventional_FST, which
// reads usableLocus and scannedLoci. Returns 1 on success and 0, after an error message, for an
// empty list or when memory runs out.
int PopGenetics::compare_haplotypes()
{
    if (haplotypeEntries.count() == 0) {
        E.error(ERROR, "PopGenetics::compare_haplotypes()", haplotype_list_empty);
        return 0;
    }
    try {
        int const loci = static_cast<int>(entry_loci(*haplotypeEntries[0]));
        std::vector<int> counts;
        // One count for each row of EntryNames, in the same order, so that the scan can weight a
        // row by its index.
        for (long e = 0; e < haplotypeEntries.count(); ++e) counts.push_back(haplotypeEntries[e]->count);
        popstats::HaplotypeLocusScan const scan = popstats::scan_haplotype_loci(
            EntryNames(*this), counts, loci, profile.MissingData, allowedMissingLevel, sampleSize);
        // A negative locus count is taken as 0, since the cast to an unsigned size would otherwise
        // turn it into a huge allocation.
        auto const size = static_cast<std::size_t>(std::max(loci, 0));
        missingShare = std::make_unique<double[]>(size);
        usableLocus = std::make_unique<int[]>(size);
        scannedLoci = std::max(loci, 0);
        std::copy(scan.missingShare.begin(), scan.missingShare.end(), missingShare.get());
        std::copy(scan.usable.begin(), scan.usable.end(), usableLocus.get());
        locusPolymorphic = scan.polymorphic;
        numUsableLoci = scan.numUsable;
        numPolymLoci = scan.numPolymUsable;
    } catch (std::bad_alloc const&) {
        // The arrays and their length are dropped together, so the distance computation never
        // copies from a half-filled scan: it finds no usableLocus and treats each locus as
        // unusable.
        missingShare.reset();
        usableLocus.reset();
        scannedLoci = 0;
        locusPolymorphic.clear();
        E.error(MEMORY, "PopGenetics::compare_haplotypes", not_enough_memory);
        return 0;
    }
    return 1;
}

// The counterpart of compare_haplotypes for gene copies. It overwrites the same locusPolymorphic
// and numPolymLoci, so the later of the two calls decides what they hold. Here numPolymLoci counts
// all polymorphic loci, while compare_haplotypes counts the usable ones among them; the usable
// flags are left alone.
int PopGenetics::compare_phenotypes()
{
    try {
        // Without an allele database there are no loci to scan, and the result is an empty list
        // with a count of 0.
        int const loci = alleleDB != nullptr ? static_cast<int>(alleleDB->loci.count()) : 0;
        locusPolymorphic = popstats::scan_phenotype_loci(GeneCopyNames(*this), loci, profile.MissingData);
        numPolymLoci = static_cast<int>(std::count(locusPolymorphic.begin(), locusPolymorphic.end(), 1));
    } catch (std::bad_alloc const&) {
        locusPolymorphic.clear();
        E.error(MEMORY, "PopGenetics::compare_phenotypes", not_enough_memory);
        return 0;
    }
    return 1;
}

// Builds distMatrix over the haplotype entries and then writes it to out. For microsatellite and
// standard data a cell is the 0/1 distance over the usable loci; for the other types that reach
// the loop it is 1 for each pair of different entries. Returns 0 for an empty list, a stop request
// or lack of memory, otherwise 1.
int PopGenetics::compute_dist_mat_for_conventional_FST(std::ofstream& out, settings* s)
{
    if (haplotypeEntries.count() == 0) {
        E.error(ERROR, conventional_origin, haplotype_list_empty);
        return 0;
    }
    try {
        if (ProfileSettings::DataType == FREQUENCY) {
            // Frequency data gets a small 2 by 2 matrix marked by unit_mode in place of computed
            // cells, and nothing is written to out.
            distMatrix = std::make_unique<RectMat>(2, 2);
            distMatrix->unit_mode = 1;
            return 1;
        }
        // Frees the old matrix before the new one is allocated, so the two never occupy memory
        // together. If the allocation then fails, distMatrix is null, which print_out_dist_mat
        // takes as no matrix.
        distMatrix.reset();
        int const n = static_cast<int>(haplotypeEntries.count());
        distMatrix = std::make_unique<RectMat>(n, n);
        RectMat& matrix = *distMatrix;
        bool const by_locus = ProfileSettings::DataType == MICROSAT || ProfileSettings::DataType == STANDARD;
        int const loci = static_cast<int>(entry_loci(*haplotypeEntries[0]));
        // All loci start as unusable. The copy is bounded by both lengths, so a scan made over a
        // different number of loci can't overrun either array: 10 loci here and 8 scanned leave
        // the last 2 at 0.
        std::vector<int> usable(static_cast<std::size_t>(std::max(loci, 0)), 0);
        if (by_locus && usableLocus)
            std::copy_n(usableLocus.get(), std::min(usable.size(), static_cast<std::size_t>(scannedLoci)),
                        usable.begin());
        log_text("\t\tBeginning distance computations ...\n");
        std::clock_t start = std::clock();
        auto progress = distance_matrix_progress(n);
        for (int i = 0; i < n; ++i) {
            std::vector<TAllele const*> const a = entry_alleles(*haplotypeEntries[i]);
            // Fills the cells below the diagonal, one per pair: 4 entries give 0 + 1 + 2 + 3 = 6
            // distances.
            for (int j = 0; j < i; ++j) {
                std::vector<TAllele const*> const b = entry_alleles(*haplotypeEntries[j]);
                matrix(i, j) = !by_locus ? 1.0
                                         : popstats::zero_one_distance<TAllele>(a, b, usable, profile.MissingData);
            }
            progress.report(i + 1);
            // The stop flag is looked at once per row, after all distances of that row are stored.
            // The callback s may be null, and then the loop can't be interrupted.
            if (s != nullptr && s->stop_flag) return 0;
            matrix(i, i) = 0.0;
        }
        log_done(start);
        // A stream that can't be written doesn't count as a failure, because the matrix itself is
        // complete by now.
        if (out.fail()) return 1;
        log_text("\t\tWriting matrix to file ...\n");
        start = std::clock();
        number_format(out, 4);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < i; ++j) out << std::setw(8) << matrix(i, j);
            // The diagonal is left blank but keeps its 8 characters, so the columns still line up.
            // The width has to be set again before each item because a stream drops it after one
            // write.
            out << std::setw(8) << "";
            for (int j = i + 1; j < n; ++j) out << std::setw(8) << matrix(i, j);
            out << std::endl;
        }
        log_done(start);
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, conventional_origin, not_enough_memory);
        return 0;
    }
    return 1;
}

// Prints up to three blocks, the matrix, the haplotype list and the spanning network, with one
// shared column width. The matrix and the network need the settings to ask for them and distMatrix
// to exist.
void PopGenetics::print_out_dist_mat(std::ostream* result, settings& s)
{
    int const n = static_cast<int>(haplotypeEntries.count());
    // Set ahead of the test for a null stream, so the count is updated even when nothing is
    // printed.
    numDistinctHaplotypes = n;
    // The width is the longest identifier plus 4, but at least 8: identifiers of up to 4
    // characters give 8, one of 10 characters gives 14.
    int w = 8;
    for (int i = 0; i < n; ++i)
        w = std::max(w, static_cast<int>(std::char_traits<char>::length(entry_id(*this, i))) + 4);
    if (result == nullptr) return;
    std::ostream& out = *result;
    // A matrix must have been computed for the matrix and the network.
    bool const has_matrix = distMatrix != nullptr;
    if (!has_matrix && (s.PrintHaplDistMat || s.PrintMinSpannNetworkPop))
        E.error(ERROR, "PopGenetics::print_out_dist_mat()", no_distance_matrix);
    if (s.PrintHaplDistMat && has_matrix) print_distance_matrix(out, w);
    // The list needs no distances, so it is printed even after the missing matrix was reported.
    print_haplotype_list(out, w);
    if (s.PrintMinSpannNetworkPop && has_matrix) print_spanning_network(out, w);
}

// Prints the matrix under a header row of identifiers. It dereferences distMatrix without a test,
// so the caller must have checked it, as print_out_dist_mat does.
void PopGenetics::print_distance_matrix(std::ostream& out, int w) const
{
    int const n = static_cast<int>(haplotypeEntries.count());
    RectMat const& matrix = *distMatrix;
    if (_AOS_) *_AOS_ << "\t\t\tWriting matrix to file ...\n";
    out << "\nInter-haplotypic distance matrix (s.d. above diagonal):\n\n";
    TXmlTag const tag = sample_tag("interHapDistMatrix", name);
    if (xmlOutput) out << tag.open() << "\n";
    out << std::string(static_cast<std::size_t>(w), ' ');
    out.setf(std::ios::right, std::ios::adjustfield);
    for (int i = 0; i < n; ++i) out << std::setw(w) << escape_markup(entry_id(*this, i));
    out << "\n\n";
    // Microsatellite and standard distances have no standard deviation.
    bool const upper = ProfileSettings::DataType != MICROSAT && ProfileSettings::DataType != STANDARD;
    for (int i = 0; i < n; ++i) {
        out << std::setw(w) << escape_markup(entry_id(*this, i));
        number_format(out, 4);
        for (int j = 0; j < i; ++j) out << CellWidth{w} << matrix(i, j);
        if (upper) {
            // The blank diagonal cell keeps the values above the diagonal beneath their headers.
            // Without an upper half the row simply ends before the diagonal.
            out << std::setw(w) << "";
            for (int j = i + 1; j < n; ++j) out << CellWidth{w} << matrix(i, j);
        }
        out << "\n";
    }
    out << "\n";
    if (xmlOutput) out << tag.close() << "\n";
}

void PopGenetics::print_haplotype_list(std::ostream& out, int w) const
{
    int const n = static_cast<int>(haplotypeEntries.count());
    out << "\nList of Haplotypes:\n\n";
    TXmlTag const tag = sample_tag("interHapDistMatrixLabels", name);
    if (xmlOutput) out << tag.open() << "\n";
    out.setf(std::ios::right, std::ios::adjustfield);
    for (int i = 0; i < n; ++i) {
        // An entry or definition that is null still gets its line, with an empty identifier and no
        // content, so the line count matches the number of entries.
        PHaploDef const* entry = haplotypeEntries[i];
        out << std::setw(w) << escape_markup(entry_id(*this, i)) << " : ";
        if (entry != nullptr && entry->def != nullptr) out << escape_markup(entry->def->content);
        out << "\n";
    }
    out << "\n";
    if (xmlOutput) out << tag.close() << "\n";
}

void PopGenetics::print_spanning_network(std::ostream& out, int w) const
{
    // The network works on a pointer lent by distMatrix, which must be non-null here and stay in
    // place until the printing ends. MakeNetwork has to come before the print call. That call is
    // written with a leading :: because inside this member the plain name would find the member
    // itself.
    TMinSpaNet network(distMatrix.get());
    network.MakeNetwork();
    ::print_spanning_network(out, network, static_cast<int>(haplotypeEntries.count()), w,
                             entry_names(haplotypeEntries), name.text(), true);
}
