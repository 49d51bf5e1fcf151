// Every way a run ends before its end, then what the user does next, then
// the next run and a third. The run is killed outright (SIGKILL) while it
// copies the project and its external file, while it reads them, while it
// analyses and while it puts its results in place; stopped (SIGTERM) while
// it copies, while it writes its results and while it analyses; it runs
// out of memory while it analyses and right after it made its folder of
// copies or its staging directory, meets an exception that nothing
// catches, or fails on an error (a read of its copy failing). Then the
// user does nothing, edits the project, edits the external file, deletes
// the files of the result folder, leaves a file of their own at the name
// of the project's copy or of the external file's copy, copies the project
// folder (cp -a) and works in the copy, moves the folder to another file
// system, gives it group write (chmod -R g+w), or deletes the folder of
// copies p.res/p.copies/, copies the project (in the form its cleaned copy
// has) to the copy's name with cp, or makes the result folder read-only
// (chmod -R a-w) and gives its owner's write back to all but the copies
// and their folder. Besides, each other signal whose default action ends a
// process stops the run as it analyses, and so does SIGTERM or SIGHUP once
// the user touched the copies or made them read-only; and a first run is
// stopped in its first milliseconds, or refused the copy of its settings
// file, before it wrote anything in the result folder it made, which goes
// again; the user then does nothing. And a run killed as it analyses or as
// it puts its results in place is followed by a copy of the folder that
// keeps no times (cp -r), a touch of every file, or a copy of the project
// kept at the copy's name before the project is edited.
// In every case:
// - a run that ended any way but by SIGKILL leaves no copy, no record of
//   its copies and no staging directory, and says what it was doing; copies
//   touched or made read-only during the run still hold the bytes it made
//   there, and go too;
// - a file at a copy's name that holds the killed run's copy's bytes is
//   replaced where the next run makes those very bytes there (the folder
//   copied without its times or touched, the project in its cleaned form
//   copied to the copy's name), nothing set aside; the project copied there
//   and then edited is set aside under ".kept" and named, and the run goes
//   on;
// - the next run exits 0 with its document, or, where the user's own file
//   stands at the project copy's name, refuses naming that file and what
//   to do; so does a killed run's project copy once the folder of copies
//   is deleted, for nothing tells it from a file of the user's then;
// - the third run, after the user did as told (moved their file away,
//   deleted the killed run's copy), exits 0; the killed run's copy of the
//   external file, as little known once the folder of copies is deleted,
//   stays as it is;
// - nothing of the user's is lost (the project, the external file, the
//   user's own file), and no copy, record or staging directory is left.
// A run stopped while it analyses collects the batch summary table of gene
// diversity (glbstreams.txt): it leaves no line in it, and each whole run
// after it adds its block, the banner, the header and one line per sample,
// byte for byte as a run that nothing stopped.
// Each ending is a test of its own, so that the endings run side by side.
// The faults are made by the preloaded library of tests/tools/io_error_shim.cpp.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "app/external_sample_project.h"
#include "app/tavicore_fixture.h"

namespace {

namespace fs = std::filesystem;

char const* const project = tavi_test::external_sample_project;
char const* const external = "    a1 2 ACGTACGTAC\n    a2 2 ACGTACGTAT\n";
// The allele-frequency table is opened while the run analyses.
char const* const settings = "TaskNumber=1\nXMLOutput=0\nComputeAllAlleleFreqs=1\n";
char const* const analysed = "AllAlleleFreqs.txt";

struct Ending {
    char const* name;
    std::vector<std::string> faults;   // the shim's variables
    int signal;                        // that ends the run; 0: it exits 1
    char const* said;                  // all of standard error; null: nothing asked
};

// The signals other than SIGTERM that end a process by default and that a
// handler sees (SIGKILL is the killed rows'), each stopping the run as it
// analyses; SIGXFSZ is not among them: the run ignores it, and a write past
// a file-size limit fails instead.
std::vector<Ending> stops_by_each_signal()
{
    std::pair<char const*, int> const signals[] = {
        {"stopped_by_SIGHUP", SIGHUP},       {"stopped_by_SIGINT", SIGINT},     {"stopped_by_SIGQUIT", SIGQUIT},
        {"stopped_by_SIGABRT", SIGABRT},     {"stopped_by_SIGUSR1", SIGUSR1},   {"stopped_by_SIGUSR2", SIGUSR2},
        {"stopped_by_SIGPIPE", SIGPIPE},     {"stopped_by_SIGALRM", SIGALRM},   {"stopped_by_SIGXCPU", SIGXCPU},
        {"stopped_by_SIGVTALRM", SIGVTALRM}, {"stopped_by_SIGPROF", SIGPROF},   {"stopped_by_SIGPOLL", SIGPOLL},
        {"stopped_by_SIGPWR", SIGPWR},       {"stopped_by_SIGSTKFLT", SIGSTKFLT}, {"stopped_by_SIGRTMIN", SIGRTMIN},
        {"stopped_by_SIGRTMAX", SIGRTMAX},
    };
    char const* const said =
        "tavicore: the run was stopped while it was analysing the data: its cleaned copies and staged files are "
        "removed\n";
    std::vector<Ending> stops;
    for (auto const& [name, signal] : signals)
        stops.push_back({name,
                         {std::string("TAVI_STOP_AT=") + analysed, "TAVI_STOP_SIGNAL=" + std::to_string(signal)},
                         signal,
                         said});
    // A limit of the processor time set as bash's `ulimit -t 2` sets it, the
    // hard limit with the soft one: the run spins as it analyses, and stops
    // itself by SIGXCPU before the system's SIGKILL at the hard limit.
    stops.push_back({"stopped_by_a_hard_processor_time_limit",
                     {"TAVI_CPU_LIMIT=2", std::string("TAVI_STOP_AT=") + analysed, "TAVI_STOP_SIGNAL=spin"},
                     SIGXCPU,
                     said});
    return stops;
}

std::vector<Ending> const stops = stops_by_each_signal();

// Stops once the user changed the copies during the run.
std::vector<Ending> const stops_after_a_change = {
    {"touched_then_stopped",
     {std::string("TAVI_STOP_AT=") + analysed, "TAVI_STOP_SIGNAL=15", "TAVI_STOP_FILES=p.res/p.tvp:p.res/a.txt",
      "TAVI_STOP_TOUCH=1"},
     SIGTERM,
     "tavicore: the run was stopped while it was analysing the data: its cleaned copies and staged files are "
     "removed\n"},
    {"made_read_only_then_stopped",
     {std::string("TAVI_STOP_AT=") + analysed, "TAVI_STOP_SIGNAL=1", "TAVI_STOP_FILES=p.res/p.tvp:p.res/a.txt",
      "TAVI_STOP_MODE=444"},
     SIGHUP,
     "tavicore: the run was stopped while it was analysing the data: its cleaned copies and staged files are "
     "removed\n"},
};

// True when the ending is a stop while the run analyses: the rows that
// collect a batch summary table.
bool stops_as_it_analyses(Ending const& ending)
{
    return ending.signal != 0 && ending.signal != SIGKILL && ending.said != nullptr &&
           std::string(ending.said).find("while it was analysing the data") != std::string::npos;
}

// The block of gene diversity that a whole run of the project adds to
// "gen_div.sum": the banner, the header, and a line per sample. Sample A
// (a.txt): 2 copies of each of two sequences that differ at their last
// site, H = 4/3 (1 - 2 (1/2)^2) = 0.666667, 1 polymorphic site; sample B:
// 1 and 3 copies of sequences that differ at sites 3 and 10, H = 4/3 (1 -
// 1/16 - 9/16) = 0.5, 2 sites; 10 sites, none missing.
std::string const gene_diversity_block =
    "\n\n" + std::string(67, '-') +
    "\nTavimoro batch run summary file\nGene diversity indices:\nfile_name\tpop_name\tnb_gene_copies\tnb_haplotypes\t"
    "orig_nb_haplotypes\tnum_loci\t_nb_usable_loci\t_nb_pol_sites\tgene_diversity\n"
    "\"p.res/p.tvp\"\t\"A\"\t4\t2\tNA\t10\t10\t1\t0.666667\n"
    "\"p.res/p.tvp\"\t\"B\"\t4\t2\tNA\t10\t10\t2\t0.500000\n";

// The banner and header of a batch, which come with its first block.
std::string const gene_diversity_head = gene_diversity_block.substr(0, gene_diversity_block.find("\"p.res"));

// Endings before the run wrote anything in the result folder that it made
// for the project, which never ran: stopped in its first milliseconds (as
// it is about to write its run file, the folder made to be locked), and
// refused the copy of its settings file.
std::vector<Ending> const endings_before_it_writes = {
    {"stopped_as_it_starts", {"TAVI_STOP_AT=tav_run.txt", "TAVI_STOP_SIGNAL=15"}, SIGTERM,
     "tavicore: the run was stopped while it was starting\n"},
    {"refused_the_copy_of_its_settings", {"TAVI_OPEN_EIO=tav_run.tvs"}, 0,
     "tavicore: cannot copy s.tvs to tav_run.tvs (Input/output error); nothing was run\ntavicore: 1 of 1 projects "
     "failed\n"},
};

bool leaves_no_result_folder(Ending const& ending)
{
    return std::ranges::any_of(endings_before_it_writes,
                               [&](Ending const& before) { return std::string(before.name) == ending.name; });
}

std::vector<Ending> const endings = {
    {"killed_as_it_begins_the_project_copy", {"TAVI_STOP_AT=pending", "TAVI_STOP_NTH=1", "TAVI_STOP_SIGNAL=9"},
     SIGKILL, nullptr},
    {"killed_as_it_begins_the_external_copy", {"TAVI_STOP_AT=pending", "TAVI_STOP_NTH=2", "TAVI_STOP_SIGNAL=9"},
     SIGKILL, nullptr},
    {"killed_as_it_names_the_external_copy",
     {"TAVI_STOP_RENAME=p.res/a.txt", "TAVI_STOP_NTH=1", "TAVI_STOP_SIGNAL=9"}, SIGKILL, nullptr},
    {"stopped_as_it_copies", {"TAVI_STOP_AT=pending", "TAVI_STOP_NTH=2", "TAVI_STOP_SIGNAL=15"}, SIGTERM,
     "tavicore: the run was stopped while it was making its cleaned copies: its cleaned copies are removed\n"},
    {"stopped_as_it_writes_its_results", {"TAVI_STOP_AT=p_tree.htm", "TAVI_STOP_SIGNAL=15"}, SIGTERM,
     "tavicore: the run was stopped while it was writing its results: its cleaned copies and staged files are "
     "removed\n"},
    {"killed_as_it_reads_the_project", {"TAVI_STOP_AT=p.res/p.tvp", "TAVI_STOP_NTH=1", "TAVI_STOP_SIGNAL=9"},
     SIGKILL, nullptr},
    {"killed_as_it_reads_the_external_file",
     {"TAVI_STOP_AT=p.res/a.txt", "TAVI_STOP_NTH=1", "TAVI_STOP_SIGNAL=9"}, SIGKILL, nullptr},
    {"killed_as_it_analyses", {std::string("TAVI_STOP_AT=") + analysed, "TAVI_STOP_SIGNAL=9"}, SIGKILL, nullptr},
    {"stopped_as_it_analyses", {std::string("TAVI_STOP_AT=") + analysed, "TAVI_STOP_SIGNAL=15"}, SIGTERM,
     "tavicore: the run was stopped while it was analysing the data: its cleaned copies and staged files are "
     "removed\n"},
    {"killed_as_it_begins_to_put_in_place", {"TAVI_KILL_AFTER_CALL=0"}, SIGKILL, nullptr},
    {"killed_as_it_puts_in_place", {"TAVI_KILL_AFTER_CALL=2"}, SIGKILL, nullptr},
    {"out_of_memory_as_it_analyses", {std::string("TAVI_THROW_AT=") + analysed, "TAVI_THROW=memory"}, 0,
     "tavicore: out of memory\ntavicore: the run ended while it was analysing the data: its cleaned copies and "
     "staged files are removed\n"},
    {"out_of_memory_once_its_folder_of_copies_is_made", {"TAVI_THROW_AFTER_MKDIR=p.res/p.copies", "TAVI_THROW=memory"},
     0, "tavicore: out of memory\ntavicore: the run ended while it was making its cleaned copies: its cleaned copies "
        "are removed\n"},
    {"out_of_memory_once_its_staging_is_made", {"TAVI_THROW_AFTER_MKDIR=p.res/p.htm.tmp", "TAVI_THROW=memory"}, 0,
     "tavicore: out of memory\ntavicore: the run ended while it was writing its results: its cleaned copies and "
     "staged files are removed\n"},
    {"exception_as_it_analyses", {std::string("TAVI_THROW_AT=") + analysed, "TAVI_THROW=other"}, SIGABRT,
     "tavicore: the run met an unexpected error (thrown by the test at the opening of a file) while it was "
     "analysing the data: its cleaned copies and staged files are removed\n"},
    {"error_as_it_reads_the_external_file", {"TAVI_READ_EIO=p.res/a.txt"}, 0,
     "tavicore: cannot read p.res/a.txt (Input/output error)\ntavicore: run of p.tvp failed, see "
     "p.res/Tavimoro_log.txt\ntavicore: p.tvp could not be read: p.res/ holds the page that says so, and no "
     "results; correct the project and run it again\ntavicore: 1 of 1 projects failed\n"},
};

enum class Next {
    nothing,
    project_edited,
    external_edited,
    result_files_deleted,
    own_file_at_copy,
    own_file_at_external_copy,
    folder_copied,
    moved_to_another_file_system,
    group_write_given,
    copies_folder_deleted,
    project_copied_to_copy,
    read_only_and_back,
    folder_copied_without_times,
    touched,
    project_kept_at_copy_then_edited,
};

struct Action {
    char const* name;
    Next next;
};

std::vector<Action> const actions = {
    {"nothing", Next::nothing},
    {"project_edited", Next::project_edited},
    {"external_edited", Next::external_edited},
    {"result_files_deleted", Next::result_files_deleted},
    {"own_file_at_the_project_copy", Next::own_file_at_copy},
    {"own_file_at_the_external_copy", Next::own_file_at_external_copy},
    {"folder_copied", Next::folder_copied},
    {"group_write_given", Next::group_write_given},
    {"copies_folder_deleted", Next::copies_folder_deleted},
    {"project_copied_to_the_copy", Next::project_copied_to_copy},
    {"read_only_and_back", Next::read_only_and_back},
};
Action const moved{"moved_to_another_file_system", Next::moved_to_another_file_system};
// After a kill: what keeps a copy's bytes but not its time, and a copy of
// the project whose bytes are found nowhere else once the project is edited.
std::vector<Action> const without_times = {
    {"folder_copied_without_times", Next::folder_copied_without_times},
    {"touched", Next::touched},
    {"project_kept_at_the_copy_then_edited", Next::project_kept_at_copy_then_edited},
};

// Where the folder at is moved to on another file system (a tmpfs).
fs::path const other_file_system = "/dev/shm";
fs::path moved_to(fs::path const& at)
{
    return other_file_system / ("tavi_" + at.parent_path().filename().string() + "_" + at.filename().string());
}

// A shell command that the user types, on the case's folder.
void shell(std::string const& command)
{
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string const own_notes = "my own notes\n";

std::string read_bytes(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(fs::path const& path, std::string const& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// What the user does in the case's folder.
void act(fs::path const& at, Next next)
{
    fs::path const results = at / "p.res";
    switch (next) {
    case Next::nothing: break;
    case Next::project_edited: {
        std::string text = read_bytes(at / "p.tvp");
        text.replace(text.find("two samples"), 11, "edited after the stop");
        write_bytes(at / "p.tvp", text);
        break;
    }
    case Next::external_edited: write_bytes(at / "a.txt", "    a1 1 ACGTACGTAC\n    a2 3 ACGTACCTAT\n"); break;
    case Next::result_files_deleted: {
        std::error_code none;   // a run killed before it made the folder
        for (auto const& entry : fs::directory_iterator(results, none))
            if (!entry.is_directory()) fs::remove(entry.path());
        break;
    }
    case Next::own_file_at_copy:
        fs::create_directories(results);
        fs::remove(results / "p.tvp");
        write_bytes(results / "p.tvp", own_notes);
        break;
    case Next::own_file_at_external_copy:
        fs::create_directories(results);
        fs::remove(results / "a.txt");
        write_bytes(results / "a.txt", own_notes);
        break;
    case Next::folder_copied:   // the earlier folder kept aside, the user works in the copy
        fs::rename(at, at.string() + ".earlier");
        shell("cp -a '" + at.string() + ".earlier' '" + at.string() + "'");
        break;
    case Next::moved_to_another_file_system:   // the runs go on there, through a link
        shell("mv '" + at.string() + "' '" + moved_to(at).string() + "'");
        fs::create_directory_symlink(moved_to(at), at);
        break;
    case Next::group_write_given: shell("chmod -R g+w '" + at.string() + "'"); break;
    case Next::copies_folder_deleted: fs::remove_all(results / "p.copies"); break;
    case Next::project_copied_to_copy:   // the project as its copy holds it, as a project tavicore cleaned
    case Next::project_kept_at_copy_then_edited:
        fs::create_directories(results);
        if (fs::exists(results / "p.tvp"))
            fs::copy_file(results / "p.tvp", at / "p.tvp", fs::copy_options::overwrite_existing);
        shell("cp '" + (at / "p.tvp").string() + "' '" + (results / "p.tvp").string() + "'");
        if (next == Next::project_kept_at_copy_then_edited) act(at, Next::project_edited);
        break;
    case Next::folder_copied_without_times:   // the earlier folder kept aside, the user works in the copy
        fs::rename(at, at.string() + ".earlier");
        shell("cp -r '" + at.string() + ".earlier' '" + at.string() + "'");
        break;
    case Next::touched: shell("find '" + at.string() + "' -exec touch {} +"); break;
    case Next::read_only_and_back:   // the owner's write given back to all but the copies and their folder
        if (!fs::exists(results)) break;
        shell("chmod -R a-w '" + results.string() + "' && chmod u+w '" + results.string() + "'");
        for (auto const& entry : fs::directory_iterator(results)) {
            std::string const name = entry.path().filename().string();
            if (name != "p.tvp" && name != "a.txt" && name != "p.copies")
                shell("chmod -R u+w '" + entry.path().string() + "'");
        }
        break;
    }
}

// Where the user deleted the folder of copies: the copies a killed run
// left there, which nothing tells from the user's files any more.
std::vector<std::string> unknown_copies(fs::path const& at, Next next)
{
    std::vector<std::string> unknown;
    if (next != Next::copies_folder_deleted) return unknown;
    for (char const* name : {"p.tvp", "a.txt"})
        if (fs::exists(at / "p.res" / name)) unknown.push_back(name);
    return unknown;
}

// What a run leaves of its own in the result directory: a copy (the
// project's or the external file's, numbered or not, unless it is the
// user's own file), its folder of copies, a staging directory.
std::vector<std::string> left_of_runs(fs::path const& results, Next next)
{
    std::vector<std::string> left;
    std::error_code error;
    for (auto const& entry : fs::directory_iterator(results, error)) {
        std::string const name = entry.path().filename().string();
        bool const users = (next == Next::own_file_at_copy && name == "p.tvp") ||
                           (next == Next::own_file_at_external_copy && name == "a.txt");
        bool const copy = name == "p.tvp" || name.starts_with("a.") || name.starts_with("a_");
        if ((copy && !users) || name == "p.copies" || name.ends_with(".tmp") || name.ends_with(".kept"))
            left.push_back(name);
    }
    return left;
}

// One case: the ending, the action, the next run; every failure message
// carries the case's name.
void run_case(fs::path const& at, Ending const& ending, Action const& action)
{
    std::string const name = std::string(ending.name) + " then " + action.name;
    fs::create_directories(at);
    write_bytes(at / "p.tvp", project);
    write_bytes(at / "a.txt", external);
    write_bytes(at / "s.tvs", settings);
    bool const summaries = stops_as_it_analyses(ending);
    if (summaries) write_bytes(at / "glbstreams.txt", "tables of the batch\n_GENE_DIVERSITY_\n");
    std::vector<std::string> environment = io_error_environment("");
    environment.insert(environment.end(), ending.faults.begin(), ending.faults.end());
    // SIGXFSZ at its default action, as a shell starts the run: the run
    // itself ignores it.
    TavicoreRun const first = run_tavicore(at, {"p.tvp", "s.tvs"}, RLIM_INFINITY, environment, true);
    if (summaries) {
        EXPECT_EQ(read_bytes(at / "gen_div.sum"), "") << name;
    }
    if (ending.signal != 0) {
        EXPECT_EQ(first.signal, ending.signal) << name << "\n" << first.err;
    } else {
        EXPECT_EQ(first.status, 1) << name << "\n" << first.err;
    }
    // One true last sentence: a first run has no earlier result to speak
    // of, and an error that aborts the run stopped nothing.
    if (ending.said != nullptr) {
        EXPECT_EQ(first.err, ending.said) << name;
    }
    if (ending.signal != SIGKILL) {
        EXPECT_EQ(left_of_runs(at / "p.res", Next::nothing), std::vector<std::string>{}) << name;
    }
    if (leaves_no_result_folder(ending)) {
        EXPECT_FALSE(fs::exists(at / "p.res")) << name;
    }

    // A killed run's copy of the project over which the user copies the
    // project is replaced where the run makes those bytes, and set aside
    // once the project is edited; with none there, the project copied is a
    // file of the user's at the copy's name.
    bool const copy_stood = fs::exists(at / "p.res/p.tvp");
    bool const project_copied =
        action.next == Next::project_copied_to_copy || action.next == Next::project_kept_at_copy_then_edited;
    std::string const kept_copy = read_bytes(at / "p.res/p.tvp");
    act(at, action.next);
    bool const own_file_at_copy = action.next == Next::own_file_at_copy || (project_copied && !copy_stood);
    std::vector<std::string> set_aside;
    if (action.next == Next::project_kept_at_copy_then_edited && copy_stood) set_aside = {"p.tvp.kept"};
    std::vector<std::string> const unknown = unknown_copies(at, action.next);
    auto const known = [&](std::vector<std::string> left) {
        std::erase_if(left, [&](std::string const& leaf) { return std::ranges::count(unknown, leaf) > 0; });
        return left;
    };
    std::string const at_copy_name = read_bytes(at / "p.res/p.tvp"), unknown_external = read_bytes(at / "p.res/a.txt");
    bool const refused = own_file_at_copy || std::ranges::count(unknown, "p.tvp") > 0;
    std::string const project_now = read_bytes(at / "p.tvp"), external_now = read_bytes(at / "a.txt");
    TavicoreRun const next = run_tavicore(at, {"p.tvp", "s.tvs"});
    std::string const next_summary = read_bytes(at / "gen_div.sum");
    if (summaries && action.next == Next::nothing) {
        EXPECT_EQ(next_summary, gene_diversity_block) << name;
    } else if (summaries && refused) {
        EXPECT_EQ(next_summary, "") << name;   // a refused run adds nothing, not even its banner
    } else if (summaries) {
        EXPECT_EQ(next_summary.substr(0, gene_diversity_head.size()), gene_diversity_head) << name;
        EXPECT_EQ(std::ranges::count(next_summary, '\n'), 8) << name << "\n" << next_summary;
    }
    if (refused) {
        EXPECT_EQ(next.status, 1) << name;
        EXPECT_NE(next.err.find("tavicore: p.res/p.tvp is a file that no record of the project's runs shows to be "
                                "one of their copies: the cleaned copy of the project would take its name, and it is "
                                "left as it is (move it elsewhere or delete it, then run the project again)"),
                  std::string::npos)
            << name << "\n" << next.err;
        EXPECT_EQ(read_bytes(at / "p.res/p.tvp"), at_copy_name) << name;
    } else {
        EXPECT_EQ(next.status, 0) << name << "\n" << next.err;
        EXPECT_TRUE(fs::exists(at / "p.res/p.htm")) << name;
        EXPECT_NE(read_bytes(at / "p.res/Tavimoro_log.txt").find("Successful run of"), std::string::npos) << name;
    }
    for (std::string const& kept : set_aside) {
        EXPECT_NE(next.err.find(" it is kept as p.res/" + kept + "\n"), std::string::npos) << name << "\n" << next.err;
    }
    if (!set_aside.empty()) {
        EXPECT_EQ(read_bytes(at / "p.res/p.tvp.kept"), kept_copy) << name;
    }
    EXPECT_EQ(read_bytes(at / "p.tvp"), project_now) << name;
    EXPECT_EQ(read_bytes(at / "a.txt"), external_now) << name;
    if (own_file_at_copy) {
        EXPECT_EQ(read_bytes(at / "p.res/p.tvp"), at_copy_name) << name;
    }
    if (action.next == Next::own_file_at_external_copy) {
        EXPECT_EQ(read_bytes(at / "p.res/a.txt"), own_notes) << name;
    }
    auto const runs_own = [&](std::vector<std::string> left) {
        std::erase_if(left, [&](std::string const& leaf) { return std::ranges::count(set_aside, leaf) > 0; });
        return known(left);
    };
    Next const users_now = own_file_at_copy ? Next::own_file_at_copy : action.next;
    std::vector<std::string> left = runs_own(left_of_runs(at / "p.res", users_now));
    // A refused run stops before it deals with a killed run's staging
    // directory: the run after it does.
    if (refused) std::erase(left, "p.htm.tmp");
    EXPECT_EQ(left, std::vector<std::string>{}) << name;

    // The user does as told: the file moved elsewhere, or the killed run's
    // copy deleted; then the third run.
    if (own_file_at_copy) fs::rename(at / "p.res/p.tvp", at / "notes.txt");
    if (refused && action.next == Next::copies_folder_deleted) fs::remove(at / "p.res/p.tvp");
    TavicoreRun const third = run_tavicore(at, {"p.tvp", "s.tvs"});
    EXPECT_EQ(third.status, 0) << name << "\n" << third.err;
    if (summaries) {
        std::string const block = refused ? gene_diversity_block : next_summary;
        EXPECT_EQ(read_bytes(at / "gen_div.sum"), next_summary + block) << name;
    }
    if (own_file_at_copy) {
        EXPECT_EQ(read_bytes(at / "notes.txt"), at_copy_name) << name;
    }
    EXPECT_EQ(read_bytes(at / "p.tvp"), project_now) << name;
    EXPECT_EQ(read_bytes(at / "a.txt"), external_now) << name;
    if (std::ranges::count(unknown, "a.txt") > 0) {
        EXPECT_EQ(read_bytes(at / "p.res/a.txt"), unknown_external) << name;
    }
    // The user's file moved away, p.res/p.tvp is the runs' name again.
    Next const users = own_file_at_copy ? Next::nothing : action.next;
    EXPECT_EQ(runs_own(left_of_runs(at / "p.res", users)), std::vector<std::string>{}) << name;
}

struct Case {
    Ending const* ending;
    Action const* action;
};

// The cases, a few at a time, each in a folder of its own under dir.
void run_cases(fs::path const& dir, std::vector<Case> const& cases)
{
    std::vector<std::future<void>> running;
    for (auto const [ending, action] : cases) {
        fs::path const at = dir / (std::string(ending->name) + "." + action->name);
        running.push_back(std::async(std::launch::async, [at, ending, action] { run_case(at, *ending, *action); }));
        if (running.size() == 4) {
            for (auto& one : running) one.get();
            running.clear();
        }
    }
    for (auto& one : running) one.get();
}

// A stop by another signal: the user does nothing, the next runs find
// nothing in their way; how the user's actions fare after a stop, the
// SIGTERM rows show.
std::vector<Action> const after_a_signal = {{"nothing", Next::nothing}};

struct Row {
    Ending ending;
    std::vector<Action> const* actions;
};

std::vector<Row> rows()
{
    std::vector<Row> all;
    for (Ending const& ending : endings) all.push_back({ending, &actions});
    for (Ending const& stop : stops) all.push_back({stop, &after_a_signal});
    for (Ending const& stop : stops_after_a_change) all.push_back({stop, &after_a_signal});
    for (Ending const& before : endings_before_it_writes) all.push_back({before, &after_a_signal});
    return all;
}

// A row is named by its ending in the test's name and in its failures.
void PrintTo(Row const& row, std::ostream* out)
{
    *out << row.ending.name;
}

class RunEndingE2E : public TavicoreTest, public ::testing::WithParamInterface<Row> {};

TEST_P(RunEndingE2E, BlocksNoLaterRunNorLosesTheUsersFiles)
{
    std::vector<Case> cases;
    for (Action const& action : *GetParam().actions) cases.push_back({&GetParam().ending, &action});
    run_cases(dir, cases);
}

INSTANTIATE_TEST_SUITE_P(Endings, RunEndingE2E, ::testing::ValuesIn(rows()),
                         [](::testing::TestParamInfo<Row> const& row) { return std::string(row.param.ending.name); });

class RunEndingsE2E : public TavicoreTest {};

// The project folder moved to another file system after each ending: every
// file there has another device and inode.
TEST_F(RunEndingsE2E, NorDoesAMoveOfTheFolderToAnotherFileSystem)
{
    struct stat here, there;
    if (stat(other_file_system.c_str(), &there) != 0 || stat(dir.c_str(), &here) != 0 || there.st_dev == here.st_dev)
        GTEST_SKIP() << other_file_system << " is not a file system other than that of " << dir
                     << ": no folder can be moved to another one here";
    std::vector<Case> cases;
    for (Ending const& ending : endings) cases.push_back({&ending, &moved});
    run_cases(dir, cases);
    for (auto const& entry : fs::directory_iterator(dir))
        if (entry.is_symlink()) fs::remove_all(fs::read_symlink(entry.path()));
}

// The batch summary tables are files every run of the folder adds to. A
// folder of p (this file's project) and q (the same data under another
// name), gene diversity and theta selected (theta gets the banner and
// header alone: the project has no theta line). In each case the tables
// end up with each run's block once: the rows of every run that put its
// results in place, whatever ran between, at the same time, or where the
// folder went; a run that puts nothing in place adds nothing.
class SummaryTablesE2E : public TavicoreTest {
protected:
    void SetUp() override
    {
        TavicoreTest::SetUp();
        write_file("p.tvp", project);
        write_file("q.tvp", project);
        write_file("a.txt", external);
        write_file("s.tvs", settings);
        write_file("glbstreams.txt", "tables of the batch\n_GENE_DIVERSITY_ _THETA_\n");
    }
    // A run of project in folder at, killed outright before its n-th write
    // into a file whose path holds table.
    static TavicoreRun killed(fs::path const& at, std::vector<std::string> args, char const* table, int n = 1)
    {
        std::vector<std::string> environment = io_error_environment("");
        environment.insert(environment.end(), {std::string("TAVI_STOP_WRITE=") + table,
                                               "TAVI_STOP_NTH=" + std::to_string(n), "TAVI_STOP_SIGNAL=9"});
        return run_tavicore(at, std::move(args), RLIM_INFINITY, environment);
    }
    static std::string block_of(char const* name) { return replace_all(gene_diversity_block, "p.res/p", name); }
    static std::string rows_of(char const* name)
    {
        return block_of(name).substr(gene_diversity_head.size());
    }
    static std::string replace_all(std::string text, std::string const& from, std::string const& to)
    {
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    }
};

TEST_F(SummaryTablesE2E, EachRunThatPutsItsResultsInPlaceAddsItsBlockOnce)
{
    std::string const p = block_of("p.res/p"), q = block_of("q.res/q");
    std::string const theta_head = gene_diversity_head.substr(0, gene_diversity_head.find("Gene")) +
                                   "file_name\tpop_name\ttheta_Hom\testimator_Hom\ttheta_k\testimator_k\ttheta_S"
                                   "\testimator_S\ttheta_Pi\testimator_Pi\n";
    auto const whole = [](TavicoreRun const& run) { EXPECT_EQ(run.status, 0) << run.err; };
    struct Case {
        char const* name;
        std::function<void(fs::path const&)> runs;   // in a folder holding p and q, whose last run is p's
        char const* folder;                          // beside the working folder: where the tables are read
        std::vector<std::string> gen_div;   // what it may hold
        std::string theta;
        int tries = 1;   // in as many fresh folders
    };
    auto const beside = [](fs::path const& at, char const* name) { return (at / ".." / name).lexically_normal(); };
    std::vector<Case> const cases = {
        {"killed_between_two_additions_then_run_again",
         [&](fs::path const& at) {
             EXPECT_EQ(killed(at, {"p.tvp", "s.tvs"}, "theta.sum").signal, SIGKILL);
             EXPECT_EQ(read_bytes(at / "gen_div.sum"), p);
             whole(run_tavicore(at, {"p.tvp", "s.tvs"}));
         },
         "work", {p + p}, theta_head + theta_head},
        // The killed run's theta block, the banner and header alone, is
        // the very block q then adds: found there, it counts as added.
        {"killed_before_its_additions_then_another_project_runs_between",
         [&](fs::path const& at) {
             EXPECT_EQ(killed(at, {"p.tvp", "s.tvs"}, "gen_div.sum").signal, SIGKILL);
             whole(run_tavicore(at, {"q.tvp", "s.tvs"}));
             whole(run_tavicore(at, {"p.tvp", "s.tvs"}));
         },
         "work", {q + p + p}, theta_head + theta_head},
        {"a_batch_killed_in_its_last_projects_put_in_place_and_run_again",
         [&](fs::path const& at) {
             write_bytes(at / "tav_run.txt", at.string() + "\nuse_tav_settings\nq.tvp\n0\n0\np.tvp\n0\n0\nend\n");
             write_bytes(at / "tav_run.tvs", settings);
             EXPECT_EQ(killed(at, {}, "gen_div.sum", 2).signal, SIGKILL);
             whole(run_tavicore(at, {}));
         },
         "work", {q + q + rows_of("p.res/p") + rows_of("p.res/p")}, theta_head + theta_head},
        {"two_runs_started_at_once_in_a_folder_without_tables",
         [&](fs::path const& at) {
             auto other = std::async(std::launch::async, [&] { return run_tavicore(at, {"q.tvp", "s.tvs"}); });
             whole(run_tavicore(at, {"p.tvp", "s.tvs"}));
             whole(other.get());
         },
         "work", {q + p, p + q}, theta_head + theta_head, 3},
        {"killed_then_the_folder_copied_and_run_in_the_copy",
         [&](fs::path const& at) {
             whole(run_tavicore(at, {"p.tvp", "s.tvs"}));
             EXPECT_EQ(killed(at, {"p.tvp", "s.tvs"}, "gen_div.sum").signal, SIGKILL);
             fs::copy(at, beside(at, "copy"), fs::copy_options::recursive);
             whole(run_tavicore(beside(at, "copy"), {"p.tvp", "s.tvs"}));
             EXPECT_EQ(read_bytes(at / "gen_div.sum"), p);   // the folder copied is left as it was
         },
         "copy", {p + p + p}, theta_head + theta_head + theta_head},
        {"killed_then_the_folder_moved",
         [&](fs::path const& at) {
             EXPECT_EQ(killed(at, {"p.tvp", "s.tvs"}, "gen_div.sum").signal, SIGKILL);
             fs::rename(at, beside(at, "moved"));
             whole(run_tavicore(beside(at, "moved"), {"p.tvp", "s.tvs"}));
         },
         "moved", {p + p}, theta_head + theta_head},
        {"a_refused_run_and_a_translation",
         [&](fs::path const& at) {
             whole(run_tavicore(at, {"p.tvp", "s.tvs"}));
             write_bytes(at / "p.res/p.tvp", "my own file\n");
             EXPECT_EQ(run_tavicore(at, {"p.tvp", "s.tvs"}).status, 1);
             fs::remove(at / "p.res/p.tvp");
             write_bytes(at / "tav_run.txt", at.string() + "\ntranslate\nTavimoro\nGenepop\np.tvp\np.gen\n");
             whole(run_tavicore(at, {}));
         },
         "work", {p}, theta_head},
    };
    for (Case const& c : cases)
        for (int t = 0; t < c.tries; ++t) {
            SCOPED_TRACE(std::string(c.name) + ", try " + std::to_string(t + 1));
            fs::path const at = dir / (c.name + std::to_string(t)) / "work";
            fs::create_directories(at);
            for (char const* name : {"p.tvp", "q.tvp", "a.txt", "s.tvs", "glbstreams.txt"}) fs::copy(name, at / name);
            c.runs(at);
            fs::path const tables = beside(at, c.folder);
            std::string const gen_div = read_bytes(tables / "gen_div.sum");
            EXPECT_EQ(std::ranges::count(c.gen_div, gen_div), 1) << gen_div;
            EXPECT_EQ(read_bytes(tables / "theta.sum"), c.theta);
        }
}

// A translation run again over its earlier output, its data edited since,
// and stopped: while it writes the new output, the earlier output stays
// whole, byte for byte, and its last sentence says only that its temporary
// files are removed, which is true; so it does when the new output could
// not be put in place and the stop comes as the temporary files are
// removed. Stopped as the new output is renamed into place or once it is
// (as it removes its temporary files), it says that the output, named, is
// whole: the new one. Nothing the stopped translation wrote aside is left.
TEST_F(RunEndingsE2E, AStoppedTranslationLeavesAWholeOutputAndSaysWhichOne)
{
    write_file("p.tvp", project);
    write_file("a.txt", external);
    write_file("tav_run.txt", cwd() + "\ntranslate\nTavimoro\nGenepop\np.tvp\np.gen\n");
    ASSERT_EQ(tavicore().status, 0);
    std::string const earlier = read_file("p.gen");
    ASSERT_NE(earlier.find("\nPOP\nb1 , "), std::string::npos) << earlier;
    std::string const edited = "    a1 3 ACGTACGTAC\n    a2 1 ACGTACGTAT\n";
    write_file("a.txt", edited);
    ASSERT_EQ(tavicore().status, 0);
    std::string const newer = read_file("p.gen");
    ASSERT_NE(newer, earlier);

    struct Stop {
        char const* name;
        std::vector<std::string> faults;   // the shim's variables
        char const* said;                  // all of standard error
        bool output_new;
    };
    std::string const before_its_end =
        "tavicore: the translation was stopped before its end: its temporary files are removed\n";
    std::string const once_in_place = "tavicore: the translation was stopped once its output was in place: p.gen is "
                                      "whole, and its temporary files are removed\n";
    // The intermediate project "dum_tav_XXXXXX.tvp" is the first temporary
    // file removed, after the output's rename, and the second file ending
    // in ".tvp" removed (the project's cleaned copy goes first).
    std::vector<std::string> const at_intermediate = {"TAVI_STOP_UNLINK=.tvp", "TAVI_STOP_NTH=2"};
    std::vector<std::string> rename_failed = at_intermediate;
    rename_failed.push_back("TAVI_RENAME_EIO=p.gen");
    Stop const stops[] = {
        {"as it writes the output", {"TAVI_STOP_WRITE=p.gen"}, before_its_end.c_str(), false},
        {"as its output is renamed into place", {"TAVI_STOP_RENAME=p.gen"}, once_in_place.c_str(), true},
        {"as it removes its intermediate project, the output in place", at_intermediate, once_in_place.c_str(), true},
        {"as it removes its intermediate project, the output's rename failed", rename_failed,
         before_its_end.c_str(), false},
    };
    for (Stop const& stop : stops) {
        write_file("p.gen", earlier);
        std::set<std::string> const files = files_here();
        std::vector<std::string> environment = io_error_environment("");
        environment.insert(environment.end(), stop.faults.begin(), stop.faults.end());
        environment.push_back("TAVI_STOP_SIGNAL=15");
        TavicoreRun const stopped = run_tavicore(dir, {}, RLIM_INFINITY, environment);
        EXPECT_EQ(stopped.signal, SIGTERM) << stop.name << ": " << stopped.status << ": " << stopped.err;
        EXPECT_EQ(stopped.err, stop.said) << stop.name;
        EXPECT_EQ(read_file("p.gen"), stop.output_new ? newer : earlier) << stop.name;
        EXPECT_EQ(files_here(), files) << stop.name;
    }
}

// A run stopped as it writes the results sheet of the spatial-expansion
// fit, "glob_res.xl" in the folder it runs from, leaves the whole sheet or
// none, and nothing written aside beside it; the next run leaves it whole.
TEST_F(RunEndingsE2E, AStopAtTheResultsSheetLeavesItWholeOrNone)
{
    write_file("p.tvp", project);
    write_file("a.txt", external);
    write_file("s.tvs", "TaskNumber=4\nXMLOutput=0\nMismatchDemogExp=0\nMismatchSpatialExp=1\n"
                        "MismatchSpatialExpNumParams=3\nNumBootExpDem=0\n");
    std::string const sheet = "Data file\tTau\tC.I. Tau\tTheta1\tC.I. Theta1\tTheta0\tC.I. Theta0\tP-value"
                              "\tSignif. 5%\tTau (R-H)\tTheta1 (R-H)\tTheta0 (R-H)\n";
    std::vector<std::string> environment = io_error_environment("");
    environment.insert(environment.end(), {"TAVI_STOP_WRITE=glob_res.xl", "TAVI_STOP_SIGNAL=15"});
    TavicoreRun const stopped = run_tavicore(dir, {"p.tvp", "s.tvs"}, RLIM_INFINITY, environment);
    EXPECT_EQ(stopped.signal, SIGTERM) << stopped.status << ": " << stopped.err;
    EXPECT_EQ(stopped.err, "tavicore: the run was stopped while it was analysing the data: its cleaned copies and "
                           "staged files are removed\n");
    if (exists("glob_res.xl")) {
        EXPECT_EQ(read_file("glob_res.xl"), sheet);
    }
    for (std::string const& name : files_here())
        EXPECT_TRUE(name == "glob_res.xl" || name.find("glob_res.xl") == std::string::npos) << name;

    TavicoreRun const next = tavicore({"p.tvp", "s.tvs"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(read_file("glob_res.xl"), sheet);
}

// A run killed as it analyses or as it puts its results in place, then a
// copy or a touch that keeps no times, or a copy of the project kept at the
// copy's name and the project edited: the killed run's copies are replaced
// by the next run, nothing set aside but the project as it was before the
// edit.
TEST_F(RunEndingsE2E, NorDoesACopyThatKeepsNoTimes)
{
    std::vector<Case> cases;
    for (Ending const& ending : endings)
        if (ending.name == std::string("killed_as_it_analyses") || ending.name == std::string("killed_as_it_puts_in_place"))
            for (Action const& action : without_times) cases.push_back({&ending, &action});
    ASSERT_EQ(cases.size(), 6u);
    run_cases(dir, cases);
}

// With TAVI_EVERY_ACTION set in the environment: the run killed after each
// call that changes the file system from the opening of the project on (its
// checks, its copies, each line of the record of its copies, its log) up to
// the making of its staging directory, then each action and the next run.
TEST_F(RunEndingsE2E, AKillAfterAnyCallBeforeTheStagingBlocksNothing)
{
    if (std::getenv("TAVI_EVERY_ACTION") == nullptr) GTEST_SKIP() << "set TAVI_EVERY_ACTION to run it";
    int points = 0;
    for (int call = 0;; ++call) {
        std::string const name = "killed_after_call_" + std::to_string(call);
        Ending const ending{name.c_str(),
                            {"TAVI_KILL_COUNT_FROM=p.tvp", "TAVI_KILL_COUNT_TO=p.htm.tmp",
                             "TAVI_COUNT_WRITES=/p.copies/record", "TAVI_KILL_AFTER_CALL=" + std::to_string(call)},
                            SIGKILL, nullptr};
        // The first point past the last call: the run is not killed.
        fs::path const probe = dir / (name + ".probe");
        fs::create_directories(probe);
        write_bytes(probe / "p.tvp", project);
        write_bytes(probe / "a.txt", external);
        write_bytes(probe / "s.tvs", settings);
        std::vector<std::string> environment = io_error_environment("");
        environment.insert(environment.end(), ending.faults.begin(), ending.faults.end());
        if (run_tavicore(probe, {"p.tvp", "s.tvs"}, RLIM_INFINITY, environment).signal != SIGKILL) break;
        ++points;
        std::vector<Case> cases;
        for (Action const& action : actions) cases.push_back({&ending, &action});
        run_cases(dir, cases);
    }
    EXPECT_GT(points, 5);
    std::cout << "kill points before the staging: " << points << "\n";
}

}  // namespace
