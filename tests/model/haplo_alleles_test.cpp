// Tests of the compact allele sequence of haplotypes: the coded form in 1, 2
// or 4 bytes a locus, its fallback to pointers, equality across forms and
// copies. The expected widths follow from the largest position stored:
// up to 255 fits one byte, up to 65,535 two, anything larger four.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/allele_db.h"
#include "model/haplo_alleles.h"
#include "model/locus.h"
#include "model/pop_haplotype.h"

namespace {

// Locus 0 holds 3 alleles, locus 1 holds 257 (positions up to 256) and
// locus 2 holds 65,537 (positions up to 65,536), appended directly so that
// the large loci cost no search.
class CodedAlleles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        db_ = new TAlleleDB(3);
        for (int i = 0; i < 3; ++i) {
            db_->loci.Add(new TLocus(i));
            long const n = i == 0 ? 3 : i == 1 ? 257 : 65537;
            for (long k = 0; k < n; ++k)
                db_->loci[i]->append(std::make_unique<TAllele>(std::to_string(k).c_str(), 1.0, i));
        }
    }
    static void TearDownTestSuite()
    {
        delete db_;
        db_ = nullptr;
    }

    static TAllele* at(int locus, long position) { return db_->loci[locus]->alleles[position]; }

    // A coded sequence holding positions[k] at locus k.
    static HaploAlleles coded(std::vector<std::uint32_t> const& positions)
    {
        HaploAlleles h;
        h.code_over(db_, static_cast<long>(positions.size()));
        for (std::uint32_t p : positions) h.add_position(p);
        return h;
    }

    static TAlleleDB* db_;
};

TAlleleDB* CodedAlleles::db_ = nullptr;

struct WidthCase {
    std::vector<std::uint32_t> positions;   // one per locus 0, 1, 2
    int width;                              // the narrowest holding the largest
};

TEST_F(CodedAlleles, NarrowestWidthHoldsEveryPositionAndGivesItsAllele)
{
    WidthCase const cases[] = {
        {{2, 0, 0}, 1},         // all within 0 .. 255
        {{0, 255, 255}, 1},     // 255: the largest one byte holds
        {{2, 256, 0}, 2},       // 256 needs a second byte
        {{0, 0, 65535}, 2},     // 65,535: the largest two bytes hold
        {{1, 256, 65536}, 4},   // 65,536 needs four; the earlier positions survive the widening
        {{0, 0, 65536}, 4},
    };
    for (WidthCase const& c : cases) {
        HaploAlleles const h = coded(c.positions);
        SCOPED_TRACE(testing::Message() << "positions " << c.positions[0] << "," << c.positions[1] << ","
                                        << c.positions[2]);
        EXPECT_EQ(h.code_width(), c.width);
        ASSERT_EQ(h.count(), 3);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(h[k], at(k, c.positions[static_cast<std::size_t>(k)]));
        EXPECT_EQ(h[3], nullptr);   // past the last locus
    }
}

TEST_F(CodedAlleles, SetKeepsTheCodeForAnAlleleOfTheSameLocusAndWidens)
{
    HaploAlleles h = coded({0, 1, 2});
    ASSERT_EQ(h.code_width(), 1);
    h.set(1, at(1, 256));
    EXPECT_EQ(h.code_width(), 2);
    EXPECT_EQ(h[0], at(0, 0));
    EXPECT_EQ(h[1], at(1, 256));
    EXPECT_EQ(h[2], at(2, 2));
}

// Each row turns a coded {0, 1, 2} into pointers; the alleles held stay.
struct FallbackCase {
    char const* what;
    void (*change)(HaploAlleles&, TAlleleDB&);
    std::vector<TAllele*> (*expected)(TAlleleDB&);
};

TEST_F(CodedAlleles, AnythingElseFallsBackToPointers)
{
    auto base = [](TAlleleDB& db) {
        return std::vector<TAllele*>{db.loci[0]->alleles[0], db.loci[1]->alleles[1], db.loci[2]->alleles[2]};
    };
    FallbackCase const cases[] = {
        {"allele of another locus",
         [](HaploAlleles& h, TAlleleDB& db) { h.set(0, db.loci[1]->alleles[0]); },
         [](TAlleleDB& db) {
             return std::vector<TAllele*>{db.loci[1]->alleles[0], db.loci[1]->alleles[1], db.loci[2]->alleles[2]};
         }},
        {"not-found sentinel",
         [](HaploAlleles& h, TAlleleDB& db) { h.set(2, &db.notFound); },
         [](TAlleleDB& db) {
             return std::vector<TAllele*>{db.loci[0]->alleles[0], db.loci[1]->alleles[1], &db.notFound};
         }},
        {"appended allele",
         [](HaploAlleles& h, TAlleleDB& db) { h.Add(db.loci[0]->alleles[2]); },
         [](TAlleleDB& db) {
             return std::vector<TAllele*>{db.loci[0]->alleles[0], db.loci[1]->alleles[1], db.loci[2]->alleles[2],
                                          db.loci[0]->alleles[2]};
         }},
        {"assigned list with a null",
         [](HaploAlleles& h, TAlleleDB& db) {
             TAllele* const list[] = {db.loci[0]->alleles[0], nullptr};
             h.assign(list, 2);
         },
         [](TAlleleDB& db) { return std::vector<TAllele*>{db.loci[0]->alleles[0], nullptr}; }},
    };
    for (FallbackCase const& c : cases) {
        SCOPED_TRACE(c.what);
        HaploAlleles h = coded({0, 1, 2});
        ASSERT_EQ(h.pointers(), base(*db_));
        c.change(h, *db_);
        EXPECT_EQ(h.code_width(), 0);
        EXPECT_EQ(h.pointers(), c.expected(*db_));
    }
}

TEST_F(CodedAlleles, AssignStaysCodedWhenEveryAlleleStandsAtItsLocus)
{
    HaploAlleles h = coded({0, 0, 0});
    TAllele* const list[] = {at(0, 2), at(1, 256), at(2, 7)};
    h.assign(list, 3);
    EXPECT_EQ(h.code_width(), 2);
    EXPECT_EQ(h.pointers(), (std::vector<TAllele*>{at(0, 2), at(1, 256), at(2, 7)}));
}

TEST_F(CodedAlleles, EqualityComparesAlleleObjectsWhateverTheForm)
{
    HaploAlleles const narrow = coded({1, 2, 3});
    HaploAlleles wide = coded({1, 2, 65536});
    wide.set(2, at(2, 3));   // the same alleles as narrow, stored in four bytes
    ASSERT_EQ(wide.code_width(), 4);
    HaploAlleles pointers;
    for (TAllele* a : narrow.pointers()) pointers.Add(a);

    EXPECT_TRUE(narrow == wide);
    EXPECT_TRUE(narrow == pointers);
    EXPECT_TRUE(pointers == wide);
    EXPECT_FALSE(narrow == coded({1, 2, 4}));   // last locus differs
    EXPECT_FALSE(narrow == coded({1, 2}));      // one locus fewer
    EXPECT_TRUE(HaploAlleles() == HaploAlleles());
}

TEST_F(CodedAlleles, CopiesAreIndependentAndKeepTheForm)
{
    TPopHaplotype h;
    h.alleles = coded({2, 256, 9});
    TPopHaplotype copy = h;
    EXPECT_EQ(copy.alleles.code_width(), 2);
    EXPECT_EQ(copy, h);
    copy.alleles.set(0, at(0, 1));
    EXPECT_EQ(h.alleles[0], at(0, 2));
    EXPECT_EQ(copy.alleles[0], at(0, 1));
    EXPECT_EQ(copy == h, 0);
}

// Copies share their codes until one changes: each row changes a copy of
// coded {2, 1, 9} (width 1) and the original keeps its alleles and form.
struct CopyChange {
    char const* name;
    void (*apply)(HaploAlleles&, TAlleleDB*);
    std::vector<std::uint32_t> after;   // the copy's positions; empty: not coded
};

class CodedCopyChange : public CodedAlleles, public ::testing::WithParamInterface<CopyChange> {};

TEST_P(CodedCopyChange, LeavesTheOriginalAsItWas)
{
    HaploAlleles const original = coded({2, 1, 9});
    HaploAlleles copy = original;
    GetParam().apply(copy, db_);
    EXPECT_EQ(original.code_width(), 1);
    EXPECT_EQ(original.count(), 3);
    long const positions[] = {2, 1, 9};
    for (int k = 0; k < 3; ++k) EXPECT_EQ(original[k], at(k, positions[k])) << k;
    std::vector<std::uint32_t> const& after = GetParam().after;
    ASSERT_EQ(copy.count(), static_cast<long>(after.size()));
    for (int k = 0; k < copy.count(); ++k) EXPECT_EQ(copy[k], at(k, after[static_cast<std::size_t>(k)])) << k;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CodedCopyChange,
    ::testing::Values(
        CopyChange{"SetInPlace", [](HaploAlleles& h, TAlleleDB* db) { h.set(0, db->loci[0]->alleles[0]); }, {0, 1, 9}},
        CopyChange{"SetWidens", [](HaploAlleles& h, TAlleleDB* db) { h.set(1, db->loci[1]->alleles[256]); },
                   {2, 256, 9}},
        CopyChange{"AssignOther",
                   [](HaploAlleles& h, TAlleleDB* db) {
                       TAllele* const alleles[] = {db->loci[0]->alleles[1], db->loci[1]->alleles[3]};
                       h.assign(alleles, 2);
                   },
                   {1, 3}},
        CopyChange{"Flush", [](HaploAlleles& h, TAlleleDB*) { h.Flush(); }, {}}),
    [](::testing::TestParamInfo<CopyChange> const& info) { return std::string(info.param.name); });

TEST_F(CodedAlleles, AppendingToACopyLeavesTheOriginal)
{
    HaploAlleles original;
    original.code_over(db_, 3);
    original.add_position(2);
    original.add_position(1);
    HaploAlleles copy = original;
    copy.add_position(300);   // widens to 2 bytes
    original.add_position(9);
    EXPECT_EQ(copy.code_width(), 2);
    EXPECT_EQ(original.code_width(), 1);
    EXPECT_EQ(copy[2], at(2, 300));
    EXPECT_EQ(original[2], at(2, 9));
    EXPECT_EQ(copy[0], at(0, 2));
    EXPECT_EQ(original[1], at(1, 1));
}

TEST_F(CodedAlleles, ReallocateAndFlushEmptyIntoThePointerForm)
{
    HaploAlleles h = coded({0, 1, 2});
    h.Reallocate(5);
    EXPECT_EQ(h.count(), 0);
    EXPECT_EQ(h.code_width(), 0);
    h = coded({0, 1, 2});
    h.Flush();
    EXPECT_EQ(h.count(), 0);
    EXPECT_EQ(h[0], nullptr);
}

}  // namespace
