// Every way a run ends before its end, then what the user does next, then
// the next run and a third. The run is killed outright (SIGKILL) while it
// copies the project and its external file, while it reads them, while it
// analyses and while it puts its results in place; stopped (SIGTERM) while
// it copies, while it writes its results and while it analyses, and by
// each other signal whose default action ends a process while it
// analyses; it runs out of memory while it analyses and right after it
// made its folder of copies or its staging directory, meets an exception
// that nothing catches, or fails on an error (a read of its copy failing). Then
// the user does nothing, edits the project, edits the external file,
// deletes the files of the result folder, or leaves a file of their own at
// the name of the project's copy or of the external file's copy.
// In every case:
// - a run that ended any way but by SIGKILL leaves no copy, no record of
//   its copies and no staging directory, and says what it was doing;
// - the next run exits 0 with its document, and so does the third, or,
//   where the user's own file stands at the project copy's name, the next
//   refuses naming that file and what to do (and once the user moved it
//   away, the third exits 0);
// - nothing of the user's is lost (the project, the external file, the
//   user's own file), and no copy, record or staging directory is left.
// The faults are made by the preloaded library of tests/tools/io_error_shim.cpp.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <future>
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
    char const* said;                  // on standard error; null: nothing asked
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
    std::vector<Ending> stops;
    for (auto const& [name, signal] : signals)
        stops.push_back({name,
                         {std::string("TAVI_STOP_AT=") + analysed, "TAVI_STOP_SIGNAL=" + std::to_string(signal)},
                         signal,
                         "tavicore: the run was stopped while it was analysing the data: its cleaned copies and "
                         "staged files are removed\n"});
    return stops;
}

std::vector<Ending> const stops = stops_by_each_signal();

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
     "tavicore: cannot read p.res/a.txt (Input/output error)\n"},
};

enum class Next { nothing, project_edited, external_edited, result_files_deleted, own_file_at_copy, own_file_at_external_copy };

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
};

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
    }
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

class RunEndingsE2E : public TavicoreTest {};

// One case: the ending, the action, the next run; every failure message
// carries the case's name.
void run_case(fs::path const& at, Ending const& ending, Action const& action)
{
    std::string const name = std::string(ending.name) + " then " + action.name;
    fs::create_directories(at);
    write_bytes(at / "p.tvp", project);
    write_bytes(at / "a.txt", external);
    write_bytes(at / "s.tvs", settings);
    std::vector<std::string> environment = io_error_environment("");
    environment.insert(environment.end(), ending.faults.begin(), ending.faults.end());
    // SIGXFSZ at its default action, as a shell starts the run: the run
    // itself ignores it.
    TavicoreRun const first = run_tavicore(at, {"p.tvp", "s.tvs"}, RLIM_INFINITY, environment, true);
    if (ending.signal != 0) {
        EXPECT_EQ(first.signal, ending.signal) << name << "\n" << first.err;
    } else {
        EXPECT_EQ(first.status, 1) << name << "\n" << first.err;
    }
    if (ending.said != nullptr) {
        EXPECT_NE(first.err.find(ending.said), std::string::npos) << name << "\n" << first.err;
    }
    if (ending.signal != SIGKILL) {
        EXPECT_EQ(left_of_runs(at / "p.res", Next::nothing), std::vector<std::string>{}) << name;
    }

    act(at, action.next);
    std::string const project_now = read_bytes(at / "p.tvp"), external_now = read_bytes(at / "a.txt");
    TavicoreRun const next = run_tavicore(at, {"p.tvp", "s.tvs"});
    if (action.next == Next::own_file_at_copy) {
        EXPECT_EQ(next.status, 1) << name;
        EXPECT_NE(next.err.find("tavicore: the result directory p.res/ holds a file p.tvp that no run left as it "
                                "made it: the cleaned copy of the project would take its name, and it is left as it "
                                "is (move it elsewhere or delete it, then run the project again)"),
                  std::string::npos)
            << name << "\n" << next.err;
    } else {
        EXPECT_EQ(next.status, 0) << name << "\n" << next.err;
        EXPECT_TRUE(fs::exists(at / "p.res/p.htm")) << name;
        EXPECT_NE(read_bytes(at / "p.res/Tavimoro_log.txt").find("Successful run of"), std::string::npos) << name;
    }
    EXPECT_EQ(read_bytes(at / "p.tvp"), project_now) << name;
    EXPECT_EQ(read_bytes(at / "a.txt"), external_now) << name;
    if (action.next == Next::own_file_at_copy) {
        EXPECT_EQ(read_bytes(at / "p.res/p.tvp"), own_notes) << name;
    }
    if (action.next == Next::own_file_at_external_copy) {
        EXPECT_EQ(read_bytes(at / "p.res/a.txt"), own_notes) << name;
    }
    std::vector<std::string> left = left_of_runs(at / "p.res", action.next);
    // A refused run stops before it deals with a killed run's staging
    // directory: the run after it does.
    if (action.next == Next::own_file_at_copy) std::erase(left, "p.htm.tmp");
    EXPECT_EQ(left, std::vector<std::string>{}) << name;

    if (action.next != Next::own_file_at_copy) {
        // The third run finds nothing of the earlier ones in its way.
        TavicoreRun const third = run_tavicore(at, {"p.tvp", "s.tvs"});
        EXPECT_EQ(third.status, 0) << name << "\n" << third.err;
        EXPECT_EQ(left_of_runs(at / "p.res", action.next), std::vector<std::string>{}) << name;
        return;
    }
    // The user does as told: the file moved elsewhere, the project runs.
    fs::rename(at / "p.res/p.tvp", at / "notes.txt");
    TavicoreRun const after = run_tavicore(at, {"p.tvp", "s.tvs"});
    EXPECT_EQ(after.status, 0) << name << "\n" << after.err;
    EXPECT_EQ(read_bytes(at / "notes.txt"), own_notes) << name;
    EXPECT_EQ(read_bytes(at / "p.tvp"), project_now) << name;
    EXPECT_EQ(read_bytes(at / "a.txt"), external_now) << name;
    EXPECT_EQ(left_of_runs(at / "p.res", Next::nothing), std::vector<std::string>{}) << name;
}

TEST_F(RunEndingsE2E, NoWayARunEndsBlocksTheNextOrLosesTheUsersFiles)
{
    // The cases run a few at a time, each in a folder of its own.
    std::vector<std::future<void>> running;
    int cases = 0;
    for (std::vector<Ending> const* table : {&endings, &stops})
        for (Ending const& ending : *table)
            for (Action const& action : actions) {
                fs::path const at = dir / (std::string(ending.name) + "." + action.name);
                running.push_back(
                    std::async(std::launch::async, [at, &ending, &action] { run_case(at, ending, action); }));
                ++cases;
                if (running.size() == 4) {
                    for (auto& one : running) one.get();
                    running.clear();
                }
            }
    for (auto& one : running) one.get();
    EXPECT_EQ(cases, 192);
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
        std::vector<std::future<void>> running;
        for (Action const& action : actions)
            running.push_back(std::async(std::launch::async, [&, action] {
                run_case(dir / (name + "." + action.name), ending, action);
            }));
        for (auto& one : running) one.get();
    }
    EXPECT_GT(points, 5);
    std::cout << "kill points before the staging: " << points << "\n";
}

}  // namespace
