// End-to-end tests of the arguments the command line accepts: a project
// (ending in ".tvp"), a settings file (ending in ".tvs"), "run_silent" and
// "-help", in any case; an empty argument is passed over. Any other
// argument, a second project or settings file, or an input that is not a
// regular file stops the run before anything is written: without it the
// run would take the project of an older run file, or an older default
// settings file, and overwrite its result, or wait for ever on a named
// pipe.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include <set>
#include <string>
#include <vector>

#include "app/tavicore_fixture.h"

namespace {

using CommandLineArguments = TavicoreTest;

// The standard-error line of an argument that is not understood.
std::string not_understood(std::string const& argument)
{
    return "tavicore: argument '" + argument +
           "' is not understood: expected a project file (.tvp), a settings file (.tvs), run_silent or -help; "
           "nothing was run\n";
}

TEST_F(CommandLineArguments, ArgumentNotUnderstoodStopsBeforeAnythingIsWritten)
{
    struct Case {
        std::vector<std::string> args;
        std::string named;   // the argument named on standard error
    };
    std::vector<Case> const cases = {
        {{"mydata.txt", "s.tvs"}, "mydata.txt"},
        {{"ex.tvp", "settings.txt"}, "settings.txt"},
        {{"ex.tvp", "-HELP", "s.tvs", "first", "second"}, "first"},   // not even the help
        // A word inside a longer argument is not the word.
        {{"ex.tvp", "s.tvs", "--run_silent"}, "--run_silent"},
        {{"ex.tvp", "s.tvs", "x-help"}, "x-help"},
        {{"ex.tvp", "s.tvs.bak"}, "s.tvs.bak"},
    };
    // What an earlier run left: its run file, default settings and result.
    std::string const run_file = cwd() + "\nuse_interf_settings\nold.tvp\n0\n0\nend\n";
    for (auto const& c : cases) {
        SCOPED_TRACE(c.named);
        write_file("ex.tvp", four_sample_project());
        write_file("old.tvp", four_sample_project());
        write_file("s.tvs", "TaskNumber=1\n");
        write_file("tav_run.txt", run_file);
        write_file("tav_run.tvs", "TaskNumber=0\n");
        std::set<std::string> const before = files_here();
        TavicoreRun const r = tavicore(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, not_understood(c.named));
        expect_console_stop(r.out, "The argument '" + c.named + "' is not understood, aborting tavicore");
        EXPECT_EQ(files_here(), before);
        EXPECT_EQ(read_file("tav_run.txt"), run_file);
        EXPECT_EQ(read_file("tav_run.tvs"), "TaskNumber=0\n");
    }
}

// A file whose name holds one of the words, or a folder named like a
// project, is what its ending says; extensions in capitals and an empty
// argument still run.
TEST_F(CommandLineArguments, ArgumentIsWhatItsEndingSays)
{
    struct Case {
        std::vector<std::string> args;
        std::string project;    // the project that runs, by its result directory
        std::string file;       // its file
        std::string settings;   // the settings file copied to tav_run.tvs
    };
    std::vector<Case> const cases = {
        {{"my_run_silent_data.tvp", "s.tvs"}, "my_run_silent_data", "my_run_silent_data.tvp", "s.tvs"},
        {{"x-help.tvp", "s.tvs", "RUN_SILENT"}, "x-help", "x-help.tvp", "s.tvs"},
        {{"ex.tvp", "cfg.tvp.d/s.tvs"}, "ex", "ex.tvp", "cfg.tvp.d/s.tvs"},
        {{"", "EX.TVP", "", "S.TVS", "Run_Silent"}, "EX", "EX.TVP", "S.TVS"},
    };
    std::filesystem::create_directory("cfg.tvp.d");
    for (auto const& c : cases) {
        SCOPED_TRACE(c.project);
        // What an earlier run left: its run file and result.
        write_file("old.tvp", four_sample_project());
        write_file("tav_run.txt", cwd() + "\nuse_interf_settings\nold.tvp\n0\n0\nend\n");
        write_file(c.file, four_sample_project());
        write_file(c.settings, "TaskNumber=1\nXMLOutput=0\n# " + c.settings + "\n");
        TavicoreRun const r = tavicore(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(exists(c.project + ".res/" + c.project + ".htm"));
        EXPECT_FALSE(exists("old.res"));
        EXPECT_EQ(read_file("tav_run.tvs"), read_file(c.settings));
        std::filesystem::remove_all(c.project + ".res");
    }
}

// A second project or settings file is refused with its name: one project
// runs with one settings file, and neither replaces the other in silence.
TEST_F(CommandLineArguments, SecondProjectOrSettingsFileIsRefused)
{
    struct Case {
        std::vector<std::string> args;
        std::string err;
        std::string console;
    };
    std::vector<Case> const cases = {
        {{"a.tvp", "b.tvp", "s.tvs"},
         "tavicore: a second project file 'b.tvp' is given after 'a.tvp': one is taken at a time; nothing was run\n",
         "The argument 'b.tvp' is a second project file, aborting tavicore"},
        {{"a.tvp", "s.tvs", "t.tvs"},
         "tavicore: a second settings file 't.tvs' is given after 's.tvs': one is taken at a time; nothing was "
         "run\n",
         "The argument 't.tvs' is a second settings file, aborting tavicore"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.console);
        for (char const* name : {"a.tvp", "b.tvp"}) write_file(name, four_sample_project());
        for (char const* name : {"s.tvs", "t.tvs"}) write_file(name, "TaskNumber=1\n");
        std::set<std::string> const before = files_here();
        TavicoreRun const r = tavicore(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        expect_console_stop(r.out, c.console);
        EXPECT_EQ(files_here(), before);
    }
}

// An input that is not a regular file is refused on standard error before
// anything is written: a directory as settings (once run with every key at
// its initial value), an endless device (once copied into tav_run.tvs
// without end), a named pipe (once waited for ever).
TEST_F(CommandLineArguments, InputThatIsNotARegularFileIsRefused)
{
    write_file("p.tvp", four_sample_project());
    write_file("s.tvs", "TaskNumber=1\n");
    std::filesystem::create_directory("dir.tvs");
    std::filesystem::create_directory("dir.tvp");
    std::filesystem::create_symlink("/dev/zero", "z.tvs");
    ASSERT_EQ(mkfifo("pipe.tvp", 0600), 0);
    ASSERT_EQ(mkfifo("pipe.tvs", 0600), 0);
    std::string const special = "is not a regular file (a named pipe or a device)";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    std::vector<Case> const cases = {
        {{"p.tvp", "dir.tvs"}, "tavicore: settings file dir.tvs is a directory, not a file\n"},
        {{"p.tvp", "z.tvs"}, "tavicore: settings file z.tvs " + special + "\n"},
        {{"p.tvp", "pipe.tvs"}, "tavicore: settings file pipe.tvs " + special + "\n"},
        {{"pipe.tvp", "s.tvs"}, "tavicore: project file pipe.tvp " + special + "\n"},
        {{"dir.tvp", "s.tvs"}, "tavicore: project file dir.tvp is a directory, not a file\n"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.err);
        std::set<std::string> const before = files_here();
        TavicoreRun const r = tavicore(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(files_here(), before);
    }
}

// The run file and a translation's input are checked alike; a run file
// written for a project of the command line replaces what stands at its
// name.
TEST_F(CommandLineArguments, RunFileOrTranslationInputThatIsNotARegularFileIsRefused)
{
    std::string const special = "is not a regular file (a named pipe or a device)";
    ASSERT_EQ(mkfifo("tav_run.txt", 0600), 0);
    TavicoreRun r = tavicore({"run_silent"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tavicore: run file tav_run.txt " + special + "\n");
    // A project named on the command line never writes into the pipe: its
    // run file replaces it.
    write_file("p.tvp", four_sample_project());
    write_file("s.tvs", "TaskNumber=0\n");
    r = tavicore({"p.tvp", "s.tvs", "run_silent"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status("tav_run.txt")));
    EXPECT_EQ(read_file("tav_run.txt"), cwd() + "\nuse_interf_settings\np.tvp\n0\n0\nend\n");
    std::filesystem::remove("tav_run.txt");

    ASSERT_EQ(mkfifo("in.gen", 0600), 0);
    write_file("tav_run.txt", cwd() + "\ntranslate\nGenepop\nTavimoro\nin.gen\nout.tvp\n1\n");
    std::set<std::string> const before = files_here();
    r = tavicore();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tavicore: input file in.gen " + special + "\n");
    EXPECT_EQ(files_here(), before);
}

}  // namespace
