// The coalescent P values of Tajima's D and Fu's Fs: whole runs of the
// binary
// - on eight sequences of 1,000,000 sites of which 12 segregate (the
//   layout of a star-like genealogy), each test with 200 simulated samples
//   of as many sites as the data. The constant sites add nothing to the
//   statistics of a simulated sample, so these runs show how the
//   simulations grow with the sites;
// - on eight divergent sequences (every site polymorphic with probability
//   0.56, as in an alignment of eight yeast genomes) with about 16,000 and
//   32,000 segregating sites, Tajima's D with 100 simulated samples: the
//   lineages of a simulated sample carry thousands of mutations each, so
//   these runs show how the simulations grow with the mutations (twice
//   the sites should take about twice the time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <random>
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

// Eight sequences of segregating * 100 / 56 sites, each site polymorphic
// with probability 0.56: a derived base carried by 1 to 7 of the sequences.
std::vector<std::string> divergent_alignment(int segregating, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> base(0, 3), other(1, 3), carriers(1, num_sequences - 1);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    int const sites = segregating * 100 / 56;
    std::vector<std::string> seqs(num_sequences, std::string(static_cast<std::size_t>(sites), 'A'));
    std::vector<int> order(num_sequences);
    for (int site = 0; site < sites; ++site) {
        int const a = base(gen);
        for (std::string& s : seqs) s[static_cast<std::size_t>(site)] = "ACGT"[a];
        if (u(gen) >= 0.56) continue;
        for (int i = 0; i < num_sequences; ++i) order[static_cast<std::size_t>(i)] = i;
        std::shuffle(order.begin(), order.end(), gen);
        char const b = "ACGT"[(a + other(gen)) % 4];
        for (int c = carriers(gen); c > 0; --c) {
            std::size_t const carrier = static_cast<std::size_t>(order[static_cast<std::size_t>(c - 1)]);
            seqs[carrier][static_cast<std::size_t>(site)] = b;
        }
    }
    return seqs;
}

void whole_run(benchmark::State& state, std::vector<std::string> const& seqs, char const* settings)
{
    std::filesystem::path const dir = write_dna_project("tavicore_neutrality_bench", seqs, settings);
    run_binary(state, dir);
    std::filesystem::remove_all(dir);
}

void whole_run(benchmark::State& state, char const* settings)
{
    whole_run(state, long_alignment(), settings);
}

void BM_RunTajimaSimulationsEightDivergent(benchmark::State& state)
{
    whole_run(state, divergent_alignment(static_cast<int>(state.range(0)), 1),
              "[Setting for Calculations]\nXMLOutput=0\nTaskNumber=64\nNumSimulFuTest=100\n");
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
BENCHMARK(BM_RunTajimaSimulationsEightDivergent)
    ->ArgName("segregating")
    ->Arg(16000)
    ->Arg(32000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

BENCHMARK_MAIN();
