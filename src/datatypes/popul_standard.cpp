/*
 * Analyses samples whose haplotypes are compared allele object by allele object. The order of the
 * analyses is left to a shared sequence object, and the code here gives it the pair distance and
 * the molecular diversity block. The locus scan has to come before the distances, because the
 * marks in usableLocus decide which loci are compared; the diversity figures are then derived from
 * the distance matrix. Results stay in members of the sample, so the text report, the summary row
 * and the theta estimators read them from there.
 */
#include "datatypes/popul_standard.h"

#include <algorithm>
#include <iomanip>
#include <ctime>
#include <memory>
#include <new>

#include "datatypes/locus_data.h"
#include "datatypes/locus_sequence.h"
#include "datatypes/sequence_output.h"
#include "foundation/errors.h"
#include "popstats/stream_format.h"
#include "report/batch_streams.h"
#include "foundation/rect_mat.h"
#include "model/allele.h"
#include "config/settings.h"

using popstats::Fixed;

namespace {


// The number of usable loci at which a and b hold different alleles of
// which neither is missing; a locus that either haplotype lacks is not
// compared. usable is null when every locus is usable.
int standard_distance(HaploDef const& a, HaploDef const& b, int loci, int const* usable, char missing)
{
    int d = 0;
    // Taking the shortest of the three lengths keeps the index inside both allele lists: with 5
    // loci and lists of 5 and 3 alleles, only loci 0 to 2 are compared.
    int const compared = std::min({loci, static_cast<int>(a.alleles.count()), static_cast<int>(b.alleles.count())});
    for (int k = 0; k < compared; ++k) {
        if (usable && usable[k] == 0) continue;
        TAllele const* const x = a.alleles[k];
        TAllele const* const y = b.alleles[k];
        // The test compares addresses, not allele contents, so it relies on equal alleles being
        // one shared object. Alleles (A, B, missing) against (A, C, D) give 1: the second locus
        // differs and the third is passed over.
        if (x != y && !model::is_missing(x, missing) && !model::is_missing(y, missing)) ++d;
    }
    return d;
}

}  // namespace

// Both callbacks work on this sample. The distance callback ignores its int argument, as there is
// only one kind of distance here, and the diversity block is handed to run, which decides when it
// is called.
void PopulStandard::test_methods(settings& s)
{
    datatypes::LocusSequence q(*this, s, {true, "standard data type"},
                               [this, &s](int) { return compute_distance_matrix(nullptr, &s, 0); });
    q.run([this](datatypes::LocusSequence& seq) { molecular_diversity_block(seq); });
}

int PopulStandard::check_data()
{
    char const* const origin = "PopulStandard::check_data()";
    return datatypes::check_entry_counts(*this, {origin, origin, WARNING, true, 0});
}

int PopulStandard::evaluate_polymorphism(settings const& s)
{
    datatypes::scan_loci(*this, s);
    return 1;
}

int PopulStandard::compute_distance_matrix(std::ofstream*, settings* s, int)
{
    // The first entry sets the number of loci for all pairs. The count is tested first so that
    // entry 0 is not touched in an empty sample, whose refusal is left to fill_distance_matrix.
    int const loci = haplotypeEntries.count() > 0 ? static_cast<int>(haplotypeEntries[0]->def->alleles.count()) : 0;
    return datatypes::fill_distance_matrix(*this, s, "PopulStandard::compute_distance_matrix()", [&](int i) {
        // Row i fills columns 0 to i-1 only, so row 0 writes nothing and three entries give the
        // pairs (1,0), (2,0) and (2,1).
        for (int j = 0; loci > 0 && j < i; ++j) {
            int const d = standard_distance(*haplotypeEntries[i]->def, *haplotypeEntries[j]->def, loci,
                                            usableLocus.get(), profile.MissingData);
            // The largest distance is gathered while the rows are filled, which saves a second
            // pass over the matrix: distances 2, 5 and 3 raise it to at least 5.
            maxDifference = std::max(maxDifference, d);
            (*distMatrix)(i, j) = d;
        }
        return true;
    });
}

int PopulStandard::compute_molecular_diversity(settings& s)
{
    return datatypes::locus_molecular_diversity(*this, s, "PopulStandard::compute_molecular_diversity(settings& www)",
                                             "PopulStandard::compute_molecular_diversity()", 1.0,
                                                {pairDiffMean, pairDiffMeanSD, avgGeneDiversity, avgGeneDiversitySD});
}

// Checks and scans the sample if that is still to be done, computes the distances and the
// diversity, then writes the text report and the summary row and ends with the theta estimators.
// The report stream may be null, so each write to it is guarded while the computations go on.
void PopulStandard::molecular_diversity_block(datatypes::LocusSequence& q)
{
    settings& s = q.s;
    std::ostream* const result = q.result;
    // Recessive data leave before the check, the scan and the summary row, so the two progress
    // flags of the sequence stay as they were.
    if (s.RecessiveAllelesEM != 0) {
        if (result) *result << "Molecular diversity indices cannot be computed \n" << "for recessive data\n";
        q.line_break();
        return;
    }
    if (result)
        datatypes::write_section(*result, "Molecular diversity indices", name, 32,
                                 {"Tajima1983", "Tajima1993", "Nei1987", "Watterson1975", "Ewens1972"});
    // The flags belong to the sequence, so a check and scan made here are not repeated by a later
    // block that tests them. They must precede the distances, which skip the loci marked unusable.
    if (!q.dataChecked) {
        (void)check_data();
        (void)evaluate_polymorphism(s);
        q.dataChecked = q.polymorphismDone = true;
    }
    bool const frequencyData = ProfileSettings::DataType == FREQUENCY;
    if (!frequencyData) {
        datatypes::log_line("\tComputing molecular diversity...\n");
        std::clock_t const start = std::clock();
        (void)q.distances(-1);
        (void)compute_molecular_diversity(s);
        datatypes::log_done("\t", start);
    }
    if (result) {
        *result << "Sample size                                  : " << Plain{sampleSize} << "\n"
                << "No. of haplotypes                            : " << datatypes::HaplotypeCount{*this} << "\n";
        // This line ends without a newline because the next text opens with one; when it is left
        // out, that newline shows as a blank line. The missing level is held as a share, so 0.05
        // is printed as 5 %.
        if (s.InferHaplotypeDefinitionFromDistanceMatrix && profile.GenotypicData == 0 && !frequencyData)
            *result << "No. of original haplotypes in sample         : " << numEntries;
        *result << "\nAllowed level of missing data                : " << Plain{allowedMissingLevel * 100} << " %"
                << "\nNumber of polymorphic loci                   : " << numPolymLoci
                << "\nNumber of usable loci                        : " << numUsableLoci << "\n";
    }
    q.line_break();
    // The row is begun here and ended once in either branch below, so a new branch must end it
    // too.
    std::ostream* const row = datatypes::summary(_MOLECULAR_DIVERSITY_, ofs_mol_div);
    datatypes::write_locus_diversity_row_start(row, *this);
    // False only for genotypic data of unknown phase, which still get the gene diversity but no
    // mean number of pairwise differences.
    bool const phased = profile.GenotypicData == 0 || profile.GameticPhase != 0;
    if (frequencyData) {
        datatypes::write_locus_diversity_row_end(row, std::nullopt, std::nullopt);
    } else {
        if (result) {
            if (phased)
                datatypes::write_pairwise_differences(*result, "Mean number of pairwise differences           : ",
                                                      pairwise_defined(), pairDiffMean, pairDiffMeanSD);
            // Like the pairwise differences it comes from, none for one
            // gene copy.
            datatypes::write_pairwise_differences(*result, "Average gene diversity over loci              : ",
                                                  pairwise_defined(), avgGeneDiversity, avgGeneDiversitySD);
            *result << "\n"
                    << "(Standard deviations are for both sampling and stochastic processes)";
        }
        q.line_break();
        // The lines of genotypes of unknown phase are no haplotypes: their
        // pairwise differences are not computed, as the document shows none.
        datatypes::write_locus_diversity_row_end(row, phased && pairwise_defined() ? std::optional<double>(pairDiffMean) : std::nullopt,
                                                 pairwise_defined() ? std::optional<double>(avgGeneDiversity) : std::nullopt);
        if (s.PrintHaplDistMat || s.PrintMinSpannNetworkPop) {
            (void)q.distances(-1);
            print_out_dist_mat(result, s);
        }
    }
    // Frequency data reach this call as well, since the estimators set up here do not need the
    // diversity figures skipped above.
    theta_estimators(s, result);
}

void PopulStandard::theta_estimators(settings& s, std::ostream* result)
{
    // Standard data write no theta.sum line.
    (void)datatypes::write_theta_hom_and_k(*this, s, result, {"\t\t", 12, true});
    auto notice = [result](char const* text) {
        if (result) *result << text << "\n" << std::flush;
    };
    // ComputeTheta is a set of bits, so the notices are independent: 10 (2 + 8) writes both, 2
    // only the first.
    if (s.ComputeTheta & 2) notice("\nUnable to compute theta(S) for standard data type ");
    if (s.ComputeTheta & 8) notice("\nUnable to compute theta(Pi) for standard data type ");
}
