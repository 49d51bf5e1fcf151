// End-to-end runs of the pass on samples pooled by group and of the section
// that prints the distance matrix of the genetic-structure analyses with its
// spanning network.
//
// Expected values worked out independently:
//   Group-level AMOVA of the four-sample fixture pooled into {P1, P2} and
//   {P3, P4}: G1 = H1 6, H2 7, H3 5, H4 1; G2 = H2 1, H3 3, H4 7, H5 9;
//   over every pair of gene copies with the formulas of the analysis of
//   molecular variance (python3, one line per pair of copies): SSD among
//   12.306, within 18.258, Va 0.60618, Vb 0.49346, FST 0.55126.
//   Minimum spanning tree over H1..H5 (pairwise differences): the chain
//   H1-H2-H3-H4-H5, four links of one difference each (by hand).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "app/tavicore_fixture.h"

namespace {

std::string const two_groups = tavi_test::two_groups_of_two_text;

std::string const one_group = tavi_test::one_group_of_four_text;

std::string settings_with(std::string const& extra)
{
    return "TaskNumber=513\nHaplAMOVA=1\nNumPermutationsAMOVA=100\nComputeDistanceMatrixAMOVA=1\n"
           "DistanceMethodAMOVA=0\nIncludeIndividualLevel=0\nXMLOutput=0\nKeepNullDistrib=0\n"
           "DeletionWeight=1\nTransitionWeight=1\nTranversionWeight=1\nAllowedLevelOfMissingData=0.05\n" +
           extra;
}

class GroupPassEndToEnd : public TavicoreTest {
protected:
    // Runs F1.tvp with settings; the run file's block sets the
    // keep-null-distributions flag as given. Returns the result document.
    std::string run_f1(std::string const& structure, std::string const& settings, int keep_null = 0)
    {
        write_file("F1.tvp", four_sample_project() + structure);
        write_file("s.tvs", settings);
        write_file("tav_run.txt", cwd() + "\nuse_spe_settings\ns.tvs\nF1.tvp\n0\n" + std::to_string(keep_null) +
                                      "\nend\n");
        TavicoreRun const r = tavicore();
        EXPECT_EQ(r.status, 0) << r.out;
        return read_file("F1.res/F1.htm");
    }
};

TEST_F(GroupPassEndToEnd, PooledGroupsAreAnalysedBeforeThePopulations)
{
    std::string const doc = run_f1(two_groups, settings_with("ComputeSumStatsWithinGroups=1\n"));
    size_t const groups = doc.find("\n== ANALYSES AT THE INTRA-GROUP LEVEL\n");
    size_t const populations = doc.find("\n== ANALYSES AT THE INTRA-POPULATION LEVEL\n");
    ASSERT_NE(groups, std::string::npos);
    ASSERT_NE(populations, std::string::npos);
    EXPECT_LT(groups, populations);
    // The project's own structure follows the group heading.
    EXPECT_LT(doc.find("StructureName = \"Two groups\"", groups), doc.find("== Sample : \tGroup1"));
    size_t const fst = doc.find(" Fixation Index      FST :      0.55126", groups);
    EXPECT_LT(fst, populations);
    EXPECT_NE(doc.find("== Sample : \tGroup2"), std::string::npos);
    // The population pass then runs the three-level design of the two groups.
    EXPECT_NE(doc.find(" groups           1         12.306        0.56864 Va            51.71", populations),
              std::string::npos);
    EXPECT_NE(read_file("F1.res/F1.js").find("Genetic structure (samp=group)"), std::string::npos);
    EXPECT_NE(read_file("F1.res/Tavimoro_log.txt").find("Population 'Group1' : "), std::string::npos);
}

TEST_F(GroupPassEndToEnd, NoGroupPassUnlessAsked)
{
    std::string const doc = run_f1(two_groups, settings_with("ComputeSumStatsWithinGroups=0\n"));
    EXPECT_EQ(doc.find("INTRA-GROUP"), std::string::npos);
    EXPECT_EQ(doc.find("== Sample : \tGroup1"), std::string::npos);
    EXPECT_EQ(doc.find("Pooled flat structure"), std::string::npos);
}

// The settings after the group pass are those the population pass would
// have had without it: here the run file's keep-null flag, which the
// settings file contradicts, still makes the population-level AMOVA keep
// its null distributions.
TEST_F(GroupPassEndToEnd, RunFileKeepNullFlagSurvivesTheGroupPass)
{
    std::string const doc = run_f1(one_group, settings_with("ComputeSumStatsWithinGroups=1\n"), 1);
    size_t const populations = doc.find("\n== ANALYSES AT THE INTRA-POPULATION LEVEL\n");
    ASSERT_NE(populations, std::string::npos);
    EXPECT_NE(doc.find("Histogram of variance components null distributions", populations), std::string::npos);
    EXPECT_NE(read_file("F1.res/F1.va").find("   4 : P4\n"), std::string::npos);
}

TEST_F(GroupPassEndToEnd, DistanceMatrixSectionListsTheHaplotypes)
{
    std::string const doc = run_f1(one_group, settings_with("PrintDistanceMatrix=1\n"));
    EXPECT_NE(doc.find("Matrix of Euclidian square distances used in the genetic structure section:\n"),
              std::string::npos);
    EXPECT_TRUE(has_line(doc, "     Distance method: Pairwise difference"));
    EXPECT_TRUE(has_line(doc, "Ext_Id  \tFreq."));
    for (char const* line : {"H1\t6\tACGTAC", "H2\t8\tACGTAT", "H3\t8\tACTTAT", "H4\t8\tGCTTAT", "H5\t9\tGCTAAT"})
        EXPECT_TRUE(has_line(doc, line)) << line;
    EXPECT_EQ(doc.find("MINIMUM SPANNING TREE"), std::string::npos);
    EXPECT_NE(read_file("F1.res/F1.js").find("Euclidean distances"), std::string::npos);
}

TEST_F(GroupPassEndToEnd, SpanningNetworkOfTheStructureMatrix)
{
    std::string const doc = run_f1(one_group, settings_with("PrintMinSpannNetworkGlob=1\n"));
    EXPECT_EQ(doc.find("Matrix of Euclidian square distances"), std::string::npos);
    size_t const tree = doc.find("MINIMUM SPANNING TREE between        5 OTUs\n");
    ASSERT_NE(tree, std::string::npos);
    // Four links of length one join the chain H1-H2-H3-H4-H5.
    size_t at = tree;
    int links = 0;
    while ((at = doc.find("            1.00000\n", at + 1)) != std::string::npos && at < doc.find("#NEXUS", tree))
        ++links;
    EXPECT_EQ(links, 4);
    EXPECT_NE(doc.find("#NEXUS", tree), std::string::npos);
    EXPECT_NE(doc.find("MST_AMOVA", tree), std::string::npos);
    EXPECT_NE(read_file("F1.res/F1.js").find("Minimum Spanning Network"), std::string::npos);
}

// Two samples in two groups at one locus of 18 alleles (a01 .. a18), sample
// s carrying (i s mod 4) + 1 copies of allele i: 81 pooled gene copies.
// Their gene diversity (81/80)(1 - sum (c_i/81)^2) = 0.94815 (python3 from
// those counts) is the population-level total, whether or not a group pass
// ran before, and whether or not the pooled locus was sorted by name (for
// the allele-frequency files or the spectra) between the two passes.
std::string eighteen_alleles_project()
{
    std::string text = "[Profile]\n  Title=\"sort\"\n  NbSamples=2\n  DataType=STANDARD\n  GenotypicData=0\n"
                       "  LocusSeparator=WHITESPACE\n  MissingData='?'\n[Data]\n[[Samples]]\n";
    for (int s = 1; s <= 2; ++s) {
        text += "  SampleName=\"S" + std::to_string(s) + "\"\n  SampleData={\n";
        for (int i = 18; i >= 1; --i)
            text += "    h" + std::to_string(s) + "_" + std::to_string(i) + " " + std::to_string((i * s) % 4 + 1) +
                    (i < 10 ? " a0" : " a") + std::to_string(i) + "\n";
        text += "}\n";
    }
    return text + "[[Structure]]\n  StructureName=\"g\"\n  NbGroups=2\n  Group={\n    \"S1\"\n  }\n"
                  "  Group={\n    \"S2\"\n  }\n";
}

// The last cell of the locus row of the heterozygosity table that follows
// position from: the pooled total of locus 1.
std::string locus_total_after(std::string const& doc, size_t from)
{
    size_t const row = doc.find("\n     1 ", doc.find("Tot. Het.", from));
    if (from == std::string::npos || row == std::string::npos) return "no table";
    std::string const line = doc.substr(row + 1, doc.find('\n', row + 1) - row - 1);
    return line.substr(line.find_last_of(' ') + 1);
}

TEST_F(GroupPassEndToEnd, PopulationTotalsCountEveryCopyOnce)
{
    for (char const* extra : {"", "ComputeSumStatsWithinGroups=1\n",
                              "ComputeSumStatsWithinGroups=1\nComputeAllAlleleFreqs=1\n",
                              "ComputeSumStatsWithinGroups=1\nComputePopSFS=1\n"}) {
        SCOPED_TRACE(extra);
        write_file("p.tvp", eighteen_alleles_project());
        write_file("p.tvs", std::string("TaskNumber=1\nXMLOutput=0\nComputeStandardDiversityIndices=1\n") + extra);
        TavicoreRun const r = tavicore({"p.tvp", "p.tvs", "run_silent"});
        ASSERT_EQ(r.status, 0) << r.out;
        std::string const doc = read_file("p.res/p.htm");
        EXPECT_EQ(locus_total_after(doc, doc.find("== Summary of computations done within populations")), "0.94815");
        // The group-level total, when the group pass runs, is that of the
        // same 81 copies.
        if (extra[0] != '\0') {
            EXPECT_EQ(locus_total_after(doc, doc.find("== Summary of computations done within groups")), "0.94815");
        }
    }
}

// A group's samples are read as one sample is: an identifier given again
// (here in another sample of the group) is one haplotype, two identifiers
// with the same content (h1 and h2) stay two. A group made of A alone then
// gives A's numbers. By hand: A = h1 2, h2 2, h3 2: 3 haplotypes, gene
// diversity 6/5 (1 - 3/9) = 0.8000; A and B together = h1 4, h2 2, h3 4:
// 10/9 (1 - (16 + 4 + 16) / 100) = 0.7111.
TEST_F(GroupPassEndToEnd, GroupOfOneSampleIsThatSample)
{
    std::string const samples = R"([Profile]
  Title="pooled"
  NbSamples=2
  DataType=DNA
  GenotypicData=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="A"
  SampleSize=6
  SampleData={
    h1 2 ACGTAC
    h2 2 ACGTAC
    h3 2 ACGTTC
}
  SampleName="B"
  SampleSize=4
  SampleData={
    h1 2
    h3 2
}
)";
    struct Case {
        char const* structure;
        char const* haplotypes;       // of Group1
        char const* gene_diversity;   // of Group1
        bool alone;                   // Group1 is A alone
    };
    Case const cases[] = {
        {"[[Structure]]\n  StructureName=\"s\"\n  NbGroups=2\n  Group={ \"A\" }\n  Group={ \"B\" }\n", "3",
         "0.8000", true},
        {"[[Structure]]\n  StructureName=\"s\"\n  NbGroups=1\n  Group={ \"A\" \"B\" }\n", "3", "0.7111", false},
    };
    // The lines of a sample's section that give its size, haplotypes and
    // their diversity, without the markup.
    auto const lines_of_sample = [](std::string const& doc, std::string const& name) {
        std::size_t const at = doc.find("== Sample : \t" + name + "\n");
        if (at == std::string::npos) return "no section of " + name;
        // Up to the next sample's section, or the summary after the last.
        std::size_t const end = std::min(doc.find("\n== Sample : ", at + 1), doc.find("\n== Summary", at + 1));
        std::istringstream in(doc.substr(at + 1, end - at - 1));
        std::string kept;
        for (std::string line; std::getline(in, line);)
            for (char const* label : {"No. of haplotypes", "Gene diversity", "       Theta(Hom)", "Sample size"})
                if (line.starts_with(label)) kept += line + "\n";
        return kept;
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.structure);
        write_file("p.tvp", samples + c.structure);
        write_file("p.tvs", "[Setting for Calculations]\nTaskNumber=3\nXMLOutput=0\nComputeTheta=1\n"
                            "ComputeSumStatsWithinGroups=1\n");
        TavicoreRun const r = tavicore({"p.tvp", "p.tvs", "run_silent"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string doc;
        bool tag = false;
        for (char ch : read_file("p.res/p.htm")) {   // the text without its markup
            if (ch == '<') tag = true;
            if (!tag) doc += ch;
            if (ch == '>') tag = false;
        }
        std::string const group = lines_of_sample(doc, "Group1");
        EXPECT_NE(group.find(std::string("No. of haplotypes                            : ") + c.haplotypes + "\n"),
                  std::string::npos)
            << group;
        EXPECT_NE(group.find(std::string("Gene diversity           :  ") + c.gene_diversity + " +/-"), std::string::npos)
            << group;
        if (c.alone) {
            EXPECT_EQ(group, lines_of_sample(doc, "A"));
        }
    }
}

// The linkage file holds the blocks of both passes, the groups' first, and
// the same bytes whether or not an earlier run left one: the second run of
// the project in its result folder finds the first run's file. Every pair
// of sites is in complete disequilibrium in 20 copies or more (exact P at
// most 2 / C(20, 10) = 1.1e-5), so that 200 steps of the chain find every
// pair linked in every run.
TEST_F(GroupPassEndToEnd, LinkageFileHoldsTheGroupsWhateverAnEarlierRunLeft)
{
    std::string project = "[Profile]\n  NbSamples=3\n  DataType=DNA\n  GenotypicData=0\n  LocusSeparator=NONE\n"
                          "  MissingData='?'\n[Data]\n[[Samples]]\n";
    for (char const* name : {"A", "B", "C"})
        project += std::string("  SampleName=\"") + name + "\"\n  SampleSize=20\n  SampleData={\n    " + name +
                   "1 10 ACGT\n    " + name + "2 10 GTAT\n}\n";
    project += "[[Structure]]\n  StructureName=\"two\"\n  NbGroups=2\n  Group={\n    \"A\"\n    \"B\"\n  }\n"
               "  Group={\n    \"C\"\n  }\n";
    write_file("L.tvp", project);
    write_file("s.tvs", "TaskNumber=17\nXMLOutput=0\nMakeExactTestLD=1\nMarkovChainStepsLD=200\n"
                        "MarkovChainDememorisationStepsLD=20\nComputeSumStatsWithinGroups=1\n");
    write_file("tav_run.txt", cwd() + "\nuse_spe_settings\ns.tvs\nL.tvp\n0\n0\nend\n");
    std::string files[2];
    for (std::string& file : files) {
        TavicoreRun const r = tavicore();
        ASSERT_EQ(r.status, 0) << r.out;
        file = read_file("L.res/ld_dis.xl");
    }
    std::size_t at = 0;
    for (char const* name : {"Group1", "Group2", "A", "B", "C"}) {
        at = files[0].find(std::string("Histogram for population : ") + name + "\n", at);
        ASSERT_NE(at, std::string::npos) << name << " in\n" << files[0];
    }
    EXPECT_EQ(files[1], files[0]);
}

}  // namespace
