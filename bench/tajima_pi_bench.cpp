// The mean number of pairwise differences of Tajima's test, two ways, on
// 1,000 sequences of 20,000 sites without gaps or missing data (one site in
// twenty segregating): from the site frequencies, O(n S), as the test now
// takes it, and from the n x n distance matrix, O(n^2 S), as it took it
// before and still does for samples with gaps or missing data. Both give
// the same value (counter "pi"). The site frequencies come from the census
// that the polymorphism scan takes, so the first case times the sums alone;
// the scan with them, as each simulated sample of the test runs it (the
// census of the sequences, the scan, the sums), is timed on its own.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "dna_sample.h"

namespace {

constexpr int num_sequences = 1000;
constexpr int num_sites = 20000;

std::vector<std::string> sequences()
{
    std::mt19937 gen(43);
    std::uniform_int_distribution<int> base(0, 3);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::string ancestor(num_sites, 'A');
    std::vector<double> frequency(num_sites, 0.0);
    for (int k = 0; k < num_sites; ++k) {
        ancestor[k] = "ACGT"[base(gen)];
        if (u(gen) < 0.05) frequency[k] = 0.5 * u(gen);
    }
    std::vector<std::string> texts;
    for (int i = 0; i < num_sequences; ++i) {
        std::string s = ancestor;
        for (int k = 0; k < num_sites; ++k)
            if (u(gen) < frequency[k]) s[k] = s[k] == 'A' ? 'G' : 'A';
        texts.push_back(s);
    }
    return texts;
}

DnaSample& sample()
{
    static DnaSample s(sequences());
    return s;
}

// Times one way of computing pi, given as a function of the sample.
template <class Compute>
void pi_by(benchmark::State& state, Compute compute)
{
    DnaSample& s = sample();
    for (auto _ : state) {
        s.dna.distanceMethod = 0;
        s.dna.gammaA = 0.0;
        s.dna.deletionWeight = 0.0;
        compute(s);
        double pi = s.dna.meanPairDiff;
        benchmark::DoNotOptimize(pi);
    }
    state.counters["pi"] = s.dna.meanPairDiff;
}

void BM_PiFromSites(benchmark::State& state)
{
    pi_by(state, [](DnaSample& s) { (void)s.dna.compute_difference_diversity(s.run); });
}

void BM_ScanAndPiFromSites(benchmark::State& state)
{
    pi_by(state, [](DnaSample& s) {
        (void)s.dna.evaluate_polymorphism(s.run);
        (void)s.dna.compute_difference_diversity(s.run);
    });
}

void BM_PiFromMatrix(benchmark::State& state)
{
    pi_by(state, [](DnaSample& s) {
        (void)s.dna.compute_distance_matrix(nullptr, &s.run, 0);
        (void)s.dna.compute_molecular_diversity(s.run);
    });
}

}  // namespace

BENCHMARK(BM_PiFromSites)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScanAndPiFromSites)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PiFromMatrix)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
