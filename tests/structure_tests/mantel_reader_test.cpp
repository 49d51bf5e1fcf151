// Tests of the reader of the Mantel subsection of a project file: the
// configuration it fills, the matrices it reads inline or from a file, and
// its refusals (one table of sections with their report).

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/log_dir_fixture.h"
#include "model/report_lines.h"
#include "config/settings.h"
#include "structure_tests/mantel.h"

namespace {

using tavi_test::count_reports;

// A complete subsection for an Y matrix of pairwise FST and one X matrix.
std::string const fst_section = R"(  MatrixSize=3
  MatrixNumber=2
  YMatrix="FST"
  YMatrixLabels={"p1" "p2"
    "p3"}
  DistMatMantel={
0
1 0
2 3 0
}
  UsedYMatrixLabels={"p1" "p2" "p3"}
)";

// Fixture shared by the tests below. It owns the reader under test and what the reader works on
// through its arguments: the profile, the line counter, the current line and one flag per keyword.
// GoogleTest builds a new fixture for each test and each table row, so this state starts fresh
// there, but not between two reads inside one test.
class MantelReaderTest : public tavi_test::LogDirTest {
protected:
    Mantel mantel;
    ProfileSettings profile;
    ::settings run;
    int lineNumber = 20;
    my_string line;
    // Passed to the reader by name and checked afterwards as its output. Neither read() nor
    // mantel.reset() clears these flags.
    bool sizeFound = false, yMatrixFound = false, numberFound = false;
    bool labelsFound = false, matrixFound = false, usedFound = false;

    void SetUp() override
    {
        // The base goes first, since the project directory set next is built from its dir.
        LogDirTest::SetUp();
        run.project_dir = (dir.string() + "/").c_str();
        // Starts at 0 so that a test can tell whether the reader switched it on: it becomes 1 for
        // an FST matrix and stays 0 for a custom one.
        run.ComputeDistanceMatrixAMOVA = 0;
        // read() hands over only the profile, so this pointer is what ties the settings checked by
        // the tests to the reader. run is a member of the same fixture and is there for every
        // read.
        profile.RunSettings = &run;
        profile.NbSamples = 3;
    }

    // Puts the text in a file of the test directory, overwriting that of an earlier call, and
    // returns the reader's result: 1 when the section is taken, 0 when it is refused.
    int read(std::string const& text)
    {
        write_file("section.tvp", text);
        std::ifstream in(dir / "section.tvp");
        return mantel.NewOpenMantel(in, profile, lineNumber, line, sizeFound, yMatrixFound, numberFound,
                                    labelsFound, matrixFound, usedFound);
    }

    // Counts the log reports of one kind and origin whose text is the message registered for the
    // code, so that the tables can give a code instead of its wording. Expecting exactly 1 also
    // catches a report made twice.
    int reports(std::string const& kind, std::string const& origin, int code)
    {
        return count_reports(log_lines(), kind, origin, E.message(code));
    }

    // Compares whole lines, not parts of them: leading tabs and final full stops in the expected
    // texts matter.
    bool logged(std::string const& text)
    {
        for (std::string const& l : log_lines())
            if (l == text) return true;
        return false;
    }

    // Copies the labels to standard strings, so that one comparison covers their number, order and
    // spelling.
    std::vector<std::string> used()
    {
        std::vector<std::string> out;
        for (long k = 0; k < mantel.usedLabels.count(); ++k) out.emplace_back(mantel.usedLabels[k].text());
        return out;
    }
};

TEST_F(MantelReaderTest, FstSectionFillsTheConfiguration)
{
    ASSERT_EQ(read(fst_section), 1);
    EXPECT_TRUE(sizeFound && yMatrixFound && numberFound && labelsFound && matrixFound && usedFound);
    EXPECT_STREQ(mantel.yType.text(), "fst");
    EXPECT_EQ(mantel.matrixSize, 3);
    EXPECT_EQ(mantel.matrixNumber, 2);
    EXPECT_EQ(mantel.matricesDefined, 2);   // the FST matrix counts as the first
    EXPECT_EQ(run.ComputeDistanceMatrixAMOVA, 1);
    ASSERT_EQ(mantel.yLabels.size(), 3u);
    EXPECT_STREQ(mantel.yLabels[2].text(), "p3");
    EXPECT_EQ(used(), (std::vector<std::string>{"p1", "p2", "p3"}));
    EXPECT_EQ(mantel.x1(1, 0), 1.0);
    EXPECT_EQ(mantel.x1(2, 0), 2.0);
    EXPECT_EQ(mantel.x1(2, 1), 3.0);
    // The section gives no rows for Y when its type is FST; the cell can be read all the same and
    // holds zero.
    EXPECT_EQ(mantel.y(2, 1), 0.0);
    EXPECT_EQ(mantel.profile.NbSamples, 3);
    EXPECT_EQ(lineNumber, 20 + 11);   // every line of the section is counted
    EXPECT_TRUE(logged("\t\tReading Mantel distance matrix ..."));
}

TEST_F(MantelReaderTest, CustomYMatrixIsReadFirstAndExternalMatricesToo)
{
    write_file("x1.txt", "0\n5 0\n6 7 0\n");
    // Gathers the looser spellings in one section: sizes with a fraction, which is cut off (3.9
    // gives 3, 2.5 gives 2), single quotes, labels without quotes, a closing brace on the last
    // row, and a label list running over two lines.
    std::string const section = R"(MatrixSize=3.9
MatrixNumber=2.5
YMatrix='custom'
YMatrixLabels={ a b c }
DistMatMantel={
0
1 0
2 3 0 }
DistMatMantel=EXTERN "x1.txt"
UsedYMatrixLabels={ a
c b }
)";
    ASSERT_EQ(read(section), 1);
    EXPECT_EQ(mantel.matrixSize, 3);
    EXPECT_EQ(mantel.matrixNumber, 2);
    EXPECT_EQ(run.ComputeDistanceMatrixAMOVA, 0);
    // With a custom type the first matrix given fills Y and the second X1, so the cell (2,1) is 3
    // from the inline rows and 7 from the file.
    EXPECT_EQ(mantel.y(2, 1), 3.0);
    EXPECT_EQ(mantel.x1(2, 1), 7.0);
    // The used labels keep the order of their own list, not that of YMatrixLabels.
    EXPECT_EQ(used(), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_TRUE(logged("\tReading Distance Matrix in external file \"x1.txt\""));
    EXPECT_EQ(reports("WARNING", "Mantel::NewReadMantel()", 17), 1);
}

// A second MatrixSize after the labels: a smaller one cuts the label table,
// a larger one leaves it as read (labels are looked up by name, and a size
// no data confirm allocates nothing).
TEST_F(MantelReaderTest, SecondMatrixSizeCutsTheLabelTable)
{
    std::string const section = "  MatrixSize=4\n  YMatrixLabels={\"p1\" \"p2\" \"p3\" \"p4\"}\n" + fst_section;
    ASSERT_EQ(read(section), 1);
    EXPECT_EQ(mantel.matrixSize, 3);
    ASSERT_EQ(mantel.yLabels.size(), 3u);
    EXPECT_STREQ(mantel.yLabels[2].text(), "p3");

    mantel.reset();
    // No matrix follows the huge size, so there are no rows to check it against and it is merely
    // stored. The value still fits a 32-bit int.
    std::string const growing =
        "  MatrixSize=3\n  YMatrixLabels={\"p1\" \"p2\" \"p3\"}\n  MatrixSize=2000000000\n";
    EXPECT_EQ(read(growing), 1);   // the project reader then misses its other keywords
    EXPECT_EQ(mantel.matrixSize, 2000000000);
    ASSERT_EQ(mantel.yLabels.size(), 3u);
    EXPECT_STREQ(mantel.yLabels[2].text(), "p3");
}

// One row: a section that the size rule must take or refuse, its external
// matrix file "x1.txt" when there is one, and the cells (1,0), (2,0),
// (2,1) of X1 when it is taken. Rows of a matrix may end early and the
// labels may follow the matrices: the rule counts lines, one per row.
struct SizedSection {
    // Also becomes part of the test's name, so it must be unique in the table and hold only
    // letters and digits.
    char const* name;
    std::string section;
    char const* file;
    bool taken;
    std::vector<double> x1;
    char const* logLine;   // the refusal, when refused
};

// GoogleTest finds this overload through the type's namespace and shows the row's name instead of
// its raw bytes.
void PrintTo(SizedSection const& row, std::ostream* os) { *os << row.name; }

class MantelReaderSizes : public MantelReaderTest, public ::testing::WithParamInterface<SizedSection> {};

TEST_P(MantelReaderSizes, TakesWhatTheLinesCanHold)
{
    SizedSection const& row = GetParam();
    // Must be written before the read, because the reader opens the file when it meets EXTERN.
    if (row.file) write_file("x1.txt", row.file);
    ASSERT_EQ(read(row.section), row.taken ? 1 : 0);
    if (!row.taken) {
        EXPECT_EQ(reports("ERROR", "Mantel::NewReadMantel()", 15), 1);
        // logged() builds a string from this pointer, so a refused row must have a text here; null
        // is only for rows that are taken.
        EXPECT_TRUE(logged(row.logLine)) << row.logLine;
        EXPECT_EQ(mantel.x1.dim, 0);   // nothing was allocated
        // A refused section leaves X1 with dimension 0, so the cells below must not be read.
        return;
    }
    EXPECT_EQ((std::vector<double>{mantel.x1(1, 0), mantel.x1(2, 0), mantel.x1(2, 1)}), row.x1);
    ASSERT_EQ(mantel.yLabels.size(), 3u);
    EXPECT_STREQ(mantel.yLabels[2].text(), "p3");
    EXPECT_EQ(used(), (std::vector<std::string>{"p1", "p2", "p3"}));
}

// These pieces must stay above the table that joins them: objects at namespace scope in one source
// file are initialised in the order of their definitions.
std::string const labels_line = "  YMatrixLabels={\"p1\" \"p2\" \"p3\"}\n";
std::string const head = "  MatrixSize=3\n  MatrixNumber=2\n  YMatrix=\"fst\"\n";
std::string const used_line = "  UsedYMatrixLabels={\"p1\" \"p2\" \"p3\"}\n";

// The line count behind the size rule shows in the messages: for 12000 rows, the lines "0", "1 0"
// and the closing brace make the 3 that follow. "0\n1\n2" counts as three lines although the last
// has no line end. In LabelsAfterTheMatrix the used labels come even before the label table and
// are still accepted.
SizedSection const sized_sections[] = {
    // The full-row form of the rows below: X1 cells 1, 2, 3.
    {"FullRows", fst_section, nullptr, true, {1, 2, 3}, nullptr},
    {"LabelsAfterTheMatrix", head + "  DistMatMantel={\n0\n1 0\n2 3 0\n}\n" + used_line + labels_line, nullptr,
     true, {1, 2, 3}, nullptr},
    {"ShortInlineRows", head + labels_line + "  DistMatMantel={\n0\n1\n2 3\n}\n" + used_line, nullptr, true,
     {1, 2, 3}, nullptr},
    {"ShortExternalRows", head + labels_line + "  DistMatMantel=EXTERN \"x1.txt\"\n" + used_line, "0\n1\n2", true,
     {1, 2, 0}, nullptr},
    {"SizeBeyondTheLines", "  MatrixSize=12000\n  MatrixNumber=2\n  YMatrix=\"fst\"\n  DistMatMantel={\n0\n1 0\n}\n",
     nullptr, false, {},
     "\tMatrixSize (12000) of the Mantel section is larger than its data can be: 3 lines follow for 12000 rows. "
     "Check MatrixSize. Aborting reading project."},
    {"ExternalFileOneRowShort", head + labels_line + "  DistMatMantel=EXTERN \"x1.txt\"\n" + used_line, "0\n1 0\n",
     false, {},
     "\tMatrixSize (3) of the Mantel section is larger than its data can be: 2 lines follow for 3 rows. Check "
     "MatrixSize. Aborting reading project."},
};

INSTANTIATE_TEST_SUITE_P(Rows, MantelReaderSizes, ::testing::ValuesIn(sized_sections),
                         [](auto const& info) { return std::string(info.param.name); });

TEST_F(MantelReaderTest, ExtraValueIsWarnedAndShortRowKeepsZeros)
{
    // Both changes stay within their lines, so the numbering holds: the row "1 0" is the eighth
    // line of the section, 20 + 8 = 28. Its third value is reported and dropped, while the row cut
    // to "2" leaves the cell (2,1) at zero.
    std::string section = fst_section;
    section.replace(section.find("1 0\n"), 4, "1 0 9\n");
    section.replace(section.find("2 3 0\n"), 6, "2\n");
    ASSERT_EQ(read(section), 1);
    EXPECT_TRUE(logged("\tWarning:  Too many distances are defined on line 28(3 instead of 2)"));
    EXPECT_EQ(reports("WARNING", "Mantel::newReadmatrixData()", 15), 1);
    EXPECT_EQ(mantel.x1(1, 0), 1.0);
    EXPECT_EQ(mantel.x1(2, 0), 2.0);
    EXPECT_EQ(mantel.x1(2, 1), 0.0);
}

TEST_F(MantelReaderTest, MissingUsedLabelsTakesAllWithoutTheMark)
{
    // UsedYMatrixLabels is the last entry of the section, so cutting there leaves all the others
    // whole.
    std::string const section = fst_section.substr(0, fst_section.find("  UsedYMatrixLabels"));
    ASSERT_EQ(read(section), 1);
    EXPECT_FALSE(usedFound);   // the project reader then refuses the project
    EXPECT_EQ(used(), (std::vector<std::string>{"p1", "p2", "p3"}));
    EXPECT_TRUE(logged("\tWarning: Section UsedYMatrixLabels not found. We shall assume that all labels "
                       "previously defined in section YMatrixLabels are valid"));
}

// One row: a change to the FST section and the report that ends the reading.
struct BadSection {
    char const* name;
    // Must occur in the FST section, otherwise replace() throws std::out_of_range. Only the first
    // occurrence is changed.
    char const* find;   // text of the section to replace
    char const* by;
    char const* origin;
    int code;
    // Null when the row checks the report alone.
    char const* logLine;
};

// Names the row in test listings.
void PrintTo(BadSection const& row, std::ostream* os) { *os << row.name; }

class MantelReaderErrors : public MantelReaderTest, public ::testing::WithParamInterface<BadSection> {};

TEST_P(MantelReaderErrors, ReadingStops)
{
    BadSection const& row = GetParam();
    std::string section = fst_section;
    section.replace(section.find(row.find), std::string(row.find).size(), row.by);
    EXPECT_EQ(read(section), 0);
    EXPECT_EQ(reports("ERROR", row.origin, row.code), 1);
    if (row.logLine) {
        EXPECT_TRUE(logged(row.logLine)) << row.logLine;
    }
}

char const* const section_reader = "Mantel::NewReadMantel()";
char const* const matrix_reader = "Mantel::newReadmatrixData()";

// The first match decides which list a row changes: the three labels on one line occur only in
// UsedYMatrixLabels, while "p3"} is met first in YMatrixLabels. Expected line numbers are 20 plus
// the position in the changed section: "p9" stands on an added twelfth line, hence 32. In
// SecondMatrix the FST matrix counts as one, so two given matrices make 3 instead of 2.
BadSection const bad_sections[] = {
    {"SizeTwo", "MatrixSize=3", "MatrixSize=2", section_reader, 15,
     "\tInvalid value assigned to MatrixSize on line 21. Value of MatrixSize needs to be at least 3. Aborting "
     "reading project."},
    {"SizeText", "MatrixSize=3", "MatrixSize=three", section_reader, 14, nullptr},
    {"NumberFour", "MatrixNumber=2", "MatrixNumber=4", section_reader, 199,
     "Invalid value (4) assigned to MatrixNumber on line 22. Value needs to be either 2 or 3. Aborting reading "
     "project."},
    {"UnknownType", "\"FST\"", "\"gst\"", section_reader, 59,
     "\tInvalid YMatrix type (\"gst\")defined on line 23. Aborting reading project."},
    {"LabelsBeforeSize", "  MatrixSize=3\n", "", section_reader, 197, nullptr},
    {"TooFewLabels", "\"p3\"}", "}", section_reader, 12,
     "\tInsufficient number of labels defined in YMatrixLabels section (2 instead of 3). Aborting reading project"},
    {"CommaBetweenLabels", "{\"p1\" \"p2\"", "{\"p1\", \"p2\"", section_reader, 12,
     "\tUnable to read a label on line 24. Check YMatrixLabels definition. Abort reading project."},
    {"UnclosedQuote", "{\"p1\" \"p2\" \"p3\"}", "{\"p1\" \"p2\" \"p3}", section_reader, 12, nullptr},
    {"TooManyLabels", "\"p3\"}", "\"p3\" \"p4\"}", section_reader, 12, nullptr},
    {"UnknownUsedLabel", "{\"p1\" \"p2\" \"p3\"}", "{\"p1\" \"p2\"\n\"p9\"}", section_reader, 201,
     "\tLabel \"p9\" defined on line 32 has not been defined previously in YMatrixLabels section. Aborting reading "
     "project."},
    {"TwoUsedLabels", "{\"p1\" \"p2\" \"p3\"}", "{\"p1\" \"p2\"}", section_reader, 30, nullptr},
    {"SecondMatrix", "  UsedYMatrixLabels", "  DistMatMantel={\n0\n0 0\n0 0 0\n}\n  UsedYMatrixLabels",
     section_reader, 186, "\tUnexpected number of matrices defined (3 instead of 2). Aborting reading project."},
    {"BadDistance", "2 3 0", "2 x 0", matrix_reader, 13,
     "\tBad value (\"x\") for distance #2 on line 29. Aborting reading distance matrix."},
    {"EmptyRow", "1 0\n", "\n", matrix_reader, 13,
     "\tUnable to read distance #1 on line 28. Aborting reading distance matrix."},
    {"MissingFile", "DistMatMantel={", "DistMatMantel=EXTERN \"none.txt\"", "Project::newOpen()", 200, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Changes, MantelReaderErrors, ::testing::ValuesIn(bad_sections),
                         [](auto const& info) { return std::string(info.param.name); });

}  // namespace
