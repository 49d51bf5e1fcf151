// Benchmark of the gametic-phase sampler on 1,000 individuals at 50
// biallelic loci (coalescent_sample.h), reporting time and peak memory.
//
// BM_GibbsUpdates times the updates alone (burn-in only, 2,000 updates):
// the cost of one update, from which a run's time follows as (burn-in +
// samples x interval) updates. BM_GibbsDefaultRun makes a whole run with
// the default settings (100,000 burn-in updates, 2,000 samples every 500
// updates); its peak memory shows that the sampled phases are held as
// tallies of distinct phases, not as a history of every sample (about
// 12 MB). The run takes long (about 3,300 s, 1,100,000 updates of 805
// ambiguous individuals): select it with --benchmark_filter=DefaultRun.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include "coalescent_sample.h"
#include "phase/gibbs_sample.h"
#include "config/settings.h"

namespace {

constexpr int individuals = 1000;
constexpr int loci = 50;

double peak_rss_mb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void run_sampler(benchmark::State& state, int burnIn, int samples, int interval)
{
    bench_data::CoalescentSample data(individuals, loci, 99, true);
    settings s;
    s.GibbsBurnIn = burnIn;
    s.GibbsNumSamples = samples;
    s.GibbsSamplingInterval = interval;
    global_ran3().seed(11);
    int ambiguous = 0;
    for (auto _ : state) {
        TGenotSample g(data.sample.phenotypes, &data.db, s, '?');
        g.performGibbs();
        ambiguous = g.numAmbiguous;
        benchmark::DoNotOptimize(g.modalPhases.data());
    }
    state.counters["ambiguous"] = ambiguous;
    state.counters["updates"] = static_cast<double>(burnIn) + static_cast<double>(samples) * interval;
    state.counters["peak_rss_MB"] = peak_rss_mb();
}

void BM_GibbsUpdates(benchmark::State& state)
{
    run_sampler(state, 2000, 0, 0);
}
BENCHMARK(BM_GibbsUpdates)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GibbsDefaultRun(benchmark::State& state)
{
    run_sampler(state, 100000, 2000, 500);
}
BENCHMARK(BM_GibbsDefaultRun)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
