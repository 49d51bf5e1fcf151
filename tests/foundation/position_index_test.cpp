// Tests of the index of first positions kept beside a list: lookups in
// short (walked) and long (hashed) lists agree with a walk of the list,
// whatever the repeats, appends, shrinking and clearing in between, and
// verify() tells a table that no longer agrees with its list.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "foundation/position_index.h"

namespace {

using Index = foundation::PositionIndex<std::string, foundation::TextHash>;

// The first position of key in keys by a walk, -1 when absent.
long walked(std::vector<std::string> const& keys, std::string_view key)
{
    for (std::size_t k = 0; k < keys.size(); ++k)
        if (keys[k] == key) return static_cast<long>(k);
    return -1;
}

// Looks every key of keys, and one absent key, up in index over keys.
template <class AnyIndex>
void expect_agrees(AnyIndex& index, std::vector<std::string> const& keys)
{
    auto const key_at = [&keys](long k) { return std::string_view(keys[static_cast<std::size_t>(k)]); };
    long const n = static_cast<long>(keys.size());
    for (std::string const& key : keys)
        EXPECT_EQ(index.find(std::string_view(key), n, key_at), walked(keys, key)) << key;
    EXPECT_EQ(index.find(std::string_view("absent"), n, key_at), -1);
    EXPECT_TRUE(index.verify(n, key_at));
}

// n keys "k0", "k1", ... of which every third repeats an earlier one.
std::vector<std::string> keys_with_repeats(long n)
{
    std::vector<std::string> keys;
    for (long k = 0; k < n; ++k) keys.push_back("k" + std::to_string(k % 3 == 2 ? k / 2 : k));
    return keys;
}

class PositionIndexLengths : public ::testing::TestWithParam<long> {};

// Around the length where the walk gives way to the table.
TEST_P(PositionIndexLengths, FirstPositionsAsAWalkFindsThem)
{
    std::vector<std::string> keys = keys_with_repeats(GetParam());
    Index index;
    foundation::TextPositionIndex hashes;
    expect_agrees(index, keys);
    expect_agrees(hashes, keys);
    // Appended keys are taken in at the next lookup, and a repeat of an
    // early key keeps the early position.
    keys.push_back("appended");
    keys.push_back(keys.empty() ? "k0" : keys.front());
    expect_agrees(index, keys);
    expect_agrees(hashes, keys);
}

INSTANTIATE_TEST_SUITE_P(Table, PositionIndexLengths,
                         ::testing::Values(0L, 1L, Index::scan_limit - 1, Index::scan_limit,
                                           Index::scan_limit + 1, 1000L));

// Allele names of a walked list: one- and two-character names that share
// a first or a last character, and the empty name.
TEST(PositionIndex, ShortNamesAreToldApartByEveryCharacter)
{
    std::vector<std::string> const keys = {"1", "2", "12", "13", "21", "", "11", "2"};
    Index index;
    expect_agrees(index, keys);
    auto const key_at = [&keys](long k) { return std::string_view(keys[static_cast<std::size_t>(k)]); };
    for (std::string_view absent : {"3", "31", "123", "1 ", "x"})
        EXPECT_EQ(index.find(absent, static_cast<long>(keys.size()), key_at), -1) << absent;
}

TEST(PositionIndex, AShorterListIsTakenInAnew)
{
    std::vector<std::string> keys = keys_with_repeats(100);
    Index index;
    expect_agrees(index, keys);
    keys.resize(40);
    expect_agrees(index, keys);
    auto const key_at = [&keys](long k) { return std::string_view(keys[static_cast<std::size_t>(k)]); };
    EXPECT_EQ(index.find(std::string_view("k90"), 40, key_at), -1);
}

TEST(PositionIndex, AReplacedKeyNeedsClearAndVerifyTellsIt)
{
    std::vector<std::string> keys = keys_with_repeats(100);
    auto const key_at = [&keys](long k) { return std::string_view(keys[static_cast<std::size_t>(k)]); };
    Index index;
    expect_agrees(index, keys);
    keys[50] = "replaced";
    EXPECT_FALSE(index.verify(100, key_at));
    index.clear();
    expect_agrees(index, keys);
}

// The index of long texts keeps hashes: a text changed within the list is
// seen when a lookup meets its stale hash, and the table is made again.
TEST(TextPositionIndex, AChangedTextIsFoundWithoutClear)
{
    std::vector<std::string> keys = keys_with_repeats(100);
    // "k49" stands at 49 and again at 98 (the repeat of 98 / 2).
    auto const key_at = [&keys](long k) { return std::string_view(keys[static_cast<std::size_t>(k)]); };
    long const n = static_cast<long>(keys.size());
    foundation::TextPositionIndex index;
    expect_agrees(index, keys);
    ASSERT_EQ(keys[49], "k49");
    keys[49] = "replaced";
    EXPECT_EQ(index.find(std::string_view("k49"), n, key_at), 98);   // the later copy
    EXPECT_EQ(index.find(std::string_view("replaced"), n, key_at), 49);
    expect_agrees(index, keys);
}

TEST(PositionIndex, PointerKeys)
{
    int objects[40] = {};
    std::vector<int const*> list;
    for (int k = 0; k < 40; ++k) list.push_back(&objects[k % 30]);   // the last ten repeat
    foundation::PositionIndex<int const*> index;
    auto const key_at = [&list](long k) { return list[static_cast<std::size_t>(k)]; };
    for (int k = 0; k < 30; ++k) EXPECT_EQ(index.find(&objects[k], 40, key_at), k);
    int other = 0;
    EXPECT_EQ(index.find(&other, 40, key_at), -1);
    EXPECT_TRUE(index.verify(40, key_at));
}

}  // namespace
