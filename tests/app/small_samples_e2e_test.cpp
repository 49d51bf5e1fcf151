// End-to-end runs of small hand-made samples through the tavicore binary,
// each value worked out independently: haplotype counts after merging and
// after dropping an all-missing entry, mismatch pair counts past 2^31,
// Tajima's D of RFLP data with an indel, zeros that must print without a
// sign and the lines of the batch summary files.
#include <gtest/gtest.h>

#include <string>

#include "app/tavicore_fixture.h"

namespace {

// A project of haplotypic data: its profile, then the samples as given.
std::string project(int samples, char const* type, char const* separator, std::string const& body)
{
    return "[Profile]\n  NbSamples=" + std::to_string(samples) + "\n  DataType=" + type +
           "\n  GenotypicData=0\n  LocusSeparator=" + separator + "\n  MissingData='?'\n[Data]\n[[Samples]]\n" + body;
}

// One sample in a DNA project.
std::string dna_sample(int size, std::string const& entries)
{
    return project(1, "DNA", "NONE",
                   "  SampleName=\"P1\"\n  SampleSize=" + std::to_string(size) + "\n  SampleData={\n" + entries + "}\n");
}

// Gene copies of six sites: H1 ACGTAC x2, H2 ACGTAT, H3 GCTTAT, given
// either with a fifth copy missing at every site or as four entries of one
// copy, two of them identical.
std::string const with_missing_copy =
    dna_sample(5, "    H1 2 ACGTAC\n    H2 1 ACGTAT\n    H3 1 GCTTAT\n    H4 1 ??????\n");
std::string const with_identical_entries =
    dna_sample(4, "    H1 1 ACGTAC\n    H2 1 ACGTAC\n    H3 1 ACGTAT\n    H4 1 GCTTAT\n");

// Two DNA samples of six sites.
std::string const two_samples = project(2, "DNA", "NONE", R"(  SampleName="A"
  SampleSize=4
  SampleData={
    h1 2 ACGTAC
    h2 1 ACGTAT
    h3 1 GCTTAT
}
  SampleName="B"
  SampleSize=4
  SampleData={
    h4 1 ACGTCC
    h5 3 GCTTTT
}
)");

class SmallSamplesEndToEnd : public TavicoreTest {
protected:
    std::string run_project(std::string const& project_text, std::string const& settings_text)
    {
        write_file("p.tvp", project_text);
        write_file("p.tvs", settings_text);
        TavicoreRun const r = tavicore({"p.tvp", "p.tvs", "run_silent"});
        EXPECT_EQ(r.status, 0) << r.out;
        return read_file("p.res/p.htm");
    }

    // The number of times part occurs in text.
    static int occurrences(std::string const& text, std::string const& part)
    {
        int n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }
};

// The sample as analysed holds k = 3 haplotypes in n = 4 copies (2, 1, 1):
// H = 4/3 (1 - 6/16) = 0.8333; theta(Hom) = 4.042026 solves
// theta (1 + 2 (1 + theta) / ((2 + theta)(3 + theta))) = 5 (bisection in
// Python). Chakraborty's test at that theta, Ewens probabilities
// |s(4, k)| theta^k / theta(theta+1)(theta+2)(theta+3) enumerated over
// k = 1..4 in Python: E[k] 3.04464, P(K = 3) 0.45695, P(K >= 3) 0.76478;
// observed homozygosity 1 - H = 0.16667. The listed count before merging
// stays 4 in every section, whether the distance matrix is printed or not.
TEST_F(SmallSamplesEndToEnd, EstimatorsTakeTheHaplotypesAsAnalysed)
{
    std::string const estimates[] = {
        "Gene diversity           :  0.8333 +/-  0.2224",
        "       Theta(Hom) :     4.042026",
    };
    std::string const chakraborty[] = {
        "Observed Homozygosity        :     0.16667",
        "Exp. No. of alleles          :     3.04464",
        "P(exactly k alleles)         :     0.45695",
        "P(k or more alleles)         :     0.76478",
    };
    // The same values from the class list that the merging leaves.
    std::string const chakraborty_classes[] = {
        "Obs. Homozygosity                         :     0.16667",
        "Exp. No. of alleles                       :     3.04464",
        "P(exactly k alleles)                      :     0.45695",
        "P(k or more alleles)                      :     0.76478",
    };
    std::string doc = run_project(with_missing_copy, "TaskNumber=259\nXMLOutput=0\nComputeTheta=1\n");
    for (std::string const& line : estimates) EXPECT_TRUE(has_line(doc, line)) << line << "\n" << doc;
    for (std::string const& line : chakraborty) EXPECT_TRUE(has_line(doc, line)) << line << "\n" << doc;

    for (int print_matrix : {0, 1}) {
        SCOPED_TRACE(print_matrix);
        doc = run_project(with_identical_entries,
                          "TaskNumber=259\nXMLOutput=0\nComputeTheta=1\nInferHaplotypeDefinitionFromDistanceMatrix=1\n"
                          "NumIterationsNeutralityTests=100\nPrintHaplDistMat=" +
                              std::to_string(print_matrix) + "\n");
        for (std::string const& line : estimates) EXPECT_TRUE(has_line(doc, line)) << line << "\n" << doc;
        for (std::string const& line : chakraborty_classes) EXPECT_TRUE(has_line(doc, line)) << line << "\n" << doc;
        EXPECT_TRUE(has_line(doc, "No. of original haplotypes in sample         : 4")) << doc;
        EXPECT_TRUE(has_line(doc, "No. of original haplotypes in sample      :           4")) << doc;
        EXPECT_EQ(doc.find("original haplotypes in sample      :           3"), std::string::npos) << doc;
    }
    doc = run_project(with_identical_entries,
                      "TaskNumber=386\nXMLOutput=0\nInferHaplotypeDefinitionFromDistanceMatrix=1\nPrintHaplDistMat=1\n"
                      "NumIterationsNeutralityTests=100\n");
    EXPECT_TRUE(has_line(doc, "No. of original haplotypes in sample         : 4")) << doc;
    EXPECT_TRUE(has_line(doc, "No. of original haplotypes in sample   :           4")) << doc;
    EXPECT_TRUE(has_line(doc, "No. of original haplotypes in sample      :           4")) << doc;
}

// 60000 + 40000 copies one site apart: 2599950000 pairs at 0 differences
// (60000 x 59999 / 2 + 40000 x 39999 / 2) and 2400000000 at 1, mean
// 0.4800048 (by hand).
TEST_F(SmallSamplesEndToEnd, MismatchPairCountsPastTwoToThe31)
{
    write_file("glbstreams.txt", "summary tables\n_MISMATCH_\n");
    std::string const doc = run_project(dna_sample(100000, "    H1 60000 ACGTAC\n    H2 40000 ACGTAT\n"),
                                        "TaskNumber=4\nXMLOutput=0\nMismatchDemogExp=1\nNumBootExpDem=0\n");
    EXPECT_TRUE(has_line(doc, "Mismatch observed mean              :        0.480")) << doc;
    EXPECT_EQ(doc.find("to small"), std::string::npos) << doc;
    // The listing: its title, then one ended line per sample.
    EXPECT_EQ(read_file("only_mismatch_sp.txt"),
              "Mismatch distributions\n\"p.res/p.tvp\"\t\"P1\"\t2599950000\t2400000000\n");
}

// RFLP 1001 x3 and 10-0 x1 with DeletionWeight 1: the indel site is a
// difference in pi (1.0) and a segregating site (S = 2): D = -0.7099 from
// Tajima's (1989) formula for n = 4 (Python). The simulated samples give
// D values on both sides of it, so P is neither 0 nor 1 (it was 1 with
// D = 6.1237).
TEST_F(SmallSamplesEndToEnd, RflpTajimaCountsTheIndelInSAndPi)
{
    std::string const doc = run_project(project(1, "RFLP", "NONE",
                                                "  SampleName=\"P1\"\n  SampleSize=4\n  SampleData={\n"
                                                "    a 3 1001\n    b 1 10-0\n}\n"),
                                        "TaskNumber=64\nXMLOutput=0\nNumSimulFuTest=200\nDeletionWeight=1\n");
    EXPECT_TRUE(has_line(doc, "No. of segregating sites (S)          :        2")) << doc;
    EXPECT_TRUE(has_line(doc, "Mean No. of pairwise differences (Pi) :   1.0000")) << doc;
    EXPECT_TRUE(has_line(doc, "Tajima's D                            :  -0.7099")) << doc;
    EXPECT_EQ(doc.find("P(D simul &lt; D obs)                    :  1.00000"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("P(D simul &lt; D obs)                    :  0.00000"), std::string::npos) << doc;
}

// A number of simulations of 0 runs none: no mean or P value is a quotient
// by it, so none prints as "-0.00000". A negative number is read as 0 by
// the settings reader (with a WARNING), so it runs none either.
TEST_F(SmallSamplesEndToEnd, NegativeSimulationCountPrintsNoNegativeZero)
{
    for (char const* count : {"0", "-3"}) {
        SCOPED_TRACE(count);
        std::string const doc =
            run_project(two_samples, std::string("TaskNumber=16448\nXMLOutput=0\nNumSimulFuTest=") + count + "\n");
        EXPECT_NE(doc.find("Tajima's D                            :"), std::string::npos) << doc;
        EXPECT_NE(doc.find("Fs                           :"), std::string::npos) << doc;
        EXPECT_EQ(doc.find("-0.00000"), std::string::npos) << doc;
        EXPECT_EQ(doc.find("No. of simulations"), std::string::npos) << doc;
    }
}

// Every sample's line of mismatch_sp4.sum and allele_freqs.sum is ended
// before the next sample's begins; without the allele frequencies the
// latter holds the project and the sample's name.
TEST_F(SmallSamplesEndToEnd, BatchSummaryLinesEndPerSample)
{
    write_file("glbstreams.txt", "summary tables\n_MISMATCH_\n_ALLELE_FREQS_\n");
    (void)run_project(two_samples, "TaskNumber=12\nXMLOutput=0\n");
    std::string const sp4 = read_file("mismatch_sp4.sum");
    // Each line: the names, the distance, the moments, no fit (NA for its
    // four parameters and its convergence) and the counts.
    for (char const* sample : {"A", "B"}) {
        std::string const start = std::string("\"p.res/p.tvp\"\t\"") + sample + "\"\t#Diff\t inf\t";
        std::size_t const at = sp4.find(start);
        ASSERT_NE(at, std::string::npos) << sp4;
        std::string const line = sp4.substr(at, sp4.find('\n', at) - at);
        EXPECT_NE(line.find("\tNA\tNA\tNA\tNA\tNA\t"), std::string::npos) << line;
    }
    std::string const freqs = read_file("allele_freqs.sum");
    EXPECT_TRUE(has_line(freqs, "\"p.res/p.tvp\"\t\tSample \"A\"")) << freqs;
    EXPECT_TRUE(has_line(freqs, "\"p.res/p.tvp\"\t\tSample \"B\"")) << freqs;
    EXPECT_EQ(freqs.back(), '\n') << freqs;
}

// The exact linkage test on phase-known data of two samples: each
// sample's two tables in ld_dis.xl follow its name.
TEST_F(SmallSamplesEndToEnd, LinkedLociTablesNameTheirSample)
{
    (void)run_project(project(2, "STANDARD", "WHITESPACE", R"(  SampleName="North"
  SampleSize=8
  SampleData={
    h1 4 1 1 1
    h2 3 2 2 1
    h3 1 1 2 2
}
  SampleName="South"
  SampleSize=8
  SampleData={
    h4 2 1 1 2
    h5 5 2 2 2
    h6 1 2 1 1
}
)"),
                      "TaskNumber=16\nXMLOutput=0\nMakeExactTestLD=1\nPrintFlagHistogramLD=1\nMarkovChainStepsLD=10000\n");
    std::string const file = read_file("p.res/ld_dis.xl");
    std::size_t const north = file.find("Histogram for population : North\n\ny\\Locus: ");
    std::size_t const south = file.find("Histogram for population : South\n\ny\\Locus: ");
    ASSERT_EQ(north, 0u) << file;
    ASSERT_NE(south, std::string::npos) << file;
    EXPECT_EQ(occurrences(file.substr(0, south), "y\\Locus: "), 2) << file;
    EXPECT_EQ(occurrences(file.substr(south), "y\\Locus: "), 2) << file;
}

// Values a sample does not have, from the statistics of standard
// diversity: theta(H) = 1 / (1 - H) - 1 of a STANDARD locus whose gene
// copies are all different (A's locus 3, c and d: H = 1) is unbounded; B's
// c, c, z has H = (3/2)(1 - 5/9) = 2/3 and theta 2 (by hand), the Mean and
// s.d. over B alone. The gene diversity of a single gene copy (the
// estimator takes it as all copies distinct, H = 1) is not computed.
TEST_F(SmallSamplesEndToEnd, StatisticsASampleDoesNotHave)
{
    std::string const doc = run_project(project(2, "STANDARD", "WHITESPACE", R"(  SampleName="A"
  SampleSize=2
  SampleData={
    h1 1 a b c
    h2 1 a b d
}
  SampleName="B"
  SampleSize=3
  SampleData={
    h3 2 a b c
    h4 1 x y z
}
)"),
                                        "TaskNumber=1\nXMLOutput=0\n");
    std::size_t const table = doc.find("Theta(H) under the infinite-allele model");
    ASSERT_NE(table, std::string::npos) << doc;
    EXPECT_NE(doc.find("\n     3        N.A.     2.00000     2.00000        N.A.\n", table), std::string::npos) << doc;
    EXPECT_EQ(doc.find("inf "), std::string::npos) << doc;

    std::string const one = run_project(dna_sample(1, "    h1 1 ACGTACGT\n"), "TaskNumber=1\nXMLOutput=0\n");
    EXPECT_NE(one.find("Gene diversity           :    N.A. (not computed for a single gene copy)\n"), std::string::npos)
        << one;
}

// A sample of one gene copy has no gene diversity and no expected
// heterozygosity at a locus (both divide by n - 1): gen_div.sum writes NA
// for it as the document writes N.A., and the across-sample table of
// expected heterozygosity shows N.A. for it, its Mean and s.d. over the
// other sample alone. That sample's copies ACGTACGT, ACGAACGT, ACGAACCT
// are three haplotypes (H = 1) and hold T, A, A at site 4: H = (3/2)(1 -
// 5/9) = 0.66667 (by hand).
TEST_F(SmallSamplesEndToEnd, NoDiversityOfASingleGeneCopyInTheSummaries)
{
    write_file("glbstreams.txt", "summaries\n_GENE_DIVERSITY_\n");
    std::string const doc = run_project(project(2, "DNA", "NONE", R"(  SampleName="three"
  SampleSize=3
  SampleData={
    b1 1 ACGTACGT
    b2 1 ACGAACGT
    b3 1 ACGAACCT
}
  SampleName="one"
  SampleSize=1
  SampleData={
    c1 1 ACGTACGT
}
)"),
                                        "TaskNumber=1\nXMLOutput=0\n");
    std::string const sum = read_file("gen_div.sum");
    // Sample three's line ends with its gene diversity, 1 (three copies,
    // all different).
    std::size_t const three = sum.find("\"three\"\t3\t3\t");
    ASSERT_NE(three, std::string::npos) << sum;
    EXPECT_EQ(sum.substr(sum.find('\n', three) - 9, 10), "\t1.000000\n") << sum;
    EXPECT_NE(sum.find("\"one\"\t1\t1\tNA\t8\t8\t0\tNA\n"), std::string::npos) << sum;
    std::size_t const table = doc.find("Expected heterozygosity");
    ASSERT_NE(table, std::string::npos) << doc;
    EXPECT_NE(doc.find("\n     4     0.66667        N.A.     0.66667        N.A.", table), std::string::npos) << doc;
    EXPECT_NE(doc.find("\n     1     0.00000        N.A.     0.00000        N.A.", table), std::string::npos) << doc;
}

// A sample whose site 1 holds only ambiguity codes has no expected
// heterozygosity there: N.A. in its own per-locus table as in the
// across-sample table, and its Mean over the 9 loci it shows. By hand: X
// holds G,G,C,G,G at site 3, H = (5/4)(1 - 17/25) = 0.4, and C,T,T,T,C at
// site 10, H = (5/4)(1 - 13/25) = 0.6: Mean (0.4 + 0.6) / 9 = 0.11111. Y
// holds A,A,A,G at site 1, H = (4/3)(1 - 10/16) = 0.5: Mean 0.05 over 10
// loci. Mean of the two 0.08056, s.d. 0.06111 / sqrt 2 = 0.04321.
TEST_F(SmallSamplesEndToEnd, SiteOfAmbiguityCodesOnlyHasOneAnswer)
{
    std::string const doc = run_project(project(2, "DNA", "NONE", R"(  SampleName="X"
  SampleSize=5
  SampleData={
    x1 1 RCGTACGTAC
    x2 1 YCGTACGTAT
    x3 1 MCCTACGTAT
    x4 1 RCGTACGTAT
    x5 1 RCGTACGTAC
}
  SampleName="Y"
  SampleSize=4
  SampleData={
    y1 2 ACGTACGTAC
    y2 1 ACGTACGTAC
    y3 1 GCGTACGTAC
}
)"),
                                        "TaskNumber=1\nXMLOutput=0\n");
    std::size_t const own = doc.find("== Sample : \tX");
    ASSERT_NE(own, std::string::npos) << doc;
    std::size_t const line = doc.find("\n     1         0         0", own);
    // The table shows the polymorphic loci only: whether the site of
    // ambiguity codes is one is the scan's to say; where shown, no number.
    if (line != std::string::npos && line < doc.find("== Sample : \tY")) {
        EXPECT_EQ(doc.substr(line, doc.find('\n', line + 1) - line), "\n     1         0         0      N.A.");
    }
    std::size_t const table = doc.find("Expected heterozygosity", doc.find("Summary of computations"));
    ASSERT_NE(table, std::string::npos) << doc;
    EXPECT_NE(doc.find("\n     1        N.A.     0.50000     0.50000        N.A.     0.50000\n", table),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find("\n  Mean     0.11111     0.05000     0.08056     0.04321", table), std::string::npos) << doc;
}

// With a single sample there is no pair of samples, yet its mean number
// of pairwise differences PiX stands on the diagonal of the differences
// matrix: its four copies differ by 1, 1, 2, 2, 3 and 1 sites over the six
// pairs, PiX = 10 / 6 = 1.66667 (by hand).
TEST_F(SmallSamplesEndToEnd, SingleSampleHasItsPiXOnTheDiagonal)
{
    std::string const doc = run_project(project(1, "DNA", "NONE", R"(  SampleName="only"
  SampleSize=4
  SampleData={
    b1 1 ACGTACGTAC
    b2 1 ACGAACGTAC
    b3 1 TCGTACGTAC
    b4 1 TCGTACGTAA
}
)"),
                                        "TaskNumber=1026\nXMLOutput=0\nComputePairwiseFST=1\nPrintMissIntermatchs=1\n"
                                        "NumPermutationsFST=0\n");
    std::size_t const matrix = doc.find("Population average pairwise differences");
    ASSERT_NE(matrix, std::string::npos) << doc;
    EXPECT_NE(doc.find("\n            1    1.66667\n", matrix), std::string::npos) << doc.substr(matrix, 800);
}

}  // namespace
