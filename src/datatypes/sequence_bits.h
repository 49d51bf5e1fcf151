// SequenceBits: the sequences of a DNA sample as bit planes, for fast
// comparison of many pairs.
//
// A distance matrix compares every pair of a sample's sequences site by
// site, so each sequence is encoded once, 64 sites a word: a mask of the
// sites that hold one of the four clean bases A, C, G, T, and two planes
// that say, at those sites, purine or pyrimidine and which of the two. A
// pair is then compared a word at a time: XOR and AND of the planes with
// the usable-site mask, and population counts, give the identical sites,
// the transitions (purine and pyrimidine) and the transversions among the
// sites where both sequences hold a clean base. The other usable sites,
// those where either sequence holds a gap, an ambiguity code, a digit,
// missing data or has ended, are few; compare hands each of them to the
// caller's per-site rule, with the characters the scalar site walk would
// see (missing data beyond the end of the shorter sequence).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The population count compiles to one instruction only where the target
// has it; x86-64 processors have had it for years but the base instruction
// set lacks it. Functions that compare pairs are built twice, with and
// without it, and the loader picks the one the processor runs.
#if defined(__x86_64__) && defined(__GNUC__)
#define TAVICORE_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#else
#define TAVICORE_POPCOUNT_CLONES
#endif

namespace datatypes {

// What the sites where both sequences hold a clean base show.
struct CleanSiteCounts {
    int same = 0;
    int purine_transitions = 0;       // A-G
    int pyrimidine_transitions = 0;   // C-T
    int transversions = 0;
    // The transversions by pair of bases C-A, C-G, T-A, T-G; filled only
    // when asked for.
    std::array<int, 4> transversion_pairs{};
};

class SequenceBits {
public:
    // Encodes sequences for comparison over the sites k where usable[k] is
    // not 0 (sites beyond the mask are not compared); missing is the
    // missing-data character.
    SequenceBits(std::span<std::string_view const> sequences, std::span<int const> usable, char missing);

    // False when the missing-data character is one of the four bases: the
    // encoding cannot tell its sites apart, and the caller compares the
    // pairs site by site.
    bool applies() const { return applies_; }
    char missing() const { return missing_; }
    std::size_t size() const { return sequences_.size(); }

    // Compares sequences i and j: counts their clean sites and calls
    // visit(a, b) for every other usable site, in increasing site order.
    template <bool SplitTransversions, class Visit>
    [[gnu::always_inline]] CleanSiteCounts compare(std::size_t i, std::size_t j, Visit&& visit) const;

private:
    std::vector<std::string_view> sequences_;
    std::vector<std::uint64_t> usable_;
    // Sequence i occupies words [i * words_, (i + 1) * words_) of each plane.
    std::vector<std::uint64_t> clean_;
    std::vector<std::uint64_t> purine_;
    std::vector<std::uint64_t> high_;   // G among purines, T among pyrimidines
    std::size_t sites_ = 0;             // sites of the usable mask
    std::size_t words_ = 0;
    char missing_ = '?';
    bool applies_ = true;
};

template <bool SplitTransversions, class Visit>
inline CleanSiteCounts SequenceBits::compare(std::size_t i, std::size_t j, Visit&& visit) const
{
    std::string_view const s1 = sequences_[i];
    std::string_view const s2 = sequences_[j];
    std::size_t const end = std::min(std::max(s1.size(), s2.size()), sites_);
    std::size_t const full_words = end / 64;
    std::size_t const words = (end + 63) / 64;
    std::uint64_t const* const c1 = clean_.data() + i * words_;
    std::uint64_t const* const c2 = clean_.data() + j * words_;
    std::uint64_t const* const r1 = purine_.data() + i * words_;
    std::uint64_t const* const r2 = purine_.data() + j * words_;
    std::uint64_t const* const h1 = high_.data() + i * words_;
    std::uint64_t const* const h2 = high_.data() + j * words_;
    int clean = 0;
    int transversions = 0;
    int purine_transitions = 0;
    int pyrimidine_transitions = 0;
    CleanSiteCounts counts;
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t usable = usable_[w];
        if (w == full_words) usable &= (std::uint64_t{1} << (end % 64)) - 1;
        std::uint64_t const both = c1[w] & c2[w] & usable;
        std::uint64_t const tv = (r1[w] ^ r2[w]) & both;
        std::uint64_t const ts = (h1[w] ^ h2[w]) & both & ~tv;
        clean += std::popcount(both);
        transversions += std::popcount(tv);
        purine_transitions += std::popcount(ts & r1[w]);
        pyrimidine_transitions += std::popcount(ts & ~r1[w]);
        if constexpr (SplitTransversions) {
            // At a transversion one side is the purine: its high bit and
            // that of the pyrimidine side tell the pair of bases.
            std::uint64_t const purine_high = (r1[w] & h1[w]) | (r2[w] & h2[w]);
            std::uint64_t const pyrimidine_high = (~r1[w] & h1[w]) | (~r2[w] & h2[w]);
            counts.transversion_pairs[0] += std::popcount(tv & ~pyrimidine_high & ~purine_high);   // C-A
            counts.transversion_pairs[1] += std::popcount(tv & ~pyrimidine_high & purine_high);    // C-G
            counts.transversion_pairs[2] += std::popcount(tv & pyrimidine_high & ~purine_high);    // T-A
            counts.transversion_pairs[3] += std::popcount(tv & pyrimidine_high & purine_high);     // T-G
        }
        for (std::uint64_t other = usable & ~both; other != 0; other &= other - 1) {
            std::size_t const k = w * 64 + static_cast<std::size_t>(std::countr_zero(other));
            visit(k < s1.size() ? s1[k] : missing_, k < s2.size() ? s2[k] : missing_);
        }
    }
    counts.same = clean - transversions - purine_transitions - pyrimidine_transitions;
    counts.transversions = transversions;
    counts.purine_transitions = purine_transitions;
    counts.pyrimidine_transitions = pyrimidine_transitions;
    return counts;
}

}  // namespace datatypes
