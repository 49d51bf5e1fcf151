#include "app/batch_driver.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <istream>
#include <string>
#include <vector>

#include "app/batch_messages.h"
#include "app/batch_settings.h"
#include "app/batch_stop.h"
#include "app/batch_translation.h"
#include "app/failed_run_results.h"
#include "app/progress_reporter.h"
#include "app/project_result_dir.h"
#include "app/result_dir_lock.h"
#include "app/run_file_lines.h"
#include "app/run_plan.h"
#include "config/settings.h"
#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "foundation/random.h"
#include "foundation/run_exit.h"
#include "foundation/stop_signals.h"
#include "foundation/text_lines.h"
#include "popstats/pop_genetics.h"
#include "report/batch_streams.h"
#include "report/batch_tables.h"
#include "report/global_objects.h"

std::unique_ptr<Project> PPP;
my_string TavimoroExeDirectory;
my_string proj_file;
my_string set_file;
my_string run_file;

namespace {

using batch::failed_run_results;
using batch::log;
using batch::open_log;
using batch::report_failure;
using batch::tell;

constexpr long seed_from_clock = 1;

// One batch as it is carried out: the plan of its run file and the lines
// of it come to so far, the settings, what is left to do of what the entry
// point handed over, and the counts its end names.
struct Batch {
    explicit Batch(CommandLineInput const& handed) : given(handed) {}

    RunPlan plan;
    // The project block of the plan the batch is at.
    std::size_t at = 0;
    batch::LinesTaken lines;
    BatchSettings settings;
    CommandLineInput given;

    // Projects of the batch that were started, that failed, and that were
    // listed after the project at which the batch stopped: the end of the
    // batch names the counts on standard error.
    int projects_started = 0;
    int projects_failed = 0;
    int projects_not_run = 0;
    // Projects whose results were put in place: a batch that fails for a
    // file written after them says that they are there, so that it is not
    // run again to add its runs to the documents twice.
    int projects_in_place = 0;

    // The files not written whole when the batch started: one more by its
    // end (a batch summary file, say) fails the batch.
    int unwritten_at_start = 0;
    // False when glbstreams.txt was there but could not be read: the
    // summary tables it asks for are missing, and the batch fails.
    bool summaries_selected = true;
};

// End of a batch: the summary files are closed and the shared line buffer
// released. The log of a project that stopped the batch stays open. A
// batch in which a file was not written whole (a summary file, say), or a
// line of the run file was refused, has failed: the last line on standard
// error says so when no project failed.
int end_batch(Batch const& b, int result)
{
    batch::prepare_stop_lines("");
    foundation::set_run_doing(nullptr);
    close_all_global_streams();
    int const unwritten = files_not_written() - b.unwritten_at_start;
    if (unwritten > 0 || b.lines.refused() > 0 || !b.summaries_selected) result = 0;
    int const listed = b.projects_started + b.projects_not_run;
    if (b.projects_failed > 0 && b.projects_not_run > 0)
        tell(b.projects_failed, " of ", listed, " projects failed, ", b.projects_not_run, " not run");
    else if (b.projects_failed > 0)
        tell(b.projects_failed, " of ", listed, " projects failed");
    else if (unwritten > 0)
        tell("the batch failed: ", unwritten, unwritten == 1 ? " file" : " files", " named above not written whole");
    if (b.projects_failed == 0 && unwritten > 0 && b.projects_in_place > 0)
        tell("the results of ", b.projects_in_place == 1 ? "its project are" : "each of its projects are",
             " put in place all the same: only the ", unwritten == 1 ? "file" : "files", " named above failed");
    my_string::release_buffer();
    return result;
}

// Names in the project's log each batch summary file that takes no more
// lines (it could not be opened, or a write to it failed): the project's
// lines are missing from it, and the batch fails.
void log_unwritable_summary_files()
{
    for (std::string const& file : summaries::unwritable_summary_files()) report_summary_lines_missing(file);
}

// The flag lines of the current project block that were read: the append
// flag and the keep-null-distributions flag.
void read_project_flags(Batch& b, settings& s)
{
    std::vector<RunFileLine> const& flags = b.plan.projects[b.at].flags;
    if (flags.size() > 0) s.append_flag = my_atoi(b.lines.take(flags[0]).text());
    if (flags.size() > 1) s.KeepNullDistrib = my_atoi(b.lines.take(flags[1]).text());
}

// Runs (or in explore mode scans) the current project and logs the
// outcome; returns the project's result. A project during which a file
// could not be written whole (files_not_written grew past unwritten) has
// failed, whatever its analyses did.
int run_project(Mode mode, int unwritten)
{
    if (mode == Mode::explore) {
        foundation::set_run_doing(nullptr);   // a scan makes nothing to clean up or speak of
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
    // The project's summary lines went to their files with its results;
    // a run whose results are not put in place leaves none. The log is
    // written out now, so that a write that fails is told in it and fails
    // the project.
    drop_held_summary_lines();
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

// The path of the next project block, or the line that ends the list: the
// line read after the flag lines of the current block.
my_string next_project(Batch& b)
{
    return b.lines.take(project_line(b.plan, ++b.at));
}

// Skips the flag lines of a project block that is not run.
void skip_flag_lines(Batch& b)
{
    for (RunFileLine const& flag : b.plan.projects[b.at].flags) b.lines.take(flag);
}

// One project of the batch, from its path in proj_file to the reading of
// the next project line. Returns false when the batch must end at once;
// clears all_ran when the project failed.
bool process_project(Batch& b, bool& all_ran)
{
    foundation::set_run_doing(batch::starting);
    settings::input_file = proj_file;
    PPP->build_res_bac_names();
    ++b.projects_started;
    my_string result_dir;
    // Made for a project that never ran, the result directory goes again
    // when the run ends before it wrote anything there.
    MadeResultDir made;
    if (!create_log_dir(working_dir_prefix(), proj_file.text(), result_dir, made)) {
        ++b.projects_failed;
        return false;
    }
    // The result directory stays open, locked and held from before the log
    // is opened to the end of the run; a run refused here writes nothing
    // there.
    LockedResultDir locked;
    int const unwritten = files_not_written();
    std::string lock_message;
    LockedResultDir::Outcome const lock = lock_for_run(result_dir, b.given.lock, locked, lock_message);
    if (lock == LockedResultDir::Outcome::in_use || lock == LockedResultDir::Outcome::not_opened) {
        // Made by this run but held by another, it is that run's to write in.
        if (lock == LockedResultDir::Outcome::in_use) made.forget();
        tell(lock_message);
        ++b.projects_failed;
        all_ran = false;
        skip_flag_lines(b);
        proj_file = next_project(b);
        return true;
    }
    if (!record_settings(b.given)) {
        ++b.projects_failed;
        return false;
    }
    open_log(result_dir + "Tavimoro_log.txt");
    batch::prepare_stop_log(E.is_open ? E.log_file->descriptor() : -1);
    if (!E.is_open) {
        report_failure("cannot write the log ", result_dir, "Tavimoro_log.txt (", std::strerror(errno), ")");
        ++b.projects_failed;
        return false;
    }
    if (lock == LockedResultDir::Outcome::unlocked) E.report(WARNING, lock_message);
    if (b.plan.mode != Mode::explore) log_unwritable_summary_files();
    if (b.plan.mode != Mode::explore && !b.settings.found("Core Routine did not find its settings in:")) {
        ++b.projects_failed;
        return false;
    }
    initialize_ran3(seed_from_clock);
    log("Reading project profile section...\n", "done !\n");
    if (b.plan.mode == Mode::associated_settings) {
        set_file = settings::input_file;
        set_file.remove_extension();
        set_file += ".tvs";
        b.settings.take_file();
        if (!b.settings.found("The Core Routine did not find the associated settings:")) {
            ++b.projects_failed;
            return false;
        }
    }
    PPP->Settings.read_settings(set_file, b.settings.text());
    read_project_flags(b, PPP->Settings);
    settings::input_file = proj_file;
    PPP->build_res_bac_names();
    // A stop that comes once the run's results are put in place is held
    // off to here, so that the run ends whole; it then ends the process.
    foundation::RunEnd run_end;
    bool ran = run_project(b.plan.mode, unwritten) != 0;
    run_end.finish();
    my_string const project_file = proj_file;
    proj_file = next_project(b);
    batch::prepare_stop_log(-1);
    E.CloseLog_file();
    // The end of the log may be what could not be written.
    if (!ran || files_not_written() > unwritten) {
        all_ran = false;
        ++b.projects_failed;
        // What failed came after the results were put in place, or did not
        // keep them from it (a batch summary file, the log's last lines, an
        // analysis that reported its failure in the document, a project
        // that could not be read, whose page says so).
        if (PPP->ResultsInPlace) tell(failed_run_results(project_file.text(), result_dir.text(), PPP->Refused));
    }
    if (PPP->ResultsInPlace) ++b.projects_in_place;
    if (PPP->Settings.stop_flag) proj_file = "end";
    ++settings::num_proj_done;
    return true;
}

// The batch stopped at proj_file, before its flag lines: names on standard
// error each project listed after it, which is not run.
void report_projects_not_run(Batch& b)
{
    skip_flag_lines(b);
    for (my_string project = next_project(b); b.at < b.plan.projects.size(); project = next_project(b)) {
        if (b.projects_not_run++ == 0) tell(batch::stopped_at(proj_file.text()));
        tell(batch::not_run(project.text()));
        skip_flag_lines(b);
    }
}

// The projects listed after the project block at, which a batch stopped at
// it does not run.
std::vector<std::string> listed_after(RunPlan const& plan, std::size_t at)
{
    std::vector<std::string> after;
    for (std::size_t i = at + 1; i < plan.projects.size(); ++i) after.emplace_back(plan.projects[i].path.text.text());
    return after;
}

int run_projects(Batch& b)
{
    proj_file = b.lines.take(project_line(b.plan, b.at));
    bool all_ran = true;
    while (b.at < b.plan.projects.size() && !is_terminator(proj_file)) {
        batch::prepare_stop_lines(batch::stopped_batch_lines(proj_file.text(), listed_after(b.plan, b.at)));
        if (!process_project(b, all_ran)) {
            report_projects_not_run(b);
            return end_batch(b, 0);
        }
    }
    if (b.at == b.plan.projects.size() && b.plan.unreadable) {
        // A read that failed is no end of the list: what follows is unknown.
        if (b.plan.read_error >= 0) report_unread_file(run_file.text(), b.plan.read_error);
        tell("the run file ", run_file, " cannot be read past line ", b.plan.lines_read,
             ": the batch stops there, and the projects listed after it are not run");
        return end_batch(b, 0);
    }
    return end_batch(b, all_ran ? 1 : 0);
}

// Set when the run file is the one the entry point wrote for a project of
// the command line, whose working directory is the current directory.
bool working_dir_is_current = false;

}  // namespace

my_string getTavRunString()
{
    return "tav_run.txt";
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
    // What is left to do of what the entry point handed over is b.given.
    Batch b(given);
    b.unwritten_at_start = files_not_written();
    PPP = std::make_unique<Project>();
    PopGenetics::globalAllelicDB.destroy();
    TavimoroExeDirectory = start_dir;
    b.summaries_selected = read_global_flags(start_dir);
    initialize_tavimoro_global_objects();
    proj_file = "";
    set_file = "";
    run_file = my_string(start_dir) + getTavRunString();

    working_dir_is_current = given.run_file_written;
    b.plan = read_run_plan(run);
    if (!b.plan.opened) return end_batch(b, 0);
    b.lines.take(b.plan.working_dir_line);
    TavimoroExeDirectory = b.plan.working_dir;
    settings::num_proj_done = 0;
    b.lines.take(b.plan.mode_line);
    Mode const mode = b.plan.mode;
    if (mode == Mode::translate) return end_batch(b, run_translation(b.plan.translation, b.lines, b.given));
    if (mode == Mode::specific_settings)
        set_file = b.lines.take(b.plan.settings_line);
    else
        set_file = TavimoroExeDirectory + default_settings_name;
    if (given.settings && mode != Mode::specific_settings)
        b.settings.take_text(*given.settings);
    else if (mode == Mode::specific_settings)
        b.settings.take_file();
    else
        b.settings.take_file(my_string(working_dir_prefix()) + default_settings_name);
    return run_projects(b);
}
