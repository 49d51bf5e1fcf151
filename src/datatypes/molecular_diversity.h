// Molecular diversity of a sample from the distances between its
// haplotypes.
//
// The mean number of pairwise differences pi (Tajima 1983) is the sum of the
// distances over all pairs of gene copies divided by the number of pairs;
// the nucleotide diversity is pi per usable site. Both come with the
// variance of Tajima (1993), which covers the sampling and the stochastic
// (coalescent) processes. The DNA, RFLP and microsatellite samples gather
// the distance matrix and the counts, call these functions and print.
#pragma once

#include <cstdint>
#include <span>

namespace datatypes {

// Sum over the pairs of distinct haplotypes i > j of
// counts[i] x counts[j] x cell(i, j): the total distance over all pairs of
// gene copies, pairs of one haplotype adding nothing.
template <class Cell>
double weighted_pair_sum(std::span<int const> counts, Cell cell)
{
    double sum = 0.0;
    for (std::size_t i = 1; i < counts.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            sum += static_cast<double>(std::int64_t{counts[i]} * counts[j]) *
                   cell(static_cast<int>(i), static_cast<int>(j));
    return sum;
}

// The four results of compute_molecular_diversity.
struct MolecularDiversity {
    double mean_pair_diff = 0.0;
    double mean_pair_diff_sd = 0.0;
    double nucleotide_diversity = 0.0;
    double nucleotide_diversity_sd = 0.0;
};

// From the total distance over all pairs of the n gene copies and the
// number of usable sites L:
//   pi = total / (n (n - 1) / 2),
//   V(pi) = (3 n (n + 1) pi + 2 (n^2 + n + 3) pi^2) / (11 n^2 - 7 n + 6),
//   pin = pi / L,
//   V(pin) = (n + 1) pin / (3 (n - 1) L) + 2 (n^2 + n + 3) pin^2 / (9 (n^2 - n)),
// each standard deviation the square root of a positive variance, else 0.
// All four are 0 when n <= 1 or L = 0.
MolecularDiversity molecular_diversity(double total_distance, double n, int usable_sites);

}  // namespace datatypes
