// Tests of the sampler's gametes and individuals as elements of the value
// array: deep copies that own their arrays, and the decreasing order of
// individuals by occurrence count.

#include <gtest/gtest.h>

#include <vector>

#include "foundation/value_array.h"
#include "phase/gamete.h"
#include "phase/genot_individual.h"

namespace {

// The arrays do not carry their length: copies rely on the static numLoci, shared by the records
// of a class. It must be set before an array is copied, and it is put back to 0 so that later
// tests do not inherit it.
class PhaseRecords : public ::testing::Test {
protected:
    void SetUp() override { TGamete::numLoci = TGenotIndividual::numLoci = 3; }
    void TearDown() override { TGamete::numLoci = TGenotIndividual::numLoci = 0; }

    // The values must number numLoci, here 3, because a copy reads that many entries.
    static std::unique_ptr<int[]> array_of(std::vector<int> const& values)
    {
        auto a = std::make_unique<int[]>(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) a[i] = values[i];
        return a;
    }
};

TEST_F(PhaseRecords, DefaultRecordsAreCleared)
{
    TGamete g;
    EXPECT_FALSE(g.alleles);
    EXPECT_FALSE(g.sizes);
    EXPECT_EQ(g.haplotypeId, 0);
    EXPECT_EQ(g.copies, 0);
    TGenotIndividual i;
    EXPECT_EQ(i.count, 0);
    EXPECT_FALSE(i.isAmbiguous);
    EXPECT_FALSE(i.hetPositions);
    EXPECT_FALSE(i.windowLoci);
    EXPECT_FALSE(i.gamete1.alleles);
}

TEST_F(PhaseRecords, GameteCopiesOwnTheirArrays)
{
    TGamete src;
    src.alleles = array_of({0, -1, 2});
    src.haplotypeId = 4;
    src.copies = 7;
    TGamete dst;
    // The target owns an array that the source lacks, so the assignment has to drop it and not
    // just copy what the source has.
    dst.sizes = array_of({9, 9, 9});
    dst = src;
    ASSERT_TRUE(dst.alleles);
    EXPECT_NE(dst.alleles.get(), src.alleles.get());
    EXPECT_EQ(dst.alleles[1], -1);
    EXPECT_EQ(dst.alleles[2], 2);
    EXPECT_FALSE(dst.sizes);   // the source has none
    EXPECT_EQ(dst.haplotypeId, 4);
    EXPECT_EQ(dst.copies, 7);
    // Changing the source after the copy shows that the two arrays are separate.
    src.alleles[2] = 5;
    EXPECT_EQ(dst.alleles[2], 2);

    // With a locus count of 0 the copy gets no array, even though the source still has one.
    TGamete::numLoci = 0;
    TGamete none(src);
    EXPECT_FALSE(none.alleles);
}

TEST_F(PhaseRecords, IndividualCopiesItsGametesDeeply)
{
    TGenotIndividual src;
    src.count = 3;
    src.gamete1.alleles = array_of({1, 1, 0});
    src.gamete2.alleles = array_of({0, 1, 1});
    src.hetPositions = array_of({0, 2, 0});
    src.isAmbiguous = true;
    src.hasMissing = true;
    src.numHetSites = 2;
    src.windowLength = 3;
    TGenotIndividual dst(src);
    EXPECT_EQ(dst.count, 3);
    EXPECT_NE(dst.gamete1.alleles.get(), src.gamete1.alleles.get());
    EXPECT_EQ(dst.gamete2.alleles[2], 1);
    EXPECT_EQ(dst.hetPositions[1], 2);
    EXPECT_FALSE(dst.windowLoci);
    EXPECT_TRUE(dst.isAmbiguous);
    EXPECT_TRUE(dst.hasMissing);
    EXPECT_EQ(dst.numHetSites, 2);
    EXPECT_EQ(dst.windowLength, 3);
}

TEST_F(PhaseRecords, IndividualsSortByDecreasingCount)
{
    MY_TArrayAsVector<TGenotIndividual> tally;
    // Two records share the count 5 and both must survive the sort. The alleles repeat the count,
    // so a record whose arrays were not moved with it would show up.
    for (int count : {2, 5, 5, 1}) {
        TGenotIndividual i;
        i.count = count;
        i.gamete1.alleles = array_of({count, count, count});
        tally.Add(i);
    }
    tally.quickSortArray();
    std::vector<int> counts;
    for (long k = 0; k < tally.count(); ++k) {
        counts.push_back(tally[k].count);
        EXPECT_EQ(tally[k].gamete1.alleles[0], tally[k].count);   // arrays travel along
    }
    EXPECT_EQ(counts, (std::vector<int>{5, 5, 2, 1}));
}

TEST_F(PhaseRecords, GameteListGrowsWithItsContent)
{
    MY_TArrayAsVector<TGamete> list(0, 10);
    TGamete g;
    g.alleles = array_of({1, 2, 3});
    g.copies = 2;
    list.Add(g);
    list.Add(g);   // grows the block: the first element is copied over
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list[0].alleles[2], 3);
    // Resize returns the new size, and the stored gametes keep their values and arrays.
    EXPECT_EQ(list.Resize(5), 5);
    EXPECT_EQ(list[1].copies, 2);
    EXPECT_EQ(list[1].alleles[0], 1);
}

}  // namespace
