// The design of one group of samples analysed at the level of gene copies
// (AMOVA_1G_P_H), and its form for genotypic data of unknown phase
// (AMOVA_1G_P_IH), whose test moves whole individuals: the table of two
// sources of variation, FST with its permutation test, and the
// population-specific FST of every sample.
#include "amova/amova_one_group.h"

#include <algorithm>
#include <iomanip>
#include <ostream>
#include <string>

#include "amova/amova.h"
#include "amova/amova_tables.h"
#include "amova/permutation_test.h"
#include "foundation/errors.h"
#include "project/dist_mat.h"
#include "project/population.h"
#include "project/structure.h"
#include "config/settings.h"
#include "report/text_escape.h"

namespace amova {

OneGroupTable one_group_table(std::span<double const> sizes, std::span<double const> within_div_n, double T,
                              double units, bool pop_specific)
{
    OneGroupTable t;
    std::size_t const P = sizes.size();
    t.df_among = static_cast<int>(P) - 1;
    t.df_within = static_cast<int>(units) - static_cast<int>(P);
    double sum_sq_sizes = 0.0;
    for (std::size_t p = 0; p < P; ++p) {
        t.SSD_WP += within_div_n[p];
        sum_sq_sizes += sizes[p] * sizes[p];
    }
    t.SSD_AP = T / units - t.SSD_WP;
    t.SSD_Total = t.SSD_WP + t.SSD_AP;
    t.MSD_among = t.SSD_AP / t.df_among;
    t.MSD_within = t.SSD_WP / t.df_within;
    t.n = (units - sum_sq_sizes / units) / t.df_among;
    t.Va = (t.MSD_among - t.MSD_within) / t.n;
    t.Vb = t.MSD_within;
    t.VTotal = t.Vb + t.Va;
    t.pop_FST.assign(P, 0.0);
    if (t.VTotal == 0.0) {
        t.VTotal = 1e-18;
        return t;
    }
    t.FST = t.Va / t.VTotal;
    if (!pop_specific) return t;
    for (std::size_t p = 0; p < P; ++p)
        t.pop_FST[p] = (t.MSD_among - units * within_div_n[p] / t.df_within / sizes[p]) / t.n / t.VTotal;
    return t;
}

OneGroupCoefficients one_group_coefficients(OneGroupTable const& table)
{
    return {1.0 / (table.df_among * table.n), -1.0 / (table.df_within * table.n)};
}

}  // namespace amova

namespace {

constexpr int ill_defined_structure = 2;   // "ill-defined genetic structure"
constexpr double progress_step = 3.0;      // work units per 100 permutations

using amova::number;
using amova::table_format;

}  // namespace

int Amova::AMOVA_1G_P_H()
{
    return one_group_design(false, "Amova::AMOVA_1G_P_H()", "Amova::AMOVA_1G_P_H (Histogram)");
}

int Amova::AMOVA_1G_P_IH()
{
    return one_group_design(true, "Amova::AMOVA_1G_P_IH()", "Amova::AMOVA_1G_P_IH (Histogram)");
}

// The units of this design are gene copies, the unit of the sample sizes:
// N_units counts them whenever the individual level is off. With the
// individual level set (unknown phase and conventional FST) N_units counts
// individuals, which would mix two units in the formulas, so the design
// takes the number of gene copies N instead.
int Amova::one_group_design(bool individuals, char const* origin, char const* histogram_origin)
{
    int const P = static_cast<int>(population_table.size());
    double const units = N;
    if (P == static_cast<int>(units) || P == structure->NbGroups) {
        E.error(ERROR, origin, ill_defined_structure);
        return 0;
    }
    // T: the squared distances over all pairs of gene copies of the group.
    std::vector<double> sizes, within;
    double T = 0.0;
    for (int a = 0; a < P; ++a) {
        Population* const p = population_table[static_cast<std::size_t>(a)];
        T += p->ComputeSSDWP(*dist_mat);
        within.push_back(p->pair_sum_div_n);
        sizes.push_back(p->sampleSize);
        for (int b = a + 1; b < P; ++b) T += p->ComputeSSDAP(population_table[static_cast<std::size_t>(b)], *dist_mat);
    }
    amova::OneGroupTable const table = amova::one_group_table(sizes, within, T, units, set.PopSpecificFST != 0);
    df[0] = table.df_among;
    df[1] = table.df_within;
    SSD_AP = table.SSD_AP;
    SSD_WP = table.SSD_WP;
    SSD_Total = table.SSD_Total;
    MSD[0] = table.MSD_among;
    MSD[1] = table.MSD_within;
    n_coeff[0] = table.n;
    Va = table.Va;
    Vb = table.Vb;
    VTotal = table.VTotal;
    FST = table.FST;
    pop_FST = table.pop_FST;

    if (print_results) {
        print_one_group_table();
        if (set.PopSpecificFST != 0) print_population_specific_FST();
    }
    print_one_group_batch_columns();
    if (results)
        results->set_amova_results(df[0], SSD_AG, Va, df[1], SSD_AP, Vb, 0, SSD_WP, 0.0, 0, SSD_WI, 0.0,
                                   static_cast<int>(units - 1), SSD_Total, VTotal, FST, 0.0, 0.0, 0.0, 0.0,
                                   amova_results::not_tested, amova_results::not_tested, amova_results::not_tested,
                                   amova_results::not_tested, amova_results::not_tested, pop_FST.data(), nullptr, nullptr, P);
    // A number of permutations below 1 asks for no test.
    if (permutations <= 0) {
        end_batch_line();
        return 1;
    }
    return test_one_group_Va(amova::one_group_coefficients(table), individuals, origin, histogram_origin);
}

int Amova::test_one_group_Va(amova::OneGroupCoefficients const& c, bool individuals, char const* origin,
                             char const* histogram_origin)
{
    amova::ComponentTest test;
    test.defined = amova::total_defined(VTotal);
    test.component = 0;
    test.observed = Va;
    test.tail = amova::Tail::upper;
    test.label = "Va and FST : P(rand. value > obs. value)  = ";
    test.origin = origin;
    test.histogram_origin = histogram_origin;
    test.list_populations = true;
    test.first_of_design = true;
    test.progress_step = progress_step;
    test.permute = [this, individuals] {
        if (individuals)
            PIAPWG();
        else
            PHAPWG();
        distribute_HaplotypeIndexVector();
    };
    // Va of the permuted arrangement: SSD_Total does not change.
    test.statistic = [this, c] {
        double const permuted_WP = within_samples_SSD();
        return (SSD_Total - permuted_WP) * c.c1 + permuted_WP * c.c2;
    };
    test.record_values = results ? &results->null_distribution[0] : nullptr;
    if (!test_component(test)) return 0;
    if (results) results->p_FST = test.p_value;
    finish_batch_line({test.p_value, no_level, no_level, no_level});
    print_histograms({&test}, {Va});
    return 1;
}

void Amova::print_one_group_table() const
{
    if (set.result_file == nullptr) return;
    std::ostream& out = *set.result_file;
    amova::print_design_heading(out);
    amova::print_variation_table(out,
                                 {{" Among\n populations", df[0], 7, SSD_AP, Va, "Va", "\n\n"},
                                  {" Within\n populations", df[1], 7, SSD_WP, Vb, "Vb", "\n"}},
                                 static_cast<int>(N - 1), SSD_Total, VTotal);
    out << " Fixation Index      FST : ";
    number(out, amova::share_or_undefined(FST, VTotal), 12, 5) << "\n";
    amova::print_closing_rule(out);
}

void Amova::print_one_group_batch_columns() const
{
    write_batch_fields({double(df[0]), double(df[1]), no_level, no_level, Va, Vb, no_level, no_level,
                        amova::share_or_undefined(FST, VTotal), no_level,
                        no_level, no_level});
}

void Amova::print_population_specific_FST() const
{
    if (set.result_file == nullptr) return;
    std::ostream& out = *set.result_file;
    int longest = 0;
    for (Population const* p : population_table) longest = std::max(longest, p->name.length());
    bool const wide = longest + 2 > 9;
    std::string const rule(static_cast<std::size_t>(wide ? longest + 18 : 26), '-');
    int const name_width = wide ? longest + 2 : 10;
    table_format(out);
    out << "\n-------------------------------" << "\nPopulation specific FST indices\n" << rule << "\n";
    out << std::setw(6) << "Pop#" << std::setw(name_width) << "Name" << std::setw(10) << "FST\n" << rule;
    for (std::size_t k = 0; k < population_table.size(); ++k) {
        // Names come from the user's file: escaped for the markup, aligned
        // by their own length.
        my_string const& name = population_table[k]->name;
        out << "\n" << std::setw(6) << k + 1 << std::string(static_cast<std::size_t>(name_width - name.length()), ' ')
            << escape_markup(name);
        number(out, amova::share_or_undefined(pop_FST[k], VTotal), 10, 5);
    }
    out << "\n" << rule << "\n\n";
}
