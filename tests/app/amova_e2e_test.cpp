// End-to-end runs of the AMOVA through the tavicore binary: the table of
// one group of samples with its permutation test in the result document,
// the AMOVA batch summary line, the null-distribution file and histogram
// kept by the run file's flag, the number of permutations run, a structure
// of a single sample, frequency data (a distance matrix in unit mode) and
// genotypic data of unknown phase.
//
// Expected tables worked out independently over every pair of gene copies
// with the formulas of the analysis of molecular variance (Genetics 1992), in Python
// (python3 amova_check.py, amova_freq.py, amova_geno.py; one line per pair
// of copies, no shared code with the system):
//   F1: see the lines of F1Table below.
//   frequency fixture: SSD 0.733 / 3.517 / 4.250, Va -0.00615, Vb 0.39074,
//     VTotal 0.38459, FST -0.01598, -1.60 % / 101.60 %.
//   genotypic fixture: SSD 1.083 / 4.500 / 5.583, Va 0.10556, Vb 0.45000,
//     VTotal 0.55556, FST 0.19000.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/genotypic_project.h"
#include "app/tavicore_fixture.h"

namespace {

std::string const one_group_of_four = tavi_test::one_group_of_four_text;

std::string const single_sample_group = R"(
[[Structure]]
  StructureName="One sample"
  NbGroups=1
  Group={
    "P2"
  }
)";

// Settings of the AMOVA of haplotypes with pairwise differences, with the
// substitution weights given.
std::string amova_settings(int permutations)
{
    return "TaskNumber=512\nHaplAMOVA=1\nNumPermutationsAMOVA=" + std::to_string(permutations) +
           "\nComputeDistanceMatrixAMOVA=1\nDistanceMethodAMOVA=0\nIncludeIndividualLevel=0\nXMLOutput=0\n"
           "DeletionWeight=1\nTransitionWeight=1\nTranversionWeight=1\n";
}

char const* const frequency_project = R"([Profile]
  Title="Frequency data"
  NbSamples=3
  DataType=FREQUENCY
  GenotypicData=0
[Data]
[[Samples]]
  SampleName="A"
  SampleSize=4
  SampleData={
    f1 2
    f2 1
    f4 1
}
  SampleName="B"
  SampleSize=5
  SampleData={
    f3 2
    f4 2
    f2 1
}
  SampleName="C"
  SampleSize=3
  SampleData={
    f1 1
    f4 2
}
[[Structure]]
  StructureName="One group"
  NbGroups=1
  Group={
    "A"
    "B"
    "C"
  }
)";

using tavi_test::genotypic_project;

std::string const two_groups_of_two = tavi_test::two_groups_of_two_text;

// F2: the haplotypes of F1 as genotypes, one individual on two lines:
// P1 (H1,H2) (H1,H1) (H2,H2) (H1,H3); P2 (H2,H3) (H3,H3) (H3,H4);
// P3 (H3,H4) (H4,H4) (H4,H5) (H5,H5); P4 (H4,H5) (H5,H5) (H5,H5); with
// merged, the 7 individuals of P1 and P2 in one sample "P12" (F3).
std::string genotypic_f2(int phase, int recessive = 0, bool merged = false)
{
    std::vector<std::string> const h = {"ACGTAC", "ACGTAT", "ACTTAT", "GCTTAT", "GCTAAT"};
    std::vector<std::pair<char const*, std::vector<std::pair<int, int>>>> const samples = {
        {"P1", {{0, 1}, {0, 0}, {1, 1}, {0, 2}}},
        {"P2", {{1, 2}, {2, 2}, {2, 3}}},
        {"P3", {{2, 3}, {3, 3}, {3, 4}, {4, 4}}},
        {"P4", {{3, 4}, {4, 4}, {4, 4}}}};
    std::string text = "[Profile]\n  Title=\"F2\"\n  NbSamples=" + std::string(merged ? "1" : "4") +
                       "\n  DataType=DNA\n  GenotypicData=1\n  GameticPhase=" + std::to_string(phase) +
                       "\n  RecessiveData=" + std::to_string(recessive) +
                       "\n  LocusSeparator=NONE\n  MissingData='?'\n[Data]\n[[Samples]]\n";
    auto sample = [&](char const* name, std::vector<std::pair<int, int>> const& individuals) {
        text += "  SampleName=\"" + std::string(name) + "\"\n  SampleSize=" + std::to_string(individuals.size()) +
                "\n  SampleData={\n";
        int k = 0;
        for (auto const& [a, b] : individuals)
            text += "    " + std::string(name) + "_" + std::to_string(++k) + " 1 " + h[a] + "\n         " + h[b] + "\n";
        text += "}\n";
    };
    if (merged) {
        std::vector<std::pair<int, int>> both = samples[0].second;
        both.insert(both.end(), samples[1].second.begin(), samples[1].second.end());
        sample("P12", both);
        return text + "[[Structure]]\n  StructureName=\"One sample\"\n  NbGroups=1\n  Group={\n    \"P12\"\n  }\n";
    }
    for (auto const& [name, individuals] : samples) sample(name, individuals);
    return text;
}

class AmovaEndToEnd : public TavicoreTest {
protected:
    // Runs project name.tvp with settings through a run file whose block
    // sets the keep-null-distributions flag as given; returns the result
    // document.
    std::string run_project(std::string const& name, std::string const& project, std::string const& settings,
                            int keep_null = 0)
    {
        write_file(name + ".tvp", project);
        write_file("s.tvs", settings);
        write_file("tav_run.txt", cwd() + "\nuse_spe_settings\ns.tvs\n" + name + ".tvp\n0\n" +
                                      std::to_string(keep_null) + "\nend\n");
        TavicoreRun const r = tavicore();
        EXPECT_EQ(r.status, 0) << r.out;
        return read_file(name + ".res/" + name + ".htm");
    }

    std::string log_of(std::string const& name) { return read_file(name + ".res/Tavimoro_log.txt"); }

    // The number after text in doc.
    static double number_after(std::string const& doc, std::string const& text)
    {
        size_t const at = doc.find(text);
        if (at == std::string::npos) {
            ADD_FAILURE() << "no \"" << text << "\" in\n" << doc;
            return -1.0;
        }
        return std::stod(doc.substr(at + text.size()));
    }

    static void expect_lines(std::string const& doc, std::vector<std::string> const& lines)
    {
        for (std::string const& line : lines) EXPECT_TRUE(has_line(doc, line)) << line << "\n" << doc;
    }
};

// A hand-written settings file that sets only the analysis keys: the
// substitution weights take their initial value 1, so the table is that of
// a full settings file.
TEST_F(AmovaEndToEnd, SettingsWithOnlyTheAnalysisKeys)
{
    std::string const doc = run_project("F1", four_sample_project() + one_group_of_four,
                                        "TaskNumber=512\nXMLOutput=0\nHaplAMOVA=1\nNumPermutationsAMOVA=1000\n"
                                        "ComputeDistanceMatrixAMOVA=1\nDistanceMethodAMOVA=0\n"
                                        "IncludeIndividualLevel=0\n");
    expect_lines(doc, {" populations      3         14.753        0.45834 Va            50.36",
                       "        Deletion Weight                = 1",
                       "        Transition Weight Weight       = 1",
                       "        Tranversion Weight Weight      = 1"});
    EXPECT_NE(log_of("F1").find("initial values used: tavicore64, DeletionWeight, TransitionWeight, "
                                "TranversionWeight, "),
              std::string::npos)
        << log_of("F1");
}

TEST_F(AmovaEndToEnd, F1Table)
{
    write_file("glbstreams.txt", "flags\n_AMOVA_RES_\n");
    std::string const doc = run_project("F1", four_sample_project() + one_group_of_four, amova_settings(1000), 1);
    expect_lines(doc, {"  AMOVA ANALYSIS", "No. of Groups = 1", "Distance method: Pairwise difference",
                       " populations      3         14.753        0.45834 Va            50.36",
                       " populations     35         15.811        0.45175 Vb            49.64",
                       " Total           38         30.564        0.91009",
                       " Fixation Index      FST :      0.50363"});

    // Strongly structured samples: the observed Va is reached by well
    // under 1 % of the permutations (Monte-Carlo error about 0.003).
    EXPECT_NE(doc.find("\nSignificance tests (1023 permutations)\n------------------\n\n"), std::string::npos);
    std::string const p_label = "Va and FST : P(rand. value > obs. value)  = ";
    EXPECT_LT(number_after(doc, p_label), 0.01);
    std::string const p_line = "                                  P-value = ";
    EXPECT_LT(number_after(doc, p_line), 0.01);
    size_t const p_at = doc.find(p_line);
    ASSERT_NE(p_at, std::string::npos);
    EXPECT_EQ(doc.substr(p_at + p_line.size() + 8, 2), "+-");

    // One batch line for the run: the result columns, then P' and the four
    // p-value columns; NA in the places of the levels the design lacks.
    std::string const sum = read_file("amovares.sum");
    std::string const head = "\nAMOVA computations ...\nfile_name\tpass\tdf_1\tdf_2\tdf_3\tdf_4\tVa\tVb\tVc\tVd\tindex_1\t"
                             "index_2\tindex_3\tindex_4\tnum_permutations\tP(Va)\tP(Vb)\tP(Vc)\tP(Vd)\n";
    ASSERT_EQ(sum.substr(0, head.size()), head) << sum;
    std::string const line = sum.substr(head.size());
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << sum;
    size_t const columns =
        line.find(".tvp\tsamples\t3\t35\tNA\tNA\t0.458344\t0.451746\tNA\tNA\t0.503625\tNA\tNA\tNA\t1023\t");
    EXPECT_NE(columns, std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - 10), "\tNA\tNA\tNA\n");

    // The null distribution of Va, sorted, and its histogram.
    std::string const va = read_file("F1.res/F1.va");
    EXPECT_EQ(va.rfind("File creation time    ", 0), 0u) << va;
    // The run's date with the year in full.
    char year[8];
    std::time_t const now = std::time(nullptr);
    ASSERT_NE(std::strftime(year, sizeof year, "%Y", std::localtime(&now)), 0u);
    EXPECT_EQ(va.find("/" + std::string(year) + " at "), 27u) << va;
    EXPECT_NE(va.find("\n===============================================\n\nNumber of permutations : 1023\n"
                      "Time for computation   : "),
              std::string::npos);
    EXPECT_NE(va.find(" ms\n\nResults : Va\n============\n\n\nList of populations:\n\n   1 : P1\n   2 : P2\n"
                      "   3 : P3\n   4 : P4\n\n\n"),
              std::string::npos)
        << va;
    std::istringstream values(va.substr(va.find("   4 : P4\n\n\n") + 12));
    std::vector<double> null;
    for (std::string v; std::getline(values, v);) {
        EXPECT_EQ(v.size(), 13u) << v;
        null.push_back(std::stod(v));
    }
    EXPECT_EQ(null.size(), 1023u);
    EXPECT_TRUE(std::is_sorted(null.begin(), null.end()));
    EXPECT_LT(null.back(), 0.45834 + 0.01);
    EXPECT_NE(doc.find("\n\nHistogram of variance components null distributions\n"
                       "===================================================\n"),
              std::string::npos);
    EXPECT_NE(doc.find("\nVa : 0.45834419"), std::string::npos);
}

TEST_F(AmovaEndToEnd, NumberOfPermutations)
{
    std::string doc = run_project("F1", four_sample_project() + one_group_of_four, amova_settings(0));
    EXPECT_TRUE(has_line(doc, " Fixation Index      FST :      0.50363"));
    EXPECT_EQ(doc.find("Significance tests"), std::string::npos);
    EXPECT_FALSE(exists("F1.res/F1.va"));

    doc = run_project("F1", four_sample_project() + one_group_of_four, amova_settings(100));
    EXPECT_NE(doc.find("Significance tests (110 permutations)"), std::string::npos);
    EXPECT_FALSE(exists("F1.res/F1.va"));   // null distributions not kept
    EXPECT_EQ(doc.find("Histogram of variance components"), std::string::npos);
}

TEST_F(AmovaEndToEnd, SingleSampleGivesTheHeadingAndNoDesign)
{
    write_file("glbstreams.txt", "flags\n_AMOVA_RES_\n");
    std::string const doc = run_project("F1", four_sample_project() + single_sample_group, amova_settings(100));
    EXPECT_TRUE(has_line(doc, "  AMOVA ANALYSIS"));
    EXPECT_EQ(doc.find("AMOVA design and results"), std::string::npos);
    EXPECT_EQ(doc.find("Significance tests"), std::string::npos);
    // No design ran: the line holds the file name, the pass and every column
    // as NA.
    std::string const sum = read_file("amovares.sum");
    std::string none = ".tvp\tsamples";
    for (int i = 0; i < 17; ++i) none += "\tNA";
    EXPECT_EQ(sum.substr(sum.size() - none.size() - 1), none + "\n") << sum;
}

TEST_F(AmovaEndToEnd, FrequencyDataWithAUnitMatrix)
{
    std::string const doc = run_project("Q", frequency_project, amova_settings(100) + "PopSpecificFST=1\n");
    expect_lines(doc, {" populations      2          0.733       -0.00615 Va            -1.60",
                       " populations      9          3.517        0.39074 Vb           101.60",
                       " Total           11          4.250        0.38459",
                       " Fixation Index      FST :     -0.01598"});
    EXPECT_NE(doc.find("Significance tests (110 permutations)"), std::string::npos);
    std::string const log = log_of("Q");
    EXPECT_EQ(log.find("array out of bounds"), std::string::npos) << log;
    EXPECT_NE(log.find("Successful run of Q.tvp"), std::string::npos);
}

TEST_F(AmovaEndToEnd, GenotypicDataOfUnknownPhase)
{
    std::string const doc = run_project("G", genotypic_project, amova_settings(100));
    expect_lines(doc, {" populations      1          1.083        0.10556 Va            19.00",
                       " populations     10          4.500        0.45000 Vb            81.00",
                       " Total           11          5.583        0.55556",
                       " Fixation Index      FST :      0.19000"});
    EXPECT_NE(doc.find("Significance tests (110 permutations)"), std::string::npos);
}

// Values of the designs with groups or individuals: worked out over every
// pair of gene copies in Python (python3 amova_hier.py, see
// tests/amova/amova_hierarchical_test.cpp), matching the issue.
TEST_F(AmovaEndToEnd, GroupsOfSamples)
{
    write_file("glbstreams.txt", "flags\n_AMOVA_RES_\n");
    std::string const doc = run_project("F1b", four_sample_project() + two_groups_of_two, amova_settings(1000), 1);
    expect_lines(doc, {" groups           1         12.306        0.56864 Va            51.71",
                       " groups           2          2.447        0.07925 Vb             7.21",
                       " populations     35         15.811        0.45175 Vc            41.08",
                       " Total           38         30.564        1.09964", "      FSC :      0.14925",
                       "      FST :      0.58919", "      FCT :      0.51712"});
    for (char const* label : {"Vc and FST : P(rand. value &lt; obs. value)  = ",
                              "Vb and FSC : P(rand. value > obs. value)  = ",
                              "Va and FCT : P(rand. value > obs. value)  = "})
        EXPECT_NE(doc.find("\n" + std::string(label)), std::string::npos) << label;
    // Strong structure within groups: the observed Vc is hardly ever
    // undercut (Monte-Carlo error about 0.003).
    EXPECT_LT(number_after(doc, "Vc and FST : P(rand. value &lt; obs. value)  = "), 0.01);

    // The batch line: the twelve result columns, P' and the p-values of
    // FCT, FSC, FST; NA for the fourth level the design lacks.
    std::string const sum = read_file("amovares.sum");
    EXPECT_NE(
        sum.find(".tvp\tsamples\t1\t2\t35\tNA\t0.568641\t0.0792501\t0.451746\tNA\t0.517117\t0.149248\t0.589186\tNA\t1023\t"),
        std::string::npos)
        << sum;
    EXPECT_EQ(sum.substr(sum.size() - 4), "\tNA\n") << sum;

    // The null distribution of Va: the samples of each group of every
    // permuted arrangement, sorted by value; those of Vb and Vc plain.
    std::string const va = read_file("F1b.res/F1b.va");
    EXPECT_NE(va.find("Number of permutations : 1023\n"), std::string::npos);
    EXPECT_NE(va.find("   4 : P4\n\n\n["), std::string::npos) << va;
    std::istringstream lines(va);
    int arrangements = 0;
    for (std::string line; std::getline(lines, line);) arrangements += line.rfind("[", 0) == 0;
    EXPECT_EQ(arrangements, 1023);
    for (char const* name : {"F1b.res/F1b.vb", "F1b.res/F1b.vc"}) {
        std::string const file = read_file(name);
        std::size_t const values = file.rfind("============\n\n");
        ASSERT_NE(values, std::string::npos) << name;
        EXPECT_NE(std::string("+-").find(file[values + 14]), std::string::npos) << file;
        EXPECT_EQ(file.find("List of populations"), std::string::npos) << name;
    }
}

TEST_F(AmovaEndToEnd, DesignsWithIndividuals)
{
    // The settings reader takes the first line of a key.
    std::string const settings = "IncludeIndividualLevel=1\n" + amova_settings(100);
    {
        SCOPED_TRACE("groups, samples and individuals");
        std::string const doc = run_project("F2", genotypic_f2(1) + two_groups_of_two, settings);
        expect_lines(doc, {" groups           1         10.286        0.60771 Va            52.94",
                           " groups           2          3.446        0.19115 Vb            16.65",
                           " populations     10          4.125        0.06339 Vc             5.52",
                           " individuals     14          4.000        0.28571 Vd            24.89",
                           " Total           27         21.857        1.14796", "      FIS :      0.18159",
                           "      FSC :      0.35381", "      FCT :      0.52938", "      FIT :      0.75111"});
        for (char const* label : {"Vd and FIT : P(rand. value &lt; obs. value)  = ",
                                  "Vc and FIS : P(rand. value > obs. value)  = ",
                                  "Vb and FSC : P(rand. value > obs. value)  = ",
                                  "Va and FCT : P(rand. value > obs. value)  = "})
            EXPECT_NE(doc.find("\n" + std::string(label)), std::string::npos) << label;
    }
    {
        SCOPED_TRACE("one group, samples and individuals");
        std::string const doc = run_project("F2", genotypic_f2(1) + one_group_of_four, settings);
        expect_lines(doc, {" populations      3         13.732        0.59906 Va            63.18",
                           " populations     10          4.125        0.06339 Vb             6.69",
                           " individuals     14          4.000        0.28571 Vc            30.13",
                           " Total           27         21.857        0.94817", "      FIS :      0.18159",
                           "      FST :      0.63181", "      FIT :      0.69867"});
    }
    {
        SCOPED_TRACE("one sample of individuals");
        std::string const doc = run_project("F3", genotypic_f2(1, 0, true), settings);
        expect_lines(doc, {" individuals      6          4.714        0.21429 Va            37.50",
                           " individuals      7          2.500        0.35714 Vb            62.50",
                           " Fixation Index     FIS :      0.37500"});
        EXPECT_NE(doc.find("\nVa and FIS : P(rand. value > obs. value)  = "), std::string::npos);
    }
}

// Unknown phase without the individual level: the table of gene copies,
// its indices in the order FST, FSC, FCT.
TEST_F(AmovaEndToEnd, UnknownPhaseWithoutIndividuals)
{
    std::string doc = run_project("F2", genotypic_f2(0) + two_groups_of_two, amova_settings(100));
    EXPECT_NE(doc.find("\n      FST :      0.70509\n      FSC :      0.37362\n      FCT :      0.52919\n"),
              std::string::npos)
        << doc;
    doc = run_project("F2", genotypic_f2(0) + one_group_of_four, amova_settings(100));
    EXPECT_TRUE(has_line(doc, " Fixation Index      FST :      0.64298")) << doc;
}

TEST_F(AmovaEndToEnd, RecessiveDataGetNoAmova)
{
    std::string const doc = run_project("F2", genotypic_f2(0, 1) + two_groups_of_two, amova_settings(100));
    EXPECT_NE(doc.find("\nnot implemented yet with recessive data, sorry\n"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("AMOVA design and results"), std::string::npos);
}

// The locus-by-locus AMOVA of F1: its loci 2 and 5 are monomorphic, the
// others biallelic (polymorphic with the placeholder allele of run
// preparation). Per-locus values worked out over every pair of gene copies
// at each site in Python (python3 amova_loci.py): locus 1 Va 0.18321 FST
// 0.62182, locus 3 0.14772 / 0.54658, locus 4 0.06970 / 0.35154, locus 6
// 0.05772 / 0.39283; their sums are the values of the global AMOVA, since
// the distances add over sites.
std::string locus_settings(int permutations, std::string const& extra = "")
{
    return extra + "LocByLocAMOVA=1\nHaplAMOVA=0\n" + amova_settings(permutations);
}

TEST_F(AmovaEndToEnd, LocusByLocus)
{
    write_file("glbstreams.txt", "flags\n_AMOVA_RES_\n");
    std::string const doc = run_project("F1", four_sample_project() + one_group_of_four, locus_settings(100));
    EXPECT_NE(doc.find("Locus by locus AMOVA:"), std::string::npos);
    EXPECT_NE(doc.find("List of loci with only one allele:\n----------------------------------\n\n2 5 \n"),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find("AMOVA Results for polymorphic loci only:"), std::string::npos);
    std::size_t const table = doc.find("% variation       FST   P-value\n");
    ASSERT_NE(table, std::string::npos) << doc;
    std::istringstream rows(doc.substr(table + 33));
    struct Row {
        int locus;
        double Va, FST;
    };
    std::vector<Row> const expected = {{1, 0.18321, 0.62182}, {3, 0.14772, 0.54658}, {4, 0.06970, 0.35154},
                                       {6, 0.05772, 0.39283}};
    for (Row const& row : expected) {
        std::string line;
        ASSERT_TRUE(std::getline(rows, line));
        std::istringstream fields(line);
        int locus = 0, df_among = 0, df_within = 0;
        double ss_among, Va, pct_a, ss_within, Vb, pct_b, FST, p;
        fields >> locus >> ss_among >> df_among >> Va >> pct_a >> ss_within >> df_within >> Vb >> pct_b >> FST >> p;
        EXPECT_EQ(locus, row.locus) << line;
        EXPECT_EQ(df_among, 3);
        EXPECT_EQ(df_within, 35);
        EXPECT_NEAR(Va, row.Va, 5e-6) << line;
        EXPECT_NEAR(FST, row.FST, 5e-6) << line;
    }
    std::string after;
    std::getline(rows, after);
    EXPECT_EQ(after, "");   // exactly four rows

    // amovares.sum: a line per analysed locus under the header of the
    // table of loci, which adds the locus to the columns of the AMOVA.
    std::string const sum = read_file("amovares.sum");
    std::string const head = "\nfile_name\tpass\tlocus\tdf_1\tdf_2\tdf_3\tdf_4\tVa\tVb\tVc\tVd\tindex_1\tindex_2\tindex_3"
                             "\tindex_4\tnum_permutations\tP(Va)\tP(Vb)\tP(Vc)\tP(Vd)\n";
    std::size_t const loci = sum.find(head);
    ASSERT_NE(loci, std::string::npos) << sum;
    std::istringstream lines(sum.substr(loci + head.size()));
    for (Row const& row : expected) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream fields(line);
        std::string file, pass, df_3, df_4, Vc, Vd;
        int locus = 0, df_1 = 0, df_2 = 0;
        double Va = 0, Vb = 0, FST = 0;
        fields >> file >> pass >> locus >> df_1 >> df_2 >> df_3 >> df_4 >> Va >> Vb >> Vc >> Vd >> FST;
        EXPECT_EQ(file, "F1.res/F1.tvp");
        EXPECT_EQ(pass, "samples");
        EXPECT_EQ(locus, row.locus) << line;
        EXPECT_EQ(df_1, 3);
        EXPECT_EQ(df_2, 35);
        EXPECT_EQ(df_3 + df_4 + Vc + Vd, "NANANANA") << line;
        EXPECT_NEAR(Va, row.Va, 5e-6) << line;
        EXPECT_NEAR(FST, row.FST, 5e-6) << line;
        EXPECT_NE(line.find("\tNA\tNA\tNA\t110\t"), std::string::npos) << line;   // index 2 to 4, P'
    }
    EXPECT_FALSE(std::getline(lines, after));
    expect_lines(doc, {"Global AMOVA results as a weighted average over loci",
                       "AMOVA design and results (average over 4 loci):",
                       " Total                    30.564             0.91009", "       FST :      0.50363"});
    EXPECT_EQ(doc.find("bootstrap percentile values"), std::string::npos);   // 4 loci: no bootstrap
    EXPECT_NE(doc.find("\nSignificance tests (110 permutations)\n"), std::string::npos);

    std::string const none = run_project("F1", four_sample_project() + one_group_of_four, locus_settings(0));
    EXPECT_NE(none.find("\nNo permutations were done and significance levels cannot be reported\n"),
              std::string::npos);
}

// A locus holding one allele beside missing data is monomorphic wherever
// the missing copy stands: listed so, left out of the average and of the
// locus lines of amovares.sum. Locus 1 (A: x x x y, B: y y x x) by hand,
// one group of two samples of 4 copies: SSD total 15/8, within 3/4 + 1,
// among 1/8; Vb = (7/4) / 6 = 0.291667, n = 4, Va = (1/8 - 7/24) / 4 =
// -0.0416667, FST = Va / (Va + Vb) = -0.166667.
TEST_F(AmovaEndToEnd, LocusByLocusMonomorphicWhereverTheMissingCopyStands)
{
    auto const project = [](std::string const& entries) {
        return std::string(R"([Profile]
  NbSamples=2
  DataType=STANDARD
  GenotypicData=0
  LocusSeparator=WHITESPACE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="A"
  SampleSize=4
  SampleData={
)") + entries + R"(
}
  SampleName="B"
  SampleSize=4
  SampleData={
    b1 2 y A
    b2 2 x A
}
[[Structure]]
  StructureName="g"
  NbGroups=1
  Group={ "A" "B" }
)";
    };
    for (std::string const entries : {"    a0 1 x ?\n    a1 2 x A\n    a2 1 y A", "    a1 2 x A\n    a2 1 y A\n    a0 1 x ?"}) {
        SCOPED_TRACE(entries);
        std::filesystem::remove("amovares.sum");
        write_file("glbstreams.txt", "flags\n_AMOVA_RES_\n");
        std::string const doc = run_project("M", project(entries), locus_settings(100));
        EXPECT_NE(doc.find("List of loci with only one allele:\n----------------------------------\n\n2 \n"),
                  std::string::npos)
            << doc;
        EXPECT_NE(doc.find("AMOVA design and results (average over 1 loci):"), std::string::npos);
        std::string const sum = read_file("amovares.sum");
        std::string const line =
            "\nM.res/M.tvp\tsamples\t1\t1\t6\tNA\tNA\t-0.0416667\t0.291667\tNA\tNA\t-0.166667\tNA\tNA\tNA\t110\t";
        EXPECT_NE(sum.find(line), std::string::npos) << sum;
        EXPECT_EQ(sum.find("\nM.res/M.tvp\tsamples\t2\t"), std::string::npos) << sum;
    }
}

// A locus at which a whole sample has no data is left out of the table
// and of the average over loci; the log names it with the sample (once per
// locus, the numbered WARNING beside it), and the document names such loci
// once under the list of loci with only one allele, each with the first
// sample that holds no data there: nine at most, the others counted.
TEST_F(AmovaEndToEnd, LocusByLocusNamesTheLociLeftOut)
{
    // Three samples of genotypes at two loci; C is untyped at locus 2.
    std::string const untyped_in_c = R"([Profile]
  NbSamples=3
  DataType=STANDARD
  GenotypicData=1
  GameticPhase=0
  LocusSeparator=WHITESPACE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="A"
  SampleSize=4
  SampleData={
    a1 1 1 1
         1 2
    a2 1 1 2
         2 2
    a3 1 2 1
         1 1
    a4 1 1 1
         1 1
}
  SampleName="B"
  SampleSize=4
  SampleData={
    b1 1 2 2
         2 2
    b2 1 2 1
         2 2
    b3 1 1 2
         2 1
    b4 1 2 2
         2 2
}
  SampleName="C"
  SampleSize=3
  SampleData={
    c1 1 1 ?
         2 ?
    c2 1 2 ?
         2 ?
    c3 1 1 ?
         1 ?
}
[[Structure]]
  StructureName="one group"
  NbGroups=1
  Group={ "A" "B" "C" }
)";
    // Haplotypes at twelve loci: C is untyped at loci 2 to 12, A at locus 2.
    std::string twelve_loci = "[Profile]\n  NbSamples=3\n  DataType=STANDARD\n  GenotypicData=0\n"
                              "  LocusSeparator=WHITESPACE\n  MissingData='?'\n[Data]\n[[Samples]]\n";
    for (auto const& [name, first, second] : {std::tuple{"A", "1?1111111111", "2?2222222222"},
                                              std::tuple{"B", "111111111111", "222222222222"},
                                              std::tuple{"C", "1???????????", "2???????????"}}) {
        twelve_loci += std::string("  SampleName=\"") + name + "\"\n  SampleSize=2\n  SampleData={\n";
        for (char const* copy : {first, second}) {
            twelve_loci += "    " + std::string(name) + copy[0] + " 1";
            for (char const* allele = copy; *allele != '\0'; ++allele) twelve_loci += std::string(" ") + *allele;
            twelve_loci += "\n";
        }
        twelve_loci += "}\n";
    }
    twelve_loci += "[[Structure]]\n  StructureName=\"g\"\n  NbGroups=1\n  Group={ \"A\" \"B\" \"C\" }\n";

    struct Case {
        char const* name;
        std::string project;
        std::string extra;
        char const* note;
        std::vector<int> rows;   // the loci of the table
        int warnings;            // the Part's WARNING, once per locus left out
    } const cases[] = {
        {"untyped in C", untyped_in_c, "IncludeIndividualLevel=1\n",
         "\nLeft out, as a sample holds no data there (in neither the table of loci nor the average over loci): "
         "locus 2 (sample C)\n",
         {1}, 1},
        {"eleven loci", twelve_loci, "",
         "\nLeft out, as a sample holds no data there (in neither the table of loci nor the average over loci): "
         "loci 2 (sample A), 3 (sample C), 4 (sample C), 5 (sample C), 6 (sample C), 7 (sample C), 8 (sample C), "
         "9 (sample C), and 3 more loci\n",
         {1}, 11},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const doc = run_project("L", c.project, locus_settings(0, c.extra));
        std::size_t const note = doc.find(c.note);
        EXPECT_NE(note, std::string::npos) << doc;
        EXPECT_EQ(doc.find("Left out, as a sample", note + 2), std::string::npos) << doc;   // once
        EXPECT_LT(doc.find("List of loci with only one allele:"), note);
        EXPECT_LT(note, doc.find("AMOVA Results for polymorphic loci only:"));

        std::size_t const from = doc.find("AMOVA Results for polymorphic loci only:");
        std::istringstream table(doc.substr(from, doc.find("Global AMOVA results as a weighted") - from));
        std::vector<int> rows;
        for (std::string line; std::getline(table, line);) {
            std::istringstream fields(line);
            std::string first;
            if (fields >> first && std::all_of(first.begin(), first.end(), ::isdigit)) rows.push_back(std::stoi(first));
        }
        EXPECT_EQ(rows, c.rows) << doc;
        EXPECT_NE(doc.find("AMOVA design and results (average over 1 loci):"), std::string::npos) << doc;

        // The Part's message, byte for byte, once per locus left out.
        std::string const log = log_of("L");
        std::string const warning = "A population does not contain any data for a given locus";
        int found = 0;
        for (std::size_t at = log.find(warning); at != std::string::npos; at = log.find(warning, at + 1)) ++found;
        EXPECT_EQ(found, c.warnings) << log;
        EXPECT_NE(log.find(c.warnings == 1 ? "Population 'C' does not contain any data at locus #2."
                                           : "Population 'A' does not contain any data at locus #2."),
                  std::string::npos)
            << log;
    }
}

// A DNA site is polymorphic for the locus-by-locus AMOVA as for the
// molecular diversity: site 1 holds G in seven sequences and N, R (A or G)
// or Y (C or T) in the eighth; only Y is a second state. Site 2 is the A/T
// polymorphism of the test above (P1 A A A T, P2 A A T T: Va -0.0416667,
// Vb 0.291667, FST -0.166667 by hand); site 3 holds C alone.
TEST_F(AmovaEndToEnd, LocusByLocusReadsDnaSitesAsTheMolecularDiversity)
{
    struct Case {
        char code;
        char const* monomorphic;   // the list of loci with only one allele
        int analysed;
        char const* polymorphic_sites;   // of the molecular diversity of P1
    };
    Case const cases[] = {{'N', "1 3 ", 1, "1"}, {'R', "1 3 ", 1, "1"}, {'Y', "3 ", 2, "2"}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.code);
        std::string const project = std::string(R"([Profile]
  NbSamples=2
  DataType=DNA
  GenotypicData=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="P1"
  SampleSize=4
  SampleData={
    a 3 GAC
    b 1 )") + c.code + R"(TC
}
  SampleName="P2"
  SampleSize=4
  SampleData={
    c 2 GAC
    d 2 GTC
}
[[Structure]]
  StructureName="g"
  NbGroups=1
  Group={ "P1" "P2" }
)";
        std::filesystem::remove("amovares.sum");
        write_file("glbstreams.txt", "flags\n_AMOVA_RES_\n");
        // With the molecular diversity (task 2) beside the AMOVA (512).
        std::string settings = locus_settings(20);
        settings.replace(settings.find("TaskNumber=512"), 14, "TaskNumber=514");
        std::string const doc = run_project("D", project, settings);
        EXPECT_NE(doc.find(std::string("List of loci with only one allele:\n----------------------------------\n\n") +
                           c.monomorphic + "\n"),
                  std::string::npos)
            << doc;
        EXPECT_NE(doc.find("AMOVA design and results (average over " + std::to_string(c.analysed) + " loci):"),
                  std::string::npos);
        EXPECT_NE(doc.find(std::string("Number of polymorphic sites                  : ") + c.polymorphic_sites + "\n"),
                  std::string::npos);
        // amovares.sum holds the loci of the document's table, and no other.
        std::string const sum = read_file("amovares.sum");
        EXPECT_NE(sum.find("\nD.res/D.tvp\tsamples\t2\t1\t6\tNA\tNA\t-0.0416667\t0.291667\tNA\tNA\t-0.166667\t"),
                  std::string::npos)
            << sum;
        EXPECT_EQ(sum.find("\nD.res/D.tvp\tsamples\t1\t") != std::string::npos, c.analysed == 2) << sum;
        EXPECT_EQ(sum.find("\nD.res/D.tvp\tsamples\t3\t"), std::string::npos) << sum;
    }
}

// The locus-by-locus AMOVA analyses the DNA sites that the molecular
// diversity counts polymorphic under the same weights: a kind of difference
// of weight 0 makes no site polymorphic in either. Site 1 holds G and gaps
// (an indel), site 2 A and G (a transition), site 3 A and C, site 4 R and
// Y (transversions: R allows A or G, Y C or T). Sample A holds each site's
// two characters twice, so its polymorphic sites are those of a kind of
// positive weight (by hand).
TEST_F(AmovaEndToEnd, LocusByLocusSitesFollowTheWeightsOfTheMolecularDiversity)
{
    struct Case {
        char const* weights;
        char const* monomorphic;   // the list of loci with only one allele
        int analysed;              // loci of the average, = A's polymorphic sites
    };
    Case const cases[] = {
        {"DeletionWeight=1\nTransitionWeight=1\nTranversionWeight=1\n", "", 4},
        {"DeletionWeight=0\nTransitionWeight=1\nTranversionWeight=1\n", "1 ", 3},
        {"DeletionWeight=1\nTransitionWeight=0\nTranversionWeight=1\n", "2 ", 3},
        {"DeletionWeight=1\nTransitionWeight=1\nTranversionWeight=0\n", "3 4 ", 2},
        {"DeletionWeight=0\nTransitionWeight=0\nTranversionWeight=1\n", "1 2 ", 2},
    };
    char const* const project = R"([Profile]
  NbSamples=2
  DataType=DNA
  GenotypicData=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="A"
  SampleSize=4
  SampleData={
    a1 2 GAAR
    a3 2 -GCY
}
  SampleName="B"
  SampleSize=4
  SampleData={
    b1 1 GAAR
    b2 3 -GCY
}
[[Structure]]
  StructureName="s"
  NbGroups=1
  Group={ "A" "B" }
)";
    for (Case const& c : cases) {
        SCOPED_TRACE(c.weights);
        std::string settings = locus_settings(10, c.weights);
        settings.replace(settings.find("TaskNumber=512"), 14, "TaskNumber=514");
        std::string const doc = run_project("W", project, settings);
        EXPECT_NE(doc.find(std::string("List of loci with only one allele:\n----------------------------------\n\n") +
                           c.monomorphic + "\n"),
                  std::string::npos)
            << doc;
        EXPECT_NE(doc.find("AMOVA design and results (average over " + std::to_string(c.analysed) + " loci):"),
                  std::string::npos)
            << doc;
        EXPECT_NE(doc.find("Number of polymorphic sites                  : " + std::to_string(c.analysed) + "\n"),
                  std::string::npos)
            << doc;
    }
}

// Seven polymorphic sites: the bootstrap over loci is written.
char const* const seven_site_project = R"([Profile]
  Title="Seven sites"
  NbSamples=3
  DataType=DNA
  GenotypicData=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[HaplotypeDefinition]]
  HaplListName="seven"
  HaplList={
    A1 AAAAAAA
    A2 CAAAAAA
    A3 ACAAAAA
    A4 AACAAAA
    A5 AAACAAA
    A6 AAAACAA
    A7 AAAAACA
    A8 AAAAAAC
}
[[Samples]]
  SampleName="S1"
  SampleSize=8
  SampleData={
    A1 3
    A2 2
    A3 2
    A4 1
}
  SampleName="S2"
  SampleSize=7
  SampleData={
    A1 1
    A5 3
    A6 2
    A2 1
}
  SampleName="S3"
  SampleSize=8
  SampleData={
    A7 3
    A8 3
    A3 1
    A1 1
}
[[Structure]]
  StructureName="One group"
  NbGroups=1
  Group={
    "S1"
    "S2"
    "S3"
  }
)";

TEST_F(AmovaEndToEnd, LocusByLocusBootstrap)
{
    std::string const doc = run_project("S7", seven_site_project, locus_settings(100));
    EXPECT_NE(doc.find("AMOVA design and results (average over 7 loci):"), std::string::npos) << doc;
    std::string const head = "\nFST bootstrap percentile values (over 20000 bootstraps)\n" + std::string(55, '-') + "\n\n";
    std::size_t const block = doc.find(head);
    ASSERT_NE(block, std::string::npos) << doc;
    std::istringstream lines(doc.substr(block + head.size()));
    std::vector<double> values;
    for (std::string line; std::getline(lines, line) && !line.empty();) {
        ASSERT_EQ(line.substr(10, 3), " : ") << line;
        values.push_back(std::stod(line.substr(13)));
    }
    ASSERT_EQ(values.size(), 17u);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
}

// Population-specific indices per locus. F1 locus 1: population-specific
// FST 0.66063, 0.62570, 0.57912, 0.62570 (python3 amova_loci.py, the
// formula of the one-group design over the pairs of copies at site 1).
// F2 with individuals: the averages over loci are the global FIS, FST and
// FIT, the distances adding over sites.
TEST_F(AmovaEndToEnd, LocusByLocusPopulationSpecific)
{
    std::string doc = run_project("F1", four_sample_project() + one_group_of_four,
                                  locus_settings(0, "PopSpecificFST=1\n"));
    EXPECT_NE(doc.find("\nPopulation specific FST indices per polymorphic locus (absolute values)\n"),
              std::string::npos);
    expect_lines(doc, {"  Locus   Average FST        P1        P2        P3        P4",
                       "      1       0.62182   0.66063   0.62570   0.57912   0.62570"});
    EXPECT_NE(doc.find("\nPopulation specific FST indices per polymorphic locus (relative values (%) compared to "
                       "average FST)\n"),
              std::string::npos);

    doc = run_project("F2", genotypic_f2(1) + one_group_of_four,
                      locus_settings(0, "IncludeIndividualLevel=1\nPopSpecificFIS=1\n"));
    expect_lines(doc, {"      FIS :      0.18159", "      FST :      0.63181", "      FIT :      0.69867",
                       "  Locus   Average FIS        P1        P2        P3        P4"});
    EXPECT_NE(doc.find("\nPopulation specific FIS indices per polymorphic locus (absolute values)\n"),
              std::string::npos);
}

// PopSpecificFST asked for where the design computes no population-specific
// FST: a line says why, where the indices would be, in the global AMOVA and
// in the locus-by-locus table; a structure of one group gets its indices.
TEST_F(AmovaEndToEnd, PopulationSpecificFstMissingFromADesignSaysWhy)
{
    std::string const why = "Population specific FST indices are not computed for a structure of several groups:";
    struct Case {
        char const* structure;
        char const* extra;   // settings beyond the global AMOVA
        int reasons;         // lines saying why
        bool indices;        // the table of the global AMOVA is written
    };
    for (Case const c : {Case{two_groups_of_two.c_str(), "", 1, false},
                         Case{two_groups_of_two.c_str(), "LocByLocAMOVA=1\n", 2, false},
                         Case{one_group_of_four.c_str(), "LocByLocAMOVA=1\n", 0, true}}) {
        std::string const doc = run_project("F1", four_sample_project() + c.structure,
                                            amova_settings(0) + "PopSpecificFST=1\n" + c.extra);
        int reasons = 0;
        for (std::size_t at = doc.find(why); at != std::string::npos; at = doc.find(why, at + 1)) ++reasons;
        EXPECT_EQ(reasons, c.reasons) << c.structure << c.extra;
        EXPECT_EQ(doc.find("\nPopulation specific FST indices\n") != std::string::npos, c.indices) << doc;
    }
}

// The distance of the global AMOVA and the one of the loci: pairwise
// differences for the loci of DNA data.
TEST_F(AmovaEndToEnd, LocusByLocusDistance)
{
    std::string settings = locus_settings(0);
    settings.replace(settings.find("HaplAMOVA=0"), 11, "HaplAMOVA=1");
    settings.replace(settings.find("DistanceMethodAMOVA=0"), 21, "DistanceMethodAMOVA=2");
    std::string const doc = run_project("F1", four_sample_project() + one_group_of_four, settings);
    expect_lines(doc, {"Distance method: Kimura 2P", "Distance method for locus-by-locus analysis: Pairwise difference"});
}

// The genetic-structure pass on genotypic data: its heading, navigation
// folder and log lines for the tasks selected.
TEST_F(AmovaEndToEnd, StructurePassFollowsTheSelectedTasks)
{
    struct Case {
        char const* what;
        std::string settings;
        bool folder;       // "Genetic structure (samp=pop)" in the navigation tree
        bool heading;      // "GENETIC STRUCTURE ANALYSIS" in the result document
        bool amova;        // the AMOVA section
        bool skipped;      // the note on conventional FST with unknown phase
        char const* log;   // a line of the log
    };
    std::string const weights = "XMLOutput=0\nDeletionWeight=1\nTransitionWeight=1\nTranversionWeight=1\n";
    std::vector<Case> const cases = {
        {"AMOVA", "TaskNumber=512\nHaplAMOVA=1\nNumPermutationsAMOVA=0\n" + weights, true, true, true, false,
         "\t\tComputing F statistics ..."},
        {"exact test only", "TaskNumber=8192\n" + weights, true, false, false, false,
         "\tConverting phenotypic to haplotypic data ..."},
        {"AMOVA task without its form", "TaskNumber=512\nHaplAMOVA=0\n" + weights, false, false, false, false,
         "\tConverting phenotypic to haplotypic data ..."},
        {"conventional FST of unknown phase", "TaskNumber=512\nHaplAMOVA=1\nComputeConventionalFST=1\n" + weights,
         false, false, false, true, "SKIPPING COMPUTATION OF GENETIC STRUCTURE"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("G.res");
        std::string const doc = run_project("G", genotypic_project, c.settings);
        std::string const tree = read_file("G.res/G.js");
        std::string const log = log_of("G");
        EXPECT_EQ(tree.find("gFld(\"Genetic structure (samp=pop)\", \"G.htm#") != std::string::npos, c.folder);
        EXPECT_EQ(tree.find("gLnk(\"R\", \"AMOVA\", \"G.htm#") != std::string::npos, c.amova);
        EXPECT_EQ(doc.find("\n== GENETIC STRUCTURE ANALYSIS\n") != std::string::npos, c.heading);
        EXPECT_EQ(doc.find("  AMOVA ANALYSIS") != std::string::npos, c.amova);
        EXPECT_EQ(has_line(doc, "SKIPPING COMPUTATION OF GENETIC STRUCTURE"), c.skipped);
        EXPECT_EQ(log.find("from function \"GenStructCalculations()\" : unable to compute Genetic Structure") !=
                      std::string::npos,
                  c.skipped);
        EXPECT_EQ(log.find("Computing F statistics") != std::string::npos, c.amova);
        EXPECT_TRUE(has_line(log, c.log)) << log;
    }
}

}  // namespace
