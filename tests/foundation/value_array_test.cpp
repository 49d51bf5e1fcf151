#include "foundation/value_array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/my_string.h"

namespace {

// A sort key with a tag that tells equal keys apart.
struct Tagged {
    int key = 0;
    char tag = ' ';
    bool operator<(Tagged const& other) const { return key < other.key; }
};

// A record sorted by decreasing occurrence count, as the sampler's
// individuals are.
struct Individual {
    int count = 0;
    char tag = ' ';
};

}  // namespace

template <>
struct sort_order<Individual> {
    static bool before(Individual const& a, Individual const& b) { return a.count > b.count; }
};

namespace {

// Opens the log in a fresh temporary directory so that reports can be read
// back; removes the directory afterwards.
class LogCapture {
public:
    LogCapture()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "value_array_XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        E.init_log_file(my_string((dir_ / "log.txt").c_str()), false);
    }
    ~LogCapture()
    {
        E.CloseLog_file();
        std::filesystem::remove_all(dir_);
    }
    std::string text() const
    {
        std::ifstream in(dir_ / "log.txt");
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }

private:
    std::filesystem::path dir_;
};

std::vector<double> in_use(MY_TArrayAsVector<double> const& a)
{
    return std::vector<double>(a.items(), a.items() + a.count());
}

TEST(ValueArray, ConstructionSetsCapacityToUpperPlusOne)
{
    MY_TArrayAsVector<double> by_default;
    EXPECT_EQ(by_default.capacity(), 11);
    EXPECT_EQ(by_default.initial_capacity(), 11);
    EXPECT_EQ(by_default.delta(), 10);
    EXPECT_EQ(by_default.count(), 0);

    MY_TArrayAsVector<my_string> messages(211, 10);
    EXPECT_EQ(messages.capacity(), 212);
    EXPECT_EQ(messages.initial_capacity(), 212);
    EXPECT_EQ(messages.count(), 0);
}

struct GrowthCase {
    long upper;
    long delta;
    int adds;
    long capacity;
};

void PrintTo(GrowthCase const& c, std::ostream* os)
{
    *os << "upper" << c.upper << "_delta" << c.delta << "_adds" << c.adds;
}

class ValueArrayGrowth : public testing::TestWithParam<GrowthCase> {};

TEST_P(ValueArrayGrowth, GrowsByDeltaOnlyWhenFull)
{
    GrowthCase const c = GetParam();
    MY_TArrayAsVector<double> a(c.upper, c.delta);
    std::vector<double> expected;
    for (int k = 0; k < c.adds; ++k) {
        EXPECT_EQ(a.Add(k + 0.5), k + 1);
        expected.push_back(k + 0.5);
    }
    EXPECT_EQ(a.capacity(), c.capacity);
    EXPECT_EQ(a.initial_capacity(), c.upper + 1);
    EXPECT_EQ(in_use(a), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ValueArrayGrowth,
                         testing::Values(GrowthCase{10, 10, 11, 11},   // full, not grown
                                         GrowthCase{10, 10, 12, 21},   // 12th Add grows
                                         GrowthCase{10, 10, 22, 31},
                                         GrowthCase{0, 1, 1, 1},
                                         GrowthCase{0, 1, 2, 2},       // grows on every Add
                                         GrowthCase{0, 1, 5, 6},       // 4 full: grows by half, 2
                                         GrowthCase{0, 0, 3, 3}));     // a step of 0 still grows

TEST(ValueArray, AddOfOwnElementSurvivesGrowth)
{
    MY_TArrayAsVector<my_string> a(0, 1);
    a.Add(my_string("abc"));
    a.Add(a[0]);   // the block is full: a[0] lives in the block being replaced
    ASSERT_EQ(a.count(), 2);
    EXPECT_STREQ(a[0].text(), "abc");
    EXPECT_STREQ(a[1].text(), "abc");
}

TEST(ValueArray, StringsSurviveRepeatedGrowth)
{
    MY_TArrayAsVector<my_string> a(2, 3);
    for (int k = 0; k < 25; ++k) a.Add(my_string(std::to_string(k).c_str()));
    EXPECT_EQ(a.capacity(), 28);   // 3, 6, 9 by the step, then 13, 19, 28 by half the count
    for (int k = 0; k < 25; ++k) EXPECT_STREQ(a[k].text(), std::to_string(k).c_str());
}

TEST(ValueArray, ReallocateEmptiesWithNewSize)
{
    MY_TArrayAsVector<double> a(10, 10);
    for (int k = 0; k < 20; ++k) a.Add(k + 1.0);
    a.Reallocate(5);
    EXPECT_EQ(a.count(), 0);
    EXPECT_EQ(a.capacity(), 5);
    EXPECT_EQ(a.initial_capacity(), 11);
    EXPECT_EQ(a.delta(), 10);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(a[k], 0.0);

    // A caller fills the prepared block and sets the count itself.
    for (int k = 0; k < 5; ++k) a[k] = k * 2.0;
    a.set_count(5);
    EXPECT_EQ(in_use(a), (std::vector<double>{0, 2, 4, 6, 8}));
}

TEST(ValueArray, SetCountOutsideCapacityIsReported)
{
    LogCapture log;
    MY_TArrayAsVector<double> a(2, 1);
    a.set_count(3);
    a.set_count(4);
    a.set_count(-1);
    EXPECT_EQ(a.count(), 3);
    std::string const text = log.text();
    std::string const report = "from function \"MY_TArrayAsVector::set_count()\" : array out of bounds";
    auto const first = text.find(report);
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find(report, first + 1), std::string::npos) << text;
}

TEST(ValueArray, ResizeKeepsElements)
{
    MY_TArrayAsVector<double> a(2, 1);
    for (double v : {1.0, 2.0, 3.0}) a.Add(v);

    EXPECT_EQ(a.Resize(5), 5);
    EXPECT_EQ(a.capacity(), 5);
    EXPECT_EQ(in_use(a), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(a[3], 0.0);

    // Shrinking below the count cuts the count, keeping count <= capacity.
    EXPECT_EQ(a.Resize(2), 2);
    EXPECT_EQ(a.capacity(), 2);
    EXPECT_EQ(in_use(a), (std::vector<double>{1, 2}));

    // A block that cannot be made leaves everything as it was.
    EXPECT_EQ(a.Resize(LONG_MAX), 0);
    EXPECT_EQ(a.capacity(), 2);
    EXPECT_EQ(in_use(a), (std::vector<double>{1, 2}));
}

TEST(ValueArray, AssignmentCopiesDeeply)
{
    MY_TArrayAsVector<double> source(10, 10);
    for (int k = 0; k < 12; ++k) source.Add(k * 1.5);
    ASSERT_EQ(source.Resize(31), 31);

    MY_TArrayAsVector<double> target(4, 3);
    target.Add(-1.0);
    target = source;
    EXPECT_EQ(target.capacity(), 31);
    EXPECT_EQ(target.count(), 12);
    EXPECT_EQ(target.delta(), 10);
    EXPECT_EQ(target.initial_capacity(), 5);   // the target's own
    EXPECT_EQ(in_use(target), in_use(source));

    source[0] = 99.0;
    EXPECT_EQ(target[0], 0.0);

    MY_TArrayAsVector<double> copy(target);
    EXPECT_EQ(copy.capacity(), 31);
    EXPECT_EQ(copy.initial_capacity(), 5);
    EXPECT_EQ(in_use(copy), in_use(target));

    MY_TArrayAsVector<double>& same = target;
    target = same;
    EXPECT_EQ(target.capacity(), 31);
    EXPECT_EQ(in_use(target), in_use(copy));
}

TEST(ValueArray, HeapsortOfFewerThanTwoTouchesNothing)
{
    double base[3] = {9.0, 5.0, 1.0};
    MY_TArrayAsVector<double>::heapsort(1, base);
    MY_TArrayAsVector<double>::heapsort(0, base);
    EXPECT_EQ(base[0], 9.0);
    EXPECT_EQ(base[1], 5.0);
    EXPECT_EQ(base[2], 1.0);
}

// Equal keys end in the arrangement of the fixed heap-sort steps. Hand trace
// of base[1..5] = 2a 1b 2c 1d 2e (n 5, l 3, ir 5), "later" = greater key:
//   l 2: moving 1b; j 4 -> 5 (2e > 1d); 2e > 1b: [2] = 2e; [5] = 1b
//        -> 2a 2e 2c 1d 1b
//   l 1: moving 2a; j 2 (2c not > 2e); 2e not > 2a: [1] = 2a (unchanged)
//   ir 5: moving 1b, [5] = 2a, ir 4; j 2 (2c not > 2e); 2e > 1b: [1] = 2e;
//        j 4 (= ir); 1d not > 1b: [2] = 1b  -> 2e 1b 2c 1d 2a
//   ir 4: moving 1d, [4] = 2e, ir 3; j 2 -> 3 (2c > 1b); 2c > 1d: [1] = 2c;
//        [3] = 1d  -> 2c 1b 1d 2e 2a
//   ir 3: moving 1d, [3] = 2c, ir 2; j 2; 1b not > 1d: [1] = 1d
//        -> 1d 1b 2c 2e 2a
//   ir 2: moving 1b, [2] = 1d, ir 1: [1] = 1b  -> 1b 1d 2c 2e 2a
TEST(ValueArray, HeapsortArrangesEqualKeysByItsFixedSteps)
{
    Tagged base[6] = {{99, 'z'}, {2, 'a'}, {1, 'b'}, {2, 'c'}, {1, 'd'}, {2, 'e'}};
    MY_TArrayAsVector<Tagged>::heapsort(5, base);
    std::string tags;
    for (Tagged const& t : base) tags += t.tag;
    EXPECT_EQ(tags, "zbdcea");
    EXPECT_EQ(base[0].key, 99);
}

TEST(ValueArray, SortsAgreeWithStdSortOnRandomArrays)
{
    std::mt19937 gen(12345);
    for (int trial = 0; trial < 300; ++trial) {
        int const n = std::uniform_int_distribution<int>(0, 40)(gen);
        std::uniform_int_distribution<int> key(0, 6);   // many equal keys
        std::vector<double> values(n);
        for (double& v : values) v = key(gen);
        std::vector<double> expected = values;
        std::sort(expected.begin(), expected.end());

        std::vector<double> base{-1.0};
        base.insert(base.end(), values.begin(), values.end());
        MY_TArrayAsVector<double>::heapsort(n, base.data());
        EXPECT_EQ(base[0], -1.0);
        EXPECT_EQ(std::vector<double>(base.begin() + 1, base.end()), expected);

        MY_TArrayAsVector<double> a(0, 8);
        for (double v : values) a.Add(v);
        a.quickSortArray();
        EXPECT_EQ(in_use(a), expected);
    }
}

TEST(ValueArray, QuickSortArray)
{
    MY_TArrayAsVector<double> a;
    for (double v : {3.0, 1.0, 2.0, 1.0}) a.Add(v);
    a.quickSortArray();
    EXPECT_EQ(in_use(a), (std::vector<double>{1, 1, 2, 3}));

    MY_TArrayAsVector<double> empty;
    empty.quickSortArray();
    EXPECT_EQ(empty.count(), 0);

    MY_TArrayAsVector<double> one;
    one.Add(4.0);
    one.quickSortArray();
    EXPECT_EQ(in_use(one), std::vector<double>{4.0});
}

// Counts 2a 5b 5c 1d: the first count-5 element (5b) is swapped to index 0,
// giving 5b 2a 5c 1d; the heap sort of indices 1..3 (2a 5c 1d, "later" =
// smaller count) then runs: l 1: moving 2a, j 3 (1d later than 5c), 1d later
// than 2a: [1] = 1d, [3] = 2a -> 1d 5c 2a; ir 3: moving 2a, [3] = 1d, ir 2,
// 5c not later than 2a: [1] = 2a -> 2a 5c 1d; ir 2: moving 5c, [2] = 2a,
// [1] = 5c -> 5c 2a 1d. Result 5b 5c 2a 1d.
TEST(ValueArray, QuickSortArrayByDecreasingCount)
{
    MY_TArrayAsVector<Individual> a;
    for (Individual i : {Individual{2, 'a'}, Individual{5, 'b'}, Individual{5, 'c'}, Individual{1, 'd'}})
        a.Add(i);
    a.quickSortArray();
    std::string tags;
    for (long k = 0; k < a.count(); ++k) tags += a[k].tag;
    EXPECT_EQ(tags, "bcad");
}

class ValueArrayDeathTest : public testing::Test {
protected:
    ValueArrayDeathTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ValueArrayDeathTest, RunningOutOfMemoryEndsTheProcessWithAFailure)
{
    auto const failed = testing::ExitedWithCode(EXIT_FAILURE);
    char const* const message = "tavicore: out of memory";
    EXPECT_EXIT(MY_TArrayAsVector<double>(LONG_MAX - 1, 10), failed, message);
    EXPECT_EXIT(MY_TArrayAsVector<double>(-5, 10), failed, message);
    EXPECT_EXIT(
        {
            MY_TArrayAsVector<double> a(0, LONG_MAX - 1);
            a.Add(1.0);
            a.Add(2.0);   // growth to LONG_MAX elements
        },
        failed, message);
    EXPECT_EXIT(
        {
            MY_TArrayAsVector<double> a;
            a.Reallocate(-1);
        },
        failed, message);
}

}  // namespace

// Filling a block one element at a time copies it a logarithmic number of
// times: a fixed step of 100 once made a million appends copy the block ten
// thousand times (quadratic time for the gene copies of a large genotype).
TEST(ValueArray, GrowthIsGeometricOnceTheBlockIsLarge)
{
    MY_TArrayAsVector<int> a(0, 100);
    int growths = 0;
    for (int k = 0; k < 1000000; ++k) {
        long const before = a.capacity();
        a.Add(k);
        if (a.capacity() != before) ++growths;
    }
    EXPECT_LT(growths, 40);   // 2 steps of 100, then about log(5000) / log(1.5) = 21 halvings
    EXPECT_EQ(a[999999], 999999);
}
