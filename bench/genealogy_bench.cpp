// The coalescent simulator as the neutrality tests use it: 10,000
// genealogies of 100 tips per iteration, each rebuilt on one node array,
// mutated under the DNA model on 1,000 sites at theta = 10 (a rate of 5 per
// unit of branch length) and grouped into haplotypes.
#include <benchmark/benchmark.h>

#include "foundation/random.h"
#include "project/population.h"
#include "project/samples.h"
#include "project/structure.h"
#include "simulation/genealogy.h"

namespace {

constexpr int num_tips = 100;
constexpr int num_sites = 1000;
constexpr int num_genealogies = 10000;

void BM_GenealogiesWithMutations(benchmark::State& state)
{
    global_ran3().seed(-1234);
    TTree tree;
    if (!tree.allocate_tree(num_tips)) state.SkipWithError("no memory for the genealogy");
    Mut_Type dna;
    dna.model = Mut_Type::DNA;
    long seed = 1;
    for (auto _ : state) {
        int64_t mutations = 0;
        for (int g = 0; g < num_genealogies; ++g) {
            TNode::node_count = 0;
            TNode::_tot_mut = 0;
            TNode::hits.Reallocate(num_sites);
            TNode::hits.set_count(num_sites);
            tree.build_tree();
            mutations += tree.root()->add_mutations(5.0, seed, 0, num_sites, dna, 0.0, 1.0 / 3.0);
            tree.compute_hapl_freq();
        }
        benchmark::DoNotOptimize(mutations);
    }
}
BENCHMARK(BM_GenealogiesWithMutations)->Unit(benchmark::kMillisecond);

// Structured genealogies as the outlier-locus scan builds them, one per
// simulated locus: 1,000 per iteration of 10 samples of 20 gene copies, in
// the finite island model of 100 demes (F = 0.1) and in the hierarchical
// model of 2 groups of 100 demes (FST 0.1, FCT 0.05), five samples a group.
constexpr int structured_genealogies = 1000;

void fill_samples(Samples& samples)
{
    for (int k = 0; k < 10; ++k) {
        auto* p = new Population;
        p->sampleSize = 20;
        samples.Populations.Add(p);
    }
}

void BM_FiniteIslandGenealogies(benchmark::State& state)
{
    global_ran3().seed(-77);
    Samples samples;
    fill_samples(samples);
    TTree tree;
    for (auto _ : state) {
        for (int g = 0; g < structured_genealogies; ++g) {
            benchmark::DoNotOptimize(tree.build_tree_struct_pop(samples, 0.0, 0.1, 100));
            tree.cleanDemes();
        }
    }
}
BENCHMARK(BM_FiniteIslandGenealogies)->Unit(benchmark::kMillisecond);

void BM_HierarchicalIslandGenealogies(benchmark::State& state)
{
    global_ran3().seed(-78);
    Samples samples;
    fill_samples(samples);
    Structure structure;
    structure.NbGroups = 2;
    structure.make_groups(2);
    for (int k = 0; k < 10; ++k) structure.Groups[static_cast<std::size_t>(k / 5)]->Add(samples.Populations[k]);
    TTree tree;
    for (auto _ : state) {
        for (int g = 0; g < structured_genealogies; ++g) {
            benchmark::DoNotOptimize(tree.build_tree_struct_pop(samples, structure, 0.0, 0.1, 0.05, 100, 2));
            tree.cleanDemes();
        }
    }
}
BENCHMARK(BM_HierarchicalIslandGenealogies)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
