// Tests of the allele database: insertion and merging, locus creation,
// ownership, copying, frequency arrays and the polymorphism tests.

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/errors.h"
#include "model/allele.h"
#include "model/allele_db.h"
#include "model/locus.h"

namespace {

class AlleleDBTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TAllele::numPop = 0;
        TAllele::numGroup = 0;
    }
    void TearDown() override { SetUp(); }
};

// The names of the alleles of one locus, in stored order.
std::vector<std::string> names(TLocus const& locus)
{
    std::vector<std::string> out;
    for (long k = 0; k < locus.alleles.count(); ++k) out.emplace_back(locus.alleles[k]->name.text());
    return out;
}

// A locus holding the given alleles, entered in order at locus 0.
void fill(TAlleleDB& db, std::vector<char const*> const& alleles)
{
    for (char const* a : alleles) db.InsertAllPos(0, my_string(a), 1.0);
}

TEST_F(AlleleDBTest, ConstructionGivesRoomForNLociAndTheSentinel)
{
    TAlleleDB db(10);
    EXPECT_EQ(db.loci.count(), 0);
    EXPECT_EQ(db.loci.capacity(), 11);
    EXPECT_EQ(db.loci.delta(), 100);
    EXPECT_EQ(db.recessiveInserted, 0);
    EXPECT_STREQ(db.notFound.name.text(), "Allele not found");
    EXPECT_EQ(db.notFound.count, 0.0);
    EXPECT_EQ(db.notFound.selected, 1);
    EXPECT_FALSE(db.notFound.popFreqs);
    EXPECT_FALSE(db.notFound.groupFreqs);
}

TEST_F(AlleleDBTest, InsertingTheSameTextMergesWeights)
{
    TAlleleDB db(1);
    EXPECT_EQ(db.InsertAllPos(0, my_string("A"), 1.0), 0);
    EXPECT_EQ(db.InsertAllPos(0, my_string("A"), 2.0), 0);
    EXPECT_EQ(db.InsertAllPos(0, my_string("G"), 0.5), 1);
    ASSERT_EQ(db.loci.count(), 1);
    TLocus& locus = *db.loci[0];
    EXPECT_EQ(names(locus), (std::vector<std::string>{"A", "G"}));
    EXPECT_EQ(locus.alleles[0]->count, 3.0);
    EXPECT_EQ(locus.alleles[1]->count, 0.5);
    // A new allele starts selected, with no arrays and zero working values.
    TAllele const& g = *locus.alleles[1];
    EXPECT_EQ(g.locusIndex, 0);
    EXPECT_EQ(g.selected, 1);
    EXPECT_FALSE(g.popFreqs);
    EXPECT_FALSE(g.groupFreqs);
    EXPECT_EQ(g.expFreq, 0.0);
    EXPECT_EQ(g.expFreqWork, 0.0);
}

TEST_F(AlleleDBTest, TheFourInsertionFormsMatchAsTheirAlleleKindSays)
{
    TAlleleDB db(1);
    double w = 2.0;
    int const unused = 7;
    EXPECT_EQ(db.InsertAllPos(0, my_string("12"), 1.0), 0);
    // Character forms compare the first character only: '1' is "12".
    EXPECT_EQ(db.InsertAllPos(0, '1', 1.0), 0);
    EXPECT_EQ(db.InsertAllPos(0, '1', w, unused), 0);
    // Text forms compare whole names: "1" is a new allele.
    EXPECT_EQ(db.InsertAllPos(0, my_string("1"), w, unused), 1);
    EXPECT_EQ(db.InsertAllPos(0, '3', w, unused), 2);
    EXPECT_EQ(names(*db.loci[0]), (std::vector<std::string>{"12", "1", "3"}));
    EXPECT_EQ(db.loci[0]->alleles[0]->count, 4.0);   // 1 + 1 + 2
    EXPECT_EQ(w, 2.0);                                // the weight is only read
}

TEST_F(AlleleDBTest, AnIndexPastTheEndAppendsOneLocusNamedAfterIt)
{
    TAlleleDB db(1);
    db.InsertAllPos(0, my_string("A"), 1.0);
    db.InsertAllPos(1, my_string("C"), 1.0);
    EXPECT_EQ(db.InsertAllPos(5, my_string("T"), 1.0), 0);
    ASSERT_EQ(db.loci.count(), 3);
    EXPECT_STREQ(db.loci[0]->name.text(), "Locus 0");
    EXPECT_STREQ(db.loci[1]->name.text(), "Locus 1");
    EXPECT_STREQ(db.loci[2]->name.text(), "Locus 5");
    EXPECT_EQ(db.loci[2]->alleles[0]->locusIndex, 5);
    // Index 2 is now below the number of loci: it finds the locus of "T".
    EXPECT_EQ(db.InsertAllPos(2, my_string("T"), 1.0), 0);
    EXPECT_EQ(db.loci.count(), 3);
    EXPECT_EQ(db.loci[2]->alleles[0]->count, 2.0);
    // The list grows past its first capacity of 2 slots.
    db.InsertAllPos(12, my_string("G"), 1.0);
    EXPECT_STREQ(db.loci[3]->name.text(), "Locus 12");
}

TEST_F(AlleleDBTest, DestroyEmptiesTheDatabaseWhichStaysUsable)
{
    TAlleleDB empty(0);
    empty.recessiveInserted = 1;
    empty.destroy();
    EXPECT_EQ(empty.loci.count(), 0);
    EXPECT_EQ(empty.recessiveInserted, 0);

    // Every locus and allele is deleted once (checked by the sanitizers).
    TAlleleDB db(2);
    for (int i = 0; i < 3; ++i)
        for (char const* a : {"A", "C", "G", "T", "?"}) db.InsertAllPos(i, my_string(a), 1.0);
    db.create_pop_freq_vector(2);
    db.recessiveInserted = 1;
    db.destroy();
    EXPECT_EQ(db.loci.count(), 0);
    EXPECT_EQ(db.recessiveInserted, 0);
    EXPECT_STREQ(db.notFound.name.text(), "Allele not found");
    EXPECT_EQ(db.InsertAllPos(0, my_string("G"), 1.0), 0);
    ASSERT_EQ(db.loci.count(), 1);
    EXPECT_STREQ(db.loci[0]->name.text(), "Locus 0");
}

TEST_F(AlleleDBTest, AssignmentMakesADeepCopy)
{
    TAlleleDB src(2);
    src.InsertAllPos(0, my_string("A"), 3.0);
    src.InsertAllPos(0, my_string("G"), 1.0);
    src.InsertAllPos(1, my_string("124"), 2.0);
    src.create_pop_freq_vector(2);
    src.loci[0]->alleles[1]->popFreqs[1] = 0.25;
    src.loci[0]->alleles[1]->selected = 0;
    src.loci[0]->alleles[1]->expFreq = 0.5;
    src.loci[1]->nameWidth = 4;
    src.loci[1]->results()[11] = 0.75;
    src.recessiveInserted = 1;

    TAlleleDB copy(0);
    copy.InsertAllPos(0, my_string("old"), 1.0);   // replaced by the copy
    copy = src;
    ASSERT_EQ(copy.loci.count(), 2);
    EXPECT_EQ(copy.recessiveInserted, 1);
    EXPECT_EQ(names(*copy.loci[0]), (std::vector<std::string>{"A", "G"}));
    EXPECT_STREQ(copy.loci[1]->name.text(), "Locus 1");
    EXPECT_EQ(copy.loci[1]->nameWidth, 4);
    EXPECT_EQ(copy.loci[1]->result(11), 0.75);
    EXPECT_EQ(copy.loci[0]->result(11), 0.0);   // no result written: none copied
    TAllele const& g = *copy.loci[0]->alleles[1];
    EXPECT_EQ(g.count, 1.0);
    EXPECT_EQ(g.selected, 0);
    EXPECT_EQ(g.expFreq, 0.5);
    ASSERT_TRUE(g.popFreqs);
    EXPECT_NE(g.popFreqs.get(), src.loci[0]->alleles[1]->popFreqs.get());
    EXPECT_EQ(g.popFreqs[1], 0.25);
    EXPECT_FALSE(g.groupFreqs);
    // New objects: a pointer into the source is not in the copy.
    TAllele* in_source = src.loci[0]->alleles[1];
    EXPECT_EQ(copy.loci[0]->get_allele_index(in_source), -1);
    EXPECT_EQ(src.loci[0]->get_allele_index(in_source), 1);
}

TEST_F(AlleleDBTest, SelfAssignmentChangesNothing)
{
    TAlleleDB db(1);
    db.InsertAllPos(0, my_string("A"), 2.0);
    TAllele* a = db.loci[0]->alleles[0];
    TAlleleDB& same = db;
    db = same;
    ASSERT_EQ(db.loci.count(), 1);
    EXPECT_EQ(db.loci[0]->alleles[0], a);
    EXPECT_EQ(a->count, 2.0);

    TLocus& locus = *db.loci[0];
    locus = *db.loci[0];
    EXPECT_EQ(locus.alleles[0], a);

    *a = *db.loci[0]->alleles[0];
    EXPECT_STREQ(a->name.text(), "A");
}

TEST_F(AlleleDBTest, FrequencyArraysAreZeroedAndSetTheClassWideLengths)
{
    TAlleleDB db(2);
    fill(db, {"A", "G"});
    db.InsertAllPos(1, my_string("T"), 1.0);
    db.loci[0]->alleles[0]->popFreqs = std::make_unique<double[]>(1);

    db.create_pop_freq_vector(0);
    EXPECT_EQ(TAllele::numPop, 0);
    for (long i = 0; i < db.loci.count(); ++i)
        for (long k = 0; k < db.loci[i]->alleles.count(); ++k)
            EXPECT_TRUE(db.loci[i]->alleles[k]->popFreqs);   // present, empty

    db.create_pop_freq_vector(3);
    db.create_group_freq_vector(2);
    EXPECT_EQ(TAllele::numPop, 3);
    EXPECT_EQ(TAllele::numGroup, 2);
    TAllele const& t = *db.loci[1]->alleles[0];
    for (int s = 0; s < 3; ++s) EXPECT_EQ(t.popFreqs[s], 0.0);
    for (int g = 0; g < 2; ++g) EXPECT_EQ(t.groupFreqs[g], 0.0);

    db.reset_all_pop_freqs();
    EXPECT_FALSE(t.popFreqs);
    EXPECT_TRUE(t.groupFreqs);
    EXPECT_EQ(TAllele::numPop, 3);
}

TEST_F(AlleleDBTest, AnArrayThatCannotBeMadeFreesEveryArrayOfItsKind)
{
    TAlleleDB db(1);
    fill(db, {"A", "G"});
    db.create_pop_freq_vector(2);
    db.create_group_freq_vector(2);
    // No array of -1 values can be allocated: the MEMORY report ends the run.
    EXPECT_THROW(db.create_pop_freq_vector(-1), ExceptionType);
    EXPECT_EQ(TAllele::numPop, 2);
    EXPECT_THROW(db.create_group_freq_vector(-1), ExceptionType);
    EXPECT_EQ(TAllele::numGroup, 2);
    for (long k = 0; k < db.loci[0]->alleles.count(); ++k) {
        EXPECT_FALSE(db.loci[0]->alleles[k]->popFreqs);
        EXPECT_FALSE(db.loci[0]->alleles[k]->groupFreqs);
    }
}

struct PolymorphCase {
    std::vector<char const*> alleles;
    int expected;
};

TEST_F(AlleleDBTest, PolymorphismWithTheMissingDataCharacter)
{
    // The first allele is the placeholder of recessive alleles; two more
    // that are not the missing character are needed, wherever the missing
    // character stands among them.
    std::vector<PolymorphCase> const cases = {
        {{"A"}, 0},
        {{"A", "G"}, 0},
        {{"A", "G", "?"}, 0},
        {{"A", "?", "G"}, 0},   // missing met before the one allele
        {{"A", "?", "G", "T"}, 1},
        {{"A", "G", "T"}, 1},
        {{"?", "A", "G"}, 1},
        {{"A", "G", "??"}, 1},
        {{"A", "G", "?", "T"}, 1},
        {{"?", "G", "T", "?x"}, 1},
    };
    for (auto const& c : cases) {
        TAlleleDB db(1);
        fill(db, c.alleles);
        EXPECT_EQ(db.loci[0]->is_polymorph('?'), c.expected)
            << "first allele " << c.alleles.front() << ", " << c.alleles.size() << " alleles";
    }
}

TEST_F(AlleleDBTest, PolymorphismWithoutMissingDataAndRecessiveAllele)
{
    std::vector<PolymorphCase> const cases = {
        {{"A"}, 0},
        {{"A", "?", "null"}, 0},
        {{"A", "G", "?"}, 1},
        {{"A", "G"}, 1},
        {{"?", "null", "A", "nul"}, 1},
        {{"?", "null"}, 0},
    };
    my_string const recessive("null");
    for (auto const& c : cases) {
        TAlleleDB db(1);
        fill(db, c.alleles);
        EXPECT_EQ(db.loci[0]->is_polymorph('?', recessive), c.expected)
            << "first allele " << c.alleles.front() << ", " << c.alleles.size() << " alleles";
    }
}

TEST_F(AlleleDBTest, AlleleIndexIsByIdentityNotByName)
{
    TAlleleDB db(1);
    fill(db, {"A", "C", "G"});
    TLocus& locus = *db.loci[0];
    EXPECT_EQ(locus.get_allele_index(locus.alleles[2]), 2);
    TAllele same_name("C", 1.0, 0);
    EXPECT_EQ(locus.get_allele_index(&same_name), -1);
    EXPECT_EQ(locus.get_allele_index(&db.notFound), -1);
    EXPECT_EQ(locus.get_allele_index(nullptr), -1);
}

TEST_F(AlleleDBTest, AlleleAssignmentCopiesAllButSubPosition)
{
    TAllele::numPop = 2;
    TAllele src("124", 3.0, 4);
    src.subPosition = 9;
    src.selected = 0;
    src.expFreq = 0.1;
    src.expFreqWork = 0.2;
    src.popFreqs = std::make_unique<double[]>(2);
    src.popFreqs[0] = 0.4;

    TAllele dst("x", 0.0, 0);
    dst.subPosition = 5;
    dst.groupFreqs = std::make_unique<double[]>(1);
    dst = src;
    EXPECT_STREQ(dst.name.text(), "124");
    EXPECT_EQ(dst.count, 3.0);
    EXPECT_EQ(dst.locusIndex, 4);
    EXPECT_EQ(dst.subPosition, 5);
    EXPECT_EQ(dst.selected, 0);
    EXPECT_EQ(dst.expFreq, 0.1);
    EXPECT_EQ(dst.expFreqWork, 0.2);
    ASSERT_TRUE(dst.popFreqs);
    EXPECT_NE(dst.popFreqs.get(), src.popFreqs.get());
    EXPECT_EQ(dst.popFreqs[0], 0.4);
    EXPECT_EQ(dst.popFreqs[1], 0.0);
    EXPECT_FALSE(dst.groupFreqs);   // the source has none
}

TEST_F(AlleleDBTest, AllelesWriteTheirNameAndCompareByNameInContainers)
{
    std::ostringstream out;
    TAllele a("A", 1.0, 0);
    out << a << '|';
    EXPECT_EQ(out.str(), "A|");

    MY_TIArrayAsVector<TAllele> list(0, 5);
    for (char const* n : {"T", "A", "GA", "G"}) list.Add(new TAllele(n, 1.0, 0));
    TAllele g("G", 0.0, 0);
    TAllele missing("C", 0.0, 0);
    EXPECT_EQ(list.Find(&g), 3);
    EXPECT_EQ(list.Find(&missing), INT_MAX);

    // Heap sort of the one-based block: byte order of the names.
    std::vector<TAllele*> base = {nullptr, list[0], list[1], list[2], list[3]};
    MY_TIArrayAsVector<TAllele>::heapsort(4, base.data());
    std::vector<std::string> sorted;
    for (int i = 1; i <= 4; ++i) sorted.emplace_back(base[i]->name.text());
    EXPECT_EQ(sorted, (std::vector<std::string>{"A", "G", "GA", "T"}));
}

}  // namespace

namespace {

// One-character alleles are found by their first character, also after
// alleles were appended to the list without the database.
TEST(LocusFirstCharacter, FindsTheFirstAlleleOfACharacter)
{
    TLocus locus(0);
    for (char const* name : {"A", "?", "G"}) locus.append(std::make_unique<TAllele>(name, 1.0, 0));
    EXPECT_EQ(locus.find_first_char('G'), 2);
    EXPECT_EQ(locus.find_first_char('T'), -1);
    locus.alleles.Add(new TAllele("T", 1.0, 0));
    EXPECT_EQ(locus.find_first_char('T'), 3);
    locus.append(std::make_unique<TAllele>("C", 1.0, 0));
    EXPECT_EQ(locus.find_first_char('C'), 4);
}

}  // namespace

namespace {

// Every locus of db as "name:allele=count,allele=count" with the counts
// printed to the last bit.
std::vector<std::string> dump(TAlleleDB const& db)
{
    std::vector<std::string> out;
    for (long i = 0; i < db.loci.count(); ++i) {
        std::ostringstream line;
        line.precision(17);
        line << db.loci[i]->name.text() << ":";
        for (long k = 0; k < db.loci[i]->alleles.count(); ++k)
            line << db.loci[i]->alleles[k]->name.text() << "=" << db.loci[i]->alleles[k]->count << ",";
        out.push_back(line.str());
    }
    return out;
}

// Enters texts with weight 0.1 into two databases made ready by prepare,
// one insertion per text and site into the one and locus by locus into
// the other; expects the same databases and gives their number of loci.
template <class Prepare>
long expect_entry_equals_one_by_one(std::vector<std::string> const& texts, Prepare prepare)
{
    TAlleleDB locusByLocus(10);
    TAlleleDB oneByOne(10);
    prepare(locusByLocus);
    prepare(oneByOne);
    double w = 0.1;
    for (std::string const& t : texts)
        for (std::size_t p = 0; p < t.size(); ++p) (void)oneByOne.InsertAllPos(static_cast<int>(p), t[p], w, 0);
    std::vector<std::string_view> const views(texts.begin(), texts.end());
    locusByLocus.enter_characters(views, 0.1);
    EXPECT_EQ(dump(locusByLocus), dump(oneByOne));
    return locusByLocus.loci.count();
}

}  // namespace

// Entering many texts locus by locus leaves the database that one
// insertion per text and site, text after text, leaves: the same loci, the
// alleles in the order they were first met, and counts that are the same
// sums of 0.1 to the last bit (texts of unequal length, a locus that
// already holds alleles, 300 copies of one character).
TEST_F(AlleleDBTest, EnteringCharactersLocusByLocusEqualsOneByOne)
{
    std::vector<std::string> texts = {"ACGT", "AC", "TTGTA", "", "G-?N"};
    for (int i = 0; i < 300; ++i) texts.push_back(i % 7 == 0 ? "CAGT" : "ACGA");
    long const loci = expect_entry_equals_one_by_one(texts, [](TAlleleDB& db) {
        (void)db.InsertAllPos(1, my_string("?"), 0.0);
    });
    EXPECT_EQ(loci, 5);
}

// The same over texts longer than the block of sites tallied at a time:
// texts of unequal lengths (some ending inside a block, one empty) that
// share most of their characters with a pseudo-random first text and
// differ from it at random sites, with loci that already hold alleles of
// non-zero count, so that both the tabulated sums and the one-at-a-time
// sums are taken. The first text is of middle length, then empty.
namespace {

void check_long_texts(std::size_t emptyText)
{
    std::vector<std::string> texts;
    unsigned state = 12345;
    auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7fff; };
    std::string common(6000, 'A');
    for (char& c : common) c = "ACGT"[next() % 4];
    for (std::size_t n = 0; n < 40; ++n) {
        std::string t = common.substr(0, n == emptyText ? 0 : 3000 + next() % 3000);
        for (char& c : t)
            if (next() % 50 == 0) c = "ACGTACGTACGT-?Na"[next() % 16];
        texts.push_back(t);
    }
    (void)expect_entry_equals_one_by_one(texts, [](TAlleleDB& db) {
        (void)db.InsertAllPos(0, my_string("G"), 0.7);
        (void)db.InsertAllPos(1, my_string("T"), 0.0);
    });
}

}  // namespace

TEST_F(AlleleDBTest, EnteringLongCharacterTextsLocusByLocusEqualsOneByOne)
{
    for (std::size_t emptyText : {std::size_t{7}, std::size_t{0}}) {
        SCOPED_TRACE(emptyText);
        check_long_texts(emptyText);
    }
}

TEST(AlleleName, NamesAPieceAsStrcmpWouldTheTextUpToItsFirstNul)
{
    using namespace std::string_view_literals;
    struct Case {
        char const* name;
        std::string_view piece;
        bool same;
    } const cases[] = {
        {"12", "12"sv, true},
        {"12", "1"sv, false},      // the name goes on
        {"1", "12"sv, false},      // the piece goes on
        {"12", "13"sv, false},
        {"", ""sv, true},
        {"12", "12\0x"sv, true},   // the piece ends at its NUL
        {"", "\0x"sv, true},
        {"1", "\0"sv, false},
    };
    for (Case const& c : cases)
        EXPECT_EQ(model::name_part(c.piece) == std::string_view(c.name), c.same) << c.name << " / " << std::string(c.piece);
}
