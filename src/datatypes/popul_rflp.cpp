/*
 * Computes the statistics of one sample of RFLP haplotypes, each a text compared with the others
 * position by position. test_methods runs the analyses chosen by the bits of TaskNumber and passes
 * two flags along, so that the data check and the site scan are not repeated once done. The scan
 * builds a reference text, compares the entries with it and leaves the usable sites and their
 * number in the object. Distances between pairs rest on these results, so evaluate_polymorphism
 * must come before compute_distance_matrix. The matrix then feeds the diversity indices, while
 * distanceMethod and deletionWeight are shared state that a block sets before computing it.
 */
#include "datatypes/popul_rflp.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "datatypes/locus_data.h"
#include "datatypes/molecular_diversity.h"
#include "datatypes/rflp_sites.h"
#include "datatypes/sequence_output.h"
#include "datatypes/standard_diversity.h"
#include "foundation/errors.h"
#include "popstats/neutrality.h"
#include "popstats/stream_format.h"
#include "config/distance_method_use.h"
#include "config/settings.h"
#include "config/step_progress.h"

using datatypes::log_line;
using popstats::Fixed;

namespace {

constexpr int not_enough_memory = 0;
constexpr int haplotype_list_empty = 108;          // "haplotype list is empty"
constexpr int distance_matrix_not_computed = 136;  // "distance matrix could not be computed"
constexpr int lengths_differ = 139;                // "RFLP haplotypes have different length"

constexpr std::int64_t standard_diversity_task = 1;
constexpr std::int64_t molecular_diversity_task = 2;
constexpr std::int64_t mismatch_task = 4;
constexpr std::int64_t haplotype_frequency_task = 8;
constexpr std::int64_t linkage_disequilibrium_task = 16;
constexpr std::int64_t hardy_weinberg_task = 32;
constexpr std::int64_t distance_matrix_task = 2048;
// Unlike the other task values, which are tested as bits, this one is compared with the whole of
// TaskNumber: 4096 starts the step, 4097 does not.
constexpr std::int64_t allele_vectors_task = 4096;

// The one value of distanceMethod for which the matrix is made with p_diff; with another value
// diff_no_weight counts the differences.
constexpr int proportion_method = 1;

// The view points into the text held by the definition, so it must not outlive that text or be
// kept across a change to it. An entry without a definition reads as an empty text.
std::string_view text_of(HaploDef const* def)
{
    return def ? std::string_view(def->content.text(), static_cast<std::size_t>(def->content.length()))
               : std::string_view();
}

// Keeps one element for each haplotype entry, in the same order, even when the entry has no
// definition, so that positions agree with haplotypeEntries.
std::vector<datatypes::RflpEntry> entries_of(Population const& p)
{
    std::vector<datatypes::RflpEntry> entries;
    for (long e = 0; e < p.haplotypeEntries.count(); ++e)
        entries.push_back({text_of(p.haplotypeEntries[e]->def), p.haplotypeEntries[e]->count});
    return entries;
}

// The deletion weight of the molecular diversity block: the setting
// truncated toward zero. A negative weight is refused (indels then do not
// count, as with any weight of 0 or less) rather than read as a huge
// unsigned number.
double truncated_deletion_weight(double weight)
{
    if (weight < 0.0) {
        log_line("\t\tA negative deletion weight is refused: indels are not counted\n");
        return 0.0;
    }
    // A weight of 1.9 becomes 1, and 0.7 becomes 0, which turns indels off because pair_distance
    // counts them only for a weight above 0.
    return std::trunc(weight);
}

}  // namespace

PopulRFLP::PopulRFLP()
{
    meanPairDiff = 0.0;
}

PopulRFLP::PopulRFLP(Population const& p) : PopulRFLP()
{
    // The assignment is called by its base name, so only the Population part is taken from p; what
    // the delegated constructor and the member initialisers set beyond that part stays.
    Population::operator=(p);
}

// True when a line of the sample stands for a haplotype: data that are not genotypic, or genotypes
// of known gametic phase. It decides which scan runs and whether the mean number of pairwise
// differences is printed.
bool PopulRFLP::phased_or_haplotypic() const
{
    return profile.GenotypicData == 0 || profile.GameticPhase != 0;
}

// ---------------------------------------------------------------- data check

int PopulRFLP::check_data()
{
    // The same shared check serves microsatellite data, which hands it ERROR and 0 where WARNING
    // and the code for unequal lengths stand here.
    return datatypes::check_entry_counts(
        *this, {"PopulRFLP::check_data()", "PopulRFLP::check_data", WARNING, false, lengths_differ});
}

// ----------------------------------------------------------- site scan

int PopulRFLP::build_arbitrary_haplotype()
{
    if (haplotypeEntries.count() == 0) return 0;
    // A reference already built is kept as it is, so later calls cost nothing, but it does not
    // follow entries changed after the first call.
    if (!arbitraryHaplotype.content.is_null()) return 1;
    try {
        std::string const reference = datatypes::rflp_reference(entries_of(*this), profile.MissingData);
        arbitraryHaplotype.id = "Arbitrary reference haplotype";
        // As long as the sequences, which the longest assigned text does
        // not bind: made in room reserved for it.
        my_string& content = arbitraryHaplotype.content.edit();
        content.set_length(0);
        content.reserve(static_cast<int>(reference.size()));
        // The characters go straight into the buffer, so the room must be reserved beforehand, and
        // the length is set afterwards because a raw copy does not update it.
        std::copy(reference.begin(), reference.end(), content.text());
        content.set_length(static_cast<int>(reference.size()));
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "PopulRFLP::build_arbitrary_haplotype()", not_enough_memory);
        return 0;
    }
    return 1;
}

// Needs the reference from build_arbitrary_haplotype and gives 0 without it. The length of the
// reference, S, sets the size of the per-site arrays, whatever the lengths of the entries.
int PopulRFLP::compare_RFLP_haplotypes()
{
    my_string const& reference = arbitraryHaplotype.content;
    if (reference.is_null()) return 0;
    int const S = reference.length();
    try {
        datatypes::RflpScanSettings scanSettings;
        scanSettings.missing = profile.MissingData;
        scanSettings.separator = ProfileSettings::LocusSeparator;
        scanSettings.deletionWeight = deletionWeight;
        scanSettings.allowedMissing = allowedMissingLevel;
        scanSettings.sampleSize = sampleSize;
        datatypes::RflpScan const scan = datatypes::scan_rflp_sites(
            std::string_view(reference.text(), static_cast<std::size_t>(S)), entries_of(*this), scanSettings);
        auto const size = static_cast<std::size_t>(S);
        siteSubstitution = std::make_unique<int[]>(size);
        siteIndel = std::make_unique<int[]>(size);
        missingShare = std::make_unique<double[]>(size);
        usableLocus = std::make_unique<int[]>(size);
        std::copy(scan.substitution.begin(), scan.substitution.end(), siteSubstitution.get());
        std::copy(scan.indel.begin(), scan.indel.end(), siteIndel.get());
        std::copy(scan.missingShare.begin(), scan.missingShare.end(), missingShare.get());
        std::copy(scan.usable.begin(), scan.usable.end(), usableLocus.get());
        // Other methods use this as the length of usableLocus when they make a span over it, so
        // the two must change together.
        scannedLoci = S;
        locusPolymorphic = scan.polymorphic;
        numSites = scan.numSites;
        numIndels = numIndelSites = scan.numIndels;
        numSubstitutionSites = scan.numSubstitutionSites;
        numPolymLoci = scan.numPolymorphic;
        numUsableLoci = scan.numUsable;
        // The first sample scanned sets the length of the project-wide marks;
        // marks beyond it are dropped.
        MY_TArrayAsVector<bool>& marks = globalSubstPolymSites;
        if (marks.count() == 0) {
            marks.Reallocate(S);
            marks.set_count(S);
            for (int i = 0; i < S; ++i) marks[i] = false;
        }
        // Marks are only ever switched on here, so they gather the substitution sites of the
        // samples scanned in turn. With marks of length 20, a sample of 25 sites leaves its last 5
        // out, and one of 15 touches only the first 15.
        for (int i = 0; i < S && i < marks.count(); ++i)
            if (scan.substitutionMark[static_cast<std::size_t>(i)]) marks[i] = true;
    } catch (std::bad_alloc const&) {
        // Memory can run out when some arrays are already replaced and others are not. All are
        // dropped together with their length, so that no array of one scan is read with the length
        // of another.
        siteSubstitution.reset();
        siteIndel.reset();
        missingShare.reset();
        usableLocus.reset();
        scannedLoci = 0;
        locusPolymorphic.clear();
        E.error(MEMORY, "PopulRFLP::compare_RFLP_haplotypes()", not_enough_memory);
        return 0;
    }
    return 1;
}

int PopulRFLP::evaluate_polymorphism(settings const& s)
{
    // Set before the scan, which reads it as the share of missing data allowed at a site.
    allowedMissingLevel = s.AllowedLevelOfMissingData;
    // Entries that are haplotypes, or that were made from phenotypes, are scanned against the
    // reference; other genotypes are compared as phenotypes. The result is 0 only when no
    // reference could be had, for instance without entries.
    if (phased_or_haplotypic() || fromPhenotypes != 0) {
        if (!build_arbitrary_haplotype()) return 0;
        (void)compare_RFLP_haplotypes();
        return 1;
    }
    (void)compare_phenotypes();
    return 1;
}

// ------------------------------------------------------------ distances

int PopulRFLP::pair_distance(char const* a, char const* b, bool proportion)
{
    pairDistance = pairDistanceVar = 0.0;
    // Without usable sites nothing can be compared; the 0 makes compute_distance_matrix stop with
    // ERROR 136.
    if (numUsableLoci == 0) return 0;
    std::span<int const> const usable(usableLocus.get(), usableLocus ? static_cast<std::size_t>(scannedLoci) : 0);
    // Only the sign of the deletion weight matters here: above 0 indels count, and its size does
    // not scale them.
    datatypes::RflpPairCount const c =
        datatypes::compare_rflp_pair(a ? a : "", b ? b : "", usable, profile.MissingData, deletionWeight > 0.0);
    pairDifferences = c.differences;
    pairSites = c.sites;
    // No site was compared, so p would divide by zero. A count is still given as found, a
    // proportion stays 0, and the variance is 0 in both cases.
    if (c.sites == 0) {
        if (!proportion) pairDistance = c.differences;
        return 1;
    }
    double const L = c.sites;
    double const p = c.differences / L;
    pairDistance = proportion ? p : c.differences;
    pairDistanceVar = proportion ? p * (1.0 - p) / L : L * p * (1.0 - p);
    return 1;
}

// This method and p_diff share one signature so that distanceFn can point to either.
int PopulRFLP::diff_no_weight(char const* a, char const* b)
{
    return pair_distance(a, b, false);
}

int PopulRFLP::p_diff(char const* a, char const* b)
{
    return pair_distance(a, b, true);
}

int PopulRFLP::segregating_sites() const
{
    // The same usable sites and the same indel rule as in pair_distance, so that the count agrees
    // with the distances. Before a scan the span is empty.
    std::span<int const> const usable(usableLocus.get(), usableLocus ? static_cast<std::size_t>(scannedLoci) : 0);
    return datatypes::rflp_segregating_sites(entries_of(*this), usable, profile.MissingData, deletionWeight > 0.0);
}

// Fills the matrix with distances below the diagonal, their standard deviations above it and 0 on
// it, so it is not symmetric and (i, j) cannot be swapped for (j, i).
int PopulRFLP::compute_distance_matrix(std::ofstream*, settings* s, int perSequence)
{
    bool const proportion = distanceMethod == proportion_method;
    distanceFn = proportion ? &PopulRFLP::p_diff : &PopulRFLP::diff_no_weight;
    // Turns a proportion into a number of differences per sequence: 0.3 with 50 usable sites gives
    // 15. The standard deviation is multiplied by the same factor.
    double const factor = perSequence != 0 && distanceMethod != 0 ? static_cast<double>(numUsableLoci) : 1.0;
    int const k = static_cast<int>(haplotypeEntries.count());
    if (k == 0) {
        E.error(ERROR, "PopulRFLP::compute_distance_matrix()", haplotype_list_empty);
        return 0;
    }
    numDistinctHaplotypes = k;
    // The matrix is kept between computations; one of another size (the
    // object analysing other data) is replaced.
    if (!distMatrix || distMatrix->row_count != k || distMatrix->col_count != k) {
        try {
            distMatrix = std::make_unique<RectMat>(k, k);
        } catch (std::bad_alloc const&) {
            E.error(MEMORY, "PopulRFLP::compute_distance_matrix()", not_enough_memory);
            return 0;
        }
    }
    maxDifference = 0;
    if (text_of(haplotypeEntries[0]->def).empty()) return 1;
    RectMat& m = *distMatrix;
    auto progress = distance_matrix_progress(k);
    for (int i = 0; i < k; ++i) {
        std::string const a(text_of(haplotypeEntries[i]->def));
        for (int j = 0; j < i; ++j) {
            std::string const b(text_of(haplotypeEntries[j]->def));
            // Fails at the first pair when there are no usable sites. A single entry forms no pair
            // and so cannot fail here.
            if (!(this->*distanceFn)(a.c_str(), b.c_str())) {
                E.error(ERROR, "PopulRFLP::compute_distance_matrix(ofstream)", distance_matrix_not_computed);
                return 0;
            }
            double const d = factor * pairDistance;
            m(i, j) = d;
            // A p above 1 would give a negative variance, whose square root is not a number; it is
            // taken as 0.
            m(j, i) = factor * std::sqrt(std::max(pairDistanceVar, 0.0));
            maxDifference = std::max(maxDifference, popstats::mismatch_class(d));
        }
        progress.report(i + 1);
        // A stop is noticed once per row and leaves the later rows unfilled, so a caller that gets
        // 0 must not use the matrix.
        if (s && s->stop_flag) return 0;
        m(i, i) = 0.0;
    }
    return 1;
}

int PopulRFLP::compute_molecular_diversity(settings& s)
{
    // An existing matrix was made with the weight then in force, so the setting is taken only when
    // there is no matrix yet.
    if (!distMatrix) deletionWeight = s.DeletionWeight;
    // Proportions of differences are turned back into numbers of differences.
    double const scale = distanceMethod != 0 ? static_cast<double>(numUsableLoci) : 1.0;
    // The scale supposes a matrix made with perSequence 0, as molecular_diversity_block makes it;
    // proportions already multiplied by the usable sites would be multiplied twice.
    return datatypes::locus_molecular_diversity(*this, s, "PopulRFLP::compute_molecular_diversity(settings& www)",
                                                            "PopulRFLP::compute_molecular_diversity()", scale,
                                                {meanPairDiff, meanPairDiffSD, locusDiversity, locusDiversitySD});
}

// ------------------------------------------------ sequence of analyses

void PopulRFLP::test_methods(settings& s)
{
    std::int64_t const tasks = s.TaskNumber;
    datatypes::begin_sequence(*this, s);
    bool checked = false;
    bool scanned = false;
    // A block that returns false ends the whole sequence. The molecular diversity block returns
    // nothing and so cannot end it.
    if ((tasks & standard_diversity_task) && !standard_diversity_block(s, checked, scanned)) return;
    if (tasks & molecular_diversity_task) molecular_diversity_block(s, checked, scanned);
    if ((tasks & mismatch_task) && !mismatch_block(s, scanned)) return;
    if ((tasks & haplotype_frequency_task) && !haplotype_frequency_block(s)) return;
    if (tasks & linkage_disequilibrium_task) {
        // The blocks that return nothing cannot report a stop, so the flag is looked at before
        // each of them from here on.
        if (s.stop_flag) return;
        linkage_disequilibrium_block(s, scanned);
    }
    if (tasks & hardy_weinberg_task) {
        if (s.stop_flag) return;
        hardy_weinberg_block(s);
    }
    if (tasks & distance_matrix_task) {
        if (s.stop_flag) return;
        distance_matrix_block(s, checked, scanned);
    }
    if (!neutrality_blocks(s, checked, scanned)) return;
    if (tasks == allele_vectors_task) datatypes::build_permutation_alleles(*this, s);
}

// Returns false only for a stop. Recessive data are passed over with true and both flags
// untouched, so a later block still does its own check and scan.
bool PopulRFLP::standard_diversity_block(settings& s, bool& checked, bool& scanned)
{
    if (s.RecessiveAllelesEM != 0) return true;
    log_line("\tComputing standard diversity indices ...\n");
    datatypes::progress("Computing standard diversity indices ...");
    if (s.stop_flag) return false;
    if (s.result_file) datatypes::write_section(*s.result_file, "Standard diversity indices", name, 31, {"Nei1987"});
    (void)check_data();
    (void)evaluate_polymorphism(s);
    checked = scanned = true;
    datatypes::write_standard_diversity(*this, s, datatypes::rflp_labels);
    if (profile.GenotypicData != 0 && profile.GameticPhase != 0) compute_phenotype_heterozygosity(s, phenotypes);
    log_line("\tdone !\n");
    return true;
}

void PopulRFLP::molecular_diversity_block(settings& s, bool& checked, bool& scanned)
{
    std::ostream* const result = s.result_file;
    if (s.RecessiveAllelesEM != 0) {
        if (result) *result << "Molecular diversity indices cannot be computed \n" << "for recessive data\n" << "\n";
        return;
    }
    if (result)
        datatypes::write_section(*result, "Molecular diversity indices", name, 32,
                                 {"Tajima1983", "Nei1987", "Tajima1993", "Ewens1972", "Watterson1975"});
    if (!checked) {
        (void)check_data();
        (void)evaluate_polymorphism(s);
        checked = scanned = true;
    }
    log_line("\tComputing molecular diversity...\n");
    std::clock_t const start = std::clock();
    // A code of DNA data alone (Kimura 2P, say) counts the differences, as
    // the run's WARNING says, and is then no proportion to be scaled.
    distanceMethod = distance_methods::used(RFLP, distance_methods::Use::molecular_diversity, s.DistanceMethod);
    // Must be set before the matrix is computed, because pair_distance reads the member and not
    // the settings.
    deletionWeight = truncated_deletion_weight(s.DeletionWeight);
    // A matrix that could not be computed gives no pairwise statistics.
    bool const matrix = compute_distance_matrix(nullptr, &s, 0) != 0;
    if (matrix) (void)compute_molecular_diversity(s);
    // Both conditions are needed: a matrix can be complete and yet hold no pair of gene copies to
    // average over.
    bool const pairwise = matrix && pairwise_defined();
    bool const phased = phased_or_haplotypic();
    if (result) {
        std::ostream& out = *result;
        out << "Sample size                                  : " << Plain{sampleSize} << "\n"
            << "No. of haplotypes                            : " << datatypes::HaplotypeCount{*this} << "\n";
        if (s.InferHaplotypeDefinitionFromDistanceMatrix && profile.GenotypicData == 0)
            out << "No. of original haplotypes in sample         : " << numEntries;
        out << "\nAllowed level of missing data                : " << Plain{allowedMissingLevel * 100} << " %"
            << "\nNumber of observed indels                    : " << numIndels
            << "\nNumber of polymorphic sites                  : " << numPolymLoci
            << "\nNumber of usable nucleotide sites            : " << numUsableLoci << "\n" << "\n";
        out << "\nDistance method : "
            << (distanceMethod == proportion_method ? "Proportion of difference" : "Pairwise difference");
    }
    if (matrix && (s.PrintHaplDistMat || s.PrintMinSpannNetworkPop)) print_out_dist_mat(result, s);
    if (result) {
        std::ostream& out = *result;
        if (phased)
            datatypes::write_pairwise_differences(out, "Mean number of pairwise differences           : ",
                                                  pairwise, meanPairDiff, meanPairDiffSD);
        // Like the pairwise differences it comes from, none for one gene copy.
        datatypes::write_pairwise_differences(out, "Average gene diversity over loci              : ",
                                              pairwise, locusDiversity, locusDiversitySD);
        out << "\n"
            << "(Standard deviations are for both sampling and stochastic processes)" << "\n";
    }
    datatypes::ThetaEstimates estimates = datatypes::write_theta_hom_and_k(*this, s, result, {"\t\t\t", 10, false});
    int const n = static_cast<int>(sampleSize);
    // Bit 2 asks for theta(S), bit 8 for theta(pi). Theta(S) is given the substitution sites
    // alone, so indels do not enter it.
    if (s.ComputeTheta & 2) {
        theta_S(n, numSubstitutionSites);
        datatypes::write_estimate(result, "Theta(S) : ", thetaS, "S.D. Theta(S) : ", thetaSSD);
        estimates.S = thetaS;
    }
    if (s.ComputeTheta & 8) estimates.pi = datatypes::write_theta_pi(*this, matrix, result);
    datatypes::write_theta_summary(name, estimates);
    // Keeps the values as they stand at the end of this block, with a mark telling whether there
    // was a matrix behind them.
    molDivEnd = {matrix, meanPairDiff, thetaPi, thetaPiSD};
    datatypes::log_done("\t", start);
}

bool PopulRFLP::haplotype_frequency_block(settings& s)
{
    return datatypes::write_haplotype_list_section(
        *this, s,
        {"Computing  haplotype frequencies ...\n", "\tComputing  haplotype frequencies ...\n", "\tdone!\n",
         "Computing ML haplotype frequencies ..."});
}

// Leaves in the sample a matrix for the genetic structure, replacing one made for the diversity
// indices. The check and the scan have separate flags because one may have been done without the
// other.
void PopulRFLP::distance_matrix_block(settings& s, bool& checked, bool& scanned)
{
    if (!checked) {
        (void)check_data();
        checked = true;
    }
    if (!scanned) {
        (void)evaluate_polymorphism(s);
        scanned = true;
    }
    if (s.ComputeConventionalFST != 0) {
        std::ofstream unopened;   // the 0/1 matrix stays in the sample, written nowhere
        (void)compute_dist_mat_for_conventional_FST(unopened, &s);
        return;
    }
    // This use has its own setting, DistanceMethodAMOVA. For a method other than 0 the call below
    // passes 1, so that proportions are stored as differences per sequence.
    distanceMethod = distance_methods::used(RFLP, distance_methods::Use::genetic_structure, s.DistanceMethodAMOVA);
    // Taken without truncation, unlike in the molecular diversity block: a weight of 0.5 counts
    // indels here and not there.
    deletionWeight = s.DeletionWeight;
    // A matrix left partly filled by a refusal or a stop is not left for
    // the genetic-structure pass, which takes whatever matrix it finds.
    if (!compute_distance_matrix(nullptr, &s, distanceMethod != 0 ? 1 : 0)) distMatrix.reset();
}
