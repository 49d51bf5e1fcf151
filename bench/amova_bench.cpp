// The permutation test of the AMOVA on a large data set: 20 samples of 100
// gene copies (2,000 in all) carrying 300 distinct haplotypes of 500 DNA
// sites, each sample dominated by a few haplotypes of its own. One
// iteration runs 1,000 permutations of gene copies among the samples of one
// group, each followed by the recount of every sample and the within-sample
// sums of squared deviations from which the permuted Va follows, as the
// design of one group does. For comparison, the same sums by visiting every
// pair of gene copies of each sample.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "amova/shuffle_kernels.h"
#include "amova/ssd_kernels.h"
#include "foundation/random.h"
#include "foundation/tri_mat.h"

namespace {

constexpr int num_samples = 20;
constexpr int copies_per_sample = 100;
constexpr int num_copies = num_samples * copies_per_sample;
constexpr int num_haplotypes = 300;
constexpr int num_sites = 500;
constexpr int num_permutations = 1000;

struct LargeStructure {
    TriMat distances{num_haplotypes};
    std::vector<int> copies;   // matrix row of every gene copy, sample after sample

    LargeStructure()
    {
        std::mt19937 gen(2024);
        std::uniform_int_distribution<int> base(0, 3);
        std::bernoulli_distribution change(0.02);
        std::string ancestor(num_sites, 'A');
        for (char& c : ancestor) c = "ACGT"[base(gen)];
        std::vector<std::string> haplotypes;
        for (int h = 0; h < num_haplotypes; ++h) {
            std::string s = ancestor;
            for (char& c : s)
                if (change(gen)) c = "ACGT"[base(gen)];
            haplotypes.push_back(s);
        }
        for (int i = 0; i < num_haplotypes; ++i)
            for (int j = 0; j <= i; ++j) {
                int d = 0;
                for (int k = 0; k < num_sites; ++k) d += haplotypes[i][k] != haplotypes[j][k];
                distances(i, j) = d;
            }
        // Every haplotype once, then each sample draws the rest of its
        // copies from a skewed distribution centred on its own haplotypes.
        std::vector<std::vector<int>> samples(num_samples);
        for (int h = 0; h < num_haplotypes; ++h) samples[h % num_samples].push_back(h);
        std::geometric_distribution<int> offset(0.15);
        for (int p = 0; p < num_samples; ++p) {
            while (static_cast<int>(samples[p].size()) < copies_per_sample)
                samples[p].push_back((p * (num_haplotypes / num_samples) + offset(gen)) % num_haplotypes);
            copies.insert(copies.end(), samples[p].begin(), samples[p].end());
        }
    }
};

LargeStructure const& structure()
{
    static LargeStructure const s;
    return s;
}

// Sum over the samples of (pair sum / sample size) from the counts.
double within_from_counts(std::vector<int> const& v, TriMat const& d, std::vector<double>& counts,
                          std::vector<int>& present)
{
    double within = 0.0;
    for (int p = 0; p < num_samples; ++p) {
        int num_present = 0;
        amova::recount_haplotypes(v.data() + p * copies_per_sample, copies_per_sample, num_haplotypes,
                                  counts.data(), present.data(), num_present);
        within += amova::within_pair_sum(counts.data(), present.data(), num_present, d) / copies_per_sample;
    }
    return within;
}

// The same sum over every pair of gene copies of each sample.
double within_from_pairs(std::vector<int> const& v, TriMat const& d)
{
    double within = 0.0;
    for (int p = 0; p < num_samples; ++p) {
        int const* s = v.data() + p * copies_per_sample;
        double sum = 0.0;
        for (int i = 0; i < copies_per_sample; ++i)
            for (int j = i + 1; j < copies_per_sample; ++j) sum += d(s[i], s[j]);
        within += sum / copies_per_sample;
    }
    return within;
}

template <class Within>
void permutations(benchmark::State& state, Within within)
{
    LargeStructure const& data = structure();
    std::vector<int> v = data.copies;
    Ran3Generator gen;
    gen.seed(-1);
    for (auto _ : state) {
        double sum = 0.0;
        for (int k = 0; k < num_permutations; ++k) {
            amova::exchange_elements(v.data(), 0, copies_per_sample, num_copies - 1,
                                     amova::DrawArithmetic::single_precision, gen);
            sum += within(v, data.distances);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["permutations"] = num_permutations;
}

void BM_AmovaPermutationsFromCounts(benchmark::State& state)
{
    std::vector<double> counts(num_haplotypes);
    std::vector<int> present(num_haplotypes);
    permutations(state, [&](std::vector<int> const& v, TriMat const& d) {
        return within_from_counts(v, d, counts, present);
    });
}

void BM_AmovaPermutationsFromPairs(benchmark::State& state)
{
    permutations(state, within_from_pairs);
}

}  // namespace

BENCHMARK(BM_AmovaPermutationsFromCounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AmovaPermutationsFromPairs)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
