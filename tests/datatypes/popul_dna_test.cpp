// The DNA sample object: data check, reference haplotype, scan, distance
// matrix, molecular diversity and the molecular-diversity and
// distance-matrix blocks of its sequence of analyses, on the worked samples
// F-D1 and F-D3 and on the failure paths (refused pairs, unequal lengths,
// recessive data).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iomanip>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "datatypes/popul_dna.h"
#include "foundation/fixed_format.h"
#include "datatypes/two_haplotype_sample.h"
#include "foundation/log_dir_fixture.h"
#include "model/report_lines.h"
#include "report/batch_streams.h"
#include "config/settings.h"

namespace {

using tavi_test::count_reports;

class PopulDnaTest : public tavi_test::LogDirTest {
protected:
    std::vector<std::unique_ptr<HaploDef>> definitions;
    PopulDNA dna;
    ::settings run;
    char savedSeparator = '\0';

    void SetUp() override
    {
        LogDirTest::SetUp();
        savedSeparator = ProfileSettings::LocusSeparator;
        ProfileSettings::LocusSeparator = '\0';
        dna.name = "pop1";
        dna.profile.MissingData = '?';
        run.tree_data_path = (dir / "tree.js").c_str();
        run.ComputeTheta = 0;
    }

    void TearDown() override
    {
        close_all_global_streams();
        ProfileSettings::LocusSeparator = savedSeparator;
        LogDirTest::TearDown();
    }

    // Adds an entry of count copies of the sequence to the sample.
    void add(char const* sequence, int count)
    {
        definitions.push_back(std::make_unique<HaploDef>());
        definitions.back()->id = ("h" + std::to_string(definitions.size())).c_str();
        definitions.back()->content = sequence;
        dna.haplotypeEntries.Add(new PHaploDef{definitions.back().get(), count});
        dna.sampleSize += count;
    }

    void sample_fd3()
    {
        add("ACGTACGTACCCACGTACGC", 2);
        add("ACGTGCGTACATACGTCCCT", 1);
        add("GCGTACTTACCCTCGTACGA", 1);
    }

    void sample_fd1()
    {
        add("ACGTACGTAC", 3);
        add("ACGTGCGTAA", 1);
    }

    // Scans the sample and computes its matrix with method and gamma.
    int matrix(int method, double gamma, int perSequence = 0)
    {
        if (!dna.distMatrix && dna.numUsableLoci == 0) (void)dna.evaluate_polymorphism(run);
        dna.distanceMethod = method;
        dna.gammaA = gamma;
        return dna.compute_distance_matrix(nullptr, &run, perSequence);
    }

    int reports(std::string const& kind, std::string const& origin, int code)
    {
        return count_reports(log_lines(), kind, origin, E.message(code));
    }

    // Runs the sequence with the result document in a file of the test
    // directory and returns what it wrote.
    std::string run_sequence(std::int64_t tasks)
    {
        std::fstream doc((dir / "result.xml").c_str(), std::ios::out | std::ios::trunc);
        run.result_file = &doc;
        run.TaskNumber = tasks;
        dna.test_methods(run);
        run.result_file = nullptr;
        doc.close();
        return read("result.xml");
    }

    std::string read(char const* file)
    {
        std::ifstream in(dir / file);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Opens the molecular-diversity summary file in the test directory.
    void open_mol_div()
    {
        _MOLECULAR_DIVERSITY_ = 1;
        ofs_mol_div = std::make_unique<std::ofstream>(dir / "mold_div.sum");
    }
};

bool contains(std::string const& text, std::string const& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST_F(PopulDnaTest, InitialState)
{
    ASSERT_EQ(dna.ambiguityCodes.count(), 11);
    EXPECT_EQ(dna.ambiguityCodes.capacity(), 11);
    EXPECT_EQ(std::string(dna.ambiguityCodes.items(), 11), "RYMKSWHBVDN");
    EXPECT_EQ(dna.transitionWeight, 1.0);
    EXPECT_EQ(dna.transversionWeight, 1.0);
    EXPECT_EQ(dna.deletionWeight, 1.0);
    EXPECT_EQ(dna.distanceMethod, 0);
    EXPECT_EQ(dna.thetaK, -1.0);
    EXPECT_TRUE(dna.siteTransition.empty());
    // The copy of a read sample keeps its data.
    sample_fd1();
    PopulDNA copy(static_cast<Population const&>(dna));
    EXPECT_EQ(copy.haplotypeEntries.count(), 2);
    EXPECT_EQ(copy.sampleSize, 4.0);
    EXPECT_EQ(copy.ambiguityCodes.count(), 11);
}

TEST_F(PopulDnaTest, IsAmbiguous)
{
    EXPECT_TRUE(PopulDNA::isAmbiguous("N"));
    EXPECT_TRUE(PopulDNA::isAmbiguous("D"));
    EXPECT_FALSE(PopulDNA::isAmbiguous("n"));
    EXPECT_FALSE(PopulDNA::isAmbiguous("NN"));
    EXPECT_FALSE(PopulDNA::isAmbiguous("A"));
    EXPECT_FALSE(PopulDNA::isAmbiguous(""));
}

TEST_F(PopulDnaTest, CheckData)
{
    EXPECT_EQ(dna.check_data(), 1);   // no entry
    sample_fd1();
    EXPECT_EQ(dna.check_data(), 1);
    EXPECT_EQ(dna.numDistinctHaplotypes, 2);
    // A declared size that the counts do not match is corrected.
    dna.sampleSize = 10;
    EXPECT_EQ(dna.check_data(), 0);
    EXPECT_EQ(dna.sampleSize, 4.0);
    EXPECT_EQ(reports("WARNING", "PopulDNA::check_data()", 110), 1);
    // A count of haplotypes that differs from the entries is reported.
    dna.numDistinctHaplotypes = 5;
    EXPECT_EQ(dna.check_data(), 0);
    EXPECT_EQ(reports("WARNING", "PopulDNA::check_data()", 111), 1);
    EXPECT_EQ(dna.numDistinctHaplotypes, 5);
}

TEST_F(PopulDnaTest, CheckDataFindsUnequalLengths)
{
    add("ACGTACGTAC", 1);
    add("ACGTACGTACG", 1);
    EXPECT_EQ(dna.check_data(), 0);
    EXPECT_EQ(reports("WARNING", "PopulDNA::check_data()", 161), 1);
}

TEST_F(PopulDnaTest, ReferenceHaplotypeIsBuiltOnce)
{
    EXPECT_EQ(dna.build_arbitrary_haplotype(), 0);
    add("A?GT", 1);
    add("ACRT", 1);
    EXPECT_EQ(dna.build_arbitrary_haplotype(), 1);
    EXPECT_STREQ(dna.arbitraryHaplotype.content.text(), "ACGT");
    EXPECT_STREQ(dna.arbitraryHaplotype.id.text(), "Arbitrary reference haplotype");
    definitions[0]->content = "TTTT";
    EXPECT_EQ(dna.build_arbitrary_haplotype(), 1);
    EXPECT_STREQ(dna.arbitraryHaplotype.content.text(), "ACGT");
}

TEST_F(PopulDnaTest, PolymorphismScanOfFD3)
{
    sample_fd3();
    run.AllowedLevelOfMissingData = 0.05;
    PopGenetics::globalSubstPolymSites.Reallocate(1);
    EXPECT_EQ(dna.evaluate_polymorphism(run), 1);
    EXPECT_EQ(dna.allowedMissingLevel, 0.05);
    EXPECT_EQ(dna.numTransitions, 4);
    EXPECT_EQ(dna.numTransversions, 6);
    EXPECT_EQ(dna.numSubstitutions, 10);
    EXPECT_EQ(dna.numSubstitutionSites, 9);
    EXPECT_EQ(dna.numPolymLoci, 9);
    EXPECT_EQ(dna.numNucleotideSites, 20);
    EXPECT_EQ(dna.numUsableLoci, 20);
    ASSERT_EQ(dna.locusPolymorphic.size(), 20u);
    EXPECT_EQ(dna.locusPolymorphic[19], 1);
    // The project-wide marks cover the 20 sites and hold the 9 substitution
    // sites.
    ASSERT_EQ(PopGenetics::globalSubstPolymSites.count(), 20);
    int marks = 0;
    for (long j = 0; j < 20; ++j) marks += PopGenetics::globalSubstPolymSites[j] ? 1 : 0;
    EXPECT_EQ(marks, 9);
}

// Cells (h2, h1) of F-D3 (reference values given to 4 decimals).
TEST_F(PopulDnaTest, DistanceMatrixOfFD3)
{
    sample_fd3();
    ASSERT_EQ(matrix(1, 0.0), 1);
    RectMat const& m = *dna.distMatrix;
    ASSERT_EQ(m.row_count, 3);
    EXPECT_NEAR(m(1, 0), 0.3831, 5e-5);
    EXPECT_NEAR(m(0, 1), 0.1708, 5e-5);
    EXPECT_EQ(m(1, 1), 0.0);
    EXPECT_EQ(dna.numDistinctHaplotypes, 3);
    struct Case {
        int method;
        double gamma, below, above;
    };
    for (Case const& c : {Case{2, 0.0, 0.3881, 0.1767}, Case{5, 0.0, 0.3895, 0.1783},
                          Case{4, 0.0, 0.4078, 0.1960}, Case{6, 0.0, 0.3947, 0.1851},
                          Case{2, 0.5, 0.7065, 0.5449}, Case{6, 0.5, 0.7608, 0.6651}}) {
        ASSERT_EQ(matrix(c.method, c.gamma), 1) << c.method;
        EXPECT_NEAR((*dna.distMatrix)(1, 0), c.below, 5e-5) << c.method << " a=" << c.gamma;
        EXPECT_NEAR((*dna.distMatrix)(0, 1), c.above, 5e-5) << c.method << " a=" << c.gamma;
    }
    // Number of differences: 6, 4 and 9 between the three haplotypes.
    ASSERT_EQ(matrix(0, 0.0), 1);
    EXPECT_EQ((*dna.distMatrix)(1, 0), 6.0);
    EXPECT_EQ((*dna.distMatrix)(2, 0), 4.0);
    EXPECT_EQ((*dna.distMatrix)(2, 1), 9.0);
    EXPECT_EQ(dna.maxDifference, 9);
    // Per sequence, a correcting method scales by the 20 usable sites.
    ASSERT_EQ(matrix(1, 0.0, 1), 1);
    EXPECT_NEAR((*dna.distMatrix)(1, 0), 20 * 0.38311922, 1e-6);
    // The largest is h2-h3, 9 differences: 20 x -0.75 ln(1 - 4/3 x 0.45) = 13.74.
    EXPECT_EQ(dna.maxDifference, 13);
}

TEST_F(PopulDnaTest, MatrixOfOneHaplotypeAndOfNone)
{
    EXPECT_EQ(dna.compute_distance_matrix(nullptr, &run, 0), 0);
    EXPECT_EQ(reports("ERROR", "PopulDNA::compute_distance_matrix()", 108), 1);
    add("ACGT", 3);
    ASSERT_EQ(matrix(1, 0.0), 1);
    EXPECT_EQ(dna.distMatrix->row_count, 1);
    EXPECT_EQ((*dna.distMatrix)(0, 0), 0.0);
    EXPECT_EQ(dna.maxDifference, 0);
}

TEST_F(PopulDnaTest, RefusedPairEndsTheMatrix)
{
    // 3 of 4 sites differ: p = 0.75 is beyond the Jukes-Cantor correction.
    add("AAAA", 1);
    add("ACGT", 1);
    EXPECT_EQ(matrix(1, 0.0), 0);
    EXPECT_EQ(reports("WARNING", "PopulDNA::jk_dist()", 162), 1);
    EXPECT_EQ(reports("ERROR", "PopulDNA::compute_distance_matrix(ofstream)", 136), 1);
    EXPECT_EQ(dna.pairDistance, -0.75);
    // The matrix is not cleared beforehand: the refused pair's cells and
    // the diagonal are written as 0.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) EXPECT_EQ((*dna.distMatrix)(i, j), 0.0);
}

// The stop flag is read after each block of 64 rows: the pairs of the rows
// past the block are not computed and their cells (in both triangles) read
// 0, while those of the block hold their differences.
TEST_F(PopulDnaTest, StopFlagEndsTheMatrix)
{
    std::vector<std::string> texts;
    for (int i = 0; i < 70; ++i) {
        std::string t(70, 'A');
        t[static_cast<std::size_t>(i)] = 'C';   // any two differ at 2 sites
        texts.push_back(t);
    }
    for (std::string const& t : texts) add(t.c_str(), 1);
    run.stop_flag = 1;
    EXPECT_EQ(matrix(0, 0.0), 0);
    RectMat const& m = *dna.distMatrix;
    EXPECT_EQ(m(63, 0), 2.0);
    EXPECT_EQ(m(63, 63), 0.0);
    for (int i = 0; i < 70; ++i)
        for (int j = 64; j < 70; ++j) {
            EXPECT_EQ(m(i, j), 0.0) << i << "," << j;
            EXPECT_EQ(m(j, i), 0.0) << j << "," << i;
        }
}

TEST_F(PopulDnaTest, MolecularDiversity)
{
    sample_fd3();
    ASSERT_EQ(matrix(0, 0.0), 1);
    ASSERT_EQ(dna.compute_molecular_diversity(run), 1);
    // (2 x 6 + 2 x 4 + 9) / 6 pairs = 29 / 6 (pairs counted by hand).
    EXPECT_DOUBLE_EQ(dna.meanPairDiff, 29.0 / 6.0);
    EXPECT_DOUBLE_EQ(dna.nucleotideDiversity, 29.0 / 6.0 / 20.0);
    // With Jukes-Cantor the cells are per site: the mean is of the distances
    // times the 20 sites.
    ASSERT_EQ(matrix(1, 0.0), 1);
    ASSERT_EQ(dna.compute_molecular_diversity(run), 1);
    RectMat const& m = *dna.distMatrix;
    EXPECT_NEAR(dna.meanPairDiff, 20.0 * (2 * m(1, 0) + 2 * m(2, 0) + m(2, 1)) / 6.0, 1e-12);
}

TEST_F(PopulDnaTest, MolecularDiversityComputesAMissingMatrix)
{
    sample_fd1();
    (void)dna.evaluate_polymorphism(run);
    run.TransitionWeight = 1;
    ASSERT_EQ(dna.compute_molecular_diversity(run), 1);
    ASSERT_TRUE(dna.distMatrix);
    EXPECT_DOUBLE_EQ(dna.meanPairDiff, 1.0);
    PopulDNA empty;
    empty.distMatrix = std::make_unique<RectMat>(1, 1);
    EXPECT_EQ(empty.compute_molecular_diversity(run), 0);
    EXPECT_EQ(reports("ERROR", "PopulDNA::compute_molecular_diversity()", 108), 1);
}

TEST_F(PopulDnaTest, SampleOfOneGeneCopy)
{
    add("ACGT", 1);
    ASSERT_EQ(matrix(0, 0.0), 1);
    ASSERT_EQ(dna.compute_molecular_diversity(run), 1);
    EXPECT_EQ(dna.meanPairDiff, 0.0);
    EXPECT_EQ(dna.meanPairDiffSD, 0.0);
    EXPECT_EQ(dna.nucleotideDiversity, 0.0);
    EXPECT_EQ(dna.nucleotideDiversitySD, 0.0);
}

TEST_F(PopulDnaTest, NucleotideComposition)
{
    EXPECT_EQ(dna.comp_nucl_freq(), 0);
    EXPECT_EQ(reports("ERROR", "PopulDNA::comp_nucl_freq()", 108), 1);
    sample_fd3();
    ASSERT_EQ(dna.comp_nucl_freq(), 1);
    EXPECT_DOUBLE_EQ(dna.nuclFreq[0], 0.375);
    EXPECT_DOUBLE_EQ(dna.nuclFreq[1], 0.20);
    EXPECT_DOUBLE_EQ(dna.nuclFreq[2], 0.225);
    EXPECT_DOUBLE_EQ(dna.nuclFreq[3], 0.20);
    EXPECT_DOUBLE_EQ(dna.gcContent, 0.575);
}

// Block 2 on F-D1; the expected values are worked out by hand in
// molecular_diversity_test.cpp.
TEST_F(PopulDnaTest, MolecularDiversitySectionOfFD1)
{
    sample_fd1();
    open_mol_div();
    std::string const out = run_sequence(2);
    EXPECT_TRUE(contains(out, "== Sample : \tpop1\n"));
    EXPECT_TRUE(contains(out, "== Molecular diversity indices : (pop1)\n"));
    EXPECT_TRUE(contains(out, "\nNumber of observed sites with substitutions  : 2\n"));
    EXPECT_TRUE(contains(out, "\nMean number of pairwise differences          :     1.000000 +/-     0.829646\n"));
    EXPECT_TRUE(
        contains(out, "\nNucleotide diversity (average over loci)     :     0.100000 +/-     0.099070\n\n"));
    EXPECT_TRUE(contains(out, "\nDistance method                              : Pairwise difference "
                              "(no Gamma correction)\n"));
    // C: 3 copies x 3 + 2 = 11 of 40 bases (counted by hand).
    EXPECT_TRUE(contains(out, "\n   C : 27.50%"));
    EXPECT_TRUE(contains(out, "\n   Total :100.00%\n"));
    ofs_mol_div->flush();
    std::string const line = read("mold_div.sum");
    EXPECT_TRUE(contains(line, "\"\t\"pop1\"\t1\t1\t1\t0.05\t1\t1\t2\t0\t2\t10\t10\t#Diff\t inf\t1.000000\t0.100000\n"))
        << line;
}

TEST_F(PopulDnaTest, GammaIsReportedOnlyWhereItIsUsed)
{
    sample_fd3();
    open_mol_div();
    run.GammaAValue = 0.5;
    run.DistanceMethod = 5;   // Tamura has no gamma form
    std::string out = run_sequence(2);
    EXPECT_TRUE(contains(out, ": Tamura (no Gamma correction)\n")) << out;
    run.DistanceMethod = 2;
    dna.distMatrix.reset();
    out = run_sequence(2);
    EXPECT_TRUE(contains(out, ": Kimura 2P (Gamma correction : a=0.50)\n")) << out;
    ofs_mol_div->flush();
    std::string const lines = read("mold_div.sum");
    EXPECT_TRUE(contains(lines, "Tam\t inf\t")) << lines;
    EXPECT_TRUE(contains(lines, "K2P\t0.500\t")) << lines;
}

TEST_F(PopulDnaTest, SaturatedPairSkipsTheMeansAndTheRunGoesOn)
{
    // Two haplotypes differing at 8 of 10 sites: Jukes-Cantor refuses them.
    add("ACGTACGTAC", 1);
    add("CATGCATGAC", 1);
    open_mol_div();
    run.DistanceMethod = 1;
    run.ComputeTheta = 2;
    std::string const out = run_sequence(2 | 2048);
    EXPECT_GE(reports("WARNING", "PopulDNA::jk_dist()", 162), 1);
    EXPECT_GE(reports("ERROR", "PopulDNA::compute_distance_matrix(ofstream)", 136), 1);
    EXPECT_FALSE(contains(out, "Mean number of pairwise differences"));
    EXPECT_FALSE(contains(out, "Nucleotide diversity"));
    EXPECT_TRUE(contains(out, "Theta(S) : ")) << out;
    ofs_mol_div->flush();
    std::string const line = read("mold_div.sum");
    EXPECT_TRUE(contains(line, "JC\t inf\tNA\tNA\n")) << line;   // no diversity without the matrix
    // Block 2048 still ran: its method 0 matrix exists.
    ASSERT_TRUE(dna.distMatrix);
    EXPECT_EQ((*dna.distMatrix)(1, 0), 8.0);
}

TEST_F(PopulDnaTest, DistanceMatrixAloneWritesNothing)
{
    sample_fd3();
    run.DistanceMethodAMOVA = 1;
    std::string const out = run_sequence(2048);
    EXPECT_EQ(out, "");
    ASSERT_TRUE(dna.distMatrix);
    EXPECT_EQ(dna.distMatrix->row_count, 3);
    // Per sequence: the Jukes-Cantor distance of 20 sites times 20.
    EXPECT_NEAR((*dna.distMatrix)(1, 0), 20 * 0.38311922, 1e-6);
}

TEST_F(PopulDnaTest, RefusedPairLeavesNoMatrixForTheStructurePass)
{
    // The genetic-structure pass reads whatever matrix the sample offers
    // after task 2048: a refused pair must not leave a partial one.
    add("ACGTACGTAC", 1);
    add("CATGCATGAC", 1);
    add("ACGTACGTAA", 1);
    run.DistanceMethodAMOVA = 1;
    (void)run_sequence(2048);
    EXPECT_EQ(reports("ERROR", "PopulDNA::compute_distance_matrix(ofstream)", 136), 1);
    EXPECT_FALSE(dna.distMatrix);
}

TEST_F(PopulDnaTest, ThetaEstimatorsWhenAllGeneCopiesDiffer)
{
    // Two gene copies, two haplotypes, one substitution site: theta(S) is
    // S / a1 = 1 (n = 2).
    add("ACGT", 1);
    add("ACGA", 1);
    run.ComputeTheta = 15;
    std::string const out = run_sequence(2);
    EXPECT_TRUE(contains(out, "\nUnable to compute Theta(Hom) when all gene copies are different\n"));
    EXPECT_TRUE(contains(out, "\nUnable to compute Theta(k) when all gene copies are different\n"));
    EXPECT_TRUE(contains(out, "\n" + std::string(9, ' ') + "Theta(S) :     1.000000\n"));
    EXPECT_TRUE(contains(out, "\n" + std::string(8, ' ') + "Theta(Pi) : "));
    EXPECT_FALSE(contains(out, "Theta(Hom) : "));
    // Every estimator has its place on the summary line; those not asked
    // for or not computed are NA.
    _THETA_ = 1;
    ofs_theta = std::make_unique<std::ofstream>(dir / "theta.sum");
    run.ComputeTheta = 2;
    (void)run_sequence(2);
    ofs_theta->flush();
    EXPECT_EQ(read("theta.sum"), "\"\"\t\"pop1\"\tNA\t(Hom)\tNA\t(k)\t1\t(S)\tNA\t(Pi)\n");
}

// The Jukes-Cantor matrix is refused (ACGTACGTAC and CATGCATGAC differ at
// 8 of 10 sites, p = 0.8): theta(pi), taken from the mean number of
// pairwise differences, has no value either, where it read 0. Theta(S)
// does not need the matrix: S = 9 sites, a1 = 1 + 1/2 = 1.5, theta(S) = 6.
TEST_F(PopulDnaTest, RefusedMatrixLeavesNoThetaPi)
{
    add("ACGTACGTAC", 1);
    add("CATGCATGAC", 1);
    add("ACGTACGTAA", 1);
    run.DistanceMethod = 1;
    run.ComputeTheta = 2 | 8;
    _THETA_ = 1;
    ofs_theta = std::make_unique<std::ofstream>(dir / "theta.sum");
    std::string const out = run_sequence(2);
    ofs_theta->flush();
    EXPECT_EQ(reports("ERROR", "PopulDNA::compute_distance_matrix(ofstream)", 136), 1);
    EXPECT_TRUE(contains(out, "\n        Theta(Pi) :         N.A.\n   S.D. Theta(Pi) :         N.A.\n")) << out;
    EXPECT_FALSE(contains(out, "Mean number of pairwise differences")) << out;
    EXPECT_FALSE(dna.molDivEnd.matrix);
    EXPECT_EQ(read("theta.sum"), "\"\"\t\"pop1\"\tNA\t(Hom)\tNA\t(k)\t6\t(S)\tNA\t(Pi)\n");
}

TEST_F(PopulDnaTest, RecessiveDataAreRefused)
{
    sample_fd1();
    run.RecessiveAllelesEM = 1;
    std::string const out = run_sequence(2);
    EXPECT_TRUE(contains(out, "Molecular diversity indices cannot be computed \nfor recessive data\n\n"));
    EXPECT_FALSE(contains(out, "== Molecular diversity indices"));
    EXPECT_EQ(dna.recessiveEM, 1);
}

TEST_F(PopulDnaTest, UnequalLengthsAreReportedAndReadSafely)
{
    // The second sequence is 4 sites short: reported by the data check, and
    // its missing end counts as missing data (2 of 3 copies, above the
    // allowed level), so only the first 6 sites are used.
    add("ACGTACGTAC", 1);
    add("ACGTAG", 2);
    run.AllowedLevelOfMissingData = 0.5;
    std::string const out = run_sequence(2);
    EXPECT_EQ(reports("WARNING", "PopulDNA::check_data()", 161), 1);
    EXPECT_EQ(dna.numUsableLoci, 6);
    ASSERT_TRUE(dna.distMatrix);
    EXPECT_EQ((*dna.distMatrix)(1, 0), 1.0);
    EXPECT_TRUE(contains(out, "Mean number of pairwise differences"));
}

namespace {

// The printed form of a value in the Tajima section (fixed, width 8,
// precision 5) and in the summary line (fixed, precision 6).
std::string printed(double v)
{
    std::ostringstream os;
    os << Fixed{v, 8, 5} << ' ' << std::fixed << std::setprecision(6) << v;
    return os.str();
}

// The neutrality tests take the mean number of pairwise differences from
// the site frequencies when that gives the matrix's numbers. On random
// samples without gaps, with whole-number weights, both routes give the
// same four values bit for bit (so the same printed values); a gap, missing
// data, a fractional weight or gamma keep the matrix.
TEST_F(PopulDnaTest, DifferenceDiversityFromSitesEqualsTheMatrix)
{
    struct Case {
        char const* what;
        double transition;
        double transversion;
        double gamma;
        char extra;   // written at one site of the last sequence; 0 none
        double allowedMissing;
        bool fromSites;
    };
    std::vector<Case> const cases = {
        {"equal weights", 1.0, 1.0, 0.0, 0, 0.05, true},
        {"transitions weigh 2", 2.0, 1.0, 0.0, 0, 0.05, true},
        {"transversions only", 0.0, 1.0, 0.0, 0, 0.05, true},
        {"a fractional weight", 0.3, 1.0, 0.0, 0, 0.05, false},
        {"gamma", 1.0, 1.0, 0.5, 0, 0.05, false},
        {"a gap", 1.0, 1.0, 0.0, '-', 0.05, false},
        {"missing data at a compared site", 1.0, 1.0, 0.0, '?', 0.5, false},
        // 1 copy in 12 or more is missing, beyond 5 %: the site is left out
        // of every comparison, and the other sites hold bases only.
        {"missing data at a site left out", 1.0, 1.0, 0.0, '?', 0.05, true},
    };
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> base(0, 3);
    std::uniform_int_distribution<int> copies(1, 4);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        PopulDNA p;
        std::vector<std::unique_ptr<HaploDef>> defs;
        std::string ancestor;
        for (int k = 0; k < 40; ++k) ancestor += "ACGT"[base(gen)];
        std::vector<std::string> texts;
        for (int i = 0; i < 12; ++i) {
            std::string t = ancestor;
            for (char& b : t)
                if (base(gen) == 0) b = "ACGT"[base(gen)];
            texts.push_back(t);
        }
        if (c.extra != 0) texts.back()[5] = c.extra;
        for (std::string const& t : texts) {
            defs.push_back(std::make_unique<HaploDef>());
            defs.back()->content = t.c_str();
            int const n = copies(gen);
            p.haplotypeEntries.Add(new PHaploDef{defs.back().get(), n});
            p.sampleSize += n;
        }
        p.profile.MissingData = '?';
        run.AllowedLevelOfMissingData = c.allowedMissing;
        (void)p.check_data();
        (void)p.evaluate_polymorphism(run);

        p.distanceMethod = 0;
        p.gammaA = c.gamma;
        p.deletionWeight = 0.0;
        p.transitionWeight = c.transition;
        p.transversionWeight = c.transversion;
        ASSERT_EQ(p.compute_difference_diversity(run), 1);
        EXPECT_EQ(p.distMatrix == nullptr, c.fromSites);
        double const pi = p.meanPairDiff;
        double const piSD = p.meanPairDiffSD;
        double const perSite = p.nucleotideDiversity;
        double const perSiteSD = p.nucleotideDiversitySD;
        EXPECT_EQ(p.numDistinctHaplotypes, 12);

        p.distanceMethod = 0;
        p.gammaA = c.gamma;
        p.deletionWeight = 0.0;
        p.transitionWeight = c.transition;
        p.transversionWeight = c.transversion;
        ASSERT_EQ(p.compute_distance_matrix(nullptr, &run, 0), 1);
        ASSERT_EQ(p.compute_molecular_diversity(run), 1);
        EXPECT_EQ(pi, p.meanPairDiff);
        EXPECT_EQ(piSD, p.meanPairDiffSD);
        EXPECT_EQ(perSite, p.nucleotideDiversity);
        EXPECT_EQ(perSiteSD, p.nucleotideDiversitySD);
        EXPECT_EQ(printed(pi), printed(p.meanPairDiff));
        EXPECT_GT(pi, 0.0);
    }
}

// The mismatch class of a pair per sequence, from the matrix to the
// observed distribution: two copies of n A's and one copy with ts
// transitions (G) and tv transversions (C) in its first sites, so the
// distribution holds one pair at 0 and two pairs at the class c of the
// pair's distance times the n sites, with mean 2c/3. A proportion of
// differences k/n times n is k differences, even where the product of the
// doubles falls just below k: 15/22 x 22 = 14.999999999999998, and so for
// every proportion row but 6 of 22. A corrected distance keeps its
// fraction cut off. By hand:
// - Kimura 2P, 6 transitions of 22: P = 3/11, 22 x -1/2 ln(1 - 6/11) =
//   11 ln(11/5) = 8.673, class 8;
// - Kimura 2P, 7 transversions of 22: Q = 7/22, 22 x (-1/2 ln(1 - 7/22)
//   - 1/4 ln(1 - 14/22)) = 11 ln(22/15) + 5.5 ln(22/8) = 4.213 + 5.564 =
//   9.777, class 9;
// - Jukes and Cantor, 15 of 22: 22 x -3/4 ln(1 - 4/3 x 15/22) =
//   16.5 ln 11 = 39.565, class 39;
// - Kimura 2P, 26,409 transitions of 60,000: 60000 x 1/2 ln(1 / (1 - 2 x
//   26409/60000)) = 63,682.99999254629 (python3, decimal at 30 digits),
//   class 63,682: a genuine fraction, however small, is cut.
TEST_F(PopulDnaTest, MismatchClassOfAPairPerSequence)
{
    struct Case {
        int method;
        int transitions;
        int transversions;
        int sites;
        int expectedClass;
    };
    std::vector<Case> const cases = {
        {3, 0, 15, 22, 15}, {3, 0, 13, 23, 13}, {3, 0, 15, 26, 15}, {3, 0, 31, 39, 31},
        {3, 0, 29, 50, 29}, {3, 0, 1, 49, 1},   {3, 0, 3, 47, 3},   {3, 6, 0, 22, 6},
        {0, 0, 15, 22, 15}, {2, 6, 0, 22, 8},   {2, 0, 7, 22, 9},   {1, 0, 15, 22, 39},
        {2, 26409, 0, 60000, 63682},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE("method " + std::to_string(c.method) + ", " + std::to_string(c.transitions) + " + " +
                     std::to_string(c.transversions) + " of " + std::to_string(c.sites));
        PopulDNA p;
        p.profile.MissingData = '?';
        std::string const a(static_cast<std::size_t>(c.sites), 'A');
        std::string b = a;
        b.replace(0, static_cast<std::size_t>(c.transitions), static_cast<std::size_t>(c.transitions), 'G');
        b.replace(static_cast<std::size_t>(c.transitions), static_cast<std::size_t>(c.transversions),
                  static_cast<std::size_t>(c.transversions), 'C');
        std::vector<std::unique_ptr<HaploDef>> defs;
        tavi_test::add_two_haplotypes(p, defs, a, b);
        (void)p.evaluate_polymorphism(run);
        ASSERT_EQ(p.numUsableLoci, c.sites);
        p.distanceMethod = c.method;
        p.gammaA = 0.0;
        ASSERT_EQ(p.compute_distance_matrix(nullptr, &run, 1), 1);
        tavi_test::expect_pair_in_class(p, run, c.expectedClass);
    }
}

}  // namespace
