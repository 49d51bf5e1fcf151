// Translate mode of the run file: its translation block (the input and
// output formats, the input and output files, and the lines the input
// format asks for) read, the log opened next to the input file, and the
// file handed to the format translator. Touches the run file's stream, the
// log, standard error and, through the translator, the files it names.
#pragma once

#include "app/batch_driver.h"
#include "app/run_file_lines.h"

// Carries out the translation block that follows line 2; returns 1 when the
// translation was made, 0 when it was refused or failed (said in the log,
// on standard error, or both). The batch's end is left to the caller.
int run_translation(RunFileLines& lines, CommandLineInput& given);
