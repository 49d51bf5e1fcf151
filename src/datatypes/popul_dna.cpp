#include "datatypes/popul_dna.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iomanip>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "datatypes/dna_method_names.h"
#include "datatypes/distance_refusals.h"
#include "datatypes/dna_polymorphism.h"
#include "datatypes/locus_data.h"
#include "datatypes/molecular_diversity.h"
#include "datatypes/nucleotide_comparison.h"
#include "datatypes/sequence_bits.h"
#include "datatypes/sequence_output.h"
#include "datatypes/site_differences.h"
#include "datatypes/standard_diversity.h"
#include "foundation/errors.h"
#include "foundation/fixed_format.h"
#include "popstats/neutrality.h"
#include "popstats/stream_format.h"
#include "popstats/test_output.h"
#include "project/input/project_reader.h"
#include "report/batch_streams.h"
#include "report/citations.h"
#include "config/settings.h"
#include "config/step_progress.h"

using datatypes::DistanceStatus;
using datatypes::identify;
using datatypes::Label;
using datatypes::log_done;
using datatypes::log_line;
using datatypes::PairDistance;
using datatypes::progress;
using datatypes::summary;
using datatypes::ThetaEstimates;
using datatypes::write_estimate;
using datatypes::write_section;
using datatypes::write_theta_summary;
using popstats::Fixed;

namespace {

constexpr int not_enough_memory = 0;
constexpr int haplotype_list_empty = 108;
constexpr int distance_matrix_not_computed = 136;
constexpr int distance_matrix_missing = 122;
constexpr int sequence_lengths_differ = 161;
constexpr int jukes_cantor_too_divergent = 162;
constexpr int kimura_too_divergent = 163;
constexpr int tajima_nei_missing_base = 164;
constexpr int tajima_nei_too_divergent = 165;
constexpr int tamura_unbalanced = 171;
constexpr int tamura_nei_unbalanced = 176;

// Task bits of the blocks built here.
constexpr std::int64_t standard_diversity_task = 1;
constexpr std::int64_t molecular_diversity_task = 2;
constexpr std::int64_t mismatch_task = 4;
constexpr std::int64_t haplotype_frequency_task = 8;
constexpr std::int64_t linkage_disequilibrium_task = 16;
constexpr std::int64_t hardy_weinberg_task = 32;
constexpr std::int64_t distance_matrix_task = 2048;
constexpr std::int64_t allele_vectors_task = 4096;
constexpr std::int64_t fu_fs_task = 16384;

// Bits of ComputeTheta.
constexpr int theta_hom_bit = 1;
constexpr int theta_s_bit = 2;
constexpr int theta_k_bit = 4;
constexpr int theta_pi_bit = 8;

using datatypes::method_name;
using datatypes::method_tag;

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
    for (char c : datatypes::ambiguity_codes) ambiguityCodes.Add(c);
    nuclFreq = {};
}

bool PopulDNA::isAmbiguous(my_string const& s)
{
    return s.length() == 1 && datatypes::is_ambiguity_code(s.text()[0]);
}

int PopulDNA::compare_nucleotides(char const& a, char const& b) const
{
    return datatypes::compare_nucleotides(a, b);
}

std::vector<datatypes::SequenceCount> PopulDNA::entry_sequences() const
{
    std::vector<datatypes::SequenceCount> sequences;
    sequences.reserve(static_cast<std::size_t>(haplotypeEntries.count()));
    for (long i = 0; i < haplotypeEntries.count(); ++i)
        sequences.push_back({text_of(haplotypeEntries[i]->def), haplotypeEntries[i]->count});
    return sequences;
}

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
    if (!arbitraryHaplotype.content.is_null()) return 1;
    try {
        std::string_view const first = text_of(haplotypeEntries[0]->def);
        std::string const reference =
            datatypes::build_reference_sequence(first, site_census(first.size()), ProfileSettings::LocusSeparator);
        arbitraryHaplotype.id = "Arbitrary reference haplotype";
        // As long as the sequences, which the longest assigned text does
        // not bind: made in room reserved for it.
        my_string& content = arbitraryHaplotype.content.edit();
        content.set_length(0);
        content.reserve(static_cast<int>(reference.size()));
        std::copy(reference.begin(), reference.end(), content.text());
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
    allowedMissingLevel = s.AllowedLevelOfMissingData;
    if (profile.GenotypicData == 0 || profile.GameticPhase != 0 || fromPhenotypes != 0) {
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
        scanSettings.weights = weights();
        scanSettings.allowed_missing = allowedMissingLevel;
        scanSettings.sample_size = sampleSize;
        datatypes::PolymorphismScan scan =
            datatypes::scan_dna_polymorphism(std::string_view(reference.text(), static_cast<std::size_t>(n)),
                                             site_census(static_cast<std::size_t>(n)), scanSettings);

        missingShare = std::make_unique<double[]>(static_cast<std::size_t>(n));
        usableLocus = std::make_unique<int[]>(static_cast<std::size_t>(n));
        std::copy(scan.missing_share.begin(), scan.missing_share.end(), missingShare.get());
        std::copy(scan.usable.begin(), scan.usable.end(), usableLocus.get());
        scannedLoci = n;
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
        if (marks.count() < n) {
            marks.Reallocate(n);
            marks.set_count(n);
        }
        for (int j = 0; j < n; ++j)
            if (scan.substitution_site[static_cast<std::size_t>(j)]) marks[j] = true;
    } catch (std::bad_alloc const&) {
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

// ------------------------------------------------------------ distances

datatypes::DnaWeights PopulDNA::weights() const
{
    return datatypes::DnaWeights{deletionWeight, transitionWeight, transversionWeight};
}

void PopulDNA::take_weights(settings const& s)
{
    deletionWeight = s.DeletionWeight;
    transitionWeight = s.TransitionWeight;
    transversionWeight = s.TranversionWeight;
}

datatypes::SequencePair PopulDNA::make_pair(char const* s1, char const* s2)
{
    std::string_view const first(s1 ? s1 : "");
    std::string_view const second(s2 ? s2 : "");
    return datatypes::SequencePair{first, second, usable_sites(std::max(first.size(), second.size())),
                                   profile.MissingData};
}

int PopulDNA::finish_pair(PairDistance const& r, std::string_view pair)
{
    keep_pair_values(r);
    if (r.ok()) return 1;
    name_refusal(r, pair);
    return 0;
}

void PopulDNA::keep_pair_values(PairDistance const& r)
{
    switch (r.status) {
    case DistanceStatus::ok:
    case DistanceStatus::tajima_nei_saturated:
    case DistanceStatus::tamura_nei_unbalanced:
    case DistanceStatus::tamura_nei_saturated:
    case DistanceStatus::tamura_nei_out_of_range:
        pairDistance = r.distance;
        pairDistanceVar = r.variance;
        break;
    case DistanceStatus::jukes_cantor_saturated: pairDistance = r.distance; break;
    default: break;
    }
}

void PopulDNA::name_refusal(PairDistance const& r, std::string_view pair)
{
    // The message of the table where it gives the cause, then a line that
    // names the pair and says why in full.
    ErrorType type = WARNING;
    switch (r.status) {
    case DistanceStatus::ok: return;
    case DistanceStatus::jukes_cantor_saturated:
        E.error(WARNING, "PopulDNA::jk_dist()", jukes_cantor_too_divergent);
        break;
    case DistanceStatus::kimura_saturated:
        E.error(WARNING, "PopulDNA::kim2p_dist()", kimura_too_divergent);
        break;
    case DistanceStatus::tamura_unbalanced:
        E.error(ERROR, "PopulDNA::tamura_dist(s1, s2)", tamura_unbalanced);
        type = ERROR;
        break;
    case DistanceStatus::tamura_saturated: type = ERROR; break;
    case DistanceStatus::tajima_nei_missing_base:
        E.error(ERROR, "PopulDNA::tajnei_dist(s1, s2)", tajima_nei_missing_base);
        type = ERROR;
        break;
    case DistanceStatus::tajima_nei_saturated:
        E.error(WARNING, "PopulDNA::tajnei_dist(s1, s2)", tajima_nei_too_divergent);
        break;
    case DistanceStatus::tamura_nei_unbalanced:
        E.error(WARNING, "PopulDNA::tamnei_dist(s1,s2)", tamura_nei_unbalanced);
        break;
    case DistanceStatus::tamura_nei_saturated: break;
    case DistanceStatus::tamura_nei_out_of_range:
        E.error(WARNING, "PopulDNA::tamnei_dist(s1,s2)", distance_matrix_not_computed);
        break;
    }
    E.report(type, refusal_line(r, pair));
}

std::string PopulDNA::refusal_line(PairDistance const& r, std::string_view pair) const
{
    return datatypes::refusal_text(r, pair,
                                   datatypes::BaseFrequencies{nuclFreq[0], nuclFreq[1], nuclFreq[2], nuclFreq[3]});
}

std::string PopulDNA::pair_name(int i, int j) const
{
    auto id = [this](int k) {
        HaploDef const* def = haplotypeEntries[k]->def;
        return std::string(def ? def->id.text() : "");
    };
    return "sequences \"" + id(i) + "\" and \"" + id(j) + "\" of sample \"" + std::string(name.text()) + "\"";
}

namespace {

// The tallies of one pair of sequence texts.
struct TextPair {
    datatypes::SequencePair pair;
    datatypes::DnaWeights weights;

    datatypes::WeightedTally weighted() const { return datatypes::count_weighted_differences(pair, weights); }
    datatypes::SubstitutionTally substitutions(datatypes::GapRule rule) const
    {
        return datatypes::count_substitutions(pair, weights, rule);
    }
    datatypes::BaseTally bases(bool) const { return datatypes::count_base_differences(pair, weights); }
};

// The same tallies for two sequences of an encoded sample.
struct EncodedPair {
    datatypes::SequenceBits const& bits;
    std::size_t i;
    std::size_t j;
    datatypes::DnaWeights weights;

    datatypes::WeightedTally weighted() const
    {
        return datatypes::count_weighted_differences(bits, i, j, weights);
    }
    datatypes::SubstitutionTally substitutions(datatypes::GapRule rule) const
    {
        return datatypes::count_substitutions(bits, i, j, weights, rule);
    }
    datatypes::BaseTally bases(bool with_pairs) const
    {
        return datatypes::count_base_differences(bits, i, j, weights, with_pairs);
    }
};

}  // namespace

template <class Pair>
PairDistance PopulDNA::pair_result(int method, Pair const& p)
{
    using datatypes::GapRule;
    datatypes::BaseFrequencies const f{nuclFreq[0], nuclFreq[1], nuclFreq[2], nuclFreq[3]};
    switch (method) {
    case datatypes::jukes_cantor_method: {
        datatypes::SubstitutionTally const t = p.substitutions(GapRule::jukes_kimura);
        PairDistance const r =
            datatypes::jukes_cantor(t.transitions + t.transversions, t.sites, gammaA);
        pairSites = r.sites;
        pairDifferences = r.differences;
        return r;
    }
    case datatypes::kimura_2p_method:
    case datatypes::tamura_method: {
        bool const kimura = method == datatypes::kimura_2p_method;
        datatypes::SubstitutionTally const t = p.substitutions(kimura ? GapRule::jukes_kimura : GapRule::tamura);
        PairDistance const r = kimura ? datatypes::kimura_2p(t.transitions, t.transversions, t.sites, gammaA)
                                      : datatypes::tamura(t.transitions, t.transversions, t.sites, gcContent);
        pairSites = r.sites;
        pairTransitions = r.transitions;
        pairTransversions = r.transversions;
        return r;
    }
    case datatypes::proportion_method: return datatypes::proportion_of_differences(p.weighted());
    case datatypes::tajima_nei_method: {
        datatypes::BaseTally const t = p.bases(true);
        pairFreq = {};
        if (t.sites > 0)
            for (std::size_t i = 0; i < 4; ++i)
                for (std::size_t j = i + 1; j < 4; ++j)
                    pairFreq[i][j] = static_cast<double>(t.pairs[i][j]) / t.sites;
        pairSites = t.sites;
        pairDifferences = t.differences();
        return datatypes::tajima_nei(t, f);
    }
    case datatypes::tamura_nei_method: {
        datatypes::BaseTally const t = p.bases(false);
        pairSites = t.sites;
        pairDifferences = t.differences();
        return datatypes::tamura_nei(t, f, gammaA);
    }
    default: return datatypes::number_of_differences(p.weighted());
    }
}

int PopulDNA::text_pair_distance(int method, char const* s1, char const* s2)
{
    return finish_pair(pair_result(method, TextPair{make_pair(s1, s2), weights()}), "two sequences");
}

int PopulDNA::diff_dist(char const* s1, char const* s2)
{
    return text_pair_distance(datatypes::pairwise_difference_method, s1, s2);
}

int PopulDNA::jk_dist(char const* s1, char const* s2)
{
    return text_pair_distance(datatypes::jukes_cantor_method, s1, s2);
}

int PopulDNA::kim2p_dist(char const* s1, char const* s2)
{
    return text_pair_distance(datatypes::kimura_2p_method, s1, s2);
}

int PopulDNA::p_dist(char const* s1, char const* s2)
{
    return text_pair_distance(datatypes::proportion_method, s1, s2);
}

int PopulDNA::tajnei_dist(char const* s1, char const* s2)
{
    return text_pair_distance(datatypes::tajima_nei_method, s1, s2);
}

int PopulDNA::tamura_dist(char const* s1, char const* s2)
{
    return text_pair_distance(datatypes::tamura_method, s1, s2);
}

int PopulDNA::tamnei_dist(char const* s1, char const* s2)
{
    return text_pair_distance(datatypes::tamura_nei_method, s1, s2);
}

int PopulDNA::comp_nucl_freq()
{
    for (double f : nuclFreq)
        if (f > 0.0) return 1;
    if (haplotypeEntries.count() == 0) {
        E.error(ERROR, "PopulDNA::comp_nucl_freq()", haplotype_list_empty);
        return 0;
    }
    datatypes::BaseFrequencies const f = datatypes::nucleotide_composition(entry_sequences());
    nuclFreq = {f.c, f.t, f.a, f.g};
    gcContent = f.gc();
    return 1;
}

std::span<int const> PopulDNA::usable_sites(std::size_t longest)
{
    if (usableLocus) return std::span<int const>(usableLocus.get(), static_cast<std::size_t>(scannedLoci));
    if (fallbackMask_.size() < longest) fallbackMask_.assign(longest, 1);
    return std::span<int const>(fallbackMask_.data(), longest);
}

int PopulDNA::compute_distance_matrix(std::ofstream*, settings* s, int perSequence)
{
    static constexpr DistanceFn operations[] = {&PopulDNA::diff_dist,   &PopulDNA::jk_dist,
                                                &PopulDNA::kim2p_dist,  &PopulDNA::p_dist,
                                                &PopulDNA::tajnei_dist, &PopulDNA::tamura_dist,
                                                &PopulDNA::tamnei_dist};
    int const method = datatypes::dna_method_in_use(distanceMethod);
    double const factor = perSequence != 0 && method != datatypes::pairwise_difference_method
                              ? static_cast<double>(numUsableLoci)
                              : 1.0;
    int const n = static_cast<int>(haplotypeEntries.count());
    if (n == 0) {
        E.error(ERROR, "PopulDNA::compute_distance_matrix()", haplotype_list_empty);
        return 0;
    }
    distanceFn = operations[method];
    if (method == datatypes::tajima_nei_method || method == datatypes::tamura_method ||
        method == datatypes::tamura_nei_method)
        (void)comp_nucl_freq();
    numDistinctHaplotypes = n;
    refusalNote_.clear();
    distMatrix.reset();
    // The cells are written below, each once; those a refusal or a stop
    // leaves unwritten are cleared there.
    distMatrix = std::make_unique<RectMat>(n, n, RectMat::Unset{});
    maxDifference = 0;
    log_line("\t\t\tBeginning distance computations ...\n");
    std::clock_t const start = std::clock();
    bool const skip = !haplotypeEntries[0]->def || haplotypeEntries[0]->def->content.is_null();
    if (skip) clear_cells_from(0);
    if (!skip && !fill_distance_matrix(method, factor, s)) return 0;
    log_done("\t\t\t", start);
    return 1;
}

// The pairs are taken in tiles of rows by columns, so that writing a tile's
// cells and their mirrored ones stays within a few cache lines per row.
// Every pair is computed even after a refusal, so that the log names each
// refused pair (the first named_refusals in row order, then how many
// more): a user who drops one sequence then meets no refusal unsaid.
int PopulDNA::fill_distance_matrix(int method, double factor, settings* s)
{
    constexpr int tile = 64;
    int const n = static_cast<int>(haplotypeEntries.count());
    std::vector<std::string_view> texts;
    texts.reserve(static_cast<std::size_t>(n));
    std::size_t longest = 0;
    for (int i = 0; i < n; ++i) {
        HaploDef const* def = haplotypeEntries[i]->def;
        texts.emplace_back(def ? def->content.text() : "");
        longest = std::max(longest, texts.back().size());
    }
    datatypes::SequenceBits const bits(texts, usable_sites(longest), profile.MissingData);
    datatypes::DnaWeights const w = weights();
    auto result = [&](int i, int j) {
        if (bits.applies())
            return pair_result(method, EncodedPair{bits, static_cast<std::size_t>(i), static_cast<std::size_t>(j), w});
        return pair_result(method, TextPair{make_pair(texts[i].data(), texts[j].data()), w});
    };
    RectMat& m = *distMatrix;
    auto progress = distance_matrix_progress(n);
    long refusedCount = 0;
    std::vector<std::pair<int, int>> named;   // the first refused pairs, in row order
    for (int row0 = 0; row0 < n; row0 += tile) {
        int const row1 = std::min(n, row0 + tile);
        // A row's columns are met in increasing order, tile after tile.
        std::vector<std::vector<int>> refusedColumns(static_cast<std::size_t>(row1 - row0));
        for (int i = row0; i < row1; ++i) m(i, i) = 0.0;
        for (int col0 = 0; col0 < row1; col0 += tile) {
            for (int i = row0; i < row1; ++i) {
                for (int j = col0; j < std::min(col0 + tile, i); ++j) {
                    PairDistance const r = result(i, j);
                    if (!r.ok()) {
                        ++refusedCount;
                        std::vector<int>& columns = refusedColumns[static_cast<std::size_t>(i - row0)];
                        if (named.size() + columns.size() < datatypes::named_refusals) columns.push_back(j);
                        m(i, j) = m(j, i) = 0.0;
                        continue;
                    }
                    double const d = factor * r.distance;
                    maxDifference = std::max(maxDifference, popstats::mismatch_class(d));
                    m(i, j) = d;
                    m(j, i) = r.variance >= 0.0 ? factor * std::sqrt(r.variance) : 0.0;
                    pairDistance = r.distance;
                    pairDistanceVar = r.variance;
                }
            }
        }
        for (int i = row0; i < row1; ++i)
            for (int j : refusedColumns[static_cast<std::size_t>(i - row0)])
                if (named.size() < datatypes::named_refusals) named.emplace_back(i, j);
        progress.report(row1);
        if (s && s->stop_flag) {
            clear_cells_from(row1);
            return 0;
        }
    }
    if (refusedCount == 0) return 1;
    std::vector<std::pair<PairDistance, std::string>> refusals;
    std::string said;   // every line that names the refusals
    for (auto const& [i, j] : named) {
        PairDistance const r = result(i, j);
        keep_pair_values(r);
        refusals.emplace_back(r, pair_name(i, j));
        said += refusal_line(r, refusals.back().second) + "\n";
    }
    PairDistance const& first = refusals.front().first;
    long const more = refusedCount - static_cast<long>(named.size());
    std::string const moreText = more > 0 ? datatypes::more_refusals_text(first, more, name.text()) : "";
    // The sample's analyses may build the same matrix again (the molecular
    // diversity, then the mismatch distribution): its refusals are named
    // once in the run, and each analysis says that its matrix could not be
    // computed.
    if (refusalsNamed_.insert(said + moreText).second) {
        for (auto const& [r, pair] : refusals) name_refusal(r, pair);
        if (more > 0) E.report(WARNING, moreText);
    }
    refusalNote_ = datatypes::refusals_note(first, refusedCount);
    E.error(ERROR, "PopulDNA::compute_distance_matrix(ofstream)", distance_matrix_not_computed);
    return 0;
}

// The pairs from row `first` on are not reached: their cells (a row at or
// past `first`, or the column of such a row) read 0.
void PopulDNA::clear_cells_from(int first)
{
    RectMat& m = *distMatrix;
    int const n = m.row_count;
    for (int i = 0; i < n; ++i)
        for (int j = i < first ? first : 0; j < n; ++j) m(i, j) = 0.0;
}

// --------------------------------------------------- molecular diversity

int PopulDNA::compute_molecular_diversity(settings& s)
{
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
    if (datatypes::dna_method_in_use(distanceMethod) != datatypes::pairwise_difference_method || gammaA != 0.0 ||
        !whole(w.transition) || !whole(w.transversion) || n == 0 || !haplotypeEntries[0]->def ||
        haplotypeEntries[0]->def->content.is_null() || std::string_view("ACGT").find(profile.MissingData) != std::string_view::npos)
        return false;
    // The sums need sequences of one length, the first one's, which the
    // census tells; its sites are then every sequence's.
    datatypes::SiteCensus const& census = site_census(text_of(haplotypeEntries[0]->def).size());
    std::optional<datatypes::SitePairDifferences> const d =
        datatypes::site_pair_differences(census, usable_sites(census.sites()));
    if (!d) return false;
    // A kind of difference with a weight of 0 or less is not counted.
    double const total = static_cast<double>(d->transitions) * std::max(w.transition, 0.0) +
                         static_cast<double>(d->transversions) * std::max(w.transversion, 0.0);
    distMatrix.reset();
    numDistinctHaplotypes = static_cast<int>(n);
    datatypes::MolecularDiversity const r = datatypes::molecular_diversity(total, sampleSize, numUsableLoci);
    meanPairDiff = r.mean_pair_diff;
    meanPairDiffSD = r.mean_pair_diff_sd;
    nucleotideDiversity = r.nucleotide_diversity;
    nucleotideDiversitySD = r.nucleotide_diversity_sd;
    return true;
}

// ------------------------------------------------ sequence of analyses

void PopulDNA::test_methods(settings& s)
{
    std::int64_t const tasks = s.TaskNumber;
    datatypes::begin_sequence(*this, s);
    bool dataChecked = false;
    bool polymorphismDone = false;
    if ((tasks & standard_diversity_task) && !standard_diversity_block(s, dataChecked)) return;
    if (tasks & molecular_diversity_task) molecular_diversity_block(s, dataChecked, polymorphismDone);
    if ((tasks & mismatch_task) && !mismatch_block(s, dataChecked, polymorphismDone)) return;
    if ((tasks & haplotype_frequency_task) && !haplotype_frequency_block(s)) return;
    if (tasks & linkage_disequilibrium_task) {
        if (s.stop_flag) return;
        linkage_disequilibrium_block(s, polymorphismDone);
    }
    if (tasks & hardy_weinberg_task) {
        if (s.stop_flag) return;
        hardy_weinberg_block(s);
    }
    if (tasks & distance_matrix_task) {
        if (s.stop_flag) return;
        distance_matrix_block(s, dataChecked, polymorphismDone);
    }
    if (!neutrality_blocks(s, dataChecked, polymorphismDone)) return;
    if ((tasks & fu_fs_task) == 0) {
        fuFsValue = 0.0;
        fuFsPValue = -1.0;
        fuFsEnd = {};
        if (tasks == allele_vectors_task) datatypes::build_permutation_alleles(*this, s);
    }
}

bool PopulDNA::standard_diversity_block(settings& s, bool& dataChecked)
{
    if (s.RecessiveAllelesEM != 0) return true;
    log_line("\tComputing standard diversity indices ...\n");
    progress("Computing standard diversity indices ...");
    if (s.stop_flag) return false;
    if (std::ostream* const result = s.result_file)
        write_section(*result, "Standard diversity indices", name, 31, {"Nei1987"});
    take_weights(s);
    (void)check_data();
    (void)evaluate_polymorphism(s);
    datatypes::write_standard_diversity(*this, s, datatypes::sequence_labels);
    dataChecked = true;
    if (profile.GenotypicData != 0 && profile.GameticPhase != 0) compute_phenotype_heterozygosity(s, phenotypes);
    log_line("\tdone !\n");
    return true;
}

bool PopulDNA::haplotype_frequency_block(settings& s)
{
    return datatypes::write_haplotype_list_section(
        *this, s,
        {"Computing haplotype frequencies ...", "\tComputing haplotype frequencies ...\n", "\tdone !\n",
         "Computing haplotype frequencies ..."});
}

void PopulDNA::molecular_diversity_block(settings& s, bool& dataChecked, bool& polymorphismDone)
{
    std::ostream* const result = s.result_file;
    if (s.RecessiveAllelesEM != 0) {
        if (result) *result << "Molecular diversity indices cannot be computed \n" << "for recessive data\n" << "\n";
        return;
    }
    log_line("\tComputing molecular diversity indices ...\n");
    progress("Computing molecular diversity indices");
    std::clock_t const start = std::clock();
    if (result)
        write_section(*result, "Molecular diversity indices", name, 32,
                      {"Tajima1983", "Nei1987", "Tajima1993", "Ewens1972", "Watterson1975"});
    distanceMethod = s.DistanceMethod;
    gammaA = s.GammaAValue;
    take_weights(s);
    if (!dataChecked) {
        (void)check_data();
        (void)evaluate_polymorphism(s);
        dataChecked = true;
    }
    polymorphismDone = dataChecked;

    std::ostream* const molDiv = summary(_MOLECULAR_DIVERSITY_, ofs_mol_div);
    print_site_counts(s, molDiv);
    print_composition(result);
    print_distance_method(result, molDiv);
    bool const matrix = compute_distance_matrix(nullptr, &s, 0) != 0;
    if (matrix) {
        (void)compute_molecular_diversity(s);
        if (s.PrintHaplDistMat || s.PrintMinSpannNetworkPop)
            print_out_dist_mat(result, s);
        print_diversity(result, molDiv);
    } else {
        // The refused pairs are named in the log only, as they may be
        // many: the document says so.
        if (result && !refusalNote_.empty()) *result << refusalNote_ << "\n";
        // No distance matrix, no diversity: the line keeps its columns.
        if (molDiv) *molDiv << not_computed_mark << "\t" << not_computed_mark << "\n";
    }
    theta_estimators(s, matrix);
    molDivEnd = {matrix, meanPairDiff, thetaPi, thetaPiSD};
    log_done("\t", start);
}

void PopulDNA::print_site_counts(settings const& s, std::ostream* molDiv) const
{
    if (std::ostream* const result = s.result_file) {
        std::ostream& out = *result;
        out << "Sample size                                  : " << Plain{sampleSize} << "\n"
            << "No. of haplotypes                            : " << datatypes::HaplotypeCount{*this} << "\n";
        if (s.InferHaplotypeDefinitionFromDistanceMatrix && profile.GenotypicData == 0)
            out << "No. of original haplotypes in sample         : " << numEntries;
        out << "\nDeletion weight                              : " << Plain{deletionWeight}
            << "\nTransition weight                            : " << Plain{transitionWeight}
            << "\nTransversion weight                          : " << Plain{transversionWeight}
            << "\nAllowed level of missing data                : " << Plain{allowedMissingLevel * 100} << " %"
            << "\nNumber of observed transitions               : " << numTransitions
            << "\nNumber of observed transversions             : " << numTransversions
            << "\nNumber of substitutions                      : " << numSubstitutions
            << "\nNumber of observed indels                    : " << numIndels
            << "\nNumber of polymorphic sites                  : " << numPolymLoci
            << "\nNumber of observed sites with transitions    : " << numTransitionSites
            << "\nNumber of observed sites with transversions  : " << numTransversionSites
            << "\nNumber of observed sites with substitutions  : " << numSubstitutionSites
            << "\nNumber of observed sites with indels         : " << numIndelSites
            << "\nNumber of observed nucleotide sites          : " << numNucleotideSites
            << "\nNumber of usable nucleotide sites            : " << numUsableLoci << "\n";
    }
    if (molDiv) {
        identify(*molDiv, name);
        *molDiv << Plain{deletionWeight, 3} << "\t" << Plain{transitionWeight, 3} << "\t"
                << Plain{transversionWeight, 3} << "\t" << Plain{allowedMissingLevel, 3} << "\t"
                << numTransitionSites << "\t" << numTransversionSites << "\t"
                << numSubstitutionSites << "\t" << numIndelSites << "\t" << numPolymLoci << "\t"
                << numNucleotideSites << "\t" << numUsableLoci << "\t";
    }
}

void PopulDNA::print_composition(std::ostream* result)
{
    (void)comp_nucl_freq();
    double const total = nuclFreq[0] + nuclFreq[1] + nuclFreq[2] + nuclFreq[3];
    if (result) {
        std::ostream& out = *result;
        out << "\nNucleotide composition (Relative values)";
        char const* const labels[] = {"\n   C :", "\n   T :", "\n   A :", "\n   G :"};
        for (std::size_t b = 0; b < 4; ++b) out << labels[b] << Fixed{nuclFreq[b] * 100, 6, 2} << "%";
        out << "\n   Total :" << Fixed{total * 100, 6, 2} << "%" << "\n";
    }
    if (std::ostream* const nuc = summary(_NUCLEOTIDE_COMPOSITION_, ofs_nuc_comp)) {
        identify(*nuc, name);
        for (double f : nuclFreq) *nuc << Fixed{f * 100, 0, 2} << "\t";
        *nuc << Fixed{total * 100, 0, 2} << "\n";
    }
}

// The gamma shape printed is the one the method really uses: a method
// without a gamma form says "no Gamma correction" whatever GammaAValue is.
void PopulDNA::print_distance_method(std::ostream* result, std::ostream* molDiv) const
{
    double const gamma = datatypes::has_gamma_correction(distanceMethod) ? gammaA : 0.0;
    if (result) {
        *result << "\n" << "\nDistance method                              : " << method_name(distanceMethod);
        if (gamma == 0.0)
            *result << " (no Gamma correction)\n";
        else
            *result << " (Gamma correction : a=" << Fixed{gamma, 0, 2} << ")\n";
    }
    if (molDiv) {
        *molDiv << method_tag(datatypes::dna_method_in_use(distanceMethod));
        if (gamma == 0.0)
            *molDiv << " inf\t";
        else
            *molDiv << Fixed{gamma, 0, 3} << "\t";
    }
}

void PopulDNA::print_diversity(std::ostream* result, std::ostream* molDiv) const
{
    if (result) {
        std::ostream& out = *result;
        if (phased_or_haplotypic())
            datatypes::write_pairwise_differences(out, "Mean number of pairwise differences          : ",
                                                  pairwise_defined(), meanPairDiff, meanPairDiffSD);
        out << "\nNucleotide diversity (average over loci)     : "
            << FixedOrNA{pairwise_defined(), nucleotideDiversity, 12, 6} << " +/- "
            << FixedOrNA{pairwise_defined(), nucleotideDiversitySD, 12, 6} << "\n\n"
            << "(Standard deviations are for both the sampling and the stochastic processes)" << "\n";
    }
    // The lines of genotypes of unknown phase are no haplotypes: their
    // pairwise differences are not computed, as the document shows none.
    if (molDiv) {
        popstats::set_fixed(*molDiv, 6);
        popstats::value_or_mark(*molDiv, meanPairDiff, phased_or_haplotypic() && pairwise_defined());
        *molDiv << "\t";
        popstats::value_or_mark(*molDiv, nucleotideDiversity, pairwise_defined());
        *molDiv << "\n";
    }
}

void PopulDNA::theta_estimators(settings& s, bool matrix)
{
    std::ostream* const result = s.result_file;
    int const bits = s.ComputeTheta;
    int const n = static_cast<int>(sampleSize);
    ThetaEstimates estimates;
    if (datatypes::theta_hom_not_defined(*this, bits, result)) {
        // no Theta(Hom) nor Theta(k): the lines of the genotypes are no haplotypes
    } else if (static_cast<double>(numDistinctHaplotypes) == sampleSize) {
        if ((bits & theta_hom_bit) && result)
            *result << "\nUnable to compute Theta(Hom) when all gene copies are different" << "\n";
        if ((bits & theta_k_bit) && result)
            *result << "\nUnable to compute Theta(k) when all gene copies are different" << "\n";
    } else {
        if (bits & theta_hom_bit) {
            calc_theta_Hom();
            write_estimate(result, "Theta(Hom) : ", thetaHom, "S.D. Theta(Hom) : ", thetaHomSD);
            estimates.hom = thetaHom;
        }
        if ((bits & theta_k_bit) && phased_or_haplotypic()) {
            log_line("\t\tComputing BMat ...");
            log_line("\n");
            std::clock_t const start = std::clock();
            if (!get_B_num_mat()) {
                log_line("\t\t\tFile 500k100.bnb not found... skipping task !\n");
            } else {
                log_done("\t\t", start);
                theta_k(n, numDistinctHaplotypes, 0.05);
                if (result) *result << "\n" << Label{"Theta(k) : "} << Fixed{thetaK, 12, 6};
                if (numDistinctHaplotypes > 999 || sampleSize >= 5000) {
                    log_line("\t\t\tToo many aleles or gene copies in sample to compute Theta(k)\n");
                } else {
                    if (result)
                        *result << "\n95 % confidence interval limits for theta(k) : [ " << thetaKLow << ", "
                                << thetaKHigh << " ]\n";
                    estimates.k = thetaK;
                }
            }
        }
    }
    if (bits & theta_s_bit) {
        theta_S(n, numSubstitutionSites);
        write_estimate(result, "Theta(S) : ", thetaS, "S.D. Theta(S) : ", thetaSSD);
        estimates.S = thetaS;
    }
    if (bits & theta_pi_bit) estimates.pi = datatypes::write_theta_pi(*this, matrix, result);
    write_theta_summary(name, estimates);
}

void PopulDNA::distance_matrix_block(settings& s, bool& dataChecked, bool& polymorphismDone)
{
    if (!dataChecked) {
        (void)check_data();
        dataChecked = true;
    }
    if (!polymorphismDone) {
        (void)evaluate_polymorphism(s);
        polymorphismDone = true;
    }
    if (s.ComputeConventionalFST == 0) {
        distanceMethod = s.DistanceMethodAMOVA;
        gammaA = s.GammaAValueAMOVA;
        take_weights(s);
        // A refused pair or a stop leaves the matrix partly filled; the
        // genetic-structure pass takes whatever matrix the sample offers, so
        // a partial one is not left for it.
        if (!compute_distance_matrix(nullptr, &s, distanceMethod == 0 ? 0 : 1)) distMatrix.reset();
    } else {
        std::ofstream unopened;
        (void)compute_dist_mat_for_conventional_FST(unopened, &s);
    }
}
