// The hand-over of one data file from the batch driver to the format
// translator.
//
// In translate mode the run file names an input and an output format, the
// input and output files and, for some input formats, further files; the
// driver reads them into a TranslationRequest and calls translate_data_file,
// which has the format translator (convert/imp_exp.h) read the input into
// the intermediate project file "dum_tav.tvp" of the working directory and
// write the output from it. A translation never writes over a file it
// reads: an output file that is the input file (under any name), or an
// intermediate file that is the input or the output file, is refused with a
// log line and nothing is written.
#pragma once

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
// PPP. Returns 1 when the translation ran, 0 when it was refused (after a
// log line).
[[nodiscard]] int translate_data_file(TranslationRequest const& request);
