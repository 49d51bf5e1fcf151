// The tokenizer of the identifier-based readers: comments, ends of line,
// integers, quoted characters and strings, words, key names, sections and
// subsections. Each case gives the input, what the routine returns or reads,
// what is left in the stream and which ERROR (if any) it reports.
#include "foundation/text_input.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/log_dir_fixture.h"

namespace {

// True when line is a numbered ERROR report from origin with the given text.
bool is_error(std::string const& line, std::string const& origin, std::string const& text)
{
    // The origin goes in unescaped even when it holds quotes itself. For origin "f" and text "t"
    // the tail is `] from function "f" : t`, and it must close the line, so words added after the
    // text make the match fail.
    std::string tail = "] from function \"" + origin + "\" : " + text;
    return line.find(" #[ERROR # ") != std::string::npos && line.size() >= tail.size() &&
           line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
}

// What is still unread, blanks and line ends included, since a streambuf iterator skips nothing.
// The call clears the state flags first and reads to the end, so checks of eof, fail or bad, and
// further reads by the routine under test, have to come before it.
std::string rest(std::istream& is)
{
    is.clear();
    return std::string(std::istreambuf_iterator<char>(is), {});
}

// What a case expects of the log: no ERROR, or one ERROR with this origin
// and text (plain lines may come before it).
struct Report {
    // Compared character for character, so it holds the argument part too, with the offending
    // character where there is one.
    std::string origin;
    std::string text;
};

class TextInputTest : public tavi_test::LogDirTest {
protected:
    std::ifstream open(std::string const& text) { return std::ifstream(write_file("input.tvp", text)); }

    // The reports of the log added since the last call.
    std::vector<std::string> new_reports()
    {
        std::vector<std::string> reports;
        auto lines = log_lines();
        for (std::size_t k = seen; k < lines.size(); ++k)
            if (lines[k].find(" #[") != std::string::npos) reports.push_back(lines[k]);
        seen = lines.size();
        return reports;
    }

    // A null report means that no ERROR may have been logged since the last call. The call uses up
    // what it looks at, so a case that skipped it would leave its reports to be counted in the
    // next case.
    void expect_reports(Report const* report)
    {
        auto reports = new_reports();
        if (!report) {
            // The message is evaluated only when the check fails, so front() is not called on an
            // empty vector.
            EXPECT_TRUE(reports.empty()) << reports.front();
            return;
        }
        // ASSERT protects the index below, but it returns from this helper only; the calling test
        // goes on with its next case.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_TRUE(is_error(reports[0], report->origin, report->text)) << reports[0];
    }

    // Log lines already looked at. It starts at 0 for each test, because GoogleTest builds a new
    // fixture object for each one.
    std::size_t seen = 0;
};

// The refused character is part of the origin, so '=' and '{' need a report each.
Report const invalid_eq{"skip_comments(ifstream& ifs) (\"=\")", "invalid character in input file"};
Report const invalid_brace{"skip_comments(ifstream& ifs) (\"{\")", "invalid character in input file"};
Report const not_a_char{"get_qstring(ifstream& ifs, my_string& s)", "unable to read a character in input file"};

// 301 characters without a newline; the cases add the line end themselves.
std::string const long_comment = "#" + std::string(300, 'c');

TEST_F(TextInputTest, SkipComments)
{
    struct Case {
        std::string input;
        int result;
        std::string left;
        Report const* report;
    };
    // A result of 1 leaves the first significant character unread. A refused character is
    // consumed: "= 5" leaves " 5". An end of file met while skipping also gives 0, but without a
    // report.
    std::vector<Case> cases = {
        {"= 5", 0, " 5", &invalid_eq},
        {"5", 1, "5", nullptr},
        {"#x\nTitle", 1, "Title", nullptr},
        {"  #\n\t[Data]", 1, "[Data]", nullptr},   // a lone '#' goes with its newline
        {long_comment + "\n" + long_comment + "\n}", 1, "}", nullptr},
        {"\r\n \"q\"", 1, "\"q\"", nullptr},
        {"  'a'", 1, "'a'", nullptr},
        {"\n  \n", 0, "", nullptr},   // the stream ends while skipping
        {"{", 0, "", &invalid_brace},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.input);
        std::ifstream in = open(c.input);
        // The call has to come first: rest() then takes what it left in the stream, and
        // expect_reports() what it added to the log.
        EXPECT_EQ(skip_comments(in), c.result);
        EXPECT_EQ(rest(in), c.left);
        expect_reports(c.report);
    }
}

TEST_F(TextInputTest, SkipCommentsAtEndOfFileAlreadyIsPositioned)
{
    std::ifstream in = open("x");
    char c;
    in.get(c);
    // The failed read sets eofbit and failbit before the call. The result is then 1, where an end
    // met during the skipping, as in "\n  \n" above, gives 0.
    in.get(c);   // meets the end
    EXPECT_EQ(skip_comments(in), 1);
}

TEST_F(TextInputTest, SkipCommentsOnAStringStream)
{
    std::istringstream in("  # note\n  abc");
    // The routine also takes a stream that is not a file; the comment line and the indent of the
    // next line are gone, and the 'a' is still there.
    EXPECT_EQ(skip_comments(in), 1);
    EXPECT_EQ(rest(in), "abc");
}

TEST_F(TextInputTest, TestEndOfLine)
{
    struct Case {
        std::string input;
        int result;
        std::string left;
    };
    // A 1 means that nothing but blanks or a comment came before the line end or the end of the
    // file, and the line end is consumed. A 0 gives the line back whole, with its leading blanks,
    // so the caller can still read a value from it.
    std::vector<Case> cases = {
        {" \t\nX", 1, "X"},
        {"  " + long_comment + "\nX", 1, "X"},
        {"  abc\n", 0, "abc\n"},
        {"", 1, ""},
        {" \r", 1, ""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.input);
        std::ifstream in = open(c.input);
        EXPECT_EQ(test_end_of_line(in), c.result);
        EXPECT_EQ(rest(in), c.left);
    }
}

TEST_F(TextInputTest, GetInt)
{
    struct Case {
        std::string input;
        int result;
        int value;
        std::string left;
    };
    // Tabs are skipped, but the first other character must be a digit; if it is not, it is
    // consumed and the value stays as it was. So "-3" fails and leaves "3", which a second call
    // would read as 3. Leading zeros do not make the number octal: "0042" is 42. The character
    // after the digits stays unread.
    std::vector<Case> cases = {
        {" 12", 0, -7, "12"},   // the blank is not skipped but consumed
        {"\t12 x", 1, 12, " x"},
        {"\t\n12", 0, -7, "12"},
        {"-3", 0, -7, "3"},
        {"abc", 0, -7, "bc"},
        {"", 0, -7, ""},
        {"0042\n", 1, 42, "\n"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.input);
        std::ifstream in = open(c.input);
        // A value that no case reads, so a failed call that wrote to its argument would show.
        int value = -7;
        EXPECT_EQ(get_int(in, value), c.result);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(rest(in), c.left);
    }
}

TEST_F(TextInputTest, GetQchar)
{
    struct Case {
        std::string input;
        int result;
        char value;
        std::string left;
    };
    // On failure the value stays '-', but the stream may have moved: "'ab'" loses its opening
    // quote, "\n'a'" its newline, and "x" nothing.
    std::vector<Case> cases = {
        {" \t'?' x", 1, '?', " x"},
        {"\"x\"", 1, 'x', ""},
        {"'x\"", 1, 'x', ""},   // either kind closes either kind
        {"'ab'", 0, '-', "ab'"},
        {"x", 0, '-', "x"},
        {"\n'a'", 0, '-', "'a'"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.input);
        std::ifstream in = open(c.input);
        char value = '-';
        EXPECT_EQ(get_qchar(in, value), c.result);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(rest(in), c.left);
    }
}

TEST_F(TextInputTest, GetQstring)
{
    struct Case {
        std::string input;
        int result;
        std::string value;
        std::string left;
        Report const* report;
    };
    // Blanks, line ends and comments before the value are skipped. A bare word stops at '}', which
    // stays for the caller, and at '/', after which the rest of the word is dropped: "dir/file x"
    // gives "dir" and leaves "x", the blank consumed too. Single quotes hold one character; "'ab'"
    // is the one failure here that still changes the value, while the others keep "old".
    std::vector<Case> cases = {
        {"'ab'", 0, "ab", "", &not_a_char},
        {"'?' x", 1, "?", " x", nullptr},
        {"abc}\n", 1, "abc", "}\n", nullptr},
        {"abc} def", 1, "abc", "} def", nullptr},
        {"dir/file x", 1, "dir", "x", nullptr},
        {"dir/f}", 1, "dir", "}", nullptr},
        {" \t\r" + long_comment + "\n  \"two  words\" x", 1, "two  words", " x", nullptr},
        {"\"unterminated", 0, "old", "", nullptr},
        {"=x", 0, "old", "=x", nullptr},
        {"}", 0, "old", "}", nullptr},
        {"last", 1, "last", "", nullptr},   // a word ended by the end of the file
        {"  ", 0, "old", "", nullptr},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.input);
        std::ifstream in = open(c.input);
        my_string value("old");
        EXPECT_EQ(get_qstring(in, value), c.result);
        EXPECT_STREQ(value.text(), c.value.c_str());
        EXPECT_EQ(rest(in), c.left);
        expect_reports(c.report);
    }
}

TEST_F(TextInputTest, GetQstringScansAStringStream)
{
    // The structure reader scans a line this way; a '}' that is not the last
    // character read must not spoil the stream.
    std::istringstream in("\"pop 1\" pop2} x");
    my_string value;
    // The first call takes the quoted name with its blank, the second stops pop2 at '}', and the
    // third meets that '}' and returns 0, which ends the loop. The check of bad() comes before
    // rest(), which would clear it.
    std::vector<std::string> values;
    while (get_qstring(in, value)) values.emplace_back(value.text());
    EXPECT_EQ(values, (std::vector<std::string>{"pop 1", "pop2"}));
    EXPECT_FALSE(in.bad());
    EXPECT_EQ(rest(in), "} x");
}

TEST_F(TextInputTest, GetWord)
{
    struct Case {
        std::string input;
        int result;
        std::string value;
        std::string left;
    };
    // A word is put in lower case and loses the '=' or quote before it, but a closing quote stays:
    // "\"ABS\"" gives abs". One character after the word is consumed, so of the two blanks after
    // TAB one is left. A bare newline before the word stops the read and stays unread, whereas the
    // newline that ends a comment is passed over.
    std::vector<Case> cases = {
        {"= TAB  # separator\n", 1, "tab", " # separator\n"},
        {"  \nDNA", 0, "old", "\nDNA"},
        {" " + long_comment + "\nWord next", 1, "word", "next"},
        {"\"ABS\"\n", 1, "abs\"", ""},
        {"", 0, "old", ""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.input);
        std::ifstream in = open(c.input);
        my_string value("old");
        EXPECT_EQ(get_word(in, value), c.result);
        EXPECT_STREQ(value.text(), c.value.c_str());
        EXPECT_EQ(rest(in), c.left);
    }
}

TEST_F(TextInputTest, IsIdentifier)
{
    // The count and the three positions pin the table's size and order; the last index is 39.
    EXPECT_EQ(identifier_count, 40);
    EXPECT_STREQ(Identifiers[0], "recessiveallele");
    EXPECT_STREQ(Identifiers[29], "title");
    EXPECT_STREQ(Identifiers[39], "ymatrixlabels");
    for (char const* name : {"title", "nbsamples", "frequencythreshold", "ymatrixlabels"}) {
        my_string s(name);
        EXPECT_EQ(is_identifier(s), 1) << name;
    }
    // The match is exact and case-sensitive, so names must be in lower case before the test. "*"
    // is what get_next_ident stores when it finds no name, and it must not pass for a key.
    for (char const* name : {"Title", "titl", "", "*"}) {
        my_string s(name);
        EXPECT_EQ(is_identifier(s), 0) << name;
    }
}

TEST_F(TextInputTest, GetNextIdent)
{
    struct Case {
        std::string input;
        int result;
        std::string name;
        std::string left;
        Report const* report;
    };
    // The name is the first word, in lower case, and everything through the '=' is consumed:
    // "Sample Name = x" gives sample and leaves " x". A '[' returns 0 with the header unread and
    // the name untouched, so the caller can go on to read the section; the other failures set the
    // name to "*".
    std::vector<Case> cases = {
        {"Sample Name = x", 1, "sample", " x", nullptr},
        {long_comment + "\n  NbSamples=2", 1, "nbsamples", "2", nullptr},
        {"[[Samples]]", 0, "old", "[[Samples]]", nullptr},
        {"}\n\"Title\"=1", 1, "title\"", "1", nullptr},   // '}' and quotes are passed over
        {"{", 0, "*", "", &invalid_brace},
        {"Title", 0, "*", "", nullptr},   // the end of the file before '='
        {"", 0, "*", "", nullptr},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.input);
        std::ifstream in = open(c.input);
        my_string name("old");
        EXPECT_EQ(get_next_ident(in, name), c.result);
        EXPECT_STREQ(name.text(), c.name.c_str());
        EXPECT_EQ(rest(in), c.left);
        expect_reports(c.report);
    }
}

// A project in the identifier-based syntax, with comments and key lines
// longer than a short line buffer before the headers.
std::string const project = "# " + std::string(200, 'h') + "\n"
                            "[PROFILE]\n"
                            "  Title = \"x\"  # " + std::string(200, 't') + "\n"
                            "  NbSamples = 2\n"
                            "[Data]\n"
                            "  [[Samples]]\n"
                            "    SampleName = \"pop\"\n";

// The place in parentheses tells which step of the search failed, so a case checks the reason as
// well as the 0.
Report not_found(int place) { return {"position_after() (" + std::to_string(place) + ")", "unable to find section in profile"}; }

TEST_F(TextInputTest, PositionAfter)
{
    // In order: the section is missing, the subsection is nowhere in the file, the subsection
    // stands under another section, the key is missing.
    Report const nf[] = {not_found(1), not_found(2), not_found(3), not_found(4)};
    struct Case {
        std::function<int(std::ifstream&)> call;
        char const* what;
        int result;
        std::string next;   // the value read next, when positioned
        Report const* report;
    };
    // Names match whatever their case on either side: "Profile" and "profile" both find [PROFILE].
    // go_to_section reports a missing section under the origin of position_after, so both share
    // nf[0].
    std::vector<Case> cases = {
        {[](std::ifstream& in) { return go_to_section(in, "Profile"); }, "section", 1, "title", nullptr},
        {[](std::ifstream& in) { return go_to_section(in, "profile"); }, "lower case", 1, "title", nullptr},
        {[](std::ifstream& in) { return position_after(in, "Profile", "", "NBSAMPLES"); }, "key", 1, "2", nullptr},
        {[](std::ifstream& in) { return position_after(in, "data", "samples", "SampleName"); }, "subsection key", 1,
         "pop", nullptr},
        // An empty section name takes the subsection header that comes next.
        {[](std::ifstream& in) { return go_to_section(in, "Data") && position_after(in, "", "Samples", ""); },
         "any section", 1, "samplename", nullptr},
        {[](std::ifstream& in) { return go_to_section(in, "Results"); }, "no section", 0, "", &nf[0]},
        {[](std::ifstream& in) { return position_after(in, "Data", "Structure", ""); }, "no subsection", 0, "",
         &nf[1]},
        {[](std::ifstream& in) { return position_after(in, "Profile", "Samples", ""); }, "subsection elsewhere", 0,
         "", &nf[2]},
        {[](std::ifstream& in) { return position_after(in, "Profile", "", "Missing"); }, "no key", 0, "", &nf[3]},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        // A new stream for each case, so that every search starts at the top of the project.
        std::ifstream in = open(project);
        EXPECT_EQ(c.call(in), c.result);
        expect_reports(c.report);
        if (c.result) {
            my_string value;
            // After a header the stream stands before a key line, so a name is read next. After a
            // key it stands past the '=', and the value is read; get_qstring would refuse an '='
            // still there.
            if (c.next == "title" || c.next == "samplename")
                EXPECT_EQ(get_next_ident(in, value), 1);
            else
                EXPECT_EQ(get_qstring(in, value), 1);
            EXPECT_STREQ(value.text(), c.next.c_str());
        } else if (c.report != &nf[0]) {
            EXPECT_FALSE(in.fail());   // cleared so that the caller reads on
        }
    }
}

TEST_F(TextInputTest, GetNextSubsection)
{
    // The origin has no closing parenthesis after the quoted name; is_error compares the text as
    // it is logged, so it is written the same way here.
    Report const unknown{"get_next_subsection() (\"foo\"", "numerical error"};
    Report const unreadable{"get_next_subsection()", "unable to read subsection id"};
    struct Case {
        std::string input;
        int result;
        std::string name;
        Report const* report;
    };
    // The result is the number of the subsection, 0 for none. Text after the closing brackets is
    // ignored, and a header inside a comment does not count: the third case passes [[Samples]] and
    // returns 5 for [[Mantel]]. The name is stored even when it is unknown or its brackets are not
    // closed, so only the plain end of the file keeps "old".
    std::vector<Case> cases = {
        {"  [[Structure]]  trailing\nnext", 4, "structure", nullptr},
        {"[[DistanceMatrix]]", 1, "distancematrix", nullptr},
        {"\n# [[Samples]] " + std::string(200, 'c') + "\n[[Mantel]]\n", 5, "mantel", nullptr},
        {"[[Foo]]\n", 0, "foo", &unknown},
        {"[[Samples", 0, "samples", &unreadable},
        {"\n\n", 0, "old", nullptr},   // the end of the file: no message
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.input);
        std::ifstream in = open(c.input);
        my_string name("old");
        EXPECT_EQ(get_next_subsection(in, name), c.result);
        EXPECT_STREQ(name.text(), c.name.c_str());
        expect_reports(c.report);
    }
}

TEST_F(TextInputTest, GetNextSubsectionLeavesTheNextLine)
{
    std::ifstream in = open("[[Samples]] # x\n  SampleName = \"a\"\n");
    my_string name;
    EXPECT_EQ(get_next_subsection(in, name), 3);
    // The header's line is consumed with its comment and newline, and the indent of the next line
    // is still there.
    EXPECT_EQ(rest(in), "  SampleName = \"a\"\n");
}

TEST_F(TextInputTest, GetNextSubsectionClearsTheStreamAtTheEnd)
{
    std::ifstream in = open("");
    my_string name;
    EXPECT_EQ(get_next_subsection(in, name), 0);
    // The stream is good although nothing is left, so a loop over subsections has to stop on the
    // returned 0 and not on the stream's state.
    EXPECT_TRUE(in.good());
}

}  // namespace
