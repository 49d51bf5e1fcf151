// The hand-over of one data file from the batch driver to the format
// translator.
//
// In translate mode the run file names an input and an output format, the
// input and output files and, for some input formats, further files; the
// driver reads them into a TranslationRequest and calls translate_data_file.
// The translator is not available yet: the call logs that nothing was
// converted and fails, and the batch ends. The conversion, through a
// temporary project file in the working directory, replaces this body.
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

// Converts the input file into the output file. Returns 1 when the output
// was written, 0 otherwise (after a log line).
[[nodiscard]] int translate_data_file(TranslationRequest const& request);
