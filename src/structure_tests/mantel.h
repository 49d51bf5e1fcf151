// Mantel: the Mantel-test configuration of a project.
//
// The project owns one Mantel object, filled from the Mantel subsection of
// its project file. For now it holds the kind of the Y matrix ("fst" unless
// a reader sets another kind) and its own copy of the project profile, and
// the entry of the identifier-based reader of the subsection (get_settings),
// which is not available yet: it writes so in the log and fails.
#pragma once

#include <fstream>

#include "foundation/my_string.h"
#include "project/profile_settings.h"

class Mantel {
public:
    ProfileSettings profile;   // copy of the project profile
    my_string yType{"fst"};    // kind of the Y matrix, lower case

    Mantel() = default;
    Mantel(Mantel const&) = delete;
    Mantel& operator=(Mantel const&) = delete;

    // Reads the Mantel subsection in the identifier-based syntax, in standing
    // after its header. Not available: 0 after a log line.
    [[nodiscard]] int get_settings(std::ifstream& in);
};
