// Sums of squared distances between gene copies, computed from counts.
//
// The AMOVA identifies every gene copy by the distance-matrix row of its
// haplotype. Rather than visiting every pair of gene copies, these kernels
// count the copies of each distinct haplotype in a set of copies and sum
// the squared distances over pairs of distinct haplotypes weighted by their
// counts, so that a set of n copies carrying h distinct haplotypes costs
// O(h^2) instead of O(n^2). The permutation tests recount after every
// shuffle (O(n + matrix dimension)) and call these sums again.
//
// Pure functions: no log, no settings, no generator. The distance matrix is
// read through TriMat's element access (either order of the indexes, unit
// mode honoured).
#pragma once

#include "foundation/tri_mat.h"

namespace amova {

// Counts the gene copies slice[i] for 0 <= i < copies (i compared with the
// double size, as the sample sizes are doubles) into counts[0 .. length-1],
// which is cleared first, and lists the rows with a non-zero count in
// increasing order in present[0 .. num_present-1]. Returns -1 when every row
// lies in 0 .. length-1; otherwise the position i of the first row that
// does not, with counting stopped there and num_present 0.
int recount_haplotypes(int const* slice, double copies, int length, double* counts, int* present,
                       int& num_present);

// The sets below are given as recount_haplotypes leaves them: counts by
// row and the present rows in increasing order, each inside 0 .. length-1.
//
// Sum of the squared distance d(i, j) over all unordered pairs of copies of
// a set given by its counts: sum_i c_i (c_i - 1) / 2 d(i, i) + sum_{i<j}
// c_i c_j d(i, j), over the present rows in their order (for each row its
// diagonal term, then its products with every later row). 0 for an empty
// set or a single copy with a zero diagonal.
double within_pair_sum(double const* counts, int const* present, int num_present, TriMat const& d);

// Sum of d(i, j) over all pairs of one copy of set a and one copy of set b:
// sum over present rows i of a and j of b of c_i c'_j d(i, j). 0 when
// either set is empty.
double cross_pair_sum(double const* counts_a, int const* present_a, int num_a, double const* counts_b,
                      int const* present_b, int num_b, TriMat const& d);

// Sum of d(v[2m], v[2m + 1]) over the individuals m with 2m < copies: the
// distance between the two gene copies of each individual of a slice that
// holds the copies in individual order. per_individual[m] += that distance
// for each m below room (per_individual may be null when room is 0). The
// slice must hold 2 * individuals_in(copies) entries.
double individual_pair_sum(int const* v, double copies, TriMat const& d, double* per_individual, int room);

// Number of individuals m with 2m < copies.
int individuals_in(double copies);

}  // namespace amova
