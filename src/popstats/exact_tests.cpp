#include "popstats/exact_tests.h"

#include <algorithm>

namespace popstats {

namespace {

constexpr double ln2 = 0.69314718055994530942;

// (int)(u x k) drawn until it is not k (u = 1 cannot come from the
// generator, but the rule keeps the index in range whatever it returns).
inline int draw_index(int k, Ran3Generator& gen)
{
    int i;
    do {
        i = static_cast<int>(gen.next() * k);
    } while (i == k);
    return i;
}

// The same, drawn again while it equals `other`.
inline int draw_index_except(int k, int other, Ran3Generator& gen)
{
    int i;
    do {
        i = static_cast<int>(gen.next() * k);
    } while (i == k || i == other);
    return i;
}

}  // namespace

void LogTable::grow(std::int64_t n)
{
    auto const old = static_cast<std::int64_t>(ln_.size());
    if (n < old) return;
    ln_.resize(static_cast<std::size_t>(n + 1));
    for (std::int64_t i = old; i <= n; ++i) ln_[static_cast<std::size_t>(i)] = i > 1 ? std::log(static_cast<double>(i)) : 0.0;
}

std::int64_t GenotypeTable::individuals() const
{
    std::int64_t n = 0;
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
    if (h == m && t == v) {
        std::int64_t const het = table.cell(h, t);
        return 4.0 * static_cast<double>(table.cell(h, h) * table.cell(t, t)) /
               static_cast<double>((het + 1) * (het + 2));
    }
    if (h == v && m == t) {
        std::int64_t const het = table.cell(h, m);
        if (het < 2) return 0.0;
        return static_cast<double>(het * (het - 1)) /
               static_cast<double>((table.cell(h, h) + 1) * (table.cell(m, m) + 1)) / 4.0;
    }
    std::int64_t const num = table.cell(h, m) * table.cell(t, v);
    if (num == 0) return 0.0;
    int const power = (h == m) + (t == v) - (h == v) - (m == t);
    return std::ldexp(static_cast<double>(num) /
                          static_cast<double>((table.cell(h, v) + 1) * (table.cell(m, t) + 1)),
                      power);
}

long double hw_step(GenotypeTable& table, LogTable const& ln, Ran3Generator& gen)
{
    int const k = table.alleles();
    int const h = draw_index(k, gen);
    int const m = draw_index(k, gen);
    int const t = draw_index_except(k, h, gen);
    int const v = draw_index_except(k, m, gen);
    double const r = hw_move_ratio(table, h, m, t, v);
    if (gen.next() >= r) return 0.0L;
    // ln r as a difference of log-factorials: the cells taken from lose one
    // individual each, the cells added to gain one each.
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

long double ld_step(TwoLocusTable& table, LogTable const& ln, Ran3Generator& gen)
{
    int const ra = table.rows();
    int const rb = table.columns();
    int const i1 = draw_index(ra, gen);
    int const j1 = draw_index(rb, gen);
    int const i2 = draw_index_except(ra, i1, gen);
    int const j2 = draw_index_except(rb, j1, gen);
    std::int64_t const a = table.cell(i1, j1);
    std::int64_t const d = table.cell(i2, j2);
    std::int64_t const b = table.cell(i1, j2);
    std::int64_t const c = table.cell(i2, j1);
    double const ratio = static_cast<double>(a * d) / static_cast<double>((b + 1) * (c + 1));
    if (ratio < 1.0 && gen.next() > ratio) return 0.0L;
    if (ratio <= 0.0) return 0.0L;
    --table.cell(i1, j1);
    --table.cell(i2, j2);
    ++table.cell(i1, j2);
    ++table.cell(i2, j1);
    return static_cast<long double>(ln[a]) + ln[d] - ln[b + 1] - ln[c + 1];
}

double tally_sd(std::vector<std::int64_t> const& tally, std::int64_t R, double p)
{
    auto const b = static_cast<double>(tally.size());
    if (tally.size() < 2) return 0.0;
    double sum = 0.0;
    for (std::int64_t t : tally) {
        double const d = static_cast<double>(t) / static_cast<double>(R) - p;
        sum += d * d;
    }
    return std::sqrt(sum / (b * (b - 1.0)));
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
    h.expected = twoN / (twoN - 1.0) * (1.0 - sumSq);
    return h;
}

}  // namespace popstats
