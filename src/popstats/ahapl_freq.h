// AHaplFreq: one haplotype class, or one rank of an expected frequency
// distribution, as four numbers.
//
// The neutrality tests describe a sample by the counts (or frequencies) of
// its haplotype classes and keep them in owning lists sorted by decreasing
// first value (MY_TISArrayAsVector<AHaplFreq>); the gene-diversity and
// theta routines of the statistics layer read such lists as they read the
// sample's own haplotype entries.
#pragma once

#include "foundation/value_array.h"

struct AHaplFreq {
    double value = 0.0;     // count or frequency of the class
    double square = 0.0;    // its square, or a sum of squares over replicates
    double mean = 0.0;
    double sd = 0.0;
};

// Class lists are kept in decreasing order of the first value.
template <>
struct sort_order<AHaplFreq> {
    static bool before(AHaplFreq const& a, AHaplFreq const& b) { return a.value > b.value; }
};
