// End-to-end runs of malformed or hostile inputs through the tavicore
// binary: each must end with a clear message and exit status, never with
// a crash, a sanitizer report, a hang, a memory blow-up or lost user files.
// Each test reproduces one fault found by trying such inputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run/tavicore_fixture.h"

namespace {

namespace fs = std::filesystem;

// One DNA sample of two haplotypes: the smallest project a run reads.
std::string const one_sample_project = R"([Profile]
NbSamples=1
DataType=DNA
GenotypicData=0
LocusSeparator=NONE
[Data]
[[Samples]]
SampleName="a"
SampleSize=2
SampleData={
h1 1 A
h2 1 C
}
)";

class BadInputs : public TavicoreTest {
protected:
    // Runs p.tvp with the settings p.tvs through the command line.
    TavicoreRun run_p(std::string const& project, std::string const& settings)
    {
        write_file("p.tvp", project);
        write_file("p.tvs", settings);
        return tavicore({"p.tvp", "p.tvs"});
    }
};

// A result directory that links to the project's own directory: the
// project file is neither truncated nor deleted, and the failure is named.
TEST_F(BadInputs, ResultDirectoryLinkedToTheProjectDirectory)
{
    fs::create_directory_symlink(".", "p.res");
    TavicoreRun const r = run_p(one_sample_project, "TaskNumber=2\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file("p.tvp"), one_sample_project);
    EXPECT_NE(read_file("Tavimoro_log.txt").find("would overwrite the project file"), std::string::npos);
    EXPECT_NE(r.err.find("tavicore: run of p.tvp failed, see p.res/Tavimoro_log.txt"), std::string::npos) << r.err;
}

// An external file named like the log or the result document: its copy
// overwrites neither, and the run reads the data.
TEST_F(BadInputs, ExternalFileNamedLikeAResultFile)
{
    for (std::string const name : {"Tavimoro_log.txt", "p.htm"}) {
        SCOPED_TRACE(name);
        fs::remove_all("p.res");
        write_file(name, "h1 1 A\nh2 1 C\n");
        std::string project = one_sample_project;
        project.replace(project.find("SampleData={"), std::string::npos, "SampleData=EXTERN \"" + name + "\"\n");
        TavicoreRun const r = run_p(project, "TaskNumber=2\nXMLOutput=0\n");
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(read_file(name), "h1 1 A\nh2 1 C\n");
        EXPECT_NE(read_file("p.res/Tavimoro_log.txt").find("Successful run"), std::string::npos);
        EXPECT_NE(read_file("p.res/p.htm").find("Molecular diversity"), std::string::npos);
    }
}

// A batch whose second project does not exist: standard error names the
// project and the reason, and counts the failures.
TEST_F(BadInputs, FailedProjectOfABatchIsNamedOnStandardError)
{
    write_file("F1.tvp", one_sample_project);
    write_file("s.tvs", "TaskNumber=2\n");
    write_file("tav_run.txt", cwd() + "\nuse_spe_settings\ns.tvs\nF1.tvp\n0\n0\nnofile.tvp\n0\n0\nend\n");
    TavicoreRun const r = tavicore();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("tavicore: project file not found: nofile.tvp"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("tavicore: 1 of 2 projects failed"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("F1.tvp"), std::string::npos) << r.err;
}

// Exits that said nothing: each names the path and the reason.
TEST_F(BadInputs, PathsThatCannotServeAreNamed)
{
    struct path_case {
        char const* what;
        void (*prepare)();
        char const* project;
        char const* message;
    } const cases[] = {
        {"result path is a file", [] { write_file("p.res", "x"); }, "p.tvp",
         "tavicore: result directory p.res/ cannot be made: a file of that name exists"},
        {"project path is a directory", [] { fs::create_directory("d.tvp"); }, "d.tvp",
         "tavicore: project path is a directory, not a file: d.tvp"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        write_file("p.tvp", one_sample_project);
        write_file("p.tvs", "TaskNumber=2\n");
        write_file("tav_run.txt", cwd() + "\nuse_spe_settings\np.tvs\n" + c.project + "\n0\n0\nend\n");
        TavicoreRun const r = tavicore();
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// A run that logged warnings says so on standard error with the log's path.
TEST_F(BadInputs, RunWithWarningsNamesItsLog)
{
    std::string project = one_sample_project;
    project.replace(project.find("SampleSize=2"), 12, "SampleSize=3");
    TavicoreRun const r = run_p(project, "TaskNumber=2\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("tavicore: p.tvp ran with "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("warnings or errors, see p.res/Tavimoro_log.txt"), std::string::npos) << r.err;
}

}  // namespace
