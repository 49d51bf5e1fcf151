// The coalescent P values of Tajima's D and Fu's Fs on a long alignment:
// whole runs of the binary on eight sequences of 1,000,000 sites of which
// 12 segregate (the layout of a star-like genealogy), each test with 200
// simulated samples of as many sites as the data. The constant sites add
// nothing to the statistics of a simulated sample, so these runs show how
// the simulations grow with the sites.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "binary_run.h"

namespace {

constexpr int num_sequences = 8;
constexpr int num_sites = 1000000;

// A sequence of 'A' with 12 segregating sites 'G' in the first 50,000 sites:
// every third one carried by three sequences, the others by one.
std::vector<std::string> long_alignment()
{
    std::vector<std::string> seqs(num_sequences, std::string(num_sites, 'A'));
    int k = 0;
    for (int site = 1000; site < 49000; site += 4000, ++k) {
        int const carriers = k % 3 != 0 ? 1 : 3;
        for (int c = 0; c < carriers; ++c) seqs[static_cast<std::size_t>((k + c) % num_sequences)][site] = 'G';
    }
    return seqs;
}

void whole_run(benchmark::State& state, char const* settings)
{
    std::filesystem::path const dir = write_dna_project("tavicore_neutrality_bench", long_alignment(), settings);
    run_binary(state, dir);
    std::filesystem::remove_all(dir);
}

void BM_RunTajimaSimulationsEight1000000Sites(benchmark::State& state)
{
    whole_run(state, "[Setting for Calculations]\nXMLOutput=0\nTaskNumber=64\nNumSimulFuTest=200\n");
}

void BM_RunFuFsSimulationsEight1000000Sites(benchmark::State& state)
{
    whole_run(state, "[Setting for Calculations]\nXMLOutput=0\nTaskNumber=16384\nNumSimulFuTest=200\n");
}

}  // namespace

BENCHMARK(BM_RunTajimaSimulationsEight1000000Sites)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RunFuFsSimulationsEight1000000Sites)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
