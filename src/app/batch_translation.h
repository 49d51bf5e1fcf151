// Translate mode of the run file: the translation block of its plan (the
// input and output formats, the input and output files, and the lines the
// input format asks for) carried out: the log opened next to the input
// file, and the file handed to the format translator. Touches the log,
// standard error and, through the translator, the files it names.
#pragma once

#include "app/batch_driver.h"
#include "app/batch_messages.h"
#include "app/run_plan.h"

// Carries out the translation block of the plan, coming to its lines in
// lines as the block is read; returns 1 when the
// translation was made, 0 when it was refused or failed (said in the log,
// on standard error, or both). The batch's end is left to the caller.
int run_translation(TranslationBlock const& block, batch::LinesTaken& lines, CommandLineInput& given);
