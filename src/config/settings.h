// settings: every parameter of the current analysis run.
//
// One settings object lives inside the one Project for the whole batch. It
// holds the keys of the settings file (.tvs), which read_settings fills
// before each project (and again after the pass over pooled groups), the
// task bit set TaskNumber, and the run-time state that the analyses share:
// the stop flag, the borrowed result document, the names of the result
// files, the pointers to the project's data that the AMOVA needs, and the
// Gibbs phase files. The class-wide members serve code that has no object at
// hand: the progress hook with its message and work counters, the path of the
// project file being analysed and the name of the Gibbs phase list file.
//
// Every name is a my_string, so callers can apply the path operations of the
// string class to it and no input can overflow a fixed buffer.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/my_string.h"
#include "report/phase_files.h"

class Samples;
class Structure;
class DistMat;
class Haplo_DB;
class TAlleleDB;
class TriMat;

// What the reader uses of a settings file, read once: its first 2000 lines,
// up to a line longer than the reader takes, which ends the reading as the
// end of the file would. `bytes` holds them unchanged, line ends included
// (what a copy of the file holds); `lines` holds each line's text as the
// lookups see it (up to a NUL byte). A file of any size so never gives more.
struct SettingsText {
    std::string bytes;
    std::vector<std::string> lines;
};

class settings {
public:
    settings() = default;
    settings(settings const&) = delete;
    settings& operator=(settings const&) = delete;

    // Reads every key of the settings file at `file` into the object; a key
    // without a value in the file takes its initial value. A line without a
    // key, an integer with other characters than digits and a value refused
    // are named by WARNINGs in the log (settings_reader.cpp).
    void read_settings(my_string const& file);
    // The same from the text of that file read earlier (read_settings_text):
    // file names it in the log.
    void read_settings(my_string const& file, SettingsText const& text);
    // Gives every key of the settings file the value it has in from; the
    // run-time state (result document, data pointers, stop flag) stays.
    void copy_keys(settings const& from);
    // Writes into the log the WARNINGs of the last read that name the line
    // which gave a key its value while merely holding its name (no line of
    // the file names the key as its key), for the keys whose value changes
    // something in this run: the analyses of TaskNumber and the project's
    // data type (ProfileSettings::DataType) decide, so the run calls it once
    // it has read the project's profile.
    void log_values_not_by_name() const;
    // False for a key whose value of the last read came from a line that
    // merely holds its name (the user set another key).
    bool set_by_name(std::string_view key) const;

    // A key whose value came from a line that merely holds its name, and the
    // WARNING naming that line.
    struct ValueNotByName {
        std::string key;
        std::string warning;
    };

    // Names of the four AMOVA null-distribution files: the result document's
    // path without its extension followed by ".va", ".vb", ".vc" and ".vd".
    void build_sigm_histo_f_name();

    // Writes the block of the settings that the run uses into the result
    // document out: the general settings, then one block per task that
    // TaskNumber selects.
    void print_pretty_settings(std::ostream& out) const;
    // Writes the name of distance method `method` for the project's data type
    // (ProfileSettings::DataType) and a newline; nothing for frequency data or
    // a method that the data type does not have.
    void print_distance_method(std::ostream& out, int method) const;
    // Writes into result_file the table of significant linkage disequilibrium
    // between the num_loci loci numbered locus_numbers, from the p-values
    // indexed by locus position. Returns 1.
    int print_diseq_table(TriMat const& p_values, int num_loci, int const* locus_numbers) const;

    // Progress hook of the long computations. The console engine shows no
    // progress: it returns at once and callers test stop_flag afterwards.
    static void print_message();

    // Set by no part of the system; long computations return when it is set.
    int stop_flag = 0;
    // Set by the outlier-locus scan while it reruns the genetic-structure
    // analyses on its own data: they then keep their log lines, progress
    // text and average over loci to themselves.
    unsigned char simulation_pass = 0;
    std::ostream* result_file = nullptr;   // borrowed: the open result document
    int genotypic_data = 0;                // copies of the project profile's flags
    int gametic_phase = 0;

    // Hardy-Weinberg and linkage disequilibrium.
    int HardyWeinbergTestType = 0;
    int MakeHWExactTest = 0;
    std::int64_t MarkovChainStepsHW = 1000000;
    std::int64_t MarkovChainDememorisationStepsHW = 100000;
    double PrecisionOnPValueHW = 0;
    int SignificanceLevelHW = 2;
    int TypeOfTestHW = 0;
    int LinkageDisequilibriumTestType = 0;
    int MakeExactTestLD = 0;
    std::int64_t MarkovChainStepsLD = 100000;
    std::int64_t MarkovChainDememorisationStepsLD = 1000;
    double PrecisionOnPValueLD = 0;
    double SignificanceLevelLD = 0.05;
    int PrintFlagHistogramLD = 0;
    int InitialCondEMLD = 2;
    int ComputeDvalues = 0;
    double PValueHW = 1;   // P value of the last Hardy-Weinberg test (no key)
    double PValueLD = 1;   // P value of the last linkage test (no key)

    // Diversity, mismatch and haplotype frequencies.
    int ComputeStandardDiversityIndices = 0;
    int DistanceMethod = 0;
    double GammaAValue = 0;
    int ComputeTheta = 0;
    bool ComputeAllAlleleFreqs = false;
    bool ComputeMissDataFreq = false;
    int MismatchDistanceMethod = 0;
    double MismatchGammaAValue = 0;
    int NumBootExpDem = 100;
    bool MismatchDemogExp = false;
    bool MismatchSpatialExp = false;
    int MismatchSpatialExpNumParams = 0;
    int PrintHaplDistMat = 0;
    int PrintPopDistMat = 0;
    int InitialConditionsEM = 50;
    int MaximumNumOfIterationsEM = 1000;
    int RecessiveAllelesEM = 0;
    int CompactHaplotypeDataBaseEM = 0;
    int NumBootstrapReplicatesEM = 0;
    int NumInitCondBootstrapEM = 10;
    int phase_estimation_wanted = 1;
    int ComputeAllSubHaplotypesEM = 0;
    double EpsilonValue = 1e-07;
    double FrequencyThreshold = 1e-05;
    int print_flag = 1;   // analyses write into the result document only while set

    // Borrowed project data, set by the AMOVA driver before it builds the AMOVA.
    Samples* current_samples = nullptr;
    Structure* current_structure = nullptr;
    DistMat* current_distance_matrix = nullptr;
    Haplo_DB* current_haplotype_list = nullptr;
    TAlleleDB* amova_allele_db = nullptr;

    my_string null_distrib_file_a;   // AMOVA null distributions (".va" to ".vd")
    my_string null_distrib_file_b;
    my_string null_distrib_file_c;
    my_string null_distrib_file_d;
    my_string batch_file_name{"none"};
    my_string ld_file_name{"ld_dis.xl"};   // the run puts the result directory first

    // AMOVA and pairwise comparisons.
    int ComputeConventionalFST = 0;
    int IncludeIndividualLevel = 0;
    int ComputeDistanceMatrixAMOVA = 1;
    int DistanceMethodAMOVA = 0;
    double GammaAValueAMOVA = 0;
    int PrintDistanceMatrix = 0;
    int PrintMinSpannNetworkPop = 0;
    int PrintMinSpannNetworkGlob = 0;
    int TestSignificancePairewiseFST = 0;
    std::int64_t NumPermutationsFST = 100;
    int ComputePairwiseFST = 0;
    int ComputeDeltaMuSqr = 0;
    double FSTSignifLevel = 0.05;
    std::int64_t NumPermMantel = 1000;
    int PrintFstVals = 0;
    int PrintConcestryCoeff = 0;
    int PrintSlatkinsDist = 0;
    int PrintMissIntermatchs = 0;
    int UnequalPopSizeDiv = 0;
    int TestSignificanceAMOVA = 0;
    std::int64_t NumPermutationsAMOVA = 1000;
    int KeepNullDistrib = 0;   // replaced per project by the run file
    int LocByLocAMOVA = 0;
    int HaplAMOVA = 0;
    int PopSpecificFST = 0;
    int PopSpecificFIS = 0;

    // Exact test of population differentiation.
    std::int64_t NumPermutPopDiff = 100000;
    std::int64_t NumDememoPopDiff = 10000;
    double PrecProbPopDiff = 0;
    double SignLevelPopDiff = 0.05;
    int PrintHistoPopDiff = 1;

    // Outlier-locus scan.
    int DetectSelectedLoci = 0;
    int UseHierarchicalIslandModel = 0;
    int NumberOfDemesForFDist2 = 100;
    int NumberOfGroupsForFDist2 = 10;
    int NumberOfSimsForFDist2 = 20000;
    int UseSimFileForFDist2 = 0;
    my_string SimFileNameForFDist2;
    double TargetHetLowBound = 0;
    double TargetHetHighBound = 1;
    double MinDafFreq = 0;
    int IterativeProcForFDist2 = 0;

    // Neutrality tests.
    int EwensWattersonHomozygosityTest = 0;
    int NumIterationsNeutralityTests = 1000;
    int NumSimulFuTest = 1000;

    // Read and kept without effect.
    int IsFontKnown = 0;
    int NbFrontSegments = 0;
    double SegmentLength = 0;
    int NumOfGroups = 1;
    int DiffusionMode = 2;
    int NbFrontPerm = 0;

    // EM, site frequency spectra and Gibbs sampler. ComputeAllHaplotypesEM
    // and EMEstimHaplFreqs are two keys of one field.
    int ComputeAllHaplotypesEM = 0;
    int& EMEstimHaplFreqs = ComputeAllHaplotypesEM;
    int ComputeAllAllelesEM = 0;
    int EMEstimateInbreedingCoeff = 0;
    double EMInbreedingFixedVal = 0;
    int EMUseZipper = 0;
    int EMWinSize = 1;
    int EMLociRandOrder = 0;
    int EMInbreedingEachLocus = 0;
    int EMCheckPhenRedundancy = 0;
    int EMCompGamPhaseForAllInitConds = 0;
    int EMNumZipRandOrders = 0;
    int ComputePopSFS = 0;
    int ComputeJointSFS = 0;
    int ComputeMultiSFS = 0;
    int NumBootSFS = 0;
    int GibbsInferGamPhase = 0;
    int GibbsOutputGamPhase = 0;
    PhaseFiles phase_files;   // the phase files of the pass, entry 0 the best phases
    int GibbsBurnIn = 100000;
    int GibbsSamplingInterval = 500;
    int GibbsNumSamples = 2000;
    double GibbsAlphaInitValue = 0.01;
    double GibbsEpsilonValue = 0.01;
    double GibbsGamma = 0;
    int GibbsHetSiteInfluenceZone = 5;
    double GibbsPercentageOfRecSteps = 0;

    // Names of the current run's files, filled by the run.
    my_string result_dir;
    my_string result_doc_path;
    my_string backup_path;
    my_string project_dir;
    my_string aux_name;
    my_string script_dir;
    my_string result_doc_copy;
    my_string tree_page_path;
    my_string tree_data_path;
    my_string frame_page_path;
    my_string tree_style_path;
    my_string tree_script_path;
    my_string run_stamp;   // time stamp of the run without blanks: prefix of anchor names
    my_string graphics_dir;

    std::int64_t TaskNumber = 0;   // bit set of the analyses to run
    TAlleleDB* current_allele_db = nullptr;   // borrowed: the project's allele database

    double DeletionWeight = 1;
    double TransitionWeight = 1;
    double TranversionWeight = 1;
    double AllowedLevelOfMissingData = 0.05;
    int GameticPhaseIsKnown = 0;
    int append_flag = 1;   // replaced per project by the run file
    int XMLOutput = 1;
    int tavicore64 = 1;
    int ComputeSumStatsWithinGroups = 0;
    int InferHaplotypeDefinitionFromDistanceMatrix = 0;
    int EliminateRedondHaplodefs = 0;
    my_string extra_name;

    // Class-wide state.
    inline static my_string message;       // progress text written before print_message
    inline static my_string old_message;   // previous progress text
    inline static double global_work_done = 0;
    inline static double global_work_to_do = 0;
    inline static int num_proj_done = 0;   // projects finished in this batch
    inline static my_string input_file;    // path of the project file being analysed
    inline static my_string gibbs_BatchFilename{"none"};

private:
    std::vector<ValueNotByName> values_not_by_name_;   // of the last read
};

// Looks `key` up in the settings file `file`: the value is the text after the
// first '=' of the first of the file's first 2000 lines whose key (the text
// before that '=', blanks trimmed) is `key` and that has a character after
// that '=' within its first `size` characters; failing such a line, of the
// first line that contains `key` and has one. Comment lines ('#') count not.
// Returns 1 with that text in `value`, or 0 with `value` empty when no line
// gives one or the file cannot be opened. `section` and `default_value` are
// accepted for the interface's sake and not used.
int GetPrivateProfileString(char const* section, char const* key, char const* default_value,
                            my_string& value, int size, char const* file);

// Reads the settings text of the file at `path`. False, with `text` empty,
// when `path` is not a regular file that opens or cannot be read.
[[nodiscard]] bool read_settings_text(char const* path, SettingsText& text);

// The same from in, a settings file opened once for reading (a LineFile
// whose kind was checked), so that the text read is that of the file
// checked. False, with `text` empty, when a read failed (read_error(in)
// tells why).
[[nodiscard]] bool read_settings_text(std::istream& in, SettingsText& text);

// Writes the bytes of `text` to `to` as a new file of the run's own (a link
// or special file at that name is removed, never written through). False
// when it could not be written whole (errno then tells why).
[[nodiscard]] bool write_settings_copy(SettingsText const& text, char const* to);

// Copies to `to` what the reader uses of the settings file `from`
// (read_settings_text, write_settings_copy). False when `from` cannot be
// read or `to` not written whole.
[[nodiscard]] bool copy_settings_file(char const* from, char const* to);
