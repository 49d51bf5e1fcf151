// Tests of the phenotype conversion of samples with many distinct gene
// copies, where the definitions, entries and alleles are found through
// indexes: the list, the entries, the gene copies and the alleles come out
// in the order and with the counts that walking the lists gives.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/log_dir_fixture.h"
#include "model/allele_db.h"
#include "model/haplo_db.h"
#include "model/locus.h"
#include "project/population.h"
#include "project/profile_settings.h"
#include "config/settings.h"

namespace {

constexpr std::int64_t amova = 512;

// The text of gene copy k of a sample in which texts repeat irregularly,
// with two loci: "x<k> y<k mod 7>".
std::string copy_text(int k)
{
    return "x" + std::to_string(k % 5 == 4 ? k / 3 : k) + " y" + std::to_string(k % 7);
}

class ManyGeneCopies : public tavi_test::LogDirTest {
protected:
    void SetUp() override
    {
        tavi_test::LogDirTest::SetUp();
        ProfileSettings::DataType = STANDARD;
        ProfileSettings::LocusSeparator = ' ';
    }

    void TearDown() override
    {
        ProfileSettings::DataType = saved_type_;
        ProfileSettings::LocusSeparator = saved_separator_;
        tavi_test::LogDirTest::TearDown();
    }

    // A genotypic sample of n individuals, individual i of count 1 + i mod 3
    // holding copies 2i and 2i + 1.
    static std::unique_ptr<Population> sample(int n)
    {
        auto p = std::make_unique<Population>();
        p->name = "many";
        p->profile.GenotypicData = 1;
        for (int i = 0; i < n; ++i) {
            auto ph = std::make_unique<TPhenotype>(my_string(("i" + std::to_string(i)).c_str()), 1.0 + i % 3);
            ph->alleles1 = copy_text(2 * i).c_str();
            ph->alleles2 = copy_text(2 * i + 1).c_str();
            p->phenotypes.phenotypes.Add(ph.release());
        }
        return p;
    }

private:
    TDataType saved_type_ = ProfileSettings::DataType;
    char saved_separator_ = ProfileSettings::LocusSeparator;
};

TEST_F(ManyGeneCopies, EntriesAndDefinitionsAsAWalkMakesThem)
{
    constexpr int n = 300;
    // By a walk: the texts in order of first meeting, numbered h1, h2, ...
    // on an empty list, each with its copies.
    std::vector<std::string> texts;
    std::map<std::string, int> copies;
    std::vector<std::string> geneCopies;
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 2; ++c) {
            std::string const text = copy_text(2 * i + c);
            if (copies[text] == 0) texts.push_back(text);
            copies[text] += 1 + i % 3;
            for (int w = 0; w < 1 + i % 3; ++w) geneCopies.push_back(text);
        }
    // Gene copies are taken in pairs, one pair per count.
    std::vector<std::string> pairs;
    for (int i = 0; i < n; ++i)
        for (int w = 0; w < 1 + i % 3; ++w) {
            pairs.push_back(copy_text(2 * i));
            pairs.push_back(copy_text(2 * i + 1));
        }

    Haplo_DB list;
    ::settings run;
    run.TaskNumber = amova;
    std::unique_ptr<Population> p = sample(n);
    p->phen_to_gam(&list, nullptr, &run);

    ASSERT_EQ(list.haplotypes.count(), static_cast<long>(texts.size()));
    for (long k = 0; k < list.haplotypes.count(); ++k) {
        HaploDef const& def = *list.haplotypes[k];
        std::string const& text = texts[static_cast<std::size_t>(k)];
        EXPECT_EQ(def.id.text(), "h" + std::to_string(k + 1));
        EXPECT_EQ(def.content.text(), text);
        EXPECT_EQ(def.totalCount, copies[text]);
        ASSERT_EQ(p->haplotypeEntries[k]->def, &def);   // each met first in this one sample
        EXPECT_EQ(p->haplotypeEntries[k]->count, copies[text]);
    }
    EXPECT_EQ(p->haplotypeEntries.count(), list.haplotypes.count());
    ASSERT_EQ(p->geneCopyEntries.count(), static_cast<long>(pairs.size()));
    for (long k = 0; k < p->geneCopyEntries.count(); ++k)
        EXPECT_EQ(p->geneCopyEntries[k]->def->content.text(), pairs[static_cast<std::size_t>(k)]);
    EXPECT_TRUE(list.verify());
}

TEST_F(ManyGeneCopies, AllelesOfManyCopiesEnterAsOneByOne)
{
    constexpr int n = 200;
    TAlleleDB db(2);
    std::unique_ptr<Population> p = sample(n);
    p->alleleDB = &db;
    EXPECT_EQ(p->build_allele_vectors(' '), 1);
    // Locus 0 by a walk: the x names in order of first meeting, each
    // summing half the relative frequency of its phenotype per copy.
    std::vector<std::string> names;
    std::map<std::string, double> counts;
    for (int i = 0; i < n; ++i) {
        TPhenotype const& ph = *p->phenotypes.phenotypes[i];
        for (int c = 0; c < 2; ++c) {
            std::string const text = copy_text(2 * i + c);
            std::string const name = text.substr(0, text.find(' '));
            if (counts.count(name) == 0) names.push_back(name);
            counts[name] += 0.5 * ph.relFreq;
        }
    }
    TLocus const& locus = *db.loci[0];
    ASSERT_EQ(locus.alleles.count(), static_cast<long>(names.size()));
    for (long k = 0; k < locus.alleles.count(); ++k) {
        std::string const& name = names[static_cast<std::size_t>(k)];
        EXPECT_EQ(locus.alleles[k]->name.text(), name);
        EXPECT_EQ(locus.alleles[k]->count, counts[name]);
    }
    EXPECT_EQ(db.loci[1]->alleles.count(), 7);
    EXPECT_TRUE(locus.verify());
    EXPECT_TRUE(db.loci[1]->verify());
    // Each pseudo-haplotype holds the alleles of its text.
    for (int i = 0; i < n; i += 17) {
        TPhenotype const& ph = *p->phenotypes.phenotypes[i];
        std::string const text = copy_text(2 * i);
        TPopHaplotype const& h = *ph.pseudoHapl1;
        EXPECT_EQ(std::string(h.alleles[0]->name.text()) + " " + h.alleles[1]->name.text(), text);
    }
}

TEST_F(ManyGeneCopies, MergingManyEntriesKeepsTheFirstOfEachInOrder)
{
    // 100 definitions; entries for definition k mod 100 ... by a walk.
    std::vector<std::unique_ptr<HaploDef>> defs;
    for (int k = 0; k < 100; ++k) defs.push_back(std::make_unique<HaploDef>());
    Population p;
    std::vector<HaploDef*> order;
    std::map<HaploDef*, int> sums;
    for (int e = 0; e < 500; ++e) {
        HaploDef* const def = defs[static_cast<std::size_t>((e * 37) % (e < 250 ? 100 : 61))].get();
        p.haplotypeEntries.Add(new PHaploDef{def, e % 4});
        if (sums.count(def) == 0) order.push_back(def);
        sums[def] += e % 4;
    }
    EXPECT_EQ(p.check_phaplodef_redond(), 1);
    ASSERT_EQ(p.haplotypeEntries.count(), static_cast<long>(order.size()));
    for (long k = 0; k < p.haplotypeEntries.count(); ++k) {
        EXPECT_EQ(p.haplotypeEntries[k]->def, order[static_cast<std::size_t>(k)]);
        EXPECT_EQ(p.haplotypeEntries[k]->count, sums[order[static_cast<std::size_t>(k)]]);
    }
}

}  // namespace
