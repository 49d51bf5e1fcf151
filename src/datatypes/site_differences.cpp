#include "datatypes/site_differences.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/byte_words.h"

namespace datatypes {

namespace {

// Base codes in the order A, C, G, T; 4 for any other character.
constexpr std::array<unsigned char, 256> base_codes = [] {
    std::array<unsigned char, 256> codes{};
    codes.fill(4);
    codes['A'] = 0;
    codes['C'] = 1;
    codes['G'] = 2;
    codes['T'] = 3;
    return codes;
}();

}  // namespace

std::optional<SitePairDifferences> site_pair_differences(std::span<SequenceCount const> sequences,
                                                        std::span<int const> usable)
{
    SitePairDifferences d;
    if (sequences.empty()) return d;
    std::string_view const first = sequences.front().sequence;
    std::size_t const length = first.size();
    std::int64_t copies = 0;
    for (SequenceCount const& s : sequences) {
        if (s.sequence.size() != length) return std::nullopt;
        copies += s.count;
    }
    std::size_t const sites = std::min(length, usable.size());
    for (std::size_t k = 0; k < sites; ++k)
        if (usable[k] != 0 && base_codes[static_cast<unsigned char>(first[k])] > 3) return std::nullopt;
    // Copies of each base at each site of a block of sites, the sequences
    // taken one after the other over the block so that each is read in
    // order while the block's counts stay in the cache. Only the bases
    // that differ from the first sequence's are counted, found a word of
    // sites at a time; the first sequence's base takes the copies left.
    constexpr std::size_t block = 4096;
    constexpr std::size_t word = foundation::word_bytes;
    std::vector<std::array<std::int64_t, 4>> counts(std::min(sites, block));
    for (std::size_t from = 0; from < sites; from += block) {
        std::size_t const to = std::min(sites, from + block);
        std::fill(counts.begin(), counts.end(), std::array<std::int64_t, 4>{0, 0, 0, 0});
        bool bases = true;   // false once a compared site holds anything but a base
        for (SequenceCount const& s : sequences) {
            auto differs = [&](std::size_t k) {
                if (usable[k] == 0) return;
                unsigned const code = base_codes[static_cast<unsigned char>(s.sequence[k])];
                if (code > 3)
                    bases = false;
                else
                    counts[k - from][code] += s.count;
            };
            std::size_t k = from;
            for (; k + word <= to; k += word)
                foundation::for_each_different_byte(s.sequence.data() + k, first.data() + k,
                                                    [&](int i) { differs(k + static_cast<std::size_t>(i)); });
            for (; k < to; ++k)
                if (s.sequence[k] != first[k]) differs(k);
            if (!bases) return std::nullopt;
        }
        for (std::size_t k = from; k < to; ++k) {
            std::array<std::int64_t, 4>& c = counts[k - from];
            c[base_codes[static_cast<unsigned char>(first[k])] & 3] += copies - (c[0] + c[1] + c[2] + c[3]);
            // A=0, C=1, G=2, T=3: A-G and C-T are the transitions.
            d.transitions += c[0] * c[2] + c[1] * c[3];
            d.transversions += (c[0] + c[2]) * (c[1] + c[3]);
        }
    }
    return d;
}

}  // namespace datatypes
