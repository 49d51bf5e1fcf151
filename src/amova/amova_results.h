// amova_results: the stored outcome of one analysis of molecular variance.
//
// The project keeps one record for its AMOVA, and the locus-by-locus driver
// makes one per analysed locus. The AMOVA object fills it: the design stores
// its table and fixation indices with set_amova_results before its tests,
// the tests store their p-values and null distributions, and the AMOVA
// object stores the design's type code once the design has returned. The
// locus-by-locus and averaged tables read the records back.
//
// Rows hold the degrees of freedom and the variance component of the rows
// of the design's table, top row first (Va in row 1). The sums of squares
// are stored by hierarchical level instead: row 1 among groups, row 2 among
// samples (within groups), row 3 within samples, row 4 within individuals,
// so a design without groups leaves row 1's sum at 0. Fields a design does
// not compute stay 0.
#pragma once

#include <limits>

#include "foundation/value_array.h"

struct amova_row {
    int df = 0;        // degrees of freedom of the table row
    double ss = 0.0;   // sum of squared deviations of the hierarchical level
    double v = 0.0;    // variance component of the table row (total variance for the total)
};

struct amova_results {
    // Type codes of the designs.
    static constexpr int no_design = 0;
    static constexpr int one_group_haplotypes = 1;              // AMOVA_1G_P_H
    static constexpr int one_group_individuals = 2;             // AMOVA_1G_P_I
    static constexpr int groups_haplotypes = 3;                 // AMOVA_G_P_H
    static constexpr int groups_individuals = 4;                // AMOVA_G_P_I
    static constexpr int groups_unknown_phase = 5;              // AMOVA_G_P_IH
    static constexpr int one_sample_individuals = 6;            // AMOVA_1G_1P_I
    static constexpr int one_group_unknown_phase = 7;           // AMOVA_1G_P_IH
    static constexpr int groups_recessive = 8;                  // AMOVA_G_P_RIH
    static constexpr int one_group_recessive = 9;               // AMOVA_1G_P_RIH

    // The p-value a design stores before its tests: it stays when no test
    // is made (no permutations asked for), and the tables print "N.A.".
    static constexpr double not_tested = std::numeric_limits<double>::quiet_NaN();

    int locus_index = 0;              // locus analysed (0-based), set by the locus-by-locus driver
    int design_type = no_design;      // type code of the design that ran
    amova_row row[4];                 // rows 1 to 4
    amova_row total;
    double FST = 0.0;
    double FSC = 0.0;
    double FCT = 0.0;
    double FIT = 0.0;
    double FIS = 0.0;
    double p_FST = 0.0;
    double p_FSC = 0.0;
    double p_FCT = 0.0;
    double p_FIT = 0.0;
    double p_FIS = 0.0;
    // Permuted values of the tests of the components of rows 1 to 4.
    MY_TArrayAsVector<double> null_distribution[4]{{0, 1000}, {0, 1000}, {0, 1000}, {0, 1000}};
    // Population-specific FST, population-specific FIS, and a third array
    // that no design fills.
    MY_TArrayAsVector<double> pop_values[3]{{0, 10}, {10, 10}, {10, 10}};

    // Stores the table, the indices and the p-values in the order of the
    // fields; appends the first count values of each per-sample array given
    // (none when count <= 0) to its pop_values array; sets design_type to 0.
    void set_amova_results(int df1, double ss1, double V1, int df2, double ss2, double V2, int df3, double ss3,
                           double V3, int df4, double ss4, double V4, int df_total, double ss_total,
                           double v_total, double FST_value, double FSC_value, double FCT_value,
                           double FIT_value, double FIS_value, double p_FST_value, double p_FSC_value,
                           double p_FCT_value, double p_FIT_value, double p_FIS_value, double const* pop_FST,
                           double const* pop_FIS, double const* pop_third, int count);
};
