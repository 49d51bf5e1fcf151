// PopulDNA: the analysis object of one sample of DNA sequences.
//
// The sample collection holds one object of this class for every sample of
// a project whose data type is DNA; the genetic-structure pass builds a
// default one to obtain the distance matrix between the project's
// haplotypes. On top of the statistics layer it keeps what the DNA analyses
// fill: the weights of transitions, transversions and indels, the counts of
// the polymorphism scan, the nucleotide composition, the results of the last
// pair of sequences compared, the selected distance method with its gamma
// shape, the per-site flags and the nucleotide diversity.
//
// The arithmetic lives in free functions of namespace datatypes
// (nucleotide_comparison.h, dna_distances.h, dna_polymorphism.h,
// molecular_diversity.h); the members here gather the sample's sequences,
// call them, keep the results, report what cannot be computed and print the
// sections of the per-sample sequence of analyses (test_methods). The
// sequence writes the sample heading and runs the standard diversity block
// (task 1), the molecular diversity block (task 2, with the theta
// estimators), the mismatch distribution (4), the haplotype list with its
// frequencies (task 8, for haplotypic or phase-known data), the linkage and
// Hardy-Weinberg tests (16, 32), the distance block (2048), the neutrality
// tests (64, 128, 256, 16384, in dna_neutrality_blocks.cpp) and the allele
// vectors of the permutations (task 4096 alone).
//
// The members are defined by concept: the sample, its scan and diversity
// values in popul_dna.cpp; the pair distances and the matrix kernel in
// dna_distance_matrix.cpp; the reports of refused pairs in
// dna_refusal_reports.cpp; the sequence of analyses in
// dna_analysis_sequence.cpp and its molecular diversity block in
// dna_molecular_diversity_block.cpp.
//
// The sample's count of distinct haplotypes is Population::numDistinctHaplotypes
// (set by the data check and by every distance matrix); its count of
// haplotypes before identical ones were merged is Population::numEntries.
#pragma once

#include <array>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "datatypes/dna_distances.h"
#include "datatypes/site_census.h"
#include "foundation/my_string.h"
#include "foundation/value_array.h"
#include "popstats/pop_genetics.h"

class settings;
namespace datatypes {
class RefusedPairs;
}

class PopulDNA : public PopGenetics {
public:
    // A distance operation between two sequence texts: 1 when it gives a
    // distance (left in pairDistance and pairDistanceVar), 0 when it refuses
    // the pair (reported).
    using DistanceFn = int (PopulDNA::*)(char const* s1, char const* s2);

    // An empty DNA sample.
    PopulDNA();
    // The DNA sample of a read sample: an empty one into which the sample's
    // data, name, number and profile are copied.
    explicit PopulDNA(Population const& p);
    ~PopulDNA() override = default;

    // The per-sample sequence of analyses that TaskNumber selects.
    void test_methods(settings& s) override;
    // Checks the sample size, the number of haplotypes and the lengths of
    // the sequences; warns and corrects what it can. 1 when all agree.
    int check_data() override;
    // The matrix of distances between the haplotype entries by the method,
    // weights and gamma shape set in the object: distances below the
    // diagonal, their standard deviations above it, per site or, with
    // perSequence and a correcting method, per sequence (times the number of
    // usable sites). 1 when complete; 0 when the sample has no haplotype, a
    // pair is refused or the stop flag of s is set. No stream is written.
    int compute_distance_matrix(std::ofstream* out, settings* s, int perSequence) override;
    // The polymorphism scan (phenotype scan for unphased genotypic data).
    // 1 after a scan, 0 when the reference haplotype cannot be built.
    int evaluate_polymorphism(settings const& s) override;
    // Builds the reference haplotype of the scans once. 1 when it exists,
    // 0 without haplotype entries.
    virtual int build_arbitrary_haplotype();

    // Sets every DNA member to its initial value (after
    // PopGenetics::initialize) and lists the ambiguity codes.
    void initialize_DNA();

    // True when s is one of the one-character texts of the ambiguity codes
    // N, R, Y, M, K, S, W, H, B, V, D.
    static bool isAmbiguous(my_string const& s);
    // The difference code (0 to 4) of two nucleotide characters.
    int compare_nucleotides(char const& a, char const& b) const;

    // The seven distance operations (methods 0 to 6 in this order: number of
    // differences, Jukes-Cantor, Kimura 2P, proportion of differences,
    // Tajima-Nei, Tamura, Tamura-Nei).
    int diff_dist(char const* s1, char const* s2);
    int jk_dist(char const* s1, char const* s2);
    int kim2p_dist(char const* s1, char const* s2);
    int p_dist(char const* s1, char const* s2);
    int tajnei_dist(char const* s1, char const* s2);
    int tamura_dist(char const* s1, char const* s2);
    int tamnei_dist(char const* s1, char const* s2);

    // The nucleotide composition of the sample, computed once. 1 when
    // nuclFreq and gcContent hold it; 0 without haplotype entries.
    int comp_nucl_freq();
    // Scans every site of the sequences against the reference haplotype.
    // 1 after a scan; 0 when the reference is empty.
    int compare_DNA_sequences();
    // Mean number of pairwise differences and nucleotide diversity from the
    // distance matrix (computed when absent). 1 when set, 0 on failure.
    int compute_molecular_diversity(settings& s);
    // The same four values for the neutrality tests, which need no matrix
    // afterwards: from the site frequencies when they give the numbers the
    // matrix gives (plain differences with whole-number weights, no gamma,
    // every compared site one of the four bases; the matrix is then
    // released), else through compute_distance_matrix and
    // compute_molecular_diversity. 1 when set, 0 on failure.
    int compute_difference_diversity(settings& s);

    double nucleotideDiversity = 0.0;
    double nucleotideDiversitySD = 0.0;
    double deletionWeight = 1.0;
    double transitionWeight = 1.0;
    double transversionWeight = 1.0;
    int numTransitions = 0;
    int numTransversions = 0;
    int numSubstitutions = 0;
    int numIndels = 0;
    int numTransitionSites = 0;
    int numTransversionSites = 0;
    int numSubstitutionSites = 0;   // the S of the neutrality tests
    int numIndelSites = 0;
    int numNucleotideSites = 0;
    MY_TArrayAsVector<char> ambiguityCodes{10, 10};
    std::array<std::array<double, 4>, 4> pairFreq{};   // base-pair proportions of the last Tajima-Nei pair
    std::array<double, 4> nuclFreq{};                 // C, T, A, G
    int pairTransitions = 0;
    int pairTransversions = 0;
    int pairSites = 0;
    int pairDifferences = 0;
    double pairDistance = 0.0;
    double pairDistanceVar = 0.0;
    double gcContent = 0.0;
    double gammaA = 0.0;   // gamma shape of the next distances; 0 means none
    DistanceFn distanceFn = nullptr;
    int distanceMethod = 0;
    std::vector<int> siteTransition;     // per site; empty before the first scan
    std::vector<int> siteTransversion;
    std::vector<int> siteIndel;
    std::vector<int> siteOtherSubst;

private:
    datatypes::DnaWeights weights() const;
    void take_weights(settings const& s);
    // The pair of texts with the usable-site mask of the last scan (every
    // site usable when no scan has run).
    datatypes::SequencePair make_pair(char const* s1, char const* s2);
    // The usable-site mask of the last scan, or every site of a pair of
    // texts at most longest sites long when no scan has run.
    std::span<int const> usable_sites(std::size_t longest);
    // The distance of a pair by method from its tallies (Pair gives them),
    // with the pair members of the method set; nothing is reported.
    template <class Pair>
    datatypes::PairDistance pair_result(int method, Pair const& p);
    // The distance of two texts by method, reported when refused.
    int text_pair_distance(int method, char const* s1, char const* s2);
    // The cells of the distance matrix of compute_distance_matrix.
    int fill_distance_matrix(int method, double factor, settings* s);
    // Sets 0.0 in the cells of the pairs from row first on.
    void clear_cells_from(int first);
    // The site-frequency route of compute_difference_diversity; false when
    // it does not apply.
    bool site_frequency_diversity();
    // Stores a pair's result in the pair members and reports a refusal,
    // naming the pair (`pair` describes it) and the cause; returns 1 for a
    // distance, 0 for a refusal.
    int finish_pair(datatypes::PairDistance const& r, std::string_view pair);
    // The two halves of finish_pair: the values a result leaves in the pair
    // members, and the log lines of a refusal.
    void keep_pair_values(datatypes::PairDistance const& r);
    void name_refusal(datatypes::PairDistance const& r, std::string_view pair);
    // The reports of the pairs a matrix refused (at least one): names the
    // first ones, whose results `result` gives again, and counts the others,
    // once in the run for the same report; sets the document's note and
    // reports that the matrix is not computed.
    void report_refusals(datatypes::RefusedPairs const& refused,
                         std::function<datatypes::PairDistance(int, int)> const& result);
    // The log line that names a refused pair and says why.
    std::string refusal_line(datatypes::PairDistance const& r, std::string_view pair) const;
    // "sequences "h2" and "h1" of sample "S"": haplotype entries i and j.
    std::string pair_name(int i, int j) const;
    // The sequences of the haplotype entries with their counts.
    std::vector<datatypes::SequenceCount> entry_sequences() const;
    // The census of the first `sites` sites of the entries' sequences, read
    // once for the reference haplotype, the scan and the site-frequency
    // differences; taken anew at each scan and when asked for another
    // number of sites.
    datatypes::SiteCensus const& site_census(std::size_t sites);
    // Blocks of the per-sample sequence; those returning bool give false
    // when the stop flag ends the sequence.
    bool standard_diversity_block(settings& s, bool& dataChecked);
    bool haplotype_frequency_block(settings& s);
    void molecular_diversity_block(settings& s, bool& dataChecked, bool& polymorphismDone);
    void print_site_counts(settings const& s, std::ostream* molDiv) const;
    void print_composition(std::ostream* result);
    void print_distance_method(std::ostream* result, std::ostream* molDiv) const;
    void print_diversity(std::ostream* result, std::ostream* molDiv) const;
    // The theta estimators that ComputeTheta asks for; theta(pi) has no
    // value without the distance matrix.
    void theta_estimators(settings& s, bool matrix);
    void distance_matrix_block(settings& s, bool& dataChecked, bool& polymorphismDone);
    bool phased_or_haplotypic() const;

    // The mismatch distribution and the neutrality tests
    // (dna_neutrality_blocks.cpp). A block returns false when the sequence
    // must end (stop flag).
    bool mismatch_block(settings& s, bool dataChecked, bool& polymorphismDone);
    // Blocks 64, 128, 256 and 16384 in their order (neutrality_blocks.h,
    // through the sample's Neutrality view); false when the sequence must
    // end.
    bool neutrality_blocks(settings& s, bool& dataChecked, bool& polymorphismDone);
    class Neutrality;
    void set_distance(int method, double gamma, double deletion, double transition, double transversion);

    std::vector<int> fallbackMask_;     // every site usable, before any scan
    // The result document's sentence on the pairs the last distance matrix
    // refused ("" when it refused none).
    std::string refusalNote_;
    // The refusal reports this sample has written in the run, each whole
    // (the named pairs and the count of the others).
    std::unordered_set<std::string> refusalsNamed_;
    std::optional<datatypes::SiteCensus> census_;   // of the last scan (site_census)
};
