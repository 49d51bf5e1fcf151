// GammaRates: the relative mutation rate of every site of a simulation.
//
// The coalescent simulator places each mutation on a site chosen with these
// rates. They are either drawn from a gamma distribution of a given shape
// (one draw per site, in site order, from the shared random stream), or, when
// the shape is not positive, a fixed rate for a first block of sites and 1
// for the others; either way they are normalised to sum to 1. The process
// keeps one instance for the simulator (TNode::mut_rates); the routines that
// sprinkle mutations build it the first time and redraw it in place
// afterwards, so that a run of simulated samples of one length allocates
// nothing for it.
#pragma once

#include <vector>

#include "foundation/random.h"

class GammaRates {
public:
    GammaRates() = default;

    // Sets shape = a, fixed_rate = r, fixed_count and site_count = n, then
    // draws n fresh rates and returns n. For n of 0 or less it returns 0 and
    // keeps the old rates. When the rates cannot be allocated it writes a log
    // line, leaves no rates and no sites and returns 0.
    int build(int n, double const& a, double const& r, double const& fraction,
              Ran3Generator& gen = global_ran3());

    // Redraws the rates with this call's a and r (shape and fixed_rate stay
    // those of the last build) in the existing storage when n is the current
    // site count; otherwise behaves as build. Returns n, or for a new n the
    // result of build. For n of 0 or less (and equal to the site count) it
    // only updates fixed_count.
    int get_new_rates(int n, double const& a, double const& r, double const& fraction,
                      Ran3Generator& gen = global_ran3());

    std::vector<double> rates;   // site_count rates summing to 1; empty before the first draw
    double shape = 0.0;
    double fixed_rate = 1.0;
    int fixed_count = 1;
    int site_count = 0;

private:
    // Draws rates[0 .. n - 1] and normalises them to sum 1.
    void draw(int n, double a, double r, Ran3Generator& gen);
};

// The number of sites of the fixed-rate block: the integer part of
// n * fraction + 1, held within the range of int.
int fixed_block_size(int n, double fraction);
