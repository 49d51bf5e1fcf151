// Benchmark of the EM estimation of haplotype frequencies on a large
// unphased sample: 7,000 individuals at 20 biallelic loci, 10 random starts
// (the defaults otherwise: at most 1,000 iterations, epsilon 1e-7).
//
// The gene copies come from a neutral coalescent genealogy of the 14,000
// copies with 20 common SNPs (coalescent_sample.h), so the number of
// compatible phases per individual is that of real data (2^(h-1) for h
// heterozygous loci): about 2,900 on average, 20 million genotypes in all.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>

#include "coalescent_sample.h"
#include "config/settings.h"

namespace {

constexpr int individuals = 7000;
constexpr int loci = 20;
constexpr int starts = 10;

void BM_HaplotypeEm_7000x20(benchmark::State& state)
{
    bench_data::CoalescentSample data(individuals, loci, 20261214, false);
    settings s;
    global_ran3().seed(7);
    long genotypes = 0;
    long haplotypes = 0;
    double logLikelihood = 0.0;
    int distinctMaxima = 0;
    double release = 0.0;   // seconds to free the genotype lists, not timed
    for (auto _ : state) {
        TPopHaploDB list;
        int maxima = 0;
        double F = 0.0;
        double const lnL = data.sample.calc_ML_hapl_freq_krel95_LD(data.sample.phenotypes, list, s, maxima, 0, F,
                                                                  nullptr, nullptr, 0, starts,
                                                                  s.MaximumNumOfIterationsEM, s.EpsilonValue);
        benchmark::DoNotOptimize(lnL);
        logLikelihood = lnL;
        distinctMaxima = maxima;
        haplotypes = list.haplotypes.count();
        genotypes = 0;
        for (long i = 0; i < data.sample.phenotypes.phenotypes.count(); ++i)
            genotypes += data.sample.phenotypes.phenotypes[i]->numGenotypes;
        // The genotypes point into list: drop them before it goes. Freeing
        // them belongs to the end of the sample, not to the estimation.
        state.PauseTiming();
        auto const start = std::chrono::steady_clock::now();
        for (long i = 0; i < data.sample.phenotypes.phenotypes.count(); ++i)
            data.sample.phenotypes.phenotypes[i]->genotypes.Flush();
        list.empty();
        release = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.ResumeTiming();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["genotypes"] = static_cast<double>(genotypes);
    state.counters["haplotypes"] = static_cast<double>(haplotypes);
    state.counters["lnL"] = logLikelihood;
    state.counters["release_s"] = release;
    state.counters["maxima"] = distinctMaxima;
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_HaplotypeEm_7000x20)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
