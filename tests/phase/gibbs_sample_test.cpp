// Tests of the gametic-phase sampler: the choice of polymorphic loci with
// the placeholder allele the run puts first at every locus, the window
// space of an individual, the window counts and scores against hand
// computations, the equality of phases, and runs of the sampler on small
// samples (modal phases of double heterozygotes, samples without ambiguous
// individuals, a sampling interval of 0, the section's layout).

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "em_fixture.h"
#include "foundation/log_dir_fixture.h"
#include "foundation/random.h"
#include "phase/gibbs_sample.h"
#include "project/profile_settings.h"

namespace {

using tavi_test::EmSample;
using tavi_test::TextGenotype;

class GibbsTest : public tavi_test::LogDirTest {
protected:
    settings s;

    void SetUp() override
    {
        LogDirTest::SetUp();
        global_ran3().seed(4321);
        TGenotIndividual::winAroundHetSites = 5;
        TGenotIndividual::alpha = 0.1;
        TGenotIndividual::epsilon = 0.1;
        TGenotIndividual::gamma = 0.0;
    }

    static std::string tokens(TGenotSample const& g, TGamete const& gamete)
    {
        std::ostringstream out;
        g.write_tokens(out, gamete, g.numLoci, false);
        return out.str();
    }
};

// 20 homozygotes over three haplotypes and 5 double heterozygotes AC/GT.
std::vector<TextGenotype> double_heterozygotes()
{
    std::vector<TextGenotype> out;
    for (int i = 0; i < 8; ++i) out.push_back({1, "AC", "AC"});
    for (int i = 0; i < 8; ++i) out.push_back({1, "GT", "GT"});
    for (int i = 0; i < 4; ++i) out.push_back({1, "AT", "AT"});
    for (int i = 0; i < 5; ++i) out.push_back({1, "AC", "GT"});
    return out;
}

// Locus 0: placeholder, A, G (polymorphic); locus 1: placeholder, C only
// (not); locus 2: placeholder, T, ? (the missing character does not count).
TEST_F(GibbsTest, PolymorphicLociCountThePlaceholderButNotMissingData)
{
    EmSample data({{1, "ACT", "GC?"}}, true);
    TGenotSample g(data.sample.phenotypes, &data.db, s, '?');
    EXPECT_EQ(g.numPolyLoci, 1);
    EXPECT_EQ(g.polymorphicLocus, (std::vector<bool>{true, false, false}));
    EXPECT_STREQ(g.referenceAlleles[1]->name.text(), "C");
    // Tokens: the polymorphic locus from the gamete, the others from the
    // reference alleles.
    EXPECT_EQ(tokens(g, g.individuals[0].gamete1), "A C T ");
    EXPECT_EQ(tokens(g, g.individuals[0].gamete2), "G C T ");
}

// Without the placeholder a biallelic locus has two alleles and is not
// polymorphic: the sampler relies on the run's placeholder.
TEST_F(GibbsTest, BiallelicLocusWithoutPlaceholderIsNotPolymorphic)
{
    EmSample data({{1, "A", "G"}});
    TGenotSample g(data.sample.phenotypes, &data.db, s, '?');
    EXPECT_EQ(g.numPolyLoci, 0);
    g.performGibbs();
    EXPECT_EQ(g.numAmbiguous, 0);
}

TEST_F(GibbsTest, WindowSpaceAroundHeterozygousSites)
{
    // Seven polymorphic loci; heterozygous at loci 1 and 5, missing one
    // allele at locus 3.
    EmSample data({{1, "AACAAAA", "AGCAACA"}, {1, "GGTCCCC", "GATCCAC"}, {1, "AGC?ACA", "AAT?AAC"}}, true);
    TGenotSample g(data.sample.phenotypes, &data.db, s, '?');
    ASSERT_EQ(g.numPolyLoci, 7);
    // W = 1 marks the heterozygous loci alone, W = 2 one informative locus
    // more on each side, W < 0 every locus (positions are loci).
    struct Case {
        int W;
        std::vector<int> loci;
        std::vector<int> hets;
    };
    for (Case const& c : {Case{0, {1, 5}, {0, 1}}, Case{1, {1, 5}, {0, 1}}, Case{2, {0, 1, 2, 4, 5, 6}, {1, 4}},
                          Case{-1, {0, 1, 2, 3, 4, 5, 6}, {1, 5}}}) {
        TGenotIndividual::winAroundHetSites = c.W;
        TGenotIndividual ind;
        ind.allocateLoci(7);
        ind.gamete1 = g.individuals[0].gamete1;
        ind.gamete2 = g.individuals[0].gamete2;
        EXPECT_TRUE(ind.checkIfAmbiguousAndFillArrays());
        EXPECT_EQ(ind.numHetSites, 2);
        std::vector<int> loci;
        for (int q = 0; q < ind.windowLength; ++q) loci.push_back(ind.windowLoci[q]);
        std::vector<int> hets = {ind.hetPositions[0], ind.hetPositions[1]};
        EXPECT_EQ(loci, c.loci) << c.W;
        EXPECT_EQ(hets, c.hets) << c.W;
        EXPECT_FALSE(ind.hasMissing);
    }
    // The third individual misses an allele at locus 3.
    TGenotIndividual::winAroundHetSites = 5;
    TGenotIndividual& third = g.individuals[2];
    (void)third.checkIfAmbiguousAndFillArrays();
    EXPECT_TRUE(third.hasMissing);
}

// The hand computation of the window of AC/GT over loci 0 and 1, focal
// locus 0, among AC/AC, GT/GT and AT/AT:
//  AC (twice): A, matches AC exactly, GT with one mismatch: exact11, near21;
//  GT (twice): G, one mismatch with AC, exact with GT: near12, exact22;
//  AT (twice): A, one mismatch with AC, exact with GT: near11, exact21.
// With alpha = epsilon = 0.1: F11 = 2.3, F22 = 2.1, F12 = 0.3, F21 = 2.3;
// current 4.83, switched 0.69, support sqrt(7), ratio 7.
TEST_F(GibbsTest, WindowCountsAndScoresByHand)
{
    EmSample data({{1, "AC", "GT"}, {1, "AC", "AC"}, {1, "GT", "GT"}, {1, "AT", "AT"}}, true);
    TGenotSample g(data.sample.phenotypes, &data.db, s, '?');
    ASSERT_TRUE(g.individuals[0].checkIfAmbiguousAndFillArrays());
    phase::WindowScore const score = g.count_and_score(0, 0, 2, 0);
    phase::WindowCounts const& c = g.counts;
    EXPECT_EQ(std::vector<double>({c.exact11, c.exact12, c.exact21, c.exact22, c.near11, c.near12, c.near21, c.near22}),
              std::vector<double>({2, 0, 2, 2, 2, 2, 2, 0}));
    EXPECT_NEAR(score.current, 4.83, 1e-12);
    EXPECT_NEAR(score.switched, 0.69, 1e-12);
    EXPECT_NEAR(score.support, std::sqrt(7.0), 1e-12);
    EXPECT_NEAR(score.ratio, 7.0, 1e-12);
}

// A gamete missing at the focal locus supports both orientations with
// weight (n - 1) / n: ?C against AC/GT over 2 loci gives 1/2 to exact11 and
// exact12 and to near21 and near22, per gamete.
TEST_F(GibbsTest, GameteMissingAtTheFocalLocusSupportsBothOrientations)
{
    EmSample data({{1, "AC", "GT"}, {1, "?C", "?C"}}, true);
    TGenotSample g(data.sample.phenotypes, &data.db, s, '?');
    ASSERT_TRUE(g.individuals[0].checkIfAmbiguousAndFillArrays());
    g.anyMissing = true;
    g.computeSubHaplFreqsNoHetMissData(0, g.individuals[0].windowLoci.get(), 0, 2, 0);
    phase::WindowCounts const& c = g.counts;
    EXPECT_EQ(std::vector<double>({c.exact11, c.exact12, c.exact21, c.exact22, c.near11, c.near12, c.near21, c.near22}),
              std::vector<double>({1, 1, 0, 0, 0, 0, 1, 1}));
}

TEST_F(GibbsTest, PhasesAreEqualUpToTheNamingOfTheGametes)
{
    TGenotIndividual::numLoci = TGamete::numLoci = 3;
    auto make = [](std::vector<int> a, std::vector<int> b) {
        TGenotIndividual ind;
        ind.gamete1.alleles = std::make_unique<int[]>(3);
        ind.gamete2.alleles = std::make_unique<int[]>(3);
        for (int l = 0; l < 3; ++l) {
            ind.gamete1.alleles[static_cast<std::size_t>(l)] = a[static_cast<std::size_t>(l)];
            ind.gamete2.alleles[static_cast<std::size_t>(l)] = b[static_cast<std::size_t>(l)];
        }
        return ind;
    };
    TGenotIndividual const base = make({1, 2, 1}, {2, 1, 1});
    EXPECT_EQ(base == make({1, 2, 1}, {2, 1, 1}), 1);
    EXPECT_EQ(base == make({2, 1, 1}, {1, 2, 1}), 1);   // gametes exchanged
    EXPECT_EQ(base == make({1, 1, 1}, {2, 2, 1}), 0);   // another phase
    // Loci where this individual lacks an allele are not compared.
    TGenotIndividual const partial = make({1, -1, 1}, {2, 1, 1});
    EXPECT_EQ(partial == make({1, 2, 1}, {2, 1, 1}), 1);
    EXPECT_EQ(partial == make({2, 1, 1}, {1, 2, 1}), 1);
    TGenotIndividual::numLoci = TGamete::numLoci = 0;
}

// The double heterozygotes AC/GT among homozygotes of AC, GT and AT are
// resolved into AC + GT: the alternative AT + GC needs GC, which no other
// individual carries. Fixed seed; 200 samples at interval 50 after 10,000
// updates.
TEST_F(GibbsTest, DoubleHeterozygotesAreResolvedIntoTheCommonHaplotypes)
{
    EmSample data(double_heterozygotes(), true);
    s.GibbsBurnIn = 10000;
    s.GibbsNumSamples = 200;
    s.GibbsSamplingInterval = 50;
    s.GibbsAlphaInitValue = 0.01;
    s.GibbsEpsilonValue = 0.01;
    TGenotSample g(data.sample.phenotypes, &data.db, s, '?');
    g.performGibbs();
    EXPECT_EQ(g.numAmbiguous, 5);
    for (int i = 20; i < 25; ++i) {
        TGenotIndividual const& modal = g.modalPhases[static_cast<std::size_t>(i)];
        std::set<std::string> const pair = {tokens(g, modal.gamete1), tokens(g, modal.gamete2)};
        EXPECT_EQ(pair, (std::set<std::string>{"A C ", "G T "})) << i;
        EXPECT_GE(static_cast<double>(modal.count) / 200, 0.9) << i;
    }
    // Unambiguous individuals keep one phase in every sample.
    EXPECT_EQ(g.modalPhases[0].count, 200);
    std::ostringstream out;
    g.writeResults(&out);
    EXPECT_NE(out.str().find("\nNum. ambiguous individuals : 5\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Num. polymorphic loci      : 2\n"), std::string::npos);
    // AC and GT: 8 x 2 + 5 copies each; AT 8.
    EXPECT_NE(out.str().find("   [     1]\t          21\tA C \n   [     2]\t          21\tG T \n"
                             "   [     3]\t           8\tA T \n"),
              std::string::npos)
        << out.str();
}

TEST_F(GibbsTest, SamplingIntervalZeroKeepsEveryPhase)
{
    EmSample data(double_heterozygotes(), true);
    s.GibbsBurnIn = 0;
    s.GibbsNumSamples = 20;
    s.GibbsSamplingInterval = 0;
    TGenotSample g(data.sample.phenotypes, &data.db, s, '?');
    g.performGibbs();
    for (TGenotIndividual const& modal : g.modalPhases) EXPECT_EQ(modal.count, 20);
}

TEST_F(GibbsTest, SampleWithoutAmbiguousIndividual)
{
    EmSample data({{2, "AC", "AC"}, {1, "AC", "GC"}}, true);
    s.GibbsNumSamples = 10;
    TGenotSample g(data.sample.phenotypes, &data.db, s, '?');
    g.performGibbs();
    EXPECT_EQ(g.numAmbiguous, 0);
    std::ostringstream out;
    g.writeResults(&out);
    EXPECT_NE(out.str().find("\n NO AMBIGUOUS INDIVIDUALS IN THIS SAMPLE, PHASE ESTIMATION SKIPPED\n\n"),
              std::string::npos);
    EXPECT_EQ(out.str().find("List of estimated haplotype frequencies"), std::string::npos);
}

// Microsatellite alleles are compared by size; a missing allele counts as
// an allele of the size its character reads as (0 for '?'), so 100/? is
// heterozygous and the sample has no missing data.
TEST_F(GibbsTest, MicrosatelliteSizesStandForTheAlleles)
{
    TDataType const kept = ProfileSettings::DataType;
    ProfileSettings::DataType = MICROSAT;
    EmSample data({{1, "AB", "CA"}, {1, "C?", "AB"}}, true);
    // One-character names stand for sizes here: rename them to numbers.
    char const* const sizes[] = {"null", "100", "104", "102"};
    for (long l = 0; l < data.db.loci.count(); ++l)
        for (long a = 0; a < data.db.loci[l]->alleles.count(); ++a) {
            my_string& name = data.db.loci[l]->alleles[a]->name;
            if (name.text()[0] == 'A') name = sizes[1];
            if (name.text()[0] == 'B') name = sizes[2];
            if (name.text()[0] == 'C') name = sizes[3];
        }
    TGenotSample g(data.sample.phenotypes, &data.db, s, '?');
    ProfileSettings::DataType = kept;
    ASSERT_EQ(g.numPolyLoci, 2);
    TGenotIndividual& second = g.individuals[1];
    ASSERT_TRUE(second.gamete1.sizes);
    EXPECT_EQ(second.gamete1.sizes[0], 102);
    EXPECT_EQ(second.gamete1.sizes[1], 0);   // '?' read as a number
    EXPECT_EQ(second.gamete1.alleles[1], -1);
    EXPECT_TRUE(second.checkIfAmbiguousAndFillArrays());
    EXPECT_FALSE(second.hasMissing);
}

TEST(GibbsScore, RatioIsDampedByGamma)
{
    phase::WindowCounts c;
    c.exact11 = 1.0;   // F11 = 1.5, F22 = F12 = F21 = 0.5 with alpha 0.5
    phase::WindowScore const s = phase::score_window(c, 0.5, 0.0, 0.25);
    EXPECT_DOUBLE_EQ(s.current, 0.75);
    EXPECT_DOUBLE_EQ(s.switched, 0.25);
    EXPECT_DOUBLE_EQ(s.ratio, (0.75 + 0.25) / (0.25 + 0.25));
    EXPECT_DOUBLE_EQ(s.support, std::sqrt(3.0));
}

}  // namespace
