// The lists that a note names in one line: a few items one by one, beyond
// that the first of them and a count of the others, never a count of one.
#include "report/note_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> numbers(int n)
{
    std::vector<std::string> items;
    for (int k = 1; k <= n; ++k) items.push_back(std::to_string(k));
    return items;
}

TEST(CappedList, NamesAtMostSoManyAndCountsTheOthers)
{
    // Past the limit, one of the places goes to the count, so most_named - 1 items are named: 128
    // items at 9 give 8 names and 128 - 8 = 120 others. The smallest count is thus 2, as 10 items
    // at 9 show.
    struct row {
        int items;
        std::size_t most_named;
        char const* text;
    } const rows[] = {
        {0, 9, ""},
        {1, 9, "1"},
        {3, 9, "1, 2, 3"},
        {9, 9, "1, 2, 3, 4, 5, 6, 7, 8, 9"},
        {10, 9, "1, 2, 3, 4, 5, 6, 7, 8, and 2 more loci"},
        {128, 9, "1, 2, 3, 4, 5, 6, 7, 8, and 120 more loci"},
        {2, 2, "1, 2"},
        {3, 2, "1, and 2 more loci"},
    };
    for (row const& r : rows)
        EXPECT_EQ(capped_list(numbers(r.items), r.most_named, "loci"), r.text) << r.items << " of " << r.most_named;
}

TEST(PairsOfSamples, OnePairOrSeveralCappedAtTen)
{
    // Gives n items, the first being "2 and 1"; k stops at n + 1, so pairs(10) ends with "11 and
    // 1".
    auto pairs = [](int n) {
        std::vector<std::string> items;
        for (int k = 2; k < n + 2; ++k) items.push_back(std::to_string(k) + " and 1");
        return items;
    };
    EXPECT_EQ(pairs_of_samples({}), "");
    EXPECT_EQ(pairs_of_samples(pairs(1)), "samples 2 and 1");
    EXPECT_EQ(pairs_of_samples(pairs(2)), "the pairs of samples 2 and 1, 3 and 1");
    EXPECT_EQ(pairs_of_samples(pairs(10)),
              "the pairs of samples 2 and 1, 3 and 1, 4 and 1, 5 and 1, 6 and 1, 7 and 1, 8 and 1, 9 and 1, "
              "10 and 1, 11 and 1");
    // Eleven is one past the limit of ten, so nine pairs are named and 11 - 9 = 2 are counted, by
    // the same rule as for the loci above.
    EXPECT_EQ(pairs_of_samples(pairs(11)),
              "the pairs of samples 2 and 1, 3 and 1, 4 and 1, 5 and 1, 6 and 1, 7 and 1, 8 and 1, 9 and 1, "
              "10 and 1, and 2 more pairs");
}

}  // namespace
