// TGenotIndividual: one diploid individual of the gametic-phase sampler.
//
// An individual holds its current phase as two gametes, the number of times
// the sampler drew that phase (starting at 1) and the description of its
// heterozygous sites in its window space. The sampler keeps individuals by
// value in MY_TArrayAsVector<TGenotIndividual> to tally the sampled phases
// and sorts them by decreasing count to find the most frequent one, so an
// individual is built with every field cleared and copies deeply.
#pragma once

#include <memory>

#include "foundation/value_array.h"
#include "phase/gamete.h"

class TGenotIndividual {
public:
    // The number of polymorphic loci of the current run: the length of the
    // individual's per-locus arrays.
    static int numLoci;

    TGamete gamete1;
    TGamete gamete2;
    int count = 0;                         // times this phase was drawn
    bool isAmbiguous = false;              // more than one heterozygous site
    std::unique_ptr<int[]> hetPositions;   // window position of each heterozygous site
    std::unique_ptr<int[]> windowLoci;     // locus of each window position, -1 none
    int windowLength = 0;
    int numHetSites = 0;
    bool hasMissing = false;

    TGenotIndividual() = default;
    TGenotIndividual(TGenotIndividual const& other);
    ~TGenotIndividual() = default;

    // Deep copy of the count, both gametes, the heterozygous positions and
    // window loci (numLoci entries each, none when the source has none) and
    // the site counts and flags.
    TGenotIndividual& operator=(TGenotIndividual const& other);
};

// Individuals sort by decreasing count.
template <>
struct sort_order<TGenotIndividual> {
    static bool before(TGenotIndividual const& a, TGenotIndividual const& b)
    {
        return a.count > b.count;
    }
};
