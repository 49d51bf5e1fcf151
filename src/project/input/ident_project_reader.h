// The identifier-based readers of the haplotype list and of the distance
// matrix.
//
// The older project reader (Project::open, used by the format translator)
// and explore mode (Project::explore) walk a project file subsection by
// subsection with the tokenizer of foundation/text_input.h. These readers
// take the stream after a "[[HaplotypeDefinition]]" or "[[DistanceMatrix]]"
// header and read its identifier = value entries up to the next '[' or the
// end of the file. Matrix cells are converted by the system's own my_atof
// and kept in single precision. Every refusal is reported once, with the
// origin of the reading step that found it, and makes the reader return 0.
// The two Project methods are defined with them, in ident_project_reader.cpp.
#pragma once

#include <fstream>

#include "model/haplo_db.h"
#include "project/dist_mat.h"
#include "project/profile_settings.h"

namespace project {

// Reads a haplotype-definition subsection into list: the list takes a copy
// of profile and is emptied first. 1 when the subsection was read.
[[nodiscard]] int read_haplotype_list(std::ifstream& ifs, Haplo_DB& list, ProfileSettings const& profile);

// Reads a distance-matrix subsection into m (its profile already set by the
// caller): name, size, label position, labels and data. 1 when read.
[[nodiscard]] int read_distance_matrix(std::ifstream& ifs, DistMat& m);

// Explore mode: sets the name of m from a distance-matrix subsection:
// "none" without data, "Defined In project file" for inline data, or the
// file name of external data. Stops at the data entry.
void get_mat_name(std::ifstream& ifs, DistMat& m);

}  // namespace project
