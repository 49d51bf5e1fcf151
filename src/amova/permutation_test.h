// The common scheme of the AMOVA permutation tests.
//
// Every design tests a variance component the same way: P requested
// permutations are dealt in turn to b = (int)sqrt(P) blocks, so that
// P' = b * (P / b + 1) permutations actually run; a permuted statistic
// within 1e-10 of the observed value counts as equal, otherwise one beyond
// it on the test's side counts as extreme; the p-value is
// (extreme + equal) / P' and its standard deviation comes from the spread
// of the per-block proportions. The null values are then summarised in
// B = (int)sqrt(P') histogram classes (at least 3, at most 20).
//
// This header holds that arithmetic as small value types free of any
// output (TestPlan, PermutationTally), the writers of the significance
// lines, and ComponentTest, the description of one test that a design hands
// to Amova::test_component, which runs the whole scheme for it.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "amova/null_distributions.h"
#include "foundation/value_array.h"

namespace amova {

// Which permuted values count as extreme.
enum class Tail {
    upper,   // s > observed
    lower,   // s < observed
};

// The sizes of one test: blocks b, permutations run P', histogram bins B.
// All 0 when the requested number is 0 or negative (no test).
struct TestPlan {
    int blocks = 0;
    std::int64_t run = 0;
    int bins = 0;
};

// The most permutations one test runs: P' and the block count must stay
// within int (the block count, the null-value arrays), and a test of 2e9
// permutations already runs for days. The settings reader refuses a
// larger NumPermutationsAMOVA with a warning; plan_test cuts it to this.
inline constexpr std::int64_t max_permutations = 2000000000;

// b = (int)sqrt((float)P); P' = b * (P / b + 1); B = (int)sqrt((float)P')
// kept within 3 .. 20. P above max_permutations counts as max_permutations.
TestPlan plan_test(std::int64_t permutations);

// The counts of one test: equal and extreme permutations overall and per
// block, the permutations being dealt to the blocks in turn.
class PermutationTally {
public:
    explicit PermutationTally(TestPlan const& plan);

    // Back to no permutation counted (the next one goes to block 1).
    void reset();
    // Counts the statistic s of the next permutation against observed.
    void count(double s, double observed, Tail tail);

    std::int64_t equal() const { return equal_; }
    std::int64_t extreme() const { return extreme_; }
    std::int64_t counted() const { return counted_; }
    // (extreme + equal) / P'.
    double p_value() const;
    // sqrt(sum over blocks of (q_i - p)^2 / ((b - 1) b)), q_i the block's
    // proportion of equal or extreme permutations, in single precision;
    // 0 with fewer than two blocks.
    float std_dev() const;

    // Tolerance within which a permuted value equals the observed one.
    static constexpr double equality_band = 1e-10;

private:
    TestPlan plan_;
    std::vector<float> blocks_;
    std::int64_t equal_ = 0;
    std::int64_t extreme_ = 0;
    std::int64_t counted_ = 0;
};

// "\nSignificance tests (", P', " permutations)\n" and its underline: the
// heading that precedes the first test of a design.
void print_significance_heading(std::ostream& os, std::int64_t run);

// The three lines of one test: the label and P(extreme), P(equal), and the
// p-value with its standard deviation; "N.A." in each when the statistic
// is not defined (a total variance of 0, so that every index is 0 / 0).
void print_significance_lines(std::ostream& os, char const* label, PermutationTally const& tally,
                              bool defined = true);

// Whole milliseconds between two readings of the process clock.
long elapsed_ms(long start_ticks, long end_ticks);

// One permutation test of a variance component by the common scheme, as a
// design describes it to Amova::test_component, and what the test gives.
struct ComponentTest {
    int component = 0;               // 0 .. 3 for Va .. Vd: file, file title, histogram name
    double observed = 0.0;
    Tail tail = Tail::upper;
    char const* label = "";          // first significance line, e.g. "Va and FST : P(rand. value > obs. value)  = "
    char const* origin = "";         // origin of the reports of the test
    char const* histogram_origin = "";   // origin of the reports of the histogram arrays
    bool list_populations = false;   // the null-distribution file lists the samples first
    bool first_of_design = true;     // prints the significance heading first
    double progress_step = 3.0;      // added to the work done every 100 permutations
    std::function<void()> permute;   // shuffles the units and recounts what moved
    std::function<double()> statistic;   // the component on the permuted data
    MY_TArrayAsVector<double>* record_values = nullptr;   // the result record's null distribution
    // Test of samples among groups: every value with the arrangement of the
    // sample table that gave it; the file then shows them, sorted by value.
    std::vector<FloatsAndPops>* arrangements = nullptr;
    // False when there is no variation at all (a total variance of 0, so
    // that every index is 0 / 0): the permutations run all the same,
    // keeping the random stream of what follows, but the test shows "N.A."
    // and its p_value is NaN.
    bool defined = true;

    // Results.
    bool ran = false;                // false when no permutation was asked for
    double p_value = 0.0;
    float std_dev = 0.0f;
    std::int64_t equal = 0;
    std::int64_t extreme = 0;
    NullHistogram histogram;         // filled when null distributions are kept
};

}  // namespace amova
