// End-to-end runs on unphased microsatellite genotypes where one individual
// (i7) is missing at loci 1 and 2: the linkage test of the pair (0, 1) and
// the EM estimation leave it out, so that the pair's test is that of the
// same project without i7, and no haplotype holds the missing-data
// character.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
