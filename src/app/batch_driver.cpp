#include "app/batch_driver.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <istream>
#include <optional>
#include <string>
#include <system_error>
#include <string_view>
#include <utility>

#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "foundation/random.h"
#include "foundation/stop_signals.h"
#include "foundation/text_lines.h"
#include "popstats/pop_genetics.h"
#include "report/batch_streams.h"
#include "app/format_translation.h"
#include "report/global_objects.h"
#include "app/progress_reporter.h"
#include "app/result_dir_lock.h"
#include "config/settings.h"

std::unique_ptr<Project> PPP;
my_string TavimoroExeDirectory;
my_string proj_file;
my_string set_file;
my_string run_file;

namespace {

constexpr char default_settings_name[] = "tav_run.tvs";
constexpr long seed_from_clock = 1;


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
// Projects whose results were put in place: a batch that fails for a file
// written after them says that they are there, so that it is not run
// again to add its runs to the documents twice.
int projects_in_place = 0;

// The files not written whole when the batch started: one more by its end
// (a batch summary file, say) fails the batch.
int unwritten_at_start = 0;
// False when glbstreams.txt was there but could not be read: the summary
// tables it asks for are missing, and the batch fails.
bool summaries_selected = true;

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

// The lines of the run file read so far, and those refused as longer than
// a line can be: a refused line fails the batch.
int run_lines_read = 0;
int refused_run_lines = 0;

// How much of a refused line is read: it names no file (no path is that
// long), and its whole text would bury standard error.
constexpr int shown_of_refused_line = 40;

// The next line of the run file as read_run_file_line reads it; a line
// refused as too long is named on standard error, so that the batch fails.
my_string next_line(std::istream& run)
{
    if (!run) return my_string();
    ++run_lines_read;
    bool refused = false;
    my_string line = read_run_file_line(run, refused);
    if (refused) {
        ++refused_run_lines;
        tell("line ", run_lines_read, " of the run file ", run_file, " is longer than ", my_string::max_line,
             " characters: it is refused");
    }
    return line;
}

// The settings of the batch: the text of the settings file set_file, read
// once when set_file was set, from which every project reads its settings,
// so that a file another run rewrites meanwhile changes nothing; none when
// set_file could not be read.
std::optional<SettingsText> batch_settings;

// Why the settings file could not be read: what stood at its name when it
// was opened, and the system's error of the failed open or read.
InputKind settings_kind = InputKind::regular;
int settings_error = 0;

// Reads the settings file set_file, opened once by the name path (set_file
// itself unless said), into batch_settings.
void take_settings_file(my_string const& path = set_file)
{
    LineFile in(path.text());
    settings_kind = in.kind();
    settings_error = errno;
    SettingsText text;
    if (in && read_settings_text(in, text)) {
        batch_settings = std::move(text);
        return;
    }
    if (in.is_open()) settings_error = read_error(in);
    batch_settings.reset();
}

// True when the settings file set_file could be read; otherwise logs the
// complaint with the path and says on standard error why it was not read:
// not found, what else stood at its name, or the error of its open or read
// (a file that is there is never said not to be found).
bool settings_found(char const* complaint)
{
    if (batch_settings) return true;
    log(complaint, "\n    ", set_file, '\n');
    if (settings_kind == InputKind::missing)
        tell("settings file not found: ", set_file);
    else if (settings_kind == InputKind::directory || settings_kind == InputKind::not_regular)
        tell("settings file ", set_file, " ", why_unreadable(settings_kind));
    else
        tell("settings file ", set_file, " cannot be read (", std::strerror(settings_error != 0 ? settings_error : EIO),
             ")");
    return false;
}

// Opens the log at path and logs its name and the working directory.
void open_log(my_string const& path)
{
    E.init_log_file(path, false);
    log("Log file path: ", path, '\n', "Core Program Directory: ", TavimoroExeDirectory, '\n');
}

// End of a batch: the summary files are closed and the shared line buffer
// released. The log of a project that stopped the batch stays open. A
// batch in which a file was not written whole (a summary file, say), or a
// line of the run file was refused, has failed: the last line on standard
// error says so when no project failed.
int end_batch(int result)
{
    close_all_global_streams();
    int const unwritten = files_not_written() - unwritten_at_start;
    if (unwritten > 0 || refused_run_lines > 0 || !summaries_selected) result = 0;
    int const listed = projects_started + projects_not_run;
    if (projects_failed > 0 && projects_not_run > 0)
        tell(projects_failed, " of ", listed, " projects failed, ", projects_not_run, " not run");
    else if (projects_failed > 0)
        tell(projects_failed, " of ", listed, " projects failed");
    else if (unwritten > 0)
        tell("the batch failed: ", unwritten, unwritten == 1 ? " file" : " files", " named above not written whole");
    if (projects_failed == 0 && unwritten > 0 && projects_in_place > 0)
        tell("the results of ", projects_in_place == 1 ? "its project are" : "each of its projects are",
             " put in place all the same: only the ", unwritten == 1 ? "file" : "files", " named above failed");
    projects_started = projects_failed = projects_not_run = projects_in_place = 0;
    batch_settings.reset();
    my_string::release_buffer();
    return result;
}

// Names in the project's log each batch summary file that takes no more
// lines (it could not be opened, or a write to it failed): the project's
// lines are missing from it, and the batch fails.
void log_unwritable_summary_files()
{
    for (std::string const& file : unwritable_summary_files())
        E.report(ERROR, "cannot write " + file + ": the batch summary lines of this project are not in it");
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
        int explored = PPP->explore(working_dir_prefix());
        // A file of the scan that could not be written leaves the calling
        // program an older one: the scan failed, and tav_pro.txt says so.
        if (files_not_written() > unwritten) explored = 0;
        if (!explored) PPP->print_error_message();
        log("done!\n");
        return explored;
    }
    PPP->ValidProject = 1;
    log("Opening next project...\n", proj_file, '\n');
    std::string const project = std::string("Project ") + proj_file.text();
    console_progress().start(project);
    int ran = PPP->run();
    // The project's summary lines and the log are written out now, so that
    // a write that fails is told in this project's log and fails it.
    flush_global_streams();
    if (_AOS_) _AOS_->flush();
    if (files_not_written() > unwritten) ran = 0;
    console_progress().finish(project + (ran ? " done" : " failed"));
    log(ran ? "Successful run of " : "Error during run of ", proj_file, '\n');
    if (!ran)
        tell("run of ", proj_file, " failed, see ", E.log_file_name);
    else if (E.reports_in_log > 0)
        tell(proj_file, " ran with ", E.reports_in_log, " warnings or errors, see ", E.log_file_name);
    return ran;
}

// The lock of the result directory of the current project: the one taken
// ahead for it by the entry point, else taken now into locked
// (lock_result_dir).
LockedResultDir::Outcome lock_for_run(my_string const& result_dir, LockTakenAhead const* ahead,
                                      LockedResultDir& locked, std::string& message)
{
    if (ahead != nullptr && ahead->result_dir == result_dir.text()) {
        message = ahead->message;
        return ahead->outcome;
    }
    return lock_result_dir(proj_file.text(), result_dir.text(), LockHolder::run, locked, message);
}

// Copies the settings file of the command line to the default settings
// file, once (given then names it no more). False, said on standard error,
// when the copy cannot be written.
bool record_settings(CommandLineInput& given)
{
    char const* const path = std::exchange(given.settings_path, nullptr);
    if (path == nullptr || given.settings == nullptr) return true;
    std::error_code error;
    if (std::string_view(path) == default_settings_name ||
        std::filesystem::equivalent(path, default_settings_name, error))
        return true;
    errno = 0;
    if (write_settings_copy(*given.settings, default_settings_name)) return true;
    tell("cannot copy ", path, " to ", default_settings_name, " (", std::strerror(errno), "); nothing was run");
    return false;
}

// Skips the two flag lines of a project block that is not run.
void skip_flag_lines(std::istream& run)
{
    for (int flag = 0; flag < 2 && run.good(); ++flag) next_line(run);
}

// One project of the batch, from its path in proj_file to the reading of
// the next project line. Returns false when the batch must end at once;
// clears all_ran when the project failed.
bool process_project(std::istream& run, Mode mode, CommandLineInput& given, bool& all_ran)
{
    settings::input_file = proj_file;
    PPP->build_res_bac_names();
    ++projects_started;
    my_string result_dir;
    if (!create_log_dir(working_dir_prefix(), proj_file.text(), result_dir)) {
        ++projects_failed;
        return false;
    }
    // The result directory stays open, locked and held from before the log
    // is opened to the end of the run; a run refused here writes nothing
    // there.
    LockedResultDir locked;
    int const unwritten = files_not_written();
    std::string lock_message;
    LockedResultDir::Outcome const lock = lock_for_run(result_dir, given.lock, locked, lock_message);
    if (lock == LockedResultDir::Outcome::in_use || lock == LockedResultDir::Outcome::not_opened) {
        tell(lock_message);
        ++projects_failed;
        all_ran = false;
        skip_flag_lines(run);
        proj_file = next_line(run);
        return true;
    }
    if (!record_settings(given)) {
        ++projects_failed;
        return false;
    }
    open_log(result_dir + "Tavimoro_log.txt");
    if (!E.is_open) {
        report_failure("cannot write the log ", result_dir, "Tavimoro_log.txt (", std::strerror(errno), ")");
        ++projects_failed;
        return false;
    }
    if (lock == LockedResultDir::Outcome::unlocked) E.report(WARNING, lock_message);
    if (mode != Mode::explore) log_unwritable_summary_files();
    if (mode != Mode::explore && !settings_found("Core Routine did not find its settings in:")) {
        ++projects_failed;
        return false;
    }
    initialize_ran3(seed_from_clock);
    log("Reading project profile section...\n", "done !\n");
    if (mode == Mode::associated_settings) {
        set_file = settings::input_file;
        set_file.remove_extension();
        set_file += ".tvs";
        take_settings_file();
        if (!settings_found("The Core Routine did not find the associated settings:")) {
            ++projects_failed;
            return false;
        }
    }
    PPP->Settings.read_settings(set_file, batch_settings ? *batch_settings : SettingsText{});
    read_project_flags(run, PPP->Settings);
    settings::input_file = proj_file;
    PPP->build_res_bac_names();
    // A stop that comes once the run's results are put in place is held
    // off to here, so that the run ends whole; it then ends the process.
    foundation::RunEnd run_end;
    bool ran = run_project(mode, unwritten) != 0;
    run_end.finish();
    my_string const project_file = proj_file;
    proj_file = next_line(run);
    E.CloseLog_file();
    // The end of the log may be what could not be written.
    if (!ran || files_not_written() > unwritten) {
        all_ran = false;
        ++projects_failed;
        // What failed came after the results were put in place, or did not
        // keep them from it (a batch summary file, the log's last lines, an
        // analysis that reported its failure in the document).
        if (PPP->ResultsInPlace)
            tell("the results of this run of ", project_file, " are put in place all the same: ", result_dir,
                 " holds them");
    }
    if (PPP->ResultsInPlace) ++projects_in_place;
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

int run_projects(std::istream& run, Mode mode, CommandLineInput& given)
{
    proj_file = next_line(run);
    bool all_ran = true;
    while (!is_terminator(proj_file) && !run.fail()) {
        if (!process_project(run, mode, given, all_ran)) {
            report_projects_not_run(run);
            return end_batch(0);
        }
    }
    if (run.fail() && !run.eof()) {
        // A read that failed is no end of the list: what follows is unknown.
        if (run.bad()) report_unread_file(run_file.text(), read_error(run));
        tell("the run file ", run_file, " cannot be read past line ", run_lines_read,
             ": the batch stops there, and the projects listed after it are not run");
        return end_batch(0);
    }
    return end_batch(all_ran ? 1 : 0);
}

// The directory part of a path: everything up to and including its last
// '/', empty when there is none.
my_string directory_part(my_string const& path)
{
    my_string dir = path;
    dir.extract_path();
    return dir;
}

// Translate mode: reads the translation block, opens the log next to the
// input file and hands the file to the translator.
int translate(std::istream& run, CommandLineInput& given)
{
    // A translation reads no settings: those of the command line are
    // recorded as it starts.
    if (!record_settings(given)) return end_batch(0);
    TranslationRequest request;
    my_string const input_format = next_line(run);
    my_string const output_format = next_line(run);
    request.input_file = next_line(run);
    request.output_file = next_line(run);
    my_string const log_path = directory_part(request.input_file) + "Tavimoro_log.txt";
    open_log(log_path);
    if (!E.is_open) {
        // As a project's run, a translation does not go on without its log.
        tell("cannot write the log ", log_path, " (", std::strerror(errno), "): nothing was translated");
        return end_batch(0);
    }
    initialize_ran3(seed_from_clock);
    request.input_code = format_code(input_format);
    if (request.input_code == GenepopFormat) request.genotypic = my_atoi(next_line(run).text());
    if (request.input_code == VeltranoFormat) {
        request.dist_matrix_file = next_line(run);
        request.pop_file_dir = next_line(run);
    }
    if (run.bad()) {
        // A line cut by a read error would be taken for its value (a flag
        // read as 0, an output name cut short).
        report_unread_file(run_file.text(), read_error(run));
        report_failure("the translation block of the run file ", run_file, " cannot be read: nothing was translated");
        E.CloseLog_file();
        return end_batch(0);
    }
    request.working_dir = TavimoroExeDirectory;
    request.output_code = format_code(output_format);
    if (!request.output_code) request.output_code = MegaFormat;
    if (!request.input_code) {
        log("\tUnknown input format \"", input_format, "\": nothing was converted\n");
        return end_batch(0);
    }
    if (request.input_code == request.output_code) {
        // Nothing to convert: said, and counted as failed, so that a
        // script never takes the missing output for a written one.
        report_failure("translation refused, the input and output formats are the same (", input_format,
                       "): nothing was written");
        E.CloseLog_file();
        return end_batch(0);
    }
    std::string const failure = translate_data_file(request);
    if (!failure.empty())
        report_failure(failure);
    else if (E.reports_in_log > 0)
        tell("translation of ", request.input_file, " into ", request.output_file, " ended with ", E.reports_in_log,
             " warnings or errors, see ", E.log_file_name);
    E.CloseLog_file();
    return end_batch(failure.empty() ? 1 : 0);
}

// The working directory of line 1, ending in '/' unless empty (a
// backslash is a character of a folder name, not a separator).
void read_working_directory(std::istream& run)
{
    TavimoroExeDirectory = next_line(run);
    int const n = TavimoroExeDirectory.length();
    if (n > 0 && TavimoroExeDirectory.text()[n - 1] != '/') TavimoroExeDirectory += '/';
}

// Set when the run file is the one the entry point wrote for a project of
// the command line, whose working directory is the current directory.
bool working_dir_is_current = false;

}  // namespace

Mode mode_of(my_string const& word)
{
    std::string_view const w(word.text());
    if (w == "translate") return Mode::translate;
    if (w == "use_spe_settings") return Mode::specific_settings;
    if (w == "use_ass_settings") return Mode::associated_settings;
    if (w == "explore") return Mode::explore;
    return Mode::default_settings;
}

my_string read_run_file_line(std::istream& run, bool& refused)
{
    refused = false;
    my_string line;
    if (!run) return line;
    std::string text;
    (void)read_text_line(run, text, my_string::max_line);
    line = text.c_str();   // up to a NUL byte, if any
    if (run.fail() && !run.eof() && !run.bad()) {
        // Past the rest of the cut line, so that the next read starts at
        // the next line; a read that fails leaves the stream failed.
        run.clear();
        (void)skip_text_line(run);
        refused = true;
        line = (std::string(line.text()).substr(0, shown_of_refused_line) + "...").c_str();
    }
    line.remove_eol_and_lf();
    return line;
}

my_string getTavRunString()
{
    return "tav_run.txt";
}

void write_error_signal(char const* working_dir)
{
    open_for_writing(my_string(my_string(working_dir) + "tav_pro.txt").text(), std::ios::trunc) << "error\n";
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

char const* working_dir_prefix()
{
    return working_dir_is_current ? "" : TavimoroExeDirectory.text();
}

int tavistart(char const* start_dir)
{
    LineFile run((my_string(start_dir) + getTavRunString()).text());
    return tavistart(start_dir, run, CommandLineInput{});
}

int tavistart(char const* start_dir, std::istream& run, CommandLineInput const& given)
{
    my_string::create_buffer();
    unwritten_at_start = files_not_written();
    run_lines_read = refused_run_lines = 0;
    PPP = std::make_unique<Project>();
    PopGenetics::globalAllelicDB.destroy();
    TavimoroExeDirectory = start_dir;
    summaries_selected = read_global_flags(start_dir);
    initialize_tavimoro_global_objects();
    proj_file = "";
    set_file = "";
    run_file = my_string(start_dir) + getTavRunString();

    working_dir_is_current = given.run_file_written;
    // What is left to do of what the entry point handed over.
    CommandLineInput left = given;
    if (!run) return end_batch(0);
    read_working_directory(run);
    settings::num_proj_done = 0;
    Mode const mode = mode_of(next_line(run));
    if (mode == Mode::translate) return translate(run, left);
    if (mode == Mode::specific_settings)
        set_file = next_line(run);
    else
        set_file = TavimoroExeDirectory + default_settings_name;
    if (given.settings && mode != Mode::specific_settings)
        batch_settings = *given.settings;
    else if (mode == Mode::specific_settings)
        take_settings_file();
    else
        take_settings_file(my_string(working_dir_prefix()) + default_settings_name);
    return run_projects(run, mode, left);
}
