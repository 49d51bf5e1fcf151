// The classes of the letters of a DNA sequence: the ambiguity codes, and
// the letters that are no base and no ambiguity code in either case.
#include <gtest/gtest.h>

#include <string_view>

#include "model/nucleotide_letters.h"

namespace {

TEST(NucleotideLetters, AmbiguityCodes)
{
    for (char c : std::string_view("RYMKSWHBVDN")) EXPECT_TRUE(model::is_ambiguity_code(c)) << c;
    for (char c : std::string_view("ACGTn-?0r")) EXPECT_FALSE(model::is_ambiguity_code(c)) << c;
    EXPECT_FALSE(model::is_ambiguity_code('\0'));
}

// An unknown letter is a letter of neither class, upper or lower case; the
// bases, the codes, the gap, the digits and other signs are none.
TEST(NucleotideLetters, UnknownLetters)
{
    struct Case {
        char c;
        bool unknown;
    };
    for (Case const& c : {Case{'X', true}, Case{'x', true}, Case{'O', true}, Case{'Z', true}, Case{'E', true},
                          Case{'A', false}, Case{'t', false}, Case{'N', false}, Case{'r', false},
                          Case{'-', false}, Case{'?', false}, Case{'0', false}, Case{'.', false},
                          Case{'\0', false}})
        EXPECT_EQ(model::unknown_letters[static_cast<unsigned char>(c.c)], c.unknown) << c.c;
    EXPECT_FALSE(model::unknown_letters[0xC9]) << "a byte above 127";
}

}  // namespace
