// The coalescent simulator as the neutrality tests use it: 10,000
// genealogies of 100 tips per iteration, each rebuilt on one node array,
// mutated under the DNA model on 1,000 sites at theta = 10 (a rate of 5 per
// unit of branch length) and grouped into haplotypes.
#include <benchmark/benchmark.h>

#include "foundation/random.h"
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

}  // namespace

BENCHMARK_MAIN();
