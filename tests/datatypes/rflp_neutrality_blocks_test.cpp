// The mismatch and neutrality blocks of the RFLP sequence of analyses, run
// through test_methods on a sample of three copies of 1001 and one of
// 10-0 (one substitution site and one deleted site: n = 4, S = 1), on a
// sample of one haplotype and on unphased genotypic data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "datatypes/popul_rflp.h"
#include "datatypes/sequence_fixture.h"
#include "datatypes/spatial_fit_lines.h"

namespace {

using tavi_test::contains;

class RflpNeutralityTest : public tavi_test::SequenceTest<PopulRFLP> {
protected:
    PopulRFLP& rflp = sample;

    void SetUp() override
    {
        SequenceTest::SetUp();
        run.AllowedLevelOfMissingData = 0.05;
    }

    void indel_sample()
    {
        add(rflp, "1001", 3);
        add(rflp, "10-0", 1);
    }
};

// Tajima's S counts the differences that its pi counts. With a positive
// DeletionWeight (0.5 or 1) the deleted site is a difference in pi (3 pairs
// x 2 / 6 = 1) and a segregating site (S = 2); with 0 it is neither (pi =
// 3 x 1 / 6 = 0.5, S = 1). The molecular diversity block truncates 0.5 to
// 0 and ignores the deleted site in its own pi. D for n = 4 from Tajima's
// (1989) formula (a1 = 11/6, a2 = 49/36, e1 = 0.0055096, e2 = 0.0096104,
// checked in Python): (1 - 12/11) / sqrt(2 e1 + 2 e2) = -0.709896 and
// (0.5 - 6/11) / sqrt(e1) = -0.612372; pairing S = 1 with pi = 1 gave the
// impossible 6.1237.
TEST_F(RflpNeutralityTest, DeletionWeightAndTheSOfTajimasD)
{
    struct Case {
        double weight;
        int S;
        char const* piLine;
        char const* dLine;
        double D;
    };
    for (Case const& c : {Case{0.5, 2, "1.0000", "-0.7099", -0.709896}, Case{1.0, 2, "1.0000", "-0.7099", -0.709896},
                          Case{0.0, 1, "0.5000", "-0.6124", -0.612372}}) {
        SCOPED_TRACE(c.weight);
        PopulRFLP fresh;
        fresh.name = "pop1";
        fresh.profile.MissingData = '?';
        add(fresh, "1001", 3);
        add(fresh, "10-0", 1);
        run.DeletionWeight = c.weight;
        run.NumSimulFuTest = 0;
        std::string const out = sequence_output(fresh, 2 | 64);
        EXPECT_TRUE(contains(out, "== Tajima's test of selective neutrality : (pop1)\n")) << out;
        EXPECT_TRUE(contains(out, "No. of segregating sites (S)          :        " + std::to_string(c.S) + "\n"))
            << out;
        EXPECT_TRUE(contains(out, std::string("Mean No. of pairwise differences (Pi) :   ") + c.piLine +
                                      "\nDistance method                       : Pairwise difference (no Gamma "
                                      "correction)\nTajima's D                            :  " +
                                      c.dLine + "\n"))
            << out;
        EXPECT_NEAR(fresh.tajimaDValue, c.D, 1e-6);
        EXPECT_FALSE(contains(out, "No. of simulations")) << out;
    }
}

// 100 simulations in two samples of one run and twice on the same sample:
// the shared genealogy list is emptied each time and nothing is left over.
TEST_F(RflpNeutralityTest, TajimaWithSimulationsTwiceInOneRun)
{
    indel_sample();
    PopulRFLP other;
    other.name = "pop2";
    other.profile.MissingData = '?';
    add(other, "110011", 2);
    add(other, "100111", 2);
    add(other, "010010", 1);
    run.DeletionWeight = 0.0;
    run.NumSimulFuTest = 100;
    for (PopulRFLP* p : {&rflp, &other, &rflp}) {
        std::string const out = sequence_output(*p, 64);
        EXPECT_TRUE(contains(out, "\nNo. of simulations                    :      100")) << out;
        EXPECT_GE(p->tajimaPValue, 0.0);
        EXPECT_LE(p->tajimaPValue, 1.0);
        EXPECT_EQ(TNode::hits.count(), 0);
    }
}

// Fu's Fs of the sample with the deleted site counted: pi = 1, theta(pi) = 1,
// k = 2: P(K >= 2) = 1 - |s(4,1)| / (1 * 2 * 3 * 4) = 0.75, so Fs = ln 3.
TEST_F(RflpNeutralityTest, FuEwensWattersonAndChakraborty)
{
    indel_sample();
    run.DeletionWeight = 1.0;
    run.NumSimulFuTest = 60;
    run.NumIterationsNeutralityTests = 200;
    std::string const out = sequence_output(rflp, 128 | 256 | 16384);
    EXPECT_TRUE(contains(out, "== Ewens-Watterson tests of selective neutrality : (pop1)\n")) << out;
    EXPECT_TRUE(contains(out, "Observed F value                       :     0.62500\n")) << out;
    EXPECT_TRUE(contains(out, "== Chakraborty's test of selective neutrality : (pop1)\n")) << out;
    EXPECT_NEAR(rflp.thetaPi, 1.0, 1e-12);
    EXPECT_NEAR(rflp.fuFsValue, std::log(3.0), 1e-12);
    EXPECT_TRUE(contains(out, "\nNo. of simulations           :          60")) << out;
    EXPECT_TRUE(rflp.fuFsPValue >= 0.0 && rflp.fuFsPValue <= 1.0) << rflp.fuFsPValue;
}

// Pairs of 1001 x3 and 1010 x1: three at 0 differences, three at 2.
TEST_F(RflpNeutralityTest, MismatchTableAndMoments)
{
    add(rflp, "1001", 3);
    add(rflp, "1010", 1);
    run.MismatchDemogExp = true;
    run.MismatchSpatialExp = true;
    run.NumBootExpDem = 0;
    std::string const out = sequence_output(rflp, 4);
    EXPECT_TRUE(contains(out, "== Mismatch distribution : (pop1)\n")) << out;
    EXPECT_TRUE(contains(out, "Distance method : Pairwise difference\n\n"
                              "  #Diff.   Count  Exp. Count\n"
                              "  ------   -----  ----------\n"
                              "       0       3"))
        << out;
    EXPECT_TRUE(contains(out, "\n       2       3")) << out;
    EXPECT_TRUE(contains(out, "Estimated parameters from the sudden expansion model:")) << out;
    EXPECT_TRUE(contains(out, "Estimated parameters from the spatial expansion model:")) << out;
    // mean 1, variance (3 x 1 + 3 x 1) / 5 = 1.2
    EXPECT_TRUE(contains(out, "Mismatch observed mean              :        1.000")) << out;
    EXPECT_TRUE(contains(out, "Mismatch observed variance          :        1.200")) << out;
}

// Eight RFLP haplotypes of 22 sites: each spatial fit's values on the
// lines of the mismatch summary files that hold it (spatial_fit_lines.h).
TEST_F(RflpNeutralityTest, SpatialFitsOnTheirSummaryLines)
{
    for (std::string const& text : tavi_test::spatial_fit_haplotypes('0', '1')) add(rflp, text, 1);
    tavi_test::expect_spatial_fit_lines(run, [&] { return sequence_output(rflp, 4); });
}

// 1? x2 and ?0 x2: each site is missing in half the copies, above the
// allowed 5 %, so no site is usable and no pair has a distance. The matrix
// is refused, and the section shows no table and no moments (the refused
// matrix used to give all 6 pairs in class 0).
TEST_F(RflpNeutralityTest, MismatchWithoutAUsableSiteHasNoValues)
{
    add(rflp, "1?", 2);
    add(rflp, "?0", 2);
    run.MismatchDemogExp = true;
    run.NumBootExpDem = 0;
    std::string const out = sequence_output(rflp, 4);
    EXPECT_TRUE(contains(out, "Distance method : Pairwise difference\n\n\n\n"
                              "Estimated parameters from the sudden expansion model:")) << out;
    EXPECT_TRUE(contains(out, "Mismatch observed mean              :         N.A.")) << out;
    EXPECT_TRUE(contains(out, "No mismatch distribution: the distance matrix could not be computed,")) << out;
    EXPECT_FALSE(contains(out, "#Diff.")) << out;
    EXPECT_EQ(rflp.suddenExpEnd.run, PopGenetics::ExpansionFitEnd::Run::not_reached);
}

// One haplotype: both Ewens-Watterson warnings, the log's missing-table
// line, no test; Fu's test refuses the single allele.
TEST_F(RflpNeutralityTest, OneHaplotype)
{
    add(rflp, "1001", 5);
    run.NumSimulFuTest = 10;
    std::string const out = sequence_output(rflp, 128 | 16384);
    EXPECT_TRUE(contains(out, "Warning: Ewens-Watterson's test of selective neutrality cannot be performed \n"
                              "when there is a single haplotype in the sample. Skipping task...\n"))
        << out;
    EXPECT_FALSE(contains(out, "Observed F value")) << out;
    EXPECT_TRUE(contains(out, "Fu's Fs test cannot be computed if only one allele in sample\n")) << out;
    EXPECT_EQ(rflp.fuFsPValue, -1.0);
    bool noTable = false;
    for (std::string const& line : log_lines()) noTable = noTable || line == "\t\tFile 500k100.bnb not found... skipping task !";
    EXPECT_TRUE(noTable);
}

TEST_F(RflpNeutralityTest, UnphasedGenotypicDataAreRefused)
{
    indel_sample();
    rflp.profile.GenotypicData = 1;
    rflp.profile.GameticPhase = 0;
    std::string const out = sequence_output(rflp, 4 | 64 | 128 | 256 | 16384);
    tavi_test::expect_unphased_refusals(out, "Ewens-Watterson test cannot be computed \n");
    EXPECT_EQ(rflp.fuFsPValue, -1.0);
}

}  // namespace
