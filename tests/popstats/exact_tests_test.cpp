// The kernels of the Markov-chain exact tests: the probability ratios of
// the Hardy-Weinberg and linkage moves (worked out by hand below), the log
// ratio a step adds, the tie rule, the batch bookkeeping of the chains, the
// s.d. of a chain against the spread of P over seeds, and the
// heterozygosities.
#include "popstats/exact_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/scripted_generator.h"
#include "popstats/chain_seed_spread.h"

namespace {

using popstats::GenotypeTable;
using popstats::LogTable;
using popstats::TwoLocusTable;
using tavi_test::ScriptedGenerator;

// 12 A/A, 2 A/G, 6 G/G.
GenotypeTable two_allele_table()
{
    GenotypeTable t(2);
    t.cell(0, 0) = 12;
    t.cell(0, 1) = 2;
    t.cell(1, 1) = 6;
    return t;
}

TEST(ExactTests, HardyWeinbergMoveRatios)
{
    GenotypeTable const t = two_allele_table();
    // Two homozygotes become two heterozygotes: 4 n00 n11 / ((n01+1)(n01+2))
    // = 4 x 12 x 6 / (3 x 4) = 24.
    EXPECT_DOUBLE_EQ(popstats::hw_move_ratio(t, 0, 0, 1, 1), 24.0);
    // Two heterozygotes become two homozygotes: n01 (n01-1) / ((n00+1)(n11+1)) / 4
    // = 2 x 1 / (13 x 7) / 4.
    EXPECT_DOUBLE_EQ(popstats::hw_move_ratio(t, 0, 1, 1, 0), 2.0 / 91.0 / 4.0);
    GenotypeTable one_het = t;
    one_het.cell(0, 1) = 1;
    EXPECT_EQ(popstats::hw_move_ratio(one_het, 0, 1, 1, 0), 0.0);

    // Three alleles A, C, G: AA 3, AC 1, AG 4, CC 2, CG 0, GG 2. Taking AC and
    // GG and adding AG and CG adds one heterozygote net:
    // 2 n(AC) n(GG) / ((n(AG)+1)(n(CG)+1)) = 2 x 1 x 2 / (5 x 1) = 0.8.
    GenotypeTable three(3);
    three.cell(0, 0) = 3;
    three.cell(0, 1) = 1;
    three.cell(0, 2) = 4;
    three.cell(1, 1) = 2;
    three.cell(2, 2) = 2;
    EXPECT_DOUBLE_EQ(popstats::hw_move_ratio(three, 0, 1, 2, 2), 0.8);
    // A cell taken from that is empty gives 0 (CG holds none).
    EXPECT_EQ(popstats::hw_move_ratio(three, 1, 2, 0, 0), 0.0);
}

TEST(ExactTests, HardyWeinbergStepAddsLogRatioAndMovesCounts)
{
    GenotypeTable t = two_allele_table();
    LogTable const ln(t.individuals() + 3);
    // h = 0, m = 0, t drawn again until it differs from h (0 -> 0, then 1),
    // v = 1, then u = 0 accepts the move of ratio 24.
    ScriptedGenerator accept{0.0, 0.0, 0.1, 0.7, 0.7, 0.0};
    EXPECT_NEAR(static_cast<double>(popstats::hw_step(t, ln, accept)), std::log(24.0), 1e-12);
    EXPECT_EQ(accept.used(), 6u);
    EXPECT_EQ(t.cell(0, 0), 11);
    EXPECT_EQ(t.cell(0, 1), 4);
    EXPECT_EQ(t.cell(1, 1), 5);
    // h = 0, m = 1, t = 1, v = 0 takes two heterozygotes: ratio
    // 4 x 3 / (12 x 6) / 4 = 1/24, and u = 0.99 rejects it: nothing changes
    // and the step adds 0.
    ScriptedGenerator reject{0.0, 0.7, 0.7, 0.0, 0.99};
    EXPECT_EQ(popstats::hw_step(t, ln, reject), 0.0L);
    EXPECT_EQ(t.cell(0, 1), 4);
}

TEST(ExactTests, LinkageStepRatioAndAcceptance)
{
    // 8 AC, 2 AT, 2 GC, 8 GT.
    TwoLocusTable t(2, 2);
    t.cell(0, 0) = 8;
    t.cell(0, 1) = 2;
    t.cell(1, 0) = 2;
    t.cell(1, 1) = 8;
    LogTable const ln(t.total() + 2);
    // i1 = 0, j1 = 0, i2 = 1, j2 = 1: ratio 8 x 8 / (3 x 3) >= 1, accepted
    // with no further draw.
    ScriptedGenerator up{0.0, 0.0, 0.9, 0.9};
    EXPECT_NEAR(static_cast<double>(popstats::ld_step(t, ln, up)), std::log(64.0 / 9.0), 1e-12);
    EXPECT_EQ(up.used(), 4u);
    EXPECT_EQ(t.cell(0, 0), 7);
    EXPECT_EQ(t.cell(0, 1), 3);
    // The way back: 3 x 3 / (8 x 8) < 1 and u = 0.5 above it: rejected.
    ScriptedGenerator down{0.0, 0.9, 0.9, 0.0, 0.5};
    EXPECT_EQ(popstats::ld_step(t, ln, down), 0.0L);
    EXPECT_EQ(t.cell(0, 1), 3);
}

TEST(ExactTests, TieRuleCountsEquallyProbableTables)
{
    EXPECT_TRUE(popstats::not_more_probable(0.0L));
    EXPECT_TRUE(popstats::not_more_probable(1e-7L));   // rounding of an equal table
    EXPECT_TRUE(popstats::not_more_probable(-3.0L));
    EXPECT_FALSE(popstats::not_more_probable(1e-5L));
}

TEST(ExactTests, SingleChainContiguousBatches)
{
    // steps 10: b = 3, R = 4, N = 12 steps. A step sequence +1, -1, 0, ...
    // keeps S at 1, 0, 0, 1, 0, 0, ...: steps 1, 4, 7, 10 (from 1) are no
    // hits. Batches of R contiguous steps: 1-4 hold 2 hits, 5-8 and 9-12
    // hold 3 each.
    int calls = 0;
    long double const pattern[3] = {1.0L, -1.0L, 0.0L};
    double work = 0;
    popstats::ChainControl control;
    control.report = [&](double w) { work += w; };
    auto step = [&] { return pattern[calls++ % 3]; };
    popstats::ChainResult const r = popstats::single_chain(step, 10, 0, control, false);
    EXPECT_EQ(calls, 12);
    EXPECT_EQ(r.stepsDone, 12);
    EXPECT_DOUBLE_EQ(r.p, 8.0 / 12.0);
    // Shares 2/4, 3/4, 3/4 around P = 2/3: sum of squares 1/36 + 1/144 +
    // 1/144 = 1/24; s.d. sqrt((1/24) / (3 x 2)) = 1/12. (Interleaved
    // sub-samples of the same steps, 0/4, 4/4, 4/4, would give 0.272.)
    EXPECT_NEAR(r.sd, 1.0 / 12.0, 1e-12);
    EXPECT_NEAR(work, 4 * 3 * 0.001, 1e-12);

    // No chain below one step.
    popstats::ChainResult const none = popstats::single_chain(step, 0, 0, control, false);
    EXPECT_EQ(none.stepsDone, 0);
    EXPECT_EQ(none.p, 1.0);

    int stop = 1;
    control.stop = &stop;
    EXPECT_TRUE(popstats::single_chain(step, 10, 0, control, true).stopped);
}

TEST(ExactTests, ChainsOfAnyLengthHoldNothingPerStep)
{
    // 9e18 steps (b = 3e9 batches) and 5e10 replicated batches: the chains
    // start at once and stop on request, holding no array by the number of
    // steps or batches (a per-batch array would ask 24 and 400 GB).
    int stop = 0;
    popstats::ChainControl control;
    control.stop = &stop;
    std::int64_t calls = 0;
    auto step = [&] {
        if (++calls == 1000) stop = 1;
        return calls % 2 ? 1.0L : -1.0L;
    };
    popstats::ChainResult const single = popstats::single_chain(step, 9000000000000000000LL, 0, control, true);
    EXPECT_TRUE(single.stopped);
    EXPECT_EQ(calls, 1000);
    stop = 0;
    calls = 0;
    popstats::ChainResult const replicated =
        popstats::replicated_chain([] { return true; }, step, 50000000000LL, 20000, 0, 0.0, 20.0, control);
    EXPECT_TRUE(replicated.stopped);
    EXPECT_EQ(calls, 20000);
}

TEST(ExactTests, ChainSdMatchesSpreadOverSeeds)
{
    // The s.d. must measure the Monte-Carlo error of P: over 20 seeds the
    // standard deviation of P lies within a factor 2 of the mean s.d. (the
    // spread of 20 values is itself known to about 16%), and the exact P
    // lies within 4 s.d. of every P. 200,000 steps (447 batches of 448)
    // keep the test short; bench/hardy_weinberg_bench.cpp runs the same
    // check at 1,000,000 steps. Interleaved sub-samples gave an s.d. about
    // ten times too small here.
    tavi_test::SeedSpread const s = tavi_test::seed_spread(200000, 10000, 20);
    for (std::size_t i = 0; i < s.p.size(); ++i)
        EXPECT_LE(std::fabs(s.p[i] - tavi_test::six_allele_exact_p), 4 * s.sd[i])
            << "seed " << i + 1 << " P " << s.p[i] << " s.d. " << s.sd[i];
    EXPECT_LT(s.spread, 2 * s.meanSd) << "spread " << s.spread << " mean s.d. " << s.meanSd;
    EXPECT_GT(s.spread, s.meanSd / 2) << "spread " << s.spread << " mean s.d. " << s.meanSd;
}

TEST(ExactTests, ReplicatedChainStopsOnPrecision)
{
    // Every step is a hit: shares 1, s.d. 0 after the third batch, below the
    // precision 0.5, so the third batch is the last.
    int rebuilds = 0;
    popstats::ChainControl const control;
    popstats::ChainResult const r = popstats::replicated_chain(
        [&] { return ++rebuilds > 0; }, [] { return 0.0L; }, 10, 5, 2, 0.5, 1.0, control);
    EXPECT_EQ(rebuilds, 3);
    EXPECT_EQ(r.stepsDone, 15);
    EXPECT_EQ(r.p, 1.0);
    EXPECT_EQ(r.sd, 0.0);
    // A precision of 0 never ends early; a failed rebuild gives the failed result.
    rebuilds = 0;
    EXPECT_EQ(popstats::replicated_chain([&] { return ++rebuilds > 0; }, [] { return 0.0L; }, 4, 5, 0, 0.0, 1.0,
                                         control)
                  .stepsDone,
              20);
    popstats::ChainResult const failed =
        popstats::replicated_chain([] { return false; }, [] { return 0.0L; }, 4, 5, 0, 0.0, 1.0, control);
    EXPECT_TRUE(failed.failed);
    EXPECT_EQ(failed.p, 1.0);
}

TEST(ExactTests, HeterozygosityTable)
{
    struct Case {
        char const* what;
        std::int64_t n;
        std::int64_t het;
        std::vector<std::int64_t> copies;
        double observed;
        double expected;
    };
    Case const cases[] = {
        // 12 AA, 2 AG, 6 GG: 26 A and 14 G of 40; 40/39 (1 - 0.65^2 - 0.35^2).
        {"two alleles", 20, 2, {26, 14}, 0.1, 40.0 / 39.0 * (1 - 0.4225 - 0.1225)},
        {"monomorphic", 5, 0, {10}, 0.0, 0.0},
        {"no genotype", 0, 0, {}, 0.0, 0.0},
    };
    for (Case const& c : cases) {
        popstats::Heterozygosity const h = popstats::locus_heterozygosity(c.n, c.het, c.copies);
        EXPECT_NEAR(h.observed, c.observed, 1e-12) << c.what;
        EXPECT_NEAR(h.expected, c.expected, 1e-12) << c.what;
    }
}

}  // namespace

namespace {

// The chains draw through the generator's inline stream when it is a plain
// Ran3Generator: the draws must be those of its virtual draw.
TEST(ExactTests, InlineDrawsAreTheStream)
{
    Ran3Generator a;
    Ran3Generator b;
    a.seed(-99);
    b.seed(-99);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(a.next_inline(), b.next()) << i;
    double const viaHelper = popstats::with_uniform(a, [](auto& uniform) { return uniform(); });
    EXPECT_EQ(viaHelper, b.next());
}

}  // namespace
