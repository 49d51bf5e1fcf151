// End-to-end tests of the result directory as the run's own: a run that was
// killed does not block the next one, and a result directory swapped for a
// link while the run goes on leads no deletion elsewhere.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/tavicore_fixture.h"

namespace {

namespace fs = std::filesystem;

// Two samples of STANDARD haplotypes, one group: an AMOVA whose
// permutations keep the run going for a while.
char const* const amova_project = R"([Profile]
NbSamples=2
DataType=STANDARD
GenotypicData=0
LocusSeparator=WHITESPACE
MissingData='?'
[Data]
[[Samples]]
SampleName="A"
SampleSize=10
SampleData={
a1 4 x y
a2 3 x z
a3 3 w z
}
SampleName="B"
SampleSize=10
SampleData={
b1 2 x y
b2 8 w z
}
[[Structure]]
StructureName="s"
NbGroups=1
Group={ "A" "B" }
)";

std::string amova_settings(long permutations)
{
    return "TaskNumber=512\nXMLOutput=0\nHaplAMOVA=1\nComputeDistanceMatrixAMOVA=1\nTestSignificanceAMOVA=1\n"
           "NumPermutationsAMOVA=" +
           std::to_string(permutations) + "\n";
}

class ResultDirectory : public TavicoreTest {
protected:
    // Starts tavicore p.tvp p.tvs in the scratch directory, its output
    // dropped, and waits until the file awaited is there; the process id,
    // or -1 when the file did not appear in 60 s.
    pid_t start_run(char const* awaited)
    {
        std::string binary = TAVICORE_BINARY;
        std::string project = "p.tvp", settings = "p.tvs";
        char* argv[] = {binary.data(), project.data(), settings.data(), nullptr};
        pid_t const pid = fork();
        if (pid == 0) {
            int const null_fd = open("/dev/null", O_RDWR);
            if (null_fd < 0) _exit(127);
            for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(null_fd, fd);
            execv(argv[0], argv);
            _exit(127);
        }
        for (int i = 0; i < 600 && !exists(awaited); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return exists(awaited) ? pid : -1;
    }

    // The exit status of the run, -1 when it did not exit normally.
    static int wait_for(pid_t pid)
    {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }
};

// A run killed after it made its copies (its document is open) leaves
// them; the next run recognises them as a run's own, replaces them and
// runs.
TEST_F(ResultDirectory, AKilledRunDoesNotBlockTheNextOne)
{
    write_file("p.tvp", amova_project);
    write_file("p.tvs", amova_settings(100000000));
    pid_t const pid = start_run("p.res/p.htm");
    ASSERT_GT(pid, 0);
    kill(pid, SIGKILL);
    wait_for(pid);
    ASSERT_TRUE(exists("p.res/p.tvp"));

    write_file("p.tvs", amova_settings(100));
    TavicoreRun const r = tavicore({"p.tvp", "p.tvs"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(read_file("p.res/Tavimoro_log.txt").find("Successful run"), std::string::npos);
    EXPECT_FALSE(exists("p.res/p.tvp"));
    EXPECT_EQ(read_file("p.tvp"), amova_project);
}

// A run stopped while it wrote the project's copy leaves a beginning of it
// (here cut within a line, at a line end, and whole): the next run runs and
// leaves no copy. The project needs no cleaning, so its copy is the
// project followed by one more line end.
TEST_F(ResultDirectory, ACopyCutByAStopDoesNotBlockTheNextOne)
{
    std::string const copy = std::string(amova_project) + "\n";
    for (std::size_t cut : {std::size_t{0}, std::size_t{25}, copy.find("[Data]"), copy.size()}) {
        SCOPED_TRACE(cut);
        fs::remove_all("p.res");
        fs::create_directory("p.res");
        write_file("p.res/p.tvp", copy.substr(0, cut));
        write_file("p.tvp", amova_project);
        write_file("p.tvs", amova_settings(10));
        TavicoreRun const r = tavicore({"p.tvp", "p.tvs"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(exists("p.res/p.tvp"));
    }
}

// The result directory moved away and replaced by a link to another
// directory while the run goes on: the other directory's p.tvp stays,
// nothing is written there, and the copy goes from the directory the run
// made.
TEST_F(ResultDirectory, SwappedForALinkDuringTheRunTouchesNothingElsewhere)
{
    fs::create_directory("outside");
    write_file("outside/p.tvp", "the user project in another directory\n");
    write_file("p.tvp", amova_project);
    write_file("p.tvs", amova_settings(300000));
    // Swapped once the result document is open: a run that cannot open its
    // document under the directory's name fails, and that is not what this
    // test is about.
    pid_t const pid = start_run("p.res/p.htm");
    ASSERT_GT(pid, 0);
    fs::rename("p.res", "p.res.moved");
    fs::create_directory_symlink("outside", "p.res");
    EXPECT_EQ(wait_for(pid), 0);
    EXPECT_EQ(read_file("outside/p.tvp"), "the user project in another directory\n");
    EXPECT_EQ(std::distance(fs::directory_iterator("outside"), fs::directory_iterator()), 1);
    EXPECT_FALSE(exists("p.res.moved/p.tvp"));
}

// Two DNA samples: the spectra and their two bootstrap replicates go into
// p.res and p.res/bootSFS.
char const* const dna_project = R"([Profile]
NbSamples=2
DataType=DNA
GenotypicData=0
LocusSeparator=NONE
MissingData='?'
[Data]
[[Samples]]
SampleName="P1"
SampleSize=6
SampleData={
h1 2 ACGTACGTAC
h2 2 ACGAACGTTC
h3 2 TCGTACCTAC
}
SampleName="P2"
SampleSize=6
SampleData={
h4 3 ACGAACGTAC
h5 3 TCGTACGTTC
}
)";
char const* const sfs_settings = "TaskNumber=1\nXMLOutput=0\nComputeStandardDiversityIndices=1\nComputePopSFS=1\n"
                                 "ComputeJointSFS=1\nNumBootSFS=2\n";

// Microsatellite genotypes of unknown phase: the Gibbs sampler writes its
// phase files into p.res/PhaseDistribution.
char const* const microsat_project = R"([Profile]
NbSamples=1
DataType=MICROSAT
GenotypicData=1
GameticPhase=0
RecessiveData=0
LocusSeparator=WHITESPACE
MissingData='?'
[Data]
[[Samples]]
SampleName="A"
SampleSize=4
SampleData={
i1 1 150 200 300
     152 202 302
i2 1 150 202 300
     154 200 304
i3 1 152 200 302
     150 204 300
i4 1 154 202 304
     150 200 302
}
)";
char const* const gibbs_settings = "TaskNumber=8\nXMLOutput=0\nGibbsInferGamPhase=1\nGibbsBurnIn=20\n"
                                   "GibbsSamplingInterval=2\nGibbsNumSamples=3\nGibbsOutputGamPhase=1\n";

// A link planted in an existing result directory, at a name the run
// writes, is replaced by the run's own file or directory: nothing is
// written where it leads.
TEST_F(ResultDirectory, LinksPlantedInsideAreReplacedNotFollowed)
{
    struct Case {
        char const* link;      // in p.res
        char const* target;    // from p.res
        char const* project;
        char const* settings;
        char const* made;      // what the run then writes there
    };
    Case const cases[] = {
        {"bootSFS", "../outside", dna_project, sfs_settings, "p.res/bootSFS/p_1/p_MAFpop0.obs"},
        {"PhaseDistribution", "../outside", microsat_project, gibbs_settings,
         "p.res/PhaseDistribution/QMS_Best_Phases.tvp"},
        {"Tavimoro_log.txt", "../outside/keep.txt", dna_project, sfs_settings, "p.res/Tavimoro_log.txt"},
        {"p.htm", "../outside/keep.txt", dna_project, sfs_settings, "p.res/p.htm"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.link);
        fs::remove_all("p.res");
        fs::remove_all("outside");
        fs::create_directory("outside");
        write_file("outside/keep.txt", "keep me\n");
        fs::create_directory("p.res");
        fs::create_symlink(c.target, std::string("p.res/") + c.link);
        write_file("p.tvp", c.project);
        write_file("p.tvs", c.settings);
        TavicoreRun const r = tavicore({"p.tvp", "p.tvs"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(fs::is_symlink(std::string("p.res/") + c.link));
        EXPECT_TRUE(exists(c.made));
        EXPECT_EQ(read_file("outside/keep.txt"), "keep me\n");
        EXPECT_EQ(std::distance(fs::directory_iterator("outside"), fs::directory_iterator()), 1);
    }
}

// bootSFS taken by a file: the file stays, no replicate is written, and the
// document, the log and standard error say so.
TEST_F(ResultDirectory, ADirectoryThatCannotBeMadeIsReported)
{
    fs::create_directory("p.res");
    write_file("p.res/bootSFS", "a file of the user\n");
    write_file("p.tvp", dna_project);
    write_file("p.tvs", sfs_settings);
    TavicoreRun const r = tavicore({"p.tvp", "p.tvs"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file("p.res/bootSFS"), "a file of the user\n");
    std::string const message = "cannot make the directory p.res/bootSFS/ (File exists)";
    EXPECT_NE(r.err.find("tavicore: " + message + "\n"), std::string::npos) << r.err;
    EXPECT_NE(read_file("p.res/Tavimoro_log.txt").find("ERROR: " + message + "\n"), std::string::npos);
    std::string const doc = read_file("p.res/p.htm");
    EXPECT_NE(doc.find("(not written: the subdirectory \"bootSFS\" cannot be made)"), std::string::npos);
    EXPECT_EQ(doc.find("results written in subdirectory"), std::string::npos);
    EXPECT_TRUE(exists("p.res/p_MAFpop0.obs"));   // the observed spectra are written
}

}  // namespace
