// End-to-end runs on unphased microsatellite genotypes where one individual
// (i7) is missing at loci 1 and 2: the linkage test of the pair (0, 1) and
// the EM estimation leave it out, so that the pair's test is that of the
// same project without i7, and no haplotype holds the missing-data
// character.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "app/tavicore_fixture.h"

namespace {

std::string project(bool withI7)
{
    std::string text = R"([Profile]
  Title="LD with one partly missing individual"
  NbSamples=1
  DataType=MICROSAT
  GenotypicData=1
  GameticPhase=0
  RecessiveData=0
  LocusSeparator=WHITESPACE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="s"
  SampleData={
    i1 1 100 200 300
         102 202 300
    i2 1 100 200 300
         100 202 302
    i3 1 102 202 302
         100 200 300
    i4 1 102 200 300
         102 202 302
    i5 1 100 202 302
         100 200 300
    i6 1 102 200 302
         100 202 300
)";
    if (withI7)
        text += "    i7 1 ?   ?   300\n"
                "         ?   ?   302\n";
    text += R"(    i8 1 100 200 302
         102 202 300
}
)";
    return text;
}

char const* const settings_text =
    "[Setting for Calculations]\nTaskNumber=24\nXMLOutput=0\nAllowedLevelOfMissingData=0.2\n"
    "EMEstimHaplFreqs=1\nMakeExactTestLD=1\nMarkovChainStepsLD=100\n";

class MissingDataEndToEnd : public TavicoreTest {
protected:
    // Runs the project and returns its document.
    std::string run(char const* name, bool withI7)
    {
        write_file(std::string(name) + ".tvp", project(withI7));
        write_file("ld.tvs", settings_text);
        TavicoreRun const r = tavicore({std::string(name) + ".tvp", "ld.tvs", "run_silent"});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        return read_file(std::string(name) + ".res/" + name + ".htm");
    }

    // The chi-square part of the line of the pair (0, 1).
    static std::string pair_chi_square(std::string const& doc)
    {
        std::size_t const pair = doc.find("Pair(0, 1)");
        if (pair == std::string::npos) return "";
        std::size_t const at = doc.find("Chi-square test value=", pair);
        return doc.substr(at, doc.find('\n', at) - at);
    }
};

// The pair (0, 1) of the complete data: chi-square 0.19645 on 1 d.f. (two
// alleles at each locus). 0.19645 is 2 (lnL_LD - lnL_LE) as haplo.stats'
// haplo.em gives it on the seven complete individuals (its likelihood-ratio
// statistic lr, run once with
//   haplo.em(g, control=haplo.em.control(n.try=20, tol=1e-10))$lr
// on the loci 0 and 1 of i1..i6, i8); with i7 counted as an allele the test
// read 12.25 on 4 d.f.
TEST_F(MissingDataEndToEnd, PairTestIsThatOfTheCompleteIndividuals)
{
    std::string const with = run("ld", true);
    std::string const without = run("ld7", false);
    EXPECT_EQ(pair_chi_square(with), pair_chi_square(without)) << with;
    EXPECT_NE(pair_chi_square(with).find("0.19645 (P =  0.65760,  1 d.f.)"), std::string::npos)
        << pair_chi_square(with);
    EXPECT_NE(with.find("1 individual with missing data was left out of the tests of the pairs of loci at which it "
                        "is missing"),
              std::string::npos);
    EXPECT_NE(with.find("1 individual with missing data at the loci estimated was left out"), std::string::npos);
    std::string const log = read_file("ld.res/Tavimoro_log.txt");
    EXPECT_NE(log.find("1 individual with missing data at the loci estimated was left out"), std::string::npos)
        << log;
    // No haplotype and no genotype of the EM tables holds "?".
    std::size_t const em = with.find("Conventional EM algorithm");
    ASSERT_NE(em, std::string::npos);
    std::string const tables = with.substr(em, with.find("Test of linkage disequilibrium") - em);
    EXPECT_EQ(tables.find(" ? "), std::string::npos) << tables;
}

// One rule for missing data: an allele is missing when its name is the
// missing-data character itself. With MissingData='0' and zero-padded codes
// ("01", "02"), i6 alone ("0" at locus 1) is missing: the EM and the pair
// (0, 1) use the other five, as the diversity counts the 12 gene copies.
// The EM's maximum: the five genotypes give every two-locus haplotype
// frequency 1/4, lnL = ln(2 x 2 x 1/16) + 4 ln(2 x 1/16) = -14 ln 2 =
// -9.7040605 (by hand; a python3 EM written from the algorithm, 10 random
// starts, agrees: -9.70406053, and on all six with "0" taken as an allele
// gives -15.80394221, the value before individuals with missing data were
// left out). At these frequencies the loci are in equilibrium: chi-square
// 0 on 1 d.f., P = 1.
TEST_F(MissingDataEndToEnd, NameStartingWithTheCharacterIsAnAllele)
{
    write_file("z.tvp", R"([Profile]
  Title="zero-padded codes"
  NbSamples=1
  DataType=STANDARD
  GenotypicData=1
  GameticPhase=0
  LocusSeparator=WHITESPACE
  MissingData='0'
[Data]
[[Samples]]
  SampleName="a"
  SampleSize=6
  SampleData={
    i1 1 01 11
         02 12
    i2 1 01 11
         01 12
    i3 1 02 12
         02 11
    i4 1 01 11
         02 11
    i5 1 02 12
         01 12
    i6 1 0 11
         0 12
}
)");
    write_file("z.tvs", "TaskNumber=25\nXMLOutput=0\nComputeAllHaplotypesEM=1\nInitialConditionsEM=5\n"
                        "MakeExactTestLD=1\nMarkovChainStepsLD=100\nInitialCondEMLD=2\n");
    TavicoreRun const r = tavicore({"z.tvp", "z.tvs", "run_silent"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::string const doc = read_file("z.res/z.htm");
    std::size_t const at = doc.find("LogLHood  : ");
    ASSERT_NE(at, std::string::npos) << doc;
    EXPECT_NEAR(std::strtod(doc.c_str() + at + 12, nullptr), -14 * std::log(2.0), 1e-6) << doc.substr(at, 40);
    EXPECT_NE(doc.find("1 individual with missing data at the loci estimated was left out\n"), std::string::npos);
    EXPECT_NE(doc.find("Chi-square test value= 0.00000 (P =  1.00000,  1 d.f.)"), std::string::npos) << doc;
    std::string const log = read_file("z.res/Tavimoro_log.txt");
    EXPECT_NE(log.find("1 individual with missing data was left out of the tests of the pairs of loci"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("not tested"), std::string::npos) << log;
    EXPECT_NE(doc.find("No. of gene copies       : 12"), std::string::npos);
}

// Sample A has no data at locus 2 (every genotype "? ?"), in sample B the
// locus is monomorphic: the pairs that hold it are not tested, and their
// lines say why instead of a chi-square value, P and d.f. that were not
// computed. The linkage file holds the histogram of both samples, the
// first included (with PrintFlagHistogramLD at its default 0 it held the
// second only).
TEST_F(MissingDataEndToEnd, UntestedPairsAndTheLinkageFile)
{
    write_file("u.tvp", R"([Profile]
  Title="untested pairs"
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
    a1 1 100 ? 300
         102 ? 300
    a2 1 100 ? 302
         100 ? 300
    a3 1 104 ? 300
         102 ? 302
}
  SampleName="B"
  SampleSize=3
  SampleData={
    b1 1 100 200 300
         104 200 302
    b2 1 104 200 302
         100 200 302
    b3 1 102 200 300
         104 200 300
}
)");
    write_file("u.tvs", "TaskNumber=16\nXMLOutput=0\nMakeExactTestLD=1\nMarkovChainStepsLD=100\nInitialCondEMLD=2\n"
                        "AllowedLevelOfMissingData=1.0\n");
    TavicoreRun const r = tavicore({"u.tvp", "u.tvs", "run_silent"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::string const doc = read_file("u.res/u.htm");
    std::string const untested = "LnLHood LD :       N.A.          LnLHood LE :       N.A.\n"
                                 "          Exact P=     N.A.  +-      N.A. (0 permutations done)     Chi-square test not done: ";
    std::size_t const a = doc.find("== Pairwise linkage disequilibrium : (A)");
    std::size_t const b = doc.find("== Pairwise linkage disequilibrium : (B)");
    ASSERT_NE(a, std::string::npos) << doc;
    ASSERT_NE(b, std::string::npos) << doc;
    std::string const inA = doc.substr(a, b - a);
    std::string const inB = doc.substr(b);
    for (auto const& [text, reason] : {std::pair{inA, "locus 1 has no data\n"}, std::pair{inB, "locus 1 is not polymorphic\n"}}) {
        std::size_t const first = text.find(untested + reason);
        ASSERT_NE(first, std::string::npos) << text;
        EXPECT_NE(text.find(untested + reason, first + 1), std::string::npos) << text;   // pairs (0, 1) and (1, 2)
        EXPECT_EQ(text.find("P = -1"), std::string::npos) << text;
        // The pair (0, 2) is tested: its line is the one chi-square line.
        std::size_t const tested = text.find("Chi-square test value=");
        EXPECT_LT(text.find("Pair(0, 2)"), tested) << text;
        EXPECT_LT(tested, text.find("Pair(1, 2)")) << text;
    }
    std::string const file = read_file("u.res/ld_dis.xl");
    std::size_t const first = file.find("Histogram for population : A\n");
    std::size_t const second = file.find("Histogram for population : B\n");
    EXPECT_EQ(first, 0u) << file;
    EXPECT_NE(second, std::string::npos) << file;
    EXPECT_EQ(file.find("Histogram for population : ", second + 1), std::string::npos) << file;
}

}  // namespace

