// The batch driver and its run file.
//
// tavistart carries out one batch. It reads the run file "tav_run.txt",
// which names a working directory, a mode and a list of project blocks (the
// project path, an append flag and a keep-null-distributions flag, ending
// at a line "end" or "END"), and for each project in turn creates the
// result directory and the log, seeds the random-number generator, reads
// the settings into the project's settings and runs the project (or, in
// explore mode, only scans it). The run file is read into its plan
// (run_plan.h) and the settings file once, when the batch starts (in
// "use_ass_settings" mode, each project's when the project starts): every
// project reads its settings from that text, so that a file that another
// run rewrites meanwhile changes nothing in this batch. In translate mode
// it hands one data file to the format translator instead. It creates the
// one Project of the process; the entry point destroys it afterwards.
//
// Modes (line 2 of the run file): "translate"; "use_spe_settings", with the
// settings file on line 3; "use_ass_settings", the settings file next to
// each project; "explore"; any other word selects "tav_run.tvs" in the
// working directory. Every line loses its carriage-return and line-feed
// characters, so run files with either line end work.
//
// A project file that cannot be read ends the batch after "error" has been
// written into "tav_pro.txt" of the working directory; a settings file that
// cannot be opened (in every mode but explore) ends it after a log line.
// Besides the specified log and console texts, every failed project gets
// one line on standard error naming its path and the reason (or the log to
// read), a project whose log holds warnings or errors one line naming the
// log, a batch that stops at a project one line naming that project and
// one naming each project listed after it ("not run: <path>"), and a batch
// with failures a last line "N of M projects failed" (M counts every
// listed project; ", K not run" follows when the batch stopped early), or,
// when no project failed but a file was not written whole (a batch summary
// file, also named in each project's log), "the batch failed: N file(s)
// named above not written whole". A run-file line longer than a line can
// be is named and refused (the batch fails; standing for a project, it is
// one that is not found), and a run file that cannot be read further stops
// the batch with a line. A translation that is written with warnings or
// errors in its log gets one line naming the input and the log; one whose
// log cannot be written is not made.
#pragma once

#include <istream>
#include <memory>

#include "app/project_result_dir.h"
#include "app/result_dir_lock.h"
#include "app/run_file_lines.h"
#include "foundation/my_string.h"
#include "config/settings.h"
#include "project/project.h"

// The one project of the process: created by the driver, deleted by the
// entry point.
extern std::unique_ptr<Project> PPP;

// The working directory (line 1 of the run file, ending in '/' unless
// empty); the start directory until line 1 is read.
extern my_string TavimoroExeDirectory;

// What the run puts before the name of a file of the working directory
// ("tav_run.tvs", "tav_pro.txt") to open it: nothing when the run file is
// the one the entry point wrote for a project of the command line, whose
// working directory is the current directory (so that a working directory
// whose absolute path is longer than PATH_MAX still works), else
// TavimoroExeDirectory.
char const* working_dir_prefix();

// The current project path, the current settings path and the run file path.
extern my_string proj_file;
extern my_string set_file;
extern my_string run_file;

// The run file name, "tav_run.txt".
my_string getTavRunString();

// Carries out one batch; start_dir is the directory in which
// "glbstreams.txt" and the run file are looked up (empty: the current
// directory). Returns 1 when every project of the batch ran successfully
// (or a requested translation was made), 0 when the batch stopped on a
// failure or a project failed.
int tavistart(char const* start_dir);

// What the entry point hands to the batch besides the run file.
struct CommandLineInput {
    // The settings file named on the command line as this run read it:
    // every mode but "use_spe_settings" takes its settings from it, whatever
    // the working directory is called, not from a file that another run
    // may have rewritten since. None when no settings file was named.
    SettingsText const* settings = nullptr;
    // Its path as named there: what the reader uses of it is copied to the
    // default settings file "tav_run.tvs" of the current directory (unless
    // it is that file under whatever name) once the batch holds the lock of
    // the first project it runs, or once its translation is made, so that
    // a batch that runs nothing, every project of it being run by another
    // tavicore, leaves that file as the other run wrote it.
    char const* settings_path = nullptr;
    // The run file is the one the entry point wrote for a project of the
    // command line: its working directory is the current directory.
    bool run_file_written = false;
    // The lock of that project's result directory, taken before the entry
    // point wrote anything; none when it was not taken there.
    LockTakenAhead const* lock = nullptr;
};

// The same from the run file open at run, read from where it stands (the
// entry point checks it first, or writes it for a project of the command
// line).
int tavistart(char const* start_dir, std::istream& run, CommandLineInput const& given);
