// The haplotypes at distance zero of a sample collection: the section of
// the classes of identical haplotypes with their frequencies in the
// samples (layout against a golden text worked out from the column rules),
// the classes formed by the distance to their first member, the unit
// matrix, the refused matrix size, and the merging of a sample's entries.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/log_dir_fixture.h"
#include "model/haplo_db.h"
#include "model/report_lines.h"
#include "project/dist_mat.h"
#include "project/samples.h"
#include "report/xml_tags.h"

namespace {

using tavi_test::count_reports;

class SharedHaplotypesTest : public tavi_test::LogDirTest {
protected:
    Haplo_DB list;
    DistMat matrix;
    Samples samples;

    void TearDown() override
    {
        xmlOutput = false;
        LogDirTest::TearDown();
    }

    // Definitions named ids, with their contents, each on its own row.
    void define(std::vector<std::pair<std::string, std::string>> const& defs)
    {
        for (auto const& [id, content] : defs) {
            auto* def = new HaploDef;
            def->id = id.c_str();
            def->content = content.c_str();
            def->matrixRow = static_cast<int>(list.haplotypes.count());
            list.haplotypes.Add(def);
        }
        matrix.initializeMatrixAndArrays(static_cast<int>(defs.size()));
        for (int i = 0; i < matrix.dim; ++i)
            for (int j = 0; j < i; ++j) matrix(i, j) = 1.0;
    }

    HaploDef* def(int k) { return list.haplotypes[k]; }

    // A sample of the given name and size holding entries {definition, count}.
    Population& add_sample(std::string const& name, double size, std::vector<std::pair<int, int>> const& entries)
    {
        auto* p = new Population;
        p->name = name.c_str();
        p->sampleSize = size;
        for (auto const& [k, count] : entries) {
            p->haplotypeEntries.Add(new PHaploDef{def(k), count});
            def(k)->totalCount += count;
        }
        samples.Populations.Add(p);
        return *p;
    }

    std::vector<std::string> entries_of(long s)
    {
        std::vector<std::string> out;
        Population::EntryList const& e = samples.Populations[s]->haplotypeEntries;
        for (long k = 0; k < e.count(); ++k)
            out.push_back(std::string(e[k]->def->id.text()) + ":" + std::to_string(e[k]->count));
        return out;
    }

    std::string section()
    {
        std::ostringstream out;
        samples.print_out_haplo_cl(&out, matrix, &list);
        return out.str();
    }

    // The haplotype-list part of the section.
    std::string class_list()
    {
        std::string const text = section();
        std::size_t const start = text.find("--------------------\n") + 21;
        return text.substr(start, text.find("\n\n\n", start) - start);
    }
};

// Ha and Hc at distance 0, every other pair at distance 1: the classes
// {Ha, Hc}, {Hb}, {Hd}. Widths: the longest sample name "north" (5), the
// longest identifier 2, three samples: a line of (5 + 5) x 3 + 2 + 10 = 42.
// Absolute frequencies: p1 holds Ha 3 and Hc 2 (5 in the first class),
// north Hb 1 and Hd 3, "e" nothing; relative ones divide by 5 and 4, and
// "e" keeps its zeros.
TEST_F(SharedHaplotypesTest, SectionListsClassesAndTheirFrequencies)
{
    define({{"Ha", "AAT"}, {"Hb", "AAC"}, {"Hc", "AAT"}, {"Hd", "GAC"}});
    matrix(2, 0) = 0.0;
    add_sample("p1", 5, {{0, 3}, {2, 2}});
    add_sample("north", 4, {{1, 1}, {3, 3}});
    add_sample("e", 0, {});

    std::string const gap(18, ' ');
    std::string const pad(25, ' ');
    std::string const dashes(42, '-');
    std::string const blanks(42, ' ');
    std::string const names = "  Haplotype:        p1     north         e\n";
    std::string const sizes = std::string(12, ' ') + "       (5)       (4)       (0)\n";
    std::string const expected =
        "\n\nHaplotype frequency distribution among the samples:\n"
        "===================================================\n\n"
        "\nHaplotype list\n==============\n"
        "Haplotype id" + gap + "Haplotype definition\n"
        "------------" + gap + "--------------------\n"
        "   Ha\n"
        "   Hc" + pad + "AAT\n"
        "   Hb" + pad + "AAC\n"
        "   Hd" + pad + "GAC\n"
        "\n\n\nHaplotype frequencies in populations\n====================================\n\n" +
        dashes + "\n" + names + sizes + dashes + "\n"
        "Ha          \n"
        "Hc                5         0         0   \n" + blanks + "\n"
        "Hb                0         1         0   \n" + blanks + "\n"
        "Hd                0         3         0   \n" + blanks + "\n"
        "\n\nRelative frequencies:\n\n" +
        names + sizes + dashes + "\n"
        "Ha          \n"
        "Hc                1         0         0   \n" + blanks + "\n"
        "Hb                0      0.25         0   \n" + blanks + "\n"
        "Hd                0      0.75         0   \n" + blanks + "\n";
    EXPECT_EQ(section(), expected);
    EXPECT_EQ(samples.NbDifferentHaplotypes, 3);
}

TEST_F(SharedHaplotypesTest, ClassesFollowTheDistanceToTheirFirstMember)
{
    // Ha-Hb and Hb-Hc at distance 0, Ha-Hc not: Hc is not joined through Hb.
    define({{"Ha", "A"}, {"Hb", "B"}, {"Hc", "C"}});
    matrix(1, 0) = 0.0;
    matrix(2, 1) = 0.0;
    add_sample("p", 3, {{0, 1}, {1, 1}, {2, 1}});
    std::string const pad(25, ' ');
    EXPECT_EQ(class_list(), "   Ha\n   Hb" + pad + "B\n   Hc" + pad + "C");
    EXPECT_EQ(samples.NbDifferentHaplotypes, 2);
}

TEST_F(SharedHaplotypesTest, UnitMatrixGivesEveryHaplotypeItsOwnClass)
{
    define({{"Ha", "A"}, {"Hb", "A"}, {"Hc", "A"}});
    matrix.create(2);
    matrix.unit_mode = 1;
    add_sample("p", 2, {{0, 1}, {2, 1}});
    std::string const text = section();
    EXPECT_EQ(samples.NbDifferentHaplotypes, 3);
    EXPECT_NE(text.find("\nHc            1   \n"), std::string::npos) << text;
}

TEST_F(SharedHaplotypesTest, MatrixOfAnotherSizeIsRefused)
{
    define({{"Ha", "A"}, {"Hb", "B"}, {"Hc", "C"}});
    matrix.create(2);
    samples.NbDifferentHaplotypes = 7;
    EXPECT_EQ(section(), "");
    EXPECT_EQ(samples.NbDifferentHaplotypes, 7);
    EXPECT_EQ(count_reports(log_lines(), "ERROR", " Samples::print_out_haplo_cl()",
                            "haplotype list incompatible with distance matrix"),
              1);
}

TEST_F(SharedHaplotypesTest, XmlDocumentFramesBothTables)
{
    xmlOutput = true;
    define({{"Ha", "A"}});
    add_sample("p", 1, {{0, 1}});
    std::string const text = section();
    for (char const* tag : {"absHapFreq", "relHapFreq"}) {
        std::string const open = std::string("</data> <") + tag + " samp=\"whatever\" time=\"";
        EXPECT_NE(text.find(open), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("</") + tag + "> <data>\n\n"), std::string::npos) << text;
    }
}

// The classes of the caller: Ha and Hc share class 0 at distance 0; Hb and
// Hd share class 1 but lie at distance 1; He is at distance 0 from Ha but
// in a class of its own.
TEST_F(SharedHaplotypesTest, EntriesOfOneClassAreMergedIntoTheFirst)
{
    define({{"Ha", "A"}, {"Hb", "B"}, {"Hc", "A"}, {"Hd", "D"}, {"He", "A"}});
    matrix(2, 0) = 0.0;
    matrix(4, 0) = 0.0;
    std::vector<int> const classOf{0, 1, 0, 1, 4};
    Population& first = add_sample("p1", 9, {{0, 3}, {1, 1}, {2, 2}, {3, 1}, {4, 2}});
    add_sample("p2", 4, {{2, 4}});   // Hc alone: nothing to merge with
    samples.IdentifyIdenticalHaplotypes(nullptr, matrix, &list, classOf);

    EXPECT_EQ(entries_of(0), (std::vector<std::string>{"Ha:5", "Hb:1", "Hd:1", "He:2"}));
    EXPECT_EQ(entries_of(1), (std::vector<std::string>{"Hc:4"}));
    EXPECT_EQ(first.numEntries, 5);
    EXPECT_EQ(first.numDistinctHaplotypes, 4);
    EXPECT_EQ(samples.Populations[1]->numDistinctHaplotypes, 1);
    // Ha took Hc's total over both samples (2 + 4); Hc's is 0.
    EXPECT_EQ(def(0)->totalCount, 9);
    EXPECT_EQ(def(2)->totalCount, 0);
    EXPECT_EQ(def(1)->totalCount, 1);
}

// Two entries of one definition pool their counts; the definition's total,
// which holds both already, stays.
TEST_F(SharedHaplotypesTest, TwoEntriesOfOneDefinitionKeepItsTotal)
{
    define({{"Ha", "A"}});
    add_sample("p", 5, {{0, 3}, {0, 2}});
    samples.IdentifyIdenticalHaplotypes(nullptr, matrix, &list, {0});
    EXPECT_EQ(entries_of(0), std::vector<std::string>{"Ha:5"});
    EXPECT_EQ(def(0)->totalCount, 5);
}

}  // namespace
