// The Hardy-Weinberg exact test on a large genotypic data set: 2,500
// individuals at 1,000 SNP loci, allele frequencies spread from 0.05 to
// 0.5 and genotypes drawn under Hardy-Weinberg proportions. One iteration
// runs the chain of 100,000 steps (316 batches of 317 steps, after 1,000
// burn-in steps) on every locus, as the test does per locus; the counter
// "ns_per_step" gives the time of one Markov step.
//
// BM_HardyWeinbergSdOverSeeds checks that the s.d. the chain gives measures
// the Monte-Carlo error of P: 20 seeds of 1,000,000 steps (after 100,000
// burn-in steps) on the six-allele fixture of the unit tests (exact P
// 0.549676). Counters: "spread" (standard deviation of the 20 P values),
// "mean_sd", their ratio "spread_per_sd" (expected within 0.5 .. 2) and
// "worst_z", the largest |P - exact| / s.d. (expected at most 4).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "foundation/random.h"
#include "popstats/chain_seed_spread.h"
#include "popstats/exact_tests.h"

namespace {

constexpr int num_individuals = 2500;
constexpr int num_loci = 1000;
constexpr std::int64_t steps = 100000;
constexpr std::int64_t burn_in = 1000;

std::vector<popstats::GenotypeTable> snp_tables()
{
    std::mt19937 gen(2026);
    std::vector<popstats::GenotypeTable> tables;
    for (int l = 0; l < num_loci; ++l) {
        double const p = 0.05 + 0.45 * l / num_loci;
        std::bernoulli_distribution copy(p);
        popstats::GenotypeTable t(2);
        for (int i = 0; i < num_individuals; ++i) {
            int const a = copy(gen);
            int const b = copy(gen);
            ++t.cell(a, b);
        }
        tables.push_back(t);
    }
    return tables;
}

void BM_HardyWeinbergSnpLoci(benchmark::State& state)
{
    std::vector<popstats::GenotypeTable> const observed = snp_tables();
    popstats::LogTable const ln(num_individuals + 3);
    popstats::ChainControl const control;
    Ran3Generator gen;
    gen.seed(-12345);
    std::int64_t totalSteps = 0;
    double sumP = 0;
    for (auto _ : state) {
        for (popstats::GenotypeTable const& o : observed) {
            popstats::GenotypeTable t = o;
            popstats::ChainResult const r = popstats::with_uniform(gen, [&](auto& uniform) {
                return popstats::single_chain([&] { return popstats::hw_step_with(t, ln, uniform); }, steps, burn_in,
                                              control, false);
            });
            totalSteps += r.stepsDone + burn_in;
            sumP += r.p;
        }
    }
    benchmark::DoNotOptimize(sumP);
    state.counters["steps"] = static_cast<double>(totalSteps);
    state.counters["ns_per_step"] = benchmark::Counter(static_cast<double>(totalSteps) * 1e-9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HardyWeinbergSnpLoci)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HardyWeinbergSdOverSeeds(benchmark::State& state)
{
    tavi_test::SeedSpread s;
    for (auto _ : state) s = tavi_test::seed_spread(1000000, 100000, 20);
    state.counters["spread"] = s.spread;
    state.counters["mean_sd"] = s.meanSd;
    state.counters["spread_per_sd"] = s.spread / s.meanSd;
    state.counters["worst_z"] = s.worst;
}
BENCHMARK(BM_HardyWeinbergSdOverSeeds)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
