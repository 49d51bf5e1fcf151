// Amova: one analysis of molecular variance over a genetic structure.
//
// The object is made for one run and its constructor performs the whole
// run: it points every sample at the list of gene copies that the analysis
// reads, lays the gene copies of the structure out in the haplotype index
// vector (one distance-matrix row per copy, the samples of the structure in
// index order), prints the heading of the AMOVA section, chooses the design
// from the kind of data and the shape of the structure, runs it (the design
// computes its sums of squared deviations, its variance components and
// fixation indices, tests them by permutation, prints them and stores them
// in the result record), then runs the pairwise comparisons of the samples
// (amova/pairwise_comparisons.cpp). The caller destroys the object
// afterwards.
//
// Two drivers construct it: the project's AMOVA driver (print flag 1, the
// results go into the result document) and the locus-by-locus driver (print
// flag 0, the results are stored in the record). Each run writes its line
// into the AMOVA batch summary, a locus's line into the table of loci
// (report/batch_streams.h); the outlier-locus scan's runs write none. Both catch
// AmovaFatalError, which the construction raises after an allocation
// failure or an ill-defined structure has been reported, or when the design
// did not run to its end, and give up the analysis.
//
// The object borrows the settings, the structure, the samples, the distance
// matrix, the haplotype list, the allele database, the Mantel data and the
// result record; it owns its work arrays and matrices, which clean frees.
// Sample indexes: the drivers number the samples of the structure 0, 1, ...
// in group order before construction, so that population_table, the rows of
// pair_sums and the slices of HaplotypeIndexVector follow the structure.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <ostream>
#include <vector>

#include "amova/amova_results.h"
#include "foundation/my_string.h"
#include "foundation/random.h"
#include "foundation/tri_mat.h"

class DistMat;
class Haplo_DB;
class Mantel;
class Population;
class Samples;
class Structure;
class TAlleleDB;
class settings;
struct FloatsAndPops;
namespace amova {
// Number of distance-matrix rows that the haplotypes of list can use: the
// matrix dimension, or in unit mode the largest row in use.
int covered_haplotypes(DistMat const& matrix, Haplo_DB const* list);
// The line of "amovares.sum" of an AMOVA that could not be made (its
// distance matrix could not be computed): the project, the pass (groupLevel
// for the samples pooled by group) and NA in every column. Nothing when the
// AMOVA summary is not selected.
void write_summary_not_computed(bool groupLevel);
struct ComponentTest;
struct GroupSums;
struct IndividualsSums;
struct OneGroupCoefficients;
}

class Amova {
public:
    // Raised by the construction after an allocation failure was reported.
    struct AmovaFatalError {};

    // Runs the analysis of structure over samples with the squared
    // distances of dist_mat between the definitions of haplo_db. print 1
    // writes the results into the result document, 0 only stores them in
    // results (which may be null); locus_by_locus is stored and not used.
    Amova(settings& s, Structure* structure, Samples* samples, DistMat* dist_mat, Haplo_DB* haplo_db,
          TAlleleDB* allele_db, Mantel* mantel, int print, int locus_by_locus, amova_results* results);
    // The same with the project's data given by reference.
    Amova(settings& s, Structure& structure, Samples& samples, DistMat& dist_mat, Haplo_DB& haplo_db,
          TAlleleDB& allele_db, Mantel& mantel, int print, int locus_by_locus, amova_results* results);
    ~Amova();
    Amova(Amova const&) = delete;
    Amova& operator=(Amova const&) = delete;

    // Frees the work arrays and empties both matrices; a second call does
    // nothing.
    void clean();
    // Prepares the run: settings copies, run date, per-group and per-sample
    // tables, sample sizes, the index vector of the gene copies. Raises
    // AmovaFatalError after reporting an allocation failure.
    void initialize();

    // The designs. Each returns 1 when it completed, 0 when it stopped on an
    // error (reported) or on the stop flag.
    int AMOVA_1G_P_H();     // one group, samples, gene copies
    int AMOVA_1G_P_IH();    // the same for genotypic data of unknown phase
    int AMOVA_1G_P_I();     // one group, samples, individuals
    int AMOVA_G_P_I();      // groups, samples, individuals
    int AMOVA_G_P_H();      // groups, samples, gene copies
    int AMOVA_G_P_IH();     // the same for genotypic data of unknown phase
    int AMOVA_1G_1P_I();    // one sample, individuals
    int AMOVA_1G_P_RIH();   // recessive data: nothing is computed
    int AMOVA_G_P_RIH();

    // The pairwise comparisons of all samples of the collection: pairwise
    // FST, mean differences and the parameters asked for, with their
    // permutation tests, printed into the result document and the pairwise
    // batch summaries; then the Mantel test on the FST matrix when asked
    // for. 1 done (or refused for recessive data), 0 stopped by the stop
    // flag or on a pair without degrees of freedom (reported). Raises
    // AmovaFatalError after reporting an allocation failure.
    int CalcPairDist();

    // Writes the anchor of one result section of a design into the current
    // result document and a leaf titled title at level into the navigation
    // tree, linked to it; the anchor is the run stamp, "_amova_" and suffix.
    static void print_amova_anchor(int level, settings& s, my_string const& suffix, my_string const& title);

    // The gene copies as the tests permute them (sums_of_squares.cpp).
    // Writes the matrix row of every gene copy of the samples of
    // population_table into HaplotypeIndexVector, then recounts the samples.
    void load_HaplotypeIndexVector();
    // Recounts every sample from its slice of HaplotypeIndexVector.
    void distribute_HaplotypeIndexVector();
    // Refills the member tables of the groups from population_table, in
    // order, each group keeping its number of members.
    void distribute_populations();
    // SSD_WI and every sample's SSD_WI_pop from the copies of each
    // individual; adds each individual's distance into indiv_SSDWI.
    double& compute_SSDWI();
    // pair_sums: each sample's pair sum on the diagonal, the cross sums of
    // pairs of samples below it, at the samples' indexes.
    void compute_SSDP();
    // pair_sum_total := the sum of all cells of pair_sums.
    double compute_total_SSD();

    // The permutation procedures (permutations.cpp), drawing from gen:
    // samples among groups (population_table), gene copies among all
    // samples, among the samples of each group, among the individuals of
    // each sample, and individuals among the samples of each group or of
    // all groups (HaplotypeIndexVector).
    void PPAG(Ran3Generator& gen = global_ran3());
    void PHAPAG(Ran3Generator& gen = global_ran3());
    void PHAPWG(Ran3Generator& gen = global_ran3());
    void PHAIWP(Ran3Generator& gen = global_ran3());
    void PIAPWG(Ran3Generator& gen = global_ran3());
    void PIAPAG(Ran3Generator& gen = global_ran3());

    // The permutation test of one component by the common scheme
    // (permutation_test.cpp): sets permutations to the number run, fills the
    // record's null distribution, writes the null-distribution file, prints
    // the significance lines and gives the p-value and the histogram
    // classes in test. 1 done (test.ran false when no permutation was asked
    // for), 0 stopped (stop flag) or failed (reported).
    int test_component(amova::ComponentTest& test);
    // The histogram section of the tests that ran, when null distributions
    // are kept; observed[k] is the observed value of tests[k].
    void print_histograms(std::vector<amova::ComponentTest const*> const& tests, std::vector<double> const& observed);
    // One line of the null-distribution file of the test of samples among
    // groups: the samples of each group, then the value.
    void print_p(FloatsAndPops& record, std::ostream* os);
    // The numbered list of the structure's samples of a null-distribution file.
    void print_popvect(std::ostream* os);
    // Name of the null-distribution file of component 0 .. 3 (Va .. Vd).
    my_string const& null_distribution_file(int component) const;

    double SSD_AG = 0.0;   // among groups
    double SSD_AP = 0.0;   // among samples (within groups when there are groups)
    double SSD_WP = 0.0;   // within samples
    double SSD_WI = 0.0;   // within individuals
    double SSD_Total = 0.0;
    int df[4] = {0, 0, 0, 0};          // rows of the design's table, top row first
    double MSD[4] = {0.0, 0.0, 0.0, 0.0};
    double n_coeff[3] = {0.0, 0.0, 0.0};
    double Va = 0.0;
    double Vb = 0.0;
    double Vc = 0.0;
    double Vd = 0.0;
    double VTotal = 0.0;
    double FIS = 0.0;
    double FIT = 0.0;
    double FCT = 0.0;
    double FSC = 0.0;
    double FST = 0.0;
    settings& set;                      // borrowed: the settings of the run
    Structure* structure;               // borrowed: the structure tested
    Samples* samples;                   // borrowed: the project's samples
    DistMat* dist_mat;                  // borrowed: squared distances between haplotypes
    Haplo_DB* haplo_db;                 // borrowed
    TAlleleDB* allele_db;               // borrowed
    Mantel* mantel;                     // borrowed: for the pairwise comparisons
    int design_case = 0;                // type code of the design chosen, 0 none
    int individual_level = 0;           // copy of IncludeIndividualLevel
    std::int64_t permutations = 0;      // NumPermutationsAMOVA, then the number run
    my_string run_date;                 // time stamp of the run
    double N = 0.0;                     // gene copies of the structure's samples
    double N_units = 0.0;               // permuted units: N, or N / 2 with individuals
    std::vector<double> group_size;     // gene copies per group
    std::vector<double> group_SSD;      // per-group work value of the designs with groups
    double pair_sum_total = 0.0;        // sum of all cells of pair_sums
    TriMat pair_sums{0};                // samples by samples: pair sums within and between
    TriMat group_pair_sums{0};          // groups by groups: work matrix of the designs with groups
    std::vector<std::vector<Population*>> group_members;   // per group, its samples in order
    std::vector<Population*> population_table;             // the samples, at their index
    std::vector<int> HaplotypeIndexVector;                 // distance-matrix row of every gene copy
    std::vector<double> indiv_work;     // per individual (individual level only)
    std::vector<double> indiv_SSDWI;    // per individual, accumulated
    std::vector<double> pop_FST;        // per sample
    std::vector<double> pop_FIS;        // per sample
    std::vector<double> pop_work;       // per sample
    int print_results = 0;              // 1: write into the result document
    amova_results* results;             // borrowed: receives the outcome; may be null

private:
    // The construction's call of the pairwise comparisons: the navigation
    // entry, the log lines around them and the call.
    void run_pairwise_comparisons();
    // Writes the null-distribution file of a test from its sorted values.
    void write_null_distribution(amova::ComponentTest const& test, MY_TArrayAsVector<double>& sorted, long ms);
    // The design that the data and the structure call for, 0 for none.
    int choose_design() const;
    // Runs the design of type code (0: none) and stores the code in the
    // record; every design is available, so it gives true.
    bool run_design(int code);
    // The heading of the AMOVA section: the structure and the distance.
    void print_heading() const;
    // Begins the run's line in the AMOVA batch summary.
    void begin_batch_line();
    // The AMOVA batch summary while this run's line is open, else null.
    std::ostream* batch_line() const;
    // Ends this run's line of the AMOVA batch summary, when open; the
    // columns its design did not write (no design ran, no test asked for,
    // a stopped test) are written as not computed, so that every line
    // holds all of them.
    void end_batch_line();

    // The design of one group of samples at the level of gene copies
    // (amova_one_group.cpp); individuals moves whole individuals in its
    // test. origin and histogram_origin name it in its reports.
    int one_group_design(bool individuals, char const* origin, char const* histogram_origin);
    // Its permutation test of Va, which c recomputes from the within-sample
    // sums of each arrangement.
    int test_one_group_Va(amova::OneGroupCoefficients const& c, bool individuals, char const* origin,
                          char const* histogram_origin);
    // Output of that design: its table, its batch columns, and the
    // population-specific FST of its samples.
    void print_one_group_table() const;
    void print_one_group_batch_columns() const;
    void print_population_specific_FST() const;

    // The designs with groups (amova_groups.cpp, amova_groups_individuals.cpp),
    // with individuals (amova_individuals.cpp) and of one sample
    // (amova_one_sample.cpp). individuals moves whole individuals in the
    // tests of AMOVA_G_P_IH.
    int groups_design(bool individuals, char const* origin, char const* histogram_origin);
    // The sums of the structure's groups as group_members holds them, from
    // the cells of pair_sums and the sample sizes; with group_SSDs, the sum
    // of squared deviations within each group goes there.
    amova::GroupSums group_sums(std::vector<double>* group_SSDs = nullptr) const;
    // The sums of the one group for the design with individuals, with the
    // within-sample and within-individual sums given.
    amova::IndividualsSums individuals_sums(double SWP, double SWI) const;
    // Sum of the within-sample sums of squared deviations of the samples as
    // their counts stand (recomputed).
    double within_samples_SSD();
    // Half the squared distance between the two gene copies of every
    // individual of HaplotypeIndexVector: the sum within individuals of
    // the current arrangement, read from the vector alone.
    double within_individuals_SSD() const;
    // pop_FIS of every sample from its counts and SSD_WI_pop.
    void compute_population_FIS();
    // Counts, in pop_work, the samples whose FIS on the current arrangement
    // reaches the observed one.
    void count_population_FIS();
    // The table of population-specific FIS, with the permutation p-values
    // of pop_work when tested, and its anchor in the navigation tree.
    void print_population_specific_FIS(bool tested) const;
    // After the test that counted them: pop_work as the proportions of the
    // permutations run, and their table.
    void finish_population_FIS_tests();
    // The batch column of a level (or a test) the design does not have.
    static constexpr double no_level = std::numeric_limits<double>::quiet_NaN();
    // Writes fields, tab-separated, into this run's AMOVA batch summary
    // line; no_level is written as not computed.
    void write_batch_fields(std::initializer_list<double> fields) const;
    // Completes this run's batch summary line with the number of
    // permutations run and four p-value columns, and ends it.
    void finish_batch_line(std::initializer_list<double> p_values);

    int locus_by_locus_ = 0;
    std::int64_t asked_permutations_ = 0;   // the number asked for by the first test of the design
    bool batch_line_open_ = false;   // this run's batch summary line awaits its end
    mutable int batch_fields_ = 0;   // columns written on it after the file name
};

// Writes the distance-matrix row of every gene copy of X, then of Y, into
// vector from position 0 (X's part holds X's size, Y's part Y's): each
// entry's row repeated by its count, from the list of gene copies in
// individual order for genotypic data (as X's profile says) and from the
// haplotype entries otherwise.
void fill_bipop_vector(Population* X, Population* Y, int* vector);
