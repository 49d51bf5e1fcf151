// The classes of characters met at each site of a DNA sample, and what
// they make of the site.
//
// Every character of a DNA sequence falls in one class: one of the four
// bases, a digit 0 to 3 (a base coded as a number), one of the ten partial
// ambiguity codes, the gap, N, another letter (an unknown base), or missing
// data. A site is read from the set of classes its sequences hold there,
// never from which sequence holds what, so nothing read from it depends on
// the order of the sequences. The set is built once for all sequences, one
// table lookup per character, by the census of the sample (site_census.h).
//
// The states of a site are the classes that certainly stand for a state of
// their own: every base, digit and the gap, and a partial ambiguity code
// that shares no base with some other code or base met at the site (R with
// Y, or Y with G). The other codes overlap everything met (R among A and G),
// so they tell no state apart, like N, an unknown letter and missing data.
// A site of bases and codes holds two states or more exactly when two of
// its sequences differ there by the pairwise rule of compare_nucleotides;
// the polymorphism scan compares every sequence with a reference taken
// from the states, so that each such site is found whatever the order.
//
// What a sequence differs from a reference character by depends on its
// character's class alone, so the kinds of difference a site holds against
// its reference follow from the site's set of classes (ClassDifferences).
#pragma once

#include <array>
#include <cstdint>

namespace datatypes {

// A set of classes, one bit per class.
using SiteClassSet = std::uint32_t;

// The class of the letters that are neither bases nor ambiguity codes (and
// of any other character outside the alphabet): unknown bases.
inline constexpr SiteClassSet unknown_letter_class = SiteClassSet{1} << 20;
// The class of the missing-data character (and of the sites beyond the end
// of a shorter sequence).
inline constexpr SiteClassSet missing_class = SiteClassSet{1} << 21;
// The classes of the four bases A, C, G and T, bits 0 to 3 in this order.
inline constexpr SiteClassSet base_classes = 0xf;

// The class of every character, with one character read as missing data.
class CharacterClasses {
public:
    explicit CharacterClasses(char missing);
    SiteClassSet of(char c) const { return bits_[static_cast<unsigned char>(c)]; }

private:
    std::array<SiteClassSet, 256> bits_{};
};

// The classes of `present` that are states of the site.
SiteClassSet site_states(SiteClassSet present);

// The number of alleles of a site holding the classes `present`, the
// alleles the molecular diversity reads there: the largest number of its
// characters that differ from one another by the pairwise rule of
// compare_nucleotides (all weights positive). N, an unknown letter and
// missing data differ from nothing and add none. Every base and the gap
// counts; a code that allows a base met (R among G, Y among C) adds none;
// the other codes add as many as the most of them that share no base with
// one another (R and Y 2, R and M 1). Digits count one each in place of the
// letters where they outnumber them, as a digit and a letter do not differ.
// Two or more exactly when two of its sequences differ there. These are not the states of site_states,
// which reads a code sharing no base with some other character met as a
// state of its own.
int state_count(SiteClassSet present);

// The reference character of a site: the first state of `present` in the
// order of the bases (A, C, G, T), the digits, the partial codes (R, Y, M, K,
// S, W, B, D, H, V) and the gap; without a state, the first code met in that
// order, then N, then `other` (an unknown letter the site holds);
// `missing` when the site holds nothing else.
char reference_character(SiteClassSet present, char other, char missing);

// The classes whose characters differ from a reference character by each
// kind of difference of compare_nucleotides (reference first). Unknown
// letters and missing data differ from nothing.
struct DifferingClasses {
    SiteClassSet transition = 0;
    SiteClassSet transversion = 0;
    SiteClassSet indel = 0;
    SiteClassSet undetermined = 0;
};

// DifferingClasses of every reference character, one lookup per site.
class ClassDifferences {
public:
    ClassDifferences();
    DifferingClasses const& from(char reference) const { return table_[static_cast<unsigned char>(reference)]; }

private:
    std::array<DifferingClasses, 256> table_{};
};

}  // namespace datatypes
