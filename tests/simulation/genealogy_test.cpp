// The simulator's process-wide site-rate table before any simulation.
#include "simulation/genealogy.h"

#include <gtest/gtest.h>

namespace {

TEST(TNodeTest, SiteRatesStartWithNoSites)
{
    GammaRates const& rates = TNode::mut_rates;
    EXPECT_TRUE(rates.rates.empty());
    EXPECT_EQ(rates.shape, 0.0);
    EXPECT_EQ(rates.fixed_rate, 1.0);
    EXPECT_EQ(rates.fixed_count, 1);
    EXPECT_EQ(rates.site_count, 0);
}

}  // namespace
