// Population: one population sample of a project.
//
// A sample holds its name and number, its size in gene copies, its own copy
// of the project profile and its data: either haplotype entries (a borrowed
// definition of the project's haplotype list with its count in the sample)
// or, for genotypic data, a database of unphased phenotypes whose two gene
// copies are allelic texts. It also keeps its working haplotypes and the
// per-sample values that the analyses leave in it (AMOVA sums and
// permutation vectors, per-locus flags).
//
// Population is the base of the statistics layer and, through it, of the
// data-type classes: every sample object of a project is one of those. The
// sample readers fill a plain Population from a "SampleData" block, the
// sample collection copies it into the object of the project's data type,
// and pooled samples (one per group) are built by initialize followed by
// repeated operator+=. The sample writer (operator<<) writes a sample back
// as a sample block of a project file.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/my_string.h"
#include "foundation/pointer_array.h"
#include "foundation/random.h"
#include "model/haplo_def.h"
#include "model/phen_db.h"
#include "model/pop_haplotype.h"
#include "project/profile_settings.h"

class DistMat;
class Haplo_DB;
class TAlleleDB;
class settings;

class Population {
public:
    using EntryList = MY_TIArrayAsVector<PHaploDef>;

    // An empty sample in the state initialize gives: profile at its
    // defaults, empty lists (room for 10 entries, growing by 100).
    Population();
    // Default construction followed by assignment.
    Population(Population const& other);
    virtual ~Population();

    // Deep copy of the sample. Not taken: the allele database (set again by
    // the sample collection), the gene-copy entries, the permutation
    // vectors, the conversion flag, the count of distinct haplotypes and the
    // genotype-assignment list.
    Population& operator=(Population const& other);
    // Pools other into this sample: its phenotypes are appended, or its
    // entries appended and merged as the sample reader merges an
    // identifier given again (merge_repeated_identifiers).
    Population& operator+=(Population const& other);

    // Runs the sample's analyses; the data-type classes override it.
    virtual void test_methods(settings& s);
    // Releases the shared table of the statistics layer, which overrides it.
    virtual void clean_bnum();

    // Empties the sample: no name, index -1, counts 0, no allele database,
    // then clean.
    void initialize();
    // Releases the sample's data (entries, phenotypes, working haplotypes,
    // per-locus flags, permutation vectors); the definitions are not touched.
    void clean();
    // Frees the AMOVA permutation vectors.
    void DeletePermutationVectors();

    // AMOVA counts and pair sums (amova/population_permutation.cpp).
    // Makes both permutation arrays length entries long, all 0; an
    // allocation failure is reported and leaves them as they were.
    void CreatePermutationVectors(int const& length);
    // Recounts the sample from its sampleSize copies at slice (rows of the
    // distance matrix). A row outside the arrays is reported as MEMORY.
    void SetUpVectorsAfterPermutation(int const* slice);
    // pair_sum and pair_sum_div_n from the current counts; returns pair_sum.
    double& ComputeSSDWP(DistMat const& matrix);
    // ComputeSSDWP, then returns pair_sum_div_n.
    double& SSDWP_div_freq(DistMat const& matrix);
    // Sum of squared distances over all pairs of one copy of this sample and
    // one of other, from the current counts of both.
    double ComputeSSDAP(Population const* other, DistMat const& matrix) const;

    // Statistics of the sample's alleles (popstats/allele_frequencies.cpp).
    // Writes the sample's allele frequencies, locus by locus, into the
    // allele objects of the allele database (their count becomes the
    // relative frequency); ERROR 158 stops at a locus without weight.
    void update_allele_freq();
    // Counts the heterozygous and homozygous individuals of the sample's
    // phenotypes and writes them with the observed and expected
    // heterozygosity into the result document of s.
    void compute_phenotype_heterozygosity(settings& s, TPhenDB& phen);

    // Label of at most nine characters for wide tables: the first six
    // characters of the name and, for names longer than eight, up to three
    // non-blank characters read backwards from its end.
    my_string get_small_name() const;
    // Number of loci of the first phenotype (genotypic data) or of the first
    // entry's definition; 0 without data.
    int evaluate_nb_loci() const;
    // Whether the sample's lines are haplotypes: haplotypic data, a known
    // gametic phase, or a single locus (whose lines are its alleles). With
    // the phase unknown at several loci the two lines of an individual only
    // list its alleles: swapping them at one locus changes the lines, so
    // neither their number nor what is computed from it is defined.
    bool lines_are_haplotypes() const
    {
        return profile.GenotypicData == 0 || profile.GameticPhase != 0 || evaluate_nb_loci() < 2;
    }
    // Adds the sample's share of the run's work (the progress counter
    // settings::global_work_to_do) for the analyses s selects, after copying
    // RecessiveAllelesEM into recessiveEM (statistics layer, work_estimate.cpp).
    void evaluate_work(settings* s);

    // Writes the anchor of one of the sample's result sections and its leaf
    // (titled with the sample's name) into the navigation tree.
    void print_population_anchor(int level, settings& s, char const* label);

    // EM estimation of haplotype frequencies (phase/haplotype_em.cpp,
    // phase/haplotype_frequencies.cpp).
    // Maximum-likelihood frequencies of the haplotypes of phen by EM from
    // `starts` random starts, left in haplotypes: the genotype lists are
    // built (against previous and previousMask when given), the monomorphic
    // loci dropped when compact is set, and each start iterated until the
    // summed change of the frequencies is below epsilon or maxIterations
    // are done. With inbreedingSwitch set an inbreeding coefficient enters
    // the model: estimated when inbreeding is 0 on entry (and returned
    // there), held fixed otherwise. numMaxima receives the number of
    // distinct best log-likelihoods of the starts. Returns the best
    // log-likelihood; -1000 when stopped, the negative of the largest float
    // when no start ran. Draws come from gen.
    double calc_ML_hapl_freq_krel95_LD(TPhenDB& phen, TPopHaploDB& haplotypes, settings& s,
                                       int& numMaxima, int const& inbreedingSwitch,
                                       double& inbreeding, TPopHaploDB* previous,
                                       int* previousMask, int const& compact, int const& starts,
                                       int const& maxIterations, double const& epsilon,
                                       Ran3Generator& gen = global_ran3());
    // Parametric bootstrap: standard deviations of the estimate (left in
    // its haplotypes' sumSq) over `replicates` samples of phen's size drawn
    // from it and estimated again. `starts` is not used.
    void calc_sd_hapl_freq(TPhenDB& phen, TPopHaploDB& estimate, settings& s, int const& starts,
                           int const& replicates, int const& maxIterations,
                           double const& epsilon, Ran3Generator& gen = global_ran3());
    // Estimation on the loci {n, l1 .. ln} of phen with its bootstrap, and
    // its result block written to out.
    void calc_subset_hapl_freq(std::ostream& out, int const* loci, TPhenDB const& phen, settings& s,
                               int const& starts, int const& replicates,
                               int const& maxIterations, double const& epsilon);
    // calc_subset_hapl_freq for every pair of loci, and for every locus.
    void calc_all_pairs(std::ostream& out, TPhenDB const& phen, settings& s, int const& starts,
                        int const& replicates, int const& maxIterations, double const& epsilon);
    void calc_all_sites(std::ostream& out, TPhenDB const& phen, settings& s, int const& starts,
                        int const& replicates, int const& maxIterations, double const& epsilon);
    // Writes the haplotypes of this sample at distance 0 from a haplotype of
    // other; each pair once when other is this sample. Returns 1.
    int print_out_redondant(Population* other, std::ostream* out, DistMat const& matrix);
    // Enters the recessive-allele text as the first allele of every locus of
    // the allele database, once per database.
    void make_all_blanks(char const& separator);
    // Cuts text at its first '#' and removes the trailing blanks and tabs,
    // never the first character.
    static void rm_blanks_at_end(char* text);

    // Conversions of the data (run/phenotype_conversion.cpp).
    // Makes the two pseudo-haplotypes of every phenotype from its allelic
    // texts (one character per locus when separator is NUL, else the pieces
    // between separators), entering every allele into the allele database
    // with half the phenotype's relative frequency. Returns 1.
    int build_allele_vectors(char const& separator);
    // Turns the phenotypes into haplotype entries: each gene copy counts on
    // the definition of list with its content, created when list has none;
    // with the AMOVA or pairwise-FST task, also one gene-copy entry per
    // copy. profile is not used.
    void phen_to_gam(Haplo_DB* list, ProfileSettings* profile, settings* s);
    // Reports that a conversion of this sample stopped on too many copies.
    void refuse_count(char const* what, double count) const;
    // Replaces the entries by one entry per definition of list, counted by
    // the definition's total.
    void haplotype_transf(Haplo_DB& list);
    // Merges the entries of one definition into its first entry, which
    // takes the sum of their counts. Returns 1.
    int check_phaplodef_redond();
    // An identifier given again in a sample ("h1 4" then "h1 1") is one
    // haplotype: its entries merge into the first, and numEntries counts
    // the haplotypes listed, so that every analysis sees the same sample
    // however its counts were split over lines. Two identifiers with the
    // same content stay two entries.
    void merge_repeated_identifiers();

    // Readers of the entry lines of a "SampleData" block (positioned after
    // the block's opening line). The haplotypic reader looks identifiers up
    // in list and enters the new ones; external is 1 for an external
    // sample-data file, which needs no closing brace. lineNumber grows by
    // one per line read and line holds the last line read. 1 read, 0 failed
    // (reported).
    [[nodiscard]] int New_read_gametic_data(std::istream& in, Haplo_DB& list, int external,
                                            int& lineNumber, my_string& line);
    [[nodiscard]] int New_read_genotypic_data(std::istream& in, int external, int& lineNumber,
                                              my_string& line);

    // Readers of a data block in the identifier-based syntax
    // (input/ident_sample_data_readers.cpp), positioned after its opening brace. Entries
    // are read up to the closing brace, which is left in the stream; from_file
    // is 1 for an external sample-data file, whose end also closes the block.
    // The haplotypic reader looks identifiers up in list and enters the new
    // ones. 1 read, 0 failed (reported).
    [[nodiscard]] int read_gametic_data(std::istream& in, Haplo_DB& list, int from_file);
    [[nodiscard]] int read_genotypic_data(std::istream& in, int from_file);

    std::vector<int> locusPolymorphic;   // per-locus flags of the statistics layer; empty until filled
    ProfileSettings profile;             // the sample's copy of the project profile
    my_string name;
    int index = -1;                      // number of the sample; ends its anchors
    EntryList haplotypeEntries{9, 100};  // owning the records; definitions borrowed
    EntryList geneCopyEntries{9, 100};   // one entry of count 1 per gene copy
    EntryList* gene_copy_list = &haplotypeEntries;  // the list the AMOVA and the distance code walk
    TPhenDB phenotypes;                  // unphased phenotypes of genotypic data
    TAlleleDB* alleleDB = nullptr;       // borrowed: the project's allele database
    TPopHaploDB haploDB;                 // working haplotypes of the sample
    TPopHaploDB* assignHaplotypes = nullptr;   // borrowed from the genotype assignment
    // AMOVA fields (amova/population_permutation.cpp): the sums of squared
    // distances last computed and the sample's haplotype counts in the
    // current arrangement of the permuted gene copies.
    double pair_sum = 0.0;               // sum of squared distances over all pairs of copies
    double pair_sum_div_n = 0.0;         // pair_sum / sampleSize
    double SSD_WI_pop = 0.0;             // half the sum of distances within individuals
    std::vector<double> perm_counts;     // copies per distance-matrix row
    std::vector<int> present_haplotypes; // rows with a non-zero count, increasing
    int num_present = 0;                 // valid entries of present_haplotypes
    int perm_length = 0;                 // length of both arrays: the matrix dimension
    // Two haplotype counts kept apart: numEntries is the number listed (the
    // "original" count the result lines print), numDistinctHaplotypes the
    // number the sample is analysed with, after entries missing at every
    // site are dropped and identical haplotypes merged (k of every estimator).
    int numEntries = 0;                  // entries (gene copies for genotypic data) read
    int numDistinctHaplotypes = 0;       // distinct haplotypes of the sample as analysed
    double sampleSize = 0.0;             // gene copies
    // Entries that the data check removed for being missing at every
    // locus: their identifiers and the individuals (genotypic data) or
    // gene copies they held, for the notes of the log and the document.
    std::vector<std::string> removedMissingEntries;
    long removedMissingCount = 0;
    double copyWeight = 0.0;             // 1 / sampleSize
    int ldDegreesOfFreedom = 0;          // of the last two-locus test on genotypes
    int fromPhenotypes = 0;              // 1 once phenotypes became haplotype entries
    int recessiveEM = 0;               // copy of the setting RecessiveAllelesEM
    unsigned char GroupSample = 0;       // 1 on a sample that stands for a pooled group
    double locationX = 0.0;              // "SampleLocation" (x, y) of the identifier-based syntax;
    double locationY = 0.0;              // set by that reader only; assignment does not copy them

    // "2 individuals missing at every locus removed (i2, i5), 4 left", or "" when
    // the data check removed nothing; at most five identifiers are named.
    std::string removed_missing_note() const;

};

// Writes the sample as a sample block of a project file.
std::ostream& operator<<(std::ostream& os, Population const& p);
