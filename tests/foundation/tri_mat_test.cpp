// The triangular matrix: storage, symmetric access, out-of-range and unit
// mode answers, resizing and the printed layout.
#include "foundation/tri_mat.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/log_dir_fixture.h"

namespace {

using tavi_test::is_warning;

// Checks a triangular matrix that stores row i as i + 1 cells and answers for any index pair,
// mirrored ones included. Tests write through operator() and read back through it, and some look
// at rows and dim directly to tell what is stored from what is answered. The log, read with
// log_lines(), is the second output under test: it must stay empty after valid or unit-mode access
// and gain one entry per bad access.
class TriMatTest : public tavi_test::LogDirTest {};

TEST_F(TriMatTest, NewMatrixHasRowsOfGrowingLengthAllZero)
{
    TriMat m(3);
    EXPECT_EQ(m.dim, 3);
    ASSERT_EQ(m.rows.size(), 3u);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(m(i, j), 0.0) << i << "," << j;
    EXPECT_EQ(m.unit_mode, 0);
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(TriMatTest, ElementAndItsMirrorAreOneCell)
{
    TriMat m(3);
    m(2, 0) = 2.5;
    EXPECT_EQ(m(0, 2), 2.5);
    m(0, 1) = -1.0;   // written above the diagonal, stored in row 1
    EXPECT_EQ(m.rows[1][0], -1.0);
    // Distinct values in every cell, each read back through its mirror.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j <= i; ++j) m(i, j) = 10 * i + j;
    // Reads with the indices swapped: 21, written at (2, 1), must come back from (1, 2).
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j <= i; ++j) EXPECT_EQ(m(j, i), 10 * i + j);
}

TEST_F(TriMatTest, OutOfRangeReadsZeroWithOneWarningEach)
{
    TriMat m(3);
    m(2, 2) = 4.0;
    // Each index goes past each end in turn. The pair {3, 3} has both indices outside, yet still
    // yields a single warning.
    std::vector<std::pair<int, int>> outside = {{3, 0}, {-1, 0}, {0, 3}, {0, -1}, {3, 3}};
    for (auto [i, j] : outside) EXPECT_EQ(m(i, j), 0.0) << i << "," << j;
    auto lines = log_lines();
    ASSERT_EQ(lines.size(), outside.size());
    for (auto const& line : lines) EXPECT_TRUE(is_warning(line, "TriMat::operator()", "array out of bounds")) << line;
}

TEST_F(TriMatTest, OutOfRangeWriteChangesNothingReadLater)
{
    TriMat m(2);
    m(5, 0) = 7.0;
    // The compound assignment reads and writes through the returned reference, so an out-of-range
    // access must still yield something assignable.
    m(-1, -1) += 3.0;
    EXPECT_EQ(m(2, 1), 0.0);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j <= i; ++j) EXPECT_EQ(m(i, j), 0.0);
}

TEST_F(TriMatTest, EmptyMatrixReportsEveryAccess)
{
    TriMat m(0);
    EXPECT_TRUE(m.rows.empty());
    EXPECT_EQ(m(0, 0), 0.0);
    EXPECT_EQ(log_lines().size(), 1u);
}

TEST_F(TriMatTest, UnitModeAnswersZeroOnDiagonalOneElsewhere)
{
    TriMat m(3);
    m(1, 1) = 9.0;
    m(2, 0) = 9.0;
    m.unit_mode = 1;
    EXPECT_EQ(m(1, 1), 0.0);
    EXPECT_EQ(m(2, 0), 1.0);
    EXPECT_EQ(m(7, -4), 1.0);   // no range test in unit mode
    // With no cells at all, the answer can come only from comparing the two indices.
    TriMat empty(0);
    empty.unit_mode = 1;
    EXPECT_EQ(empty(5, 5), 0.0);
    EXPECT_EQ(empty(5, 6), 1.0);
    EXPECT_TRUE(log_lines().empty());
    // A write through a unit-mode answer is forgotten.
    m(0, 0) = 5.0;
    // Sets a non-diagonal answer to 5, then reads another one: the 1.0 must be set afresh on each
    // call.
    m(1, 0) = 5.0;
    EXPECT_EQ(m(2, 2), 0.0);
    EXPECT_EQ(m(2, 1), 1.0);
    m.unit_mode = 0;
    EXPECT_EQ(m(1, 1), 9.0);   // the cells themselves were left alone
}

TEST_F(TriMatTest, CreateDestroyAndInitialize)
{
    TriMat m(3);
    m(1, 0) = 2.0;
    // Called on a live matrix without destroy() first; the 2.0 in (1, 0) must not survive.
    m.create(4);
    EXPECT_EQ(m.dim, 4);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j <= i; ++j) EXPECT_EQ(m(i, j), 0.0);
    m(3, 2) = 1.5;
    m.initialize();
    EXPECT_EQ(m.dim, 4);
    EXPECT_EQ(m(3, 2), 0.0);
    m.destroy();
    EXPECT_EQ(m.dim, 0);
    EXPECT_TRUE(m.rows.empty());
    // A second release, on a matrix already emptied, must change and log nothing.
    m.delete_matrix();
    EXPECT_EQ(m.dim, 0);
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(TriMatTest, PrintDataLayout)
{
    // cells holds the lower triangle only: row i needs at least i + 1 entries, since the fill loop
    // reads up to j = i.
    struct Case {
        int dim;
        std::vector<std::vector<double>> cells;
        std::string expected;
    };
    std::vector<Case> cases = {
        {0, {}, ""},
        {2, {{0}, {1.5, 0}}, "   0.00000\n   1.50000   0.00000"},
        // Negative values keep the width; a value that fills its field or
        // overflows it follows one blank, never running into its neighbour.
        {3, {{-2.25}, {0, 12345.678901}, {0.000004, 1, 0}},
         "  -2.25000\n   0.00000 12345.67890\n   0.00000   1.00000   0.00000"},
        {2, {{1234.5}, {-1234.5, 0}}, " 1234.50000\n -1234.50000   0.00000"},
    };
    for (auto const& c : cases) {
        TriMat m(c.dim);
        for (int i = 0; i < c.dim; ++i)
            for (int j = 0; j <= i; ++j) m(i, j) = c.cells[i][j];
        std::ostringstream out;
        // If fixed were added to scientific instead of replacing it, the stream would print
        // hexadecimal floats.
        out.setf(std::ios::scientific, std::ios::floatfield);   // replaced, not combined
        m.print_data(out);
        EXPECT_EQ(out.str(), c.expected) << "dim " << c.dim;
        // The format settings stay on the caller's stream after printing.
        EXPECT_EQ(out.precision(), 5);
        EXPECT_TRUE(out.flags() & std::ios::showpoint);
        EXPECT_TRUE(out.flags() & std::ios::right);
    }
}

TEST_F(TriMatTest, NegativeDimensionIsAMemoryFailure)
{
    EXPECT_THROW(TriMat m(-1), ExceptionType);
    TriMat m(2);
    // The old 2 by 2 cells are gone even though the new size fails, leaving a consistent empty
    // matrix.
    EXPECT_THROW(m.create(-3), ExceptionType);
    EXPECT_EQ(m.dim, 0);
    EXPECT_TRUE(m.rows.empty());
    auto lines = log_lines();
    // Stops the test here on a wrong count, as the checks below index both lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("#[MEMORY # "), std::string::npos);
    EXPECT_NE(lines[0].find("from function \"TriMat::TriMat(const int& dim\" : not enough memory"), std::string::npos);
    EXPECT_NE(lines[1].find("from function \"TriMat::allocate_matrix()\" : not enough memory"), std::string::npos);
}

}  // namespace
