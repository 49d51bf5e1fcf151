#include "structure_tests/contingency_chain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <typeinfo>

#include "foundation/batch_spread.h"

namespace structure_tests {

namespace {

constexpr long largest_tabulated = 1L << 22;
constexpr long double hit_threshold = 1e-6L;

// The log ratio of the current table to the observed one, in extended
// precision: the steps add to a double partial sum, which is folded into
// the extended-precision total after every run of at most fold_interval
// steps, so that the inner loop does no extended arithmetic while the sum
// over a chain of any length keeps the precision of the extended total. A
// step is compared with the threshold as partial <= threshold - total,
// with the right-hand side formed at each fold.
class LogRatioSum {
public:
    static constexpr std::int64_t fold_interval = 256;
    double partial = 0.0;

    bool at_most_threshold() const { return partial <= limit_; }
    void fold()
    {
        total_ += partial;
        partial = 0.0;
        limit_ = static_cast<double>(hit_threshold - total_);
    }

private:
    long double total_ = 0.0L;
    double limit_ = static_cast<double>(hit_threshold);
};

// Deviates of the generator. A plain Ran3Generator is drawn from without
// the virtual call (the chain's inner loop makes millions of draws); a
// generator of another class, such as a test's scripted stream, through it.
struct VirtualDraw {
    Ran3Generator& gen;
    long& seed;
    double operator()() const { return gen.draw(seed); }
};
struct PlainDraw {
    Ran3Generator& gen;
    long& seed;
    double operator()() const { return gen.draw_plain(seed); }
};

// An index in 0 .. n - 1: the integer part of u times n, drawn again while
// it equals n (a deviate close enough to 1 to round up).
template <class Draw>
inline long draw_index(Draw const& draw, long n)
{
    long k;
    do {
        k = static_cast<long>(draw() * static_cast<double>(n));
    } while (k == n);
    return k;
}

// A second index in 0 .. n - 1 that differs from first.
template <class Draw>
inline long draw_other_index(Draw const& draw, long n, long first)
{
    long k;
    do {
        k = draw_index(draw, n);
    } while (k == first);
    return k;
}

// The move that lowers a and b by one and raises c and d by one, accepted
// when its ratio r = ab / ((c + 1)(d + 1)) is at least 1, or else when a
// uniform u drawn for it is not above r (u > r compared as u (c + 1)(d + 1)
// > ab, in exact 64-bit products). An applied move adds ln r to log_sum,
// summed from tabulated logarithms; returns whether it was applied.
template <class Draw>
inline bool try_move(int& a, int& b, int& c, int& d, LnTable const& ln, double& log_sum, Draw const& draw)
{
    std::int64_t const up = static_cast<std::int64_t>(a) * b;
    std::int64_t const down = (static_cast<std::int64_t>(c) + 1) * (static_cast<std::int64_t>(d) + 1);
    if (up < down && (draw() * static_cast<double>(down) > static_cast<double>(up) || up <= 0)) return false;
    log_sum += (ln(a) + ln(b) - ln(static_cast<long>(c) + 1) - ln(static_cast<long>(d) + 1));
    --a;
    --b;
    ++c;
    ++d;
    return true;
}

// The ratio of the move of try_move: ab / ((c + 1)(d + 1)).
inline double move_ratio(int a, int b, int c, int d)
{
    return static_cast<double>(static_cast<std::int64_t>(a) * b) /
           static_cast<double>((static_cast<std::int64_t>(c) + 1) * (static_cast<std::int64_t>(d) + 1));
}

// One step on the two rows: the columns c1 and c2 != c1, then the move.
// Returns the ratio when want_ratio and the move was applied, else 1.
template <bool want_ratio, class Draw>
inline double pair_step(int* row0, int* row1, long m, LnTable const& ln, double& log_sum, Draw const& draw)
{
    long const c1 = draw_index(draw, m);
    long const c2 = draw_other_index(draw, m, c1);
    double const r = want_ratio ? move_ratio(row0[c1], row1[c2], row0[c2], row1[c1]) : 1.0;
    return try_move(row0[c1], row1[c2], row0[c2], row1[c1], ln, log_sum, draw) ? r : 1.0;
}

// One step on the whole table: rows r1, columns c1, r2 != r1, c2 != c1.
template <bool want_ratio, class Draw>
inline double full_step(CountTable& table, LnTable const& ln, double& log_sum, Draw const& draw)
{
    long const r1 = draw_index(draw, table.rows);
    long const c1 = draw_index(draw, table.columns);
    long const r2 = draw_other_index(draw, table.rows, r1);
    long const c2 = draw_other_index(draw, table.columns, c1);
    int* const t1 = table.row(static_cast<int>(r1));
    int* const t2 = table.row(static_cast<int>(r2));
    double const r = want_ratio ? move_ratio(t1[c1], t2[c2], t1[c2], t2[c1]) : 1.0;
    return try_move(t1[c1], t2[c2], t1[c2], t2[c1], ln, log_sum, draw) ? r : 1.0;
}

// Makes n steps from the current table, in runs between folds of the log
// ratio; returns the number of steps after which the table is not more
// probable than the observed one.
template <bool pair, class Draw>
std::int64_t walk(CountTable& table, LnTable const& ln, LogRatioSum& lambda, Draw const& draw, std::int64_t n)
{
    int* const row0 = table.row(0);
    int* const row1 = table.row(1);
    long const columns = table.columns;
    std::int64_t hits = 0;
    while (n > 0) {
        std::int64_t const run = std::min(n, LogRatioSum::fold_interval);
        for (std::int64_t k = 0; k < run; ++k) {
            if constexpr (pair)
                pair_step<false>(row0, row1, columns, ln, lambda.partial, draw);
            else
                full_step<false>(table, ln, lambda.partial, draw);
            hits += lambda.at_most_threshold() ? 1 : 0;
        }
        lambda.fold();
        n -= run;
    }
    return hits;
}

template <class Draw>
ChainResult run_chain(CountTable const& observed, ChainSettings const& chain, Draw const& draw,
                      std::function<void(std::int64_t)> const& progress)
{
    if (chain.steps < 1) return {};
    BatchPlan const plan = batch_plan(chain.steps);
    LnTable const ln(observed.total() + 1);
    BatchSpread earlier;   // the batches before the current one
    ChainResult sofar;     // hits, steps, P and s.d. of the batches run so far
    CountTable table;
    bool const pair = chain.kind == ChainKind::pair;
    for (std::int64_t b = 0; b < plan.batches;) {
        if (chain.stop_flag && *chain.stop_flag) return {};
        table = observed;
        LogRatioSum lambda;
        auto const walk_steps = [&](std::int64_t n) {
            return pair ? walk<true>(table, ln, lambda, draw, n) : walk<false>(table, ln, lambda, draw, n);
        };
        (void)walk_steps(chain.dememorisation);
        std::int64_t const h = walk_steps(plan.batch_size);
        sofar.hits += h;
        sofar.steps += plan.batch_size;
        sofar.p = static_cast<double>(sofar.hits) / static_cast<double>(sofar.steps);
        if (b < 2) {
            ++b;
        } else {
            sofar.sd = earlier.sd_around(sofar.p);
            bool const precise =
                sofar.resolved() && (pair ? sofar.sd < chain.precision : sofar.sd <= chain.precision);
            b = precise ? plan.batches : b + 1;
        }
        earlier.add(static_cast<double>(h) / static_cast<double>(plan.batch_size));
        progress(plan.batch_size);
    }
    sofar.made = true;
    return sofar;
}

}  // namespace

LnTable::LnTable(long largest)
{
    long const n = std::clamp(largest, 1L, largest_tabulated);
    values_.resize(static_cast<std::size_t>(n) + 1);
    for (long k = 1; k <= n; ++k) values_[k] = std::log(static_cast<double>(k));
}

double LnTable::ln_beyond(long k)
{
    return std::log(static_cast<double>(k));
}

long CountTable::total() const
{
    long sum = 0;
    for (int c : cells) sum += c;
    return sum;
}

double pair_table_step(int* row0, int* row1, long m, LnTable const& ln, long double& log_sum, Ran3Generator& gen,
                       long& seed)
{
    double step_log = 0.0;
    double const r = pair_step<true>(row0, row1, m, ln, step_log, VirtualDraw{gen, seed});
    log_sum += step_log;
    return r;
}

double full_table_step(CountTable& table, LnTable const& ln, long double& log_sum, Ran3Generator& gen, long& seed)
{
    double step_log = 0.0;
    double const r = full_step<true>(table, ln, step_log, VirtualDraw{gen, seed});
    log_sum += step_log;
    return r;
}

BatchPlan batch_plan(std::int64_t steps)
{
    if (steps > 50000) return {steps / 10000, 10000};
    if (steps >= 20000) return {steps / 5000, 5000};
    return {10, 2000};
}

std::int64_t chain_steps(std::int64_t steps)
{
    if (steps < 1) return 0;
    BatchPlan const plan = batch_plan(steps);
    return plan.batches * plan.batch_size;
}

ChainResult run_differentiation_chain(CountTable const& observed, ChainSettings const& chain, Ran3Generator& gen,
                                      std::function<void(std::int64_t)> const& progress)
{
    long seed = 1;
    if (typeid(gen) == typeid(Ran3Generator)) return run_chain(observed, chain, PlainDraw{gen, seed}, progress);
    return run_chain(observed, chain, VirtualDraw{gen, seed}, progress);
}

}  // namespace structure_tests
