// Per-site relative rates: the fixed block, gamma draws from a seeded
// stream, normalisation, redraws in place and the degenerate cases.
#include "foundation/gamma_rates.h"

#include "foundation/log_dir_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace {

Ran3Generator seeded(long seed)
{
    Ran3Generator gen;
    gen.seed(seed);
    return gen;
}

TEST(GammaRatesTest, FixedBlockNormalised)
{
    struct Case {
        int n;
        double rate, fraction;
        int fixed_count;
        std::vector<double> rates;
    };
    std::vector<Case> cases = {
        // int(4 * 0.5 + 1) = 3 sites at 0.5, one at 1: sum 2.5.
        {4, 0.5, 0.5, 3, {0.2, 0.2, 0.2, 0.4}},
        // int(3 * 0 + 1) = 1 site at 2, two at 1: sum 4.
        {3, 2.0, 0.0, 1, {0.5, 0.25, 0.25}},
        // int(5 * 0.25 + 1) = 2 sites at 3, three at 1: sum 9.
        {5, 3.0, 0.25, 2, {3.0 / 9, 3.0 / 9, 1.0 / 9, 1.0 / 9, 1.0 / 9}},
        // A block longer than the sites: every site at the fixed rate.
        {2, 4.0, 5.0, 11, {0.5, 0.5}},
        // Every raw rate 0: no site is favoured.
        {4, 0.0, 1.0, 5, {0.25, 0.25, 0.25, 0.25}},
    };
    for (auto const& c : cases) {
        GammaRates g;
        EXPECT_EQ(g.build(c.n, 0.0, c.rate, c.fraction), c.n);
        EXPECT_EQ(g.fixed_count, c.fixed_count) << c.n << " sites";
        EXPECT_EQ(g.site_count, c.n);
        EXPECT_EQ(g.shape, 0.0);
        EXPECT_EQ(g.fixed_rate, c.rate);
        ASSERT_EQ(g.rates.size(), c.rates.size());
        for (std::size_t i = 0; i < c.rates.size(); ++i)
            EXPECT_DOUBLE_EQ(g.rates[i], c.rates[i]) << c.n << " sites, site " << i;
    }
}

TEST(GammaRatesTest, GammaDrawsInSiteOrder)
{
    // The rates are gamma_dev draws of shape 0.7 in site order, divided by
    // their sum: an identically seeded stream reproduces them.
    Ran3Generator gen = seeded(4242);
    Ran3Generator reference = seeded(4242);
    GammaRates g;
    ASSERT_EQ(g.build(6, 0.7, 3.0, 0.5, gen), 6);
    std::vector<double> raw;
    for (int i = 0; i < 6; ++i) raw.push_back(gamma_dev(0.7, reference));
    double sum = std::accumulate(raw.begin(), raw.end(), 0.0);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(g.rates[i], raw[i] / sum, 1e-15);
    // One division per site: the sum is 1 within a few roundings.
    EXPECT_NEAR(std::accumulate(g.rates.begin(), g.rates.end(), 0.0), 1.0, 1e-14);
    EXPECT_EQ(gen.next(), reference.next());   // exactly as many draws
}

TEST(GammaRatesTest, RedrawKeepsStorageAndUsesThisCallsParameters)
{
    GammaRates g;
    ASSERT_EQ(g.build(4, 0.0, 0.5, 0.5), 4);
    double const* storage = g.rates.data();
    // Same n: int(4 * 0 + 1) = 1 site at 3, three at 1: sum 6.
    EXPECT_EQ(g.get_new_rates(4, 0.0, 3.0, 0.0), 4);
    EXPECT_EQ(g.rates.data(), storage);
    EXPECT_EQ(g.fixed_count, 1);
    EXPECT_DOUBLE_EQ(g.rates[0], 0.5);
    EXPECT_DOUBLE_EQ(g.rates[3], 1.0 / 6);
    EXPECT_EQ(g.fixed_rate, 0.5);   // still those of the last build
    EXPECT_EQ(g.shape, 0.0);
    // Same n with a gamma shape: draws in place, shape left as built.
    Ran3Generator gen = seeded(7);
    EXPECT_EQ(g.get_new_rates(4, 2.0, 1.0, 0.0, gen), 4);
    EXPECT_EQ(g.rates.data(), storage);
    EXPECT_EQ(g.shape, 0.0);
    EXPECT_NEAR(std::accumulate(g.rates.begin(), g.rates.end(), 0.0), 1.0, 1e-14);
    // Another n: a build with these arguments.
    EXPECT_EQ(g.get_new_rates(3, 0.0, 2.0, 0.0), 3);
    EXPECT_EQ(g.site_count, 3);
    EXPECT_EQ(g.fixed_rate, 2.0);
    EXPECT_DOUBLE_EQ(g.rates[0], 0.5);
    EXPECT_DOUBLE_EQ(g.rates[2], 0.25);
}

TEST(GammaRatesTest, NoSites)
{
    GammaRates g;
    ASSERT_EQ(g.build(3, 0.0, 2.0, 0.0), 3);
    // build(0) keeps the old rates but counts no site.
    EXPECT_EQ(g.build(0, 0.0, 5.0, 0.5), 0);
    EXPECT_EQ(g.site_count, 0);
    ASSERT_EQ(g.rates.size(), 3u);
    EXPECT_DOUBLE_EQ(g.rates[0], 0.5);
    EXPECT_EQ(g.get_new_rates(0, 0.0, 1.0, 0.0), 0);
    EXPECT_EQ(g.build(-2, 0.0, 1.0, 0.0), 0);
    EXPECT_EQ(g.rates.size(), 3u);
    // A fresh table with no sites draws nothing.
    GammaRates fresh;
    EXPECT_EQ(fresh.get_new_rates(0, 1.5, 1.0, 0.0), 0);
    EXPECT_TRUE(fresh.rates.empty());
}

TEST(GammaRatesTest, FixedBlockSizeStaysInRange)
{
    EXPECT_EQ(fixed_block_size(4, 0.5), 3);
    EXPECT_EQ(fixed_block_size(10, 0.99), 10);
    EXPECT_EQ(fixed_block_size(1000, 1e12), INT_MAX);
    EXPECT_EQ(fixed_block_size(1000, -1e12), INT_MIN);
    EXPECT_EQ(fixed_block_size(5, std::numeric_limits<double>::quiet_NaN()), 0);
}

}  // namespace

namespace {

using GammaRatesLogTest = tavi_test::LogDirTest;

// Equal rates replace a division by zero, and the log says so.
TEST_F(GammaRatesLogTest, AllZeroRatesAreLogged)
{
    GammaRates g;
    ASSERT_EQ(g.build(4, 0.0, 0.0, 1.0), 4);
    auto lines = log_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "GammaRates: every site rate is 0, using equal rates over the 4 sites");
}

}  // namespace
