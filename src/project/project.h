// Project: one project's data and its run.
//
// The batch driver creates one Project, keeps it in PPP and reuses it for
// every project of a batch; the entry point destroys it after the batch.
// The project owns everything one run needs: the profile, the haplotype
// list, the distance matrix between haplotypes, the sample collection, the
// genetic structure, the Mantel section, the allele database and the
// settings of the run, which the driver fills from the settings file before
// each project. The samples borrow the allele database and the haplotype
// definitions; the structure lists samples of the collection by pointer.
//
// A run (run, in run/project_run.cpp) resets the profile, reads the project
// file into the members, checks the data against the selected tasks
// (make_run_possible, in run/run_preparation.cpp), carries out the analysis
// passes and, at its end or when it gives up after reading has begun,
// empties the data again with clean, so that the object is ready for the
// next project. The older identifier-based reader (open, used by the format
// translator) and the explore scan (explore) live in input/ident_project_reader.cpp.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "amova/amova_results.h"
#include "foundation/my_string.h"
#include "foundation/temporary_files.h"
#include "model/allele_db.h"
#include "model/haplo_db.h"
#include "project/dist_mat.h"
#include "project/profile_settings.h"
#include "project/samples.h"
#include "project/structure.h"
#include "config/settings.h"
#include "structure_tests/mantel.h"

class Population;

// Why the last run's document holds no results, when the run stopped before
// its analyses: the project could not be read, or the tasks asked are not
// possible with its data. The document and the log say which.
enum class DataRefusal { none, unread, tasks_not_possible };

class Project {
public:
    // An empty project, not valid: profile at its reset values, empty
    // haplotype list ("no_name"), distance matrix, sample collection and
    // structure, an allele database with room for 10 loci, default settings.
    Project();
    // Deletes the sample collection and the structure first, then the other
    // members in the reverse order of their declaration.
    ~Project();
    Project(Project const&) = delete;
    Project& operator=(Project const&) = delete;

    // One complete run of the project named by settings::input_file with
    // Settings as the driver read them. Only a project marked valid runs.
    // 1 when the run reached its end; 0 when the project was not valid, its
    // file could not be opened (ERROR 126), it could not be read or its data
    // do not allow the run.
    [[nodiscard]] int run();

    // Checks the selected tasks against the data read; 0 when the run
    // cannot go on (defined in run/run_preparation.cpp).
    [[nodiscard]] int make_run_possible();

    // Builds the allele references of every definition of the haplotype
    // list against db (run/run_preparation.cpp).
    void build_all_vectors(TAlleleDB& db);

    // Finds the haplotype definitions at distance zero from each other,
    // reports the haplotypes that the samples share in the result document
    // and, with InferHaplotypeDefinitionFromDistanceMatrix, merges identical
    // haplotypes within each sample (run/run_preparation.cpp). 1 when the check
    // ran, 0 when no usable matrix could be had.
    int eliminate_redond_haplodef();

    // The genetic-structure drivers (run/structure_drivers.cpp).
    // 1 when the genetic structure can carry an AMOVA: it has samples and
    // groups, and not exactly one sample per group (unless it has one
    // sample); else 0 after its warnings.
    [[nodiscard]] int IsAmovaStructure();
    // Computes DistanceMatrix between the definitions of the haplotype list
    // with the distance method and gamma value given, through a temporary
    // sample of the data type's class, and reports the loci usable for it
    // when an AMOVA or pairwise comparison needs them. 1, or 0 after a
    // report, leaving DistanceMatrix empty.
    [[nodiscard]] int calc_dist_matrix(int const& method, double const& gamma);
    // The same between the definitions of list, without the report.
    [[nodiscard]] int calc_dist_matrix(Haplo_DB& list, int const& method, double const& gamma);
    // Links list to matrix, numbers the samples in the order of the
    // structure's groups and runs the AMOVA with the pairwise comparisons
    // that the settings select, filling results when given. 1 when the
    // analysis ran to its end, 0 when it was refused or gave up.
    [[nodiscard]] int AMOVA(DistMat& matrix, Haplo_DB& list, Samples& samples, Structure& structure,
                            TAlleleDB& alleles, amova_results* results);
    // Fills the empty pooled collection with one sample per group of
    // structure ("Group1", "Group2", ...), each holding the data of the
    // group's samples added together (phenotypes turned into haplotype
    // entries for genotypic data), and the empty flat structure with one
    // group listing the pooled samples (run/pooled_samples.cpp). samples and
    // structure are only read.
    void poolSamplesInGroups(Samples const& samples, Structure const& structure, Samples& pooled,
                             Structure& flat);
    // Microsatellite data keep their allele sizes: only says so in the log.
    void convertMicrosatToNumberOfRepeats();

    // The genetic-structure pass (run/structure_pass.cpp): prepares the data,
    // computes the distance matrix between haplotypes and runs the AMOVA with
    // the pairwise comparisons that the settings select, on the current
    // samples and structure; out receives the notes on data that cannot
    // carry them.
    void GenStructCalculations(std::ostream* out);
    // Writes the distance matrix between haplotypes that the structure
    // analyses use, with its list of haplotypes (PrintDistanceMatrix), and
    // the minimum spanning tree and network built on it
    // (PrintMinSpannNetworkGlob) (run/distance_matrix_section.cpp).
    void print_distance_matrix();
    // The AMOVA of every polymorphic locus on its own, its tables and the
    // AMOVA averaged over loci, written into out (locus_by_locus_amova.cpp).
    void LocusByLocusAMOVA(std::ostream* out);

    // The outlier-locus scan (simulation/outlier_scan.cpp): the FST of
    // every locus against a null distribution of simulated neutral loci
    // under a finite island model, or a hierarchical one when hierarchical
    // is set and the structure has several groups. Writes its section into
    // the result document; every sample, setting and stream it replaces
    // while it runs is given back on every way out.
    void detectSelectedLociFromFSTHetComparison(bool hierarchical);
    // Stores in every locus of the allele database the mean within-sample
    // gene diversity over the samples of structure's groups, weighted by
    // their sizes (0 without samples).
    void computeMeanHeterozygosityOverSamplesInStructure(Samples const& samples, Structure const& structure);
    // One simulated locus on the scan's working collection (SampleSet):
    // a structured genealogy of the template's samples, mutations, and the
    // simulated samples made members of the current structure in the
    // template's places. The number of mutations placed; -1 when no
    // genealogy could be built.
    long simulateSample(double const& theta, int const& sites, Mut_Type const& model, double const& shape,
                        double const& a, double const& b, double const& ts_prob, int const& bound,
                        double const& FST, Samples const& templ, Structure const& templ_structure, int demes,
                        bool genotypic);
    long simulateSample(double const& theta, int const& sites, Mut_Type const& model, double const& shape,
                        double const& a, double const& b, double const& ts_prob, int const& bound,
                        double const& FST, double const& FCT, Samples const& templ,
                        Structure const& templ_structure, int demes, int groups, bool genotypic);

    // Empties the project between runs: the distance matrix, the structure,
    // the samples, the haplotype list and the allele database; detaches the
    // result document from the error reporter and deletes the temporary
    // files that the format translator made in this run (TranslatorFiles:
    // its intermediate project and its preparation's results), wherever
    // they are: a user's file is never among them. A stop by a signal
    // before then removes them too.
    void clean();

    // Reads the project named by settings::input_file (the run's cleaned
    // copy) into the profile, the haplotype list, the distance matrix, the
    // samples, the structure and the Mantel section (input/project_reader.cpp).
    // External files are found in Settings.project_dir. 1 when the file was
    // read and nothing required is missing; 0 after the reports (what was
    // read stays until clean).
    [[nodiscard]] int newOpen();

    // Reads the project named by settings::input_file with the older
    // identifier-based reader: the profile, then the [Data] section's
    // subsections in the order in which they stand (at most four). 1 when
    // the whole file was read, 0 after the failing reader's report. The
    // ERROR reports logged while reading the Mantel section, which no
    // translation uses, are counted in MantelReadingErrors.
    [[nodiscard]] int open();

    // Explore mode: scans the project named by settings::input_file and
    // writes what a calling program needs to know about it: "groups.txt"
    // ("0", or the groups of the structure) and "samples.txt" (the sample
    // names) in the current directory, and on success the profile values in
    // "tav_pro.txt" of working_dir (the directory followed by the name).
    // A file that cannot be written is reported as not written, which fails
    // the run. 1 on success, 0 after a report; the caller then signals the failure
    // with print_error_message.
    [[nodiscard]] int explore(char const* working_dir);

    // Writes "error" and a line feed into TavimoroExeDirectory followed by
    // "tav_pro.txt" (created or truncated).
    void print_error_message();

    // Names derived from settings::input_file: result_doc_path (without
    // extension + ".htm"), backup_path (+ ".bac") and project_dir, the
    // directory part of result_doc_path.
    void build_res_bac_names();

    ProfileSettings Profile;     // the project's profile; reset at every run
    Haplo_DB HaplotypeList;      // the haplotype definitions; owns them
    DistMat DistanceMatrix;      // read from the project or computed from the samples
    std::unique_ptr<Samples> SampleSet;            // never null; swapped only by the group pass
    std::unique_ptr<Structure> GeneticStructure;   // never null; swapped with SampleSet
    Mantel MantelData;           // the Mantel section
    int MantelReadingErrors = 0;   // ERROR reports that open() logged in the Mantel section
    TAlleleDB AlleleDatabase{10};   // the project's alleles, borrowed by samples and definitions
    std::unique_ptr<Population> PooledSample;   // all samples together; set only while a distance matrix is computed
    long RunStartClock = 0;      // process clock at the start of the current run
    int AlleleVectorsBuilt = 0;  // the haplotype list's allele vectors exist for the current data
    int PhenotypesConverted = 0; // the samples' phenotypes are haplotype entries for the current data
    int RunNumber = 0;           // runs that opened their result document; never reset
    int DistanceMatrixComputed = 0;   // DistanceMatrix was computed, not read
    int ValidProject = 0;        // set by the driver before each run
    bool ResultsInPlace = false; // the last run put its results in place (whatever failed after)
    DataRefusal Refused = DataRefusal::none;   // the last run stopped before its analyses, and why
    TemporaryFiles TranslatorFiles{"the translation"};   // temporary files the format translator made in this run
    ::settings Settings;         // the settings of the current run
    amova_results AmovaResults;  // the outcome of the last AMOVA of the project

private:
    // The steps of a run once its result document doc is open: reading,
    // project information, run check, analysis passes and end banner. 1 when
    // the run completed; the data are emptied on every way out.
    // project_file is the user's project, of which the run reads a copy.
    int read_and_analyse(std::ostream& doc, my_string const& project_file);
    // The analysis passes of a run, between the run check and the end
    // banner (run/analysis_passes.cpp): the group pass when the settings ask
    // for it, then the population pass.
    void run_analysis_passes();
    void run_group_pass();
    void run_population_pass();
    // The per-sample pass and the genetic-structure pass on the current
    // samples and structure.
    void analyse_current_samples();
    void print_distance_matrix_table();
    void print_global_spanning_network();
};

// The linkage file of a run, before its first pass: with the linkage task,
// the file an earlier run left at its name is emptied (the tests of every
// pass append to it); no file is created, and without the task the file is
// left as it is (run/analysis_passes.cpp).
void start_linkage_file(settings const& run);

// The computing time of a run of elapsed_ms milliseconds as the end banner
// prints it: hours, "h ", minutes, "m ", seconds, "s ", milliseconds and
// " ms", e.g. "1h 2m 3s 456 ms".
my_string computing_time_text(long elapsed_ms);
