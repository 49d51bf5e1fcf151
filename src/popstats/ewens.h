// Ewens sampling distribution of the number of alleles.
//
// Under the infinite-allele model, n gene copies with theta = 4 N mu hold
// exactly k alleles with probability |s(n, k)| theta^k Gamma(theta) /
// Gamma(n + theta) (Ewens 1972), |s| the unsigned Stirling numbers of the
// first kind. The kernels read them from a table of scaled numbers
// B(n, k) = |s(n, k)| k! / n! (BnumMat: cell (n - 1, k - 1)), which keeps
// every cell in [0, 1]; the caller makes the table hold row n and column k
// first. They serve the confidence limits of theta(k) and the neutrality
// tests built on the distribution.
#pragma once

#include <vector>

#include "foundation/bnum_mat.h"

namespace popstats {

// Above this theta the probabilities are taken as 0.
inline constexpr double ewens_max_theta = 10000.0;
// Upper confidence limit written when the table cannot cover the sample.
inline constexpr double theta_k_no_limit = 100000000.0;

// True when the table holds row n with columns 1 to k, every one finite.
// The scaled cells are not bounded by 1: near the diagonal they grow like
// k! and overflow to infinity for large samples (B(2000, 900) is about
// 1e375), where these probabilities cannot be computed from the table.
bool table_covers(BnumMat const& table, int n, int k);

// P(K = k | n, theta). theta <= 0: 1 for k = 1, else 0 (a single allele
// surely); theta > 10000: 0; k >= n: 0; k < 1 or a cell the table does not
// hold, or holds as infinity: 0.
double proba_exactly_k(BnumMat const& table, int k, int n, double theta);

// P(K < k | n, theta), clamped to [0, 1]. k <= 1: 0; theta > 10000: 0;
// theta <= 0: 1 (for k >= 2); terms whose cell the table does not hold
// (i > n) count 0, and a table without row n gives 0; an overflowed cell
// makes the sum infinite, clamped to 1.
double proba_less_than_k(BnumMat const& table, int k, int n, double theta);

// The 1 - alpha confidence interval of theta(k) by inverting the Ewens
// distribution around the point estimate theta: the upper limit solves
// P(K < k | theta) = alpha / 2, the lower limit P(K <= k | theta) =
// 1 - alpha / 2, each bracketed by steps of 3 from theta and bisected to
// 1e-7 (at most 10000 steps each). The table must cover row n to column k
// (table_covers).
struct ThetaKLimits {
    double low = 0.0;
    double high = 0.0;
};
ThetaKLimits theta_k_limits(BnumMat const& table, int n, int k, double theta, double alpha);

// ln |s(n, j)| for j = 0 .. n, the logarithms of the unsigned Stirling
// numbers of the first kind, by |s(m + 1, j)| = m |s(m, j)| + |s(m, j - 1)|
// added in log space: no cell overflows, whatever n (|s(n, 1)| = (n - 1)!).
// ln 0 is -infinity (j = 0 for n >= 1); n < 0 gives an empty row. O(n^2).
std::vector<double> log_stirling_row(int n);

// The row of log_stirling_row for the last n asked for, kept between calls:
// Fu's test asks for the row of the same sample size once per simulated
// sample.
class LogStirlingRow {
public:
    std::vector<double> const& of(int n);

private:
    int n_ = -1;
    std::vector<double> row_;
};

}  // namespace popstats
