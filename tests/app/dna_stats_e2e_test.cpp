// End-to-end runs of the molecular diversity block of a DNA sample through
// the tavicore binary: the values and line layouts in the result document,
// the lines of the batch summary tables "mold_div.sum", "theta.sum" and
// "nucl_comp.sum", the distance matrix printed into the result document, and
// a pair of sequences too divergent for the Jukes and Cantor correction.
#include <gtest/gtest.h>

#include <string>

#include "app/dna_projects.h"
#include "app/tavicore_fixture.h"

namespace {

using tavi_test::one_dna_sample;

// Two sequences of eight sites differing by transversions at six of them:
// p = 0.75, beyond the Jukes and Cantor correction.
char const* const saturated_pair = R"([Profile]
  Title="Saturated pair"
  NbSamples=1
  DataType=DNA
  GenotypicData=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[HaplotypeDefinition]]
  HaplListName="fragment"
  HaplList={
    h1 ACGTACGT
    h2 CATGCAGT
}
[[Samples]]
  SampleName="S1"
  SampleSize=2
  SampleData={
    h1 1
    h2 1
}
)";

// Settings of the molecular diversity block; keys that a settings file
// leaves out read as 0, so the weights are given.
std::string molecular_settings(int distance_method, int print_matrix)
{
    return "TaskNumber=2\nXMLOutput=0\nComputeTheta=15\nDistanceMethod=" + std::to_string(distance_method) +
           "\nGammaAValue=0\nDeletionWeight=1\nTransitionWeight=1\nTranversionWeight=1\n"
           "AllowedLevelOfMissingData=0.05\nPrintHaplDistMat=" +
           std::to_string(print_matrix) + "\n";
}

char const* const selected_tables = "summary tables\n_MOLECULAR_DIVERSITY_ _THETA_ _NUCLEOTIDE_COMPOSITION_\n";

class DnaStatsEndToEnd : public TavicoreTest {};

// Expected values, n = 4 gene copies, S = 2, L = 10 sites, k = 2:
// pi = 3*1*2 / 6 = 1; V(pi) = (3*4*5*1 + 2*23*1) / (11*16 - 28 + 6) = 106/154,
// sd 0.829646. Nucleotide diversity 0.1, V = 5*0.1/(3*3*10) + 2*23*0.01/(9*12),
// sd 0.099070. Theta(S) = 2 / (1 + 1/2 + 1/3) = 1.090909, sd 0.875530;
// theta(pi) sd = sqrt(5/9 + 46/108) = 0.990697. Theta(Hom) (H = 0.5),
// theta(k) and its limits solved separately in Python by bisection on the
// published equations (Ewens probabilities from |s(4, j)| by mpmath):
// 0.746568 (sd 0.800710), 0.879385 in [0.182203, 4.268102].
// Composition: C 11/40, T 8/40, A 12/40, G 9/40.
TEST_F(DnaStatsEndToEnd, MolecularDiversityAndThetaOfOneSample)
{
    write_file("D1.tvp", one_dna_sample);
    write_file("D1.tvs", molecular_settings(0, 1));
    write_file("glbstreams.txt", selected_tables);
    TavicoreRun const r = tavicore({"D1.tvp", "D1.tvs", "run_silent"});
    ASSERT_EQ(r.status, 0);

    std::string const doc = read_file("D1.res/D1.htm");
    for (char const* line : {
             "Number of observed transitions               : 1",
             "Number of observed transversions             : 1",
             "Number of substitutions                      : 2",
             "Number of polymorphic sites                  : 2",
             "Number of observed sites with substitutions  : 2",
             "Number of usable nucleotide sites            : 10",
             "   C : 27.50%",
             "   Total :100.00%",
             "Distance method                              : Pairwise difference (no Gamma correction)",
             "Mean number of pairwise differences          :     1.000000 +/-     0.829646",
             "Nucleotide diversity (average over loci)     :     0.100000 +/-     0.099070",
             "       Theta(Hom) :     0.746568",
             "  S.D. Theta(Hom) :     0.800710",
             "         Theta(k) :     0.879385",
             "95 % confidence interval limits for theta(k) : [ 0.182203, 4.268102 ]",
             "         Theta(S) :     1.090909",
             "    S.D. Theta(S) :     0.875530",
             "        Theta(Pi) :     1.000000",
             "   S.D. Theta(Pi) :     0.990697",
         })
        EXPECT_TRUE(has_line(doc, line)) << line << "\n" << doc;

    // The matrix of the result document: 2 differences between h1 and h2,
    // s.d. sqrt(10 * 0.2 * 0.8) above the diagonal.
    EXPECT_NE(doc.find("\nInter-haplotypic distance matrix (s.d. above diagonal):\n\n"
                       "              h1      h2\n\n"
                       "      h1          1.2649\n"
                       "      h2  2.0000        \n"),
              std::string::npos)
        << doc;

    std::string const id = "\"D1.res/D1.tvp\"\t\"S1\"\t";
    EXPECT_TRUE(has_line(read_file("mold_div.sum"),
                         id + "1\t1\t1\t0.05\t1\t1\t2\t0\t2\t10\t10\t#Diff\t inf\t1.000000\t0.100000"));
    EXPECT_TRUE(has_line(read_file("theta.sum"),
                         id + "0.746568\t(Hom)\t0.879385\t(k)\t1.09091\t(S)\t1\t(Pi)"));
    EXPECT_TRUE(has_line(read_file("nucl_comp.sum"), id + "27.50\t20.00\t30.00\t22.50\t100.00"));
    EXPECT_NE(read_file("D1.res/Tavimoro_log.txt").find("Successful run of D1.tvp"), std::string::npos);
}

TEST_F(DnaStatsEndToEnd, SaturatedPairSkipsTheMolecularDiversityValues)
{
    write_file("D3.tvp", saturated_pair);
    write_file("D3.tvs", molecular_settings(1, 0));
    write_file("glbstreams.txt", selected_tables);
    TavicoreRun const r = tavicore({"D3.tvp", "D3.tvs", "run_silent"});
    ASSERT_EQ(r.status, 0);

    std::string const log = read_file("D3.res/Tavimoro_log.txt");
    EXPECT_NE(log.find("#[WARNING # 1] from function \"PopulDNA::jk_dist()\" : "
                       "sequences too divergent for Jukes and Cantor correction\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("#[ERROR # 1] from function \"PopulDNA::compute_distance_matrix(ofstream)\" : "
                       "distance matrix could not be computed\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Successful run of D3.tvp"), std::string::npos) << log;

    std::string const doc = read_file("D3.res/D3.htm");
    EXPECT_EQ(doc.find("Mean number of pairwise differences"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("Nucleotide diversity (average over loci)"), std::string::npos) << doc;
    // The theta estimators still run: S = 6 with n = 2 gives theta(S) = 6.
    EXPECT_TRUE(has_line(doc, "         Theta(S) :     6.000000")) << doc;
    // Its summary line keeps every column: the two diversities NA.
    EXPECT_TRUE(has_line(read_file("mold_div.sum"),
                         "\"D3.res/D3.tvp\"\t\"S1\"\t1\t1\t1\t0.05\t0\t6\t6\t0\t6\t8\t8\tJC\t inf\tNA\tNA"));
}

}   // namespace
