// End-to-end runs of the pairwise comparisons of samples through the
// tavicore binary on the four-sample project F1: the FST matrix with its
// permutation test and significance matrix, the mean differences, the FST
// transforms, the pairwise batch summaries, and the divergence tables.
//
// Expected values: python3, brute force over every pair of gene copies with
// the two-sample AMOVA (Genetics 1992) and the mean
// numbers of differences (Nei & Li 1979), no shared code with the system:
//   FST (2,1) 0.24092  (3,1) 0.59326  (3,2) 0.33048
//       (4,1) 0.74375  (4,2) 0.58196  (4,3) 0.04762
//   Slatkin FST/(1-FST) (2,1) 0.31739, (4,3) 0.05000; coancestry -ln(1-FST)
//   (2,1) 0.27565, (4,1) 1.36160; M = (1-FST)/(2 FST) (2,1) 1.57534,
//   (4,3) 10.00000; mean differences in the rows of MeanDifferences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/genotypic_project.h"
#include "app/tavicore_fixture.h"

namespace {

class PairwiseEndToEnd : public TavicoreTest {
protected:
    // Runs project name.tvp with the settings; returns its result document.
    std::string run_project(std::string const& name, std::string const& project, std::string const& settings)
    {
        write_file(name + ".tvp", project);
        write_file("s.tvs", settings);
        write_file("tav_run.txt", cwd() + "\nuse_spe_settings\ns.tvs\n" + name + ".tvp\n0\n0\nend\n");
        TavicoreRun const r = tavicore();
        EXPECT_EQ(r.status, 0) << r.out;
        return read_file(name + ".res/" + name + ".htm");
    }

    // F1 with settings and the distance of the pairwise differences.
    std::string run_f1(std::string const& settings)
    {
        return run_project("F1", four_sample_project(), settings + distance_settings);
    }

    static void expect_lines(std::string const& doc, std::vector<std::string> const& lines)
    {
        for (std::string const& line : lines) EXPECT_TRUE(has_line(doc, line)) << line << "\n" << doc;
    }

    static std::string const fst_settings;
    static std::string const distance_settings;
};

std::string const PairwiseEndToEnd::distance_settings =
    "ComputeDistanceMatrixAMOVA=1\nDistanceMethodAMOVA=0\nXMLOutput=0\nDeletionWeight=1\nTransitionWeight=1\n"
    "TranversionWeight=1\n";

std::string const PairwiseEndToEnd::fst_settings =
    "TaskNumber=1024\nComputePairwiseFST=1\nPrintFstVals=1\nFSTSignifLevel=0.05\n";

TEST_F(PairwiseEndToEnd, FstMatrixAndItsTest)
{
    write_file("glbstreams.txt", "flags\n_PAIRWISE_DIST_\n");
    std::string const doc = run_f1(fst_settings + "NumPermutationsFST=100\n");
    expect_lines(doc, {"== Comparisons of pairs of population samples", "  1:\tP1", "  2:\tP2", "  3:\tP3", "  4:\tP4",
                       "Population pairwise FSTs", "           2   0.24092   0.00000",
                       "           3   0.59326   0.33048   0.00000",
                       "           4   0.74375   0.58196   0.04762   0.00000", "FST P values",
                       "Number of permutations : 110"});

    // P-values of (3,1) and (4,1): no permutation of 110 reaches such a
    // structure (P about 0.001 at most, far below 0.02).
    for (std::string const row : {"\n           3", "\n           4"}) {
        size_t const at = doc.find(row, doc.find("FST P values"));
        ASSERT_NE(at, std::string::npos);
        EXPECT_LT(std::stod(doc.substr(at + 13, 10)), 0.02) << doc.substr(at, 80);
    }
    // Significance at 0.05: (3,1), (4,1), (3,2), (4,2) significant, (4,3)
    // (P about 0.2) not; (2,1) (P about 0.05) may fall either side.
    size_t const signif = doc.find("Matrix of significant Fst P values\nSignificance Level=0.0500\n");
    ASSERT_NE(signif, std::string::npos) << doc;
    std::string const table = doc.substr(signif);
    EXPECT_NE(table.find("\n           3         +         +                   -\n"), std::string::npos) << table;
    EXPECT_NE(table.find("\n           4         +         +         -          \n"), std::string::npos) << table;

    // The FST batch summary: the quoted project file and the lower triangle.
    std::string const fst = read_file("FSTdist.sum");
    size_t const line = fst.rfind("\n\"");
    ASSERT_NE(line, std::string::npos) << fst;
    std::string const values = fst.substr(line + 1);
    EXPECT_NE(values.find("F1.tvp\"\t0\t0.240924\t0\t0.593263\t0.330484\t0\t0.743749\t0.581958\t0.047619\t0\n"),
              std::string::npos)
        << values;
    EXPECT_NE(read_file("pairdist.sum").find("p-Values matrix : No of permutations : 110\n"), std::string::npos);

    std::string const log = read_file("F1.res/Tavimoro_log.txt");
    EXPECT_NE(log.find("\tComputing pairwise Fst's ... \n"), std::string::npos) << log;
    EXPECT_NE(log.find(" ms to compute pairwise differences and test significance\n"), std::string::npos) << log;
    EXPECT_NE(read_file("F1.res/F1.js").find("\"Pairwise distances\", \"F1.htm#"), std::string::npos);
}

TEST_F(PairwiseEndToEnd, NoPermutations)
{
    std::string const doc = run_f1(fst_settings + "NumPermutationsFST=0\n");
    expect_lines(doc, {"           2   0.24092   0.00000", "           4   0.74375   0.58196   0.04762   0.00000"});
    EXPECT_EQ(doc.find("FST P values"), std::string::npos);
    EXPECT_EQ(doc.find("Matrix of significant Fst P values"), std::string::npos);
}

TEST_F(PairwiseEndToEnd, MeanDifferencesAndFstTransforms)
{
    std::string const doc = run_f1(fst_settings +
                                   "NumPermutationsFST=0\nPrintMissIntermatchs=1\nPrintSlatkinsDist=1\n"
                                   "PrintConcestryCoeff=1\n");
    expect_lines(doc, {"            1    0.77778    1.14444    2.36667    2.94444",
                       "            2    0.27778    0.95556    1.56000    2.02000",
                       "            3    1.41111    0.51556    1.13333    0.98000",
                       "            4    2.18889    1.17556    0.04667    0.73333"});
    // Without the tests, w = 11: row labels in 13, cells in 11.
    size_t const co = doc.find("Matrix of coancestry coefficients");
    size_t const sl = doc.find("Matrix of Slatkin linearized FSTs");
    size_t const mv = doc.find("Matrix of M values");
    ASSERT_TRUE(co != std::string::npos && sl != std::string::npos && mv != std::string::npos);
    EXPECT_NE(doc.find("\n            2    0.27565    0.00000\n", co), std::string::npos) << doc.substr(co);
    EXPECT_EQ(doc.find("-0.00000"), std::string::npos) << doc.substr(co);
    EXPECT_NE(doc.find("\n            4    1.36160", co), std::string::npos);
    EXPECT_NE(doc.find("\n            2    0.31739    0.00000\n", sl), std::string::npos) << doc.substr(sl);
    EXPECT_NE(doc.find("    1.39211    0.05000    0.00000\n", sl), std::string::npos);
    EXPECT_NE(doc.find("\n            2    1.57534\n", mv), std::string::npos) << doc.substr(mv);
    EXPECT_NE(doc.find("    0.35917   10.00000\n", mv), std::string::npos);
}

TEST_F(PairwiseEndToEnd, DivergenceTimesHoldNumbers)
{
    std::string const doc = run_f1(fst_settings +
                                   "NumPermutationsFST=20\nPrintMissIntermatchs=1\nUnequalPopSizeDiv=1\n");
    for (char const* title : {"tau values", "tau P values", "Unequal population sizes (k)", "k P values",
                              "Ancestral population sizes (theta0)", "theta0 P values"})
        EXPECT_NE(doc.find(title), std::string::npos) << title;
    EXPECT_EQ(doc.find("nan"), std::string::npos);
    EXPECT_EQ(doc.find("inf\n"), std::string::npos);
}

// Genotypic data of unknown phase (two samples of three individuals): the
// pairwise FST is that of the two-sample AMOVA, 0.19000 (python3, brute
// force over every pair of gene copies, the genotypic fixture of the AMOVA
// tests); the test permutes whole individuals.
TEST_F(PairwiseEndToEnd, GenotypicSamplesOfUnknownPhase)
{
    std::string const doc =
        run_project("G", tavi_test::genotypic_project, fst_settings + "NumPermutationsFST=100\n" + distance_settings);
    expect_lines(doc, {"           2   0.19000   0.00000", "Number of permutations : 110"});
}

// Microsatellite sizes: Near = {10 20, 10 20, 12 ?}, Far = {14 22, 16 24}.
// Mean sizes (missing skipped): Near 10.6667 and 20, Far 15 and 23; delta mu
// square = ((10.6667 - 15)^2 + (20 - 23)^2) / 2 = 13.88889 (by hand).
TEST_F(PairwiseEndToEnd, DeltaMuSquareOfMicrosatelliteSizes)
{
    std::string const doc = run_project("M", R"([Profile]
  Title="Sizes"
  NbSamples=2
  DataType=MICROSAT
  GenotypicData=0
  LocusSeparator=WHITESPACE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="Near"
  SampleSize=3
  SampleData={
    a1 2 10 20
    a2 1 12 ?
}
  SampleName="Far"
  SampleSize=2
  SampleData={
    b1 1 14 22
    b2 1 16 24
}
)",
                                        "TaskNumber=1024\nComputeDeltaMuSqr=1\nNumPermutationsFST=0\nXMLOutput=0\n"
                                        "AllowedLevelOfMissingData=0.5\n");
    // w = 10: header label 1 in 32, labels in 15, row labels in 17.
    EXPECT_NE(doc.find("Delta mu-square distance between all pairs of populations\n" + std::string(57, '-') +
                       "\n\n" + std::string(31, ' ') + "1" + std::string(14, ' ') + "2\n" + std::string(16, ' ') +
                       "1        0.00000\n" + std::string(16, ' ') + "2       13.88889        0.00000\n"),
              std::string::npos)
        << doc;
    EXPECT_EQ(doc.find("Population pairwise FSTs"), std::string::npos);
}

}  // namespace
