#include "datatypes/dna_polymorphism.h"

#include "datatypes/site_classes.h"

namespace datatypes {

namespace {

// The kinds of difference a site holds against its reference, as the scan
// flags them.
struct SiteKinds {
    int transition = 0;
    int transversion = 0;   // 0 none; 1 towards one base (or ambiguity codes only); 2 two bases
    int indel = 0;
    int other_substitution = 0;
};

// The kinds of the classes `present` that differ from the reference by
// `d`. The site has two transversion partners when two different bases
// differ from the reference by a transversion (an ambiguity code sets no
// partner).
SiteKinds kinds_against(SiteClassSet present, DifferingClasses const& d)
{
    SiteKinds k;
    k.transition = (present & d.transition) != 0 ? 1 : 0;
    k.indel = (present & d.indel) != 0 ? 1 : 0;
    k.other_substitution = (present & d.undetermined) != 0 ? 1 : 0;
    if (SiteClassSet const partners = present & d.transversion) {
        SiteClassSet const bases = partners & base_classes;
        k.transversion = (bases & (bases - 1)) != 0 ? 2 : 1;   // two bases or more
    }
    return k;
}

// Whether a usable site of these kinds counts polymorphic: a kind of
// positive weight holds there. A substitution of undetermined kind counts
// under either substitution weight, on a site without transitions or
// transversions.
bool counts_polymorphic(SiteKinds const& k, DnaWeights const& w)
{
    bool const ti = w.transition > 0.0;
    bool const tv = w.transversion > 0.0;
    return (w.deletion > 0.0 && k.indel) || (ti && k.transition) || (tv && k.transversion != 0) ||
           ((ti || tv) && k.other_substitution && !k.transition && k.transversion == 0);
}

ClassDifferences const& class_differences()
{
    static ClassDifferences const table;
    return table;
}

// First pass: the per-site flags, missing shares and usable mask, from the
// classes and tallies of the census. A kind of difference is flagged when
// some class met at the site differs from the reference by it.
void flag_sites(PolymorphismScan& scan, std::string_view reference, SiteCensus const& census, ScanSettings const& s)
{
    char const missing = census.missing();
    // A site without a tally has no copy missing: 0 copies over the sample
    // size.
    double const no_missing_share = s.sample_size != 0.0 ? 0.0 / s.sample_size : 0.0;
    scan.missing_share.assign(reference.size(), no_missing_share);
    for (SiteTally const& t : census.tallies())
        scan.missing_share[t.site] = s.sample_size != 0.0 ? static_cast<double>(t.missing) / s.sample_size : 0.0;
    ClassDifferences const& differences = class_differences();
    for (std::size_t j = 0; j < reference.size(); ++j) {
        char const r = reference[j];
        if (r == s.separator) {
            scan.missing_share[j] = 0.0;
            scan.usable[j] = 0;
            --scan.nucleotide_sites;
            continue;
        }
        if (r == missing || scan.missing_share[j] > s.allowed_missing) scan.usable[j] = 0;
        if (r == missing) continue;
        SiteKinds const k = kinds_against(census.classes(j), differences.from(r));
        scan.transition[j] = k.transition;
        scan.transversion[j] = k.transversion;
        scan.indel[j] = k.indel;
        scan.other_substitution[j] = k.other_substitution;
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
        bool const polymorphic = counts_polymorphic(
            SiteKinds{scan.transition[j], scan.transversion[j], scan.indel[j], scan.other_substitution[j]}, w);
        bool substitution = false;
        if (del && scan.indel[j]) {
            ++scan.indel_sites;
            ++scan.indels;
        }
        if (ti && scan.transition[j]) {
            ++scan.transition_sites;
            ++scan.transitions;
            ++scan.substitution_sites;
            ++scan.substitutions;
            substitution = true;
        }
        if (tv && scan.transversion[j] != 0) {
            ++scan.transversion_sites;
            ++scan.transversions;
            ++scan.substitutions;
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
            substitution = true;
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

std::string build_reference_sequence(std::string_view first, SiteCensus const& census, char separator)
{
    std::string reference(first);
    if (census.sequence_count() <= 1) return reference;
    char const missing = census.missing();
    for (std::size_t i = 0; i < reference.size(); ++i)
        if (first[i] != separator) reference[i] = reference_character(census.classes(i), missing, missing);
    // A site of unknown letters only takes the largest of them (every such
    // site has a tally).
    for (SiteTally const& t : census.tallies())
        if (first[t.site] != separator && (census.classes(t.site) & unknown_letter_class))
            reference[t.site] = reference_character(census.classes(t.site), t.unknown_letter, missing);
    return reference;
}

bool site_is_polymorphic(SiteClassSet present, DnaWeights const& weights)
{
    // Unknown letters and missing data differ from nothing: a site without
    // a base, code or gap has no reference to differ from.
    char const reference = reference_character(present, '\0', '\0');
    return counts_polymorphic(kinds_against(present, class_differences().from(reference)), weights);
}

PolymorphismScan scan_dna_polymorphism(std::string_view reference, SiteCensus const& census,
                                       ScanSettings const& settings)
{
    std::size_t const n = reference.size();
    PolymorphismScan scan;
    scan.transition.assign(n, 0);
    scan.transversion.assign(n, 0);
    scan.indel.assign(n, 0);
    scan.other_substitution.assign(n, 0);
    scan.usable.assign(n, 1);
    scan.polymorphic.assign(n, 0);
    scan.substitution_site.assign(n, 0);
    scan.nucleotide_sites = static_cast<int>(n);
    flag_sites(scan, reference, census, settings);
    count_sites(scan, reference, settings.weights);
    return scan;
}

}  // namespace datatypes
