// Coalescent genealogies: builds driven by scripted draws (times and
// topology worked out by hand), coalescent expectations over many seeded
// builds, sudden changes of size, and the node array's lifecycle.
#include "simulation/genealogy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/scripted_generator.h"

namespace {

using tavi_test::ScriptedGenerator;

TEST(TNodeTest, SiteRatesStartWithNoSites)
{
    GammaRates const& rates = TNode::mut_rates;
    EXPECT_TRUE(rates.rates.empty());
    EXPECT_EQ(rates.shape, 0.0);
    EXPECT_EQ(rates.fixed_rate, 1.0);
    EXPECT_EQ(rates.fixed_count, 1);
    EXPECT_EQ(rates.site_count, 0);
}

TEST(TNodeTest, ConstructionNumbersNodesFromTheSharedCounter)
{
    TNode::node_count = 0;
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(4), 1);
    EXPECT_EQ(TNode::node_count, 7);   // 2n - 1 nodes
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(tree.nodes[i].node_id, i + 1);
        EXPECT_TRUE(tree.nodes[i].distinct);
        EXPECT_EQ(tree.nodes[i].copies, 1);
        EXPECT_EQ(tree.nodes[i].seq, nullptr);
    }
}

TEST(TTreeTest, AllocationOfNoTipsOrANegativeCount)
{
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(5), 1);
    EXPECT_EQ(tree.allocate_tree(0), 1);
    EXPECT_EQ(tree.num_tips, 0);
    EXPECT_EQ(tree.nodes, nullptr);
    EXPECT_EQ(tree.root(), nullptr);
    EXPECT_EQ(tree.build_tree(), 1);
    EXPECT_TRUE(tree.verify());
    EXPECT_EQ(tree.allocate_tree(-3), 0);
    EXPECT_EQ(tree.nodes, nullptr);
}

TEST(TTreeTest, OneTipIsTheWholeGenealogy)
{
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(1), 1);
    ScriptedGenerator none{};
    EXPECT_EQ(tree.build_tree(none), 1);
    EXPECT_EQ(none.used(), 0u);
    EXPECT_EQ(tree.root(), &tree.nodes[0]);
    EXPECT_EQ(tree.root()->time, 0.0);
    EXPECT_TRUE(tree.verify());
}

TEST(TTreeTest, TwoTipsCoalesceOnceAtMinusLogOfOneMinusU)
{
    // Time: -2 ln(1 - 0.5) / (2 * 1) = ln 2. Topology: floor(0.7 * 2) = 1
    // takes tip 1 as the left descendant, then floor(0.2 * 1) = 0 tip 0.
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(2), 1);
    ScriptedGenerator gen{0.5, 0.7, 0.2};
    tree.build_tree(gen);
    EXPECT_EQ(gen.used(), 3u);
    TNode* root = tree.root();
    EXPECT_EQ(root, &tree.nodes[2]);
    EXPECT_NEAR(root->time, std::log(2.0), 1e-12);
    EXPECT_EQ(root->left, &tree.nodes[1]);
    EXPECT_EQ(root->right, &tree.nodes[0]);
    EXPECT_TRUE(tree.verify());
}

// Three tips under the draws 0.5, 0.5 (times) and 0.9, 0.1, 0.6, 0.0
// (topology). Times: node 3 at -2 ln 0.5 / 6 = ln2/3, node 4 at
// ln2/3 + ln2. Slots [t0 t1 t2]: floor(2.7) = 2 takes t2 (left of node 3),
// floor(0.2) = 0 takes t0 (right), slots become [n3 t1]; floor(1.2) = 1
// takes t1 (left of node 4), floor(0) = 0 takes n3 (right).
void build_three_tips(TTree& tree)
{
    ASSERT_EQ(tree.allocate_tree(3), 1);
    ScriptedGenerator gen{0.5, 0.5, 0.9, 0.1, 0.6, 0.0};
    tree.build_tree(gen);
    ASSERT_EQ(gen.used(), 6u);
}

TEST(TTreeTest, ThreeTipsFollowTheScriptedDraws)
{
    TTree tree;
    build_three_tips(tree);
    double const ln2 = std::log(2.0);
    EXPECT_NEAR(tree.nodes[3].time, ln2 / 3.0, 1e-12);
    EXPECT_NEAR(tree.nodes[4].time, ln2 / 3.0 + ln2, 1e-12);
    EXPECT_EQ(tree.nodes[3].left, &tree.nodes[2]);
    EXPECT_EQ(tree.nodes[3].right, &tree.nodes[0]);
    EXPECT_EQ(tree.nodes[4].left, &tree.nodes[1]);
    EXPECT_EQ(tree.nodes[4].right, &tree.nodes[3]);
    EXPECT_TRUE(tree.verify());

    EXPECT_EQ(tree.root()->count_desc(), 3);
    EXPECT_EQ(tree.nodes[4].left_desc, 1);
    EXPECT_EQ(tree.nodes[4].right_desc, 2);
    EXPECT_EQ(tree.nodes[3].num_desc, 2);
    EXPECT_EQ(tree.nodes[0].num_desc, 0);   // tips keep their count
}

TEST(TTreeTest, RebuildsOnOneAllocationLeaveNoStaleLinks)
{
    global_ran3().seed(-11);
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(25), 1);
    TNode* const first_nodes = tree.nodes.get();
    for (int rep = 0; rep < 200; ++rep) {
        tree.build_tree();
        ASSERT_TRUE(tree.verify()) << "replicate " << rep;
        ASSERT_EQ(tree.root()->count_desc(), 25);
    }
    EXPECT_EQ(tree.nodes.get(), first_nodes);   // the node array is reused
}

TEST(TTreeTest, BottleneckAndScalingMoveOnlyTheRightNodes)
{
    TTree tree;
    build_three_tips(tree);
    double const t3 = tree.nodes[3].time;   // 0.231
    double const t4 = tree.nodes[4].time;   // 0.924

    tree.bottleneck(5.0, 10.0);   // beyond the root: nothing moves
    EXPECT_EQ(tree.nodes[4].time, t4);
    tree.bottleneck(0.1, 1.0);   // factor 1: nothing moves
    EXPECT_DOUBLE_EQ(tree.nodes[3].time, t3);
    EXPECT_DOUBLE_EQ(tree.nodes[4].time, t4);

    tree.bottleneck(0.5, 3.0);   // only the root is older than 0.5
    EXPECT_EQ(tree.nodes[3].time, t3);
    EXPECT_DOUBLE_EQ(tree.nodes[4].time, (t4 - 0.5) * 3.0 + 0.5);
    EXPECT_TRUE(tree.verify());

    double const moved = tree.nodes[4].time;
    tree.scale_to_num_generations(int64_t{1000});
    EXPECT_DOUBLE_EQ(tree.nodes[3].time, t3 * 1000.0);
    EXPECT_DOUBLE_EQ(tree.nodes[4].time, moved * 1000.0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(tree.nodes[i].time, 0.0);
}

// Mean and standard error of a list of values.
struct MeanSe {
    double mean = 0.0;
    double se = 0.0;
};

MeanSe mean_se(std::vector<double> const& v)
{
    double sum = 0.0, sum2 = 0.0;
    for (double x : v) {
        sum += x;
        sum2 += x * x;
    }
    double const n = static_cast<double>(v.size());
    MeanSe r;
    r.mean = sum / n;
    r.se = std::sqrt((sum2 / n - r.mean * r.mean) / (n - 1.0));
    return r;
}

double total_length(TTree const& tree)
{
    double length = 0.0;
    for (int i = 0; i < 2 * tree.num_tips - 2; ++i) length += tree.nodes[i].ancestor->time - tree.nodes[i].time;
    return length;
}

TEST(TTreeTest, MeanHeightAndLengthMatchTheCoalescent)
{
    // Coalescent units (a pair coalesces after a mean time of 1):
    // E[T_MRCA] = 2 (1 - 1/n), E[L] = 2 sum_{i<n} 1/i. Tolerance: 4 standard
    // errors of the replicate means.
    int const n = 10;
    double harmonic = 0.0;
    for (int i = 1; i < n; ++i) harmonic += 1.0 / i;
    global_ran3().seed(-2024);
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(n), 1);
    std::vector<double> heights, lengths;
    for (int rep = 0; rep < 20000; ++rep) {
        tree.build_tree();
        heights.push_back(tree.root()->time);
        lengths.push_back(total_length(tree));
    }
    MeanSe const h = mean_se(heights), l = mean_se(lengths);
    EXPECT_NEAR(h.mean, 2.0 * (1.0 - 1.0 / n), 4.0 * h.se);
    EXPECT_NEAR(l.mean, 2.0 * harmonic, 4.0 * l.se);
}

TEST(TTreeTest, SuddenChangeOfSizeScalesTheOldPart)
{
    // Two tips, T = 0.5: a pair time t ~ Exp(1) becomes (t - T) f + T beyond
    // T, so E = 1 - e^-T + f e^-T (f = 3: 2.21306; f = 0.2: 0.51478).
    // Tolerance: 4 standard errors.
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(2), 1);
    global_ran3().seed(-77);
    for (double f : {3.0, 0.2}) {
        std::vector<double> heights;
        for (int rep = 0; rep < 20000; ++rep) {
            tree.build_tree();
            tree.bottleneck(0.5, f);
            heights.push_back(tree.root()->time);
        }
        MeanSe const h = mean_se(heights);
        EXPECT_NEAR(h.mean, 1.0 - std::exp(-0.5) + f * std::exp(-0.5), 4.0 * h.se) << "factor " << f;
    }
}

}  // namespace
