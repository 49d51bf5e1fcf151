// Benchmark of the EM estimation of haplotype frequencies on a large
// unphased sample: 7,000 individuals at 20 biallelic loci, 10 random starts
// (the defaults otherwise: at most 1,000 iterations, epsilon 1e-7).
//
// The gene copies come from a neutral coalescent genealogy of the 14,000
// copies, with each of the 20 SNPs placed on a branch chosen by length
// among those carrying between 5 % and 95 % of the copies (common SNPs, as
// genotyping panels are), so the loci are in the linkage disequilibrium of
// a real region and the number of compatible phases per individual is
// that of real data (2^(h-1) for h heterozygous loci). The fixed seed
// gives the same sample in every run.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/allele_db.h"
#include "model/locus.h"
#include "model/phenotype.h"
#include "popstats/pop_genetics.h"
#include "run/settings.h"

namespace {

constexpr int individuals = 7000;
constexpr int loci = 20;
constexpr int starts = 10;

// The 0/1 states of `loci` common SNPs for n gene copies.
std::vector<std::vector<int>> coalescent_copies(int n, std::mt19937_64& rng)
{
    int const nodes = 2 * n - 1;
    std::vector<int> parent(static_cast<std::size_t>(nodes), -1);
    std::vector<double> time(static_cast<std::size_t>(nodes), 0.0);
    std::vector<int> lineages(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) lineages[static_cast<std::size_t>(i)] = i;
    double t = 0.0;
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int next = n; next < nodes; ++next) {
        double const k = static_cast<double>(lineages.size());
        t += -std::log(1.0 - u(rng)) * 2.0 / (k * (k - 1.0));
        for (int pick = 0; pick < 2; ++pick) {
            std::size_t const i = static_cast<std::size_t>(u(rng) * static_cast<double>(lineages.size()));
            parent[static_cast<std::size_t>(lineages[i])] = next;
            lineages[i] = lineages.back();
            lineages.pop_back();
        }
        time[static_cast<std::size_t>(next)] = t;
        lineages.push_back(next);
    }
    // Tips below every node (nodes are numbered children first).
    std::vector<int> below(static_cast<std::size_t>(nodes), 0);
    for (int i = 0; i < n; ++i) below[static_cast<std::size_t>(i)] = 1;
    for (int i = 0; i < nodes - 1; ++i) below[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])] += below[static_cast<std::size_t>(i)];
    std::vector<double> cumulative;
    double total = 0.0;
    for (int i = 0; i < nodes - 1; ++i) {
        total += time[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])] - time[static_cast<std::size_t>(i)];
        cumulative.push_back(total);
    }
    std::vector<std::vector<int>> states(static_cast<std::size_t>(n), std::vector<int>(loci, 0));
    for (int site = 0; site < loci;) {
        int const branch = static_cast<int>(std::lower_bound(cumulative.begin(), cumulative.end(), u(rng) * total) -
                                            cumulative.begin());
        double const share = static_cast<double>(below[static_cast<std::size_t>(branch)]) / n;
        if (share < 0.05 || share > 0.95) continue;
        for (int tip = 0; tip < n; ++tip) {
            int node = tip;
            while (node != -1 && node != branch) node = parent[static_cast<std::size_t>(node)];
            if (node == branch) states[static_cast<std::size_t>(tip)][static_cast<std::size_t>(site)] = 1;
        }
        ++site;
    }
    return states;
}

// The sample: one phenotype per individual, two copies each.
struct BenchSample {
    TAlleleDB db{loci};
    PopGenetics sample;

    BenchSample()
    {
        std::mt19937_64 rng(20261214);
        std::vector<std::vector<int>> const copies = coalescent_copies(2 * individuals, rng);
        std::vector<int> order(copies.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
        std::shuffle(order.begin(), order.end(), rng);
        sample.profile.GenotypicData = 1;
        sample.alleleDB = &db;
        sample.sampleSize = 2.0 * individuals;
        for (int i = 0; i < individuals; ++i) {
            auto p = std::make_unique<TPhenotype>(my_string(std::to_string(i).c_str()), 1.0);
            for (int copy = 0; copy < 2; ++copy) {
                TPopHaplotype h;
                h.name = "UNKNOWN";
                for (int k = 0; k < loci; ++k) {
                    int const state = copies[static_cast<std::size_t>(order[static_cast<std::size_t>(2 * i + copy)])][static_cast<std::size_t>(k)];
                    int const at = db.InsertAllPos(k, my_string(state ? "T" : "C"), 1.0);
                    h.alleles.Add(db.loci[k]->alleles[at]);
                }
                p->set_pseudo_hapl(h, copy);
            }
            model::adopt(sample.phenotypes.phenotypes, std::move(p));
        }
    }
};

void BM_HaplotypeEm_7000x20(benchmark::State& state)
{
    BenchSample data;
    settings s;
    global_ran3().seed(7);
    long genotypes = 0;
    long haplotypes = 0;
    double logLikelihood = 0.0;
    int distinctMaxima = 0;
    for (auto _ : state) {
        TPopHaploDB list;
        int maxima = 0;
        double F = 0.0;
        double const lnL = data.sample.calc_ML_hapl_freq_krel95_LD(data.sample.phenotypes, list, s, maxima, 0, F,
                                                                  nullptr, nullptr, 0, starts,
                                                                  s.MaximumNumOfIterationsEM, s.EpsilonValue);
        benchmark::DoNotOptimize(lnL);
        logLikelihood = lnL;
        distinctMaxima = maxima;
        haplotypes = list.haplotypes.count();
        genotypes = 0;
        for (long i = 0; i < data.sample.phenotypes.phenotypes.count(); ++i)
            genotypes += data.sample.phenotypes.phenotypes[i]->numGenotypes;
        // The genotypes point into list: drop them before it goes. Freeing
        // them belongs to the end of the sample, not to the estimation.
        state.PauseTiming();
        for (long i = 0; i < data.sample.phenotypes.phenotypes.count(); ++i)
            data.sample.phenotypes.phenotypes[i]->genotypes.Flush();
        list.empty();
        state.ResumeTiming();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["genotypes"] = static_cast<double>(genotypes);
    state.counters["haplotypes"] = static_cast<double>(haplotypes);
    state.counters["lnL"] = logLikelihood;
    state.counters["maxima"] = distinctMaxima;
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_HaplotypeEm_7000x20)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
