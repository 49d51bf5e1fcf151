// End-to-end runs of the analyses that read the distance matrix between the
// project's haplotypes (AMOVA, pairwise FST, mean pairwise differences,
// Mantel test of the FST) when the run is asked to compute that matrix with
// a distance that refuses a pair of the haplotype list, while the project
// also gives a [[DistanceMatrix]] of the size of the list. The given matrix
// is not the one asked for: the analyses have no values, and each says, in
// the result and the log, that it was not made because the matrix could
// not be computed, as it does when the project gives no matrix; its batch
// summary files get the project's line with NA. Where the settings ask
// for the given matrix, the AMOVA still runs on it.
//
// Tamura and Nei (6), Tamura (5) and Tajima and Nei (4) refuse a pair of the
// four-sample project's list (its base shares leave a term of a log at or
// below 0). The given matrix puts every two haplotypes at distance 1: an
// AMOVA on it would be the one of haplotype frequencies: over the 39 gene
// copies, 606 pairs of different copies give a total sum of squares of
// 606 / 39 = 15.538 and FST 0.19568; P1 and P2 alone give FST 0.10405
// (worked out once in Python over every pair of copies).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/tavicore_fixture.h"

namespace {

// Every two of the haplotypes H1 to H5 at distance 1.
char const* const unit_distances = R"([[DistanceMatrix]]
  MatrixName="given"
  MatrixSize=5
  LabelPosition=LINE
  MatrixData={
    H1 H2 H3 H4 H5
    0
    1 0
    1 1 0
    1 1 1 0
    1 1 1 1 0
}
)";

char const* const mantel_section = R"([[Mantel]]
  MatrixSize=4
  MatrixNumber=2
  YMatrix="fst"
  YMatrixLabels={"P1" "P2" "P3" "P4"}
  DistMatMantel={
0
1 0
3 2.5 0
4 3.5 1.2 0
}
  UsedYMatrixLabels={"P1" "P2" "P3" "P4"}
)";

struct RefusedCase {
    char const* analysis;
    char const* settings;     // the analysis keys
    int method;               // DistanceMethodAMOVA
    char const* valueText;    // printed only with the analysis's values
    char const* notMade;      // the analysis named where it says it was not made
    // The summary files that get the project's line with NA, and that line.
    std::vector<std::pair<char const*, std::string>> naLines;
};

// The line of "amovares.sum" of an AMOVA not made: NA in its 17 columns.
std::string amova_na_line()
{
    std::string line = "t.res/t.tvp\tsamples";
    for (int k = 0; k < 17; ++k) line += "\tNA";
    return line;
}

// The line of a pairwise summary file: a single NA in place of the
// matrices.
std::string const pairwise_na_line = "\"t.res/t.tvp\"\tsamples\tNA";

void PrintTo(RefusedCase const& c, std::ostream* os) { *os << c.analysis; }

class RefusedDistancesEndToEnd : public TavicoreTest, public ::testing::WithParamInterface<RefusedCase> {
protected:
    // The four-sample project with the given matrix and its one group.
    static std::string project()
    {
        std::string text = four_sample_project();
        text.insert(text.find("[[Samples]]"), unit_distances);
        return text + tavi_test::one_group_of_four_text;
    }
};

TEST_P(RefusedDistancesEndToEnd, GivenMatrixDoesNotStandInForTheComputedOne)
{
    RefusedCase const& c = GetParam();
    write_file("t.tvp", project() + mantel_section);
    write_file("t.tvs", std::string(c.settings) + "ComputeDistanceMatrixAMOVA=1\nDistanceMethodAMOVA=" +
                            std::to_string(c.method) + "\nXMLOutput=0\n");
    write_file("glbstreams.txt", "summary files\n_AMOVA_RES_ _PAIRWISE_DIST_\n");
    TavicoreRun const r = tavicore({"t.tvp", "t.tvs", "run_silent"});
    EXPECT_EQ(r.status, 0) << r.out;
    std::string const doc = read_file("t.res/t.htm");
    std::string const log = read_file("t.res/Tavimoro_log.txt");
    EXPECT_NE(log.find("from function \"Project::calc_dist_matrix()\" : distance matrix could not be computed\n"),
              std::string::npos)
        << log;
    // The analysis says it was not made because the matrix could not be
    // computed, not that a matrix is malformed.
    std::string const notMade = std::string(c.notMade) +
                                " not performed: the distance matrix between haplotypes (DistanceMethodAMOVA=" +
                                std::to_string(c.method) + ") could not be computed";
    EXPECT_TRUE(has_line(log, "WARNING: " + notMade)) << log;
    EXPECT_TRUE(has_line(doc, notMade)) << doc;
    for (char const* malformed : {"invalid distance matrix size", "haplotype list incompatible with distance matrix"})
        EXPECT_EQ(log.find(malformed), std::string::npos) << log;
    EXPECT_EQ(doc.find(c.valueText), std::string::npos) << doc;
    for (auto const& [file, line] : c.naLines) EXPECT_TRUE(has_line(read_file(file), line)) << file;
}

INSTANTIATE_TEST_SUITE_P(
    EveryAnalysisOfTheMatrix, RefusedDistancesEndToEnd,
    ::testing::Values(
        RefusedCase{"Amova", "TaskNumber=512\nHaplAMOVA=1\nNumPermutationsAMOVA=0\nIncludeIndividualLevel=0\n", 6,
                    "Fixation Index", "AMOVA", {{"amovares.sum", amova_na_line()}}},
        RefusedCase{"AmovaTajimaNei", "TaskNumber=512\nHaplAMOVA=1\nNumPermutationsAMOVA=0\nIncludeIndividualLevel=0\n",
                    4, "Fixation Index", "AMOVA", {{"amovares.sum", amova_na_line()}}},
        RefusedCase{"PairwiseFst", "TaskNumber=1024\nComputePairwiseFST=1\nPrintFstVals=1\nNumPermutationsFST=0\n", 6,
                    "Population pairwise FSTs", "Pairwise comparisons of samples",
                    {{"pairdist.sum", pairwise_na_line}, {"FSTdist.sum", pairwise_na_line}}},
        RefusedCase{"PairwiseFstTamura",
                    "TaskNumber=1024\nComputePairwiseFST=1\nPrintFstVals=1\nNumPermutationsFST=0\n", 5,
                    "Population pairwise FSTs", "Pairwise comparisons of samples",
                    {{"pairdist.sum", pairwise_na_line}, {"FSTdist.sum", pairwise_na_line}}},
        RefusedCase{"MeanPairwiseDifferences", "TaskNumber=1024\nPrintMissIntermatchs=1\nNumPermutationsFST=0\n", 6,
                    "Population average pairwise differences", "Pairwise comparisons of samples",
                    {{"pairdiff.sum", pairwise_na_line}}},
        RefusedCase{"MantelOfTheFst",
                    "TaskNumber=65536\nComputePairwiseFST=1\nNumPermutationsFST=0\nNumPermMantel=100\n", 6,
                    "Correlation coefficient", "Mantel test", {}}),
    [](::testing::TestParamInfo<RefusedCase> const& info) { return std::string(info.param.analysis); });

// Where the settings ask for the given matrix, the AMOVA runs on it, also
// after the check for haplotypes shared among samples, which computes a
// matrix of its own and puts the given one back (the values of the
// frequencies worked out above: Va + Vb = 0.42825). No Mantel section here: its "fst" Y asks
// for computed distances.
TEST_F(RefusedDistancesEndToEnd, GivenMatrixServesWhereAskedFor)
{
    write_file("t.tvp", project());
    for (char const* shared : {"0", "1"}) {
        write_file("t.tvs", std::string("TaskNumber=512\nHaplAMOVA=1\nNumPermutationsAMOVA=0\n"
                                        "IncludeIndividualLevel=0\nComputeDistanceMatrixAMOVA=0\nXMLOutput=0\n"
                                        "EliminateRedondHaplodefs=") +
                                shared + "\n");
        TavicoreRun const r = tavicore({"t.tvp", "t.tvs", "run_silent"});
        EXPECT_EQ(r.status, 0) << r.out;
        std::string const doc = read_file("t.res/t.htm");
        EXPECT_TRUE(has_line(doc, " Total           38         15.538        0.42825")) << shared << "\n" << doc;
        EXPECT_TRUE(has_line(doc, " Fixation Index      FST :      0.19568")) << shared << "\n" << doc;
    }
}

}  // namespace
