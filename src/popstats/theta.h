// Theta estimators of the infinite-allele and infinite-site models.
//
// Kernels over plain numbers: n gene copies, S segregating sites, pi the
// mean number of pairwise differences, the homozygosity f and k distinct
// haplotypes. Each returns its estimate with a standard deviation; the
// statistics layer (PopGenetics) stores them in the sample. Values that
// cannot be computed are values too: 0 for a sample too small to estimate,
// FLT_MAX (unbounded_theta) for an unbounded theta.
#pragma once

namespace popstats {

// The largest single-precision float, written for an unbounded statistic.
inline constexpr double unbounded_theta = 3.4028234663852886e38;

struct ThetaEstimate {
    double theta = 0.0;
    double sd = 0.0;
};

// Watterson's theta(S) = S / a1 with a1 = sum_{i<n} 1/i, a2 = sum_{i<n} 1/i^2,
// s.d. = sqrt((S a1^2 + S^2 a2) / (a1^2 (a1^2 + a2))). n < 2 gives 0, 0.
ThetaEstimate theta_S(int n, int S);

// Tajima's theta(pi) = pi, s.d. = sqrt((n + 1) / (3 (n - 1)) pi
// + 2 (n^2 + n + 3) / (9 n (n - 1)) pi^2). n < 2 gives 0, 0.
ThetaEstimate theta_pi(double n, double pi);

// Expected homozygosity relation of the stepwise-free infinite-allele
// model used by theta(Hom): g(theta) = theta (1 + 2 (1 + theta) /
// ((2 + theta) (3 + theta))), so that 1 / f - 1 = g(theta).
double hom_relation(double theta);

// theta(Hom) from the homozygosity f, 0 < f < 1: the root of
// g(theta) = 1 / f - 1 by false position (ends x - 1 or 0.001, and x + 1;
// |g(t) - x| <= 1e-7 or 1000 steps).
double theta_hom_root(double f);

// Standard deviation of theta(Hom) from the s.d. of H:
// sdH (2 + t)^2 (3 + t)^2 / (f^2 (1 + t) ((3 + t)(2 + t)(4 + t) + 10 (2 + t) + 4)).
double theta_hom_sd(double sdH, double theta, double f);

// Expected number of alleles among n gene copies for theta (Ewens 1972):
// sum_{i=0}^{n-1} theta / (theta + i). theta <= 0 gives 1; n <= 0 gives 0.
double expected_alleles(double theta, int n);

// Point estimate of theta(k): the root of expected_alleles(theta, n) = k by
// bracketing (0.1 divided and 10 multiplied by 10, at most 10000 times) and
// bisection to 1e-7 (at most 10000 halvings). expectedK is the last
// expected number computed. k <= 1 gives theta 0 (expectedK 0); k > n,
// which no theta reaches, gives unbounded_theta (expectedK n).
struct ThetaKPoint {
    double theta = 0.0;
    double expectedK = 0.0;
};
ThetaKPoint theta_k_point(int n, int k);

}  // namespace popstats
