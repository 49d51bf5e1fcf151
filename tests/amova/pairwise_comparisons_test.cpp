// The pairwise comparisons of samples: the two-sample kernels against a
// brute-force analysis over every pair of gene copies, the test plan and
// tally, the shuffles of a pair, the comparison of the F1 samples through
// Amova::CalcPairDist, and the printing of the matrices in their edge
// cases.
//
// F1 reference values (python3, brute force over every pair of gene copies
// with the two-sample AMOVA of Genetics 1992, no shared
// code): FST (2,1) 0.24092, (3,1) 0.59326, (3,2) 0.33048, (4,1) 0.74375,
// (4,2) 0.58196, (4,3) 0.04762; Va (2,1) 0.138366; mean differences as in
// the rows of MeanDifferences below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "amova/amova_fixture.h"
#include "amova/pairwise_kernels.h"
#include "amova/pairwise_matrices.h"
#include "foundation/scripted_generator.h"
#include "project/population.h"
#include "report/batch_streams.h"
#include "config/settings.h"

namespace {

using tavi_test::AmovaData;

// Two-sample AMOVA by another route: sums of squared deviations from all
// pairs of copies, SSD_total - SSD_within for among, then the components.
struct BruteForce {
    double va = 0.0;
    double vw = 0.0;
    double fst() const { return va / (va + vw); }
};

BruteForce brute_force(std::vector<int> const& x, std::vector<int> const& y,
                       std::vector<std::vector<double>> const& d)
{
    auto ssd = [&d](std::vector<int> const& copies) {
        double sum = 0.0;
        for (std::size_t a = 0; a < copies.size(); ++a)
            for (std::size_t b = a + 1; b < copies.size(); ++b) sum += d[copies[a]][copies[b]];
        return sum / copies.size();
    };
    std::vector<int> both = x;
    both.insert(both.end(), y.begin(), y.end());
    double const n = both.size();
    double const within = ssd(x) + ssd(y);
    double const among = ssd(both) - within;
    double const nc = n - (x.size() * x.size() + y.size() * y.size()) / n;
    BruteForce r;
    r.vw = within / (n - 2);
    r.va = (among - r.vw) / nc;
    return r;
}

// The kernel's components of a pair of copy lists.
amova::PairComponents kernel(std::vector<int> const& x, std::vector<int> const& y,
                             std::vector<std::vector<double>> const& d)
{
    auto pair_sum = [&d](std::vector<int> const& a, std::vector<int> const& b, bool same) {
        double sum = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i)
            for (std::size_t j = same ? i + 1 : 0; j < b.size(); ++j) sum += d[a[i]][b[j]];
        return sum;
    };
    double const hx = pair_sum(x, x, true);
    double const hy = pair_sum(y, y, true);
    double const nx = x.size();
    double const ny = y.size();
    return amova::pair_components(hx / nx, hy / ny, hx, hy, pair_sum(x, y, false), nx, ny);
}

TEST(PairwiseKernels, F1PairsMatchTheBruteForceAnalysis)
{
    auto const d = AmovaData::sequence_distances(tavi_test::f1_haplotypes);
    auto const copies = tavi_test::expand(tavi_test::f1_counts);
    double const expected[4][4] = {
        {0, 0, 0, 0}, {0.24092, 0, 0, 0}, {0.59326, 0.33048, 0, 0}, {0.74375, 0.58196, 0.04762, 0}};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < i; ++j) {
            SCOPED_TRACE(std::to_string(i + 1) + "," + std::to_string(j + 1));
            amova::PairComponents const pair = kernel(copies[j], copies[i], d);
            BruteForce const brute = brute_force(copies[j], copies[i], d);
            EXPECT_NEAR(pair.Va, brute.va, 1e-12);
            EXPECT_NEAR(pair.Vw, brute.vw, 1e-12);
            EXPECT_NEAR(pair.FST, brute.fst(), 1e-12);
            EXPECT_NEAR(pair.FST, expected[i][j], 5e-6);   // printed to 5 decimals
        }
    }
}

// Degenerate pairs, worked by hand from the formulas of the header.
TEST(PairwiseKernels, DegeneratePairs)
{
    std::vector<std::vector<double>> const two = {{0, 1}, {1, 0}};
    struct Case {
        char const* what;
        std::vector<int> x, y;
        double c, nc, va, fst;   // NaN: not checked
    };
    double const nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Case> const cases = {
        // h = 4 within each (2 x 2 pairs of differing copies), S = 8, w = 1
        // each; Vw = 2 / 6, Va = ((4 + 4 + 8) / 8 - 2 - 1/3) / 4 = -1/12.
        {"same composition", {0, 0, 1, 1}, {0, 0, 1, 1}, 1.0 / 6, 4, -1.0 / 12, nan},
        // No variance within or between: FST = 0 / 0, undefined (NaN).
        {"fixed for one haplotype", {0, 0, 0}, {0, 0}, 1.0 / 3, 5 - 13.0 / 5, 0, nan},
        // N = 2: c = 100000, nc = 2 - 2 / 2 = 1, Va = S / 2 - 0 - 0 = 0.5.
        {"one copy each", {0}, {1}, 100000, 1, 0.5, 1},
        {"an empty sample", {0, 1}, {}, 100000, 0, 0, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        amova::PairComponents const pair = kernel(c.x, c.y, two);
        EXPECT_NEAR(pair.c, c.c, 1e-12);
        EXPECT_NEAR(pair.nc, c.nc, 1e-12);
        EXPECT_NEAR(pair.Va, c.va, 1e-12);
        if (!std::isnan(c.fst)) {
            EXPECT_NEAR(pair.FST, c.fst, 1e-12);
        }
    }
    EXPECT_TRUE(std::isnan(kernel({0, 0, 0}, {0, 0}, two).FST));
    // Identical compositions: Va < 0 < Va + Vw, so FST is negative.
    amova::PairComponents const same = kernel({0, 0, 1, 1}, {0, 0, 1, 1}, two);
    EXPECT_LT(same.FST, 0);
    EXPECT_GT(same.Va + same.Vw, 0);
}

// The corrected mean difference PiXY - (PiX + PiY) / 2 from the means as
// the pairwise comparisons compute them (sum over pairs / pairs). Values by
// hand; a zero must read +0, never a rounding residue.
TEST(PairwiseKernels, CorrectedDifferenceOfEqualMeansIsZero)
{
    struct Case {
        char const* what;
        double cross, h_x, h_y, n_x, n_y;
        double expected;
    };
    std::vector<Case> const cases = {
        // 3 and 4 copies: PiXY 38/12 = 19/6, PiX 2 x 10 / 6 = 10/3, PiY
        // 2 x 18 / 12 = 3; 19/6 - (10/3 + 3) / 2 = 0 (the plain difference
        // of the doubles is -4.4e-16).
        {"19/6 against 10/3 and 3", 38, 10, 18, 3, 4, 0.0},
        // 2 and 3 copies: PiXY 5/6, PiX 1, PiY 2/3: 0 (plain: +1.1e-16).
        {"5/6 against 1 and 2/3", 5, 1, 2, 2, 3, 0.0},
        // 2 and 2 copies: PiXY 4/4 = 1, PiX 2 x 1 / 2 = 1, PiY 0: 1 - 1/2.
        {"a genuine half", 4, 1, 0, 2, 2, 0.5},
        // 3 and 3 copies: PiXY 10/9, PiX 2 x 2 / 6 = 2/3, PiY 2 x 4 / 6 =
        // 4/3: 10/9 - 1 = 1/9.
        {"a genuine ninth", 10, 2, 4, 3, 3, 1.0 / 9},
    };
    auto corrected = [](double cross, double h_x, double h_y, double n_x, double n_y) {
        return amova::corrected_between_differences(amova::mean_between_differences(cross, n_x, n_y),
                                                    amova::mean_within_differences(h_x, n_x),
                                                    amova::mean_within_differences(h_y, n_y));
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        double const value = corrected(c.cross, c.h_x, c.h_y, c.n_x, c.n_y);
        EXPECT_NEAR(value, c.expected, 1e-15);
        if (c.expected == 0.0) {
            EXPECT_EQ(value, 0.0);
            EXPECT_FALSE(std::signbit(value));
        }
    }
    // Every pair of small samples with whole-number sums, by another route:
    // the difference is 0 exactly when S (n_X - 1)(n_Y - 1) = h_X n_Y (n_Y -
    // 1) + h_Y n_X (n_X - 1), in integers; otherwise it is the plain one.
    for (int n_x = 2; n_x <= 6; ++n_x)
        for (int n_y = 2; n_y <= 6; ++n_y)
            for (int h_x = 0; h_x <= 14; ++h_x)
                for (int h_y = 0; h_y <= 14; ++h_y)
                    for (int s = 0; s <= 40; ++s) {
                        bool const zero = s * (n_x - 1) * (n_y - 1) == h_x * n_y * (n_y - 1) + h_y * n_x * (n_x - 1);
                        double const value = corrected(s, h_x, h_y, n_x, n_y);
                        double const plain = amova::mean_between_differences(s, n_x, n_y) -
                                             (amova::mean_within_differences(h_x, n_x) +
                                              amova::mean_within_differences(h_y, n_y)) / 2;
                        if (zero)
                            ASSERT_EQ(value, 0.0) << s << " " << h_x << " " << h_y << " " << n_x << " " << n_y;
                        else
                            ASSERT_EQ(value, plain) << s << " " << h_x << " " << h_y << " " << n_x << " " << n_y;
                    }
}

TEST(PairwiseKernels, TestPlan)
{
    struct Case {
        std::int64_t requested;
        int blocks;
        std::int64_t run, per_block;
    };
    for (Case const c : {Case{0, 1, 2, 2}, Case{-5, 1, 2, 2}, Case{1, 1, 2, 2}, Case{100, 10, 110, 11},
                         Case{1000, 31, 1023, 33}}) {
        amova::PairTestPlan const plan = amova::plan_pair_test(c.requested);
        EXPECT_EQ(plan.blocks, c.blocks) << c.requested;
        EXPECT_EQ(plan.run, c.run) << c.requested;
        EXPECT_EQ(plan.per_block, c.per_block) << c.requested;
    }
}

TEST(PairwiseKernels, TallyDealsHitsToBlocksInTurn)
{
    // P = 4: b = 2 blocks of 3, P' = 6. Hits at t = 0 (block 1), 1 (block 2,
    // equal within 1e-10) and 2 (block 1): q = 2/3 and 1/3, p = 3 / 7,
    // sd = sqrt(((2/3 - 3/7)^2 + (1/3 - 3/7)^2) / 2).
    amova::PairTally tally(amova::plan_pair_test(4));
    double const observed = 1.0;
    for (double va : {2.0, 1.0 + 1e-12, 1.5, 0.5, 0.0, 1.0 - 1e-6}) tally.count(va, observed);
    EXPECT_EQ(tally.hits(), 3);
    double const p = 3.0 / 7.0;
    EXPECT_DOUBLE_EQ(tally.p_value(), p);
    EXPECT_NEAR(tally.std_dev(), std::sqrt(((2.0 / 3 - p) * (2.0 / 3 - p) + (1.0 / 3 - p) * (1.0 / 3 - p)) / 2), 1e-12);
    // One block: no spread.
    amova::PairTally single(amova::plan_pair_test(1));
    single.count(2.0, observed);
    EXPECT_EQ(single.std_dev(), 0.0);
}

TEST(PairwiseKernels, GeneCopyShuffleNeverMovesBelowTheSecondSample)
{
    // X holds 2 copies, Y 3: p = 4 and 3 draw (u p truncated); p = 2
    // (the first copy of Y) is never an upper end.
    int v[] = {10, 11, 20, 21, 22};
    tavi_test::ScriptedGenerator gen{0.0, 0.5};
    amova::shuffle_pair_gene_copies(v, 2, 5, gen);
    EXPECT_EQ(gen.used(), 2u);
    // p = 4, r = 0: {22, 11, 20, 21, 10}; p = 3, r = 1: {22, 21, 20, 11, 10}.
    EXPECT_EQ(std::vector<int>(v, v + 5), (std::vector<int>{22, 21, 20, 11, 10}));
}

TEST(PairwiseKernels, IndividualShuffleMovesBothCopies)
{
    // X holds 2 individuals (copies 0-3), Y 3 (copies 4-9): p = 9 and 7;
    // p = 5, Y's first individual, is never an upper end.
    int v[] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
    // p = 9: u p = 0.9 -> r = 0, even -> 1: copies 8,9 <-> 0,1.
    // p = 7: u p = 7 * 0.999 = 6.993 -> r = 6, even -> 7: exchange with itself.
    tavi_test::ScriptedGenerator gen{0.1, 0.999};
    amova::shuffle_pair_individuals(v, 4, 10, gen);
    EXPECT_EQ(gen.used(), 2u);
    EXPECT_EQ(std::vector<int>(v, v + 10), (std::vector<int>{5, 5, 2, 2, 3, 3, 4, 4, 1, 1}));
}

TEST(PairwiseKernels, TransformsOfFst)
{
    EXPECT_NEAR(amova::coancestry(0.24092), 0.27565, 5e-6);
    EXPECT_NEAR(amova::slatkin_linearized(0.04762), 0.05000, 5e-6);
    EXPECT_NEAR(amova::migrants(0.04762), 10.0, 1e-3);
    EXPECT_EQ(amova::migrants(1.5), 0.0);
    // -ln(1 - 0) is a positive zero, never printed "-0.00000".
    EXPECT_EQ(amova::coancestry(0.0), 0.0);
    EXPECT_FALSE(std::signbit(amova::coancestry(0.0)));
}

// ---- CalcPairDist on F1 ---------------------------------------------------

class PairwiseRun : public ::testing::Test {
protected:
    AmovaData data = tavi_test::f1_data();
    std::ostringstream doc;

    void SetUp() override
    {
        for (auto& s : data.samples) data.collection.Populations.Add(s.release());
        data.samples.clear();
        data.collection.Profile.GenotypicData = 0;
        data.set.TaskNumber = 1024;
        data.set.ComputePairwiseFST = 1;
        data.set.PrintFstVals = 1;
        data.set.ComputeDistanceMatrixAMOVA = 0;
        data.set.result_file = &doc;
        global_ran3().seed(20261214);
    }
    void TearDown() override
    {
        // The collection owns the samples now; the structure only borrows them.
        for (auto& g : data.structure.Groups) g->Flush();
    }

    // Builds the Amova with no analysis selected (its construction would
    // run the comparisons), then runs them with the settings of the test.
    int run()
    {
        std::int64_t const task = data.set.TaskNumber;
        int const fst = data.set.ComputePairwiseFST;
        int const differences = data.set.PrintMissIntermatchs;
        data.set.TaskNumber = 0;
        data.set.ComputePairwiseFST = data.set.PrintMissIntermatchs = 0;
        data.amova = std::make_unique<Amova>(data.set, &data.structure, &data.collection, &data.matrix, nullptr,
                                             nullptr, nullptr, 0, 0, nullptr);
        data.set.TaskNumber = task;
        data.set.ComputePairwiseFST = fst;
        data.set.PrintMissIntermatchs = differences;
        return data.amova->CalcPairDist();
    }

    bool has_line(std::string const& line) const
    {
        return ("\n" + doc.str()).find("\n" + line + "\n") != std::string::npos;
    }
};

TEST_F(PairwiseRun, FstMatrixWithoutTest)
{
    data.set.NumPermutationsFST = 0;
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(has_line("           2   0.24092   0.00000")) << doc.str();
    EXPECT_TRUE(has_line("           3   0.59326   0.33048   0.00000"));
    EXPECT_TRUE(has_line("           4   0.74375   0.58196   0.04762   0.00000"));
    EXPECT_EQ(doc.str().find("FST P values"), std::string::npos);
    EXPECT_EQ(data.set.TestSignificancePairewiseFST, 0);
    EXPECT_EQ(data.amova->permutations, 2);   // P := 1, b = 1, P' = 2
    // Every sample's permutation vectors are released again.
    for (long k = 0; k < data.collection.count(); ++k) EXPECT_EQ(data.collection.Populations[k]->perm_length, 0);
}

TEST_F(PairwiseRun, PermutationTest)
{
    data.set.NumPermutationsFST = 100;
    data.set.FSTSignifLevel = 0.05;
    EXPECT_EQ(run(), 1);
    std::string const text = doc.str();
    EXPECT_NE(text.find("Number of permutations : 110\n"), std::string::npos);
    EXPECT_EQ(data.set.TestSignificancePairewiseFST, 1);
    // P values of (3,1) and (4,1) are at most 1/111 for such distinct
    // samples; (4,3) (FST 0.048, P about 0.2) stays non-significant.
    size_t const row3 = text.find("\n           3   0.0");
    ASSERT_NE(row3, std::string::npos) << text;
    EXPECT_LT(std::stod(text.substr(row3 + 13, 10)), 0.02);
    size_t const row4 = text.find("\n           4   0.0");
    ASSERT_NE(row4, std::string::npos) << text;
    EXPECT_LT(std::stod(text.substr(row4 + 13, 10)), 0.02);
    size_t const signif = text.find("Matrix of significant Fst P values");
    ASSERT_NE(signif, std::string::npos);
    std::string const table = text.substr(signif);
    EXPECT_NE(table.find("\n           3         +         +                   -\n"), std::string::npos) << table;
    EXPECT_NE(table.find("\n           4         +         +         -          \n"), std::string::npos) << table;
}

TEST_F(PairwiseRun, MeanDifferences)
{
    data.set.NumPermutationsFST = 0;
    data.set.PrintMissIntermatchs = 1;
    EXPECT_EQ(run(), 1);
    for (char const* line : {"            1    0.77778    1.14444    2.36667    2.94444",
                             "            2    0.27778    0.95556    1.56000    2.02000",
                             "            3    1.41111    0.51556    1.13333    0.98000",
                             "            4    2.18889    1.17556    0.04667    0.73333"})
        EXPECT_TRUE(has_line(line)) << line << "\n" << doc.str();
}

TEST_F(PairwiseRun, EmptySampleHasNoDegreesOfFreedom)
{
    data.collection.Populations[2]->sampleSize = 0;
    data.collection.Populations[2]->haplotypeEntries.Flush();
    data.set.NumPermutationsFST = 0;
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(doc.str(), "");
}

TEST_F(PairwiseRun, RecessiveDataAreRefused)
{
    data.collection.Profile.GenotypicData = 1;
    data.collection.Profile.GameticPhase = 0;
    data.set.RecessiveAllelesEM = 1;
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(doc.str(), "Population pairwise FSTs not possible with recessive Data\n");
}

TEST_F(PairwiseRun, MantelBitAloneRunsNoPairLoop)
{
    data.set.TaskNumber = 65536;
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(doc.str(), "\n");
}

TEST_F(PairwiseRun, StopFlagEndsTheCallBeforeAnyOutput)
{
    data.set.stop_flag = 1;
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(doc.str(), "");
}

// ---- printing ---------------------------------------------------------------

// Two samples whose FST is set directly; the sections of coancestry,
// Slatkin's FST and M show the special cells of FST 0, 1 and below 0.
TEST(PairwiseMatrices, SpecialCellsOfTheFstTransforms)
{
    struct Case {
        double fst;
        char const* coancestry;   // row 2, column 1 (width 10)
        char const* slatkin;
        char const* m;
    };
    std::vector<Case> const cases = {
        {0.0, "   0.00000", "   0.00000", "       inf"},
        {1.0, "       inf", "       inf", "   0.00000"},
        {-0.2, "         0", "         0", "       inf"},
        {0.5, "   0.69315", "   1.00000", "   0.50000"},
    };
    Population a, b;
    a.name = "A";
    b.name = "B";
    std::vector<Population*> const samples = {&a, &b};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.fst);
        PairwiseMatrices m(2, false, false);
        m.pair_fst(0, 1) = c.fst;
        settings s;
        s.PrintFstVals = 1;
        s.PrintConcestryCoeff = 1;
        s.PrintSlatkinsDist = 1;
        s.ComputeDistanceMatrixAMOVA = 0;
        std::ostringstream out;
        print_pairwise_matrices(m, s, samples, false, out);
        std::string const text = out.str();
        size_t const co = text.find("t/M=-ln(1-FST)");
        size_t const sl = text.find("t/M=FST/(1-FST)");
        size_t const mv = text.find("Matrix of M values");
        ASSERT_TRUE(co != std::string::npos && sl != std::string::npos && mv != std::string::npos) << text;
        // Diagonal of the coancestry table: -ln(1) = 0, without a sign.
        EXPECT_NE(text.find("\n           1   0.00000\n           2" + std::string(c.coancestry) + "   0.00000\n", co),
                  std::string::npos)
            << text.substr(co);
        EXPECT_NE(text.find("\n           2" + std::string(c.slatkin) + "   0.00000\n", sl), std::string::npos)
            << text.substr(sl);
        EXPECT_NE(text.find("\n           2" + std::string(c.m) + "\n", mv), std::string::npos) << text.substr(mv);
    }
}

// The FST triangle of two samples in FSTdist.sum: led by the quoted path
// and the pass that wrote it; nothing from the outlier scan's comparisons
// of its own data.
TEST(PairwiseMatrices, SummaryBlockNamesItsPass)
{
    struct Case {
        bool groupLevel;
        unsigned char simulationPass;
        char const* expected;
    };
    Population a, b;
    PairwiseMatrices m(2, false, false);
    m.pair_fst(0, 1) = 0.25;
    settings s;
    s.PrintFstVals = 1;
    s.ComputeDistanceMatrixAMOVA = 0;
    my_string const keptPath = settings::input_file;
    settings::input_file = "d/p.tvp";
    _PAIRWISE_DIST_ = 1;
    for (Case const& c : {Case{false, 0, "\"d/p.tvp\"\tsamples\t0\t0.25\t0\n"},
                          Case{true, 0, "\"d/p.tvp\"\tgroups\t0\t0.25\t0\n"}, Case{false, 1, ""},
                          Case{true, 1, ""}}) {
        SCOPED_TRACE(c.expected);
        auto* const file = new std::ostringstream;
        ofs_FST_dist.reset(file);
        s.simulation_pass = c.simulationPass;
        std::ostringstream out;
        print_pairwise_matrices(m, s, {&a, &b}, c.groupLevel, out);
        EXPECT_EQ(file->str(), c.expected);
    }
    ofs_FST_dist.reset();
    _PAIRWISE_DIST_ = 0;
    settings::input_file = keptPath;
}

TEST(PairwiseMatrices, OneSample)
{
    Population a;
    a.name = "Only";
    PairwiseMatrices m(1, false, false);
    m.testing = true;
    m.permutations = 110;
    settings s;
    s.PrintFstVals = 1;
    s.PrintMissIntermatchs = 1;
    s.ComputeDistanceMatrixAMOVA = 0;
    std::ostringstream out;
    print_pairwise_matrices(m, s, {&a}, false, out);
    std::string const text = out.str();
    EXPECT_NE(text.find("Label  \tPopulation name\n-----  \t---------------\n  1:\tOnly\n"), std::string::npos);
    EXPECT_NE(text.find("\n                     1\n           1   0.00000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n                       1\n           1         " "  *\n"), std::string::npos) << text;
    // The P value tables of the mean differences: header and an empty line.
    EXPECT_NE(text.find("PXY P value\n-----------\n\n                         1\n\n\n"), std::string::npos) << text;
}

TEST(PairwiseMatrices, DivergenceMarksAndWidth)
{
    // With the tests and the mean differences printed, w = 13.
    Population a, b;
    PairwiseMatrices m(2, true, false);
    m.testing = true;
    m.div_tau(0, 1) = 1.5;
    m.div_not_converged(0, 1) = 1;
    settings s;
    s.PrintMissIntermatchs = 1;
    s.UnequalPopSizeDiv = 1;
    s.ComputeDistanceMatrixAMOVA = 0;
    std::ostringstream out;
    print_pairwise_matrices(m, s, {&a, &b}, false, out);
    std::string const text = out.str();
    size_t const tau = text.find("tau values");
    ASSERT_NE(tau, std::string::npos);
    // Header: label 1 in 28, label 2 in 13; rows: label in 15, cells in 13
    // followed by the blank cell and the mark.
    EXPECT_NE(text.find(std::string(27, ' ') + "1" + std::string(12, ' ') + "2\n" + std::string(14, ' ') + "1" +
                            "      0.00000         \n" + std::string(14, ' ') + "2      1.50000         *" +
                            "      0.00000         \n",
                        tau),
              std::string::npos)
        << text.substr(tau);
    EXPECT_EQ(text.find("nan"), std::string::npos);
}

// The sentences under the tau tables of six samples (15 pairs, labelled
// "1 and 2", "1 and 3", "2 and 3", ... row by row): the pairs outside the
// model, of which a sentence names up to ten and, beyond, nine and a count
// of the others (40 samples gave a line of 6,314 characters naming 573
// pairs); and the tested pairs whose P values rest on fewer permutations
// than were run, each with how many.
TEST(PairwiseMatrices, DivergenceNotesNameAtMostNinePairs)
{
    struct Case {
        int outside;    // the first so many pairs lie outside the model
        int left_out;   // permutations left out of the P values of 1 and 2
        char const* expected;
    };
    std::string const first_nine = "1 and 2, 1 and 3, 2 and 3, 1 and 4, 2 and 4, 3 and 4, 1 and 5, 2 and 5, 3 and 5";
    std::string const their = ": their mean differences are fitted only by a negative divergence time tau";
    std::string const all_outside = "N.A. without * for the pairs of samples " + first_nine + ", and 6 more pairs" + their;
    std::string const ten_outside = "N.A. without * for the pairs of samples " + first_nine + ", 4 and 5" + their;
    std::string const one_outside = "N.A. without * for samples 1 and 2" + their;
    std::string const fewer = "\nThe P values of tau, k and theta0 rest on fewer than the 110 permutations for samples"
                              " 1 and 2 (104): the others left a sample without differences, or their estimation"
                              " did not converge\n";
    std::vector<Case> const cases = {
        {1, 0, one_outside.c_str()},
        {10, 0, ten_outside.c_str()},
        {15, 0, all_outside.c_str()},
        {0, 6, fewer.c_str()},
    };
    std::vector<Population> samples(6);
    std::vector<Population*> const table = {&samples[0], &samples[1], &samples[2],
                                            &samples[3], &samples[4], &samples[5]};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.expected);
        PairwiseMatrices m(6, true, false);
        m.testing = true;
        m.permutations = 110;
        int pair = 0;
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < i; ++j) m.div_outside_model(i, j) = pair++ < c.outside ? 1 : 0;
        m.div_left_out(1, 0) = c.left_out;
        settings s;
        s.PrintMissIntermatchs = 1;
        s.UnequalPopSizeDiv = 1;
        s.ComputeDistanceMatrixAMOVA = 0;
        std::ostringstream out;
        print_pairwise_matrices(m, s, table, false, out);
        std::string const text = out.str();
        std::size_t const at = text.find(c.expected);
        EXPECT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.find("N.A. without *") != std::string::npos, c.outside > 0) << text;
        EXPECT_EQ(text.find("rest on fewer") != std::string::npos, c.left_out > 0) << text;
        // The outside note closes the tau values, the other one the tau P
        // values.
        std::size_t const before = text.find(c.outside > 0 ? "tau P values" : "Unequal population sizes (k)");
        EXPECT_LT(at, before) << text;
        EXPECT_GT(at, text.find(c.outside > 0 ? "tau values" : "tau P values")) << text;
    }
}

// Undefined cells (NaN): a divergence time not estimated shows N.A. with no
// mark, an estimation that did not converge its value with the mark, and a
// P value not computed N.A.; an undefined FST and its P value N.A., the
// P cell as wide as "P+-s.d.".
TEST(PairwiseMatrices, UndefinedCellsReadNA)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    Population a, b, c;
    PairwiseMatrices m(3, true, false);
    m.testing = true;
    m.permutations = 110;
    m.div_tau(0, 1) = nan;
    m.div_tau(0, 2) = 2.5;
    m.div_not_converged(0, 2) = 1;
    m.div_tau_p(0, 1) = nan;
    m.div_tau_p(0, 2) = nan;
    m.div_tau_p(1, 2) = 0.25;
    m.pair_fst(0, 1) = nan;
    m.pair_fst_p(0, 1) = nan;
    m.pair_fst_p_sd(0, 1) = nan;
    settings s;
    s.PrintFstVals = 1;
    s.PrintMissIntermatchs = 1;
    s.UnequalPopSizeDiv = 1;
    s.ComputeDistanceMatrixAMOVA = 0;
    std::ostringstream out;
    print_pairwise_matrices(m, s, {&a, &b, &c}, false, out);
    std::string const text = out.str();
    std::string const blank(9, ' ');
    size_t const tau = text.find("tau values");
    ASSERT_NE(tau, std::string::npos);
    EXPECT_NE(text.find(std::string(14, ' ') + "2" + std::string(9, ' ') + "N.A." + blank + "      0.00000" + blank +
                            "\n" + std::string(14, ' ') + "3      2.50000" + blank + "*      0.00000" + blank +
                            "      0.00000" + blank + "\n",
                        tau),
              std::string::npos)
        << text.substr(tau);
    size_t const tau_p = text.find("tau P values");
    ASSERT_NE(tau_p, std::string::npos);
    EXPECT_NE(text.find("\n" + std::string(14, ' ') + "2" + std::string(9, ' ') + "N.A.\n" + std::string(14, ' ') +
                            "3" + std::string(9, ' ') + "N.A.      0.25000\n",
                        tau_p),
              std::string::npos)
        << text.substr(tau_p);
    EXPECT_NE(text.find("\n           2      N.A.   0.00000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n           2      N.A.       " + blank + "  *\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
}

}  // namespace
