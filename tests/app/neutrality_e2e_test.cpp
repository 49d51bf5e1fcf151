// End-to-end runs of the mismatch and neutrality blocks of a DNA sample
// through the tavicore binary: the reference sample F-D1 (four gene copies,
// two haplotypes at two differences) with tasks 4, 64, 128, 256 and 16384,
// their batch summary lines, and the sudden-expansion fit with its
// bootstrap in an XML result document.
#include <gtest/gtest.h>

#include <string>

#include "app/tavicore_fixture.h"

namespace {

char const* const fd1_project = R"([Profile]
  Title="Reference sample FD1"
  NbSamples=1
  DataType=DNA
  GenotypicData=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[HaplotypeDefinition]]
  HaplListName="fd1"
  HaplList={
    a ACGTACGTAC
    b ACGTGCGTAA
}
[[Samples]]
  SampleName="FD1"
  SampleSize=4
  SampleData={
    a 3
    b 1
}
)";

std::string neutrality_settings(int xml, int bootstrap)
{
    return "TaskNumber=16836\nXMLOutput=" + std::to_string(xml) +
           "\nNumSimulFuTest=1000\nNumIterationsNeutralityTests=1000\nMismatchDemogExp=1\nNumBootExpDem=" +
           std::to_string(bootstrap) +
           "\nMismatchDistanceMethod=0\nDeletionWeight=1\nTransitionWeight=1\nTranversionWeight=1\n"
           "AllowedLevelOfMissingData=0.05\n";
}

class NeutralityEndToEnd : public TavicoreTest {};

// Values worked out by hand in the statistics tests: D = -0.70990 (vcftools
// --TajimaD gives the same), theta(pi) = 1, E[k | theta 1] = 25/12, Fs =
// ln 3, homozygosity 0.5 with theta(Hom) 0.746568, F = 10/16; the mismatch
// pairs are 3 at 0 and 3 at 2 (mean 1, variance 1.2).
TEST_F(NeutralityEndToEnd, ReferenceSampleFD1)
{
    write_file("FD1.tvp", fd1_project);
    write_file("FD1.tvs", neutrality_settings(0, 0));
    write_file("glbstreams.txt", "summary tables\n_TAJIMA_ _FU_FS_ _EWENS_WATTERSON_ _CHAKRABORTY_ _MISMATCH_\n");
    TavicoreRun const r = tavicore({"FD1.tvp", "FD1.tvs", "run_silent"});
    ASSERT_EQ(r.status, 0);
    std::string const doc = read_file("FD1.res/FD1.htm");
    for (char const* line : {
             "Tajima's D                            : -0.70990",
             "No. of simulations                    :     1000",
             "Theta(Pi)                    :     1.00000",
             "Exp. No. of alleles          :     2.08333",
             "Fs                           :     1.09861",
             "Observed Homozygosity        :     0.50000",
             "Exp. No. of alleles          :     1.89853",
             "P(exactly k alleles)         :     0.45693",
             "P(k or more alleles)         :     0.66616",
             "Observed F value                       :     0.62500",
             "Mismatch observed mean              :        1.000",
             "Mismatch observed variance          :        1.200",
             "        #Diff     Observed    Model Freq.",
         })
        EXPECT_NE(doc.find(line), std::string::npos) << line << "\n" << doc;

    std::string const id = "\"FD1.res/FD1.tvp\"\t\"FD1\"\t";
    std::string const tajima = read_file("tajima.sum");
    EXPECT_NE(tajima.find(id + "4\t2\t"), std::string::npos) << tajima;
    EXPECT_NE(tajima.find("\t1000\n"), std::string::npos) << tajima;
    EXPECT_NE(read_file("fu_fs.sum").find(id + "4\t2\t1.000000\t1.098612\t"), std::string::npos)
        << read_file("fu_fs.sum");
    // The Chakraborty and Ewens-Watterson lines give their values with 5
    // significant digits (precision 5, the stream's default notation).
    EXPECT_NE(read_file("chakra.sum").find(id + "4\t2\t0.5\t1.8985\t0.45693\t0.66616\n"), std::string::npos)
        << read_file("chakra.sum");
    // No haplotypes were merged: no original count (NA).
    EXPECT_NE(read_file("ewens.sum").find(id + "4\tNA\t2\t0.625\t"), std::string::npos) << read_file("ewens.sum");
    EXPECT_NE(read_file("only_mismatch_sp.txt").find(id + "3\t0\t3\t"), std::string::npos)
        << read_file("only_mismatch_sp.txt");
}

TEST_F(NeutralityEndToEnd, BootstrapInAnXmlDocument)
{
    write_file("FD1.tvp", fd1_project);
    write_file("FD1.tvs", neutrality_settings(1, 100));
    TavicoreRun const r = tavicore({"FD1.tvp", "FD1.tvs", "run_silent"});
    ASSERT_EQ(r.status, 0);
    std::string const doc = read_file("FD1.res/FD1.xml");
    EXPECT_NE(doc.find("Based on 100 replicates"), std::string::npos) << doc;
    for (std::string name : {"mismatchDemogExp", "mismatchDemogExpCI_0.010000", "mismatchDemogExpCI_0.050000",
                             "mismatchDemogExpCI_0.100000"}) {
        std::size_t const open = doc.find("<" + name + " ");
        std::size_t const close = doc.find("</" + name + ">");
        ASSERT_NE(open, std::string::npos) << name;
        ASSERT_NE(close, std::string::npos) << name;
        EXPECT_LT(open, close) << name;
        EXPECT_EQ(doc.find("<" + name + " ", open + 1), std::string::npos) << name;
    }
}

}  // namespace
