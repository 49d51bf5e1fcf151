// The word-parallel comparison of encoded sequences against the site-by-site
// walk of the sequence texts: over random alignments of every kind of
// character, both must give the same tallies for every pair and every rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "datatypes/dna_distances.h"
#include "datatypes/sequence_bits.h"

using namespace datatypes;

namespace {

// One random alignment: sequences of 1 to 200 sites (so that words are
// partly filled and lengths differ), mostly clean bases with transitions
// and transversions against an ancestor, then gaps, every ambiguity code,
// digits, the missing-data character and lower-case letters at low rates.
struct Alignment {
    std::vector<std::string> texts;
    std::vector<int> usable;
    char missing;
};

Alignment random_alignment(std::mt19937& gen, char missing)
{
    std::uniform_int_distribution<int> length(1, 200);
    std::uniform_int_distribution<int> base(0, 3);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::string const bases = "ACGT";
    std::string const odd = "-RYMKSWHBVDN0123acgt";
    int const sites = length(gen);
    std::string ancestor;
    for (int k = 0; k < sites; ++k) ancestor += bases[static_cast<std::size_t>(base(gen))];
    Alignment a{{}, {}, missing};
    for (int s = 0; s < 8; ++s) {
        std::string text = ancestor;
        for (char& c : text) {
            double const r = u(gen);
            if (r < 0.10) {
                c = bases[static_cast<std::size_t>(base(gen))];
            } else if (r < 0.14) {
                c = odd[static_cast<std::size_t>(gen() % odd.size())];
            } else if (r < 0.16) {
                c = missing;
            }
        }
        if (u(gen) < 0.3) text.resize(static_cast<std::size_t>(length(gen)) % (text.size() + 1));
        a.texts.push_back(text);
    }
    // Some masks are shorter or longer than the sequences.
    int const mask_sites = std::max(1, sites + static_cast<int>(gen() % 70) - 30);
    a.usable.assign(static_cast<std::size_t>(mask_sites), 1);
    for (int& k : a.usable) k = u(gen) < 0.9 ? 1 : 0;
    return a;
}

void expect_same(SubstitutionTally const& x, SubstitutionTally const& y)
{
    EXPECT_EQ(x.sites, y.sites);
    EXPECT_EQ(x.transitions, y.transitions);
    EXPECT_EQ(x.transversions, y.transversions);
}

void expect_same(BaseTally const& x, BaseTally const& y)
{
    EXPECT_EQ(x.sites, y.sites);
    EXPECT_EQ(x.purine_transitions, y.purine_transitions);
    EXPECT_EQ(x.pyrimidine_transitions, y.pyrimidine_transitions);
    EXPECT_EQ(x.transversions, y.transversions);
    EXPECT_EQ(x.pairs, y.pairs);
}

// Weights that are sums of powers of two add up exactly in any order.
void expect_same(WeightedTally const& x, WeightedTally const& y)
{
    EXPECT_EQ(x.sites, y.sites);
    EXPECT_EQ(x.transitions, y.transitions);
    EXPECT_EQ(x.transversions, y.transversions);
    EXPECT_EQ(x.indels, y.indels);
}

TEST(SequenceBits, EveryTallyAgreesWithTheSiteWalk)
{
    std::mt19937 gen(20261214);
    DnaWeights const weights[] = {{1, 1, 1}, {0.5, 2, 1}, {0, 1, 0}, {1, 0, 0.25}, {0, 0, 0}};
    for (int round = 0; round < 60; ++round) {
        char const missing = round % 3 == 0 ? '-' : round % 3 == 1 ? '?' : 'N';
        Alignment const a = random_alignment(gen, missing);
        std::vector<std::string_view> views(a.texts.begin(), a.texts.end());
        SequenceBits const bits(views, a.usable, a.missing);
        ASSERT_TRUE(bits.applies());
        for (std::size_t i = 0; i < views.size(); ++i)
            for (std::size_t j = 0; j < views.size(); ++j) {
                SequencePair const pair{views[i], views[j], a.usable, a.missing};
                for (DnaWeights const& w : weights) {
                    SCOPED_TRACE("round " + std::to_string(round) + " pair " + std::to_string(i) + "," +
                                 std::to_string(j));
                    expect_same(count_substitutions(bits, i, j, w, GapRule::jukes_kimura),
                                count_substitutions(pair, w, GapRule::jukes_kimura));
                    expect_same(count_substitutions(bits, i, j, w, GapRule::tamura),
                                count_substitutions(pair, w, GapRule::tamura));
                    expect_same(count_base_differences(bits, i, j, w), count_base_differences(pair, w));
                    expect_same(count_weighted_differences(bits, i, j, w), count_weighted_differences(pair, w));
                }
            }
    }
}

// Sites 0..69 of two sequences: the counts of the clean sites by hand.
TEST(SequenceBits, CleanSitesAreCountedByKind)
{
    std::string const first = std::string(64, 'A') + "CATGCA";
    std::string const second = std::string(63, 'A') + "G" + "TCCATG";
    std::vector<std::string_view> const views = {first, second};
    std::vector<int> const usable(70, 1);
    SequenceBits const bits(views, usable, '?');
    int visited = 0;
    CleanSiteCounts const c = bits.compare<true>(0, 1, [&visited](char, char) { ++visited; });
    EXPECT_EQ(visited, 0);
    // Site 63 A-G; then C-T, A-C, T-C, G-A, C-T, A-G at 64..69.
    EXPECT_EQ(c.same, 63);
    EXPECT_EQ(c.purine_transitions, 3);       // 63, 67, 69
    EXPECT_EQ(c.pyrimidine_transitions, 3);   // 64, 66, 68
    EXPECT_EQ(c.transversions, 1);            // 65
    EXPECT_EQ(c.transversion_pairs, (std::array<int, 4>{1, 0, 0, 0}));   // C-A
}

TEST(SequenceBits, MissingDataCharacterThatIsABaseFallsBack)
{
    std::vector<std::string_view> const views = {"ACGT", "ACGA"};
    std::vector<int> const usable(4, 1);
    EXPECT_FALSE(SequenceBits(views, usable, 'A').applies());
    EXPECT_TRUE(SequenceBits(views, usable, 'N').applies());
}

}  // namespace
