// The pairs of samples that a note under a pairwise matrix names.
//
// A note lists its pairs in one line: up to ten are named, beyond that the
// first nine and a count of the rest ("and 771 more pairs"), so that the
// line stays one a reader can take in whatever the number of samples; the
// matrix above it shows every pair.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The most pairs a note names one by one.
constexpr std::size_t most_pairs_named = 10;

// "samples 2 and 1" for one pair, "the pairs of samples 2 and 1, 3 and 1"
// for several, each pair as written in pairs (in their order), capped as
// above; the empty text for none.
std::string pairs_of_samples(std::vector<std::string> const& pairs);
