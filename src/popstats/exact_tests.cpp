/*
 * Backs the exact tests' templates with log-table growth, table sums, chain steps bound to a
 * generator, and heterozygosity. The steps change their table in place and read logarithms
 * unchecked, so the LogTable must be grown beforehand.
 */
#include "popstats/exact_tests.h"

#include <algorithm>

namespace popstats {

void LogTable::grow(std::int64_t n)
{
    auto const old = static_cast<std::int64_t>(ln_.size());
    // A size of 5 covers 0 to 4: n = 4 returns here, n = 5 appends only ln 5.
    if (n < old) return;
    ln_.resize(static_cast<std::size_t>(n + 1));
    for (std::int64_t i = old; i <= n; ++i) ln_[static_cast<std::size_t>(i)] = i > 1 ? std::log(static_cast<double>(i)) : 0.0;
}

std::int64_t GenotypeTable::individuals() const
{
    std::int64_t n = 0;
    // Starts j at i because (i, j) and (j, i) share one cell; a full scan would count
    // heterozygotes twice.
    for (int i = 0; i < k_; ++i)
        for (int j = i; j < k_; ++j) n += cell(i, j);
    return n;
}

std::int64_t TwoLocusTable::total() const
{
    std::int64_t n = 0;
    for (std::int64_t c : cells_) n += c;
    return n;
}

double hw_move_ratio(GenotypeTable const& table, int h, int m, int t, int v)
{
    MoveRatio const r = hw_ratio_terms(table, h, m, t, v);
    return r.numerator / r.denominator;
}

long double hw_step(GenotypeTable& table, LogTable const& ln, Ran3Generator& gen)
{
    // Named because hw_step_with takes a non-const reference, which a temporary cannot bind to.
    auto uniform = [&gen] { return gen.next(); };
    return hw_step_with(table, ln, uniform);
}

long double ld_step(TwoLocusTable& table, LogTable const& ln, Ran3Generator& gen)
{
    auto uniform = [&gen] { return gen.next(); };
    return ld_step_with(table, ln, uniform);
}

Heterozygosity locus_heterozygosity(std::int64_t genotypes, std::int64_t heterozygotes,
                                    std::vector<std::int64_t> const& alleleCopies)
{
    Heterozygosity h;
    if (genotypes <= 0) return h;
    double const twoN = 2.0 * static_cast<double>(genotypes);
    double sumSq = 0.0;
    for (std::int64_t c : alleleCopies) sumSq += (static_cast<double>(c) / twoN) * (static_cast<double>(c) / twoN);
    h.observed = static_cast<double>(heterozygotes) / static_cast<double>(genotypes);
    // With 10 genotypes and copies 10 and 10, sumSq is 0.5 and this gives 20/19 x 0.5, about
    // 0.526.
    h.expected = twoN / (twoN - 1.0) * (1.0 - sumSq);
    return h;
}

}  // namespace popstats
