// End-to-end runs of the genotype assignment test: a two-sample genotypic
// microsatellite project, with unknown and with known gametic phase.
//
// Expected cells: python3, from the genotypes listed below, allele
// frequencies counted per sample and locus, ln of the product over loci of
// p1 p2 (times 2 when heterozygous), absent alleles at 1 - 0.95^(1/(2n)):
//   a1 -1.504 -7.829, a2 -2.197 -3.753, a3 -2.197 -9.707,
//   b1 -5.577 -1.962, b2 -11.730 -1.151.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/tavicore_fixture.h"

namespace {

std::string project(int phase)
{
    return R"([Profile]
  Title="Assignment"
  NbSamples=2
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
)";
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

}  // namespace
