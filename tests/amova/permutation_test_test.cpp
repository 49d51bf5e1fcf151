// The common scheme of the permutation tests: numbers of permutations and
// blocks, the counting rule, the p-value and its standard deviation, the
// histogram classes, the null-distribution file and the significance
// lines; then one whole test on F1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "amova/null_distributions.h"
#include "amova/permutation_test.h"
#include "amova_fixture.h"
#include "foundation/log_dir_fixture.h"

namespace {

using amova::Tail;
using tavi_test::AmovaData;

TEST(PermutationPlan, BlocksPermutationsAndBins)
{
    struct Case {
        std::int64_t asked;
        int blocks;
        std::int64_t run;
        int bins;
    };
    Case const cases[] = {
        {0, 0, 0, 0},            // no test
        {-5, 0, 0, 0},           // a negative number asks for none either
        {1, 1, 2, 3},            // B raised to 3
        {99, 9, 108, 10},        // 9 * (11 + 1)
        {100, 10, 110, 10},      // 10 * (10 + 1)
        {1000, 31, 1023, 20},    // 31 * (32 + 1); sqrt(1023) = 31 cut to 20
        {10000, 100, 10100, 20},
    };
    for (Case const& c : cases) {
        amova::TestPlan const plan = amova::plan_test(c.asked);
        EXPECT_EQ(plan.blocks, c.blocks) << c.asked;
        EXPECT_EQ(plan.run, c.run) << c.asked;
        EXPECT_EQ(plan.bins, c.bins) << c.asked;
    }
}

// P = 4: b = 2 blocks of 3 permutations (k = 0, 2, 4 in block 1; 1, 3, 5
// in block 2). Observed 1.0, upper tail:
//   k0 2.0 extreme (block 1)   k1 1.0 + 5e-11 equal (block 2)
//   k2 0.5 neither             k3 NaN neither
//   k4 1.0 - 1e-11 equal (block 1, never extreme)   k5 0.0 neither
// extreme 1, equal 2, p = 3/6 = 0.5. Block proportions 2/3 and 1/3:
// sd = sqrt(((2/3 - 1/2)^2 + (1/3 - 1/2)^2) / (1 * 2)) = 1/6.
TEST(PermutationTally, CountingRulePValueAndDeviation)
{
    amova::PermutationTally tally(amova::plan_test(4));
    double const values[] = {2.0, 1.0 + 5e-11, 0.5, std::numeric_limits<double>::quiet_NaN(), 1.0 - 1e-11, 0.0};
    for (double v : values) tally.count(v, 1.0, Tail::upper);
    EXPECT_EQ(tally.extreme(), 1);
    EXPECT_EQ(tally.equal(), 2);
    EXPECT_DOUBLE_EQ(tally.p_value(), 0.5);
    EXPECT_NEAR(tally.std_dev(), 1.0 / 6.0, 1e-6);   // single precision

    // The lower tail counts the values below the observed one instead.
    tally.reset();
    for (double v : values) tally.count(v, 1.0, Tail::lower);
    EXPECT_EQ(tally.extreme(), 2);   // 0.5 and 0.0
    EXPECT_EQ(tally.equal(), 2);

    // One block: no deviation.
    amova::PermutationTally one(amova::plan_test(1));
    one.count(3.0, 1.0, Tail::upper);
    one.count(0.0, 1.0, Tail::upper);
    EXPECT_DOUBLE_EQ(one.p_value(), 0.5);
    EXPECT_EQ(one.std_dev(), 0.0f);
}

TEST(PermutationTally, SignificanceLines)
{
    amova::PermutationTally tally(amova::plan_test(4));
    for (double v : {2.0, 1.0, 0.5, 0.5, 1.0, 0.0}) tally.count(v, 1.0, Tail::upper);
    std::ostringstream os;
    amova::print_significance_heading(os, 6);
    amova::print_significance_lines(os, "Va and FST : P(rand. value > obs. value)  = ", tally);
    EXPECT_EQ(os.str(),
              "\nSignificance tests (6 permutations)\n------------------\n\n"
              "Va and FST : P(rand. value > obs. value)  =  0.16667\n"
              "             P(rand. value = obs. value)  =  0.33333\n"
              "                                  P-value =  0.50000+-0.16667\n\n");
}

TEST(NullHistogram, ClassesFromTheSmallestAndLargestValue)
{
    // B = 6: width (4 - 0) / 4 = 1, bounds 0 .. 5; the largest value falls
    // in class B - 2 and the last class stays empty.
    double const values[] = {0, 1, 1.5, 2, 3, 4, 4};
    amova::NullHistogram h(6);
    h.fill(values, 7);
    std::vector<std::int64_t> counts;
    for (int i = 0; i < h.bins(); ++i) counts.push_back(h.count(i));
    EXPECT_EQ(counts, (std::vector<std::int64_t>{1, 2, 1, 1, 2, 0}));
    EXPECT_DOUBLE_EQ(h.midpoint(0), 0.5);
    EXPECT_DOUBLE_EQ(h.midpoint(5), 5.5);
}

TEST(NullHistogram, EveryValueInOneClass)
{
    // The bounds are single precision: float(min) can lie above a double
    // minimum (-0.1041666667 rounds to -0.10416666418), and all bounds are
    // the value when every value is equal. Each value still counts once.
    // Bounds below rounded to single precision once in Python (struct 'f').
    struct Case {
        char const* what;
        std::vector<double> values;
        int bins;
        std::vector<std::int64_t> counts;
    } const cases[] = {
        // bounds -0.10416666418, -0.05208333582, -2.5e-9, 0.05208333209.
        {"negative minimum below its bound", {-0.1041666667, -0.1041666667, 0.0, 0.0, 0.0}, 4, {2, 0, 3, 0}},
        // bounds 0.10000000149, 0.20000000298, 0.30000001192, 0.40000000596.
        {"positive minimum below its bound", {0.1, 0.15, 0.3}, 4, {2, 1, 0, 0}},
        {"all values equal", {2.5, 2.5, 2.5}, 3, {0, 3, 0}},
        {"one value", {-1.0 / 3.0}, 3, {0, 1, 0}},
    };
    for (Case const& c : cases) {
        amova::NullHistogram h(c.bins);
        h.fill(c.values.data(), static_cast<long>(c.values.size()));
        std::vector<std::int64_t> counts;
        for (int i = 0; i < h.bins(); ++i) counts.push_back(h.count(i));
        EXPECT_EQ(counts, c.counts) << c.what;
    }
}

TEST(NullHistogram, Printed)
{
    double const values[] = {0, 1, 2};
    amova::NullHistogram h(3);
    h.fill(values, 3);
    std::ostringstream os;
    os.precision(5);
    amova::print_histogram_table(os, {{"Va", &h}});
    amova::print_observed_values(os, {"Va"}, {0.123456789});
    EXPECT_EQ(os.str(),
              "\n\nHistogram of variance components null distributions\n"
              "===================================================\n\n"
              "                  Va\n"
              "   1.00000         2\n"
              "   3.00000         1\n"
              "   5.00000         0\n"
              "\nObserved  values:\n-----------------\nVa : 0.12345679\n");
}

TEST(NullDistributionFile, ValueFormatAndHead)
{
    std::ostringstream os;
    double a = 0.125, b = -1.5;
    print_TAV_DOUBLE(a, static_cast<std::ostream*>(&os));
    print_TAV_DOUBLE(b, static_cast<std::ostream*>(&os));
    EXPECT_EQ(os.str(), "+0.1250000000\n-1.5000000000\n");

    std::ostringstream head;
    amova::write_null_file_head(head, "01/02/1903 at 04:05:06)", 1023, 12, "Vb");
    EXPECT_EQ(head.str(),
              "File creation time    01/02/1903 at 04:05:06)\n"
              "===============================================\n\n"
              "Number of permutations : 1023\n"
              "Time for computation   : 12 ms\n\n"
              "Results : Vb\n============\n\n");
}

TEST(NullDistributionFile, ArrangementLinesAndSampleList)
{
    std::vector<std::vector<double>> const d = {{0}};
    AmovaData data(d, {{0}, {0}, {0}, {0}, {0}}, {2, 3});
    Amova& a = data.prepare();
    // The arrangement that puts samples 1, 3 in the first group.
    std::vector<Population*>& table = a.population_table;
    std::swap(table[1], table[2]);
    double value = 0.0123456789;
    FloatsAndPops record(value, 5, table.data());
    EXPECT_EQ(record.pops, (std::vector<int>{0, 2, 1, 3, 4}));
    std::ostringstream os;
    a.print_p(record, &os);
    FloatsAndPops partial(value, 2, table.data());   // positions beyond the count print nothing
    a.print_p(partial, &os);
    a.print_popvect(&os);
    EXPECT_EQ(os.str(),
              "[1,3],[2,4,5]\t\t+0.0123456789\n"
              "[1,3],[,,]\t\t+0.0123456789\n"
              "\nList of populations:\n\n"
              "   1 : pop1\n   2 : pop2\n   3 : pop3\n   4 : pop4\n   5 : pop5\n\n\n");
}

// One test of Va on F1 by the scheme, as the design of one group runs it:
// gene copies permuted among the samples, Va recomputed from the permuted
// within-sample sums.
class F1ComponentTest : public tavi_test::LogDirTest {
protected:
    AmovaData data = tavi_test::f1_data();
    Ran3Generator gen;
    std::ostringstream result;
    double Va = 0.0;

    Amova& prepare(std::int64_t permutations, int keep)
    {
        data.set.NumPermutationsAMOVA = permutations;
        data.set.KeepNullDistrib = keep;
        data.set.null_distrib_file_a = (dir / "f1.va").c_str();
        data.set.result_file = &result;
        Amova& a = data.prepare();
        a.print_results = 1;
        gen.seed(-12345);
        return a;
    }

    amova::ComponentTest make_test(Amova& a)
    {
        a.compute_SSDP();
        double const total = a.compute_total_SSD() / a.N;
        double within = 0.0, sum_sq = 0.0;
        for (Population* p : a.population_table) {
            within += p->pair_sum_div_n;
            sum_sq += p->sampleSize * p->sampleSize;
        }
        int const P = 4;
        double const n = (a.N - sum_sq / a.N) / (P - 1);
        double const c1 = 1.0 / ((P - 1) * n), c2 = -1.0 / ((a.N - P) * n);
        Va = (total - within) * c1 + within * c2;
        amova::ComponentTest test;
        test.observed = Va;
        test.label = "Va and FST : P(rand. value > obs. value)  = ";
        test.origin = "Amova::AMOVA_1G_P_H()";
        test.histogram_origin = "Amova::AMOVA_1G_P_H (Histogram)";
        test.list_populations = true;
        test.permute = [&a, this] {
            a.PHAPWG(gen);
            a.distribute_HaplotypeIndexVector();
        };
        test.statistic = [&a, this, total, c1, c2] {
            double w = 0.0;
            for (Population* p : a.population_table) w += p->SSDWP_div_freq(data.matrix);
            return (total - w) * c1 + w * c2;
        };
        test.record_values = &data.results.null_distribution[0];
        return test;
    }

    std::vector<std::string> file_lines()
    {
        std::ifstream in(dir / "f1.va");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

TEST_F(F1ComponentTest, RunsTheRoundedNumberOfPermutationsAndWritesTheNullDistribution)
{
    Amova& a = prepare(100, 1);
    amova::ComponentTest test = make_test(a);
    EXPECT_NEAR(Va, 0.45834, 5e-6);
    ASSERT_EQ(a.test_component(test), 1);
    EXPECT_TRUE(test.ran);
    EXPECT_EQ(a.permutations, 110);

    // The record keeps the values in the order of the permutations; the
    // p-value counts those above the observed value or within 1e-10 of it.
    MY_TArrayAsVector<double> const& values = data.results.null_distribution[0];
    ASSERT_EQ(values.count(), 110);
    std::int64_t extreme = 0, equal = 0;
    for (long k = 0; k < values.count(); ++k) {
        if (std::fabs(values[k] - Va) < 1e-10)
            ++equal;
        else if (values[k] > Va)
            ++extreme;
    }
    EXPECT_EQ(test.extreme, extreme);
    EXPECT_EQ(test.equal, equal);
    EXPECT_DOUBLE_EQ(test.p_value, static_cast<double>(extreme + equal) / 110);
    // F1's samples differ strongly (FST 0.50): no permutation of gene
    // copies among samples comes near the observed Va.
    EXPECT_EQ(extreme + equal, 0);

    std::vector<std::string> const lines = file_lines();
    ASSERT_EQ(lines.size(), 18u + 110u);
    EXPECT_EQ(lines[0], "File creation time    " + std::string(a.run_date.text()));
    EXPECT_EQ(lines[1], std::string(47, '='));
    EXPECT_EQ(lines[3], "Number of permutations : 110");
    EXPECT_EQ(lines[4].rfind("Time for computation   : ", 0), 0u);
    EXPECT_EQ(lines[6], "Results : Va");
    EXPECT_EQ(lines[7], "============");
    EXPECT_EQ(lines[10], "List of populations:");
    EXPECT_EQ(lines[12], "   1 : pop1");
    EXPECT_EQ(lines[15], "   4 : pop4");
    std::vector<double> sorted(values.items(), values.items() + values.count());
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        std::ostringstream expected;
        print_TAV_DOUBLE(sorted[k], static_cast<std::ostream*>(&expected));
        EXPECT_EQ(lines[18 + k] + "\n", expected.str()) << k;
    }

    std::string const log = [this] {
        std::string all;
        for (std::string const& line : log_lines()) all += line + "\n";
        return all;
    }();
    EXPECT_NE(log.find("\t\tdone ! ("), std::string::npos);
    EXPECT_NE(log.find(" ms)\tResults in file : \"" + (dir / "f1.va").string() + "\"\n"), std::string::npos);

    EXPECT_EQ(result.str().rfind("\nSignificance tests (110 permutations)\n------------------\n\n"
                                 "Va and FST : P(rand. value > obs. value)  =  0.00000\n",
                                 0),
              0u)
        << result.str();
    int filled = 0;
    for (int i = 0; i < test.histogram.bins(); ++i) filled += static_cast<int>(test.histogram.count(i));
    EXPECT_EQ(filled, 110);   // every permuted value in exactly one class
    EXPECT_EQ(test.histogram.bins(), 10);

    // Va of F1 to 8 decimals, 0.45834419, from the all-pairs sums of the
    // one-group formulas (computed once in Python over the 39 copies).
    result.str("");
    a.print_histograms({&test}, {Va});
    std::string const histogram = result.str();
    EXPECT_EQ(histogram.rfind("\n\nHistogram of variance components null distributions\n", 0), 0u);
    EXPECT_NE(histogram.find("\nObserved  values:\n-----------------\nVa : 0.45834419\n"), std::string::npos)
        << histogram;
}

TEST_F(F1ComponentTest, SameSeedSameNullDistribution)
{
    Amova& a = prepare(1000, 1);
    amova::ComponentTest test = make_test(a);
    ASSERT_EQ(a.test_component(test), 1);
    EXPECT_EQ(a.permutations, 1023);
    std::vector<double> const first(data.results.null_distribution[0].items(),
                                    data.results.null_distribution[0].items() + 1023);
    a.permutations = 1000;
    a.load_HaplotypeIndexVector();
    gen.seed(-12345);
    ASSERT_EQ(a.test_component(test), 1);
    std::vector<double> const second(data.results.null_distribution[0].items(),
                                     data.results.null_distribution[0].items() + 1023);
    EXPECT_EQ(first, second);
}

// Without kept null distributions nothing grows with the permutations: no
// file, no histogram classes filled, no values recorded; the test itself
// is the same.
TEST_F(F1ComponentTest, UnkeptValuesAreNotHeld)
{
    Amova& a = prepare(1000, 0);
    amova::ComponentTest test = make_test(a);
    ASSERT_EQ(a.test_component(test), 1);
    EXPECT_EQ(a.permutations, 1023);
    EXPECT_EQ(data.results.null_distribution[0].count(), 0);
    EXPECT_TRUE(file_lines().empty());
    EXPECT_EQ(test.histogram.count(0), 0);
    EXPECT_LT(test.p_value, 0.01);   // strongly structured samples, as with kept values
}

// A request beyond what a test can run is refused by the settings reader
// (tests/config/settings_test.cpp); one that reaches the test all the same is
// cut to the limit by the plan.
TEST(PermutationPlan, RequestsBeyondTheLimitAreCut)
{
    amova::TestPlan const cut = amova::plan_test(9223372036854775807LL);
    amova::TestPlan const limit = amova::plan_test(amova::max_permutations);
    EXPECT_EQ(cut.blocks, limit.blocks);
    EXPECT_EQ(cut.run, limit.run);
    EXPECT_GT(cut.blocks, 0);
    EXPECT_LE(cut.run, 2147483647);
}

TEST_F(F1ComponentTest, StopsAndFails)
{
    {
        Amova& a = prepare(100, 1);
        amova::ComponentTest test = make_test(a);
        data.set.stop_flag = 1;   // seen at the first progress report
        EXPECT_EQ(a.test_component(test), 0);
        EXPECT_EQ(data.results.null_distribution[0].count(), 1);
        data.set.stop_flag = 0;
    }
    {
        Amova& a = prepare(100, 1);
        amova::ComponentTest test = make_test(a);
        data.set.null_distrib_file_a = "";
        EXPECT_EQ(a.test_component(test), 0);
        EXPECT_TRUE(tavi_test::is_warning(log_lines().back(), "Amova::AMOVA_1G_P_H()",
                                          "missing file (Var A null distribution)"));
    }
    {
        Amova& a = prepare(100, 1);
        amova::ComponentTest test = make_test(a);
        a.N_units = 2147483647.0;
        EXPECT_EQ(a.test_component(test), 0);
        EXPECT_NE(log_lines().back().find("from function \"Amova::AMOVA_1G_P_H()\" : too many elements to permute "
                                          "distance matrix"),
                  std::string::npos);
        EXPECT_EQ(data.results.null_distribution[0].count(), 0);
    }
    {
        Amova& a = prepare(0, 1);
        amova::ComponentTest test = make_test(a);
        EXPECT_EQ(a.test_component(test), 1);
        EXPECT_FALSE(test.ran);
        EXPECT_EQ(a.permutations, 0);
        a.print_histograms({&test}, {Va});
        EXPECT_EQ(result.str(), "");
    }
}

}  // namespace
