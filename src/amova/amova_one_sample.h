// The AMOVA table of one sample of genotypic data with the individual as a
// level: the sources among individuals and within individuals, their
// variance components Va and Vb, and the inbreeding coefficient FIS.
//
// Pure kernel over the sample's sum of squared deviations (its pair sum
// over its gene copies / their number) and the sum within individuals.
#pragma once

namespace amova {

struct OneSampleTable {
    int df[2] = {0, 0};       // I - 1, I
    double SSD_WP = 0.0;      // among individuals: within_div_n - SWI
    double SSD_WI = 0.0;
    double SSD_Total = 0.0;   // within_div_n
    double MSD[2] = {0.0, 0.0};
    double Va = 0.0;          // (MSD[0] - MSD[1]) / 2
    double Vb = 0.0;          // MSD[1]
    double VTotal = 0.0;      // Va + Vb; 1e-18 when that sum is 0
    double FIS = 0.0;         // Va / (Va + Vb); 0 when that sum is 0
};

// The table of a sample of individuals (at least 2) individuals.
OneSampleTable one_sample_table(double within_div_n, double SWI, int individuals);

}  // namespace amova
