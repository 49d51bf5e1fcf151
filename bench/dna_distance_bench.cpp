// Distance matrix and molecular diversity of a large DNA sample: 1,000
// sequences of 1,000 sites, each a copy of one random sequence with about 5 %
// of its sites changed, so that every pair stays within reach of the
// corrected distances. One iteration builds the whole matrix (n (n - 1) / 2
// pairs) and the mean number of pairwise differences from it, as the
// molecular diversity block of a sample does.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "datatypes/dna_distances.h"
#include "datatypes/popul_dna.h"
#include "run/settings.h"

namespace {

constexpr int num_sequences = 1000;
constexpr int num_sites = 1000;

// The sample, built once: the definitions outlive the sample object that
// borrows them.
struct LargeSample {
    std::vector<std::unique_ptr<HaploDef>> definitions;
    PopulDNA dna;
    ::settings run;

    LargeSample()
    {
        ProfileSettings::LocusSeparator = '\0';
        std::mt19937 gen(12345);
        std::uniform_int_distribution<int> base(0, 3);
        std::bernoulli_distribution change(0.05);
        char const bases[] = "ACGT";
        std::string ancestor(num_sites, 'A');
        for (char& c : ancestor) c = bases[base(gen)];
        for (int i = 0; i < num_sequences; ++i) {
            std::string s = ancestor;
            for (char& c : s)
                if (change(gen)) c = bases[base(gen)];
            definitions.push_back(std::make_unique<HaploDef>());
            definitions.back()->content = s.c_str();
            dna.haplotypeEntries.Add(new PHaploDef{definitions.back().get(), 1});
        }
        dna.sampleSize = num_sequences;
        dna.profile.MissingData = '?';
        (void)dna.check_data();
        (void)dna.evaluate_polymorphism(run);
    }
};

LargeSample& sample()
{
    static LargeSample s;
    return s;
}

void distance_matrix_and_diversity(benchmark::State& state, int method, double gamma)
{
    LargeSample& s = sample();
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
    state.counters["pairs"] = num_sequences * (num_sequences - 1) / 2.0;
    state.counters["pi"] = s.dna.meanPairDiff;
}

void BM_Kimura2P(benchmark::State& state)
{
    distance_matrix_and_diversity(state, datatypes::kimura_2p_method, 0.0);
}

void BM_Kimura2PGamma(benchmark::State& state)
{
    distance_matrix_and_diversity(state, datatypes::kimura_2p_method, 0.5);
}

void BM_TamuraNeiGamma(benchmark::State& state)
{
    distance_matrix_and_diversity(state, datatypes::tamura_nei_method, 0.5);
}

}  // namespace

BENCHMARK(BM_Kimura2P)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Kimura2PGamma)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TamuraNeiGamma)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
