/*
 * Evaluates ln Gamma in one template and builds everything else on it. The log-factorials cache
 * its values at n + 1, and the two incomplete gamma expansions take their normalising term from
 * it. Prob_of_chi_sq halves its arguments and picks one expansion by comparing them. The
 * expansions iterate in float and form their shared prefactor in double. The two tables are the
 * only state kept here between calls.
 */
#include "foundation/special_functions.h"

#include <cmath>

#include "foundation/errors.h"

namespace {

constexpr int numerical_error = 105;

constexpr int table_top = 100;      // ln n! is kept for n = 0..table_top
constexpr int max_iterations = 100;
constexpr double tolerance = 3e-7;
constexpr float tiny = 1e-30f;      // floor of the continued fraction's terms

// The Lanczos series of ln Gamma(x), evaluated in Real; its two logarithms
// are taken in double precision.
template <class Real>
Real lanczos_log_gamma(Real x)
{
    static constexpr Real cof[6] = {
        static_cast<Real>(76.18009172947146L),     static_cast<Real>(-86.50532032941678L),
        static_cast<Real>(24.01409824083091L),     static_cast<Real>(-1.231739572450155L),
        static_cast<Real>(0.001208650973866179L),  static_cast<Real>(-5.395239384953e-6L)};
    Real tmp = x + static_cast<Real>(5.5L);
    // tmp becomes minus the log of (x + 5.5)^(x + 0.5) * exp(-(x + 5.5)), so the power itself,
    // which would overflow for large x, is never formed.
    tmp -= (x + static_cast<Real>(0.5L)) * static_cast<Real>(std::log(static_cast<double>(tmp)));
    Real ser = static_cast<Real>(1.000000000190015L);
    for (int j = 0; j < 6; ++j) ser += cof[j] / (x + static_cast<Real>(j + 1));
    Real ratio = static_cast<Real>(2.5066282746310007L) * ser / x;
    return -tmp + static_cast<Real>(std::log(static_cast<double>(ratio)));
}

// ln n! for n >= 0, from the table for n <= table_top (an entry of 0 is
// still to be computed).
template <class Real>
Real log_factorial(int n, Real (&table)[table_top + 1])
{
    if (n <= 1) return 0;
    // Gamma(n + 1) = n!, hence the shifted argument: n = 5 evaluates ln Gamma(6) = ln 120, about
    // 4.787.
    if (n > table_top) return lanczos_log_gamma<Real>(n + 1);
    // Zero can mark an empty entry because ln n! is above 0 from n = 2 on, and smaller n have
    // already returned.
    if (table[n] == 0) table[n] = lanczos_log_gamma<Real>(n + 1);
    return table[n];
}

double factln_table[table_top + 1] = {};
long double factlnl_table[table_top + 1] = {};

// exp(-x + a ln x - ln Gamma(a)), the factor shared by both incomplete
// gamma expansions.
double gamma_prefactor(float a, float x, float gln)
{
    return std::exp(-static_cast<double>(x) + static_cast<double>(a) * std::log(static_cast<double>(x))
                    - static_cast<double>(gln));
}

}  // namespace

double gammln(double x)
{
    return lanczos_log_gamma<double>(x);
}

double factln(int n)
{
    if (n < 0) {
        E.error(ERROR, "factln(int n) negative factorial: setting it to zero", numerical_error);
        return 0.0;
    }
    return log_factorial(n, factln_table);
}

long double factlnl(int n)
{
    if (n < 0) {
        if (_AOS_) *_AOS_ << "factlnl(int n) negative factorial: setting it to zero\n" << std::flush;
        return 0.0L;
    }
    return log_factorial(n, factlnl_table);
}

void gser(float* gamser, float a, float x, float* gln)
{
    *gln = static_cast<float>(gammln(a));
    // Returning here also keeps x = 0 away from the logarithm in gamma_prefactor.
    if (x <= 0.0f) {
        if (x < 0.0f) E.error(ERROR, "gser() x less than 0", numerical_error);
        *gamser = 0.0f;
        return;
    }
    float ap = a;
    float del = 1.0f / a;
    float sum = del;
    for (int n = 1; n <= max_iterations; ++n) {
        ap += 1.0f;
        // Each term is the last one times x / (a + n). For a = 1, x = 1 the terms 1, 1/2, 1/6, ...
        // sum to e - 1, and the prefactor 1/e makes the result about 0.632.
        del = del * x / ap;
        sum += del;
        if (std::fabs(static_cast<double>(del)) < std::fabs(static_cast<double>(sum)) * tolerance) {
            *gamser = static_cast<float>(sum * gamma_prefactor(a, x, *gln));
            return;
        }
    }
    E.error(ERROR, "gser() a too large, ITMAX too small ", numerical_error);
    *gamser = static_cast<float>(sum * gamma_prefactor(a, x, *gln));
}

void gcf(float* gammcf, float a, float x, float* gln)
{
    *gln = static_cast<float>(gammln(a));
    float b = x + 1.0f - a;
    // Starting at 1e30 makes an / p negligible in the first pass.
    float p = 1.0f / tiny;
    float q = 1.0f / b;
    float h = q;
    bool converged = false;
    for (int i = 1; i <= max_iterations && !converged; ++i) {
        float an = -i * (i - a);
        b += 2.0f;
        q = an * q + b;
        // q is inverted below and p divides in the next pass, so neither may reach zero.
        if (std::fabs(static_cast<double>(q)) < tiny) q = tiny;
        p = b + an / p;
        if (std::fabs(static_cast<double>(p)) < tiny) p = tiny;
        q = 1.0f / q;
        float del = q * p;
        h *= del;
        converged = std::fabs(static_cast<double>(del) - 1.0) < tolerance;
    }
    if (!converged) E.error(ERROR, "gcf() a too large, ITMAX too small in gcf", numerical_error);
    *gammcf = static_cast<float>(gamma_prefactor(a, x, *gln) * h);
}

float Prob_of_chi_sq(float df, float chi2)
{
    float a = df / 2.0f;
    float x = chi2 / 2.0f;
    // Written as a negation so that a NaN fails the test too.
    if (!(x >= 0.0f)) {
        E.error(ERROR, "Prob_of_chi_sq()  invalid arguments", numerical_error);
        return -1.0f;
    }
    if (!(a > 0.0f)) return -1.0f;
    float result = 0.0f;
    float gln = 0.0f;
    if (x < static_cast<double>(a) + 1.0) {
        gser(&result, a, x, &gln);
        // The series gives the lower tail, so the upper one is its complement: df = 2, chi2 = 2
        // gives 1 - 0.632 = 0.368.
        return 1.0f - result;
    }
    gcf(&result, a, x, &gln);
    return result;
}
