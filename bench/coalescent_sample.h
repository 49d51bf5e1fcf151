// A sample of unphased genotypes for the benchmarks of the phase
// estimators: gene copies from a neutral coalescent genealogy with common
// SNPs, paired at random into individuals.
//
// The genealogy joins random pairs of the n copies back in time (waiting
// times of the standard coalescent); each SNP is placed on a branch chosen
// by length among those carrying between 5 % and 95 % of the copies
// (common SNPs, as genotyping panels are), so the loci are in the linkage
// disequilibrium of a real region and the number of heterozygous sites per
// individual is that of real data. The seed fixes the sample.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/allele_db.h"
#include "model/locus.h"
#include "model/phenotype.h"
#include "popstats/pop_genetics.h"

namespace bench_data {

// The 0/1 states of `loci` common SNPs for n gene copies.
inline std::vector<std::vector<int>> coalescent_copies(int n, int loci, std::mt19937_64& rng)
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
    for (int i = 0; i < nodes - 1; ++i)
        below[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])] += below[static_cast<std::size_t>(i)];
    std::vector<double> cumulative;
    double total = 0.0;
    for (int i = 0; i < nodes - 1; ++i) {
        total += time[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])] - time[static_cast<std::size_t>(i)];
        cumulative.push_back(total);
    }
    std::vector<std::vector<int>> states(static_cast<std::size_t>(n), std::vector<int>(static_cast<std::size_t>(loci), 0));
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

// An unphased sample of `individuals` individuals (one phenotype each) at
// `loci` SNPs written C and T. With placeholder, every locus first holds
// the placeholder allele "null" that a run enters before the data.
struct CoalescentSample {
    TAlleleDB db;
    PopGenetics sample;

    CoalescentSample(int individuals, int loci, std::uint64_t seed, bool placeholder) : db(loci)
    {
        std::mt19937_64 rng(seed);
        std::vector<std::vector<int>> const copies = coalescent_copies(2 * individuals, loci, rng);
        std::vector<int> order(copies.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
        std::shuffle(order.begin(), order.end(), rng);
        if (placeholder)
            for (int k = 0; k < loci; ++k) db.InsertAllPos(k, my_string("null"), 0.0);
        sample.profile.GenotypicData = 1;
        sample.alleleDB = &db;
        sample.sampleSize = 2.0 * individuals;
        for (int i = 0; i < individuals; ++i) {
            auto p = std::make_unique<TPhenotype>(my_string(std::to_string(i).c_str()), 1.0);
            for (int copy = 0; copy < 2; ++copy) {
                std::vector<int> const& states = copies[static_cast<std::size_t>(order[static_cast<std::size_t>(2 * i + copy)])];
                TPopHaplotype h;
                h.name = "UNKNOWN";
                for (int k = 0; k < loci; ++k) {
                    int const at = db.InsertAllPos(k, my_string(states[static_cast<std::size_t>(k)] ? "T" : "C"), 1.0);
                    h.alleles.Add(db.loci[k]->alleles[at]);
                }
                p->set_pseudo_hapl(h, copy);
            }
            model::adopt(sample.phenotypes.phenotypes, std::move(p));
        }
    }
};

}  // namespace bench_data
