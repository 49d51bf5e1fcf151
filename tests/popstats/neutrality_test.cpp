// Kernels of the neutrality tests and the mismatch distribution, on values
// worked out by hand (in the comments) and against brute-force routes.
#include "popstats/neutrality.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <vector>

#include "popstats/ewens.h"

namespace {

TEST(TajimaD, ReferenceSampleFD1)
{
    // n = 4, pi = 1, S = 2: a1 = 11/6, a2 = 49/36; e1 = (5/9 - 6/11) / a1 =
    // 0.00550964, e2 = (46/108 - 6/(4 a1) + a2/a1^2) / (a1^2 + a2) =
    // 0.00269004; V = 2 e1 + 2 e2 = 0.01639935; D = (1 - 12/11) / sqrt(V)
    // = -0.7098962 (vcftools --TajimaD gives -0.70990 on this alignment).
    popstats::TajimaD const d = popstats::tajima_d(4, 1.0, 2.0);
    EXPECT_TRUE(d.defined);
    EXPECT_NEAR(d.D, -0.7098962, 1e-7);
    EXPECT_NEAR(popstats::fast_tajima_d(4, 1.0, 2.0).D, -0.7098962, 1e-7);
}

TEST(TajimaD, DegenerateSamples)
{
    struct Case {
        int n;
        double pi, S;
        double D;
        bool defined;
    } const cases[] = {
        {10, 0.0, 0.0, 0.0, false},           // no segregating site
        {2, 3.0, 3.0, 0.0, false},            // e2 = 0 for two gene copies
        {2, 1.0, 2.0, 0.0, false},
        {5, 2.0 / (25.0 / 12.0), 2.0, 0.0, true},   // pi = S / a1: D = 0, P untouched
        {1, 1.0, 1.0, 0.0, false},            // a single gene copy
    };
    for (Case const& c : cases) {
        popstats::TajimaD const d = popstats::tajima_d(c.n, c.pi, c.S);
        EXPECT_NEAR(d.D, c.D, 1e-12) << c.n << " " << c.S;
        EXPECT_EQ(d.defined, c.defined) << c.n << " " << c.S;
    }
    // The simulated form tests only V: e1 = 0 for n = 2 and 3, so one
    // segregating site there has V = 0; for n = 4, V = e1 > 0.
    EXPECT_FALSE(popstats::fast_tajima_d(2, 1.0, 1.0).defined);
    EXPECT_FALSE(popstats::fast_tajima_d(3, 1.0, 1.0).defined);
    EXPECT_TRUE(popstats::fast_tajima_d(4, 1.0, 1.0).defined);
}

// Fs = ln(S' / (1 - S')), S' = P(K >= k | n, theta), worked out with exact
// integers in python3 (unsigned Stirling numbers by their recurrence,
// theta as a fraction, both tails summed exactly, logarithms in 60-digit
// decimals):
//   sum(row[j] * t**j for j in range(k, n + 1)), sum(... range(1, k))
// F-D1 by hand: n = 4, k = 2, theta 1: P(K = 1) = 3! / 4! = 1/4, Fs = ln 3.
// S' falls to 1e-14 for 20 distinct copies at theta 2 and to 1e-66 for 60;
// taken as 1 - P(K < k) it was lost to rounding (-27.148 and -25.945 were
// printed) and below 1e-16 became the -FLT_MAX marker.
TEST(FuFs, BothTailsSummedInLogSpace)
{
    struct Case {
        int n, k;
        double theta;
        double Fs;
    } const cases[] = {
        {4, 2, 1.0, 1.098612289},
        {5, 2, 0.4, 0.090206268},
        {10, 3, 1.0, 0.477270662},
        {10, 5, 1.5, -1.266752096},
        {20, 20, 2.0, -31.517195287},
        {30, 30, 2.0, -57.297808137},
        {60, 60, 2.0, -151.150216454},
        {4999, 999, 100.0, -455.821080640},
        {4999, 2, 0.001, -4.695668758},
        {4999, 4999, 50.0, -18299.434477170},
        {4999, 999, 20000.0, 7185.199589780},   // theta above the 10000 of the probabilities
    };
    popstats::LogStirlingRow rows;
    for (Case const& c : cases) {
        popstats::FuFs const f = popstats::fu_fs(rows.of(c.n), c.k, c.theta);
        EXPECT_TRUE(f.computed && f.valid) << c.n << " " << c.k;
        // Printed with 5 decimals: 5e-7 leaves the rounding of the last one
        // alone even for the largest values.
        EXPECT_NEAR(f.Fs, c.Fs, 5e-7) << c.n << " " << c.k << " " << c.theta;
    }
}

TEST(FuFs, EmptyTailsAndNoTheta)
{
    std::vector<double> const row = popstats::log_stirling_row(6);
    struct Case {
        int k;
        double theta;
        double Fs;
        bool computed, valid;
    } const cases[] = {
        {1, 1.0, FLT_MAX, false, true},     // one allele: S' = 1
        {7, 1.0, -FLT_MAX, false, true},    // more alleles than copies: S' = 0
        {3, 0.0, 0.0, false, false},        // no pairwise difference
        {3, -1.0, 0.0, false, false},
        {3, std::nan(""), 0.0, false, false},
        {3, HUGE_VAL, 0.0, false, false},
    };
    for (Case const& c : cases) {
        popstats::FuFs const f = popstats::fu_fs(row, c.k, c.theta);
        EXPECT_EQ(f.computed, c.computed) << c.k << " " << c.theta;
        EXPECT_EQ(f.valid, c.valid) << c.k << " " << c.theta;
        EXPECT_EQ(f.Fs, c.Fs) << c.k << " " << c.theta;
    }
}

// |s(4, j)| = 0, 6, 11, 6, 1 and |s(6, j)| = 0, 120, 274, 225, 85, 15, 1
// (by hand from the recurrence); |s(200, 1)| = 199!, far beyond double.
TEST(FuFs, LogStirlingRows)
{
    struct Case {
        int n;
        std::vector<double> stirling;
    } const cases[] = {
        {0, {1}},
        {1, {0, 1}},
        {4, {0, 6, 11, 6, 1}},
        {6, {0, 120, 274, 225, 85, 15, 1}},
    };
    for (Case const& c : cases) {
        std::vector<double> const row = popstats::log_stirling_row(c.n);
        ASSERT_EQ(row.size(), c.stirling.size()) << c.n;
        for (std::size_t j = 0; j < row.size(); ++j)
            EXPECT_NEAR(std::exp(row[j]), c.stirling[j], 1e-9 * c.stirling[j]) << c.n << " " << j;
    }
    EXPECT_TRUE(popstats::log_stirling_row(-1).empty());
    std::vector<double> const big = popstats::log_stirling_row(200);
    EXPECT_NEAR(big[1], std::lgamma(200.0), 1e-9 * std::lgamma(200.0));
    EXPECT_EQ(big[200], 0.0);
    // |s(200, 199)| = C(200, 2) = 19900.
    EXPECT_NEAR(big[199], std::log(19900.0), 1e-9);
}

TEST(Mismatch, ThreeCopiesOfAOneOfBAtTwoDifferences)
{
    // Pairs: 3 at 0, 3 at 2. T = 6, m = 1, v = (12 - 36/6) / 5 = 1.2,
    // theta0 = sqrt(0.2), tau = 1 - sqrt(0.2); raggedness
    // ((0-3)^2 + (3-0)^2 + 3^2) / 36 = 0.75.
    popstats::MismatchSummary const m = popstats::mismatch_summary({3, 0, 3});
    EXPECT_EQ(m.total, 6.0);
    EXPECT_DOUBLE_EQ(m.mean, 1.0);
    EXPECT_DOUBLE_EQ(m.variance, 1.2);
    EXPECT_DOUBLE_EQ(m.theta0, std::sqrt(0.2));
    EXPECT_DOUBLE_EQ(m.tau, 1.0 - std::sqrt(0.2));
    EXPECT_DOUBLE_EQ(m.raggedness, 0.75);
    ASSERT_EQ(m.expected.size(), 5u);
    // Expected counts (T e^-tau theta0^d / a^(d+1) sum ..., a = 1 + theta0):
    // 2.38532, 2.05568, 0.99968, 0.37607, 0.12549, all above 1e-5: last
    // class 4. Pooling: classes 0..2 make 5.44068 (observed 6), classes 3
    // and 4 only 0.50156 and are dropped: one class, -1 d.f., P = -1.
    EXPECT_EQ(m.lastClass, 4);
    EXPECT_NEAR(m.expected[0], 2.3853194, 1e-6);
    EXPECT_NEAR(m.expected[4], 0.1254931, 1e-6);
    double const pooled = 2.3853193514 + 2.0556763244 + 0.9996832865;
    EXPECT_NEAR(m.chi2, (pooled - 6.0) * (pooled - 6.0) / pooled, 1e-8);
    EXPECT_EQ(m.chi2DF, -1);
    EXPECT_EQ(m.chi2P, -1.0);
}

TEST(Mismatch, ExpectedCountsAreAPoissonGeometricConvolution)
{
    // Under the sudden expansion the number of differences is a Poisson
    // count of mean tau plus a geometric one of parameter theta0 / (1 +
    // theta0): P(d) = sum_j e^-tau tau^j / j! theta0^(d-j) / (1+theta0)^(d-j+1).
    for (double theta0 : {0.3, 2.0, 7.5}) {
        for (double tau : {0.5, 4.0, 12.0}) {
            std::vector<double> const expected = popstats::expansion_expected_pairs(100.0, theta0, tau, 30);
            for (int d = 0; d <= 30; ++d) {
                double p = 0.0, pois = std::exp(-tau);
                for (int j = 0; j <= d; ++j) {
                    if (j > 0) pois *= tau / j;
                    p += pois * std::pow(theta0, d - j) / std::pow(1.0 + theta0, d - j + 1);
                }
                EXPECT_NEAR(expected[static_cast<std::size_t>(d)], 100.0 * p, 1e-9 * 100.0)
                    << theta0 << " " << tau << " " << d;
            }
        }
    }
}

TEST(Mismatch, MeanAboveVarianceGivesThePoissonLimit)
{
    // North1 of the RFLP example: counts 19 30 15 2, T = 66, m = 66/66 = 1,
    // v = (108 - 66) / 65 = 0.646 -> theta0 = 0, tau = 1. The expected
    // counts are the limit theta0 -> 0, 66 e^-1 / d!: 24.280043 24.280043
    // 12.140022 4.046674 1.011668 ... (python3: 66*math.exp(-1)/math.factorial(d)),
    // above 1e-5 up to d = 9. Pooling: class 3 with 4 makes 5.058342
    // (observed 2); classes 5..9 make 0.2413 and are dropped. Four classes,
    // 2 d.f.: chi2 = 5.28^2/24.28 + 5.72^2/24.28 + 2.86^2/12.14 +
    // 3.058^2/5.058 = 5.018620, P = e^(-chi2/2) = 0.081324.
    popstats::MismatchSummary const m = popstats::mismatch_summary({19, 30, 15, 2});
    EXPECT_EQ(m.theta0, 0.0);
    EXPECT_DOUBLE_EQ(m.tau, 1.0);
    double const expected[] = {24.280043117, 24.280043117, 12.140021559, 4.046673853, 1.011668463, 0.202333693, 0.033722282};
    ASSERT_EQ(m.expected.size(), 7u);
    for (std::size_t d = 0; d < 7; ++d) EXPECT_NEAR(m.expected[d], expected[d], 1e-8) << d;
    // The least-squares fits read the last class only when theta0 > 0.
    EXPECT_EQ(m.lastClass, 0);
    EXPECT_NEAR(m.chi2, 5.018620103, 1e-8);
    EXPECT_EQ(m.chi2DF, 2);
    // Prob_of_chi_sq works in single precision.
    EXPECT_NEAR(m.chi2P, 0.0813243295, 1e-5);

    // 10 pairs all at 2 differences: m = 2, v = 0, the Poisson of mean 2:
    // 10 e^-2 2^d / d! = 1.353353 2.706706 2.706706 1.804470 0.902235; no
    // pool reaches 5 after the first one (classes 0..2 make 6.766764,
    // observed 10), the rest stays below 5: one class, -1 d.f., P = -1.
    popstats::MismatchSummary const single = popstats::mismatch_summary({0, 0, 10});
    EXPECT_EQ(single.theta0, 0.0);
    EXPECT_EQ(single.tau, 2.0);
    EXPECT_NEAR(single.expected[4], 0.9022352, 1e-6);
    EXPECT_EQ(single.lastClass, 0);
    double const pooled = 10.0 * std::exp(-2.0) * 5.0;
    EXPECT_NEAR(single.chi2, (pooled - 10.0) * (pooled - 10.0) / pooled, 1e-8);
    EXPECT_EQ(single.chi2DF, -1);
    EXPECT_EQ(single.chi2P, -1.0);
}

TEST(Mismatch, PooledChiSquareAgainstADirectSum)
{
    // A large unimodal distribution: recompute the pooling by hand from
    // the summary's own expected counts and compare the statistic.
    std::vector<std::int64_t> obs = {50, 120, 200, 260, 280, 270, 240, 200, 160, 120, 90, 60, 40, 25, 15, 8, 4, 2};
    popstats::MismatchSummary const m = popstats::mismatch_summary(obs);
    ASSERT_GT(m.lastClass, 0);
    int const K = m.lastClass;
    std::vector<double> O(K + 1, 0.0), X(m.expected.begin(), m.expected.begin() + K + 1);
    for (int d = 0; d <= K && d < static_cast<int>(obs.size()); ++d) O[d] = obs[d];
    // Small classes join the pool opened by the first small one until it
    // reaches 5.
    int pool = -1;
    for (int d = 0; d <= K; ++d) {
        if (X[d] >= 5.0) continue;
        if (pool < 0) {
            pool = d;
        } else {
            X[pool] += X[d];
            O[pool] += O[d];
            X[d] = O[d] = 0.0;
            if (X[pool] >= 5.0) pool = -1;
        }
    }
    double chi2 = 0.0;
    int used = 0;
    for (int d = 0; d <= K; ++d)
        if (X[d] >= 5.0) {
            chi2 += (X[d] - O[d]) * (X[d] - O[d]) / X[d];
            ++used;
        }
    EXPECT_NEAR(m.chi2, chi2, 1e-9);
    EXPECT_EQ(m.chi2DF, used - 2);
    EXPECT_GT(m.chi2P, 0.0);
    EXPECT_LE(m.chi2P, 1.0);
}

TEST(Mismatch, EmptyAndSingleClass)
{
    popstats::MismatchSummary const none = popstats::mismatch_summary({0, 0});
    EXPECT_EQ(none.mean, 0.0);
    EXPECT_EQ(none.variance, 0.0);
    EXPECT_EQ(none.raggedness, 0.0);
    EXPECT_EQ(none.lastClass, 0);
    popstats::MismatchSummary const empty = popstats::mismatch_summary({});
    EXPECT_TRUE(empty.expected.empty());
}

// x lowered by n units in the last place.
double units_below(double x, int n)
{
    for (int i = 0; i < n; ++i) x = std::nextafter(x, 0.0);
    return x;
}

// The class of a distance per sequence is its whole part, except that a
// value a rounding error below a whole number is that number: a proportion
// of differences k/n times the n sites is k. Each proportion row's product
// of doubles is just below k (15/22 x 22 = 14.999999999999998); the
// Kimura 2P rows are 11 ln(11/5) = 8.673 (6 transitions of 22 sites) and
// 11 ln(22/15) + 5.5 ln(22/8) = 9.777 (7 transversions of 22), cut to 8
// and 9. A rounding error is a few units in the last place: 4 units below
// 25,823 (4 x 2^-38 = 1.5e-11) is 25,823, 64 units below (2.3e-10) is
// 25,822, and so is any genuine fraction, however close:
// - Kimura 2P, 26,409 transitions of 60,000 sites: 60000 x 1/2
//   ln(1 / (1 - 2 x 26409/60000)) = 63,682.99999254629 (python3 -c "from
//   decimal import *; getcontext().prec=30; print(60000 *
//   (Decimal('0.5') * (1 / (1 - 2 * Decimal(26409) / 60000)).ln()))"),
//   class 63,682;
// - 25,821 differences over the 38,732 sites two sequences both hold,
//   times 38,735 usable sites: 25,821 x 38735/38732 = 25,822.99997418
//   (1/38732 short of 25,823), class 25,822;
// - 1 - 1e-10 is class 0, 1000 - 1e-9 class 999.
TEST(MismatchClass, WholePartOfTheDistancePerSequence)
{
    struct Case {
        char const* what;
        double distance;
        int expected;
    };
    Case const cases[] = {
        {"15 of 22 sites", 15.0 / 22.0 * 22.0, 15},
        {"13 of 23 sites", 13.0 / 23.0 * 23.0, 13},
        {"31 of 39 sites", 31.0 / 39.0 * 39.0, 31},
        {"1 of 49 sites", 1.0 / 49.0 * 49.0, 1},
        {"3 of 47 sites", 3.0 / 47.0 * 47.0, 3},
        {"29 of 50 sites", 29.0 / 50.0 * 50.0, 29},
        {"199 of 200 sites: exact", 199.0 / 200.0 * 200.0, 199},
        {"Kimura 2P, 6 transitions of 22", 22.0 * -0.5 * std::log(1.0 - 12.0 / 22.0), 8},
        {"Kimura 2P, 7 transversions of 22",
         22.0 * (-0.5 * std::log(1.0 - 7.0 / 22.0) - 0.25 * std::log(1.0 - 14.0 / 22.0)), 9},
        {"15.7", 15.7, 15},
        {"1e-7 below 15", 15.0 - 1e-7, 14},
        {"1e-10 below 1", 1.0 - 1e-10, 0},
        {"1e-9 below 1000", 1000.0 - 1e-9, 999},
        {"1 unit in the last place below 1", std::nextafter(1.0, 0.0), 1},
        {"4 units in the last place below 25,823", units_below(25823.0, 4), 25823},
        {"64 units in the last place below 25,823", units_below(25823.0, 64), 25822},
        {"Kimura 2P, 26,409 transitions of 60,000", 60000.0 * 0.5 * std::log(1.0 / (1.0 - 2.0 * 26409.0 / 60000.0)),
         63682},
        {"25,821 of 38,732 shared sites times 38,735", 25821.0 / 38732.0 * 38735.0, 25822},
        {"a weighted 1.5", 1.5, 1},
        {"0", 0.0, 0},
        {"a negative fraction is cut towards 0", -0.5, 0},
        {"-1.5", -1.5, -1},
        {"NaN", std::nan(""), -1},
        {"beyond an int", 1e300, INT_MAX},
    };
    for (Case const& c : cases) EXPECT_EQ(popstats::mismatch_class(c.distance), c.expected) << c.what;
}

// Every proportion k/n with k <= n <= 200 times n, in both orders of the
// product, is class k, though 755 of the products fall below k.
TEST(MismatchClass, EveryProportionTimesItsSitesIsItsDifferences)
{
    int below = 0;
    for (int n = 1; n <= 200; ++n)
        for (int k = 0; k <= n; ++k) {
            double const p = static_cast<double>(k) / n;
            below += p * n < k ? 1 : 0;
            ASSERT_EQ(popstats::mismatch_class(p * n), k) << k << "/" << n;
            ASSERT_EQ(popstats::mismatch_class(n * p), k) << k << "/" << n;
        }
    EXPECT_EQ(below, 755);
}

TEST(EwensClassSize, FourCopiesInTwoClasses)
{
    // B(4, 2) = |s(4,2)| 2! / 4! = 11/12; terms B(3,1)/1 = 1/3, B(2,1)/2 =
    // 1/4, B(1,1)/3 = 1/3: cumulative 1/3, 7/12, 11/12.
    BnumMat table;
    ASSERT_EQ(table.re_allocate_matrix(10, 10), 1);
    struct Case {
        double u;
        int size;
    } const cases[] = {{0.0, 0}, {0.3, 1}, {0.36, 1}, {0.37, 2}, {0.63, 2}, {0.64, 3}, {0.999, 3}};
    // Thresholds in u: (1/3) / (11/12) = 0.3636, (7/12) / (11/12) = 0.6364.
    for (Case const& c : cases) EXPECT_EQ(popstats::ewens_class_size(table, 4, 2, c.u), c.size) << c.u;
    EXPECT_EQ(popstats::ewens_class_size(table, 2, 3, 0.5), 0);   // fewer copies than classes
}

}  // namespace
