#include "popstats/ewens.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "foundation/special_functions.h"

namespace popstats {

namespace {

// The cell B(n, k), or nothing when the table does not hold it.
bool table_cell(BnumMat const& table, int n, int k, double& cell)
{
    if (n < 1 || k < 1 || n > table.row_count || k > std::min(n, table.col_count)) return false;
    cell = table.rows[n - 1][k - 1];
    return true;
}

// P(K <= k) as the sum of the two kernels.
double proba_at_most_k(BnumMat const& table, int k, int n, double theta)
{
    return proba_less_than_k(table, k, n, theta) + proba_exactly_k(table, k, n, theta);
}

// Bisection between a and b, keeping the end whose side `keep_low` names,
// until |b - a| <= 1e-7 or 10000 steps; mid holds the last midpoint and is
// left alone when no step is taken.
template <class KeepLow>
void bisect(double a, double b, double& mid, KeepLow keep_low)
{
    for (int i = 0; i < 10000 && std::fabs(b - a) > 1e-7; ++i) {
        mid = (a + b) / 2.0;
        if (keep_low(mid))
            a = mid;
        else
            b = mid;
    }
}

// ln(e^a + e^b), either of them possibly -infinity.
double log_add(double a, double b)
{
    if (a < b) std::swap(a, b);
    if (b == -std::numeric_limits<double>::infinity()) return a;
    return a + std::log1p(std::exp(b - a));
}

}  // namespace

bool table_covers(BnumMat const& table, int n, int k)
{
    if (n < 1 || k < 1 || n > table.row_count || k > std::min(n, table.col_count)) return false;
    double const* row = table.rows[n - 1].get();
    return std::all_of(row, row + k, [](double cell) { return std::isfinite(cell); });
}

double proba_exactly_k(BnumMat const& table, int k, int n, double theta)
{
    if (theta <= 0.0) return k == 1 ? 1.0 : 0.0;
    if (theta > ewens_max_theta || k >= n) return 0.0;
    double b = 0.0;
    if (!table_cell(table, n, k, b) || !(b > 0.0) || !std::isfinite(b)) return 0.0;
    // The scaled cell joins the sum of logarithms, so that a tiny cell and a
    // large factor cannot meet as 0 x infinity.
    return std::exp(std::log(b) + factln(n) + k * std::log(theta) + gammln(theta) - gammln(n + theta) - factln(k));
}

double proba_less_than_k(BnumMat const& table, int k, int n, double theta)
{
    if (k <= 1 || theta > ewens_max_theta) return 0.0;
    if (theta <= 0.0) return 1.0;
    if (n < 1 || n > table.row_count) return 0.0;
    // Each term is summed from its logarithm (cell included) so that
    // theta^i / i! cannot overflow before the small factors are applied.
    long double const common = gammln(theta) + factln(n) - gammln(n + theta);
    long double const log_theta = std::log(theta);
    long double sum = 0.0L;
    int const last = std::min({k - 1, n, table.col_count});
    for (int i = 1; i <= last; ++i) {
        double const cell = table.rows[n - 1][i - 1];
        if (cell > 0.0) sum += std::exp(std::log(static_cast<long double>(cell)) + common + i * log_theta - factlnl(i));
    }
    double const p = static_cast<double>(sum);
    if (!(p > 0.0)) return 0.0;
    return p > 1.0 ? 1.0 : p;
}

ThetaKLimits theta_k_limits(BnumMat const& table, int n, int k, double theta, double alpha)
{
    double const tail = alpha / 2.0;
    auto const less = [&](double t) { return proba_less_than_k(table, k, n, t); };
    auto const at_most = [&](double t) { return proba_at_most_k(table, k, n, t); };
    // Both probabilities fall as theta grows; above 10000 they are 0, so the
    // upward searches end there. Every search also stops after 10000 steps,
    // in case theta underflows or stays 0 before its bound is met.
    double mid = theta;
    double a = theta;
    for (int i = 0; i < 10000 && less(a) < tail; ++i) a /= 3.0;
    double b = theta;
    for (int i = 0; i < 10000 && b <= ewens_max_theta && less(b) > tail; ++i) b *= 3.0;
    bisect(a, b, mid, [&](double m) { return less(m) > tail; });
    ThetaKLimits limits;
    limits.high = mid;

    double l = theta;
    for (int i = 0; i < 10000 && at_most(l) < 1.0 - tail; ++i) l /= 3.0;
    double r = theta;
    for (int i = 0; i < 10000 && r <= ewens_max_theta && at_most(r) > 1.0 - tail; ++i) r *= 3.0;
    bisect(l, r, mid, [&](double m) { return at_most(m) > 1.0 - tail; });
    limits.low = mid;
    return limits;
}

std::vector<double> log_stirling_row(int n)
{
    if (n < 0) return {};
    double const none = -std::numeric_limits<double>::infinity();
    std::vector<double> row(static_cast<std::size_t>(n) + 1, none);
    row[0] = 0.0;   // |s(0, 0)| = 1
    // Row m + 1 from row m in place, from the highest column down.
    for (int m = 0; m < n; ++m) {
        double const log_m = m > 0 ? std::log(static_cast<double>(m)) : none;
        for (int j = m + 1; j >= 1; --j) row[j] = log_add(log_m + row[j], row[j - 1]);
        row[0] = none;
    }
    return row;
}

std::vector<double> const& LogStirlingRow::of(int n)
{
    if (n != n_) {
        row_ = log_stirling_row(n);
        n_ = n;
    }
    return row_;
}

}  // namespace popstats
