// The AMOVA table of one group of samples analysed at the level of gene
// copies: the sources "among samples" and "within samples", one variance
// component each (Va, Vb), and the fixation index FST with the
// population-specific FST of every sample.
//
// Pure kernel over the sums the AMOVA object gathers (the analysis of
// molecular variance, Genetics 1992): sample sizes n_p, within-sample sums of squared deviations
// pair_sum_p / n_p, the sum T of the squared distances over all pairs of
// gene copies of the structure, and the number of permuted units.
#pragma once

#include <span>
#include <vector>

namespace amova {

struct OneGroupTable {
    int df_among = 0;          // P - 1
    int df_within = 0;         // (int)units - P
    double SSD_AP = 0.0;       // among samples: T / units - SSD_WP
    double SSD_WP = 0.0;       // within samples: sum of pair_sum_p / n_p
    double SSD_Total = 0.0;    // SSD_AP + SSD_WP
    double MSD_among = 0.0;
    double MSD_within = 0.0;
    double n = 0.0;            // (units - sum n_p^2 / units) / df_among
    double Va = 0.0;           // (MSD_among - MSD_within) / n
    double Vb = 0.0;           // MSD_within
    double VTotal = 0.0;       // Va + Vb; 1e-18 when that sum is 0
    double FST = 0.0;          // Va / VTotal; 0 when the sum is 0
    std::vector<double> pop_FST;   // one per sample; all 0 unless asked for and VTotal is not 0
};

// The table of P = sizes.size() samples. within_div_n[p] is pair_sum_p / n_p
// and T the sum of the squared distances over all pairs of gene copies of
// the samples; units is the number of permuted units (the number of gene
// copies, the sum of the sizes, when individuals are not a level). The
// population-specific FST of sample p, computed only with pop_specific, is
// (MSD_among - units * within_div_n[p] / df_within / n_p) / n / VTotal.
// The caller ensures P > 1 and (int)units > P, so that no degree of freedom
// is 0.
OneGroupTable one_group_table(std::span<double const> sizes, std::span<double const> within_div_n, double T,
                              double units, bool pop_specific);

// Coefficients c1, c2 with which the permutation test recomputes Va from
// the within-sample sum of a permuted arrangement:
// Va = (SSD_Total - SSD_WP) * c1 + SSD_WP * c2.
struct OneGroupCoefficients {
    double c1 = 0.0;   // 1 / (df_among * n)
    double c2 = 0.0;   // -1 / (df_within * n)
};
OneGroupCoefficients one_group_coefficients(OneGroupTable const& table);

}  // namespace amova
