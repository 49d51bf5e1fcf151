// The design of one sample of genotypic data with the individual as a
// level (AMOVA_1G_1P_I): the table of two sources of variation, FIS with
// its permutation test by gene copies among the individuals of the sample,
// and the population-specific FIS with its own p-value.
#include "amova/amova_one_sample.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "amova/amova.h"
#include "amova/amova_tables.h"
#include "amova/permutation_test.h"
#include "foundation/errors.h"
#include "project/dist_mat.h"
#include "project/population.h"
#include "config/settings.h"

namespace amova {

OneSampleTable one_sample_table(double within_div_n, double SWI, int individuals)
{
    OneSampleTable t;
    t.df[0] = individuals - 1;
    t.df[1] = individuals;
    t.SSD_WI = SWI;
    t.SSD_WP = within_div_n - SWI;
    t.SSD_Total = t.SSD_WI + t.SSD_WP;
    t.MSD[0] = t.SSD_WP / t.df[0];
    t.MSD[1] = t.SSD_WI / t.df[1];
    t.Vb = t.MSD[1];
    t.Va = (t.MSD[0] - t.MSD[1]) * 0.5;
    t.VTotal = t.Vb + t.Va;
    if (t.VTotal == 0) t.VTotal = 1e-18;
    if (std::fabs(t.Va + t.Vb) > 0) t.FIS = t.Va / (t.Va + t.Vb);
    return t;
}

}  // namespace amova

namespace {

constexpr int ill_defined_structure = 2;   // "ill-defined genetic structure"
constexpr double progress_step = 3.0;      // work units per 100 permutations

}  // namespace

int Amova::AMOVA_1G_1P_I()
{
    char const* const origin = "Amova::AMOVA_1G_1P_I()";
    int const individuals = static_cast<int>(N_units);
    df[1] = individuals;
    df[0] = individuals - 1;
    if (individuals < 2 || population_table.empty()) {
        E.error(ERROR, origin, ill_defined_structure);
        return 0;
    }
    load_HaplotypeIndexVector();
    double const SWI = compute_SSDWI();
    double const within = population_table.front()->SSDWP_div_freq(*dist_mat);
    amova::OneSampleTable const table = amova::one_sample_table(within, SWI, individuals);
    SSD_WP = table.SSD_WP;
    SSD_Total = table.SSD_Total;
    MSD[0] = table.MSD[0];
    MSD[1] = table.MSD[1];
    Va = table.Va;
    Vb = table.Vb;
    VTotal = table.VTotal;
    FIS = table.FIS;
    bool const pop_specific = set.PopSpecificFIS != 0;
    if (pop_specific) compute_population_FIS();
    int const df_total = static_cast<int>(2 * N_units - 1);

    if (print_results) {
        if (set.result_file) {
            std::ostream& out = *set.result_file;
            amova::print_design_heading(out);
            amova::print_variation_table(out,
                                         {{" Among\n individuals", df[0], 7, SSD_WP, Va, "Va", "\n"},
                                          {" Within\n individuals", df[1], 7, SSD_WI, Vb, "Vb", "\n"}},
                                         df_total, SSD_Total, VTotal);
            out << " Fixation Index     FIS : ";
            amova::number(out, amova::share_or_undefined(FIS, VTotal), 12, 5) << "\n";
            amova::print_closing_rule(out);
        }
        if (permutations <= 0 && pop_specific) print_population_specific_FIS(false);
    }
    write_batch_fields({double(df[0]), double(df[1]), no_level, no_level, Va, Vb, no_level, no_level,
                        amova::share_or_undefined(FIS, VTotal), no_level, no_level, no_level});
    // The two sums of squares go to the rows of their levels (among
    // individuals within samples, within individuals), the d.f. and
    // components to the rows of the printed table.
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

    // Va and FIS: gene copies among the individuals of the sample, whose
    // within-sample sum does not change.
    std::fill(pop_work.begin(), pop_work.end(), 0.0);
    amova::ComponentTest va;
    va.defined = amova::total_defined(VTotal);
    va.component = 0;
    va.observed = Va;
    va.tail = amova::Tail::upper;
    va.label = "Va and FIS : P(rand. value > obs. value)  = ";
    va.origin = origin;
    va.histogram_origin = "Amova::AMOVA_1G_1P_I (Histogram)";
    va.list_populations = true;
    va.progress_step = progress_step;
    va.permute = [this] { PHAIWP(); };
    va.statistic = [this, within, individuals, pop_specific] {
        double const permuted_WI = compute_SSDWI();
        if (pop_specific) count_population_FIS();
        return amova::one_sample_table(within, permuted_WI, individuals).Va;
    };
    va.record_values = results ? &results->null_distribution[0] : nullptr;
    if (!test_component(va)) return 0;
    if (results) results->p_FIS = va.p_value;
    finish_batch_line({va.p_value, no_level, no_level, no_level});
    print_histograms({&va}, {Va});
    if (pop_specific) finish_population_FIS_tests();
    return 1;
}
