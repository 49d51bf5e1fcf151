// Why a DNA distance gave no value for a pair, in words.
//
// A distance method refuses a pair when its correction has no value there:
// the sequences are too divergent for it (the argument of one of its
// logarithms is 0 or below), or the sample's nucleotide composition lacks
// what it needs (a base, or G+C or A+T altogether). The log then names the
// pair and gives that cause with the counts it comes from, so that a user
// can tell a divergent pair from an unbalanced sample.
#pragma once

#include <string>
#include <string_view>

#include "datatypes/dna_distances.h"

namespace datatypes {

// The sentence for the refused result r of the pair described by `pair`
// ("sequences "h2" and "h1" of sample "S"") with the sample's base
// frequencies f; "" for a result that is no refusal.
std::string refusal_text(PairDistance const& r, std::string_view pair, BaseFrequencies const& f);

}  // namespace datatypes
