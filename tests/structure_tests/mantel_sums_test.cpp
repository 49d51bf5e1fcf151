// The sums of products of a Mantel test's deviations: 3 x 3 cases worked
// out by hand (the identity and a permutation that reads Y above its
// diagonal, simple and partial test, no pair at all), and a brute-force sum
// over all pairs of larger matrices under many permutations.
#include "structure_tests/mantel_sums.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <random>
#include <vector>

namespace {

using Cells = std::vector<std::vector<double>>;

std::unique_ptr<RectMat> matrix(Cells const& cells)
{
    int const n = static_cast<int>(cells.size());
    auto m = std::make_unique<RectMat>(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) (*m)(i, j) = cells[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    m->compute_SSX();
    return m;
}

// Y: lower cells 1, 2, 3 (mean 2) and upper cells 10, 20, 30, not
// symmetric, so that a permuted read above the diagonal shows. X1: lower
// cells (1,0) = 4, (2,0) = 0, (2,1) = 2 (mean 2, deviations 2, -2, 0). X2:
// lower cells 1, 3, 5 (mean 3, deviations -2, 0, 2).
Cells const y3 = {{0, 10, 20}, {1, 0, 30}, {2, 3, 0}};
Cells const x1_3 = {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}};
Cells const x2_3 = {{0, 0, 0}, {1, 0, 0}, {3, 5, 0}};

TEST(MantelSums, HandWorkedCases)
{
    struct Case {
        char const* what;
        std::vector<int> index;
        bool partial;
        double y1, y2;
    };
    // Identity: Y's deviations -1, 0, 1: SP(Y,X1) = -2 + 0 + 0 = -2;
    // SP(Y,X2) = 2 + 0 + 2 = 4.
    // Index 1 2 0: the pairs read Y(2,1) = 3, Y(0,1) = 10, Y(0,2) = 20,
    // deviations 1, 8, 18: SP(Y,X1) = 2 - 16 + 0 = -14; SP(Y,X2) = -2 + 0 +
    // 36 = 34.
    Case const cases[] = {
        {"simple, identity", {0, 1, 2}, false, -2, 0},
        {"simple, 1 2 0", {1, 2, 0}, false, -14, 0},
        {"partial, identity", {0, 1, 2}, true, -2, 4},
        {"partial, 1 2 0", {1, 2, 0}, true, -14, 34},
    };
    auto const y = matrix(y3), x1 = matrix(x1_3), x2 = matrix(x2_3);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        MantelSums const sums(*y, *x1, c.partial ? x2.get() : nullptr);
        MantelSums::Products const p = sums.permuted(c.index.data());
        EXPECT_EQ(p.y1, c.y1);
        EXPECT_EQ(p.y2, c.y2);
        // SP(X1,X2) = 2 (-2) + (-2) 0 + 0 (2) = -4.
        EXPECT_EQ(sums.fixed_product(), c.partial ? -4.0 : 0.0);
    }
}

// Matrices of 0 or 1 row have no pair: every sum is 0.
TEST(MantelSums, NoPairNoProduct)
{
    for (int n : {0, 1}) {
        SCOPED_TRACE(n);
        RectMat y(n, n), x1(n, n), x2(n, n);
        for (RectMat* m : {&y, &x1, &x2}) m->compute_SSX();
        int const index[1] = {0};
        MantelSums const sums(y, x1, &x2);
        EXPECT_EQ(sums.permuted(index).y1, 0.0);
        EXPECT_EQ(sums.permuted(index).y2, 0.0);
        EXPECT_EQ(sums.fixed_product(), 0.0);
    }
}

// Brute force: the sums over all pairs i > j, taken here one pair at a time
// from the cells and the means, for sizes that leave every remainder of the
// pass's blocks of four, under 20 random permutations each.
TEST(MantelSums, AllPairsUnderRandomPermutations)
{
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> u(-5.0, 5.0);
    for (int n : {2, 5, 6, 7, 8, 13}) {
        SCOPED_TRACE(n);
        Cells yc(n, std::vector<double>(n, 0.0)), c1 = yc, c2 = yc;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                yc[i][j] = u(gen);
                if (i > j) {
                    c1[i][j] = u(gen) + 100;
                    c2[i][j] = u(gen) * u(gen);
                }
            }
        auto const y = matrix(yc), x1 = matrix(c1), x2 = matrix(c2);
        MantelSums const sums(*y, *x1, x2.get());
        std::vector<int> index(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) index[static_cast<std::size_t>(k)] = k;
        for (int round = 0; round < 20; ++round) {
            std::shuffle(index.begin(), index.end(), gen);
            double e1 = 0, e2 = 0, e12 = 0;
            for (int i = 1; i < n; ++i)
                for (int j = 0; j < i; ++j) {
                    double const d = yc[index[i]][index[j]] - y->mean;
                    e1 += d * (c1[i][j] - x1->mean);
                    e2 += d * (c2[i][j] - x2->mean);
                    e12 += (c1[i][j] - x1->mean) * (c2[i][j] - x2->mean);
                }
            MantelSums::Products const p = sums.permuted(index.data());
            // Tolerance: the roundings of at most 78 products of size 100.
            EXPECT_NEAR(p.y1, e1, 1e-10);
            EXPECT_NEAR(p.y2, e2, 1e-10);
            EXPECT_NEAR(sums.fixed_product(), e12, 1e-10);
        }
    }
}

}  // namespace
