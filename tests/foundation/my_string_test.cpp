// my_string: storage and growth rules, the length limit, text operations,
// path surgery and the stream readers.
#include "foundation/my_string.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/log_dir_fixture.h"

namespace {

std::string str(my_string const& s)
{
    return std::string(s.text(), s.length());
}

TEST(MyStringStorage, ConstructionAssignmentAndConcatenationCapacities)
{
    my_string empty;
    EXPECT_EQ(str(empty), "");
    EXPECT_EQ(empty.capacity(), 10);
    EXPECT_EQ(empty.grow_step(), 100);
    EXPECT_TRUE(empty.is_null());

    my_string abc("abc");
    EXPECT_EQ(abc.length(), 3);
    EXPECT_EQ(abc.capacity(), 5);   // n + 2

    my_string copy(abc);   // empty string, then the replace rule
    EXPECT_EQ(str(copy), "abc");
    EXPECT_EQ(copy.capacity(), 10);

    my_string longer("0123456789AB");
    copy = longer;   // 12 + 1 >= 10: new storage of n + 2
    EXPECT_EQ(str(copy), "0123456789AB");
    EXPECT_EQ(copy.capacity(), 14);
    copy = "xy";   // shorter: storage kept
    EXPECT_EQ(str(copy), "xy");
    EXPECT_EQ(copy.capacity(), 14);
    copy = copy;
    EXPECT_EQ(str(copy), "xy");

    EXPECT_EQ((abc + "defgh").capacity(), 10);   // 8 characters
    my_string nine = abc + "defghi";
    EXPECT_EQ(str(nine), "abcdefghi");
    EXPECT_EQ(nine.capacity(), 11);
    EXPECT_EQ(str(abc + longer), "abc0123456789AB");
    EXPECT_EQ(str(abc), "abc");
}

TEST(MyStringStorage, CharacterAndNumberAssignment)
{
    my_string s;
    s = 'q';
    EXPECT_EQ(str(s), "q");
    EXPECT_EQ(s.capacity(), 10);   // kept when above 3

    s = -123;
    EXPECT_EQ(str(s), "-123");
    EXPECT_EQ(s.capacity(), 22);   // replaced when 19 or less
    s = INT_MIN;
    EXPECT_EQ(str(s), "-2147483648");
    EXPECT_EQ(s.capacity(), 22);

    std::istringstream empty_line("\n");
    s.read_line(empty_line);   // leaves exactly length + 1 = 1 byte
    ASSERT_EQ(s.capacity(), 1);
    s = 'z';
    EXPECT_EQ(str(s), "z");
    EXPECT_EQ(s.capacity(), 2);
}

// Appending one character at a time grows the storage to the new length +
// 102 only when it is full: at length 8 (to 111) and at 109 (to 212).
TEST(MyStringStorage, AppendGrowsByTheStep)
{
    my_string s;
    std::vector<std::pair<int, int>> growths;   // (length before, new capacity)
    for (int i = 0; i < 210; ++i) {
        int before = s.capacity();
        s += static_cast<char>('a' + i % 26);
        if (s.capacity() != before) growths.emplace_back(s.length() - 1, s.capacity());
    }
    std::vector<std::pair<int, int>> expected = {{8, 111}, {109, 212}};
    EXPECT_EQ(growths, expected);
    EXPECT_EQ(s.length(), 210);

    int capacity = s.capacity();
    s += "";
    s += '\0';
    EXPECT_EQ(s.length(), 210);
    EXPECT_EQ(s.capacity(), capacity);
}

// Past the first steps the storage grows by half its size: a sequence of
// 500,000 sites read a character at a time reallocates a few dozen times
// (a fixed step of 100 would copy it 5,000 times), and the growth never
// passes the longest text plus its NUL and one spare byte.
TEST(MyStringStorage, LongAppendsGrowGeometrically)
{
    my_string s;
    int growths = 0;
    int previous = s.capacity();
    std::vector<std::pair<int, int>> first;   // (length before, new capacity)
    for (int i = 0; i < 500000; ++i) {
        s += 'A';
        if (s.capacity() != previous) {
            ++growths;
            if (first.size() < 4) first.emplace_back(s.length() - 1, s.capacity());
            previous = s.capacity();
        }
    }
    EXPECT_EQ(s.length(), 500000);
    // 111 = 8 + 1 + 100 + 2; 212 = 109 + 1 + 100 + 2; then 212 * 1.5 and
    // 318 * 1.5.
    std::vector<std::pair<int, int>> const expected = {{8, 111}, {109, 212}, {210, 318}, {316, 477}};
    EXPECT_EQ(first, expected);
    EXPECT_LT(growths, 40);

    // Reserving room keeps the text and makes the appends that fit it
    // allocate nothing; a smaller reservation changes nothing, and room
    // past max_length is made (a reader fills it with a long sequence).
    my_string r("abc");
    r.reserve(1000);
    EXPECT_EQ(r.capacity(), 1002);
    EXPECT_STREQ(r.text(), "abc");
    for (int i = 0; i < 997; ++i) r += 'd';
    EXPECT_EQ(r.capacity(), 1002);
    EXPECT_EQ(r.length(), 1000);
    r.reserve(10);
    EXPECT_EQ(r.capacity(), 1002);
    r.reserve(my_string::max_length + 1);
    EXPECT_EQ(r.capacity(), my_string::max_length + 3);
    EXPECT_EQ(r.length(), 1000);

    my_string full;
    for (int i = 0; i < my_string::max_length; ++i) full += 'x';
    EXPECT_EQ(full.length(), my_string::max_length);
    EXPECT_LE(full.capacity(), my_string::max_length + 102);
}

TEST(MyStringStorage, SelfAppendAcrossAGrowth)
{
    my_string s("abcdef");   // capacity 8: the append must grow
    s += s;
    EXPECT_EQ(str(s), "abcdefabcdef");
    s += s.text();
    EXPECT_EQ(str(s), "abcdefabcdefabcdefabcdef");
}

TEST(MyStringLimit, AppendAssignConstructAndConcatenateAtTheLimit)
{
    std::string at_limit(my_string::max_length, 'a');
    std::string below(my_string::max_length - 1, 'b');

    my_string full;
    full = at_limit.c_str();   // assignment takes the limit itself
    ASSERT_EQ(full.length(), my_string::max_length);
    full += 'x';
    full += "xy";
    EXPECT_EQ(full.length(), my_string::max_length);
    EXPECT_EQ(full.text()[my_string::max_length - 1], 'a');

    my_string one_short(below.c_str());
    EXPECT_EQ(one_short.capacity(), my_string::max_length + 1);
    one_short += "xy";   // would pass the limit: ignored
    EXPECT_EQ(one_short.length(), my_string::max_length - 1);
    one_short += 'x';
    EXPECT_EQ(one_short.length(), my_string::max_length);
    EXPECT_EQ(one_short.text()[my_string::max_length - 1], 'x');

    my_string constructed(at_limit.c_str());   // construction refuses it
    EXPECT_EQ(constructed.length(), 0);
    EXPECT_EQ(constructed.capacity(), 10);

    my_string kept("kept");
    kept = (at_limit + "a").c_str();   // over the limit: unchanged
    EXPECT_EQ(str(kept), "kept");

    my_string half(std::string(my_string::max_length / 2, 'h').c_str());
    my_string rest(std::string(my_string::max_length - half.length(), 'r').c_str());
    my_string both = half + rest;
    EXPECT_EQ(both.length(), my_string::max_length);
    EXPECT_EQ(both.text()[0], 'h');
    EXPECT_EQ(both.text()[my_string::max_length - 1], 'r');
    rest += 'r';
    my_string over = half + rest;
    EXPECT_EQ(over.length(), 0);
    EXPECT_EQ(over.capacity(), 10);
    EXPECT_EQ((half + rest.text()).length(), 0);
}

// A text past the limit of an assignment, held whole: every character,
// the last included.
TEST(MyStringLimit, WholeTextPastTheLimitOfAnAssignment)
{
    std::string over(my_string::max_length + 5, 'a');
    over.back() = 'z';
    my_string const whole = whole_text(over);
    ASSERT_EQ(whole.length(), my_string::max_length + 5);
    EXPECT_EQ(whole.text()[my_string::max_length + 4], 'z');
    EXPECT_EQ(whole.text()[my_string::max_length + 5], '\0');
    EXPECT_EQ(str(whole_text("")), "");
}

TEST(MyStringQueries, SearchAndContainment)
{
    my_string abab("abab");
    my_string empty;
    EXPECT_EQ(abab.rfind("ab"), 0);   // the first occurrence
    EXPECT_EQ(abab.rfind("ba"), 1);
    EXPECT_EQ(abab.rfind(""), -1);
    EXPECT_EQ(abab.rfind("ababa"), -1);
    EXPECT_EQ(abab.find_first_of('b'), 1);
    EXPECT_EQ(abab.find_last_of('b'), 3);
    EXPECT_EQ(abab.find_first_of('z'), -1);
    EXPECT_EQ(abab.find_last_of('z'), -1);
    EXPECT_EQ(empty.find_first_of('a'), -1);
    EXPECT_EQ(empty.find_last_of('a'), -1);
    EXPECT_EQ(str(abab), "abab");

    EXPECT_EQ(abab.contains('b'), 1);
    EXPECT_EQ(abab.contains('\0'), 0);
    EXPECT_EQ(empty.contains('a'), 0);
    EXPECT_EQ(abab.contains("bab"), 1);
    EXPECT_EQ(abab.contains("abb"), 0);
    EXPECT_EQ(abab.contains(""), 0);
    EXPECT_EQ(abab.contains("ababab"), 0);
    EXPECT_EQ(abab.contains(my_string("ba")), 1);
}

TEST(MyStringCutting, RemoveRemovesAndBlanks)
{
    struct Case {
        char const* text;
        int pos;
        int n;
        char const* expected;
    };
    for (Case c : {Case{"abcdef", 1, 2, "adef"}, Case{"abcdef", 3, 3, "abc"},
                   Case{"abcdef", 3, 100, "abc"}, Case{"abcdef", 0, 0, "abcdef"},
                   Case{"abcdef", -1, 2, "abcdef"}, Case{"abcdef", 6, 1, "abcdef"},
                   Case{"abcdef", 9, 1, "abcdef"}}) {
        my_string s(c.text);
        EXPECT_EQ(str(s.remove(c.pos, c.n)), c.expected) << c.pos << "," << c.n;
    }

    my_string s("one two one");
    EXPECT_EQ(s.removes("one"), 1);
    EXPECT_EQ(str(s), " two one");
    EXPECT_EQ(s.removes("three"), 0);
    EXPECT_EQ(s.removes(""), 0);

    my_string blanks(" a\tb c \r\n");
    blanks.remove_blanks();
    EXPECT_EQ(str(blanks), "abc\r\n");
    blanks.remove_eol_and_lf();
    EXPECT_EQ(str(blanks), "abc");
}

TEST(MyStringCutting, ExtractSubStrConsumesOneFieldAtATime)
{
    my_string s(",,a,b");
    EXPECT_EQ(str(s.extract_sub_str(',')), "a");
    EXPECT_EQ(str(s), ",b");
    EXPECT_EQ(str(s.extract_sub_str(',')), "b");
    EXPECT_EQ(str(s), "");
    EXPECT_EQ(str(s.extract_sub_str(',')), "");
    EXPECT_EQ(str(s), "");

    my_string delimiters(";;;");
    EXPECT_EQ(str(delimiters.extract_sub_str(';')), "");
    EXPECT_EQ(str(delimiters), "");
}

TEST(MyStringCase, ReverseLowerUpper)
{
    my_string s("Ab1-z\xC9");
    s.reverse_string();
    EXPECT_EQ(str(s), "\xC9z-1bA");
    s.to_upper();
    EXPECT_EQ(str(s), "\xC9Z-1BA");
    s.Lower();
    EXPECT_EQ(str(s), "\xC9z-1ba");

    // Every byte value but NUL, in a text long enough to be converted many
    // bytes at a time: only 'a' to 'z' change, by the ASCII offset of 32.
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    my_string every(all.c_str());
    every.Upper();
    std::string const upper = str(every);
    ASSERT_EQ(upper.size(), all.size());
    for (std::size_t k = 0; k < all.size(); ++k) {
        unsigned char const c = static_cast<unsigned char>(all[k]);
        EXPECT_EQ(static_cast<unsigned char>(upper[k]), c >= 'a' && c <= 'z' ? c - 32 : c) << "byte " << int(c);
    }
}

TEST(MyStringPaths, PathAndExtensionSurgery)
{
    struct Case {
        char const* text;
        char const* without_path;
        char const* path;
        char const* without_extension;
    };
    for (Case c : {
             // A backslash is a character of a name, not a separator.
             Case{"a/b\\c.txt", "b\\c.txt", "a/", "a/b\\c"},
             Case{"q\\r/p.tvp", "p.tvp", "q\\r/", "q\\r/p"},
             Case{"a\\b.tvp", "a\\b.tvp", "", "a\\b"},
             Case{"data.tvp", "data.tvp", "", "data"},
             Case{"dir/name", "name", "dir/", "dir/name"},
             Case{"x.", "x.", "", "x"},
             Case{"a.tvp.d/b.tvp", "b.tvp", "a.tvp.d/", "a.tvp.d/b"},
             Case{"dir.x/name", "name", "dir.x/", "dir.x/name"},
             Case{"dir.x\\name", "dir.x\\name", "", "dir"},
             Case{"run.2.tvp", "run.2.tvp", "", "run.2"},
             Case{"dir/", "", "dir/", "dir/"},
             Case{"", "", "", ""},
         }) {
        my_string s(c.text);
        s.rm_path();
        EXPECT_EQ(str(s), c.without_path) << c.text;
        s = c.text;
        s.extract_path();
        EXPECT_EQ(str(s), c.path) << c.text;
        s = c.text;
        s.remove_extension();
        EXPECT_EQ(str(s), c.without_extension) << c.text;
    }

    std::string deep = std::string(5000, 'd') + "/project.tvp";
    my_string s(deep.c_str());
    s.remove_extension();
    EXPECT_EQ(str(s), std::string(5000, 'd') + "/project");
}

TEST(MyStringPaths, ExtractAroundACharacterAndConvert)
{
    my_string s("key=val=ue");
    EXPECT_EQ(str(s.extract_after('=')), "val=ue");
    EXPECT_EQ(str(s.extract_before('=')), "key");
    EXPECT_EQ(str(s.extract_after('#')), "key=val=ue");
    EXPECT_EQ(str(s.extract_before('#')), "key=val=ue");
    EXPECT_EQ(str(my_string("abc=").extract_after('=')), "");

    my_string path("C:\\my dir/a b");
    EXPECT_EQ(str(path.convert_blank_to_html_blank()), "C:\\my%20dir/a%20b");
    EXPECT_EQ(str(path.convert_blank_to_underline()), "C:\\my_dir/a_b");
    EXPECT_EQ(str(path), "C:\\my dir/a b");
    path.convert_to_underline();
    EXPECT_EQ(str(path), "C__my dir_a b");
}

TEST(MyStringFree, StrtokRightAndOutput)
{
    char path[] = "a/b/c";
    my_strtok_right(path, '/');
    EXPECT_STREQ(path, "a/b");
    char plain[] = "abc";
    my_strtok_right(plain, '/');
    EXPECT_STREQ(plain, "abc");

    std::ostringstream out;
    out << std::setw(6) << my_string("ab") << '|' << my_string();
    EXPECT_EQ(out.str(), "    ab|");
}

TEST(MyStringRead, ReadLineKeepsCarriageReturnAndFitsStorage)
{
    std::istringstream in("abc\r\nlast");
    my_string s("something longer than a line");
    EXPECT_EQ(s.read_line(in), 1);
    EXPECT_EQ(str(s), "abc\r");
    EXPECT_EQ(s.length(), 4);
    EXPECT_EQ(s.capacity(), 5);
    EXPECT_EQ(s.read_line(in), 1);
    EXPECT_EQ(str(s), "last");
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(s.read_line(in), 1);   // at the end: empty, the stream tells
    EXPECT_EQ(str(s), "");
    EXPECT_TRUE(in.fail());
}

// A carriage return alone ends a line as a line feed does, and is not
// kept; only the one of a CR LF stays in the text.
TEST(MyStringRead, ReadLineEndsAtACarriageReturnAlone)
{
    std::istringstream in("abc\rde\r\nf\n\rg\r");
    std::vector<std::string> lines;
    for (my_string s; s.read_line(in), !in.fail();) lines.push_back(str(s));
    EXPECT_EQ(lines, (std::vector<std::string>{"abc", "de\r", "f", "", "g"}));
}

using MyStringReadLog = tavi_test::LogDirTest;

// Lines of any length are read whole: up to the shared buffer's length
// and past it (a genome on one line), with each line end; the string keeps
// the line and no more, and the next line follows. Lengths by
// construction: the texts are made of n repeated characters.
TEST_F(MyStringReadLog, LinesOfAnyLengthAreReadWhole)
{
    struct Case {
        std::size_t length;
        char const* end;
    };
    for (Case const c : {Case{my_string::max_line, "\n"}, Case{my_string::max_line + 1, "\n"},
                         Case{my_string::max_line + 5, "\r\n"}, Case{1100000, "\r"}, Case{2500000, ""}}) {
        SCOPED_TRACE(c.length);
        std::string const line(c.length, 'l');
        std::istringstream in(line + c.end + (c.end[0] ? "next\n" : ""));
        my_string s;
        s.read_line(in);
        bool const crlf = std::string(c.end) == "\r\n";
        std::size_t const kept = c.length + (crlf ? 1 : 0);   // the CR of a CR LF stays
        ASSERT_EQ(static_cast<std::size_t>(s.length()), kept);
        EXPECT_EQ(static_cast<std::size_t>(s.capacity()), kept + 1);
        EXPECT_EQ(std::string(s.text(), c.length), line);
        if (crlf) {
            EXPECT_EQ(s.text()[c.length], '\r');
        }
        if (c.end[0]) {
            EXPECT_FALSE(in.fail());
            s.read_line(in);
            EXPECT_EQ(str(s), "next");
        } else {
            EXPECT_TRUE(in.eof());
        }
        // A copy of the line is whole too.
        my_string const copy(s);
        EXPECT_EQ(copy.length(), s.length());
    }
    EXPECT_TRUE(log_lines().empty());
}

TEST(MyStringRead, ReadToDelimiter)
{
    std::istringstream in("ab;cd\nef\tg h\r i");
    my_string s;
    s.read_to_delim(in, ';');
    EXPECT_EQ(str(s), "ab");
    s.read_to_delim(in, ';');   // the line end stops it too
    EXPECT_EQ(str(s), "cd");
    s.read_to_delim(in);
    EXPECT_EQ(str(s), "ef");   // a tab stops the one-argument form
    s.read_to_delim(in);
    EXPECT_EQ(str(s), "g");
    s.read_to_delim(in);
    EXPECT_EQ(str(s), "h\r");   // CR does not
    s.read_to_delim(in);
    EXPECT_EQ(str(s), "i");
    EXPECT_TRUE(in.eof());
    s = "kept?";
    s.read_to_delim(in, ';');   // a failed stream yields nothing
    EXPECT_EQ(str(s), "");

    // NUL stops both forms; the byte 0xFF (an ISO-8859-1 letter) is part
    // of the text.
    std::string with_stops = std::string("a\0b", 3) + "\xFF" + "c;d\xFF" + "e f";
    std::istringstream bytes(with_stops);
    s.read_to_delim(bytes, ';');
    EXPECT_EQ(str(s), "a");
    s.read_to_delim(bytes, ';');
    EXPECT_EQ(str(s), "b\xFF" "c");
    s.read_to_delim(bytes);
    EXPECT_EQ(str(s), "d\xFF" "e");
}

TEST(MyStringRead, WordOperator)
{
    my_string s;
    std::istringstream word("  abc\n");
    word >> s;
    EXPECT_EQ(str(s), "abc");
    EXPECT_EQ(word.peek(), '\n');

    std::istringstream line_end("\n");
    line_end >> s;
    EXPECT_EQ(str(s), "");
    EXPECT_EQ(line_end.peek(), '\n');

    std::istringstream carriage(" \rnext");
    carriage >> s;
    EXPECT_EQ(str(s), "");
    EXPECT_EQ(carriage.peek(), 'n');   // the CR is consumed

    std::istringstream inner(std::string("\ta\tb\0c\rd e", 10));
    inner >> s;
    EXPECT_EQ(str(s), "a\tbc");   // tab kept, NUL dropped, CR ends it
    inner >> s;
    EXPECT_EQ(str(s), "d");
    inner >> s;
    EXPECT_EQ(str(s), "e");   // complete at the end of the stream

    std::istringstream latin("L'Ha\xFFy-les-Roses next");
    latin >> s;
    EXPECT_EQ(str(s), "L'Ha\xFFy-les-Roses");
}

using MyStringFileRead = tavi_test::LogDirTest;

TEST_F(MyStringFileRead, ReadTokenGrowsByTheStepWithoutTheAppendRule)
{
    std::string long_token(150, 't');
    auto path = write_file("tokens.txt", " \t\n ab\rc\td\n" + long_token + " x");
    std::ifstream in(path);
    my_string s;
    s.read_token(in);
    EXPECT_EQ(str(s), "ab\rc");
    s.read_token(in);
    EXPECT_EQ(str(s), "d");
    EXPECT_EQ(s.capacity(), 10);
    s.read_token(in);
    EXPECT_EQ(str(s), long_token);
    EXPECT_EQ(s.capacity(), 210);   // 10 -> 110 at length 9, -> 210 at 109
    s.read_token(in);
    EXPECT_EQ(str(s), "x");
}

TEST_F(MyStringFileRead, GetNextQuota)
{
    auto path = write_file("quotes.txt", " \"a b\"\n \"a b\nnext \"q\"\n\n\"x\"\n\"open");
    std::ifstream in(path);
    my_string s("pre:");
    EXPECT_TRUE(s.GetNextQuota(in));
    EXPECT_EQ(str(s), "pre:a b");   // appended, not replaced

    s = "";
    EXPECT_FALSE(s.GetNextQuota(in));   // the first read is the line end left
    EXPECT_EQ(str(s), "a b");           // ...by the last call, then unclosed

    s = "";
    EXPECT_TRUE(s.GetNextQuota(in));
    EXPECT_EQ(str(s), "q");
    EXPECT_FALSE(s.GetNextQuota(in));   // line end left behind, then an empty line
    s = "";
    EXPECT_TRUE(s.GetNextQuota(in));
    EXPECT_EQ(str(s), "x");

    s = "";
    EXPECT_TRUE(s.GetNextQuota(in));   // the file ends inside the quote
    EXPECT_EQ(str(s), "open");
    EXPECT_FALSE(s.GetNextQuota(in));   // the stream has failed
}

}  // namespace
