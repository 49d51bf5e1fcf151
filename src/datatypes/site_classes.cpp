#include "datatypes/site_classes.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include "datatypes/nucleotide_comparison.h"

namespace datatypes {

namespace {

// The characters of the classes, in class order; the class of bit i is
// the character at i. Unknown letters and missing data have no character
// of their own.
constexpr std::string_view class_characters = "ACGT0123RYMKSWBDHV-N";
constexpr int gap_class = 18;
constexpr int n_class = 19;

constexpr SiteClassSet bit(int i)
{
    return SiteClassSet{1} << i;
}

constexpr SiteClassSet digits = bit(4) | bit(5) | bit(6) | bit(7);
constexpr SiteClassSet partial_codes = 0x3ff00;   // R .. V

// The bases (A 1, C 2, G 4, T 8) that a class of base or code allows.
constexpr unsigned base_set(int i)
{
    constexpr unsigned sets[] = {1, 2, 4, 8, 0, 0, 0, 0,
                                 1 | 4, 2 | 8, 1 | 2, 4 | 8, 2 | 4, 1 | 8,   // R Y M K S W
                                 2 | 4 | 8, 1 | 4 | 8, 1 | 2 | 8, 1 | 2 | 4};   // B D H V
    return i < 18 ? sets[i] : 0;
}

// For every partial code, the bases and codes that share no base with it.
constexpr std::array<SiteClassSet, 18> make_disjoint()
{
    std::array<SiteClassSet, 18> d{};
    for (int c = 8; c < 18; ++c)
        for (int o = 0; o < 18; ++o)
            if (base_set(o) != 0 && (base_set(o) & base_set(c)) == 0) d[static_cast<std::size_t>(c)] |= bit(o);
    return d;
}

constexpr std::array<SiteClassSet, 18> disjoint = make_disjoint();

char character_of_first(SiteClassSet set)
{
    return class_characters[static_cast<std::size_t>(std::countr_zero(set))];
}

}  // namespace

CharacterClasses::CharacterClasses(char missing)
{
    bits_.fill(unknown_letter_class);
    for (std::size_t i = 0; i < class_characters.size(); ++i)
        bits_[static_cast<unsigned char>(class_characters[i])] = bit(static_cast<int>(i));
    bits_[static_cast<unsigned char>(missing)] = missing_class;
}

SiteClassSet site_states(SiteClassSet present)
{
    SiteClassSet states = present & (base_classes | digits | bit(gap_class));
    for (SiteClassSet codes = present & partial_codes; codes != 0; codes &= codes - 1) {
        int const c = std::countr_zero(codes);
        if (present & disjoint[static_cast<std::size_t>(c)]) states |= bit(c);
    }
    return states;
}

namespace {

// The largest number of the sets of bases `sets` (bit b of it standing for
// the set b) that share no base with one another: a table over the unions
// of such sets, built up from the empty union.
int most_disjoint(unsigned sets)
{
    std::array<int, 16> largest{};
    largest.fill(-1);
    largest[0] = 0;
    int most = 0;
    for (unsigned used = 0; used < 16; ++used) {
        if (largest[used] < 0) continue;
        most = std::max(most, largest[used]);
        for (unsigned b = 1; b < 16; ++b) {
            if ((sets >> b & 1U) == 0 || (b & used) != 0) continue;
            largest[used | b] = std::max(largest[used | b], largest[used] + 1);
        }
    }
    return most;
}

}  // namespace

int state_count(SiteClassSet present)
{
    // Two characters differ exactly when they share no base (a gap differs
    // from every other character, a digit from every other digit, a digit
    // and a letter from nothing), so the alleles are the largest number of
    // the site's characters that differ from one another.
    int letter_alleles = std::popcount(present & base_classes);
    if ((present & partial_codes) != 0) {
        unsigned letters = 0;
        for (SiteClassSet met = present & (base_classes | partial_codes); met != 0; met &= met - 1)
            letters |= 1U << base_set(std::countr_zero(met));
        letter_alleles = most_disjoint(letters);
    }
    int const gap = (present & bit(gap_class)) != 0 ? 1 : 0;
    return gap + std::max(std::popcount(present & digits), letter_alleles);
}

char reference_character(SiteClassSet present, char other, char missing)
{
    if (SiteClassSet const states = site_states(present)) return character_of_first(states);
    if (SiteClassSet const met = present & (partial_codes | bit(n_class))) return character_of_first(met);
    if (present & unknown_letter_class) return other;
    return missing;
}

ClassDifferences::ClassDifferences()
{
    for (std::size_t r = 0; r < table_.size(); ++r) {
        DifferingClasses& d = table_[r];
        for (std::size_t i = 0; i < class_characters.size(); ++i) {
            SiteClassSet const c = bit(static_cast<int>(i));
            switch (compare_nucleotides(static_cast<char>(r), class_characters[i])) {
            case transition_difference: d.transition |= c; break;
            case transversion_difference: d.transversion |= c; break;
            case indel_difference: d.indel |= c; break;
            case undetermined_difference: d.undetermined |= c; break;
            default: break;
            }
        }
    }
}

}  // namespace datatypes
