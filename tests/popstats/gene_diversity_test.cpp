// Gene diversity kernels: the degenerate samples with their documented
// values, and the one-sample fixture F-D1 worked out by hand.
#include "popstats/gene_diversity.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using popstats::class_frequency;
using popstats::gene_diversity;
using popstats::gene_diversity_sd;
using popstats::sum_freq_powers;

struct DiversityCase {
    char const* what;
    std::vector<double> counts;
    double n;
    double k;
    double H;    // expected gene diversity
    double sd;   // expected s.d. of H
};

// Expected values straight from the definitions; the monomorphic row has
// F = S3 = 1 and so V = 0.
std::vector<DiversityCase> const degenerate_cases = {
    {"empty sample, n = k = 0", {}, 0, 0, 1.0, 0.0},
    {"one gene copy, n = k = 1", {1}, 1, 1, 1.0, 0.0},
    {"n = 1 without a haplotype class", {}, 1, 0, 0.0, 0.0},
    {"monomorphic, 5 copies of one haplotype", {5}, 5, 1, 0.0, 0.0},
    // p = 1/3 each: F = 1/3, S3 = 1/9, V = 2/6 (0 + 1/3 - 1/9) = 2/27.
    {"all copies distinct, n = k = 3", {1, 1, 1}, 3, 3, 1.0, 0.27216552697590868},
    {"all missing: no counted copy", {0, 0}, 0, 2, 0.0, 0.0},
};

TEST(GeneDiversityKernel, DegenerateSamples)
{
    for (auto const& c : degenerate_cases) {
        SCOPED_TRACE(c.what);
        double const F = sum_freq_powers(c.counts, c.n, 2);
        double const S3 = sum_freq_powers(c.counts, c.n, 3);
        EXPECT_DOUBLE_EQ(gene_diversity(c.n, c.k, F), c.H);
        auto const sd = gene_diversity_sd(c.n, F, S3);
        ASSERT_TRUE(sd.has_value());
        EXPECT_NEAR(*sd, c.sd, 1e-15);
    }
}

TEST(GeneDiversityKernel, FrequencyRule)
{
    EXPECT_DOUBLE_EQ(class_frequency(3, 4), 0.75);     // a count
    EXPECT_DOUBLE_EQ(class_frequency(0.25, 4), 0.25);  // already a frequency
    EXPECT_DOUBLE_EQ(class_frequency(0, 4), 0.0);
    EXPECT_DOUBLE_EQ(class_frequency(3, 0), 0.0);      // no gene copies: no division by 0
    EXPECT_DOUBLE_EQ(sum_freq_powers({}, 4, 2), 0.0);
}

// F-D1: h1 x 3, h2 x 1, n = 4. By hand: F = 9/16 + 1/16 = 0.625,
// H = 4/3 (1 - 0.625) = 0.5; S3 = 27/64 + 1/64 = 0.4375;
// V = 2/12 (2 * 2 * (0.4375 - 0.390625) + 0.625 - 0.390625) = 0.421875 / 6
//   = 0.0703125, s.d. = sqrt(0.0703125) = 0.26516504...
TEST(GeneDiversityKernel, OneDnaSample)
{
    std::vector<double> const counts{3, 1};
    double const F = sum_freq_powers(counts, 4, 2);
    EXPECT_DOUBLE_EQ(F, 0.625);
    EXPECT_DOUBLE_EQ(gene_diversity(4, 2, F), 0.5);
    double const S3 = sum_freq_powers(counts, 4, 3);
    EXPECT_DOUBLE_EQ(S3, 0.4375);
    EXPECT_NEAR(*gene_diversity_sd(4, F, S3), 0.2651650429, 1e-9);
    // The same frequencies given as a class list of frequencies.
    EXPECT_DOUBLE_EQ(sum_freq_powers(std::vector<double>{0.75, 0.25}, 4, 2), 0.625);
}

TEST(GeneDiversityKernel, CappedAtOneAndNegativeVariance)
{
    // n = 2 copies in 1 class counted as frequency 0.1: H = 2 (1 - 0.01) > 1.
    EXPECT_DOUBLE_EQ(gene_diversity(2, 1, 0.01), 1.0);
    // F^2 > S3 and F < F^2 cannot both come from real data; such input
    // gives a negative variance, reported as no value.
    EXPECT_FALSE(gene_diversity_sd(4, 2.0, 0.0).has_value());
}

}  // namespace
