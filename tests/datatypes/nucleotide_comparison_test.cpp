// Comparison of two nucleotide characters: the whole table of the data
// type's alphabet, characters outside it, and the site classes built on it.
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "datatypes/nucleotide_comparison.h"

using namespace datatypes;

namespace {

// Expected code of every pair of the alphabet, rows the first character and
// columns the second, in the order of `alphabet`, worked out by hand from
// the IUPAC sets of the codes, one cell at a time.
constexpr std::string_view alphabet = "ACGTRYMKSWHBVDN-0123";
constexpr std::array<std::string_view, 20> expected_rows = {
    "02120204400400030000",   // A
    "20212004040004030000",   // C
    "12020240044000030000",   // G
    "21202040400040030000",   // T
    "02020200000000030000",   // R
    "20202000000000030000",   // Y
    "00440004000000030000",   // M
    "44000040000000030000",   // K
    "40040000040000030000",   // S
    "04400000400000030000",   // W
    "00400000000000030000",   // H
    "40000000000000030000",   // B
    "00040000000000030000",   // V
    "04000000000000030000",   // D
    "00000000000000030000",   // N
    "33333333333333303333",   // -
    "00000000000000030444",   // 0
    "00000000000000034044",   // 1
    "00000000000000034404",   // 2
    "00000000000000034440",   // 3
};

}  // namespace

TEST(CompareNucleotides, WholeAlphabetTable)
{
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        for (std::size_t j = 0; j < alphabet.size(); ++j)
            EXPECT_EQ(compare_nucleotides(alphabet[i], alphabet[j]), expected_rows[i][j] - '0')
                << alphabet[i] << " against " << alphabet[j];
}

TEST(CompareNucleotides, CharactersOutsideTheAlphabetNeverDiffer)
{
    // Missing data, lower case and other digits are outside the table, also
    // against the gap.
    for (char outside : std::string_view("?nax4.*"))
        for (char c : alphabet) {
            EXPECT_EQ(compare_nucleotides(outside, c), 0) << outside << c;
            EXPECT_EQ(compare_nucleotides(c, outside), 0) << c << outside;
        }
}

TEST(ClassifySite, IdenticalCharactersAndDifferences)
{
    struct Case {
        char a, b, missing;
        SiteClass expected;
    };
    Case const cases[] = {
        {'?', '?', '?', SiteClass::missing_pair},
        {'-', '-', '?', SiteClass::gap_pair},
        {'-', '-', '-', SiteClass::missing_pair},   // '-' as the missing-data character
        {'A', 'A', '?', SiteClass::same},
        {'N', 'N', '?', SiteClass::same},
        {'A', 'G', '?', SiteClass::transition},
        {'C', 'A', '?', SiteClass::transversion},
        {'-', 'B', '?', SiteClass::indel},
        {'M', 'K', '?', SiteClass::undetermined},
        {'A', 'R', '?', SiteClass::none},
        {'?', 'A', '?', SiteClass::none},
        // A letter that is no base nor code is unknown, as '?' is.
        {'X', 'X', '?', SiteClass::missing_pair},
        {'X', '?', '?', SiteClass::missing_pair},
        {'O', 'x', '?', SiteClass::missing_pair},
        {'X', '-', '-', SiteClass::missing_pair},   // '-' as the missing-data character
        {'X', 'A', '?', SiteClass::none},
        {'X', '-', '?', SiteClass::none},
    };
    for (Case const& c : cases)
        EXPECT_EQ(classify_site(c.a, c.b, c.missing), c.expected) << c.a << c.b << c.missing;
}
