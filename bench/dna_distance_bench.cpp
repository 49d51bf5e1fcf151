// Distance matrix of a large DNA sample: 3,500 sequences of 2,000 sites,
// each a copy of one random ancestor with 10 % of its sites drawn anew (so
// pairs differ at about 15 % of their sites and stay within reach of the
// corrected distances), and one site in a thousand a gap or an N.
//
// The kernel cases build the whole matrix (n (n - 1) / 2 pairs) and the
// mean number of pairwise differences from it, as the molecular diversity
// block of a sample does; the run cases time the tavicore binary on the
// same sample written as a project (reading, data check, allele vectors,
// molecular diversity and result document).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "binary_run.h"
#include "datatypes/dna_distances.h"
#include "dna_sample.h"

namespace {

constexpr int num_sequences = 3500;
constexpr int num_sites = 2000;

std::vector<std::string> const& sequences()
{
    static std::vector<std::string> const all = [] {
        std::mt19937 gen(12345);
        std::uniform_int_distribution<int> base(0, 3);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        char const bases[] = "ACGT";
        std::string ancestor(num_sites, 'A');
        for (char& c : ancestor) c = bases[base(gen)];
        std::vector<std::string> out;
        for (int i = 0; i < num_sequences; ++i) {
            std::string s = ancestor;
            for (char& c : s) {
                double const r = u(gen);
                if (r < 0.0005) c = '-';
                else if (r < 0.001) c = 'N';
                else if (r < 0.101) c = bases[base(gen)];
            }
            out.push_back(s);
        }
        return out;
    }();
    return all;
}

DnaSample& sample()
{
    static DnaSample s(sequences());
    return s;
}

void distance_matrix_and_diversity(benchmark::State& state, int method, double gamma)
{
    DnaSample& s = sample();
    s.dna.distanceMethod = method;
    s.dna.gammaA = gamma;
    for (auto _ : state) {
        if (!s.dna.compute_distance_matrix(nullptr, &s.run, 0)) {
            state.SkipWithError("a pair was refused");
            break;
        }
        (void)s.dna.compute_molecular_diversity(s.run);
        // A copy: this benchmark library's DoNotOptimize may write back
        // through a double it is handed.
        double pi = s.dna.meanPairDiff;
        benchmark::DoNotOptimize(pi);
    }
    double const pairs = num_sequences * (num_sequences - 1) / 2.0;
    state.counters["pairs"] = pairs;
    state.counters["ns_per_site_pair"] =
        benchmark::Counter(pairs * num_sites * static_cast<double>(state.iterations()) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["pi"] = s.dna.meanPairDiff;
}

void BM_Kimura2P(benchmark::State& state)
{
    distance_matrix_and_diversity(state, datatypes::kimura_2p_method, 0.0);
}

void BM_TamuraNeiGamma(benchmark::State& state)
{
    distance_matrix_and_diversity(state, datatypes::tamura_nei_method, 0.5);
}

// The sample as a project of one population in a fresh directory, with the
// settings of the molecular diversity block for method and gamma.
std::filesystem::path write_project(int method, double gamma)
{
    std::ostringstream settings;
    settings << "TaskNumber=2\nXMLOutput=0\nDistanceMethod=" << method << "\nGammaAValue=" << gamma
             << "\nDeletionWeight=1\nTransitionWeight=1\nTranversionWeight=1\n"
                "AllowedLevelOfMissingData=0.05\nComputeTheta=0\n";
    return write_dna_project("tavicore_dna_bench", sequences(), settings.str());
}

void whole_run(benchmark::State& state, int method, double gamma)
{
    std::filesystem::path const dir = write_project(method, gamma);
    run_binary(state, dir);
    std::filesystem::remove_all(dir);
}

void BM_RunKimura2P(benchmark::State& state)
{
    whole_run(state, datatypes::kimura_2p_method, 0.0);
}

void BM_RunTamuraNeiGamma(benchmark::State& state)
{
    whole_run(state, datatypes::tamura_nei_method, 0.5);
}

}  // namespace

BENCHMARK(BM_Kimura2P)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TamuraNeiGamma)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RunKimura2P)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_RunTamuraNeiGamma)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

BENCHMARK_MAIN();
