// Pairwise differences from site frequencies: a sample worked by hand, the
// samples that need the pair-by-pair comparison, and random samples checked
// against a comparison of every pair of gene copies written here.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "datatypes/site_differences.h"

namespace {

using datatypes::SequenceCount;

// The differences of a sample from its census, taken over the first
// sequence's sites as the sample object takes it.
std::optional<datatypes::SitePairDifferences> site_pair_differences(std::vector<SequenceCount> const& sample,
                                                                    std::vector<int> const& usable)
{
    std::size_t const sites = sample.empty() ? 0 : sample.front().sequence.size();
    return datatypes::site_pair_differences(datatypes::SiteCensus(sample, sites, '?'), usable);
}

std::vector<int> every_site(std::size_t n)
{
    return std::vector<int>(n, 1);
}

// Copies x1 = x2 = AAGC, y = GATC, z = AAGT, pair by pair: x-y (twice)
// A/G and G/T, 1 transition and 1 transversion each; x-z (twice) C/T, a
// transition each; y-z G/A, T/G, C/T, 2 transitions and 1 transversion:
// 6 transitions, 3 transversions. By sites: c(A)=3, c(G)=1 at site 0 gives
// 3; G 3 against T 1 at site 2 gives 3 transversions; C 3 against T 1 at
// site 3 gives 3.
TEST(SiteDifferences, SampleWorkedByHand)
{
    std::vector<SequenceCount> const s = {{"AAGC", 2}, {"GATC", 1}, {"AAGT", 1}};
    auto const all = site_pair_differences(s, every_site(4));
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(all->transitions, 6);
    EXPECT_EQ(all->transversions, 3);

    // Site 2 not compared: its 3 transversions go.
    std::vector<int> const mask = {1, 1, 0, 1};
    auto const masked = site_pair_differences(s, mask);
    ASSERT_TRUE(masked.has_value());
    EXPECT_EQ(masked->transitions, 6);
    EXPECT_EQ(masked->transversions, 0);

    // A mask shorter than the sequences compares its sites only.
    auto const short_mask = site_pair_differences(s, every_site(1));
    ASSERT_TRUE(short_mask.has_value());
    EXPECT_EQ(short_mask->transitions, 3);
    EXPECT_EQ(short_mask->transversions, 0);
}

TEST(SiteDifferences, SamplesThatNeedThePairwiseComparison)
{
    struct Case {
        char const* what;
        std::vector<SequenceCount> sample;
        bool applies;
    };
    std::vector<Case> const cases = {
        {"a gap", {{"AAGC", 1}, {"A-GC", 1}}, false},
        {"missing data", {{"AAGC", 1}, {"A?GC", 1}}, false},
        {"an ambiguity code", {{"AAGC", 1}, {"ANGC", 1}}, false},
        {"lower-case bases", {{"AAGC", 1}, {"aagc", 1}}, false},
        {"unequal lengths", {{"AAGC", 1}, {"AAG", 1}}, false},
        {"one sequence", {{"ACGT", 5}}, true},
        {"no sequence", {}, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        auto const d = site_pair_differences(c.sample, every_site(4));
        EXPECT_EQ(d.has_value(), c.applies);
        if (d) {
            EXPECT_EQ(d->transitions + d->transversions, 0);
        }
    }
    // A gap at a site left out of the comparison does not matter.
    std::vector<SequenceCount> const gap = {{"AAGC", 1}, {"A-GT", 1}};
    std::vector<int> const mask = {1, 0, 1, 1};
    auto const d = site_pair_differences(gap, mask);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->transitions, 1);
}

// Every pair of gene copies compared site by site, as the distance matrix
// does.
datatypes::SitePairDifferences brute_force(std::vector<SequenceCount> const& s)
{
    std::vector<std::string_view> copies;
    for (SequenceCount const& e : s)
        for (int c = 0; c < e.count; ++c) copies.push_back(e.sequence);
    auto purine = [](char b) { return b == 'A' || b == 'G'; };
    datatypes::SitePairDifferences d;
    for (std::size_t i = 0; i < copies.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            for (std::size_t k = 0; k < copies[i].size(); ++k) {
                char const a = copies[i][k];
                char const b = copies[j][k];
                if (a == b) continue;
                if (purine(a) == purine(b))
                    ++d.transitions;
                else
                    ++d.transversions;
            }
    return d;
}

TEST(SiteDifferences, RandomSamplesMatchEveryPairCompared)
{
    std::mt19937 gen(43);
    std::uniform_int_distribution<int> base(0, 3);
    std::uniform_int_distribution<int> copies(1, 3);
    for (int round = 0; round < 20; ++round) {
        std::size_t const sites = 1 + static_cast<std::size_t>(round) * 3;
        std::vector<std::string> texts(2 + static_cast<std::size_t>(round) % 7);
        std::vector<SequenceCount> sample;
        for (std::string& t : texts) {
            for (std::size_t k = 0; k < sites; ++k) t += "ACGT"[base(gen)];
            sample.push_back({t, copies(gen)});
        }
        auto const fast = site_pair_differences(sample, every_site(sites));
        ASSERT_TRUE(fast.has_value());
        datatypes::SitePairDifferences const slow = brute_force(sample);
        EXPECT_EQ(fast->transitions, slow.transitions);
        EXPECT_EQ(fast->transversions, slow.transversions);
    }
}

}  // namespace

namespace {

// Sites are counted in blocks: the hand-worked sample repeated past
// several blocks, ending inside one, gives its differences times the
// repeats; a character other than a base at the very last site is found
// there, and masking that site out leaves the repeated value.
TEST(SiteDifferences, RepeatedSampleAcrossBlocksOfSites)
{
    std::size_t const times = 2501;   // 10,004 sites
    std::string x;
    std::string y;
    std::string z;
    for (std::size_t k = 0; k < times; ++k) {
        x += "AAGC";
        y += "GATC";
        z += "AAGT";
    }
    std::vector<SequenceCount> const s = {{x, 2}, {y, 1}, {z, 1}};
    auto const d = site_pair_differences(s, every_site(x.size()));
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->transitions, 6 * 2501);   // SampleWorkedByHand times the repeats
    EXPECT_EQ(d->transversions, 3 * 2501);

    std::string gap = z;
    gap.back() = '-';
    std::vector<SequenceCount> const with_gap = {{x, 2}, {y, 1}, {gap, 1}};
    EXPECT_FALSE(site_pair_differences(with_gap, every_site(x.size())).has_value());
    std::vector<int> mask = every_site(x.size());
    mask.back() = 0;
    auto const masked = site_pair_differences(with_gap, mask);
    ASSERT_TRUE(masked.has_value());
    EXPECT_EQ(masked->transitions, 6 * 2501 - 3);   // the last site's C/T against three copies go
    EXPECT_EQ(masked->transversions, 3 * 2501);
}

}  // namespace
