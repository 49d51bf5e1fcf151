// The Markov chain of the exact test of sample differentiation.
//
// The chain walks over the contingency tables of samples (rows) by distinct
// haplotypes or genotypes (columns) that keep the observed row and column
// totals (Raymond and Rousset 1995). A step picks two cells of two rows and
// two columns and moves one count around the rectangle they make; the move
// is accepted by the Metropolis rule on the ratio of the probabilities of
// the new and the old table under the hypergeometric law of tables with
// those margins. The log of the ratio is summed in extended precision from a
// table of logarithms of the integers, so no product of counts is ever
// formed in a width that could overflow; the ratio itself, needed for the
// acceptance, is formed from 64-bit products.
//
// A test runs the chain in batches: every batch starts from the observed
// table, forgets it over a number of dememorisation steps, and then counts
// the steps at which the current table is not more probable than the
// observed one. The P value is the share of such steps over all batches;
// its standard deviation comes from the spread of the batch frequencies,
// folded as each batch ends (nothing is kept per batch, so a chain of any
// length holds no more memory than its table).
//
// Everything here is a kernel: plain tables, a generator and a progress
// callback; no settings, log or result document.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/random.h"

namespace structure_tests {

// ln k for the integers k >= 1, tabulated up to a bound and computed beyond
// it.
class LnTable {
public:
    // Tabulates ln k for k = 1 .. min(largest, 4,194,304).
    explicit LnTable(long largest);
    double operator()(long k) const
    {
        return k < static_cast<long>(values_.size()) ? values_[k] : ln_beyond(k);
    }

private:
    static double ln_beyond(long k);
    std::vector<double> values_;   // values_[k] = ln k; values_[0] unused
};

// A table of counts: rows x columns cells, row after row.
struct CountTable {
    int rows = 0;
    long columns = 0;
    std::vector<int> cells;

    int* row(int r) { return cells.data() + static_cast<long>(r) * columns; }
    // Sum of all cells.
    long total() const;
};

// One step on a two-row table of m >= 2 columns. Draws a column c1, then a
// column c2 != c1 (each as the integer part of u times m, drawn again while
// it equals m); the candidate moves one count from row0[c1] to row0[c2] and
// one from row1[c2] to row1[c1]. Its ratio r = row0[c1] row1[c2] /
// ((row0[c2] + 1)(row1[c1] + 1)); when r < 1 a uniform u is drawn and u > r
// rejects the move (u > r is compared as u times the 64-bit denominator
// against the 64-bit numerator). An applied move returns r and adds ln r to
// log_sum; a rejected one (r = 0 always is) returns 1 and leaves log_sum
// alone.
double pair_table_step(int* row0, int* row1, long m, LnTable const& ln, long double& log_sum,
                       Ran3Generator& gen, long& seed);

// One step on a table of R >= 2 rows and m >= 2 columns: draws a row r1, a
// column c1, a row r2 != r1 and a column c2 != c1, in that order, and moves
// one count from (r1, c1) to (r1, c2) and one from (r2, c2) to (r2, c1),
// with the ratio and acceptance of pair_table_step.
double full_table_step(CountTable& table, LnTable const& ln, long double& log_sum, Ran3Generator& gen,
                       long& seed);

// The batches of a chain of `steps` requested steps: more than 50,000
// steps run in batches of 10,000 (steps div 10,000 of them); 20,000 to
// 50,000 in batches of 5,000 (steps div 5,000); fewer than 20,000 in ten
// batches of 2,000, whatever their number.
struct BatchPlan {
    std::int64_t batches = 0;
    std::int64_t batch_size = 0;
};
BatchPlan batch_plan(std::int64_t steps);

// The steps that a chain of `steps` requested steps makes when it runs all
// its batches (20,000 for 5,000, 20,000 for 23,000): what the pair table
// prints as the chain length. 0 below 1 step, where no chain runs.
std::int64_t chain_steps(std::int64_t steps);

// The two tests: a pair of samples steps with pair_table_step and stops
// once the s.d. is below the precision; all samples together step with
// full_table_step (also when there are only two) and stop once the s.d. is
// at most the precision. Neither stops early while no step or every step
// so far was a hit: the s.d. of such batch shares is 0, which says nothing
// of the precision of a share that no hit (or no miss) has yet measured.
enum class ChainKind { pair, all_samples };

struct ChainSettings {
    ChainKind kind = ChainKind::pair;
    std::int64_t steps = 100000;          // requested chain length; below 1 no test is made
    std::int64_t dememorisation = 10000;  // steps made before every batch
    double precision = 0.0;       // stopping precision of the s.d.
    int const* stop_flag = nullptr;   // when set (non-zero) before a batch, the chain stops without a result
};

struct ChainResult {
    bool made = false;     // false when no step was made (no steps requested, or stopped)
    double p = -1.0;       // share of counted steps whose table is not more probable than the observed one
    double sd = 1.0;       // standard deviation of p from the batch frequencies
    std::int64_t steps = 0;   // counted steps (dememorisation excluded)
    std::int64_t hits = 0;    // counted steps whose table was not more probable than the observed one

    // True when some but not every counted step was a hit: only then does
    // the s.d. measure the precision of p.
    bool resolved() const { return hits > 0 && hits < steps; }
};

// Runs the chain from the observed table, which must have at least two rows
// and two columns (exactly two for the pair kind). After every batch,
// progress(batch_size) is called. A step is counted as a
// hit when the log ratio of its table to the observed one is at most 1e-6.
// The s.d. after batch b >= 2 (from 0) is the square root of the sum over
// the earlier batches k < b of (f_k - P)^2, divided by (b - 1) b, where f_k
// is the hit frequency of batch k and P the running P value.
ChainResult run_differentiation_chain(CountTable const& observed, ChainSettings const& chain, Ran3Generator& gen,
                                      std::function<void(std::int64_t)> const& progress);

}  // namespace structure_tests
