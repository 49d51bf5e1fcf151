// Genetic distances between two DNA sequences.
//
// A DNA sample turns every pair of its sequences into a distance with a
// sampling variance, by one of seven methods: the (weighted) number of
// differences, the proportion of differences, and the corrections of
// Jukes and Cantor, Kimura (two parameters), Tamura, Tajima and Nei, and
// Tamura and Nei; Jukes-Cantor, Kimura 2P and Tamura-Nei also have a form
// with gamma-distributed rates among sites (shape a; a = 0 means none).
// Transitions, transversions and indels carry weights: a kind of
// difference whose weight is 0 is not counted.
//
// Each method is two steps, both pure functions: a walk over the sites of
// the pair that tallies what the method counts (count_*), and the closed
// form that turns the tally into a distance (the functions named after the
// methods). dna_pair_distance chains the two for a method code. A method
// that cannot give a distance (too divergent sequences, an unusable base
// composition) says why in the status of its result; the caller reports it.
//
// The site walk compares site k of the two sequences only where the usable
// mask holds a non-zero entry k; sites beyond the mask are not compared. A
// sequence shorter than the other reads as missing data beyond its end, so
// a pair of unequal lengths is compared over the longer one without reading
// past either text.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace datatypes {

class SequenceBits;

// Codes of the distance methods (the settings' DistanceMethod).
enum DnaDistanceMethod : int {
    pairwise_difference_method = 0,
    jukes_cantor_method = 1,
    kimura_2p_method = 2,
    proportion_method = 3,
    tajima_nei_method = 4,
    tamura_method = 5,
    tamura_nei_method = 6
};

// The method that a code selects: any code outside 0 to 6 counts the
// differences.
int dna_method_in_use(int code);

// True for the methods whose gamma correction exists (Jukes-Cantor,
// Kimura 2P, Tamura-Nei); the others compute the same distance whatever
// the shape a.
bool has_gamma_correction(int code);

// Weights of the three kinds of difference.
struct DnaWeights {
    double deletion = 1.0;
    double transition = 1.0;
    double transversion = 1.0;
};

// Relative frequencies of the four bases, in the order C, T, A, G.
struct BaseFrequencies {
    double c = 0.0;
    double t = 0.0;
    double a = 0.0;
    double g = 0.0;
    double gc() const { return c + g; }
};

// A sequence of a sample with its number of copies.
struct SequenceCount {
    std::string_view sequence;
    int count = 0;
};

// The composition of a sample: every A, C, G and T of every sequence counts
// once per copy, over all sites; other characters count for nothing. The
// frequencies sum to 1 over the four bases, or are all 0 when the sample
// holds no base.
BaseFrequencies nucleotide_composition(std::span<SequenceCount const> sequences);

// The two sequences of a pair and what decides which of their sites count.
struct SequencePair {
    std::string_view first;
    std::string_view second;
    std::span<int const> usable;   // site k counts only where usable[k] != 0
    char missing = '?';            // the missing-data character
};

// Why a method gave no distance.
enum class DistanceStatus {
    ok,
    jukes_cantor_saturated,     // p >= 0.75
    kimura_saturated,           // 1 - 2P - Q <= 0 or 1 - 2Q <= 0
    tamura_unbalanced,          // 2g(1 - g) <= 0: no G or C, or nothing else
    tamura_saturated,           // 1 - P/(2g(1 - g)) - Q <= 0 or 1 - 2Q <= 0
    tajima_nei_missing_base,    // a base frequency <= 0, or h = 0
    tajima_nei_saturated,       // p / b >= 1
    tamura_nei_unbalanced,      // a base frequency = 0
    tamura_nei_saturated,       // a log argument <= 0 (also in the gamma form)
    tamura_nei_out_of_range     // gamma distance not a finite single-precision value
};

// A distance with its sampling variance and the counts it rests on: the
// number of sites compared and, where the method counts them, its
// differences, transitions and transversions (kept by a refusal too, to
// say why). A distance of 0 is +0, never -0.
struct PairDistance {
    DistanceStatus status = DistanceStatus::ok;
    double distance = 0.0;
    double variance = 0.0;
    int sites = 0;
    int differences = 0;
    int transitions = 0;
    int transversions = 0;
    bool ok() const { return status == DistanceStatus::ok; }
};

// Tally of the number and the proportion of differences: each site adds its
// weight to the sites, and a counted difference adds it to its kind. An
// undetermined substitution takes the smaller of the transition and
// transversion weights when transitions are counted. The sites of each kind
// are counted first and their weights summed once, so the order of the
// sites does not change the sums.
struct WeightedTally {
    double sites = 0.0;
    double transitions = 0.0;
    double transversions = 0.0;
    double indels = 0.0;
};
WeightedTally count_weighted_differences(SequencePair const& pair, DnaWeights const& w);
// The same for sequences i and j of an encoded sample.
WeightedTally count_weighted_differences(SequenceBits const& bits, std::size_t i, std::size_t j,
                                         DnaWeights const& w);

// Which sites holding a gap the integer tallies compare. Neither compares a
// site where both sequences hold a gap or both missing data; both compare a
// site where one holds missing data (or N) and the other a base, as a site
// without difference.
enum class GapRule {
    jukes_kimura,   // a gap against a base is a site without difference, but
                    // no site holding '-' counts when '-' marks missing data
    tamura          // no site where either sequence holds '-'
};

// Tally of Jukes-Cantor, Kimura 2P and Tamura: integer sites and counted
// transitions and transversions. A substitution whose kind the codes leave
// open (C against K, G or T) is counted as a transition, when transitions
// are counted: no site that certainly differs reads as identical.
struct SubstitutionTally {
    int sites = 0;
    int transitions = 0;
    int transversions = 0;
};
SubstitutionTally count_substitutions(SequencePair const& pair, DnaWeights const& w, GapRule rule);
SubstitutionTally count_substitutions(SequenceBits const& bits, std::size_t i, std::size_t j, DnaWeights const& w,
                                      GapRule rule);

// Tally of Tajima-Nei and Tamura-Nei over the four bases only: sites of two
// identical characters (other than gaps and missing data) or of two
// different bases; counted purine (A-G) and pyrimidine (C-T) transitions and
// transversions; and, whatever the weights, the number of sites showing
// each unordered pair of different bases (pairs[i][j], i < j, bases in the
// order C, T, A, G).
struct BaseTally {
    int sites = 0;
    int purine_transitions = 0;
    int pyrimidine_transitions = 0;
    int transversions = 0;
    std::array<std::array<int, 4>, 4> pairs{};
    int differences() const { return purine_transitions + pyrimidine_transitions + transversions; }
};
BaseTally count_base_differences(SequencePair const& pair, DnaWeights const& w);
// With with_pairs false, the transversions of pairs of clean bases are left
// out of pairs (Tamura-Nei does not read them).
BaseTally count_base_differences(SequenceBits const& bits, std::size_t i, std::size_t j, DnaWeights const& w,
                                 bool with_pairs = true);

// Number of differences D = ST + SV + SI with variance L (D/L)(1 - D/L);
// variance 0 when L <= 0.
PairDistance number_of_differences(WeightedTally const& t);
// Proportion d = D / L with variance d (1 - d) / L; both 0 when L <= 0.
PairDistance proportion_of_differences(WeightedTally const& t);
// Jukes-Cantor from n differences over L sites; 0 and 0 when L = 0;
// refused when p = n / L >= 0.75 (distance -p).
PairDistance jukes_cantor(int differences, int sites, double gamma);
// Kimura 2P from the transition and transversion counts; 0 and 0 when
// L = 0; refused when 1 - 2P - Q <= 0 or 1 - 2Q <= 0.
PairDistance kimura_2p(int transitions, int transversions, int sites, double gamma);
// Tamura (no gamma form) with the GC content gc; 0 and 0 when L = 0.
PairDistance tamura(int transitions, int transversions, int sites, double gc);
// Tajima-Nei from a base tally; 0 and 0 without counted difference.
PairDistance tajima_nei(BaseTally const& t, BaseFrequencies const& f);
// Tamura-Nei from a base tally; 0 and 0 without counted difference or
// without site; a refused pair gives distance and variance 0.
PairDistance tamura_nei(BaseTally const& t, BaseFrequencies const& f, double gamma);

// Everything a method needs besides the pair.
struct DistanceSettings {
    int method = pairwise_difference_method;
    DnaWeights weights;
    double gamma = 0.0;            // used by the methods with a gamma correction
    BaseFrequencies frequencies;   // used by Tajima-Nei, Tamura and Tamura-Nei
};

// The distance of the pair by the method of settings.
PairDistance dna_pair_distance(SequencePair const& pair, DistanceSettings const& settings);

}  // namespace datatypes
