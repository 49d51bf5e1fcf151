// The design of one group of samples of genotypic data with the individual
// as a level (AMOVA_1G_P_I): the table of three sources of variation, FIS,
// FST and FIT, three permutation tests (Vb by gene copies among the
// individuals of each sample, Va by individuals among samples, Vc by gene
// copies among samples), and the population-specific FIS of every sample
// with its own permutation p-value.
#include "amova/amova_individuals.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <string>

#include "amova/amova.h"
#include "amova/amova_tables.h"
#include "amova/permutation_test.h"
#include "foundation/errors.h"
#include "project/dist_mat.h"
#include "project/population.h"
#include "project/samples.h"
#include "project/structure.h"
#include "config/settings.h"
#include "report/text_escape.h"

namespace amova {

// Works on sums alone, so the permutation tests below can call it again with one sum replaced. A
// single sample makes df[0] zero and one individual per sample makes df[1] zero, and both are
// divisors here, which is why the caller checks them first.
IndividualsTable individuals_table(IndividualsSums const& s)
{
    IndividualsTable t;
    t.df[0] = s.P - 1;
    t.df[1] = s.I - s.P;
    t.df[2] = s.I;
    t.SSD_AP = s.total - s.SWP;
    t.SSD_WP = s.SWP - s.SWI;
    t.SSD_WI = s.SWI;
    t.SSD_Total = t.SSD_AP + t.SSD_WP + t.SSD_WI;
    t.MSD[0] = t.SSD_AP / t.df[0];
    t.MSD[1] = t.SSD_WP / t.df[1];
    t.MSD[2] = t.SSD_WI / t.df[2];
    // For samples of equal size n is that size: two samples of 10 copies give N = 20, Q_P = 200
    // and n = (20 - 10) / 1 = 10. Unequal sizes give less than their mean.
    t.n = (s.N - s.Q_P / s.N) / t.df[0];
    t.Vc = t.MSD[2];
    // Va is negative when samples differ less than the individuals within them do. It is kept as
    // it is, not cut to 0, so the total and the indices may be negative too.
    t.Va = (t.MSD[0] - t.MSD[1]) / t.n;
    t.Vb = 0.5 * (t.MSD[1] - t.MSD[2]);
    double const V = t.Vc + (t.Vb + t.Va);
    if (std::fabs(V) > 0) {
        t.VTotal = V;
        t.FST = t.Va / V;
        t.FIT = (t.Va + t.Vb) / V;
    } else {
        t.VTotal = 1e-18;
    }
    // Tested apart from V because Va can cancel Vb + Vc: the total is then 0 while FIS is still
    // defined.
    if (std::fabs(t.Vb + t.Vc) > 0) t.FIS = t.Vb / (t.Vb + t.Vc);
    return t;
}

double population_FIS(double within_div_n, double SWI_pop, double individuals, bool* defined)
{
    double const vc = SWI_pop / individuals;
    // The guard avoids dividing by zero for a single individual, whose FIS is then 0, or not
    // available if its two copies do not differ.
    double const vb = individuals > 1 ? 0.5 * ((within_div_n - SWI_pop) / (individuals - 1) - vc) : 0.0;
    double const sum = vb + vc;
    if (defined) *defined = sum != 0;
    return sum != 0 ? vb / sum : fis_not_available;
}

}  // namespace amova

namespace {

constexpr int ill_defined_structure = 2;   // "ill-defined genetic structure"
constexpr double progress_step = 1.0;      // work units per 100 permutations

}  // namespace

// Stores the observed FIS that count_population_FIS later compares against, so it must run after
// the sums of each population are computed and before the first permutation. Halving sampleSize
// turns gene copies into individuals.
void Amova::compute_population_FIS()
{
    for (Population const* p : population_table)
        pop_FIS[static_cast<std::size_t>(p->index)] =
            amova::population_FIS(p->pair_sum_div_n, p->SSD_WI_pop, 0.5 * p->sampleSize);
}

// Called once per permutation, after compute_SSDWI has refreshed the sums within individuals.
// pop_work gathers the counts and pop_FIS stays at the observed values.
void Amova::count_population_FIS()
{
    for (Population const* p : population_table) {
        bool defined = false;
        std::size_t const k = static_cast<std::size_t>(p->index);
        double const fis = amova::population_FIS(p->pair_sum_div_n, p->SSD_WI_pop, 0.5 * p->sampleSize, &defined);
        // Ties count towards the P value. A permutation without a defined FIS adds nothing, yet it
        // remains in the divisor used at the end.
        if (defined && fis >= pop_FIS[k]) pop_work[k] += 1.0;
    }
}

// Turns the counts into proportions in place, for example 37 of 1000 permutations into 0.037, so
// it may run only once per set of counts.
void Amova::finish_population_FIS_tests()
{
    for (double& count : pop_work) count /= static_cast<double>(permutations);
    if (print_results) print_population_specific_FIS(true);
}

void Amova::print_population_specific_FIS(bool tested) const
{
    if (set.result_file == nullptr) return;
    std::ostream& out = *set.result_file;
    bool const group_level = samples && samples->GroupLevel;
    print_amova_anchor(2, set, group_level ? "GR_AMOVA_FIS" : "POP_AMOVA_FIS",
                       group_level ? "FIS per group" : "FIS per pop");
    int longest = 0;
    for (Population const* p : population_table) longest = std::max(longest, p->name.length());
    // Keeps at least two blanks before the longest name and never goes below 10 columns: a longest
    // name of 7 gives 10, one of 12 gives 14.
    int const name_width = longest + 2 > 9 ? longest + 2 : 10;
    // The 16 covers the number column (6) and the FIS column (10); the tested table adds 25 for
    // the P value heading.
    std::string const rule(static_cast<std::size_t>(name_width + (tested ? 41 : 16)), '-');
    amova::table_format(out);
    if (tested)
        out << "\n-------------------------------------------------------" << "\nPopulation specific FIS indices ("
            << permutations << " permutations)\n";
    else
        out << "\n-------------------------------" << "\nPopulation specific FIS indices\n";
    out << rule << "\n" << std::setw(6) << "Pop#" << std::setw(name_width) << "Name";
    if (tested)
        out << std::setw(10) << "FIS" << std::setw(25) << "P(Rand FIS>=Obs FIS)\n";
    else
        out << std::setw(10) << "FIS\n";
    out << rule << "\n";
    // The structure's order: the test of samples among groups leaves its
    // last arrangement in the member tables.
    int running = 0;
    for (auto const& members : structure->Groups) {
        for (long m = 0; m < members->count(); ++m) {
            Population const* p = (*members)[m];
            // Names come from the user's file: escaped for the markup,
            // aligned by their own length.
            out << std::setw(6) << ++running
                << std::string(static_cast<std::size_t>(std::max(name_width - p->name.length(), 0)), ' ')
                << escape_markup(p->name);
            // Values are looked up by the population's own index, not by the running number
            // printed, so they stay with their sample whatever the listing order.
            std::size_t const k = static_cast<std::size_t>(p->index);
            // No variance within the sample: no FIS, and no test of it.
            double const fis = amova::population_FIS_or_undefined(pop_FIS[k]);
            amova::number(out, fis, 10, 5);
            if (tested) amova::number(out, std::isnan(fis) ? fis : pop_work[k], 20, 6);
            out << "\n";
        }
    }
    out << rule << "\n\n";
}

// SWP and SWI are parameters because they are the sums that permutations change; the total and the
// sample sizes are read from the object as they stand.
amova::IndividualsSums Amova::individuals_sums(double SWP, double SWI) const
{
    amova::IndividualsSums s;
    s.P = static_cast<int>(population_table.size());
    s.I = static_cast<int>(N_units);
    s.N = N;
    s.total = pair_sum_total / N;
    s.SWP = SWP;
    s.SWI = SWI;
    for (Population const* p : population_table) s.Q_P += p->sampleSize * p->sampleSize;
    return s;
}

// Computes and reports the observed table, then tests Vb, Va and Vc in turn, reloading the
// haplotype index before each. Returns 1 when done, and 0 on a stop request, an ill-defined
// structure or a test that does not complete.
int Amova::AMOVA_1G_P_I()
{
    char const* const origin = "Amova::AMOVA_1G_P_I()";
    if (set.stop_flag) return 0;
    int const P = static_cast<int>(population_table.size());
    int const I = static_cast<int>(N_units);
    df[0] = P - 1;
    df[1] = I - P;
    df[2] = I;
    // Five samples of one individual each give df[1] = 5 - 5 = 0 and end here, before any division
    // by the degrees of freedom.
    if (df[0] <= 0 || df[1] <= 0 || df[2] <= 0) {
        E.error(ERROR, origin, ill_defined_structure);
        return 0;
    }
    load_HaplotypeIndexVector();
    compute_SSDWI();
    compute_SSDP();
    compute_total_SSD();
    double SWP = 0.0;
    for (Population const* p : population_table) SWP += p->pair_sum_div_n;
    // The lambdas below capture this by value, so each permutation starts from the observed sums
    // and replaces just the one its test needs.
    amova::IndividualsSums const sums = individuals_sums(SWP, SSD_WI);
    amova::IndividualsTable const table = amova::individuals_table(sums);
    SSD_AP = table.SSD_AP;
    SSD_WP = table.SSD_WP;
    SSD_Total = table.SSD_Total;
    for (int k = 0; k < 3; ++k) MSD[k] = table.MSD[k];
    n_coeff[0] = table.n;
    Va = table.Va;
    Vb = table.Vb;
    Vc = table.Vc;
    VTotal = table.VTotal;
    FIS = table.FIS;
    FST = table.FST;
    FIT = table.FIT;
    // FIS = Vb / (Vb + Vc): 0 / 0 without variation within the samples.
    double const fis_denominator = Vb + Vc;
    // The member FIS is 0 when undefined, which would read as a real result. The printed table and
    // the batch line therefore take fis, while results receives the member.
    double const fis = amova::index_or_undefined(FIS, fis_denominator, VTotal);
    bool const pop_specific = set.PopSpecificFIS != 0;
    if (pop_specific) compute_population_FIS();
    // Equals the sum of the three rows: 3 samples of 30 individuals in all give 2 + 27 + 30 = 59 =
    // 2 * 30 - 1.
    int const df_total = static_cast<int>(2 * N_units - 1);

    if (print_results) {
        if (set.result_file) {
            std::ostream& out = *set.result_file;
            amova::print_design_heading(out);
            amova::print_variation_table(
                out,
                {{" Among\n populations", df[0], 7, SSD_AP, Va, "Va", "\n\n"},
                 {" Among\n individuals\n within\n populations", df[1], 7, SSD_WP, Vb, "Vb", "\n\n"},
                 {" Within\n individuals", df[2], 7, SSD_WI, Vc, "Vc", "\n"}},
                df_total, SSD_Total, VTotal);
            amova::print_index_lines(out, {{"FIS", fis}, {"FST", FST}, {"FIT", FIT}}, VTotal);
        }
        // With permutations to come the table waits for finish_population_FIS_tests, which prints
        // it with P values, so it appears once.
        if (permutations <= 0 && pop_specific) print_population_specific_FIS(false);
    }
    // This design has three levels, so no_level fills the fourth place of each set and keeps the
    // line at twelve fields.
    write_batch_fields({double(df[0]), double(df[1]), double(df[2]), no_level, Va, Vb, Vc, no_level,
                        amova::share_or_undefined(FIT, VTotal), amova::share_or_undefined(FST, VTotal),
                        fis, no_level});
    // Recorded before the tests, so the observed table is kept even if one of them returns early;
    // P values are stored one by one as tests complete.
    if (results)
        results->set_amova_results(df[0], SSD_AG, Va, df[1], SSD_AP, Vb, df[2], SSD_WP, Vc, df[3], SSD_WI, Vd,
                                   df_total, SSD_Total, VTotal, FST, FSC, FCT, FIT, FIS, amova_results::not_tested,
                                   amova_results::not_tested, amova_results::not_tested, amova_results::not_tested,
                                   amova_results::not_tested,
                                   nullptr, pop_FIS.data(), nullptr, P);
    if (permutations <= 0) {
        end_batch_line();
        return 1;
    }

    // Vb and FIS: gene copies among the individuals of each sample; the
    // samples keep their copies, so only the sum within individuals moves.
    load_HaplotypeIndexVector();
    // count_population_FIS only adds, so counts left from an earlier run must be cleared first.
    std::fill(pop_work.begin(), pop_work.end(), 0.0);
    amova::ComponentTest vb;
    vb.defined = amova::index_defined(fis_denominator, VTotal);
    vb.component = 1;
    vb.observed = Vb;
    vb.tail = amova::Tail::upper;
    vb.label = "Vb and FIS : P(rand. value > obs. value)  = ";
    vb.origin = origin;
    vb.histogram_origin = "Amova::AMOVA_1G_P_I (Histogram)";
    vb.progress_step = progress_step;
    vb.permute = [this] { PHAIWP(); };
    // compute_SSDWI must come before count_population_FIS, which reads the per-sample sums.
    vb.statistic = [this, sums, pop_specific] {
        amova::IndividualsSums permuted = sums;
        permuted.SWI = compute_SSDWI();
        if (pop_specific) count_population_FIS();
        return amova::individuals_table(permuted).Vb;
    };
    vb.record_values = results ? &results->null_distribution[1] : nullptr;
    if (!test_component(vb)) return 0;
    if (results) results->p_FIS = vb.p_value;

    // Va and FST: whole individuals among the samples of the group.
    load_HaplotypeIndexVector();
    // Copying carries over the tail, origins and progress step, so every field that differs must
    // be set again here.
    amova::ComponentTest va = vb;
    va.component = 0;
    va.observed = Va;
    va.label = "Va and FST : P(rand. value > obs. value)  = ";
    va.list_populations = true;
    va.defined = amova::total_defined(VTotal);
    va.first_of_design = false;
    va.permute = [this] {
        PIAPWG();
        distribute_HaplotypeIndexVector();
    };
    // Individuals move whole, so the sum within individuals, the total and the sample sizes keep
    // their observed values and only SWP has to be recomputed.
    va.statistic = [this, sums] {
        amova::IndividualsSums permuted = sums;
        permuted.SWP = within_samples_SSD();
        return amova::individuals_table(permuted).Va;
    };
    va.record_values = results ? &results->null_distribution[0] : nullptr;
    if (!test_component(va)) return 0;
    if (results) results->p_FST = va.p_value;
    // The line ends before the third test: FIT's P value is not in it.
    finish_batch_line({va.p_value, vb.p_value, no_level, no_level});

    // Vc and FIT: gene copies among the samples of the group; the lower tail.
    load_HaplotypeIndexVector();
    amova::ComponentTest vc = va;
    vc.component = 2;
    vc.observed = Vc;
    // FIT equals 1 - Vc / VTotal, so a high FIT goes with a small Vc and the evidence lies in the
    // lower tail.
    vc.tail = amova::Tail::lower;
    vc.label = "Vc and FIT : P(rand. value &lt; obs. value)  = ";
    vc.list_populations = false;
    vc.permute = [this] { PHAPWG(); };
    vc.statistic = [this, sums] {
        amova::IndividualsSums permuted = sums;
        permuted.SWI = within_individuals_SSD();
        return amova::individuals_table(permuted).Vc;
    };
    vc.record_values = results ? &results->null_distribution[2] : nullptr;
    if (!test_component(vc)) return 0;
    if (results) results->p_FIT = vc.p_value;

    // The tests and the observed values are paired by position, so both lists must keep the same
    // order.
    print_histograms({&va, &vb, &vc}, {Va, Vb, Vc});
    if (pop_specific) finish_population_FIS_tests();
    return 1;
}
