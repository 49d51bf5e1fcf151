// Operations shared by the microsatellite and standard sample classes.
//
// Both data types hold one allele object per locus in every haplotype
// entry: they check the entries' counts the same way, scan their loci with
// the statistics layer's scans, derive the molecular diversity from the
// distance matrix with the same estimators, and write the same first part
// of the molecular-diversity summary line and the same theta(Hom) lines.
#pragma once

#include <functional>
#include <ostream>

#include "datatypes/molecular_diversity.h"
#include "foundation/errors.h"

class PopGenetics;
class settings;

namespace datatypes {

// Checks the sample size and the number of haplotypes against the
// entries: a size that differs from the sum of the counts is corrected with
// WARNING 110 (result 0); a number of haplotypes that differs is refused
// with message 111 of type haplotypesType (result 0 at once), except for
// genotypic data of known phase, where it is corrected silently. 1 when all
// agree or there is no entry.
int check_entry_counts(PopGenetics& p, char const* origin, ErrorType haplotypesType);

// The locus scan with the allowed level of missing data of s: of the
// haplotype entries for haplotypic or phase-known data or converted
// phenotypes, otherwise of the phenotypes.
void scan_loci(PopGenetics& p, settings const& s);

// Builds the sample's distance matrix between its haplotype entries: a new
// n by n matrix, rows filled in order by row(i), which writes the cells
// (i, j), j < i, and raises maxDifference; after each row the progress hook
// is called and the stop flag of s tested, then the diagonal cell is set to
// 0. 1 when complete; 0 without entries (ERROR 108 from origin), when the
// matrix cannot be allocated (MEMORY), when row refuses (it reports) or on
// the stop flag.
int fill_distance_matrix(PopGenetics& p, settings* s, char const* origin, std::function<bool(int i)> const& row);

struct LocusDiversity {
    bool computed = false;      // false when the values were left unchanged
    MolecularDiversity value;   // nucleotide_diversity holds the average gene diversity over loci
};

// The molecular diversity of a sample from its distance matrix (computed
// when absent): with sumDistances the count-weighted distances of all
// pairs of entries, otherwise 0. 0 without entries (ERROR 108 from
// origin108); 1 otherwise, after ERROR 122 (from origin122) when no matrix
// exists, or with nothing computed when the first entry has no content.
int locus_molecular_diversity(PopGenetics& p, settings& s, char const* origin108, char const* origin122,
                              bool sumDistances, LocusDiversity& out);

// The identification and the first fields of the molecular-diversity
// summary line: "none" where a field belongs to DNA data only, the allowed
// level of missing data, the polymorphic and the usable loci.
void write_locus_diversity_row_start(std::ostream* row, PopGenetics const& p);

// The two lines of theta(Hom) and its standard deviation.
void write_theta_hom(std::ostream& out, double theta, double sd);

}  // namespace datatypes
