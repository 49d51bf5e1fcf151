// Tests of the conversions of a sample's data: pseudo-haplotypes built from
// the phenotypes' allelic texts, haplotype entries made from phenotypes on
// the definitions of the haplotype list, a sample filled from a whole list,
// the merging of entries of one definition, and the two collection passes
// that hand the first two to every sample.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/log_dir_fixture.h"
#include "model/allele_db.h"
#include "model/haplo_db.h"
#include "model/locus.h"
#include "model/report_lines.h"
#include "project/population.h"
#include "project/profile_settings.h"
#include "project/samples.h"
#include "config/settings.h"

namespace {

using tavi_test::count_all_reports;
using tavi_test::count_reports;
using Strings = std::vector<std::string>;

constexpr std::int64_t amova = 512;
constexpr std::int64_t pairwise_fst = 1024;

// A genotypic sample of individuals {id, count, first copy, second copy}.
struct Individual {
    char const* id;
    double count;
    char const* first;
    char const* second;
};

std::unique_ptr<Population> genotypic_sample(char const* name, std::vector<Individual> const& individuals)
{
    auto p = std::make_unique<Population>();
    p->name = name;
    p->profile.GenotypicData = 1;
    for (Individual const& i : individuals) {
        auto ph = std::make_unique<TPhenotype>(my_string(i.id), i.count);
        ph->alleles1 = i.first;
        ph->alleles2 = i.second;
        p->phenotypes.phenotypes.Add(ph.release());
    }
    return p;
}

// "id:count" of every entry of a list, in order.
Strings entries(Population::EntryList const& list)
{
    Strings out;
    for (long i = 0; i < list.count(); ++i)
        out.push_back(std::string(list[i]->def->id.text()) + ":" + std::to_string(list[i]->count));
    return out;
}

// "id content totalCount" of every definition of the list, in order.
Strings definitions(Haplo_DB const& list)
{
    Strings out;
    for (long i = 0; i < list.haplotypes.count(); ++i) {
        HaploDef const& d = *list.haplotypes[i];
        out.push_back(std::string(d.id.text()) + " " + d.content.text() + " " + std::to_string(d.totalCount));
    }
    return out;
}

// The allele names of a haplotype's alleles, one per locus.
Strings names_of(HaploAlleles const& alleles)
{
    Strings out;
    for (long i = 0; i < alleles.count(); ++i) out.push_back(alleles[i]->name.text());
    return out;
}

// The allele names of a pseudo-haplotype, one per locus.
Strings names(TPopHaplotype const& h)
{
    return names_of(h.alleles);
}

// "name=count" of every allele of locus i of db, in order.
Strings locus(TAlleleDB& db, long i)
{
    Strings out;
    TLocus const& l = *db.loci[i];
    for (long k = 0; k < l.alleles.count(); ++k) {
        TAllele const& a = *l.alleles[k];
        out.push_back(std::string(a.name.text()) + "=" + std::to_string(a.count));
    }
    return out;
}

class PhenotypeConversionTest : public tavi_test::LogDirTest {
protected:
    TAlleleDB db{10};
    Haplo_DB list;
    ::settings run;

    void SetUp() override
    {
        tavi_test::LogDirTest::SetUp();
        use(DNA, '\0');
    }

    void TearDown() override
    {
        ProfileSettings::DataType = saved_type_;
        ProfileSettings::LocusSeparator = saved_separator_;
        tavi_test::LogDirTest::TearDown();
    }

    static void use(TDataType type, char separator)
    {
        ProfileSettings::DataType = type;
        ProfileSettings::LocusSeparator = separator;
    }

    HaploDef* listed(char const* id, char const* content, int total = 0)
    {
        auto def = std::make_unique<HaploDef>();
        def->id = id;
        def->content = content;
        def->totalCount = total;
        list.haplotypes.Add(def.get());
        return def.release();
    }

    int reports(char const* kind, char const* origin, char const* text)
    {
        return count_reports(log_lines(), kind, origin, text);
    }

private:
    TDataType saved_type_ = ProfileSettings::DataType;
    char saved_separator_ = ProfileSettings::LocusSeparator;
};

// ---------------------------------------------------------------- pseudo-haplotypes

TEST_F(PhenotypeConversionTest, PseudoHaplotypesOneCharacterPerLocus)
{
    // Two individuals at two loci. Relative frequencies 1/4 and 3/4, so
    // every allele of i1 enters with 0.5 x 0.25 = 0.125 per gene copy and
    // every allele of i2 with 0.5 x 0.75 = 0.375:
    //   locus 0: A = 0.125 (i1 copy 1) + 0.125 (i1 copy 2) + 0.375 (i2 copy 1) = 0.625,
    //            T = 0.375 (i2 copy 2)
    //   locus 1: C = 0.125 + 0.375 + 0.375 = 0.875, G = 0.125
    // Each locus adds up to 1, the alleles' frequencies among gene copies.
    auto p = genotypic_sample("pop1", {{"i1", 1, "AC", "AG"}, {"i2", 3, "AC", "TC"}});
    p->alleleDB = &db;
    EXPECT_EQ(p->build_allele_vectors('\0'), 1);

    ASSERT_EQ(db.loci.count(), 2);
    EXPECT_EQ(locus(db, 0), (Strings{"A=0.625000", "T=0.375000"}));
    EXPECT_EQ(locus(db, 1), (Strings{"C=0.875000", "G=0.125000"}));

    TPhenotype const& i1 = *p->phenotypes.phenotypes[0];
    TPhenotype const& i2 = *p->phenotypes.phenotypes[1];
    EXPECT_DOUBLE_EQ(i1.relFreq, 0.25);
    EXPECT_DOUBLE_EQ(i2.relFreq, 0.75);
    ASSERT_TRUE(i1.pseudoHapl1 && i1.pseudoHapl2 && i2.pseudoHapl1 && i2.pseudoHapl2);
    EXPECT_EQ(names(*i1.pseudoHapl1), (Strings{"A", "C"}));
    EXPECT_EQ(names(*i1.pseudoHapl2), (Strings{"A", "G"}));
    EXPECT_EQ(names(*i2.pseudoHapl2), (Strings{"T", "C"}));
    // Alleles are shared objects: the same text at a locus is one allele.
    EXPECT_EQ(i1.pseudoHapl1->alleles[0], i2.pseudoHapl1->alleles[0]);
    EXPECT_EQ(*i1.pseudoHapl1, *i2.pseudoHapl1);
    EXPECT_STREQ(i1.pseudoHapl1->name.text(), "UNKNOWN");
    EXPECT_EQ(i1.pseudoHapl1->separator, '\0');
    EXPECT_EQ(i1.pseudoHapl1->printedId, -1);
    EXPECT_EQ(i1.pseudoHapl1->fixed, 0);
    EXPECT_EQ(count_all_reports(log_lines()), 0);
}

TEST_F(PhenotypeConversionTest, PseudoHaplotypesBetweenSeparatorsSkipEmptyPieces)
{
    // With the separator ';' the texts ;12;;14 and ;12;14 both hold the
    // alleles 12 (locus 0) and 14 (locus 1).
    use(MICROSAT, ';');
    auto p = genotypic_sample("pop1", {{"i1", 1, ";12;;14", ";12;14"}});
    p->alleleDB = &db;
    p->build_allele_vectors(';');

    TPhenotype const& i1 = *p->phenotypes.phenotypes[0];
    EXPECT_EQ(names(*i1.pseudoHapl1), (Strings{"12", "14"}));
    EXPECT_EQ(*i1.pseudoHapl1, *i1.pseudoHapl2);
    EXPECT_EQ(i1.pseudoHapl1->separator, ';');
    ASSERT_EQ(db.loci.count(), 2);
    // One individual: relative frequency 1, so each gene copy adds 0.5.
    EXPECT_EQ(locus(db, 0), (Strings{"12=1.000000"}));
    EXPECT_EQ(locus(db, 1), (Strings{"14=1.000000"}));
}

TEST_F(PhenotypeConversionTest, SeparatedCopiesEnterAsOneByOneAcrossBlocksOfLoci)
{
    // Three individuals over 5,000 loci (past the blocks of loci the entry
    // works in), with relative frequencies 1/6, 2/6 and 3/6 so that the
    // weights differ, and a second gene copy of i2 that stops after 2,100
    // loci. The database must be the one the gene copies give when entered
    // one after the other through InsertAllPos, the route written out here:
    // the same loci, allele order and counts to the last bit. Every
    // pseudo-haplotype is coded in one byte a locus (three alleles a locus).
    use(STANDARD, ' ');
    int const loci = 5000;
    auto text = [](int loci, int shift) {
        std::string t;
        for (int k = 0; k < loci; ++k) t += "  a" + std::to_string((k * 7 + shift) % 3);
        return t;
    };
    std::vector<std::string> const copies = {text(loci, 0), text(loci, 1), text(loci, 2),
                                             text(2100, 0), text(loci, 1), text(loci, 1)};
    auto p = genotypic_sample("pop1", {{"i1", 1, copies[0].c_str(), copies[1].c_str()},
                                       {"i2", 2, copies[2].c_str(), copies[3].c_str()},
                                       {"i3", 3, copies[4].c_str(), copies[5].c_str()}});
    p->alleleDB = &db;
    p->build_allele_vectors(' ');
    // A second sample over the same database meets stored alleles, and a
    // new one (b) at locus 3,000, behind them.
    std::string withNew = text(loci, 2);
    withNew.replace(withNew.find(" a", 3000 * 4), 4, "  b ");
    auto p2 = genotypic_sample("pop2", {{"j1", 1, copies[1].c_str(), withNew.c_str()}});
    p2->alleleDB = &db;
    p2->build_allele_vectors(' ');

    TAlleleDB expected(10);
    EXPECT_DOUBLE_EQ(p->phenotypes.phenotypes[1]->relFreq, 2.0 / 6);
    std::vector<std::string> all = copies;
    all.push_back(copies[1]);
    all.push_back(withNew);
    for (std::size_t c = 0; c < all.size(); ++c) {
        double const weight = c < copies.size() ? 0.5 * p->phenotypes.phenotypes[static_cast<long>(c / 2)]->relFreq
                                                : 0.5;
        int k = 0;
        std::size_t at = 0;
        while ((at = all[c].find_first_not_of(' ', at)) != std::string::npos) {
            std::size_t const end = std::min(all[c].find(' ', at), all[c].size());
            expected.InsertAllPos(k++, my_string(all[c].substr(at, end - at).c_str()), weight);
            at = end;
        }
    }
    ASSERT_EQ(db.loci.count(), expected.loci.count());
    for (long i = 0; i < db.loci.count(); ++i) {
        ASSERT_EQ(db.loci[i]->alleles.count(), expected.loci[i]->alleles.count()) << "locus " << i;
        for (long k = 0; k < db.loci[i]->alleles.count(); ++k) {
            EXPECT_STREQ(db.loci[i]->alleles[k]->name.text(), expected.loci[i]->alleles[k]->name.text());
            EXPECT_EQ(db.loci[i]->alleles[k]->count, expected.loci[i]->alleles[k]->count);   // exact sums
        }
    }
    TPhenotype const& i2 = *p->phenotypes.phenotypes[1];
    EXPECT_EQ(i2.pseudoHapl1->alleles.count(), loci);
    EXPECT_EQ(i2.pseudoHapl2->alleles.count(), 2100);
    EXPECT_EQ(i2.pseudoHapl1->alleles.code_width(), 1);
    ASSERT_EQ(db.loci[3000]->alleles.count(), 4);   // a0, a1, a2 from pop1, then b
    EXPECT_STREQ(db.loci[3000]->alleles[3]->name.text(), "b");
    EXPECT_STREQ(p2->phenotypes.phenotypes[0]->pseudoHapl2->alleles[3000]->name.text(), "b");
    // Locus 4,999 of i2's first copy: (4999 x 7 + 2) mod 3 = 34,995 mod 3 = 0.
    EXPECT_STREQ(i2.pseudoHapl1->alleles[4999]->name.text(), "a0");
    EXPECT_EQ(i2.pseudoHapl1->alleles[4999]->locusIndex, 4999);
}

TEST_F(PhenotypeConversionTest, RecessiveTextAndMissingDataAreAllelesLikeAnyOther)
{
    // The recessive-allele text stands first at every locus before the
    // pseudo-haplotypes are built; a gene copy that shows it refers to that
    // allele, and the missing-data character is an allele of its own.
    use(MICROSAT, ';');
    auto p = genotypic_sample("pop1", {{"i1", 1, ";12;null", ";?;16"}});
    p->profile.RecessiveData = 1;
    p->alleleDB = &db;
    p->make_all_blanks(';');
    p->build_allele_vectors(';');

    // i1 alone: relative frequency 1, weight 0.5 per gene copy.
    EXPECT_EQ(locus(db, 0), (Strings{"null=0.000000", "12=0.500000", "?=0.500000"}));
    EXPECT_EQ(locus(db, 1), (Strings{"null=0.500000", "16=0.500000"}));
    TPhenotype const& i1 = *p->phenotypes.phenotypes[0];
    EXPECT_EQ(i1.pseudoHapl1->alleles[1], db.loci[1]->alleles[0]);
    EXPECT_EQ(names(*i1.pseudoHapl2), (Strings{"?", "16"}));
}

TEST_F(PhenotypeConversionTest, AlleleVectorsOfAllSamplesReferToOneDatabase)
{
    // Two samples over one database: an allele text at a locus is entered
    // once, whichever sample meets it, and building the vectors again (the
    // data-type classes do so before their analyses) points at the same
    // alleles without adding any.
    Samples samples;
    samples.Populations.Add(genotypic_sample("pop1", {{"i1", 1, "AC", "AG"}}).release());
    samples.Populations.Add(genotypic_sample("pop2", {{"i2", 2, "AC", "TG"}}).release());
    samples.init_all_pointers(&db);
    samples.build_all_vectors('\0');

    TPhenotype const& i1 = *samples.Populations[0]->phenotypes.phenotypes[0];
    TPhenotype const& i2 = *samples.Populations[1]->phenotypes.phenotypes[0];
    EXPECT_EQ(*i1.pseudoHapl1, *i2.pseudoHapl1);   // AC in both samples
    EXPECT_EQ(i1.pseudoHapl2->alleles[1], i2.pseudoHapl2->alleles[1]);   // G at locus 1
    ASSERT_EQ(db.loci.count(), 2);
    EXPECT_EQ(db.loci[0]->alleles.count(), 2);   // A, T
    EXPECT_EQ(db.loci[1]->alleles.count(), 2);   // C, G

    TAllele const* const a = i1.pseudoHapl1->alleles[0];
    samples.build_all_vectors('\0');
    EXPECT_EQ(samples.Populations[0]->phenotypes.phenotypes[0]->pseudoHapl1->alleles[0], a);
    EXPECT_EQ(samples.Populations[1]->phenotypes.phenotypes[0]->pseudoHapl1->alleles[0], a);
    EXPECT_EQ(db.loci.count(), 2);
    EXPECT_EQ(db.loci[0]->alleles.count(), 2);
    EXPECT_EQ(db.loci[1]->alleles.count(), 2);
}

TEST_F(PhenotypeConversionTest, NoDatabaseNoVectors)
{
    auto p = genotypic_sample("pop1", {{"i1", 1, "AC", "AG"}});
    EXPECT_EQ(p->build_allele_vectors('\0'), 1);
    EXPECT_FALSE(p->phenotypes.phenotypes[0]->pseudoHapl1);
}

// ---------------------------------------------------------------- haplotype entries

TEST_F(PhenotypeConversionTest, PhenotypesOfTwoSamplesBecomeHaplotypeEntries)
{
    // DNA, AMOVA selected, empty haplotype list.
    //   pop1: i1 x2  AC / AG  -> new h1 "AC" (2), new h2 "AG" (2)
    //         i2 x1  AC / AC  -> h1 grows by 1 twice (4)
    //         entries {h1, 2 + 1 + 1}, {h2, 2}; gene copies h1 h2 h1 h2 h1 h1
    //   pop2: i3 x1  TG / AG  -> numbering goes on from the list's 2: new h3
    //         "TG" (1); h2 grows to 3; entries {h3, 1}, {h2, 1}
    // Total copies: 4 + 3 + 1 = 8 = 2 x (3 + 1) individuals.
    // The conversion does not look at the gametic phase: the run
    // preparation decides whether unphased data are converted.
    run.TaskNumber = amova;
    for (int phase : {1, 0}) {
        Haplo_DB fresh;
        Samples samples;
        samples.Populations.Add(genotypic_sample("pop1", {{"i1", 2, "AC", "AG"}, {"i2", 1, "AC", "AC"}}).release());
        samples.Populations.Add(genotypic_sample("pop2", {{"i3", 1, "TG", "AG"}}).release());
        for (long i = 0; i < samples.count(); ++i) samples.Populations[i]->profile.GameticPhase = phase;
        samples.phen_to_gam(&fresh, nullptr, &run);

        EXPECT_EQ(definitions(fresh), (Strings{"h1 AC 4", "h2 AG 3", "h3 TG 1"})) << phase;
        Population const& pop1 = *samples.Populations[0];
        Population const& pop2 = *samples.Populations[1];
        EXPECT_EQ(entries(pop1.haplotypeEntries), (Strings{"h1:4", "h2:2"}));
        EXPECT_EQ(entries(pop1.geneCopyEntries), (Strings{"h1:1", "h2:1", "h1:1", "h2:1", "h1:1", "h1:1"}));
        EXPECT_EQ(entries(pop2.haplotypeEntries), (Strings{"h3:1", "h2:1"}));
        EXPECT_EQ(entries(pop2.geneCopyEntries), (Strings{"h3:1", "h2:1"}));
        EXPECT_EQ(pop1.numEntries, 2);
        EXPECT_EQ(pop2.numEntries, 2);
        EXPECT_EQ(pop1.fromPhenotypes, 1);
        EXPECT_EQ(pop2.fromPhenotypes, 1);
        EXPECT_EQ(pop1.phenotypes.phenotypes.count(), 2);   // the phenotypes stay
    }
    EXPECT_EQ(count_all_reports(log_lines()), 0);
}

TEST_F(PhenotypeConversionTest, ListedContentCountsOnItsDefinition)
{
    // The list holds ACGT as h1 and one other definition; a phenotype of
    // count 3 with ACGT and ACGA adds 3 to h1 and creates h3 = ACGA.
    listed("h1", "ACGT", 5);
    listed("h2", "TTTT", 1);
    auto p = genotypic_sample("pop1", {{"i1", 3, "ACGT", "ACGA"}});
    p->phen_to_gam(&list, nullptr, &run);

    EXPECT_EQ(definitions(list), (Strings{"h1 ACGT 8", "h2 TTTT 1", "h3 ACGA 3"}));
    EXPECT_EQ(entries(p->haplotypeEntries), (Strings{"h1:3", "h3:3"}));
    EXPECT_EQ(p->geneCopyEntries.count(), 0);   // neither AMOVA nor pairwise FST
}

// A homozygous individual of count 2: one entry of count 4; with either
// structure task, one gene-copy entry per copy.
struct GeneCopyCase {
    std::int64_t tasks;
    Strings geneCopies;
};

class GeneCopyEntries : public PhenotypeConversionTest, public ::testing::WithParamInterface<GeneCopyCase> {};

TEST_P(GeneCopyEntries, FollowTheStructureTasks)
{
    run.TaskNumber = GetParam().tasks;
    auto p = genotypic_sample("pop1", {{"i1", 2, "AC", "AC"}});
    p->phen_to_gam(&list, nullptr, &run);
    EXPECT_EQ(entries(p->haplotypeEntries), (Strings{"h1:4"}));
    EXPECT_EQ(entries(p->geneCopyEntries), GetParam().geneCopies);
    EXPECT_EQ(definitions(list), (Strings{"h1 AC 4"}));
}

INSTANTIATE_TEST_SUITE_P(Table, GeneCopyEntries,
                         ::testing::Values(GeneCopyCase{amova, {"h1:1", "h1:1", "h1:1", "h1:1"}},
                                           GeneCopyCase{pairwise_fst, {"h1:1", "h1:1", "h1:1", "h1:1"}},
                                           GeneCopyCase{amova | pairwise_fst, {"h1:1", "h1:1", "h1:1", "h1:1"}},
                                           GeneCopyCase{1 | 2 | 8192, {}}));

TEST_F(PhenotypeConversionTest, RunsOfSeparatorsAreOneSeparator)
{
    // ;12;;14 and ;12;14 are one content once the runs are reduced.
    use(MICROSAT, ';');
    auto p = genotypic_sample("pop1", {{"i1", 1, ";12;;14", ";12;14"}, {"i2", 1, ";;12;16", ";12;14"}});
    p->phen_to_gam(&list, nullptr, &run);
    EXPECT_EQ(definitions(list), (Strings{"h1 ;12;14 3", "h2 ;12;16 1"}));
    EXPECT_EQ(entries(p->haplotypeEntries), (Strings{"h1:3", "h2:1"}));
}

TEST_F(PhenotypeConversionTest, DefinitionsHoldTheGeneCopiesTextsUntilOneChanges)
{
    // STANDARD SNPs separated by blanks. i1 and i2 share the copy " A B"
    // (h1, made of i1's first copy); i2's second copy has a run of blanks
    // and makes h3 of the reduced text " B B", which is its own. A
    // definition made of a gene copy holds that copy's text, and after the
    // list's vectors are built the copy's alleles, in one block of codes;
    // changing the gene copy afterwards leaves the definition as it was.
    use(STANDARD, ' ');
    auto p = genotypic_sample("pop1", {{"i1", 1, " A B", " A A"}, {"i2", 1, " A B", " B  B"}});
    p->alleleDB = &db;
    p->build_allele_vectors(' ');
    p->phen_to_gam(&list, nullptr, &run);
    ASSERT_EQ(definitions(list), (Strings{"h1  A B 2", "h2  A A 1", "h3  B B 1"}));
    for (long k = 0; k < list.haplotypes.count(); ++k) list.haplotypes[k]->build_haplovect(&db, ' ', 0, 0.1);

    TPhenotype& i1 = *p->phenotypes.phenotypes[0];
    TPhenotype const& i2 = *p->phenotypes.phenotypes[1];
    HaploDef const& h1 = *list.haplotypes[0];
    HaploDef const& h3 = *list.haplotypes[2];
    EXPECT_TRUE(h1.content.shares(i1.alleles1));
    EXPECT_TRUE(list.haplotypes[1]->content.shares(i1.alleles2));
    EXPECT_FALSE(h1.content.shares(i2.alleles1));   // found by content: i2 keeps its text
    EXPECT_FALSE(h3.content.shares(i2.alleles2));
    EXPECT_TRUE(h1.alleles == i1.pseudoHapl1->alleles);
    EXPECT_TRUE(h1.alleles.shares_codes(i1.pseudoHapl1->alleles));
    EXPECT_TRUE(h3.alleles == i2.pseudoHapl2->alleles);
    EXPECT_FALSE(h3.alleles.shares_codes(i2.pseudoHapl2->alleles));
    EXPECT_EQ(h1.alleles.code_width(), 1);

    i1.alleles1.edit() += " A";
    i1.pseudoHapl1->alleles.set(0, db.loci[0]->alleles[db.loci[0]->find_name("B")]);
    EXPECT_STREQ(h1.content.text(), " A B");
    EXPECT_EQ(names_of(h1.alleles), (Strings{"A", "B"}));
    EXPECT_FALSE(h1.alleles.shares_codes(i1.pseudoHapl1->alleles));
}

TEST_F(PhenotypeConversionTest, NewIdentifierPassesOverOneTheListBears)
{
    // The list holds h1 and h3: the next number is 3, which is taken, so
    // the new definition is h4 and the identifiers stay unique.
    listed("h1", "AA");
    listed("h3", "CC");
    auto p = genotypic_sample("pop1", {{"i1", 1, "GG", "AA"}});
    p->phen_to_gam(&list, nullptr, &run);
    EXPECT_EQ(definitions(list), (Strings{"h1 AA 1", "h3 CC 0", "h4 GG 1"}));
}

TEST_F(PhenotypeConversionTest, ConvertingAgainRebuildsTheEntries)
{
    // The entries and the gene copies are made anew; the definitions count
    // the copies of every conversion.
    run.TaskNumber = amova;
    auto p = genotypic_sample("pop1", {{"i1", 1, "AC", "AG"}});
    p->phen_to_gam(&list, nullptr, &run);
    p->phen_to_gam(&list, nullptr, &run);
    EXPECT_EQ(entries(p->haplotypeEntries), (Strings{"h1:1", "h2:1"}));
    EXPECT_EQ(entries(p->geneCopyEntries), (Strings{"h1:1", "h2:1"}));
    EXPECT_EQ(definitions(list), (Strings{"h1 AC 2", "h2 AG 2"}));
}

// ---------------------------------------------------------------- entries from a list

TEST_F(PhenotypeConversionTest, HaplotypeTransferReplacesTheEntries)
{
    HaploDef* const h1 = listed("h1", "AC", 3);
    listed("h2", "AG", 0);
    listed("h3", "TG", 2);
    Population p;
    p.haplotypeEntries.Add(new PHaploDef{h1, 7});
    p.haplotype_transf(list);
    EXPECT_EQ(entries(p.haplotypeEntries), (Strings{"h1:3", "h2:0", "h3:2"}));
    char const* const origin = "Population::haplotype_transf()";
    EXPECT_EQ(reports("WARNING", origin, "haplotype DB is not empty: flushing DB"), 1);
    EXPECT_EQ(reports("WARNING", origin, "suspicious haplotype DB transfer"), 0);
}

TEST_F(PhenotypeConversionTest, HaplotypeTransferOfAnEmptyList)
{
    Population p;
    p.haplotype_transf(list);
    EXPECT_EQ(p.haplotypeEntries.count(), 0);
    EXPECT_EQ(count_all_reports(log_lines()), 0);
}

// ---------------------------------------------------------------- merging entries

struct MergeCase {
    std::vector<std::pair<char, int>> before;   // definition (A, B or C) and count
    Strings after;
};

class MergeEntries : public PhenotypeConversionTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(MergeEntries, FirstEntryOfADefinitionTakesTheSum)
{
    HaploDef* const defs[] = {listed("A", "AA", 5), listed("B", "BB", 1), listed("C", "CC", 2)};
    Population p;
    for (auto const& [d, count] : GetParam().before) p.haplotypeEntries.Add(new PHaploDef{defs[d - 'A'], count});
    EXPECT_EQ(p.check_phaplodef_redond(), 1);
    EXPECT_EQ(entries(p.haplotypeEntries), GetParam().after);
    // The copies move between entries; the definitions' totals stay.
    EXPECT_EQ(definitions(list), (Strings{"A AA 5", "B BB 1", "C CC 2"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MergeEntries,
    ::testing::Values(MergeCase{{{'A', 2}, {'B', 1}, {'A', 3}}, {"A:5", "B:1"}},
                      MergeCase{{{'A', 2}, {'B', 1}, {'C', 4}}, {"A:2", "B:1", "C:4"}},
                      MergeCase{{{'B', 1}, {'B', 1}, {'B', 1}}, {"B:3"}},
                      MergeCase{{{'C', 1}, {'A', 2}, {'A', 3}, {'C', 4}, {'B', 0}}, {"C:5", "A:5", "B:0"}},
                      MergeCase{{}, {}}));

}  // namespace
