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
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "run/tavicore_fixture.h"

namespace {

std::string const one_group_of_four = R"(
[[Structure]]
  StructureName="One group"
  NbGroups=1
  Group={
    "P1"
    "P2"
    "P3"
    "P4"
  }
)";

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

// Two samples of three individuals each, gametic phase unknown.
char const* const genotypic_project = R"([Profile]
  Title="Two genotypic samples"
  NbSamples=2
  DataType=DNA
  GenotypicData=1
  GameticPhase=0
  RecessiveData=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="G1"
  SampleSize=3
  SampleData={
    I1 1 ACGT
         ACGA
    I2 1 ACGT
         TCGT
    I3 1 ACGT
         ACGT
}
  SampleName="G2"
  SampleSize=3
  SampleData={
    J1 1 ACGA
         ACGA
    J2 1 TCGT
         ACGT
    J3 1 TCGA
         TCGA
}
[[Structure]]
  StructureName="One group"
  NbGroups=1
  Group={
    "G1"
    "G2"
  }
)";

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
    // p-value columns.
    std::string const sum = read_file("amovares.sum");
    std::string const head = "\nAMOVA computations ...\nfile_name\n";
    ASSERT_EQ(sum.substr(0, head.size()), head) << sum;
    std::string const line = sum.substr(head.size());
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << sum;
    size_t const columns = line.find(".tvp\t3\t35\t0\t0\t0.458344\t0.451746\t0\t0\t0.503625\t0\t0\t0\t1023\t");
    EXPECT_NE(columns, std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - 7), "\t0\t0\t0\n");

    // The null distribution of Va, sorted, and its histogram.
    std::string const va = read_file("F1.res/F1.va");
    EXPECT_EQ(va.rfind("File creation time    ", 0), 0u) << va;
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
    std::string const sum = read_file("amovares.sum");
    EXPECT_EQ(sum.substr(sum.size() - 6), ".tvp\t\n") << sum;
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
         "\t\tThe exact test of population differentiation is not available in this version: skipped"},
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
