// The design of several groups of samples analysed at the level of gene
// copies (AMOVA_G_P_H), and its form for genotypic data of unknown phase
// (AMOVA_G_P_IH), whose first two tests move whole individuals: the table
// of three sources of variation, FCT, FSC and FST, and three permutation
// tests (Vc by gene copies among all samples, Vb by gene copies among the
// samples of each group, Va by samples among groups).
#include "amova/amova_groups.h"

#include <cmath>
#include <ostream>

#include "amova/amova.h"
#include "amova/amova_tables.h"
#include "amova/permutation_test.h"
#include "foundation/errors.h"
#include "project/dist_mat.h"
#include "project/population.h"
#include "project/structure.h"
#include "config/settings.h"

namespace amova {

void groups_degrees(GroupSums const& s, int df[3])
{
    df[0] = s.G - 1;
    df[1] = s.P - s.G;
    df[2] = static_cast<int>(s.N) - s.P;
}

GroupsTable groups_table(GroupSums const& s)
{
    GroupsTable t;
    groups_degrees(s, t.df);
    t.SSD_WP = s.SWP;
    t.SSD_AP = s.SWG - s.SWP;
    t.SSD_AG = s.total - s.SWG;
    t.SSD_Total = t.SSD_AG + t.SSD_AP + t.SSD_WP;
    t.Vc = t.MSD[2] = t.SSD_WP / t.df[2];
    t.MSD[1] = t.SSD_AP / t.df[1];
    t.n = (s.N - s.K) / t.df[1];
    t.MSD[0] = t.SSD_AG / t.df[0];
    t.n1 = (s.K - s.Q_P / s.N) / t.df[0];
    t.Vb = (t.MSD[1] - t.Vc) / t.n;
    t.n2 = (s.N - s.Q_G / s.N) / t.df[0];
    t.Va = ((t.MSD[0] - t.Vc) - t.n1 * t.Vb) / t.n2;
    t.VTotal = t.Vc + (t.Vb + t.Va);
    if (std::fabs(t.VTotal) > 0) {
        t.FCT = t.Va / t.VTotal;
        t.FST = (t.Vb + t.Va) / t.VTotal;
    } else {
        t.VTotal = 1e-18;
    }
    if (std::fabs(t.Vc + t.Vb) > 0) t.FSC = t.Vb / (t.Vc + t.Vb);
    return t;
}

}  // namespace amova

namespace {

constexpr int ill_defined_structure = 2;   // "ill-defined genetic structure"
constexpr double progress_step = 1.0;      // work units per 100 permutations

}  // namespace

int Amova::AMOVA_G_P_H()
{
    return groups_design(false, "Amova::AMOVA_G_P_H()", "Amova::AMOVA_G_P_H (Histogram)");
}

int Amova::AMOVA_G_P_IH()
{
    return groups_design(true, "Amova::AMOVA_G_P_IH()", "Amova::AMOVA_G_P_IH (Histogram)");
}

amova::GroupSums Amova::group_sums(std::vector<double>* group_SSDs) const
{
    amova::GroupSums s;
    s.G = static_cast<int>(group_members.size());
    s.P = static_cast<int>(population_table.size());
    s.N = N;
    s.total = pair_sum_total / N;
    for (std::size_t g = 0; g < group_members.size(); ++g) {
        std::vector<Population*> const& members = group_members[g];
        double n_g = 0.0, pair_sum = 0.0, squares = 0.0;
        for (std::size_t a = 0; a < members.size(); ++a) {
            Population const* p = members[a];
            n_g += p->sampleSize;
            squares += p->sampleSize * p->sampleSize;
            double const within = pair_sums(p->index, p->index);
            pair_sum += within;
            s.SWP += within / p->sampleSize;
            for (std::size_t b = a + 1; b < members.size(); ++b) pair_sum += pair_sums(members[b]->index, p->index);
        }
        s.Q_G += n_g * n_g;
        s.Q_P += squares;
        s.K += squares / n_g;
        s.SWG += pair_sum / n_g;
        if (group_SSDs && g < group_SSDs->size()) (*group_SSDs)[g] = pair_sum / n_g;
    }
    return s;
}

// The units of this design are gene copies, the unit of the sample sizes:
// N counts them also where N_units counts individuals (unknown phase with
// the individual level and conventional FST).
int Amova::groups_design(bool individuals, char const* origin, char const* histogram_origin)
{
    compute_SSDP();
    compute_total_SSD();
    amova::GroupSums const sums = group_sums(&group_SSD);
    amova::groups_degrees(sums, df);
    if (df[0] <= 0 || df[1] <= 0 || df[2] <= 0) {
        E.error(ERROR, origin, ill_defined_structure);
        return 0;
    }
    amova::GroupsTable const table = amova::groups_table(sums);
    SSD_AG = table.SSD_AG;
    SSD_AP = table.SSD_AP;
    SSD_WP = table.SSD_WP;
    SSD_Total = table.SSD_Total;
    for (int k = 0; k < 3; ++k) MSD[k] = table.MSD[k];
    n_coeff[0] = table.n;
    n_coeff[1] = table.n1;
    n_coeff[2] = table.n2;
    Va = table.Va;
    Vb = table.Vb;
    Vc = table.Vc;
    VTotal = table.VTotal;
    FCT = table.FCT;
    FST = table.FST;
    FSC = table.FSC;
    // FSC = Vb / (Vb + Vc): 0 / 0 without variation within the groups.
    double const fsc_denominator = Vb + Vc;
    double const fsc = amova::index_or_undefined(FSC, fsc_denominator, VTotal);

    if (print_results && set.result_file) {
        std::ostream& out = *set.result_file;
        amova::print_design_heading(out);
        amova::print_variation_table(out,
                                     {{" Among\n groups", df[0], 12, SSD_AG, Va, "Va", "\n\n"},
                                      {" Among\n populations\n within\n groups", df[1], 12, SSD_AP, Vb, "Vb", "\n\n"},
                                      {" Within\n populations", df[2], 7, SSD_WP, Vc, "Vc", "\n"}},
                                     static_cast<int>(N - 1), SSD_Total, VTotal);
        if (individuals)
            amova::print_index_lines(out, {{"FST", FST}, {"FSC", fsc}, {"FCT", FCT}}, VTotal);
        else
            amova::print_index_lines(out, {{"FSC", fsc}, {"FST", FST}, {"FCT", FCT}}, VTotal);
    }
    write_batch_fields({double(df[0]), double(df[1]), double(df[2]), no_level, Va, Vb, Vc, no_level,
                        amova::share_or_undefined(FCT, VTotal), fsc,
                        amova::share_or_undefined(FST, VTotal), no_level});
    if (results)
        results->set_amova_results(df[0], SSD_AG, Va, df[1], SSD_AP, Vb, df[2], SSD_WP, Vc, 0, 0.0, 0.0,
                                   static_cast<int>(N - 1), SSD_Total, VTotal, FST, FSC, FCT, 0.0, 0.0,
                                   amova_results::not_tested, amova_results::not_tested, amova_results::not_tested,
                                   amova_results::not_tested, amova_results::not_tested, nullptr, nullptr, nullptr, 0);
    if (permutations <= 0) {
        end_batch_line();
        return 1;
    }

    // Vc: gene copies (or individuals) among all samples; the lower tail.
    amova::ComponentTest vc;
    vc.defined = amova::total_defined(VTotal);
    vc.component = 2;
    vc.observed = Vc;
    vc.tail = amova::Tail::lower;
    vc.label = "Vc and FST : P(rand. value &lt; obs. value)  = ";
    vc.origin = origin;
    vc.histogram_origin = histogram_origin;
    vc.progress_step = progress_step;
    vc.permute = [this, individuals] {
        if (individuals)
            PIAPAG();
        else
            PHAPAG();
        distribute_HaplotypeIndexVector();
    };
    vc.statistic = [this] { return within_samples_SSD() * (1.0 / df[2]); };
    vc.record_values = results ? &results->null_distribution[2] : nullptr;
    if (!test_component(vc)) return 0;
    if (results) results->p_FST = vc.p_value;

    // Vb: gene copies (or individuals) among the samples of each group; the
    // groups keep their copies, so their sums stay the observed ones.
    load_HaplotypeIndexVector();
    double const SWG = sums.SWG;
    double const n = table.n;
    amova::ComponentTest vb = vc;
    vb.component = 1;
    vb.observed = Vb;
    vb.tail = amova::Tail::upper;
    vb.label = "Vb and FSC : P(rand. value > obs. value)  = ";
    vb.first_of_design = false;
    vb.defined = amova::index_defined(fsc_denominator, VTotal);
    vb.permute = [this, individuals] {
        if (individuals)
            PIAPWG();
        else
            PHAPWG();
        distribute_HaplotypeIndexVector();
    };
    vb.statistic = [this, SWG, n] {
        double const within = within_samples_SSD();
        return within * (-1.0 / (df[2] * n)) + (SWG - within) * (1.0 / (df[1] * n));
    };
    vb.record_values = results ? &results->null_distribution[1] : nullptr;
    if (!test_component(vb)) return 0;
    if (results) results->p_FSC = vb.p_value;

    // Va: samples among groups, the samples keeping their gene copies; Va
    // of each new grouping with the observed within-sample sums.
    load_HaplotypeIndexVector();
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
    va.statistic = [this] {
        amova::GroupSums const permuted = group_sums();
        amova::GroupsTable const t = amova::groups_table(permuted);
        n_coeff[0] = t.n;
        n_coeff[1] = t.n1;
        n_coeff[2] = t.n2;
        return t.Va;
    };
    va.record_values = results ? &results->null_distribution[0] : nullptr;
    va.arrangements = &arrangements;
    if (!test_component(va)) return 0;
    if (results) results->p_FCT = va.p_value;

    finish_batch_line({va.p_value, vb.p_value, vc.p_value, no_level});
    print_histograms({&va, &vb, &vc}, {Va, Vb, Vc});
    return 1;
}
