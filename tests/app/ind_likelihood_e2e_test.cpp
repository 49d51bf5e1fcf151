// End-to-end runs of the genotype assignment test: a two-sample genotypic
// microsatellite project, with unknown and with known gametic phase, and
// the same with a third sample in two groups, assigned among the groups in
// the group pass.
//
// Expected cells: python3, from the genotypes listed below, allele
// frequencies counted per sample and locus, ln of the product over loci of
// p1 p2 (times 2 when heterozygous), absent alleles at 1 - 0.95^(1/(2n)):
//   a1 -1.504 -7.829, a2 -2.197 -3.753, a3 -2.197 -9.707,
//   b1 -5.577 -1.962, b2 -11.730 -1.151.
// With a sample C and the groups {A, B} and {C}, the group pass: pooled
// allele frequencies counted by hand, Group1 locus 1 10:0.4 12:0.3 14:0.3,
// locus 2 20:0.5 22:0.5; Group2 locus 1 10:0.25 12:0.25 14:0.5, locus 2
// 20:0.5 22:0.5; each cell ln of the product over loci of p1 p2 (times 2 when heterozygous), e.g.
// a1 (10/12, 20/20) in Group1: ln(2*0.4*0.3 * 0.5*0.5) = ln 0.06 = -2.813
// (python3 math.log for the others).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tavicore_fixture.h"

namespace {

// Samples A and B; with groups, a sample C and the structure {A, B}, {C}.
std::string project(int phase, bool with_groups = false)
{
    return R"([Profile]
  Title="Assignment"
  NbSamples=)" + std::string(with_groups ? "3" : "2") + R"(
  DataType=MICROSAT
  GenotypicData=1
  GameticPhase=)" + std::to_string(phase) +
           R"(
  RecessiveData=0
  LocusSeparator=WHITESPACE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="A"
  SampleSize=3
  SampleData={
    a1 1 10 20
         12 20
    a2 1 10 22
         10 20
    a3 1 12 20
         12 22
}
  SampleName="B"
  SampleSize=2
  SampleData={
    b1 1 14 20
         10 22
    b2 1 14 22
         14 22
}
)" + (with_groups ? R"(  SampleName="C"
  SampleSize=2
  SampleData={
    c1 1 14 20
         12 22
    c2 1 10 22
         14 20
}
[[Structure]]
  StructureName="two groups"
  NbGroups=2
  Group={ "A" "B" }
  Group={ "C" }
)" : "");
}

class GenotypeAssignmentEndToEnd : public TavicoreTest {};

TEST_F(GenotypeAssignmentEndToEnd, LikelihoodMatrices)
{
    for (int phase : {0, 1}) {
        SCOPED_TRACE(phase);
        write_file("G.tvp", project(phase));
        write_file("s.tvs", "TaskNumber=32768\nXMLOutput=0\n");
        write_file("tav_run.txt", cwd() + "\nuse_spe_settings\ns.tvs\nG.tvp\n0\n0\nend\n");
        TavicoreRun const r = tavicore();
        EXPECT_EQ(r.status, 0) << r.out;
        std::string const doc = read_file("G.res/G.htm");
        std::string const head = "\n" + std::string(59, '=') +
                                 "\n== LIKELIHOOD OF INDIVIDUAL GENOTYPES IN ALL POPULATIONS ==\n" +
                                 std::string(59, '=') + "\n\n";
        EXPECT_NE(doc.find(head), std::string::npos) << doc;
        EXPECT_NE(doc.find("Sample label  \tSample name\n------------  \t----------\n       1:\tA\n       2:\tB\n"),
                  std::string::npos);
        std::string const columns = "                   1         2\n";
        EXPECT_NE(doc.find("Sample1\n----------\n" + columns + "        a1\t    -1.504    -7.829\n"
                           "        a2\t    -2.197    -3.753\n        a3\t    -2.197    -9.707\n\n"),
                  std::string::npos)
            << doc;
        EXPECT_NE(doc.find("Sample2\n----------\n" + columns + "        b1\t    -5.577    -1.962\n"
                           "        b2\t   -11.730    -1.151\n"),
                  std::string::npos);
        EXPECT_NE(read_file("G.res/G.js").find("\"Genotype assignment\""), std::string::npos);
    }
}

// An individual whose genotype is missing at a locus is assigned on its
// other loci: a4 (? ?, 20 20) gets ln(0.75^2) = -0.575 in A, where 20 is 6
// of the 8 copies of locus 2, and ln(0.25^2) = -2.773 in B (20 once among
// 4 copies); "?" is no allele of either sample. The other rows of A keep
// their locus-1 frequencies, counted on the 6 copies typed there.
TEST_F(GenotypeAssignmentEndToEnd, LocusWithMissingDataIsLeftOut)
{
    std::string text = project(0);
    std::string const a3 = "    a3 1 12 20\n         12 22\n";
    ASSERT_NE(text.find(a3), std::string::npos);
    text.replace(text.find(a3), a3.size(), a3 + "    a4 1 ? 20\n         ? 20\n");
    text.replace(text.find("SampleSize=3"), 12, "SampleSize=4");
    write_file("G.tvp", text);
    write_file("G.tvs", "TaskNumber=32768\nXMLOutput=0\n");
    TavicoreRun const r = tavicore({"G.tvp", "G.tvs", "run_silent"});
    EXPECT_EQ(r.status, 0) << r.out;
    std::string const doc = read_file("G.res/G.htm");
    EXPECT_NE(doc.find("        a4\t    -0.575    -2.773\n"), std::string::npos) << doc;
}

// Half-known genotypes: a3 ("? 200 300" over "102 ? 300") knows one copy
// at loci 1 and 2, a2 is missing at locus 3, and every genotype of sample B
// is missing at locus 3. An individual not known at a locus is left out of
// that locus's frequencies, as the EM leaves it out of the allele
// frequencies the EM section prints (100 at 0.750 in A, not 3/5 = 0.600),
// and out of its own product at that locus. Expected cells (python3, written
// from the formula: frequencies counted on the individuals known at each
// locus, ln of the product over their known loci of p1 p2, doubled when
// heterozygous, absent alleles at 1 - 0.95^(1/6)): e.g. a1 in A,
// ln(2 .75 .25 x .75^2 x 2 .75 .25) = ln 0.0791016 = -2.537; a2 in A,
// ln(.75^2 x 2 .75 .25) = -1.556; a3 in A, ln(.75^2) = -0.575.
TEST_F(GenotypeAssignmentEndToEnd, HalfKnownGenotypesLeftOutOfTheFrequencies)
{
    write_file("H.tvp", R"([Profile]
  Title="assignment with missing copies"
  NbSamples=2
  DataType=MICROSAT
  GenotypicData=1
  GameticPhase=0
  RecessiveData=0
  LocusSeparator=WHITESPACE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="A"
  SampleSize=3
  SampleData={
    a1 1 100 200 300
         102 200 302
    a2 1 100 202   ?
         100 200   ?
    a3 1   ? 200 300
         102   ? 300
}
  SampleName="B"
  SampleSize=3
  SampleData={
    b1 1 104 200   ?
         100 204   ?
    b2 1 104 204   ?
         104 204   ?
    b3 1 100 202   ?
         104 200   ?
}
)");
    write_file("H.tvs", "TaskNumber=32776\nXMLOutput=0\nComputeAllHaplotypesEM=0\nComputeAllAllelesEM=1\n"
                        "InitialConditionsEM=10\nAllowedLevelOfMissingData=1.0\n");
    TavicoreRun const r = tavicore({"H.tvp", "H.tvs", "run_silent"});
    EXPECT_EQ(r.status, 0) << r.out;
    std::string const doc = read_file("H.res/H.htm");
    std::string const columns = "                   1         2\n";
    EXPECT_NE(doc.find("Sample1\n----------\n" + columns + "        a1\t    -2.537   -16.208\n"
                       "        a2\t    -1.556    -4.394\n        a3\t    -0.575    -9.532\n"),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find("Sample2\n----------\n" + columns + "        b1\t    -8.722    -1.910\n"
                       "        b2\t   -19.065    -2.197\n        b3\t    -5.342    -3.008\n"),
              std::string::npos)
        << doc;
}

// A thousand loci: every entry is a sum of a thousand per-locus logs, far
// below the log of the smallest double (about -745), where the product over
// loci is 0. At every locus, sample A holds i1 A/A, i2 A/B, i3 B/B, i4 A/A
// (p(A) = 5/8, p(B) = 3/8) and sample B holds j1, j2, j3, all A/A (p(A) = 1,
// B absent and at the floor q = 1 - 0.95^(1/6) = 0.00851244). Expected
// cells (python3, 1000 times the per-locus log): i1 1000 ln(25/64) =
// -940.007 and 1000 ln 1 = 0; i2 1000 ln(2 5/8 3/8) = -757.686 and
// 1000 ln(2 q) = -4073.079; i3 1000 ln(9/64) = -1961.659 and
// 1000 ln(q^2) = -9532.452.
TEST_F(GenotypeAssignmentEndToEnd, ThousandLociSumTheirLogs)
{
    auto const row = [](char const* name, char first, char second) {
        std::string copies[2] = {std::string("    ") + name + " 1", "         "};
        for (int l = 0; l < 1000; ++l) {
            copies[0] += std::string(" ") + first;
            copies[1] += std::string(" ") + second;
        }
        return copies[0] + "\n" + copies[1] + "\n";
    };
    write_file("T.tvp", "[Profile]\n  Title=\"a thousand loci\"\n  NbSamples=2\n  DataType=STANDARD\n"
                        "  GenotypicData=1\n  GameticPhase=0\n  LocusSeparator=WHITESPACE\n  MissingData='?'\n"
                        "[Data]\n[[Samples]]\n  SampleName=\"A\"\n  SampleSize=4\n  SampleData={\n" +
                            row("i1", 'A', 'A') + row("i2", 'A', 'B') + row("i3", 'B', 'B') + row("i4", 'A', 'A') +
                            "}\n  SampleName=\"B\"\n  SampleSize=3\n  SampleData={\n" + row("j1", 'A', 'A') +
                            row("j2", 'A', 'A') + row("j3", 'A', 'A') + "}\n");
    write_file("T.tvs", "TaskNumber=32768\nXMLOutput=0\n");
    TavicoreRun const r = tavicore({"T.tvp", "T.tvs", "run_silent"});
    EXPECT_EQ(r.status, 0) << r.out;
    std::string const doc = read_file("T.res/T.htm");
    EXPECT_EQ(doc.find("-inf"), std::string::npos);
    EXPECT_NE(doc.find("Sample1\n----------\n                   1         2\n"
                       "        i1\t  -940.007     0.000\n        i2\t  -757.686 -4073.079\n"
                       "        i3\t -1961.659 -9532.452\n        i4\t  -940.007     0.000\n"),
              std::string::npos)
        << doc.substr(doc.find("Sample1"), 400);
}

// The group pass assigns the individuals among the pooled groups before its
// per-sample analyses; the population pass then assigns them among the
// samples.
TEST_F(GenotypeAssignmentEndToEnd, GroupPassAssignsAmongTheGroups)
{
    write_file("G.tvp", project(0, true));
    write_file("G.tvs", "TaskNumber=32769\nXMLOutput=0\nComputeSumStatsWithinGroups=1\n");
    TavicoreRun const r = tavicore({"G.tvp", "G.tvs", "run_silent"});
    EXPECT_EQ(r.status, 0) << r.out;
    std::string const doc = read_file("G.res/G.htm");
    std::string const title = "== LIKELIHOOD OF INDIVIDUAL GENOTYPES IN ALL POPULATIONS ==";
    size_t const first = doc.find(title);
    size_t const groups = doc.find("\n== ANALYSES AT THE INTRA-GROUP LEVEL\n");
    size_t const second = doc.find(title, first + 1);
    size_t const populations = doc.find("\n== ANALYSES AT THE INTRA-POPULATION LEVEL\n");
    ASSERT_NE(second, std::string::npos) << doc;
    EXPECT_EQ(doc.find(title, second + 1), std::string::npos);
    EXPECT_LT(first, groups);
    EXPECT_LT(groups, second);
    EXPECT_LT(second, populations);

    std::string const group_section = doc.substr(first, groups - first);
    EXPECT_NE(group_section.find("       1:\tGroup1\n       2:\tGroup2\n"), std::string::npos) << group_section;
    std::string const columns = "                   1         2\n";
    EXPECT_NE(group_section.find("Sample1\n----------\n" + columns + "        a1\t    -2.813    -3.466\n"
                                 "        a2\t    -2.526    -3.466\n        a3\t    -3.101    -3.466\n"
                                 "        b1\t    -2.120    -2.079\n        b2\t    -3.794    -2.773\n\n"),
              std::string::npos)
        << group_section;
    EXPECT_NE(group_section.find("Sample2\n----------\n" + columns + "        c1\t    -2.408    -2.079\n"
                                 "        c2\t    -2.120    -2.079\n"),
              std::string::npos);
    EXPECT_NE(doc.find("       1:\tA\n       2:\tB\n       3:\tC\n", second), std::string::npos);
}

}  // namespace
