// Tests of the distance matrix between haplotypes: sizing, reset, copy,
// reading of the "MatrixData" block in both label layouts with its errors
// and warnings, and the writer.

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/log_dir_fixture.h"
#include "model/report_lines.h"
#include "project/dist_mat.h"
#include "config/settings.h"
#include "report/xml_tags.h"

namespace {

using tavi_test::count_all_reports;
using tavi_test::count_reports;

// Names the reading function as the source of a report. The read table passes it to count_reports,
// while the writer's test at the end spells out a different source.
char const* const origin = "DistMat::ReadDistanceMatrix()";

// The reader and the checks share one stream_, so a test can read a block and then look at exactly
// where the reader stopped. GoogleTest builds a new fixture for each test, so no stream position
// passes from one test to the next.
class DistMatTest : public tavi_test::LogDirTest {
protected:
    // Reads text as a "MatrixData" block; the rest of the stream is left in
    // rest.
    int read(DistMat& m, std::string const& text, bool external, int& lineNumber)
    {
        stream_.str(text);
        // str() replaces the text but leaves the eof and fail flags as they were. Without clear(),
        // a second read in the same test would fail at once if the first had run to the end of its
        // text.
        stream_.clear();
        return m.ReadDistanceMatrix(stream_, external, lineNumber);
    }

    // Consumes the line it returns, so a second call gives the following one. It returns "" when
    // the reader has left nothing, which looks the same as an unread blank line.
    std::string next_unread_line()
    {
        std::string line;
        std::getline(stream_, line);
        return line;
    }

    bool logged(std::string const& text)
    {
        // Whole lines are compared, so the expected text must include the leading tab that the
        // plain log lines carry.
        for (std::string const& line : log_lines())
            if (line == text) return true;
        return false;
    }

private:
    std::istringstream stream_;
};

// Trusts numLabels and indexes labels without testing it. It must not be called on a matrix whose
// labels were released while the count stayed above 0; after DistMat::reset() the count is 0 and
// the result is empty.
std::vector<std::string> labels_of(DistMat const& m)
{
    std::vector<std::string> out;
    for (int k = 0; k < m.numLabels; ++k) out.emplace_back(m.labels[k].text());
    return out;
}

TEST_F(DistMatTest, ConstructionAndSizing)
{
    DistMat m;
    EXPECT_EQ(m.dim, 0);
    EXPECT_EQ(m.numLabels, 0);
    EXPECT_FALSE(m.labels);
    EXPECT_EQ(m.labelPosition, DistMat::LINE);
    EXPECT_STREQ(m.name.text(), "");
    EXPECT_EQ(m.profile.MissingData, '?');
    EXPECT_EQ(m.unit_mode, 0);

    m.initializeMatrixAndArrays(3);
    EXPECT_EQ(m.dim, 3);
    EXPECT_EQ(m.numLabels, 3);
    EXPECT_EQ(labels_of(m), (std::vector<std::string>{"", "", ""}));
    // Covers the lower triangle with its diagonal: for a dimension of 3 these are 1 + 2 + 3 = 6
    // cells.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j <= i; ++j) EXPECT_EQ(m(i, j), 0.0);
}

// Labels, name and unit mode return to their initial state, but the dimension stays. A reset
// matrix therefore has dim 2 and numLabels 0, so the two counts cannot stand in for each other.
TEST_F(DistMatTest, ResetKeepsTheDimensionAndZeroesTheCells)
{
    DistMat m;
    m.initializeMatrixAndArrays(2);
    m.name = "dm";
    m.labels[0] = "a";
    m(1, 0) = 4.0;
    m.unit_mode = 1;
    m.reset();
    EXPECT_EQ(m.numLabels, 0);
    EXPECT_FALSE(m.labels);
    EXPECT_STREQ(m.name.text(), "");
    EXPECT_EQ(m.unit_mode, 0);
    EXPECT_EQ(m.dim, 2);
    EXPECT_EQ(m(1, 0), 0.0);
}

TEST_F(DistMatTest, AssignmentCopiesLabelsAndCells)
{
    DistMat source;
    source.initializeMatrixAndArrays(2);
    source.name = "dm";
    source.labelPosition = DistMat::COLUMN;
    source.profile.Title = "title";
    source.labels[0] = "a";
    source.labels[1] = "b";
    source(1, 0) = 2.5;

    DistMat copy;
    // The target starts larger than the source, so the assignment has to replace its size and its
    // five labels, not just fill them in.
    copy.initializeMatrixAndArrays(5);
    copy = source;
    // Changing the source after the copy shows that the labels are not shared: the copy must still
    // say "a".
    source.labels[0] = "changed";
    EXPECT_EQ(copy.dim, 2);
    EXPECT_EQ(copy.numLabels, 2);
    EXPECT_EQ(labels_of(copy), (std::vector<std::string>{"a", "b"}));
    EXPECT_STREQ(copy.name.text(), "dm");
    EXPECT_EQ(copy.labelPosition, DistMat::COLUMN);
    EXPECT_STREQ(copy.profile.Title.text(), "title");
    EXPECT_EQ(copy(1, 0), 2.5);
    EXPECT_EQ(copy(1, 1), 0.0);

    // Self-assignment through a reference. An assignment that released or resized its own storage
    // before copying would lose the labels and the 2.5 here.
    DistMat& alias = copy;
    copy = alias;
    EXPECT_EQ(labels_of(copy), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(copy(1, 0), 2.5);
}

// With unit_mode set, a distance counts as 1 off the diagonal and 0 on it, whatever the cell
// stores. The copy receives these values as ordinary cells and has its own mode off: the stored 7
// arrives as 1, and the 7 is not carried over.
TEST_F(DistMatTest, AssignmentWritesOutTheUnitMode)
{
    DistMat source;
    source.initializeMatrixAndArrays(2);
    source(1, 0) = 7.0;
    source.unit_mode = 1;
    DistMat copy;
    copy = source;
    EXPECT_EQ(copy.unit_mode, 0);
    EXPECT_EQ(copy(0, 0), 0.0);
    EXPECT_EQ(copy(1, 0), 1.0);
    EXPECT_EQ(copy(1, 1), 0.0);
}

// The count and the label array can disagree: numLabels stays 2 while labels is null, in the
// source and in the copy. Code that goes through labels must test the pointer, not the count.
TEST_F(DistMatTest, AssignmentOfAMatrixWithoutLabels)
{
    DistMat source;
    source.initializeMatrixAndArrays(2);
    source.labels.reset();   // a count without labels must not be read through
    DistMat copy;
    copy = source;
    EXPECT_EQ(copy.numLabels, 2);
    EXPECT_FALSE(copy.labels);
    EXPECT_EQ(copy.dim, 2);
}

TEST_F(DistMatTest, ReadsTheLineLayoutUpToTheClosingLine)
{
    DistMat m;
    m.initializeMatrixAndArrays(3);
    int lineNumber = 10;
    // Blanks and tabs both separate fields, and leading blanks are skipped. The reader consumes
    // the label line, three rows and the closing line, so the line number goes from 10 to 10 + 5 =
    // 15.
    ASSERT_EQ(read(m, "  h1 h2\th3\n0\n1 0\n2\t3 0\n}\n[[Samples]]\n", false, lineNumber), 1);
    EXPECT_EQ(lineNumber, 15);
    EXPECT_EQ(labels_of(m), (std::vector<std::string>{"h1", "h2", "h3"}));
    EXPECT_EQ(m(1, 0), 1.0);
    EXPECT_EQ(m(2, 0), 2.0);
    EXPECT_EQ(m(2, 1), 3.0);
    // The text gives only the lower triangle; asking for (0, 1) yields the value read for (1, 0).
    EXPECT_EQ(m(0, 1), 1.0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m(i, i), 0.0);
    EXPECT_EQ(next_unread_line(), "[[Samples]]");
    EXPECT_EQ(count_all_reports(log_lines()), 0);
}

TEST_F(DistMatTest, ReadsTheColumnLayoutAndStopsAtABraceOnTheLastRow)
{
    DistMat m;
    m.initializeMatrixAndArrays(3);
    // The layout is an input to the reader and must be set before the read. In this layout each
    // row starts with its own label and there is no separate label line.
    m.labelPosition = DistMat::COLUMN;
    int lineNumber = 0;
    // The first row holds only its label: its cell stays 0.
    ASSERT_EQ(read(m, "h1\nh2 1.5\nh3 2 3}\nnext\n", false, lineNumber), 1);
    // The brace that ends the third row also closes the block, so three lines are consumed and no
    // separate closing line is looked for.
    EXPECT_EQ(lineNumber, 3);
    EXPECT_EQ(labels_of(m), (std::vector<std::string>{"h1", "h2", "h3"}));
    EXPECT_EQ(m(1, 0), 1.5);
    EXPECT_EQ(m(2, 0), 2.0);
    EXPECT_EQ(m(2, 1), 3.0);
    EXPECT_EQ(next_unread_line(), "next");
    EXPECT_EQ(count_all_reports(log_lines()), 0);
}

// A row may leave out its diagonal cell, which then stays 0: "1" fills (1, 0), and "2 3" fills (2,
// 0) and (2, 1). The first row still needs its "0", since an empty first row is an error in the
// line layout.
TEST_F(DistMatTest, ReadsAStrictLowerTriangle)
{
    DistMat m;
    m.initializeMatrixAndArrays(3);
    int lineNumber = 0;
    ASSERT_EQ(read(m, "a b c\n0\n1\n2 3\n}\n", false, lineNumber), 1);
    EXPECT_EQ(m(1, 0), 1.0);
    EXPECT_EQ(m(1, 1), 0.0);
    EXPECT_EQ(m(2, 0), 2.0);
    EXPECT_EQ(m(2, 1), 3.0);
    EXPECT_EQ(m(2, 2), 0.0);
}

// One block read into a matrix of size n, its result and what it reports.
struct ReadCase {
    char const* what;
    int layout;
    int n;
    char const* text;
    bool external;
    int result;
    char const* kind;      // "" when nothing is reported
    char const* message;
    char const* log;       // the plain log line that goes with it, or ""
};

// Joins the fixture's stream and log helpers to the table. Each case runs as a test of its own,
// which the exact report counts below depend on.
class DistMatReadTable : public DistMatTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(DistMatReadTable, ReportsAsExpected)
{
    ReadCase const& c = GetParam();
    DistMat m;
    m.initializeMatrixAndArrays(c.n);
    m.labelPosition = c.layout;
    m.name = "dm";
    int lineNumber = 0;
    EXPECT_EQ(read(m, c.text, c.external, lineNumber), c.result);
    std::vector<std::string> lines = log_lines();
    if (*c.kind) {
        // The first count requires the expected report once; the second rules out any further
        // report of another kind or text.
        EXPECT_EQ(count_reports(lines, c.kind, origin, c.message), 1);
        EXPECT_EQ(count_all_reports(lines), 1);
    } else {
        EXPECT_EQ(count_all_reports(lines), 0);
    }
    // An empty log field means that the plain line is not checked, not that none is written; some
    // error cases leave it empty.
    if (*c.log) {
        EXPECT_TRUE(logged(c.log)) << c.log;
    }
}

constexpr int L = DistMat::LINE;
constexpr int C = DistMat::COLUMN;
// Titles of the reports. Those with labels_error, matrix_error and data_error go with result 0;
// size_warning goes with result 1, because surplus labels or distances do not stop the reading.
char const* const labels_error = "error while reading haplotype labels";
char const* const matrix_error = "error while reading distance matrix";
char const* const size_warning = "invalid value assigned to \"MatrixSize\"";
char const* const data_error = "error while reading distance matrix data";

INSTANTIATE_TEST_SUITE_P(
    Blocks, DistMatReadTable,
    ::testing::Values(
        ReadCase{"brace on the label line", L, 2, "a }\n", false, 0, "ERROR", labels_error,
                 "\tUnexpected closing brace found on line 1. Aborting reading distance matrix."},
        ReadCase{"too few labels", L, 3, "a b\n0\n", false, 0, "ERROR", labels_error,
                 "\tMissing labels on line 1. Only 2 labels were found while 3 were expected. Last correctly "
                 "read label was \"b\". Aborting reading Distance Matrix"},
        ReadCase{"empty label line", L, 2, "\n0\n", false, 0, "ERROR", labels_error,
                 "\tMissing labels on line 1. Only 0 labels were found while 2 were expected. Last correctly "
                 "read label was \"\". Aborting reading Distance Matrix"},
        ReadCase{"one label too many", L, 3, "a b c d\n0\n1 0\n2 3 0\n}\n", false, 1, "WARNING", size_warning,
                 "\tWarning: More labels than anticipated (3) are declared on line 1"},
        ReadCase{"a fourth label after two blanks", L, 3, "a b c  d\n0\n1 0\n2 3 0\n}\n", false, 1, "", "", ""},
        ReadCase{"one distance too many", L, 2, "a b\n0\n1 0 5\n}\n", false, 1, "WARNING", size_warning,
                 "\tWarning:  Too many distances are defined on line 3(3 instead of 2)"},
        ReadCase{"empty first row", L, 2, "a b\n\n1 0\n}\n", false, 0, "ERROR", matrix_error,
                 "\tUnable to read distance #1 on line 2. Aborting reading distance matrix."},
        ReadCase{"blank after the column label", C, 2, "a \nb 1\n}\n", false, 0, "ERROR", matrix_error,
                 "\tUnable to read distance #1 on line 1. Aborting reading distance matrix."},
        ReadCase{"blank after a value", L, 2, "a b\n0\n1 \n}\n", false, 0, "ERROR", matrix_error,
                 "\tUnable to read distance #2 on line 3. Aborting reading distance matrix."},
        ReadCase{"not a number", L, 2, "a b\n0\n1x 0\n}\n", false, 0, "ERROR", matrix_error,
                 "\tBad value (\"1x\") for distance #1 on line 3. Aborting reading distance matrix."},
        ReadCase{"above the largest double", L, 2, "a b\n0\n1e999\n}\n", false, 0, "ERROR", matrix_error,
                 "\tBad value (\"1e999\") for distance #1 on line 3. Aborting reading distance matrix."},
        ReadCase{"not a finite number", L, 2, "a b\n0\nnan\n}\n", false, 0, "ERROR", matrix_error,
                 "\tBad value (\"nan\") for distance #1 on line 3. Aborting reading distance matrix."},
        ReadCase{"missing column label", C, 2, "a\n \n}\n", false, 0, "ERROR", labels_error,
                 "\tUnable to read label #2 on line 2. Aborting reading Distance Matrix"},
        ReadCase{"input ends before the last row", L, 3, "a b c\n0\n1 0\n", false, 0, "ERROR", matrix_error,
                 "\tInvalid dimension for distance matrix: 3 rows were expected, but only 2 were found. "
                 "Aborting reading project."},
        ReadCase{"no closing brace before the samples", L, 1, "a\n0\n1 2\n[[Samples]]\n}\n", false, 0, "ERROR",
                 data_error, "\tNo closing brace in Matrix Data \"dm\"definition. Aborting reading project."},
        ReadCase{"no closing brace before the structure", C, 1, "a 0\n[structure]\n}\n", false, 0, "ERROR",
                 data_error, ""},
        ReadCase{"no closing brace at the end of the input", L, 1, "a\n0\n", false, 0, "ERROR", data_error, ""},
        ReadCase{"a brace in a comment does not close", L, 1, "a\n0 # }\n# }\n}\n", false, 1, "", "", ""},
        ReadCase{"external file without closing brace", L, 1, "a\n0\n", true, 1, "", "", ""}),
    [](::testing::TestParamInfo<ReadCase> const& info) {
        // GoogleTest accepts only letters, digits and underscores in these names and requires them
        // to be unique. Two descriptions that differ just in punctuation would collide.
        std::string name = info.param.what;
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // can hold.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST_F(DistMatTest, AMatrixWithoutSizeReadsNoRows)
{
    // Never sized: the label line is read, a label on it is one too many.
    DistMat fresh;
    int lineNumber = 0;
    EXPECT_EQ(read(fresh, "h1 h2\n}\n", false, lineNumber), 1);
    EXPECT_EQ(lineNumber, 2);
    EXPECT_TRUE(logged("\tWarning: More labels than anticipated (0) are declared on line 1"));

    // Column layout: straight to the closing brace.
    DistMat column;
    column.labelPosition = DistMat::COLUMN;
    lineNumber = 0;
    EXPECT_EQ(read(column, "}\n", false, lineNumber), 1);
    EXPECT_EQ(lineNumber, 1);

    // A reset matrix keeps its rows but has no labels: nothing is read
    // into it.
    DistMat reset;
    reset.initializeMatrixAndArrays(3);
    reset.reset();
    lineNumber = 0;
    // One row stands before the brace although dim is still 3, and the result is 1 with no
    // missing-row error: a matrix without labels expects no rows.
    EXPECT_EQ(read(reset, "a b c\n0\n}\n", false, lineNumber), 1);
    EXPECT_EQ(reset(1, 0), 0.0);
}

// A 2 x 2 matrix labelled a and b with distance 1.5 between them.
void make_small(DistMat& m)
{
    // Sizing comes first, since it creates the labels and cells that the next lines fill.
    m.initializeMatrixAndArrays(2);
    m.name = "dm";
    m.labels[0] = "a";
    m.labels[1] = "b";
    m(1, 0) = 1.5;
}

std::string written(DistMat& m)
{
    std::ostringstream os;
    os << m;
    return os.str();
}

// Each label is followed by a blank, including the last, hence "a b " before the line break.
std::string const small_head =
    "\t[[DistanceMatrix]]\n\n\t\tMatrixName= \"dm\"\n\t\tMatrixSize= 2\n\t\tLabelPosition=LINE\n"
    "\t\tMatrixData={\n\na b \n";
// The triangle as the triangular matrix prints it: fields of 10, 5 decimals.
std::string const small_rows = "   0.00000\n   1.50000   0.00000";

TEST_F(DistMatTest, WritesTheBlock)
{
    DistMat m;
    make_small(m);
    EXPECT_EQ(written(m), small_head + small_rows + "\n\t\t}\n");

    // In unit mode a fixed sentence takes the place of the triangle; the header and the closing
    // brace stay the same.
    m.unit_mode = 1;
    EXPECT_EQ(written(m), small_head + "\nConventional FST Matrix: Dij=1 if i!=j and O else:\n\n\n\t\t}\n");

    // A matrix that was never sized writes nothing at all, not even the block's header.
    DistMat empty;
    EXPECT_EQ(written(empty), "");
}

TEST_F(DistMatTest, WritesTheTriangleAsAnElementOfAnXmlDocument)
{
    xmlOutput = true;
    // The element carries a time, so it is fixed for an exact comparison. The old value is put
    // back before the first check, so it is restored whether or not the check passes.
    my_string const saved_time = TXmlTag::time;
    TXmlTag::time = "01/02/03 at 04:05:06";
    DistMat m;
    make_small(m);
    std::string const text = written(m);
    TXmlTag::time = saved_time;
    // The triangle's element closes the surrounding data element and opens it again afterwards, so
    // the two are siblings and not nested.
    EXPECT_EQ(text, small_head + "</data> <hapDistMatrix time=\"01/02/03 at 04:05:06\">\n\n" + small_rows +
                        "</hapDistMatrix> <data>\n\n\n\t\t}\n");

    // The form is chosen at each write: the same matrix prints in plain form again once the switch
    // is off.
    xmlOutput = false;
    EXPECT_EQ(written(m), small_head + small_rows + "\n\t\t}\n");
}

// Escaping does not depend on the XML switch, which this test leaves alone: '<' becomes "&lt;" in
// the name and '&' becomes "&amp;" in a label.
TEST_F(DistMatTest, WriterEscapesMarkupInNamesAndLabels)
{
    DistMat m;
    make_small(m);
    m.name = "x<y";
    m.labels[1] = "b&c";
    std::string const text = written(m);
    EXPECT_NE(text.find("MatrixName= \"x&lt;y\"\n"), std::string::npos);
    EXPECT_NE(text.find("\na b&amp;c \n"), std::string::npos);
}

TEST_F(DistMatTest, WriterWithoutLabelsReportsThem)
{
    DistMat m;
    make_small(m);
    m.labels.reset();
    std::string const text = written(m);
    // Without labels the label line is left empty and the triangle still follows. The loss shows
    // up as an INFO report, not as a failed write.
    EXPECT_NE(text.find("MatrixData={\n\n\n   0.00000"), std::string::npos);
    EXPECT_EQ(count_reports(log_lines(), "INFO", "operator <<(ostream& os, DistMat& DM)", "missing haplotype label(s)"),
              1);
}

}  // namespace
