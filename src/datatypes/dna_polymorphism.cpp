#include "datatypes/dna_polymorphism.h"

#include "datatypes/nucleotide_comparison.h"

namespace datatypes {

namespace {

// Character of a sequence at site i; missing data beyond its end.
char site_of(std::string_view s, std::size_t i, char missing)
{
    return i < s.size() ? s[i] : missing;
}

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

// First pass: the per-site flags, missing shares and usable mask.
void flag_sites(PolymorphismScan& scan, std::string_view reference,
                std::span<SequenceCount const> sequences, ScanSettings const& s)
{
    for (std::size_t j = 0; j < reference.size(); ++j) {
        char const r = reference[j];
        if (r == s.separator) {
            scan.usable[j] = 0;
            --scan.nucleotide_sites;
            continue;
        }
        double missing_copies = 0.0;
        char partner = ' ';
        for (SequenceCount const& e : sequences) {
            char const x = site_of(e.sequence, j, s.missing);
            if (x == s.missing)
                missing_copies += e.count;
            else if (x != r && r != s.missing)
                mark_difference(scan, j, r, x, partner);
        }
        double const share = s.sample_size != 0.0 ? missing_copies / s.sample_size : 0.0;
        scan.missing_share[j] = share;
        if (r == s.missing || share > s.allowed_missing) scan.usable[j] = 0;
    }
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
                // the two partners differ from each other by a transition
                ++scan.transitions;
                ++scan.substitutions;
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

}  // namespace

std::string build_reference_sequence(std::span<std::string_view const> sequences, char missing,
                                     char separator)
{
    if (sequences.empty()) return {};
    std::string reference(sequences[0]);
    std::size_t const n = sequences.size();
    if (n == 1) return reference;
    for (std::size_t i = 0; i < reference.size(); ++i) {
        if (reference[i] == separator) continue;
        std::size_t k = 0;
        auto unclear = [&](std::size_t e) {
            char const c = site_of(sequences[e], i, missing);
            return c == missing || is_ambiguity_code(c);
        };
        while (k + 1 < n && unclear(k)) ++k;
        char site = site_of(sequences[n - 1], i, missing);
        if (k + 1 < n) {
            for (std::size_t e = 0; e < n; ++e) {
                char const c = site_of(sequences[e], i, missing);
                if (c != missing) {
                    site = c;
                    break;
                }
            }
        }
        reference[i] = site;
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
