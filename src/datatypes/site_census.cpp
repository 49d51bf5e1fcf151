#include "datatypes/site_census.h"

#include <algorithm>
#include <bit>

namespace datatypes {

namespace {

// Sites read at a time: the sequences are read one after the other over a
// block, then its sites to tally are read again while the block of every
// sequence is still in the cache.
constexpr std::size_t census_block = 4096;

// Tally slots of the characters: 0 to 3 the bases A, C, G, T, then missing
// data, unknown letters and everything else (ambiguity codes, digits, the
// gap), which no tally needs.
constexpr unsigned char missing_slot = 4;
constexpr unsigned char unknown_slot = 5;
constexpr unsigned char other_slot = 6;

// A site needs a tally when it holds more than one class, missing data or
// an unknown letter (which letter it is, the class does not tell).
bool needs_tally(SiteClassSet present)
{
    return (present & (present - 1)) != 0 || (present & (missing_class | unknown_letter_class)) != 0;
}

}  // namespace

SiteCensus::SiteCensus(std::span<SequenceCount const> sequences, std::size_t sites, char missing)
    : classes_(sites, 0), sequenceCount_(sequences.size()), missing_(missing)
{
    CharacterClasses const classes(missing);
    for (std::size_t c = 0; c < slots_.size(); ++c) {
        SiteClassSet const k = classes.of(static_cast<char>(c));
        slots_[c] = (k & base_classes) != 0       ? static_cast<unsigned char>(std::countr_zero(k))
                    : k == missing_class        ? missing_slot
                    : k == unknown_letter_class ? unknown_slot
                                                : other_slot;
    }
    for (SequenceCount const& e : sequences)
        if (e.sequence.size() != sites) equalLengths_ = false;
    for (std::size_t from = 0; from < sites; from += census_block) {
        std::size_t const to = std::min(sites, from + census_block);
        read_block(sequences, classes, from, to);
        tally_block(sequences, from, to);
    }
}

// The classes of sites from .. to - 1: one lookup and one OR per character.
// Four sequences that cover the block are read together, so that a site's
// set is written once for their four characters.
void SiteCensus::read_block(std::span<SequenceCount const> sequences, CharacterClasses const& classes,
                            std::size_t from, std::size_t to)
{
    SiteClassSet* const present = classes_.data();
    auto covers = [to](SequenceCount const& e) { return e.sequence.size() >= to; };
    std::size_t i = 0;
    while (i < sequences.size()) {
        std::span<SequenceCount const> const four = sequences.subspan(i, std::min<std::size_t>(4, sequences.size() - i));
        if (four.size() == 4 && std::all_of(four.begin(), four.end(), covers)) {
            char const* const a = four[0].sequence.data();
            char const* const b = four[1].sequence.data();
            char const* const c = four[2].sequence.data();
            char const* const d = four[3].sequence.data();
            for (std::size_t j = from; j < to; ++j)
                present[j] |= classes.of(a[j]) | classes.of(b[j]) | classes.of(c[j]) | classes.of(d[j]);
            i += 4;
            continue;
        }
        std::string_view const text = sequences[i].sequence;
        std::size_t const known = std::min(to, std::max(from, text.size()));
        for (std::size_t j = from; j < known; ++j) present[j] |= classes.of(text[j]);
        for (std::size_t j = known; j < to; ++j) present[j] |= missing_class;
        ++i;
    }
}

// The tallies of the sites from .. to - 1 that need one, the sequences read
// in their order at those sites only.
void SiteCensus::tally_block(std::span<SequenceCount const> sequences, std::size_t from, std::size_t to)
{
    blockSites_.clear();
    for (std::size_t j = from; j < to; ++j)
        if (needs_tally(classes_[j])) blockSites_.push_back(j);
    if (blockSites_.empty()) return;
    std::size_t const n = blockSites_.size();
    blockCopies_.assign(n, {});
    blockLetters_.assign(n, '\0');
    for (SequenceCount const& e : sequences) {
        std::int64_t const copies = e.count;
        char const* const text = e.sequence.data();
        std::size_t const known = static_cast<std::size_t>(
            std::lower_bound(blockSites_.begin(), blockSites_.end(), e.sequence.size()) - blockSites_.begin());
        for (std::size_t d = 0; d < known; ++d) {
            char const x = text[blockSites_[d]];
            unsigned char const slot = slots_[static_cast<unsigned char>(x)];
            blockCopies_[d][slot] += copies;
            if (slot == unknown_slot) blockLetters_[d] = std::max(blockLetters_[d], x);
        }
        for (std::size_t d = known; d < n; ++d) blockCopies_[d][missing_slot] += copies;
    }
    for (std::size_t d = 0; d < n; ++d) {
        std::array<std::int64_t, 8> const& c = blockCopies_[d];
        tallies_.push_back(SiteTally{blockSites_[d], {c[0], c[1], c[2], c[3]}, c[missing_slot], blockLetters_[d]});
    }
}

}  // namespace datatypes
