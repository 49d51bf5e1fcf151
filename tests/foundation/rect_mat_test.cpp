// The rectangular matrix: storage, out-of-range and unit mode answers, and
// the Mantel operations (mean and SSX of the lower triangle, permutation
// index, Z and the centred cross product) on 3 x 3 cases worked out by hand.
#include "foundation/rect_mat.h"

#include <gtest/gtest.h>

#include "foundation/scripted_generator.h"

#include <initializer_list>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/log_dir_fixture.h"

namespace {

using tavi_test::ScriptedGenerator;

class RectMatTest : public tavi_test::LogDirTest {
protected:
    // Fills a matrix row by row from a table of values.
    static void fill(RectMat& m, std::vector<std::vector<double>> const& cells)
    {
        for (int i = 0; i < m.row_count; ++i)
            for (int j = 0; j < m.col_count; ++j) m(i, j) = cells[i][j];
    }

    bool logged_error(std::string const& line)
    {
        std::string tail = "] from function \"RectMat::operator()\" : array out of bounds";
        return line.find(" #[ERROR # ") != std::string::npos && line.size() >= tail.size() &&
               line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
    }
};

// A: lower cells 1, 2, 3 and upper cells 10, 20, 30 (not symmetric, so that
// a permuted read above the diagonal shows).
// B: lower cells (1,0) = 4, (2,0) = 0, (2,1) = 2.
std::vector<std::vector<double>> const a_cells = {{0, 10, 20}, {1, 0, 30}, {2, 3, 0}};
std::vector<std::vector<double>> const b_cells = {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}};

TEST_F(RectMatTest, NewMatrixIsZeroWithNoIndex)
{
    RectMat m(2, 3);
    EXPECT_EQ(m.row_count, 2);
    EXPECT_EQ(m.col_count, 3);
    ASSERT_EQ(m.rows.size(), 2u);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(m(i, j), 0.0);
    EXPECT_EQ(m.unit_mode, 0);
    EXPECT_EQ(m.index, nullptr);
    EXPECT_EQ(m.mean, 0.0);
    EXPECT_EQ(m.ssx, 0.0);
    EXPECT_EQ(m.z, 0.0);
    EXPECT_EQ(m.file_name.length(), 0);
    m(1, 2) = 4.5;
    EXPECT_EQ(m.rows[1][2], 4.5);
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(RectMatTest, OutOfRangeReadsZeroWithOneErrorEach)
{
    RectMat m(2, 2);
    std::vector<std::pair<int, int>> outside = {{2, 0}, {-1, 0}, {0, 2}, {0, -1}};
    for (auto [i, j] : outside) EXPECT_EQ(m(i, j), 0.0) << i << "," << j;
    // A write through the answer is forgotten.
    m(5, 5) = 7.0;
    EXPECT_EQ(m(2, 1), 0.0);
    auto lines = log_lines();
    ASSERT_EQ(lines.size(), 6u);
    for (auto const& line : lines) EXPECT_TRUE(logged_error(line)) << line;
}

TEST_F(RectMatTest, UnitModeIgnoresTheCells)
{
    RectMat m(3, 3);
    fill(m, a_cells);
    m(1, 1) = 9.0;
    m.unit_mode = 1;
    EXPECT_EQ(m(1, 1), 0.0);
    EXPECT_EQ(m(0, 1), 1.0);
    EXPECT_EQ(m(8, -3), 1.0);   // no range test in unit mode
    m(0, 1) = 5.0;
    m(2, 2) = 5.0;
    EXPECT_EQ(m(0, 1), 1.0);
    EXPECT_EQ(m(2, 2), 0.0);
    m.unit_mode = 0;
    EXPECT_EQ(m(1, 1), 9.0);
    EXPECT_EQ(m(0, 1), 10.0);
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(RectMatTest, MeanAndSsxOfTheLowerTriangle)
{
    // Lower cells 1, 2, 3: mean 6 / 3 = 2; ssx (1-2)^2 + 0 + (3-2)^2 = 2.
    // The upper cells 10, 20, 30 and the diagonal take no part.
    RectMat a(3, 3);
    fill(a, a_cells);
    EXPECT_DOUBLE_EQ(a.compute_SSX(), 2.0);
    EXPECT_DOUBLE_EQ(a.mean, 2.0);
    EXPECT_DOUBLE_EQ(a.ssx, 2.0);
    // Lower cells 4, 0, 2: mean 2; ssx 4 + 4 + 0 = 8.
    RectMat b(3, 3);
    fill(b, b_cells);
    EXPECT_DOUBLE_EQ(b.compute_SSX(), 8.0);
    EXPECT_DOUBLE_EQ(b.mean, 2.0);
    // A unit matrix: three cells of 1, mean 1, ssx 0.
    b.unit_mode = 1;
    EXPECT_DOUBLE_EQ(b.compute_SSX(), 0.0);
    EXPECT_DOUBLE_EQ(b.mean, 1.0);
    // One row, or none: no cell below the diagonal, so no variation and a
    // mean of 0 (never NaN, which would poison the Mantel products).
    for (int n : {0, 1}) {
        RectMat small(n, n);
        small.mean = 7.0;
        EXPECT_EQ(small.compute_SSX(), 0.0) << n;
        EXPECT_EQ(small.mean, 0.0) << n;
        EXPECT_EQ(small.ssx, 0.0) << n;
    }
    EXPECT_TRUE(log_lines().empty());
}

// Cells far from 0 against their spread: the mean is the double nearest to
// the mean of the cells, as R's mean() gives it, and the deviations from it
// are exact. Lower cells 1e13 + |i - j| / 256 of five rows (exact doubles,
// 1/512 apart at 1e13): by hand the mean is 1e13 + 20 / 10 / 256 = 1e13 +
// 2/256 and ssx = (1 + 0 + 1 + 1 + 0 + 1 + 4 + 1 + 0 + 1) / 256^2 = 10/65536
// (R 4.2.2, run once: sprintf("%.10f", mean(1e13 + c(1,2,1,3,2,1,4,3,2,1) /
// 256) - 1e13) = "0.0078125000"). A one-pass sum rounds on its way to 1e14,
// to ulps of 2^-6, and gave 1e13 + 2.5/256, and ssx 12.5/65536.
TEST_F(RectMatTest, MeanOfCellsFarFromZero)
{
    RectMat m(5, 5);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < i; ++j) m(i, j) = 1e13 + (i - j) / 256.0;
    EXPECT_EQ(m.compute_SSX(), 10.0 / 65536);
    EXPECT_EQ(m.mean - 1e13, 2.0 / 256);
    EXPECT_EQ(m.ssx, 10.0 / 65536);
}

TEST_F(RectMatTest, IdentityIndexAndItsPermutation)
{
    RectMat m(4, 4);
    EXPECT_EQ(m.create_index(), 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.index[i], i);
    // Draws 0.5, 0.2, 0.7, 0.9 for k = 4, 3, 2, 1 give r = 2, 0, 1, 0:
    // swap(2, 3) -> 0 1 3 2; swap(0, 2) -> 3 1 0 2; swap(1, 1); swap(0, 0).
    ScriptedGenerator gen{0.5, 0.2, 0.7, 0.9};
    EXPECT_EQ(m.permute_index(gen), 1);
    EXPECT_EQ(gen.used(), 4u);
    std::vector<int> permuted(m.index.get(), m.index.get() + 4);
    EXPECT_EQ(permuted, (std::vector<int>{3, 1, 0, 2}));
    // A fresh create_index restores the identity.
    m.create_index();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.index[i], i);
}

TEST_F(RectMatTest, PermutedIndexStaysAPermutation)
{
    RectMat m(6, 6);
    m.create_index();
    Ran3Generator gen;
    gen.seed(12345);
    for (int round = 0; round < 50; ++round) {
        m.permute_index(gen);
        std::vector<int> seen(6, 0);
        for (int i = 0; i < 6; ++i) {
            ASSERT_GE(m.index[i], 0);
            ASSERT_LT(m.index[i], 6);
            ++seen[m.index[i]];
        }
        EXPECT_EQ(seen, std::vector<int>(6, 1));
    }
}

TEST_F(RectMatTest, PermuteWithoutIndexDrawsNothing)
{
    RectMat m(3, 3);
    ScriptedGenerator gen{};
    EXPECT_EQ(m.permute_index(gen), 0);
    EXPECT_EQ(gen.used(), 0u);
    auto lines = log_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "RectMat::permute_index() : index matrix not available, index cannot be permuted");
}

TEST_F(RectMatTest, ZAndCentredCrossProduct)
{
    RectMat a(3, 3);
    RectMat b(3, 3);
    fill(a, a_cells);
    fill(b, b_cells);
    a.create_index();
    // Identity index: Z = A(1,0) B(1,0) + A(2,0) B(2,0) + A(2,1) B(2,1)
    //                   = 1*4 + 2*0 + 3*2 = 10.
    EXPECT_DOUBLE_EQ(a.computeZ(b), 10.0);
    EXPECT_DOUBLE_EQ(a.z, 10.0);
    // Centred: 10 - 3 * mean(A) * mean(B) = 10 - 3 * 2 * 2 = -2.
    a.compute_SSX();
    b.compute_SSX();
    EXPECT_DOUBLE_EQ(a.sum_of_products(b), -2.0);
    // Index 1 2 0: Z = A(2,1) B(1,0) + A(0,1) B(2,0) + A(0,2) B(2,1)
    //              = 3*4 + 10*0 + 20*2 = 52 (two reads above the diagonal).
    a.index[0] = 1;
    a.index[1] = 2;
    a.index[2] = 0;
    EXPECT_DOUBLE_EQ(a.computeZ(b), 52.0);
    // Centred cell by cell: (3 - 2)(4 - 2) + (10 - 2)(0 - 2) + (20 - 2)(2 - 2)
    // = -14. (Z - 3 * 2 * 2 = 40 only where the permuted cells hold the
    // same values as the lower triangle, as in a symmetric matrix.)
    EXPECT_DOUBLE_EQ(a.sum_of_products(b), -14.0);
    EXPECT_DOUBLE_EQ(a.z, 52.0);
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(RectMatTest, ZWithIdentityIndexMatchesAllPairs)
{
    // Brute force: with the identity index Z is the sum over all pairs
    // i > j of the products of the two matrices' cells.
    RectMat a(5, 5);
    RectMat b(5, 5);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            a(i, j) = 0.5 * i - j + 1.25;
            b(i, j) = i * i + 0.1 * j;
        }
    a.create_index();
    double expected = 0.0;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            if (i > j) expected += (0.5 * i - j + 1.25) * (i * i + 0.1 * j);
    EXPECT_NEAR(a.computeZ(b), expected, 1e-12);   // a few roundings of sums near 100
}

TEST_F(RectMatTest, RefusalsWriteTheirLine)
{
    struct Case {
        char const* what;
        int rows, cols, other_rows;
        bool with_index;
        int call;   // 0 compute_SSX, 1 computeZ, 2 sum_of_products
        std::string line;
    };
    std::vector<Case> cases = {
        {"SSX on 2 x 3", 2, 3, 2, true, 0, "RectMat::compute_SSX() : unable to proceed on non-square matrix"},
        {"Z on 2 x 3", 2, 3, 2, true, 1, "RectMat::Z(const RectMat& M) : unable to proceed on non-square matrix"},
        {"Z without index", 3, 3, 3, false, 1,
         "RectMat::Z(const RectMat& M) : index matrix not available, Z value cannot be computed"},
        {"products without index", 3, 3, 3, false, 2,
         "RectMat::Z(const RectMat& M) : index matrix not available, Z value cannot be computed"},
        {"products on 2 x 3", 2, 3, 2, true, 2,
         "RectMat::sum_of_products(const RectMat& M) : unable to proceed on non-square matrix"},
        {"products 3 x 3 with 4 x 4", 3, 3, 4, true, 2,
         "RectMat::sum_of_products(const RectMat& M) : unable to compute correlation between matrices of "
         "different size"},
    };
    for (auto const& c : cases) {
        RectMat m(c.rows, c.cols);
        RectMat other(c.other_rows, c.other_rows);
        if (c.with_index) m.create_index();
        m.mean = 5.0;
        m.ssx = 6.0;
        m.z = 7.0;
        std::size_t before = log_lines().size();
        double result = c.call == 0 ? m.compute_SSX() : c.call == 1 ? m.computeZ(other) : m.sum_of_products(other);
        EXPECT_EQ(result, 0.0) << c.what;
        EXPECT_EQ(m.mean, 5.0) << c.what;
        EXPECT_EQ(m.ssx, 6.0) << c.what;
        EXPECT_EQ(m.z, 7.0) << c.what;
        auto lines = log_lines();
        ASSERT_EQ(lines.size(), before + 1) << c.what;
        EXPECT_EQ(lines.back(), c.line) << c.what;
    }
}

TEST_F(RectMatTest, DisplayAndRelease)
{
    RectMat m(2, 2);
    fill(m, {{1.5, 2}, {-3, 0}});
    std::ostringstream out;
    EXPECT_EQ(m.display_matrix(out), 1);
    EXPECT_EQ(out.str(), "   1.5 2 \n   -3 0 \n");
    // A cell without a value reads N.A.
    m(0, 1) = std::numeric_limits<double>::quiet_NaN();
    std::ostringstream gap;
    m.display_matrix(gap);
    EXPECT_EQ(gap.str(), "   1.5 N.A. \n   -3 0 \n");
    EXPECT_EQ(m.de_allocate_matrix(), 1);
    EXPECT_EQ(m.row_count, 0);
    EXPECT_EQ(m.col_count, 0);
    EXPECT_TRUE(m.rows.empty());
    std::ostringstream empty;
    m.display_matrix(empty);
    EXPECT_EQ(empty.str(), "Matrix contains no data\n");
    EXPECT_EQ(m(0, 0), 0.0);   // reported as out of range
    EXPECT_EQ(log_lines().size(), 1u);
}

TEST_F(RectMatTest, NegativeSizeIsAMemoryFailure)
{
    EXPECT_THROW(RectMat m(-1, 3), ExceptionType);
    auto lines = log_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("#[MEMORY # "), std::string::npos);
    EXPECT_NE(lines[0].find("from function \"RectMat::allocate_matrix()\" : not enough memory"), std::string::npos);
}

}  // namespace
