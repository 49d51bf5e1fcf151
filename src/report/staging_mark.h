// The mark of a run's staging directory, and whose a folder found at a
// staging directory's name is.
//
// A run makes its staging directory and, before it stages anything there,
// the empty file ".staging" in it: what the run wrote down to know the
// folder for its own (a folder of the user's may hold the very names a run
// stages, an edited copy of the document under the document's name). A
// folder at the name is a killed run's when it holds the mark, or the
// directory of the earlier files that a run makes there as it puts its
// files in place (named as the staging directory, and holding the record
// of the changes, leftover_recovery.h), or nothing at all, and besides
// them only names that a run stages there. Any other folder is not a
// run's: the next run keeps it aside whole (".kept") and names it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace staging {

inline constexpr char mark_name[] = ".staging";

// True when the folder leaf (a staging directory's name), holding entries
// (each name, and whether it is a directory), is a killed run's, for the
// project whose result files are named from stem.
[[nodiscard]] bool made_by_a_run(std::vector<std::pair<std::string, bool>> const& entries, std::string const& leaf,
                                 std::string const& stem);

// Makes the mark in the staging directory open at stage; false, errno
// telling why, when it cannot be made.
[[nodiscard]] bool make_mark(int stage);

}  // namespace staging
