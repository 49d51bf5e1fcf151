// The classes of characters of a DNA site, the states and the alleles they
// make: a table of sites worked out by hand from the sets of bases the codes
// allow (R A/G, Y C/T, M A/C, K G/T, S C/G, N any), each checked against a
// brute-force reading of the site by pairs of sequences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datatypes/nucleotide_comparison.h"
#include "datatypes/site_classes.h"

using namespace datatypes;

namespace {

// The characters of `site` whose class is a state of the site.
std::string states_of(std::string const& site, char missing = '?')
{
    CharacterClasses const classes(missing);
    SiteClassSet present = 0;
    for (char c : site) present |= classes.of(c);
    SiteClassSet const states = site_states(present);
    std::string out;
    for (char c : site)
        if ((classes.of(c) & states) != 0 && out.find(c) == std::string::npos) out += c;
    return out;
}

// Brute force: two characters of the site differ by the pairwise rule.
bool some_pair_differs(std::string const& site)
{
    for (char a : site)
        for (char b : site)
            if (compare_nucleotides(a, b) != no_difference) return true;
    return false;
}

}  // namespace

TEST(SiteClasses, StatesOfASite)
{
    struct Case {
        char const* site;
        char const* states;   // in the order the site lists them
        int alleles;          // the largest number of characters that differ pairwise, N never counted
    };
    std::vector<Case> const cases = {
        {"GGGR", "G", 1},      // R (A or G) overlaps G: no state of its own
        {"GGGN", "G", 1},      // N allows every base: one state
        {"GGGY", "GY", 2},     // Y (C or T) shares no base with G
        {"RYM", "RY", 2},      // R and Y differ; M (A or C) overlaps both
        {"RMK", "MK", 2},      // M and K differ; R overlaps both
        {"RM", "", 1},         // overlapping codes: no state, one allele (A)
        {"AGN", "AG", 2},      // N is never a state
        {"NN?", "", 0},
        {"A-", "A-", 2},       // the gap is a state
        {"X?", "", 0},         // an unknown letter is none
        {"CY", "C", 1},        // Y allows C
        {"CYR", "CYR", 2},     // Y allows C; R shares no base with C: C and R
        {"RY", "RY", 2},       // two codes that share no base
        {"RYMK", "RYMK", 2},   // R, Y and M, K are the only pairs sharing no base
        {"RMS", "", 1},        // every pair shares a base: no two differ
        {"GTM", "GTM", 3},     // M (A or C) shares no base with G nor T
        {"01", "01", 2},       // two digits differ
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.site);
        EXPECT_EQ(states_of(c.site), c.states);
        // Two states or more exactly where two sequences differ: the
        // polymorphic sites.
        EXPECT_EQ(std::string(c.states).size() >= 2, some_pair_differs(c.site));
        CharacterClasses const classes('?');
        SiteClassSet present = 0;
        for (char const* p = c.site; *p != '\0'; ++p) present |= classes.of(*p);
        EXPECT_EQ(state_count(present), c.alleles);
        EXPECT_EQ(state_count(present) >= 2, some_pair_differs(c.site));
    }
}

// The missing-data character is missing whatever it would be otherwise:
// with MissingData='N', N and '?' read alike.
TEST(SiteClasses, MissingDataCharacterIsMissing)
{
    CharacterClasses const n_missing('N');
    CharacterClasses const usual('?');
    EXPECT_EQ(n_missing.of('N'), usual.of('?'));
    EXPECT_NE(usual.of('N'), usual.of('?'));
    EXPECT_EQ(reference_character(usual.of('N') | usual.of('?'), '\0', '?'), 'N');
    EXPECT_EQ(reference_character(n_missing.of('N'), '\0', 'N'), 'N');
    EXPECT_EQ(reference_character(usual.of('C') | usual.of('A') | usual.of('R'), '\0', '?'), 'A');
}
