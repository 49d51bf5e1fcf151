// The locus-by-locus AMOVA of a large project run in process: 20 samples
// of 50 individuals (1,000 in all, genotypic data of unknown phase) typed
// at 200 loci with allele sizes drawn around a per-sample mean, one group,
// 1,000 permutations asked for (1,023 run per locus). One iteration is the
// whole run of the project: reading, the per-locus one-locus samples and
// distance matrices, 200 AMOVAs with their tests, the tables and the
// average over loci with its 20,000 bootstraps. The data are allele
// sizes typed as STANDARD data. The counter max_rss_MB is the peak
// resident memory of the process: the per-locus null distributions are
// summed as the loci are analysed, not kept.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include "allele_size_project.h"

namespace {

constexpr int num_samples = 20;
constexpr int individuals_per_sample = 50;
constexpr int num_loci = 200;

std::filesystem::path const& project_dir()
{
    static std::filesystem::path const dir = write_allele_size_project(
        {"tavicore_locus_by_locus_bench", "L.tvp", "Loci", num_samples, individuals_per_sample, num_loci, 77, 5});
    return dir;
}

void BM_LocusByLocusAmova(benchmark::State& state)
{
    run_project_in_process(state, project_dir(), "L.tvp", [](settings& s) {
        s.TaskNumber = 512;
        s.HaplAMOVA = 0;
        s.LocByLocAMOVA = 1;
        s.NumPermutationsAMOVA = 1000;
        s.ComputeDistanceMatrixAMOVA = 1;
        s.DistanceMethodAMOVA = 0;
    });
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["max_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["loci"] = num_loci;
}

}  // namespace

BENCHMARK(BM_LocusByLocusAmova)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
