/*
 * Turns a summed pairwise distance into diversity estimates, with both standard deviations taken
 * through one helper that guards the square root.
 */
#include "datatypes/molecular_diversity.h"

#include <cmath>

namespace datatypes {

namespace {

double sd_of(double variance)
{
    // A NaN variance also fails the comparison and gives 0.
    return variance > 0.0 ? std::sqrt(variance) : 0.0;
}

}  // namespace

MolecularDiversity molecular_diversity(double total_distance, double n, int usable_sites)
{
    MolecularDiversity r;
    // Negated so that a NaN n also returns the zeros.
    if (!(n > 1.0) || usable_sites == 0) return r;
    double const L = usable_sites;
    // For n = 4 and a total of 12: 6 pairs, so pi = 2.
    double const pi = total_distance / (n * (n - 1.0) / 2.0);
    double const v = (3.0 * n * (n + 1.0) * pi + 2.0 * (n * n + n + 3.0) * pi * pi) /
                     (11.0 * n * n - 7.0 * n + 6.0);
    double const pin = pi / L;
    double const vn = (n + 1.0) * pin / (3.0 * (n - 1.0) * L) +
                      2.0 * (n * n + n + 3.0) * pin * pin / (9.0 * (n * n - n));
    r.mean_pair_diff = pi;
    r.mean_pair_diff_sd = sd_of(v);
    r.nucleotide_diversity = pin;
    r.nucleotide_diversity_sd = sd_of(vn);
    return r;
}

}  // namespace datatypes
