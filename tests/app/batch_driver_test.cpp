// End-to-end tests of the batch driver over run files written by the test:
// several projects, carriage-return line ends, the settings modes,
// the failures that end a batch (with "error" in "tav_pro.txt" of the
// working directory or a log line), explore mode and translate mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tavicore_fixture.h"

namespace {

class BatchDriverTest : public TavicoreTest {
protected:
    // Writes the run file from its lines, each ended by eol.
    void write_run_file(std::vector<std::string> const& lines, std::string const& eol = "\n")
    {
        std::string text;
        for (auto const& line : lines) text += line + eol;
        write_file("tav_run.txt", text);
    }
    std::string log_of(std::string const& project) { return read_file(project + ".res/Tavimoro_log.txt"); }
};

TEST_F(BatchDriverTest, RunFilesThatRunEveryProject)
{
    struct Case {
        char const* what;
        std::string text;
        std::vector<std::string> projects;   // projects expected to run
    };
    std::string const head = cwd() + "\nuse_spe_settings\ns.tvs\n";
    auto const crlf = [](std::string text) {
        for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.insert(at, "\r");
        return text;
    };
    std::vector<Case> const cases = {
        {"two projects", head + "a.tvp\n0\n0\nb.tvp\n1\n0\nend\n", {"a", "b"}},
        {"carriage returns", crlf(head + "a.tvp\n0\n0\nb.tvp\n0\n1\nEND\n"), {"a", "b"}},
        {"flag lines missing at the end", head + "a.tvp\n0\n0\nb.tvp\n", {"a", "b"}},
        {"no final line feed", head + "a.tvp\n0\n0\nb.tvp", {"a", "b"}},
        {"no project", head, {}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("a.res");
        std::filesystem::remove_all("b.res");
        write_file("a.tvp", four_sample_project());
        write_file("b.tvp", four_sample_project());
        write_file("s.tvs", "TaskNumber=0\n");
        write_file("tav_run.txt", c.text);
        TavicoreRun const r = tavicore();
        EXPECT_EQ(r.status, 0);
        std::string console;
        for (std::string const& p : c.projects) console += "Project " + p + ".tvp ...\nProject " + p + ".tvp done in <time>\n";
        EXPECT_EQ(console_frame(r.out), console + "Tavicore terminated gracefully\n");
        for (std::string const p : {"a", "b"}) {
            bool const expected = std::find(c.projects.begin(), c.projects.end(), p) != c.projects.end();
            EXPECT_EQ(has_line(log_of(p), "Successful run of " + p + ".tvp"), expected) << p;
        }
        EXPECT_FALSE(exists("tav_pro.txt"));
    }
}

TEST_F(BatchDriverTest, UnreadableProjectEndsBatchWithErrorSignal)
{
    // "tav_pro.txt" lands in the working directory of line 1, which gets
    // its final '/'; the first project still ran, no later one is tried.
    std::filesystem::create_directory("work");
    write_file("a.tvp", four_sample_project());
    write_file("c.tvp", four_sample_project());
    write_file("work/tav_run.tvs", "TaskNumber=0\n");
    for (std::string const stop : {"gone.tvp", "End", "end "}) {
        SCOPED_TRACE(stop);
        std::filesystem::remove("work/tav_pro.txt");
        std::filesystem::remove_all("c.res");
        write_run_file({cwd() + "/work", "use_interf_settings", "a.tvp", "0", "0", stop, "0", "0", "c.tvp",
                        "0", "0", "end"});
        TavicoreRun const r = tavicore();
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(console_frame(r.out), "Project a.tvp ...\nProject a.tvp done in <time>\nTavicore terminated gracefully\n");
        EXPECT_EQ(read_file("work/tav_pro.txt"), "error\n");
        EXPECT_TRUE(has_line(log_of("a"), "Successful run of a.tvp"));
        EXPECT_FALSE(exists("c.res"));
        EXPECT_FALSE(exists("tav_pro.txt"));
    }
}

// A run-file line longer than a line can be (a damaged entry) is named and
// refused; standing for a project, it is one that is not found: the batch
// stops there and names the projects listed after it, which are not run.
// The batch fails even where the refused line ends the list. The check
// before the batch reads the line as the batch does: a damaged entry before
// the first project, whose ".tvp" lies past the bound, names no project
// there either.
TEST_F(BatchDriverTest, OverlongRunFileLineIsNamedAndFailsTheBatch)
{
    std::string const damaged(1100000, '#');
    std::string const shown = std::string(40, '#') + "...";
    auto const refused = [](int line) {
        return "tavicore: line " + std::to_string(line) + " of the run file tav_run.txt is longer than 1001099 "
               "characters: it is refused\n";
    };
    write_file("tav_run.tvs", "TaskNumber=0\n");
    for (std::string const p : {"a", "b", "c"}) write_file(p + ".tvp", four_sample_project());
    struct Case {
        char const* what;
        std::vector<std::string> listed;   // the run file after its head
        std::vector<std::string> on_stderr;
        bool a_runs;
    };
    std::vector<Case> const cases = {
        {"between two projects",
         {"a.tvp", "0", "0", damaged, "0", "0", "b.tvp", "0", "0", "c.tvp", "0", "0", "end"},
         {refused(6), "tavicore: project file not found: " + shown + "\n",
          "tavicore: the batch stopped at " + shown + "; the projects listed after it were not run:\n"
          "tavicore: not run: b.tvp\ntavicore: not run: c.tvp\ntavicore: 1 of 4 projects failed, 2 not run\n"},
         true},
        {"last, without end", {"a.tvp", "0", "0", damaged}, {refused(6)}, true},
        {"first, naming a project past the bound",
         {damaged + ".tvp", "0", "0", "a.tvp", "0", "0", "end"},
         {refused(3), "tavicore: project file not found: " + shown + "\n",
          "tavicore: the batch stopped at " + shown + "; the projects listed after it were not run:\n"
          "tavicore: not run: a.tvp\ntavicore: 1 of 2 projects failed, 1 not run\n"},
         false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::string const p : {"a", "b", "c"}) std::filesystem::remove_all(p + ".res");
        std::vector<std::string> lines = {cwd(), "use_interf_settings"};
        lines.insert(lines.end(), c.listed.begin(), c.listed.end());
        write_run_file(lines);
        TavicoreRun const r = tavicore();
        EXPECT_EQ(r.status, 1);
        for (std::string const& text : c.on_stderr) EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
        EXPECT_EQ(has_line(log_of("a"), "Successful run of a.tvp"), c.a_runs);
        EXPECT_FALSE(exists("b.res"));
        EXPECT_FALSE(exists("c.res"));
    }
}

TEST_F(BatchDriverTest, MissingSettingsFileEndsBatchWithLogLine)
{
    struct Case {
        char const* mode;
        std::vector<std::string> settings_files;   // files present in the working directory
        std::string complaint;                     // logged for project a
    };
    std::string const wd = cwd() + "/";
    std::vector<Case> const cases = {
        {"use_interf_settings", {}, "Core Routine did not find its settings in:\n    " + wd + "tav_run.tvs\n"},
        // The default file is checked first even in this mode.
        {"use_ass_settings", {"a.tvs"}, "Core Routine did not find its settings in:\n    " + wd + "tav_run.tvs\n"},
        {"use_ass_settings", {"tav_run.tvs"}, "The Core Routine did not find the associated settings:\n    a.tvs\n"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.mode + c.complaint);
        std::filesystem::remove("a.tvs");
        std::filesystem::remove("tav_run.tvs");
        for (auto const& f : c.settings_files) write_file(f, "TaskNumber=0\n");
        write_file("a.tvp", "x");
        write_file("b.tvp", "x");
        write_run_file({wd, c.mode, "a.tvp", "0", "0", "b.tvp", "0", "0", "end"});
        TavicoreRun const r = tavicore();
        EXPECT_EQ(r.status, 1);
        std::string const log = log_of("a");
        EXPECT_NE(log.find("\n" + c.complaint), std::string::npos) << log;
        EXPECT_EQ(log.find("Opening next project..."), std::string::npos) << log;
        EXPECT_FALSE(exists("b.res"));
    }
}

TEST_F(BatchDriverTest, AssociatedSettingsAreTakenNextToEachProject)
{
    write_file("tav_run.tvs", "TaskNumber=0\n");
    write_file("a.tvp", four_sample_project());
    write_file("a.tvs", "TaskNumber=0\n");
    write_run_file({cwd(), "use_ass_settings", "a.tvp", "0", "0", "end"});
    TavicoreRun const r = tavicore();
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(has_line(log_of("a"), "Successful run of a.tvp"));
}

TEST_F(BatchDriverTest, ExploreModeToleratesMissingSettingsAndSignalsFailedScan)
{
    write_file("a.tvp", "x");
    write_run_file({cwd(), "explore", "a.tvp", "0", "0", "end"});
    TavicoreRun const r = tavicore();
    EXPECT_EQ(r.status, 1);   // the scan is not available yet
    std::string const log = log_of("a");
    EXPECT_TRUE(has_line(log, "Exploring  a.tvp ...")) << log;
    EXPECT_TRUE(has_line(log, "done!")) << log;
    EXPECT_EQ(log.find("did not find"), std::string::npos) << log;
    EXPECT_EQ(read_file("tav_pro.txt"), "error\n");
}

TEST_F(BatchDriverTest, TranslateModeLogsNextToInput)
{
    struct Case {
        char const* input_format;
        char const* output_format;
        int status;
        bool translated;
    };
    std::vector<Case> const cases = {
        {"Tavimoro", "Tavimoro", 1, false},   // nothing to convert: refused
        {"Tavimoro", "Unknown", 0, true},     // an unknown output name gives MEGA
        {"Unknown", "Mega", 1, false},
    };
    // A project that loads, so that a translation writes its output.
    std::string const data = "[Profile]\nNbSamples=1\nDataType=DNA\nGenotypicData=0\n[Data]\n[[Samples]]\n"
                             "SampleName=\"a\"\nSampleSize=2\nSampleData={\nh1 1 A\nh2 1 C\n}\n";
    std::filesystem::create_directory("in");
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.input_format) + " to " + c.output_format);
        std::filesystem::remove("in/Tavimoro_log.txt");
        std::filesystem::remove("out.txt");
        write_run_file({cwd(), "translate", c.input_format, c.output_format, "in/data.txt", "out.txt", "0"});
        write_file("in/data.txt", data);
        TavicoreRun const r = tavicore();
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "Tavicore terminated gracefully\n");
        std::string const log = read_file("in/Tavimoro_log.txt");
        EXPECT_TRUE(has_line(log, "Log file path: in/Tavimoro_log.txt")) << log;
        EXPECT_TRUE(has_line(log, "Core Program Directory: " + cwd() + "/")) << log;
        EXPECT_EQ(log.find("\tReading  in/data.txt ...") != std::string::npos, c.translated) << log;
        EXPECT_EQ(exists("out.txt"), c.translated);
        EXPECT_FALSE(exists("dum_tav.tvp"));
        EXPECT_EQ(read_file("in/data.txt"), data);
    }
}

}  // namespace
