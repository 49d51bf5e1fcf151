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
// project file: NewReadSamples (samples_reader.cpp) for the keyword = value
// form that runs read, Read for the older identifier-based form and explore
// for the explore-mode scan. verify_data (data_verification.cpp) checks the
// samples before any analysis. The passes here hand one operation to every
// sample in list order: allele-database pointers, upper-casing and joining
// of sequence data, and the work estimate of the run's progress counters.
// operator<< writes the collection back as a "[[Samples]]" subsection.
#pragma once

#include <fstream>
#include <ostream>

#include "foundation/my_string.h"
#include "foundation/pointer_array.h"
#include "model/haplo_db.h"
#include "project/population.h"
#include "project/profile_settings.h"

class Project;
class TAlleleDB;
class settings;

class Samples {
public:
    ProfileSettings Profile;                              // the collection's copy of the project profile
    MY_TIArrayAsVector<Population> Populations{19, 20};   // owning, in reading order; room for 20
    int NbDifferentHaplotypes = 0;   // different haplotypes over all samples
    bool GroupLevel = false;         // the samples stand for pooled groups
    long NbMutations = 0;            // mutations placed by the last simulation pass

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
    // the estimate of the work of the collection-wide analyses: the AMOVA,
    // pairwise-FST and differentiation-test permutations and the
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

    // Across-sample summary tables of a pass; defined with the summaries.
    void WriteSummaryStatistics(Project* project, settings& run);

    // Reads the samples of a "[[Samples]]" subsection in the identifier-based
    // syntax, positioned after its header. The emptied collection takes a
    // copy of profile; 1 when the profile declares no sample, otherwise 0
    // after a log line saying that this reading is not available.
    [[nodiscard]] int Read(std::ifstream& in, ProfileSettings& profile, Haplo_DB& list);

    // Explore mode: writes profile's NbSamples and then the name of each
    // sample, one per line, into "samples.txt" of the current directory
    // (replaced). A name is the quoted text after the '=' of a line that
    // holds "samplename" in any letter case. 1 when all NbSamples names were
    // found; 0 after a WARNING when the stream ended first.
    [[nodiscard]] int explore(std::ifstream& in, ProfileSettings& profile);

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
    [[nodiscard]] bool open_external(std::ifstream& file, my_string const& line, int lineNumber,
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
