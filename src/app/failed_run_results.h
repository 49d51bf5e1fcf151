// What the result directory of a failed run holds, once the run has put
// its files in place: said on standard error after "run of ... failed", so
// that a user knows whether to read the results or to correct the project
// and run it again.
#pragma once

#include <string>

#include "project/project.h"

namespace batch {

// The sentence for a run of project whose files are in place in result_dir
// (both as the user named them) and that failed: when the run stopped
// before its analyses (why), the directory holds the page that says so and
// no results; otherwise something after the results failed, and the
// directory holds them.
std::string failed_run_results(std::string const& project, std::string const& result_dir, DataRefusal why);

}  // namespace batch
