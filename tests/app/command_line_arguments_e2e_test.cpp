// End-to-end tests of the arguments the command line accepts: a project
// (".tvp"), a settings file (".tvs"), "run_silent" and "-help", each found
// as a part of the argument in any case. Any other argument stops the run
// before anything is written: without it the run would take the project of
// an older run file, or an older default settings file, and overwrite its
// result.
#include <gtest/gtest.h>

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
        {{""}, ""},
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

// What the substring tests accept keeps running: extensions in capitals,
// the switch inside a longer word.
TEST_F(CommandLineArguments, RecognisedArgumentsStillRun)
{
    write_file("ex.tvp", four_sample_project());
    write_file("S.TVS", "TaskNumber=1\nXMLOutput=0\n");
    TavicoreRun const r = tavicore({"ex.tvp", "S.TVS", "--run_silent"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(exists("ex.res/ex.htm"));
    EXPECT_EQ(read_file("tav_run.tvs"), "TaskNumber=1\nXMLOutput=0\n");
}

}  // namespace
