// The backward exchange that every AMOVA permutation procedure applies.
//
// A procedure shuffles units (gene copies, individuals, samples) inside a
// segment that starts at position s: for j = hi, hi - 1, ..., lo it draws u
// from the run's one uniform stream and exchanges the units at j and
// k = s + trunc(u * (j - s)), so the unit at j moves to a position drawn in
// s .. j - 1. lo is past the segment's first sub-unit, so positions s .. lo-1
// are drawn as k but never move as j. The product u * (j - s) is formed in
// single or double precision (with or without floor) as each procedure
// prescribes, so that a seeded run reproduces its permutations exactly.
#pragma once

#include <cmath>

#include "foundation/random.h"

namespace amova {

enum class DrawArithmetic {
    single_precision,   // (float)u * (float)(j - s), truncated
    double_precision,   // u * (j - s), truncated
    double_floor,       // floor(u * (j - s)), truncated
};

// The position k drawn for the moving position j of a segment starting at s.
inline int drawn_position(double u, int s, int j, DrawArithmetic arithmetic)
{
    switch (arithmetic) {
    case DrawArithmetic::single_precision:
        return s + static_cast<int>(static_cast<float>(u) * static_cast<float>(j - s));
    case DrawArithmetic::double_precision:
        return s + static_cast<int>(u * (j - s));
    case DrawArithmetic::double_floor:
        return s + static_cast<int>(std::floor(u * (j - s)));
    }
    return j;
}

// Runs the exchanges of one segment: exchange(j, k) for j = hi down to lo,
// one draw from gen per j; nothing (and no draw) when hi < lo. The seed
// variable passed to the generator is a positive local one, so the draws
// continue the generator's stream.
template <class Exchange>
void backward_exchange(int s, int lo, int hi, DrawArithmetic arithmetic, Ran3Generator& gen,
                       Exchange&& exchange)
{
    long seed = 1;
    for (int j = hi; j >= lo; --j) {
        double const u = gen.draw(seed);
        exchange(j, drawn_position(u, s, j, arithmetic));
    }
}

// Exchanges of single elements of an array.
template <class T>
void exchange_elements(T* items, int s, int lo, int hi, DrawArithmetic arithmetic, Ran3Generator& gen)
{
    backward_exchange(s, lo, hi, arithmetic, gen, [items](int j, int k) {
        T const moving = items[j];
        items[j] = items[k];
        items[k] = moving;
    });
}

// Exchanges of pairs (2j, 2j + 1) and (2k, 2k + 1) of an array of gene
// copies: positions count individuals, whose two copies move together.
inline void exchange_pairs(int* copies, int s, int lo, int hi, DrawArithmetic arithmetic, Ran3Generator& gen)
{
    backward_exchange(s, lo, hi, arithmetic, gen, [copies](int j, int k) {
        for (int c = 0; c < 2; ++c) {
            int const moving = copies[2 * j + c];
            copies[2 * j + c] = copies[2 * k + c];
            copies[2 * k + c] = moving;
        }
    });
}

}  // namespace amova
