#include "popstats/expansion_convolution.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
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

// Weights below the smallest normal double are taken as 0. They add
// nothing a double can show to any value of the tables from 1e-290 up,
// and carrying them would run the products through subnormal numbers,
// which cost a hundred times a normal product. The weights kept, the
// support, then span about 38 standard deviations on either side of the
// mode, whatever the number of classes tabulated: the sums below run over
// the support alone, the classes outside it taking the values a sum of
// zeros gives.
constexpr double smallest_weight = std::numeric_limits<double>::min();

// The weights w_i = e^-tau tau^i / i! of classes first .. last that are
// at least smallest_weight, into w (w[k] the weight of class first + k);
// returns first. None for last < 0 or an infinite or NaN tau; tau = 0 is
// the point mass at 0.
//
// The anchor is the mode floor(tau), or the last class when it comes
// first (every weight before it is then smaller still); the weights are
// carried outwards from it by their ratios, each step waiting on one
// product only (the ratio is divided apart from the running product).
int poisson_support(double tau, int last, std::vector<double>& w)
{
    w.clear();
    if (last < 0 || std::isnan(tau) || std::isinf(tau)) return 0;
    if (!(tau > 0.0)) {
        w.push_back(1.0);
        return 0;
    }
    int const mode = static_cast<int>(std::min(std::floor(tau), static_cast<double>(last)));
    double const top = std::exp(log_poisson(mode, tau));
    if (top < smallest_weight) return mode;
    // Down from the mode, stored backwards and turned round. The weight
    // carried stays in a register: read back from the vector, each product
    // would wait on the store of the one before.
    w.push_back(top);
    double weight = top;
    for (int i = mode; i > 0; --i) {
        weight *= i / tau;
        if (weight < smallest_weight) break;
        w.push_back(weight);
    }
    std::reverse(w.begin(), w.end());
    int const first = mode - static_cast<int>(w.size()) + 1;
    weight = top;
    for (int i = mode + 1; i <= last; ++i) {
        weight *= tau / i;
        if (weight < smallest_weight) break;
        w.push_back(weight);
    }
    return first;
}

// The weight of class i from the support of poisson_support.
double weight_at(std::vector<double> const& w, int first, int i)
{
    int const k = i - first;
    return k >= 0 && k < static_cast<int>(w.size()) ? w[static_cast<std::size_t>(k)] : 0.0;
}

// Multiplies f[i], i = 0 .. last, by P(N > i) for a Poisson count N of
// mean lambda, with work as the weights' storage. Classes below split take
// 1 - P(N <= i) (at least about one half); the others the tail summed from
// beyond last down. Outside the support of the weights these are 1 - 0
// below it and a sum of zeros above it: only the classes of the support
// are summed, those above it are multiplied by 0.
void times_upper_tail(double lambda, int last, std::vector<double>& f, std::vector<double>& work)
{
    if (std::isnan(lambda)) {
        for (int i = 0; i <= last; ++i) f[static_cast<std::size_t>(i)] *= lambda;
        return;
    }
    int const split = static_cast<int>(std::clamp(std::floor(lambda), 0.0, last + 1.0));
    int const reach = split > last ? last : tail_reach(lambda, last);
    int const first = poisson_support(lambda, reach, work);
    // The last class of the support (-1 when it is empty): nothing lies
    // beyond it, nor beyond any class after it.
    int const top = work.empty() ? -1 : first + static_cast<int>(work.size()) - 1;
    double below = 0.0;
    for (int i = first; i < split; ++i) {
        below += weight_at(work, first, i);
        f[static_cast<std::size_t>(i)] *= 1.0 - below;
    }
    for (int i = std::max(split, top); i <= last; ++i) f[static_cast<std::size_t>(i)] *= 0.0;
    double beyond = 0.0;
    for (int i = top - 1; i >= split; --i) {
        beyond += weight_at(work, first, i + 1);
        if (i <= last) f[static_cast<std::size_t>(i)] *= beyond;
    }
}

}  // namespace

std::vector<double> poisson_weights(double tau, int last)
{
    std::vector<double> w(static_cast<std::size_t>(std::max(last + 1, 0)), std::isnan(tau) ? tau : 0.0);
    std::vector<double> support;
    int const first = poisson_support(tau, last, support);
    std::copy(support.begin(), support.end(), w.begin() + first);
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
    std::vector<double> q(static_cast<std::size_t>(std::max(last + 1, 0)), 1.0);
    std::vector<double> work;
    times_upper_tail(lambda, last, q, work);
    return q;
}

namespace {

// The constant-size frequencies after the expansion, less their part
// already counted, into f (every class of it set); returns where their
// powers underflow to 0 (head_end).
int frequencies_after(ExpansionTerms const& t, int last, std::vector<double>& f, std::vector<double>& work)
{
    f.assign(static_cast<std::size_t>(std::max(last + 1, 0)), 0.0);
    int head_end = static_cast<int>(f.size());
    // Once the powers underflow to 0 they stay 0, as the classes already are.
    double power = 1.0 / t.scale;
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (power == 0.0) {
            head_end = static_cast<int>(i);
            break;
        }
        f[i] = power;
        power *= t.ratio;
    }
    if (t.with_tail) {
        // A NaN mean turns the zeros into NaNs too.
        if (std::isnan(t.lambda)) head_end = static_cast<int>(f.size());
        times_upper_tail(t.lambda, last, f, work);
    }
    return head_end;
}

// Adds the frequencies of before the expansion, factor C_i(q), to f, from
// the weights w of classes first on (the support of poisson_support);
// returns the end of the classes it added to.
int add_before(ExpansionTerms const& t, int last, std::vector<double>& f, std::vector<double> const& w, int first)
{
    // C_i = q C_(i-1) + w_i is 0 below the support of the weights, and
    // beyond it falls by q each class (q C + 0 is q C, C being at least
    // 0): the sum stops once it is 0.
    double c = 0.0;
    int i = first;
    int const supportEnd = std::min(last + 1, first + static_cast<int>(w.size()));
    for (; i < supportEnd; ++i) {
        c = t.q * c + w[static_cast<std::size_t>(i - first)];
        f[static_cast<std::size_t>(i)] += c * t.factor;
    }
    for (; i <= last; ++i) {
        c *= t.q;
        if (c == 0.0) break;
        f[static_cast<std::size_t>(i)] += c * t.factor;
    }
    return std::max(first, i);
}

}  // namespace

NonzeroClasses expansion_frequencies(ExpansionTerms const& t, int last, std::vector<double>& f,
                                     std::vector<double>& work)
{
    PoissonSupport none;
    return expansion_frequencies(t, last, f, work, none);
}

NonzeroClasses expansion_frequencies(ExpansionTerms const& t, int last, std::vector<double>& f,
                                     std::vector<double>& work, PoissonSupport& kept)
{
    NonzeroClasses nonzero{.head_end = frequencies_after(t, last, f, work), .body_first = 0, .body_end = 0};
    if (t.factor == 0.0) return nonzero;
    if (!(kept.tau == t.tau && kept.last == last)) {
        kept.first = poisson_support(t.tau, last, kept.weights);
        kept.tau = t.tau;
        kept.last = last;
    }
    nonzero.body_first = kept.first;
    nonzero.body_end = add_before(t, last, f, kept.weights, kept.first);
    return nonzero;
}

}  // namespace popstats
