// Pairwise differences of a DNA sample counted from its site frequencies.
//
// The sum over all pairs of gene copies of the sites at which the two copies
// carry different bases equals, site by site, the sum over the pairs of
// different bases x, y of c_x c_y, where c_x is the number of copies
// carrying x there (for two states, c (n - c)). Counting the bases of each
// site takes O(n S) steps where comparing every pair of sequences takes
// O(n^2 S), and gives the same whole numbers. The census of the sample
// (site_census.h) holds those counts at every site of more than one class;
// a site of one class adds nothing. It applies to a sample whose compared
// sites all hold one of the four bases (no gap, no missing data, no
// ambiguity code), so that every pair of copies is compared at every site;
// the caller keeps the pair-by-pair comparison otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "datatypes/site_census.h"

namespace datatypes {

// Differences over all pairs of copies, split as the pairwise comparison
// splits them: transitions (A-G, C-T) and transversions.
struct SitePairDifferences {
    std::int64_t transitions = 0;
    std::int64_t transversions = 0;
};

// The differences of the sequences of the census over the sites k below the
// mask's length with usable[k] != 0. None when the sequences differ in
// length from the census, or when a compared site of a sequence holds
// anything but 'A', 'C', 'G' or 'T' (then a pair-by-pair comparison is
// needed; a base that is the census's missing-data character reads as
// missing data). No sequence, or sequences without a compared site: zero.
std::optional<SitePairDifferences> site_pair_differences(SiteCensus const& census, std::span<int const> usable);

}  // namespace datatypes
