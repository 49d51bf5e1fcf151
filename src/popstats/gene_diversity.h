// Gene (haplotype) diversity of a sample from its haplotype counts.
//
// Kernels of the standard diversity indices over plain numbers: n, the
// number of gene copies; k, the number of distinct haplotypes; the class
// values (counts or frequencies) of the haplotypes. The statistics layer
// (PopGenetics) gathers these from a sample or a class list, calls the
// kernels and stores the results. Nei's unbiased estimator is used:
// H = n / (n - 1) (1 - sum p_i^2), with its sampling variance.
#pragma once

#include <optional>
#include <span>

namespace popstats {

// The frequency of a class value among n gene copies: a value of 1 or more
// is a count and is divided by n; a value below 1 is already a frequency.
// A count with n <= 0 (no gene copies) gives 0.
double class_frequency(double value, double n);

// Sum of p^e over the classes (e = 2: F, the homozygosity of the
// frequencies; e = 3 for the variance of H). 0 for no classes.
double sum_freq_powers(std::span<double const> values, double n, int e);

// Nei's gene diversity of n gene copies in k distinct haplotypes with
// sum of squared frequencies F:
//   k == n (every copy distinct, also n = k = 0 or 1)  -> 1
//   n <= 1                                            -> 0
//   otherwise n / (n - 1) (1 - F), capped at 1.
double gene_diversity(double n, double k, double F);

// Whether gene_diversity reads F for these n and k (it does not when
// k == n or n <= 1).
bool gene_diversity_uses_F(double n, double k);

// Standard deviation of H (Nei 1987): with S3 = sum p^3,
//   V = 2 / (n (n - 1)) (2 (n - 2) (S3 - F^2) + F - F^2), s.d. = sqrt(V).
// n <= 1 gives 0; a negative V (rounding) gives no value.
std::optional<double> gene_diversity_sd(double n, double F, double S3);

}  // namespace popstats
