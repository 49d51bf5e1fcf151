// The RFLP sample: data check, reference haplotype, scan results kept in
// the sample, pair distances, the distance matrix per pair and per
// sequence, the molecular diversity, and the deletion weight of the
// molecular-diversity and distance blocks of its sequence.
#include "datatypes/popul_rflp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "datatypes/two_haplotype_sample.h"
#include "foundation/log_dir_fixture.h"
#include "model/haplo_def.h"
#include "model/report_lines.h"
#include "config/settings.h"

namespace {

using tavi_test::count_reports;

class PopulRflpTest : public tavi_test::LogDirTest {
protected:
    std::vector<std::unique_ptr<HaploDef>> definitions;
    PopulRFLP rflp;
    ::settings run;

    void SetUp() override
    {
        LogDirTest::SetUp();
        rflp.profile.MissingData = '?';
        run.AllowedLevelOfMissingData = 0.5;
        PopGenetics::globalSubstPolymSites.Reallocate(0);
    }

    void add(char const* sites, int count)
    {
        definitions.push_back(std::make_unique<HaploDef>());
        definitions.back()->id = ("r" + std::to_string(definitions.size())).c_str();
        definitions.back()->content = sites;
        rflp.haplotypeEntries.Add(new PHaploDef{definitions.back().get(), count});
        rflp.sampleSize += count;
    }
};

TEST_F(PopulRflpTest, DataCheck)
{
    add("1010", 12);
    add("1100", 8);
    rflp.sampleSize = 25;
    EXPECT_EQ(rflp.check_data(), 0);
    EXPECT_EQ(rflp.sampleSize, 20.0);
    EXPECT_EQ(count_reports(log_lines(), "WARNING", "PopulRFLP::check_data()", E.message(110)), 1);

    add("10101", 1);
    EXPECT_EQ(rflp.check_data(), 0);
    EXPECT_EQ(count_reports(log_lines(), "WARNING", "PopulRFLP::check_data()", E.message(139)), 1);
}

// d = 1 of L = 4: number 1, variance 4 * 1/4 * 3/4 = 0.75; proportion
// 0.25, variance 0.25 * 0.75 / 4 = 0.046875.
TEST_F(PopulRflpTest, PairDistances)
{
    add("1010", 1);
    add("1?00", 1);
    ASSERT_EQ(rflp.evaluate_polymorphism(run), 1);
    EXPECT_EQ(std::string(rflp.arbitraryHaplotype.content.text()), "1010");
    ASSERT_EQ(rflp.diff_no_weight("1010", "1?00"), 1);
    EXPECT_DOUBLE_EQ(rflp.pairDistance, 1.0);
    EXPECT_DOUBLE_EQ(rflp.pairDistanceVar, 0.75);
    ASSERT_EQ(rflp.p_diff("1010", "1?00"), 1);
    EXPECT_DOUBLE_EQ(rflp.pairDistance, 0.25);
    EXPECT_DOUBLE_EQ(rflp.pairDistanceVar, 0.046875);
    EXPECT_TRUE(PopGenetics::globalSubstPolymSites[2]);
    EXPECT_FALSE(PopGenetics::globalSubstPolymSites[0]);
}

// Proportions per sequence are multiplied by the usable sites; the
// standard deviations stand above the diagonal.
TEST_F(PopulRflpTest, MatrixPerPairAndPerSequence)
{
    add("1010", 1);
    add("1?00", 1);
    (void)rflp.evaluate_polymorphism(run);
    rflp.distanceMethod = 1;
    ASSERT_EQ(rflp.compute_distance_matrix(nullptr, &run, 0), 1);
    EXPECT_DOUBLE_EQ((*rflp.distMatrix)(1, 0), 0.25);
    EXPECT_NEAR((*rflp.distMatrix)(0, 1), std::sqrt(0.046875), 1e-12);
    ASSERT_EQ(rflp.compute_distance_matrix(nullptr, &run, 1), 1);
    EXPECT_DOUBLE_EQ((*rflp.distMatrix)(1, 0), 1.0);
    EXPECT_EQ(rflp.maxDifference, 1);
}

// The mismatch class of a pair of two copies of n absent sites and one
// copy with k present: one pair at 0 and two pairs at k, the number of
// differences, whether counted (code 0) or as the proportion k/n times the
// n sites (code 1), whose product of doubles falls just below k for each
// row (15/22 x 22 = 14.999999999999998).
TEST_F(PopulRflpTest, MismatchClassOfAProportionPerSequence)
{
    struct Case {
        int method;
        int present;
        int sites;
    };
    for (Case const& c : {Case{1, 15, 22}, Case{1, 13, 23}, Case{1, 1, 49}, Case{1, 30, 55}, Case{0, 15, 22}}) {
        SCOPED_TRACE("method " + std::to_string(c.method) + ", " + std::to_string(c.present) + " of " +
                     std::to_string(c.sites));
        PopulRFLP p;
        p.profile.MissingData = '?';
        std::string const a(static_cast<std::size_t>(c.sites), '0');
        std::string b = a;
        b.replace(0, static_cast<std::size_t>(c.present), static_cast<std::size_t>(c.present), '1');
        std::vector<std::unique_ptr<HaploDef>> defs;
        tavi_test::add_two_haplotypes(p, defs, a, b);
        (void)p.evaluate_polymorphism(run);
        ASSERT_EQ(p.numUsableLoci, c.sites);
        p.distanceMethod = c.method;
        ASSERT_EQ(p.compute_distance_matrix(nullptr, &run, 1), 1);
        tavi_test::expect_pair_in_class(p, run, c.present);
    }
}

TEST_F(PopulRflpTest, NoUsableSiteRefusesTheMatrix)
{
    add("1?", 1);
    add("??", 1);
    run.AllowedLevelOfMissingData = 0.0;
    (void)rflp.evaluate_polymorphism(run);
    EXPECT_EQ(rflp.numUsableLoci, 0);
    EXPECT_EQ(rflp.compute_distance_matrix(nullptr, &run, 0), 0);
    EXPECT_EQ(count_reports(log_lines(), "ERROR", "PopulRFLP::compute_distance_matrix(ofstream)", E.message(136)), 1);
}

// One entry: a 1 by 1 matrix of 0; one gene copy: diversity all 0.
TEST_F(PopulRflpTest, OneEntry)
{
    add("101", 1);
    (void)rflp.evaluate_polymorphism(run);
    ASSERT_EQ(rflp.compute_molecular_diversity(run), 1);
    EXPECT_EQ(rflp.distMatrix->row_count, 1);
    EXPECT_EQ(rflp.maxDifference, 0);
    EXPECT_EQ(rflp.meanPairDiff, 0.0);
    EXPECT_EQ(rflp.locusDiversitySD, 0.0);
}

// Haplotypes 1001 and 10-1: the scan (weight 1 when it first runs) finds
// one indel site, polymorphic. The molecular diversity block truncates a
// deletion weight of 0.5 to 0 and ignores the '-' site (distance 0); the
// distance block takes 0.5 as it is and counts it (distance 1). A negative
// weight is refused and counts no indel either.
TEST_F(PopulRflpTest, DeletionWeightOfTheBlocks)
{
    add("1001", 1);
    add("10-1", 1);
    run.DeletionWeight = 0.5;
    run.TaskNumber = 2;
    rflp.test_methods(run);
    EXPECT_EQ(rflp.numIndels, 1);
    EXPECT_EQ(rflp.numPolymLoci, 1);
    EXPECT_EQ((*rflp.distMatrix)(1, 0), 0.0);
    EXPECT_EQ(rflp.meanPairDiff, 0.0);

    run.TaskNumber = 2048;
    rflp.test_methods(run);
    EXPECT_EQ((*rflp.distMatrix)(1, 0), 1.0);

    run.DeletionWeight = -1;
    run.TaskNumber = 2;
    rflp.test_methods(run);
    EXPECT_EQ(rflp.deletionWeight, 0.0);
    EXPECT_EQ((*rflp.distMatrix)(1, 0), 0.0);
    bool refused = false;
    for (std::string const& line : log_lines())
        refused = refused || line.find("negative deletion weight") != std::string::npos;
    EXPECT_TRUE(refused);
}

}  // namespace
