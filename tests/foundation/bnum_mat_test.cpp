// The table of scaled Stirling numbers: its layout, the recurrence against
// exact Stirling numbers of the first kind, and refused sizes.
#include "foundation/bnum_mat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/log_dir_fixture.h"

namespace {

// A small unsigned big integer in base 10^9 limbs, least significant first:
// just what exact Stirling numbers and factorial ratios need.
class BigUnsigned {
public:
    explicit BigUnsigned(std::uint32_t value = 0)
    {
        if (value > 0) limbs_.push_back(value);
    }

    BigUnsigned& operator+=(BigUnsigned const& other)
    {
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < std::max(limbs_.size(), other.limbs_.size()) || carry; ++i) {
            if (i == limbs_.size()) limbs_.push_back(0);
            std::uint64_t sum = carry + limbs_[i] + (i < other.limbs_.size() ? other.limbs_[i] : 0);
            limbs_[i] = static_cast<std::uint32_t>(sum % base);
            carry = sum / base;
        }
        return *this;
    }

    BigUnsigned times(std::uint32_t factor) const
    {
        BigUnsigned product;
        std::uint64_t carry = 0;
        for (std::uint32_t limb : limbs_) {
            std::uint64_t p = static_cast<std::uint64_t>(limb) * factor + carry;
            product.limbs_.push_back(static_cast<std::uint32_t>(p % base));
            carry = p / base;
        }
        while (carry) {
            product.limbs_.push_back(static_cast<std::uint32_t>(carry % base));
            carry /= base;
        }
        while (!product.limbs_.empty() && product.limbs_.back() == 0) product.limbs_.pop_back();
        return product;
    }

    // The value, rounded once per limb in extended precision (below 1e-18
    // relative for the 18 limbs of numbers up to 100!).
    long double value() const
    {
        long double v = 0.0L;
        for (auto it = limbs_.rbegin(); it != limbs_.rend(); ++it) v = v * base + *it;
        return v;
    }

private:
    static constexpr std::uint64_t base = 1000000000;
    std::vector<std::uint32_t> limbs_;
};

// |S(n, k)| for 0 <= k <= n <= max_n, exactly, by
// |S(n + 1, k)| = n |S(n, k)| + |S(n, k - 1)|, |S(0, 0)| = 1.
std::vector<std::vector<BigUnsigned>> exact_stirling(int max_n)
{
    std::vector<std::vector<BigUnsigned>> s(max_n + 1, std::vector<BigUnsigned>(max_n + 1));
    s[0][0] = BigUnsigned(1);
    for (int n = 0; n < max_n; ++n)
        for (int k = 1; k <= n + 1; ++k) {
            BigUnsigned next = s[n][k].times(static_cast<std::uint32_t>(n));
            next += s[n][k - 1];
            s[n + 1][k] = next;
        }
    return s;
}

using BnumMatTest = tavi_test::LogDirTest;

TEST_F(BnumMatTest, RowsHoldAtMostColumnCountCells)
{
    // b(1,1) = 1; b(2,1) = 1/2, b(2,2) = 1; b(3,1) = 1/3, b(3,2) = 3 * 2!/3! = 1;
    // b(4,1) = 1/4, b(4,2) = 11 * 2!/4! = 11/12.
    BnumMat m;
    ASSERT_EQ(m.re_allocate_matrix(4, 2), 1);
    EXPECT_EQ(m.row_count, 4);
    EXPECT_EQ(m.col_count, 2);
    ASSERT_EQ(m.rows.size(), 4u);
    std::vector<std::vector<double>> expected = {{1.0}, {0.5, 1.0}, {1.0 / 3, 1.0}, {0.25, 11.0 / 12}};
    for (int i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < expected[i].size(); ++j)
            EXPECT_DOUBLE_EQ(m.rows[i][j], expected[i][j]) << i << "," << j;
}

TEST_F(BnumMatTest, PublishedValue)
{
    // |S(5,3)| = 35, so b(5,3) = 35 * 3! / 5! = 210 / 120 = 1.75.
    BnumMat m;
    ASSERT_EQ(m.re_allocate_matrix(5, 5), 1);
    EXPECT_DOUBLE_EQ(m.rows[4][2], 1.75);
}

TEST_F(BnumMatTest, AgreesWithExactStirlingNumbers)
{
    constexpr int max_n = 100;
    auto s = exact_stirling(max_n);
    BnumMat m;
    ASSERT_EQ(m.re_allocate_matrix(max_n, max_n), 1);
    for (int n = 1; n <= max_n; ++n) {
        // k! / n! = 1 / ((k + 1) (k + 2) ... n), built down from k = n.
        BigUnsigned falling(1);
        for (int k = n; k >= 1; --k) {
            long double expected = s[n][k].value() / falling.value();
            // The recurrence averages positive terms: its error grows about
            // one rounding per row, far below 1e-12 at 100 rows.
            EXPECT_NEAR(m.rows[n - 1][k - 1] / expected, 1.0L, 1e-12) << "b(" << n << ", " << k << ")";
            falling = falling.times(static_cast<std::uint32_t>(k));
        }
    }
}

TEST_F(BnumMatTest, RefusedAndEmptySizes)
{
    struct Case {
        int rows, cols, result;
    };
    std::vector<Case> cases = {
        {5001, 10, 0}, {10, 1001, 0}, {-1, 5, 0}, {5, -1, 0}, {0, 0, 1}, {5000, 0, 1},
    };
    for (auto const& c : cases) {
        BnumMat m;
        ASSERT_EQ(m.re_allocate_matrix(3, 3), 1);
        EXPECT_EQ(m.re_allocate_matrix(c.rows, c.cols), c.result) << c.rows << " x " << c.cols;
        if (c.result == 0) {
            EXPECT_TRUE(m.rows.empty());
            EXPECT_EQ(m.row_count, 0);
            EXPECT_EQ(m.col_count, 0);
        } else {
            EXPECT_EQ(m.rows.size(), static_cast<std::size_t>(c.rows));
        }
    }
    // Each of the four refusals is reported once.
    auto lines = log_lines();
    ASSERT_EQ(lines.size(), 4u);
    for (auto const& line : lines)
        EXPECT_NE(line.find("#[WARNING # "), std::string::npos) << line;
    EXPECT_NE(lines[0].find("\"BnumMat::re_allocate_matrix()\" : too many alleles, or too large sample "),
              std::string::npos);
}

TEST_F(BnumMatTest, LargestTable)
{
    // b(n, 1) = 1 / n and b(n, n) = 1 exactly as the recurrence starts;
    // b(n, n - 1) = C(n, 2) (n - 1)! / n! = (n - 1) / 2. Cells that overflow
    // (from row 1542 on) become infinite, never negative or not a number.
    BnumMat m;
    ASSERT_EQ(m.re_allocate_matrix(5000, 1000), 1);
    EXPECT_EQ(m.rows[4999][0], 1.0 / 5000);
    EXPECT_EQ(m.rows[999][999], 1.0);
    EXPECT_NEAR(m.rows[999][998], 499.5, 499.5 * 1e-12);
    EXPECT_TRUE(std::isfinite(m.rows[1540][900]));
    int bad = 0;
    for (int i = 0; i < 5000; ++i)
        for (int j = 0; j < std::min(i + 1, 1000); ++j)
            if (std::isnan(m.rows[i][j]) || m.rows[i][j] <= 0.0) ++bad;
    EXPECT_EQ(bad, 0);
}

}  // namespace
