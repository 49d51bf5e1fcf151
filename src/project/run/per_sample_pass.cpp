// The per-sample pass of a run: the within-population analyses of every
// sample of the collection, one after the other, then the across-sample
// summaries.
//
// When the sampled gametic phases are to be kept, the pass also writes the
// frame of the phase files in "PhaseDistribution" beside the result
// document: each file is a project file that the sampler fills sample by
// sample. The pass writes the project head, every sample's header and
// footer around that sample's analyses, and a structure block of one group
// at the end; the sampler reopens the files by name in between. A phase
// file is opened only for one write and closed again, so at most one is
// open at a time whatever the number of sampled phases.
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <ios>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "model/allele_db.h"
#include "project/input/project_reader.h"
#include "project/samples.h"
#include "run/settings.h"

namespace {

// Keeps the format flags, precision, width and fill of a stream and gives
// them back on leaving the scope; a null stream is left alone.
class FormatKept {
public:
    explicit FormatKept(std::ostream* os) : os_(os)
    {
        if (os_) saved_.copyfmt(*os_);
    }
    ~FormatKept()
    {
        if (os_) os_->copyfmt(saved_);
    }
    FormatKept(FormatKept const&) = delete;
    FormatKept& operator=(FormatKept const&) = delete;

private:
    std::ostream* os_;
    std::ios saved_{nullptr};
};


constexpr std::int64_t task_standard_indices = 1;
constexpr std::int64_t task_linkage_disequilibrium = 16;

char const* const best_phases_file = "QMS_Best_Phases.tvp";
char const* const best_phases_title = "Modal phase estimated with the QMS algorithm";
char const* const estimated_phase_title = "Genotypic data with phase estimated with the QMS algorithm";

// An end of line: a newline, and the stream flushed.
std::ostream& end_of_line(std::ostream& os)
{
    return os << std::endl;
}

// The linkage tests append one block per sample to the linkage file: a
// file left by an earlier run is emptied first. No file is created.
void empty_linkage_file(settings const& run)
{
    if ((run.TaskNumber & task_linkage_disequilibrium) == 0) return;
    if (!std::ifstream(run.ld_file_name.text()).is_open()) return;
    std::ofstream(run.ld_file_name.text(), std::ios::trunc);
}

// Name of the phase file of the i-th sampled phase, without its directory.
std::string estimated_phase_file(int i)
{
    return "QMS_EstimatedPhase#" + std::to_string(i) + ".tvp";
}

// Names phase file `entry` and writes the project head into it (truncating
// the file), titled title, for a project of numSamples samples.
void start_phase_file(settings& run, int entry, my_string const& name, char const* title, int numSamples)
{
    run.gibbs_phase_names[entry] = name;
    std::ofstream& file = run.gibbs_phase_streams[entry];
    file.open(name.text(), std::ios::trunc);
    write_Tavimoro_header_gibbs(title, numSamples, static_cast<int>(ProfileSettings::DataType), file);
    file.close();
}

// Creates the phase directory, the list file and every phase file with its
// project head: entry 0 holds the best phases, entry i + 1 the i-th sampled
// phase. A negative number of sampled phases counts as none.
void create_phase_files(settings& run, int numSamples)
{
    int const sampled = std::max(run.GibbsNumSamples, 0);
    run.gibbs_phase_names.assign(static_cast<size_t>(sampled) + 1, my_string());
    run.gibbs_phase_streams = std::vector<std::ofstream>(static_cast<size_t>(sampled) + 1);

    my_string directory = run.result_doc_path;
    directory.extract_path();
    directory += "PhaseDistribution";
    MY_CreateDirectory(directory.text());
    my_string const prefix = directory + "/";

    settings::gibbs_BatchFilename = prefix + "QMS_PhaseDistribution.tvb";
    std::ofstream list(settings::gibbs_BatchFilename.text(), std::ios::trunc);
    start_phase_file(run, 0, prefix + best_phases_file, best_phases_title, numSamples);
    list << best_phases_file << "\n";
    for (int i = 0; i < sampled; ++i) {
        std::string const file = estimated_phase_file(i);
        start_phase_file(run, i + 1, prefix + file.c_str(), estimated_phase_title, numSamples);
        list << file << "\n";
    }
}

// Opens every phase file in turn for appending, lets write fill it, and
// closes it again. A file that cannot be opened takes nothing.
template <class Write>
void append_to_phase_files(settings& run, Write write)
{
    for (size_t j = 0; j < run.gibbs_phase_streams.size(); ++j) {
        std::ofstream& file = run.gibbs_phase_streams[j];
        file.open(run.gibbs_phase_names[j].text(), std::ios::app);
        write(file);
        file.close();
    }
}

// The size of a sample block of the phase files: the phase sampler writes
// one record of count 1 per individual of an unphased genotypic sample.
int phase_file_sample_size(Population const& sample)
{
    if (sample.profile.GenotypicData != 0 && sample.profile.GameticPhase == 0)
        return static_cast<int>(sample.phenotypes.nb_individuals());
    return sample.numDistinctHaplotypes;
}

// The structure block that ends every phase file: all samples in one group.
void write_phase_structure(std::ostream& os, Samples const& samples)
{
    os << "[[Structure]]\n" << "StructureName=\"Simulated data\"\n" << "NbGroups=1\n" << "Group={\n";
    for (long i = 0; i < samples.count(); ++i) os << "    \"" << samples.Populations[i]->name << "\"\n";
    os << "\t}\n";
}

}  // namespace

int Samples::compute_stuff(Project* project, settings& run)
{
    bool const phaseFiles = run.GibbsOutputGamPhase != 0;
    int const numSamples = static_cast<int>(count());
    empty_linkage_file(run);
    if (phaseFiles) create_phase_files(run, numSamples);
    if ((run.TaskNumber & task_standard_indices) != 0 && run.current_allele_db != nullptr)
        run.current_allele_db->create_pop_freq_vector(numSamples);

    for (long i = 0; i < count(); ++i) {
        Population& sample = *Populations[i];
        if (phaseFiles)
            append_to_phase_files(run, [&](std::ostream& os) {
                write_Tavimoro_sample_header_gibbs(sample.name, phase_file_sample_size(sample), os);
            });
        std::clock_t const start = std::clock();
        if (_AOS_) *_AOS_ << "\nPopulation '" << sample.name << "' : " << end_of_line;
        {
            // Each sample's blocks start from the number format the document
            // had before them: a fixed or precision setting left by one
            // sample does not change the next sample's numbers.
            FormatKept const kept(run.result_file);
            sample.test_methods(run);
        }
        if (_AOS_) *_AOS_ << "done in " << project::elapsed_ms(start) << " ms" << end_of_line;
        if (phaseFiles) append_to_phase_files(run, [](std::ostream& os) { write_Tavimoro_sample_footer_gibbs(os); });
    }
    if (phaseFiles) append_to_phase_files(run, [this](std::ostream& os) { write_phase_structure(os, *this); });

    WriteSummaryStatistics(project, run);
    if (count() > 0) Populations[0]->clean_bnum();
    return 1;
}
