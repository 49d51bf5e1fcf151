// Tests of the "[[Structure]]" subsection reader: groups over one or
// several lines, the marks and the line counter handed back to the project
// reader, the ends of the subsection (end of file, a Mantel header, a group
// beyond the announced ones, the line budget), every fault with its report
// and log line, and the round trip through the project-file writer.
//
// Fixture F1: four samples P1..P4 (only their names matter here); the
// subsection texts group them as F1b, {P1, P2} and {P3, P4}. The line
// counter starts at 20, the number of the header line in the caller.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/log_dir_fixture.h"
#include "model/report_lines.h"
#include "project/population.h"
#include "project/samples.h"
#include "project/structure.h"

namespace {

using tavi_test::count_all_reports;
using tavi_test::count_reports;

// The report on an external structure has its own origin, with "()" at the end, and so spells it
// out in the table.
char const* const origin = "Structure::NewReadStructure";
int const header_line = 20;

// The marks the reader sets.
struct Marks {
    // A mark tells that the keyword was met, not that its value was good: an unreadable NbGroups
    // still sets nbGroups.
    bool name = false;
    bool nbGroups = false;
    bool individualLevel = false;
    bool group = false;
};

// The structure under test, the samples and the log live through the whole test, so one test can
// read several texts in a row. Each reading is expected to clear the groups left by the one
// before.
class StructureReaderTest : public tavi_test::LogDirTest {
protected:
    void SetUp() override
    {
        // The base class comes first, since write_file() and the log depend on what it sets up.
        LogDirTest::SetUp();
        for (char const* name : {"P1", "P2", "P3", "P4"}) {
            auto* p = new Population;
            p->name = name;
            // The container holds pointers, and the groups point to these same objects, so members
            // can be compared by address.
            samples.Populations.Add(p);
        }
    }

    // Reads text as the subsection that follows the header line.
    int read(std::string const& text)
    {
        std::ifstream in(write_file("structure.tvp", text));
        lineNumber = header_line;
        // Cleared for each reading, so a mark found set belongs to the last text and not to an
        // earlier one.
        marks = Marks{};
        // The counter, the line and the marks come back changed through the arguments. A result of
        // 1 lets the project reader go on; 0 stops it.
        return s.NewReadStructure(in, profile, samples, lineNumber, line, marks.name, marks.nbGroups,
                                  marks.individualLevel, marks.group);
    }

    // The names of the members of group g.
    std::vector<std::string> members(int g) const
    {
        // The names are returned in the order of the group. Nothing checks g, so a test must be
        // sure that the group exists before it asks.
        std::vector<std::string> names;
        for (long k = 0; k < s.Groups[g]->count(); ++k) names.emplace_back((*s.Groups[g])[k]->name.text());
        return names;
    }

    // The number of log lines that equal text.
    int logged(std::string const& text)
    {
        int n = 0;
        // Whole lines are compared, tabs and punctuation included, and each match adds 1. The log
        // grows during a test, so a count also covers the earlier readings of that test.
        for (std::string const& l : log_lines()) n += l == text;
        return n;
    }

    Samples samples;
    ProfileSettings profile;
    // Declared after samples and so destroyed before them, which means the groups are gone before
    // the sample objects they point to.
    Structure s;
    int lineNumber = 0;
    my_string line;
    Marks marks;
};

std::string const f1b = "StructureName=\"two regions\"\nNbGroups=2\nGroup={\"P1\" \"P2\"}\nGroup={\"P3\" \"P4\"}\n";

TEST_F(StructureReaderTest, ReadsTwoGroups)
{
    // Set so that the check below can tell that the structure took over the profile it was given.
    profile.Title = "F1";
    ASSERT_EQ(read(f1b), 1);
    EXPECT_STREQ(s.StructureName.text(), "two regions");
    EXPECT_STREQ(s.Profile.Title.text(), "F1");
    EXPECT_EQ(s.NbGroups, 2);
    EXPECT_EQ(s.NbPopulations, 4);
    EXPECT_EQ(s.GroupSizes, (std::vector<int>{2, 2}));
    EXPECT_EQ(members(0), (std::vector<std::string>{"P1", "P2"}));
    EXPECT_EQ(members(1), (std::vector<std::string>{"P3", "P4"}));
    // The addresses are equal: a group refers to the samples already read and holds no copies of
    // them.
    EXPECT_EQ((*s.Groups[0])[0], samples.Populations[0]);   // the very sample objects
    EXPECT_TRUE(marks.name && marks.nbGroups && marks.group);
    EXPECT_FALSE(marks.individualLevel);
    EXPECT_EQ(lineNumber, header_line + 4);
    EXPECT_EQ(count_all_reports(log_lines()), 0);
}

TEST_F(StructureReaderTest, GroupsSpreadOverLinesWithCommentsAndEmptyLines)
{
    // Mixes what may surround a group: keywords in any case, blanks around the equal sign, a brace
    // on its own line, and a closing brace behind the last name. The quoted "P1" in the comment
    // must not count, or the sample would stand in two groups.
    std::string const text =
        "\n"
        "  nbgroups = 2\n"
        "# two regions\n"
        "  Group = {   # the north\n"
        "\n"
        "     \"P2\"   \"P1\"\n"
        "  }\n"
        "  GROUP=\n"
        "  {\n"
        "    \"P4\" # \"P1\" is commented out\n"
        "    \"P3\" }\n";
    ASSERT_EQ(read(text), 1);
    // The order is that of the text, not that of the samples.
    EXPECT_EQ(members(0), (std::vector<std::string>{"P2", "P1"}));
    EXPECT_EQ(members(1), (std::vector<std::string>{"P4", "P3"}));
    EXPECT_STREQ(s.StructureName.text(), "");
    EXPECT_FALSE(marks.name);
    EXPECT_EQ(lineNumber, header_line + 11);   // empty lines are counted too
}

TEST_F(StructureReaderTest, CommaSeparatedNamesAreAllRead)
{
    // One comma may follow a name, even before the closing brace or at the end of a line. Two
    // commas in a row are a fault, which the table below covers.
    ASSERT_EQ(read("NbGroups=2\nGroup={\"P1\", \"P2\",}\nGroup={\n\"P3\",\n\"P4\"\n}\n"), 1);
    EXPECT_EQ(members(0), (std::vector<std::string>{"P1", "P2"}));
    EXPECT_EQ(members(1), (std::vector<std::string>{"P3", "P4"}));
    EXPECT_EQ(s.NbPopulations, 4);
}

TEST_F(StructureReaderTest, MantelHeaderEndsTheSubsection)
{
    ASSERT_EQ(read(f1b + "\n[[Mantel]]\nMatrixNumber=2\n"), 1);
    // The reader has to consume the header to see it, so it hands the line back. The counter
    // agrees with that: 4 lines of structure, an empty one and the header give 26, and
    // MatrixNumber is left unread.
    EXPECT_STREQ(line.text(), "[[Mantel]]");
    EXPECT_EQ(lineNumber, header_line + 6);
}

TEST_F(StructureReaderTest, MantelHeaderInsideAGroupEndsItAndTheSubsection)
{
    // The group has no closing brace. It still counts as the one announced, so the result is 1 and
    // not the fault of too few groups.
    ASSERT_EQ(read("NbGroups=1\nGroup={\"P1\" \"P2\"\n[[Mantel]]\n"), 1);
    EXPECT_EQ(members(0), (std::vector<std::string>{"P1", "P2"}));
    EXPECT_STREQ(line.text(), "[[Mantel]]");
}

TEST_F(StructureReaderTest, GroupCutShortByTheEndOfTheFileIsKept)
{
    // The text ends without a closing brace or even a line break, and both names on that last line
    // are still taken.
    ASSERT_EQ(read("NbGroups=1\nGroup={\"P1\" \"P2\""), 1);
    EXPECT_EQ(members(0), (std::vector<std::string>{"P1", "P2"}));
}

TEST_F(StructureReaderTest, GroupBeyondTheAnnouncedOnesIsLeftToTheCaller)
{
    ASSERT_EQ(read(f1b + "Group={\"P1\"}\nNbGroups=7\n"), 1);
    EXPECT_STREQ(line.text(), "Group={\"P1\"}");
    // The third group is the fifth line of the text, so the counter stands at 25. The line after
    // it, with another NbGroups, has not been read.
    EXPECT_EQ(lineNumber, header_line + 5);
    EXPECT_EQ(s.Groups.size(), 2u);
    EXPECT_EQ(s.NbPopulations, 4);
}

TEST_F(StructureReaderTest, FractionalNumberOfGroupsIsTruncated)
{
    ASSERT_EQ(read("NbGroups=2.9\nGroup={\"P1\"}\nGroup={\"P2\" \"P3\"}\n"), 1);
    // 2.9 becomes 2. Rounding up to 3 would make the two groups that follow one too few.
    EXPECT_EQ(s.NbGroups, 2);
    EXPECT_EQ(s.NbPopulations, 3);
}

TEST_F(StructureReaderTest, ObsoleteKeywordsAreLoggedAndSkipped)
{
    ASSERT_EQ(read("IndividualLevel=1\nDistMatLabel=\"m\"\n" + f1b), 1);
    EXPECT_TRUE(marks.individualLevel);
    EXPECT_EQ(logged("\tWarning: Keyword \"IndividualLevel\" defined on line 21 is obsolete. Activation "
                     "of this option is now made through the interface."),
              1);
    EXPECT_EQ(logged("\tWarning: Keyword \"DistMatLabel\" is obsolete. Skipping keyword."), 1);
    // Obsolete keywords give a line in the log but no report, and the groups after them are read
    // as usual.
    EXPECT_EQ(count_all_reports(log_lines()), 0);
}

TEST_F(StructureReaderTest, ReadingStartsFromAnEmptyStructure)
{
    ASSERT_EQ(read(f1b), 1);
    ASSERT_EQ(read("NbGroups=1\nGroup={\"P4\"}\n"), 1);
    // The group of the second text replaces the two of the first. The second text gives no name,
    // so the earlier one is still there.
    EXPECT_EQ(s.Groups.size(), 1u);
    EXPECT_EQ(s.NbPopulations, 1);
    EXPECT_STREQ(s.StructureName.text(), "two regions");   // the name is kept by the reset
}

TEST_F(StructureReaderTest, WriterOutputReadsBack)
{
    // Groups of different sizes, with the samples out of order, so that a writer or reader that
    // sorted them would be noticed.
    ASSERT_EQ(read("StructureName=\"round trip\"\nNbGroups=3\nGroup={\"P4\"}\nGroup={\"P2\" \"P1\"}\n"
                   "Group={\"P3\"}\n"),
              1);
    std::ostringstream written;
    written << s;
    Structure first;
    // The copy keeps the first result, because the next reading empties s before it fills it
    // again.
    first = s;
    // The writer starts with the subsection header, which the caller reads.
    std::string text = written.str();
    // The header takes 13 characters and its line break one, so 14 are cut together with anything
    // in front of them.
    text.erase(0, text.find("[[Structure]]\n") + 14);
    ASSERT_EQ(read(text), 1);
    EXPECT_STREQ(s.StructureName.text(), "round trip");
    ASSERT_EQ(s.Groups.size(), 3u);
    for (int g = 0; g < 3; ++g) {
        ASSERT_EQ(s.Groups[g]->count(), first.Groups[g]->count());
        // Addresses are compared, which shows that the copy and the second reading both refer to
        // the fixture's samples.
        for (long k = 0; k < s.Groups[g]->count(); ++k) EXPECT_EQ((*s.Groups[g])[k], (*first.Groups[g])[k]);
    }
}

TEST_F(StructureReaderTest, LineBudgetLimitsTheLinesReadOutsideGroups)
{
    // 9,999 lines are read: the group on line 9,999 is read, one on line
    // 10,000 is not.
    std::string const blanks(9997, '\n');
    // 1 line for NbGroups, 9,997 empty ones and the group make 9,999, the last line the budget
    // allows.
    EXPECT_EQ(read("NbGroups=1\n" + blanks + "Group={\"P1\"}\n"), 1);
    EXPECT_EQ(lineNumber, header_line + 9999);
    // One more empty line moves the group out of reach. The counter stops at the same value as
    // before, and the announced group has not been found, hence the 0.
    EXPECT_EQ(read("NbGroups=1\n" + blanks + "\nGroup={\"P1\"}\n"), 0);
    EXPECT_EQ(lineNumber, header_line + 9999);
}

// One faulty subsection: the report it gives and the reader's result.
struct Fault {
    char const* what;
    std::string text;
    char const* type;
    char const* origin;
    // The number selects the expected message through E.message(). It does not settle the outcome:
    // 47 appears as an ERROR with result 0 and as a WARNING with result 1.
    int code;
    int result;
};

// GoogleTest looks this up by the type of its argument and prints the description of a failing row
// with it instead of its bytes.
void PrintTo(Fault const& f, std::ostream* os) { *os << f.what; }

class StructureFaults : public StructureReaderTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(StructureFaults, ReportsAndResult)
{
    Fault const& f = GetParam();
    EXPECT_EQ(read(f.text), f.result);
    std::vector<std::string> const lines = log_lines();
    // Looks for exactly one report of the row's kind. A fault may lead to further reports, which
    // do not matter here.
    EXPECT_EQ(count_reports(lines, f.type, f.origin, E.message(f.code)), 1) << f.code;
}

// The order of lines inside a text matters. In the row with an unquoted structure name, NbGroups=1
// comes first, so the reading ends with one group announced and none found, and the result is 0.
// With NbGroups=two nothing has been announced, and the result is 1. Sample names, unlike
// keywords, must match in case, so "p1" is unknown.
INSTANTIATE_TEST_SUITE_P(
    Table, StructureFaults,
    ::testing::Values(
        Fault{"unknown sample", "NbGroups=2\nGroup={\"P1\" \"P2\"}\nGroup={\"P3\" \"P9\"}\n", "ERROR", origin, 51, 0},
        Fault{"name matching only without case", "NbGroups=1\nGroup={\"p1\"}\n", "ERROR", origin, 51, 0},
        Fault{"sample in two groups", "NbGroups=2\nGroup={\"P1\" \"P2\"}\nGroup={\"P3\" \"P1\"}\n", "ERROR",
              origin, 206, 0},
        Fault{"sample twice in a group", "NbGroups=1\nGroup={\"P1\" \"P1\"}\n", "ERROR", origin, 206, 0},
        Fault{"fewer groups than announced", "NbGroups=3\nGroup={\"P1\" \"P2\"}\nGroup={\"P3\" \"P4\"}\n", "ERROR",
              origin, 47, 0},
        Fault{"fewer groups before a Mantel header",
              "NbGroups=3\nGroup={\"P1\" \"P2\"}\nGroup={\"P3\" \"P4\"}\n[[Mantel]]\n", "ERROR", origin, 47, 0},
        Fault{"unquoted names", "NbGroups=1\nGroup={P1 P2}\n", "ERROR", origin, 205, 0},
        Fault{"unquoted names on their own lines", "NbGroups=1\nGroup={\nP1\nP2\n}\n", "ERROR", origin, 205, 0},
        Fault{"empty braces", "NbGroups=1\nGroup={}\n", "ERROR", origin, 205, 0},
        Fault{"group line without '='", "NbGroups=1\nGroup {\"P1\"}\n", "ERROR", origin, 205, 0},
        Fault{"group before NbGroups", "Group={\"P1\"}\nNbGroups=1\n", "ERROR", origin, 49, 0},
        Fault{"missing opening brace", "NbGroups=1\nGroup=\n\"P1\"\n}\n", "ERROR", origin, 50, 0},
        Fault{"external structure", "NbGroups=1\nStructureName=EXTERN \"groups.txt\"\nGroup={\"P1\"}\n", "ERROR",
              "Structure::NewReadStructure()", 195, 0},
        Fault{"unquoted structure name", "NbGroups=1\nStructureName=regions\nGroup={\"P1\"}\n", "WARNING", origin,
              46, 0},
        Fault{"unreadable number of groups", "NbGroups=two\nGroup={\"P1\"}\n", "WARNING", origin, 47, 1},
        // Refused before any group list is sized from them:
        Fault{"negative number of groups", "NbGroups=-1\nGroup={\"P1\"}\n", "ERROR", origin, 47, 0},
        Fault{"huge number of groups", "NbGroups=1e300\nGroup={\"P1\"}\n", "ERROR", origin, 47, 0},
        Fault{"more groups than samples", "NbGroups=5\nGroup={\"P1\"}\n", "ERROR", origin, 47, 0},
        Fault{"number of groups changed after the first group",
              "NbGroups=1\nGroup={\"P1\"}\nNbGroups=2\nGroup={\"P2\"}\n", "ERROR", origin, 47, 0},
        // Names that cannot be read are reported, never dropped:
        Fault{"semicolon between names", "NbGroups=1\nGroup={\"P1\" ; \"P2\"}\n", "ERROR", origin, 190, 0},
        Fault{"two commas between names", "NbGroups=1\nGroup={\"P1\",, \"P2\"}\n", "ERROR", origin, 190, 0},
        Fault{"name after the closing brace", "NbGroups=2\nGroup={\"P1\"} \"P2\"\nGroup={\"P3\"}\n", "ERROR",
              origin, 190, 0},
        Fault{"unclosed quote", "NbGroups=1\nGroup={\n\"P1\" \"P2\n}\n", "ERROR", origin, 190, 0}),
    [](::testing::TestParamInfo<Fault> const& info) {
        std::string name;
        // Characters other than letters and digits become underscores, because GoogleTest does not
        // accept them in a name. The descriptions must stay different after that change.
        for (char const* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST_F(StructureReaderTest, LogLinesOfTheGroupFaults)
{
    // "P9" stands on the third line of the text, 20 + 3 = 23, and the line given is that of the
    // name.
    EXPECT_EQ(read("NbGroups=2\nGroup={\"P1\" \"P2\"}\nGroup={\"P3\" \"P9\"}\n"), 0);
    EXPECT_EQ(logged("\tError: Sample \"P9\" defined in Group #2 on line 23 has not been defined in the "
                     "[Samples] section."),
              1);
    EXPECT_EQ(logged("\tAborting reading project."), 1);

    EXPECT_EQ(read("NbGroups=2\nGroup={\"P1\" \"P2\"}\nGroup={\n\"P3\" \"P1\"}\n"), 0);
    EXPECT_EQ(logged("\tError: Sample \"P1\" defined in Group #2 on line 24 has been alredy included in "
                     "group #1."),
              1);

    EXPECT_EQ(read("NbGroups=3\nGroup={\"P1\" \"P2\"}\nGroup={\"P3\" \"P4\"}\n"), 0);
    EXPECT_EQ(logged("\tInvalid number of groups defined. 3were expected, while 2 have been found!"), 1);
    EXPECT_EQ(logged("\tCheck your [[Structure]] section, for missing group or unquoted sample names"), 1);

    EXPECT_EQ(read("NbGroups=1\nGroup={P1 P2}\n"), 0);
    EXPECT_EQ(logged("\t\tError while exploring structure of Group # 1. It does not contain any population "
                     "sample"),
              1);
    EXPECT_EQ(logged("\t\t\tCheck your [[Structure]] section, for unquoted sample names"), 1);
    EXPECT_EQ(logged("\t\tAborting reading project."), 1);

    EXPECT_EQ(read("\nGroup={\"P1\"}\n"), 0);
    EXPECT_EQ(logged("\tError: Unexpected \"Group\" section found on line 22. Expected number of group is "
                     "zero. Check that \"NbGroups\" has been previously defined. Aborting reading project."),
              1);

    EXPECT_EQ(read("NbGroups=1\nGroup=\n\"P1\"\n}\n"), 0);
    EXPECT_EQ(logged("\tError: Missing opening brace in Group #1. Aborting reading project"), 1);
    EXPECT_EQ(s.NbPopulations, 0);   // the names between were skipped
}

TEST_F(StructureReaderTest, ExternalStructureStopsTheReading)
{
    // The external name comes before NbGroups, so no group has been announced when the reading
    // stops, and the result is 1. In the table NbGroups=1 comes first and the same keyword ends in
    // 0.
    EXPECT_EQ(read("StructureName=EXTERN \"groups.txt\"\nNbGroups=1\nGroup={\"P1\"}\n"), 1);
    EXPECT_EQ(lineNumber, header_line + 1);   // no further line is read
    EXPECT_TRUE(marks.name);
    EXPECT_FALSE(marks.nbGroups);
    EXPECT_EQ(logged("\tWarning: External definition of the GENETIC STRUCTURE is not possible anymore."), 1);
    EXPECT_EQ(logged("\tPlease incorporate it into the project. Skipping reading of the Genetic structure."), 1);
}

TEST_F(StructureReaderTest, BadValuesCloseTheProjectFile)
{
    // The name is on the first line, so the bad value ends the reading before any group is
    // announced and the result is 1. NbGroups on the next line is not reached, which is why its
    // mark stays clear.
    EXPECT_EQ(read("StructureName=regions\nNbGroups=1\nGroup={\"P1\"}\n"), 1);
    EXPECT_EQ(lineNumber, header_line + 1);
    EXPECT_EQ(logged("\tWarning: Bad value assigned to StructureName on line 21"), 1);
    EXPECT_FALSE(marks.nbGroups);

    EXPECT_EQ(read("NbGroups=two\nGroup={\"P1\"}\n"), 1);
    EXPECT_EQ(lineNumber, header_line + 1);
    // The mark is set although "two" gave no number; the group on the next line is not reached.
    EXPECT_TRUE(marks.nbGroups);
    EXPECT_FALSE(marks.group);
}

TEST_F(StructureReaderTest, RefusedNumberOfGroupsSizesNothing)
{
    // The value is checked against 0 and the 4 samples before the list of groups is sized, so both
    // the list and NbGroups stay as the reset left them.
    EXPECT_EQ(read("NbGroups=-3\nGroup={\"P1\"}\n"), 0);
    EXPECT_TRUE(s.Groups.empty());
    EXPECT_EQ(s.NbGroups, 0);
    EXPECT_EQ(logged("\tError: Invalid number of groups (-3) assigned to \"NbGroups\" on line 21. It must lie "
                     "between 0 and the number of samples (4)."),
              1);
}

TEST_F(StructureReaderTest, UnreadableNamesAreReportedWithTheirText)
{
    // The message quotes all that is left before the closing brace, from the first character that
    // cannot be read, so it contains the semicolon and "P2".
    EXPECT_EQ(read("NbGroups=1\nGroup={\"P1\" ; \"P2\"}\n"), 0);
    EXPECT_EQ(logged("\tError: Unreadable text \"; \"P2\"\" in Group #1 on line 22. Sample names are written "
                     "in double quotes between the group's braces, separated by blanks or commas."),
              1);
    // The name read before the fault stays in the group. The result of 0 tells the caller to stop,
    // not that the structure is empty.
    EXPECT_EQ(members(0), (std::vector<std::string>{"P1"}));

    // Here the group itself was complete. The text quoted starts right behind the brace, so it
    // keeps the blank before "P2".
    EXPECT_EQ(read("NbGroups=1\nGroup={\"P1\"} \"P2\"\n"), 0);
    EXPECT_EQ(logged("\tError: Unreadable text \" \"P2\"\" after the closing brace of Group #1 on line 22. "
                     "Sample names are written in double quotes between the group's braces, separated by "
                     "blanks or commas."),
              1);
}

}  // namespace
