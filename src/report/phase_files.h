// PhaseFiles: the project files into which the Gibbs sampler writes the
// gametic phases it samples, in the directory "PhaseDistribution" beside the
// result document.
//
// Entry 0 is "QMS_Best_Phases.tvp", entry i + 1 the file of the i-th sampled
// phase, "QMS_EstimatedPhase#" i ".tvp". Each is a project file: its head,
// then per sample of the pass the sample's header, what the sampler wrote
// and the footer, then a structure block. The per-sample pass starts the
// files and writes the frame (headers, footers, structure) into every file
// made so far; the sampler opens an entry by number to write between them.
//
// A sampled-phase file is made only when the sampler first writes into it:
// it then receives its head and the frame written so far, and its name is
// added to the list file "QMS_PhaseDistribution.tvb". Nothing is therefore
// made in proportion to GibbsNumSamples before the sampler runs, and nothing
// at all when no sampler runs. A file is opened only for one write and
// closed again, so at most one is open at a time.
#pragma once

#include <fstream>
#include <string>

#include "foundation/file_descriptor.h"
#include "foundation/my_string.h"

class PhaseFiles {
public:
    // Starts the files of a pass of numSamples samples of data type
    // data_type in directory (made when missing, a link of that name
    // replaced): the list file and the best-phase file are written anew
    // with their heads; no sampled-phase file is made yet. A second pass
    // starts anew. A directory that cannot be made is reported, and nothing
    // is started.
    void start(my_string const& directory, int numSamples, int data_type);
    bool started() const { return made_ > 0; }
    // Number of entries made in this pass (0 before start).
    int made() const { return made_; }

    // Appends text to every file made so far; files made later receive it
    // after their head.
    void append_to_all(std::string const& text);

    // Entry `entry` opened for appending: entries not yet made up to it are
    // made first, in order. Not open when the files are not started or the
    // entry is negative.
    OutputFile open(int entry);

    // Path of entry `entry` within the started directory.
    my_string name(int entry) const;
    // Path of the list file.
    my_string const& list_name() const { return list_name_; }

private:
    void make_next();

    my_string prefix_;      // the directory and a '/'
    my_string list_name_;
    std::string head_of_sampled_;   // project head of a sampled-phase file
    std::string frame_;             // what every file received after its head so far
    int made_ = 0;
};
