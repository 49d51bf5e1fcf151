// P-values and quantiles of an FST given a heterozygosity, from a null
// distribution of simulated (heterozygosity, FST) pairs.
//
// The outlier-locus scan holds one pair per simulated neutral locus. The
// distribution of FST at a heterozygosity h is estimated by kernel
// smoothing: simulated loci whose heterozygosity lies within w of h are
// kept, weighted by the Epanechnikov kernel 0.75 (1 - (d/w)^2) / w of their
// distance d to h, and each spreads its FST as a Gaussian of standard
// deviation b / 2. The conditional density at x is
//   f(x) = sum_i phi(x; F_i, b/2) k_i / sum_i k_i,
// and 0 everywhere when the weights sum to 0 (no locus in the window, or
// only loci on its edge). Both functions integrate f on a grid of n cells.
#pragma once

#include <vector>

// The P-value of the observed FST F at heterozygosity h (one-sided, in
// the direction of F) and, in q, the estimated probability of an FST at
// least F. With P_up the mass of f above F:
//   1 - P_up < 0.05: the lower tail from -0.1 (or F - 0.1 when F <= -0.1)
//                    to F, renormalised by P_up + P_low; q = 1 - P_low;
//   otherwise:       q = P_up, result P_up when P_up <= 0.5, else 1 - P_up.
// No simulated locus in the window gives 0 with q = 0; n < 1 gives 0, q 0.
double calcFSTpvalue4(double& F, std::vector<double> const& H, std::vector<double> const& Fsim, double const& b,
                      double const& h, double const& w, int const& n, double& q);

// The FST quantiles of the levels (increasing) at heterozygosity h,
// appended to limits in the order of the levels: the midpoint of the
// first cell of a grid of n cells over [-0.1, 1.0] whose cumulative share
// of f exceeds the level, each cell serving at most one level; 2 for a
// level no cell exceeds; 0 for every level when no simulated locus lies in
// the window. Returns 1.
int calcCILimits(std::vector<double> const& H, std::vector<double> const& Fsim, double const& b, double const& h,
                 double const& w, int const& n, std::vector<double> const& levels, std::vector<double>& limits);
