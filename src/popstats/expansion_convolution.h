// The expected mismatch distributions of expansion models, class by class
// from the class before.
//
// Under a sudden or a spatial expansion of age tau (mutational units) the
// number of differences between two gene copies is a Poisson count of
// mean tau (the mutations since the expansion) plus a geometric count (the
// mutations on the lineages before it), so each model's class frequencies
// are built from the convolutions
//     C_i(r) = sum_{j=0..i} w_j r^(i-j),   w_j = e^-tau tau^j / j!,
// which obey C_i = r C_{i-1} + w_i. Tabulating classes 0 .. last this way
// costs a few products per class; summing each class afresh costs i + 1
// terms for class i, a square in the number of classes (hours for pairs
// 50,000 differences apart).
//
// The factor e^-tau is never taken alone, nor tau^j / j!: the weights are
// anchored at their mode in logarithms and carried outwards by their
// ratios, so no weight overflows however large tau is (e^-tau is 0 and
// tau^j / j! infinite in doubles from tau of about 745), and the weights
// too small for a double come out 0.
//
// The models' formulas subtract, from the constant-size frequency after
// the expansion, its convolution with the Poisson count; the difference is
// that frequency times a Poisson upper tail P(N > i), which is taken
// instead: every term is then positive, and a class far beyond the mean
// keeps its relative precision where the difference of two nearly equal
// terms would leave only their rounding.
#pragma once

#include <limits>
#include <vector>

namespace popstats {

// The Poisson weights w_i = e^-tau tau^i / i!, i = 0 .. last (empty for
// last < 0). tau = 0 gives the point mass 1, 0, 0 ...; an infinite tau
// gives zeros, a NaN NaNs. Weights below the smallest normal double come
// out 0. Relative error a few units of the last place times the distance
// of i from the mode.
std::vector<double> poisson_weights(double tau, int last);

// C_i(r) = sum_{j<=i} w_j r^(i-j) for i = 0 .. w.size() - 1, 0 <= r <= 1
// (r = 0 gives the weights themselves). Every C_i lies within [0, 1].
std::vector<double> geometric_convolution(std::vector<double> const& w, double r);

// P(N > i) for a Poisson count N of mean lambda, i = 0 .. last: one minus
// the sum of the weights up to i below the mode, the sum of the weights
// beyond i from the mode on (continued past last until the weights fall
// below 1e-20 of the weight of class last + 1, where the rest no longer
// shows in a double).
std::vector<double> poisson_upper_tail(double lambda, int last);

// The terms of an expansion model's expected frequencies
//     f_i = ratio^i / scale P(N > i) + factor C_i(q),
// N a Poisson count of mean lambda and C_i built on the weights of mean
// tau: the constant-size frequencies after the expansion less their part
// already counted, plus those of before it.
struct ExpansionTerms {
    double ratio = 0.0;
    double scale = 1.0;
    bool with_tail = true;   // false: P(N > i) taken as 1
    double lambda = 0.0;
    double factor = 0.0;     // 0: no term of before the expansion
    double q = 0.0;
    double tau = 0.0;
};

// The classes of a table of expansion_frequencies that may be nonzero:
// those below head_end (the constant-size frequencies after the expansion,
// until their powers underflow) and those from body_first below body_end
// (the terms of before the expansion, over the support of the weights and
// while their sum has not fallen to 0). Every other class is exactly 0, so
// that a sum over the table's classes may leave them out.
struct NonzeroClasses {
    int head_end = 0;
    int body_first = 0;
    int body_end = 0;
};

// The weights of mean tau over classes 0 .. last that an expansion table
// sums over (those of at least the smallest normal double, from class
// first on), kept from one table to the next: a search tries other values
// of its other parameters at the same tau, and taking the weights again
// costs as much as the rest of the table. Its weights are those of tau and
// last alone, the same whatever table asked for them first.
struct PoissonSupport {
    double tau = std::numeric_limits<double>::quiet_NaN();   // none kept yet
    int last = -1;
    int first = 0;
    std::vector<double> weights;
};

// f_0 .. f_last into f, with work as scratch; returns the classes that may
// be nonzero. f and work keep their storage from call to call: a fit
// tabulates its model thousands of times over as many classes as the
// data's largest difference, and fresh vectors of tens of thousands of
// classes at each call cost more in page faults than the sums themselves.
// The sums run over the support of the weights (those of at least the
// smallest normal double) and the values outside it are those the sums of
// zeros give, so that the cost is one pass over the classes and a few over
// the support.
NonzeroClasses expansion_frequencies(ExpansionTerms const& terms, int last, std::vector<double>& f,
                                     std::vector<double>& work);
// The same table, the weights of its tau taken from `kept` when they are
// those of the same tau and last, and kept there otherwise.
NonzeroClasses expansion_frequencies(ExpansionTerms const& terms, int last, std::vector<double>& f,
                                     std::vector<double>& work, PoissonSupport& kept);

}  // namespace popstats
