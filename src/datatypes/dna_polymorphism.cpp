#include "datatypes/dna_polymorphism.h"

#include <algorithm>
#include <array>

#include "datatypes/nucleotide_comparison.h"
#include "datatypes/site_classes.h"
#include "foundation/byte_words.h"

namespace datatypes {

namespace {

// Marks one difference of the reference r against x at site j; partner is
// the base of the site's first transversion, blank while none is known.
void mark_difference(PolymorphismScan& scan, std::size_t j, char r, char x, char& partner)
{
    switch (compare_nucleotides(r, x)) {
    case transition_difference: scan.transition[j] = 1; break;
    case indel_difference: scan.indel[j] = 1; break;
    case undetermined_difference: scan.other_substitution[j] = 1; break;
    case transversion_difference:
        if (scan.transversion[j] == 0) {
            scan.transversion[j] = 1;
            if (!is_ambiguity_code(x)) partner = x;
        } else if (!is_ambiguity_code(x)) {
            if (partner == ' ')
                partner = x;
            else if (x != partner)
                scan.transversion[j] = 2;
        }
        break;
    default: break;
    }
}

// Sites scanned at a time: the sequences are read one after the other over
// a block of sites, so that each is read in order while the block's flags
// stay in the cache. Every site still meets the sequences in sample order.
constexpr std::size_t scan_block = 4096;
constexpr std::size_t word = foundation::word_bytes;   // divides scan_block

// First pass over sites from .. to - 1: the per-site flags, missing shares
// and usable mask.
void flag_block(PolymorphismScan& scan, std::string_view reference, std::span<SequenceCount const> sequences,
                ScanSettings const& s, std::size_t from, std::size_t to)
{
    std::array<double, scan_block> missing_copies;
    std::array<char, scan_block> partner;
    missing_copies.fill(0.0);
    partner.fill(' ');
    // A word of the reference without missing data or separator: only the
    // sites at which a sequence differs from it there change anything.
    std::array<bool, scan_block / word> plain;
    for (std::size_t w = 0; from + (w + 1) * word <= to; ++w) {
        std::string_view const part = reference.substr(from + w * word, word);
        plain[w] = part.find(s.missing) == std::string_view::npos && part.find(s.separator) == std::string_view::npos;
    }
    for (SequenceCount const& e : sequences) {
        std::size_t const known = std::min(to, std::max(from, e.sequence.size()));
        auto site = [&](std::size_t j) {
            char const r = reference[j];
            char const x = e.sequence[j];
            if (r == s.separator) return;
            if (x == s.missing)
                missing_copies[j - from] += e.count;
            else if (x != r && r != s.missing)
                mark_difference(scan, j, r, x, partner[j - from]);
        };
        std::size_t j = from;
        for (; j + word <= known; j += word) {
            if (plain[(j - from) / word])
                foundation::for_each_different_byte(e.sequence.data() + j, reference.data() + j,
                                                    [&](int i) { site(j + static_cast<std::size_t>(i)); });
            else
                for (std::size_t k = j; k < j + word; ++k) site(k);
        }
        for (; j < known; ++j) site(j);
        for (std::size_t j = known; j < to; ++j)   // missing data beyond the sequence's end
            if (reference[j] != s.separator) missing_copies[j - from] += e.count;
    }
    for (std::size_t j = from; j < to; ++j) {
        char const r = reference[j];
        if (r == s.separator) {
            scan.usable[j] = 0;
            --scan.nucleotide_sites;
            continue;
        }
        double const share = s.sample_size != 0.0 ? missing_copies[j - from] / s.sample_size : 0.0;
        scan.missing_share[j] = share;
        if (r == s.missing || share > s.allowed_missing) scan.usable[j] = 0;
    }
}

void flag_sites(PolymorphismScan& scan, std::string_view reference,
                std::span<SequenceCount const> sequences, ScanSettings const& s)
{
    for (std::size_t from = 0; from < reference.size(); from += scan_block)
        flag_block(scan, reference, sequences, s, from, std::min(reference.size(), from + scan_block));
}

// Second pass: counts of the usable sites.
void count_sites(PolymorphismScan& scan, std::string_view reference, DnaWeights const& w)
{
    bool const ti = w.transition > 0.0;
    bool const tv = w.transversion > 0.0;
    bool const del = w.deletion > 0.0;
    for (std::size_t j = 0; j < reference.size(); ++j) {
        if (scan.usable[j] == 0) continue;
        bool polymorphic = false;
        bool substitution = false;
        if (del && scan.indel[j]) {
            ++scan.indel_sites;
            ++scan.indels;
            polymorphic = true;
        }
        if (ti && scan.transition[j]) {
            ++scan.transition_sites;
            ++scan.transitions;
            ++scan.substitution_sites;
            ++scan.substitutions;
            polymorphic = substitution = true;
        }
        if (tv && scan.transversion[j] != 0) {
            ++scan.transversion_sites;
            ++scan.transversions;
            ++scan.substitutions;
            polymorphic = true;
            if (scan.transversion[j] == 2 && ti) {
                // The two partners differ from each other by a transition,
                // so the site carries one whichever base is the reference.
                ++scan.transitions;
                ++scan.substitutions;
                if (!scan.transition[j]) ++scan.transition_sites;
            }
            if (!scan.transition[j] || !ti) {
                ++scan.substitution_sites;
                substitution = true;
            }
        }
        if ((ti || tv) && scan.other_substitution[j] && !scan.transition[j] && scan.transversion[j] == 0) {
            ++scan.substitution_sites;
            ++scan.substitutions;
            polymorphic = substitution = true;
        }
        if (polymorphic) ++scan.polymorphic_sites;
        scan.polymorphic[j] = polymorphic ? 1 : 0;
        scan.substitution_site[j] = substitution ? 1 : 0;
        if (reference[j] == '-' && !scan.indel[j]) {
            --scan.nucleotide_sites;
            scan.usable[j] = 0;
        } else {
            ++scan.usable_sites;
        }
    }
}

// The largest unknown letter (neither base nor code) at site i: the
// reference of a site that holds nothing else, whatever the order.
char unknown_letter_at(std::span<std::string_view const> sequences, std::size_t i, CharacterClasses const& classes)
{
    char letter = '\0';
    for (std::string_view s : sequences)
        if (i < s.size() && classes.of(s[i]) == unknown_letter_class) letter = std::max(letter, s[i]);
    return letter;
}

}  // namespace

std::string build_reference_sequence(std::span<std::string_view const> sequences, char missing,
                                     char separator)
{
    if (sequences.empty()) return {};
    std::string reference(sequences[0]);
    if (sequences.size() == 1) return reference;
    CharacterClasses const classes(missing);
    std::vector<SiteClassSet> const present = site_classes(sequences, reference.size(), classes);
    for (std::size_t i = 0; i < reference.size(); ++i) {
        if (reference[i] == separator) continue;
        char const other = (present[i] & unknown_letter_class) ? unknown_letter_at(sequences, i, classes) : missing;
        reference[i] = reference_character(present[i], other, missing);
    }
    return reference;
}

PolymorphismScan scan_dna_polymorphism(std::string_view reference,
                                       std::span<SequenceCount const> sequences,
                                       ScanSettings const& settings)
{
    std::size_t const n = reference.size();
    PolymorphismScan scan;
    scan.transition.assign(n, 0);
    scan.transversion.assign(n, 0);
    scan.indel.assign(n, 0);
    scan.other_substitution.assign(n, 0);
    scan.missing_share.assign(n, 0.0);
    scan.usable.assign(n, 1);
    scan.polymorphic.assign(n, 0);
    scan.substitution_site.assign(n, 0);
    scan.nucleotide_sites = static_cast<int>(n);
    flag_sites(scan, reference, sequences, settings);
    count_sites(scan, reference, settings.weights);
    return scan;
}

}  // namespace datatypes
