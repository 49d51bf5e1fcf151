// The design of several groups of samples of genotypic data with the
// individual as a level (AMOVA_G_P_I): the table of four sources of
// variation, FIS, FSC, FCT and FIT, four permutation tests (Vd by gene
// copies among all samples, Vc by gene copies among the individuals of
// each sample, Vb by individuals among the samples of each group, Va by
// samples among groups), and the population-specific FIS of every sample.
#include "amova/amova_groups_individuals.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "amova/amova.h"
#include "amova/amova_tables.h"
#include "amova/permutation_test.h"
#include "foundation/errors.h"
#include "project/population.h"
#include "config/settings.h"

namespace amova {

void groups_individuals_degrees(GroupSums const& s, int individuals, int df[4])
{
    df[0] = s.G - 1;
    df[1] = s.P - s.G;
    df[2] = individuals - s.P;
    df[3] = individuals;
}

GroupsIndividualsTable groups_individuals_table(GroupSums const& s, double SWI, int individuals)
{
    GroupsIndividualsTable t;
    groups_individuals_degrees(s, individuals, t.df);
    t.SSD_AG = s.total - s.SWG;
    t.SSD_AP = s.SWG - s.SWP;
    t.SSD_WP = s.SWP - SWI;
    t.SSD_WI = SWI;
    t.SSD_Total = t.SSD_AG + t.SSD_AP + t.SSD_WP + t.SSD_WI;
    double const ss[4] = {t.SSD_AG, t.SSD_AP, t.SSD_WP, t.SSD_WI};
    for (int k = 0; k < 4; ++k) t.MSD[k] = ss[k] * (1.0 / t.df[k]);
    // The gene copies counted as twice the individuals.
    double const copies = 2.0 * individuals;
    t.n = (s.N - s.K) / t.df[1];
    t.n1 = (s.K - s.Q_P / copies) / t.df[0];
    t.n2 = (s.N - s.Q_G / s.N) / t.df[0];
    t.Vd = t.MSD[3];
    t.Vb = (t.MSD[1] - t.MSD[2]) / t.n;
    t.Vc = 0.5 * (t.MSD[2] - t.MSD[3]);
    t.Va = (t.MSD[0] - t.MSD[2] - t.n1 * t.Vb) / t.n2;
    double const V = t.Vd + (t.Vb + t.Va + t.Vc);
    t.VTotal = V;
    if (V == 0) {
        t.VTotal = 1e-18;
    } else {
        t.FCT = t.Va / V;
        t.FIT = (t.Vb + t.Va + t.Vc) / V;
        // Only Va non-zero leaves no variance below the groups: FSC is 0,
        // not 0 / 0.
        double const below = t.Vc + t.Vb + t.Vd;
        if (below != 0) t.FSC = t.Vb / below;
    }
    if (std::fabs(t.Vc + t.Vd) > 0) t.FIS = t.Vc / (t.Vc + t.Vd);
    return t;
}

}  // namespace amova

namespace {

constexpr int ill_defined_structure = 2;   // "ill-defined genetic structure"
constexpr double progress_step = 1.0;      // work units per 100 permutations

}  // namespace

// Groups of one sample each leave no degree of freedom among the samples
// within groups, and samples of one individual each none among the
// individuals within samples: the table is not defined and the structure is
// reported as ill-defined, as in the other designs, instead of printing
// values that are not numbers.
int Amova::AMOVA_G_P_I()
{
    char const* const origin = "Amova::AMOVA_G_P_I()";
    int const I = static_cast<int>(N_units);
    compute_SSDP();
    compute_total_SSD();
    load_HaplotypeIndexVector();
    compute_SSDWI();
    amova::GroupSums const sums = group_sums(&group_SSD);
    amova::groups_individuals_degrees(sums, I, df);
    if (df[0] <= 0 || df[1] <= 0 || df[2] <= 0 || df[3] <= 0) {
        E.error(ERROR, origin, ill_defined_structure);
        return 0;
    }
    double const SWI = SSD_WI;
    amova::GroupsIndividualsTable const table = amova::groups_individuals_table(sums, SWI, I);
    SSD_AG = table.SSD_AG;
    SSD_AP = table.SSD_AP;
    SSD_WP = table.SSD_WP;
    SSD_Total = table.SSD_Total;
    for (int k = 0; k < 4; ++k) MSD[k] = table.MSD[k];
    n_coeff[0] = table.n;
    n_coeff[1] = table.n1;
    n_coeff[2] = table.n2;
    Va = table.Va;
    Vb = table.Vb;
    Vc = table.Vc;
    Vd = table.Vd;
    VTotal = table.VTotal;
    FCT = table.FCT;
    FIT = table.FIT;
    FSC = table.FSC;
    FIS = table.FIS;
    // FIS = Vc / (Vc + Vd) and FSC = Vb / (Vb + Vc + Vd): 0 / 0 without
    // variation within the samples, or within the groups.
    double const fis_denominator = Vc + Vd;
    double const fsc_denominator = Vb + Vc + Vd;
    double const fis = amova::index_or_undefined(FIS, fis_denominator, VTotal);
    double const fsc = amova::index_or_undefined(FSC, fsc_denominator, VTotal);
    bool const pop_specific = set.PopSpecificFIS != 0;
    if (pop_specific) compute_population_FIS();
    int const df_total = static_cast<int>(N - 1);

    if (print_results) {
        if (set.result_file) {
            std::ostream& out = *set.result_file;
            amova::print_design_heading(out);
            amova::print_variation_table(
                out,
                {{" Among\n groups", df[0], 12, SSD_AG, Va, "Va", "\n\n"},
                 {" Among\n populations\n within\n groups", df[1], 12, SSD_AP, Vb, "Vb", "\n\n"},
                 {" Among\n individuals\n within\n populations", df[2], 7, SSD_WP, Vc, "Vc", "\n"},
                 {" Within\n individuals", df[3], 7, SSD_WI, Vd, "Vd", "\n"}},
                df_total, SSD_Total, VTotal);
            amova::print_index_lines(out, {{"FIS", fis}, {"FSC", fsc}, {"FCT", FCT}, {"FIT", FIT}}, VTotal);
        }
        if (permutations <= 0 && pop_specific) print_population_specific_FIS(false);
    }
    write_batch_fields({double(df[0]), double(df[1]), double(df[2]), double(df[3]), Va, Vb, Vc, Vd,
                        amova::share_or_undefined(FIT, VTotal), amova::share_or_undefined(FCT, VTotal),
                        fsc, fis});
    if (results)
        results->set_amova_results(df[0], SSD_AG, Va, df[1], SSD_AP, Vb, df[2], SSD_WP, Vc, df[3], SSD_WI, Vd,
                                   df_total, SSD_Total, VTotal, FST, FSC, FCT, FIT, FIS, amova_results::not_tested,
                                   amova_results::not_tested, amova_results::not_tested, amova_results::not_tested,
                                   amova_results::not_tested,
                                   nullptr, pop_FIS.data(), nullptr, static_cast<int>(population_table.size()));
    if (permutations <= 0) {
        end_batch_line();
        return 1;
    }

    // Vd and FIT: gene copies among all samples; the lower tail.
    amova::ComponentTest vd;
    vd.defined = amova::total_defined(VTotal);
    vd.component = 3;
    vd.observed = Vd;
    vd.tail = amova::Tail::lower;
    vd.label = "Vd and FIT : P(rand. value &lt; obs. value)  = ";
    vd.origin = origin;
    vd.histogram_origin = "Amova::AMOVA_G_P_I (Histogram)";
    vd.progress_step = progress_step;
    vd.permute = [this] { PHAPAG(); };
    vd.statistic = [this, sums, I] {
        return amova::groups_individuals_table(sums, within_individuals_SSD(), I).Vd;
    };
    vd.record_values = results ? &results->null_distribution[3] : nullptr;
    if (!test_component(vd)) return 0;
    if (results) results->p_FIT = vd.p_value;

    // Vc and FIS: gene copies among the individuals of each sample; the
    // samples keep their copies, so only the sum within individuals moves.
    if (_AOS_) *_AOS_ << "\t\tPermuting Haplotypes among Individuals Within Populations. ... \n";
    load_HaplotypeIndexVector();
    std::fill(pop_work.begin(), pop_work.end(), 0.0);
    amova::ComponentTest vc = vd;
    vc.component = 2;
    vc.observed = Vc;
    vc.tail = amova::Tail::upper;
    vc.label = "Vc and FIS : P(rand. value > obs. value)  = ";
    vc.first_of_design = false;
    vc.defined = amova::index_defined(fis_denominator, VTotal);
    vc.permute = [this] { PHAIWP(); };
    vc.statistic = [this, sums, I, pop_specific] {
        double const permuted_WI = compute_SSDWI();
        if (pop_specific) count_population_FIS();
        return amova::groups_individuals_table(sums, permuted_WI, I).Vc;
    };
    vc.record_values = results ? &results->null_distribution[2] : nullptr;
    if (!test_component(vc)) return 0;
    if (results) results->p_FIS = vc.p_value;

    // Vb and FSC: whole individuals among the samples of each group; the
    // groups keep their individuals.
    load_HaplotypeIndexVector();
    amova::ComponentTest vb = vc;
    vb.component = 1;
    vb.observed = Vb;
    vb.label = "Vb and FSC : P(rand. value > obs. value)  = ";
    vb.defined = amova::index_defined(fsc_denominator, VTotal);
    vb.permute = [this] {
        PIAPWG();
        distribute_HaplotypeIndexVector();
    };
    vb.statistic = [this, sums, SWI, I] {
        amova::GroupSums permuted = sums;
        permuted.SWP = within_samples_SSD();
        return amova::groups_individuals_table(permuted, SWI, I).Vb;
    };
    vb.record_values = results ? &results->null_distribution[1] : nullptr;
    if (!test_component(vb)) return 0;
    if (results) results->p_FSC = vb.p_value;

    // Va and FCT: samples among groups, each keeping its individuals.
    load_HaplotypeIndexVector();
    compute_SSDP();
    std::vector<FloatsAndPops> arrangements;
    amova::ComponentTest va = vb;
    va.component = 0;
    va.observed = Va;
    va.label = "Va and FCT : P(rand. value > obs. value)  = ";
    va.list_populations = true;
    va.defined = amova::total_defined(VTotal);
    va.permute = [this] {
        PPAG();
        distribute_populations();
    };
    va.statistic = [this, SWI, I] {
        amova::GroupsIndividualsTable const t = amova::groups_individuals_table(group_sums(), SWI, I);
        n_coeff[0] = t.n;
        n_coeff[1] = t.n1;
        n_coeff[2] = t.n2;
        return t.Va;
    };
    va.record_values = results ? &results->null_distribution[0] : nullptr;
    va.arrangements = &arrangements;
    if (!test_component(va)) return 0;
    if (results) results->p_FCT = va.p_value;

    finish_batch_line({va.p_value, vb.p_value, vc.p_value, vd.p_value});
    print_histograms({&va, &vb, &vc, &vd}, {Va, Vb, Vc, Vd});
    if (pop_specific) finish_population_FIS_tests();
    return 1;
}
