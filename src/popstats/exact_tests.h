// Markov-chain exact tests on contingency tables: the Hardy-Weinberg test
// on a table of genotype counts and the linkage-disequilibrium test on a
// two-locus table of haplotype counts.
//
// Both tests walk over the tables that keep the margins of the observed
// one (the allele counts), proposing at each step a swap of two entries.
// A step's probability ratio is a quotient of cell counts, so its
// logarithm is a difference of log-factorials: the chain follows
// S = ln P(current) - ln P(observed) as a sum of such differences (read in
// a table of ln i) in extended precision, and never recomputes a table's
// probability. A visited table is a hit when it is not more probable than
// the observed one, by the one tie rule of not_more_probable.
//
// The P value is the share of hits; its standard deviation comes from the
// spread of the hit shares of b batches (b = (int)sqrt(steps)). Two forms
// run the chain: one chain cut into b contiguous stretches (batch means:
// neighbouring steps are strongly correlated, so only stretches far longer
// than that correlation behave as independent samples), and replicated
// chains that restart at the observed table for every batch and may stop
// early once the standard deviation falls below a precision. The shares
// are folded as each batch ends: no chain keeps anything per step or per
// batch.
//
// Cells and the products of the step ratios are 64-bit integers, so that
// no sample size overflows them. The kernels use no settings, log or file:
// progress and the stop request pass through ChainControl, and the draws
// come from the generator handed in.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <typeinfo>
#include <vector>

#include "foundation/batch_spread.h"
#include "foundation/random.h"

namespace popstats {

// Tie rule of every exact test: a table whose log-probability exceeds the
// observed table's by at most 1e-6 counts as not more probable, so that
// rounding in the running sum never turns a table of equal probability
// (the observed table itself) into a more probable one.
inline constexpr long double exact_tie_tolerance = 1e-6L;
inline bool not_more_probable(long double logRatio)
{
    return logRatio <= exact_tie_tolerance;
}

// ln i for i = 0 .. n (ln 0 stored as 0; no step reads it as a factor).
class LogTable {
public:
    explicit LogTable(std::int64_t n = 0) { grow(n); }
    // Extends the table to cover n.
    void grow(std::int64_t n);
    double operator[](std::int64_t i) const { return ln_[static_cast<std::size_t>(i)]; }
    std::int64_t size() const { return static_cast<std::int64_t>(ln_.size()); }

private:
    std::vector<double> ln_;
};

// Genotype counts of k alleles: cell (i, j) with i <= j holds the number of
// individuals of genotype {i, j}.
class GenotypeTable {
public:
    explicit GenotypeTable(int k = 0) : k_(k), cells_(static_cast<std::size_t>(k) * k, 0) {}
    int alleles() const { return k_; }
    std::int64_t& cell(int i, int j) { return cells_[index(i, j)]; }
    std::int64_t cell(int i, int j) const { return cells_[index(i, j)]; }
    std::int64_t individuals() const;

private:
    std::size_t index(int i, int j) const
    {
        return i <= j ? static_cast<std::size_t>(i) * k_ + j : static_cast<std::size_t>(j) * k_ + i;
    }
    int k_;
    std::vector<std::int64_t> cells_;
};

// Haplotype counts of a pair of loci: rows the alleles of the first locus,
// columns those of the second.
class TwoLocusTable {
public:
    TwoLocusTable(int rows = 0, int columns = 0)
        : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows) * columns, 0)
    {
    }
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    std::int64_t& cell(int i, int j) { return cells_[static_cast<std::size_t>(i) * columns_ + j]; }
    std::int64_t cell(int i, int j) const { return cells_[static_cast<std::size_t>(i) * columns_ + j]; }
    std::int64_t total() const;

private:
    int rows_;
    int columns_;
    std::vector<std::int64_t> cells_;
};

// (int)(u x k) drawn until it is not k (u = 1 cannot come from the
// generator, but the rule keeps the index in range whatever it returns),
// and drawn again while it equals `other` (none: -1).
template <class Uniform>
inline int draw_index(int k, int other, Uniform& uniform)
{
    int i;
    do {
        i = static_cast<int>(uniform() * k);
    } while (i == k || i == other);
    return i;
}

// The probability ratio r of the Hardy-Weinberg move (h, m, t, v) as
// numerator / denominator (the denominator is never 0; r = 0 when a cell
// taken from is empty). Products of counts are formed in 64 bits.
struct MoveRatio {
    double numerator;
    double denominator;
};
inline MoveRatio hw_ratio_terms(GenotypeTable const& table, int h, int m, int t, int v)
{
    if (h == m && t == v) {
        std::int64_t const het = table.cell(h, t);
        return {4.0 * static_cast<double>(table.cell(h, h) * table.cell(t, t)),
                static_cast<double>((het + 1) * (het + 2))};
    }
    if (h == v && m == t) {
        std::int64_t const het = table.cell(h, m);
        return {het < 2 ? 0.0 : static_cast<double>(het * (het - 1)),
                4.0 * static_cast<double>((table.cell(h, h) + 1) * (table.cell(m, m) + 1))};
    }
    static constexpr double power_of_two[5] = {0.25, 0.5, 1.0, 2.0, 4.0};
    int const power = (h == m) + (t == v) - (h == v) - (m == t);
    return {power_of_two[power + 2] * static_cast<double>(table.cell(h, m) * table.cell(t, v)),
            static_cast<double>((table.cell(h, v) + 1) * (table.cell(m, t) + 1))};
}

// The probability ratio r of the proposed HW move (h, m, t, v), 0 when a
// cell taken from is empty; exposed for the tests.
double hw_move_ratio(GenotypeTable const& table, int h, int m, int t, int v);

// One step of the Hardy-Weinberg chain (Guo and Thompson's swap): draws
// alleles h, m, t != h, v != m; proposes to take one {h,m} and one {t,v}
// and to add one {h,v} and one {m,t}; accepts with the probability ratio r
// (a uniform u is drawn at every step; u < r accepts). Returns ln r when
// accepted, 0 when rejected. The table needs k >= 2 and ln covering its
// largest cell + 2. uniform() gives the draws.
template <class Uniform>
long double hw_step_with(GenotypeTable& table, LogTable const& ln, Uniform& uniform)
{
    int const k = table.alleles();
    int const h = draw_index(k, -1, uniform);
    int const m = draw_index(k, -1, uniform);
    int const t = draw_index(k, h, uniform);
    int const v = draw_index(k, m, uniform);
    MoveRatio const r = hw_ratio_terms(table, h, m, t, v);
    // u >= r, without the division.
    if (uniform() * r.denominator >= r.numerator) return 0.0L;
    // ln r as a difference of log-factorials: the cells taken from lose one
    // individual each, the cells added to gain one each.
    constexpr double ln2 = 0.69314718055994530942;
    double lnr;
    if (h == m && t == v) {
        std::int64_t const het = table.cell(h, t);
        lnr = 2 * ln2 + ln[table.cell(h, h)] + ln[table.cell(t, t)] - ln[het + 1] - ln[het + 2];
    } else if (h == v && m == t) {
        std::int64_t const het = table.cell(h, m);
        lnr = ln[het] + ln[het - 1] - ln[table.cell(h, h) + 1] - ln[table.cell(m, m) + 1] - 2 * ln2;
    } else {
        int const power = (h == m) + (t == v) - (h == v) - (m == t);
        lnr = ln[table.cell(h, m)] + ln[table.cell(t, v)] - ln[table.cell(h, v) + 1] - ln[table.cell(m, t) + 1] +
              power * ln2;
    }
    --table.cell(h, m);
    --table.cell(t, v);
    ++table.cell(h, v);
    ++table.cell(m, t);
    return lnr;
}

// One step of the linkage chain: draws rows i1 != i2 and columns j1 != j2;
// proposes to move one entry from each of (i1,j1) and (i2,j2) to (i1,j2)
// and (i2,j1); the ratio n(i1,j1) n(i2,j2) / ((n(i1,j2)+1)(n(i2,j1)+1)) is
// accepted outright when at least 1, else when a uniform draw is at most
// it; a ratio that is not positive is rejected. Returns ln ratio when
// accepted, 0 when rejected.
template <class Uniform>
long double ld_step_with(TwoLocusTable& table, LogTable const& ln, Uniform& uniform)
{
    int const ra = table.rows();
    int const rb = table.columns();
    int const i1 = draw_index(ra, -1, uniform);
    int const j1 = draw_index(rb, -1, uniform);
    int const i2 = draw_index(ra, i1, uniform);
    int const j2 = draw_index(rb, j1, uniform);
    std::int64_t const a = table.cell(i1, j1);
    std::int64_t const d = table.cell(i2, j2);
    std::int64_t const b = table.cell(i1, j2);
    std::int64_t const c = table.cell(i2, j1);
    double const ratio = static_cast<double>(a * d) / static_cast<double>((b + 1) * (c + 1));
    if (ratio < 1.0 && uniform() > ratio) return 0.0L;
    if (ratio <= 0.0) return 0.0L;
    --table.cell(i1, j1);
    --table.cell(i2, j2);
    ++table.cell(i1, j2);
    ++table.cell(i2, j1);
    return static_cast<long double>(ln[a]) + ln[d] - ln[b + 1] - ln[c + 1];
}

// The two steps drawing from gen through its virtual draw.
long double hw_step(GenotypeTable& table, LogTable const& ln, Ran3Generator& gen);
long double ld_step(TwoLocusTable& table, LogTable const& ln, Ran3Generator& gen);

// Calls body(uniform) with the fastest uniform source of gen: its inline
// stream when gen is a plain Ran3Generator, its virtual draw otherwise (a
// substituted stream). The draws are the same either way.
template <class Body>
auto with_uniform(Ran3Generator& gen, Body&& body)
{
    if (typeid(gen) == typeid(Ran3Generator)) {
        auto uniform = [&gen] { return gen.next_inline(); };
        return body(uniform);
    }
    auto uniform = [&gen] { return gen.next(); };
    return body(uniform);
}

// Progress and stop of a chain: report(work) adds work to the progress
// counters; stop, when set, points to the stop flag.
struct ChainControl {
    std::function<void(double)> report;
    int const* stop = nullptr;
    bool stopped() const { return stop && *stop != 0; }
    void add_work(double work) const
    {
        if (report) report(work);
    }
};

struct ChainResult {
    double p = 1.0;
    double sd = 0.0;
    std::int64_t stepsDone = 0;
    bool stopped = false;   // the stop flag ended the chain; p and sd not computed
    bool failed = false;    // a batch table could not be built
};

// The single chain in b contiguous batches: b = (int)sqrt(steps),
// R = steps / b + 1, N = b R steps after burnIn steps; batch i holds the
// steps i R .. (i + 1) R - 1. step() makes one step and returns its log
// ratio. Every b steps it adds b x 0.001 work and tests the stop flag
// (after every step too when stopEveryStep). P = hits / N; s.d. =
// sqrt(sum (share_i - P)^2 / (b (b - 1))) over the batch shares for b >= 2,
// else 0. steps < 1 runs no chain and gives P 1, s.d. 0, 0 steps.
template <class Step>
ChainResult single_chain(Step&& step, std::int64_t steps, std::int64_t burnIn, ChainControl const& control,
                         bool stopEveryStep)
{
    ChainResult r;
    if (steps < 1) return r;
    auto const b = static_cast<std::int64_t>(std::sqrt(static_cast<double>(steps)));
    std::int64_t const R = steps / b + 1;
    // S changes only when a step is accepted, and so does whether the
    // current table is a hit.
    long double S = 0.0L;
    auto advance = [&] {
        long double const d = step();
        if (d != 0.0L) S += d;
    };
    for (std::int64_t i = 0; i < burnIn; ++i) advance();
    BatchSpread batches;
    std::int64_t hits = 0;
    std::int64_t batchHits = 0;
    std::int64_t inBatch = 0;
    for (std::int64_t group = 0; group < R; ++group) {
        for (std::int64_t p = 0; p < b; ++p) {
            advance();
            if (not_more_probable(S)) ++batchHits;
            if (++inBatch == R) {
                batches.add(static_cast<double>(batchHits) / static_cast<double>(R));
                hits += batchHits;
                batchHits = 0;
                inBatch = 0;
            }
            if (stopEveryStep && control.stopped()) {
                r.stopped = true;
                return r;
            }
        }
        control.add_work(static_cast<double>(b) * 0.001);
        if (control.stopped()) {
            r.stopped = true;
            return r;
        }
    }
    r.stepsDone = b * R;
    r.p = static_cast<double>(hits) / static_cast<double>(r.stepsDone);
    r.sd = batches.sd_around(r.p);
    return r;
}

// Replicated chains: up to `batches` batches of batchLength steps, each
// starting with rebuild() (false: the table cannot be built, a failed
// result) and burnIn steps. After batch x >= 2 the s.d. over the earlier
// batches' shares around the overall P decides: below `precision`, that
// batch is the last. Each batch adds workPerBatch and then tests the stop
// flag. The s.d. stays 1 when fewer than three batches ran.
template <class Rebuild, class Step>
ChainResult replicated_chain(Rebuild&& rebuild, Step&& step, std::int64_t batches, std::int64_t batchLength,
                             std::int64_t burnIn, double precision, double workPerBatch,
                             ChainControl const& control)
{
    ChainResult r;
    r.sd = 1.0;
    BatchSpread earlier;   // the batches before the current one
    std::int64_t total = 0;
    std::int64_t hits = 0;
    for (std::int64_t x = 0; x < batches; ++x) {
        if (!rebuild()) {
            r = ChainResult{};
            r.failed = true;
            return r;
        }
        long double S = 0.0L;
        for (std::int64_t i = 0; i < burnIn; ++i) S += step();
        std::int64_t batchHits = 0;
        for (std::int64_t i = 0; i < batchLength; ++i) {
            S += step();
            if (not_more_probable(S)) ++batchHits;
        }
        hits += batchHits;
        total += batchLength;
        r.stepsDone = total;
        r.p = static_cast<double>(hits) / static_cast<double>(total);
        bool last = false;
        if (x >= 2) {
            r.sd = earlier.sd_around(r.p);
            last = precision > r.sd;
        }
        earlier.add(static_cast<double>(batchHits) / static_cast<double>(batchLength));
        control.add_work(workPerBatch);
        if (control.stopped()) {
            r.stopped = true;
            r.stepsDone = 0;
            return r;
        }
        if (last) break;
    }
    return r;
}

// Heterozygosity of one locus from n genotypes, of which `heterozygotes`
// carry two different alleles, and the number of copies of each allele:
// observed = heterozygotes / n, expected = 2n/(2n-1) (1 - sum p_a^2)
// (Nei's unbiased gene diversity). Both 0 when n = 0.
struct Heterozygosity {
    double observed = 0.0;
    double expected = 0.0;
};
Heterozygosity locus_heterozygosity(std::int64_t genotypes, std::int64_t heterozygotes,
                                    std::vector<std::int64_t> const& alleleCopies);

}  // namespace popstats
