// The project reader of runs and the helpers its block readers share.
//
// Project::newOpen (project_reader.cpp) reads a project file written in the
// keyword = value form: it handles the profile keywords and the keywords of
// the distance-matrix subsection itself and hands every block to its
// reader: the haplotype list to NewReadHaplotypeList (below), the matrix
// data to DistMat::ReadDistanceMatrix, the samples to
// Samples::NewReadSamples, the genetic structure to
// Structure::NewReadStructure and the Mantel subsection to
// Mantel::NewOpenMantel. All of them share the project file's line counter
// and report every failure once, with the line number in a plain log line.
#pragma once

#include <ctime>
#include <istream>

#include "foundation/my_string.h"
#include "model/haplo_db.h"
#include "project/profile_settings.h"

namespace project {

// Reads the definitions of one "HaplList" block into list: from in standing
// after the keyword line, or from the start of an external list file
// (external true). One definition per line: the identifier, then the
// allelic content, validated for the data type by HaploDef::read_data with
// profile. lineNumber grows with every line read. An inline list ends at a
// line beginning with "}"; an external one also at the end of the file; a
// line holding "DISTANCEMATRIX", "[SAMPLES]", "[STRUCTURE]" or "[MANTEL]"
// (consumed) ends both, an inline one in failure. 1 when read; 0 after a
// report (origin "Haplo_DB::NewReadHaplotypeList()"): an unreadable stream
// (ERROR 40), a repeated identifier (ERROR 31, the list emptied), a number
// of loci that differs from the earlier definitions' (ERROR 70, those stay),
// a refused content (ERROR 33, the list emptied), a missing closing brace
// (ERROR 194).
[[nodiscard]] int NewReadHaplotypeList(Haplo_DB& list, std::istream& in, ProfileSettings& profile,
                                       bool external, int& lineNumber);

// Milliseconds of process time since start, truncated.
long elapsed_ms(std::clock_t start);

// The integer part of value (truncated toward zero), held to the range of
// int; 0 for a NaN. Numbers read from a project file may be any double.
int truncated(double value);

// The path of a file that a project names after EXTERN: the name itself
// when it begins with '/', else dir (the project directory, ending with
// '/') followed by the name.
my_string external_path(my_string const& name, my_string const& dir);

}  // namespace project
