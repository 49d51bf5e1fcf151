// End-to-end tests of the command line: the help text, the checks before a
// batch with their console stops, the run file written for a project named
// on the command line, the settings copy, "tavimoro.ini" and a complete run
// of one project, also on paths longer than 400 characters; the stop after
// a MEMORY report.
#include <gtest/gtest.h>

#include <csignal>
#include <exception>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/log_dir_fixture.h"
#include "app/entry_point.h"
#include "app/tavicore_fixture.h"

namespace fs = std::filesystem;

namespace {

using EntryPointTest = TavicoreTest;

TEST_F(EntryPointTest, HelpIsPrintedAloneAndWritesNoFile)
{
    struct Case {
        std::vector<std::string> args;
        std::string before_help;
    };
    std::vector<Case> const cases = {
        {{"-help"}, ""},
        {{"ex.tvp", "-HELP", "s.tvs"}, ""},   // the help wins over a project
        {{"run_silent", "-help"}, "Running tavicore in silent mode ...\n"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.args.front());
        write_file("ex.tvp", "x");
        write_file("s.tvs", "TaskNumber=1\n");
        TavicoreRun const r = tavicore(c.args);
        EXPECT_EQ(r.status, 0);
        ASSERT_EQ(r.out.substr(0, c.before_help.size()), c.before_help);
        EXPECT_EQ(expect_help_at(r.out, c.before_help.size()), r.out.size());
        EXPECT_EQ(files_here(), (std::set<std::string>{"ex.tvp", "s.tvs"}));
    }
}

TEST_F(EntryPointTest, MissingRunFileStopsWithHelpAndWritesNothing)
{
    TavicoreRun const r = tavicore();
    EXPECT_EQ(r.status, 1);
    expect_console_stop(r.out, "The necessary file tav_run.txt does not exist, aborting tavicore");
    EXPECT_EQ(r.err, "tavicore: run file tav_run.txt cannot be read (No such file or directory)\n");
    EXPECT_TRUE(files_here().empty());
}

// The project is checked before the run file is written for it.
TEST_F(EntryPointTest, MissingProjectOnCommandLineStopsBeforeWritingAnything)
{
    TavicoreRun const r = tavicore({"nothere.tvp"});
    EXPECT_EQ(r.status, 1);
    expect_console_stop(r.out, "Project file 'nothere.tvp' does not exist, aborting tavicore");
    EXPECT_EQ(r.err, "tavicore: project file nothere.tvp cannot be read (No such file or directory)\n");
    EXPECT_TRUE(files_here().empty());
}

TEST_F(EntryPointTest, MissingFirstProjectOfRunFileStops)
{
    // Lines before the first ".tvp" line are passed over; its extension is
    // replaced by ".tvp"; later projects are not checked here.
    write_file("tav_run.txt", "somewhere\nuse_interf_settings\ngone.x.tvp\n0\n0\nalso_gone.tvp\nend\n");
    TavicoreRun const r = tavicore();
    EXPECT_EQ(r.status, 1);
    expect_console_stop(r.out,
                        "Project file 'gone.x.tvp' listed in tav_run.txt does not exist, aborting tavicore");
    EXPECT_EQ(r.err, "tavicore: project file gone.x.tvp cannot be read (No such file or directory)\n");
    EXPECT_FALSE(exists("tavimoro.ini"));
}

TEST_F(EntryPointTest, MissingSettingsFileStops)
{
    write_file("ex.tvp", "x");
    TavicoreRun const r = tavicore({"ex.tvp", "nothere.tvs"});
    EXPECT_EQ(r.status, 1);
    expect_console_stop(r.out, "The setting file 'nothere.tvs' does not exist, aborting tavicore");
    EXPECT_EQ(r.err, "tavicore: settings file nothere.tvs cannot be read (No such file or directory)\n");
    EXPECT_FALSE(exists("tavimoro.ini"));
    EXPECT_FALSE(exists("ex.res"));
}

// A run file that cannot be written for the project of the command line
// (here a directory of that name) stops the run: reading it would run
// nothing, or what an older run file says.
TEST_F(EntryPointTest, RunFileThatCannotBeWrittenStops)
{
    write_file("ex.tvp", four_sample_project());
    write_file("s.tvs", "TaskNumber=1\n");
    fs::create_directory("tav_run.txt");
    TavicoreRun const r = tavicore({"ex.tvp", "s.tvs", "run_silent"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tavicore: cannot write tav_run.txt in the working directory " + cwd() + " (Is a directory)\n");
    expect_console_stop(r.out.substr(r.out.find('\n') + 1),
                        "The necessary file tav_run.txt could not be written, aborting tavicore");
    EXPECT_FALSE(exists("ex.res"));
}

TEST_F(EntryPointTest, CompleteRunOfOneProject)
{
    // Carriage returns and no final line feed: the copy keeps every byte.
    std::string const settings_text = "TaskNumber=0\r\nXMLOutput=0";
    write_file("ex.tvp", four_sample_project());
    write_file("s.tvs", settings_text);

    TavicoreRun const r = tavicore({"ex.tvp", "s.tvs"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(console_frame(r.out), "Project ex.tvp ...\nProject ex.tvp done in <time>\nTavicore terminated gracefully\n");
    EXPECT_EQ(read_file("tav_run.tvs"), settings_text);
    EXPECT_EQ(read_file("tav_run.txt"), cwd() + "\nuse_interf_settings\nex.tvp\n0\n0\nend\n");

    std::string ini = "false\ntrue\nfalse\nfalse\nWeb browser\nText editor\n";
    ini += std::string(TAVICORE_BINARY) + "\nRcmd\n" + cwd() + "\n";
    for (int line = 10; line <= 22; ++line) ini += "false\n";
    EXPECT_EQ(read_file("tavimoro.ini"), ini + "\n");

    std::string const seed_line = "Random number generator initialized with lidum=";
    EXPECT_EQ(read_file("randseed.txt").substr(0, seed_line.size()), seed_line);
    std::string const log = read_file("ex.res/Tavimoro_log.txt");
    EXPECT_TRUE(has_line(log, "Log file path: ex.res/Tavimoro_log.txt")) << log;
    EXPECT_TRUE(has_line(log, "Core Program Directory: " + cwd() + "/")) << log;
    EXPECT_NE(log.find("\n" + seed_line), std::string::npos) << log;
    EXPECT_TRUE(has_line(log, "Successful run of ex.tvp")) << log;
    EXPECT_FALSE(exists("tav_pro.txt"));
}

TEST_F(EntryPointTest, DefaultSettingsFileIsNeverCopiedOntoItself)
{
    std::string const kept = "TaskNumber=1\nKeepNullDistrib=1\n";
    for (std::string const& name : std::vector<std::string>{"tav_run.tvs", "./tav_run.tvs", cwd() + "/tav_run.tvs"}) {
        SCOPED_TRACE(name);
        write_file("ex.tvp", four_sample_project());
        write_file("tav_run.tvs", kept);
        TavicoreRun const r = tavicore({"ex.tvp", name});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read_file("tav_run.tvs"), kept);
    }
}

TEST_F(EntryPointTest, PathsLongerThan400CharactersWork)
{
    // The working directory and the project path both pass 400 characters.
    fs::path deep = dir;
    for (int level = 0; level < 5; ++level) deep /= std::string(100, 'a' + level);
    fs::create_directories(deep);
    deep = fs::canonical(deep);
    std::string const project = (deep / "ex.tvp").string();
    ASSERT_GT(project.size(), 500u);
    std::ofstream(project) << four_sample_project();
    std::ofstream(deep / "s.tvs") << "TaskNumber=0\n";

    TavicoreRun const r = run_tavicore(deep, {project, "s.tvs"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(console_frame(r.out),
              "Project " + project + " ...\nProject " + project + " done in <time>\nTavicore terminated gracefully\n");
    std::string const log = read_file((deep / "ex.res" / "Tavimoro_log.txt").string());
    EXPECT_TRUE(has_line(log, "Core Program Directory: " + deep.string() + "/")) << log;
    EXPECT_TRUE(has_line(log, "Successful run of " + project)) << log;
}

}  // namespace

namespace {

using MemoryStopTest = tavi_test::LogDirTest;

// Running out of memory anywhere in the batch ends it one way, as main runs
// it: "tavicore: out of memory" on standard error, the log written out and
// closed, status 1. A MEMORY report is in the log already; an allocation
// that failed where nothing caught it is named there.
TEST_F(MemoryStopTest, RunningOutOfMemoryEndsWithOneMessageAndStatusOne)
{
    struct Case {
        char const* what;
        int (*body)(int, char**);
        char const* logged;
    };
    Case const cases[] = {
        {"a MEMORY report",
         [](int, char**) {
             E.error(MEMORY, "Test::allocate()", 0);
             return 0;
         },
         "from function \"Test::allocate()\" : not enough memory"},
        {"an allocation that nothing caught", [](int, char**) -> int { throw std::bad_alloc(); },
         "ERROR: not enough memory: the run stopped here"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        E.init_log_file((dir / "Tavimoro_log.txt").c_str(), false);
        *_AOS_ << "before the failure\n";
        testing::internal::CaptureStderr();
        int const status = run_to_the_end(c.body, 0, nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "tavicore: out of memory\n");
        EXPECT_EQ(status, 1);
        EXPECT_FALSE(E.log_file->is_open());
        auto const lines = log_lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "before the failure");
        EXPECT_NE(lines[1].find(c.logged), std::string::npos) << lines[1];
    }
    EXPECT_EQ(run_to_the_end([](int, char**) { return 0; }, 0, nullptr), 0);
}

// Where no handler can catch a failed allocation (a destructor, the
// constructor of a global object before main), the terminate handler that
// main installs ends the process with the same message and status 1; any
// other exception still aborts.
void (*volatile throw_from)() = nullptr;
void call_where_nothing_catches() noexcept
{
    throw_from();
}

TEST(MemoryStopDeathTest, AnAllocationNothingCanCatchEndsWithStatusOne)
{
    throw_from = [] { throw std::bad_alloc(); };
    EXPECT_EXIT(
        {
            std::set_terminate(end_on_uncaught_exception);
            call_where_nothing_catches();
        },
        testing::ExitedWithCode(1), "^tavicore: out of memory\n$");
    throw_from = [] { throw std::runtime_error("other"); };
    EXPECT_EXIT(
        {
            std::set_terminate(end_on_uncaught_exception);
            call_where_nothing_catches();
        },
        testing::KilledBySignal(SIGABRT), "");
}

// The runtime terminates with no exception when it cannot allocate the
// std::bad_alloc it is to throw (no byte left, the emergency pool spent):
// the same message and status, not an abort with nothing said.
TEST(MemoryStopDeathTest, NoMemoryForTheExceptionEndsWithStatusOne)
{
    EXPECT_EXIT(
        {
            std::set_terminate(end_on_uncaught_exception);
            std::terminate();
        },
        testing::ExitedWithCode(1), "^tavicore: out of memory\n$");
}

}  // namespace
