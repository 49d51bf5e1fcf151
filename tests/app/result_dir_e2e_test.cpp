// End-to-end tests of the result directory as the run's own: a run that was
// killed does not block the next one, a second run of a project still
// running writes nothing there, a result directory swapped for a link while
// the run goes on leads no write or deletion elsewhere, and no link or pipe
// planted at a name the run writes is followed, written through or waited
// on.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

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
    // Starts tavicore with args in the scratch directory, with the entries
    // of environment added, its standard output dropped and its standard
    // error into err_file; the process id.
    pid_t start_tavicore(std::vector<std::string> args, std::vector<std::string> environment = {},
                         char const* err_file = "run.err")
    {
        std::string binary = TAVICORE_BINARY;
        std::vector<char*> argv{binary.data()};
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t const pid = fork();
        if (pid == 0) {
            int const null_fd = open("/dev/null", O_RDWR);
            int const err_fd = open(err_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (null_fd < 0 || err_fd < 0) _exit(127);
            for (int fd : {STDIN_FILENO, STDOUT_FILENO}) dup2(null_fd, fd);
            dup2(err_fd, STDERR_FILENO);
            for (std::string& entry : environment) putenv(entry.data());
            execv(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    }

    // Starts tavicore p.tvp p.tvs (start_tavicore) and waits until the file
    // awaited is there (the document the run writes is
    // p.res/p.htm.tmp/p.htm until it ends); the process id, or -1 when the
    // file did not appear in 60 s.
    pid_t start_run(char const* awaited, char const* settings = "p.tvs")
    {
        pid_t const pid = start_tavicore({"p.tvp", settings});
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
    pid_t const pid = start_run("p.res/p.htm.tmp/p.htm");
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

// A folder of the user's at the staging directory's name, holding notes,
// or an edited copy of the document or of the frame page under its own
// name, is not a killed run's, which a run marks as its own before it
// stages anything there: the next run keeps it whole under ".kept", names
// it, and runs. A killed run's staging directory goes (above).
TEST_F(ResultDirectory, AUsersFolderAtTheStagingNameIsKeptAside)
{
    write_file("p.tvp", amova_project);
    write_file("p.tvs", amova_settings(100));
    ASSERT_EQ(tavicore({"p.tvp", "p.tvs"}).status, 0);
    for (char const* name : {"notes.txt", "p.htm", "p_main.htm"}) {
        std::string const own = read_file("p.res/p.htm") + "<!-- my remarks -->\n";
        fs::remove_all("p.res/p.htm.tmp.kept");
        fs::create_directory("p.res/p.htm.tmp");
        write_file(std::string("p.res/p.htm.tmp/") + name, own);
        TavicoreRun const r = tavicore({"p.tvp", "p.tvs"});
        EXPECT_EQ(r.status, 0) << name << "\n" << r.err;
        EXPECT_NE(r.err.find("tavicore: p.res/p.htm.tmp/ holds files that no run staged there: it is kept as "
                             "p.res/p.htm.tmp.kept/\n"),
                  std::string::npos)
            << name << "\n" << r.err;
        EXPECT_EQ(read_file(std::string("p.res/p.htm.tmp.kept/") + name), own) << name;
        EXPECT_FALSE(exists("p.res/p.htm.tmp")) << name;
    }
}

// A run killed while it wrote the project's copy leaves a beginning of it
// (here cut within a line, at a line end, and whole) in its folder of
// copies, with the record of its copies: the next run runs and leaves no
// copy. The project needs no cleaning, so its copy is the project followed
// by one more line end.
TEST_F(ResultDirectory, ACopyCutByAStopDoesNotBlockTheNextOne)
{
    std::string const copy = std::string(amova_project) + "\n";
    for (std::size_t cut : {std::size_t{0}, std::size_t{25}, copy.find("[Data]"), copy.size()}) {
        SCOPED_TRACE(cut);
        fs::remove_all("p.res");
        fs::create_directories("p.res/p.copies");
        write_file("p.res/p.copies/record", "");
        write_file("p.res/p.copies/pending", copy.substr(0, cut));
        write_file("p.tvp", amova_project);
        write_file("p.tvs", amova_settings(10));
        TavicoreRun const r = tavicore({"p.tvp", "p.tvs"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_FALSE(exists("p.res/p.tvp"));
        EXPECT_FALSE(exists("p.res/p.copies"));
    }
}

// A second run of a project whose run goes on finds the result directory
// locked: it names the project on standard error, fails and writes nothing
// there. The lock is the directory's: the test holding it stands for a
// first run at any step of it, and a real first run blocks the second the
// same way. Once the lock is let go the project runs again.
TEST_F(ResultDirectory, ASecondRunOfARunningProjectWritesNothing)
{
    write_file("p.tvp", amova_project);
    write_file("p.tvs", amova_settings(100));
    fs::create_directory("p.res");
    std::string const busy = "tavicore: p.tvp is being run by another tavicore (its result directory p.res/ is in use): "
                             "this run of it wrote nothing and did not run\n";
    {
        int const held = open("p.res", O_RDONLY | O_DIRECTORY);
        ASSERT_GE(held, 0);
        ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
        TavicoreRun const r = tavicore({"p.tvp", "p.tvs"});
        close(held);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(busy), std::string::npos) << r.err;
        EXPECT_TRUE(fs::is_empty("p.res"));
    }

    write_file("p.tvs", amova_settings(100000000));
    pid_t const first = start_run("p.res/p.htm.tmp/p.htm");
    ASSERT_GT(first, 0);
    std::string const first_log = read_file("p.res/Tavimoro_log.txt");
    write_file("p.tvs", amova_settings(100));
    TavicoreRun const second = tavicore({"p.tvp", "p.tvs"});
    kill(first, SIGKILL);
    wait_for(first);
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find(busy), std::string::npos) << second.err;
    std::string const log = read_file("p.res/Tavimoro_log.txt");
    EXPECT_EQ(log.find("Log file path:"), log.rfind("Log file path:")) << log;
    EXPECT_EQ(log.substr(0, first_log.size()), first_log);

    // A batch that lists the project twice runs it twice, one after the other.
    write_file("tav_run.txt", cwd() + "\nuse_spe_settings\np.tvs\np.tvp\n0\n0\np.tvp\n1\n0\nend\n");
    TavicoreRun const batch = tavicore();
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(batch.err, "");
}

// A second run refused because the project is being run writes nothing
// at all: the run file and the default settings in the working directory
// stay as the running one wrote them (the refused run names the project
// otherwise, and has settings of its own).
TEST_F(ResultDirectory, ARefusedSecondRunLeavesTheRunFileAndSettingsOfTheFirst)
{
    write_file("p.tvp", amova_project);
    write_file("p.tvs", amova_settings(100000000));
    pid_t const first = start_run("p.res/p.htm.tmp/p.htm");
    ASSERT_GT(first, 0);
    std::string const run_file = read_file("tav_run.txt"), settings = read_file("tav_run.tvs");
    write_file("other.tvs", amova_settings(100));
    TavicoreRun const second = tavicore({"./p.tvp", "other.tvs"});
    kill(first, SIGKILL);
    wait_for(first);
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, "tavicore: ./p.tvp is being run by another tavicore (its result directory ./p.res/ is in "
                          "use): this run of it wrote nothing and did not run\n");
    EXPECT_EQ(read_file("tav_run.txt"), run_file);
    EXPECT_EQ(read_file("tav_run.tvs"), settings);
    EXPECT_NE(settings.find("NumPermutationsAMOVA=100000000\n"), std::string::npos) << settings;
}

// The same where the project never ran, two runs of it started together:
// the one that takes the lock first (here stopped as it is about to write
// its run file, so that the other comes meanwhile) holds the lock of the
// result directory it made, and the other, refused, writes nothing; the
// first then runs with its own settings, recorded in tav_run.tvs. And a
// batch with a settings file (tavicore b.tvs, the run file naming the
// project) started while the project runs: refused at its one project, it
// leaves tav_run.tvs as the running one wrote it.
TEST_F(ResultDirectory, ARefusedRunOfANewProjectOrABatchWritesNothing)
{
    write_file("p.tvp", amova_project);
    write_file("a.tvs", "# settings A\n" + amova_settings(100));
    write_file("b.tvs", "# settings B\n" + amova_settings(100));
    std::string const busy = "tavicore: p.tvp is being run by another tavicore (its result directory p.res/ is in use): "
                             "this run of it wrote nothing and did not run\n";

    pid_t const first = start_tavicore({"p.tvp", "a.tvs"}, stop_environment("tav_run.txt", 1, SIGSTOP), "a.err");
    ASSERT_GT(first, 0);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, WUNTRACED), first);
    ASSERT_TRUE(WIFSTOPPED(status));
    TavicoreRun const second = tavicore({"p.tvp", "b.tvs"});
    kill(first, SIGCONT);
    EXPECT_EQ(wait_for(first), 0) << read_file("a.err");
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err, busy);
    EXPECT_EQ(read_file("tav_run.tvs").substr(0, 13), "# settings A\n");
    std::string const log = read_file("p.res/Tavimoro_log.txt");
    EXPECT_EQ(log.find("Log file path:"), log.rfind("Log file path:")) << log;

    write_file("a.tvs", "# settings A\n" + amova_settings(100000000));
    pid_t const running = start_run("p.res/p.htm.tmp/p.htm", "a.tvs");
    ASSERT_GT(running, 0);
    std::string const run_file = read_file("tav_run.txt"), settings = read_file("tav_run.tvs");
    TavicoreRun const batch = tavicore({"b.tvs"});
    kill(running, SIGKILL);
    wait_for(running);
    EXPECT_EQ(batch.status, 1);
    EXPECT_EQ(batch.err, busy + "tavicore: 1 of 1 projects failed\n");
    EXPECT_EQ(read_file("tav_run.txt"), run_file);
    EXPECT_EQ(read_file("tav_run.tvs"), settings);
}

// The result directory moved away and replaced by a link to another
// directory while the run goes on. The run is stopped once its document is
// open and before it has deleted its project copy (a run that got past
// that before it could be stopped is made again, longer), the swap is made
// and the run goes on: at whichever step it was stopped, it writes and
// deletes nothing in the other directory, says on standard error that its
// result directory was moved or replaced and fails, and its copies go from
// the directory it made.
TEST_F(ResultDirectory, SwappedForALinkDuringTheRunFailsAndTouchesNothingElsewhere)
{
    fs::create_directory("outside");
    write_file("outside/p.tvp", "the user project in another directory\n");
    write_file("p.tvp", amova_project);
    pid_t stopped = -1;
    for (long permutations = 300000; stopped < 0 && permutations <= 100000000; permutations *= 10) {
        fs::remove_all("p.res");
        write_file("p.tvs", amova_settings(permutations));
        pid_t const pid = start_run("p.res/p.htm.tmp/p.htm");
        ASSERT_GT(pid, 0);
        kill(pid, SIGSTOP);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
        if (WIFSTOPPED(status) && exists("p.res/p.tvp")) {
            stopped = pid;
        } else if (WIFSTOPPED(status)) {
            kill(pid, SIGCONT);
            wait_for(pid);
        }
    }
    ASSERT_GT(stopped, 0);
    fs::rename("p.res", "p.res.moved");
    fs::create_directory_symlink("outside", "p.res");
    kill(stopped, SIGCONT);
    EXPECT_EQ(wait_for(stopped), 1);
    EXPECT_EQ(read_file("outside/p.tvp"), "the user project in another directory\n");
    EXPECT_EQ(std::distance(fs::directory_iterator("outside"), fs::directory_iterator()), 1);
    EXPECT_FALSE(exists("p.res.moved/p.tvp"));
    std::string const err = read_file("run.err");
    EXPECT_NE(err.find("the result directory was moved or replaced while the run went on"), std::string::npos)
        << err;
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

// A hard link or a named pipe at a name the run writes, in a result
// directory made earlier (a hard-link snapshot of the project folder shares
// every result file with the snapshot): the run writes a new file of its
// own there, the other name keeps its bytes, and the run never waits on the
// pipe.
TEST_F(ResultDirectory, HardLinksAndPipesInsideAreReplacedNotWrittenThrough)
{
    struct Case {
        char const* name;   // in p.res
        char const* xml;    // XMLOutput
    };
    Case const cases[] = {{"p.htm", "0"}, {"p.xml", "1"}, {"Tavimoro_log.txt", "0"}, {"p_main.htm", "0"}};
    write_file("p.tvp", dna_project);
    for (bool pipe : {false, true})
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (pipe ? ", named pipe" : ", hard link"));
            fs::remove_all("p.res");
            fs::create_directory("p.res");
            write_file("notes.txt", "my notes, not a result\n");
            std::string const name = std::string("p.res/") + c.name;
            if (pipe)
                ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
            else
                fs::create_hard_link("notes.txt", name);
            write_file("p.tvs", std::string("TaskNumber=1\nXMLOutput=") + c.xml + "\n");
            TavicoreRun const r = tavicore({"p.tvp", "p.tvs"});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(read_file("notes.txt"), "my notes, not a result\n");
            // Stop here when the pipe is still there: reading it would wait.
            ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
            EXPECT_EQ(fs::hard_link_count(name), 1u);
            EXPECT_FALSE(read_file(name).empty());
        }
}

// A named pipe or a hard link at the name of a directory the run makes
// (bootSFS, PhaseDistribution) holds nothing of the user's alone: it is
// replaced by the run's directory, and every file that goes there is
// written (both bootstrap replicates), while the hard link's other name
// keeps its bytes.
TEST_F(ResultDirectory, PipesAndHardLinksAtDirectoryNamesAreReplaced)
{
    struct Case {
        char const* name;   // in p.res
        char const* project;
        char const* settings;
        std::vector<char const*> made;
    };
    Case const cases[] = {
        {"bootSFS", dna_project, sfs_settings,
         {"p.res/bootSFS/p_0/p_MAFpop0.obs", "p.res/bootSFS/p_1/p_MAFpop0.obs"}},
        {"PhaseDistribution", microsat_project, gibbs_settings, {"p.res/PhaseDistribution/QMS_Best_Phases.tvp"}},
    };
    for (bool pipe : {false, true})
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (pipe ? ", named pipe" : ", hard link"));
            fs::remove_all("p.res");
            fs::create_directory("p.res");
            write_file("notes.txt", "my notes, not a result\n");
            std::string const name = std::string("p.res/") + c.name;
            if (pipe)
                ASSERT_EQ(mkfifo(name.c_str(), 0644), 0);
            else
                fs::create_hard_link("notes.txt", name);
            write_file("p.tvp", c.project);
            write_file("p.tvs", c.settings);
            TavicoreRun const r = tavicore({"p.tvp", "p.tvs"});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(name)));
            for (char const* made : c.made) EXPECT_TRUE(exists(made)) << made;
            EXPECT_EQ(read_file("notes.txt"), "my notes, not a result\n");
            EXPECT_EQ(fs::hard_link_count("notes.txt"), 1u);
        }
}

// bootSFS taken by a file of the user (no other name holds its bytes): the
// file stays, no replicate is written, and the log and standard error say
// so; the run did not write all its results, so it fails before any of
// them is put in place: the earlier result stays as it was.
TEST_F(ResultDirectory, ADirectoryThatCannotBeMadeIsReported)
{
    write_file("p.tvp", dna_project);
    write_file("p.tvs", sfs_settings);
    ASSERT_EQ(tavicore({"p.tvp", "p.tvs"}).status, 0);
    fs::remove_all("p.res/bootSFS");
    write_file("p.res/bootSFS", "a file of the user\n");
    std::string const document = read_file("p.res/p.htm");
    std::string const spectrum = read_file("p.res/p_MAFpop0.obs");
    // The user edits a sequence: the new run's spectra differ.
    std::string edited = dna_project;
    edited.replace(edited.find("ACGTACGTAC"), 10, "ACGTACGTAA");
    write_file("p.tvp", edited);
    TavicoreRun const r = tavicore({"p.tvp", "p.tvs"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(read_file("p.res/bootSFS"), "a file of the user\n");
    std::string const message = "cannot make the directory p.res/bootSFS/ (File exists)";
    EXPECT_NE(r.err.find("tavicore: " + message + "\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("tavicore: the results of this run are not put in place: p.res/ holds those of the "
                         "earlier run as they were\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("tavicore: run of p.tvp failed, see p.res/Tavimoro_log.txt\n"), std::string::npos) << r.err;
    EXPECT_NE(read_file("p.res/Tavimoro_log.txt").find("ERROR: " + message + "\n"), std::string::npos);
    EXPECT_EQ(read_file("p.res/p.htm"), document);
    EXPECT_EQ(read_file("p.res/p_MAFpop0.obs"), spectrum);
    EXPECT_FALSE(exists("p.res/p.htm.tmp"));
}

// A read-only file at the name of the project's copy is kept, even when it
// holds a beginning of the copy that the run would write (as a stopped
// run's copy does): the run makes no copy, names the file in the log and
// on standard error, and fails. Made writable, it is still a file that no
// record of a run vouches for: kept, named. Moved away, the project runs.
TEST_F(ResultDirectory, AReadOnlyFileAtTheCopysNameIsKept)
{
    write_file("p.tvp", amova_project);
    write_file("p.tvs", amova_settings(10));
    fs::create_directory("p.res");
    std::string const beginning = "[Profile]\nNbSamples=2\n";
    write_file("p.res/p.tvp", beginning);
    fs::permissions("p.res/p.tvp", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    TavicoreRun const r = tavicore({"p.tvp", "p.tvs"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(read_file("p.res/p.tvp"), beginning);
    EXPECT_NE(read_file("p.res/Tavimoro_log.txt")
                  .find("\tERROR: p.res/p.tvp is a read-only file: the cleaned copy of the project would take its "
                        "place, and a read-only file is kept (delete it if it is no longer needed): nothing was run"),
              std::string::npos);

    EXPECT_NE(r.err.find("tavicore: p.res/p.tvp is a read-only file: "), std::string::npos) << r.err;

    fs::permissions("p.res/p.tvp", fs::perms::owner_write, fs::perm_options::add);
    TavicoreRun const writable = tavicore({"p.tvp", "p.tvs"});
    EXPECT_EQ(writable.status, 1) << writable.err;
    EXPECT_EQ(read_file("p.res/p.tvp"), beginning);
    EXPECT_NE(writable.err.find("tavicore: p.res/p.tvp is a file that no record of the project's runs shows to be "
                                "one of their copies"),
              std::string::npos)
        << writable.err;

    fs::rename("p.res/p.tvp", "beginning.txt");
    TavicoreRun const again = tavicore({"p.tvp", "p.tvs"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_FALSE(exists("p.res/p.tvp"));
    EXPECT_EQ(read_file("beginning.txt"), beginning);
}

}  // namespace
