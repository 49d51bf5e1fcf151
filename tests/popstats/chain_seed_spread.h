// The Hardy-Weinberg chain run over several seeds on a fixture whose exact
// P is known, for the check that the printed s.d. measures the Monte-Carlo
// error of P (the unit test runs it short, bench/hardy_weinberg_bench.cpp at
// full length).
//
// Fixture: 10 diploids at a microsatellite locus with 6 alleles (91 x7,
// 113 x6, 105 x3, 107 x2, 119, 117): 91/91 x2, 113/119, 105/107, 105/117,
// 91/113 x2, 113/113, 107/113, 91/105. Exact P 0.549676 by enumeration of
// all 878 tables with these allele counts
// (python3 tests/popstats/exact_reference_values.py).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/random.h"
#include "popstats/exact_tests.h"

namespace tavi_test {

inline constexpr double six_allele_exact_p = 0.549676;

inline popstats::GenotypeTable six_allele_table()
{
    popstats::GenotypeTable t(6);   // 0..5 = 91, 113, 105, 107, 119, 117
    t.cell(0, 0) = 2;
    t.cell(1, 4) = 1;
    t.cell(2, 3) = 1;
    t.cell(2, 5) = 1;
    t.cell(0, 1) = 2;
    t.cell(1, 1) = 1;
    t.cell(1, 3) = 1;
    t.cell(0, 2) = 1;
    return t;
}

struct SeedSpread {
    std::vector<double> p;
    std::vector<double> sd;
    double spread = 0;   // standard deviation of the P values over the seeds
    double meanSd = 0;   // mean of the s.d. the chain gives
    double worst = 0;    // largest |P - exact| / s.d.
};

// Runs the single chain of `steps` after `burnIn` steps on the fixture for
// the seeds 1 .. seeds (each a generator of its own).
inline SeedSpread seed_spread(std::int64_t steps, std::int64_t burnIn, int seeds)
{
    SeedSpread s;
    for (int seed = 1; seed <= seeds; ++seed) {
        popstats::GenotypeTable table = six_allele_table();
        popstats::LogTable const ln(table.individuals() + 3);
        Ran3Generator gen;
        gen.seed(seed);
        popstats::ChainResult const r = popstats::with_uniform(gen, [&](auto& uniform) {
            return popstats::single_chain([&] { return popstats::hw_step_with(table, ln, uniform); }, steps,
                                          burnIn, popstats::ChainControl{}, false);
        });
        s.p.push_back(r.p);
        s.sd.push_back(r.sd);
        s.meanSd += r.sd / seeds;
        s.worst = std::fmax(s.worst, std::fabs(r.p - six_allele_exact_p) / r.sd);
    }
    double mean = 0;
    for (double x : s.p) mean += x / seeds;
    for (double x : s.p) s.spread += (x - mean) * (x - mean) / (seeds - 1);
    s.spread = std::sqrt(s.spread);
    return s;
}

}  // namespace tavi_test
