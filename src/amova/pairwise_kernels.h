// Kernels of the pairwise comparisons of samples: the two-sample analysis
// of molecular variance, the plan and tally of its permutation test, the
// shuffles of the gene copies (or individuals) of two samples, and the
// transforms of FST printed beside it.
//
// A pair is described by the sums of squared distances h_X and h_Y over the
// pairs of gene copies within each sample, the cross sum S over the pairs of
// one copy of each, and the sample sizes n_X and n_Y in gene copies
// (N = n_X + n_Y). The analysis of molecular variance of two samples
// (Genetics 1992) gives
//   Vw = (h_X / n_X + h_Y / n_Y) / (N - 2)
//   Va = ((h_X + h_Y + S) / N - (h_X / n_X + h_Y / n_Y) - Vw) / nc,
//        nc = N - (n_X^2 + n_Y^2) / N
//   FST = Va / (Va + Vw).
//
// Pure functions: no log, no settings; the shuffles draw from the generator
// they are given.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/random.h"

namespace amova {

// The observed components of one pair.
struct PairComponents {
    double c = 0.0;    // 1 / (N - 2), or 100000 when N <= 2
    double nc = 0.0;   // N - (n_X^2 + n_Y^2) / N; 0 when a sample is empty
    double Vw = 0.0;
    double Va = 0.0;
    // Va / (Va + Vw), or 100000 Va when Va + Vw <= 0; NaN (undefined, 0 / 0)
    // when Va and Vw are both 0, as for two samples fixed for one haplotype.
    double FST = 0.0;
};

// The components from the within sums w_X = h_X / n_X, w_Y and the pair
// sums h_X, h_Y, S. With nc = 0 only c and nc are set (Va and FST stay 0).
PairComponents pair_components(double w_x, double w_y, double h_x, double h_y, double cross, double n_x,
                               double n_y);

// Va of a permuted arrangement: ((S* + H*) / N - W*) / nc - c W* / nc, with
// W* the sum of the two within sums and H* that of the two pair sums.
double permuted_va(double within_sum, double pair_sum, double cross, double n, PairComponents const& pair);

// Mean number of pairwise differences within a sample of n copies whose
// pair sum is h: 2h / ((n - 1) n), 0 for n <= 1.
double mean_within_differences(double h, double n);

// Mean number of differences between two samples: S / (n_X n_Y), 0 when
// one is empty.
double mean_between_differences(double cross, double n_x, double n_y);

// The corrected mean number of differences between two samples, PiXY -
// (PiX + PiY) / 2, from the three means. Each mean is a sum over pairs
// divided by a number of pairs, rounded within a unit or two in its last
// place; a difference no larger than 8 DBL_EPSILON of the larger of PiXY
// and (PiX + PiY) / 2 is that rounding alone and reads 0 (19/6 - (10/3 +
// 3) / 2 would otherwise come out -4.4e-16, printed "-0.00000"): below
// that bound the subtraction cannot tell a difference from the rounding of
// its terms. A genuine difference of whole counts, a fraction whose
// denominator divides 2 n_X n_Y (n_X - 1) (n_Y - 1), lies far above it for
// samples of up to hundreds of gene copies.
double corrected_between_differences(double pi_xy, double pi_x, double pi_y);

// The plan of the pairwise permutation test: b = (int)sqrt(P) blocks in
// double precision and P' = b (P / b + 1) permutations, every block
// receiving P / b + 1 of them. P below 1 is taken as 1 (b = 1, P' = 2), P
// above the most a test can run (amova::max_permutations) as that most.
struct PairTestPlan {
    int blocks = 1;
    std::int64_t run = 2;
    std::int64_t per_block = 2;
};
PairTestPlan plan_pair_test(std::int64_t permutations);

// Hits of the FST test dealt to the blocks in turn, and the p-value with
// its standard deviation: p = hits / (P' + 1); sd = sqrt(sum over the
// blocks of (q_k - p)^2 / (b (b - 1))), q_k the block's hits divided by
// P / b + 1; sd 0 with fewer than two blocks.
class PairTally {
public:
    explicit PairTally(PairTestPlan const& plan);
    // Counts permutation t (0, 1, ...): a hit when va is within 1e-10 of
    // the observed value or above it.
    void count(double va, double observed);
    std::int64_t hits() const { return hits_; }
    double p_value() const;
    double std_dev() const;

private:
    PairTestPlan plan_;
    std::vector<double> blocks_;
    std::int64_t hits_ = 0;
    std::int64_t counted_ = 0;
};

// Shuffles the gene copies v[0 .. total - 1] of two samples, the first n_x
// belonging to X: for p = total - 1 down to n_x + 1 the copy at p is
// exchanged with the one at (int)(u p), u a fresh draw.
void shuffle_pair_gene_copies(int* v, int n_x, int total, Ran3Generator& gen);

// The same for individuals, the copies 2m and 2m + 1 moving together:
// p := total - 1; while p > n_x + 1: r := (int)(u p), made odd (r + 1 when
// even, r - 2 when then beyond the vector); the copies at p - 1, p are
// exchanged with those at r - 1, r; p := p - 2.
void shuffle_pair_individuals(int* v, int n_x, int total, Ran3Generator& gen);

// Recounts the copies slice[0 .. copies - 1] into counts by row and lists
// the rows present, in increasing order, in present[0 .. num_present - 1],
// as recount_haplotypes does (amova/ssd_kernels.h), but clears only the rows
// that present lists on entry: the counts must be 0 at every other row, as
// recount_haplotypes or this function leave them. The cost is that of the
// copies and of sorting the rows present, bounded by that of scanning every
// row, which it takes instead when that is cheaper. Returns -1, or
// the position of the first row outside 0 .. length - 1 with every count
// cleared again and num_present 0.
int recount_present(int const* slice, int copies, int length, double* counts, int* present, int& num_present);

// Transforms of a pairwise FST F: the coancestry coefficient -ln(1 - F),
// Slatkin's linearized FST F / (1 - F), and M = (1 - F) / (2F) (0 for
// F > 1). Defined for F < 1 (the first two) and F > 0 (M).
double coancestry(double fst);
double slatkin_linearized(double fst);
double migrants(double fst);

}  // namespace amova
