/*
 * Computes the figures behind a comparison of two samples: variance components, FST and its
 * transforms, mean differences and a permutation test. pair_components gives the observed values,
 * and permuted_va reuses its c and nc, which depend on the sample sizes alone. plan_pair_test
 * fixes how many permutations PairTally must count before p_value and std_dev are read. The
 * shuffles and recount_present work in place on arrays the caller owns.
 */
#include "amova/pairwise_kernels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "amova/permutation_test.h"

namespace amova {

PairComponents pair_components(double w_x, double w_y, double h_x, double h_y, double cross, double n_x,
                               double n_y)
{
    PairComponents pair;
    double const n = n_x + n_y;
    pair.c = n > 2 ? 1.0 / (n - 2) : 100000.0;
    pair.nc = n > 0 ? n - (n_x * n_x + n_y * n_y) / n : 0.0;
    if (pair.nc == 0) return pair;
    pair.Vw = (w_x + w_y) * pair.c;
    pair.Va = ((h_x + h_y + cross) / n - (w_x + w_y) - pair.Vw) / pair.nc;
    if (pair.Va == 0 && pair.Vw == 0)
        pair.FST = std::numeric_limits<double>::quiet_NaN();   // 0 / 0: no variance at all
    else
        pair.FST = pair.Va + pair.Vw > 0 ? pair.Va / (pair.Va + pair.Vw) : 100000.0 * pair.Va;
    return pair;
}

double permuted_va(double within_sum, double pair_sum, double cross, double n, PairComponents const& pair)
{
    // The last term is Vw / nc, since Vw is c times the within sum, so this matches Va in
    // pair_components. pair.nc must not be 0.
    return ((cross + pair_sum) / n - within_sum) / pair.nc - pair.c * within_sum / pair.nc;
}

double mean_within_differences(double h, double n)
{
    // h holds each pair once and there are n(n - 1) / 2 pairs: h = 12 with n = 4 gives 24 / 12 =
    // 2.
    return n > 1 ? 2.0 * h / ((n - 1) * n) : 0.0;
}

double mean_between_differences(double cross, double n_x, double n_y)
{
    return n_x != 0 && n_y != 0 ? cross / (n_y * n_x) : 0.0;
}

double corrected_between_differences(double pi_xy, double pi_x, double pi_y)
{
    double const within = (pi_x + pi_y) / 2;
    double const corrected = pi_xy - within;
    double const rounding = 8.0 * std::numeric_limits<double>::epsilon() * std::max(std::abs(pi_xy), std::abs(within));
    return std::abs(corrected) <= rounding ? 0.0 : corrected;
}

PairTestPlan plan_pair_test(std::int64_t permutations)
{
    std::int64_t const p = std::clamp<std::int64_t>(permutations, 1, max_permutations);
    PairTestPlan plan;
    plan.blocks = static_cast<int>(std::sqrt(static_cast<double>(p)));
    // The added 1 makes run exceed p: 1000 gives 31 blocks of 33, so 1023 permutations.
    plan.per_block = p / plan.blocks + 1;
    plan.run = plan.blocks * plan.per_block;
    return plan;
}

PairTally::PairTally(PairTestPlan const& plan) : plan_(plan), blocks_(static_cast<std::size_t>(plan.blocks), 0.0)
{
}

void PairTally::count(double va, double observed)
{
    if (std::fabs(va - observed) < 1e-10 || va > observed) {
        ++hits_;
        // Dealing in turn gives each block exactly per_block permutations after run calls, the
        // divisor std_dev relies on.
        blocks_[static_cast<std::size_t>(counted_ % plan_.blocks)] += 1.0;
    }
    ++counted_;
}

double PairTally::p_value() const
{
    return static_cast<double>(hits_) / static_cast<double>(plan_.run + 1);
}

double PairTally::std_dev() const
{
    int const b = plan_.blocks;
    if (b < 2) return 0.0;
    double const p = p_value();
    double sum = 0.0;
    for (double block : blocks_) {
        double const q = block / static_cast<double>(plan_.per_block);
        sum += (q - p) * (q - p) / (b * (b - 1.0));
    }
    return std::sqrt(sum);
}

void shuffle_pair_gene_copies(int* v, int n_x, int total, Ran3Generator& gen)
{
    long seed = 1;
    for (int p = total - 1; p >= n_x + 1; --p) {
        int const r = static_cast<int>(gen.draw(seed) * p);
        std::swap(v[p], v[r]);
    }
}

void shuffle_pair_individuals(int* v, int n_x, int total, Ran3Generator& gen)
{
    long seed = 1;
    for (int p = total - 1; p > n_x + 1; p -= 2) {
        int r = static_cast<int>(gen.draw(seed) * p);
        // An odd r is the second copy of an individual, provided total is even. With p = 9 and a
        // draw of 0.5, r goes from 4 to 5, and copies 8, 9 trade with 4, 5.
        if (r % 2 == 0) r += 1;
        if (r >= total) r -= 2;
        std::swap(v[p - 1], v[r - 1]);
        std::swap(v[p], v[r]);
    }
}

int recount_present(int const* slice, int copies, int length, double* counts, int* present, int& num_present)
{
    auto clear = [&]() {
        for (int a = 0; a < num_present; ++a) counts[present[a]] = 0.0;
        num_present = 0;
    };
    clear();
    for (int i = 0; i < copies; ++i) {
        int const row = slice[i];
        if (row < 0 || row >= length) {
            clear();
            return i;
        }
        // A zero count marks the first sight of a row, so it is listed once; a stale count would
        // keep it out of present and of later clearing.
        if (counts[row] == 0.0) present[num_present++] = row;
        counts[row] += 1.0;
    }
    // The rows present in increasing order: sorting the few rows found
    // beats scanning every row only when the rows are many times more.
    if (num_present * 64 < length) {
        std::sort(present, present + num_present);
    } else {
        num_present = 0;
        for (int row = 0; row < length; ++row)
            if (counts[row] != 0.0) present[num_present++] = row;
    }
    return -1;
}

double coancestry(double fst)
{
    // -ln(1 - 0) is -0, which would print as "-0.00000".
    return fst == 0.0 ? 0.0 : -std::log(1.0 - fst);
}

double slatkin_linearized(double fst)
{
    return fst / (1.0 - fst);
}

double migrants(double fst)
{
    // Above 1 the formula would turn negative.
    return fst > 1 ? 0.0 : (1.0 - fst) / (2.0 * fst);
}

}  // namespace amova
