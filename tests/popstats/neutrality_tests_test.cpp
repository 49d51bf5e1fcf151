// The neutrality tests of the statistics layer on small samples: the
// Ewens-Watterson and Slatkin tests against an exact enumeration of the
// Ewens distribution, Chakraborty's test against theta(Hom) solved by
// bisection here, Fu's Fs on the reference sample F-D1, the classes at
// distance 0, and the simulated samples read back from a genealogy.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/log_dir_fixture.h"
#include "model/haplo_db.h"
#include "model/report_lines.h"
#include "popstats/pop_genetics.h"
#include "config/settings.h"

namespace {

using tavi_test::count_reports;

class NeutralityTestsTest : public tavi_test::LogDirTest {
protected:
    std::vector<std::unique_ptr<HaploDef>> defs;
    PopGenetics sample;
    ::settings run;

    void SetUp() override
    {
        LogDirTest::SetUp();
        sample.name = "pop1";
        PopGenetics::get_B_num_mat();
    }

    // One haplotype entry per count.
    void counts(std::vector<int> const& values)
    {
        for (int c : values) {
            defs.push_back(std::make_unique<HaploDef>());
            defs.back()->id = std::to_string(defs.size()).c_str();
            defs.back()->content = "A";
            sample.haplotypeEntries.Add(new PHaploDef{defs.back().get(), c});
            sample.sampleSize += c;
        }
        sample.numEntries = sample.numDistinctHaplotypes = static_cast<int>(values.size());
    }

    static void fill(PopGenetics::ClassList& list, std::vector<int> const& values)
    {
        for (int c : values) list.Add(new AHaplFreq{double(c), double(c) * c, 0.0, 0.0});
    }

    int reports(std::string const& kind, std::string const& origin, int code)
    {
        return count_reports(log_lines(), kind, origin, E.message(code));
    }
};

bool contains(std::string const& text, std::string const& part)
{
    return text.find(part) != std::string::npos;
}

// The Ewens distribution of n copies conditioned on m classes, enumerated
// over the partitions of n into m parts: every partition weighs
// prod_j 1 / (j^a_j a_j!) (a_j classes of size j). Gives the exact moments
// of F = sum (size/n)^2, P(F <= F observed) and Slatkin's exact P, the
// probability of a configuration not more probable than the observed one.
struct ExactEwens {
    double mean = 0.0;
    double sd = 0.0;
    double atMost = 0.0;    // P(F <= F observed)
    double slatkin = 0.0;   // P(weight <= weight observed)
};

ExactEwens exact_ewens(std::vector<int> const& observed)
{
    int n = 0;
    for (int c : observed) n += c;
    int const m = static_cast<int>(observed.size());
    auto weight_and_F = [n](std::vector<int> const& parts, double& F) {
        double w = 1.0;
        F = 0.0;
        std::vector<int> a(n + 1, 0);
        for (int p : parts) {
            ++a[p];
            F += (double(p) / n) * (double(p) / n);
        }
        for (int j = 1; j <= n; ++j)
            for (int r = 1; r <= a[j]; ++r) w /= j * r;
        return w;
    };
    double observedF = 0.0;
    double const observedWeight = weight_and_F(observed, observedF);
    double total = 0.0, sum = 0.0, sum2 = 0.0, below = 0.0, lessProbable = 0.0;
    std::vector<int> parts;
    std::function<void(int, int, int)> walk = [&](int left, int classes, int maxPart) {
        if (classes == 0) {
            if (left != 0) return;
            double F = 0.0;
            double const w = weight_and_F(parts, F);
            total += w;
            sum += w * F;
            sum2 += w * F * F;
            if (F <= observedF + 1e-12) below += w;
            if (w <= observedWeight * (1 + 1e-9)) lessProbable += w;
            return;
        }
        for (int p = std::min(left - classes + 1, maxPart); p >= 1; --p) {
            parts.push_back(p);
            walk(left - p, classes - 1, p);
            parts.pop_back();
        }
    };
    walk(n, m, n);
    ExactEwens r;
    r.mean = sum / total;
    r.sd = std::sqrt(sum2 / total - r.mean * r.mean);
    r.atMost = below / total;
    r.slatkin = lessProbable / total;
    return r;
}

TEST_F(NeutralityTestsTest, EwensWattersonOnFD1)
{
    // Classes 3 and 1 of 4 copies: F = (9 + 1) / 16 = 0.625, T = -ln 3.
    // Exact E[F] = 8/11 x 0.625 + 3/11 x 0.5 = 0.590909; both F values are
    // at most 0.625, so P = 1. Tolerance: 4 standard errors of 1000 draws.
    counts({3, 1});
    run.NumIterationsNeutralityTests = 1000;
    global_ran3().seed(-42);
    PopGenetics::ClassList classes(10, 10);
        fill(classes, {3, 1});
    std::ostringstream out;
    sample.EW_neutrality_tests(run, out, classes);
    ExactEwens const exact = exact_ewens({3, 1});
    EXPECT_NEAR(exact.mean, 0.590909, 1e-6);
    EXPECT_DOUBLE_EQ(sample.ewObsF, 0.625);
    EXPECT_DOUBLE_EQ(sample.slatkinObsStat, -std::log(3.0));
    EXPECT_NEAR(sample.ewExpF, exact.mean, 4.0 * exact.sd / std::sqrt(1000.0));
    EXPECT_EQ(sample.ewProbF, 1.0);
    std::string const text = out.str();
    EXPECT_TRUE(contains(text, "Observed F value                       :     0.62500\n")) << text;
    EXPECT_TRUE(contains(text, "No. of simulated samples               :        1000\n")) << text;
    EXPECT_TRUE(contains(text, "\nObserved haplotype frequencies\n")) << text;
    EXPECT_TRUE(contains(text, "         1   0.7500000          3.0000\n")) << text;
    EXPECT_TRUE(contains(text, "     Total   1.0000000          4.0000\n")) << text;
    EXPECT_TRUE(contains(text, "as predicted by Ewens' (1972) sampling distribution\n")) << text;
}

TEST_F(NeutralityTestsTest, EwensWattersonOnTenCopiesInFourClasses)
{
    // Classes 5, 3, 1, 1: F = (25 + 9 + 1 + 1) / 100 = 0.36. The exact mean
    // of F and P(F <= 0.36) come from enumerating the partitions of 10 into
    // 4 parts; tolerances: 4 standard errors of 1000 draws.
    counts({5, 3, 1, 1});
    run.NumIterationsNeutralityTests = 1000;
    global_ran3().seed(-7);
    PopGenetics::ClassList classes(10, 10);
        fill(classes, {5, 3, 1, 1});
    std::ostringstream out;
    sample.EW_neutrality_tests(run, out, classes);
    ExactEwens const exact = exact_ewens({5, 3, 1, 1});
    EXPECT_DOUBLE_EQ(sample.ewObsF, 0.36);
    EXPECT_NEAR(sample.ewExpF, exact.mean, 4.0 * exact.sd / std::sqrt(1000.0));
    EXPECT_NEAR(sample.ewProbF, exact.atMost, 4.0 * std::sqrt(exact.atMost * (1 - exact.atMost) / 1000.0));
    EXPECT_GE(sample.slatkinExactP, 0.0);
    EXPECT_LE(sample.slatkinExactP, 1.0);
}

// P(F <= F observed) counts every random sample whose F equals the
// observed one: the configuration itself, drawn in any order, and another
// with the same sum of squares (5, 2, 2, 2 ties with 4, 4, 2, 1 at 37).
// Summed as doubles in the draw order against the observed F summed in
// descending order, ties were lost in some orders (5, 4, 2, 1, rflp South1:
// 0.2536 for 0.3014). Exact P by the Ewens sampling formula in python3,
// each partition of 12 into 4 parts weighing prod_j 1 / (j^a_j a_j!),
// compared by integer sums of squares: 102995/341747, 151595/341747,
// 8561/38225, 3325/36184. Tolerance: 4 standard errors of 50,000 draws.
TEST_F(NeutralityTestsTest, EwensWattersonCountsTiesWithTheObservedF)
{
    struct Case {
        std::vector<int> classes;
        double exactP;
        long seed;
    } const cases[] = {
        {{5, 4, 2, 1}, 102995.0 / 341747.0, -21},
        {{6, 3, 2, 1}, 151595.0 / 341747.0, -22},
        {{4, 4, 2, 1}, 8561.0 / 38225.0, -23},
        {{3, 3, 3, 1}, 3325.0 / 36184.0, -24},
    };
    int const R = 50000;
    for (Case const& c : cases) {
        PopGenetics fresh;
        for (int v : c.classes) fresh.sampleSize += v;
        fresh.numEntries = fresh.numDistinctHaplotypes = static_cast<int>(c.classes.size());
        run.NumIterationsNeutralityTests = R;
        global_ran3().seed(c.seed);
        PopGenetics::ClassList classes(10, 10);
        fill(classes, c.classes);
        std::ostringstream out;
        fresh.EW_neutrality_tests(run, out, classes);
        EXPECT_NEAR(exact_ewens(c.classes).atMost, c.exactP, 1e-12);
        EXPECT_NEAR(fresh.ewProbF, c.exactP, 4.0 * std::sqrt(c.exactP * (1 - c.exactP) / R)) << c.exactP;
    }
}

TEST_F(NeutralityTestsTest, SlatkinRanksConfigurationsByEwensProbability)
{
    // Slatkin's P is the probability of a configuration not more probable
    // than the observed one; repeated class sizes carry the a_j! of the
    // Ewens probability. Reference values by enumeration of the partitions
    // of 40 into k parts, here and in tests/popstats/exact_reference_values.py
    // (python3 tests/popstats/exact_reference_values.py). Tolerance 0.01 over
    // 10,000 random samples (about 2 standard errors at P = 0.6).
    struct Case {
        std::vector<int> classes;
        double exactP;
        long seed;
    } const cases[] = {
        {{13, 13, 13, 1}, 0.01075, -11},   // T without ln a_j! gave 0.213
        {{20, 10, 5, 3, 1, 1}, 0.60239, -12},
    };
    for (Case const& c : cases) {
        PopGenetics fresh;
        fresh.sampleSize = 0;
        for (int v : c.classes) fresh.sampleSize += v;
        fresh.numEntries = fresh.numDistinctHaplotypes = static_cast<int>(c.classes.size());
        run.NumIterationsNeutralityTests = 10000;
        global_ran3().seed(c.seed);
        PopGenetics::ClassList classes(10, 10);
        fill(classes, c.classes);
        std::ostringstream out;
        fresh.EW_neutrality_tests(run, out, classes);
        EXPECT_NEAR(exact_ewens(c.classes).slatkin, c.exactP, 5e-6) << c.exactP;
        EXPECT_NEAR(fresh.slatkinExactP, c.exactP, 0.01) << c.exactP;
    }
}

TEST_F(NeutralityTestsTest, EwensWattersonRefusals)
{
    struct Case {
        std::vector<int> classes;
        char const* text;
    } const cases[] = {
        {{4}, "\nThe test is impossible because there is only one allele in \nthe sample"},
        {{1, 1, 1}, "\nThe test is impossible because all gene copies are different"},
    };
    for (Case const& c : cases) {
        PopGenetics fresh;
        fresh.sampleSize = 0;
        for (int v : c.classes) fresh.sampleSize += v;
        PopGenetics::ClassList classes(10, 10);
        fill(classes, c.classes);
        std::ostringstream out;
        fresh.EW_neutrality_tests(run, out, classes);
        EXPECT_TRUE(contains(out.str(), c.text)) << out.str();
        EXPECT_EQ(fresh.ewExpF, -1.0);
    }
}

TEST_F(NeutralityTestsTest, ChakrabortyOnFD1)
{
    // n = 4, counts 3 and 1: H = 4/3 (1 - 10/16) = 0.5, homozygosity 0.5.
    // theta(Hom) solves theta (1 + 2 (1 + theta) / ((2 + theta)(3 + theta)))
    // = 1/0.5 - 1 (bisection below); then E[k] = sum_{i<4} theta/(theta+i),
    // P(K = 2) = 11 theta^2 / (theta)_4 and P(K >= 2) = 1 - 6 theta / (theta)_4.
    counts({3, 1});
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 200; ++i) {
        double const t = (lo + hi) / 2;
        (t * (1 + 2 * (1 + t) / ((2 + t) * (3 + t))) < 1.0 ? lo : hi) = t;
    }
    double const t = lo, rising = t * (t + 1) * (t + 2) * (t + 3);
    double const expected = 1 + t / (t + 1) + t / (t + 2) + t / (t + 3);
    std::ostringstream out;
    sample.Chakraborty_neutr_test(out);
    EXPECT_NEAR(sample.chakrabortyExpectedK, expected, 1e-6);
    EXPECT_NEAR(sample.chakrabortyPkOrMore, 1 - 6 * t / rising, 1e-6);
    std::string const text = out.str();
    EXPECT_TRUE(contains(text, "Observed Homozygosity        :     0.50000\n")) << text;
    EXPECT_TRUE(contains(text, "Exp. No. of alleles          :     1.89853\n")) << text;
    EXPECT_TRUE(contains(text, "P(exactly k alleles)         :     0.45693\n")) << text;
    EXPECT_TRUE(contains(text, "P(k or more alleles)         :     0.66616\n")) << text;
    EXPECT_NEAR(11 * t * t / rising, 0.45693, 5e-6);
}

TEST_F(NeutralityTestsTest, ChakrabortyRefusals)
{
    counts({4});
    std::ostringstream one;
    sample.Chakraborty_neutr_test(one);
    EXPECT_TRUE(contains(one.str(), "when there is a single haplotype in the sample. Skipping task...\n"));
    PopGenetics different;
    different.sampleSize = 3;
    different.numDistinctHaplotypes = 3;
    std::ostringstream all;
    different.Chakraborty_neutr_test(all);
    EXPECT_TRUE(contains(all.str(), "\nThe test is impossible because all gene copies are different\n"));
    EXPECT_EQ(different.chakrabortyPkOrMore, -1.0);
}

TEST_F(NeutralityTestsTest, FuFsOnFD1AndItsLimits)
{
    // theta(pi) = 1, k = 2, n = 4: Fs = ln 3 (worked out in neutrality_test).
    counts({3, 1});
    double Fs = 0.0;
    EXPECT_EQ(sample.Fu_Fs(1.0, 2, Fs, true), 1);
    EXPECT_NEAR(Fs, std::log(3.0), 1e-9);
    // No diversity: FLT_MAX, warned only when asked.
    EXPECT_EQ(sample.Fu_Fs(0.0, 2, Fs, false), 0);
    EXPECT_EQ(Fs, FLT_MAX);
    EXPECT_EQ(reports("WARNING", "PopulDNA::Fu_Fs()", 187), 0);
    EXPECT_EQ(sample.Fu_Fs(0.0, 2, Fs, true), 0);
    EXPECT_EQ(reports("WARNING", "PopulDNA::Fu_Fs()", 187), 1);
    // 5000 gene copies: warning 179, Fs unchanged.
    sample.sampleSize = 5000;
    Fs = 12.5;
    EXPECT_EQ(sample.Fu_Fs(1.0, 2, Fs, true), 0);
    EXPECT_EQ(Fs, 12.5);
    EXPECT_GE(reports("WARNING", "PopulDNA::Fu_Fs()", 179), 1);
}

TEST_F(NeutralityTestsTest, ClassesAtDistanceZero)
{
    // Entries 0 and 2 at distance 0: classes {2 + 4, 1}.
    counts({2, 1, 4});
    RectMat m(3, 3);
    m(1, 0) = 1.0;
    m(2, 0) = 0.0;
    m(2, 1) = 1.0;
    PopGenetics::ClassList classes(4, 10);
    ASSERT_EQ(sample.check_hapl_freqs(m, classes), 1);
    ASSERT_EQ(classes.count(), 2);
    EXPECT_EQ(classes[0]->value, 6.0);
    EXPECT_EQ(classes[0]->square, 36.0);
    EXPECT_EQ(classes[1]->value, 1.0);
    RectMat small(2, 2);
    PopGenetics::ClassList none(4, 10);
    EXPECT_EQ(sample.check_hapl_freqs(small, none), 0);
    EXPECT_EQ(none.count(), 0);
    sample.sampleSize = 8;
    PopGenetics::ClassList wrong(4, 10);
    EXPECT_EQ(sample.check_hapl_freqs(m, wrong), 0);
    EXPECT_EQ(reports("ERROR", "PopGenetics::check_hapl_freqs", 169), 1);
}

TEST_F(NeutralityTestsTest, SimulatedSamplesReadBackAsHaplotypes)
{
    Mut_Type dna;
    dna.model = Mut_Type::DNA;
    // Ten identical tips hit at sites 3, 9, 10 and 40 of 100: one
    // haplotype "1" of 10 copies, its sequence the four sites hit.
    HitSites tips;
    tips.num_sites = 100;
    tips.sites = {3, 9, 10, 40};
    tips.tips.assign(10, {0, 1, 2, 3});
    Haplo_DB list;
    PopGenetics read;
    ASSERT_EQ(read.read_simulated_sample(tips, list, dna), 1);
    EXPECT_EQ(read.numDistinctHaplotypes, 1);
    EXPECT_EQ(read.sampleSize, 10.0);
    ASSERT_EQ(read.haplotypeEntries.count(), 1);
    EXPECT_EQ(read.haplotypeEntries[0]->count, 10);
    EXPECT_STREQ(read.haplotypeEntries[0]->def->id.text(), "1");
    EXPECT_STREQ(read.haplotypeEntries[0]->def->content.text(), "AGCT");   // states 0, 1, 2, 3
    EXPECT_EQ(list.haplotypes.count(), 1);

    // Two-state: state 1 reads '1', any other '0'; tip 3 (1 1 2 3) differs
    // and gets identifier "4".
    tips.tips[3][0] = 1;
    Mut_Type binary;
    binary.model = Mut_Type::BINARY;
    Haplo_DB list2;
    PopGenetics read2;
    ASSERT_EQ(read2.read_simulated_sample(tips, list2, binary), 1);
    ASSERT_EQ(read2.haplotypeEntries.count(), 2);
    EXPECT_STREQ(read2.haplotypeEntries[0]->def->content.text(), "0100");
    EXPECT_STREQ(read2.haplotypeEntries[1]->def->id.text(), "4");
    EXPECT_STREQ(read2.haplotypeEntries[1]->def->content.text(), "1100");
    EXPECT_EQ(read2.haplotypeEntries[0]->count, 9);

    // No site hit: one haplotype of one site, the same at every tip.
    HitSites unhit;
    unhit.num_sites = 100;
    unhit.tips.assign(6, {});
    Haplo_DB list3;
    PopGenetics one;
    ASSERT_EQ(one.read_simulated_sample(unhit, list3, dna), 1);
    ASSERT_EQ(one.haplotypeEntries.count(), 1);
    EXPECT_EQ(one.haplotypeEntries[0]->count, 6);
    EXPECT_STREQ(one.haplotypeEntries[0]->def->content.text(), "A");

    // No sites: nothing read, success.
    HitSites bare;
    bare.tips.assign(3, {});
    PopGenetics none;
    EXPECT_EQ(none.read_simulated_sample(bare, list, dna), 1);
    EXPECT_EQ(none.haplotypeEntries.count(), 0);
}

// A simulated sequence longer than a string assignment takes is held whole.
TEST_F(NeutralityTestsTest, SimulatedSequencesLongerThanAStringAssignmentAreWhole)
{
    Mut_Type binary;
    binary.model = Mut_Type::BINARY;
    HitSites tips;
    int const hit = my_string::max_length + 10;
    tips.num_sites = hit;
    for (int k = 0; k < hit; ++k) tips.sites.push_back(k);
    tips.tips.assign(2, std::vector<int32_t>(static_cast<std::size_t>(hit), 0));
    tips.tips[1].back() = 1;
    Haplo_DB list;
    PopGenetics read;
    ASSERT_EQ(read.read_simulated_sample(tips, list, binary), 1);
    ASSERT_EQ(read.haplotypeEntries.count(), 2);
    EXPECT_EQ(read.haplotypeEntries[0]->def->content.length(), hit);
    EXPECT_EQ(read.haplotypeEntries[1]->def->content.text()[hit - 1], '1');
}

TEST_F(NeutralityTestsTest, HitTableOfAnotherSizeIsRefused)
{
    counts({5, 5});
    Mut_Type dna;
    dna.model = Mut_Type::DNA;
    ASSERT_EQ(sample.tree.allocate_tree(10), 1);
    global_ran3().seed(-3);
    TNode::hits.set_count(0);
    // Whole sequences on a standard genealogy.
    auto simulate = [&](int sites) {
        sample.tree.build_tree();
        TNode::_tot_mut = 0;
        sample.sprinkle_mutations(4.0, sites, dna, 0.0, 1.0, 1.0, 0.33);
    };
    simulate(100);
    EXPECT_EQ(TNode::hits.count(), 100);
    EXPECT_GT(sample.simNumMutations, 0);
    simulate(50);
    EXPECT_EQ(sample.simNumMutations, 0);
    EXPECT_EQ(reports("WARNING", "PopGenetics::sprinkle_mutations()", 177), 1);
    TNode::hits.set_count(0);
    simulate(50);
    EXPECT_EQ(TNode::hits.count(), 50);
    TNode::hits.set_count(0);
}

}  // namespace
