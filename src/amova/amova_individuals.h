// The AMOVA table of one group of samples of genotypic data with the
// individual as a level: the sources among samples, among individuals
// within samples and within individuals, their variance components Va, Vb,
// Vc, and the fixation indices FST, FIS and FIT; and the
// population-specific FIS of a sample.
//
// Pure kernels (the analysis of molecular variance, Genetics 1992) over the
// sums the AMOVA object gathers: the squared distances over all pairs of
// gene copies, the within-sample sums of squared deviations and the sum of
// squared deviations within individuals.
#pragma once

#include <limits>

namespace amova {

// Sums over one group of P samples of N gene copies (I individuals).
struct IndividualsSums {
    int P = 0;
    int I = 0;
    double N = 0.0;
    double total = 0.0;   // squared distances over all pairs of copies / N
    double SWP = 0.0;     // sum over samples of their pair sums / n_p
    double SWI = 0.0;     // within individuals
    double Q_P = 0.0;     // sum of n_p^2
};

struct IndividualsTable {
    int df[3] = {0, 0, 0};          // P - 1, I - P, I
    double SSD_AP = 0.0;            // total - SWP
    double SSD_WP = 0.0;            // among individuals within samples: SWP - SWI
    double SSD_WI = 0.0;
    double SSD_Total = 0.0;
    double MSD[3] = {0.0, 0.0, 0.0};
    double n = 0.0;                 // (N - Q_P / N) / df[0]
    double Va = 0.0;                // (MSD[0] - MSD[1]) / n
    double Vb = 0.0;                // (MSD[1] - MSD[2]) / 2
    double Vc = 0.0;                // MSD[2]
    double VTotal = 0.0;            // Va + Vb + Vc; 1e-18 when that sum is 0 or not a number
    double FST = 0.0;               // Va / VTotal; 0 when the sum is 0
    double FIT = 0.0;               // (Va + Vb) / VTotal; 0 when the sum is 0
    double FIS = 0.0;               // Vb / (Vb + Vc); 0 when that sum is 0
};

// The table of s; the caller ensures P > 1 and I > P.
IndividualsTable individuals_table(IndividualsSums const& s);

// The value that stands for a population-specific FIS that cannot be
// computed (no variance within the sample).
// The records keep it, and the tables of the locus-by-locus AMOVA read it.
inline constexpr double fis_not_available = -9.99999;

// A stored population-specific FIS where it is defined, else NaN (printed
// "N.A."): the placeholder is never shown as a value.
inline double population_FIS_or_undefined(double stored)
{
    return stored > fis_not_available ? stored : std::numeric_limits<double>::quiet_NaN();
}

// Population-specific FIS of a sample of individuals individuals with the
// within-sample sum of squared deviations within_div_n and the sum within
// individuals SWI_pop: vc = SWI_pop / individuals, vb = ((within_div_n -
// SWI_pop) / (individuals - 1) - vc) / 2 (0 for a single individual), FIS =
// vb / (vb + vc); fis_not_available when vb + vc is 0. defined tells
// whether vb + vc is not 0.
double population_FIS(double within_div_n, double SWI_pop, double individuals, bool* defined = nullptr);

}  // namespace amova
