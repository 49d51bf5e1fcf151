// The folded spread of batch shares against the sum written out over the
// kept shares (a second route), including shares that differ only far
// behind the decimal point, and the degenerate counts.
#include "foundation/batch_spread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

double direct_sd(std::vector<double> const& shares, double p)
{
    double sum = 0;
    for (double x : shares) sum += (x - p) * (x - p);
    auto const n = static_cast<double>(shares.size());
    return std::sqrt(sum / (n * (n - 1)));
}

TEST(BatchSpread, FoldedSpreadEqualsTheSumOverTheShares)
{
    struct Case {
        char const* what;
        std::vector<double> shares;
        double p;
    } const cases[] = {
        // 0.5, 0.75, 0.75 around 2/3: sum 1/24, s.d. sqrt(1/144) = 1/12.
        {"by hand", {0.5, 0.75, 0.75}, 2.0 / 3.0},
        {"around another P", {0.1, 0.4, 0.2, 0.9}, 0.5},
        {"close shares", {0.549676001, 0.549676003, 0.549676002, 0.549676004}, 0.5496760025},
        {"equal shares", {0.25, 0.25, 0.25}, 0.25},
    };
    for (Case const& c : cases) {
        BatchSpread spread;
        for (double x : c.shares) spread.add(x);
        EXPECT_EQ(spread.count(), static_cast<std::int64_t>(c.shares.size())) << c.what;
        double const expected = direct_sd(c.shares, c.p);
        EXPECT_NEAR(spread.sd_around(c.p), expected, 1e-12 * (1 + expected)) << c.what;
    }
    EXPECT_NEAR(direct_sd({0.5, 0.75, 0.75}, 2.0 / 3.0), 1.0 / 12.0, 1e-15);
}

TEST(BatchSpread, FewerThanTwoSharesGiveZero)
{
    BatchSpread spread;
    EXPECT_EQ(spread.sd_around(0.5), 0.0);
    spread.add(0.9);
    EXPECT_EQ(spread.sd_around(0.5), 0.0);
}

}  // namespace
