// Allele and haplotype frequencies of a sample: the frequencies written
// into the project's allele objects, the heterozygosity of phase-known
// genotypes, the haplotype list with frequencies and the allele table of the
// haplotype-frequency section, the counts entered into the project-wide
// allele database, and the mean allele size per locus.
#include <iomanip>
#include <limits>
#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/fixed_format.h"
#include "model/allele.h"
#include "model/nucleotide_letters.h"
#include "model/phenotype.h"
#include "popstats/allele_tables.h"
#include "popstats/gene_copies.h"
#include "popstats/pop_genetics.h"
#include "project/profile_settings.h"
#include "report/batch_streams.h"
#include "config/settings.h"
#include "report/text_escape.h"

namespace {

constexpr int allele_frequencies_zero = 158;     // "sum of allele frequencies is zero"
constexpr int haplotype_frequencies_zero = 170;  // "sum of haplotype frequencies is zero"

// The allele of locus i of a definition or a gene copy; null past its loci.
template <class Alleles>
TAllele* allele_at(Alleles const& alleles, long i)
{
    return i >= 0 && i < alleles.count() ? alleles[i] : nullptr;
}

// The decimals of the frequency tables: six for haplotypes and alleles
// (1/4 reads 0.250000 whatever section ran before), four for the states of
// a DNA site.
constexpr int frequency_decimals = 6;
constexpr int state_decimals = 4;

}  // namespace

namespace popstats {

// Tells whether an allele enters the counts. Outside DNA data, not being missing is enough; for
// DNA the first letter of the name must also be neither an ambiguity code nor an unknown letter.
bool counted_allele(TAllele const* a, char missing)
{
    if (model::is_missing(a, missing)) return false;
    if (ProfileSettings::DataType != DNA) return true;
    char const c = a->name.length() > 0 ? a->name.text()[0] : '\0';
    // The cast to unsigned char keeps a letter above 127 from becoming a negative index into the
    // table.
    return !model::is_ambiguity_code(c) && !model::unknown_letters[static_cast<unsigned char>(c)];
}

// Adds a gene copy of weight w to the tally. Alleles keep the order of their first appearance, and
// counts runs parallel to alleles: adding A with 3, B with 1 and A with 2 gives counts 5 and 1 and
// a total of 6.
void AlleleCounts::add(TAllele* a, double w)
{
    total += w;
    // The second argument is the position the push_back below gives a new allele, so nothing else
    // may be appended between the lookup and that push.
    long const k = index_.find(a, static_cast<long>(alleles.size()),
                               [this](long q) { return alleles[static_cast<std::size_t>(q)]; });
    if (k >= 0) {
        counts[static_cast<std::size_t>(k)] += w;
        return;
    }
    alleles.push_back(a);
    counts.push_back(w);
}

// Gives one element per haplotype entry, weighted by the entry's count. The second allele is null
// because an entry stands for single gene copies; the first is null when the entry has no
// definition or too few loci, so callers must test both.
std::vector<LocusCopies> entry_copies(Population const& p, long i)
{
    std::vector<LocusCopies> copies;
    copies.reserve(static_cast<std::size_t>(p.haplotypeEntries.count()));
    for (long e = 0; e < p.haplotypeEntries.count(); ++e) {
        PHaploDef const& entry = *p.haplotypeEntries[e];
        copies.push_back({entry.def ? allele_at(entry.def->alleles, i) : nullptr, nullptr,
                          static_cast<double>(entry.count)});
    }
    return copies;
}

std::vector<LocusCopies> phenotype_copies(Population const& p, long i, bool whole)
{
    return phenotype_copies(p.phenotypes, i, whole);
}

// Gives one element per phenotype, holding both alleles of locus i. The weight applies to each
// allele separately: a phenotype with count 2 brings 4 gene copies. With whole set, the count
// first goes through model::whole_count; otherwise it is used as it stands, fractions included.
std::vector<LocusCopies> phenotype_copies(TPhenDB const& phen, long i, bool whole)
{
    std::vector<LocusCopies> copies;
    MY_TIArrayAsVector<TPhenotype> const& list = phen.phenotypes;
    copies.reserve(static_cast<std::size_t>(list.count()));
    for (long k = 0; k < list.count(); ++k) {
        TPhenotype const& ph = *list[k];
        TAllele* const a = ph.pseudoHapl1 ? allele_at(ph.pseudoHapl1->alleles, i) : nullptr;
        TAllele* const b = ph.pseudoHapl2 ? allele_at(ph.pseudoHapl2->alleles, i) : nullptr;
        double const w = whole ? static_cast<double>(model::whole_count(ph.count)) : ph.count;
        copies.push_back({a, b, w});
    }
    return copies;
}

// Chooses the source of gene copies: the haplotype entries when the data are not genotypic or the
// gametic phase is known, otherwise the phenotypes with their unrounded counts.
std::vector<LocusCopies> locus_copies(Population const& p, long i)
{
    bool const onEntries = p.profile.GenotypicData == 0 || p.profile.GameticPhase != 0;
    return onEntries ? entry_copies(p, i) : phenotype_copies(p, i, false);
}

bool update_locus_allele_freq(Population const& p, long i)
{
    if (write_allele_freq(locus_copies(p, i))) return true;
    E.error(ERROR, "Population::update_allele_freq()", allele_frequencies_zero);
    return false;
}

// Overwrites the count of each allele met with its relative frequency, so weights 3 and 1 become
// 0.75 and 0.25. Null alleles do not enter the total, and an allele that no copy carries keeps its
// former value.
bool write_allele_freq(std::vector<LocusCopies> const& copies)
{
    AlleleCounts tally;
    for (LocusCopies const& c : copies)
        for (TAllele* a : {c.first, c.second})
            if (a) tally.add(a, c.weight);
    // Returning before the loop avoids a division by zero and leaves the allele objects untouched
    // on failure.
    if (copies.empty() || tally.total <= 0.0) return false;
    for (std::size_t k = 0; k < tally.alleles.size(); ++k) tally.alleles[k]->count = tally.counts[k] / tally.total;
    return true;
}

}  // namespace popstats

void Population::update_allele_freq()
{
    long const loci = alleleDB ? alleleDB->loci.count() : 0;
    // The first locus without a positive total ends the update: loci before it already hold new
    // frequencies, those after it keep their old ones.
    for (long i = 0; i < loci; ++i)
        if (!popstats::update_locus_allele_freq(*this, i)) return;
}

// Compares the two pseudo-haplotypes of each phenotype by value and tallies them for the expected
// heterozygosity. For one A/A and one A/B individual, the haplotype counts are 3 and 1 out of 4
// copies; observed is 1/2 and expected is 4/3 x (1 - 10/16) = 0.5.
void Population::compute_phenotype_heterozygosity(settings& s, TPhenDB&)
{
    long total = 0;
    long homozygotes = 0;
    long heterozygotes = 0;
    std::vector<std::pair<TPopHaplotype const*, double>> haplotypes;
    auto count_haplotype = [&haplotypes](TPopHaplotype const* h, double w) {
        // A null haplotype matches another null and nothing else, which also keeps the value
        // comparison from dereferencing null.
        for (auto& [known, n] : haplotypes)
            if ((known == nullptr || h == nullptr) ? known == h : *known == *h) {
                n += w;
                return;
            }
        haplotypes.emplace_back(h, w);
    };
    MY_TIArrayAsVector<TPhenotype> const& list = phenotypes.phenotypes;
    for (long k = 0; k < list.count(); ++k) {
        TPhenotype const& ph = *list[k];
        long const w = model::whole_count(ph.count);
        TPopHaplotype const* const a = ph.pseudoHapl1.get();
        TPopHaplotype const* const b = ph.pseudoHapl2.get();
        total += w;
        // Two absent haplotypes make a homozygote, one absent haplotype a heterozygote.
        bool const same = (a && b) ? *a == *b : a == b;
        (same ? homozygotes : heterozygotes) += w;
        count_haplotype(a, static_cast<double>(w));
        count_haplotype(b, static_cast<double>(w));
    }
    std::vector<double> counts;
    for (auto const& h : haplotypes) counts.push_back(h.second);
    double const observed = total > 0 ? static_cast<double>(heterozygotes) / static_cast<double>(total) : 0.0;
    // Each individual entered its weight for both haplotypes, so the counts sum to twice the
    // total, the n expected here.
    double const expected = popstats::expected_heterozygosity(counts, 2.0 * static_cast<double>(total));
    if (std::ostream* const out = s.result_file)
        *out << "No. of Heterozygotes     : " << heterozygotes << "\n"
             << "No. of Homozygotes       : " << homozygotes << "\n"
             << "Obs.Heter.               : " << observed << "\n"
             << "Exp.Heter.               : " << expected << "\n"
             << "\n";
}

// Merges the haplotype entries, prints their frequencies and, when ComputeAllAllelesEM is set,
// derives allele frequencies locus by locus from the same entries. Both s.result_file and the
// summary stream are optional and independent of each other, so the tallies and the error checks
// run even with no result file.
void PopGenetics::calc_hapl_dat_hapl_freq(settings& s)
{
    char const* const origin = "PopGenetics::calc_hapl_dat_hapl_freq()";
    long const n = haplotypeEntries.count();
    if (n == 0) {
        E.error(ERROR, origin, haplotype_frequencies_zero);
        return;
    }
    long const loci = s.current_allele_db ? s.current_allele_db->loci.count() : 0;
    bool const frequencyData = ProfileSettings::DataType == FREQUENCY;
    // Entries holding the same haplotype are merged into the first of them.
    auto same_haplotype = [&](HaploDef const* a, HaploDef const* b) {
        if (a == nullptr || b == nullptr) return a == b;
        // Frequency data is matched by the text of its identifiers; other data is matched below by
        // its alleles, compared as pointers at each locus.
        if (frequencyData) return std::string_view(a->id.text()) == std::string_view(b->id.text());
        for (long l = 0; l < loci; ++l)
            if (allele_at(a->alleles, l) != allele_at(b->alleles, l)) return false;
        return true;
    };
    // distinct and counts are parallel, in order of first appearance, which is also the order and
    // numbering of the printed rows.
    std::vector<HaploDef const*> distinct;
    std::vector<double> counts;
    double sum = 0.0;
    for (long e = 0; e < n; ++e) {
        HaploDef const* const def = haplotypeEntries[e]->def;
        double const w = haplotypeEntries[e]->count;
        sum += w;
        std::size_t k = 0;
        while (k < distinct.size() && !same_haplotype(distinct[k], def)) ++k;
        if (k == distinct.size()) {
            distinct.push_back(def);
            counts.push_back(w);
        } else {
            counts[k] += w;
        }
    }
    // Checked before anything is printed, since each frequency below is divided by sum.
    if (sum <= 0.0) {
        E.error(ERROR, origin, haplotype_frequencies_zero);
        return;
    }
    std::ostream* const out = s.result_file;
    if (out) {
        *out << "\nHaplotype database content:\n" << "\n";
        *out << std::setw(5) << "No." << std::setw(10) << "Freq." << std::setw(10) << "s.d."
             << (frequencyData ? "    Ext ID:" : "    Haplotype:") << "\n";
        for (std::size_t k = 0; k < distinct.size(); ++k) {
            // With counts 3 and 1, the first row has p = 0.75; for a sampleSize of 4 its s.d. is
            // sqrt(0.75 x 0.25 / 3) = 0.25.
            double const p = counts[k] / sum;
            *out << std::setw(5) << k + 1;
            *out << Fixed{p, 10, frequency_decimals};
            *out << Fixed{popstats::frequency_sd(p, sampleSize), 10, frequency_decimals};
            *out << "    ";
            if (distinct[k]) *out << escape_markup(frequencyData ? distinct[k]->id : distinct[k]->content.str());
            *out << "\n";
        }
    }
    if (s.ComputeAllAllelesEM == 0) return;
    if (out) *out << "\nAllele Data base content:\n" << "\n";
    std::ostream* const summary = _ALLELE_FREQS_ && ofs_allele_freqs ? ofs_allele_freqs.get() : nullptr;
    bool const dna = ProfileSettings::DataType == DNA;
    if (dna && out) *out << "Site#\tStates\tState frequencies\n" << "=====\t======\t=================\n";
    // l counts from 1 for the DNA rows and the summary, while entry_copies takes an index from 0.
    // Frequency data skips the loop altogether.
    for (long l = 1; !frequencyData && l <= loci; ++l) {
        popstats::AlleleCounts tally;
        for (popstats::LocusCopies const& c : popstats::entry_copies(*this, l - 1))
            if (c.first) tally.add(c.first, c.weight);
        // A locus without any weighted allele ends the whole table; the loci already written stay
        // in the output.
        if (tally.alleles.empty() || tally.total <= 0.0) {
            E.error(ERROR, origin, haplotype_frequencies_zero);
            return;
        }
        if (summary) *summary << "\tLocus_" << l;
        if (dna && out) *out << std::setw(5) << l << "\t" << tally.alleles.size() << "\t";
        if (!dna && out) {
            *out << "\nAlleles for the locus " << l - 1 << ":\n" << "\n";
            *out << std::setw(5) << "No." << std::setw(10) << "Freq." << std::setw(10) << "s.d." << "  Allele:\n";
        }
        for (std::size_t k = 0; k < tally.alleles.size(); ++k) {
            double const p = tally.counts[k] / tally.total;
            if (dna && out) {
                *out << escape_markup(tally.alleles[k]->name) << " : ";
                *out << Fixed{p, 0, state_decimals};
                *out << "\t";
            } else if (out) {
                *out << std::setw(5) << k + 1;
                *out << Fixed{p, 10, frequency_decimals};
                *out << Fixed{popstats::frequency_sd(p, sampleSize), 10, frequency_decimals};
                *out << "   " << escape_markup(tally.alleles[k]->name) << "\n";
            }
            if (summary) *summary << "\t" << p;
        }
        if (dna && out) *out << "\n";
    }
}

int PopGenetics::table_loci()
{
    return numLoci != 0 ? numLoci : num_loci();
}

// Enters the sample's gene copies into the project-wide database and refills the per-locus tables.
// Each copy goes two ways: by name into globalAllelicDB, and by allele object into a local tally
// that yields the sample's own frequencies, allele number and copy number.
void PopGenetics::count_alleles_into_database(bool diploid)
{
    if (ProfileSettings::DataType == FREQUENCY) return;
    int const loci = table_loci();
    locusGeneCopies.Reallocate(loci);
    locusNumAlleles.Reallocate(loci);
    // The database is reset only while it holds no locus, so counts entered earlier for other
    // samples are not dropped here.
    if (globalAllelicDB.loci.count() == 0) globalAllelicDB.destroy();
    for (int i = 0; i < loci; ++i) {
        popstats::AlleleCounts tally;
        std::vector<popstats::LocusCopies> const copies =
            diploid ? popstats::phenotype_copies(*this, i, true) : popstats::entry_copies(*this, i);
        for (popstats::LocusCopies const& c : copies)
            for (TAllele* a : {c.first, c.second})
                if (a) {
                    (void)globalAllelicDB.InsertAllPos(i, a->name, c.weight);
                    tally.add(a, c.weight);
                }
        store_sample_frequencies(tally);
        locusNumAlleles.Add(static_cast<int>(tally.alleles.size()));
        // Null alleles were left out of the tally, so the number of gene copies can differ from
        // locus to locus. The cast drops any fraction.
        locusGeneCopies.Add(static_cast<int>(tally.total));
    }
}

// Stores the sample's frequencies in the slot of popFreqs that belongs to its index. Alleles
// absent from the tally are not touched, so their slot keeps what it held.
void PopGenetics::store_sample_frequencies(popstats::AlleleCounts const& tally) const
{
    // index addresses popFreqs, so it must lie between 0 and numPop - 1; the test on total
    // prevents a division by zero.
    if (tally.total <= 0.0 || index < 0 || index >= TAllele::numPop) return;
    for (std::size_t k = 0; k < tally.alleles.size(); ++k)
        if (tally.alleles[k]->popFreqs) tally.alleles[k]->popFreqs[index] = tally.counts[k] / tally.total;
}

void PopGenetics::computeAlleFreqHapl(settings&)
{
    count_alleles_into_database(false);
}

// The phenotypes counted are the sample's own; the two parameters are not read.
void PopGenetics::computeAlleFreqDipl(TPhenDB&, settings&)
{
    count_alleles_into_database(true);
}

// Computes the mean allele size of each locus, weighted by gene copies: size 100 with weight 3 and
// size 104 with weight 1 give 101. Missing alleles enter neither sum. One value is added per locus
// whatever happens, so positions in locusMeanSize match locus indices.
void PopGenetics::computeMeanAlleleSizes()
{
    // Called for its effect on numLoci, which is read on the next line; the returned value is not
    // needed.
    if (numLoci == 0) (void)num_loci();
    int const loci = numLoci;
    locusMeanSize.Reallocate(loci);
    // Phenotypes are used as soon as the sample has individuals; unlike locus_copies, the choice
    // ignores the profile's gametic phase.
    bool const onEntries = phenotypes.nb_individuals() == 0;
    char const missing = profile.MissingData;
    for (int i = 0; i < loci; ++i) {
        double weighted = 0.0;
        double weights = 0.0;
        TAllele const* refused = nullptr;
        std::vector<popstats::LocusCopies> const copies =
            onEntries ? popstats::entry_copies(*this, i) : popstats::phenotype_copies(*this, i, false);
        for (popstats::LocusCopies const& c : copies) {
            // Skipping zero weights first keeps an oversized allele that no copy carries from
            // spoiling the locus.
            if (c.weight == 0.0) continue;
            for (TAllele const* a : {c.first, c.second}) {
                // Must precede the reads of the name: copies from haplotype entries have a null
                // second allele.
                if (model::is_missing(a, missing)) continue;
                if (!popstats::size_taken(a->name.text())) {
                    // Keeps the first refused allele for the report; one is enough to discard the
                    // mean of the locus.
                    if (!refused) refused = a;
                    continue;
                }
                weighted += c.weight * popstats::allele_size(a->name.text());
                weights += c.weight;
            }
        }
        if (refused) {
            report_refused_size(i, refused, "PopGenetics::computeMeanAlleleSizes()",
                                "no mean allele size at that locus: its delta mu-square distances read N.A.");
            // NaN marks the locus as having no mean, which 0.0 could not do: a locus without any
            // usable weight gets 0.0 below.
            locusMeanSize.Add(std::numeric_limits<double>::quiet_NaN());
            continue;
        }
        locusMeanSize.Add(weights != 0.0 ? weighted / weights : 0.0);
    }
}
