// The DNA sample as the analyses find it (PopulDNA members): its
// construction, the data check, the census of its sites, the reference
// haplotype, the polymorphism scan, the weights and nucleotide composition
// the distances use, and the mean number of pairwise differences and
// nucleotide diversity taken from the distance matrix or, where they give
// the same numbers, from the site frequencies.
//
// It owns the counts of the scan, the census, the composition and the
// diversity values. The distances and their matrix are
// dna_distance_matrix.cpp's, the reports of refused pairs
// dna_refusal_reports.cpp's, the sequence of analyses and its sections
// dna_analysis_sequence.cpp's and dna_molecular_diversity_block.cpp's.
#include "datatypes/popul_dna.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "datatypes/dna_polymorphism.h"
#include "datatypes/locus_data.h"
#include "datatypes/molecular_diversity.h"
#include "datatypes/nucleotide_comparison.h"
#include "datatypes/site_differences.h"
#include "foundation/errors.h"
#include "config/settings.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int haplotype_list_empty = 108;
constexpr int distance_matrix_not_computed = 136;
constexpr int distance_matrix_missing = 122;
constexpr int sequence_lengths_differ = 161;

// Gives a view, not a copy: it holds only while the definition's text stays in place. A null
// definition reads as an empty sequence.
std::string_view text_of(HaploDef const* def)
{
    return def ? std::string_view(def->content.text(), static_cast<std::size_t>(def->content.length()))
               : std::string_view();
}

}  // namespace

PopulDNA::PopulDNA()
{
    initialize_DNA();
}

// The delegated constructor gives the DNA members their initial values first; the assignment then
// replaces only the Population part, so weights, counts and method stay at their defaults.
PopulDNA::PopulDNA(Population const& p) : PopulDNA()
{
    Population::operator=(p);
}

void PopulDNA::initialize_DNA()
{
    PopGenetics::initialize();
    nucleotideDiversity = nucleotideDiversitySD = 0.0;
    deletionWeight = transitionWeight = transversionWeight = 1.0;
    numTransitions = numTransversions = numSubstitutions = numIndels = 0;
    numTransitionSites = numTransversionSites = numSubstitutionSites = numIndelSites = 0;
    numNucleotideSites = 0;
    pairTransitions = pairTransversions = pairSites = pairDifferences = 0;
    pairDistance = pairDistanceVar = 0.0;
    gcContent = 0.0;
    gammaA = 0.0;
    distanceFn = nullptr;
    distanceMethod = 0;
    siteTransition.clear();
    siteTransversion.clear();
    siteIndel.clear();
    siteOtherSubst.clear();
    scannedLoci = 0;
    meanPairDiff = meanPairDiffSD = 0.0;
    for (char c : model::ambiguity_codes) ambiguityCodes.Add(c);
    nuclFreq = {};
}

bool PopulDNA::isAmbiguous(my_string const& s)
{
    // The length is tested first, so the character is read only from a text that has one.
    return s.length() == 1 && model::is_ambiguity_code(s.text()[0]);
}

int PopulDNA::compare_nucleotides(char const& a, char const& b) const
{
    // The namespace qualifier is needed: an unqualified name would find this member again and
    // recurse without end.
    return datatypes::compare_nucleotides(a, b);
}

// Gives one element per haplotype entry, in the order of the list; an entry without a definition
// is kept as an empty sequence with its count.
std::vector<datatypes::SequenceCount> PopulDNA::entry_sequences() const
{
    std::vector<datatypes::SequenceCount> sequences;
    sequences.reserve(static_cast<std::size_t>(haplotypeEntries.count()));
    for (long i = 0; i < haplotypeEntries.count(); ++i)
        sequences.push_back({text_of(haplotypeEntries[i]->def), haplotypeEntries[i]->count});
    return sequences;
}

// The number of sites is the only thing compared, so a kept census does not notice changed
// sequences or another missing-data character; whoever changes these must reset census_ first. The
// returned reference ends with the next reset or with a call for another number of sites.
datatypes::SiteCensus const& PopulDNA::site_census(std::size_t sites)
{
    if (!census_ || census_->sites() != sites) census_.emplace(entry_sequences(), sites, profile.MissingData);
    return *census_;
}

bool PopulDNA::phased_or_haplotypic() const
{
    return profile.GenotypicData == 0 || profile.GameticPhase != 0;
}

// ---------------------------------------------------------------- data check

int PopulDNA::check_data()
{
    char const* const origin = "PopulDNA::check_data()";
    return datatypes::check_entry_counts(*this, {origin, origin, WARNING, false, sequence_lengths_differ});
}

int PopulDNA::build_arbitrary_haplotype()
{
    if (haplotypeEntries.count() == 0) return 0;
    // A reference built earlier is kept, so repeated scans compare against the same sequence and
    // the census is then first taken in compare_DNA_sequences.
    if (!arbitraryHaplotype.content.is_null()) return 1;
    try {
        std::string_view const first = text_of(haplotypeEntries[0]->def);
        // The first entry sets the number of sites of the census. The scan asks for as many sites
        // as the reference has, so it reuses this census when the two lengths agree.
        std::string const reference =
            datatypes::build_reference_sequence(first, site_census(first.size()), ProfileSettings::LocusSeparator);
        arbitraryHaplotype.id = "Arbitrary reference haplotype";
        // As long as the sequences, which the longest assigned text does
        // not bind: made in room reserved for it.
        my_string& content = arbitraryHaplotype.content.edit();
        content.set_length(0);
        content.reserve(static_cast<int>(reference.size()));
        std::copy(reference.begin(), reference.end(), content.text());
        // The characters were written through the raw pointer, which does not change the length,
        // so it is set once they are in place.
        content.set_length(static_cast<int>(reference.size()));
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "PopulDNA::build_arbitrary_haplotype()", not_enough_memory);
        return 0;
    }
    return 1;
}

// ----------------------------------------------------- polymorphism scan

int PopulDNA::evaluate_polymorphism(settings const& s)
{
    // Must be stored before the scan, because compare_DNA_sequences takes the level from the
    // member and not from the settings.
    allowedMissingLevel = s.AllowedLevelOfMissingData;
    if (profile.GenotypicData == 0 || profile.GameticPhase != 0 || fromPhenotypes != 0) {
        // The reset has to come before the reference is built, since that step may already take
        // the new census.
        census_.reset();   // each scan reads the sequences as they are now
        if (!build_arbitrary_haplotype()) return 0;
        (void)compare_DNA_sequences();
        return 1;
    }
    (void)compare_phenotypes();
    return 1;
}

int PopulDNA::compare_DNA_sequences()
{
    my_string const& reference = arbitraryHaplotype.content;
    if (reference.is_null()) return 0;
    int const n = reference.length();
    try {
        datatypes::ScanSettings scanSettings;
        scanSettings.separator = ProfileSettings::LocusSeparator;
        // These are the weights held by the object. Those of the settings count here only if
        // take_weights has copied them before.
        scanSettings.weights = weights();
        scanSettings.allowed_missing = allowedMissingLevel;
        scanSettings.sample_size = sampleSize;
        datatypes::PolymorphismScan scan =
            datatypes::scan_dna_polymorphism(std::string_view(reference.text(), static_cast<std::size_t>(n)),
                                             site_census(static_cast<std::size_t>(n)), scanSettings);

        // Both arrays have room for exactly n values, and the copies below write every element of
        // the scan's lists, which therefore must not be longer than n.
        missingShare = std::make_unique<double[]>(static_cast<std::size_t>(n));
        usableLocus = std::make_unique<int[]>(static_cast<std::size_t>(n));
        std::copy(scan.missing_share.begin(), scan.missing_share.end(), missingShare.get());
        std::copy(scan.usable.begin(), scan.usable.end(), usableLocus.get());
        scannedLoci = n;
        // From here on the moved lists of scan must not be read again; the loop at the end uses
        // substitution_site, which is not moved.
        siteTransition = std::move(scan.transition);
        siteTransversion = std::move(scan.transversion);
        siteIndel = std::move(scan.indel);
        siteOtherSubst = std::move(scan.other_substitution);
        locusPolymorphic = std::move(scan.polymorphic);

        numTransitions = scan.transitions;
        numTransversions = scan.transversions;
        numSubstitutions = scan.substitutions;
        numIndels = scan.indels;
        numTransitionSites = scan.transition_sites;
        numTransversionSites = scan.transversion_sites;
        numSubstitutionSites = scan.substitution_sites;
        numIndelSites = scan.indel_sites;
        numNucleotideSites = scan.nucleotide_sites;
        numPolymLoci = scan.polymorphic_sites;
        numUsableLoci = scan.usable_sites;

        MY_TArrayAsVector<bool>& marks = globalSubstPolymSites;
        // The marks only grow and are only set to true here, so a site marked by an earlier scan
        // stays marked: if site 0 is marked and this scan finds only site 1, both are marked
        // afterwards.
        if (marks.count() < n) {
            marks.Reallocate(n);
            marks.set_count(n);
        }
        for (int j = 0; j < n; ++j)
            if (scan.substitution_site[static_cast<std::size_t>(j)]) marks[j] = true;
    } catch (std::bad_alloc const&) {
        // The per-site results are dropped together and scannedLoci returns to 0, so that lists
        // from a half-stored scan do not stand beside older ones of another length.
        siteTransition.clear();
        siteTransversion.clear();
        siteIndel.clear();
        siteOtherSubst.clear();
        missingShare.reset();
        usableLocus.reset();
        scannedLoci = 0;
        locusPolymorphic.clear();
        E.error(MEMORY, "PopulDNA::compare_DNA_sequences()", not_enough_memory);
        return 0;
    }
    return 1;
}

// ------------------------------------------- weights and composition

datatypes::DnaWeights PopulDNA::weights() const
{
    return datatypes::DnaWeights{deletionWeight, transitionWeight, transversionWeight};
}

// Copies only the three weights; the distance method and the gamma shape stay as set in the
// object.
void PopulDNA::take_weights(settings const& s)
{
    deletionWeight = s.DeletionWeight;
    transitionWeight = s.TransitionWeight;
    transversionWeight = s.TranversionWeight;
}

int PopulDNA::comp_nucl_freq()
{
    // One positive frequency shows that the composition is already there. A result of four zeros
    // does not count as computed and is worked out again at the next call.
    for (double f : nuclFreq)
        if (f > 0.0) return 1;
    if (haplotypeEntries.count() == 0) {
        E.error(ERROR, "PopulDNA::comp_nucl_freq()", haplotype_list_empty);
        return 0;
    }
    datatypes::BaseFrequencies const f = datatypes::nucleotide_composition(entry_sequences());
    // The order is C, T, A, G, not alphabetical, and code that indexes nuclFreq depends on it.
    nuclFreq = {f.c, f.t, f.a, f.g};
    gcContent = f.gc();
    return 1;
}

// --------------------------------------------------- molecular diversity

int PopulDNA::compute_molecular_diversity(settings& s)
{
    // The weights of the settings are taken only when a matrix has to be made. An existing matrix
    // is used as it is, with the weights and method it was computed with.
    if (!distMatrix) {
        take_weights(s);
        if (!compute_distance_matrix(nullptr, &s, 0)) {
            E.error(ERROR, "PopulDNA::compute_molecular_diversity()", distance_matrix_not_computed);
            return 0;
        }
        if (haplotypeEntries.count() == 0) {
            E.error(ERROR, "PopulDNA::compute_molecular_diversity()", haplotype_list_empty);
            return 0;
        }
        if (!distMatrix) {
            E.error(ERROR, "PopulDNA::compute_molecular_diversity()", distance_matrix_missing);
            return 1;
        }
    } else if (haplotypeEntries.count() == 0) {
        E.error(ERROR, "PopulDNA::compute_molecular_diversity()", haplotype_list_empty);
        return 0;
    }
    if (!haplotypeEntries[0]->def || haplotypeEntries[0]->def->content.is_null()) return 1;
    double total = datatypes::entry_pair_sum(*this);
    // Brings the total to differences per sequence, the unit the plain count already has: a
    // per-site sum of 0.06 over 500 usable sites becomes 30. The factor must be the usable-site
    // count that the distances were computed with.
    if (datatypes::dna_method_in_use(distanceMethod) != datatypes::pairwise_difference_method)
        total *= numUsableLoci;   // the cells hold distances per site
    datatypes::MolecularDiversity const r = datatypes::molecular_diversity(total, sampleSize, numUsableLoci);
    meanPairDiff = r.mean_pair_diff;
    meanPairDiffSD = r.mean_pair_diff_sd;
    nucleotideDiversity = r.nucleotide_diversity;
    nucleotideDiversitySD = r.nucleotide_diversity_sd;
    return 1;
}

int PopulDNA::compute_difference_diversity(settings& s)
{
    // When the short route does not apply, the matrix is made anew even if one exists, because
    // compute_molecular_diversity would otherwise read cells that may belong to another method or
    // other weights. Making it here also uses the object's own weights, which that method replaces
    // with those of the settings when it finds no matrix.
    if (site_frequency_diversity()) return 1;
    (void)compute_distance_matrix(nullptr, &s, 0);
    return compute_molecular_diversity(s);
}

bool PopulDNA::site_frequency_diversity()
{
    // Whole-number weights keep every sum exact, so the total does not
    // depend on the order in which the differences are added.
    auto whole = [](double w) { return w <= 0.0 || (w == std::floor(w) && w <= 1e6); };
    datatypes::DnaWeights const w = weights();
    long const n = haplotypeEntries.count();
    // A weight of 2 passes and 1.5 does not; 0 or less passes because that kind is left out of the
    // sum. The deletion weight needs no test, since the route is for samples whose compared sites
    // hold only the four bases. A missing-data character that is itself one of A, C, G or T rules
    // the route out.
    if (datatypes::dna_method_in_use(distanceMethod) != datatypes::pairwise_difference_method || gammaA != 0.0 ||
        !whole(w.transition) || !whole(w.transversion) || n == 0 || !haplotypeEntries[0]->def ||
        haplotypeEntries[0]->def->content.is_null() || std::string_view("ACGT").find(profile.MissingData) != std::string_view::npos)
        return false;
    // The sums need sequences of one length, the first one's, which the
    // census tells; its sites are then every sequence's.
    datatypes::SiteCensus const& census = site_census(text_of(haplotypeEntries[0]->def).size());
    std::optional<datatypes::SitePairDifferences> const d =
        datatypes::site_pair_differences(census, usable_sites(census.sites()));
    // An empty result means that the site counts cannot stand in for the matrix. Neither the
    // matrix nor the diversity values have been touched yet, so the caller can go on with the full
    // computation.
    if (!d) return false;
    // A kind of difference with a weight of 0 or less is not counted.
    double const total = static_cast<double>(d->transitions) * std::max(w.transition, 0.0) +
                         static_cast<double>(d->transversions) * std::max(w.transversion, 0.0);
    // The values below do not come from the matrix, so an old one is released; a later
    // compute_molecular_diversity then computes its own instead of reading outdated cells.
    distMatrix.reset();
    // Set here because the matrix computation, which otherwise sets it, is skipped.
    numDistinctHaplotypes = static_cast<int>(n);
    // With 3 transitions at weight 2 and 5 transversions at weight 1 the total is 11. These are
    // whole differences, not distances per site, so the total is not multiplied by numUsableLoci
    // as it is for the per-site methods.
    datatypes::MolecularDiversity const r = datatypes::molecular_diversity(total, sampleSize, numUsableLoci);
    meanPairDiff = r.mean_pair_diff;
    meanPairDiffSD = r.mean_pair_diff_sd;
    nucleotideDiversity = r.nucleotide_diversity;
    nucleotideDiversitySD = r.nucleotide_diversity_sd;
    return true;
}
