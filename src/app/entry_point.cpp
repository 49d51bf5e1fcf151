#include "app/entry_point.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "foundation/run_exit.h"
#include "foundation/text_lines.h"
#include "foundation/value_array.h"
#include "app/batch_driver.h"
#include "app/batch_stop.h"
#include "app/result_dir_lock.h"
#include "report/batch_streams.h"
#include "config/settings.h"

int silentTavimoro = 0;

namespace {

constexpr char version[] = "1.0";
constexpr char build_date[] = __DATE__;

// The usage text after its title lines; each line is written after a line
// feed.
constexpr char const* help_lines[] = {
    "",
    "  TAVICORE is the console version of Tavimoro",
    "",
    "  Usage:",
    "  ------",
    "  tavicore <project file name (*.tvp)> | <settings file (*.tvs)>",
    "            | run_silent\n",
    "",
    "  The three arguments are optional. If no argument is provided",
    "  tavicore will look for the file tav_run.txt where the name of a",
    "  project file should be indicated. If it does not find the project",
    "  file defined in tav_run.txt, the present message is shown.",
    "",
    "  The argument <project file name> needs to be put",
    "  within quotes if it contains whitepaces",
    "",
    "  The argument <settings file (*.tvs)> allows one to use",
    "  a specific setting file for the computations ",
    "  If no settings file is specified, it will use the default setting file",
    "  tav_run.tvs.",
    "",
    "  run_silent: if present on the command line, tavicore will not output",
    "              computation progress in the console",
    "",
    "  Examples:",
    "    tavicore test.tvp test.tvs",
    "       This will analyse the file 'test.tvp' using the settings defined in the",
    "       file 'test.tvs'.",
    "",
    "    tavicore",
    "       This will read the file 'tav_run.txt' to see which project(s) need(s) to",
    "       be analysed, and which setting file to use (tav_run.tvs) or <project name>.tvs.",
    "",
};

struct CommandLine {
    bool help = false;
    my_string project;         // empty when none was given
    my_string settings_path;   // empty when none was given
    // The first argument refused: its standard-error line and its console
    // line. The run must not go on without what the user meant by it.
    std::optional<std::string> refused;
    std::string refused_console;
};

bool ends_with(std::string const& text, std::string_view end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool holds_line_break(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// The text with its carriage returns and line feeds written as \r and \n,
// so that a message naming it stays on one line.
std::string shown_on_one_line(std::string_view text)
{
    std::string shown;
    for (char const c : text) shown += c == '\n' ? "\\n" : c == '\r' ? "\\r" : std::string(1, c);
    return shown;
}

// Takes a project or settings argument into slot, refusing a second one:
// only one project runs with one settings file, and a later argument must
// not silently replace an earlier one. A name holding a line break is
// refused: written into the run file, each break would start a line of its
// own, read as other projects and flags.
void take_file(CommandLine& line, my_string& slot, char const* what, char const* argument)
{
    if (line.refused) return;
    if (holds_line_break(argument)) {
        std::string const shown = shown_on_one_line(argument);
        line.refused = std::string("the ") + what + " name '" + shown +
                       "' holds a line feed or a carriage return, which a run file cannot hold; nothing was run";
        line.refused_console = "The argument '" + shown + "' holds a line break, aborting tavicore";
        return;
    }
    if (slot.is_null()) {
        slot = argument;
        return;
    }
    line.refused = std::string("a second ") + what + " '" + argument + "' is given after '" + slot.text() +
                   "': one is taken at a time; nothing was run";
    line.refused_console = std::string("The argument '") + argument + "' is a second " + what + ", aborting tavicore";
}

// Examines every argument after the program path, as a whole word: a
// project ends in ".tvp", a settings file in ".tvs" and a keyword is
// "run_silent" or "-help", in any case. An empty argument means nothing and
// is passed over; any other is refused, so that a file name holding one of
// these words is never taken for it.
CommandLine examine_arguments(int argc, char** argv)
{
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        std::string const argument = argv[i];
        std::string lower = argument;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (argument.empty()) {
            continue;
        } else if (lower == "run_silent") {
            silentTavimoro = 1;
            std::cout << "Running tavicore in silent mode ...\n";
        } else if (lower == "-help") {
            line.help = true;
        } else if (argument.size() > static_cast<std::size_t>(my_string::max_length - 1)) {
            if (!line.refused) {
                line.refused = "an argument of " + std::to_string(argument.size()) +
                               " characters is longer than a path can be; nothing was run";
                line.refused_console = "An argument is too long, aborting tavicore";
            }
        } else if (ends_with(lower, ".tvp")) {
            take_file(line, line.project, "project file", argv[i]);
        } else if (ends_with(lower, ".tvs")) {
            take_file(line, line.settings_path, "settings file", argv[i]);
        } else if (!line.refused) {
            line.refused = "argument '" + argument +
                           "' is not understood: expected a project file (.tvp), a settings file (.tvs), "
                           "run_silent or -help; nothing was run";
            line.refused_console = "The argument '" + argument + "' is not understood, aborting tavicore";
        }
    }
    return line;
}

// The current directory as the system spells it (a backslash is a
// character of a folder name); empty when it cannot be had.
my_string current_directory()
{
    std::error_code error;
    std::filesystem::path const dir = std::filesystem::current_path(error);
    return my_string(error ? "" : dir.c_str());
}

// Waits for a line from standard input: Enter alone ends the wait, as does
// the end of the input.
void wait_for_key()
{
    std::string line;
    std::getline(std::cin, line);
}

// Console stop after a failed check: one line on standard error naming the
// file and why it failed, then on the console the message, the help text
// and the wait for a key. Returns the exit status 1.
int abort_run(std::string const& failure, my_string const& message)
{
    foundation::set_run_doing(nullptr);   // nothing of a run is left
    std::cerr << "tavicore: " << failure << std::endl;
    std::cout << message << "\n\n";
    showHelp();
    std::cout << "Press a key to terminate program \n";
    wait_for_key();
    return 1;
}

// The next run-file line as the batch reads it: a line that the batch
// refuses as too long is read as the text that stands for it there.
my_string next_run_line(std::istream& run)
{
    bool refused = false;
    return read_run_file_line(run, refused);
}

// The first project of the run file after its head: the first line
// containing ".tvp", with ".tvp" for its extension. False when no line
// contains ".tvp".
bool first_listed_project(std::istream& run, my_string& project)
{
    while (run) {
        my_string line = next_run_line(run);
        if (line.contains(".tvp")) {
            line.remove_extension();
            project = line + ".tvp";
            return true;
        }
    }
    return false;
}

// The standard-error line of an input that is not a regular file that
// opens: what it is, its path and why. Empty when it can be read.
std::string unreadable(char const* what, my_string const& path, InputKind kind)
{
    if (kind == InputKind::regular) return "";
    return std::string(what) + " " + path.text() + " " + why_unreadable(kind);
}

std::string unreadable(char const* what, my_string const& path)
{
    return unreadable(what, path, input_kind(path.text()));
}

// Reads the head of the run file: the working directory (line 1), the mode
// word (line 2) and, for "use_spe_settings", the settings file (line 3),
// none of which names a project, whatever folder names they hold. Returns
// the mode word.
my_string read_run_file_head(std::istream& run)
{
    (void)next_run_line(run);   // the working directory
    my_string mode = next_run_line(run);
    if (mode_of(mode) == Mode::specific_settings) (void)next_run_line(run);
    return mode;
}

// A translate run file (mode line "translate") names its input file on
// line 5, after the two format lines; its output file on line 6 is made by
// the run and is never checked.
my_string translation_input(std::istream& run)
{
    (void)next_run_line(run);   // input format
    (void)next_run_line(run);   // output format
    return next_run_line(run);
}

// Checks the first project, or the translation input, that the user's run
// file lists: a regular file that opens. Returns 0 when the batch may start
// (also when none is listed), else the exit status after the console stop.
// The stream is left at its start.
int check_listed_project(std::istream& run, my_string const& run_name)
{
    my_string project;
    bool const translation = mode_of(read_run_file_head(run)) == Mode::translate;
    bool listed = true;
    if (translation)
        project = translation_input(run);
    else
        listed = first_listed_project(run, project);
    if (run.bad())
        return abort_run(std::string("cannot read ") + run_name.text() + " (" + std::strerror(read_error(run)) + ")",
                         my_string("The necessary file ") + run_name + " could not be read, aborting tavicore");
    run.clear();
    run.seekg(0);
    if (!listed) return 0;
    if (std::string const failure = unreadable(translation ? "input file" : "project file", project); !failure.empty())
        return abort_run(failure, my_string("Project file '") + project + "' listed in " + run_name +
                                      " does not exist, aborting tavicore");
    return 0;
}

// What the checks hand to the batch: the run file, as this run wrote it for
// a project of the command line or open once for the check and the batch,
// the settings file of the command line as read once, and the lock of the
// project of the command line.
struct BatchInput {
    std::unique_ptr<std::istream> run;
    std::optional<SettingsText> settings;
    std::optional<LockTakenAhead> lock;
};

// Locks the result directory of the project of the command line (made
// when the project never ran) before anything is written, so that a run
// refused because another tavicore runs the project leaves the run file and
// the settings as that run wrote them. Returns 0 when the batch may start
// (the lock, when one was had, in input; when none, the batch makes the
// directory, locks it or says why), else the exit status after the
// refusal.
int lock_before_writing(my_string const& project, BatchInput& input)
{
    LockTakenAhead& lock = input.lock.emplace();
    LockedResultDir::Outcome const outcome = lock_result_dir_ahead(project, lock);
    if (outcome == LockedResultDir::Outcome::in_use) {
        std::cerr << "tavicore: " << lock.message << std::endl;
        return 1;
    }
    if (outcome == LockedResultDir::Outcome::not_opened) input.lock.reset();
    return 0;
}

// Writes the run file for the project of the command line; the batch reads
// the text written, which no other process can change. Returns the
// standard-error line of a failure, empty on success.
std::string write_run_file(my_string const& project, BatchInput& input)
{
    my_string const run_name = getTavRunString();
    my_string const directory = current_directory();
    if (holds_line_break(directory.text()))
        return "the working directory '" + shown_on_one_line(directory.text()) +
               "' holds a line feed or a carriage return, which the run file " + run_name.text() +
               " cannot hold; nothing was run";
    std::string text;
    errno = 0;
    if (!make_tav_run_txt(project, text))
        return std::string("cannot write ") + run_name.text() + " in the working directory " + directory.text() +
               " (" + std::strerror(errno) + ")";
    input.run = std::make_unique<std::istringstream>(text);
    return "";
}

// The checks before the batch, made before anything is written: a project
// and a settings file named on the command line are regular files that
// open, the run file exists (written for a project of the command line) and
// is a regular file, and its first project or translation input is a
// regular file that opens; a project of the command line that another
// tavicore runs is refused before the run file is written. Returns 0 when
// the batch may start, with what it reads in input, else the exit status
// after the console stop or the refusal.
int check_before_batch(CommandLine const& line, BatchInput& input)
{
    my_string const run_name = getTavRunString();
    if (!line.project.is_null()) {
        if (std::string const failure = unreadable("project file", line.project); !failure.empty())
            return abort_run(failure, my_string("Project file '") + line.project + "' does not exist, aborting tavicore");
    }
    if (!line.settings_path.is_null()) {
        // Opened once, and read only as the regular file it was found to be.
        LineFile settings(line.settings_path.text());
        std::string failure = unreadable("settings file", line.settings_path, settings.kind());
        if (failure.empty() && !read_settings_text(settings, input.settings.emplace())) {
            int const error = read_error(settings);
            failure = std::string("settings file ") + line.settings_path.text() + " cannot be read (" +
                      std::strerror(error != 0 ? error : EIO) + ")";
        }
        if (!failure.empty())
            return abort_run(failure, my_string("The setting file '") + line.settings_path +
                                          "' does not exist, aborting tavicore");
    }
    if (!line.project.is_null()) {
        foundation::set_run_doing(batch::starting);
        if (int const status = lock_before_writing(line.project, input)) return status;
        if (std::string const failure = write_run_file(line.project, input); !failure.empty()) {
            if (input.lock) input.lock->made.remove_if_empty();
            return abort_run(failure, my_string("The necessary file ") + run_name +
                                          " could not be written, aborting tavicore");
        }
    } else {
        // Opened once, and read only as the regular file it was found to be.
        auto run = std::make_unique<LineFile>(run_name.text());
        if (std::string const failure = unreadable("run file", run_name, run->kind()); !failure.empty())
            return abort_run(failure,
                             my_string("The necessary file ") + run_name + " does not exist, aborting tavicore");
        input.run = std::move(run);
        if (int const status = check_listed_project(*input.run, run_name)) return status;
    }
    return 0;
}

}  // namespace

void showHelp()
{
    std::cout << "\n                             TAVICORE v " << version << " (" << build_date << ")"
              << "\n                             ========";
    for (char const* text : help_lines) std::cout << '\n' << text;
    std::cout << '\n';
}

bool make_tav_run_txt(my_string const& project_path, std::string& text)
{
    std::ostringstream lines;
    lines << current_directory() << '\n'
          << "use_interf_settings\n"
          << project_path << '\n'
          << "0\n"
          << "0\n"
          << "end\n";
    text = lines.str();
    OutputFile run = open_own_file(getTavRunString().text(), false);
    run << text;
    run.close();
    return !run.fail();
}

void make_tavimoro_ini(my_string const& program_path)
{
    OutputFile ini = open_for_writing("tavimoro.ini", std::ios::trunc);
    ini << "false\ntrue\nfalse\nfalse\nWeb browser\nText editor\n"
        << program_path << "\nRcmd\n"
        << current_directory() << '\n';
    for (int i = 10; i <= 22; ++i) ini << "false\n";
    ini << '\n';
}

int tavicore_main(int argc, char** argv)
{
    settings::message = "";
    settings::old_message = "";
    proj_file = "";
    set_file = "";
    run_file = "";
    CommandLine const line = examine_arguments(argc, argv);
    if (line.refused) return abort_run(*line.refused, line.refused_console.c_str());
    if (line.help) {
        showHelp();
        return 0;
    }
    // Under every handler of a stop that the run installs, from before
    // anything is made.
    batch::StopHandler const stop;
    BatchInput input;
    if (int const status = check_before_batch(line, input)) return status;
    // tavimoro.ini is written before the batch counts its files: one that
    // cannot be written fails the run here.
    int const unwritten = files_not_written();
    make_tavimoro_ini(argc > 0 && argv[0] ? argv[0] : "");
    bool const ini_written = files_not_written() == unwritten;
    int const all_ran = tavistart("", *input.run,
                                  {input.settings ? &*input.settings : nullptr,
                                   input.settings ? line.settings_path.text() : nullptr, !line.project.is_null(),
                                   input.lock ? &*input.lock : nullptr});
    std::cout << "Tavicore terminated gracefully\n";
    proj_file = "";
    set_file = "";
    TavimoroExeDirectory = "";
    run_file = "";
    PPP.reset();
    return all_ran && ini_written ? 0 : 1;
}

int end_after_memory_failure()
{
    foundation::say_out_of_memory();
    foundation::end_run_early("the run ended");
    drop_held_summary_lines();   // the run's results are not put in place
    batch::say_lines_of_stop();
    close_all_global_streams();
    if (_AOS_) _AOS_->flush();
    E.CloseLog_file();
    return 1;
}

int run_to_the_end(int (*body)(int, char**), int argc, char** argv)
{
    try {
        return body(argc, argv);
    } catch (ExceptionType) {
        return end_after_memory_failure();   // the report is in the log
    } catch (std::bad_alloc const&) {
        E.report(ERROR, "not enough memory: the run stopped here");
        return end_after_memory_failure();
    }
}

void hold_standard_streams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is taken: this one, as those below it
        // are open.
        int const held = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (held != fd && held >= 0) ::close(held);
    }
}

void end_on_uncaught_exception()
{
    // The runtime ends the process through here with no exception when it
    // cannot allocate the one it is to throw (std::bad_alloc when no byte
    // is left), and a rethrow below may fail alike, calling here again.
    static std::atomic<int> calls{0};
    if (calls.fetch_add(1) > 0 || !std::current_exception()) foundation::exit_out_of_memory();
    try {
        std::rethrow_exception(std::current_exception());
    } catch (std::bad_alloc const&) {
        foundation::exit_out_of_memory();
    } catch (ExceptionType) {
        foundation::exit_out_of_memory();
    } catch (std::exception const& error) {
        static char said[512];
        std::snprintf(said, sizeof said, "the run met an unexpected error (%s)", error.what());
        foundation::end_run_early(said);
    } catch (...) {
        foundation::end_run_early("the run met an unexpected error");
    }
    batch::say_lines_of_stop();
    // The error's sentence is the run's last: the abort that ends the
    // process stops nothing, and no handler of a stop may speak of it.
    std::signal(SIGABRT, SIG_DFL);
    std::abort();
}
