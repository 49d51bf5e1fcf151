// Kernels of the RFLP analyses: the reference haplotype, the per-site scan
// and the comparison of two haplotypes.
//
// An RFLP haplotype is a text of one character per site; two haplotypes
// differ at a site when their characters differ, '-' marks a deleted site
// (an indel) and the missing-data character a site not scored. The RFLP
// sample class gathers its haplotype entries, calls these functions and
// keeps the results.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace datatypes {

// A haplotype's text with its count in the sample.
struct RflpEntry {
    std::string_view sites;
    int count = 0;
};

// The reference haplotype, one character per site of the first entry's
// text: the first character of the entries (in sample order) at the site
// that is neither missing data nor '-', so that a deletion in the first
// entry does not hide the differences among the others; where every entry
// has missing data or '-', the first that is not missing (the missing-data
// character when all are).
std::string rflp_reference(std::span<RflpEntry const> entries, char missing);

// Results of the per-site scan, one cell per site of the reference.
struct RflpScan {
    std::vector<int> substitution;    // some entry differs by a substitution
    std::vector<int> indel;           // some entry differs by an indel
    std::vector<double> missingShare;
    std::vector<int> usable;
    std::vector<int> polymorphic;
    std::vector<int> substitutionMark;   // sites to mark in the project-wide substitution marks
    int numSites = 0;
    int numIndels = 0;
    int numSubstitutionSites = 0;
    int numPolymorphic = 0;
    int numUsable = 0;
};

struct RflpScanSettings {
    char missing = '?';
    char separator = '\0';
    double deletionWeight = 1.0;   // above 0: '-' against an allele is an indel; else indels are ignored
    double allowedMissing = 0.05;
    double sampleSize = 0.0;
};

// Scans every site of the entries against the reference. A site where the
// reference is missing or the locus separator is not usable (its missing
// share is the sample size); elsewhere the missing share is the missing
// copies over the sample size, and a site whose share exceeds the allowed
// level is not usable. A usable site carrying no difference where the
// reference has '-' is dropped from the usable sites and from numSites.
// A site beyond the end of an entry's text counts as missing there.
RflpScan scan_rflp_sites(std::string_view reference, std::span<RflpEntry const> entries,
                         RflpScanSettings const& settings);

// The comparison of two haplotypes over the usable sites (cells of usable
// equal to 1; sites beyond it or beyond either text are not compared): the
// sites compared and the differences, a difference being two different
// characters of which neither is missing and, unless indels count, neither
// is '-'.
struct RflpPairCount {
    int sites = 0;
    int differences = 0;
};
RflpPairCount compare_rflp_pair(std::string_view a, std::string_view b, std::span<int const> usable, char missing,
                                bool indelsCount);

// The segregating sites that go with the differences of compare_rflp_pair:
// the usable sites at which two gene copies of the sample (entries of a
// positive count) differ by that rule. With indelsCount a site where only
// '-' and an allele meet is segregating; without, it is not. 0 for no
// entries or no usable site.
int rflp_segregating_sites(std::span<RflpEntry const> entries, std::span<int const> usable, char missing,
                           bool indelsCount);

}  // namespace datatypes
