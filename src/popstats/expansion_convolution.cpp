#include "popstats/expansion_convolution.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace popstats {

namespace {

// ln(e^-tau tau^m / m!). For large m the terms -tau, m ln tau and ln m!
// each run to millions while their sum is a few units, so the sum is taken
// from Stirling's series, ln m! = m ln m - m + ln(2 pi m) / 2 + the
// remainder 1/(12m) - 1/(360m^3) + 1/(1260m^5) - 1/(1680m^7) (its next term
// is below 1e-16 from m = 30), with m ln(tau / m) - (tau - m) taken
// through log1p, (tau - m) being exact for m = floor(tau).
double log_poisson(int m, double tau)
{
    if (m < 30) return -tau + m * std::log(tau) - std::lgamma(m + 1.0);
    double const x = static_cast<double>(m);
    double const x2 = x * x;
    double const remainder = (1.0 / 12.0 - (1.0 / 360.0 - (1.0 / 1260.0 - 1.0 / (1680.0 * x2)) / x2) / x2) / x;
    return x * std::log1p((tau - x) / x) - (tau - x) - 0.5 * std::log(2.0 * std::numbers::pi * x) - remainder;
}

// The last class whose weight the tails of classes up to last take, for a
// mean lambda below last + 1. From class last + 1 on the weights fall by
// lambda / (k + 1) < 1 from class k to k + 1, ever faster: the weight of
// the class returned is below 1e-20 of that of class last + 1, which every
// tail asked for holds, and the weights beyond it add less than a double
// can show to any of those tails. A mean near last reaches about 10
// standard deviations past it; a mean far below, a few classes.
int tail_reach(double lambda, int last)
{
    int reach = last + 1;
    for (double fallen = 1.0; fallen >= 1e-20; ++reach) fallen *= lambda / (reach + 1);
    return reach;
}

}  // namespace

std::vector<double> poisson_weights(double tau, int last)
{
    std::vector<double> w(static_cast<std::size_t>(std::max(last + 1, 0)), std::isnan(tau) ? tau : 0.0);
    if (w.empty() || std::isnan(tau) || std::isinf(tau)) return w;
    if (!(tau > 0.0)) {
        w[0] = 1.0;
        return w;
    }
    // The anchor: the mode floor(tau), or the last class when it comes
    // first (every weight before it is then smaller still).
    // The ratios are divided apart from the running product, so that each
    // step waits on one product only; a weight that underflows to 0 leaves
    // the zeros beyond it as they are.
    int const mode = static_cast<int>(std::min(std::floor(tau), static_cast<double>(last)));
    w[static_cast<std::size_t>(mode)] = std::exp(log_poisson(mode, tau));
    for (int i = mode + 1; i <= last && w[static_cast<std::size_t>(i - 1)] > 0.0; ++i)
        w[static_cast<std::size_t>(i)] = w[static_cast<std::size_t>(i - 1)] * (tau / i);
    for (int i = mode; i > 0 && w[static_cast<std::size_t>(i)] > 0.0; --i)
        w[static_cast<std::size_t>(i - 1)] = w[static_cast<std::size_t>(i)] * (i / tau);
    return w;
}

std::vector<double> geometric_convolution(std::vector<double> const& w, double r)
{
    std::vector<double> c(w.size());
    double previous = 0.0;
    for (std::size_t i = 0; i < w.size(); ++i) previous = c[i] = r * previous + w[i];
    return c;
}

std::vector<double> poisson_upper_tail(double lambda, int last)
{
    std::vector<double> q(static_cast<std::size_t>(std::max(last + 1, 0)), std::isnan(lambda) ? lambda : 1.0);
    if (q.empty() || std::isnan(lambda)) return q;
    // Classes below split take 1 - P(N <= i) (at least about one half);
    // the others the tail summed from beyond last down.
    int const split = static_cast<int>(std::clamp(std::floor(lambda), 0.0, last + 1.0));
    int const reach = split > last ? last : tail_reach(lambda, last);
    std::vector<double> const p = poisson_weights(lambda, reach);
    double below = 0.0;
    for (int i = 0; i < split; ++i) {
        below += p[static_cast<std::size_t>(i)];
        q[static_cast<std::size_t>(i)] = 1.0 - below;
    }
    double beyond = 0.0;
    for (int i = reach - 1; i >= split; --i) {
        beyond += p[static_cast<std::size_t>(i + 1)];
        if (i <= last) q[static_cast<std::size_t>(i)] = beyond;
    }
    return q;
}

std::vector<double> geometric_powers(double r, double scale, int last)
{
    std::vector<double> g(static_cast<std::size_t>(std::max(last + 1, 0)));
    double power = 1.0 / scale;
    for (double& x : g) {
        x = power;
        power *= r;
    }
    return g;
}

}  // namespace popstats
