// The later blocks of the across-sample summary section: molecular
// diversity (DNA counts of substitutions and sites, pi and the theta
// estimators), the neutrality tests (Ewens-Watterson, Chakraborty, Tajima,
// Fu) and the mismatch analysis (the parameters of the sudden and spatial
// expansion fits with their bootstrap quantiles and p-values). Every value
// was stored in the samples by their per-sample analyses; a test that did
// not run left a negative value, shown as "N.A." where the row says so.
#include <cstdint>
#include <functional>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "datatypes/popul_dna.h"
#include "model/allele.h"
#include "model/allele_db.h"
#include "model/locus.h"
#include "model/nucleotide_letters.h"
#include "popstats/gene_copies.h"
#include "popstats/pop_genetics.h"
#include "project/samples.h"
#include "report/text_escape.h"
#include "config/settings.h"
#include "summaries/summary_tables.h"

using summaries::Cell;
using summaries::SummaryTable;
using summaries::per_sample;
using summaries::stats_of;

namespace {

constexpr std::int64_t molecular_diversity_task = 2;
constexpr std::int64_t mismatch_task = 4;
constexpr std::int64_t tajima_task = 64;
constexpr std::int64_t ewens_watterson_task = 128;
constexpr std::int64_t chakraborty_task = 256;
constexpr std::int64_t fu_task = 16384;
constexpr std::int64_t neutrality_tasks = tajima_task | ewens_watterson_task | chakraborty_task | fu_task;

constexpr int theta_H_bit = 1;
constexpr int theta_S_bit = 2;
constexpr int theta_k_bit = 4;
constexpr int theta_pi_bit = 8;

PopulDNA* dna_of(Samples& samples, long i)
{
    return dynamic_cast<PopulDNA*>(samples.Populations[i]);
}

using Getter = std::function<double(PopGenetics&)>;

// The writer of one table's rows: every row follows the one rule of the
// section (summaries::mean_sd): a sample without a value shows "N.A." and
// is left out of the Mean and s.d.; every real cell has the decimals given.
struct Rows {
    SummaryTable& table;
    Samples& samples;

    // A row in which the samples for which computed() is false have no
    // value.
    void where(std::string const& label, Getter const& value, std::function<bool(PopGenetics&)> const& computed,
               int decimals, std::string const& tail = "")
    {
        table.defined_row(label, summaries::per_sample_where(samples, computed, value),
                          [decimals](double v) { return Cell::Real(v, decimals); }, 5, std::nullopt, tail);
    }
    // Likewise, each sample cell written by cell(), with the Mean and s.d.
    // over the samples for which averaged() holds too.
    void where(std::string const& label, Getter const& value, std::function<bool(PopGenetics&)> const& computed,
               std::function<bool(PopGenetics&)> const& averaged, std::function<Cell(double)> const& cell)
    {
        auto const both = [&](PopGenetics& p) { return computed(p) && averaged(p); };
        table.defined_row(label, summaries::per_sample_where(samples, computed, value),
                          summaries::per_sample_where(samples, both, value), cell);
    }
    // A row of a statistic whose negative value means "not computed".
    void na(std::string const& label, Getter const& value, int decimals = 5)
    {
        where(label, value, [value](PopGenetics& p) { return value(p) >= 0; }, decimals);
    }
    void integer(std::string const& label, Getter const& value, int statDecimals, std::string const& tail = "")
    {
        table.integer_row(label, per_sample(samples, value), statDecimals, std::nullopt, tail);
    }
};

bool haplotypic_or_phased(Samples const& samples)
{
    return samples.Profile.GenotypicData == 0 || samples.Profile.GameticPhase == 1;
}

// The states that the alleles of one site of the project's allele database
// show, in their order of first insertion, among the alleles that `held`
// takes: the first counts whatever it is, each later one unless it is a
// deletion, missing data, an ambiguity code or an unknown letter (X, O),
// which tell no state of their own.
template <class Held>
long site_states(TLocus const& locus, char missing, Held held)
{
    long states = 0;
    for (long a = 0; a < locus.alleles.count(); ++a) {
        TAllele const* allele = locus.alleles.items()[a];
        if (!held(allele)) continue;
        my_string const& name = allele->name;
        bool const unknownLetter =
            name.length() == 1 && model::unknown_letters[static_cast<unsigned char>(name.text()[0])];
        bool const unknownState = std::string(name.text()) == "-" || model::is_missing(allele, missing) ||
                                  PopulDNA::isAmbiguous(name) || unknownLetter;
        if (states == 0 || !unknownState) ++states;
    }
    return states;
}

// The alleles that the gene copies of the samples hold at a site: those
// of their entries, or individuals, of count above 0. A haplotype of the
// list that no sample uses holds none, nor does the placeholder that run
// preparation enters at every site before the data.
std::unordered_set<TAllele const*> held_alleles(Samples& samples, long site)
{
    std::unordered_set<TAllele const*> held;
    for (long i = 0; i < samples.count(); ++i)
        for (popstats::LocusCopies const& c : popstats::locus_copies(*samples.Populations[i], site))
            if (c.weight > 0)
                for (TAllele const* a : {c.first, c.second})
                    if (a) held.insert(a);
    return held;
}

// Sites of the pooled substitution marks at which at least one sample is
// polymorphic and usable and whose alleles in the project's allele
// database that gene copies hold show three or more states.
int multi_state_sites(Samples& samples)
{
    auto const& marks = PopGenetics::globalSubstPolymSites;
    TAlleleDB const* db = samples.count() > 0 ? samples.Populations[0]->alleleDB : nullptr;
    char const missing = samples.Profile.MissingData;
    int counted = 0;
    for (long site = 0; site < marks.count(); ++site) {
        bool qualifies = false;
        for (long i = 0; i < samples.count() && !qualifies; ++i) {
            PopGenetics& p = stats_of(samples, i);
            bool const polymorphic = site < static_cast<long>(p.locusPolymorphic.size()) &&
                                     p.locusPolymorphic[static_cast<std::size_t>(site)] != 0;
            bool const usable = p.usableLocus && site < p.scannedLoci && p.usableLocus[site] != 0;
            qualifies = polymorphic && usable;
        }
        if (!qualifies || !db || site >= db->loci.count()) continue;
        TLocus const* locus = db->loci.items()[site];
        if (!locus) continue;
        // The states over every allele of the site bound those over the
        // held ones: only a site of three or more looks at the gene copies.
        if (site_states(*locus, missing, [](TAllele const*) { return true; }) < 3) continue;
        std::unordered_set<TAllele const*> const held = held_alleles(samples, site);
        if (site_states(*locus, missing, [&held](TAllele const* a) { return held.count(a) != 0; }) >= 3) ++counted;
    }
    return counted;
}

void molecular_diversity(Samples& samples, settings& s, std::ostream& out, int W)
{
    TDataType const type = ProfileSettings::DataType;
    SummaryTable t(samples, s, out, W,
                   {"Molecular diversity indexes", "moldiv", "Molecular diversity", "sumMolecDivIndexes", "moldiv",
                    "Statistics", 25, nullptr},
                   {true, true});
    Rows rows{t, samples};
    if (type == DNA) {
        auto dna = [](std::function<int(PopulDNA const&)> count) -> Getter {
            return [count](PopGenetics& p) {
                auto const* d = dynamic_cast<PopulDNA const*>(&p);
                return d ? static_cast<double>(count(*d)) : 0.0;
            };
        };
        rows.integer("No. of transitions", dna([](PopulDNA const& d) { return d.numTransitions; }), 3);
        rows.integer("No. of transversions", dna([](PopulDNA const& d) { return d.numTransversions; }), 3);
        rows.integer("No. of substitutions", dna([](PopulDNA const& d) { return d.numSubstitutions; }), 3);
        rows.integer("No. of indels", dna([](PopulDNA const& d) { return d.numIndels; }), 3);
        rows.integer("No. of ts. sites", dna([](PopulDNA const& d) { return d.numTransitionSites; }), 3);
        rows.integer("No. of tv. sites", dna([](PopulDNA const& d) { return d.numTransversionSites; }), 3);
        std::ostringstream total;
        total << "  Total:" << std::setw(12) << multi_state_sites(samples);
        rows.integer("No. of subst. sites", dna([](PopulDNA const& d) { return d.numSubstitutionSites; }), 3,
                     total.str());
        samples.computeNumPrivateSubstSitesPerPop(s);
        rows.integer("No. private subst. sites", [](PopGenetics& p) { return p.numPrivateSubstSites; }, 3);
        rows.integer("No. of indel sites", dna([](PopulDNA const& d) { return d.numIndelSites; }), 3);
        // No pair of gene copies, lines of unknown phase or no distance
        // matrix: no pi.
        bool const phased = haplotypic_or_phased(samples);
        rows.where("Pi", [](PopGenetics& p) { return p.molDivEnd.pi; },
                   [phased](PopGenetics& p) { return phased && p.pairwise_defined() && p.molDivEnd.matrix; }, 3,
                   "\n");
    }
    bool const molecular = type == DNA || type == RFLP;
    if ((s.ComputeTheta & theta_k_bit) && haplotypic_or_phased(samples)) {
        rows.na("Theta_k", [](PopGenetics& p) { return p.thetaK; });
        rows.na("Theta_k_lower", [](PopGenetics& p) { return p.thetaKLow; });
        rows.na("Theta_k_upper", [](PopGenetics& p) { return p.thetaKHigh; });
    }
    if (s.ComputeTheta & theta_H_bit) {
        rows.na("Theta_H", [](PopGenetics& p) { return p.thetaHom; });
        rows.na("s.d. Theta_H", [](PopGenetics& p) { return p.thetaHomSD; });
    }
    if ((s.ComputeTheta & theta_S_bit) && molecular) {
        rows.na("Theta_S", [](PopGenetics& p) { return p.thetaS; });
        rows.na("s.d. Theta_S", [](PopGenetics& p) { return p.thetaSSD; });
    }
    if ((s.ComputeTheta & theta_pi_bit) && molecular) {
        rows.na("Theta_pi", [](PopGenetics& p) { return p.molDivEnd.thetaPi; });
        rows.na("s.d. Theta_pi", [](PopGenetics& p) { return p.molDivEnd.thetaPiSD; });
    }
    t.close();
}

void sub_heading(std::ostream& out, std::string const& text, bool leadingLineEnd)
{
    if (leadingLineEnd) out << "\n";
    out << text << "\n" << std::string(text.size(), '-') << "\n";
}

void neutrality_tests(Samples& samples, settings& s, std::ostream& out, int W)
{
    TDataType const type = ProfileSettings::DataType;
    bool const molecular = type == DNA || type == RFLP;
    SummaryTable t(samples, s, out, W,
                   {"Neutrality tests", "neutests", "Neutrality tests", nullptr, nullptr, "Statistics", 60, nullptr});
    Rows rows{t, samples};
    bool const inferred = s.InferHaplotypeDefinitionFromDistanceMatrix != 0;
    auto sample_size = [&] { rows.integer("Sample size", [](PopGenetics& p) { return p.sampleSize; }, 5); };
    auto allele_counts = [&] {
        rows.integer(inferred ? "Real no. of alleles" : "No. of alleles(unchecked)",
                     [](PopGenetics& p) { return p.numDistinctHaplotypes; }, 5);
        if (inferred && samples.Profile.GenotypicData == 0)
            rows.integer("Orig. no. of alleles", [](PopGenetics& p) { return p.numEntries; }, 5);
    };

    if (s.TaskNumber & ewens_watterson_task) {
        sub_heading(out, "Ewens-Watterson test", false);
        sample_size();
        allele_counts();
        rows.na("Observed F value", [](PopGenetics& p) { return p.ewObsF; });
        rows.na("Expected F value", [](PopGenetics& p) { return p.ewExpF; });
        // Right-aligned in 63 rather than 60: the label holds the four
        // characters of the escaped "<".
        std::string const watterson = "   Watterson test: Pr(rand F &lt;= obs F)";
        rows.na(std::string(63 - watterson.size(), ' ') + watterson, [](PopGenetics& p) { return p.ewProbF; });
        rows.na("Slatkin's exact test P-value", [](PopGenetics& p) { return p.slatkinExactP; });
    }
    if (s.TaskNumber & chakraborty_task) {
        sub_heading(out, "Chakraborty's test", false);
        sample_size();
        allele_counts();
        // A single gene copy has no homozygosity (as it has no gene
        // diversity).
        rows.where("Obs. homozygosity", [](PopGenetics& p) { return p.homozygosity; },
                   [](PopGenetics& p) { return p.homozygosity >= 0 && p.gene_diversity_computed(); }, 5);
        rows.na("Exp. no. of alleles", [](PopGenetics& p) { return p.chakrabortyExpectedK; });
        rows.na("P(k or more alleles)", [](PopGenetics& p) { return p.chakrabortyPkOrMore; });
    }
    if ((s.TaskNumber & tajima_task) && molecular) {
        sub_heading(out, "Tajima's D test", false);
        sample_size();
        rows.integer("S", [type](PopGenetics& p) {
            auto const* d = dynamic_cast<PopulDNA const*>(&p);
            return type == DNA && d ? static_cast<double>(d->numSubstitutionSites) : static_cast<double>(p.numPolymLoci);
        }, 5);
        // The test's own pi (Fu's test leaves meanPairDiff at its own
        // distances); a D that is undefined is "N.A." and left out of Mean
        // and s.d.
        rows.where("Pi", [](PopGenetics& p) { return p.tajimaEnd.pi; }, [](PopGenetics& p) { return p.tajimaEnd.ran && p.pairwise_defined(); },
                   5);
        rows.where("Tajima's D", [](PopGenetics& p) { return p.tajimaDValue; },
                   [](PopGenetics& p) { return p.tajimaEnd.d; }, 5);
        rows.na("Tajima's D p-value", [](PopGenetics& p) { return p.tajimaPValue; });
    }
    if ((s.TaskNumber & fu_task) && molecular) {
        sub_heading(out, "Fu's FS test", false);
        allele_counts();
        rows.na("Theta_pi", [](PopGenetics& p) { return p.thetaPi; });
        // A sample whose test could not be computed, or did not get as far
        // as a value, has none: "N.A." and left out of Mean and s.d.
        rows.where("Exp. no. of alleles", [](PopGenetics& p) { return p.expectedK; },
                   [](PopGenetics& p) { return p.fuFsEnd.expectedK; }, 5);
        rows.where("FS", [](PopGenetics& p) { return p.fuFsValue; }, [](PopGenetics& p) { return p.fuFsEnd.fs; }, 5);
        rows.where("FS p-value", [](PopGenetics& p) { return p.fuFsPValue; },
                   [](PopGenetics& p) { return p.fuFsPValue > -1.0; }, 5);
    }
    t.close();
}

// One fitted value of a sample's expansion fit, by its position in the
// stored results.
Getter fit_value(bool spatial, int index)
{
    return [spatial, index](PopGenetics& p) {
        return (spatial ? p.spatialExpFit : p.suddenExpFit)[static_cast<std::size_t>(index)];
    };
}

// How a sample's expansion fit ended.
PopGenetics::ExpansionFitEnd const& fit_end(PopGenetics const& p, bool spatial)
{
    return spatial ? p.spatialExpEnd : p.suddenExpEnd;
}

// The names of the samples for which pick() holds, as the table's column
// heads write them, separated by ", ".
std::string names_where(Samples& samples, std::function<bool(PopGenetics&)> const& pick)
{
    std::string names;
    for (long i = 0; i < samples.count(); ++i) {
        PopGenetics& p = stats_of(samples, i);
        if (!pick(p)) continue;
        if (!names.empty()) names += ", ";
        names += escape_markup(p.name).text();
    }
    return names;
}

// The samples without a fit, by name under the table and grouped by why
// no fit ran: "Spatial expansion: no fit for P1, P2 (why); P3 (why)."
void no_fit(Samples& samples, bool on, bool spatial, char const* model, std::ostream& out)
{
    using Run = PopGenetics::ExpansionFitEnd::Run;
    struct Reason {
        Run run;
        char const* why;
    };
    static Reason const reasons[] = {{Run::no_model, "MismatchSpatialExpNumParams not 2, 3 or 4"},
                                     {Run::flat_distribution, "mismatch variance at most 1e-7"},
                                     {Run::not_reached, "no mismatch distribution computed"},
                                     {Run::failed, "out of memory"}};
    if (!on) return;
    std::string line;
    for (Reason const& r : reasons) {
        std::string const names =
            names_where(samples, [&](PopGenetics& p) { return fit_end(p, spatial).run == r.run; });
        if (names.empty()) continue;
        line += (line.empty() ? "" : "; ") + names + " (" + r.why + ")";
    }
    if (!line.empty()) out << model << ": no fit for " << line << ".\n";
}

void mismatch_analysis(Samples& samples, settings& s, std::ostream& out, int W)
{
    SummaryTable t(samples, s, out, W,
                   {"Mismatch analysis", "mismatch", "Mismatch analysis", nullptr, nullptr, "Statistics", 25, nullptr});
    Rows rows{t, samples};
    bool const boot = s.NumBootExpDem != 0;
    // Whether a sample enters the Mean and s.d. of a row of its fit: every
    // value of a fit that did not converge (the point where its search
    // stopped, and the bootstrap run from it) is shown but no estimate; the
    // raggedness index, of the observed distribution, is one all the same.
    auto estimate = [](bool spatial) {
        return [spatial](PopGenetics& p) { return fit_end(p, spatial).converged; };
    };
    auto observed = [](PopGenetics&) { return true; };
    // A value of the fit: none where no fit ran.
    auto value_row = [&](bool spatial, std::string const& label, int index) {
        auto cell = [&label](double v) {
            if (label != "M" || v < 100000.0) return Cell::Real(v, 5);
            // An M of 100000 or more is written in scientific notation.
            std::ostringstream text;
            text << std::scientific << std::setprecision(5) << v;
            return Cell::Text(text.str());
        };
        rows.where(label, fit_value(spatial, index), [spatial](PopGenetics& p) {
            return fit_end(p, spatial).fitted();
        }, label == "Raggedness index" ? std::function<bool(PopGenetics&)>(observed) : estimate(spatial), cell);
    };
    // A bootstrap quantile or p-value: none where no replicate was fitted.
    auto boot_row = [&](bool spatial, std::string const& label, int index) {
        rows.where(label, fit_value(spatial, index), [spatial](PopGenetics& p) {
            return fit_end(p, spatial).fitted() && fit_end(p, spatial).replicates > 0;
        }, estimate(spatial), [](double v) { return Cell::Real(v, 5); });
    };
    // A parameter row with its four bootstrap quantiles (stored from
    // quantileIndex on).
    auto parameter = [&](bool spatial, std::string const& label, int index, int quantileIndex) {
        value_row(spatial, label, index);
        if (!boot) return;
        char const* const levels[] = {" qt 2.5%", " qt 5%", " qt 95%", " qt 97.5%"};
        for (int q = 0; q < 4; ++q) boot_row(spatial, label + levels[q], quantileIndex + q);
    };
    auto goodness = [&](bool spatial) {
        value_row(spatial, "SSD", 3);
        if (boot) boot_row(spatial, "Model (SSD) p-value", 4);
        value_row(spatial, "Raggedness index", 5);
        if (boot) boot_row(spatial, "Raggedness p-value", 6);
    };
    if (s.MismatchDemogExp) {
        sub_heading(out, "Demographic expansion", true);
        parameter(false, "Tau", 0, 7);
        parameter(false, "Theta0", 1, 11);
        parameter(false, "Theta1", 2, 15);
        goodness(false);
    }
    if (s.MismatchSpatialExp) {
        sub_heading(out, "Spatial expansion", true);
        parameter(true, "Tau", 0, 7);
        parameter(true, "Theta", 1, 11);
        parameter(true, "M", 2, 15);
        goodness(true);
    }
    t.close();
    // The samples whose fit did not converge, by name under the table.
    auto not_converged = [&](bool on, bool spatial, char const* model) {
        if (!on) return;
        std::string const names =
            names_where(samples, [spatial](PopGenetics& p) { return !fit_end(p, spatial).converged; });
        if (!names.empty())
            out << model << ": the least-squares fit did not converge for " << names
                << ";\n  their values are where the search stopped, not least-squares estimates.\n";
    };
    not_converged(s.MismatchDemogExp != 0, false, "Demographic expansion");
    not_converged(s.MismatchSpatialExp != 0, true, "Spatial expansion");
    no_fit(samples, s.MismatchDemogExp != 0, false, "Demographic expansion", out);
    no_fit(samples, s.MismatchSpatialExp != 0, true, "Spatial expansion", out);
}

}  // namespace

void Samples::computeNumPrivateSubstSitesPerPop(settings&)
{
    if (ProfileSettings::DataType != DNA || count() == 0) return;
    PopulDNA const* first = dna_of(*this, 0);
    if (!first || first->transitionWeight == 0.0) return;
    for (long i = 0; i < count(); ++i) stats_of(*this, i).numPrivateSubstSites = 0;
    auto const& marks = PopGenetics::globalSubstPolymSites;
    for (long site = 0; site < marks.count(); ++site) {
        if (!marks[site]) continue;
        long showing = -1;
        int samplesShowing = 0;
        for (long i = 0; i < count(); ++i) {
            PopulDNA const* d = dna_of(*this, i);
            if (!d) continue;
            auto const at = static_cast<std::size_t>(site);
            bool const ts = at < d->siteTransition.size() && d->siteTransition[at] != 0;
            bool const tv = at < d->siteTransversion.size() && d->siteTransversion[at] != 0;
            if (ts || tv) {
                ++samplesShowing;
                showing = i;
            }
        }
        if (samplesShowing == 1) ++stats_of(*this, showing).numPrivateSubstSites;
    }
}

namespace summaries {

void write_molecular_summaries(Samples& samples, settings& s, std::ostream& out, int W)
{
    TDataType const type = ProfileSettings::DataType;
    if ((s.TaskNumber & molecular_diversity_task) && s.RecessiveAllelesEM == 0 &&
        (type == DNA || type == RFLP || type == FREQUENCY))
        molecular_diversity(samples, s, out, W);
    if (type == MICROSAT) return;
    bool const haplotypic = samples.Profile.GenotypicData == 0;
    bool const phased = samples.Profile.GameticPhase == 1;
    if ((s.TaskNumber & neutrality_tasks) && (haplotypic || (phased && s.RecessiveAllelesEM == 0)))
        neutrality_tests(samples, s, out, W);
    if ((s.TaskNumber & mismatch_task) && (type == DNA || type == RFLP) && (haplotypic || phased))
        mismatch_analysis(samples, s, out, W);
}

}  // namespace summaries
