/*
 * Turns class values into frequencies, sums their powers and derives Nei's diversity and its
 * standard deviation. sum_freq_powers must run first, with e = 2 for the F and e = 3 for the S3
 * that the estimators take.
 */
#include "popstats/gene_diversity.h"

#include <cmath>

namespace popstats {

double class_frequency(double value, double n)
{
    if (value < 1.0) return value;
    return n > 0.0 ? value / n : 0.0;
}

double sum_freq_powers(std::span<double const> values, double n, int e)
{
    double sum = 0.0;
    for (double const v : values) sum += std::pow(class_frequency(v, n), e);
    return sum;
}

bool gene_diversity_uses_F(double n, double k)
{
    return k != n && n > 1.0;
}

double gene_diversity(double n, double k, double F)
{
    if (k == n) return 1.0;
    if (n <= 1.0) return 0.0;
    // With n = 10 and F = 0.05 this gives 10 / 9 * 0.95 = 1.056, which the cap brings to 1.
    double const h = n / (n - 1.0) * (1.0 - F);
    return h > 1.0 ? 1.0 : h;
}

std::optional<double> gene_diversity_sd(double n, double F, double S3)
{
    if (n <= 1.0) return 0.0;
    double const v = 2.0 / (n * (n - 1.0)) * (2.0 * (n - 2.0) * (S3 - F * F) + F - F * F);
    if (v < 0.0) return std::nullopt;
    return std::sqrt(v);
}

}  // namespace popstats
