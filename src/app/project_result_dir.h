// The result directory of a project ("<project>.res/" beside it), made
// before the project's run writes anything, and the error signal a calling
// program reads when a project cannot be read or its directory cannot be
// made. Touches the file system at those two names and standard error.
#pragma once

#include "app/made_result_dir.h"
#include "foundation/my_string.h"

// Writes the signal "error" and a line feed into working_dir followed by
// "tav_pro.txt" (created or truncated): a calling program finds there that
// a project could not be read or scanned.
void write_error_signal(char const* working_dir);

// Creates the result directory of the project: result_dir becomes the
// project path without its extension followed by ".res/" (an existing
// directory is kept; one made here is handed to made, which removes it
// again when the run ends before it wrote anything there). Returns 1; when the project file cannot be opened for
// reading (or is a directory), or the result directory cannot be made or
// is a symbolic link (the run writes into no directory but its own), writes
// the error signal into working_dir, says why on standard error and
// returns 0.
[[nodiscard]] int create_log_dir(char const* working_dir, char const* project_path,
                                 my_string& result_dir, MadeResultDir& made);
