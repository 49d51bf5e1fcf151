// What the sequences of a DNA sample hold at each site, read once.
//
// The reference haplotype, the polymorphism scan and the pairwise
// differences counted from site frequencies all look at a sample site by
// site. The census reads every character of the sample once, one table
// lookup and one OR per character, into the set of classes each site holds
// (site_classes.h). A site of one class, the common case, holds the same
// thing in every sequence and needs nothing more. The other sites (two
// classes or more, missing data, an unknown letter) are read once more,
// sequence by sequence, while their block of sites is still in the cache,
// and tallied: copies of each base, copies missing, the largest unknown
// letter. Everything the three readers need follows from these, so none of
// them reads the sequences again.
//
// A sequence shorter than the census holds missing data beyond its end;
// the sites of a longer one beyond it are not read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "datatypes/dna_distances.h"
#include "datatypes/site_classes.h"

namespace datatypes {

// The copies at one site that holds more than one class, missing data or an
// unknown letter. Whole counts, so that no sum depends on the order of the
// sequences.
struct SiteTally {
    std::size_t site = 0;
    std::array<std::int64_t, 4> bases{};   // copies of A, C, G and T
    std::int64_t missing = 0;              // copies with missing data there
    char unknown_letter = '\0';            // the largest unknown letter; NUL when none
};

class SiteCensus {
public:
    // The census of the first `sites` sites of the sequences (each counted
    // with its copies), `missing` being the missing-data character.
    SiteCensus(std::span<SequenceCount const> sequences, std::size_t sites, char missing);

    std::size_t sites() const { return classes_.size(); }
    std::size_t sequence_count() const { return sequenceCount_; }
    char missing() const { return missing_; }
    // True when every sequence has exactly sites() characters.
    bool equal_lengths() const { return equalLengths_; }
    // The classes met at a site.
    SiteClassSet classes(std::size_t site) const { return classes_[site]; }
    // The tallies of the sites that hold more than one class, missing data
    // or an unknown letter, in site order; every other site has none.
    std::span<SiteTally const> tallies() const { return tallies_; }

private:
    void read_block(std::span<SequenceCount const> sequences, CharacterClasses const& classes, std::size_t from,
                    std::size_t to);
    void tally_block(std::span<SequenceCount const> sequences, std::size_t from, std::size_t to);

    std::vector<SiteClassSet> classes_;
    std::vector<SiteTally> tallies_;
    std::array<unsigned char, 256> slots_{};   // the tally slot of every character
    std::vector<std::size_t> blockSites_;        // sites of the current block to tally
    std::vector<std::array<std::int64_t, 8>> blockCopies_;   // their copies by slot
    std::vector<char> blockLetters_;                         // their largest unknown letters
    std::size_t sequenceCount_ = 0;
    char missing_ = '?';
    bool equalLengths_ = true;
};

}  // namespace datatypes
