#include "popstats/theta.h"

#include <cmath>

namespace popstats {

ThetaEstimate theta_S(int n, int S)
{
    if (n < 2) return {};
    double a1 = 0.0;
    double a2 = 0.0;
    for (int i = 1; i < n; ++i) {
        a1 += 1.0 / i;
        a2 += 1.0 / (static_cast<double>(i) * i);
    }
    double const s = S;
    return {s / a1, std::sqrt((s * a1 * a1 + s * s * a2) / (a1 * a1 * (a1 * a1 + a2)))};
}

ThetaEstimate theta_pi(double n, double pi)
{
    if (n < 2.0) return {};
    double const v = (n + 1.0) / (3.0 * (n - 1.0)) * pi + 2.0 * (n * n + n + 3.0) / (9.0 * n * (n - 1.0)) * pi * pi;
    return {pi, std::sqrt(v)};
}

double hom_relation(double theta)
{
    return theta * (1.0 + 2.0 * (1.0 + theta) / ((2.0 + theta) * (3.0 + theta)));
}

double theta_hom_root(double f)
{
    double const x = 1.0 / f - 1.0;
    double a = x > 1.0 ? x - 1.0 : 0.001;
    double b = x + 1.0;
    double t = b;
    for (int step = 0; step < 1000; ++step) {
        double const ga = hom_relation(a);
        double const gb = hom_relation(b);
        t = b - (b - a) * (gb - x) / (gb - ga);
        double const gt = hom_relation(t) - x;
        if (gt > 0.0)
            b = t;
        else
            a = t;
        if (std::fabs(gt) <= 1e-7) break;
    }
    return t;
}

double theta_hom_sd(double sdH, double theta, double f)
{
    double const t = theta;
    double const num = (2.0 + t) * (2.0 + t) * (3.0 + t) * (3.0 + t);
    double const den = f * f * (1.0 + t) * ((3.0 + t) * (2.0 + t) * (4.0 + t) + 10.0 * (2.0 + t) + 4.0);
    return sdH * num / den;
}

namespace {

// Above this many gene copies the expected number of alleles comes from the
// closed form: the sum would cost n terms at every bisection step (a sample
// of 1e9 copies once ran for minutes).
constexpr int closed_form_from = 100000;

// psi(x + d) - psi(x), psi the digamma function, for x > 0 and d >= 0:
// x is first raised to 10 or more by psi(x) = psi(x + 1) - 1/x, then the
// asymptotic series of psi (to the x^-8 term, error below 1e-12 there) is
// taken as a difference, its logarithm as log1p so that a large x loses
// nothing to cancellation.
double digamma_difference(double x, double d)
{
    double sum = 0.0;
    for (; x < 10.0; x += 1.0) {
        if (d < 1.0) return sum + digamma_difference(x + 1.0, d) - 1.0 / (x + d) + 1.0 / x;
        sum += 1.0 / x;   // psi(x + d) - psi(x) = psi(x + d) - psi(x + 1) + 1/x
        d -= 1.0;
    }
    double const y = x + d;
    auto power_difference = [x, y](int k) { return std::pow(y, -k) - std::pow(x, -k); };
    return sum + std::log1p(d / x) + d / (2.0 * x * y) - power_difference(2) / 12.0 + power_difference(4) / 120.0 -
           power_difference(6) / 252.0 + power_difference(8) / 240.0;
}

}  // namespace

double expected_alleles(double theta, int n)
{
    if (theta <= 0.0) return 1.0;
    if (n <= 0) return 0.0;
    // E[k] = theta (psi(theta + n) - psi(theta)) (Ewens 1972).
    if (n > closed_form_from) return theta * digamma_difference(theta, static_cast<double>(n));
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += theta / (theta + i);
    return sum;
}

ThetaKPoint theta_k_point(int n, int k)
{
    if (k <= 1) return {};
    // No theta gives more alleles than gene copies.
    if (k > n) return {unbounded_theta, static_cast<double>(n)};
    double expected = 0.0;
    double low = 0.1;
    for (int i = 0; i < 10000 && (expected = expected_alleles(low, n)) > k; ++i) low /= 10.0;
    double high = 10.0;
    for (int i = 0; i < 10000 && (expected = expected_alleles(high, n)) < k; ++i) high *= 10.0;
    double mid = high;
    for (int i = 0; i < 10000 && high - low > 1e-7; ++i) {
        mid = (high + low) / 2.0;
        expected = expected_alleles(mid, n);
        if (k < expected)
            high = mid;
        else
            low = mid;
    }
    return {mid, expected};
}

}  // namespace popstats
