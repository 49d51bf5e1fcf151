// Theta estimators: degenerate inputs with their documented values and the
// reference sample F-D1 (n = 4, S = 2, pi = 1, H = 0.5, k = 2).
#include "popstats/theta.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using popstats::ThetaEstimate;

// Reference values of F-D1 computed once with
// python3 tests/popstats/reference_values.py (no scipy), which evaluates the
// published formulas directly and solves the theta(Hom) and theta(k)
// equations by plain bisection.
constexpr double tolerance = 1e-6;   // the values are given to 6 decimals

struct ThetaCase {
    char const* what;
    ThetaEstimate got;
    double theta;
    double sd;
};

TEST(ThetaKernel, DegenerateInputs)
{
    ThetaCase const cases[] = {
        {"theta(S), n = 0", popstats::theta_S(0, 3), 0, 0},
        {"theta(S), n = 1", popstats::theta_S(1, 3), 0, 0},
        {"theta(S), monomorphic", popstats::theta_S(10, 0), 0, 0},
        // n = 2: a1 = a2 = 1, so theta = S and s.d. = sqrt((S + S^2) / 2).
        {"theta(S), n = 2", popstats::theta_S(2, 3), 3, std::sqrt(6.0)},
        {"theta(pi), n = 0", popstats::theta_pi(0, 2), 0, 0},
        {"theta(pi), n = 1", popstats::theta_pi(1, 2), 0, 0},
        {"theta(pi), monomorphic", popstats::theta_pi(4, 0), 0, 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(c.got.theta, c.theta);
        EXPECT_DOUBLE_EQ(c.got.sd, c.sd);
    }
}

TEST(ThetaKernel, ExpectedAllelesAndThetaKDegenerate)
{
    EXPECT_DOUBLE_EQ(popstats::expected_alleles(0.0, 5), 1.0);    // theta <= 0
    EXPECT_DOUBLE_EQ(popstats::expected_alleles(-1.0, 5), 1.0);
    EXPECT_DOUBLE_EQ(popstats::expected_alleles(1.0, 0), 0.0);    // n = 0
    EXPECT_DOUBLE_EQ(popstats::expected_alleles(1.0, 1), 1.0);    // 1/1
    EXPECT_DOUBLE_EQ(popstats::expected_alleles(1.0, 2), 1.5);    // 1/1 + 1/2
    for (int k : {0, 1}) {
        popstats::ThetaKPoint const p = popstats::theta_k_point(4, k);
        EXPECT_DOUBLE_EQ(p.theta, 0.0);
    }
    // More alleles than gene copies: no theta reaches it.
    EXPECT_EQ(popstats::theta_k_point(4, 5).theta, popstats::unbounded_theta);
}

TEST(ThetaKernel, OneDnaSample)
{
    ThetaEstimate const s = popstats::theta_S(4, 2);
    EXPECT_NEAR(s.theta, 1.090909, tolerance);
    EXPECT_NEAR(s.sd, 0.875530, tolerance);
    ThetaEstimate const pi = popstats::theta_pi(4, 1.0);
    EXPECT_NEAR(pi.theta, 1.000000, tolerance);
    EXPECT_NEAR(pi.sd, 0.990697, tolerance);
    // Homozygosity f = 1 - H = 0.5; s.d.(H) = 0.26516504 (see the gene
    // diversity test).
    double const hom = popstats::theta_hom_root(0.5);
    EXPECT_NEAR(hom, 0.746568, tolerance);
    EXPECT_NEAR(popstats::theta_hom_sd(0.2651650429, hom, 0.5), 0.800710, tolerance);
    popstats::ThetaKPoint const k = popstats::theta_k_point(4, 2);
    EXPECT_NEAR(k.theta, 0.879385, tolerance);
    EXPECT_NEAR(k.expectedK, 2.0, 1e-6);
}

TEST(ThetaKernel, HomRelationAndRootAgree)
{
    // The documented value of g at the lower start 0.001.
    EXPECT_NEAR(popstats::hom_relation(0.001), 0.0013333887871126082, 1e-15);
    // The root satisfies g(theta) = 1/f - 1 to the solver's tolerance, from
    // a nearly homozygous to a very diverse sample.
    for (double f : {0.999, 0.9, 0.5, 0.1, 0.01}) {
        SCOPED_TRACE(f);
        EXPECT_NEAR(popstats::hom_relation(popstats::theta_hom_root(f)), 1.0 / f - 1.0, 1e-7);
    }
}

}  // namespace

// Above 100,000 gene copies the expected number of alleles comes from the
// digamma closed form theta (psi(theta + n) - psi(theta)); checked against
// the sum of n terms, done here term by term (relative tolerance 1e-10:
// the series error is below 1e-12 and the long sum rounds at about 1e-13).
TEST(ThetaK, ClosedFormMatchesTheSumForLargeSamples)
{
    for (int n : {100001, 250000}) {
        for (double theta : {1e-6, 0.003, 0.5, 1.0, 7.25, 50.0, 1e4, 1e7}) {
            long double sum = 0.0L;
            for (int i = 0; i < n; ++i) sum += theta / (theta + i);
            double const closed = popstats::expected_alleles(theta, n);
            EXPECT_NEAR(closed, static_cast<double>(sum), 1e-10 * static_cast<double>(sum)) << n << " " << theta;
        }
    }
}

// A sample of a billion gene copies: the estimate comes at once (the sum
// form took minutes) and reproduces the number of alleles.
TEST(ThetaK, HugeSampleIsEstimatedQuickly)
{
    popstats::ThetaKPoint const point = popstats::theta_k_point(1000000000, 2);
    EXPECT_GT(point.theta, 0.0);
    EXPECT_NEAR(point.expectedK, 2.0, 1e-5);
}
