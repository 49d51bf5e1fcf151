// PopGenetics: the statistics layer of a population sample.
//
// It derives from Population, the sample as read from the project, and is
// the base of the four data-type classes (DNA, RFLP, microsatellite,
// standard) that the sample collection holds, one object per sample. The
// per-sample analysis sequence of the data type fills the members below;
// the object keeps them for the rest of the project, where the across-sample
// summaries read them. A member whose analysis did not run keeps its
// not-computed value (-1 for probabilities, P values and thetas, 0 for
// counts, statistics and their standard deviations).
//
// The class also holds the process-wide tables of the statistics: the
// Stirling-number table of the Ewens sampling formula (BMat) and the row of
// logarithms of Stirling numbers of Fu's test (logStirling), the allele
// counts of all samples (globalAllelicDB) and the per-site substitution
// marks of the last DNA or RFLP scan (globalSubstPolymSites).
//
// The arithmetic of the estimators lives in free functions over plain
// counts (namespace popstats: gene_diversity.h, theta.h, ewens.h,
// locus_scan.h); the members here gather the counts from the sample, call
// them and store the results.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/bnum_mat.h"
#include "foundation/pointer_array.h"
#include "foundation/rect_mat.h"
#include "foundation/running_moments.h"
#include "foundation/value_array.h"
#include "model/allele_db.h"
#include "model/haplo_def.h"
#include "popstats/ahapl_freq.h"
#include "popstats/ewens.h"
#include "popstats/gene_copies.h"
#include "popstats/exact_tests.h"
#include "project/population.h"
#include "simulation/genealogy.h"

class settings;
class TriMat;
class TGenotSample;

class PopGenetics : public Population {
public:
    using ClassList = MY_TISArrayAsVector<AHaplFreq>;

    // An empty sample with every result at its not-computed value.
    PopGenetics();
    // The statistics object of a read sample: a copy of its data, name,
    // number, profile and group mark, with every result not computed.
    explicit PopGenetics(Population const& sample);
    PopGenetics(PopGenetics const&) = delete;
    PopGenetics& operator=(PopGenetics const&) = delete;
    ~PopGenetics() override;

    // Base operations of the data-type classes: the base versions run no
    // analysis, and the three below return 0 (no check, matrix or scan).
    void test_methods(settings& s) override;
    // Shrinks the shared Stirling table to 5 rows by 5 columns; the next
    // get_B_num_mat builds the full table again.
    void clean_bnum() override;
    virtual int check_data();
    virtual int compute_distance_matrix(std::ofstream* out, settings* s, int perSequence);
    virtual int evaluate_polymorphism(settings const& s);

    // Empties the sample (Population::initialize) and gives every result
    // its not-computed value; the owned arrays and matrix are released.
    void initialize();
    // Number of loci of the first haplotype entry's definition, stored in
    // numLoci; 0 without haplotype entries (phenotype-only samples).
    int& num_loci();

    // Haplotype frequencies of an unphased genotypic sample
    // (phase/haplotype_frequencies.cpp). The unphased part of the
    // haplotype-frequency block: the Gibbs sampler and the EM as s selects;
    // false when the stop flag ended it.
    bool unphased_haplotype_frequencies(settings& s);
    // The EM estimation: conventional or zipper, bootstrap standard
    // deviations, tables, all pairs of loci and all single loci, as s
    // selects. 1 when done (also when nothing is selected), -1000 when
    // stopped at one of its checkpoints.
    int comp_gam_phase_EM(settings& s);
    // The Gibbs sampler of gametic phase on the sample's phenotypes
    // (phase/gibbs_run.cpp): its result section and phase files. 1 when
    // the run completed, 0 when the stop flag ended it.
    int comp_gam_phase_Gibbs(settings& s);

    // Gene diversity and theta estimators. n is sampleSize (gene copies), k
    // numDistinctHaplotypes (once entries are merged or dropped), the class values the entries'
    // counts; a class list (decreasing AHaplFreq values) stands for the
    // entries in the forms that take one and leaves its F in ewObsF.
    // Not-computable cases are values: 0 for a sample too small, FLT_MAX
    // for an unbounded theta(Hom) or theta(k), limits 0 and 100000000 when
    // the Stirling table cannot cover the sample.
    void calc_sample_homozygosity();
    void calc_sample_sd_heterozygosity();
    // Whether geneDiversity is a value: a single gene copy (which the
    // estimator counts as all copies distinct, H = 1) has none.
    bool gene_diversity_computed() const { return sampleSize > 1.0; }
    // Whether the statistics of pairs of gene copies are values: the mean
    // number of pairwise differences and its s.d., the nucleotide
    // diversity, theta(S), theta(pi) and the mismatch mean and variance. A
    // single gene copy has no pair (they are then left "N.A." / NA).
    bool pairwise_defined() const { return sampleSize >= 2.0; }
    double calc_sample_homozygosity(ClassList const& classes);
    double calc_F();
    double calc_F(ClassList const& classes);
    void calc_theta_Hom();
    double calc_theta_Hom(ClassList const& classes);
    void theta_S(int const& n, int const& S);
    void theta_pi(double const& pi);
    double k_est(double const& theta, int const& n);
    void theta_k(int const& n, int const& k, double const& alpha);
    double proba_exactly_k(int const& k, int const& n, double const& theta) const;
    double proba_less_than_k(int const& k, int const& n, double const& theta) const;
    // 1 when the Stirling table is available (built at 200 x 80 when it is
    // not), 0 otherwise.
    static int get_B_num_mat();
    // Makes the Stirling table hold row n and column k, rebuilding it at
    // (n + 10) x (k + 10) when it is smaller; 0 (and no table) when the
    // rebuild is refused or fails.
    static int ensure_B_num_mat(int const& n, int const& k);

    // Neutrality tests (neutrality_tests.cpp). tajimaD sets tajimaDValue
    // (and tajimaPValue = -1 when D is undefined); fast_tajimaD is its form
    // for simulated samples. Fu_Fs gives Fs for theta(pi) and k alleles of
    // the sample's n gene copies (1 computed; 0 not: FLT_MAX for theta(pi)
    // <= 0 or a single allele, or Fs unchanged for n >= 5000 or k > 999);
    // report lets it log warnings.
    double& tajimaD(int n, double pi, double S);
    double& fast_tajimaD(int n, double pi, double S);
    int Fu_Fs(double theta, int k, double& Fs, bool report);
    // Groups the haplotype entries at distance 0 in matrix into classes,
    // appended to classes: 1 done, 0 matrix too small or counts not adding
    // up to the sample size.
    [[nodiscard]] int check_hapl_freqs(RectMat const& matrix, ClassList& classes);
    // Chakraborty's test on the sample's haplotypes, or on a class list.
    void Chakraborty_neutr_test(std::ostream& out);
    void Chakraborty_neutr_test(std::ostream& out, ClassList& classes);
    // Ewens-Watterson homozygosity test and Slatkin's exact test on a class
    // list, with the observed and expected frequency tables.
    void EW_neutrality_tests(settings& s, std::ostream& out, ClassList& classes);
    // One random sample of the Ewens distribution with as many classes as
    // rankSizes has ranks: folds its ranked class sizes, largest first, into
    // rankSizes, counts it for both tests and returns its F. It counts for the
    // Ewens-Watterson test when its F is at most the observed one, compared
    // as integers: its sum of squared class sizes against obsSquares, the
    // observed one (F is that sum over n^2).
    double compute_rand_frequencies_and_F(std::vector<RunningMoments>& rankSizes, std::int64_t obsSquares,
                                          double& countF, std::vector<int>& sizeCounts, double& countT);
    // The size of a class drawn among k classes of n gene copies.
    int get_first_rand_freq(AHaplFreq& out, int k, int n);
    void print_exp_freq(std::ostream& out, ClassList const& accumulators) const;

    // Mismatch distribution (mismatch_distribution.cpp): observed and
    // expected counts, moments, raggedness and goodness of fit, from
    // distMatrix and maxDifference. 1 done or skipped, 0 failed (a sample
    // whose haplotypes span more differences than a distribution may is
    // refused, named in the log, before any table is allocated).
    [[nodiscard]] int compute_mm_distr(std::fstream& out, settings& s);

    // Coalescent simulation of samples of this sample's size in tree
    // (simulated_samples.cpp); theta is per unit of the tree's time.
    // The three simulations keep the tips at the sites hit alone, in
    // simulatedTips; sprinkle_mutations gives the tips of the tree whole
    // sequences, counting the hits in TNode::hits.
    int simulate_sample(double const& theta, int const& sites, Mut_Type const& model, double const& a,
                        double const& rate, double const& share, double const& ts);
    int simulate_sample_exp(double const& theta, int const& sites, Mut_Type const& model, double const& a,
                            double const& rate, double const& share, double const& ts, double const& T,
                            double const& ratio, int const& generations);
    // The same after a range expansion at time T with migration parameter M
    // in place of the sudden change of size.
    int simulate_range_exp(double const& theta, int const& sites, Mut_Type const& model, double const& a,
                           double const& rate, double const& share, double const& ts, double const& T,
                           double const& M, int const& generations);
    std::int64_t& sprinkle_mutations(double const& theta, int const& sites, Mut_Type const& model,
                                     double const& a, double const& rate, double const& share, double const& ts);
    // Fills this fresh sample with the haplotypes of the simulated tips, as
    // sequences of the sites hit (the sites no mutation hit, the same at
    // every tip, add nothing to S, pi, k or the haplotypes; a sample that no
    // mutation hit keeps one such site), their definitions added to list: 1
    // done (nothing read without sites), 0 when a sequence cannot be had.
    [[nodiscard]] int read_simulated_sample(HitSites const& tips, Haplo_DB& list, Mut_Type const& model);

    // Locus scans, haplotype distances and their printing.
    // Scans of the loci (missing shares, usable and polymorphic loci) of a
    // sample held as haplotype entries or as phenotypes: 1 done, 0 failed.
    int compare_haplotypes();
    int compare_phenotypes();
    // Replaces distMatrix by the 0/1 matrix of conventional F-statistics
    // and writes it to out when out is in a good state: 1 built, 0 failed
    // or stopped.
    int compute_dist_mat_for_conventional_FST(std::ofstream& out, settings* s);
    // Writes the distance matrix, the haplotype list and the minimum
    // spanning network of the sample into result as s selects; with a null
    // result it only sets numDistinctHaplotypes to the number of haplotype
    // entries. numEntries, the count before merging, is left alone.
    void print_out_dist_mat(std::ostream* result, settings& s);

    // Allele frequencies and per-locus tables (allele_frequencies.cpp,
    // per_locus_tables.cpp). Frequency data have no allele tables.
    // Writes the sample's distinct haplotypes with their frequencies and,
    // with ComputeAllAllelesEM, its allele frequencies locus by locus, into
    // the result document and into the sample's line of the allele-frequency
    // summary file, which the caller begins and ends.
    void calc_hapl_dat_hapl_freq(settings& s);
    // Counts every allele of the haplotype entries (of the phenotypes) into
    // globalAllelicDB, missing data included, stores each allele's frequency
    // in the sample and fills locusGeneCopies and locusNumAlleles.
    void computeAlleFreqHapl(settings& s);
    void computeAlleFreqDipl(TPhenDB& phen, settings& s);
    // Fills locusMeanSize with the mean allele size of every locus (allele
    // names read as numbers, rounded), over the haplotype entries or, for a
    // sample holding individuals, both gene copies of its phenotypes;
    // missing alleles are skipped and a locus without any size gets 0. A
    // locus holding a size larger than the analyses take has no mean (NaN),
    // and the size is named in the log.
    void computeMeanAlleleSizes();
    // The per-locus table of gene copies, alleles and heterozygosity of a
    // sample held as phenotypes (Dipl) or as haplotype entries (Hapl): fills
    // the per-locus vectors and locusSummary and enters the counted alleles
    // into globalAllelicDB. Either size flag adds the microsatellite size
    // columns and the rule lines; print writes the table into out.
    void OutputAllelelNumberAndHetPerLocusDipl(TPhenDB& phen, std::ostream& out, settings& s, bool sizeStats,
                                               bool sizeBrackets, bool print);
    void OutputAllelelNumberAndHetPerLocusHapl(std::ostream& out, settings& s, bool sizeStats, bool sizeBrackets,
                                               bool print);
    // Hardy-Weinberg exact test (hardy_weinberg.cpp). A table descriptor
    // is {k, locus}: the builder writes the number of distinct alleles k
    // (0 below two), locus -1 asks for the test on whole haplotypes. The
    // tests leave P in s.PValueHW and its s.d. in s.PrecisionOnPValueHW;
    // make_all_hw writes the configured precision back after each test.
    void make_all_hw(std::ostream& out, TPhenDB const& phenotypes, std::int64_t const& steps, settings& s);
    double make_hw_test2(std::int64_t const& steps, settings& s, std::int64_t& steps_done, int* descriptor);
    double make_hw_test3(std::int64_t const& steps, settings& s, std::int64_t& steps_done, int* descriptor);
    int make_hw_table(int* descriptor);
    void clear_table(int* descriptor);
    void compute_locus_heterozygosity(int const& locus, double& observed, double& expected, int& genotypes);

    // Exact test of linkage disequilibrium on haplotypes (linkage_exact.cpp)
    // and its histograms of linked loci (linked_loci.cpp). A pair
    // descriptor is {2, a, b}; the table builder overwrites the first two
    // elements with the numbers of alleles, the chains put them back. The
    // chains leave P in s.PValueLD and its s.d. in s.PrecisionOnPValueLD.
    void calc_all_gam_des(std::ostream& out, std::int64_t steps, settings& s);
    int make_all_table(int* descriptor);
    double calc_gam_des_prob2(int* descriptor, std::int64_t& steps, settings& s, std::int64_t& steps_done);
    double calc_gam_des_prob3(int* descriptor, std::int64_t& steps, settings& s, std::int64_t& steps_done);
    int calc_d_sd_values(int* descriptor, settings& s, double& sumD, double& sumR, int first, int last);
    void init_all_min_allele(int const& n, int const* loci, int* minor);
    void print_ld_histo(int n, int const* loci, TriMat& pvalues, settings& s, std::ostream& out);

    // Likelihood-ratio tests of linkage disequilibrium on unphased
    // genotypes (linkage_genotypic.cpp).
    void calc_all_link_dis(std::ostream& out, TPhenDB const& phenotypes, settings& s, int const& initialConditions,
                           std::int64_t const& permutations, int const& maxIterations, double const& epsilon);
    double calc_link_dis_prob(int* descriptor, TPhenDB const& phenotypes, settings& s,
                              std::int64_t& permutationsDone, double& chiSquare, double& lnLikelihoodLD,
                              double& lnLikelihoodLE, int const& initialConditions,
                              std::int64_t const& permutations, int const& maxIterations, double const& epsilon);
    double calc_link_dis_recess(int* descriptor, TPhenDB const& phenotypes, settings& s,
                                std::int64_t& permutationsDone, double& chiSquare, double& lnLikelihoodLD,
                                double& lnLikelihoodLE, int const& initialConditions,
                                std::int64_t const& permutations, int const& maxIterations,
                                double const& epsilon);
    // Appends the sample's histogram of linked loci to the linkage file; a
    // locus without a tested pair (testedPairs 0) has no count, NA.
    void make_xl_file(char const* fileName, int n, int const* linkedCounts, int const* testedPairs);

    // The linkage-disequilibrium (task 16) and Hardy-Weinberg (task 32)
    // blocks of the per-sample sequences: heading, citations, progress, and
    // the test that the data allow. polymorphismDone tells whether the
    // polymorphism scan has run in this sequence; the block runs it if not.
    void linkage_disequilibrium_block(settings& s, bool& polymorphismDone);
    void hardy_weinberg_block(settings& s);

    // The table of the running exact test (null outside a test) and the
    // flag that its locus showed fewer than two alleles.
    std::unique_ptr<popstats::GenotypeTable> contTable;
    std::unique_ptr<popstats::TwoLocusTable> pairTable;
    int monomorphicLocus = 0;
    // Set with monomorphicLocus when no genotype without missing data was
    // found at the locus: it has no data rather than a single allele.
    int locusWithoutData = 0;

    // Results of the within-population analyses.
    int numPolymLoci = 0;
    double tajimaDValue = 0.0;
    double tajimaPValue = -1.0;
    double fuFsValue = 0.0;
    double fuFsPValue = -1.0;
    // What Fu's test computed for the sample: the expected number of
    // alleles of its section (expectedK, as the test left it) and Fs
    // (fuFsValue). Where they are false the test did not get that far, or
    // Fs could not be computed (no pairwise difference, too large a
    // sample), and fuFsValue is no statistic.
    struct FuFsEnd {
        bool expectedK = false;
        bool fs = false;
    };
    FuFsEnd fuFsEnd;
    // What Tajima's test computed for the sample: the mean number of
    // pairwise differences D was computed from (Fu's test, which runs
    // after it, leaves meanPairDiff at its own distances) and whether D is
    // defined (it is not without a segregating site or with fewer than
    // four gene copies, where tajimaDValue is no statistic).
    struct TajimaEnd {
        bool ran = false;
        bool d = false;
        double pi = 0.0;
    };
    TajimaEnd tajimaEnd;
    // What the molecular diversity computed for the sample, for the
    // across-sample table (Tajima's and Fu's tests, which run after it,
    // leave meanPairDiff and thetaPi at their own distances): whether its
    // distance matrix could be computed (without it pi and theta(pi) have
    // no value), the mean number of pairwise differences and theta(pi)
    // with its s.d. (-1 where not computed).
    struct MolecularDiversityEnd {
        bool matrix = false;
        double pi = 0.0;
        double thetaPi = -1.0;
        double thetaPiSD = -1.0;
    };
    MolecularDiversityEnd molDivEnd;
    double sumSqFreqs = 0.0;
    double thetaK = -1.0;
    double thetaKLow = -1.0;
    double thetaKHigh = -1.0;
    double thetaS = -1.0;
    double thetaSSD = -1.0;
    double thetaHom = -1.0;
    double thetaHomSD = -1.0;
    double thetaPi = -1.0;
    double thetaPiSD = -1.0;
    int slatkinTestOn = 1;
    double homozygosity = -1.0;
    double geneDiversity = -1.0;
    double geneDiversitySD = 0.0;
    double slatkinExactP = -1.0;
    double ewObsF = -1.0;
    double ewExpF = -1.0;
    double ewProbF = -1.0;
    double slatkinObsStat = 0.0;
    HaploDef arbitraryHaplotype;                 // reference haplotype; alleles borrowed
    std::unique_ptr<double[]> missingShare;      // one per locus, or null
    double allowedMissingLevel = 0.0;
    std::unique_ptr<int[]> usableLocus;          // one per locus, or null
    int numUsableLoci = 0;
    int scannedLoci = 0;                         // cells of missingShare and usableLocus
    int numLoci = 0;
    int maxDifference = 0;
    int mmLastClass = 0;
    std::unique_ptr<RectMat> distMatrix;         // between the haplotype entries, or null
    std::int64_t simNumMutations = 0;
    double meanPairDiff = 0.0;
    double meanPairDiffSD = 0.0;
    double mmObsMean = 0.0;
    double mmObsVariance = 0.0;
    double mmTheta0 = 0.0;
    double mmTau = 0.0;
    double mmRaggedness = 0.0;
    double mmChi2 = 0.0;
    double mmChi2P = 0.0;
    int mmChi2DF = 0;
    // The whole differences between the sample's two haplotypes furthest
    // apart when they span more than a mismatch distribution may (the
    // distribution then refused), else 0.
    double mmRefusedDifference = 0.0;
    std::unique_ptr<std::int64_t[]> mismatchObs; // 2 maxDifference + 1 pair counts, or null
    std::unique_ptr<double[]> mismatchExp;       // same length, or null
    MY_TArrayAsVector<int> locusGeneCopies{0, 10};
    MY_TArrayAsVector<int> locusNumAlleles{0, 10};
    // Observed heterozygosity per locus, no_observed_heterozygosity where
    // no individual has both gene copies counted.
    MY_TArrayAsVector<double> locusObsHet{0, 10};
    static constexpr double no_observed_heterozygosity = -1.0;
    MY_TArrayAsVector<double> locusExpHet{0, 10};
    MY_TArrayAsVector<int> locusAllelicRange{0, 10};
    MY_TArrayAsVector<double> locusGWStat{0, 10};
    MY_TArrayAsVector<int> locusMinSize{0, 10};
    MY_TArrayAsVector<int> locusMaxSize{0, 10};
    MY_TArrayAsVector<double> locusMeanSize{0, 10};
    // Per locus of the last per-locus table with size statistics: whether
    // an allele size there is larger than the analyses take
    // (popstats::largest_allele_size). Such a locus has no size range and
    // no Garza-Williamson statistic ("N.A."), and enters no mean of them.
    std::vector<bool> locusSizeRefused;
    // Mean and standard deviation of the five columns of the per-locus
    // tables (expected heterozygosity, allelic range, Garza-Williamson
    // statistic, number of alleles, gene copies), each over the loci the
    // across-sample tables take for it; none where that set is empty.
    std::array<std::array<std::optional<double>, 2>, 5> locusSummary{};
    double expectedK = 0.0;
    // Chakraborty's test: the expected number of alleles and P(k or more
    // alleles), -1 while the test has not run (expectedK is also written by
    // the theta(k) estimator and Fu's test).
    double chakrabortyExpectedK = -1.0;
    double chakrabortyPkOrMore = -1.0;
    std::array<double, 19> suddenExpFit{};
    std::array<double, 19> spatialExpFit{};
    // How each expansion fit ended: whether it ran (and why not), whether
    // its search converged and how many bootstrap replicates it fitted (0
    // when no bootstrap or no fit ran).
    struct ExpansionFitEnd {
        enum class Run {
            not_reached,        // no mismatch distribution was computed for the sample
            flat_distribution,  // the distribution's variance is at most 1e-7
            no_model,           // no spatial model chosen
            failed,             // the fit could not allocate its arrays
            fitted
        };
        Run run = Run::not_reached;
        bool converged = true;
        int replicates = 0;
        bool fitted() const { return run == Run::fitted; }
    };
    ExpansionFitEnd suddenExpEnd;
    ExpansionFitEnd spatialExpEnd;
    int numPrivateSubstSites = 0;
    // Mean and s.d. of the modified Garza-Williamson index over the loci
    // where the sample counts an allele, written by the across-sample
    // summary tables; none before, and where it counts none.
    std::optional<double> modGWMean;
    std::optional<double> modGWSD;
    TTree tree;                                  // genealogy of the simulated samples
    HitSites simulatedTips;                      // the tips of the last simulation at the sites hit
    std::unique_ptr<TGenotSample> gibbsSample;   // the last run of the phase sampler, or null

    // Process-wide tables of the statistics.
    static BnumMat BMat;
    // ln|s(n, j)| of Fu's test, for the last sample size it met.
    static popstats::LogStirlingRow logStirling;
    static int _B_num_exist;
    static TAlleleDB globalAllelicDB;
    static MY_TArrayAsVector<bool> globalSubstPolymSites;

private:
    void reset_results();
    // numLoci, or num_loci() when it is 0.
    int table_loci();
    void count_alleles_into_database(bool diploid);
    void per_locus_table(bool diploid, std::ostream& out, bool sizes, bool print);
    // The size columns of locus i from its counted alleles; a size larger
    // than the analyses take is named in the log and leaves the locus
    // without them.
    void add_size_columns(int i, popstats::AlleleCounts const& tally, bool diploid);
    // Names in the log, from origin, an allele size at locus i that the
    // analyses do not take, with a haplotype of the sample that holds it,
    // and what the sample lacks for it.
    void report_refused_size(int i, TAllele const* allele, char const* origin, std::string_view lacks) const;
    // The Mean and s.d. lines of the per-locus table, over the polymorphic
    // loci (the expected heterozygosity over those with two gene copies,
    // the size columns over those with a size range).
    void print_means(std::ostream& out, bool diploid, bool sizeColumns, std::vector<int> const& polymorphic,
                     std::vector<int> const& polymorphicExpected, std::vector<int> const& withRange,
                     std::string const& rule) const;
    // Each allele's share of the tally into its per-sample frequency.
    void store_sample_frequencies(popstats::AlleleCounts const& tally) const;
    // The phenotypes the Hardy-Weinberg tables are built from.
    TPhenDB const* hwPhenotypes_ = nullptr;
    // Alleles of the two loci of the last pair table, rows then columns.
    std::vector<TAllele const*> pairRows_;
    std::vector<TAllele const*> pairColumns_;
    // Why the last pair of the genotypic linkage test was not tested (for
    // "Chi-square test not done: " + the reason); empty when it was.
    std::string ldUntestedWhy_;
    // One permutation or resampling test of a pair; resample selects the
    // form for recessive data.
    double link_dis_test(int* descriptor, TPhenDB const& phenotypes, settings& s, std::int64_t& permutationsDone,
                         double& chiSquare, double& lnLikelihoodLD, double& lnLikelihoodLE,
                         std::int64_t const& permutations, int const& maxIterations, double const& epsilon,
                         bool resample);
    // The zipper EM over the sample's phenotypes (exploded to one per
    // individual) and its section; the arguments are the driver's shared
    // EM variables. 1 when done, -1000 when stopped.
    int zipper_EM(settings& s, int& numMaxima, int const& inbreedingSwitch, double& inbreeding,
                  int& compact);
    // theta(Hom) and its s.d. from the homozygosity f of the sample or of a
    // class list (0 for f = 1, unbounded for f <= 0).
    void theta_from_homozygosity(double f);
    // The three blocks of print_out_dist_mat, identifiers in width w.
    void print_distance_matrix(std::ostream& out, int w) const;
    void print_haplotype_list(std::ostream& out, int w) const;
    void print_spanning_network(std::ostream& out, int w) const;
};
