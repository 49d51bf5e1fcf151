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
    // dropped, and waits until its copies are made and recorded; the
    // process id, or -1 when the copies did not appear in 60 s.
    pid_t start_run()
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
        for (int i = 0; i < 600 && !exists("p.res/p_copies.txt"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return exists("p.res/p_copies.txt") ? pid : -1;
    }

    // The exit status of the run, -1 when it did not exit normally.
    static int wait_for(pid_t pid)
    {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }
};

// A run killed after it made its copies leaves them; the next run
// recognises them as a run's own, replaces them and runs.
TEST_F(ResultDirectory, AKilledRunDoesNotBlockTheNextOne)
{
    write_file("p.tvp", amova_project);
    write_file("p.tvs", amova_settings(100000000));
    pid_t const pid = start_run();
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
    EXPECT_FALSE(exists("p.res/p_copies.txt"));
    EXPECT_EQ(read_file("p.tvp"), amova_project);
}

// The result directory moved away and replaced by a link to another
// directory while the run goes on: the other directory's p.tvp stays, and
// the copy goes from the directory the run made.
TEST_F(ResultDirectory, SwappedForALinkDuringTheRunDeletesNothingElsewhere)
{
    fs::create_directory("outside");
    write_file("outside/p.tvp", "the user project in another directory\n");
    write_file("p.tvp", amova_project);
    write_file("p.tvs", amova_settings(300000));
    pid_t const pid = start_run();
    ASSERT_GT(pid, 0);
    fs::rename("p.res", "p.res.moved");
    fs::create_directory_symlink("outside", "p.res");
    wait_for(pid);
    EXPECT_EQ(read_file("outside/p.tvp"), "the user project in another directory\n");
    EXPECT_FALSE(exists("p.res.moved/p.tvp"));
    EXPECT_FALSE(exists("p.res.moved/p_copies.txt"));
}

}  // namespace
