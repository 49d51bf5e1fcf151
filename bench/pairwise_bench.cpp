// The pairwise comparisons of samples on a large data set: 20 samples of
// 200 gene copies (4,000 in all) carrying 1,000 distinct haplotypes of 300
// DNA sites, each sample dominated by haplotypes of its own. One iteration
// runs Amova::CalcPairDist with 1,000 permutations for each of the 190
// pairs of samples (1,023 permutations run per pair), the FST matrix being
// printed into a discarded stream. The sums over the haplotypes present
// dominate it. The divergence times with unequal sizes on small samples:
// 20 samples of 6 random sequences of 12 sites, 100 permutations (110
// run), without (argument 0) and with (1) the divergence parameters and
// their tests; most pairs and most permuted pairs lie outside the model
// there. Beside them, the recount of one sample of 200 copies after a
// permutation, against the number of haplotypes of the project: clearing
// every row (recount_haplotypes) or only the rows present
// (recount_present).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

// GCC 12 at -O2 warns falsely (-Wrestrict) on the string concatenation
// that names the fixture's definitions.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#include "amova/amova_fixture.h"
#pragma GCC diagnostic pop
#include "amova/pairwise_kernels.h"
#include "amova/ssd_kernels.h"
#include "foundation/random.h"

namespace {

constexpr int num_samples = 20;
constexpr int copies_per_sample = 200;
constexpr int num_haplotypes = 1000;
constexpr int num_sites = 300;

std::vector<std::string> haplotypes()
{
    std::mt19937 gen(2026);
    std::uniform_int_distribution<int> base(0, 3);
    std::bernoulli_distribution change(0.02);
    std::string ancestor(num_sites, 'A');
    for (char& c : ancestor) c = "ACGT"[base(gen)];
    std::vector<std::string> list;
    for (int h = 0; h < num_haplotypes; ++h) {
        std::string s = ancestor;
        for (char& c : s)
            if (change(gen)) c = "ACGT"[base(gen)];
        list.push_back(s);
    }
    return list;
}

// Copies of each sample as matrix rows: a skewed draw centred on the
// sample's own block of haplotypes.
std::vector<std::vector<int>> samples()
{
    std::mt19937 gen(14);
    std::geometric_distribution<int> offset(0.05);
    std::vector<std::vector<int>> copies(num_samples);
    for (int p = 0; p < num_samples; ++p)
        for (int c = 0; c < copies_per_sample; ++c)
            copies[p].push_back((p * (num_haplotypes / num_samples) + offset(gen)) % num_haplotypes);
    return copies;
}

// A stream that drops what it is given.
class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
};

// One call of Amova::CalcPairDist per iteration on the samples of copies
// (matrix rows of distances), with the FST matrix and its test, after
// configure has set the rest.
template <class Configure>
void pairwise_comparisons(benchmark::State& state, std::vector<std::vector<double>> const& distances,
                          std::vector<std::vector<int>> const& copies, Configure configure)
{
    tavi_test::AmovaData data(distances, copies, {static_cast<int>(copies.size())});
    for (auto& s : data.samples) data.collection.Populations.Add(s.release());
    data.samples.clear();
    NullBuffer buffer;
    std::ostream discard(&buffer);
    data.set.result_file = &discard;
    data.amova = std::make_unique<Amova>(data.set, &data.structure, &data.collection, &data.matrix, nullptr,
                                         nullptr, nullptr, 0, 0, nullptr);
    data.set.TaskNumber = 1024;
    data.set.ComputePairwiseFST = 1;
    data.set.PrintFstVals = 1;
    configure(data.set);
    global_ran3().seed(7);
    for (auto _ : state) benchmark::DoNotOptimize(data.amova->CalcPairDist());
    for (auto& g : data.structure.Groups) g->Flush();   // the collection owns the samples
    state.counters["pairs"] = static_cast<double>(copies.size() * (copies.size() - 1) / 2);
}

void BM_PairwiseComparisons(benchmark::State& state)
{
    static std::vector<std::vector<double>> const distances =
        tavi_test::AmovaData::sequence_distances(haplotypes());
    pairwise_comparisons(state, distances, samples(), [](settings& set) { set.NumPermutationsFST = 1000; });
}

// 20 samples of 6 copies, each copy a sequence of 12 random sites.
constexpr int small_samples = 20;
constexpr int small_copies = 6;

std::vector<std::vector<double>> random_sequence_distances()
{
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> base(0, 3);
    std::vector<std::string> list;
    for (int h = 0; h < small_samples * small_copies; ++h) {
        std::string s(12, 'A');
        for (char& c : s) c = "ACGT"[base(gen)];
        list.push_back(s);
    }
    return tavi_test::AmovaData::sequence_distances(list);
}

void BM_DivergenceTests(benchmark::State& state)
{
    static std::vector<std::vector<double>> const distances = random_sequence_distances();
    std::vector<std::vector<int>> copies(small_samples);
    for (int p = 0; p < small_samples; ++p)
        for (int c = 0; c < small_copies; ++c) copies[p].push_back(p * small_copies + c);
    pairwise_comparisons(state, distances, copies, [&](settings& set) {
        set.NumPermutationsFST = 100;
        set.PrintMissIntermatchs = 1;
        set.UnequalPopSizeDiv = static_cast<int>(state.range(0));
    });
}

// The copies of one sample of 200 copies over 60 haplotypes spread over
// rows 0 .. length - 1, shuffled between recounts.
template <class Recount>
void recounts(benchmark::State& state, Recount recount)
{
    int const length = static_cast<int>(state.range(0));
    std::vector<int> slice;
    for (int c = 0; c < copies_per_sample; ++c) slice.push_back((c % 60) * (length / 60));
    std::vector<double> counts(static_cast<std::size_t>(length), 0.0);
    std::vector<int> present(static_cast<std::size_t>(length), 0);
    int num_present = 0;
    std::mt19937 gen(3);
    for (auto _ : state) {
        std::shuffle(slice.begin(), slice.end(), gen);
        benchmark::DoNotOptimize(recount(slice.data(), length, counts.data(), present.data(), num_present));
    }
}

void BM_RecountAllRows(benchmark::State& state)
{
    recounts(state, [](int const* slice, int length, double* counts, int* present, int& num_present) {
        return amova::recount_haplotypes(slice, copies_per_sample, length, counts, present, num_present);
    });
}

void BM_RecountPresentRows(benchmark::State& state)
{
    recounts(state, [](int const* slice, int length, double* counts, int* present, int& num_present) {
        return amova::recount_present(slice, copies_per_sample, length, counts, present, num_present);
    });
}

}  // namespace

BENCHMARK(BM_RecountAllRows)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_RecountPresentRows)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PairwiseComparisons)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DivergenceTests)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
