// The statistics object of a sample: its not-computed values, the gene
// diversity and theta members filled from the sample's entries (reference
// sample F-D1), the Stirling table limits of theta(k), the locus scans and
// the 0/1 matrix of a small microsatellite sample, and the work estimate.
#include "popstats/pop_genetics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/allele.h"
#include "popstats/work_estimate.h"
#include "config/settings.h"

namespace {

constexpr double flt_max = 3.4028234663852886e38;

// Keeps the class-wide data type of a test and restores it afterwards.
class DataTypeScope {
public:
    explicit DataTypeScope(TDataType type) : saved_(ProfileSettings::DataType) { ProfileSettings::DataType = type; }
    ~DataTypeScope() { ProfileSettings::DataType = saved_; }

private:
    TDataType saved_;
};

// A sample built from (identifier, content, count) rows whose alleles are
// the pieces of the content (one character per locus without separator,
// blank-separated otherwise); one allele object per locus and name.
class SampleFixture {
public:
    struct Row {
        char const* id;
        std::vector<char const*> alleles;
        int count;
    };

    explicit SampleFixture(std::vector<Row> const& rows)
    {
        for (auto const& row : rows) {
            auto def = std::make_unique<HaploDef>();
            def->id = row.id;
            std::string content;
            for (std::size_t l = 0; l < row.alleles.size(); ++l) {
                def->alleles.Add(allele(static_cast<int>(l), row.alleles[l]));
                content += (l ? " " : "") + std::string(row.alleles[l]);
            }
            def->content = content.c_str();
            sample.haplotypeEntries.Add(new PHaploDef{def.get(), row.count});
            sample.sampleSize += row.count;
            defs.push_back(std::move(def));
        }
        // Both haplotype counts as the data check leaves them.
        sample.numEntries = sample.numDistinctHaplotypes = static_cast<int>(rows.size());
        sample.profile.MissingData = '?';
    }

    PopGenetics sample;

private:
    TAllele* allele(int locus, char const* name)
    {
        for (auto const& a : alleles)
            if (a->locusIndex == locus && std::string(a->name.text()) == name) return a.get();
        alleles.push_back(std::make_unique<TAllele>(name, 1.0, locus));
        return alleles.back().get();
    }

    std::vector<std::unique_ptr<TAllele>> alleles;
    std::vector<std::unique_ptr<HaploDef>> defs;
};

// F-D1: h1 x 3 "ACGTACGTAC", h2 x 1 "ACGTGCGTAA": 4 gene copies, 2 sites
// differ (positions 5 and 10).
SampleFixture one_dna_sample()
{
    std::vector<char const*> const h1{"A", "C", "G", "T", "A", "C", "G", "T", "A", "C"};
    std::vector<char const*> const h2{"A", "C", "G", "T", "G", "C", "G", "T", "A", "A"};
    return SampleFixture({{"h1", h1, 3}, {"h2", h2, 1}});
}

TEST(PopGenetics, FreshObjectHoldsNotComputedValues)
{
    PopGenetics const p;
    EXPECT_EQ(p.thetaK, -1.0);
    EXPECT_EQ(p.tajimaPValue, -1.0);
    EXPECT_EQ(p.slatkinExactP, -1.0);
    EXPECT_EQ(p.fuFsPValue, -1.0);
    EXPECT_EQ(p.geneDiversity, -1.0);
    EXPECT_EQ(p.tajimaDValue, 0.0);
    EXPECT_EQ(p.fuFsValue, 0.0);
    EXPECT_EQ(p.numPolymLoci, 0);
    EXPECT_EQ(p.sumSqFreqs, 0.0);
    EXPECT_EQ(p.geneDiversitySD, 0.0);
    EXPECT_EQ(p.slatkinTestOn, 1);
    EXPECT_EQ(p.chakrabortyPkOrMore, -1.0);
    EXPECT_EQ(p.distMatrix, nullptr);
    EXPECT_EQ(p.missingShare, nullptr);
    EXPECT_EQ(p.arbitraryHaplotype.matrixRow, -1);
    EXPECT_EQ(p.arbitraryHaplotype.alleles.count(), 0);
    // The copy of a read sample starts with the same values.
    Population read;
    read.name = "pop";
    PopGenetics const copy(read);
    EXPECT_EQ(copy.thetaS, -1.0);
    EXPECT_STREQ(copy.name.text(), "pop");
}

TEST(PopGenetics, NumLoci)
{
    PopGenetics empty;
    EXPECT_EQ(empty.num_loci(), 0);
    EXPECT_EQ(empty.numLoci, 0);
    SampleFixture f = one_dna_sample();
    EXPECT_EQ(f.sample.num_loci(), 10);
    EXPECT_EQ(f.sample.numLoci, 10);
}

// Reference values of F-D1, checked with
// python3 tests/popstats/reference_values.py; H = 0.5 by hand in
// gene_diversity_test.cpp.
TEST(PopGenetics, DiversityAndThetaOfOneDnaSample)
{
    SampleFixture f = one_dna_sample();
    PopGenetics& p = f.sample;
    p.calc_sample_homozygosity();
    EXPECT_DOUBLE_EQ(p.geneDiversity, 0.5);
    EXPECT_DOUBLE_EQ(p.homozygosity, 0.5);
    EXPECT_DOUBLE_EQ(p.sumSqFreqs, 0.625);
    p.calc_sample_sd_heterozygosity();
    EXPECT_NEAR(p.geneDiversitySD, 0.265165, 1e-6);
    p.calc_theta_Hom();
    EXPECT_NEAR(p.thetaHom, 0.746568, 1e-6);
    EXPECT_NEAR(p.thetaHomSD, 0.800710, 1e-6);
    p.theta_S(4, 2);
    EXPECT_NEAR(p.thetaS, 1.090909, 1e-6);
    EXPECT_NEAR(p.thetaSSD, 0.875530, 1e-6);
    p.theta_pi(1.0);
    EXPECT_NEAR(p.thetaPi, 1.0, 1e-6);
    EXPECT_NEAR(p.thetaPiSD, 0.990697, 1e-6);
    p.theta_k(4, 2, 0.05);
    EXPECT_NEAR(p.thetaK, 0.879385, 1e-5);
    EXPECT_NEAR(p.thetaKLow, 0.182203, 1e-5);
    EXPECT_NEAR(p.thetaKHigh, 4.268102, 1e-5);
    EXPECT_NEAR(p.expectedK, 2.0, 1e-6);
    EXPECT_DOUBLE_EQ(p.calc_F(), 0.625);
    // The same sample as a class list (counts 3 and 1) gives the same F,
    // homozygosity and theta(Hom).
    PopGenetics::ClassList classes(10, 10);
    classes.Add(new AHaplFreq{1, 1, 0, 0});
    classes.Add(new AHaplFreq{3, 9, 0, 0});
    EXPECT_DOUBLE_EQ(classes[0]->value, 3.0);   // kept in decreasing order
    EXPECT_DOUBLE_EQ(p.calc_F(classes), 0.625);
    EXPECT_DOUBLE_EQ(p.calc_sample_homozygosity(classes), 0.5);
    EXPECT_NEAR(p.calc_theta_Hom(classes), 0.746568, 1e-6);
    EXPECT_DOUBLE_EQ(p.ewObsF, 0.625);
}

// Four entries were listed; after identical haplotypes are merged (or an
// entry missing at every site is dropped) the sample holds k = 3
// haplotypes in n = 4 copies, counts 2, 1, 1. The estimators take k = 3,
// never the 4 listed, which would be the k = n case (H = 1, theta(Hom)
// unbounded). By hand H = 4/3 (1 - 6/16) = 5/6; theta(Hom) solves
// theta (1 + 2 (1 + theta) / ((2 + theta)(3 + theta))) = 1/f - 1 = 5 with
// f = 1/6: 4.042026 (bisection in Python).
TEST(PopGenetics, EstimatorsTakeTheHaplotypesAsAnalysed)
{
    SampleFixture f({{"H1", {"A", "C", "G", "T", "A", "C"}, 2},
                     {"H3", {"A", "C", "G", "T", "A", "T"}, 1},
                     {"H4", {"G", "C", "T", "T", "A", "T"}, 1}});
    PopGenetics& p = f.sample;
    p.numEntries = 4;
    p.calc_sample_homozygosity();
    EXPECT_NEAR(p.geneDiversity, 5.0 / 6.0, 1e-12);
    p.calc_theta_Hom();
    EXPECT_NEAR(p.thetaHom, 4.042026, 1e-6);
    EXPECT_EQ(p.numEntries, 4);
}

TEST(PopGenetics, DegenerateSamplesThroughTheClass)
{
    // One gene copy: k = n = 1, every copy distinct.
    SampleFixture single({{"h", {"A"}, 1}});
    PopGenetics& p = single.sample;
    p.calc_sample_homozygosity();
    EXPECT_EQ(p.geneDiversity, 1.0);
    EXPECT_EQ(p.homozygosity, 0.0);
    p.calc_theta_Hom();
    EXPECT_EQ(p.thetaHom, flt_max);
    EXPECT_EQ(p.thetaHomSD, -1.0);   // left as it was
    p.theta_S(1, 0);
    p.theta_pi(0.0);
    // No pair of gene copies: theta(S) and theta(pi) stay not computed.
    EXPECT_EQ(p.thetaS, -1.0);
    EXPECT_EQ(p.thetaPi, -1.0);
    EXPECT_EQ(p.thetaSSD, -1.0);
    EXPECT_EQ(p.thetaPiSD, -1.0);
    p.calc_sample_sd_heterozygosity();
    EXPECT_EQ(p.geneDiversitySD, 0.0);
    // Monomorphic: 6 copies of one haplotype.
    SampleFixture mono({{"h", {"A"}, 6}});
    mono.sample.calc_theta_Hom();
    EXPECT_EQ(mono.sample.geneDiversity, 0.0);
    EXPECT_EQ(mono.sample.thetaHom, 0.0);
    EXPECT_EQ(mono.sample.thetaHomSD, 0.0);
    mono.sample.theta_k(6, 1, 0.05);
    EXPECT_EQ(mono.sample.thetaK, 0.0);
    EXPECT_EQ(mono.sample.thetaKLow, 0.0);
    EXPECT_EQ(mono.sample.thetaKHigh, 0.0);
    // Empty sample: no entry, n = k = 0.
    PopGenetics empty;
    empty.calc_sample_homozygosity();
    EXPECT_EQ(empty.geneDiversity, 1.0);
    EXPECT_EQ(empty.calc_F(), 0.0);
}

TEST(PopGenetics, StirlingTableLimitsOfThetaK)
{
    PopGenetics p;
    // n = 5000: the rebuild to 5010 rows is refused; the point estimate
    // stands and the limits say "unbounded".
    p.theta_k(5000, 3, 0.05);
    EXPECT_GT(p.thetaK, 0.0);
    EXPECT_EQ(p.thetaKLow, 0.0);
    EXPECT_EQ(p.thetaKHigh, 100000000.0);
    EXPECT_EQ(PopGenetics::_B_num_exist, 0);
    EXPECT_EQ(PopGenetics::BMat.row_count, 0);
    // The next request builds the 200 x 80 table again.
    EXPECT_EQ(PopGenetics::get_B_num_mat(), 1);
    EXPECT_EQ(PopGenetics::BMat.row_count, 200);
    EXPECT_EQ(PopGenetics::BMat.col_count, 80);
    // n = 4995 with that table: the rebuild to 5005 rows is refused too.
    p.theta_k(4995, 3, 0.05);
    EXPECT_EQ(p.thetaKHigh, 100000000.0);
    EXPECT_EQ(PopGenetics::_B_num_exist, 0);
    // k = 1000 alleles: beyond the columns.
    p.theta_k(1500, 1000, 0.05);
    EXPECT_EQ(p.thetaKLow, 0.0);
    EXPECT_EQ(p.thetaKHigh, 100000000.0);
    // 900 alleles among 2000 copies: the table's cells overflow there.
    p.theta_k(2000, 900, 0.05);
    EXPECT_GT(p.thetaK, 0.0);
    EXPECT_EQ(p.thetaKLow, 0.0);
    EXPECT_EQ(p.thetaKHigh, 100000000.0);
    // A sample the table can hold grows it and gets finite limits.
    p.theta_k(300, 12, 0.05);
    EXPECT_GE(PopGenetics::BMat.row_count, 301);
    EXPECT_LT(p.thetaKLow, p.thetaK);
    EXPECT_GT(p.thetaKHigh, p.thetaK);
    p.clean_bnum();
    EXPECT_EQ(PopGenetics::BMat.row_count, 5);
    EXPECT_EQ(PopGenetics::BMat.col_count, 5);
}

TEST(PopGenetics, ProbabilitiesOfTheClass)
{
    PopGenetics p;
    ASSERT_EQ(PopGenetics::ensure_B_num_mat(4, 3), 1);
    // |s(4, 2)| = 11: P(K = 2 | theta = 1) = 11 / 4! = 0.458333...
    EXPECT_NEAR(p.proba_exactly_k(2, 4, 1.0), 11.0 / 24.0, 1e-9);
    // P(K < 2) = P(K = 1) = 3! / 4! = 0.25.
    EXPECT_NEAR(p.proba_less_than_k(2, 4, 1.0), 0.25, 1e-9);
    EXPECT_EQ(p.k_est(0.0, 4), 1.0);
    EXPECT_DOUBLE_EQ(p.k_est(1.0, 4), 1.0 + 0.5 + 1.0 / 3.0 + 0.25);
    EXPECT_DOUBLE_EQ(p.expectedK, 1.0 + 0.5 + 1.0 / 3.0 + 0.25);
}

// Three microsatellite haplotypes over two loci: m1 "12 7", m2 "14 7" and
// m3 "? 8"; counts 2, 1, 1 (n = 4). Locus 0 has 1 of 4 copies missing.
SampleFixture microsat_sample()
{
    return SampleFixture({{"m1", {"12", "7"}, 2}, {"m2", {"14", "7"}, 1}, {"m3", {"?", "8"}, 1}});
}

TEST(PopGenetics, HaplotypeScan)
{
    SampleFixture f = microsat_sample();
    PopGenetics& p = f.sample;
    p.allowedMissingLevel = 0.25;
    ASSERT_EQ(p.compare_haplotypes(), 1);
    EXPECT_EQ(p.missingShare[0], 0.25);
    EXPECT_EQ(p.missingShare[1], 0.0);
    EXPECT_EQ(p.usableLocus[0], 1);
    EXPECT_EQ(p.usableLocus[1], 1);
    EXPECT_EQ(p.locusPolymorphic, (std::vector<int>{1, 1}));
    EXPECT_EQ(p.numUsableLoci, 2);
    EXPECT_EQ(p.numPolymLoci, 2);
    // Below the share of missing data: the locus is unusable, still flagged.
    p.allowedMissingLevel = 0.2;
    ASSERT_EQ(p.compare_haplotypes(), 1);
    EXPECT_EQ(p.usableLocus[0], 0);
    EXPECT_EQ(p.numUsableLoci, 1);
    EXPECT_EQ(p.numPolymLoci, 1);
    PopGenetics empty;
    EXPECT_EQ(empty.compare_haplotypes(), 0);
    EXPECT_EQ(empty.missingShare, nullptr);
}

class TempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() /
              ("tavi_popstats_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    static std::string read(std::filesystem::path const& file)
    {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path dir;
};

using ConventionalMatrix = TempDir;

// m1 and m2 differ at locus 0; m3 differs from both at locus 1 only when
// it is usable; its locus 0 is missing and never counts.
TEST_F(ConventionalMatrix, MicrosatelliteDistances)
{
    DataTypeScope const type(MICROSAT);
    SampleFixture f = microsat_sample();
    PopGenetics& p = f.sample;
    settings s;
    p.allowedMissingLevel = 0.25;
    ASSERT_EQ(p.compare_haplotypes(), 1);
    std::ofstream out(dir / "matrix.txt");
    ASSERT_EQ(p.compute_dist_mat_for_conventional_FST(out, &s), 1);
    out.close();
    RectMat const& m = *p.distMatrix;
    EXPECT_EQ(m(1, 0), 1.0);
    EXPECT_EQ(m(2, 0), 1.0);
    EXPECT_EQ(m(2, 1), 1.0);
    // Cells in 8 characters with 4 decimals, a blank cell of 8 on the
    // diagonal, never-set cells above it as 0.0000.
    EXPECT_EQ(read(dir / "matrix.txt"), "          0.0000  0.0000\n"
                                        "  1.0000          0.0000\n"
                                        "  1.0000  1.0000        \n");
    // Without the usable second locus only m1-m2 differ.
    p.usableLocus[1] = 0;
    std::ofstream closed;   // attached to no file: nothing written
    ASSERT_EQ(p.compute_dist_mat_for_conventional_FST(closed, &s), 1);
    EXPECT_EQ((*p.distMatrix)(1, 0), 1.0);
    EXPECT_EQ((*p.distMatrix)(2, 0), 0.0);
    EXPECT_EQ((*p.distMatrix)(2, 1), 0.0);
}

TEST_F(ConventionalMatrix, DegenerateSamples)
{
    settings s;
    std::ofstream none;
    {
        DataTypeScope const type(DNA);
        SampleFixture single({{"h", {"A", "C"}, 3}});
        ASSERT_EQ(single.sample.compute_dist_mat_for_conventional_FST(none, &s), 1);
        EXPECT_EQ(single.sample.distMatrix->row_count, 1);
        EXPECT_EQ((*single.sample.distMatrix)(0, 0), 0.0);
        SampleFixture two({{"a", {"A"}, 1}, {"b", {"A"}, 1}});
        ASSERT_EQ(two.sample.compute_dist_mat_for_conventional_FST(none, &s), 1);
        EXPECT_EQ((*two.sample.distMatrix)(1, 0), 1.0);   // DNA: entries always differ
        PopGenetics empty;
        EXPECT_EQ(empty.compute_dist_mat_for_conventional_FST(none, &s), 0);
        // A stop request ends the matrix at once.
        s.stop_flag = 1;
        EXPECT_EQ(two.sample.compute_dist_mat_for_conventional_FST(none, &s), 0);
        s.stop_flag = 0;
    }
    DataTypeScope const type(FREQUENCY);
    SampleFixture freq({{"a", {}, 3}, {"b", {}, 5}, {"c", {}, 2}});
    ASSERT_EQ(freq.sample.compute_dist_mat_for_conventional_FST(none, &s), 1);
    EXPECT_EQ(freq.sample.distMatrix->row_count, 2);
    EXPECT_EQ((*freq.sample.distMatrix)(0, 0), 0.0);
    EXPECT_EQ((*freq.sample.distMatrix)(5, 3), 1.0);   // unit matrix: any pair differs
}

TEST(PopGenetics, WorkEstimate)
{
    settings s;
    s.NumBootExpDem = 30;
    s.MismatchDemogExp = true;
    s.MismatchSpatialExp = true;
    auto const work = [&](Population& p) {
        settings::global_work_to_do = 0;
        p.evaluate_work(&s);
        return settings::global_work_to_do;
    };
    SampleFixture f = one_dna_sample();
    {
        DataTypeScope const type(DNA);
        s.TaskNumber = 4;
        EXPECT_EQ(work(f.sample), 60.0);
        f.sample.profile.GenotypicData = 1;
        f.sample.profile.GameticPhase = 0;
        EXPECT_EQ(work(f.sample), 0.0);   // unphased: no expansion fits
        f.sample.profile.GenotypicData = 0;
    }
    {
        DataTypeScope const type(MICROSAT);
        EXPECT_EQ(work(f.sample), 0.0);
    }
    s.TaskNumber = 64;
    s.NumSimulFuTest = 1000;
    EXPECT_EQ(work(f.sample), 20.0);
    // Hardy-Weinberg test of type 1: 10^6 steps / 1000, whatever the loci.
    s.TaskNumber = 32;
    s.MakeHWExactTest = 1;
    s.TypeOfTestHW = 1;
    s.MarkovChainStepsHW = 1000000;
    EXPECT_EQ(work(f.sample), 1000.0);
    SampleFixture one_locus({{"h", {"A"}, 2}});
    EXPECT_EQ(work(one_locus.sample), 1000.0);
    // Type 0 counts every locus: 10 loci x 10^6 / 1000.
    s.TypeOfTestHW = 0;
    EXPECT_EQ(work(f.sample), 10000.0);
    // Plain EM of an unphased sample: 100 x 50 initial conditions.
    s.TaskNumber = 8;
    s.EMEstimHaplFreqs = 1;
    s.EMUseZipper = 0;
    s.InitialConditionsEM = 50;
    s.NumBootstrapReplicatesEM = 0;
    s.RecessiveAllelesEM = 1;
    f.sample.profile.GenotypicData = 1;
    f.sample.profile.GameticPhase = 0;
    EXPECT_EQ(work(f.sample), 5000.0);
    EXPECT_EQ(f.sample.recessiveEM, 1);
    // Zipper EM over 10 loci with a window of 0 loci counts windows of 1
    // locus: 10 windows x 100 x 50 initial conditions (no division by 0).
    s.EMUseZipper = 1;
    s.EMWinSize = 0;
    EXPECT_EQ(popstats::work_estimate(s, 10, true, DNA), 50000.0L);
    s.EMWinSize = 3;   // 10 / 3 = 3 windows
    EXPECT_EQ(popstats::work_estimate(s, 10, true, DNA), 15000.0L);
}

}  // namespace
