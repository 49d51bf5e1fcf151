// The permutation procedures: which positions move, where to, with how
// many draws, and in which arithmetic, checked on small structures with a
// scripted stream of uniform numbers; and, on the real stream, that every
// shuffle keeps the multiset of units.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <numeric>
#include <vector>

#include "amova/shuffle_kernels.h"
#include "amova_fixture.h"
#include "foundation/random.h"

namespace {

using tavi_test::AmovaData;

// A stream that hands out the numbers it was given (0 when they run out)
// and counts the draws.
class ScriptedStream : public Ran3Generator {
public:
    explicit ScriptedStream(std::vector<double> values) : values_(values.begin(), values.end()) {}
    double draw(long& seed) override
    {
        EXPECT_GT(seed, 0);   // a positive seed: the stream is never reseeded
        ++draws;
        if (values_.empty()) return 0.0;
        double const u = values_.front();
        values_.pop_front();
        return u;
    }
    int draws = 0;

private:
    std::deque<double> values_;
};

std::vector<int> copies_of(Amova const& a, int n)
{
    return {a.HaplotypeIndexVector.begin(), a.HaplotypeIndexVector.begin() + n};
}

// Gene copies 0 .. n-1, each its own row, in samples of the given sizes
// grouped as group_sizes says.
AmovaData numbered(std::vector<int> const& sample_sizes, std::vector<int> const& group_sizes, bool gene_copies)
{
    int const total = std::accumulate(sample_sizes.begin(), sample_sizes.end(), 0);
    std::vector<std::vector<double>> d(total, std::vector<double>(total, 0.0));
    std::vector<std::vector<int>> copies;
    int next = 0;
    for (int size : sample_sizes) {
        copies.emplace_back();
        for (int c = 0; c < size; ++c) copies.back().push_back(next++);
    }
    return AmovaData(d, copies, group_sizes, gene_copies);
}

TEST(DrawnPosition, ArithmeticOfEachProcedure)
{
    // 0.999999999 is 1.0 in single precision: the moving element stays.
    EXPECT_EQ(amova::drawn_position(0.999999999, 0, 2, amova::DrawArithmetic::single_precision), 2);
    EXPECT_EQ(amova::drawn_position(0.999999999, 0, 2, amova::DrawArithmetic::double_precision), 1);
    EXPECT_EQ(amova::drawn_position(0.999999999, 0, 2, amova::DrawArithmetic::double_floor), 1);
    EXPECT_EQ(amova::drawn_position(0.5, 3, 7, amova::DrawArithmetic::double_precision), 5);
    EXPECT_EQ(amova::drawn_position(0.0, 3, 7, amova::DrawArithmetic::single_precision), 3);
}

// Groups {A: 0 1 | B: 2} and {C: 3 4}.
TEST(Permutations, GeneCopiesWithinGroups)
{
    AmovaData data = numbered({2, 1, 2}, {2, 1}, false);
    Amova& a = data.prepare();
    ScriptedStream gen({0.6});
    a.PHAPWG(gen);
    // Group 1: s 0, lo 2, hi 2: copy 2 goes to 0 + trunc(0.6 * 2) = 1.
    // Group 2 holds one sample: lo 5 > hi 4, no draw.
    EXPECT_EQ(gen.draws, 1);
    EXPECT_EQ(copies_of(a, 5), (std::vector<int>{0, 2, 1, 3, 4}));

    ScriptedStream rounding({0.999999999});
    a.PHAPWG(rounding);   // single precision: k = 2, nothing moves
    EXPECT_EQ(copies_of(a, 5), (std::vector<int>{0, 2, 1, 3, 4}));
}

TEST(Permutations, GeneCopiesAmongAllSamples)
{
    AmovaData data = numbered({2, 1, 2}, {2, 1}, false);
    Amova& a = data.prepare();
    // s 0, lo 2 (size of the first sample), hi 4: j = 4, 3, 2.
    ScriptedStream gen({0.0, 0.5, 0.75});
    a.PHAPAG(gen);
    // j 4 <-> 0: 4 1 2 3 0; j 3 <-> trunc(1.5) 1: 4 3 2 1 0; j 2 <-> trunc(1.5) 1.
    EXPECT_EQ(gen.draws, 3);
    EXPECT_EQ(copies_of(a, 5), (std::vector<int>{4, 2, 3, 1, 0}));

    AmovaData single = numbered({3}, {1}, false);
    Amova& b = single.prepare();
    ScriptedStream none({});
    b.PHAPAG(none);   // one sample: lo 3 = hi + 1
    EXPECT_EQ(none.draws, 0);
}

// Genotypic data: groups {A: 0 1 2 3 | B: 4 5} and {C: 6 7 8 9 | D: 10 11}.
TEST(Permutations, GeneCopiesAmongIndividualsWithinSamples)
{
    AmovaData data = numbered({4, 2, 4, 2}, {2, 2}, true);
    Amova& a = data.prepare(1);
    // A: s 0, lo 2, hi 3; B (2 copies) skipped; C: s 6, lo 8, hi 9.
    ScriptedStream gen({0.5, 0.5, 0.0, 0.99});
    a.PHAIWP(gen);
    EXPECT_EQ(gen.draws, 4);
    // A: j 3 <-> 1: 0 3 2 1; j 2 <-> 1: 0 2 3 1. C: j 9 <-> 6; j 8 <-> 6 + trunc(0.99 * 2) = 7.
    EXPECT_EQ(copies_of(a, 12), (std::vector<int>{0, 2, 3, 1, 4, 5, 9, 8, 7, 6, 10, 11}));
}

TEST(Permutations, IndividualsWithinGroupsMoveWhole)
{
    AmovaData data = numbered({4, 2, 4, 2}, {2, 2}, true);
    Amova& a = data.prepare(1);
    // Group 1: 3 individuals, s 0, lo 2, hi 2; group 2: s 3, lo 5, hi 5.
    ScriptedStream gen({0.5, 0.999999999});
    a.PIAPWG(gen);
    EXPECT_EQ(gen.draws, 2);
    // Individual 2 (4 5) <-> 1 (2 3); individual 5 (10 11) <-> 3 + trunc(0.999999999 * 2) = 4 (8 9).
    EXPECT_EQ(copies_of(a, 12), (std::vector<int>{0, 1, 4, 5, 2, 3, 6, 7, 10, 11, 8, 9}));
}

TEST(Permutations, IndividualsAmongAllSamples)
{
    AmovaData data = numbered({4, 2, 4, 2}, {2, 2}, true);
    Amova& a = data.prepare(1);
    // s 0, lo 2, hi 5 (individuals): j = 5, 4, 3, 2, each to 0.
    ScriptedStream gen({0.0, 0.0, 0.0, 0.0});
    a.PIAPAG(gen);
    EXPECT_EQ(gen.draws, 4);
    // Individuals 0..5 -> 5 0 ... : j5<->0: 5 1 2 3 4 0; j4<->0: 4 1 2 3 5 0;
    // j3<->0: 3 1 2 4 5 0; j2<->0: 2 1 3 4 5 0.
    EXPECT_EQ(copies_of(a, 12), (std::vector<int>{4, 5, 2, 3, 6, 7, 8, 9, 10, 11, 0, 1}));
}

TEST(Permutations, SamplesAmongGroups)
{
    AmovaData data = numbered({1, 1, 1, 1}, {2, 2}, false);
    Amova& a = data.prepare();
    std::vector<Population*> const original = a.population_table;
    // s 0, lo 2 (samples of the first group), hi 3: j 3 <-> 0, j 2 <-> floor(0.9 * 2) = 1.
    ScriptedStream gen({0.0, 0.9});
    a.PPAG(gen);
    a.distribute_populations();
    EXPECT_EQ(gen.draws, 2);
    EXPECT_EQ(a.population_table, (std::vector<Population*>{original[3], original[2], original[1], original[0]}));
    EXPECT_EQ(a.group_members[0], (std::vector<Population*>{original[3], original[2]}));
    EXPECT_EQ(a.group_members[1], (std::vector<Population*>{original[1], original[0]}));
    // The copies and their counts stay where they were.
    EXPECT_EQ(copies_of(a, 4), (std::vector<int>{0, 1, 2, 3}));
}

TEST(Permutations, ShufflesKeepTheUnitsAndFollowTheSeed)
{
    auto run = [](long seed) {
        AmovaData data = numbered({6, 4, 8, 2}, {2, 2}, true);
        Amova& a = data.prepare(1);
        Ran3Generator gen;
        gen.seed(seed);
        for (int round = 0; round < 20; ++round) {
            a.PHAPAG(gen);
            a.PHAPWG(gen);
            a.PHAIWP(gen);
            a.PIAPWG(gen);
            a.PIAPAG(gen);
        }
        std::vector<int> copies = copies_of(a, 20);
        std::vector<int> sorted = copies;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int> expected(20);
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(sorted, expected);
        return copies;
    };
    EXPECT_EQ(run(-7), run(-7));
    EXPECT_NE(run(-7), run(-8));
}

}  // namespace
