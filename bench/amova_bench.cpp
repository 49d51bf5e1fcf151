// The permutation test of the AMOVA on a large data set: 20 samples of 100
// gene copies (2,000 in all) carrying 300 distinct haplotypes of 500 DNA
// sites, each sample dominated by a few haplotypes of its own. One
// iteration runs 1,000 permutations of gene copies among the samples of one
// group, each followed by the recount of every sample and the within-sample
// sums of squared deviations from which the permuted Va follows, as the
// design of one group does. For comparison, the same sums by visiting every
// pair of gene copies of each sample.
//
// The whole design of groups, samples and gene copies run by the Amova
// object: 4 groups of 5 samples of 125 gene copies (2,500 in all) carrying
// 350 distinct haplotypes, with its three tests of 1,023 permutations each
// (1,000 asked for): gene copies among all samples, among the samples of
// each group, and samples among groups.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <memory>

#include "amova/amova.h"
#include "amova/amova_results.h"
#include "amova/shuffle_kernels.h"
#include "amova/ssd_kernels.h"
#include "foundation/random.h"
#include "foundation/tri_mat.h"
#include "model/haplo_def.h"
#include "project/dist_mat.h"
#include "project/population.h"
#include "project/samples.h"
#include "project/structure.h"
#include "config/settings.h"

namespace {

constexpr int num_samples = 20;
constexpr int copies_per_sample = 100;
constexpr int num_copies = num_samples * copies_per_sample;
constexpr int num_haplotypes = 300;
constexpr int num_sites = 500;
constexpr int num_permutations = 1000;

// count DNA sequences of num_sites sites drawn around one ancestor, each
// site changed with probability 0.02.
std::vector<std::string> random_haplotypes(int count, std::mt19937& gen)
{
    std::uniform_int_distribution<int> base(0, 3);
    std::bernoulli_distribution change(0.02);
    std::string ancestor(num_sites, 'A');
    for (char& c : ancestor) c = "ACGT"[base(gen)];
    std::vector<std::string> haplotypes;
    for (int h = 0; h < count; ++h) {
        std::string s = ancestor;
        for (char& c : s)
            if (change(gen)) c = "ACGT"[base(gen)];
        haplotypes.push_back(s);
    }
    return haplotypes;
}

int differences(std::string const& a, std::string const& b)
{
    int d = 0;
    for (std::size_t k = 0; k < a.size(); ++k) d += a[k] != b[k];
    return d;
}

struct LargeStructure {
    TriMat distances{num_haplotypes};
    std::vector<int> copies;   // matrix row of every gene copy, sample after sample

    LargeStructure()
    {
        std::mt19937 gen(2024);
        std::vector<std::string> const haplotypes = random_haplotypes(num_haplotypes, gen);
        for (int i = 0; i < num_haplotypes; ++i)
            for (int j = 0; j <= i; ++j) distances(i, j) = differences(haplotypes[i], haplotypes[j]);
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

constexpr int design_groups = 4;
constexpr int design_samples = 20;
constexpr int design_copies_per_sample = 125;
constexpr int design_haplotypes = 350;

// Haplotypes drawn as above, each sample's
// copies drawn from a skewed distribution centred on haplotypes of its own
// (and of its group's), every haplotype used at least once.
struct GroupedStructure {
    DistMat matrix;
    std::vector<std::unique_ptr<HaploDef>> defs;
    std::vector<std::unique_ptr<Population>> samples;
    Structure structure;
    Samples collection;

    GroupedStructure()
    {
        std::mt19937 gen(2025);
        std::vector<std::string> const haplotypes = random_haplotypes(design_haplotypes, gen);
        matrix.initializeMatrixAndArrays(design_haplotypes);
        for (int i = 0; i < design_haplotypes; ++i) {
            for (int j = 0; j <= i; ++j) matrix(i, j) = differences(haplotypes[i], haplotypes[j]);
            defs.push_back(std::make_unique<HaploDef>());
            defs.back()->matrixRow = i;
        }
        std::geometric_distribution<int> offset(0.1);
        int const per_sample = design_haplotypes / design_samples;
        for (int p = 0; p < design_samples; ++p) {
            std::vector<int> counts(design_haplotypes, 0);
            int copies = 0;
            for (int h = p; h < design_haplotypes; h += design_samples, ++copies) ++counts[h];
            while (copies < design_copies_per_sample) {
                ++counts[(p * per_sample + offset(gen)) % design_haplotypes];
                ++copies;
            }
            auto sample = std::make_unique<Population>();
            sample->name = ("pop" + std::to_string(p + 1)).c_str();
            sample->index = p;
            sample->sampleSize = design_copies_per_sample;
            for (int h = 0; h < design_haplotypes; ++h)
                if (counts[h] > 0) sample->haplotypeEntries.Add(new PHaploDef{defs[h].get(), counts[h]});
            samples.push_back(std::move(sample));
        }
        structure.NbGroups = design_groups;
        structure.NbPopulations = design_samples;
        structure.make_groups(design_groups);
        for (int g = 0; g < design_groups; ++g) {
            structure.GroupSizes[g] = design_samples / design_groups;
            for (int k = 0; k < design_samples / design_groups; ++k)
                structure.Groups[g]->Add(samples[g * (design_samples / design_groups) + k].get());
        }
    }
};

void BM_AmovaGroupsDesign(benchmark::State& state)
{
    static GroupedStructure data;
    settings s;
    s.TaskNumber = 512;
    s.HaplAMOVA = 1;
    s.NumPermutationsAMOVA = 1000;
    s.KeepNullDistrib = 0;
    // The null-distribution files must be named, though none is written.
    s.result_doc_path = "amova_bench.htm";
    Ran3Generator& gen = global_ran3();
    gen.seed(-1);
    for (auto _ : state) {
        amova_results results;
        Amova const analysis(s, &data.structure, &data.collection, &data.matrix, nullptr, nullptr, nullptr, 0, 0,
                             &results);
        if (results.design_type != amova_results::groups_haplotypes || results.null_distribution[0].count() != 1023)
            state.SkipWithError("the design did not run its tests");
        benchmark::DoNotOptimize(results.p_FCT);
    }
    state.counters["permutations"] = 3 * 1023;
}

}  // namespace

BENCHMARK(BM_AmovaGroupsDesign)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AmovaPermutationsFromCounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AmovaPermutationsFromPairs)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
