// Samples: the sample collection of a project.
//
// The collection keeps its own copy of the project profile. For now it holds
// the explore scan of the "[[Samples]]" subsection (explore), which lists
// the number of samples and their names in "samples.txt" for a calling
// program, and the entry of the identifier-based reader (Read). The sample
// objects themselves are not kept yet: Read accepts a profile that declares
// no sample and otherwise writes in the log that reading samples in this
// syntax is not available, and fails.
#pragma once

#include <fstream>

#include "model/haplo_db.h"
#include "project/profile_settings.h"

class Samples {
public:
    ProfileSettings Profile;   // the collection's copy of the project profile

    Samples() = default;
    Samples(Samples const&) = delete;
    Samples& operator=(Samples const&) = delete;

    // Number of samples held: none, since no reader fills the collection yet.
    long count() const { return 0; }

    // Reads the samples of a "[[Samples]]" subsection in the identifier-based
    // syntax, in standing after its header. The collection takes a copy of
    // profile; 1 when the profile declares no sample, otherwise 0 after a
    // log line saying that this reading is not available.
    [[nodiscard]] int Read(std::ifstream& in, ProfileSettings& profile, Haplo_DB& list);

    // Explore mode: writes profile's NbSamples and then the name of each
    // sample, one per line, into "samples.txt" of the current directory
    // (replaced). A name is the quoted text after the '=' of a line that
    // holds "samplename" in any letter case. 1 when all NbSamples names were
    // found; 0 after a WARNING when the stream ended first.
    [[nodiscard]] int explore(std::ifstream& in, ProfileSettings& profile);
};
