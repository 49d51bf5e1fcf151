#include "popstats/neutrality.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <iomanip>
#include <limits>
#include <sstream>

#include "foundation/special_functions.h"
#include "popstats/expansion_convolution.h"

namespace popstats {

namespace {

struct TajimaTerms {
    double a1 = 0.0;
    double e2 = 0.0;
    double V = 0.0;
};

TajimaTerms tajima_terms(int n, double S)
{
    TajimaTerms t;
    double a2 = 0.0;
    for (int i = 1; i < n; ++i) {
        t.a1 += 1.0 / i;
        a2 += 1.0 / (static_cast<double>(i) * i);
    }
    double const nd = n;
    double const e1 = ((nd + 1.0) / (3.0 * (nd - 1.0)) - 1.0 / t.a1) / t.a1;
    t.e2 = (2.0 * (nd * nd + nd + 3.0) / (9.0 * nd * (nd - 1.0)) - (nd + 2.0) / (nd * t.a1) + a2 / (t.a1 * t.a1)) /
           (t.a1 * t.a1 + a2);
    t.V = e1 * S + t.e2 * S * (S - 1.0);
    return t;
}

// B(n, k) of the table; 0 for a cell it does not hold.
double stirling_cell(BnumMat const& table, int n, int k)
{
    if (n < 1 || k < 1 || n > table.row_count || k > std::min(n, table.col_count)) return 0.0;
    return table.rows[n - 1][k - 1];
}

// ln sum_{j = first .. last} |s(n, j)| theta^j from the row's logarithms,
// scaled by the largest term so that no exponential overflows.
double log_sum_terms(std::vector<double> const& logStirling, int first, int last, double log_theta)
{
    double top = -std::numeric_limits<double>::infinity();
    for (int j = first; j <= last; ++j) top = std::max(top, logStirling[j] + j * log_theta);
    double sum = 0.0;
    for (int j = first; j <= last; ++j) sum += std::exp(logStirling[j] + j * log_theta - top);
    return top + std::log(sum);
}

}  // namespace

TajimaD tajima_d(int n, double pi, double S)
{
    TajimaD r;
    if (S <= 0.0 || n < 2) return r;
    TajimaTerms const t = tajima_terms(n, S);
    double const d = pi - S / t.a1;
    r.defined = true;
    if (std::fabs(d) >= 1e-15) {
        if (t.V <= 0.0) {
            r.defined = false;
            return r;
        }
        r.D = d / std::sqrt(t.V);
    }
    if (t.e2 <= 0.0) {
        r.D = 0.0;
        r.defined = false;
    }
    return r;
}

TajimaD fast_tajima_d(int n, double pi, double S)
{
    TajimaD r;
    if (S <= 0.0 || n < 2) return r;
    TajimaTerms const t = tajima_terms(n, S);
    if (t.V <= 0.0) return r;
    r.D = (pi - S / t.a1) / std::sqrt(t.V);
    r.defined = true;
    return r;
}

FuFs fu_fs(std::vector<double> const& logStirlingRow, int k, double theta)
{
    FuFs r;
    if (!(theta > 0.0) || !std::isfinite(theta)) {
        r.valid = false;
        return r;
    }
    int const n = static_cast<int>(logStirlingRow.size()) - 1;
    if (k <= 1 || k > n) {
        r.Fs = k <= 1 ? FLT_MAX : -FLT_MAX;
        return r;
    }
    double const log_theta = std::log(theta);
    r.Fs = log_sum_terms(logStirlingRow, k, n, log_theta) - log_sum_terms(logStirlingRow, 1, k - 1, log_theta);
    r.computed = true;
    return r;
}

std::vector<double> expansion_expected_pairs(double T, double theta0, double tau, int last)
{
    double const q = theta0 / (1.0 + theta0);
    std::vector<double> expected = geometric_convolution(poisson_weights(tau, last), q);
    for (double& e : expected) e *= T / (1.0 + theta0);
    return expected;
}

int mismatch_class(double distance)
{
    if (std::isnan(distance)) return -1;
    if (distance < 0.0) return distance > static_cast<double>(INT_MIN) ? static_cast<int>(distance) : INT_MIN;
    // A distance made of whole counts (a proportion of differences times
    // the sites) passes through a quotient and a product, each rounded
    // within half a unit in the last place: its value is at most about one
    // DBL_EPSILON of itself below the exact one. Eight of them cover that
    // with room for a weighted sum, and nothing more: a genuine fraction
    // (1/38732 below 25,823, or a Kimura distance 7.5e-6 below 63,683)
    // lies hundreds of thousands of them away.
    constexpr double rounding = 8.0 * DBL_EPSILON;
    double const lifted = distance + rounding * distance;
    if (lifted >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(lifted);
}

std::string whole_part_text(long double value)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(0) << std::floor(value);
    return text.str();
}

MomentExpansion moment_expansion(double mean, double variance)
{
    MomentExpansion r;
    r.theta0 = mean > variance ? 0.0 : std::sqrt(variance - mean);
    r.tau = r.theta0 <= mean ? mean - r.theta0 : 0.0;
    return r;
}

MismatchSummary mismatch_summary(std::vector<std::int64_t> const& observed)
{
    MismatchSummary r;
    int const L = static_cast<int>(observed.size()) - 1;
    if (L < 0) return r;
    double S1 = 0.0;
    for (int d = 0; d <= L; ++d) {
        r.total += observed[d];
        S1 += static_cast<double>(d) * observed[d];
    }
    double const T = r.total;
    if (T > 0.0) r.mean = S1 / T;
    // Squared deviations from the mean in a second pass: a long alignment's
    // many pairs at large distances keep the digits of their spread.
    double deviations = 0.0;
    for (int d = 0; d <= L; ++d) deviations += (d - r.mean) * (d - r.mean) * static_cast<double>(observed[d]);
    if (T > 1.0) r.variance = deviations / (T - 1.0);

    double ragged = static_cast<double>(observed[L]) * observed[L];
    for (int d = 1; d <= L; ++d) {
        double const step = static_cast<double>(observed[d]) - observed[d - 1];
        ragged += step * step;
    }
    r.raggedness = T != 0.0 ? ragged / (T * T) : ragged;

    if (T > 0.0) {
        MomentExpansion const fit = moment_expansion(r.mean, r.variance);
        r.theta0 = fit.theta0;
        r.tau = fit.tau;
    }
    r.expected = T > 0.0 ? expansion_expected_pairs(T, r.theta0, r.tau, 2 * L)
                         : std::vector<double>(static_cast<std::size_t>(2 * L + 1), 0.0);
    // The goodness of fit runs up to the last class expected above 1e-5.
    // Only a fit with theta0 > 0 stores it as the last class: the
    // least-squares fits read that class and, when it is 0, fit the
    // observed classes instead.
    int K = 0;
    for (int d = 0; d <= 2 * L; ++d)
        if (r.tau > 0.0 && r.expected[d] > 1e-5) K = d;
    if (r.theta0 > 0.0) r.lastClass = K;
    if (K == 0) return r;
    // Goodness of fit: classes expected below 5 are pooled with the next
    // ones, in order, until the pool reaches 5; what stays below 5 is dropped.
    std::vector<double> O(observed.begin(), observed.begin() + std::min(K, L) + 1);
    O.resize(static_cast<std::size_t>(K + 1), 0.0);
    std::vector<double> X(r.expected.begin(), r.expected.begin() + K + 1);
    int pool = -1;
    for (int d = 0; d <= K; ++d) {
        if (X[d] >= 5.0) continue;
        if (pool < 0) {
            pool = d;
            continue;
        }
        X[pool] += X[d];
        O[pool] += O[d];
        X[d] = O[d] = 0.0;
        if (X[pool] >= 5.0) pool = -1;
    }
    int used = 0;
    for (int d = 0; d <= K; ++d) {
        if (X[d] < 5.0) X[d] = O[d] = 0.0;
        if (X[d] > 1.0) {
            r.chi2 += (X[d] - O[d]) * (X[d] - O[d]) / X[d];
            ++used;
        }
    }
    r.chi2DF = used - 2;
    r.chi2P = r.chi2DF <= 0 ? -1.0
                            : Prob_of_chi_sq(static_cast<float>(r.chi2DF), static_cast<float>(r.chi2));
    return r;
}

int ewens_class_size(BnumMat const& table, int N, int m, double u)
{
    double const h = u * stirling_cell(table, N, m);
    int const last = N - m + 1;
    if (h <= 0.0 || last <= 0) return 0;
    double sum = 0.0;
    for (int i = 1; i <= last; ++i) {
        sum += stirling_cell(table, N - i, m - 1) / i;
        if (sum >= h) return i;
    }
    return last;
}

}  // namespace popstats
