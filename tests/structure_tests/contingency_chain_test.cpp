// The Markov chain of the exact test of differentiation: single steps
// driven by scripted deviates (worked out by hand in each case), the
// batch plan, counts whose products exceed 32 bits, the degenerate tables,
// and the P value of a 2 x 3 table against Fisher's exact test computed by
// full enumeration of the tables with its margins in the test.
#include "structure_tests/contingency_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/scripted_generator.h"

namespace {

using structure_tests::ChainKind;
using structure_tests::ChainResult;
using structure_tests::ChainSettings;
using structure_tests::CountTable;
using structure_tests::LnTable;

CountTable table_of(std::vector<std::vector<int>> const& rows)
{
    CountTable t;
    t.rows = static_cast<int>(rows.size());
    t.columns = static_cast<long>(rows[0].size());
    for (auto const& r : rows) t.cells.insert(t.cells.end(), r.begin(), r.end());
    return t;
}

std::vector<int> row(CountTable& t, int r)
{
    return std::vector<int>(t.row(r), t.row(r) + t.columns);
}

TEST(PairTableStep, MovesAndRatiosFromScriptedDraws)
{
    struct Case {
        char const* what;
        std::vector<std::vector<int>> table;
        std::vector<double> draws;
        double ratio;
        long double log_ratio;
        std::vector<std::vector<int>> after;
    };
    // Columns are floor(u m); c2 is drawn again while it equals c1. The move
    // takes one from row0[c1] and row1[c2] and gives one to row0[c2] and
    // row1[c1].
    std::vector<Case> const cases = {
        // c1 0, c2 1: r = 2*1 / ((1+1)(0+1)) = 1, applied without a draw.
        {"ratio one", {{2, 1, 0}, {0, 1, 3}}, {0.1, 0.5}, 1.0, 0.0L, {{1, 2, 0}, {1, 0, 3}}},
        // c2 drawn again while it equals c1 (0.2 gives column 0 again).
        {"second column drawn again", {{2, 1, 0}, {0, 1, 3}}, {0.1, 0.2, 0.5}, 1.0, 0.0L, {{1, 2, 0}, {1, 0, 3}}},
        // c1 2, c2 0: row0[2] = 0 gives r = 0; a deviate is drawn, rejects.
        {"empty cell", {{2, 1, 0}, {0, 1, 3}}, {0.9, 0.1, 0.3}, 1.0, 0.0L, {{2, 1, 0}, {0, 1, 3}}},
        // r = 1*1 / (2*2) = 0.25: u = 0.2 accepts.
        {"accepted below one", {{1, 1}, {1, 1}}, {0.1, 0.6, 0.2}, 0.25, -std::log(4.0L), {{0, 2}, {2, 0}}},
        // u = 0.3 > 0.25 rejects.
        {"rejected below one", {{1, 1}, {1, 1}}, {0.1, 0.6, 0.3}, 1.0, 0.0L, {{1, 1}, {1, 1}}},
        // c1 1, c2 0: r = 3*2 / (1*1) = 6, applied.
        {"above one", {{0, 3}, {2, 0}}, {0.7, 0.2}, 6.0, std::log(6.0L), {{1, 2}, {1, 1}}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        CountTable t = table_of(c.table);
        tavi_test::ScriptedGenerator gen(c.draws);
        LnTable const ln(t.total() + 1);
        long double log_sum = 0.0L;
        long seed = 1;
        double const r = structure_tests::pair_table_step(t.row(0), t.row(1), t.columns, ln, log_sum, gen, seed);
        EXPECT_DOUBLE_EQ(r, c.ratio);
        EXPECT_NEAR(static_cast<double>(log_sum), static_cast<double>(c.log_ratio), 1e-15);
        EXPECT_EQ(gen.used(), c.draws.size());
        EXPECT_EQ(row(t, 0), c.after[0]);
        EXPECT_EQ(row(t, 1), c.after[1]);
    }
}

TEST(PairTableStep, CountsWhoseProductsExceed32Bits)
{
    // r = 50000 * 50000 / (1 * 1) = 2.5e9, beyond a 32-bit product.
    CountTable t = table_of({{50000, 0}, {0, 50000}});
    tavi_test::ScriptedGenerator gen({0.1, 0.9});
    LnTable const ln(t.total() + 1);
    long double log_sum = 0.0L;
    long seed = 1;
    EXPECT_DOUBLE_EQ(structure_tests::pair_table_step(t.row(0), t.row(1), 2, ln, log_sum, gen, seed), 2.5e9);
    EXPECT_NEAR(static_cast<double>(log_sum), 2.0 * std::log(50000.0), 1e-12);
    EXPECT_EQ(row(t, 0), (std::vector<int>{49999, 1}));
}

TEST(FullTableStep, DrawsRowColumnRowColumn)
{
    // Rows 3, columns 3: r1 = floor(0.5*3) = 1, c1 = 0, r2 drawn again
    // while it equals r1 (0.4 gives 1) then 2, c2 drawn again while it
    // equals c1 (0.2 gives 0) then 2. r = T[1][0] T[2][2] / ((T[1][2]+1)(T[2][0]+1))
    // = 4*3 / (1*2) = 6, applied.
    CountTable t = table_of({{1, 1, 1}, {4, 0, 0}, {1, 0, 3}});
    tavi_test::ScriptedGenerator gen({0.5, 0.1, 0.4, 0.9, 0.2, 0.8});
    LnTable const ln(t.total() + 1);
    long double log_sum = 0.0L;
    long seed = 1;
    EXPECT_DOUBLE_EQ(structure_tests::full_table_step(t, ln, log_sum, gen, seed), 6.0);
    EXPECT_EQ(gen.used(), 6u);
    EXPECT_EQ(row(t, 0), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(row(t, 1), (std::vector<int>{3, 0, 1}));
    EXPECT_EQ(row(t, 2), (std::vector<int>{2, 0, 2}));
    EXPECT_NEAR(static_cast<double>(log_sum), std::log(6.0), 1e-15);
}

TEST(BatchPlan, BatchesOfTheRequestedChainLength)
{
    struct Case {
        std::int64_t steps, batches, size;
    };
    for (Case c : {Case{1, 10, 2000}, Case{19999, 10, 2000}, Case{20000, 4, 5000}, Case{50000, 10, 5000},
                   Case{50001, 5, 10000}, Case{55000, 5, 10000}, Case{100000, 10, 10000}}) {
        structure_tests::BatchPlan const plan = structure_tests::batch_plan(c.steps);
        EXPECT_EQ(plan.batches, c.batches) << c.steps;
        EXPECT_EQ(plan.batch_size, c.size) << c.steps;
    }
}

TEST(BatchPlan, ChainStepsAreTheBatchesTimesTheirSize)
{
    // Worked out from the batch sizes: 10 x 2,000 below 20,000; 23,000 is
    // 4 batches of 5,000; 55,555 is 5 of 10,000; no step below 1.
    struct Case {
        std::int64_t asked, run;
    };
    for (Case c : {Case{-5, 0}, Case{0, 0}, Case{1, 20000}, Case{10000, 20000}, Case{23000, 20000},
                   Case{50000, 50000}, Case{55555, 50000}, Case{100000, 100000}})
        EXPECT_EQ(structure_tests::chain_steps(c.asked), c.run) << c.asked;
}

ChainResult run(CountTable const& t, ChainSettings const& s, long seed, long* progressed = nullptr)
{
    Ran3Generator gen;
    gen.seed(seed);
    return structure_tests::run_differentiation_chain(t, s, gen, [&](std::int64_t batch) {
        if (progressed) *progressed += batch;
    });
}

TEST(DifferentiationChain, ChainWithoutHitsOrWithOnlyHitsRunsToItsEnd)
{
    // Neither test stops early on the s.d. of 0 that batch shares all 0 or
    // all 1 give, whatever the precision asked (0, at which the test of all
    // samples used to stop on an s.d. of 0, or 0.01, at which both did).
    //
    // A row without copies: every candidate move has r = 0, so every step
    // keeps the observed table and counts as a hit (P 1, every step a hit).
    // 20/0 against 0/20: the observed table and its mirror are the least
    // probable of their margins (each 1 / C(40, 20) = 7.3e-12); the chain
    // leaves them at its first step and does not come back in 100,000
    // steps (no hit, P 0).
    struct Case {
        CountTable table;
        std::int64_t steps, hits;
    };
    for (Case const& c : {Case{table_of({{3, 4, 5}, {0, 0, 0}}), 1000, 20000},
                          Case{table_of({{20, 0}, {0, 20}}), 100000, 0}}) {
        for (double precision : {0.0, 0.01}) {
            for (ChainKind kind : {ChainKind::pair, ChainKind::all_samples}) {
                ChainSettings s;
                s.steps = c.steps;
                s.dememorisation = 100;
                s.precision = precision;
                s.kind = kind;
                long progressed = 0;
                ChainResult const r = run(c.table, s, -7, &progressed);
                std::int64_t const steps = std::max<std::int64_t>(c.steps, 20000);
                EXPECT_TRUE(r.made);
                EXPECT_EQ(r.steps, steps) << precision;
                EXPECT_EQ(progressed, steps);
                EXPECT_EQ(r.hits, c.hits);
                EXPECT_EQ(r.p, c.hits == 0 ? 0.0 : 1.0);
                EXPECT_EQ(r.sd, 0.0);
                EXPECT_FALSE(r.resolved());
            }
        }
    }
}

TEST(DifferentiationChain, ChainWithHitsStopsOnItsPrecision)
{
    // Counts 10/2/0 and 3/6/5 (Fisher's exact P 0.00432, see below): with
    // some hits and some misses, a precision of 0.01 is met by the batch
    // shares well before the 1,000,000 steps asked.
    CountTable const t = table_of({{10, 2, 0}, {3, 6, 5}});
    ChainSettings s;
    s.steps = 1000000;
    s.dememorisation = 1000;
    s.precision = 0.01;
    for (ChainKind kind : {ChainKind::pair, ChainKind::all_samples}) {
        s.kind = kind;
        ChainResult const r = run(t, s, -5);
        EXPECT_TRUE(r.resolved());
        // 1,000,000 steps run as 100 batches of 10,000, and the s.d. is
        // first weighed after the third batch: the earliest stop.
        EXPECT_EQ(r.steps, 30000);
        EXPECT_LT(r.sd, 0.01);
    }
}

TEST(DifferentiationChain, NoResultWithoutStepsOrWhenStopped)
{
    CountTable const t = table_of({{3, 4}, {4, 3}});
    ChainSettings s;
    s.steps = 0;
    EXPECT_FALSE(run(t, s, -3).made);
    int stop = 1;
    s.steps = 1000;
    s.stop_flag = &stop;
    EXPECT_FALSE(run(t, s, -3).made);

    // 1e15 steps (1e11 batches): the chain holds nothing per batch, runs
    // its first batch at once and stops on request.
    stop = 0;
    s.steps = 1000000000000000;
    Ran3Generator gen;
    gen.seed(-3);
    std::int64_t progressed = 0;
    ChainResult const stopped = structure_tests::run_differentiation_chain(t, s, gen, [&](std::int64_t batch) {
        progressed += batch;
        stop = 1;
    });
    EXPECT_FALSE(stopped.made);
    EXPECT_EQ(progressed, 10000);
}

// Probability of a two-row table with the given margins under the
// hypergeometric law, from log-factorials.
double table_log_probability(std::vector<int> const& r0, std::vector<int> const& r1)
{
    auto lf = [](int n) { return std::lgamma(n + 1.0); };
    int n0 = 0, n1 = 0;
    double lp = 0.0;
    for (std::size_t c = 0; c < r0.size(); ++c) {
        n0 += r0[c];
        n1 += r1[c];
        lp += lf(r0[c] + r1[c]) - lf(r0[c]) - lf(r1[c]);
    }
    return lp + lf(n0) + lf(n1) - lf(n0 + n1);
}

// Fisher's exact test of a 2 x 3 table by enumerating every table with its
// margins: the summed probability of the tables not more probable than the
// observed one.
double fisher_2x3(std::vector<int> const& r0, std::vector<int> const& r1)
{
    int const n0 = r0[0] + r0[1] + r0[2];
    int const col[3] = {r0[0] + r1[0], r0[1] + r1[1], r0[2] + r1[2]};
    double const observed = table_log_probability(r0, r1);
    double p = 0.0;
    for (int a = 0; a <= col[0]; ++a)
        for (int b = 0; b <= col[1]; ++b) {
            int const c = n0 - a - b;
            if (c < 0 || c > col[2]) continue;
            std::vector<int> const t0{a, b, c};
            std::vector<int> const t1{col[0] - a, col[1] - b, col[2] - c};
            double const lp = table_log_probability(t0, t1);
            if (lp <= observed + 1e-7) p += std::exp(lp);
        }
    return p;
}

TEST(DifferentiationChain, PValueAgreesWithFishersExactTest)
{
    // Counts 10/2/0 and 3/6/5: Fisher's exact P 0.00432 (enumeration above).
    CountTable const t = table_of({{10, 2, 0}, {3, 6, 5}});
    double const fisher = fisher_2x3({10, 2, 0}, {3, 6, 5});
    EXPECT_NEAR(fisher, 0.00432, 5e-6);
    ChainSettings s;
    s.steps = 100000;
    s.dememorisation = 10000;
    for (ChainKind kind : {ChainKind::pair, ChainKind::all_samples}) {
        s.kind = kind;
        ChainResult const r = run(t, s, -12345);
        ASSERT_TRUE(r.made);
        EXPECT_EQ(r.steps, 100000);
        // The Monte-Carlo error: four of its s.d. (the s.d. itself is an
        // estimate from ten batches, hence the added margin).
        EXPECT_NEAR(r.p, fisher, 4.0 * r.sd + 0.002);
    }
}

TEST(DifferentiationChain, IndependentTableIsNotSignificant)
{
    // Proportional rows: the observed table is the most probable one, so
    // nearly every visited table is not more probable; P is close to 1.
    // Fisher's P for this table by enumeration is 1 within rounding.
    CountTable const t = table_of({{4, 4, 4}, {4, 4, 4}});
    EXPECT_NEAR(fisher_2x3({4, 4, 4}, {4, 4, 4}), 1.0, 1e-9);
    ChainSettings s;
    s.steps = 20000;
    s.dememorisation = 1000;
    ChainResult const r = run(t, s, -99);
    EXPECT_NEAR(r.p, 1.0, 4.0 * r.sd + 0.01);
}

TEST(DifferentiationChain, SparseTableRunsToItsEndUntilItsFirstHit)
{
    // Haplotype counts of the Adh sequences of three Drosophila species
    // (McDonald and Kreitman 1991), no haplotype shared: P about 0.0008
    // (0.000803 from 1,000,000 random permutations of the 27 gene copies
    // over the samples, python3 with the hit rule prod(n_ij!) >= observed;
    // R's fisher.test(simulate.p.value = TRUE, B = 1e6) gives 0.00076).
    // The chain mixes slowly on such a table, and a chain that has not yet
    // visited a table as improbable as the observed one must not stop on
    // the s.d. of 0 of its batches: each of ten chains runs its 100,000
    // steps, and few of them end with no hit at all (about one in twelve;
    // at most three of ten here, with seeds fixed).
    std::vector<int> simulans(20, 0), yakuba(20, 0), melanogaster(20, 0);
    for (int c = 0; c < 4; ++c) simulans[c] = 1;
    for (int c = 4; c < 13; ++c) yakuba[c] = c == 4 ? 4 : 1;
    int const mel[7] = {1, 2, 4, 1, 1, 1, 1};
    for (int c = 13; c < 20; ++c) melanogaster[c] = mel[c - 13];
    CountTable const t = table_of({simulans, yakuba, melanogaster});
    ChainSettings s;
    s.kind = ChainKind::all_samples;
    s.steps = 100000;
    s.dememorisation = 10000;
    int without_hit = 0;
    std::int64_t hits = 0;
    for (long seed = -1; seed >= -10; --seed) {
        ChainResult const r = run(t, s, seed);
        EXPECT_EQ(r.steps, 100000) << seed;
        if (r.hits == 0) ++without_hit;
        hits += r.hits;
    }
    EXPECT_LE(without_hit, 3);
    // The pooled share of the ten chains: single chains range from 0.0002
    // to 0.004 on this table, so only its order of magnitude is checked.
    double const pooled = static_cast<double>(hits) / 1e6;
    EXPECT_GT(pooled, 0.0002);
    EXPECT_LT(pooled, 0.003);
}

}  // namespace
