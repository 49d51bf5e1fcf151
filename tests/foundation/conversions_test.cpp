// Number parsers and the keyword = value helpers of the project readers.
#include "foundation/conversions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/log_dir_fixture.h"

namespace {

using tavi_test::is_warning;

// Copies by length, so trailing blanks count in the comparisons below and an empty value gives an
// empty string.
std::string str(my_string const& s)
{
    return std::string(s.text(), s.length());
}

TEST(Conversions, ItoaWritesDecimalOnly)
{
    // The longest text written here, "-2147483648", takes 11 characters and the terminator, so 16
    // are enough.
    char buffer[16];
    EXPECT_STREQ(my_itoa(0, buffer, 10), "0");
    EXPECT_STREQ(my_itoa(-12, buffer, 10), "-12");
    // INT_MIN has no positive counterpart in int, so a conversion that simply negates its input
    // would overflow here.
    EXPECT_STREQ(my_itoa(INT_MIN, buffer, 10), "-2147483648");
    // A base other than 10 gives a null pointer and also empties the buffer, so the text of the
    // call before does not linger in it.
    EXPECT_EQ(my_itoa(255, buffer, 16), nullptr);
    EXPECT_STREQ(buffer, "");
}

// The digit rule reads right to left: '-' negates what stands to its right,
// anything else is skipped without moving the place.
TEST(Conversions, AtoiAndAtolFollowTheDigitRule)
{
    struct Case {
        char const* text;
        int expected;
    };
    // "2-3" reads 3, negates it to -3, then adds 2 in the tens place: 20 - 3 = 17. In "7-" the
    // sign comes first and negates 0, so 7 stays positive; in "--4" the two signs cancel. A point,
    // comma or blank takes up no place, hence 15 for "1.5".
    for (Case c : {Case{"", 0}, Case{"-7", -7}, Case{"7-", 7}, Case{"x12", 12}, Case{"12", 12},
                   Case{"1.5", 15}, Case{"1,2", 12}, Case{"12 5", 125}, Case{"5,", 5},
                   Case{"abc", 0}, Case{"2-3", 17}, Case{"--4", 4}}) {
        EXPECT_EQ(my_atoi(c.text), c.expected) << c.text;
        EXPECT_EQ(my_atol(c.text), c.expected) << c.text;
    }
    EXPECT_EQ(my_atol("123456789012"), 123456789012LL);
    // The digits alone make 2^63, one more than LLONG_MAX, and the sign is reached only after all
    // of them.
    EXPECT_EQ(my_atol("-9223372036854775808"), LLONG_MIN);
    // A digit string longer than 64 bits wraps instead of overflowing.
    EXPECT_EQ(my_atol("18446744073709551617"), 1);   // 2^64 + 1
}

// The exact form gives my_atol's value while the digit rule's running value
// stays within 64 bits, and nothing once it leaves them (where my_atol
// wraps). The values near the edge are 2^63 - 1 = 9223372036854775807 and
// 2^64 + 1 = 18446744073709551617.
TEST(Conversions, ExactIntegerValueRefusesWhatWouldWrap)
{
    struct Case {
        char const* text;
        std::optional<std::int64_t> expected;
    };
    // Leading zeros are harmless however many there are, since they add nothing to the running
    // value. "1e15" gives 115 because the 'e' is skipped like any other character. In the last
    // case the digits right of the '-' already leave 64 bits, so the text is refused.
    for (Case c : {Case{"", 0}, Case{"2-3", 17}, Case{"1.5", 15}, Case{"1e15", 115},
                   Case{"000000000000000000000000012", 12}, Case{"9223372036854775807", LLONG_MAX},
                   Case{"-9223372036854775807", -LLONG_MAX}, Case{"9000000000000000000", 9000000000000000000LL},
                   Case{"9223372036854775808", std::nullopt}, Case{"4294967297", 4294967297LL},
                   Case{"18446744073709551617", std::nullopt}, Case{"99999999999999999999", std::nullopt},
                   Case{"1-99999999999999999999", std::nullopt}}) {
        // An empty optional never equals a held 0, so the empty text must yield the value 0, not
        // nothing.
        EXPECT_EQ(exact_integer_value(c.text), c.expected) << c.text;
        if (c.expected) {
            EXPECT_EQ(my_atol(c.text), *c.expected) << c.text;
        }
    }
}

TEST(Conversions, AtofReadsStandardNumbersExactly)
{
    struct Case {
        char const* text;
        double expected;
    };
    // The comparison is exact, so 0.1 and 1e-05 must come out as the same doubles the compiler
    // makes of the literals. Blanks, tabs and a carriage return around the number do not turn it
    // into a non-standard text.
    for (Case c : {Case{"12.5", 12.5}, Case{"-12.5", -12.5}, Case{"-0.5", -0.5}, Case{"7", 7},
                   Case{"0.5 ", 0.5}, Case{"1e-05", 0.00001}, Case{"1e5", 100000},
                   Case{"1.5E3", 1500}, Case{"1.5e3", 1500}, Case{"0.1", 0.1},
                   Case{"  -3.25e+2\t", -325}, Case{"+.5", 0.5}, Case{"4.\r", 4},
                   Case{"", 0}}) {
        EXPECT_EQ(my_atof(c.text), c.expected) << c.text;
    }
}

// Texts that are not standard numbers keep the older rule: a fraction ended
// by 'd' or 'e', powers of ten through exp(k * 2.302585092994046), so the
// values hold to the last few bits only.
TEST(Conversions, AtofReadsOtherTextsByTheDigitRule)
{
    struct Case {
        char const* text;
        double expected;
    };
    for (Case c : {Case{"1.5d-2", 0.015}, Case{"-2.25d1", -22.5}, Case{"1,2", 12},
                   Case{"1. 5", 1.5}, Case{"abc", 0}, Case{"-", 0},
                   Case{".", 0}, Case{"1e", 1}}) {
        // The tolerance is relative: about 1.5e-14 for 0.015, but zero where 0 is expected, so
        // "abc", "-" and "." must give exactly 0.
        EXPECT_NEAR(my_atof(c.text), c.expected, 1e-12 * std::fabs(c.expected)) << c.text;
    }
}

TEST(Conversions, StrrevReversesUpTo3000Characters)
{
    char text[] = "abc";
    my_strrev(text);
    EXPECT_STREQ(text, "cba");
    char empty[] = "";
    my_strrev(empty);
    EXPECT_STREQ(empty, "");

    // 2999 + 1 = 3000 characters, the longest text that is still reversed.
    std::string at_limit = std::string(2999, 'a') + "z";
    my_strrev(at_limit.data());
    EXPECT_EQ(at_limit, "z" + std::string(2999, 'a'));

    // Beyond the limit the text is left as it was, not cut or partly reversed; the 'z' still at
    // the end shows it.
    std::string longer = std::string(100000, 'a') + "z";
    my_strrev(longer.data());
    EXPECT_EQ(longer, std::string(100000, 'a') + "z");
}

using KeyValueLines = tavi_test::LogDirTest;

TEST_F(KeyValueLines, EqualSignAndComment)
{
    // The result is the index of the '=': the nine letters of "NbSamples" put it at 9. A leading
    // '=' therefore gives 0, the same as a missing one, and only the log tells the two apart.
    EXPECT_EQ(checkForPresenceOfEqualSign(my_string("NbSamples=3"), "NbSamples", 4), 9);
    EXPECT_EQ(checkForPresenceOfEqualSign(my_string("=3"), "NbSamples", 5), 0);
    EXPECT_TRUE(log_lines().empty());   // a leading '=' is not reported

    EXPECT_EQ(checkForPresenceOfEqualSign(my_string("NbSamples 3"), "NbSamples", 12), 0);
    auto lines = log_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(is_warning(lines[0], "checkForPresenceOfEqualSign(...)",
                           "missing '=' sign in keyword definition in project file"))
        << lines[0];
    EXPECT_EQ(lines[1], "\tProject file, Line #12 : Missing equal sign after keyword 'NbSamples'");

    my_string line("Title=\"x\" # a comment # more");
    // The cut falls at the first '#', and the blank before it is kept. A line without '#' is left
    // unchanged, as the second call shows.
    clearLineAfterPoundSign(line);
    EXPECT_EQ(str(line), "Title=\"x\" ");
    clearLineAfterPoundSign(line);
    EXPECT_EQ(str(line), "Title=\"x\" ");
}

TEST_F(KeyValueLines, QuotedAndUnquotedValues)
{
    my_string value;
    // The kind of quote that opens the value must also close it, so the single quotes inside stay
    // part of the text. What follows the closing quote is ignored.
    EXPECT_EQ(getQuotedString(my_string("Title = \"A 'b' c\" x"), value, "Title", 1), 1);
    EXPECT_EQ(str(value), "A 'b' c");
    EXPECT_EQ(getQuotedString(my_string("SampleName='pop 1'"), value, "SampleName", 2), 1);
    EXPECT_EQ(str(value), "pop 1");
    EXPECT_EQ(getQuotedString(my_string("X=\"\""), value, "X", 3), 1);
    EXPECT_EQ(str(value), "");
    EXPECT_TRUE(log_lines().empty());

    // The value was empty before this call, so "pop 1" is the unclosed text itself, stored
    // although the call returns 0. Only the return value tells that it failed.
    EXPECT_EQ(getQuotedString(my_string("SampleName=\"pop 1"), value, "SampleName", 7), 0);
    EXPECT_EQ(str(value), "pop 1");
    EXPECT_EQ(getQuotedString(my_string("SampleName=pop"), value, "SampleName", 8), 0);
    auto lines = log_lines();
    ASSERT_EQ(lines.size(), 4u);
    char const* bad = "bad value assigned to keyword in project file";
    EXPECT_TRUE(is_warning(lines[0], "readStringContent(...)", bad)) << lines[0];
    EXPECT_EQ(lines[1], "\tProject file, Line #7 : Opened quote not closed after keyword "
                        "'SampleName'. Unable to assign value to key...");
    EXPECT_TRUE(is_warning(lines[2], "readStringContent(...)", bad)) << lines[2];
    EXPECT_EQ(lines[3], "\tProject file, Line #8 : No open quote after keyword 'SampleName'");

    // Everything after the '=' is taken as it stands, leading blank and quotes included. Without a
    // '=' the whole line becomes the value, and the call still returns 1.
    EXPECT_EQ(getUnQuotedString(my_string("Key = \"v\" w"), value, "Key", 9), 1);
    EXPECT_EQ(str(value), " \"v\" w");
    EXPECT_EQ(getUnQuotedString(my_string("no sign"), value, "Key", 10), 1);
    EXPECT_EQ(str(value), "no sign");
}

TEST_F(KeyValueLines, NumericValues)
{
    struct Case {
        char const* line;
        double stored;
        bool ok;
    };
    // A blank before the number is accepted, but anything after it, even one blank, makes the call
    // fail. The number read so far is stored all the same: 3 for "NbSamples=3x", 0 for
    // "NbSamples=abc".
    for (Case c : {Case{"NbSamples=3", 3, true}, Case{"NbSamples= 3", 3, true},
                   Case{"Eps=-2.5e-3", -0.0025, true}, Case{"NbSamples=3 ", 3, false},
                   Case{"NbSamples=3x", 3, false}, Case{"NbSamples=abc", 0, false}}) {
        // No case expects -1, so a call that left the value untouched would show up.
        double value = -1;
        EXPECT_EQ(getValue(my_string(c.line), value, "NbSamples", 3), c.ok) << c.line;
        EXPECT_EQ(value, c.stored) << c.line;
    }
    // Values that are no finite double fail as well.
    for (char const* line : {"X=1e999", "X=-1e999", "X=nan", "X=inf"}) {
        double value = 0;
        EXPECT_FALSE(getValue(my_string(line), value, "X", 3)) << line;
    }
    auto lines = log_lines();
    // Three of the failures come from the table above and four from the non-finite texts.
    ASSERT_EQ(lines.size(), 14u);   // seven failures, two lines each
    EXPECT_TRUE(is_warning(lines[0], "readStringContent(...)",
                           "bad value assigned to keyword in project file"))
        << lines[0];
    EXPECT_EQ(lines[1], "\tProject file, Line #3 : Bad value after keyword 'NbSamples'");
}

}  // namespace
