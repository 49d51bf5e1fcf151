// The outlier-locus scan of a project run in process: 4 samples of 25
// individuals (genotypic data of unknown phase, STANDARD type, whose
// distances this version computes) typed at 20 loci, one group, 2,000
// simulated loci under the finite island model of 100 demes. One
// iteration is the whole run of the project: reading, the observed
// locus-by-locus AMOVA, 2,000 structured genealogies each followed by an
// AMOVA of the simulated locus, and the P-values and quantile table. The
// scan's default of 20,000 simulations costs ten times the simulation part.
#include <benchmark/benchmark.h>

#include "allele_size_project.h"

namespace {

constexpr int num_samples = 4;
constexpr int individuals_per_sample = 25;
constexpr int num_loci = 20;

std::filesystem::path const& project_dir()
{
    static std::filesystem::path const dir = write_allele_size_project(
        {"tavicore_outlier_scan_bench", "O.tvp", "Scan", num_samples, individuals_per_sample, num_loci, 11, 3});
    return dir;
}

void BM_OutlierScan(benchmark::State& state)
{
    int const simulations = static_cast<int>(state.range(0));
    run_project_in_process(state, project_dir(), "O.tvp", [simulations](settings& s) {
        s.TaskNumber = 0;
        s.DetectSelectedLoci = 1;
        s.NumberOfSimsForFDist2 = simulations;
        s.NumberOfDemesForFDist2 = 100;
        s.DistanceMethodAMOVA = 0;
    });
    state.counters["simulations"] = static_cast<double>(simulations);
}

}  // namespace

BENCHMARK(BM_OutlierScan)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
