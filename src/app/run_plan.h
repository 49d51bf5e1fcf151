// What a run file asks for, read into a plan before the batch carries it
// out: the working directory, the mode, the settings file of
// "use_spe_settings", then either the translation block or the list of
// project blocks (each a project path and the flag lines read after it)
// up to the line that ends the list. Each line keeps its number and whether
// it was refused as too long, so that the batch names a refused line when
// it comes to it, as it did when it read the run file project by project.
// The plan holds the lines a batch that runs every project would read, and
// no line past them. Owns no state; touches only the stream it reads.
#pragma once

#include <cstddef>
#include <istream>
#include <vector>

#include "app/run_file_lines.h"
#include "foundation/my_string.h"

// A project block: the project path and its flag lines (the append flag and
// the keep-null-distributions flag), each read while the run file could be
// read, so that there are two, one or none.
struct ProjectBlock {
    RunFileLine path;
    std::vector<RunFileLine> flags;
};

// The translation block: the input and output format names, the input and
// output files, then the lines the input format asks for (the genotypic
// flag of Genepop; the distance matrix file and the population file
// directory of Veltrano). The codes are 0 for a name not in the table.
struct TranslationBlock {
    RunFileLine input_format;
    RunFileLine output_format;
    RunFileLine input_file;
    RunFileLine output_file;
    std::vector<RunFileLine> format_lines;
    int input_code = 0;
    int output_code = 0;
    // A read failed inside the block (a line cut by it would be taken for
    // its value): the system's error of that read; -1 when none failed.
    int read_error = -1;
};

struct RunPlan {
    // False when the run file could not be read at all: nothing else is set.
    bool opened = false;
    RunFileLine working_dir_line;
    // The working directory of line 1, ending in '/' unless empty (a
    // backslash is a character of a folder name, not a separator).
    my_string working_dir;
    RunFileLine mode_line;
    Mode mode = Mode::default_settings;
    // Line 3 in "use_spe_settings" mode.
    RunFileLine settings_line;
    TranslationBlock translation;
    std::vector<ProjectBlock> projects;
    // The line read where the list ended: "end", "END", or the empty line of
    // a read that failed.
    RunFileLine list_end;
    // The list ended at a read that failed other than at the end of the
    // file: what follows is unknown. lines_read then counts the reads, and
    // read_error is the system's error of a read that failed (-1 for none:
    // the stream failed otherwise).
    bool unreadable = false;
    int lines_read = 0;
    int read_error = -1;
};

// Reads the run file from where run stands into its plan.
RunPlan read_run_plan(std::istream& run);

// The project block at index at of the plan's list, or, past its last one,
// the line that ends the list: the line read after the block before it.
RunFileLine const& project_line(RunPlan const& plan, std::size_t at);
