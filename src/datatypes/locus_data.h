// Operations shared by the sample classes, most of them by the
// microsatellite and standard ones.
//
// The check of the entries' counts and the count-weighted sum of the
// distances between a sample's entries serve every data type. The microsatellite and
// standard data types hold one allele object per locus in every haplotype
// entry: they check the entries' counts the same way, scan their loci with
// the statistics layer's scans, derive the molecular diversity from the
// distance matrix with the same estimators, and write the same first part
// of the molecular-diversity summary line and the same theta(Hom) lines.
#pragma once

#include <functional>
#include <optional>
#include <ostream>

#include "datatypes/molecular_diversity.h"
#include "datatypes/sequence_output.h"
#include "foundation/errors.h"

class PopGenetics;
class settings;

namespace datatypes {

// How a sample class checks its entries.
struct EntryCheck {
    char const* origin;             // of the reports
    char const* haplotypesOrigin;   // of message 111
    ErrorType haplotypesType;       // of message 111
    bool stopOnHaplotypes;          // message 111 ends the check at once
    int lengthCode;                 // message for contents of different lengths; 0: not checked
};

// Checks the sample size and the number of haplotypes against the
// entries: a size that differs from the sum of the counts is corrected with
// WARNING 110 (result 0); a number of haplotypes that differs is reported
// with message 111 (result 0), except for genotypic data of known phase,
// where it is corrected silently; then, when asked, contents of different
// lengths are reported as a WARNING (result 0). 1 when all agree or there
// is no entry.
int check_entry_counts(PopGenetics& p, EntryCheck const& c);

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

// Sum over the pairs of entries i > j covered by the sample's distance
// matrix of count(i) x count(j) x cell (i, j); 0 without a matrix.
double entry_pair_sum(PopGenetics const& p);

// Where a sample class keeps its molecular diversity.
struct DiversityMembers {
    double& meanPairDiff;
    double& meanPairDiffSD;
    double& perLocus;     // average gene diversity over loci or sites
    double& perLocusSD;
};

// The molecular diversity of a sample from its distance matrix (computed
// when absent): the count-weighted distances of all pairs of entries times
// scale (0 when the matrix holds no numbers of differences to sum, the
// number of usable sites when it holds proportions). 0 without entries (ERROR 108 from
// origin108); 1 otherwise, after ERROR 122 (from origin122) when no matrix
// exists, or with nothing changed when the first entry has no content.
int locus_molecular_diversity(PopGenetics& p, settings& s, char const* origin108, char const* origin122,
                              double scale, DiversityMembers out);

// The identification and the first fields of the molecular-diversity
// summary line: the not-computed mark where a field belongs to DNA data
// only (the distance method and gamma_a among them), the allowed level of
// missing data, the polymorphic and the usable loci.
void write_locus_diversity_row_start(std::ostream* row, PopGenetics const& p);

// The last fields of that line and its end: the mean number of pairwise
// differences and the mean gene diversity over loci, each the not-computed
// mark when absent.
void write_locus_diversity_row_end(std::ostream* row, std::optional<double> meanPairDiff,
                                   std::optional<double> diversity);

// The theta(Hom) and theta(k) estimates of the standard and RFLP
// sequences, by the bits 1 and 4 of ComputeTheta (theta(k) for haplotypic
// or phase-known data), or the notice that they cannot be computed when all
// gene copies differ. logLead leads the log lines of the Stirling table;
// boundsWidth is the width of the confidence limits of theta(k). With
// flush the result document is flushed after each group of lines.
struct ThetaStyle {
    char const* logLead;
    int boundsWidth;
    bool flush;
};
// Returns the estimates computed (theta(Hom), theta(k)) for the theta.sum
// line.
ThetaEstimates write_theta_hom_and_k(PopGenetics& p, settings& s, std::ostream* result, ThetaStyle const& style);

// Theta(pi) of the sample's mean number of pairwise differences and its
// two lines in the result document; none (-1, the lines N.A.) when the
// distance matrix it comes from could not be computed. Returns theta(pi).
double write_theta_pi(PopGenetics& p, bool matrix, std::ostream* result);

}  // namespace datatypes
