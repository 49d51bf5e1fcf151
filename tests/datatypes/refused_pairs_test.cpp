// The pairs a distance matrix refuses, as the tiled walk of the matrix
// meets them: every refusal counted, and the first named_refusals named in
// row order (each row's columns increasing) whatever the tile size. The
// expected pairs are the refused ones sorted, taken by another route than
// the bands of rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "datatypes/distance_refusals.h"
#include "datatypes/refused_pairs.h"

using datatypes::RefusedPairs;

namespace {

using Pairs = std::vector<std::pair<int, int>>;

// The walk of the matrix kernel over the pairs (i, j), j < i, of n rows in
// tiles of `tile` rows by `tile` columns.
RefusedPairs walk(int n, int tile, std::set<std::pair<int, int>> const& refused)
{
    RefusedPairs pairs;
    for (int row0 = 0; row0 < n; row0 += tile) {
        int const row1 = std::min(n, row0 + tile);
        pairs.begin_rows(row0, row1);
        for (int col0 = 0; col0 < row1; col0 += tile)
            for (int i = row0; i < row1; ++i)
                for (int j = col0; j < std::min(col0 + tile, i); ++j)
                    if (refused.count({i, j})) pairs.refuse(i, j);
        pairs.end_rows();
    }
    return pairs;
}

}  // namespace

TEST(RefusedPairs, NamedInRowOrderWhateverTheTiles)
{
    // With tiles of 3, rows 3 to 5 are one band: (5, 1) is met in its
    // first column tile, (4, 3) in the second; (4, 3) must still come first.
    std::set<std::pair<int, int>> const refused{{3, 2}, {4, 3}, {5, 1}, {7, 0}, {7, 6}, {1, 0}};
    Pairs const expected(refused.begin(), refused.end());
    for (int tile : {1, 2, 3, 4, 64}) {
        RefusedPairs const pairs = walk(8, tile, refused);
        EXPECT_EQ(pairs.count(), 6) << "tile " << tile;
        EXPECT_EQ(Pairs(pairs.named().begin(), pairs.named().end()), expected) << "tile " << tile;
    }
}

TEST(RefusedPairs, NamesTheFirstOnesAndCountsEvery)
{
    // Every pair of 12 rows refused: 66 pairs, the first 30 in row order
    // named (rows 1 to 7 hold 1 + 2 + ... + 7 = 28, then (8, 0), (8, 1)).
    int const n = 12;
    std::set<std::pair<int, int>> refused;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j) refused.insert({i, j});
    Pairs const first(refused.begin(), std::next(refused.begin(), datatypes::named_refusals));
    for (int tile : {1, 5, 64}) {
        RefusedPairs const pairs = walk(n, tile, refused);
        EXPECT_EQ(pairs.count(), 66) << "tile " << tile;
        EXPECT_EQ(Pairs(pairs.named().begin(), pairs.named().end()), first) << "tile " << tile;
        EXPECT_EQ(pairs.named().back(), (std::pair{8, 1})) << "tile " << tile;
    }
}

TEST(RefusedPairs, NoneRefused)
{
    RefusedPairs const pairs = walk(5, 2, {});
    EXPECT_EQ(pairs.count(), 0);
    EXPECT_TRUE(pairs.named().empty());
}
