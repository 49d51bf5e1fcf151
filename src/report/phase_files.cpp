/*
 * Writes a numbered set of project files and a list file that names them. start() makes the
 * directory, the list and entry 0; open() makes later entries on demand. The text given to
 * append_to_all() goes to the files already made and is kept in frame_, so that a file made later
 * begins with it too.
 */
#include "report/phase_files.h"

#include <sstream>

#include "foundation/file_helpers.h"

namespace {

char const* const best_phases_file = "QMS_Best_Phases.tvp";
char const* const best_phases_title = "Modal phase estimated with the QMS algorithm";
char const* const estimated_phase_title = "Genotypic data with phase estimated with the QMS algorithm";

// Name of entry `entry`, without its directory.
std::string file_of(int entry)
{
    if (entry == 0) return best_phases_file;
    // Entry 1 is "QMS_EstimatedPhase#0.tvp", as entry 0 has a name of its own.
    return "QMS_EstimatedPhase#" + std::to_string(entry - 1) + ".tvp";
}

std::string project_head(char const* title, int numSamples, int data_type)
{
    std::ostringstream head;
    write_Tavimoro_header_gibbs(title, numSamples, data_type, head);
    return head.str();
}

}  // namespace

void PhaseFiles::start(my_string const& directory, int numSamples, int data_type)
{
    // Reset first: when the directory cannot be made, made_ stays 0 and append_to_all() writes to
    // no file.
    made_ = 0;
    frame_.clear();
    prefix_ = directory + "/";
    list_name_ = prefix_ + "QMS_PhaseDistribution.tvb";
    if (!make_own_directory(directory.text())) return;
    open_for_writing(list_name_.text(), std::ios::trunc) << best_phases_file << "\n";
    open_for_writing(name(0).text(), std::ios::trunc)
        << project_head(best_phases_title, numSamples, data_type);
    head_of_sampled_ = project_head(estimated_phase_title, numSamples, data_type);
    made_ = 1;
}

void PhaseFiles::append_to_all(std::string const& text)
{
    frame_ += text;
    for (int entry = 0; entry < made_; ++entry) open_for_writing(name(entry).text(), std::ios::app) << text;
}

OutputFile PhaseFiles::open(int entry)
{
    // Entries are made without gaps: with made_ at 1, open(3) makes 1, 2 and 3, so the list keeps
    // their order.
    if (!started() || entry < 0) return {};
    while (made_ <= entry) make_next();
    return open_for_writing(name(entry).text(), std::ios::app);
}

my_string PhaseFiles::name(int entry) const
{
    return prefix_ + file_of(entry).c_str();
}

void PhaseFiles::make_next()
{
    open_for_writing(name(made_).text(), std::ios::trunc) << head_of_sampled_ << frame_;
    open_for_writing(list_name_.text(), std::ios::app) << file_of(made_) << "\n";
    ++made_;
}
