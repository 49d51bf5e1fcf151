// Comparison of texts a word of bytes at a time.
//
// The site scans over long sequences skip, a word at a time, the stretches
// where a sequence holds the same characters as the one it is compared
// with; the characters of a word that differs are then taken one by one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace foundation {

// Characters compared at once.
inline constexpr std::size_t word_bytes = 8;

// True when the word_bytes characters from a equal those from b.
inline bool same_word(char const* a, char const* b)
{
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a, word_bytes);
    std::memcpy(&y, b, word_bytes);
    return x == y;
}

}  // namespace foundation
