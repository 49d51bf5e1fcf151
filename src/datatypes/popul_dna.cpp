#include "datatypes/popul_dna.h"

#include <cmath>
#include <ctime>
#include <iomanip>
#include <new>
#include <string>
#include <string_view>

#include "datatypes/dna_polymorphism.h"
#include "datatypes/molecular_diversity.h"
#include "datatypes/nucleotide_comparison.h"
#include "foundation/errors.h"
#include "project/project_reader.h"
#include "run/batch_streams.h"
#include "run/citations.h"
#include "run/settings.h"

using datatypes::DistanceStatus;
using datatypes::PairDistance;

namespace {

constexpr int not_enough_memory = 0;
constexpr int haplotype_list_empty = 108;
constexpr int frequencies_do_not_add_up = 110;
constexpr int haplotype_count_differs = 111;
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
constexpr std::int64_t molecular_diversity_task = 2;
constexpr std::int64_t haplotype_frequency_task = 8;
constexpr std::int64_t distance_matrix_task = 2048;
constexpr std::int64_t within_population_tasks = 0x41ff;

// Bits of ComputeTheta.
constexpr int theta_hom_bit = 1;
constexpr int theta_s_bit = 2;
constexpr int theta_k_bit = 4;
constexpr int theta_pi_bit = 8;

// A value in fixed notation, right-aligned, with a decimal point: the
// flags and the precision stay on the stream, the width holds for this
// value only (0: none).
struct Fixed {
    double value;
    int width;
    int precision;
};

std::ostream& operator<<(std::ostream& os, Fixed const& f)
{
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.setf(std::ios::right, std::ios::adjustfield);
    os.setf(std::ios::showpoint);
    os.precision(f.precision);
    os.width(f.width);
    return os << f.value;
}

void log_text(char const* text)
{
    if (_AOS_) *_AOS_ << text;
}

void log_done(char const* lead, std::clock_t start)
{
    if (_AOS_) *_AOS_ << lead << "done ! (" << project::elapsed_ms(start) << " ms)\n";
}

void progress(char const* text)
{
    settings::message = text;
    settings::print_message();
}

// The summary line's identification: the quoted project path and sample name.
void identify(std::ostream& os, my_string const& sample)
{
    os << '"' << settings::input_file << "\"\t\"" << sample << "\"\t";
}

std::ostream* summary(int flag, BatchStream const& stream)
{
    return flag && stream ? stream.get() : nullptr;
}

void write_heading(std::ostream& out, char const* title, my_string const& sample, int rule)
{
    std::string const line(static_cast<std::size_t>(rule), '=');
    out << "\n" << line << "\n== " << title << " : (" << sample << ")\n" << line << "\n\n";
}

// A theta label, right-aligned in 20 characters.
struct Label {
    char const* text;
};

std::ostream& operator<<(std::ostream& os, Label const& l)
{
    return os << std::right << std::setw(20) << l.text;
}

// "\n", an estimate and its standard deviation on two labelled lines, and an
// end of line.
void write_estimate(std::ostream* out, char const* label, double value, char const* sdLabel, double sd)
{
    if (!out) return;
    *out << "\n" << Label{label} << Fixed{value, 12, 6} << "\n" << Label{sdLabel} << Fixed{sd, 12, 6} << "\n";
}

char const* method_name(int method)
{
    switch (method) {
    case datatypes::pairwise_difference_method: return "Pairwise difference";
    case datatypes::jukes_cantor_method: return "Jukes and Cantor";
    case datatypes::kimura_2p_method: return "Kimura 2P";
    case datatypes::proportion_method: return "Proportion of difference";
    case datatypes::tajima_nei_method: return "Tajima and Nei";
    case datatypes::tamura_method: return "Tamura";
    case datatypes::tamura_nei_method: return "Tamura and Nei";
    default: return "DIFF";
    }
}

char const* method_tag(int method)
{
    switch (method) {
    case datatypes::jukes_cantor_method: return "JC\t";
    case datatypes::kimura_2p_method: return "K2P\t";
    case datatypes::proportion_method: return "%Diff\t";
    case datatypes::tajima_nei_method: return "TajNei\t";
    case datatypes::tamura_method: return "Tam\t";
    case datatypes::tamura_nei_method: return "TamNei\t";
    default: return "#Diff\t";
    }
}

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
    usableLength_ = 0;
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

bool PopulDNA::phased_or_haplotypic() const
{
    return profile.GenotypicData == 0 || profile.GameticPhase != 0;
}

// ---------------------------------------------------------------- data check

int PopulDNA::check_data()
{
    long const n = haplotypeEntries.count();
    if (n == 0) return 1;
    int result = 1;
    double sum = 0.0;
    for (long i = 0; i < n; ++i) sum += haplotypeEntries[i]->count;
    if (sampleSize <= 0.0) {
        sampleSize = sum;
    } else if (sampleSize != sum) {
        sampleSize = sum;
        E.error(WARNING, "PopulDNA::check_data()", frequencies_do_not_add_up);
        result = 0;
    }
    if (numDistinctHaplotypes == 0) {
        numDistinctHaplotypes = static_cast<int>(n);
    } else if (numDistinctHaplotypes != n) {
        if (profile.GenotypicData != 0 && profile.GameticPhase != 0) {
            numDistinctHaplotypes = static_cast<int>(n);
        } else {
            E.error(WARNING, "PopulDNA::check_data()", haplotype_count_differs);
            result = 0;
        }
    }
    std::size_t const length = text_of(haplotypeEntries[0]->def).size();
    for (long i = 1; i < n; ++i)
        if (text_of(haplotypeEntries[i]->def).size() != length) {
            E.error(WARNING, "PopulDNA::check_data()", sequence_lengths_differ);
            return 0;
        }
    return result;
}

int PopulDNA::build_arbitrary_haplotype()
{
    if (haplotypeEntries.count() == 0) return 0;
    if (!arbitraryHaplotype.content.is_null()) return 1;
    try {
        std::vector<std::string_view> sequences;
        for (datatypes::SequenceCount const& e : entry_sequences()) sequences.push_back(e.sequence);
        std::string const reference = datatypes::build_reference_sequence(
            sequences, profile.MissingData, ProfileSettings::LocusSeparator);
        arbitraryHaplotype.id = "Arbitrary reference haplotype";
        arbitraryHaplotype.content = reference.c_str();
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
        scanSettings.missing = profile.MissingData;
        scanSettings.separator = ProfileSettings::LocusSeparator;
        scanSettings.weights = weights();
        scanSettings.allowed_missing = allowedMissingLevel;
        scanSettings.sample_size = sampleSize;
        std::vector<datatypes::SequenceCount> const sequences = entry_sequences();
        datatypes::PolymorphismScan scan = datatypes::scan_dna_polymorphism(
            std::string_view(reference.text(), static_cast<std::size_t>(n)), sequences, scanSettings);

        missingShare = std::make_unique<double[]>(static_cast<std::size_t>(n));
        usableLocus = std::make_unique<int[]>(static_cast<std::size_t>(n));
        std::copy(scan.missing_share.begin(), scan.missing_share.end(), missingShare.get());
        std::copy(scan.usable.begin(), scan.usable.end(), usableLocus.get());
        usableLength_ = n;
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
        usableLength_ = 0;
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
    std::span<int const> usable;
    if (usableLocus) {
        usable = std::span<int const>(usableLocus.get(), static_cast<std::size_t>(usableLength_));
    } else {
        std::size_t const sites = std::max(first.size(), second.size());
        if (fallbackMask_.size() < sites) fallbackMask_.assign(sites, 1);
        usable = std::span<int const>(fallbackMask_.data(), sites);
    }
    return datatypes::SequencePair{first, second, usable, profile.MissingData};
}

int PopulDNA::finish_pair(PairDistance const& r)
{
    auto take = [this, &r] {
        pairDistance = r.distance;
        pairDistanceVar = r.variance;
    };
    switch (r.status) {
    case DistanceStatus::ok: take(); return 1;
    case DistanceStatus::jukes_cantor_saturated:
        pairDistance = r.distance;
        E.error(WARNING, "PopulDNA::jk_dist()", jukes_cantor_too_divergent);
        return 0;
    case DistanceStatus::kimura_saturated:
        E.error(WARNING, "PopulDNA::kim2p_dist()", kimura_too_divergent);
        return 0;
    case DistanceStatus::tamura_unbalanced:
        E.error(ERROR, "PopulDNA::tamura_dist(s1, s2)", tamura_unbalanced);
        return 0;
    case DistanceStatus::tajima_nei_missing_base:
        E.error(ERROR, "PopulDNA::tajnei_dist(s1, s2)", tajima_nei_missing_base);
        return 0;
    case DistanceStatus::tajima_nei_saturated:
        take();
        E.error(WARNING, "PopulDNA::tajnei_dist(s1, s2)", tajima_nei_too_divergent);
        return 0;
    case DistanceStatus::tamura_nei_unbalanced:
        take();
        E.error(WARNING, "PopulDNA::tamnei_dist(s1,s2)", tamura_nei_unbalanced);
        return 0;
    case DistanceStatus::tamura_nei_out_of_range:
        take();
        E.error(WARNING, "PopulDNA::tamnei_dist(s1,s2)", tamura_nei_unbalanced);
        E.error(WARNING, "PopulDNA::tamnei_dist(s1,s2)", distance_matrix_not_computed);
        return 0;
    }
    return 0;
}

int PopulDNA::diff_dist(char const* s1, char const* s2)
{
    return finish_pair(datatypes::number_of_differences(
        datatypes::count_weighted_differences(make_pair(s1, s2), weights())));
}

int PopulDNA::p_dist(char const* s1, char const* s2)
{
    return finish_pair(datatypes::proportion_of_differences(
        datatypes::count_weighted_differences(make_pair(s1, s2), weights())));
}

int PopulDNA::jk_dist(char const* s1, char const* s2)
{
    datatypes::SubstitutionTally const t =
        datatypes::count_substitutions(make_pair(s1, s2), weights(), datatypes::GapRule::jukes_kimura);
    PairDistance const r = datatypes::jukes_cantor(t.transitions + t.transversions + t.undetermined, t.sites, gammaA);
    pairSites = r.sites;
    pairDifferences = r.differences;
    return finish_pair(r);
}

int PopulDNA::kim2p_dist(char const* s1, char const* s2)
{
    datatypes::SubstitutionTally const t =
        datatypes::count_substitutions(make_pair(s1, s2), weights(), datatypes::GapRule::jukes_kimura);
    PairDistance const r = datatypes::kimura_2p(t.transitions, t.transversions, t.sites, gammaA);
    pairSites = r.sites;
    pairTransitions = r.transitions;
    pairTransversions = r.transversions;
    return finish_pair(r);
}

int PopulDNA::tamura_dist(char const* s1, char const* s2)
{
    datatypes::SubstitutionTally const t =
        datatypes::count_substitutions(make_pair(s1, s2), weights(), datatypes::GapRule::tamura);
    PairDistance const r = datatypes::tamura(t.transitions, t.transversions, t.sites, gcContent);
    pairSites = r.sites;
    pairTransitions = r.transitions;
    pairTransversions = r.transversions;
    return finish_pair(r);
}

int PopulDNA::tajnei_dist(char const* s1, char const* s2)
{
    datatypes::BaseTally const t = datatypes::count_base_differences(make_pair(s1, s2), weights());
    pairFreq = {};
    if (t.sites > 0)
        for (std::size_t i = 0; i < 4; ++i)
            for (std::size_t j = i + 1; j < 4; ++j) pairFreq[i][j] = static_cast<double>(t.pairs[i][j]) / t.sites;
    pairSites = t.sites;
    pairDifferences = t.differences();
    datatypes::BaseFrequencies const f{nuclFreq[0], nuclFreq[1], nuclFreq[2], nuclFreq[3]};
    return finish_pair(datatypes::tajima_nei(t, f));
}

int PopulDNA::tamnei_dist(char const* s1, char const* s2)
{
    datatypes::BaseTally const t = datatypes::count_base_differences(make_pair(s1, s2), weights());
    pairSites = t.sites;
    pairDifferences = t.differences();
    datatypes::BaseFrequencies const f{nuclFreq[0], nuclFreq[1], nuclFreq[2], nuclFreq[3]};
    return finish_pair(datatypes::tamura_nei(t, f, gammaA));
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
    distMatrix.reset();
    distMatrix = std::make_unique<RectMat>(n, n);
    maxDifference = 0;
    log_text("\t\t\tBeginning distance computations ...\n");
    std::clock_t const start = std::clock();
    RectMat& m = *distMatrix;
    bool const skip = !haplotypeEntries[0]->def || haplotypeEntries[0]->def->content.is_null();
    for (int i = 0; !skip && i < n; ++i) {
        char const* const si = haplotypeEntries[i]->def ? haplotypeEntries[i]->def->content.text() : "";
        for (int j = 0; j < i; ++j) {
            char const* const sj = haplotypeEntries[j]->def ? haplotypeEntries[j]->def->content.text() : "";
            if (!(this->*distanceFn)(si, sj)) {
                E.error(ERROR, "PopulDNA::compute_distance_matrix(ofstream)", distance_matrix_not_computed);
                return 0;
            }
            double const d = factor * pairDistance;
            if (d > maxDifference) maxDifference = static_cast<int>(d);
            m(i, j) = d;
            m(j, i) = pairDistanceVar >= 0.0 ? factor * std::sqrt(pairDistanceVar) : 0.0;
        }
        settings::print_message();
        if (s && s->stop_flag) return 0;
        m(i, i) = 0.0;
    }
    log_done("\t\t\t", start);
    return 1;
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
    // Only the entries that the matrix covers take part.
    long const n = std::min<long>(haplotypeEntries.count(), std::min(distMatrix->row_count, distMatrix->col_count));
    std::vector<int> counts;
    counts.reserve(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) counts.push_back(haplotypeEntries[i]->count);
    RectMat const& m = *distMatrix;
    double total = datatypes::weighted_pair_sum(counts, [&m](int i, int j) { return m(i, j); });
    if (datatypes::dna_method_in_use(distanceMethod) != datatypes::pairwise_difference_method)
        total *= numUsableLoci;   // the cells hold distances per site
    datatypes::MolecularDiversity const r = datatypes::molecular_diversity(total, sampleSize, numUsableLoci);
    meanPairDiff = r.mean_pair_diff;
    meanPairDiffSD = r.mean_pair_diff_sd;
    nucleotideDiversity = r.nucleotide_diversity;
    nucleotideDiversitySD = r.nucleotide_diversity_sd;
    return 1;
}

// ------------------------------------------------ sequence of analyses

void PopulDNA::test_methods(settings& s)
{
    std::int64_t const tasks = s.TaskNumber;
    std::ostream* const result = s.result_file;
    recessiveEM = s.RecessiveAllelesEM;
    if ((tasks & within_population_tasks) != 0 && s.print_flag && result) {
        print_population_anchor(2, s, "group");
        std::string const rule(79, '=');
        *result << "\n" << rule << "\n== Sample : \t" << name << "\n" << rule << "\n\n";
    }
    bool dataChecked = false;
    bool polymorphismDone = false;
    if (tasks & molecular_diversity_task) molecular_diversity_block(s, dataChecked, polymorphismDone);
    if (tasks & haplotype_frequency_task) {
        print_haplotype_frequency_heading(s);
        if (!unphased_haplotype_frequencies(s)) return;
    }
    if (tasks & distance_matrix_task) {
        if (s.stop_flag) return;
        distance_matrix_block(s, dataChecked, polymorphismDone);
    }
}

void PopulDNA::molecular_diversity_block(settings& s, bool& dataChecked, bool& polymorphismDone)
{
    std::ostream* const result = s.result_file;
    if (s.RecessiveAllelesEM != 0) {
        if (result) *result << "Molecular diversity indices cannot be computed \n" << "for recessive data\n" << "\n";
        return;
    }
    log_text("\tComputing molecular diversity indices ...\n");
    progress("Computing molecular diversity indices");
    std::clock_t const start = std::clock();
    if (result) {
        write_heading(*result, "Molecular diversity indices", name, 32);
        References(*result, "Tajima1983", 0);
        References(*result, "Nei1987", 1);
        References(*result, "Tajima1993", 1);
        References(*result, "Ewens1972", 1);
        References(*result, "Watterson1975", 2);
    }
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
    if (compute_distance_matrix(nullptr, &s, 0)) {
        (void)compute_molecular_diversity(s);
        if (s.PrintHaplDistMat || s.PrintMinSpannNetworkPop)
            print_out_dist_mat(result, s);
        print_diversity(result, molDiv);
    } else if (molDiv) {
        *molDiv << "\n";
    }
    theta_estimators(s);
    log_done("\t", start);
}

void PopulDNA::print_site_counts(settings const& s, std::ostream* molDiv) const
{
    if (std::ostream* const result = s.result_file) {
        std::ostream& out = *result;
        out << "Sample size                                  : " << sampleSize << "\n"
            << "No. of haplotypes                            : " << numDistinctHaplotypes << "\n";
        if (s.InferHaplotypeDefinitionFromDistanceMatrix && profile.GenotypicData == 0)
            out << "No. of original haplotypes in sample         : " << numEntries;
        out << "\nDeletion weight                              : " << deletionWeight
            << "\nTransition weight                            : " << transitionWeight
            << "\nTransversion weight                          : " << transversionWeight
            << "\nAllowed level of missing data                : " << allowedMissingLevel * 100 << " %"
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
        molDiv->precision(3);
        *molDiv << deletionWeight << "\t" << transitionWeight << "\t" << transversionWeight << "\t"
                << allowedMissingLevel << "\t" << numTransitionSites << "\t" << numTransversionSites << "\t"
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
            *result << " (Gamma correction : a=" << gamma << ")\n";
    }
    if (molDiv) {
        *molDiv << method_tag(datatypes::dna_method_in_use(distanceMethod));
        if (gamma == 0.0)
            *molDiv << " inf\t";
        else
            *molDiv << gamma << "\t";
    }
}

void PopulDNA::print_diversity(std::ostream* result, std::ostream* molDiv) const
{
    if (result) {
        std::ostream& out = *result;
        if (phased_or_haplotypic())
            out << "\nMean number of pairwise differences          : " << Fixed{meanPairDiff, 12, 6} << " +/- "
                << Fixed{meanPairDiffSD, 12, 6} << "\n";
        out << "\nNucleotide diversity (average over loci)     : " << Fixed{nucleotideDiversity, 12, 6}
            << " +/- " << Fixed{nucleotideDiversitySD, 12, 6} << "\n\n"
            << "(Standard deviations are for both the sampling and the stochastic processes)" << "\n";
    }
    if (molDiv) *molDiv << Fixed{meanPairDiff, 0, 6} << "\t" << nucleotideDiversity << "\n";
}

void PopulDNA::theta_estimators(settings& s)
{
    std::ostream* const result = s.result_file;
    std::ostream* const theta = summary(_THETA_, ofs_theta);
    int const bits = s.ComputeTheta;
    int const n = static_cast<int>(sampleSize);
    // One estimate on the summary line: its value with precision 6 and its tag.
    auto summarise = [theta](double value, char const* tag) {
        if (!theta) return;
        theta->precision(6);
        *theta << value << tag;
    };
    if (theta) identify(*theta, name);
    if (static_cast<double>(numDistinctHaplotypes) == sampleSize) {
        if ((bits & theta_hom_bit) && result)
            *result << "\nUnable to compute Theta(Hom) when all gene copies are different" << "\n";
        if ((bits & theta_k_bit) && result)
            *result << "\nUnable to compute Theta(k) when all gene copies are different" << "\n";
    } else {
        if (bits & theta_hom_bit) {
            calc_theta_Hom();
            write_estimate(result, "Theta(Hom) : ", thetaHom, "S.D. Theta(Hom) : ", thetaHomSD);
            summarise(thetaHom, "\t(Hom)\t");
        }
        if ((bits & theta_k_bit) && phased_or_haplotypic()) {
            log_text("\t\tComputing BMat ...");
            log_text("\n");
            std::clock_t const start = std::clock();
            if (!get_B_num_mat()) {
                log_text("\t\t\tFile 500k100.bnb not found... skipping task !\n");
            } else {
                log_done("\t\t", start);
                theta_k(n, numDistinctHaplotypes, 0.05);
                if (result) *result << "\n" << Label{"Theta(k) : "} << Fixed{thetaK, 12, 6};
                if (numDistinctHaplotypes > 999 || sampleSize >= 5000) {
                    log_text("\t\t\tToo many aleles or gene copies in sample to compute Theta(k)\n");
                } else {
                    if (result)
                        *result << "\n95 % confidence interval limits for theta(k) : [ " << thetaKLow << ", "
                                << thetaKHigh << " ]\n";
                    summarise(thetaK, "\t(k)\t");
                }
            }
        }
    }
    if (bits & theta_s_bit) {
        theta_S(n, numSubstitutionSites);
        write_estimate(result, "Theta(S) : ", thetaS, "S.D. Theta(S) : ", thetaSSD);
        summarise(thetaS, "\t(S)\t");
    }
    if (bits & theta_pi_bit) {
        theta_pi(meanPairDiff);
        write_estimate(result, "Theta(Pi) : ", thetaPi, "S.D. Theta(Pi) : ", thetaPiSD);
        summarise(thetaPi, "\t(Pi)\t");
    }
    if (theta) *theta << "\n";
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
