// Kernels of the neutrality tests and of the mismatch distribution.
//
// Pure functions over plain counts: n gene copies, S segregating sites, pi
// the mean number of pairwise differences, the probability of k or more
// alleles, the observed mismatch counts, and the scaled Stirling numbers of
// the Ewens sampling distribution. The statistics layer (PopGenetics)
// gathers the counts from the sample, calls them and stores the results.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/bnum_mat.h"

namespace popstats {

// Tajima's (1989) D = (pi - S / a1) / sqrt(e1 S + e2 S (S - 1)). `defined`
// is false (D = 0, P to be set to -1) for S <= 0, a non-positive variance,
// n < 2, and, in the printed form, whenever e2 <= 0 (a sample of two gene
// copies always). The printed form also takes |pi - S / a1| < 1e-15 as
// D = 0 (still defined).
struct TajimaD {
    double D = 0.0;
    bool defined = false;
};
TajimaD tajima_d(int n, double pi, double S);
// The form used on simulated samples: neither the near-zero shortcut nor
// the test on e2.
TajimaD fast_tajima_d(int n, double pi, double S);

// Fu's (1997) Fs = ln(S' / (1 - S')), S' = P(K >= k | n, theta) under the
// Ewens sampling distribution, from the row ln|s(n, j)|, j = 0 .. n
// (log_stirling_row). The common factor Gamma(theta) / Gamma(n + theta)
// cancels, so Fs = ln sum_{j >= k} |s(n, j)| theta^j - ln sum_{1 <= j < k}
// |s(n, j)| theta^j, each tail summed directly by log-sum-exp: neither is
// taken as a difference from 1, and Fs is right to rounding however far
// into a tail it lies (S' of 1e-50 and below for an expanding population).
// An empty tail gives a marker, not computed: k <= 1 (S' = 1) FLT_MAX,
// k > n (S' = 0) -FLT_MAX. A theta that is not positive and finite gives
// no Fs at all (valid false).
struct FuFs {
    double Fs = 0.0;
    bool computed = false;   // both tails hold terms
    bool valid = true;       // false: no Fs, the caller's value is left as it is
};
FuFs fu_fs(std::vector<double> const& logStirlingRow, int k, double theta);

// The moment fit of a sudden expansion (Rogers & Harpending 1992) from the
// mean m and the variance v of a mismatch distribution: theta0 =
// sqrt(v - m), 0 when m > v, and tau = m - theta0, 0 when theta0 > m.
struct MomentExpansion {
    double theta0 = 0.0;
    double tau = 0.0;
};
MomentExpansion moment_expansion(double mean, double variance);

// The mismatch class of a pair of haplotypes from their distance per
// sequence: the whole part of the number of differences (the fraction is
// cut off, not rounded: a Kimura distance of 8.67 differences is class 8).
// A distance per site times the sites, such as a proportion of differences
// 15/22 times 22 sites, can come out a rounding error below the whole
// number of differences (14.999999999999998). A distance that falls short
// of a whole number by no more than 8 DBL_EPSILON of its value (a few
// units in the last place) is taken as that number, so that pair is class
// 15; any larger shortfall is a fraction and is cut. A negative distance is
// cut towards 0 (above -1 it is class 0), NaN gives -1, INT_MAX and above
// give INT_MAX; a negative result is no class. The classes of the
// observed distribution and the largest class (maxDifference) both come
// from here.
int mismatch_class(double distance);

// The most differences a mismatch distribution may span: its two tables
// in the sample hold 2 x that + 1 classes (20,000,001 cells each), and the
// summary and the fits work on copies of as many. No count of differences
// between sequences shorter than that many sites, nor of loci, comes near
// it; a microsatellite size typed wrong under the squared size
// differences, or a corrected DNA distance near saturation, can ask for
// any number of classes.
inline constexpr int largest_mismatch_difference = 10'000'000;

// The whole part of a non-negative number in plain digits
// ("9999980000010000", never "1e+16"), as a refusal names a difference.
std::string whole_part_text(long double value);

// The mismatch distribution of a sample and the moment fit of a sudden
// expansion (Rogers & Harpending 1992). observed[d] is the number of pairs
// of gene copies at d differences for d = 0 .. L (observed.size() = L + 1).
struct MismatchSummary {
    double total = 0.0;       // pairs, T
    double mean = 0.0;
    double variance = 0.0;
    double theta0 = 0.0;      // sqrt(v - m), 0 when m > v
    double tau = 0.0;         // m - theta0 (0 when theta0 > m)
    double raggedness = 0.0;  // (sum_{d=1}^{L} (o_d - o_{d-1})^2 + o_L^2) / T^2
    std::vector<double> expected;   // 2L + 1 expected counts
    int lastClass = 0;        // largest d with an expected count above 1e-5 (when tau, theta0 > 0)
    // The goodness of fit is computed up to that class; with theta0 = 0 and
    // tau > 0 up to the largest d expected above 1e-5, lastClass staying 0.
    double chi2 = 0.0;
    double chi2P = 0.0;       // -1 for degrees of freedom <= 0
    int chi2DF = 0;
};
MismatchSummary mismatch_summary(std::vector<std::int64_t> const& observed);

// Expected numbers of pairs at d = 0 .. last differences after a sudden
// expansion of age tau >= 0 from theta0 >= 0 (theta1 infinite), for T pairs:
// T e^-tau theta0^d / (1 + theta0)^(d+1) sum_{j<=d} (tau (1 + theta0) / theta0)^j / j!,
// the Poisson count of mean tau plus a geometric one of parameter
// theta0 / (1 + theta0), tabulated class by class (expansion_convolution.h).
// theta0 = 0 gives its limit, the Poisson T e^-tau tau^d / d!; tau = 0 the
// constant-size T theta0^d / (1 + theta0)^(d+1).
std::vector<double> expansion_expected_pairs(double T, double theta0, double tau, int last);

// The size of one class of a random sample of N gene copies in m classes
// under the Ewens sampling distribution conditioned on m, drawn from u in
// [0, 1): h = u B(N, m); the smallest i in 1 .. N - m + 1 with
// sum_{i'<=i} B(N - i', m - 1) / i' >= h, or N - m + 1 when the sum never
// gets there; 0 when h <= 0 or N < m. B are the scaled Stirling numbers of
// the table (cells it does not hold count 0).
int ewens_class_size(BnumMat const& table, int N, int m, double u);

}  // namespace popstats
