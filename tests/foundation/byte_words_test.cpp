// The bytes found to differ between two words: none, one at either end,
// all of them, and bytes that differ in their highest or lowest bit only.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/byte_words.h"

namespace {

TEST(ByteWords, DifferentBytesOfTwoWords)
{
    struct Case {
        std::string a;
        std::string b;
        std::vector<int> differing;   // read off the two texts by eye
    };
    std::vector<Case> const cases = {
        {"ACGTACGT", "ACGTACGT", {}},
        {"ACGTACGA", "ACGTACGT", {7}},
        {"TCGTACGT", "ACGTACGT", {0}},
        {"AAAAAAAA", "CCCCCCCC", {0, 1, 2, 3, 4, 5, 6, 7}},
        {std::string("\x80" "AAAAAAA", 8), std::string("\x00" "AAAAAAA", 8), {0}},
        {"AAABAAAA", "AAACAAAA", {3}},   // 'B' and 'C' differ in the lowest bits only
        {"-?NAAAAA", "AAAAAAAA", {0, 1, 2}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.a);
        std::vector<int> found;
        foundation::for_each_different_byte(c.a.data(), c.b.data(), [&](int i) { found.push_back(i); });
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.differing);
    }
}

}  // namespace
