// The classes of the letters of a DNA sequence.
//
// A DNA sample holds one character per site. Among the letters, the four
// bases A, C, G and T stand for one base each, the eleven IUPAC ambiguity
// codes (R, Y, M, K, S, W, H, B, V, D, N) for a base known in part or not
// at all, and any other letter (an X, an O for a zero) for no base of the
// alphabet: an unknown base. The readers, the allele counts and the
// comparisons of sequences all tell the letters apart by these classes.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace model {

// The eleven ambiguity codes, in the order a sample lists them.
inline constexpr std::string_view ambiguity_codes = "RYMKSWHBVDN";

// True when c is one of the eleven upper-case ambiguity codes.
constexpr bool is_ambiguity_code(char c)
{
    return c != '\0' && ambiguity_codes.find(c) != std::string_view::npos;
}

// True when c is one of the four upper-case bases or an ambiguity code.
constexpr bool is_base_or_ambiguity_code(char c)
{
    return c == 'A' || c == 'C' || c == 'G' || c == 'T' || is_ambiguity_code(c);
}

// For each character, whether it is a letter that is no base and no
// ambiguity code in either case: one lookup per character of a sequence.
inline constexpr auto unknown_letters = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) {
        char const upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
        table[static_cast<std::size_t>(c)] = upper >= 'A' && upper <= 'Z' && !is_base_or_ambiguity_code(upper);
    }
    return table;
}();

}  // namespace model
