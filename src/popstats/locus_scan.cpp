#include "popstats/locus_scan.h"

#include <cstddef>

#include "model/allele.h"

namespace popstats {

bool is_missing_allele(std::string_view name, char missing)
{
    return model::is_missing_name(name, missing);
}

namespace {

// The allele name of a row at a locus; empty when the row is shorter.
std::string_view name_at(std::vector<std::string_view> const& row, int locus)
{
    return static_cast<std::size_t>(locus) < row.size() ? row[static_cast<std::size_t>(locus)] : std::string_view();
}

// True when two non-missing names differ at the locus.
bool locus_differs(AlleleTable const& rows, int locus, char missing)
{
    bool known = false;
    std::string_view reference;
    for (auto const& row : rows) {
        std::string_view const name = name_at(row, locus);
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

HaplotypeLocusScan scan_haplotype_loci(AlleleTable const& alleles, std::span<int const> counts, int loci,
                                       char missing, double allowed, double sampleSize)
{
    HaplotypeLocusScan scan;
    if (loci < 1) return scan;
    auto const size = static_cast<std::size_t>(loci);
    scan.missingShare.assign(size, 0.0);
    scan.usable.assign(size, 1);
    scan.polymorphic.assign(size, 0);
    for (std::size_t e = 0; e < alleles.size() && e < counts.size(); ++e)
        for (int l = 0; l < loci; ++l)
            if (is_missing_allele(name_at(alleles[e], l), missing))
                scan.missingShare[static_cast<std::size_t>(l)] += counts[e];
    for (int l = 0; l < loci; ++l) {
        auto const i = static_cast<std::size_t>(l);
        scan.polymorphic[i] = locus_differs(alleles, l, missing) ? 1 : 0;
        if (sampleSize != 0.0) scan.missingShare[i] /= sampleSize;
        scan.usable[i] = scan.missingShare[i] <= allowed ? 1 : 0;
        if (scan.usable[i] == 1) {
            ++scan.numUsable;
            scan.numPolymUsable += scan.polymorphic[i];
        }
    }
    return scan;
}

std::vector<int> scan_phenotype_loci(AlleleTable const& copies, int loci, char missing)
{
    std::vector<int> polymorphic(static_cast<std::size_t>(loci > 0 ? loci : 0), 0);
    for (int l = 0; l < loci; ++l) {
        bool known = false;
        std::string_view reference;
        for (auto const& copy : copies) {
            std::string_view const name = name_at(copy, l);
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
