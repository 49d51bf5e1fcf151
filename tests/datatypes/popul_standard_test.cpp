// The standard-data sample's data check and its distance matrix: sizes and
// numbers of haplotypes corrected or refused, and distances that count only
// usable loci at which neither allele is missing (counted by hand).
#include "datatypes/popul_standard.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/log_dir_fixture.h"
#include "model/allele_db.h"
#include "model/haplo_db.h"
#include "model/phenotype.h"
#include "model/report_lines.h"
#include "config/settings.h"

namespace {

using tavi_test::count_reports;

class PopulStandardTest : public tavi_test::LogDirTest {
protected:
    Haplo_DB list;
    TAlleleDB alleles{10};
    PopulStandard sample;
    ::settings run;

    void SetUp() override
    {
        LogDirTest::SetUp();
        saved_type_ = ProfileSettings::DataType;
        ProfileSettings::DataType = STANDARD;
        sample.profile.MissingData = '?';
    }
    void TearDown() override
    {
        ProfileSettings::DataType = saved_type_;
        LogDirTest::TearDown();
    }

    // Entries of one character per locus with their counts.
    void add(std::string const& id, std::string const& content, int count)
    {
        auto* def = new HaploDef;
        def->id = id.c_str();
        def->content = content.c_str();
        def->build_haplovect(&alleles, '\0', 0, 0.1);
        list.haplotypes.Add(def);
        sample.haplotypeEntries.Add(new PHaploDef{def, count});
    }

    int reports(char const* kind, int code)
    {
        return count_reports(log_lines(), kind, "PopulStandard::check_data()", E.message(code));
    }

private:
    TDataType saved_type_ = STANDARD;
};

TEST_F(PopulStandardTest, DataCheckCorrectsOrRefuses)
{
    struct Case {
        char const* what;
        double size;
        int haplotypes;
        int genotypic;
        int result;
        double sizeAfter;
        int haplotypesAfter;
        int warned110;
        int warned111;
    };
    Case const cases[] = {
        {"undeclared", 0, 0, 0, 1, 5, 2, 0, 0},
        {"agreeing", 5, 2, 0, 1, 5, 2, 0, 0},
        {"size off", 7, 2, 0, 0, 5, 2, 1, 0},
        {"haplotypes off", 5, 3, 0, 0, 5, 3, 0, 1},
        {"haplotypes off, known phase", 5, 3, 1, 1, 5, 2, 0, 0},
    };
    add("a", "AB", 3);
    add("b", "AC", 2);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        sample.sampleSize = c.size;
        sample.numDistinctHaplotypes = c.haplotypes;
        sample.profile.GenotypicData = c.genotypic;
        sample.profile.GameticPhase = 1;
        EXPECT_EQ(sample.check_data(), c.result);
        EXPECT_EQ(sample.sampleSize, c.sizeAfter);
        EXPECT_EQ(sample.numDistinctHaplotypes, c.haplotypesAfter);
        EXPECT_EQ(reports("WARNING", 110), c.warned110);
        EXPECT_EQ(reports("WARNING", 111), c.warned111);
    }
}

// Six gene copies; 0.2 of missing data is allowed. Locus 1 misses 1 copy
// (1/6, usable), locus 3 misses 2 (1/3, not usable). a-b differ at locus 2
// only (1); c is missing at locus 1, so a-c and b-c count locus 2 alone (0
// and 1); d-b differ at locus 2 (1), d's missing locus 3 never counts.
TEST_F(PopulStandardTest, DistancesCountUsableLociWithoutMissingAlleles)
{
    add("a", "AAA", 2);
    add("b", "ABA", 2);
    add("c", "?A?", 1);
    add("d", "AA?", 1);
    run.TaskNumber = 2048;
    run.AllowedLevelOfMissingData = 0.2;
    sample.test_methods(run);
    ASSERT_NE(sample.distMatrix, nullptr);
    RectMat const& m = *sample.distMatrix;
    EXPECT_EQ(m(1, 0), 1.0);
    EXPECT_EQ(m(2, 0), 0.0);
    EXPECT_EQ(m(2, 1), 1.0);
    EXPECT_EQ(m(3, 1), 1.0);
    EXPECT_EQ(m(0, 1), 0.0);   // nothing above the diagonal
    EXPECT_EQ(sample.numUsableLoci, 2);
    EXPECT_EQ(sample.maxDifference, 1);
}

// The sample above as six gene copies, all 15 pairs compared by brute force
// in Python (pairs of copies over the usable loci 1 and 2): pi = 8/15,
// V(pi) by Tajima (1993) gives s.d. 0.507718; per usable locus 4/15 with
// s.d. 0.293131.
TEST_F(PopulStandardTest, MolecularDiversityWeighsPairsByTheirCounts)
{
    add("a", "AAA", 2);
    add("b", "ABA", 2);
    add("c", "?A?", 1);
    add("d", "AA?", 1);
    run.TaskNumber = 2;
    run.AllowedLevelOfMissingData = 0.2;
    sample.test_methods(run);
    EXPECT_NEAR(sample.pairDiffMean, 8.0 / 15, 1e-12);
    EXPECT_NEAR(sample.pairDiffMeanSD, 0.507718207057594, 1e-12);
    EXPECT_NEAR(sample.avgGeneDiversity, 4.0 / 15, 1e-12);
    EXPECT_NEAR(sample.avgGeneDiversitySD, 0.293131243517176, 1e-12);
}

// One haplotype gives a 1 by 1 matrix and no differences; a declared size
// of 1 gives all four values 0.
TEST_F(PopulStandardTest, MolecularDiversityOfDegenerateSamples)
{
    add("a", "AB", 3);
    sample.sampleSize = 3;
    run.AllowedLevelOfMissingData = 0.2;
    (void)sample.evaluate_polymorphism(run);
    EXPECT_EQ(sample.compute_molecular_diversity(run), 1);
    ASSERT_NE(sample.distMatrix, nullptr);
    EXPECT_EQ(sample.distMatrix->row_count, 1);
    EXPECT_EQ(sample.pairDiffMean, 0.0);
    EXPECT_EQ(sample.pairDiffMeanSD, 0.0);

    add("b", "BB", 1);
    sample.sampleSize = 1;
    sample.distMatrix.reset();
    EXPECT_EQ(sample.compute_molecular_diversity(run), 1);
    EXPECT_EQ(sample.pairDiffMean, 0.0);
    EXPECT_EQ(sample.avgGeneDiversity, 0.0);

    PopulStandard empty;
    EXPECT_EQ(empty.compute_molecular_diversity(run), 0);
    EXPECT_EQ(count_reports(log_lines(), "ERROR", "PopulStandard::compute_molecular_diversity(settings& www)",
                            E.message(108)),
              1);
}

}  // namespace

// Tasks 16 and 32 on haplotypes with known phase: the sections of the
// linkage and Hardy-Weinberg tests, in the order of the sequence. The
// sample's pseudo-haplotype phenotypes (four individuals A-C/G-T) give the
// Hardy-Weinberg table; its entries give the linkage tables.
TEST_F(PopulStandardTest, LinkageAndHardyWeinbergBlocks)
{
    std::ostringstream out;
    run.result_file = &out;
    run.TaskNumber = 16 | 32;
    run.MakeHWExactTest = 1;
    run.MarkovChainStepsHW = 100;
    run.MarkovChainDememorisationStepsHW = 10;
    sample.profile.GenotypicData = 1;
    sample.profile.GameticPhase = 1;
    add("a", "AC", 4);
    add("b", "GT", 4);
    for (int i = 0; i < 4; ++i) {
        auto* p = new TPhenotype(my_string("i"), 1.0);
        TPopHaplotype h1;
        TPopHaplotype h2;
        for (int k = 0; k < 2; ++k) {
            h1.alleles.Add(list.haplotypes[0]->alleles[k]);
            h2.alleles.Add(list.haplotypes[1]->alleles[k]);
        }
        p->set_pseudo_hapl(h1, 0);
        p->set_pseudo_hapl(h2, 1);
        sample.phenotypes.phenotypes.Add(p);
    }
    sample.test_methods(run);
    std::string const text = out.str();
    std::size_t const ld = text.find("== Pairwise linkage disequilibrium : (");
    std::size_t const hw = text.find("== Hardy-Weinberg equilibrium : (");
    ASSERT_NE(ld, std::string::npos) << text;
    ASSERT_NE(hw, std::string::npos) << text;
    EXPECT_LT(ld, hw);
    EXPECT_NE(text.find("  1: Observed contingency table"), std::string::npos);
    // Four heterozygotes at each locus: observed heterozygosity 1.
    EXPECT_NE(text.find("    1       4       1.00000"), std::string::npos) << text;
}
