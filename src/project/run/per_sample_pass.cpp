// The per-sample pass of a run: the within-population analyses of every
// sample of the collection, one after the other, then the across-sample
// summaries.
//
// When the sampled gametic phases are to be kept, the pass also writes the
// frame of the phase files in "PhaseDistribution" beside the result
// document (PhaseFiles): each file is a project file that the sampler fills
// sample by sample. The pass starts the files, writes every sample's header
// and footer around that sample's analyses, and a structure block of one
// group at the end; the sampler opens the files by number in between, and a
// sampled-phase file is made when the sampler first writes into it.
//
// The linkage tests append each sample's blocks to the linkage file, which
// the run starts once for all its passes (analysis_passes.cpp).
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <ios>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "model/allele_db.h"
#include "project/input/project_reader.h"
#include "project/samples.h"
#include "config/settings.h"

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

// An end of line: a newline, and the stream flushed.
std::ostream& end_of_line(std::ostream& os)
{
    return os << std::endl;
}

// Starts the phase files of the pass in "PhaseDistribution" beside the
// result document; sampled-phase files are made when the sampler writes
// into them.
void start_phase_files(settings& run, int numSamples)
{
    my_string directory = run.result_doc_path;
    directory.extract_path();
    directory += "PhaseDistribution";
    run.phase_files.start(directory, numSamples, static_cast<int>(ProfileSettings::DataType));
    settings::gibbs_BatchFilename = run.phase_files.list_name();
}

// What write puts into a stream, as one text for every phase file.
template <class Write>
std::string text_of(Write write)
{
    std::ostringstream text;
    write(text);
    return text.str();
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
    if (phaseFiles) start_phase_files(run, numSamples);
    if ((run.TaskNumber & task_standard_indices) != 0 && run.current_allele_db != nullptr)
        run.current_allele_db->create_pop_freq_vector(numSamples);

    for (long i = 0; i < count(); ++i) {
        Population& sample = *Populations[i];
        if (phaseFiles)
            run.phase_files.append_to_all(text_of([&](std::ostream& os) {
                write_Tavimoro_sample_header_gibbs(sample.name, phase_file_sample_size(sample), os);
            }));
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
        if (phaseFiles)
            run.phase_files.append_to_all(text_of([](std::ostream& os) { write_Tavimoro_sample_footer_gibbs(os); }));
    }
    if (phaseFiles)
        run.phase_files.append_to_all(text_of([this](std::ostream& os) { write_phase_structure(os, *this); }));

    WriteSummaryStatistics(project, run);
    if (count() > 0) Populations[0]->clean_bnum();
    return 1;
}
