/*
 * Turns an arrangement of gene copies into counts per matrix row, and those counts into weighted
 * sums of distances. Population recounts its slice after each reordering and then asks for its
 * pair sums, which would otherwise still describe the former order. The sums over individuals read
 * the slice itself, because counts no longer tell which two copies belong together. All arrays
 * belong to the caller.
 */
#include "amova/ssd_kernels.h"

#include <algorithm>
#include <cmath>

namespace amova {

int recount_haplotypes(int const* slice, double copies, int length, double* counts, int* present,
                       int& num_present)
{
    num_present = 0;
    std::fill(counts, counts + std::max(length, 0), 0.0);
    for (int i = 0; i < copies; ++i) {
        int const row = slice[i];
        // On this early return counts holds the copies before i, but num_present is still 0, so
        // later pair sums come out as 0.
        if (row < 0 || row >= length) return i;
        counts[row] += 1.0;
    }
    for (int row = 0; row < length; ++row)
        if (counts[row] != 0.0) present[num_present++] = row;
    return -1;
}

namespace {

// Reads the cells of the lower triangle directly: for a matrix out of unit
// mode and rows known to lie inside it, the same values as the element
// access without its checks, which dominate the inner loops.
struct DirectCells {
    TriMat const& d;
    double operator()(int i, int j) const { return i >= j ? d.rows[i][j] : d.rows[j][i]; }
};

// True when every row of the increasing list present lies inside d and d
// answers from its cells.
bool direct_access(TriMat const& d, int const* present, int num_present)
{
    // The list is increasing, so its last row bounds all the others.
    return !d.unit_mode && (num_present == 0 || present[num_present - 1] < d.dim);
}

template <class Cells>
double within_sum(double const* counts, int const* present, int num_present, Cells const& cell)
{
    double sum = 0.0;
    for (int a = 0; a < num_present; ++a) {
        int const i = present[a];
        double const ci = counts[i];
        // Pairs of copies sharing a row: 3 copies give 0.5 * 3 * 2 = 3 pairs, a single copy gives
        // none.
        sum += 0.5 * ci * (ci - 1.0) * cell(i, i);
        for (int b = a + 1; b < num_present; ++b) {
            int const j = present[b];
            sum += ci * counts[j] * cell(i, j);
        }
    }
    return sum;
}

template <class Cells>
double cross_sum(double const* counts_a, int const* present_a, int num_a, double const* counts_b,
                 int const* present_b, int num_b, Cells const& cell)
{
    double sum = 0.0;
    for (int a = 0; a < num_a; ++a) {
        int const i = present_a[a];
        double const ci = counts_a[i];
        for (int b = 0; b < num_b; ++b) {
            int const j = present_b[b];
            // The two copies come from different sets, so equal rows need no halving: counts 2 and
            // 3 give 6 pairs.
            sum += ci * counts_b[j] * cell(i, j);
        }
    }
    return sum;
}

}  // namespace

double within_pair_sum(double const* counts, int const* present, int num_present, TriMat const& d)
{
    if (direct_access(d, present, num_present))
        return within_sum(counts, present, num_present, DirectCells{d});
    return within_sum(counts, present, num_present, d);
}

double cross_pair_sum(double const* counts_a, int const* present_a, int num_a, double const* counts_b,
                      int const* present_b, int num_b, TriMat const& d)
{
    if (direct_access(d, present_a, num_a) && direct_access(d, present_b, num_b))
        return cross_sum(counts_a, present_a, num_a, counts_b, present_b, num_b, DirectCells{d});
    return cross_sum(counts_a, present_a, num_a, counts_b, present_b, num_b, d);
}

int individuals_in(double copies)
{
    // Rounds up to match the loop over 2m < copies: 5 copies give 3, for m = 0, 1, 2.
    return copies > 0.0 ? static_cast<int>(std::ceil(0.5 * copies)) : 0;
}

double individual_pair_sum(int const* v, double copies, TriMat const& d, double* per_individual, int room)
{
    double sum = 0.0;
    for (int m = 0; 2 * m < copies; ++m) {
        double const dist = d(v[2 * m], v[2 * m + 1]);
        sum += dist;
        // Individuals at or past room still count in the returned sum. Entries are added to, not
        // overwritten, so they accumulate across calls.
        if (m < room) per_individual[m] += dist;
    }
    return sum;
}

}  // namespace amova
