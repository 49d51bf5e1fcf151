// The microsatellite sample: its data check, its two distances between
// haplotypes (counted by hand), alleles read as sizes, the refusal of an
// allele that reads as an infinite size, the molecular diversity, and the
// molecular diversity and mismatch blocks of a sample whose matrix is
// refused.
#include "datatypes/popul_microsat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/log_dir_fixture.h"
#include "model/allele_db.h"
#include "model/haplo_db.h"
#include "model/report_lines.h"
#include "report/batch_streams.h"
#include "config/settings.h"

namespace {

using tavi_test::count_reports;

class PopulMicrosatTest : public tavi_test::LogDirTest {
protected:
    Haplo_DB list;
    TAlleleDB alleles{10};
    PopulMicrosat sample;
    ::settings run;
    TDataType savedType = STANDARD;

    void SetUp() override
    {
        LogDirTest::SetUp();
        savedType = ProfileSettings::DataType;
        ProfileSettings::DataType = MICROSAT;
        sample.profile.MissingData = '?';
        run.AllowedLevelOfMissingData = 0.5;
    }
    void TearDown() override
    {
        close_all_global_streams();
        ProfileSettings::DataType = savedType;
        LogDirTest::TearDown();
    }

    // An entry of blank-separated allele texts with its count.
    void add(std::string const& id, std::string const& content, int count)
    {
        auto* def = new HaploDef;
        def->id = id.c_str();
        def->content = content.c_str();
        def->build_haplovect(&alleles, ' ', 0, 0.1);
        list.haplotypes.Add(def);
        sample.haplotypeEntries.Add(new PHaploDef{def, count});
        sample.sampleSize += count;
    }

    int matrix(int method)
    {
        (void)sample.evaluate_polymorphism(run);
        sample.distanceMethod = method;
        return sample.compute_distance_matrix(nullptr, &run, 0);
    }

    // Runs the sequence of the tasks with the result document and the
    // molecular-diversity summary file in the test directory; returns the
    // document.
    std::string run_sequence(std::int64_t tasks)
    {
        _MOLECULAR_DIVERSITY_ = 1;
        ofs_mol_div = std::make_unique<std::ofstream>(dir / "mold_div.sum");
        std::fstream doc((dir / "result.txt").c_str(), std::ios::out | std::ios::trunc);
        run.result_file = &doc;
        run.tree_data_path = (dir / "tree.js").c_str();
        run.TaskNumber = tasks;
        sample.test_methods(run);
        run.result_file = nullptr;
        doc.close();
        ofs_mol_div->flush();
        return read("result.txt");
    }

    // Four gene copies, d with a size of 309 nines at locus 1.
    void add_sample_with_an_infinite_size()
    {
        sample.name = "M";
        add("a", "100 20", 1);
        add("b", "104 22", 1);
        add("c", "106 20", 1);
        add("d", std::string(309, '9') + " 22", 1);
    }

    std::string read(char const* file)
    {
        std::ifstream in(dir / file);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

bool contains(std::string const& text, std::string const& part)
{
    return text.find(part) != std::string::npos;
}

// 12 and 15 at locus 1, 20 and 20 at locus 2: (15 - 12)^2 = 9 with the
// squared size differences, 1 locus differing with method 0.
TEST_F(PopulMicrosatTest, TwoDistances)
{
    add("a", "12 20", 1);
    add("b", "15 20", 1);
    ASSERT_EQ(matrix(1), 1);
    EXPECT_EQ((*sample.distMatrix)(1, 0), 9.0);
    EXPECT_EQ(sample.maxDifference, 9);
    ASSERT_EQ(matrix(0), 1);
    EXPECT_EQ((*sample.distMatrix)(1, 0), 1.0);
    EXPECT_EQ(sample.maxDifference, 1);
}

// A missing locus in either haplotype adds nothing; "12a" reads 12 and
// "abc" reads 0 without a report.
TEST_F(PopulMicrosatTest, MissingAllelesAndSizesReadFromText)
{
    add("a", "12a ? 10", 1);
    add("b", "14 30 abc", 1);
    add("c", "12 31 ?", 1);
    ASSERT_EQ(matrix(1), 1);
    RectMat const& m = *sample.distMatrix;
    EXPECT_EQ(m(1, 0), 4.0 + 100.0);   // (12 - 14)^2 + (10 - 0)^2
    EXPECT_EQ(m(2, 0), 0.0);
    EXPECT_EQ(m(2, 1), 4.0 + 1.0);
    EXPECT_EQ(m(0, 0), 0.0);
    EXPECT_EQ(tavi_test::count_all_reports(log_lines()), 0);
}

TEST_F(PopulMicrosatTest, InfiniteSizeIsRefused)
{
    add("a", "12", 1);
    add("b", "1e999", 1);
    EXPECT_EQ(matrix(1), 0);
    EXPECT_EQ(count_reports(log_lines(), "ERROR", "PopulMicrosat::compute_distance_matrix()", E.message(121)), 1);
}

// The largest size the distances take is 2^31 - 1. At it the pair lies
// (2147483647 - 2147483644)^2 = 9 apart; one more, or a size of 211 digits
// whose square no double holds (a finite value all the same), stops the
// distances: error 121 and the size named in the log with its haplotype and
// locus, whether it stands in the row's entry (b) or the column's (a).
struct SizeBoundCase {
    char const* a;
    char const* b;
    char const* named;   // the log line naming the size; "" when the distance is computed
};

class SizeBoundTest : public PopulMicrosatTest, public ::testing::WithParamInterface<SizeBoundCase> {};

TEST_P(SizeBoundTest, LargestSizeTakenAndBeyond)
{
    SizeBoundCase const& c = GetParam();
    add("a", std::string("20 ") + c.a, 1);
    add("b", std::string("20 ") + c.b, 1);
    EXPECT_EQ(matrix(1), *c.named == '\0' ? 1 : 0);
    std::vector<std::string> const lines = log_lines();
    if (*c.named == '\0') {
        EXPECT_EQ((*sample.distMatrix)(1, 0), 9.0);
        EXPECT_EQ(tavi_test::count_all_reports(lines), 0);
        return;
    }
    EXPECT_EQ(count_reports(lines, "ERROR", "PopulMicrosat::compute_distance_matrix()", E.message(121)), 1);
    int named = 0;
    for (std::string const& line : lines) named += line == c.named ? 1 : 0;
    EXPECT_EQ(named, 1) << ::testing::PrintToString(lines);
}

std::string const size_of_211_digits = "1" + std::string(210, '0');

INSTANTIATE_TEST_SUITE_P(
    PopulMicrosatTest, SizeBoundTest,
    ::testing::Values(
        SizeBoundCase{"2147483644", "2147483647", ""},
        SizeBoundCase{"2147483645", "2147483648",
                      "\tAllele size \"2147483648\" of haplotype \"b\" at locus 2 is larger than 2147483647, the "
                      "largest size the analyses take: no distances between haplotypes are computed"},
        SizeBoundCase{size_of_211_digits.c_str(), "100",
                      "\tAllele size \"100000000000... (211 digits)\" of haplotype \"a\" at locus 2 is larger than "
                      "2147483647, the largest size the analyses take: no distances between haplotypes are "
                      "computed"}));

// A size of 309 nines, a whole number as the reader admits it, reads as an
// infinite size and the matrix is refused: the molecular diversity does not
// read what the refusal left in it (the pairs with d at 0, which gave a
// mean of 5/6 where the three other pairs differ at 2, 1 and 2 loci): no
// mean number of pairwise differences, no gene diversity (N.A., NA in the
// summary file), and no matrix printed.
TEST_F(PopulMicrosatTest, RefusedMatrixGivesNoMolecularDiversity)
{
    add_sample_with_an_infinite_size();
    run.PrintHaplDistMat = 1;
    std::string const out = run_sequence(2);
    EXPECT_EQ(count_reports(log_lines(), "ERROR", "PopulMicrosat::compute_distance_matrix()", E.message(121)), 1);
    EXPECT_TRUE(contains(out, "\nMean number of pairwise differences :         N.A. +/-         N.A.\n")) << out;
    EXPECT_TRUE(contains(out, "\nAverage gene diversity over loci    :         N.A. +/-         N.A.\n")) << out;
    EXPECT_FALSE(contains(out, "distance matrix")) << out;
    EXPECT_EQ(read("mold_div.sum"), "\"\"\t\"M\"\tNA\tNA\tNA\t0.5\tNA\tNA\tNA\tNA\t2\tNA\t2\tNA\tNA\tNA\tNA\n");
}

// The same refused matrix gives no mismatch distribution: not the three
// pairs with d in class 0, no table, no moments and no fit, with the reason.
TEST_F(PopulMicrosatTest, RefusedMatrixGivesNoMismatchDistribution)
{
    add_sample_with_an_infinite_size();
    run.MismatchDemogExp = 1;
    std::string const out = run_sequence(4);
    EXPECT_EQ(count_reports(log_lines(), "ERROR", "PopulMicrosat::compute_distance_matrix()", E.message(121)), 1);
    EXPECT_FALSE(contains(out, "#Diff.")) << out;
    EXPECT_TRUE(contains(out, "\n\nMismatch observed mean              :         N.A.\n"
                              "Mismatch observed variance          :         N.A.\n\n"
                              "    No mismatch distribution: the distance matrix could not be computed,\n"
                              "    no demographic parameters can be estimated.\n"))
        << out;
    EXPECT_FALSE(contains(out, "sudden expansion model")) << out;
}

// A mismatch distribution spans at most 10,000,000 differences. Ten loci
// 1000 repeats apart and one 1 apart put a and b 10 x 1000^2 + 1 =
// 10,000,001 apart under the squared size differences: the distribution
// is refused before its 20,000,003 classes are allocated, the log naming
// the sample, the pair, the difference and the classes.
TEST_F(PopulMicrosatTest, MismatchBeyondTheLargestSpanIsRefused)
{
    sample.name = "M";
    add("a", "0 0 0 0 0 0 0 0 0 0 0", 1);
    add("b", "1000 1000 1000 1000 1000 1000 1000 1000 1000 1000 1", 1);
    ASSERT_EQ(matrix(1), 1);
    EXPECT_EQ(sample.maxDifference, 10000001);
    std::fstream nowhere;
    EXPECT_EQ(sample.compute_mm_distr(nowhere, run), 0);
    EXPECT_EQ(sample.mismatchObs, nullptr);
    EXPECT_EQ(sample.mismatchExp, nullptr);
    EXPECT_EQ(sample.mmRefusedDifference, 10000001.0);
    std::vector<std::string> const lines = log_lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "ERROR: sample \"M\": haplotypes \"b\" and \"a\" are 10000001 differences apart, more than "
                         "the 10000000 a mismatch distribution may span (its table would need 20000003 classes): "
                         "the sample has no mismatch distribution; check these haplotypes' data"),
              1)
        << ::testing::PrintToString(lines);
}

TEST_F(PopulMicrosatTest, OneEntryGivesAZeroMatrix)
{
    add("a", "12 20", 4);
    ASSERT_EQ(matrix(1), 1);
    EXPECT_EQ(sample.distMatrix->row_count, 1);
    EXPECT_EQ((*sample.distMatrix)(0, 0), 0.0);
}

// Number of different alleles: pairs a-b 1 difference (x 2 x 1), a-c 2
// (x 2 x 1), b-c 1: total 2 + 4 + 1 = 7 over the 6 pairs of 4 copies, pi
// 7/6; per usable locus (2) 7/12. With the squared size differences the
// values are all 0.
TEST_F(PopulMicrosatTest, MolecularDiversity)
{
    add("a", "12 20", 2);
    add("b", "15 20", 1);
    add("c", "15 22", 1);
    (void)sample.evaluate_polymorphism(run);
    sample.distanceMethod = 0;
    ASSERT_EQ(sample.compute_molecular_diversity(run), 1);
    EXPECT_NEAR(sample.meanPairDiff, 7.0 / 6, 1e-12);
    EXPECT_NEAR(sample.locusDiversity, 7.0 / 12, 1e-12);
    EXPECT_GT(sample.meanPairDiffSD, 0.0);

    sample.distanceMethod = 1;
    sample.distMatrix.reset();
    ASSERT_EQ(sample.compute_molecular_diversity(run), 1);
    EXPECT_EQ(sample.meanPairDiff, 0.0);
    EXPECT_EQ(sample.meanPairDiffSD, 0.0);
    EXPECT_EQ(sample.locusDiversity, 0.0);
    EXPECT_EQ(sample.locusDiversitySD, 0.0);
}

// A stated number of haplotypes that differs is refused with ERROR 111; a
// size corrected with WARNING 110 stays corrected.
TEST_F(PopulMicrosatTest, DataCheck)
{
    add("a", "12", 2);
    add("b", "15", 1);
    sample.sampleSize = 5;
    sample.numDistinctHaplotypes = 3;
    EXPECT_EQ(sample.check_data(), 0);
    EXPECT_EQ(sample.sampleSize, 3.0);
    EXPECT_EQ(count_reports(log_lines(), "WARNING", "PopulMicrosat::check_data()", E.message(110)), 1);
    EXPECT_EQ(count_reports(log_lines(), "ERROR", "PopulMicrosat::check_data()", E.message(111)), 1);
}

}  // namespace
