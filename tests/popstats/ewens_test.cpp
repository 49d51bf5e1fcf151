// Ewens sampling probabilities and the confidence limits of theta(k):
// degenerate inputs, the closed form for small n by another route, and the
// interval of the reference sample F-D1.
#include "popstats/ewens.h"

#include <gtest/gtest.h>

#include <cmath>

#include "popstats/theta.h"

namespace {

class EwensKernel : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(table.re_allocate_matrix(50, 20), 1); }
    BnumMat table;
};

TEST_F(EwensKernel, DegenerateInputs)
{
    struct Case {
        char const* what;
        double got;
        double expected;
    };
    Case const cases[] = {
        {"P(K=1), theta 0", popstats::proba_exactly_k(table, 1, 5, 0.0), 1.0},
        {"P(K=2), theta 0", popstats::proba_exactly_k(table, 2, 5, 0.0), 0.0},
        {"P(K=k), k = n", popstats::proba_exactly_k(table, 5, 5, 1.0), 0.0},
        {"P(K=k), theta above 10000", popstats::proba_exactly_k(table, 2, 5, 10001.0), 0.0},
        {"P(K=k), n beyond the table", popstats::proba_exactly_k(table, 2, 60, 1.0), 0.0},
        {"P(K<1)", popstats::proba_less_than_k(table, 1, 5, 1.0), 0.0},
        {"P(K<k), theta above 10000", popstats::proba_less_than_k(table, 3, 5, 10001.0), 0.0},
        {"P(K<2), theta 0: one allele surely", popstats::proba_less_than_k(table, 2, 5, 0.0), 1.0},
        {"P(K<k), n beyond the table", popstats::proba_less_than_k(table, 2, 60, 1.0), 0.0},
        // One gene copy has one allele: P(K < 2 | n = 1) = P(K = 1) = 1.
        {"P(K<2), n = 1", popstats::proba_less_than_k(table, 2, 1, 0.7), 1.0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(c.got, c.expected, 1e-12);
    }
}

// For n = 4 the unsigned Stirling numbers are |s(4, k)| = 6, 11, 6, 1, and
// P(K = k) = |s(4, k)| theta^k / (theta (theta + 1) (theta + 2) (theta + 3)).
TEST_F(EwensKernel, SmallSampleByClosedForm)
{
    double const stirling[] = {6, 11, 6, 1};
    for (double theta : {0.05, 0.8, 3.0, 40.0}) {
        SCOPED_TRACE(theta);
        double const rising = theta * (theta + 1) * (theta + 2) * (theta + 3);
        double below = 0.0;
        for (int k = 1; k <= 3; ++k) {
            double const exact = stirling[k - 1] * std::pow(theta, k) / rising;
            EXPECT_NEAR(popstats::proba_exactly_k(table, k, 4, theta), exact, 1e-9);
            EXPECT_NEAR(popstats::proba_less_than_k(table, k, 4, theta), below, 1e-9);
            below += exact;
        }
        // P(K < 4) = 1 - P(K = 4) = 1 - theta^4 / rising.
        EXPECT_NEAR(popstats::proba_less_than_k(table, 4, 4, theta), 1 - std::pow(theta, 4) / rising, 1e-9);
    }
}

TEST_F(EwensKernel, ProbabilitiesStayInUnitInterval)
{
    // A large sample at large theta: cells far below 1 meet factors far
    // above it.
    BnumMat big;
    ASSERT_EQ(big.re_allocate_matrix(3000, 1000), 1);
    for (int k : {2, 500, 999})
        for (double theta : {0.5, 300.0, 9999.0}) {
            double const exact = popstats::proba_exactly_k(big, k, 2999, theta);
            double const less = popstats::proba_less_than_k(big, k, 2999, theta);
            EXPECT_TRUE(exact >= 0.0 && exact <= 1.0) << k << " " << theta << " " << exact;
            EXPECT_TRUE(less >= 0.0 && less <= 1.0) << k << " " << theta << " " << less;
        }
    for (int n : {2, 10, 49})
        for (int k = 1; k <= std::min(n, 20); ++k)
            for (double theta : {1e-9, 0.3, 7.0, 500.0, 9999.0}) {
                double const p = popstats::proba_less_than_k(table, k, n, theta);
                EXPECT_GE(p, 0.0);
                EXPECT_LE(p, 1.0);
            }
}

// log10 B(2000, k) by the recurrence in log space, run once with
// python3 tests/popstats/reference_values.py: 132.6 for k = 200, 375.2 for
// k = 900 (beyond double).
TEST(EwensTable, OverflowedCellsAreNotCovered)
{
    BnumMat big;
    ASSERT_EQ(big.re_allocate_matrix(2010, 910), 1);
    EXPECT_TRUE(popstats::table_covers(big, 2000, 200));
    EXPECT_NEAR(std::log10(big.rows[1999][199]), 132.55485, 1e-4);
    EXPECT_FALSE(popstats::table_covers(big, 2000, 900));
    EXPECT_EQ(popstats::proba_exactly_k(big, 900, 2000, 400.0), 0.0);
    EXPECT_FALSE(popstats::table_covers(big, 2011, 2));   // no such row
    EXPECT_FALSE(popstats::table_covers(big, 5, 6));      // beyond the row
}

// F-D1: n = 4 gene copies in k = 2 haplotypes. Reference interval computed
// once with python3 tests/popstats/reference_values.py (exact Stirling
// numbers, bisection).
TEST_F(EwensKernel, ThetaKIntervalOfOneDnaSample)
{
    double const theta = popstats::theta_k_point(4, 2).theta;
    popstats::ThetaKLimits const limits = popstats::theta_k_limits(table, 4, 2, theta, 0.05);
    EXPECT_NEAR(limits.low, 0.182203, 1e-5);
    EXPECT_NEAR(limits.high, 4.268102, 1e-5);
}

}  // namespace
