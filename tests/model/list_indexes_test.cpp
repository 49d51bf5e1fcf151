// Tests of the indexes kept beside the allele lists of loci and beside the
// haplotype list: entering and finding many distinct alleles and
// definitions gives the positions, order and counts that a walk of the
// list gives, and the indexes agree with their lists (verify) after every
// kind of change the lists undergo.

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/allele_db.h"
#include "model/haplo_db.h"
#include "model/locus.h"

namespace {

// The name of allele number k of a sequence of entries in which names
// repeat irregularly: 0, 1, 2, 0, 4, 5, 3, 7, ...
std::string name_of(int k)
{
    return "a" + std::to_string(k % 4 == 3 ? k / 2 : k);
}

// The positions and counts a walk gives: the names in order of first
// entry, with the weights entered under each.
struct Walked {
    std::vector<std::string> names;
    std::map<std::string, double> counts;

    int enter(std::string const& name, double w)
    {
        counts[name] += w;
        for (std::size_t k = 0; k < names.size(); ++k)
            if (names[k] == name) return static_cast<int>(k);
        names.push_back(name);
        return static_cast<int>(names.size() - 1);
    }
};

TEST(LocusIndex, ManyDistinctAllelesEnterInOrderWithTheirCounts)
{
    TAlleleDB db(1);
    Walked walk;
    for (int k = 0; k < 600; ++k) {
        std::string const name = name_of(k);
        double const w = 1.0 + k % 5;
        EXPECT_EQ(db.insert_text(0, name, w), walk.enter(name, w)) << name;
        if (k % 97 == 0) {
            EXPECT_TRUE(db.loci[0]->verify()) << k;
        }
    }
    TLocus const& locus = *db.loci[0];
    ASSERT_EQ(locus.alleles.count(), static_cast<long>(walk.names.size()));
    for (long k = 0; k < locus.alleles.count(); ++k) {
        TAllele const& a = *locus.alleles[k];
        EXPECT_EQ(a.name.text(), walk.names[static_cast<std::size_t>(k)]);
        EXPECT_EQ(a.count, walk.counts[a.name.text()]);
        EXPECT_EQ(locus.get_allele_index(&a), k);
        EXPECT_EQ(locus.find_name(a.name.text()), k);
    }
    EXPECT_EQ(locus.find_name("absent"), -1);
    EXPECT_EQ(locus.get_allele_index(&db.notFound), -1);
    EXPECT_TRUE(locus.verify());
}

TEST(LocusIndex, APieceIsReadUpToItsFirstNul)
{
    TAlleleDB db(1);
    for (int k = 0; k < 40; ++k) (void)db.insert_text(0, name_of(k), 1.0);
    long const n = db.loci[0]->alleles.count();
    int const a5 = db.loci[0]->find_name("a5");   // entered at k = 5 and 11
    ASSERT_GE(a5, 0);
    std::string const piece("a5\0tail", 7);
    EXPECT_EQ(db.insert_text(0, piece, 2.0), a5);
    EXPECT_EQ(db.loci[0]->alleles[a5]->count, 4.0);
    EXPECT_EQ(db.loci[0]->alleles.count(), n);
}

TEST(LocusIndex, AssignmentGivesTheCopyItsOwnIndexes)
{
    TAlleleDB db(2);
    for (int k = 0; k < 300; ++k) (void)db.insert_text(k % 2, name_of(k), 1.0);
    (void)db.loci[0]->find_name("a0");   // the tables are made
    TAlleleDB copy(2);
    for (int k = 0; k < 50; ++k) (void)copy.insert_text(0, "other" + std::to_string(k), 1.0);
    copy = db;
    for (long i = 0; i < 2; ++i) {
        TLocus const& locus = *copy.loci[i];
        EXPECT_TRUE(locus.verify());
        EXPECT_EQ(locus.find_name("other7"), -1);
        for (long k = 0; k < locus.alleles.count(); ++k) {
            EXPECT_EQ(locus.find_name(locus.alleles[k]->name.text()), k);
            EXPECT_EQ(locus.get_allele_index(locus.alleles[k]), k);
            EXPECT_EQ(locus.get_allele_index(db.loci[i]->alleles[k]), -1);   // the source's objects
        }
    }
    // Entering into the copy goes on from the copied alleles.
    long const n = copy.loci[0]->alleles.count();
    EXPECT_EQ(copy.insert_text(0, "fresh", 1.0), n);
    EXPECT_EQ(copy.insert_text(0, copy.loci[0]->alleles[3]->name.text(), 1.0), 3);
    EXPECT_TRUE(copy.loci[0]->verify());
}

TEST(LocusIndex, DestroyThenEnterAgain)
{
    TAlleleDB db(1);
    for (int k = 0; k < 100; ++k) (void)db.insert_text(0, name_of(k), 1.0);
    db.destroy();
    for (int k = 0; k < 30; ++k) EXPECT_EQ(db.insert_text(0, "b" + std::to_string(k), 1.0), k);
    EXPECT_EQ(db.loci[0]->find_name("a1"), -1);
    EXPECT_TRUE(db.loci[0]->verify());
}

// A locus sorted by name once its tables are made (more than 16 alleles, as
// the allele-frequency files and the site frequency spectra sort the pooled
// loci between two passes): every later entry goes to the allele of its
// name, found at its new position, and the first characters follow.
TEST(LocusIndex, SortedLocusFindsEveryAlleleAtItsNewPlace)
{
    TAlleleDB db(1);
    for (int k = 18; k >= 1; --k) (void)db.insert_text(0, "a" + std::string(k < 10 ? "0" : "") + std::to_string(k), 1.0);
    TLocus& locus = *db.loci[0];
    ASSERT_EQ(locus.find_name("a18"), 0);   // the tables are made, in entry order
    ASSERT_EQ(locus.find_first_char('a'), 0);
    locus.sort_by_name();
    ASSERT_TRUE(locus.verify());
    for (int k = 1; k <= 18; ++k) {
        std::string const name = "a" + std::string(k < 10 ? "0" : "") + std::to_string(k);
        SCOPED_TRACE(name);
        EXPECT_EQ(locus.alleles[k - 1]->name.text(), name);
        EXPECT_EQ(locus.find_name(name), k - 1);
        EXPECT_EQ(locus.get_allele_index(locus.alleles[k - 1]), k - 1);
        // One more copy of each allele: 2 for a01 .. a18, each at its place.
        EXPECT_EQ(db.insert_text(0, name, 1.0), k - 1);
        EXPECT_EQ(locus.alleles[k - 1]->count, 2.0);
    }
    EXPECT_EQ(locus.alleles.count(), 18);
    EXPECT_EQ(db.insert_text(0, "a00", 1.0), 18);   // a new name is appended
    EXPECT_EQ(locus.find_name("a00"), 18);
    EXPECT_TRUE(locus.verify());
}

// A locus of more than 16 alleles finds the first allele of a character
// through its table: the answers are those of a walk of the names, after
// the table is made, after alleles appended beyond it, and after a sort.
TEST(LocusIndex, FirstCharacterOfALongLocus)
{
    TAlleleDB db(1);
    (void)db.insert_text(0, "x", 1.0);
    TLocus& locus = *db.loci[0];
    auto const walked = [&locus](char c) {
        for (long k = 0; k < locus.alleles.count(); ++k)
            if (locus.alleles[k]->name.text()[0] == c) return static_cast<int>(k);
        return -1;
    };
    auto const expect_walked = [&](char const* when) {
        SCOPED_TRACE(when);
        for (char c : std::string("abcdefxyz?")) EXPECT_EQ(locus.find_first_char(c), walked(c)) << c;
        EXPECT_TRUE(locus.verify());
    };
    // 24 names whose first characters run e, d, c, b, a, e, d, ...
    for (int k = 0; k < 24; ++k) (void)db.insert_text(0, std::string(1, static_cast<char>('e' - k % 5)) + std::to_string(k), 1.0);
    expect_walked("table made");
    (void)db.insert_text(0, "f1", 1.0);
    (void)db.insert_text(0, "y", 1.0);
    expect_walked("appended");
    locus.sort_by_name();
    expect_walked("sorted");
    EXPECT_EQ(locus.find_first_char('a'), 0);   // a14 .. a9 come first once sorted
}

// ---------------------------------------------------------------- the haplotype list

class HaploListIndex : public ::testing::Test {
protected:
    Haplo_DB list;

    HaploDef* add(std::string const& id, std::string const& content)
    {
        auto def = std::make_unique<HaploDef>();
        def->id = id.c_str();
        def->content = content.c_str();
        list.haplotypes.Add(def.get());
        return def.release();
    }

    // n definitions "h<k>" of content "c<k>" from number first on.
    void add_many(int first, int n)
    {
        for (int k = first; k < first + n; ++k) add("h" + std::to_string(k), "c" + std::to_string(k));
    }

    long find_content(std::string const& content)
    {
        my_string text(content.c_str());
        HaploDef const* const def = list.find(text);
        if (def == nullptr) return -1;
        for (long k = 0; k < list.haplotypes.count(); ++k)
            if (list.haplotypes[k] == def) return k;
        return -2;   // not in the list
    }
};

TEST_F(HaploListIndex, DefinitionsFoundByContentAndIdentifierAsTheListGrows)
{
    for (int round = 0; round < 4; ++round) {
        add_many(100 * round, 100);
        for (int k = 0; k < 100 * (round + 1); k += 7) {
            EXPECT_EQ(list.find_id(("h" + std::to_string(k)).c_str()), k);
            EXPECT_EQ(find_content("c" + std::to_string(k)), k);
        }
        EXPECT_EQ(list.find_id("h100000"), INT_MAX);
        EXPECT_EQ(find_content("c100000"), -1);
        EXPECT_TRUE(list.verify());
    }
    // A content that repeats is found at its first definition.
    add("again", "c5");
    EXPECT_EQ(find_content("c5"), 5);
    EXPECT_TRUE(list.verify());
}

TEST_F(HaploListIndex, AContentIsComparedOverItsWholeLength)
{
    add_many(0, 50);
    add("short", "c1");
    my_string longer("c1x");
    EXPECT_EQ(list.find(longer), nullptr);
    my_string prefix("c");
    EXPECT_EQ(list.find(prefix), nullptr);
}

TEST_F(HaploListIndex, AFlushedAndRefilledListIsIndexedAnew)
{
    add_many(0, 60);
    EXPECT_EQ(find_content("c30"), 30);
    // Flushed behind the list's back, refilled with as many others.
    list.haplotypes.Flush();
    add_many(1000, 60);
    EXPECT_EQ(find_content("c30"), -1);
    EXPECT_EQ(find_content("c1030"), 30);
    EXPECT_EQ(list.find_id("h1059"), 59);
    EXPECT_TRUE(list.verify());
    list.reset();
    add_many(2000, 60);
    EXPECT_EQ(list.find_id("h1030"), INT_MAX);
    EXPECT_EQ(list.find_id("h2030"), 30);
    EXPECT_TRUE(list.verify());
}

TEST_F(HaploListIndex, AKeyChangedWithinTheListIsSeenWhenItsOldKeyIsLookedUp)
{
    add_many(0, 60);
    EXPECT_EQ(list.find_id("h20"), 20);
    EXPECT_EQ(find_content("c30"), 30);
    list.haplotypes[20]->id = "renamed";
    list.haplotypes[30]->content = "recoded";
    EXPECT_EQ(list.find_id("h20"), INT_MAX);
    EXPECT_EQ(find_content("c30"), -1);
    EXPECT_EQ(list.find_id("renamed"), 20);
    EXPECT_EQ(find_content("recoded"), 30);
    EXPECT_EQ(list.find_id("h21"), 21);
    EXPECT_TRUE(list.verify());
}

TEST_F(HaploListIndex, ARemovedDefinitionMovesTheOthersUp)
{
    add_many(0, 60);
    EXPECT_EQ(list.find_id("h59"), 59);
    EXPECT_EQ(list.haplotypes.Detach(10), 1);
    EXPECT_EQ(list.find_id("h10"), INT_MAX);
    EXPECT_EQ(list.find_id("h11"), 10);
    EXPECT_EQ(find_content("c59"), 58);
    EXPECT_TRUE(list.verify());
}

}  // namespace
