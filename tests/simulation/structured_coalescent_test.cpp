// Structured coalescent: the placement of samples into demes (scripted
// draws), the mean coalescence times of pairs of gene copies under the finite
// and hierarchical island models against their Markov-chain expectations,
// the refusals of the builds, and the range expansion (scripted draws and its
// expected pairwise coalescence time).
#include "simulation/genealogy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "foundation/errors.h"
#include "foundation/scripted_generator.h"
#include "project/population.h"
#include "project/samples.h"
#include "project/structure.h"

namespace {

using tavi_test::ScriptedGenerator;

// A collection of samples of the given sizes in gene copies.
void fill_samples(Samples& samples, std::vector<int> const& sizes)
{
    for (int s : sizes) {
        auto* p = new Population;
        p->sampleSize = s;
        samples.Populations.Add(p);
    }
}

// A structure over the samples: groups[i] lists the sample numbers of group i.
void fill_structure(Structure& structure, Samples& samples, std::vector<std::vector<int>> const& groups)
{
    structure.NbGroups = static_cast<int>(groups.size());
    structure.make_groups(structure.NbGroups);
    for (std::size_t i = 0; i < groups.size(); ++i)
        for (int k : groups[i]) {
            structure.Groups[i]->Add(samples.Populations.items()[k]);
            ++structure.GroupSizes[i];
            ++structure.NbPopulations;
        }
}

// Time of the most recent common ancestor of tips a and b.
double mrca_time(TTree const& tree, int a, int b)
{
    std::set<TNode const*> above_a;
    for (TNode const* x = &tree.nodes[a]; x; x = x->ancestor) above_a.insert(x);
    for (TNode const* x = &tree.nodes[b]; x; x = x->ancestor)
        if (above_a.count(x)) return x->time;
    return -1.0;
}

// Mean and standard error of a list of values.
struct MeanSe {
    double mean = 0.0;
    double se = 0.0;
};

MeanSe mean_se(std::vector<double> const& x)
{
    double s = 0.0;
    double ss = 0.0;
    for (double v : x) {
        s += v;
        ss += v * v;
    }
    double const n = static_cast<double>(x.size());
    double const mean = s / n;
    return {mean, std::sqrt((ss / n - mean * mean) / (n - 1.0))};
}

// The deme bookkeeping agrees with itself: the occupied demes are distinct
// and hold every lineage, and the coalescence weights add up.
void expect_demes_consistent(TTree const& tree)
{
    std::set<int> seen;
    int lineages = 0;
    double weights = 0.0;
    for (int i = 0; i < tree.num_occupied; ++i) {
        int const deme = tree.occupied[i];
        EXPECT_TRUE(seen.insert(deme).second) << "deme " << deme << " listed twice";
        EXPECT_GT(tree.deme_lineages[deme], 0);
        lineages += tree.deme_lineages[deme];
    }
    for (std::size_t d = 0; d < tree.coal_weight.size(); ++d) weights += tree.coal_weight[d];
    EXPECT_EQ(lineages, tree.num_lineages);
    EXPECT_NEAR(weights, tree.total_coal, 1e-9);
}

TEST(StructuredCoalescentTest, SamplesTakeDistinctDemesAndGrowTheDemeCount)
{
    // Three samples, two demes asked for: the tree gets 3 + 20 = 23 demes.
    // With draws of 0 every sample takes position 0 of the free list, which
    // is then refilled from its end: demes 0, then 22, then 21.
    Samples samples;
    fill_samples(samples, {2, 1, 3});
    TTree tree;
    tree.num_demes = 2;
    tree.deme_size = 1000;
    ScriptedGenerator draws{0.0, 0.0, 0.0};
    ASSERT_TRUE(tree.createInitialNodes(samples, draws));
    EXPECT_EQ(tree.num_demes, 23);
    EXPECT_EQ(tree.num_tips, 6);
    EXPECT_EQ(tree.num_occupied, 3);
    EXPECT_EQ(tree.occupied[0], 0);
    EXPECT_EQ(tree.occupied[1], 22);
    EXPECT_EQ(tree.occupied[2], 21);
    EXPECT_EQ(tree.deme_lineages[0], 2);
    EXPECT_EQ(tree.deme_lineages[22], 1);
    EXPECT_EQ(tree.deme_lineages[21], 3);
    // Tips are consumed in sample order.
    EXPECT_EQ(tree.deme_lists[0][1], &tree.nodes[1]);
    EXPECT_EQ(tree.deme_lists[22][0], &tree.nodes[2]);
    EXPECT_EQ(tree.deme_lists[21][2], &tree.nodes[5]);
    EXPECT_DOUBLE_EQ(tree.total_coal, 1.0 + 0.0 + 3.0);
    expect_demes_consistent(tree);
}

TEST(StructuredCoalescentTest, MigrantsNeverStayAndEmptiedDemesLeaveTheList)
{
    // Two samples of one copy in demes 0 and 2 of three. The migrant is
    // lineage 0 (deme 0); the first destination drawn is deme 0 again and is
    // refused, the second is deme 2.
    Samples samples;
    fill_samples(samples, {1, 1});
    TTree tree;
    tree.num_demes = 3;
    tree.deme_size = 1000;
    ScriptedGenerator place{0.0, 0.0};   // demes 0, then 2 (the end of the free list)
    ASSERT_TRUE(tree.createInitialNodes(samples, place));
    ASSERT_EQ(tree.occupied[1], 2);
    ScriptedGenerator move{0.1, 0.1, 0.9};   // lineage 0; deme 0 refused; deme 2
    tree.sendMigrant(move);
    EXPECT_EQ(move.used(), 3u);
    EXPECT_EQ(tree.num_occupied, 1);
    EXPECT_EQ(tree.occupied[0], 2);
    EXPECT_EQ(tree.deme_lineages[0], 0);
    EXPECT_EQ(tree.deme_lineages[2], 2);
    EXPECT_DOUBLE_EQ(tree.total_coal, 1.0);
    expect_demes_consistent(tree);

    // The deme that was left comes back when a migrant arrives.
    ScriptedGenerator back{0.0, 0.1};   // lineage 0 of deme 2 to deme 0
    tree.sendMigrant(back);
    EXPECT_EQ(tree.num_occupied, 2);
    EXPECT_EQ(tree.deme_lineages[0], 1);
    EXPECT_DOUBLE_EQ(tree.total_coal, 0.0);
    expect_demes_consistent(tree);
}

TEST(StructuredCoalescentTest, FiniteIslandModelMatchesItsPairwiseExpectations)
{
    // Two lineages in one of D demes coalesce after a mean of D (units of N
    // generations); from two demes after D / (1 - F), since the migration
    // rate is chosen so that F = (T_between - T_within) / T_between. From the
    // two-state chain: T_S = 1/(1+2M) + 2M/(1+2M) T_D, T_D = (D-1)/(2M) + T_S
    // with M = m N, which gives T_S = D and T_D = D + (D-1)/(2M).
    int const D = 5;
    double const F = 0.2;
    Samples samples;
    fill_samples(samples, {2, 1});
    TTree tree;
    global_ran3().seed(-4711);
    std::vector<double> within;
    std::vector<double> between;
    for (int rep = 0; rep < 3000; ++rep) {
        ASSERT_TRUE(tree.build_tree_struct_pop(samples, 0.0, F, D));
        ASSERT_TRUE(tree.verify());
        if (rep == 0) expect_demes_consistent(tree);
        within.push_back(mrca_time(tree, 0, 1));
        between.push_back(mrca_time(tree, 0, 2));
        tree.cleanDemes();
    }
    double const M = (1.0 / F - 1.0) * (D - 1.0) / (2.0 * D);
    EXPECT_DOUBLE_EQ(tree.mig_rate * 1000, M);   // 0.0016 per generation: (4 * 4) / (5 * 2 * 1000)
    MeanSe const w = mean_se(within);
    MeanSe const b = mean_se(between);
    // Fixed seed; 4 standard errors of the Monte-Carlo mean.
    EXPECT_NEAR(w.mean, D, 4 * w.se);
    EXPECT_NEAR(b.mean, D + (D - 1.0) / (2.0 * M), 4 * b.se);
    EXPECT_NEAR(D / (1.0 - F), D + (D - 1.0) / (2.0 * M), 1e-12);
}

TEST(StructuredCoalescentTest, HierarchicalIslandModelMatchesItsPairwiseExpectations)
{
    // FST 0.3, FCT 0.1 over 3 groups of 4 demes of N = 1000:
    // FSC = 1 - 0.7/0.9 = 2/9; m1 = (9/2 - 1) * 3 / (2 * 4 * 1000) = 0.0013125;
    // m2 = (2/9) * 0.9 * 2 * m1 / (0.1 * 3 * 3) = 0.000583333...
    double const m1 = 0.0013125;
    double const m2 = 0.0013125 * 0.4 / 0.9;
    int const d = 4;
    int const g = 3;
    // Pairs in one deme (S), two demes of one group (W), two groups (B),
    // with per-lineage rates a = m1 N, b = m2 N in units of N generations:
    //   (1 + 2a + 2b) T_S = 1 + 2a T_W + 2b T_B
    //   (2a/(d-1) + 2b) T_W = 1 + 2a/(d-1) T_S + 2b T_B
    //   (2b/(g-1)) T_B = 1 + 2b/(g-1) (T_S/d + (d-1)/d T_W)
    double const a = m1 * 1000;
    double const b = m2 * 1000;
    double A[3][4] = {{1 + 2 * a + 2 * b, -2 * a, -2 * b, 1},
                      {-2 * a / (d - 1), 2 * a / (d - 1) + 2 * b, -2 * b, 1},
                      {-2 * b / (g - 1) / d, -2 * b / (g - 1) * (d - 1) / d, 2 * b / (g - 1), 1}};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) {
            if (r == c) continue;
            double const f = A[r][c] / A[c][c];
            for (int k = 0; k < 4; ++k) A[r][k] -= f * A[c][k];
        }
    double const T_S = A[0][3] / A[0][0];
    double const T_W = A[1][3] / A[1][1];
    double const T_B = A[2][3] / A[2][2];

    Samples samples;
    fill_samples(samples, {2, 1, 1});
    Structure structure;
    fill_structure(structure, samples, {{0, 1}, {2}});
    TTree tree;
    global_ran3().seed(-2024);
    std::vector<double> same_deme;
    std::vector<double> same_group;
    std::vector<double> other_group;
    for (int rep = 0; rep < 2000; ++rep) {
        ASSERT_EQ(tree.build_tree_struct_pop(samples, structure, 0.0, 0.3, 0.1, d, g), 1);
        ASSERT_TRUE(tree.verify());
        if (rep == 0) {
            EXPECT_NEAR(tree.mig_rate, m1 + m2, 1e-15);
            EXPECT_EQ(tree.num_demes, 12);
            expect_demes_consistent(tree);
        }
        same_deme.push_back(mrca_time(tree, 0, 1));
        same_group.push_back(mrca_time(tree, 0, 2));
        other_group.push_back(mrca_time(tree, 0, 3));
        tree.cleanDemes();
    }
    MeanSe const s = mean_se(same_deme);
    MeanSe const w = mean_se(same_group);
    MeanSe const o = mean_se(other_group);
    // Fixed seed; 4 standard errors of the Monte-Carlo mean.
    EXPECT_NEAR(s.mean, T_S, 4 * s.se);
    EXPECT_NEAR(w.mean, T_W, 4 * w.se);
    EXPECT_NEAR(o.mean, T_B, 4 * o.se);
}

TEST(StructuredCoalescentTest, HierarchicalBuildRefusesRatesOutsideTheUnitInterval)
{
    struct Case {
        char const* what;
        double FST, FCT;
        int d, g;
    };
    Case const cases[] = {
        {"FCT = 1", 0.3, 1.0, 4, 3},   {"FCT = 0", 0.3, 0.0, 4, 3},
        {"FSC = 0", 0.1, 0.1, 4, 3},   {"FSC < 0", 0.05, 0.1, 4, 3},
        {"one deme per group", 0.3, 0.1, 1, 3},
        {"FST not a number", std::nan(""), 0.1, 4, 3},
    };
    Samples samples;
    fill_samples(samples, {2, 1});
    Structure structure;
    fill_structure(structure, samples, {{0}, {1}});
    for (Case const& c : cases) {
        TTree tree;
        EXPECT_EQ(tree.build_tree_struct_pop(samples, structure, 0.0, c.FST, c.FCT, c.d, c.g), 0) << c.what;
        tree.cleanDemes();
    }
    // Structures that do not fit: two populations in a group of one deme,
    // more structure groups than simulated groups.
    Structure crowded;
    fill_structure(crowded, samples, {{0, 1}});
    TTree tree;
    EXPECT_EQ(tree.build_tree_struct_pop(samples, crowded, 0.0, 0.3, 0.1, 1, 3), 0);
    EXPECT_EQ(tree.build_tree_struct_pop(samples, structure, 0.0, 0.3, 0.1, 4, 1), 0);
}

TEST(StructuredCoalescentTest, FiniteBuildRefusesWhatCannotFormAGenealogy)
{
    std::ostringstream log;
    std::ostream* const saved = _AOS_;
    _AOS_ = &log;
    Samples samples;
    fill_samples(samples, {2, 2});
    TTree tree;
    // F = 0 (no limit to migration), F outside ]0, 1] (a negative rate) and
    // F = 1 with two samples (no migration, so separate demes never meet).
    for (double F : {0.0, -0.1, 1.5, 1.0}) {
        log.str("");
        EXPECT_FALSE(tree.build_tree_struct_pop(samples, 0.0, F, 10)) << F;
        EXPECT_EQ(log.str(), "\tTTree::build_tree_struct_pop(): unable to build Tree\n") << F;
        tree.cleanDemes();
    }
    _AOS_ = saved;

    // One sample in one deme: no migration, the standard coalescent within it.
    Samples one;
    fill_samples(one, {6});
    TTree single;
    global_ran3().seed(-99);
    for (int rep = 0; rep < 20; ++rep) {
        ASSERT_TRUE(single.build_tree_struct_pop(one, 0.0, 0.5, 1));
        EXPECT_EQ(single.mig_rate, 0.0);
        EXPECT_TRUE(single.verify());
        single.cleanDemes();
    }
}

TEST(RangeExpansionTest, ScriptedBuildWhereEveryLineageEmigrates)
{
    // n = 2, T = 1, M = 1. Before T: candidate time ln 2 / 3 (rate
    // (M + 1/2) * 2 = 3); 0.1 < 2M / (1 + 2M) = 2/3, so slot 1 (draw 0.75)
    // emigrates. The last active lineage: rate M = 1, candidate
    // ln 2 / 3 + ln 2 < 1; it emigrates for sure (2M / 2M). No active lineage
    // is left: t = T and both come back (tip 1, then tip 0). After T they
    // coalesce at 1 + ln 2: left is slot 0 (tip 1), right slot 0 (tip 0).
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(2), 1);
    ScriptedGenerator draws{0.5, 0.1, 0.75, 0.5, 0.9, 0.3, 0.5, 0.2, 0.6};
    EXPECT_EQ(tree.build_tree_range_exp(1.0, 1.0, draws), 1);
    EXPECT_EQ(draws.used(), 9u);
    EXPECT_DOUBLE_EQ(tree.nodes[2].time, 1.0 + std::log(2.0));
    EXPECT_EQ(tree.nodes[2].left, &tree.nodes[1]);
    EXPECT_EQ(tree.nodes[2].right, &tree.nodes[0]);
    EXPECT_TRUE(tree.verify());
}

TEST(RangeExpansionTest, PairwiseCoalescenceTimeMatchesTheModel)
{
    // Two lineages before T coalesce at rate 1 and emigrate at rate 2M, so
    // with c = 1 + 2M: E[T2] = integral_0^T t e^(-ct) dt + P(no coalescence
    // before T) (T + 1), P(no coalescence) = 1 - (1 - e^(-cT)) / c. With
    // M = 0 it is the standard 1 whatever T; T = 0 likewise.
    struct Case {
        double T, M;
    };
    for (Case c : {Case{1.0, 1.0}, Case{0.5, 0.0}, Case{0.0, 2.0}, Case{2.0, 0.25}}) {
        double const k = 1.0 + 2.0 * c.M;
        double const before = (1.0 - std::exp(-k * c.T) * (1.0 + k * c.T)) / (k * k);
        double const expected = before + (1.0 - (1.0 - std::exp(-k * c.T)) / k) * (c.T + 1.0);
        TTree tree;
        ASSERT_EQ(tree.allocate_tree(2), 1);
        global_ran3().seed(-31);
        std::vector<double> times;
        for (int rep = 0; rep < 4000; ++rep) {
            tree.build_tree_range_exp(c.T, c.M);
            times.push_back(tree.nodes[2].time);
        }
        MeanSe const m = mean_se(times);
        // Fixed seed; 4 standard errors of the Monte-Carlo mean.
        EXPECT_NEAR(m.mean, expected, 4 * m.se) << "T " << c.T << " M " << c.M;
    }

    // More tips and no emigration: the standard coalescent's tree height
    // 2 (1 - 1/n), and every build a complete genealogy.
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(5), 1);
    global_ran3().seed(-8);
    std::vector<double> heights;
    for (int rep = 0; rep < 4000; ++rep) {
        tree.build_tree_range_exp(0.7, 0.0);
        ASSERT_TRUE(tree.verify());
        heights.push_back(tree.root()->time);
    }
    MeanSe const h = mean_se(heights);
    EXPECT_NEAR(h.mean, 2.0 * (1.0 - 1.0 / 5), 4 * h.se);
}

}  // namespace
