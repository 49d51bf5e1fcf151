// The folded mean and variance against the sums written out over the kept
// values (a second route), on values whose spread is small beside their
// size; the squared deviations around another point.
#include "foundation/running_moments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

double two_pass_variance(std::vector<double> const& values)
{
    double sum = 0;
    for (double x : values) sum += x;
    double const mean = sum / static_cast<double>(values.size());
    double squares = 0;
    for (double x : values) squares += (x - mean) * (x - mean);
    return squares / static_cast<double>(values.size() - 1);
}

TEST(RunningMoments, FoldedMomentsEqualTheTwoPassSums)
{
    struct Case {
        char const* what;
        std::vector<double> values;
    } const cases[] = {
        // 1, 2, 4: mean 7/3, variance (16/9 + 1/9 + 25/9) / 2 = 7/3 (by hand).
        {"by hand", {1, 2, 4}},
        {"near 2^31", {2147483000, 2147483001, 2147483003}},
        {"near 10^12", {1e12 + 0.25, 1e12 + 0.5, 1e12, 1e12 + 0.75}},
        {"equal values", {0.3, 0.3, 0.3}},
    };
    for (Case const& c : cases) {
        RunningMoments m;
        double sum = 0;
        for (double x : c.values) {
            m.add(x);
            sum += x;
        }
        EXPECT_EQ(m.count(), static_cast<std::int64_t>(c.values.size())) << c.what;
        EXPECT_EQ(m.mean(), sum / static_cast<double>(c.values.size())) << c.what;
        double const expected = two_pass_variance(c.values);
        EXPECT_NEAR(m.variance(), expected, 1e-12 * (1 + expected)) << c.what;
    }
    RunningMoments small;
    for (double x : {1.0, 2.0, 4.0}) small.add(x);
    EXPECT_NEAR(small.variance(), 7.0 / 3.0, 1e-15);
    RunningMoments large;
    for (double x : {2147483000.0, 2147483001.0, 2147483003.0}) large.add(x);
    EXPECT_NEAR(large.variance(), 7.0 / 3.0, 1e-9);
    // Around 1 instead of the mean: 0 + 1 + 9 = 10.
    EXPECT_NEAR(small.squared_deviations_around(1.0), 10.0, 1e-13);
}

TEST(RunningMoments, FewerThanTwoValuesHaveNoVariance)
{
    RunningMoments m;
    EXPECT_EQ(m.mean(), 0.0);
    EXPECT_EQ(m.variance(), 0.0);
    m.add(5.0);
    EXPECT_EQ(m.mean(), 5.0);
    EXPECT_EQ(m.variance(), 0.0);
}

}  // namespace
