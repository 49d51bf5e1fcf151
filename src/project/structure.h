// Structure: the genetic structure of a project.
//
// A genetic structure is a partition of some of the project's samples into
// groups. For now the class holds the explore scan of a "[[Structure]]"
// subsection written in the identifier-based syntax (explore): it copies
// the number of groups and the sample names of each group into a side file
// for a calling program, without keeping the groups. It keeps its own copy
// of the profile, which profile keys inside the subsection change, and the
// number of groups the subsection announces. The identifier-based reader
// (open) needs the sample objects, which are not kept yet: it writes in the
// log that reading the structure in this syntax is not available, and fails.
#pragma once

#include <fstream>

#include "foundation/my_string.h"
#include "project/profile_settings.h"

class Samples;

class Structure {
public:
    ProfileSettings Profile;   // copy of the profile, changed by profile keys
    int NbGroups = 0;          // number of groups announced by "nbgroups"

    Structure() = default;
    Structure(Structure const&) = delete;
    Structure& operator=(Structure const&) = delete;

    // Reads the subsection after its header into the structure, finding each
    // group member among samples. Not available: 0 after a log line.
    [[nodiscard]] int open(std::ifstream& in, ProfileSettings& profile, Samples& samples);

    // Explore mode: creates (or empties) the file file_name and writes into
    // it, in the order of the subsection, the number of groups on a line and
    // for each group a line "{", one line per sample name and a line "}".
    // 1 when every announced group was found; 0 after an ERROR otherwise.
    [[nodiscard]] int explore(std::ifstream& in, char const* file_name);

    // Scans the value of the identifier id (lower case), writing to out.
    [[nodiscard]] int explore_content(std::ifstream& in, my_string const& id, std::ofstream& out);
};
