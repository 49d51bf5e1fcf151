// Locus-by-locus scans of a sample's alleles.
//
// Kernels over tables of allele names: which loci carry missing data and
// how much, which loci are usable under an allowed share of missing data,
// which loci are polymorphic, and the 0/1 distance of conventional
// F-statistics between two haplotypes. The statistics layer (PopGenetics)
// hands them the names of the sample's haplotype entries or phenotypes
// where they are kept (AlleleNames), without copying a table of its own: a
// panel of thousands of gene copies at tens of thousands of loci would
// need a name per copy and locus. It stores the results. Two allele names
// are the same allele when their texts are equal.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace popstats {

// An allele written as the missing-data character alone
// (model::is_missing_name).
bool is_missing_allele(std::string_view name, char missing);

// Rows of allele names (one per haplotype entry or gene copy) as the
// kernels read them: name(row, locus) is empty where the row has no such
// locus.
class AlleleNames {
public:
    virtual ~AlleleNames() = default;
    virtual std::size_t row_count() const = 0;
    virtual std::string_view name(std::size_t row, int locus) const = 0;
};

struct HaplotypeLocusScan {
    std::vector<double> missingShare;   // missing gene copies / sample size
    std::vector<int> usable;            // 1 when missingShare <= allowed
    std::vector<int> polymorphic;       // 1 when two non-missing names differ
    int numUsable = 0;
    int numPolymUsable = 0;             // loci both usable and polymorphic
};

// Scan of haplotype entries (the rows of `alleles`, row e counted
// counts[e] times) over `loci` loci. A sample size of 0 leaves the summed missing
// counts undivided. Every locus is flagged, usable or not; only the count
// is limited to usable loci. No locus gives empty vectors and zero counts.
HaplotypeLocusScan scan_haplotype_loci(AlleleNames const& alleles, std::span<int const> counts, int loci,
                                       char missing, double allowed, double sampleSize);

// Polymorphic-locus flags of unphased genotypes: the rows of `copies` are
// the gene copies in visiting order (first and second copy of each phenotype in
// turn); a name that starts with the missing character is skipped, and the
// first non-missing name is the reference. A locus that a copy lacks counts
// as missing there. No copy leaves every locus monomorphic.
std::vector<int> scan_phenotype_loci(AlleleNames const& copies, int loci, char missing);

// Conventional 0/1 distance between two haplotypes of microsatellite or
// standard data: 1 when some usable locus carries two different alleles of
// which neither is missing, else 0. Alleles are told apart by identity (the
// allele database holds one object per locus and name), so the rows hold
// pointers; a null pointer counts as missing.
template <class Allele>
int zero_one_distance(std::span<Allele const* const> a, std::span<Allele const* const> b,
                      std::span<int const> usable, char missing)
{
    std::size_t const loci = std::min({a.size(), b.size(), usable.size()});
    for (std::size_t l = 0; l < loci; ++l) {
        if (usable[l] != 1 || a[l] == b[l] || a[l] == nullptr || b[l] == nullptr) continue;
        if (!is_missing_allele(a[l]->name.text(), missing) && !is_missing_allele(b[l]->name.text(), missing))
            return 1;
    }
    return 0;
}

}  // namespace popstats
