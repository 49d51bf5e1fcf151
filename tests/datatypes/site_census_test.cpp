// The census of a DNA sample: a sample worked by hand, and random samples
// of several blocks of sites, with sequences that stop inside a block, at
// its end or go past the census, checked against a reading of every site of
// every sequence written here.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "datatypes/site_census.h"

using namespace datatypes;

namespace {

bool same_tally(SiteTally const& a, SiteTally const& b)
{
    return a.site == b.site && a.bases == b.bases && a.missing == b.missing && a.unknown_letter == b.unknown_letter;
}

}  // namespace

// Copies: ACGT? twice, ACGA (one site short), ACGX, NCGT. Site 0 holds A
// (4 copies) and N: two classes. Sites 1 and 2 hold C and G only: no
// tally. Site 3 holds T (3 copies), A (1) and the unknown letter X. Site 4
// holds missing data only: ? twice and three sequences past their end.
TEST(SiteCensus, SampleWorkedByHand)
{
    std::vector<SequenceCount> const sample = {{"ACGT?", 2}, {"ACGA", 1}, {"ACGX", 1}, {"NCGT", 1}};
    SiteCensus const census(sample, 5, '?');
    CharacterClasses const classes('?');
    EXPECT_EQ(census.sequence_count(), 4u);
    EXPECT_FALSE(census.equal_lengths());
    EXPECT_EQ(census.classes(0), classes.of('A') | classes.of('N'));
    EXPECT_EQ(census.classes(1), classes.of('C'));
    EXPECT_EQ(census.classes(3), classes.of('T') | classes.of('A') | unknown_letter_class);
    EXPECT_EQ(census.classes(4), missing_class);
    std::vector<SiteTally> const expected = {
        {0, {4, 0, 0, 0}, 0, '\0'},
        {3, {1, 0, 0, 3}, 0, 'X'},
        {4, {0, 0, 0, 0}, 5, '\0'},
    };
    ASSERT_EQ(census.tallies().size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_TRUE(same_tally(census.tallies()[k], expected[k])) << "tally " << k;
}

namespace {

// Every site of every sequence read one by one: the classes of the site
// and, where it needs one, its tally.
void read_every_site(std::vector<SequenceCount> const& sample, std::size_t sites, char missing,
                     std::vector<SiteClassSet>& present, std::vector<SiteTally>& tallies)
{
    CharacterClasses const classes(missing);
    present.assign(sites, 0);
    tallies.clear();
    for (std::size_t j = 0; j < sites; ++j) {
        SiteTally t;
        t.site = j;
        for (SequenceCount const& e : sample) {
            SiteClassSet const k = j < e.sequence.size() ? classes.of(e.sequence[j]) : missing_class;
            present[j] |= k;
            if (k == missing_class) t.missing += e.count;
            if (k == unknown_letter_class) t.unknown_letter = std::max(t.unknown_letter, e.sequence[j]);
            for (int b = 0; b < 4; ++b)
                if (k == classes.of("ACGT"[b])) t.bases[static_cast<std::size_t>(b)] += e.count;
        }
        bool const several = (present[j] & (present[j] - 1)) != 0;
        if (several || (present[j] & (missing_class | unknown_letter_class)) != 0) tallies.push_back(t);
    }
}

}  // namespace

// Up to nine sequences of about two and a quarter blocks of 4,096 sites,
// mostly one base per site; some stop early (inside the first or second
// block, at the end of the first) or run past the census, so that a group
// of four sequences read together holds one that stops.
TEST(SiteCensus, RandomSamplesAcrossBlocksMatchEverySiteRead)
{
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> percent(0, 99);
    std::string const rare = "ACGTRN-?xX0";
    std::vector<std::size_t> const stops = {100, 4095, 4096, 4097, 5000, 9000};
    for (int round = 0; round < 12; ++round) {
        std::size_t const sites = 9300;
        std::string common(sites, 'A');
        for (char& c : common) c = "ACGT"[percent(gen) % 4];
        std::vector<std::string> texts(1 + static_cast<std::size_t>(round) % 9, common);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            for (char& c : texts[i])
                if (percent(gen) < 3) c = rare[static_cast<std::size_t>(percent(gen)) % rare.size()];
            if (i > 0 && percent(gen) < 40) texts[i].resize(stops[static_cast<std::size_t>(percent(gen)) % stops.size()]);
            if (percent(gen) < 10) texts[i] += "ACGT";
        }
        std::vector<SequenceCount> sample;
        for (std::string const& t : texts) sample.push_back({t, 1 + percent(gen) % 3});
        SiteCensus const census(sample, sites, '?');
        std::vector<SiteClassSet> present;
        std::vector<SiteTally> tallies;
        read_every_site(sample, sites, '?', present, tallies);
        for (std::size_t j = 0; j < sites; ++j) ASSERT_EQ(census.classes(j), present[j]) << "round " << round << " site " << j;
        ASSERT_EQ(census.tallies().size(), tallies.size()) << "round " << round;
        for (std::size_t k = 0; k < tallies.size(); ++k)
            ASSERT_TRUE(same_tally(census.tallies()[k], tallies[k])) << "round " << round << " site " << tallies[k].site;
    }
}
