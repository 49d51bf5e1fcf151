// Samples: the sample collection of a project.
//
// The collection is the ordered list of the population samples of one
// project, with its own copy of the project profile. It owns one analysis
// object per sample, of the class that serves the project's data type
// (PopulDNA, PopulRFLP, PopulMicrosat or PopulStandard), all handled through
// their base Population; a sample's position in the list is its number.
// Besides the project's own collection, the run builds short-lived ones for
// its pass over samples pooled by group (GroupLevel set), for the AMOVA of
// each locus and for simulated data sets.
//
// The readers fill the collection from the "[[Samples]]" subsection of a
// project file: NewReadSamples (input/samples_section_reader.cpp) for the keyword = value
// form that runs read, Read for the older identifier-based form and explore
// for the explore-mode scan. verify_data (run/data_verification.cpp) checks the
// samples before any analysis. The passes here hand one operation to every
// sample in list order: allele-database pointers, allele vectors,
// phenotype conversion, upper-casing and joining of sequence data, and the
// work estimate of the run's progress counters.
// operator<< writes the collection back as a "[[Samples]]" subsection.
#pragma once

#include <fstream>
#include <ostream>
#include <vector>

#include "foundation/my_string.h"
#include "foundation/pointer_array.h"
#include "foundation/text_lines.h"
#include "model/haplo_db.h"
#include "project/population.h"
#include "project/profile_settings.h"
#include "simulation/genealogy.h"

class Project;
class Structure;
class TAlleleDB;
class settings;
class DistMat;

class Samples {
public:
    ProfileSettings Profile;                              // the collection's copy of the project profile
    MY_TIArrayAsVector<Population> Populations{19, 20};   // owning, in reading order; room for 20
    int NbDifferentHaplotypes = 0;   // different haplotypes over all samples
    bool GroupLevel = false;         // the samples stand for pooled groups
    long NbMutations = 0;            // mutations placed by the last simulation pass
    TTree tree;                      // genealogy of the simulated samples, tips in sample order

    Samples() = default;
    Samples(Samples const&) = delete;
    Samples& operator=(Samples const&) = delete;

    // Number of samples held.
    long count() const { return Populations.count(); }

    // Deletes every sample and empties the list, keeping its storage; the
    // profile and the other members stay.
    void clean();

    // Makes db the borrowed allele database of every sample.
    void init_all_pointers(TAlleleDB* db);

    // Builds the pseudo-haplotypes of every sample's phenotypes with the
    // locus separator (run/samples_passes.cpp).
    void build_all_vectors(char const& separator);

    // Turns every sample's phenotypes into haplotype entries on the
    // definitions of list, which receives the new contents
    // (run/samples_passes.cpp).
    void phen_to_gam(Haplo_DB* list, ProfileSettings* profile, settings* run);

    // DNA data only: upper-cases the letters of every sample's sequences
    // (both gene copies of every phenotype of genotypic data, the content of
    // the definition of every haplotype entry otherwise). A sample without
    // data stops the pass with ERROR 68; the samples after it stay as they
    // are.
    void convert_dna_upper();

    // Joins the loci of DNA and RFLP data that have a locus separator: the
    // cleaned project file turned separators into blanks, so every blank
    // and tab goes from the sequences; then the class-wide separator becomes
    // NUL. A sample without data stops the pass with ERROR 68 and the
    // separator stays. An empty collection and the other data types only
    // clear the separator.
    void rm_separators();

    // Resets the progress counters and sets settings::global_work_to_do to
    // the estimate of the run's work: every sample's own analyses
    // (Population::evaluate_work), then the collection-wide ones: the
    // AMOVA, pairwise-FST and differentiation-test permutations and the
    // outlier-locus simulations, which scale with the number of samples and
    // of loci. An empty collection counts no locus.
    void evaluate_work(settings& run);

    // Reads the "[[Samples]]" subsection of a project file, positioned
    // after its header, into the emptied collection, which takes a copy of
    // profile; list receives the haplotypes of haplotypic data. lineNumber
    // grows with every project-file line read; line holds the line that
    // ended the subsection (a "[[Structure]]" or "[[Mantel]]" header) or the
    // last one read. nameSeen, sizeSeen and dataSeen are set when their
    // keyword is met. 1 at such a header or at the end of the file (also
    // after a bad SampleName or SampleSize value, which closes in); 0 when
    // a sample's data cannot be read or come without a name.
    [[nodiscard]] int NewReadSamples(std::ifstream& in, ProfileSettings& profile, Haplo_DB& list,
                                     int& lineNumber, my_string& line, bool& nameSeen,
                                     bool& sizeSeen, bool& dataSeen);

    // Checks the samples before any analysis: every sample holds data, and
    // all entries of a sample and all samples have the same number of loci.
    // Entries missing at every locus are removed on the way, with the
    // sample's size and counts lowered accordingly. 1 when usable (an empty
    // collection is), 0 after reporting the first failed check.
    [[nodiscard]] int verify_data();

    // Haplotypes at distance zero (run/shared_haplotypes.cpp). Writes into out
    // the section "Haplotype frequency distribution among the samples": the
    // definitions of list grouped into classes of haplotypes at distance 0
    // from the class's first member, and the absolute and relative
    // frequency of every class in every sample. Sets NbDifferentHaplotypes
    // to the number of classes. A matrix that is not in unit mode and whose
    // size differs from the list's is refused (ERROR 135), and nothing is
    // written.
    void print_out_haplo_cl(std::ostream* out, DistMat const& matrix, Haplo_DB* list);
    // Merges, within every sample, the entries whose definitions lie at
    // distance 0 and share a class: classOf gives the class of every matrix
    // row. The first entry of a class takes the counts of the later ones
    // (and its definition their totals); the emptied entries are removed.
    // A sample's numEntries keeps its number of entries before the merging
    // and numDistinctHaplotypes receives the number after it. out and list
    // are not used.
    void IdentifyIdenticalHaplotypes(std::ostream* out, DistMat const& matrix, Haplo_DB* list,
                                     std::vector<int> const& classOf);

    // The per-sample pass (run/per_sample_pass.cpp): empties the linkage file
    // when the linkage task is selected, creates the Gibbs phase files when
    // run.GibbsOutputGamPhase is set, runs every sample's test_methods in
    // list order with its log lines (framing each sample's block in the
    // phase files), closes the phase files with a structure block of one
    // group, writes the across-sample summaries and lets the first sample
    // release the shared Stirling table. project is handed on to the
    // summaries. Returns 1.
    int compute_stuff(Project* project, settings& run);

    // Across-sample summary tables of a pass; defined with the summaries.
    void WriteSummaryStatistics(Project* project, settings& run);
    // DNA data: counts in every sample the marked substitution sites at
    // which it is the only sample showing a substitution (defined with the
    // summaries). Leaves the counts alone when the first sample's
    // transition weight is 0.
    void computeNumPrivateSubstSitesPerPop(settings& run);
    // The allele-frequency files and the site frequency spectra of the pass
    // (defined with the summaries).
    void computeAndOutputAlleFreqPerPop(settings& run);
    void computeAndOutputSFS(settings& run);

    // Starts a section over all samples (result_anchors.cpp): writes its
    // named anchor into the current result document and a leaf titled label
    // at level into the navigation tree, linked to it. The anchor name ends
    // with "_comp_sum_" and key, or "_gr_comp_sum_" and key at GroupLevel.
    void print_computation_anchor(int level, settings& run, my_string const& key, my_string const& label);

    // Reads the samples of a "[[Samples]]" subsection in the identifier-based
    // syntax, positioned after its header (input/ident_samples_section_reader.cpp). The
    // emptied collection takes a copy of profile and reads its NbSamples
    // sample blocks, nothing when it declares none; profile keys inside a
    // block change the collection's copy for the samples after it. list
    // receives the haplotypes of haplotypic data. 1 when every declared
    // sample was read (a further sample block is warned about, not read);
    // 0 after a report otherwise.
    [[nodiscard]] int Read(std::ifstream& in, ProfileSettings& profile, Haplo_DB& list);

    // Explore mode: writes profile's NbSamples and then the name of each
    // sample, one per line, into "samples.txt" of the current directory
    // (replaced). A name is the quoted text after the '=' of a line that
    // holds "samplename" in any letter case. 1 when all NbSamples names were
    // found; 0 after a WARNING when the stream ended first.
    [[nodiscard]] int explore(std::ifstream& in, ProfileSettings& profile);

    // The path of an external sample-data file named in a Read block: a
    // name that holds a slash or a backslash as it is, any other inside the
    // project directory of the run that Profile points to. Without such a
    // run the name stays as it is, after a log line.
    void build_ext_name(my_string& path, char const* name) const;

    // Fills this empty collection with the samples of source that belong to
    // structure (with source's profile and GroupLevel), cut down to the
    // locus locus (0-based), and list with their one-locus definitions, one
    // per allele met (one_locus_samples.cpp).
    // Gene copies missing at the locus are left out; with individual_level,
    // an individual missing one of its copies is left out whole. 1 done; 0
    // when an entry has too few loci or a kept sample has no data at the
    // locus (reported).
    [[nodiscard]] int build_one_loci_sample(int locus, Samples* source, Structure* structure, Haplo_DB* list,
                                            int individual_level);

    // Appends locus `locus` of source to every individual of this
    // collection (one_locus_samples.cpp). At the first call (no sample yet)
    // the collection becomes a copy of source's samples whose individuals
    // are, for haplotypic data, the gene copies paired in entry order
    // ("simPhen", the last one alone for an odd size), for genotypic data
    // the source's own; later calls append the allele names of the locus,
    // each followed by the locus separator, gene copy by gene copy. Source
    // must hold the same samples and gene copies in the same order. K, the
    // number of loci to come, is accepted for the interface's sake. false
    // when an individual's text would grow past the longest text a string
    // holds (logged): the collection then misses that locus and must not be
    // written.
    [[nodiscard]] bool addLocus(Samples const& source, int locus, int K, bool genotypic);

    // Samples built from a simulated genealogy (simulation/simulated_sample_sets.cpp).
    // Places mutations on tree at num_sites sites: for the BINARY and DNA
    // models one mutation on a branch drawn by length among those above at
    // least MinDafFreq of the tips (any branch when none is), else Poisson
    // numbers of mutations at rate per unit of time. Returns NbMutations:
    // the mutations placed, 1 for a single mutation, 0 after WARNING 177
    // (site counters of another size).
    long& sprinkle_mutations(double const& rate, int const& num_sites, Mut_Type const& model,
                             double const& shape, double const& a, double const& b, double const& ts_prob,
                             int const& bound);
    // Turns the tips of tree into one sample per sample of real (or per
    // member of structure, group by group), of the class of model, named
    // and sized as its template, with haplotype definitions entered in db
    // and borrowing alleles. Genotypic: consecutive tips pair into
    // individuals. Stops with ERROR 210 (a state that one character cannot
    // show) or 147 (tips that do not add up to the sample's size).
    void readPopDataFromSims(Samples const& real, Haplo_DB& db, TAlleleDB* alleles, Mut_Type const& model,
                             bool genotypic);
    void readPopDataFromSims(Samples const& real, Structure const& structure, Haplo_DB& db, TAlleleDB* alleles,
                             Mut_Type const& model, bool genotypic);

private:
    struct PendingSample;   // the sample being defined by the reader

    // The steps of NewReadSamples: a SampleName line, a SampleSize line, a
    // sample's data after its SampleData line (0 when unreadable), the
    // opening of an external data file named on that line (false when no
    // name can be taken from it), and the two ends of the subsection.
    void read_name(std::ifstream& in, my_string const& line, int lineNumber, PendingSample& pending);
    void read_size(std::ifstream& in, my_string const& line, int lineNumber, PendingSample& pending);
    [[nodiscard]] int read_sample(std::ifstream& in, Haplo_DB& list, int& lineNumber, my_string& line,
                                  PendingSample& pending);
    // Opens the external file named on line into file, and gives its path.
    [[nodiscard]] bool open_external(LineFile& file, my_string& path, my_string const& line, int lineNumber,
                                     my_string const& sampleName) const;
    int end_at_header(int namesRead);
    void end_at_file_end(int namesRead);

    // 1 when a sample of the collection bears exactly this name.
    [[nodiscard]] bool has_sample_named(my_string const& name) const;

    // Appends the numbers 0, 1, ... 99 in turn to the name of a new sample
    // while a sample of the collection bears it, each time with WARNING 65
    // from origin; after 99 the name stays as it is.
    void rename_duplicate(my_string& name, char const* origin) const;
};

// Writes the "[[Samples]]" subsection of a project file: its header, then
// every sample block in list order.
std::ostream& operator<<(std::ostream& os, Samples& samples);
