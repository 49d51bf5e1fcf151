/*
 * Exercises the pointer arrays MY_TIArrayAsVector and MY_TISArrayAsVector: growth, ownership,
 * removal, lookup, ordering and failure. The fixture's tests store Tracked elements that bump a
 * counter in the fixture when destroyed, so a leak shows as 0 and a double deletion as 2. Arrays
 * that own their elements are therefore often closed in an inner block, and the counters are read
 * once the destructor has run. Tests of refused operations also hold a LogCapture, which points
 * the global reporter E at a temporary file and reads the messages back. Two sort_order
 * specialisations give the sorted array and heapsort their ordering.
 */
#include "foundation/pointer_array.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/my_string.h"

namespace {

// An element that counts its deletions, one counter per id.
struct Tracked {
    // The id doubles as the index into the counters, so it must lie below their size, and the
    // vector must outlive the element.
    Tracked(int id_, std::vector<int>& deletions_) : id(id_), deletions(&deletions_) {}
    ~Tracked() { ++(*deletions)[id]; }
    bool operator==(Tracked const& other) const { return id == other.id; }
    bool operator<(Tracked const& other) const { return id < other.id; }
    int id;
    std::vector<int>* deletions;
};

// A haplotype-frequency record: its first field is the frequency, and the
// records are kept by decreasing frequency.
struct HaplFreq {
    double frequency;
    char tag;
};

// A working haplotype: one allele name per locus, kept in ascending order
// of the names compared locus by locus, by byte order.
struct Haplotype {
    std::vector<std::string> alleles;
};

}  // namespace

// Stands outside the unnamed namespace because a template can be specialised only in a namespace
// that encloses it. The strict > makes equal frequencies compare false both ways, which is how
// ties are recognised.
template <>
struct sort_order<HaplFreq> {
    static bool before(HaplFreq const& a, HaplFreq const& b) { return a.frequency > b.frequency; }
};

template <>
struct sort_order<Haplotype> {
    static bool before(Haplotype const& a, Haplotype const& b)
    {
        // The first locus whose names differ decides. strcmp takes b first, so a positive result
        // means that a comes earlier: for A,2 against B,1 the first locus gives "B" > "A" and the
        // answer is true. Lists equal over their common length count as ties, whatever their
        // lengths.
        for (std::size_t i = 0; i < b.alleles.size() && i < a.alleles.size(); ++i) {
            int const c = std::strcmp(b.alleles[i].c_str(), a.alleles[i].c_str());
            if (c != 0) return c > 0;
        }
        return false;
    }
};

namespace {

// Opens the log in a fresh temporary directory so that reports can be read
// back; removes the directory afterwards.
class LogCapture {
public:
    LogCapture()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pointer_array_XXXXXX").string();
        // mkdtemp writes the generated name over the X characters in place, hence the modifiable
        // string.
        dir_ = mkdtemp(pattern.data());
        E.init_log_file(my_string((dir_ / "log.txt").c_str()), false);
    }
    ~LogCapture()
    {
        // The log is closed before the directory that holds it is removed.
        E.CloseLog_file();
        std::filesystem::remove_all(dir_);
    }
    // Opens the file afresh on each call, normally while E still has it open, so it sees just what
    // has been flushed by then.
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

// Shares one set of deletion counters between the elements of a test; gtest builds a new fixture
// for each test, so counts start at zero.
class PointerArray : public testing::Test {
protected:
    // Returns a raw pointer that the caller must hand to an owning array or delete itself.
    Tracked* make(int id) { return new Tracked(id, deleted); }

    // Reads through a const reference on purpose: the non-const operator[] raises the count when
    // it reaches a slot at or past it, which would change the array under inspection. Null slots
    // come out as -1, a value no test uses as an id.
    template <class Array>
    std::vector<int> ids(Array const& a) const
    {
        std::vector<int> out;
        for (long k = 0; k < a.count(); ++k) out.push_back(a[k] ? a[k]->id : -1);
        return out;
    }

    std::vector<int> deleted = std::vector<int>(40, 0);
};

TEST_F(PointerArray, ConstructionOwnsByDefault)
{
    // The first argument is an upper index, not a size: 10 gives slots 0 to 10, so 11 of them.
    MY_TIArrayAsVector<Tracked> a(10, 10);
    EXPECT_EQ(a.capacity(), 11);
    EXPECT_EQ(a.initial_capacity(), 11);
    EXPECT_EQ(a.delta(), 10);
    EXPECT_EQ(a.count(), 0);
    EXPECT_TRUE(a.owns_elements());
}

struct GrowthCase {
    long upper;
    long delta;
    int adds;
    long capacity;
};

// Found by gtest through argument-dependent lookup, so it must stay in the namespace of
// GrowthCase.
void PrintTo(GrowthCase const& c, std::ostream* os)
{
    *os << "upper" << c.upper << "_delta" << c.delta << "_adds" << c.adds;
}

// Adds WithParamInterface rather than TestWithParam, since PointerArray already derives from
// testing::Test and a second such base would be ambiguous.
class PointerArrayGrowth : public PointerArray, public testing::WithParamInterface<GrowthCase> {};

TEST_P(PointerArrayGrowth, GrowsByDeltaOnlyWhenFull)
{
    GrowthCase const c = GetParam();
    std::vector<int> expected;
    {
        MY_TIArrayAsVector<Tracked> a(c.upper, c.delta);
        for (int k = 0; k < c.adds; ++k) {
            // Add on the unsorted array returns the new count.
            EXPECT_EQ(a.Add(make(k)), k + 1);
            expected.push_back(k);
        }
        EXPECT_EQ(a.capacity(), c.capacity);
        EXPECT_EQ(ids(a), expected);
    }
    // Checked after the block has closed: exactly one deletion each shows that growing moved the
    // pointers without deleting or duplicating elements.
    EXPECT_EQ(std::vector<int>(deleted.begin(), deleted.begin() + c.adds), std::vector<int>(c.adds, 1));
}

// Expected capacity is upper + 1, plus delta for each time an Add finds the block full. With 10
// and 10, 22 adds go 11, 21, 31.
INSTANTIATE_TEST_SUITE_P(Cases, PointerArrayGrowth,
                         testing::Values(GrowthCase{10, 10, 11, 11},   // full, not grown
                                         GrowthCase{10, 10, 12, 21},   // 12th Add grows
                                         GrowthCase{10, 10, 22, 31},
                                         GrowthCase{0, 1, 1, 1},
                                         GrowthCase{0, 1, 2, 2},       // grows on every Add
                                         GrowthCase{0, 1, 3, 3}));

TEST_F(PointerArray, FlushDeletesEachElementOnce)
{
    MY_TIArrayAsVector<Tracked> a(1, 2);
    a.Add(make(0));
    a.Add(nullptr);   // null slots are skipped
    a.Add(make(1));
    a.Add(make(2));
    // Two slots at first; the third Add finds them full and adds delta 2.
    ASSERT_EQ(a.capacity(), 4);
    a.Flush();
    EXPECT_EQ(a.count(), 0);
    EXPECT_EQ(a.capacity(), 4);
    EXPECT_EQ(deleted[0] + deleted[1] + deleted[2], 3);
    // Together with the sum of 3, a product of 1 leaves only one deletion for each of the three.
    EXPECT_EQ(deleted[0] * deleted[1] * deleted[2], 1);
    // The slots given up are empty: reaching past the count shows nulls.
    EXPECT_EQ(a[3], nullptr);
    // Reading a[3] through the non-const operator raised the count from 0 to 4, so four nulls
    // appear.
    EXPECT_EQ(ids(a), (std::vector<int>{-1, -1, -1, -1}));

    // Refilled at once; the destructor then deletes only the new element.
    {
        MY_TIArrayAsVector<Tracked> b(0, 1);
        b.Add(make(5));
        b.Flush();
        b.Add(make(6));
        EXPECT_EQ(ids(b), std::vector<int>{6});
    }
    EXPECT_EQ(deleted[5], 1);
    EXPECT_EQ(deleted[6], 1);
}

TEST_F(PointerArray, SortedFlushRestoresTheInitialBlock)
{
    MY_TISArrayAsVector<Tracked> a(1, 3);
    for (int k = 0; k < 4; ++k) a.Add(make(k));
    ASSERT_EQ(a.capacity(), 5);
    a.Flush();
    EXPECT_EQ(a.count(), 0);
    // Unlike the unsorted array, whose Flush keeps the grown block, the sorted one goes back from
    // 5 slots to its original 2.
    EXPECT_EQ(a.capacity(), 2);
    EXPECT_EQ(std::vector<int>(deleted.begin(), deleted.begin() + 4), std::vector<int>(4, 1));
    a.Add(make(7));
    EXPECT_EQ(ids(a), std::vector<int>{7});
}

TEST_F(PointerArray, BorrowingArrayDeletesNothing)
{
    std::vector<std::unique_ptr<Tracked>> owned;
    for (int k = 0; k < 6; ++k) owned.push_back(std::make_unique<Tracked>(k, deleted));
    {
        MY_TIArrayAsVector<Tracked> a(2, 2);
        a.set_owns_elements(false);
        EXPECT_FALSE(a.owns_elements());
        for (int k = 0; k < 3; ++k) a.Add(owned[k].get());
        // Detach, Flush, set_count and the destructor are each a point where an owning array would
        // delete; all four are passed here.
        EXPECT_EQ(a.Detach(1), 1);
        a.Flush();
        for (int k = 3; k < 6; ++k) a.Add(owned[k].get());
        a.set_count(1);
    }
    // Must be checked while owned is still alive, because its unique_ptrs delete the elements at
    // the end of the test.
    EXPECT_EQ(deleted, std::vector<int>(40, 0));
}

TEST_F(PointerArray, Detach)
{
    MY_TIArrayAsVector<Tracked> a(3, 1);
    for (int k = 0; k < 3; ++k) a.Add(make(k));

    // INT_MAX is what Find returns for an absent element, so its result can go straight into
    // Detach, which returns 0 and changes nothing.
    for (int index : {INT_MAX, 3, -1}) {
        EXPECT_EQ(a.Detach(index), 0) << index;
        EXPECT_EQ(ids(a), (std::vector<int>{0, 1, 2}));
    }
    EXPECT_EQ(a.Detach(0), 1);
    EXPECT_EQ(ids(a), (std::vector<int>{1, 2}));
    // An owning array deletes the element it detaches; the later ones move down one place.
    EXPECT_EQ(deleted[0], 1);

    // The slot given up is empty: reaching it again shows null, never the
    // element that moved down.
    EXPECT_EQ(a[2], nullptr);
    EXPECT_EQ(ids(a), (std::vector<int>{1, 2, -1}));
}

TEST_F(PointerArray, WritingAtOrPastCountRaisesCount)
{
    MY_TIArrayAsVector<Tracked> a(5, 1);
    a.Add(make(0));
    a[1] = make(1);
    EXPECT_EQ(a.count(), 2);
    a[4] = make(4);
    // Writing slot 4 raises the count from 2 to 5, and the skipped slots 2 and 3 read as null.
    EXPECT_EQ(ids(a), (std::vector<int>{0, 1, -1, -1, 4}));
}

TEST_F(PointerArray, IndexPastTheBlockIsReportedAndNeverKept)
{
    LogCapture log;
    Tracked outside(9, deleted);   // a deleted pointer here would be caught by the sanitizer
    {
        MY_TIArrayAsVector<Tracked> a(1, 1);
        a.Add(make(0));
        // Upper 1 gives slots 0 and 1, so index 2 lies outside. The write must land nowhere
        // lasting: the next read of the same index gives null, and neither count nor capacity
        // moves.
        a[2] = &outside;
        EXPECT_EQ(a[2], nullptr);
        a[-1] = &outside;
        EXPECT_EQ(a[5], nullptr);
        EXPECT_EQ(a.count(), 1);
        EXPECT_EQ(a.capacity(), 2);

        MY_TIArrayAsVector<Tracked> const& view = a;
        EXPECT_EQ(view[2], nullptr);
        // Slot 1 is inside the block though past the count: a const read gives null, makes no
        // report and leaves the count at 1.
        EXPECT_EQ(view[1], nullptr);
        EXPECT_EQ(a.count(), 1);
    }
    EXPECT_EQ(deleted[0], 1);
    EXPECT_EQ(deleted[9], 0);

    std::string const text = log.text();
    std::string const report = "from function \"MY_TIArrayAsVector::operator[]\" : array out of bounds";
    int reports = 0;
    for (auto at = text.find(report); at != std::string::npos; at = text.find(report, at + 1)) ++reports;
    // Five accesses fall outside the block: the write and read of a[2], the write of a[-1], the
    // read of a[5], and view[2].
    EXPECT_EQ(reports, 5) << text;
}

TEST_F(PointerArray, FindComparesByEquality)
{
    MY_TIArrayAsVector<Tracked> a(3, 1);
    Tracked wanted(1, deleted);
    Tracked absent(7, deleted);
    EXPECT_EQ(a.Find(&wanted), INT_MAX);

    a.Add(make(0));
    a.Add(nullptr);
    a.Add(make(1));
    a.Add(make(1));
    // The null in slot 1 is passed over, and of the two equal elements in slots 2 and 3 the first
    // is returned.
    EXPECT_EQ(a.Find(&wanted), 2);   // a different object, an equal element
    EXPECT_EQ(a.Find(&absent), INT_MAX);
    EXPECT_EQ(a.Detach(a.Find(&absent)), 0);
    EXPECT_EQ(a.count(), 4);
}

TEST_F(PointerArray, ReallocateGivesUpperPlusOneEmptySlots)
{
    MY_TIArrayAsVector<Tracked> a(10, 10);
    for (int k = 0; k < 3; ++k) a.Add(make(k));
    a.Flush();
    a.Reallocate(4);
    EXPECT_EQ(a.capacity(), 5);
    EXPECT_EQ(a.count(), 0);
    // Reallocate changes the current block only; the initial capacity still reflects the
    // constructor's upper of 10.
    EXPECT_EQ(a.initial_capacity(), 11);
    a[0] = make(3);
    EXPECT_EQ(ids(a), std::vector<int>{3});
}

TEST_F(PointerArray, SetCount)
{
    LogCapture log;
    MY_TIArrayAsVector<Tracked> a(4, 1);
    a.Add(make(0));
    // Raising the count exposes empty slots as nulls, without allocating while it stays within the
    // 5 slots.
    a.set_count(3);
    EXPECT_EQ(ids(a), (std::vector<int>{0, -1, -1}));
    a[1] = make(1);
    a.set_count(1);   // drops, and so deletes, element 1
    EXPECT_EQ(ids(a), std::vector<int>{0});
    EXPECT_EQ(deleted[1], 1);
    EXPECT_EQ(deleted[0], 0);
    // Six exceeds the 5 slots, so the request is reported and the count stays at 1; set_count does
    // not grow the block.
    a.set_count(6);
    EXPECT_EQ(a.count(), 1);
    EXPECT_NE(log.text().find("from function \"MY_TIArrayAsVector::set_count()\" : array out of bounds"),
              std::string::npos);
}

TEST_F(PointerArray, HeapsortSortsByThePointedToElements)
{
    HaplFreq values[] = {{0.2, 'a'}, {0.7, 'b'}, {0.5, 'c'}, {0.1, 'd'}};
    // base[0] is null: the sort must neither read nor write it.
    HaplFreq* base[] = {nullptr, &values[0], &values[1], &values[2], &values[3]};
    // The elements are addressed from 1 to n, so the array passed needs n + 1 entries. Only
    // pointers move: 0.7, 0.5, 0.2, 0.1 gives b, c, a, d.
    MY_TIArrayAsVector<HaplFreq>::heapsort(4, base);
    EXPECT_EQ(base[0], nullptr);
    std::string tags;
    for (int k = 1; k <= 4; ++k) tags += base[k]->tag;
    EXPECT_EQ(tags, "bcad");
}

TEST(SortedPointerArray, KeepsDecreasingFrequencyWithTiesInInsertionOrder)
{
    MY_TISArrayAsVector<HaplFreq> a(10, 10);
    std::vector<long> positions;
    for (HaplFreq h : {HaplFreq{0.2, '1'}, HaplFreq{0.5, '2'}, HaplFreq{0.2, '3'}, HaplFreq{0.7, '4'}})
        positions.push_back(a.Add(new HaplFreq(h)));
    // The sorted Add returns the position taken, not the count. The second 0.2 arrives when the
    // list is 0.5, 0.2 and goes behind its equal, at 2; 0.7 then goes to the front.
    EXPECT_EQ(positions, (std::vector<long>{0, 0, 2, 0}));
    std::string tags;
    for (long k = 0; k < a.count(); ++k) tags += a[k]->tag;
    EXPECT_EQ(tags, "4213");
}

TEST(SortedPointerArray, KeepsHaplotypesInLocusByLocusNameOrder)
{
    MY_TISArrayAsVector<Haplotype> a(10, 10);
    std::vector<long> positions;
    for (Haplotype h : {Haplotype{{"B", "1"}}, Haplotype{{"A", "2"}}, Haplotype{{"A", "1"}}})
        positions.push_back(a.Add(new Haplotype(h)));
    // Each one sorts before those present: A,2 precedes B,1 at the first locus, and A,1 precedes
    // A,2 at the second.
    EXPECT_EQ(positions, (std::vector<long>{0, 0, 0}));
    std::vector<std::string> order;
    for (long k = 0; k < a.count(); ++k) order.push_back(a[k]->alleles[0] + a[k]->alleles[1]);
    EXPECT_EQ(order, (std::vector<std::string>{"A1", "A2", "B1"}));
}

TEST_F(PointerArray, FailedAddKeepsTheElementsAlreadyStored)
{
    LogCapture log;
    {
        // The second Add needs a block of LONG_MAX slots.
        MY_TIArrayAsVector<Tracked> owning(0, LONG_MAX - 1);
        EXPECT_EQ(owning.Add(make(0)), 1);
        EXPECT_EQ(owning.Add(make(1)), 0);
        EXPECT_EQ(deleted[1], 1);   // taken over, so deleted at once
        EXPECT_EQ(ids(owning), std::vector<int>{0});
        EXPECT_EQ(owning.capacity(), 1);

        MY_TIArrayAsVector<Tracked> borrowing(0, LONG_MAX - 1);
        borrowing.set_owns_elements(false);
        Tracked kept(2, deleted);
        Tracked rejected(3, deleted);
        borrowing.Add(&kept);
        EXPECT_EQ(borrowing.Add(&rejected), 0);
        EXPECT_EQ(deleted[3], 0);   // still the caller's
        EXPECT_EQ(ids(borrowing), std::vector<int>{2});

        MY_TISArrayAsVector<Tracked> sorted(0, LONG_MAX - 1);
        sorted.set_owns_elements(false);
        sorted.Add(&kept);
        // Failure is -1 here because 0 is a valid position; the unsorted Add can use 0, as a
        // successful one returns at least 1.
        EXPECT_EQ(sorted.Add(&rejected), -1);
        EXPECT_EQ(ids(sorted), std::vector<int>{2});
    }
    EXPECT_EQ(deleted[0], 1);
    std::string const text = log.text();
    EXPECT_NE(text.find("from function \"MY_TIArrayAsVector::Add()\" : not enough memory"), std::string::npos);
    EXPECT_NE(text.find("from function \"MY_TISArrayAsVector::Add()\" : not enough memory"), std::string::npos);
}

TEST_F(PointerArray, MoveElementsHandsEachElementToOneArray)
{
    LogCapture log;
    {
        MY_TIArrayAsVector<Tracked> from(1, 1);
        MY_TIArrayAsVector<Tracked> to(0, 1);
        to.Add(make(0));
        for (int k = 1; k < 4; ++k) from.Add(make(k));
        move_elements(from, to);
        EXPECT_EQ(ids(to), (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(from.count(), 0);
        // The source gives its elements up undeleted, yet must end with its ownership setting as
        // it was.
        EXPECT_TRUE(from.owns_elements());
        EXPECT_EQ(deleted, std::vector<int>(40, 0));

        // A destination that cannot grow takes the first, deletes the
        // second (an owning array deletes what it fails to take), and the
        // third stays where it was.
        MY_TIArrayAsVector<Tracked> source(2, 1);
        MY_TIArrayAsVector<Tracked> full(0, LONG_MAX - 1);
        for (int k = 4; k < 7; ++k) source.Add(make(k));
        // Add reports a failure by its return value, whereas move_elements turns it into an
        // exception. Element 4 fills the only slot of full, 5 is lost in the failed Add, and 6
        // remains in source.
        EXPECT_THROW(move_elements(source, full), std::bad_alloc);
        EXPECT_EQ(ids(full), std::vector<int>{4});
        EXPECT_EQ(ids(source), std::vector<int>{6});
        EXPECT_EQ(deleted[5], 1);
    }
    // Every element deleted once, by the one array holding it.
    EXPECT_EQ(std::vector<int>(deleted.begin(), deleted.begin() + 7), std::vector<int>(7, 1));
}

class PointerArrayDeathTest : public testing::Test {
protected:
    // The threadsafe style runs the statement in a freshly started copy of the test program
    // instead of a bare fork. It is set in the constructor so that it holds before the test body
    // starts.
    PointerArrayDeathTest() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// In contrast to a failed Add, which leaves the array usable, a failed constructor or Reallocate
// exits the process. An upper of -2 asks for -1 slots, which cannot be met either.
TEST_F(PointerArrayDeathTest, RunningOutOfMemoryEndsTheProcessWithAFailure)
{
    auto const failed = testing::ExitedWithCode(EXIT_FAILURE);
    char const* const message = "tavicore: out of memory";
    EXPECT_EXIT(MY_TIArrayAsVector<int>(LONG_MAX - 1, 10), failed, message);
    EXPECT_EXIT(
        {
            MY_TIArrayAsVector<int> a(10, 10);
            a.Reallocate(-2);
        },
        failed, message);
}

}  // namespace

// remove_if drops the chosen elements in one pass, deleting them only when
// the array owns them; the others, a null slot among them, keep their order.
TEST_F(PointerArray, RemoveIfKeepsTheOthersInOrder)
{
    for (bool owns : {true, false}) {
        SCOPED_TRACE(owns ? "owning" : "not owning");
        // Declared before the array so that it is destroyed after it.
        std::vector<std::unique_ptr<Tracked>> held;   // the elements of the array that does not own them
        // Both passes reuse ids 0 to 5, so the counts left by the owning pass must be cleared.
        std::fill(deleted.begin(), deleted.end(), 0);
        MY_TIArrayAsVector<Tracked> a(10, 10);
        a.set_owns_elements(owns);
        for (int id = 0; id < 6; ++id) {
            if (id == 3) {
                a.Add(nullptr);
                continue;
            }
            Tracked* t = new Tracked(id, deleted);
            if (!owns) held.emplace_back(t);
            a.Add(t);
        }
        // The predicate takes a reference, so a null slot cannot be offered to it and is kept.
        // From 0, 1, 2, null, 4, 5 there remain 1, null, 5.
        a.remove_if([](Tracked const& t) { return t.id % 2 == 0; });
        ASSERT_EQ(a.count(), 3);
        EXPECT_EQ(a[0]->id, 1);
        EXPECT_EQ(a[1], nullptr);
        EXPECT_EQ(a[2]->id, 5);
        // Looks at the raw block through items(), because operator[] past the count would raise
        // the count that bounds the loop.
        for (long k = a.count(); k < a.capacity(); ++k) EXPECT_EQ(a.items()[k], nullptr);
        for (int id : {0, 2, 4}) EXPECT_EQ(deleted[id], owns ? 1 : 0) << id;
        for (int id : {1, 5}) EXPECT_EQ(deleted[id], 0) << id;
        if (!owns) a.Flush();
    }
}
