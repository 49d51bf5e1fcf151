/*
 * Tells what kind of nucleotide difference separates two characters. A table made at compile time
 * turns each character into a kind and a set of bases, and the comparison rules test those sets
 * with bit operations. The rules run for all 256 by 256 pairs on the first comparison, and later
 * ones only read the stored answer. The test for a single base reads the character table directly
 * and does not need the pair table.
 */
#include "datatypes/nucleotide_comparison.h"

#include <array>

namespace datatypes {

namespace {

// Sets of possible bases as bit masks.
constexpr unsigned char base_a = 1;
constexpr unsigned char base_c = 2;
constexpr unsigned char base_g = 4;
constexpr unsigned char base_t = 8;
constexpr unsigned char purines = base_a | base_g;
constexpr unsigned char pyrimidines = base_c | base_t;

// What a character stands for: a set of bases, the gap, a digit code, or
// nothing of the alphabet.
enum class Kind : unsigned char { outside, bases, gap, digit };

struct Symbol {
    Kind kind = Kind::outside;
    unsigned char bases = 0;
};

constexpr std::array<Symbol, 256> make_symbols()
{
    // Every character not set below, lower-case letters included, keeps the default kind outside
    // and so never differs from anything.
    std::array<Symbol, 256> s{};
    auto set = [&s](char c, unsigned char bases) {
        s[static_cast<unsigned char>(c)] = Symbol{Kind::bases, bases};
    };
    set('A', base_a);
    set('C', base_c);
    set('G', base_g);
    set('T', base_t);
    set('R', purines);
    set('Y', pyrimidines);
    set('M', base_a | base_c);
    set('K', base_g | base_t);
    set('S', base_c | base_g);
    set('W', base_a | base_t);
    set('H', base_a | base_c | base_t);
    set('B', base_c | base_g | base_t);
    set('V', base_a | base_c | base_g);
    set('D', base_a | base_g | base_t);
    set('N', base_a | base_c | base_g | base_t);
    s[static_cast<unsigned char>('-')] = Symbol{Kind::gap, 0};
    for (char d = '0'; d <= '3'; ++d) s[static_cast<unsigned char>(d)] = Symbol{Kind::digit, 0};
    return s;
}

constexpr std::array<Symbol, 256> symbols = make_symbols();

// Subtracting 1 and masking clears the lowest set bit, so nothing is left only when one bit was
// set: G gives 4 & 3 = 0, while R gives 5 & 4 = 4.
constexpr bool single_base(unsigned char bases)
{
    return bases != 0 && (bases & (bases - 1)) == 0;
}

// The empty set lies within every set, so gaps and digits, which carry no bases, must be sorted
// out before this is asked.
constexpr bool within(unsigned char bases, unsigned char set)
{
    return (bases & ~set) == 0;
}

constexpr int compare_symbols(char a, char b)
{
    Symbol const sa = symbols[static_cast<unsigned char>(a)];
    Symbol const sb = symbols[static_cast<unsigned char>(b)];
    if (sa.kind == Kind::outside || sb.kind == Kind::outside) return no_difference;
    if (sa.kind == Kind::gap || sb.kind == Kind::gap)
        return sa.kind == sb.kind ? no_difference : indel_difference;
    // Digits have no base set to intersect: '0' against '2' is undetermined, '0' against 'A' is no
    // difference.
    if (sa.kind == Kind::digit || sb.kind == Kind::digit)
        return sa.kind == sb.kind && a != b ? undetermined_difference : no_difference;
    if ((sa.bases & sb.bases) != 0) return no_difference;
    bool const same_class = (within(sa.bases, purines) && within(sb.bases, purines)) ||
                            (within(sa.bases, pyrimidines) && within(sb.bases, pyrimidines));
    if (same_class && single_base(sa.bases) && single_base(sb.bases)) return transition_difference;
    bool const across = (within(sa.bases, purines) && within(sb.bases, pyrimidines)) ||
                        (within(sa.bases, pyrimidines) && within(sb.bases, purines));
    // R against C has disjoint sets (5 & 2 = 0), one in each class: a transversion. M (3) against
    // K (12) is disjoint too, but each mixes both classes, so the kind stays undetermined.
    return across ? transversion_difference : undetermined_difference;
}

// The answer for every pair of characters, built once: the distance
// matrices compare millions of sites.
struct DifferenceTable {
    std::array<std::array<unsigned char, 256>, 256> cell{};
    DifferenceTable()
    {
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b)
                cell[a][b] = static_cast<unsigned char>(
                    compare_symbols(static_cast<char>(a), static_cast<char>(b)));
    }
};

DifferenceTable const& difference_table()
{
    static DifferenceTable const table;
    return table;
}

}  // namespace

bool is_single_base(char c)
{
    Symbol const s = symbols[static_cast<unsigned char>(c)];
    return s.kind == Kind::digit || (s.kind == Kind::bases && single_base(s.bases));
}

int compare_nucleotides(char a, char b)
{
    return difference_table().cell[static_cast<unsigned char>(a)][static_cast<unsigned char>(b)];
}

}  // namespace datatypes
