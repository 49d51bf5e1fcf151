// The lists that a note of the result document names in one line: the
// pairs of samples under a pairwise matrix, the loci that the
// locus-by-locus AMOVA left out.
//
// A note names a few items one by one; beyond that the first of them and a
// count of the rest ("and 771 more pairs"), so that the line stays one a
// reader can take in whatever the size of the data; the table it comments
// shows every item.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The most pairs a note names one by one.
constexpr std::size_t most_pairs_named = 10;

// items in their order, joined by ", ": every one when there are at most
// most_named, otherwise the first most_named - 1 followed by ", and ", the
// number of the others, " more " and what (", and 771 more pairs"), so
// that at least two are counted (most_named is 2 or more); the empty
// text for none.
std::string capped_list(std::vector<std::string> const& items, std::size_t most_named, char const* what);

// "samples 2 and 1" for one pair, "the pairs of samples 2 and 1, 3 and 1"
// for several, each pair as written in pairs (in their order), capped at
// most_pairs_named; the empty text for none.
std::string pairs_of_samples(std::vector<std::string> const& pairs);
