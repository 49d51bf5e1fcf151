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
        if (row < 0 || row >= length) return i;
        counts[row] += 1.0;
    }
    for (int row = 0; row < length; ++row)
        if (counts[row] != 0.0) present[num_present++] = row;
    return -1;
}

double within_pair_sum(double const* counts, int const* present, int num_present, TriMat const& d)
{
    double sum = 0.0;
    for (int a = 0; a < num_present; ++a) {
        int const i = present[a];
        double const ci = counts[i];
        sum += 0.5 * ci * (ci - 1.0) * d(i, i);
        for (int b = a + 1; b < num_present; ++b) {
            int const j = present[b];
            sum += ci * counts[j] * d(i, j);
        }
    }
    return sum;
}

double cross_pair_sum(double const* counts_a, int const* present_a, int num_a, double const* counts_b,
                      int const* present_b, int num_b, TriMat const& d)
{
    double sum = 0.0;
    for (int a = 0; a < num_a; ++a) {
        int const i = present_a[a];
        double const ci = counts_a[i];
        for (int b = 0; b < num_b; ++b) {
            int const j = present_b[b];
            sum += ci * counts_b[j] * d(i, j);
        }
    }
    return sum;
}

int individuals_in(double copies)
{
    return copies > 0.0 ? static_cast<int>(std::ceil(0.5 * copies)) : 0;
}

double individual_pair_sum(int const* v, double copies, TriMat const& d, double* per_individual)
{
    double sum = 0.0;
    for (int m = 0; 2 * m < copies; ++m) {
        double const dist = d(v[2 * m], v[2 * m + 1]);
        sum += dist;
        if (per_individual) per_individual[m] += dist;
    }
    return sum;
}

}  // namespace amova
