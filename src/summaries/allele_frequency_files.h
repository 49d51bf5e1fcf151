// Allele-frequency files of the samples of a pass: "PopNames.txt",
// "AllAlleleFreqs.txt" and one "AllFreqLocus_<i>.txt" table per locus in
// the result directory (Samples::computeAndOutputAlleFreqPerPop,
// allele_frequency_files.cpp), and the names the summary files share.
#pragma once

#include <string>

class settings;

namespace summaries {

// The directory part of the result document's path, with its final '/'
// or '\' (empty when the path has none).
std::string result_directory(settings const& s);

// The project file's name after its last '/', without its extension: the
// base of the spectrum files.
std::string project_base_name();

}  // namespace summaries
