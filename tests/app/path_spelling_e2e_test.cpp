// End-to-end tests of the names a run reads and writes. A backslash is a
// character of a file name on this system, not a separator: a project, a
// working directory or a result directory is taken by its name as given, so
// that the project read, its copies, its result directory, its lock, its
// document and the files of the working directory are the ones named, and
// never those of another folder whose name differs by a backslash for a
// slash. The project and settings named on the command line are the ones
// used whatever the working directory is called (".tvp" in a folder name,
// blanks, a backslash, a path longer than PATH_MAX).
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/tavicore_fixture.h"
#include "project/run/masked_result_dir.h"

namespace fs = std::filesystem;

namespace {

// Two samples of a DNA fragment; other_names gives the samples the names
// of another project, so that a document shows whose data it holds.
std::string two_sample_project(bool other_names = false)
{
    std::string const a = other_names ? "OtherSampleA" : "A";
    std::string const b = other_names ? "OtherSampleB" : "B";
    return "[Profile]\n  Title=\"two samples\"\n  NbSamples=2\n  DataType=DNA\n  GenotypicData=0\n"
           "  LocusSeparator=NONE\n  MissingData='?'\n[Data]\n[[Samples]]\n"
           "  SampleName=\"" + a + "\"\n  SampleSize=4\n  SampleData={\n    a1 2 ACGTACGTAC\n    a2 2 ACGTACGTAT\n  }\n"
           "  SampleName=\"" + b + "\"\n  SampleSize=4\n  SampleData={\n    b1 1 ACTTACGTAT\n    b2 3 ACGTACGTAC\n  }\n";
}

std::string const html_settings = "TaskNumber=1\nXMLOutput=0\n";
std::string const xml_settings = "TaskNumber=1\nXMLOutput=1\n";

// A folder 21 levels of 200 characters deep: its absolute path is longer
// than PATH_MAX, so it is reached only step by step, as deep trees of
// generated folders are.
std::vector<std::string> deep_folder()
{
    std::vector<std::string> const steps(21, std::string(200, 'd'));
    EXPECT_GT(steps.size() * 201, static_cast<std::size_t>(PATH_MAX));
    return steps;
}

class PathSpelling : public TavicoreTest {
protected:
    // Makes (when missing) and enters the folder below the scratch
    // directory one name at a time.
    void enter(std::vector<std::string> const& steps)
    {
        fs::current_path(dir);
        for (std::string const& step : steps) {
            fs::create_directory(step);
            ASSERT_EQ(chdir(step.c_str()), 0) << step;
        }
    }

    // Runs p.tvp with s.tvs (when settings is not empty, else with the
    // folder's own tav_run.tvs) in the current folder.
    static TavicoreRun run_here(std::string const& settings)
    {
        std::vector<std::string> args{"p.tvp"};
        if (!settings.empty()) args.push_back(settings);
        args.push_back("run_silent");
        return run_tavicore(".", args);
    }

    // Every file under the scratch directory but those below skip, by
    // path: what a run must leave alone.
    std::map<std::string, std::string> files_outside(fs::path const& skip) const
    {
        std::map<std::string, std::string> files;
        for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
            if (it->path() == dir / skip) {
                it.disable_recursion_pending();
                continue;
            }
            if (it->is_regular_file()) files[fs::relative(it->path(), dir).string()] = read_file(it->path().string());
        }
        return files;
    }

    // The document of the run in the current folder, time stamps masked.
    static std::string document_here() { return masked_result_dir("p.res")["p.htm"]; }
};

// The same project with the same settings, run from folders whose names hold
// a backslash, ".tvp", a blank, or that differ from another folder only by a
// backslash for a slash, gives the same document, leaves every other folder
// as it was and names its working directory as it is spelled. (From a
// folder holding ".tvp" nothing could run; from "w\x" the settings of
// "w/x" were used.)
TEST_F(PathSpelling, SameDocumentFromEveryFolderAndNothingElseTouched)
{
    fs::create_directories("w/x");
    write_file("w/x/tav_run.tvs", xml_settings);   // another folder's settings
    write_file("w/x/tav_pro.txt", "the other folder's profile\n");
    fs::create_directories("q.tvp");
    write_file("q.tvp/tav_run.tvs", xml_settings);

    std::string plain;
    for (std::string const folder : {"plain", "w\\x", "data.tvp.d", "x.tvp", "my.tvproject", "a b"}) {
        SCOPED_TRACE(folder);
        enter({folder});
        write_file("p.tvp", two_sample_project());
        write_file("s.tvs", html_settings);
        std::map<std::string, std::string> const others = files_outside(folder);
        TavicoreRun const r = run_here("s.tvs");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(exists("p.res/p.xml"));
        std::string const document = document_here();
        if (plain.empty()) plain = document;
        EXPECT_EQ(document, plain);
        EXPECT_NE(plain.find("RUN NUMBER 1"), std::string::npos) << plain;
        std::string const here = (fs::canonical(dir) / folder).string();
        EXPECT_TRUE(has_line(read_file("tav_run.txt"), here)) << read_file("tav_run.txt");
        EXPECT_TRUE(has_line(read_file("p.res/Tavimoro_log.txt"), "Core Program Directory: " + here + "/"));
        EXPECT_EQ(files_outside(folder), others);
    }
}

// A project named with a backslash beside another project whose path
// differs only by a slash for it: the run reads its own project and writes
// its copies and document only into its own result directory. (The
// document of q/r/p.tvp was replaced by one built from its cleaned copy.)
TEST_F(PathSpelling, ProjectNamedWithABackslashKeepsToItsOwnResultDirectory)
{
    fs::create_directories("q\\r");
    fs::create_directories("q/r");
    write_file("q\\r/p.tvp", two_sample_project());
    write_file("q/r/p.tvp", two_sample_project(true));
    write_file("s.tvs", html_settings);
    TavicoreRun const other = tavicore({"q/r/p.tvp", "s.tvs", "run_silent"});
    ASSERT_EQ(other.status, 0) << other.err;
    std::map<std::string, std::string> const before = files_outside("q\\r");

    TavicoreRun const r = tavicore({"q\\r/p.tvp", "s.tvs", "run_silent"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> after = files_outside("q\\r");
    for (std::string const name : {"tav_run.txt", "tav_run.tvs", "tavimoro.ini", "randseed.txt"})
        after[name] = before.at(name);
    EXPECT_EQ(after, before);
    std::string const document = read_file("q\\r/p.res/p.htm");
    EXPECT_NE(document.find("RUN NUMBER 1"), std::string::npos) << document;
    EXPECT_EQ(document.find("OtherSample"), std::string::npos);
    EXPECT_FALSE(exists("q\\r/p.res/p.tvp"));   // the cleaned copy is deleted after the run
    EXPECT_TRUE(has_line(read_file("q\\r/p.res/Tavimoro_log.txt"), "Successful run of q\\r/p.tvp"));
}

// From a folder "w\x" beside a folder "w/x": without a settings argument
// the folder's own tav_run.tvs is used, and a project that cannot run
// leaves its error signal tav_pro.txt in the folder, never in "w/x".
TEST_F(PathSpelling, WorkingDirectoryNamedWithABackslashUsesItsOwnFiles)
{
    fs::create_directories("w/x");
    write_file("w/x/tav_run.tvs", xml_settings);
    enter({"w\\x"});
    write_file("p.tvp", two_sample_project());
    write_file("tav_run.tvs", html_settings);
    TavicoreRun r = run_here("");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(exists("p.res/p.htm"));
    EXPECT_FALSE(exists("p.res/p.xml"));

    fs::remove_all("p.res");
    write_file("p.res", "the user's file\n");
    r = run_here("");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file("tav_pro.txt"), "error\n");
    EXPECT_FALSE(exists(dir / "w/x/tav_pro.txt"));
    EXPECT_EQ(read_file("p.res"), "the user's file\n");
}

// A batch of the user's own run file from a folder whose path holds ".tvp":
// the check before the batch tests the first project listed, not line 1
// (the working directory) nor the settings file of "use_spe_settings".
TEST_F(PathSpelling, RunFileFromAFolderHoldingTvpChecksItsFirstProject)
{
    enter({"x.tvp"});
    write_file("p.tvp", two_sample_project());
    write_file("tav_run.tvs", html_settings);
    std::string const here = fs::current_path().string();
    for (std::string const& head : {here + "\nuse_interf_settings\n",
                                    here + "\nuse_spe_settings\n" + here + "/tav_run.tvs\n"}) {
        SCOPED_TRACE(head);
        fs::remove_all("p.res");
        write_file("tav_run.txt", head + "p.tvp\n0\n0\nend\n");
        TavicoreRun const r = run_tavicore(".", {"run_silent"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(exists("p.res/p.htm"));
    }
    // The project listed is still checked: a missing one stops the run.
    write_file("tav_run.txt", here + "\nuse_interf_settings\nq.tvp\n0\n0\nend\n");
    TavicoreRun const r = run_tavicore(".", {"run_silent"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tavicore: project file q.tvp cannot be read (No such file or directory)\n");
}

// From a folder whose absolute path is longer than PATH_MAX, a project runs
// with the settings named on the command line, or with the folder's own
// tav_run.tvs, and gives the document it gives elsewhere. (The settings
// just read were reported "not found".)
TEST_F(PathSpelling, DeepWorkingDirectoryRunsWithItsSettings)
{
    enter({"plain"});
    write_file("p.tvp", two_sample_project());
    write_file("s.tvs", html_settings);
    ASSERT_EQ(run_here("s.tvs").status, 0);
    std::string const plain = document_here();

    enter(deep_folder());
    write_file("p.tvp", two_sample_project());
    write_file("s.tvs", html_settings);
    TavicoreRun r = run_here("s.tvs");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(document_here(), plain);

    fs::remove_all("p.res");
    fs::remove("s.tvs");
    write_file("tav_run.tvs", html_settings);
    r = run_here("");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(document_here(), plain);

    // A project that cannot run leaves its error signal in the folder.
    fs::remove_all("p.res");
    write_file("p.res", "the user's file\n");
    r = run_here("");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file("tav_pro.txt"), "error\n");
}

}  // namespace
