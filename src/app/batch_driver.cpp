#include "app/batch_driver.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <istream>
#include <string>
#include <system_error>
#include <string_view>
#include <utility>

#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "foundation/random.h"
#include "popstats/pop_genetics.h"
#include "report/batch_streams.h"
#include "app/format_translation.h"
#include "report/global_objects.h"
#include "app/progress_reporter.h"
#include "config/settings.h"

std::unique_ptr<Project> PPP;
my_string TavimoroExeDirectory;
my_string proj_file;
my_string set_file;
my_string run_file;

namespace {

constexpr char default_settings_name[] = "tav_run.tvs";
constexpr long seed_from_clock = 1;

enum class Mode { translate, specific_settings, associated_settings, explore, default_settings };

Mode mode_of(my_string const& word)
{
    std::string_view const w(word.text());
    if (w == "translate") return Mode::translate;
    if (w == "use_spe_settings") return Mode::specific_settings;
    if (w == "use_ass_settings") return Mode::associated_settings;
    if (w == "explore") return Mode::explore;
    return Mode::default_settings;
}

// Format names of the translation block and their codes; 0 for a name
// that is not in the table.
int format_code(my_string const& name)
{
    static constexpr std::pair<std::string_view, FormatCode> formats[] = {
        {"Genepop", GenepopFormat}, {"Phylip", PhylipFormat},     {"Mega", MegaFormat},
        {"Biosys", BiosysFormat},   {"Veltrano", VeltranoFormat}, {"Tavimoro", TavimoroFormat},
    };
    for (auto const& [format, code] : formats)
        if (format == name.text()) return code;
    return 0;
}

template <class... Parts>
void log(Parts const&... parts)
{
    if (_AOS_) (*_AOS_ << ... << parts);
}

// Projects of the batch that were started, that failed, and that were
// listed after the project at which the batch stopped: the end of the batch
// names the counts on standard error.
int projects_started = 0;
int projects_failed = 0;
int projects_not_run = 0;

// The files not written whole when the batch started: one more by its end
// (a batch summary file, say) fails the batch.
int unwritten_at_start = 0;

// One line on standard error, where a user running a batch from a shell
// looks first: the log may not exist or not be where they look.
template <class... Parts>
void tell(Parts const&... parts)
{
    ((std::cerr << "tavicore: ") << ... << parts) << std::endl;
}

// The same failure in the log, when one is open, and on standard error.
template <class... Parts>
void report_failure(Parts const&... parts)
{
    if (E.is_open) log("ERROR: ", parts..., '\n');
    tell(parts...);
}

// Why a path cannot serve as a project file; empty when it is a regular
// file that can be read.
std::string unreadable_project_reason(char const* path)
{
    switch (InputKind const kind = input_kind(path)) {
    case InputKind::regular: return "";
    case InputKind::missing: return "project file not found: ";
    case InputKind::directory: return "project path is a directory, not a file: ";
    case InputKind::not_regular:
    case InputKind::unreadable: return "project file " + why_unreadable(kind) + ": ";
    }
    return "";
}

// The next line of the run file without its carriage returns and line
// feeds; a stream that has failed gives the empty line.
my_string next_line(std::istream& run)
{
    my_string line;
    line.read_line(run);
    line.remove_eol_and_lf();
    return line;
}

// True when the settings file set_file is a regular file that opens;
// otherwise logs the complaint with the path.
bool settings_found(char const* complaint)
{
    if (input_kind(set_file.text()) == InputKind::regular) return true;
    log(complaint, "\n    ", set_file, '\n');
    return false;
}

// Opens the log at path and logs its name and the working directory.
void open_log(my_string const& path)
{
    E.init_log_file(path, false);
    log("Log file path: ", path, '\n', "Core Program Directory: ", TavimoroExeDirectory, '\n');
}

// End of a batch: the summary files are closed and the shared line buffer
// released. The log of a project that stopped the batch stays open.
int end_batch(int result)
{
    int const listed = projects_started + projects_not_run;
    if (projects_failed > 0 && projects_not_run > 0)
        tell(projects_failed, " of ", listed, " projects failed, ", projects_not_run, " not run");
    else if (projects_failed > 0)
        tell(projects_failed, " of ", listed, " projects failed");
    projects_started = projects_failed = projects_not_run = 0;
    close_all_global_streams();
    my_string::release_buffer();
    return files_not_written() > unwritten_at_start ? 0 : result;
}

// Reads the two flag lines of a project block while the run file can be
// read: the append flag and the keep-null-distributions flag.
void read_project_flags(std::istream& run, settings& s)
{
    if (run.good()) s.append_flag = my_atoi(next_line(run).text());
    if (run.good()) s.KeepNullDistrib = my_atoi(next_line(run).text());
}

// Runs (or in explore mode scans) the current project and logs the
// outcome; returns the project's result. A project during which a file
// could not be written whole (files_not_written grew past unwritten) has
// failed, whatever its analyses did.
int run_project(Mode mode, int unwritten)
{
    if (mode == Mode::explore) {
        log("Exploring  ", proj_file, " ...\n");
        int explored = PPP->explore(TavimoroExeDirectory.text());
        if (!explored) PPP->print_error_message();
        log("done!\n");
        return explored;
    }
    PPP->ValidProject = 1;
    log("Opening next project...\n", proj_file, '\n');
    std::string const project = std::string("Project ") + proj_file.text();
    console_progress().start(project);
    int ran = PPP->run();
    if (_AOS_) _AOS_->flush();   // a log that cannot be written is told now
    if (files_not_written() > unwritten) ran = 0;
    console_progress().finish(project + (ran ? " done" : " failed"));
    log(ran ? "Successful run of " : "Error during run of ", proj_file, '\n');
    if (!ran)
        tell("run of ", proj_file, " failed, see ", E.log_file_name);
    else if (E.reports_in_log > 0)
        tell(proj_file, " ran with ", E.reports_in_log, " warnings or errors, see ", E.log_file_name);
    return ran;
}

// The result directory of the project being run, open and locked from
// before its log is opened to the end of the run, and held for the writers.
struct LockedResultDir {
    FileDescriptor handle;
    HeldDirectory held;
};

// Opens and locks the result directory; false, named on standard error,
// when it cannot be opened or another run of the project holds it. Such a
// run writes nothing into the directory.
bool lock_result_dir(my_string const& result_dir, LockedResultDir& locked)
{
    std::string const own_name(result_dir.text(), static_cast<std::size_t>(result_dir.length() - 1));
    locked.handle = FileDescriptor(open(own_name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!locked.handle.is_open()) {
        tell("result directory ", result_dir, " cannot be opened (", std::strerror(errno), "); nothing was run");
        return false;
    }
    if (!lock_directory(locked.handle.get())) {
        tell(proj_file, " is being run by another tavicore (its result directory ", result_dir,
             " is in use): this run of it wrote nothing and did not run");
        return false;
    }
    locked.held.hold(result_dir.text(), locked.handle.get());
    return true;
}

// Skips the two flag lines of a project block that is not run.
void skip_flag_lines(std::istream& run)
{
    for (int flag = 0; flag < 2 && run.good(); ++flag) next_line(run);
}

// One project of the batch, from its path in proj_file to the reading of
// the next project line. Returns false when the batch must end at once;
// clears all_ran when the project failed.
bool process_project(std::istream& run, Mode mode, bool& all_ran)
{
    settings::input_file = proj_file;
    PPP->build_res_bac_names();
    ++projects_started;
    my_string result_dir;
    if (!create_log_dir(TavimoroExeDirectory.text(), proj_file.text(), result_dir)) {
        ++projects_failed;
        return false;
    }
    LockedResultDir locked;
    int const unwritten = files_not_written();
    if (!lock_result_dir(result_dir, locked)) {
        ++projects_failed;
        all_ran = false;
        skip_flag_lines(run);
        proj_file = next_line(run);
        return true;
    }
    open_log(result_dir + "Tavimoro_log.txt");
    if (!E.is_open) {
        report_failure("cannot write the log ", result_dir, "Tavimoro_log.txt (", std::strerror(errno), ")");
        ++projects_failed;
        return false;
    }
    if (mode != Mode::explore && !settings_found("Core Routine did not find its settings in:")) {
        tell("settings file not found: ", set_file);
        ++projects_failed;
        return false;
    }
    initialize_ran3(seed_from_clock);
    log("Reading project profile section...\n", "done !\n");
    if (mode == Mode::associated_settings) {
        set_file = settings::input_file;
        set_file.remove_extension();
        set_file += ".tvs";
        if (!settings_found("The Core Routine did not find the associated settings:")) {
            tell("settings file not found: ", set_file);
            ++projects_failed;
            return false;
        }
    }
    PPP->Settings.read_settings(set_file);
    read_project_flags(run, PPP->Settings);
    settings::input_file = proj_file;
    PPP->build_res_bac_names();
    bool ran = run_project(mode, unwritten) != 0;
    proj_file = next_line(run);
    E.CloseLog_file();
    // The end of the log may be what could not be written.
    if (!ran || files_not_written() > unwritten) {
        all_ran = false;
        ++projects_failed;
    }
    if (PPP->Settings.stop_flag) proj_file = "end";
    ++settings::num_proj_done;
    return true;
}

bool is_terminator(my_string const& line)
{
    std::string_view const w(line.text());
    return w == "end" || w == "END";
}

// The batch stopped at proj_file, before its flag lines: names on standard
// error each project listed after it, which is not run.
void report_projects_not_run(std::istream& run)
{
    skip_flag_lines(run);
    for (my_string project = next_line(run); !is_terminator(project) && !run.fail(); project = next_line(run)) {
        if (projects_not_run++ == 0)
            tell("the batch stopped at ", proj_file, "; the projects listed after it were not run:");
        tell("not run: ", project);
        skip_flag_lines(run);
    }
}

int run_projects(std::istream& run, Mode mode)
{
    proj_file = next_line(run);
    bool all_ran = true;
    while (!is_terminator(proj_file) && !run.fail()) {
        if (!process_project(run, mode, all_ran)) {
            report_projects_not_run(run);
            return end_batch(0);
        }
    }
    return end_batch(all_ran ? 1 : 0);
}

// The directory part of a path: everything up to and including its last
// '/' or '\\', empty when there is none.
my_string directory_part(my_string const& path)
{
    my_string dir = path;
    dir.extract_path();
    return dir;
}

// Translate mode: reads the translation block, opens the log next to the
// input file and hands the file to the translator.
int translate(std::istream& run)
{
    TranslationRequest request;
    my_string const input_format = next_line(run);
    my_string const output_format = next_line(run);
    request.input_file = next_line(run);
    request.output_file = next_line(run);
    open_log(directory_part(request.input_file) + "Tavimoro_log.txt");
    initialize_ran3(seed_from_clock);
    request.input_code = format_code(input_format);
    if (request.input_code == GenepopFormat) request.genotypic = my_atoi(next_line(run).text());
    if (request.input_code == VeltranoFormat) {
        request.dist_matrix_file = next_line(run);
        request.pop_file_dir = next_line(run);
    }
    request.working_dir = TavimoroExeDirectory;
    request.output_code = format_code(output_format);
    if (!request.output_code) request.output_code = MegaFormat;
    if (!request.input_code) {
        log("\tUnknown input format \"", input_format, "\": nothing was converted\n");
        return end_batch(0);
    }
    if (request.input_code == request.output_code) return end_batch(1);
    std::string const failure = translate_data_file(request);
    if (!failure.empty())
        report_failure(failure);
    else if (E.reports_in_log > 0)
        tell("translation of ", request.input_file, " into ", request.output_file, " ended with ", E.reports_in_log,
             " warnings or errors, see ", E.log_file_name);
    E.CloseLog_file();
    return end_batch(failure.empty() ? 1 : 0);
}

// The working directory of line 1, ending in a separator unless empty.
void read_working_directory(std::istream& run)
{
    TavimoroExeDirectory = next_line(run);
    int const n = TavimoroExeDirectory.length();
    if (n > 0 && TavimoroExeDirectory.text()[n - 1] != '/' && TavimoroExeDirectory.text()[n - 1] != '\\')
        TavimoroExeDirectory += '/';
}

}  // namespace

my_string getTavRunString()
{
    return "tav_run.txt";
}

void write_error_signal(char const* working_dir)
{
    std::ofstream(my_string(my_string(working_dir) + "tav_pro.txt").text(), std::ios::trunc) << "error\n";
}

int create_log_dir(char const* working_dir, char const* project_path, my_string& result_dir)
{
    std::string const unreadable = unreadable_project_reason(project_path);
    if (!unreadable.empty()) {
        write_error_signal(working_dir);
        tell(unreadable, project_path);
        return 0;
    }
    result_dir = project_path;
    result_dir.remove_extension();
    result_dir += ".res/";
    errno = 0;
    MY_CreateDirectory(result_dir.text());
    int const mkdir_error = errno;
    std::error_code ec;
    // The log, the cleaned copies and the results go into the result
    // directory: through a link they would overwrite and then delete files
    // of another directory of the user.
    std::string const own_name(result_dir.text(), static_cast<std::size_t>(result_dir.length() - 1));
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(own_name, ec))) {
        write_error_signal(working_dir);
        tell("result directory ", result_dir,
             " is a symbolic link: the run writes only into a result directory of its own; nothing was run");
        return 0;
    }
    if (!std::filesystem::is_directory(result_dir.text(), ec)) {
        write_error_signal(working_dir);
        tell("result directory ", result_dir, " cannot be made: ",
             std::filesystem::exists(std::filesystem::path(result_dir.text()).parent_path(), ec)
                 ? "a file of that name exists"
                                                             : std::strerror(mkdir_error));
        return 0;
    }
    return 1;
}

int tavistart(char const* start_dir)
{
    my_string::create_buffer();
    unwritten_at_start = files_not_written();
    PPP = std::make_unique<Project>();
    PopGenetics::globalAllelicDB.destroy();
    TavimoroExeDirectory = start_dir;
    read_global_flags(start_dir);
    initialize_tavimoro_global_objects();
    proj_file = "";
    set_file = "";
    run_file = my_string(start_dir) + getTavRunString();

    std::ifstream run(run_file.text());
    if (!run) return end_batch(0);
    read_working_directory(run);
    settings::num_proj_done = 0;
    Mode const mode = mode_of(next_line(run));
    if (mode == Mode::translate) return translate(run);
    if (mode == Mode::specific_settings)
        set_file = next_line(run);
    else
        set_file = TavimoroExeDirectory + default_settings_name;
    return run_projects(run, mode);
}
