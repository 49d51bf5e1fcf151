/*
 * Turns the characters of each sequence into three bit planes that compare later combines by word.
 * The constructor fills everything once; the text itself is kept only as views, so the caller's
 * characters must outlive the object.
 */
#include "datatypes/sequence_bits.h"

#include <algorithm>

namespace datatypes {

namespace {

struct BaseBits {
    bool clean = false;
    bool purine = false;
    bool high = false;
};

BaseBits base_bits(char c)
{
    switch (c) {
    case 'C': return {true, false, false};
    case 'T': return {true, false, true};
    case 'A': return {true, true, false};
    case 'G': return {true, true, true};
    // Lower-case letters land here too, so their sites go to the caller's per-site rule.
    default: return {};
    }
}

}  // namespace

SequenceBits::SequenceBits(std::span<std::string_view const> sequences, std::span<int const> usable, char missing)
    : sequences_(sequences.begin(), sequences.end()), sites_(usable.size()), words_((usable.size() + 63) / 64),
      missing_(missing), applies_(!base_bits(missing).clean)
{
    usable_.assign(words_, 0);
    for (std::size_t k = 0; k < sites_; ++k)
        if (usable[k] != 0) usable_[k / 64] |= std::uint64_t{1} << (k % 64);
    clean_.assign(words_ * sequences_.size(), 0);
    purine_.assign(words_ * sequences_.size(), 0);
    high_.assign(words_ * sequences_.size(), 0);
    for (std::size_t i = 0; i < sequences_.size(); ++i) {
        std::string_view const s = sequences_[i];
        // Sites past a short sequence's end keep clear bits and so never count as clean.
        std::size_t const length = std::min(s.size(), sites_);
        for (std::size_t k = 0; k < length; ++k) {
            BaseBits const b = base_bits(s[k]);
            std::uint64_t const bit = std::uint64_t{1} << (k % 64);
            // With 70 sites words_ is 2, so site 69 of sequence 1 is bit 5 of word 3.
            std::size_t const at = i * words_ + k / 64;
            if (b.clean) clean_[at] |= bit;
            if (b.purine) purine_[at] |= bit;
            if (b.high) high_[at] |= bit;
        }
    }
}

}  // namespace datatypes
