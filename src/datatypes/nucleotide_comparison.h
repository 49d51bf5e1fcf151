// Comparison of two nucleotide characters and of the sites of two DNA
// sequences.
//
// A DNA sample holds one character per site: the four bases A, C, G and T,
// the eleven IUPAC ambiguity codes (R, Y, M, K, S, W, H, B, V, D, N), the gap
// '-' and the digits 0 to 3 (bases coded as numbers). compare_nucleotides
// tells whether two such characters certainly differ and how: by a
// transition (A-G, C-T), a transversion (a purine against a pyrimidine), an
// indel (a gap against anything of the alphabet), or by a substitution of a
// kind that the ambiguity codes leave open. Characters outside the alphabet,
// the missing-data character among them, never differ from anything.
//
// classify_site adds to that the site classes that the distance methods
// count: identical missing data, identical gaps and other identical
// characters. Every distance of the data type (dna_distances.h) and the
// polymorphism scan (dna_polymorphism.h) build on these two functions.
#pragma once

#include "model/nucleotide_letters.h"

namespace datatypes {

// What compare_nucleotides finds between two characters.
enum NucleotideDifference : int {
    no_difference = 0,          // identical or overlapping codes, or outside the alphabet
    transition_difference = 1,  // A-G or C-T
    transversion_difference = 2,   // purine(s) against pyrimidine(s)
    indel_difference = 3,       // a gap against a base, ambiguity code or digit
    undetermined_difference = 4    // a certain substitution of either kind
};

// True when c stands for one base: one of the four upper-case bases or a
// digit 0 to 3 (a base coded as a number).
bool is_single_base(char c);

// The difference between a and b; symmetric in its arguments. Two codes
// whose sets of possible bases do not overlap certainly differ: by a
// transition when both are single bases of one class, by a transversion when
// one side lies within the purines and the other within the pyrimidines, and
// by an undetermined substitution otherwise. Two different digits differ by
// an undetermined substitution; a digit against a letter does not differ.
int compare_nucleotides(char a, char b);

// The class of one site of a pair of sequences, as the distance methods
// count it.
enum class SiteClass {
    missing_pair,   // both characters are unknown (is_unknown_character)
    gap_pair,       // both are '-' (and '-' is not the missing-data character)
    same,           // any other pair of identical characters
    transition,
    transversion,
    indel,
    undetermined,
    none            // different characters that do not certainly differ
};

// True when c is the missing-data character or a letter that is no base
// nor ambiguity code (X): a character that says nothing of the base. Two of
// them, the same or not, are no site of a pair, whatever the distance.
inline bool is_unknown_character(char c, char missing)
{
    return c == missing || model::unknown_letters[static_cast<unsigned char>(c)];
}

// The class of the site where one sequence holds a and the other b.
inline SiteClass classify_site(char a, char b, char missing)
{
    if (is_unknown_character(a, missing) && is_unknown_character(b, missing)) return SiteClass::missing_pair;
    if (a == b) return a == '-' ? SiteClass::gap_pair : SiteClass::same;
    switch (compare_nucleotides(a, b)) {
    case transition_difference: return SiteClass::transition;
    case transversion_difference: return SiteClass::transversion;
    case indel_difference: return SiteClass::indel;
    case undetermined_difference: return SiteClass::undetermined;
    default: return SiteClass::none;
    }
}

}  // namespace datatypes
