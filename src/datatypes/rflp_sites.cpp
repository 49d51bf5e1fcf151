/*
 * Turns haplotype texts into a reference, per-site marks and difference counts, keeping no state
 * between calls. The reference comes first and the scan measures each entry against it. The usable
 * marks that the scan returns can then steer the pair comparison and the count of segregating
 * sites, which both take only cells equal to 1.
 */
#include "datatypes/rflp_sites.h"

namespace datatypes {

namespace {

constexpr char deleted = '-';

char site_of(std::string_view text, std::size_t i, char missing)
{
    return i < text.size() ? text[i] : missing;
}

}  // namespace

std::string rflp_reference(std::span<RflpEntry const> entries, char missing)
{
    if (entries.empty()) return {};
    std::string reference(entries[0].sites);
    for (std::size_t i = 0; i < reference.size(); ++i) {
        // A '-' is held only as a fallback while the search goes on: with '?' as missing, the
        // characters ?, -, A give A, and ?, -, ? give '-'.
        char site = missing;
        for (RflpEntry const& e : entries) {
            char const c = site_of(e.sites, i, missing);
            if (c == missing) continue;
            site = c;
            if (c != deleted) break;
        }
        reference[i] = site;
    }
    return reference;
}

RflpScan scan_rflp_sites(std::string_view reference, std::span<RflpEntry const> entries,
                         RflpScanSettings const& settings)
{
    std::size_t const S = reference.size();
    RflpScan r;
    r.substitution.assign(S, 0);
    r.indel.assign(S, 0);
    r.missingShare.assign(S, 0.0);
    r.usable.assign(S, 1);
    r.polymorphic.assign(S, 0);
    r.substitutionMark.assign(S, 0);
    r.numSites = static_cast<int>(S);
    char const m = settings.missing;
    double const n = settings.sampleSize;
    for (std::size_t i = 0; i < S; ++i) {
        char const ref = reference[i];
        // Both cases are unusable, but only a separator is taken out of numSites; a site missing
        // in the reference still counts there.
        if (ref == m || ref == settings.separator) {
            r.missingShare[i] = n;
            r.usable[i] = 0;
            if (ref == settings.separator) --r.numSites;
            continue;
        }
        double missingCopies = 0.0;
        for (RflpEntry const& e : entries) {
            char const c = site_of(e.sites, i, m);
            if (c == m) {
                missingCopies += e.count;
            } else if (c != ref) {
                bool const indel = c == deleted || ref == deleted;
                if (settings.deletionWeight > 0.0)
                    (indel ? r.indel : r.substitution)[i] = 1;
                else if (!indel)
                    r.substitution[i] = 1;
            }
        }
        // Entries weigh by their copies: 2 missing of 20 give 0.1, above a limit of 0.05, while 1
        // of 20 equals the limit and passes. A sample size of 0 skips the division and leaves the
        // site usable.
        if (n != 0.0) {
            r.missingShare[i] = missingCopies / n;
            if (r.missingShare[i] > settings.allowedMissing) r.usable[i] = 0;
        }
    }
    // Totals wait until usability is settled, so differences at rejected sites are not counted. A
    // site with both an indel and a substitution adds to both totals but once to numPolymorphic.
    for (std::size_t i = 0; i < S; ++i) {
        if (!r.usable[i]) continue;
        ++r.numUsable;
        if (r.indel[i]) ++r.numIndels;
        if (r.substitution[i]) {
            ++r.numSubstitutionSites;
            r.substitutionMark[i] = 1;
        }
        if (r.indel[i] || r.substitution[i]) {
            r.polymorphic[i] = 1;
            ++r.numPolymorphic;
        } else if (reference[i] == deleted) {
            --r.numUsable;
            --r.numSites;
            r.usable[i] = 0;
        }
    }
    return r;
}

RflpPairCount compare_rflp_pair(std::string_view a, std::string_view b, std::span<int const> usable, char missing,
                                bool indelsCount)
{
    RflpPairCount r;
    for (std::size_t i = 0; i < a.size() && i < usable.size(); ++i) {
        if (usable[i] != 1) continue;
        // Counted before the missing test, so sites includes those where a character is missing.
        // With all sites usable, "A-?G" against "AGCT" gives 4 sites and 2 differences, or 1 when
        // indels do not count.
        ++r.sites;
        char const x = a[i];
        char const y = i < b.size() ? b[i] : missing;
        if (x == y || x == missing || y == missing) continue;
        if (!indelsCount && (x == deleted || y == deleted)) continue;
        ++r.differences;
    }
    return r;
}

int rflp_segregating_sites(std::span<RflpEntry const> entries, std::span<int const> usable, char missing,
                           bool indelsCount)
{
    int S = 0;
    for (std::size_t i = 0; i < usable.size(); ++i) {
        if (usable[i] != 1) continue;
        char first = missing;
        for (RflpEntry const& e : entries) {
            char const c = site_of(e.sites, i, missing);
            // Skipped characters never become the first one, so A, - and A segregate only when
            // indels count. No reference is needed, and the break counts a site once however many
            // characters it shows.
            if (e.count <= 0 || c == missing || (!indelsCount && c == deleted)) continue;
            if (first == missing) {
                first = c;
            } else if (c != first) {
                ++S;
                break;
            }
        }
    }
    return S;
}

}  // namespace datatypes
