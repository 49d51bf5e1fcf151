// Tests of the population sample: reset, copy and pooling of samples, the
// short name and the number of loci, the anchors written into the result
// document, the report of shared haplotypes and the entry of the recessive
// allele into the allele database.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/log_dir_fixture.h"
#include "model/allele_db.h"
#include "model/haplo_db.h"
#include "model/locus.h"
#include "model/report_lines.h"
#include "project/dist_mat.h"
#include "project/population.h"
#include "project/profile_settings.h"
#include "config/settings.h"
#include "report/xml_tags.h"

namespace {

using tavi_test::count_all_reports;
using tavi_test::count_reports;

// A haplotype list whose definitions get their allele references from db,
// one character per locus, and row i of a distance matrix.
class Definitions {
public:
    TAlleleDB db{10};

    HaploDef* add(char const* id, char const* content)
    {
        // The row number is the count before Add, so the first definition gets row 0, the second
        // row 1. Tests that fill a DistMat rely on this order.
        auto def = std::make_unique<HaploDef>();
        def->id = id;
        def->content = content;
        def->matrixRow = static_cast<int>(list.haplotypes.count());
        // An empty content skips the allele lookup and leaves a definition known by its id alone,
        // as frequency data has it.
        if (*content) def->build_haplovect(&db, '\0', 0, 0.0);
        // The list and the caller end up with the same pointer. Entries of several samples can
        // refer to one definition, so a test must not delete it.
        list.haplotypes.Add(def.get());
        return def.release();
    }

    Haplo_DB list;
};

// Keeps numEntries and sampleSize in step with the list, which Add on haplotypeEntries does not do
// by itself. Entries of 3 and 1 give two entries and a sample size of 4.
void add_entry(Population& p, HaploDef* def, int count)
{
    p.haplotypeEntries.Add(new PHaploDef{def, count});
    ++p.numEntries;
    p.sampleSize += count;
}

// Adds an individual given by its two allele texts. Neither numEntries nor sampleSize is changed,
// so a test that needs a size sets it itself.
void add_phenotype(Population& p, char const* id, char const* first, char const* second)
{
    auto ph = std::make_unique<TPhenotype>(my_string(id), 1.0);
    ph->alleles1 = first;
    ph->alleles2 = second;
    p.phenotypes.phenotypes.Add(ph.release());
}

// "id:count" of every entry, in order.
std::vector<std::string> entries(Population const& p)
{
    std::vector<std::string> out;
    for (long i = 0; i < p.haplotypeEntries.count(); ++i)
        out.push_back(std::string(p.haplotypeEntries[i]->def->id.text()) + ":" +
                      std::to_string(p.haplotypeEntries[i]->count));
    return out;
}

using Strings = std::vector<std::string>;

// Holds the definitions used by a test and guards the three global settings that tests here
// change. defs belongs to the fixture and so outlives the samples local to a test body, whose
// entries point into it.
class PopulationTest : public tavi_test::LogDirTest {
protected:
    // Puts the globals back before the base class cleans up. GoogleTest also calls this after a
    // failed ASSERT, so a test that stops early does not pass its separator on to the next one.
    void TearDown() override
    {
        ProfileSettings::DataType = saved_type_;
        ProfileSettings::LocusSeparator = saved_separator_;
        xmlOutput = saved_xml_;
        tavi_test::LogDirTest::TearDown();
    }

    Definitions defs;

private:
    // These initializers run when the fixture object is built, before the test body, and
    // GoogleTest builds a new object for each test. They therefore hold the values from before the
    // test.
    TDataType saved_type_ = ProfileSettings::DataType;
    char saved_separator_ = ProfileSettings::LocusSeparator;
    bool saved_xml_ = xmlOutput;
};

TEST_F(PopulationTest, ConstructionAndInitializeGiveAnEmptySample)
{
    Population p;
    EXPECT_EQ(p.index, -1);
    // A new sample takes its gene copies from its own haplotypeEntries until gene_copy_list is
    // pointed elsewhere.
    EXPECT_EQ(p.gene_copy_list, &p.haplotypeEntries);
    EXPECT_EQ(p.haplotypeEntries.capacity(), 10);
    EXPECT_EQ(p.haplotypeEntries.delta(), 100);

    HaploDef* h1 = defs.add("h1", "AC");
    // Each field checked after initialize gets a value other than its empty one first; otherwise a
    // reset that forgot the field would go unnoticed.
    p.name = "pop";
    p.index = 4;
    add_entry(p, h1, 3);
    p.geneCopyEntries.Add(new PHaploDef{h1, 1});
    add_phenotype(p, "i1", "AC", "AG");
    p.alleleDB = &defs.db;
    p.locusPolymorphic = {1, 0};
    p.perm_counts = {0, 0, 1};
    p.present_haplotypes = {0};
    p.num_present = 1;
    p.fromPhenotypes = 1;
    p.numDistinctHaplotypes = 1;
    p.GroupSample = 1;

    p.initialize();
    EXPECT_STREQ(p.name.text(), "");
    EXPECT_EQ(p.index, -1);
    EXPECT_EQ(p.sampleSize, 0.0);
    EXPECT_EQ(p.numEntries, 0);
    EXPECT_EQ(p.num_present, 0);
    EXPECT_EQ(p.fromPhenotypes, 0);
    EXPECT_EQ(p.numDistinctHaplotypes, 0);
    EXPECT_EQ(p.GroupSample, 0);
    EXPECT_EQ(p.alleleDB, nullptr);
    EXPECT_EQ(p.haplotypeEntries.count(), 0);
    EXPECT_EQ(p.geneCopyEntries.count(), 0);
    EXPECT_EQ(p.phenotypes.phenotypes.count(), 0);
    EXPECT_TRUE(p.locusPolymorphic.empty());
    EXPECT_TRUE(p.perm_counts.empty());
    EXPECT_TRUE(p.present_haplotypes.empty());
    EXPECT_STREQ(h1->content.text(), "AC");   // the definitions stay in the list
}

TEST_F(PopulationTest, CopyTakesTheSampleButNotItsRunState)
{
    HaploDef* h1 = defs.add("h1", "AC");
    HaploDef* h2 = defs.add("h2", "AG");
    Population source;
    source.name = "pop";
    source.index = 3;
    add_entry(source, h1, 3);
    add_entry(source, h2, 1);
    source.copyWeight = 0.25;
    source.recessiveEM = 1;
    source.pair_sum = 1.5;
    source.pair_sum_div_n = 2.5;
    source.SSD_WI_pop = 3.5;
    source.ldDegreesOfFreedom = 6;
    source.GroupSample = 1;
    source.profile.GenotypicData = 1;
    add_phenotype(source, "i1", "AC", "AG");
    source.locusPolymorphic = {1, 0};
    source.geneCopyEntries.Add(new PHaploDef{h1, 1});
    source.perm_counts = {1, 0};
    source.num_present = 2;
    source.fromPhenotypes = 1;
    source.numDistinctHaplotypes = 2;
    source.alleleDB = &defs.db;
    // The source points at its second list. Had the copy taken this pointer over, it would refer
    // to a list inside another sample, so the copy must point at its own haplotypeEntries instead.
    source.gene_copy_list = &source.geneCopyEntries;

    Population copy;
    // Set beforehand to show that assignment clears the pointer, and does not merely leave the
    // target's old value alone.
    copy.alleleDB = &defs.db;
    copy = source;
    EXPECT_STREQ(copy.name.text(), "pop");
    EXPECT_EQ(copy.index, 3);
    EXPECT_EQ(entries(copy), (Strings{"h1:3", "h2:1"}));
    EXPECT_NE(copy.haplotypeEntries[0], source.haplotypeEntries[0]);   // records of its own
    EXPECT_EQ(copy.haplotypeEntries[0]->def, h1);                      // on the same definitions
    EXPECT_EQ(copy.numEntries, 2);
    EXPECT_EQ(copy.sampleSize, 4.0);
    EXPECT_EQ(copy.copyWeight, 0.25);
    EXPECT_EQ(copy.recessiveEM, 1);
    EXPECT_EQ(copy.pair_sum, 1.5);
    EXPECT_EQ(copy.pair_sum_div_n, 2.5);
    EXPECT_EQ(copy.SSD_WI_pop, 3.5);
    EXPECT_EQ(copy.ldDegreesOfFreedom, 6);
    EXPECT_EQ(copy.GroupSample, 1);
    EXPECT_EQ(copy.profile.GenotypicData, 1);
    ASSERT_EQ(copy.phenotypes.phenotypes.count(), 1);
    EXPECT_STREQ(copy.phenotypes.phenotypes[0]->alleles2.text(), "AG");
    EXPECT_EQ(copy.locusPolymorphic, (std::vector<int>{1, 0}));
    // Not taken:
    EXPECT_EQ(copy.alleleDB, nullptr);
    EXPECT_EQ(copy.geneCopyEntries.count(), 0);
    EXPECT_TRUE(copy.perm_counts.empty());
    EXPECT_EQ(copy.num_present, 0);
    EXPECT_EQ(copy.fromPhenotypes, 0);
    EXPECT_EQ(copy.numDistinctHaplotypes, 0);
    EXPECT_EQ(copy.gene_copy_list, &copy.haplotypeEntries);

    Population constructed(source);
    EXPECT_EQ(entries(constructed), (Strings{"h1:3", "h2:1"}));

    // Assigning a sample to itself must change nothing. Here that includes alleleDB and
    // geneCopyEntries, which an assignment from another sample does not carry over.
    Population& self = source;
    source = self;
    EXPECT_EQ(entries(source), (Strings{"h1:3", "h2:1"}));
    EXPECT_EQ(source.alleleDB, &defs.db);
    EXPECT_EQ(source.geneCopyEntries.count(), 1);
}

// Pooling reads the entries as the sample reader does: one identifier (h2)
// met in two samples is one haplotype; two identifiers with the same
// alleles (h1 and h3) stay two.
TEST_F(PopulationTest, PoolingMergesEntriesOfOneIdentifier)
{
    HaploDef* h1 = defs.add("h1", "AC");
    HaploDef* h2 = defs.add("h2", "AG");
    HaploDef* h3 = defs.add("h3", "AC");   // same alleles as h1, another haplotype
    Population a;
    add_entry(a, h1, 3);
    add_entry(a, h2, 1);
    Population b;
    add_entry(b, h3, 2);
    add_entry(b, h2, 5);
    // The database, the assignment list and the recessive flag are set on b alone, so the pooled
    // sample can have them from no other place. The two pointers are shared, not duplicated.
    TPopHaploDB assignment;
    b.alleleDB = &defs.db;
    b.assignHaplotypes = &assignment;
    b.recessiveEM = 1;

    Population pooled;
    pooled += a;
    pooled += b;
    // Entries keep the order in which their identifiers are first met: h1 and h2 from a, then h3
    // from b. h2 adds up to 1 + 5 = 6.
    EXPECT_EQ(entries(pooled), (Strings{"h1:3", "h2:6", "h3:2"}));
    EXPECT_EQ(pooled.numEntries, 3);
    EXPECT_EQ(pooled.sampleSize, 11.0);
    // The weight of one gene copy is one over the pooled size, 3 + 1 + 2 + 5 = 11.
    EXPECT_DOUBLE_EQ(pooled.copyWeight, 1.0 / 11.0);
    EXPECT_EQ(pooled.alleleDB, &defs.db);
    EXPECT_EQ(pooled.assignHaplotypes, &assignment);
    EXPECT_EQ(pooled.recessiveEM, 1);
    EXPECT_EQ(entries(a), (Strings{"h1:3", "h2:1"}));   // the pooled samples are unchanged

    Population empty;
    Population nothing;
    nothing += empty;
    // With no copies at all the weight must be 0, not the result of a division by zero.
    EXPECT_EQ(nothing.copyWeight, 0.0);
}

TEST_F(PopulationTest, PoolingKeepsDefinitionsWithoutAllelesApart)
{
    // Frequency data: the definitions have no content and no alleles.
    HaploDef* f1 = defs.add("f1", "");
    HaploDef* f2 = defs.add("f2", "");
    Population a;
    add_entry(a, f1, 1);
    Population b;
    add_entry(b, f2, 2);
    add_entry(b, f1, 4);
    Population pooled;
    // Were entries matched by their alleles, f1 and f2 would look the same, as both have none.
    // Matched by identifier, f1 becomes 1 + 4 = 5 and f2 stays at 2.
    pooled += a;
    pooled += b;
    EXPECT_EQ(entries(pooled), (Strings{"f1:5", "f2:2"}));
}

TEST_F(PopulationTest, PoolingAppendsPhenotypeCopies)
{
    Population a;
    a.profile.GenotypicData = 1;
    add_phenotype(a, "i1", "AC", "AG");
    add_phenotype(a, "i2", "AA", "AG");
    a.sampleSize = 4;
    Population pooled;
    // A value that pooling genotypic samples must leave alone: numEntries is still 7 afterwards,
    // while the sample size grows by 4 with each addition.
    pooled.numEntries = 7;
    pooled += a;
    // Pooling the same sample twice does not merge individuals with equal names. The list becomes
    // i1 i2 i1 i2, and index 3 is the second i2.
    pooled += a;
    ASSERT_EQ(pooled.phenotypes.phenotypes.count(), 4);
    EXPECT_STREQ(pooled.phenotypes.phenotypes[3]->name.text(), "i2");
    EXPECT_NE(pooled.phenotypes.phenotypes[0], a.phenotypes.phenotypes[0]);
    EXPECT_EQ(pooled.numEntries, 7);
    EXPECT_EQ(pooled.sampleSize, 8.0);
}

// Names of up to six characters stay whole, and those of seven or eight are cut to six. From nine
// on, the last three characters follow the first six in reverse order: "ABCDEFGHI" gives ABCDEF
// and then IHG. In "ABCDEF  01" the last three are a blank, 0 and 1, and the blank does not appear
// in the result.
TEST(PopulationNames, SmallName)
{
    struct Case {
        char const* name;
        char const* small;
    };
    for (Case const& c : {Case{"", ""}, Case{"ABCDE", "ABCDE"}, Case{"ABCDEF", "ABCDEF"},
                          Case{"ABCDEFG", "ABCDEF"}, Case{"ABCDEFGH", "ABCDEF"},
                          Case{"ABCDEFGHI", "ABCDEFIHG"}, Case{"ABCDEFGHIJ", "ABCDEFJIH"},
                          Case{"ABCDEF  01", "ABCDEF10"}}) {
        Population p;
        p.name = c.name;
        EXPECT_STREQ(p.get_small_name().text(), c.small) << c.name;
    }
}

TEST_F(PopulationTest, NumberOfLoci)
{
    Population genotypic;
    genotypic.profile.GenotypicData = 1;
    EXPECT_EQ(genotypic.evaluate_nb_loci(), 0);
    // The empty piece between two neighbouring separators does not count as a locus, so this text
    // has three: A, B and C.
    add_phenotype(genotypic, "i1", "A;;B;C", "A;;B;C");
    ProfileSettings::LocusSeparator = ';';
    EXPECT_EQ(genotypic.evaluate_nb_loci(), 3);
    genotypic.phenotypes.phenotypes[0]->alleles1 = "ACGT";
    // Without a separator each character is a locus, so ACGT has four. The haplotypic case below
    // is counted the same way, from the definition of an entry.
    ProfileSettings::LocusSeparator = '\0';
    EXPECT_EQ(genotypic.evaluate_nb_loci(), 4);

    Population haplotypic;
    EXPECT_EQ(haplotypic.evaluate_nb_loci(), 0);
    add_entry(haplotypic, defs.add("h1", "ACG"), 1);
    EXPECT_EQ(haplotypic.evaluate_nb_loci(), 3);
}

TEST_F(PopulationTest, AnchorOfAResultSection)
{
    settings s;
    std::ostringstream doc;
    s.result_file = &doc;
    // The slashes and colons of the stamp become underscores in the anchor, which is then followed
    // by the section name and the sample's index.
    s.run_stamp = "12/03/24at10:11:12";
    s.result_doc_path = (dir / "proj.htm").c_str();
    s.tree_data_path = (dir / "proj.js").c_str();
    Population p;
    p.name = "pop 1";
    p.index = 3;

    xmlOutput = false;
    // The first argument is the depth in the tree: 2 gives two tabs and aux2, 1 gives one tab and
    // aux1. The link names the result document without its directory.
    p.print_population_anchor(2, s, "group");
    EXPECT_EQ(doc.str(), "<A NAME=\"12_03_24at10_11_12_group3\"></A>\n");

    xmlOutput = true;
    doc.str("");
    p.print_population_anchor(1, s, "pop_gen_div");
    EXPECT_NE(doc.str().find(" <A NAME=\"12_03_24at10_11_12_pop_gen_div3\"></A> "), std::string::npos);

    // Both calls wrote to this file, so the second must append and not start it anew. Its lines
    // have the same form whether or not xmlOutput is set.
    std::ifstream tree(dir / "proj.js");
    std::stringstream text;
    text << tree.rdbuf();
    EXPECT_EQ(text.str(),
              "\t\tinsDoc(aux2, gLnk(\"R\", \"pop 1\", \"proj.htm#12_03_24at10_11_12_group3\"))\n"
              "\tinsDoc(aux1, gLnk(\"R\", \"pop 1\", \"proj.htm#12_03_24at10_11_12_pop_gen_div3\"))\n");
}

TEST_F(PopulationTest, HaplotypesSharedBetweenSamples)
{
    HaploDef* h1 = defs.add("h1", "AC");
    HaploDef* h2 = defs.add("h2", "AG");
    HaploDef* h3 = defs.add("h3", "CC");
    DistMat m;
    m.initializeMatrixAndArrays(3);
    // Distance 0 makes two haplotypes count as shared. The values are deliberately not transitive:
    // h1 equals h2 and h2 equals h3, but h1 and h3 differ, so a report that chained equalities
    // would show one pair too many.
    m(0, 1) = 0.0;   // h1 and h2 at distance 0, h2 and h3 too
    m(0, 2) = 1.0;
    m(1, 2) = 0.0;

    Population a;
    a.name = "A";
    add_entry(a, h1, 1);
    add_entry(a, h2, 1);
    add_entry(a, h3, 1);
    std::ostringstream out;
    // Compared with itself, a sample reports each pair once and never a haplotype with itself.
    EXPECT_EQ(a.print_out_redondant(&a, &out, m), 1);
    EXPECT_EQ(out.str(), "\n   Haplotypes shared between \"A\" and \"A\":\n\n\t\th1 = h2\n\t\th2 = h3\n");

    Population b;
    b.name = "B";
    add_entry(b, h2, 1);
    out.str("");
    // Between two different samples the same definition on both sides does count, hence the line
    // "h2 = h2".
    EXPECT_EQ(a.print_out_redondant(&b, &out, m), 1);
    EXPECT_EQ(out.str(), "\n   Haplotypes shared between \"A\" and \"B\":\n\n\t\th1 = h2\n\t\th2 = h2\n\t\th3 = h2\n");

    // No pair of different haplotypes is at distance 0 any more, so not even the heading is
    // written. The return value is still 1.
    m(0, 1) = 1.0;
    m(1, 2) = 1.0;
    out.str("");
    EXPECT_EQ(a.print_out_redondant(&a, &out, m), 1);
    EXPECT_EQ(out.str(), "");
}

// The allele names of locus i.
Strings alleles_at(TAlleleDB const& db, long i)
{
    Strings names;
    for (long k = 0; k < db.loci[i]->alleles.count(); ++k) names.push_back(db.loci[i]->alleles[k]->name.text());
    return names;
}

TEST_F(PopulationTest, RecessiveAlleleEntersEveryLocusOnce)
{
    TAlleleDB db(10);
    // Loci 0 and 5 are filled beforehand to show that the database is emptied first. It ends up
    // with the three loci of "ACG", and X and Y are gone.
    db.InsertAllPos(0, my_string("X"), 1.0);
    db.InsertAllPos(5, my_string("Y"), 1.0);
    Population a;
    a.alleleDB = &db;
    a.profile.RecessiveAllele = "0";
    add_entry(a, defs.add("h1", "ACG"), 1);
    a.make_all_blanks('\0');
    ASSERT_EQ(db.loci.count(), 3);   // the loci held before are gone
    for (long i = 0; i < 3; ++i) EXPECT_EQ(alleles_at(db, i), (Strings{"0"}));
    // The flag belongs to the database, not to the sample. It is what makes the later call for b
    // do nothing, although b has five loci.
    EXPECT_EQ(db.recessiveInserted, 1);

    Population b;   // another sample of the same project: nothing more
    b.alleleDB = &db;
    add_entry(b, defs.add("h2", "ACGTT"), 1);
    b.make_all_blanks('\0');
    EXPECT_EQ(db.loci.count(), 3);
    EXPECT_EQ(count_all_reports(log_lines()), 0);
}

TEST_F(PopulationTest, RecessiveAlleleWithSeparatedLoci)
{
    TAlleleDB db(10);
    Population p;
    p.alleleDB = &db;
    p.profile.GenotypicData = 1;
    // Leading and doubled separators leave empty pieces that are no loci, so ";12;;13" has two.
    // The profile is given no name for the recessive allele, and it is entered as "null".
    add_phenotype(p, "i1", ";12;;13", ";12;;14");
    p.make_all_blanks(';');
    ASSERT_EQ(db.loci.count(), 2);
    EXPECT_EQ(alleles_at(db, 1), (Strings{"null"}));

    // A locus whose first allele is another one: reported, insertions stop.
    TAlleleDB filled(10);
    // With "12" already in first place, "null" lands second at locus 0. The error stops the work
    // there, so the second locus is never made and the count stays at 1.
    filled.InsertAllPos(0, my_string("12"), 1.0);
    p.alleleDB = &filled;
    p.make_all_blanks(';');
    EXPECT_EQ(alleles_at(filled, 0), (Strings{"12", "null"}));
    EXPECT_EQ(filled.loci.count(), 1);
    EXPECT_EQ(count_reports(log_lines(), "ERROR", "Population::make_all_blanks()",
                            "recessive allele inserted at unspecified position in DB"),
              1);

    TAlleleDB unused(10);
    Population empty;
    empty.alleleDB = &unused;
    // A genotypic or haplotypic sample with nothing in it gives no number of loci to fill. The
    // call logs a warning and still marks the database as done.
    empty.make_all_blanks(';');
    EXPECT_EQ(count_reports(log_lines(), "WARNING", "Population::make_all_blanks()", "phenotype data base is empty"), 1);
    EXPECT_EQ(unused.recessiveInserted, 1);
}

TEST(PopulationText, RemoveBlanksAtEnd)
{
    struct Case {
        char const* text;
        char const* result;
    };
    // The text is cut at '#' first and the blanks or tabs before it are removed after that.
    // Trimming stops at the first character, so three blanks leave one, and blanks inside the text
    // are kept.
    for (Case const& c : {Case{"AB  #comment", "AB"}, Case{"   ", " "}, Case{"A\t \t", "A"}, Case{"#x", ""},
                          Case{"", ""}, Case{"A B", "A B"}}) {
        // The text is shortened in place, so it needs a writable copy. The string object keeps its
        // old length, and c_str compares only up to the new end.
        std::string buffer = c.text;
        Population::rm_blanks_at_end(buffer.data());
        EXPECT_STREQ(buffer.c_str(), c.result) << '"' << c.text << '"';
    }
}

TEST(PopulationVectors, DeletePermutationVectors)
{
    Population p;
    p.perm_counts = {2, 1, 0};
    p.present_haplotypes = {0, 2};
    p.num_present = 2;
    // num_present describes the vectors, so it must return to 0 together with them; a count left
    // at 2 would point past an empty list.
    p.DeletePermutationVectors();
    EXPECT_TRUE(p.perm_counts.empty());
    EXPECT_TRUE(p.present_haplotypes.empty());
    EXPECT_EQ(p.num_present, 0);
}

}  // namespace
