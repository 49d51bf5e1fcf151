// The exact test of sample differentiation on 20 samples of 100 gene
// copies drawn over 40 haplotypes, each sample leaning towards a few
// haplotypes of its own. With the default chain (100,000 counted steps in
// ten batches, each after 10,000 dememorisation steps) every test makes
// 200,000 Markov steps; a full section makes the global test and the 190
// pair tests. The counters give the time per Markov step.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "foundation/random.h"
#include "structure_tests/contingency_chain.h"

namespace {

constexpr int num_samples = 20;
constexpr int copies_per_sample = 100;
constexpr int num_haplotypes = 40;
constexpr long chain_steps = 100000;
constexpr long dememorisation = 10000;
constexpr long steps_per_test = chain_steps + 10 * dememorisation;

using structure_tests::CountTable;

std::vector<std::vector<int>> make_samples()
{
    std::mt19937 gen(2024);
    std::geometric_distribution<int> offset(0.3);
    std::vector<std::vector<int>> samples(num_samples, std::vector<int>(num_haplotypes, 0));
    for (int s = 0; s < num_samples; ++s)
        for (int k = 0; k < copies_per_sample; ++k) ++samples[s][(2 * s + offset(gen)) % num_haplotypes];
    return samples;
}

// The table of the given samples over the haplotypes that they carry.
CountTable table_of(std::vector<std::vector<int>> const& samples, std::vector<int> const& rows)
{
    CountTable t;
    t.rows = static_cast<int>(rows.size());
    std::vector<int> columns;
    for (int h = 0; h < num_haplotypes; ++h) {
        int total = 0;
        for (int r : rows) total += samples[r][h];
        if (total > 0) columns.push_back(h);
    }
    t.columns = static_cast<long>(columns.size());
    for (int r : rows)
        for (int h : columns) t.cells.push_back(samples[r][h]);
    return t;
}

structure_tests::ChainSettings chain(structure_tests::ChainKind kind)
{
    structure_tests::ChainSettings s;
    s.kind = kind;
    s.steps = chain_steps;
    s.dememorisation = dememorisation;
    return s;
}

void BM_PairTest(benchmark::State& state)
{
    auto const samples = make_samples();
    CountTable const table = table_of(samples, {0, 1});
    Ran3Generator gen;
    gen.seed(-1);
    for (auto _ : state) {
        auto const r = structure_tests::run_differentiation_chain(table, chain(structure_tests::ChainKind::pair),
                                                                  gen, [](long) {});
        benchmark::DoNotOptimize(r.p);
    }
    state.counters["ns_per_step"] = benchmark::Counter(
        static_cast<double>(state.iterations() * steps_per_test),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PairTest)->Unit(benchmark::kMillisecond);

// The whole section's chains: the global test over the 20 samples and the
// test of every pair.
void BM_TwentySamples(benchmark::State& state)
{
    auto const samples = make_samples();
    std::vector<int> all;
    for (int s = 0; s < num_samples; ++s) all.push_back(s);
    CountTable const global = table_of(samples, all);
    std::vector<CountTable> pairs;
    for (int i = 1; i < num_samples; ++i)
        for (int j = 0; j < i; ++j) pairs.push_back(table_of(samples, {i, j}));
    Ran3Generator gen;
    gen.seed(-1);
    for (auto _ : state) {
        auto r = structure_tests::run_differentiation_chain(global, chain(structure_tests::ChainKind::all_samples),
                                                            gen, [](long) {});
        benchmark::DoNotOptimize(r.p);
        for (auto const& t : pairs) {
            r = structure_tests::run_differentiation_chain(t, chain(structure_tests::ChainKind::pair), gen,
                                                           [](long) {});
            benchmark::DoNotOptimize(r.p);
        }
    }
    state.counters["ns_per_step"] = benchmark::Counter(
        static_cast<double>(state.iterations() * steps_per_test * (1 + static_cast<long>(pairs.size()))),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TwentySamples)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
