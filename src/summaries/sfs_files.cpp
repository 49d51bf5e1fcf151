#include "summaries/sfs_files.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "foundation/random.h"
#include "model/allele.h"
#include "model/allele_db.h"
#include "model/locus.h"
#include "popstats/gene_copies.h"
#include "popstats/neutrality.h"
#include "popstats/pop_genetics.h"
#include "project/input/project_reader.h"
#include "project/result_anchors.h"
#include "project/samples.h"
#include "config/settings.h"
#include "summaries/allele_frequency_files.h"

namespace {

constexpr int not_enough_memory = 0;

// The most cells a joint or multidimensional spectrum may hold: its two
// tables take 8 bytes a cell (3.2 GB at this bound) and its files at least
// 2. The product of the sample sizes plus one passes it long before the
// data fill the memory they take (two samples of 15,000 gene copies).
constexpr long double largest_spectrum_cells = 200'000'000;

bool named(TAllele const* a, char const* text)
{
    return a != nullptr && std::strcmp(a->name.text(), text) == 0;
}

// floor(x + 0.5) as a whole number.
int class_of(double x)
{
    return static_cast<int>(std::floor(x + 0.5));
}

// Where the spectra of one call go and what they are made of.
struct SpectrumRun {
    SpectrumRun(settings& run, Samples& all) : s(run), samples(all) {}
    settings& s;
    Samples& samples;
    TAlleleDB& pooled = PopGenetics::globalAllelicDB;
    std::ostream* out = nullptr;
    bool print = false;
    std::string dir;    // result directory, with its final separator
    std::string base;   // project file name without directory and extension
    int P = 0;
    int L = 0;
    std::vector<double> n;        // sample sizes
    std::vector<char> discarded;  // per site
    std::vector<char> fixedDerived;
    std::vector<TAllele const*> minor;   // per site: the minor allele in the project's database, or null
    std::vector<TAllele const*> other;   // per site: the other allele of a site of two, or null
    std::vector<char> oneHalf;
    int D = 0;
    int F = 0;
    char missing = '?';
    std::string missingText;

    // Frequency of the allele named `name` at site l in sample p, from the
    // project's allele database (0 when it has no such allele).
    double frequency(int l, char const* name, int p) const
    {
        TAlleleDB const* db = s.current_allele_db;
        if (db == nullptr || l >= db->loci.count()) return 0.0;
        TLocus const& locus = *db->loci[l];
        for (long a = 0; a < locus.alleles.count(); ++a)
            if (named(locus.alleles[a], name))
                return locus.alleles[a]->popFreqs && p < TAllele::numPop ? locus.alleles[a]->popFreqs[p] : 0.0;
        return 0.0;
    }

    // The pooled list of site l holds an allele named name.
    bool pooled_has(int l, char const* name) const
    {
        TLocus const& locus = *pooled.loci[l];
        for (long a = 0; a < locus.alleles.count(); ++a)
            if (named(locus.alleles[a], name)) return true;
        return false;
    }

    // The gene copies of sample p at site l over which its frequencies
    // there were taken: the copies its allele counts took (not missing
    // data, no ambiguity code), or all its copies when those are unknown.
    double known_copies(int l, int p) const
    {
        auto const& sample = static_cast<PopGenetics const&>(*samples.Populations[p]);
        if (l < sample.locusGeneCopies.count()) return sample.locusGeneCopies[l];
        return std::trunc(n[static_cast<std::size_t>(p)]);
    }

    // The copies of sample p that hold the allele named `name` at site l.
    int copies(int l, char const* name, int p) const
    {
        return within(class_of(frequency(l, name, p) * known_copies(l, p)), p);
    }

    // A class of sample p's spectrum: c, kept within 0 .. n_p.
    int within(int c, int p) const
    {
        return std::clamp(c, 0, static_cast<int>(n[static_cast<std::size_t>(p)]));
    }

    // All the database's counted alleles of site l: the alleles the
    // classes are made of. Ambiguity codes (N among them) and missing data
    // hold none of them, as the molecular diversity reads the site.
    template <class Each>
    void for_each_counted(int l, Each each) const
    {
        TAlleleDB const* db = s.current_allele_db;
        if (db == nullptr || l >= db->loci.count()) return;
        TLocus const& site = *db->loci[l];
        for (long a = 0; a < site.alleles.count(); ++a)
            if (popstats::counted_allele(site.alleles[a], missing)) each(site.alleles[a]);
    }

    // The site takes no part in the spectra: missing data at it, more than
    // two alleles, or no minor allele.
    bool skipped(int l) const
    {
        return pooled_has(l, missingText.c_str()) || discarded[static_cast<std::size_t>(l)] ||
               minor[static_cast<std::size_t>(l)] == nullptr;
    }

    // The copies of sample p that hold a derived allele: any counted
    // allele but the ancestral "0".
    int derived_class(int l, int p) const
    {
        int d = 0;
        for_each_counted(l, [&](TAllele const* a) {
            if (!is_ancestral_allele(a->name.text())) d += copies(l, a->name.text(), p);
        });
        return within(d, p);
    }

    // The copies of sample p that hold the minor allele; 0 at a site of one
    // allele.
    int minor_class(int l, int p) const
    {
        if (other[static_cast<std::size_t>(l)] == nullptr) return 0;
        return copies(l, minor[static_cast<std::size_t>(l)]->name.text(), p);
    }

    // The copies of sample p that hold the other allele of a site of two.
    int other_class(int l, int p) const
    {
        return copies(l, other[static_cast<std::size_t>(l)]->name.text(), p);
    }

    // Whether the spectrum of the samples ps fits in largest_spectrum_cells.
    // When it does not, the first pass names in the log the samples, their
    // sizes and the cells it would need, and says in the document that the
    // file `file` is not computed.
    bool affordable(std::vector<int> const& ps, char const* what, std::string const& file, bool first) const
    {
        long double cells = 1;
        std::string named;
        for (int p : ps) {
            double const size = n[static_cast<std::size_t>(p)];
            cells *= size + 1;
            named += std::string(named.empty() ? "" : ", ") + "\"" + samples.Populations[p]->name.text() + "\" (" +
                     std::to_string(static_cast<long long>(size)) + " gene copies)";
        }
        if (cells <= largest_spectrum_cells) return true;
        if (!first) return false;
        std::string const need = " would need " + popstats::whole_part_text(cells) + " cells, more than the " +
                                 popstats::whole_part_text(largest_spectrum_cells) + " a spectrum may hold";
        E.report(ERROR, std::string("the ") + what + " site frequency spectrum of samples " + named + need +
                            ": it is not computed");
        if (print && out) *out << "      " << file << " not computed: it" << need << " (see the log)\n";
        return false;
    }

    std::string discarded_note() const
    {
        return D > 0 ? "\t(" + std::to_string(D) + " sites with multiple mutations were discarded)" : "";
    }

    void classify();
    void per_sample(std::vector<int> const& idx, std::string const& prefix, bool first);
    void joint(std::vector<int> const& idx, std::string const& prefix, bool first);
    void multidimensional(std::vector<int> const& idx, std::string const& prefix, bool first);
    void number_of_sites();
    void file_name_line(std::string const& derived, std::string const& minorName)
    {
        if (!print || out == nullptr) return;
        *out << "      ";
        if (F != L) *out << derived << "\t";
        *out << minorName << "\n";
    }
};

void SpectrumRun::classify()
{
    discarded.assign(static_cast<std::size_t>(L), 0);
    fixedDerived.assign(static_cast<std::size_t>(L), 0);
    minor.assign(static_cast<std::size_t>(L), nullptr);
    other.assign(static_cast<std::size_t>(L), nullptr);
    oneHalf.assign(static_cast<std::size_t>(L), 0);
    for (int l = 0; l < L; ++l) {
        TLocus& site = *pooled.loci[l];
        if (numberOfRealAlleles(site, missing) > 2) {
            discarded[static_cast<std::size_t>(l)] = 1;
            ++D;
        }
        if (fixedDerivedAllele(site, missing)) {
            fixedDerived[static_cast<std::size_t>(l)] = 1;
            ++F;
        }
    }
}

void write_whole(std::ostream& os, std::vector<std::int64_t> const& cells)
{
    for (std::size_t i = 0; i < cells.size(); ++i) os << (i ? "\t" : "") << cells[i];
}

void write_real(std::ostream& os, std::vector<double> const& cells)
{
    for (std::size_t i = 0; i < cells.size(); ++i) os << (i ? "\t" : "") << cells[i];
}

void SpectrumRun::per_sample(std::vector<int> const& idx, std::string const& prefix, bool first)
{
    if (first && print && out) *out << "   Computing population specific SFS files ... \n";
    for (int p = 0; p < P; ++p) {
        int const size = static_cast<int>(n[static_cast<std::size_t>(p)]);
        std::vector<std::int64_t> derived(static_cast<std::size_t>(size) + 1, 0);
        std::vector<double> folded(static_cast<std::size_t>(size) + 1, 0.0);
        std::string const dName = prefix + base + "_DAFpop" + std::to_string(p) + ".obs";
        std::string const mName = prefix + base + "_MAFpop" + std::to_string(p) + ".obs";
        if (first) file_name_line(dName, mName);
        for (int l : idx) {
            if (skipped(l)) continue;
            if (!fixedDerived[static_cast<std::size_t>(l)]) ++derived[static_cast<std::size_t>(derived_class(l, p))];
            int const m = minor_class(l, p);
            if (oneHalf[static_cast<std::size_t>(l)]) {
                folded[static_cast<std::size_t>(m)] += 0.5;
                folded[static_cast<std::size_t>(other_class(l, p))] += 0.5;
            } else {
                folded[static_cast<std::size_t>(m)] += 1;
            }
        }
        std::string labels;
        for (int i = 0; i <= size; ++i) {
            if (i) labels += '\t';
            labels += 'd';
            labels += std::to_string(p);
            labels += '_';
            labels += std::to_string(i);
        }
        if (F != L) {
            OutputFile file = open_for_writing((dir + dName).c_str(), std::ios::trunc);
            file << "1 observation\n" << labels << discarded_note() << "\n";
            write_whole(file, derived);
            file << "\n";
        }
        OutputFile file = open_for_writing((dir + mName).c_str(), std::ios::trunc);
        file << "1 observation\n" << labels << discarded_note() << "\n";
        write_real(file, folded);
        file << "\n";
    }
}

void SpectrumRun::number_of_sites()
{
    // A site with two or more alleles: counted alleles of some copies,
    // other than the recessive allele.
    int polymorphic = 0;
    for (int l = 0; l < L; ++l) {
        int alleles = 0;
        TLocus const& site = *pooled.loci[l];
        for (long a = 0; a < site.alleles.count(); ++a)
            if (popstats::counted_allele(site.alleles[a], missing) && site.alleles[a]->count != 0 &&
                std::strcmp(site.alleles[a]->name.text(), samples.Profile.RecessiveAllele.text()) != 0)
                ++alleles;
        if (alleles > 1) ++polymorphic;
    }
    OutputFile file = open_for_writing((dir + base + "_numPolymSites.obs").c_str(), std::ios::trunc);
    file << " 1 observation  (tot num. simulated sites and num. polym. sites on next line)\n"
         << L << "\t" << polymorphic << "\n";
}

void SpectrumRun::joint(std::vector<int> const& idx, std::string const& prefix, bool first)
{
    number_of_sites();
    if (first && print && out) *out << "\n   Computing pairwise joint SFS files ... \n";
    for (int j = 1; j < P; ++j) {
        for (int k = 0; k < j; ++k) {
            std::string const pair = std::to_string(j) + "_" + std::to_string(k) + ".obs";
            if (!affordable({j, k}, "joint", base + "_jointMAFpop" + pair, first)) continue;
            int const nj = static_cast<int>(n[static_cast<std::size_t>(j)]);
            int const nk = static_cast<int>(n[static_cast<std::size_t>(k)]);
            auto cell = [nk](int x, int y) { return static_cast<std::size_t>(x) * (nk + 1) + y; };
            std::vector<std::int64_t> derived(static_cast<std::size_t>(nj + 1) * (nk + 1), 0);
            std::vector<double> folded(derived.size(), 0.0);
            std::string const dName = prefix + base + "_jointDAFpop" + pair;
            std::string const mName = prefix + base + "_jointMAFpop" + pair;
            if (first) file_name_line(dName, mName);
            for (int l : idx) {
                if (skipped(l)) continue;
                if (!fixedDerived[static_cast<std::size_t>(l)]) ++derived[cell(derived_class(l, j), derived_class(l, k))];
                if (oneHalf[static_cast<std::size_t>(l)]) {
                    folded[cell(other_class(l, j), other_class(l, k))] += 0.5;
                    folded[cell(minor_class(l, j), minor_class(l, k))] += 0.5;
                } else {
                    folded[cell(minor_class(l, j), minor_class(l, k))] += 1;
                }
            }
            auto write = [&](std::ostream& file, auto const& cells) {
                file << "1 observation\n";
                for (int y = 0; y <= nk; ++y) file << "\td" << k << "_" << y;
                file << discarded_note() << "\n";
                for (int x = 0; x <= nj; ++x) {
                    file << "d" << j << "_" << x;
                    for (int y = 0; y <= nk; ++y) file << "\t" << cells[cell(x, y)];
                    file << "\n";
                }
            };
            if (F != L) {
                OutputFile file = open_for_writing((dir + dName).c_str(), std::ios::trunc);
                write(file, derived);
            }
            OutputFile file = open_for_writing((dir + mName).c_str(), std::ios::trunc);
            write(file, folded);
        }
    }
}

void SpectrumRun::multidimensional(std::vector<int> const& idx, std::string const& prefix, bool first)
{
    if (first && print && out) *out << "\n   Computing multidimensional SFS files ... \n";
    std::vector<int> all(static_cast<std::size_t>(P));
    for (int p = 0; p < P; ++p) all[static_cast<std::size_t>(p)] = p;
    if (!affordable(all, "multidimensional", base + "_MSFS.obs", first)) return;
    TSFSCoord dCoord;
    TSFSCoord mCoord;
    dCoord.initDadiLike(&samples);
    mCoord.initDadiLike(&samples);
    std::int64_t K = 1;
    for (double size : n) K *= static_cast<std::int64_t>(size) + 1;
    std::vector<double> derived;
    std::vector<double> folded;
    try {
        derived.assign(static_cast<std::size_t>(K), 0.0);
        folded.assign(static_cast<std::size_t>(K), 0.0);
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "Samples::computeAndOutputSFS(settings& www): Unable to allocate enough memory for multiSFS",
                not_enough_memory);
        return;
    }
    for (int l : idx) {
        if (skipped(l)) continue;
        dCoord.coord.set_count(0);
        mCoord.coord.set_count(0);
        for (int p = 0; p < P; ++p) {
            dCoord.coord.Add(derived_class(l, p));
            mCoord.coord.Add(minor_class(l, p));
        }
        if (!fixedDerived[static_cast<std::size_t>(l)]) derived[static_cast<std::size_t>(dCoord.cell())] += 1;
        if (oneHalf[static_cast<std::size_t>(l)]) {
            folded[static_cast<std::size_t>(mCoord.cell())] += 0.5;
            mCoord.coord.set_count(0);
            for (int p = 0; p < P; ++p) mCoord.coord.Add(other_class(l, p));
            folded[static_cast<std::size_t>(mCoord.cell())] += 0.5;
        } else {
            folded[static_cast<std::size_t>(mCoord.cell())] += 1;
        }
    }
    std::string const dName = prefix + base + "_DSFS.obs";
    std::string const mName = prefix + base + "_MSFS.obs";
    if (first) file_name_line(dName, mName);
    auto head = [&](std::ostream& file) {
        file << "1 observation. No. of demes and sample sizes are on next line" << discarded_note() << "\n" << P;
        for (double size : n) file << "\t" << size;
        file << "\n";
    };
    if (F != L) {
        OutputFile file = open_for_writing((dir + dName).c_str(), std::ios::trunc);
        head(file);
        file.setf(std::ios::fixed, std::ios::floatfield);
        file.precision(0);
        for (std::size_t i = 0; i < derived.size(); ++i) file << (i ? "\t" : "") << derived[i];
        file << "\n";
    }
    OutputFile file = open_for_writing((dir + mName).c_str(), std::ios::trunc);
    head(file);
    file.setf(std::ios::fixed, std::ios::floatfield);
    for (std::size_t i = 0; i < folded.size(); ++i) {
        file.precision(folded[i] != std::floor(folded[i]) ? 1 : 0);
        file << (i ? "\t" : "") << folded[i];
    }
    file << "\n";
}

}  // namespace

bool is_ancestral_allele(char const* name)
{
    return name != nullptr && std::strcmp(name, "0") == 0;
}

int numberOfRealAlleles(TLocus& locus, char missing)
{
    int k = 0;
    for (long a = 0; a < locus.alleles.count(); ++a)
        if (popstats::counted_allele(locus.alleles[a], missing) && locus.alleles[a]->count != 0) ++k;
    return k;
}

bool fixedDerivedAllele(TLocus& locus, char missing)
{
    if (locus.alleles.count() == 0) return true;
    TAllele const* ancestral = nullptr;
    for (long a = 0; a < locus.alleles.count(); ++a)
        if (is_ancestral_allele(locus.alleles[a]->name.text()) && !model::is_missing(locus.alleles[a], missing))
            ancestral = locus.alleles[a];
    return ancestral == nullptr || static_cast<std::int64_t>(ancestral->count) == 0;
}

void TSFSCoord::initDadiLike(Samples* samples)
{
    numDemes = static_cast<int>(samples->count());
    coord.set_count(0);
    stride.set_count(0);
    std::vector<int> s(static_cast<std::size_t>(numDemes), 1);
    for (int p = numDemes - 2; p >= 0; --p)
        s[static_cast<std::size_t>(p)] = static_cast<int>((samples->Populations[p + 1]->sampleSize + 1.0) *
                                                          s[static_cast<std::size_t>(p + 1)]);
    for (int v : s) stride.Add(v);
}

int TSFSCoord::cell() const
{
    int c = 0;
    for (long p = 0; p < coord.count() && p < stride.count(); ++p) c += coord[p] * stride[p];
    return c;
}

void Samples::computeAndOutputSFS(settings& s)
{
    std::clock_t const start = std::clock();
    print_js_doc_entry(result_doc_context(s), 1, "_SFS", "Site Frequency Spectrum");
    SpectrumRun run(s, *this);
    run.out = s.result_file;
    run.print = s.print_flag != 0;
    if (run.print && run.out)
        *run.out << "\n" << std::string(79, '=') << "\n== Site Frequency Spectrum \n" << std::string(79, '=') << "\n\n";
    if (_AOS_) *_AOS_ << "\nComputing SFS ... \n";
    settings::message = "Computing SFS...";
    settings::print_message();

    run.dir = summaries::result_directory(s);
    run.base = summaries::project_base_name();
    run.missing = Profile.MissingData;
    run.missingText = std::string(1, Profile.MissingData);
    run.P = static_cast<int>(count());
    run.L = static_cast<int>(run.pooled.loci.count());
    for (long p = 0; p < count(); ++p) run.n.push_back(Populations[p]->sampleSize);
    std::vector<int> idx;
    try {
        idx.resize(static_cast<std::size_t>(run.L));
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "Samples::computeAndOutputSFS(settings& www)", not_enough_memory);
        return;
    }
    for (int l = 0; l < run.L; ++l) idx[static_cast<std::size_t>(l)] = l;
    run.classify();
    if (run.print && run.out)
        *run.out << "Computing SFS over " << run.L << " sites\n\n"
                 << "Number of sites with more than 2 alleles: " << run.D << "(which will be discarded from the analyses)\n"
                 << "Number of fixed derived sites: " << run.F << "\n\n";
    if (run.F == run.L) {
        if (run.out)
            *run.out << "Impossible to compute derived SFS as ancestral allelic state (\"0\") not found in data.\n"
                        "Consider recoding your data\n\n";
        if (_AOS_)
            *_AOS_ << "\n\tImpossible to compute derived SFS as ancestral allelic state (\"0\") not found in data.\n"
                      "\tConsider recoding your data as 0, 1, 2, 3\n";
    }
    // The minor allele of every site, the counted allele held by the
    // fewest copies, and the other allele of a site of two: the same in
    // every pass. A site of two alleles held by as many copies is one-half.
    for (int l = 0; l < run.L; ++l) {
        run.pooled.loci[l]->sort_by_name();
        std::int64_t smallest = 0;
        std::int64_t largest = 0;
        run.for_each_counted(l, [&](TAllele const* allele) {
            std::int64_t t = 0;
            for (int p = 0; p < run.P; ++p) t += run.copies(l, allele->name.text(), p);
            if (t == 0) return;
            auto const k = static_cast<std::size_t>(l);
            if (run.minor[k] == nullptr || t < smallest) {
                run.other[k] = run.minor[k];
                largest = smallest;
                run.minor[k] = allele;
                smallest = t;
            } else if (run.other[k] == nullptr || t < largest) {
                run.other[k] = allele;
                largest = t;
            }
        });
        if (run.other[static_cast<std::size_t>(l)] && largest == smallest) run.oneHalf[static_cast<std::size_t>(l)] = 1;
    }
    bool replicates_written = true;
    for (int b = 0; s.NumBootSFS >= 0 && b <= s.NumBootSFS; ++b) {
        std::string prefix;
        if (b == 1) {
            replicates_written = make_own_directory((run.dir + "bootSFS/").c_str());
            if (run.print && run.out)
                *run.out << "\n   Computing SFS on " << s.NumBootSFS << " boostraps of assumed independent sites  "
                         << (replicates_written ? "(results written in subdirectory \"bootSFS\")\n"
                                                : "(not written: the subdirectory \"bootSFS\" cannot be made)\n");
        }
        if (b >= 1) {
            for (int k = 0; k < run.L; ++k) idx[static_cast<std::size_t>(k)] = static_cast<int>(global_ran3().next() * run.L);
            prefix = "bootSFS/" + run.base + "_" + std::to_string(b - 1) + "/";
            // A replicate with nowhere to go is skipped after its draws, so
            // that the analyses after it draw the same numbers.
            if (!replicates_written || !make_own_directory((run.dir + prefix).c_str())) continue;
        }
        bool const first = b == 0;
        if (s.ComputePopSFS) run.per_sample(idx, prefix, first);
        if (s.ComputeJointSFS) run.joint(idx, prefix, first);
        if (s.ComputeMultiSFS) run.multidimensional(idx, prefix, first);
    }
    if (_AOS_) *_AOS_ << "done ! (" << project::elapsed_ms(start) << " ms)\n";
    settings::message = "Finished computing SFS...";
    settings::print_message();
}
