// The across-sample summary section that closes the per-sample pass: its
// frame (navigation folder, banner) and the tables of the standard
// diversity indices (basic properties, expected heterozygosity, theta(H),
// number of alleles and, for microsatellite data, allelic size range and
// the Garza-Williamson indexes), followed by the rebuilding of the pooled
// allele counts, the allele-frequency files and the site frequency
// spectra. Every value shown was stored in the samples by their per-sample
// analyses; the total columns come from the pooled allele database.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "datatypes/popul_dna.h"
#include "datatypes/site_classes.h"
#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "model/allele.h"
#include "model/allele_db.h"
#include "model/locus.h"
#include "popstats/allele_tables.h"
#include "popstats/gene_diversity.h"
#include "popstats/pop_genetics.h"
#include "project/project.h"
#include "project/samples.h"
#include "config/settings.h"
#include "report/tree_data.h"
#include "summaries/summary_tables.h"

using summaries::Cell;
using summaries::SummaryTable;
using summaries::per_sample;
using summaries::per_sample_where;
using summaries::stats_of;

namespace {

constexpr std::int64_t within_population_tasks = 0x41ff;
constexpr std::int64_t standard_indices_task = 1;

// The columns of the per-locus table held in locusSummary.
constexpr std::size_t expected_het_column = 0;
constexpr std::size_t range_column = 1;
constexpr std::size_t gw_column = 2;
constexpr std::size_t alleles_column = 3;

template <class T>
double at(MY_TArrayAsVector<T> const& v, int i)
{
    return i < v.count() ? static_cast<double>(v[i]) : 0.0;
}

// Mean and s.d. of the totals, by the rule of the sample columns.
template <class Total>
Cell total_mean(std::vector<Total> const& totals, int decimals)
{
    return Cell::Defined(summaries::mean_sd(totals).mean, decimals);
}
template <class Total>
Cell total_sd(std::vector<Total> const& totals, int decimals)
{
    return Cell::Defined(summaries::mean_sd(totals).sd, decimals);
}

// Whether the sample counts an allele at locus l: a locus where every gene
// copy is missing has no size range, and no Garza-Williamson index.
bool has_alleles(PopGenetics const& p, int l)
{
    return at(p.locusNumAlleles, l) > 0;
}

// Whether the sample has a size range (and a Garza-Williamson index) at
// locus l: it counts an allele there, and takes every size of it (a size
// above the largest the analyses take leaves it without, see the log).
bool has_size_range(PopGenetics const& p, int l)
{
    auto const at_l = static_cast<std::size_t>(l);
    return has_alleles(p, l) && !(at_l < p.locusSizeRefused.size() && p.locusSizeRefused[at_l]);
}

// Whether the sample's gene copies at locus l are all different alleles
// (H = 1, which n / (n - 1) (1 - sum p^2) gives only to rounding for many
// n): theta(H) is then unbounded.
bool all_copies_distinct(PopGenetics const& p, int l)
{
    double const copies = at(p.locusGeneCopies, l);
    return (copies >= 2 && at(p.locusNumAlleles, l) == copies) || !(at(p.locusExpHet, l) < 1);
}

// Whether the sample's mean heterozygosity over its loci is 1: every locus
// has its gene copies all different.
bool mean_H_is_one(PopGenetics const& p)
{
    int const loci = static_cast<int>(p.locusExpHet.count());
    if (!(p.locusSummary[expected_het_column][0].value_or(0.0) < 1)) return true;
    if (loci == 0) return false;
    for (int l = 0; l < loci; ++l)
        if (!all_copies_distinct(p, l)) return false;
    return true;
}

// The number of alleles of a pooled locus, `classes` reading `missing` as
// missing data. A DNA site holds the states the molecular diversity reads
// there (site_classes.h): N, a code that allows a base met (R among G) and
// missing data are no allele. At a locus of other data every allele met
// counts but the missing-data one.
double pooled_allele_count(TLocus const* locus, char missing, datatypes::CharacterClasses const& classes)
{
    if (!locus) return 0;
    if (ProfileSettings::DataType == DNA) {
        datatypes::SiteClassSet present = 0;
        for (long a = 0; a < locus->alleles.count(); ++a) present |= classes.of(locus->alleles[a]->name.text()[0]);
        return datatypes::state_count(present);
    }
    double k = static_cast<double>(locus->alleles.count());
    for (long a = locus->alleles.count() - 1; a >= 0; --a)
        if (model::is_missing(locus->alleles[a], missing)) return k - 1;
    return k;
}

// Whether the sample's expected heterozygosity at locus l is defined: its
// n / (n - 1) needs two gene copies there.
bool heterozygosity_defined(PopGenetics const& p, int l)
{
    return at(p.locusGeneCopies, l) >= 2;
}

// Each sample's Mean (which 0) or s.d. (which 1) of a column of its
// per-locus table, over the loci the column takes; none where it takes no
// locus.
std::vector<std::optional<double>> locus_summary(Samples& samples, std::size_t column, std::size_t which)
{
    std::vector<std::optional<double>> values;
    for (long i = 0; i < samples.count(); ++i) values.push_back(stats_of(samples, i).locusSummary[column][which]);
    return values;
}

// A real sample cell of the given decimals.
std::function<Cell(double)> real(int decimals)
{
    return [decimals](double v) { return Cell::Real(v, decimals); };
}

struct BlockOne {
    Samples& samples;
    settings& s;
    std::ostream& out;
    int W;
    int nLoci;
    std::vector<double> k;   // pooled number of alleles per locus
    // Pooled allelic size range per locus; none where no sample counts an
    // allele.
    std::vector<std::optional<double>> R;

    TLocus* pooled(int l) const
    {
        TAlleleDB& db = PopGenetics::globalAllelicDB;
        return l < db.loci.count() ? db.loci[l] : nullptr;
    }

    // Nei's gene diversity of the samples' haplotypes pooled (0 without
    // gene copies).
    double pooled_gene_diversity() const
    {
        std::vector<double> const counts = summaries::pooled_haplotype_counts(samples);
        if (counts.empty()) return 0.0;
        double n = 0.0;
        for (double c : counts) n += c;
        return popstats::gene_diversity(n, static_cast<double>(counts.size()), popstats::sum_freq_powers(counts, n, 2));
    }

    void basic_properties()
    {
        SummaryTable t(samples, s, out, W,
                       {"Basic properties", "Basic", "Basic indices", nullptr, nullptr, "Statistics", 20, nullptr});
        out.setf(std::ios::fixed, std::ios::floatfield);
        out.setf(std::ios::showpoint);
        out.precision(5);
        t.integer_row("No. of gene copies", per_sample(samples, [](PopGenetics& p) { return p.sampleSize; }), 3);
        t.integer_row("No. of loci", per_sample(samples, [](PopGenetics& p) { return p.num_loci(); }), 3);
        t.integer_row("No. of usable loci", per_sample(samples, [](PopGenetics& p) { return p.numUsableLoci; }), 3);
        t.integer_row("No. of polym. loci", per_sample(samples, [](PopGenetics& p) {
                          if (ProfileSettings::DataType == DNA)
                              if (auto const* dna = dynamic_cast<PopulDNA const*>(&p))
                                  return static_cast<double>(dna->numSubstitutionSites);
                          return static_cast<double>(p.numPolymLoci);
                      }),
                      3);
        t.close();
    }

    void expected_heterozygosity()
    {
        SummaryTable t(samples, s, out, W,
                       {"Expected heterozygosity", "het", "Heterozygosity", "sumExpHeterozygosity", "heteroz",
                        "Locus#", 6, "Tot. Het."});
        // The total's Mean and its s.d. both take the loci whose pooled
        // heterozygosity is above 0 (the polymorphic ones).
        std::vector<double> totals;
        for (int l = 0; l < nLoci; ++l) {
            // Like a sample's, the pooled heterozygosity needs two gene
            // copies at the locus: a locus without data in any sample has
            // none, "N.A." as the rest of its row.
            double copies = 0.0;
            for (long i = 0; i < samples.count(); ++i) copies += at(stats_of(samples, i).locusGeneCopies, l);
            std::optional<double> total;
            if (copies >= 2) total = computeHeterozygosity(pooled(l), samples.Profile.MissingData);
            if (total && *total != 0.0) totals.push_back(*total);
            // A sample with fewer than two gene copies at the locus has no
            // heterozygosity there: "N.A.", out of the Mean and s.d.
            t.defined_row(summaries::locus_label(l),
                          per_sample_where(samples, [l](PopGenetics& p) { return heterozygosity_defined(p, l); },
                                           [l](PopGenetics& p) { return at(p.locusExpHet, l); }),
                          5, Cell::Defined(total, 5));
        }
        if (!totals.empty()) t.dash_line();
        if (nLoci != 0) {
            t.defined_row("Mean", locus_summary(samples, expected_het_column, 0), 5, total_mean(totals, 5));
            t.defined_row("s.d.", locus_summary(samples, expected_het_column, 1), 5, total_sd(totals, 5));
        } else {
            // Data known only by their haplotypes: each sample's gene
            // diversity (none for a single gene copy), and that of the
            // pooled gene copies.
            t.defined_row("Mean",
                          per_sample_where(samples, [](PopGenetics& p) { return p.gene_diversity_computed(); },
                                           [](PopGenetics& p) { return p.geneDiversity; }),
                          5, Cell::Real(pooled_gene_diversity(), 5));
        }
        t.close();
    }

    void theta_h()
    {
        bool const micro = ProfileSettings::DataType == MICROSAT;
        SummaryTable t(samples, s, out, W,
                       {micro ? "Theta(H) under the stepwise mutation model" : "Theta(H) under the infinite-allele model",
                        "thetaH", "Theta(H)", "sumThetaH", "thetaH", "Locus#", 6, nullptr});
        for (int l = 0; l < nLoci; ++l) {
            auto defined = [l, micro](PopGenetics& p) {
                double const H = at(p.locusExpHet, l);
                return heterozygosity_defined(p, l) && !all_copies_distinct(p, l) && (!micro || H > 0);
            };
            auto theta = [l, micro](PopGenetics& p) {
                double const H = at(p.locusExpHet, l);
                return micro ? (1.0 / ((1 - H) * (1 - H)) - 1) / 2 : 1.0 / (1 - H) - 1;
            };
            t.defined_row(summaries::locus_label(l), per_sample_where(samples, defined, theta), 5);
        }
        t.dash_line();
        // A mean H of 1 (every gene copy a different allele at every locus)
        // gives no finite theta under either model: "N.A.", out of the Mean
        // and s.d.
        auto defined = [](PopGenetics& p) {
            return p.locusSummary[expected_het_column][0].has_value() && !mean_H_is_one(p);
        };
        auto theta = [micro](PopGenetics& p) {
            double const H = *p.locusSummary[expected_het_column][0];
            return micro ? (1.0 / ((1 - H) * (1 - H)) - 1) / 2 : 1.0 / (1 - H) - 1;
        };
        t.defined_row("Theta from\nMean H", per_sample_where(samples, defined, theta), 5);
        t.close();
    }

    void number_of_alleles()
    {
        SummaryTable t(samples, s, out, W,
                       {"Number of alleles", "numAll", "No. of alleles", "sumNumAlleles", "numAlleles", "Locus#", 6,
                        "Tot. number"});
        char const missing = samples.Profile.MissingData;
        datatypes::CharacterClasses const classes(missing);
        k.assign(static_cast<std::size_t>(nLoci), 0.0);
        for (int l = 0; l < nLoci; ++l) {
            double const kl = pooled_allele_count(pooled(l), missing, classes);
            k[static_cast<std::size_t>(l)] = kl;
            t.integer_row(summaries::locus_label(l),
                          per_sample(samples, [l](PopGenetics& p) { return at(p.locusNumAlleles, l); }), 3,
                          Cell::Int(kl));
        }
        if (nLoci != 0) {
            // The total's Mean and its s.d. both take every locus.
            t.dash_line();
            t.defined_row("Mean", locus_summary(samples, alleles_column, 0), real(3), 3, total_mean(k, 3));
            t.defined_row("s.d.", locus_summary(samples, alleles_column, 1), real(3), 3, total_sd(k, 3));
        } else {
            // Data known only by their haplotypes: the number of haplotypes
            // of each sample and of the samples pooled.
            t.real_row("Mean", per_sample(samples, [](PopGenetics& p) { return p.numDistinctHaplotypes; }), 3, 3,
                       Cell::Real(static_cast<double>(summaries::pooled_haplotype_counts(samples).size()), 3));
        }
        t.close();
    }

    void allelic_size_range()
    {
        SummaryTable t(samples, s, out, W,
                       {"Allelic size range", "allRange", "Allelic range", "sumAllelicSizeRange", "range", "Locus#", 6,
                        "Tot. range"});
        R.assign(static_cast<std::size_t>(nLoci), std::nullopt);
        auto integer = [](double v) { return Cell::Int(v); };
        for (int l = 0; l < nLoci; ++l) {
            // Over the sizes of the samples that count an allele at the
            // locus (none: no range; nor where a sample holds a size the
            // analyses do not take).
            double largest = -static_cast<double>(INT_MAX);
            double smallest = static_cast<double>(INT_MAX);
            std::optional<double>& range = R[static_cast<std::size_t>(l)];
            bool refused = false;
            for (long i = 0; i < samples.count(); ++i) {
                PopGenetics const& p = stats_of(samples, i);
                if (!has_alleles(p, l)) continue;
                refused = refused || !has_size_range(p, l);
                largest = std::max(largest, at(p.locusMaxSize, l));
                smallest = std::min(smallest, at(p.locusMinSize, l));
                range = largest - smallest;
            }
            if (refused) range.reset();
            t.defined_row(summaries::locus_label(l),
                          per_sample_where(samples, [l](PopGenetics& p) { return has_size_range(p, l); },
                                           [l](PopGenetics& p) { return at(p.locusAllelicRange, l); }),
                          integer, 3, range ? Cell::Int(*range) : Cell::Text("N.A."));
        }
        t.dash_line();
        t.defined_row("Mean", locus_summary(samples, range_column, 0), real(3), 3, total_mean(R, 3));
        t.defined_row("s.d.", locus_summary(samples, range_column, 1), real(3), 3, total_sd(R, 3));
        t.close();
    }

    void garza_williamson()
    {
        SummaryTable t(samples, s, out, W,
                       {"Garza-Williamson index", "GW", "Garza-Williamson index", "sumGWIndex", "GWIndex", "Locus#", 6,
                        nullptr});
        for (int l = 0; l < nLoci; ++l)
            t.defined_row(summaries::locus_label(l),
                          per_sample_where(samples, [l](PopGenetics& p) { return has_size_range(p, l); },
                                           [l](PopGenetics& p) { return at(p.locusGWStat, l); }),
                          5);
        t.dash_line();
        t.defined_row("Mean", locus_summary(samples, gw_column, 0), 5);
        t.defined_row("s.d.", locus_summary(samples, gw_column, 1), 5);
        t.close();
    }

    void modified_garza_williamson()
    {
        SummaryTable t(samples, s, out, W,
                       {"Garza-Williamson modified index", "GWN", "Garza-Williamson modified index", "sumModGWIndex",
                        "modGWIndex", "Locus#", 6, nullptr});
        // Each sample's indexes at the loci where it has a size range and
        // the samples pooled have one.
        std::vector<std::vector<double>> kept(static_cast<std::size_t>(samples.count()));
        for (int l = 0; l < nLoci; ++l) {
            std::vector<std::optional<double>> values;
            for (long i = 0; i < samples.count(); ++i) {
                PopGenetics& p = stats_of(samples, i);
                std::optional<double> v;
                std::optional<double> const& pooledRange = R[static_cast<std::size_t>(l)];
                if (has_size_range(p, l) && pooledRange)
                    v = at(p.locusGWStat, l) * (at(p.locusAllelicRange, l) + 1) / (*pooledRange + 1);
                if (v) kept[static_cast<std::size_t>(i)].push_back(*v);
                values.push_back(v);
            }
            t.defined_row(summaries::locus_label(l), values, 5);
        }
        t.dash_line();
        std::vector<std::optional<double>> means;
        std::vector<std::optional<double>> sds;
        for (long i = 0; i < samples.count(); ++i) {
            PopGenetics& p = stats_of(samples, i);
            std::vector<double> const& v = kept[static_cast<std::size_t>(i)];
            popstats::MeanSd const m = popstats::mean_and_sd(v);
            p.modGWMean = m.mean;
            p.modGWSD = m.sd;
            means.push_back(p.modGWMean);
            sds.push_back(p.modGWSD);
        }
        t.defined_row("Mean", means, 5);
        t.defined_row("s.d.", sds, 5);
        t.close();
    }

    void run()
    {
        TDataType const type = ProfileSettings::DataType;
        basic_properties();
        expected_heterozygosity();
        if (type == MICROSAT || type == STANDARD) theta_h();
        number_of_alleles();
        if (type == MICROSAT) {
            allelic_size_range();
            garza_williamson();
            modified_garza_williamson();
        }
    }
};

void write_block_one(Samples& self, settings& run, std::ostream& out, int W);

// The folder of the section in the navigation tree.
void write_folder_line(settings const& s, bool groups)
{
    OutputFile tree = open_for_writing(s.tree_data_path.text(), std::ios::app);
    if (!tree) return;
    TJSOut(tree).aux(2, groups ? "Within-groups summary" : "Within-samples summary", "");
}

}  // namespace

void Samples::WriteSummaryStatistics(Project* project, settings& run)
{
    if ((run.TaskNumber & within_population_tasks) == 0 || count() == 0) return;
    if (project != nullptr) NbDifferentHaplotypes = static_cast<int>(project->HaplotypeList.haplotypes.count());
    write_folder_line(run, GroupLevel);
    std::size_t longest = 0;
    for (long i = 0; i < count(); ++i) longest = std::max(longest, static_cast<std::size_t>(Populations[i]->name.length()));
    int const W = std::max(12, static_cast<int>(longest) + 2);
    if (run.result_file == nullptr) return;
    std::ostream& out = *run.result_file;
    std::string const rule(80, '=');
    out << "\n\n" << rule << "\n"
        << (GroupLevel ? "== Summary of computations done within groups" : "== Summary of computations done within populations")
        << "\n" << rule << "\n";
    if ((run.TaskNumber & standard_indices_task) != 0 && run.RecessiveAllelesEM == 0) write_block_one(*this, run, out, W);
    summaries::write_molecular_summaries(*this, run, out, W);
}

namespace {

// The standard diversity tables, then the pooled allele counts rebuilt, the
// allele-frequency files and the site frequency spectra.
void write_block_one(Samples& self, settings& run, std::ostream& out, int W)
{
    BlockOne block{self, run, out, W, static_cast<int>(static_cast<PopGenetics&>(*self.Populations[0]).locusExpHet.count()), {}, {}};
    block.run();
    if (run.ComputeMissDataFreq) {
        PopGenetics::globalAllelicDB.destroy();
        for (long i = 0; i < self.count(); ++i)
            summaries::recount_sample_alleles(static_cast<PopGenetics&>(*self.Populations[i]), run);
    }
    if (run.ComputeAllAlleleFreqs) self.computeAndOutputAlleFreqPerPop(run);
    if (run.ComputePopSFS || run.ComputeJointSFS || run.ComputeMultiSFS) self.computeAndOutputSFS(run);
}

}  // namespace
