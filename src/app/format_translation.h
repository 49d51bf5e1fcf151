// The hand-over of one data file from the batch driver to the format
// translator.
//
// In translate mode the run file names an input and an output format, the
// input and output files and, for some input formats, further files; the
// driver reads them into a TranslationRequest and calls translate_data_file,
// which has the format translator (convert/imp_exp.h) read the input into
// an intermediate project file of the working directory and write the
// output from it. The intermediate file is made under a fresh name
// ("dum_tav_" followed by six characters and ".tvp") that no file had, so
// that no file of the user is written or deleted in its place, and is
// deleted at the end of the translation. A translation never writes over a
// file it reads: an output file that is the input file (under any name) is
// refused and nothing is written. Nor does it write anything from an input
// that is not a readable file, or whose data logged an ERROR while they
// were read and prepared: the output would be empty or damaged.
#pragma once

#include <string>

#include "foundation/my_string.h"

// Codes of the data formats.
enum FormatCode {
    GenepopFormat = 1,
    PhylipFormat = 2,
    MegaFormat = 3,
    BiosysFormat = 4,
    VeltranoFormat = 5,
    TavimoroFormat = 7,
};

struct TranslationRequest {
    int input_code = 0;
    int output_code = 0;
    my_string input_file;
    my_string output_file;
    my_string working_dir;        // the batch's working directory, ending in '/'
    int genotypic = 0;            // Genepop input: 0 haplotypic data
    my_string dist_matrix_file;   // Veltrano input: the distance matrix
    my_string pop_file_dir;       // Veltrano input: directory of the population files
};

// Converts the input file into the output file with the driver's project
// PPP. Returns the empty text when the output was written; otherwise why it
// was not (refused, the input is no readable file, the intermediate project
// could not be made or read, its data logged an ERROR, or the output could
// not be written), for the caller to report.
[[nodiscard]] std::string translate_data_file(TranslationRequest const& request);
