// Special functions: log-gamma, log-factorials and chi-square tail
// probabilities shared by the statistics.
//
// gammln is the Lanczos series with six terms (about 1e-10 accurate for
// x > 0). factln and factlnl keep ln n! for n <= 100 in process-wide tables
// that fill on first use. Prob_of_chi_sq gives the upper tail of the
// chi-square distribution through the regularised incomplete gamma function,
// by its series (gser) below a + 1 and by its continued fraction (gcf) above.
// Failures are reported as ERROR 105 "numerical error" with an origin that
// says what went wrong; every routine still returns a value.
#pragma once

// ln Gamma(x) for x > 0.
double gammln(double x);

// ln n!; 0 for n <= 1; a negative n is reported and gives 0.
double factln(int n);

// ln n! in extended precision; a negative n writes a line to the log and
// gives 0.
long double factlnl(int n);

// The probability that a chi-square variable with df degrees of freedom
// exceeds chi2; -1 for a negative (reported) or undefined chi2 and for df
// not above 0 (not reported).
float Prob_of_chi_sq(float df, float chi2);

// Regularised lower incomplete gamma P(a, x) by its series; *gln receives
// ln Gamma(a).
void gser(float* gamser, float a, float x, float* gln);

// Regularised upper incomplete gamma Q(a, x) by its continued fraction
// (modified Lentz method); *gln receives ln Gamma(a).
void gcf(float* gammcf, float a, float x, float* gln);
