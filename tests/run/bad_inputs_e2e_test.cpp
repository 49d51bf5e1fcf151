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

}  // namespace
