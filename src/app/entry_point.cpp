#include "app/entry_point.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "foundation/errors.h"
#include "app/batch_driver.h"
#include "report/batch_streams.h"
#include "config/settings.h"

int silentTavimoro = 0;

namespace {

constexpr char version[] = "1.0";
constexpr char build_date[] = __DATE__;
constexpr char default_settings_name[] = "tav_run.tvs";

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
    std::optional<std::string> not_understood;   // the first argument that no test matched
};

// Examines every argument after the program path; the first test that
// matches the lower-case copy decides. An argument that none matches is
// kept: the run must not go on without what the user meant by it.
CommandLine examine_arguments(int argc, char** argv)
{
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        my_string const argument(argv[i]);
        my_string lower = argument;
        lower.Lower();
        if (lower.contains("run_silent")) {
            silentTavimoro = 1;
            std::cout << "Running tavicore in silent mode ...\n";
        } else if (lower.contains("-help")) {
            line.help = true;
        } else if (lower.contains(".tvp")) {
            line.project = argument;
        } else if (lower.contains(".tvs")) {
            line.settings_path = argument;
        } else if (!line.not_understood) {
            line.not_understood = argv[i];
        }
    }
    return line;
}

// The current directory with '/' separators; empty when it cannot be had.
my_string current_directory()
{
    std::error_code error;
    std::filesystem::path const dir = std::filesystem::current_path(error);
    my_string text(error ? "" : dir.c_str());
    text.convert_to_slash();
    return text;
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
    std::cerr << "tavicore: " << failure << std::endl;
    std::cout << message << "\n\n";
    showHelp();
    std::cout << "Press a key to terminate program \n";
    wait_for_key();
    return 1;
}

// The first project of the run file: the first line containing ".tvp",
// with ".tvp" for its extension. False when no line contains ".tvp".
bool first_listed_project(std::istream& run, my_string& project)
{
    my_string line;
    while (run) {
        line.read_line(run);
        line.remove_eol_and_lf();
        if (line.contains(".tvp")) {
            line.remove_extension();
            project = line + ".tvp";
            return true;
        }
    }
    return false;
}

bool can_read(my_string const& path)
{
    return std::ifstream(path.text()).is_open();
}

// The standard-error line of a file that cannot be read: what it is, its
// path and the reason the system gave for the failed open.
std::string unreadable(char const* what, my_string const& path)
{
    return std::string(what) + " " + path.text() + " cannot be read (" + std::strerror(errno) + ")";
}

// The next run-file line without its carriage returns and line feeds.
my_string next_run_line(std::istream& run)
{
    my_string line;
    line.read_line(run);
    line.remove_eol_and_lf();
    return line;
}

// A translate run file (mode line "translate") names its input file on
// line 5, after the two format lines; its output file on line 6 is made by
// the run and is never checked. True for such a run file, with the input
// path; the stream is left at the start otherwise.
bool translation_input(std::istream& run, my_string& input)
{
    (void)next_run_line(run);   // the working directory
    if (std::string_view(next_run_line(run).text()) == "translate") {
        (void)next_run_line(run);   // input format
        (void)next_run_line(run);   // output format
        input = next_run_line(run);
        return true;
    }
    run.clear();
    run.seekg(0);
    return false;
}

// Copies the settings file byte for byte to the default settings file,
// unless it is that file under whatever name.
void copy_to_default_settings(my_string const& path)
{
    std::error_code error;
    if (std::string_view(path.text()) == default_settings_name ||
        std::filesystem::equivalent(path.text(), default_settings_name, error))
        return;
    std::ifstream source(path.text(), std::ios::binary);
    std::ofstream target(default_settings_name, std::ios::binary | std::ios::trunc);
    target << source.rdbuf();
}

// The checks before the batch: a run file exists (written for a project of
// the command line), its first project opens and a named settings file
// opens. Returns 0 when the batch may start, else the exit status after the
// console stop.
int check_before_batch(CommandLine const& line)
{
    my_string const run_name = getTavRunString();
    if (!line.project.is_null()) {
        errno = 0;
        if (!make_tav_run_txt(line.project)) {
            // Reading it would run whatever an older run file, or nothing, says.
            std::string const failure = std::string("cannot write ") + run_name.text() +
                                        " in the working directory " + current_directory().text() + " (" +
                                        std::strerror(errno) + ")";
            return abort_run(failure, my_string("The necessary file ") + run_name +
                                          " could not be written, aborting tavicore");
        }
    }
    std::ifstream run(run_name.text());
    if (!run && line.project.is_null())
        return abort_run(unreadable("run file", run_name),
                         my_string("The necessary file ") + run_name + " does not exist, aborting tavicore");
    my_string project;
    if (translation_input(run, project)) {
        if (!can_read(project))
            return abort_run(unreadable("input file", project), my_string("Project file '") + project +
                                                                     "' listed in " + run_name +
                                                                     " does not exist, aborting tavicore");
    } else if (first_listed_project(run, project) && !can_read(project)) {
        my_string where = line.project.is_null()
                              ? my_string("' listed in ") + run_name + " does not exist"
                              : my_string("' does not exist");
        return abort_run(unreadable("project file", project),
                         my_string("Project file '") + project + where + ", aborting tavicore");
    }
    if (!line.settings_path.is_null()) {
        if (!can_read(line.settings_path))
            return abort_run(unreadable("settings file", line.settings_path),
                             my_string("The setting file '") + line.settings_path +
                                 "' does not exist, aborting tavicore");
        copy_to_default_settings(line.settings_path);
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

bool make_tav_run_txt(my_string const& project_path)
{
    std::ofstream run(getTavRunString().text(), std::ios::trunc);
    run << current_directory() << '\n'
        << "use_interf_settings\n"
        << project_path << '\n'
        << "0\n"
        << "0\n"
        << "end\n";
    run.close();
    return !run.fail();
}

void make_tavimoro_ini(my_string const& program_path)
{
    my_string program = program_path;
    program.convert_to_slash();
    std::ofstream ini("tavimoro.ini", std::ios::trunc);
    ini << "false\ntrue\nfalse\nfalse\nWeb browser\nText editor\n"
        << program << "\nRcmd\n"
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
    if (line.not_understood)
        return abort_run("argument '" + *line.not_understood +
                             "' is not understood: expected a project file (.tvp), a settings file (.tvs), "
                             "run_silent or -help; nothing was run",
                         my_string("The argument '") + line.not_understood->c_str() +
                             "' is not understood, aborting tavicore");
    if (line.help) {
        showHelp();
        return 0;
    }
    if (int const status = check_before_batch(line)) return status;
    make_tavimoro_ini(argc > 0 && argv[0] ? argv[0] : "");
    int const all_ran = tavistart("");
    std::cout << "Tavicore terminated gracefully\n";
    proj_file = "";
    set_file = "";
    TavimoroExeDirectory = "";
    run_file = "";
    PPP.reset();
    return all_ran ? 0 : 1;
}

int end_after_memory_failure()
{
    close_all_global_streams();
    if (_AOS_) _AOS_->flush();
    E.CloseLog_file();
    return 1;
}
