/*
 * Sums products of base counts over the census tallies, after refusing samples whose compared
 * sites hold more than plain bases.
 */
#include "datatypes/site_differences.h"

#include <algorithm>
#include <array>

namespace datatypes {

std::optional<SitePairDifferences> site_pair_differences(SiteCensus const& census, std::span<int const> usable)
{
    SitePairDifferences d;
    if (census.sequence_count() == 0) return d;
    if (!census.equal_lengths()) return std::nullopt;
    std::size_t const sites = std::min(census.sites(), usable.size());
    // A site masked out may hold gaps or codes without causing a refusal.
    for (std::size_t k = 0; k < sites; ++k)
        if (usable[k] != 0 && (census.classes(k) & ~base_classes) != 0) return std::nullopt;
    for (SiteTally const& t : census.tallies()) {
        if (t.site >= sites || usable[t.site] == 0) continue;
        std::array<std::int64_t, 4> const& c = t.bases;
        // A=0, C=1, G=2, T=3: A-G and C-T are the transitions.
        d.transitions += c[0] * c[2] + c[1] * c[3];
        // Purines times pyrimidines: counts 3, 1, 2, 0 give (3 + 2) * (1 + 0) = 5, beside 6
        // transitions.
        d.transversions += (c[0] + c[2]) * (c[1] + c[3]);
    }
    return d;
}

}  // namespace datatypes
