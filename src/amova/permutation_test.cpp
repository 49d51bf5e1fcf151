/*
 * Runs one AMOVA permutation test from planning to printed result. Amova::test_component turns the
 * number asked for into a TestPlan, then loops over permute, statistic and
 * PermutationTally::count, and only after the last permutation reads the p-value and standard
 * deviation from the tally. The outcome goes back into the ComponentTest, to the result file and,
 * when null distributions are kept, to a file of their own and a histogram.
 * Amova::print_histograms comes last, since it reads the ran flags and histograms that finished
 * tests left behind.
 */
#include "amova/permutation_test.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <limits>
#include <new>

#include "amova/amova.h"
#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "project/dist_mat.h"
#include "config/settings.h"

namespace amova {

// For 1000 requested permutations, sqrt gives 31 blocks, 1000 / 31 + 1 = 33 permutations per
// block, so 1023 run, and the 31 classes are cut to 20. A request of 1 gives 1 block, 2
// permutations and 3 classes.
TestPlan plan_test(std::int64_t permutations)
{
    TestPlan plan;
    if (permutations <= 0) return plan;
    permutations = std::min(permutations, max_permutations);
    plan.blocks = static_cast<int>(std::sqrt(static_cast<float>(permutations)));
    plan.run = plan.blocks * (permutations / plan.blocks + 1);
    plan.bins = std::clamp(static_cast<int>(std::sqrt(static_cast<float>(plan.run))), 3, 20);
    return plan;
}

PermutationTally::PermutationTally(TestPlan const& plan)
    : plan_(plan), blocks_(static_cast<std::size_t>(plan.blocks + 2), 0.0f)
{
}

void PermutationTally::reset()
{
    std::fill(blocks_.begin(), blocks_.end(), 0.0f);
    equal_ = extreme_ = counted_ = 0;
}

// Needs a plan with at least one block, because the block index is a remainder by plan_.blocks;
// test_component returns before building a tally when nothing is to run.
void PermutationTally::count(double s, double observed, Tail tail)
{
    float& block = blocks_[static_cast<std::size_t>(counted_ % plan_.blocks)];
    ++counted_;
    // Equality is tested before the tail, so a value that differs from the observed one only by
    // rounding counts as equal for both tails. A NaN on either side fails every comparison: the
    // permutation is counted but is neither equal nor extreme.
    if (std::fabs(s - observed) < equality_band) {
        ++equal_;
        block += 1.0f;
    } else if (tail == Tail::upper ? s > observed : s < observed) {
        ++extreme_;
        block += 1.0f;
    }
}

double PermutationTally::p_value() const
{
    // The divisor is the planned number, not counted_, so the value is the p-value only once all
    // planned permutations have been counted.
    return plan_.run > 0 ? static_cast<double>(extreme_ + equal_) / static_cast<double>(plan_.run) : 0.0;
}

float PermutationTally::std_dev() const
{
    int const b = plan_.blocks;
    if (b < 2) return 0.0f;
    // The division is exact because run is a multiple of b, and dealing in turn gives each block
    // the same share.
    float const per_block = static_cast<float>(plan_.run / b);
    float const p = static_cast<float>(p_value());
    float sum = 0.0f;
    for (int i = 0; i < b; ++i) {
        float const deviation = blocks_[i] / per_block - p;
        sum += deviation * deviation;
    }
    // With 2 blocks of 3 permutations holding 1 and 2 hits, p is 0.5, the deviations are -1/6 and
    // 1/6, and the result is sqrt((2/36) / 2), about 0.167.
    return std::sqrt(sum / static_cast<float>((b - 1) * b));
}

void print_significance_heading(std::ostream& os, std::int64_t run)
{
    os << "\nSignificance tests (" << run << " permutations)\n" << "------------------\n\n";
}

void print_significance_lines(std::ostream& os, char const* label, PermutationTally const& tally, bool defined)
{
    double const run = static_cast<double>(tally.counted());
    auto proportion = [&os, defined](double value) -> std::ostream& {
        // The fixed format stays set on the stream after the call, and the standard deviation
        // printed below relies on it.
        os.setf(std::ios::fixed, std::ios::floatfield);
        if (!defined) return os << std::setw(8) << "N.A.";
        return os << std::setw(8) << std::setprecision(5) << value;
    };
    os << label;
    proportion(static_cast<double>(tally.extreme()) / run) << '\n';
    os << "             P(rand. value = obs. value)  = ";
    proportion(static_cast<double>(tally.equal()) / run) << '\n';
    os << "                                  P-value = ";
    proportion(tally.p_value());
    if (defined) os << "+-" << std::setprecision(5) << tally.std_dev();
    os << "\n\n";
}

long elapsed_ms(long start_ticks, long end_ticks)
{
    // Counts a million clock ticks to the second, as POSIX defines them: 2500000 ticks give 2500
    // ms. Fractions of a millisecond are dropped.
    return static_cast<long>(static_cast<double>(end_ticks - start_ticks) / 1000000.0 * 1000.0);
}

}  // namespace amova

namespace {

constexpr int not_enough_memory = 0;
constexpr int too_many_elements = 3;
constexpr int missing_null_file = 4;   // 4 .. 7 for the files of Va .. Vd
constexpr int element_limit = INT_MAX;

}  // namespace

my_string const& Amova::null_distribution_file(int component) const
{
    switch (component) {
    case 1: return set.null_distrib_file_b;
    case 2: return set.null_distrib_file_c;
    case 3: return set.null_distrib_file_d;
    default: return set.null_distrib_file_a;
    }
}

// Expects values already sorted by the caller. When the test carries arrangements, these are
// written in place of the bare values.
void Amova::write_null_distribution(amova::ComponentTest const& test, MY_TArrayAsVector<double>& sorted, long ms)
{
    my_string const& name = null_distribution_file(test.component);
    OutputFile file = open_for_writing(name.text(), std::ios::trunc);
    amova::write_null_file_head(file, run_date, permutations, ms, amova::component_name(test.component));
    if (test.list_populations) print_popvect(&file);
    if (test.arrangements) {
        for (FloatsAndPops& arrangement : *test.arrangements) print_p(arrangement, &file);
    } else {
        for (long k = 0; k < sorted.count(); ++k) print_TAV_DOUBLE(sorted[k], static_cast<std::ostream*>(&file));
    }
    if (_AOS_) *_AOS_ << "\t\tdone ! (" << ms << " ms)" << "\tResults in file : \"" << name << "\"\n";
}

// Returns 1 when the test completed or no permutation was asked for, and 0 after a reported
// problem or a stop request; test.ran tells the first two apart.
int Amova::test_component(amova::ComponentTest& test)
{
    // permutations holds the number run once a test has run: the later
    // tests of a design plan from the number asked for.
    if (test.first_of_design) asked_permutations_ = permutations;
    // Planning from the 1023 that a request of 1000 really runs would give the next test 31 * 34 =
    // 1054, hence the saved number.
    amova::TestPlan const plan = amova::plan_test(asked_permutations_);
    test.ran = false;
    if (plan.run == 0) return 1;
    permutations = plan.run;

    // The permuted values are kept for the null-distribution file and
    // histogram, and in the result record for the table over loci of the
    // locus-by-locus AMOVA; otherwise memory does not grow with the
    // permutations.
    bool const keep_values = set.KeepNullDistrib != 0;
    bool const record = test.record_values != nullptr && (keep_values || locus_by_locus_ != 0);
    bool const arrange = test.arrangements != nullptr && keep_values;
    int const samples_moved = static_cast<int>(population_table.size());
    std::unique_ptr<amova::PermutationTally> tally;
    MY_TArrayAsVector<double> values(0, 100);
    try {
        tally = std::make_unique<amova::PermutationTally>(plan);
        // Room is reserved before the loop, so that a shortage is reported before any permutation
        // is spent. The cast to int holds because plan_test caps the request.
        if (keep_values) values.Reallocate(static_cast<int>(plan.run));
        if (record) test.record_values->Reallocate(static_cast<int>(plan.run));
        if (arrange) {
            test.arrangements->clear();
            test.arrangements->reserve(static_cast<std::size_t>(plan.run));
        }
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, test.origin, not_enough_memory);
        return 0;
    }
    try {
        // Has its own try block so that a failure is reported under histogram_origin.
        test.histogram = amova::NullHistogram(plan.bins);
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, test.histogram_origin, not_enough_memory);
        return 0;
    }

    if (N_units >= element_limit || (dist_mat && dist_mat->dim == element_limit)) {
        E.error(ERROR, test.origin, too_many_elements);
        return 0;
    }

    std::clock_t const start = std::clock();
    for (std::int64_t k = 0; k < plan.run; ++k) {
        // Must precede statistic, which reads the data as just permuted.
        test.permute();
        double s = test.statistic();
        tally->count(s, test.observed, test.tail);
        if (keep_values) values.Add(s);
        if (record) test.record_values->Add(s);
        // Taken before the next permute changes population_table again.
        if (arrange) test.arrangements->emplace_back(s, samples_moved, population_table.data());
        // True at k = 0 as well, so 1023 permutations advance the progress 11 times. A stop
        // request is noticed only here, and leaves ran false with no results stored.
        if (k % 100 == 0) {
            settings::global_work_done = static_cast<float>(settings::global_work_done + test.progress_step);
            settings::print_message();
            if (set.stop_flag) return 0;
        }
    }
    values.quickSortArray();
    // A stable sort keeps arrangements with equal values in the order in which they were drawn.
    if (arrange) std::stable_sort(test.arrangements->begin(), test.arrangements->end());
    long const ms = amova::elapsed_ms(start, std::clock());

    if (null_distribution_file(test.component).length() == 0) {
        E.error(WARNING, test.origin, missing_null_file + test.component);
        return 0;
    }
    if (keep_values) write_null_distribution(test, values, ms);

    test.ran = true;
    test.p_value = test.defined ? tally->p_value() : std::numeric_limits<double>::quiet_NaN();
    test.std_dev = tally->std_dev();
    test.equal = tally->equal();
    test.extreme = tally->extreme();
    if (print_results && set.result_file) {
        if (test.first_of_design) amova::print_significance_heading(*set.result_file, plan.run);
        amova::print_significance_lines(*set.result_file, test.label, *tally, test.defined);
    }
    if (keep_values) test.histogram.fill(values.items(), values.count());
    return 1;
}

// observed[k] belongs to tests[k]. The columns point into the tests' own histograms, so the tests
// must outlive the printing.
void Amova::print_histograms(std::vector<amova::ComponentTest const*> const& tests,
                             std::vector<double> const& observed)
{
    if (!set.KeepNullDistrib || !set.result_file) return;
    std::vector<amova::HistogramColumn> columns;
    std::vector<char const*> names;
    std::vector<double> values;
    for (std::size_t k = 0; k < tests.size() && k < observed.size(); ++k) {
        // Skipping before any of the three pushes keeps columns, names and values aligned.
        if (!tests[k]->ran) continue;
        columns.push_back({amova::component_name(tests[k]->component), &tests[k]->histogram});
        names.push_back(amova::component_name(tests[k]->component));
        values.push_back(observed[k]);
    }
    // No histogram for tests that did not run (no permutation asked for).
    if (columns.empty()) return;
    amova::print_histogram_table(*set.result_file, columns);
    amova::print_observed_values(*set.result_file, names, values);
}
