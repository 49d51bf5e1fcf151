/*
 * Scans a table of allele names locus by locus for missing data and polymorphism, once for counted
 * haplotype entries and once for unphased gene copies. Both scans find polymorphism by comparing
 * each row with the first non-missing name at the locus, and both stop at the first difference.
 * The haplotype scan also sums missing copies over the rows first, then turns the sums into shares
 * and usable flags in a second pass.
 */
#include "popstats/locus_scan.h"

#include <cstddef>

#include "model/allele.h"

namespace popstats {

bool is_missing_allele(std::string_view name, char missing)
{
    return model::is_missing_name(name, missing);
}

namespace {

// True when two non-missing names differ at the locus.
bool locus_differs(AlleleNames const& rows, int locus, char missing)
{
    bool known = false;
    // A view, not a copy: the text behind name() must stay valid while later rows are read.
    std::string_view reference;
    for (std::size_t r = 0; r < rows.row_count(); ++r) {
        std::string_view const name = rows.name(r, locus);
        if (is_missing_allele(name, missing)) continue;
        if (!known) {
            reference = name;
            known = true;
        } else if (name != reference) {
            return true;
        }
    }
    return false;
}

}  // namespace

HaplotypeLocusScan scan_haplotype_loci(AlleleNames const& alleles, std::span<int const> counts, int loci,
                                       char missing, double allowed, double sampleSize)
{
    HaplotypeLocusScan scan;
    // Must precede the cast below, which would turn a negative count into a huge size.
    if (loci < 1) return scan;
    auto const size = static_cast<std::size_t>(loci);
    scan.missingShare.assign(size, 0.0);
    scan.usable.assign(size, 1);
    scan.polymorphic.assign(size, 0);
    // Rows beyond the end of counts add nothing to the missing share, though locus_differs still
    // reads them.
    for (std::size_t e = 0; e < alleles.row_count() && e < counts.size(); ++e)
        for (int l = 0; l < loci; ++l)
            if (is_missing_allele(alleles.name(e, l), missing))
                scan.missingShare[static_cast<std::size_t>(l)] += counts[e];
    for (int l = 0; l < loci; ++l) {
        auto const i = static_cast<std::size_t>(l);
        scan.polymorphic[i] = locus_differs(alleles, l, missing) ? 1 : 0;
        if (sampleSize != 0.0) scan.missingShare[i] /= sampleSize;
        // The limit is inclusive: missing rows counted 3 and 2 times in a sample of 20 give 0.25,
        // usable at allowed 0.25 but not at 0.2.
        scan.usable[i] = scan.missingShare[i] <= allowed ? 1 : 0;
        if (scan.usable[i] == 1) {
            ++scan.numUsable;
            scan.numPolymUsable += scan.polymorphic[i];
        }
    }
    return scan;
}

std::vector<int> scan_phenotype_loci(AlleleNames const& copies, int loci, char missing)
{
    std::vector<int> polymorphic(static_cast<std::size_t>(loci > 0 ? loci : 0), 0);
    for (int l = 0; l < loci; ++l) {
        bool known = false;
        std::string_view reference;
        for (std::size_t c = 0; c < copies.row_count(); ++c) {
            std::string_view const name = copies.name(c, l);
            // An empty name is passed over too, so a copy lacking the locus neither becomes the
            // reference nor counts as a difference.
            if (name.empty() || is_missing_allele(name, missing) || (known && name == reference)) continue;
            if (known) {
                polymorphic[static_cast<std::size_t>(l)] = 1;
                break;
            }
            reference = name;
            known = true;
        }
    }
    return polymorphic;
}

}  // namespace popstats
