// Comparison of texts a word of bytes at a time.
//
// The site scans over long sequences skip, a word at a time, the stretches
// where a sequence holds the same characters as the one it is compared
// with, and take in a word that differs only the characters that differ.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace foundation {

// Characters compared at once.
inline constexpr std::size_t word_bytes = 8;

// Calls visit(i) for every i below word_bytes at which a[i] differs from
// b[i], found from the bits in which the two words differ.
template <class Visit>
void for_each_different_byte(char const* a, char const* b, Visit visit)
{
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a, word_bytes);
    std::memcpy(&y, b, word_bytes);
    for (std::uint64_t d = x ^ y; d != 0;) {
        int const shift = std::countr_zero(d) / 8 * 8;   // the lowest differing byte of the word
        visit(std::endian::native == std::endian::little ? shift / 8 : 7 - shift / 8);
        d &= ~(std::uint64_t{0xff} << shift);
    }
}

}  // namespace foundation
