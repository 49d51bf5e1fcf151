// The entry point's work: the command line, the run file written for a
// project named there, the checks before a batch and the console messages.
//
// tavicore takes an optional project file (an argument ending in ".tvp"),
// an optional settings file (ending in ".tvs"), "run_silent" and "-help",
// in any case; an empty argument is passed over, and any other argument,
// or a second project or settings file, stops it before anything is
// written. It checks that a project and a settings file named on the
// command line are regular files that open, writes the run file
// "tav_run.txt" for the project (otherwise the run file must exist and be a
// regular file), checks the first project or translation input of the run
// file alike, writes "tavimoro.ini" and calls the batch driver once, with
// a named settings file as read (the batch copies what the reader uses of
// it to the default "tav_run.tvs" once it holds the lock of a project it
// runs). The result directory of a project of the command line is locked
// (made first when the project never ran) before anything is written: a
// run refused because another tavicore runs the project writes nothing,
// and a directory made so goes again when the run ends before it wrote
// anything there. The handler of a stop (batch_stop.h) is installed before
// any of this, and stays to the batch's end. The files it writes are new files of the run's own (a link or
// special file at the name is replaced, never written through), and the
// batch reads the run file and the settings as this run wrote or read them,
// never again by name, so another run started in the same folder cannot
// change them. A project or settings name, or a current directory, holding
// a line break is refused: the run file cannot hold it. Its messages, the help text and "Tavicore terminated gracefully"
// are the only console output of a batch: the analyses write into files.
#pragma once

#include <string>

#include "foundation/my_string.h"

// Set by "run_silent" on the command line.
extern int silentTavimoro;

// Everything main does; returns the exit status: 0 when the help was asked
// or every project of the batch ran successfully, 1 when the run stopped on
// a failure.
int tavicore_main(int argc, char** argv);

// The orderly stop after a MEMORY report ended the batch: "tavicore: out of
// memory" on standard error, the summary files and the log flushed and
// closed. Returns the exit status 1.
int end_after_memory_failure();

// Runs body (tavicore_main) and returns its exit status. Running out of
// memory anywhere in it, reported (a MEMORY report) or not (an allocation
// that fails where nothing catches it), ends in the orderly stop of
// end_after_memory_failure; one not reported is also named in the log.
int run_to_the_end(int (*body)(int, char**), int argc, char** argv);

// The handler of std::terminate: an allocation that fails where no handler
// can catch it (in the constructor of a global object before main, in a
// destructor), and one for whose exception no memory is left (the runtime
// then terminates with no exception), ends the process with "tavicore: out
// of memory" and status 1; any other exception aborts, as without the
// handler, once the run's clean-ups ran and its last sentence named the
// error (the abort stops nothing, and says nothing more).
[[noreturn]] void end_on_uncaught_exception();

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed (a
// run started with `<&- >&- 2>&-`, by some schedulers and daemons), so that
// no file the run opens takes one of them: its console lines would be
// written into a summary file, and a summary file read as input. Called
// before anything else opens a file.
void hold_standard_streams();

// Writes the usage text to the console.
void showHelp();

// Writes the run file "tav_run.txt" of the current directory for one
// project, as a new file of the run's own (a link or special file at the
// name is removed, never written through): the current directory,
// "use_interf_settings", the project path, "0" (append), "0" (keep null
// distributions) and "end"; text gets what was written. False when the
// file could not be written whole (errno then tells why).
[[nodiscard]] bool make_tav_run_txt(my_string const& project_path, std::string& text);

// Writes "tavimoro.ini" into the current directory, as a new file of the
// run's own; nothing reads it. A file that cannot be written is reported
// as not written, and the run exits with status 1.
void make_tavimoro_ini(my_string const& program_path);
