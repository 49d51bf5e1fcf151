// P-values and quantiles of FST at a heterozygosity from a simulated null
// distribution: hand-worked Gaussian cases, the window's edges, and a
// brute-force version of the smoothed density (fst_density_reference.h).
#include "simulation/fst_het_pvalues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "simulation/fst_density_reference.h"

namespace {

constexpr double b = 0.025;   // FST bandwidth of the scan: Gaussian s.d. 0.0125
constexpr double w = 0.04;    // heterozygosity half-window of the scan
constexpr double t = b / 2;

// Normal upper tail P(X > x) for X ~ N(mu, t).
double upper_tail(double x, double mu)
{
    return 0.5 * std::erfc((x - mu) / (t * std::sqrt(2.0)));
}

TEST(FstPvalue, OneSimulatedLocusGivesTheGaussianTail)
{
    // A single locus at the observed heterozygosity with FST 0.1: the
    // density is N(0.1, 0.0125), so P_up = P(X > F) (the tail above 1 is
    // nil). The midpoint rule on 200 cells of s = (1 - F)/200 < 0.0046 errs
    // by about s^2/24 |f'(F)|, at most 1.2e-3 next to the peak: tolerance
    // 2e-3 (the exact grid sums are checked against the brute force below).
    std::vector<double> const H{0.5}, F{0.1};
    struct Case {
        double Fobs, q, p;
    } const cases[] = {
        {0.1, 0.5, 0.5},                                                     // the median
        {0.12, upper_tail(0.12, 0.1), upper_tail(0.12, 0.1)},                // a high FST: P = q
        {0.1 - 0.524400513 * t, 0.7, 0.3},                                   // P_up = 0.7: P = 1 - P_up
        {0.3, 0.0, 0.0},                                                     // 16 s.d. above: nothing left
    };
    for (Case const& c : cases) {
        double Fobs = c.Fobs, q = -1;
        double const p = calcFSTpvalue4(Fobs, H, F, b, 0.5, w, 200, q);
        EXPECT_NEAR(p, c.p, 2e-3) << c.Fobs;
        EXPECT_NEAR(q, c.q, 2e-3) << c.Fobs;
    }
}

TEST(FstPvalue, LowFstUsesTheRenormalisedLowerTail)
{
    // F three s.d. below the only locus: P_up = 0.99865 > 0.95, so the
    // lower tail from -0.1 is used: P_low = 0.0013499 / (0.99865 + 0.0013499)
    // = 0.0013499 (the two tails sum to 1).
    std::vector<double> const H{0.5}, F{0.1};
    double Fobs = 0.1 - 3 * t, q = -1;
    double const p = calcFSTpvalue4(Fobs, H, F, b, 0.5, w, 200, q);
    EXPECT_NEAR(p, 0.0013499, 2e-5);
    EXPECT_NEAR(q, 1 - 0.0013499, 2e-5);
}

TEST(FstPvalue, NoLocusInTheWindowGivesZero)
{
    // Outside the window, exactly on its edge (weight 0), or no grid.
    struct Case {
        double Hsim, h;
        int n;
    } const cases[] = {{0.9, 0.5, 200}, {0.54, 0.5, 200}, {0.5, 0.5, 0}};
    for (Case const& c : cases) {
        std::vector<double> const H{c.Hsim}, F{0.1};
        double Fobs = 0.1, q = -1;
        EXPECT_EQ(calcFSTpvalue4(Fobs, H, F, b, c.h, w, c.n, q), 0.0);
        EXPECT_EQ(q, 0.0);
    }
    std::vector<double> const none;
    double Fobs = 1.0, q = -1;
    EXPECT_EQ(calcFSTpvalue4(Fobs, none, none, b, 0.5, w, 200, q), 0.0);
}

TEST(FstPvalue, MatchesBruteForceOnRandomNullDistributions)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(0, 1);
    for (int rep = 0; rep < 20; ++rep) {
        std::vector<double> H, F;
        for (int i = 0; i < 300; ++i) {
            H.push_back(u(gen));
            F.push_back(0.05 + 0.2 * u(gen) * u(gen));
        }
        double const h = u(gen);
        double Fobs = -0.05 + 0.4 * u(gen), q = 0, qb = 0;
        double const p = calcFSTpvalue4(Fobs, H, F, b, h, w, 200, q);
        double const pb = tavi_test::reference_pvalue(Fobs, H, F, h, 200, qb);
        EXPECT_NEAR(p, pb, 1e-12);
        EXPECT_NEAR(q, qb, 1e-12);
    }
}

std::vector<double> const scan_levels{0.01, 0.05, 0.1, 0.5, 0.9, 0.95, 0.99};

TEST(FstQuantiles, NarrowPeakAtOneTenth)
{
    // One locus with FST 0.1: the density is N(0.1, 0.0125) on 400 cells
    // of 0.00275 from -0.1. The median cell is the one holding 0.1 (cell
    // 72, [0.098, 0.10075], midpoint 0.099375); the 1 % level ends in the
    // cell holding 0.1 - 2.326 t = 0.07092 (cell 62, midpoint 0.071875).
    std::vector<double> const H{0.3}, F{0.1};
    std::vector<double> limits;
    EXPECT_EQ(calcCILimits(H, F, b, 0.3, w, 400, scan_levels, limits), 1);
    ASSERT_EQ(limits.size(), 7u);
    EXPECT_NEAR(limits[0], 0.071875, 1e-9);
    EXPECT_NEAR(limits[3], 0.099375, 1e-9);
    EXPECT_NEAR(limits[6], 0.1 + 2.326 * t, 0.00275);
    for (std::size_t k = 1; k < limits.size(); ++k) EXPECT_GT(limits[k], limits[k - 1]);
}

TEST(FstQuantiles, LevelsSharingACellTakeSuccessiveCells)
{
    // Two grid cells: a peak far inside the first (FST -0.05) puts all
    // mass there, so 0.1 takes cell 0, 0.5 cell 1 (its cumulative share is
    // still above 0.5), 0.9 is never exceeded again: 2.
    std::vector<double> const H{0.3}, F{-0.05};
    std::vector<double> limits;
    (void)calcCILimits(H, F, b, 0.3, w, 2, {0.1, 0.5, 0.9}, limits);
    ASSERT_EQ(limits.size(), 3u);
    EXPECT_NEAR(limits[0], -0.1 + 0.25 * 1.1, 1e-12);
    EXPECT_NEAR(limits[1], -0.1 + 0.75 * 1.1, 1e-12);
    EXPECT_EQ(limits[2], 2.0);
}

TEST(FstQuantiles, EmptyWindowAndUnreachableLevels)
{
    std::vector<double> const H{0.9}, F{0.1};
    std::vector<double> limits;
    (void)calcCILimits(H, F, b, 0.3, w, 400, scan_levels, limits);
    EXPECT_EQ(limits, std::vector<double>(7, 0.0));
    limits.clear();
    (void)calcCILimits(H, F, b, 0.9, w, 400, {0.5, 1.0, 1.5}, limits);
    ASSERT_EQ(limits.size(), 3u);
    EXPECT_EQ(limits[1], 2.0);
    EXPECT_EQ(limits[2], 2.0);
}

}  // namespace
