// Mutations on coalescent genealogies: Poisson placement under the four
// models (checked node by node against the ancestor's sequence), the
// expected number of segregating sites, the site rules, single mutations
// placed by branch length, and the grouping of tips into haplotypes.
#include "simulation/genealogy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

#include "foundation/scripted_generator.h"

namespace {

using tavi_test::ScriptedGenerator;

// Zeroes the shared counters for a genealogy of num_sites sites, as the
// simulation drivers do.
void reset_counters(int num_sites)
{
    TNode::_tot_mut = 0;
    TNode::hits.Reallocate(num_sites);
    TNode::hits.set_count(num_sites);
}

Mut_Type model_of(Mut_Type::Model m)
{
    Mut_Type t;
    t.model = m;
    return t;
}

// Mutates a freshly built genealogy at rate r per unit of branch length;
// returns the number of mutations placed.
int64_t mutate(TTree& tree, double r, int sites, Mut_Type::Model m, double shape = 0.0, double ts = 1.0 / 3.0)
{
    reset_counters(sites);
    long state = 1;
    return tree.root()->add_mutations(r, state, 0, sites, model_of(m), shape, ts);
}

int segregating_sites(TTree const& tree)
{
    int s = 0;
    myVectInt const& first = *tree.nodes[0].seq;
    for (int site = 0; site < first.size; ++site)
        for (int t = 1; t < tree.num_tips; ++t)
            if ((*tree.nodes[t].seq)[site] != first[site]) {
                ++s;
                break;
            }
    return s;
}

struct ModelCase {
    Mut_Type::Model model;
    char const* name;
};

void PrintTo(ModelCase const& c, std::ostream* os)
{
    *os << c.name;
}

class MutationModelTest : public ::testing::TestWithParam<ModelCase> {};

TEST_P(MutationModelTest, SegregatingSitesMatchTheCoalescentExpectation)
{
    // n = 10, r = theta / 2 = 1, 500 sites: E[S] = theta a1 = 2 * 2.828968
    // = 5.657937. Fewer mutations than sites, so each mutation takes a site
    // of its own and S equals the number of mutations. Tolerance: 4
    // standard errors of the mean over 3000 genealogies.
    int const n = 10, sites = 500;
    double a1 = 0.0;
    for (int i = 1; i < n; ++i) a1 += 1.0 / i;
    global_ran3().seed(-5);
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(n), 1);
    std::vector<double> s_values;
    for (int rep = 0; rep < 3000; ++rep) {
        TNode::node_count = 0;
        tree.build_tree();
        int64_t const placed = mutate(tree, 1.0, sites, GetParam().model);
        int const s = segregating_sites(tree);
        ASSERT_EQ(s, placed) << GetParam().name;
        ASSERT_EQ(TNode::_tot_mut, placed);
        s_values.push_back(s);
    }
    double sum = 0.0, sum2 = 0.0;
    for (double s : s_values) {
        sum += s;
        sum2 += s * s;
    }
    double const mean = sum / s_values.size();
    double const se = std::sqrt((sum2 / s_values.size() - mean * mean) / (s_values.size() - 1));
    EXPECT_NEAR(mean, 2.0 * a1, 4.0 * se) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(AllModels, MutationModelTest,
                         ::testing::Values(ModelCase{Mut_Type::STEPWISE, "stepwise"},
                                           ModelCase{Mut_Type::BINARY, "two-state"},
                                           ModelCase{Mut_Type::DNA, "DNA"},
                                           ModelCase{Mut_Type::NEW_STATE, "new state"}),
                         [](auto const& info) { return std::to_string(static_cast<int>(info.param.model)); });

// Walks every non-root node and checks its states against its ancestor's.
template <class Check>
void for_each_branch(TTree const& tree, Check check)
{
    for (int i = 0; i < 2 * tree.num_tips - 2; ++i) {
        TNode const& node = tree.nodes[i];
        ASSERT_NE(node.seq, nullptr);
        check(node, *node.ancestor);
    }
}

TEST(MutationTest, EachModelChangesStatesAsItSays)
{
    global_ran3().seed(-9);
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(12), 1);
    for (int rep = 0; rep < 50; ++rep) {
        tree.build_tree();
        // Two-state: a branch flips exactly the sites it hits (one hit each).
        mutate(tree, 2.0, 400, Mut_Type::BINARY);
        for_each_branch(tree, [](TNode const& node, TNode const& up) {
            int changed = 0;
            for (int s = 0; s < 400; ++s) {
                ASSERT_TRUE((*node.seq)[s] == 0 || (*node.seq)[s] == 1);
                changed += (*node.seq)[s] != (*up.seq)[s];
            }
            EXPECT_EQ(changed, node.num_mut);
        });
        // DNA, transition probability 1: only 0<->1 and 2<->3.
        mutate(tree, 2.0, 400, Mut_Type::DNA, 0.0, 1.0);
        for_each_branch(tree, [](TNode const& node, TNode const& up) {
            for (int s = 0; s < 400; ++s) {
                int const a = (*node.seq)[s], b = (*up.seq)[s];
                ASSERT_TRUE(a >= 0 && a <= 3);
                if (a != b) {
                    EXPECT_EQ(a ^ b, 1);
                }
            }
        });
        // DNA, transition probability 0: only purine <-> pyrimidine changes.
        mutate(tree, 2.0, 400, Mut_Type::DNA, 0.0, 0.0);
        for_each_branch(tree, [](TNode const& node, TNode const& up) {
            for (int s = 0; s < 400; ++s) {
                int const a = (*node.seq)[s], b = (*up.seq)[s];
                if (a != b) {
                    EXPECT_NE(a < 2, b < 2);
                }
            }
        });
        // Stepwise on one site (form B: uniform sites): the change on a
        // branch is a sum of num_mut steps of +-1.
        reset_counters(1);
        long state = 1;
        tree.root()->add_mutations(2.0, state, 0, 1, model_of(Mut_Type::STEPWISE), 0.0, 0.0, 0, 0.0);
        for_each_branch(tree, [](TNode const& node, TNode const& up) {
            int const d = std::abs((*node.seq)[0] - (*up.seq)[0]);
            EXPECT_LE(d, node.num_mut);
            EXPECT_EQ(d % 2, node.num_mut % 2);
        });
        // New state on one site: each hit gives its running number, so a
        // mutated branch ends above every state on its path; states stay in
        // 0 .. k for k hits in all.
        reset_counters(1);
        tree.root()->add_mutations(2.0, state, 0, 1, model_of(Mut_Type::NEW_STATE), 0.0, 0.0, 0, 0.0);
        int64_t const k = TNode::hits[0];
        EXPECT_EQ(k, TNode::_tot_mut);
        for_each_branch(tree, [k](TNode const& node, TNode const& up) {
            int const a = (*node.seq)[0], b = (*up.seq)[0];
            EXPECT_TRUE(a >= 0 && a <= k);
            if (node.num_mut == 0)
                EXPECT_EQ(a, b);
            else
                EXPECT_GT(a, b);
        });
    }
}

TEST(MutationTest, RateZeroCopiesTheRootStatesToEveryTip)
{
    global_ran3().seed(-3);
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(6), 1);
    tree.build_tree();
    EXPECT_EQ(mutate(tree, 0.0, 50, Mut_Type::DNA), 0);
    myVectInt const& root = *tree.root()->seq;
    bool some_not_zero = false;
    for (int s = 0; s < 50; ++s) some_not_zero |= root[s] != 0;
    EXPECT_TRUE(some_not_zero);   // random nucleotides at the root
    for (int t = 0; t < 6; ++t) EXPECT_TRUE(*tree.nodes[t].seq == root);
    mutate(tree, 0.0, 50, Mut_Type::BINARY);
    for (int t = 0; t < 6; ++t)
        for (int s = 0; s < 50; ++s) EXPECT_EQ((*tree.nodes[t].seq)[s], 0);
}

TEST(MutationTest, SiteRulesOfTheTwoForms)
{
    global_ran3().seed(-21);
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(8), 1);
    tree.build_tree();

    // Form A, shape 0: the first mutations fill sites 0, 1, 2, ... in turn.
    int64_t const placed = mutate(tree, 3.0, 1000, Mut_Type::BINARY);
    ASSERT_GT(placed, 0);
    for (int s = 0; s < 1000; ++s) EXPECT_EQ(TNode::hits[s], s < placed ? 1 : 0) << s;

    // Form A with a rate table: every mutation lands where the rates put it.
    TNode::mut_rates.rates = {0.0, 0.0, 0.0, 1.0, 0.0};
    TNode::mut_rates.site_count = 5;
    int64_t const on_three = mutate(tree, 3.0, 5, Mut_Type::BINARY, 0.5);
    EXPECT_EQ(TNode::hits[3], on_three);
    EXPECT_EQ(TNode::hits[0] + TNode::hits[1] + TNode::hits[2] + TNode::hits[4], 0);

    // Equal rates from a negative shape: sites drawn at random from the
    // first mutation on, so a few sites are hit more than once.
    ASSERT_EQ(TNode::mut_rates.build(20, -1.0, 1.0, 0.0), 20);
    int64_t const spread = mutate(tree, 10.0, 20, Mut_Type::BINARY, -1.0);
    int64_t total = 0, repeated = 0;
    for (int s = 0; s < 20; ++s) {
        total += TNode::hits[s];
        repeated += TNode::hits[s] > 1;
    }
    EXPECT_EQ(total, spread);
    EXPECT_GT(repeated, 0);

    // Form B ignores the first-fill rule as well.
    reset_counters(1000);
    long state = 1;
    int64_t const uniform =
        tree.root()->add_mutations(3.0, state, 0, 1000, model_of(Mut_Type::BINARY), 0.0, 0.0, 0, 0.0);
    int64_t first_sites = 0;
    for (int s = 0; s < uniform; ++s) first_sites += TNode::hits[s];
    EXPECT_LT(first_sites, uniform);
    TNode::mut_rates = GammaRates();
}

// Mutations placed at the sites hit alone take the draws of the whole
// sequences in the same order: under one seed the tips hold the same states
// at every site hit, every other site holds the root's state at every tip,
// and the stream goes on from the same draw. Brute force: the whole
// sequences of form A. Cases: each model with few mutations among many
// sites (every site hit once), many mutations among few sites (sites hit
// again, at random once every site is hit), a rate table (equal rates,
// as the mismatch bootstraps draw them), and lineages of hundreds of
// mutations each.
TEST(MutationTest, HitSitesAloneHoldWhatWholeSequencesHold)
{
    struct Case {
        Mut_Type::Model model;
        double rate;
        int sites;
        double shape;
    };
    std::vector<Case> const cases = {
        {Mut_Type::DNA, 1.0, 5000, 0.0},      {Mut_Type::DNA, 30.0, 7, 0.0},
        {Mut_Type::BINARY, 2.0, 300, 0.0},    {Mut_Type::BINARY, 20.0, 5, 0.0},
        {Mut_Type::STEPWISE, 20.0, 5, 0.0},   {Mut_Type::NEW_STATE, 20.0, 5, 0.0},
        {Mut_Type::DNA, 10.0, 20, -1.0},      {Mut_Type::DNA, 300.0, 20000, 0.0},
        {Mut_Type::NEW_STATE, 40.0, 3000, -1.0},
    };
    HitSites hit;   // one for every case: a placement leaves nothing of the one before
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::Message() << "model " << c.model << ", rate " << c.rate << ", " << c.sites);
        if (c.shape != 0.0) {
            ASSERT_EQ(TNode::mut_rates.build(c.sites, c.shape, 1.0, 0.0), c.sites);
        }
        TTree tree;
        ASSERT_EQ(tree.allocate_tree(9), 1);

        global_ran3().seed(-77);
        tree.build_tree();
        int64_t const whole = mutate(tree, c.rate, c.sites, c.model, c.shape);
        double const next_after_whole = global_ran3().next();
        auto states = [&c](TNode const& node) {
            return std::vector<int32_t>(node.seq->data.get(), node.seq->data.get() + c.sites);
        };
        std::vector<std::vector<int32_t>> tips;
        for (int t = 0; t < 9; ++t) tips.push_back(states(tree.nodes[t]));
        std::vector<int32_t> const root = states(*tree.root());

        global_ran3().seed(-77);
        tree.build_tree();
        TNode::_tot_mut = 0;
        EXPECT_EQ(tree.add_mutations_at_hit_sites(c.rate, c.sites, model_of(c.model), c.shape, 1.0 / 3.0, hit), whole);
        EXPECT_EQ(global_ran3().next(), next_after_whole);

        EXPECT_EQ(hit.num_sites, c.sites);
        ASSERT_EQ(hit.tips.size(), 9u);
        EXPECT_GT(hit.sites.size(), 0u);
        EXPECT_TRUE(std::is_sorted(hit.sites.begin(), hit.sites.end()));
        for (std::size_t site = 0; site < root.size(); ++site) {
            auto const k = static_cast<std::size_t>(std::find(hit.sites.begin(), hit.sites.end(), site) - hit.sites.begin());
            bool const was_hit = k < hit.sites.size();
            EXPECT_EQ(was_hit, TNode::hits[static_cast<long>(site)] > 0) << "site " << site;
            for (std::size_t t = 0; t < tips.size(); ++t)
                EXPECT_EQ(was_hit ? hit.tips[t][k] : root[site], tips[t][site]) << "tip " << t << ", site " << site;
        }
    }
    TNode::mut_rates = GammaRates();
}

TEST(MutationTest, HaplotypesGroupIdenticalTips)
{
    // Tips 0, 1, 3 carry (0 1), tips 2, 4 carry (1 1), tip 5 (1 0).
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(6), 1);
    int const states[6][2] = {{0, 1}, {0, 1}, {1, 1}, {0, 1}, {1, 1}, {1, 0}};
    for (int t = 0; t < 6; ++t) {
        tree.nodes[t].seq = std::make_unique<myVectInt>(2);
        (*tree.nodes[t].seq)[0] = states[t][0];
        (*tree.nodes[t].seq)[1] = states[t][1];
    }
    tree.nodes[1].copies = 7;   // stale values are reset first
    tree.nodes[3].distinct = false;
    tree.compute_hapl_freq();
    int const copies[6] = {3, 1, 2, 1, 1, 1};
    bool const distinct[6] = {true, false, true, false, false, true};
    for (int t = 0; t < 6; ++t) {
        EXPECT_EQ(tree.nodes[t].distinct, distinct[t]) << t;
        if (distinct[t]) {
            EXPECT_EQ(tree.nodes[t].copies, copies[t]) << t;
        }
    }
    // A sub-range: tips 2 .. 4 hold (1 1) (0 1) (1 1).
    tree.compute_hapl_freq(2, 3);
    EXPECT_EQ(tree.nodes[2].copies, 2);
    EXPECT_TRUE(tree.nodes[3].distinct);
    EXPECT_FALSE(tree.nodes[4].distinct);
    // An empty range changes nothing.
    tree.compute_hapl_freq(0, 0);
    EXPECT_EQ(tree.nodes[2].copies, 2);
}

TEST(MutationTest, HaplotypeCountsAgreeWithADirectTally)
{
    global_ran3().seed(-13);
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(20), 1);
    for (int rep = 0; rep < 100; ++rep) {
        tree.build_tree();
        mutate(tree, 0.3, 30, Mut_Type::DNA);
        tree.compute_hapl_freq();
        std::map<std::vector<int>, int> tally;
        for (int t = 0; t < 20; ++t) {
            myVectInt const& s = *tree.nodes[t].seq;
            ++tally[std::vector<int>(s.data.get(), s.data.get() + s.size)];
        }
        std::map<std::vector<int>, int> grouped;
        for (int t = 0; t < 20; ++t) {
            if (!tree.nodes[t].distinct) continue;
            myVectInt const& s = *tree.nodes[t].seq;
            grouped[std::vector<int>(s.data.get(), s.data.get() + s.size)] += tree.nodes[t].copies;
        }
        ASSERT_EQ(grouped, tally);
    }
}

// The three-tip genealogy of the genealogy tests: node 3 joins tips 2 and
// 0 at ln2/3, the root joins tip 1 and node 3 at ln2/3 + ln2. Branch
// lengths: tips 0 and 2 ln2/3 each, tip 1 4 ln2/3, node 3 ln2; total
// 3 ln2 (= 2.079442).
void build_three_tips(TTree& tree)
{
    ASSERT_EQ(tree.allocate_tree(3), 1);
    ScriptedGenerator gen{0.5, 0.5, 0.9, 0.1, 0.6, 0.0};
    tree.build_tree(gen);
    tree.root()->count_desc();
}

void clear_candidates()
{
    TTree::matchingNodes.Flush();
    TTree::nodeWeights.set_count(0);
}

TEST(SingleMutationTest, CandidatesInPreorderWithBranchWeights)
{
    TTree tree;
    build_three_tips(tree);
    clear_candidates();
    // Preorder: root (weight 0), tip 1 (4/9), node 3 (1/3), tip 2, tip 0
    // (1/9 each) once normalised by 3 ln2. A draw of exactly 0 takes the
    // root; 0.3 falls within tip 1's share; 0.5 within node 3's.
    ScriptedGenerator gen{0.0, 0.3, 0.5, 0.9};
    EXPECT_EQ(tree.getRootNodeForMutation(0, 0.0, gen), &tree.nodes[4]);
    ASSERT_EQ(TTree::matchingNodes.count(), 5);
    double const expected[5] = {0.0, 4.0 / 9.0, 1.0 / 3.0, 1.0 / 9.0, 1.0 / 9.0};
    TNode* const order[5] = {&tree.nodes[4], &tree.nodes[1], &tree.nodes[3], &tree.nodes[2], &tree.nodes[0]};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(TTree::matchingNodes[i], order[i]);
        EXPECT_NEAR(TTree::nodeWeights[i], expected[i], 1e-12);
    }
    EXPECT_EQ(tree.getRootNodeForMutation(0, 0.0, gen), &tree.nodes[1]);
    EXPECT_EQ(tree.getRootNodeForMutation(0, 0.0, gen), &tree.nodes[3]);
    EXPECT_EQ(tree.getRootNodeForMutation(0, 0.0, gen), &tree.nodes[0]);
    EXPECT_EQ(TTree::matchingNodes.count(), 5);   // reused, not rebuilt

    // Minimum frequency 0.5: the root (3/3) and node 3 (2/3) remain; tips
    // count as frequency 0.
    clear_candidates();
    ScriptedGenerator two{0.2};
    EXPECT_EQ(tree.getRootNodeForMutation(0, 0.5, two), &tree.nodes[3]);
    EXPECT_EQ(TTree::matchingNodes.count(), 2);
    // A minimum frequency above 1 leaves no candidate.
    clear_candidates();
    ScriptedGenerator three{0.2};
    EXPECT_EQ(tree.getRootNodeForMutation(0, 1.5, three), nullptr);
    clear_candidates();
}

TEST(SingleMutationTest, OnlyTheRootQualifiesAndWeighsNothing)
{
    // Ten tips whose root splits them 5 and 5: with a minimum frequency of
    // 0.9 the root is the only candidate, of weight 0.
    global_ran3().seed(-31);
    TTree tree;
    ASSERT_EQ(tree.allocate_tree(10), 1);
    do {
        tree.build_tree();
        tree.root()->count_desc();
    } while (tree.root()->left_desc != 5);
    clear_candidates();
    ScriptedGenerator gen{0.4, 0.0};
    EXPECT_EQ(tree.getRootNodeForMutation(0, 0.9, gen), nullptr);
    EXPECT_EQ(tree.getRootNodeForMutation(0, 0.9, gen), tree.root());
    clear_candidates();
}

TEST(SingleMutationTest, BranchesAreChosenInProportionToTheirLength)
{
    // 30000 choices on the three-tip genealogy: each share within 4
    // binomial standard errors of its branch's fraction of the length.
    TTree tree;
    build_three_tips(tree);
    clear_candidates();
    global_ran3().seed(-8);
    std::map<TNode*, int> chosen;
    int const draws = 30000;
    for (int i = 0; i < draws; ++i) ++chosen[tree.getRootNodeForMutation(0, 0.0)];
    std::map<TNode*, double> share = {{&tree.nodes[1], 4.0 / 9.0},
                                      {&tree.nodes[3], 1.0 / 3.0},
                                      {&tree.nodes[2], 1.0 / 9.0},
                                      {&tree.nodes[0], 1.0 / 9.0}};
    EXPECT_EQ(chosen.count(nullptr), 0u);
    EXPECT_EQ(chosen.count(&tree.nodes[4]), 0u);
    for (auto const& [node, p] : share) {
        double const se = std::sqrt(p * (1 - p) / draws);
        EXPECT_NEAR(chosen[node] / static_cast<double>(draws), p, 4.0 * se);
    }
    clear_candidates();
}

TEST(SingleMutationTest, TheMutatedSubtreeCarriesTheDerivedState)
{
    TTree tree;
    build_three_tips(tree);
    TNode* mutated = &tree.nodes[3];
    tree.root()->new_Add_SNP_Mutation(0, mutated, 0, 0);
    int const expected[5] = {1, 0, 1, 1, 0};   // tips 0 and 2 and node 3 derived
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(tree.nodes[i].seq, nullptr);
        EXPECT_EQ(tree.nodes[i].num_sites, 1);
        EXPECT_EQ((*tree.nodes[i].seq)[0], expected[i]) << i;
    }
}

}  // namespace
