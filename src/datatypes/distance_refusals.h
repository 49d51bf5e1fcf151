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

// The most refused pairs of a matrix that the log names one by one; past
// them it counts the others.
inline constexpr long named_refusals = 30;

// The log's count of the refused pairs it does not name, after the first
// refusal r of the matrix: "Tamura and Nei distance not computed for 12
// more pairs of sequences of sample "S" (the first 30 are named above)".
std::string more_refusals_text(PairDistance const& r, long more, std::string_view sample);

// The result document's sentence on the `refused` pairs of a matrix whose
// first refusal is r: "Tamura and Nei distance not computed for 3 pairs of
// sequences (the log names each and says why)", past named_refusals "...
// (the log names the first 30 and says why, and counts the others)".
std::string refusals_note(PairDistance const& r, long refused);

}  // namespace datatypes
