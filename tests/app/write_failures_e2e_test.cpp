// End-to-end runs that cannot write their files whole (a full disk, a
// quota, a file-size limit): the run fails with exit status 1 and a line on
// standard error naming the file and the reason, the log says so where it
// can still be written, and a cleaned copy that could not be written whole
// is never read. The file-size limit makes a write past it fail (EFBIG) as
// a write on a full disk does (ENOSPC); run as root, a small tmpfs gives the
// full disk itself.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/side_files_project.h"
#include "app/tavicore_fixture.h"
#include "report/whole_record.h"

namespace {

namespace fs = std::filesystem;

// Three DNA samples with AMOVA, pairwise FST and their tests: a document
// of some 26 KB (with its end banner), far more than its log.
std::string const dna_project = R"([Profile]
  Title="a result larger than the room left"
  NbSamples=3
  DataType=DNA
  GenotypicData=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[HaplotypeDefinition]]
  HaplListName="list"
  HaplList={
    H1 ACGTACGTAC
    H2 ACGTACGTAT
    H3 ACTTACGTAT
    H4 GCTTACCTAT
  }
[[Samples]]
  SampleName="P1"
  SampleSize=10
  SampleData={
    H1 5
    H2 3
    H3 2
  }
  SampleName="P2"
  SampleSize=10
  SampleData={
    H2 4
    H3 4
    H4 2
  }
  SampleName="P3"
  SampleSize=10
  SampleData={
    H1 1
    H3 3
    H4 6
  }
[[Structure]]
  StructureName="one group"
  NbGroups=1
  Group={
    "P1"
    "P2"
    "P3"
  }
)";

std::string const dna_settings = "TaskNumber=1543\nXMLOutput=0\nComputeTheta=11\nNumSimulFuTest=100\nHaplAMOVA=1\n"
                                 "NumPermutationsAMOVA=100\nComputePairwiseFST=1\nPrintFstVals=1\n"
                                 "NumPermutationsFST=100\nTestSignificancePairewiseFST=1\n";

// One sample of 36,000 gene copies in an external file of 3,000 lines (some
// 32 KB): h1 to h3000, 12 copies each, alleles B, C, A in turn.
std::string external_sample_file()
{
    std::string text;
    for (int i = 1; i <= 3000; ++i) {
        char const allele = i % 3 == 0 ? 'A' : i % 3 == 1 ? 'B' : 'C';
        text += "h" + std::to_string(i) + " 12 " + allele + "\n";
    }
    return text;
}

// A project of one sample of the given size whose data are in ext.txt.
std::string external_project(int sample_size)
{
    return R"([Profile]
  Title="external sample file"
  NbSamples=1
  DataType=STANDARD
  GenotypicData=0
  LocusSeparator=WHITESPACE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="big"
  SampleSize=)" + std::to_string(sample_size) +
           R"(
  SampleData= EXTERN "ext.txt"
)";
}

std::size_t occurrences(std::string const& text, std::string const& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A user's edit of the document at path: note put before the root end tag
// (none: the document saved again with its own bytes), written over the
// file in place (the same inode) or into a new file renamed over it. The
// edit comes some milliseconds after the run that wrote the document, so
// that the file's time of change is another.
void edit_document(std::string const& path, std::string const& note, bool replaced)
{
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    text.insert(text.rfind("</"), note);
    usleep(50000);
    std::string const target = replaced ? path + ".new" : path;
    std::ofstream(target, replaced ? std::ios::binary | std::ios::out : std::ios::binary | std::ios::in | std::ios::out)
        << text;
    if (replaced) fs::rename(target, path);
}

class WriteFailures : public TavicoreTest {
protected:
    // With file_size_signal, SIGXFSZ is left at its default action, as a
    // shell's `ulimit -f` leaves it.
    TavicoreRun tavicore_limited(std::vector<std::string> args, rlim_t file_size_limit,
                                 bool file_size_signal = false)
    {
        return run_tavicore(dir, std::move(args), file_size_limit, {}, file_size_signal);
    }

    // The whole document and log of p.tvp, written with room; the result
    // directory is then removed again.
    void run_with_room(std::string& doc, std::string& log)
    {
        TavicoreRun const r = tavicore({"p.tvp", "p.tvs"});
        ASSERT_EQ(r.status, 0) << r.err;
        doc = read_file("p.res/p.htm");
        log = read_file("p.res/Tavimoro_log.txt");
        ASSERT_NE(doc.find("END OF RUN NUMBER 1"), std::string::npos);
        fs::remove_all("p.res");
    }

    // The earlier result of the run file's project, with side files of
    // every kind; its document is continued by the next run when
    // xml_continued is set (append flag 1), else written anew as an HTML
    // document. The user then edits a sample, so that the next run's
    // results differ. The earlier result's files, by name.
    std::map<std::string, std::string> earlier_result_then_an_edit(bool xml_continued)
    {
        write_file("p.tvp", dna_project);
        std::string settings = dna_settings + "TaskNumber=1559\nComputePopSFS=1\nComputeJointSFS=1\n"
                                              "ComputeMultiSFS=1\nLocByLocAMOVA=1\nComputeAllAlleleFreqs=1\n";
        if (xml_continued) settings.replace(settings.find("XMLOutput=0"), 11, "XMLOutput=1");
        write_file("p.tvs", settings);
        // The null distributions are kept (the block's second flag).
        write_file("tav_run.txt", cwd() + "\nuse_spe_settings\n" + cwd() + "/p.tvs\np.tvp\n" +
                                      (xml_continued ? "1" : "0") + "\n1\nend\n");
        EXPECT_EQ(tavicore().status, 0);
        std::map<std::string, std::string> earlier = result_files();
        EXPECT_TRUE(earlier.contains("p.res/p.va") && earlier.contains("p.res/p_MSFS.obs") &&
                    earlier.contains("p.res/MissDataPerLocus.txt"));
        std::string project = dna_project;
        std::string const counts = "H1 5\n    H2 3";
        project.replace(project.find(counts), counts.size(), "H1 4\n    H2 4");
        write_file("p.tvp", project);
        return earlier;
    }

    // Every file of p.res but the log and the cleaned copy of the project (a
    // stopped run leaves it, for the next run to remove), by name.
    static std::map<std::string, std::string> result_files()
    {
        std::map<std::string, std::string> files;
        for (auto const& entry : fs::recursive_directory_iterator("p.res"))
            if (entry.path().filename() != "Tavimoro_log.txt" && entry.path().filename() != "p.tvp")
                files[entry.path().string()] = entry.is_regular_file() ? read_file(entry.path().string()) : "<dir>";
        return files;
    }
};

// A file cut by the limit: the run fails, standard error names the file
// and the reason, and the run is never reported as successful; nothing is
// put in place. Where the log itself still has room, it names the file and
// the failed run.
TEST_F(WriteFailures, AResultThatCannotBeWrittenWholeFailsTheRun)
{
    write_file("p.tvp", dna_project);
    write_file("p.tvs", dna_settings);
    std::string doc, log;
    run_with_room(doc, log);
    // The log is about 4 KB and the document about 26 KB: half the
    // document holds the whole log, and a limit below the log's size cuts
    // the log and the document.
    ASSERT_LT(2 * log.size(), doc.size() / 2);
    struct Case {
        char const* what;
        rlim_t limit;
        std::string cut_file;   // named on standard error
        bool log_whole;
    };
    Case const cases[] = {
        {"the document", doc.size() / 2, "p.res/p.htm", true},
        {"the log", log.size() / 2, "p.res/Tavimoro_log.txt", false},
    };
    for (auto const& [c, file_size_signal] : {std::pair{cases[0], false}, std::pair{cases[1], false},
                                              std::pair{cases[0], true}, std::pair{cases[1], true}}) {
        SCOPED_TRACE(std::string(c.what) + (file_size_signal ? ", SIGXFSZ at its default action" : ""));
        TavicoreRun const r = tavicore_limited({"p.tvp", "p.tvs"}, c.limit, file_size_signal);
        EXPECT_EQ(r.status, 1) << r.err;
        std::string const reason = "cannot write " + c.cut_file + " (File too large)";
        EXPECT_NE(r.err.find("tavicore: " + reason + "\n"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("tavicore: 1 of 1 projects failed\n"), std::string::npos) << r.err;
        // No earlier document: the cut one is not put in place either.
        EXPECT_NE(r.err.find("tavicore: the results of this run are not put in place: p.res/ holds those of the "
                             "earlier run as they were\n"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists("p.res/p.htm"));
        EXPECT_FALSE(fs::exists("p.res/p.htm.tmp"));
        std::string const cut_log = read_file("p.res/Tavimoro_log.txt");
        EXPECT_EQ(cut_log.find("Successful run of"), std::string::npos) << cut_log;
        if (c.log_whole) {
            EXPECT_NE(cut_log.find("ERROR: " + reason + "\n"), std::string::npos) << cut_log;
            EXPECT_NE(cut_log.find("Error during run of p.tvp\n"), std::string::npos) << cut_log;
        } else {
            EXPECT_EQ(cut_log.size(), c.limit);
        }
        fs::remove_all("p.res");
    }
}

// The cleaned copy of an external file cut by the limit is never read: the
// run stops before any analysis with an ERROR naming the copy and the
// reason, no document is written, and the cut copy is deleted.
TEST_F(WriteFailures, ACleanedCopyThatCannotBeWrittenWholeIsNeverRead)
{
    write_file("ext.txt", external_sample_file());
    write_file("p.tvp", external_project(36000));
    write_file("p.tvs", "TaskNumber=1\nXMLOutput=0\n");
    TavicoreRun const r = tavicore_limited({"p.tvp", "p.tvs"}, 8192);
    EXPECT_EQ(r.status, 1) << r.err;
    std::string const reason = "cannot write p.res/ext.txt (File too large)";
    EXPECT_NE(r.err.find("tavicore: " + reason + "\n"), std::string::npos) << r.err;
    std::string const log = read_file("p.res/Tavimoro_log.txt");
    EXPECT_NE(log.find("ERROR: " + reason + "\n\tThe cleaned copy p.res/ext.txt could not be written whole: "
                       "nothing was run\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Error during run of p.tvp\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Reading Samples section"), std::string::npos) << log;
    std::set<std::string> left;
    for (auto const& entry : fs::directory_iterator("p.res")) left.insert(entry.path().filename().string());
    EXPECT_EQ(left, std::set<std::string>{"Tavimoro_log.txt"});
    EXPECT_EQ(read_file("ext.txt"), external_sample_file());
}

// The cleaned copy of an external file whose removal fails once (a failing
// disk) is gone after the run or named on its standard error, and the next
// run removes it.
TEST_F(WriteFailures, ACleanedCopyThatCouldNotBeRemovedIsNamedAndRemovedNextTime)
{
    write_file("ext.txt", "h1 2 1 2\nh2 2 2 2\n");
    write_file("p.tvp", external_project(4));
    write_file("p.tvs", "TaskNumber=1\nXMLOutput=1\n");
    ASSERT_EQ(tavicore({"p.tvp", "p.tvs"}).status, 0);
    std::vector<std::string> environment = io_error_environment("");
    environment.push_back("TAVI_UNLINK_EIO=p.res/ext.txt");
    TavicoreRun const failed = run_tavicore(dir, {"p.tvp", "p.tvs"}, RLIM_INFINITY, environment);
    EXPECT_TRUE(!fs::exists("p.res/ext.txt") || failed.err.find("p.res/ext.txt") != std::string::npos) << failed.err;
    TavicoreRun const next = tavicore({"p.tvp", "p.tvs"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_FALSE(fs::exists("p.res/ext.txt")) << next.err;
    EXPECT_EQ(read_file("ext.txt"), "h1 2 1 2\nh2 2 2 2\n");
}

// A batch summary file that cannot take another line fails the project
// whose lines it cannot take (they are added with its results, which are in
// place all the same), is named on standard error and in the project's
// log, and keeps what it held. A write past the file-size limit raises
// SIGXFSZ, which the run ignores: it is no stop.
TEST_F(WriteFailures, ASummaryFileThatCannotBeWrittenFailsTheRun)
{
    write_file("p.tvp", dna_project);
    write_file("p.tvs", "TaskNumber=1\nXMLOutput=0\n");
    write_file("glbstreams.txt", "selection\n_GENE_DIVERSITY_\n");
    rlim_t const limit = 64 * 1024;
    std::string const earlier(limit, '\n');   // earlier batches filled it to the limit
    write_file("gen_div.sum", earlier);
    TavicoreRun const r = tavicore_limited({"p.tvp", "p.tvs"}, limit);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("tavicore: cannot write gen_div.sum (File too large)\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("tavicore: the results of this run of p.tvp are put in place all the same: p.res/ holds "
                         "them\ntavicore: 1 of 1 projects failed\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("stopped"), std::string::npos) << r.err;
    EXPECT_TRUE(has_line(read_file("p.res/Tavimoro_log.txt"),
                         "ERROR: cannot write gen_div.sum (File too large): the batch summary lines of this project "
                         "are not in it"));
    EXPECT_EQ(read_file("gen_div.sum"), earlier);
    EXPECT_NE(read_file("p.res/p.htm").find("END OF RUN NUMBER 1"), std::string::npos);
}

// A project that fails once its results are put in place (its batch
// summary lines or the last line of its log cannot be written) exits 1 and
// says on standard error that its results are in place all the same, so
// that it is not run again to add its run to the document twice. One whose
// failure its document reports (a project that cannot be read) says that
// the page is there, and no results: it is to be corrected and run again.
TEST_F(WriteFailures, AFailureOnceTheResultsArePutInPlaceSaysSo)
{
    write_file("p.tvs", "TaskNumber=1\nXMLOutput=0\n");
    write_file("glbstreams.txt", "selection\n_GENE_DIVERSITY_\n");
    write_file("p.tvp", dna_project);
    ASSERT_EQ(tavicore({"p.tvp", "p.tvs"}).status, 0);
    // Where the project's lines begin in the summary file (after the
    // batch's banner and header), and the log's last line.
    std::size_t const project_lines = read_file("gen_div.sum").find("\n\"") + 1;
    std::size_t const last_log_line = read_file("p.res/Tavimoro_log.txt").rfind("Successful run of p.tvp\n");
    ASSERT_NE(last_log_line, std::string::npos);
    std::string unreadable = dna_project;
    unreadable.replace(unreadable.find("H4 GCTTACCTAT"), 13, "H4 GCTTACCTATGG");
    struct Row {
        char const* what;
        std::string const& project;
        char const* full_file;   // the file the disk is full for, from byte full_at on
        std::size_t full_at;
        char const* said;        // on standard error, before the count of failed projects
    };
    char const* const in_place = "the results of this run of p.tvp are put in place all the same: p.res/ holds them";
    Row const rows[] = {
        {"the project's summary lines", dna_project, "gen_div.sum", project_lines, in_place},
        {"the log's last line", dna_project, "p.res/Tavimoro_log.txt", last_log_line + 5, in_place},
        {"a project that cannot be read", unreadable, nullptr, 0,
         "p.tvp could not be read: p.res/ holds the page that says so, and no results; correct the project and run "
         "it again"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all("p.res");
        fs::remove("gen_div.sum");
        write_file("p.tvp", row.project);
        std::vector<std::string> environment = io_error_environment("");
        if (row.full_file != nullptr)
            environment.insert(environment.end(), {std::string("TAVI_WRITE_ENOSPC=") + row.full_file,
                                                   "TAVI_WRITE_AT=" + std::to_string(row.full_at)});
        TavicoreRun const r = run_tavicore(dir, {"p.tvp", "p.tvs"}, RLIM_INFINITY, environment);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(std::string("tavicore: ") + row.said + "\ntavicore: 1 of 1 projects failed\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("not put in place"), std::string::npos) << r.err;
        EXPECT_NE(read_file("p.res/p.htm").find("Tavimoro results"), std::string::npos);
        EXPECT_FALSE(exists("p.res/p.htm.tmp"));
    }
}

// A run started with standard streams closed (`<&- >&- 2>&-`, as some
// schedulers and daemons start it): the files it opens never take their
// descriptors, so no console line ("Project p.tvp ...", "tavicore: ...")
// is written into a summary file or the document, and the summaries are
// those of a run with the streams open.
struct ClosedStreams {
    char const* what;
    char const* redirections;   // as the shell reads them
};

void PrintTo(ClosedStreams const& c, std::ostream* os) { *os << c.what; }

class ClosedStreamsE2E : public WriteFailures, public ::testing::WithParamInterface<ClosedStreams> {};

TEST_P(ClosedStreamsE2E, NoFileTakesAStandardStream)
{
    write_file("p.tvp", dna_project);
    write_file("p.tvs", "TaskNumber=1\nXMLOutput=0\n");
    write_file("glbstreams.txt", "selection\n_GENE_DIVERSITY_ _MOLECULAR_DIVERSITY_\n");
    ASSERT_EQ(tavicore({"p.tvp", "p.tvs"}).status, 0);
    std::string const gen_div = read_file("gen_div.sum");
    std::string const mold_div = read_file("mold_div.sum");
    ASSERT_FALSE(gen_div.empty());
    ASSERT_FALSE(mold_div.empty());
    fs::remove("gen_div.sum");
    fs::remove("mold_div.sum");
    fs::remove_all("p.res");

    std::string const command = std::string("cd '") + dir.string() + "' && '" + TAVICORE_BINARY + "' p.tvp p.tvs " +
                                GetParam().redirections;
    int const status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    for (char const* name : {"gen_div.sum", "mold_div.sum", "p.res/p.htm", "p.res/Tavimoro_log.txt"}) {
        std::string const text = read_file(name);
        EXPECT_EQ(text.find("Project p.tvp"), std::string::npos) << name << ":\n" << text;
        EXPECT_EQ(text.find("tavicore:"), std::string::npos) << name << ":\n" << text;
        EXPECT_EQ(text.find("Tavicore terminated"), std::string::npos) << name << ":\n" << text;
    }
    EXPECT_EQ(read_file("gen_div.sum"), gen_div);
    EXPECT_EQ(read_file("mold_div.sum"), mold_div);
}

INSTANTIATE_TEST_SUITE_P(Closed, ClosedStreamsE2E,
                         ::testing::Values(ClosedStreams{"all_three", "<&- >&- 2>&-"},
                                           ClosedStreams{"input", "<&- >/dev/null 2>&1"},
                                           ClosedStreams{"output", "</dev/null >&- 2>/dev/null"},
                                           ClosedStreams{"error", "</dev/null >/dev/null 2>&-"}),
                         [](::testing::TestParamInfo<ClosedStreams> const& info) {
                             return std::string(info.param.what);
                         });

// In a folder everyone may write, a second user's batch that continues
// the first user's document (append flag 1) cannot open it for appending:
// it is kept as it was, with the earlier run, named on standard error, and
// the batch fails; nothing is deleted and started anew, and the summary
// file, to which a run that puts nothing in place adds nothing, is left
// as it was. Runs the second batch as the user nobody
// (setpriv); needs root.
TEST_F(WriteFailures, FilesOfAnotherUserAreKept)
{
    if (geteuid() != 0 || std::system("command -v setpriv > /dev/null") != 0)
        GTEST_SKIP() << "needs root and setpriv to run as another user";
    write_file("p.tvp", dna_project);
    write_file("p.tvs", "TaskNumber=1\nXMLOutput=0\n");
    write_file("glbstreams.txt", "selection\n_GENE_DIVERSITY_\n");
    ASSERT_EQ(tavicore({"p.tvp", "p.tvs"}).status, 0);
    write_file("tav_run.txt", cwd() + "\nuse_spe_settings\n" + cwd() + "/p.tvs\np.tvp\n1\n0\nend\n");
    fs::permissions(dir, fs::perms::all);
    fs::permissions("p.res", fs::perms::all);
    // The files every run rewrites are shared, so that the second batch gets
    // as far as the two it continues.
    for (char const* shared : {"tav_run.txt", "tavimoro.ini", "randseed.txt", "p.res/Tavimoro_log.txt"})
        fs::permissions(shared, fs::perms::others_write, fs::perm_options::add);
    std::string const summary = read_file("gen_div.sum");
    std::string const document = read_file("p.res/p.htm");
    ASSERT_NE(document.find("END OF RUN NUMBER 1"), std::string::npos);

    std::string const command = std::string("setpriv --reuid=65534 --regid=65534 --clear-groups ") +
                                TAVICORE_BINARY + " < /dev/null > out.txt 2> err.txt";
    int const status = std::system(command.c_str());
    std::string const err = read_file("err.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << err;
    EXPECT_NE(err.find("tavicore: cannot write p.res/p.htm (Permission denied)\n"), std::string::npos) << err;
    EXPECT_EQ(read_file("gen_div.sum"), summary);
    EXPECT_EQ(read_file("p.res/p.htm"), document);
    for (char const* kept : {"gen_div.sum", "p.res/p.htm"}) {
        struct stat st {};
        EXPECT_TRUE(stat(kept, &st) == 0 && st.st_uid == 0) << kept;   // the first user's file itself
    }
}

// A staging directory that another user's run, killed outright, left in a
// shared folder, and that this user cannot remove: the run names it (not
// the document, which this user may write), fails and leaves the earlier
// result as it was. Runs the second run as the user nobody (setpriv);
// needs root.
TEST_F(WriteFailures, AnUnremovableLeftoverStagingDirectoryIsNamed)
{
    if (geteuid() != 0 || std::system("command -v setpriv > /dev/null") != 0)
        GTEST_SKIP() << "needs root and setpriv to run as another user";
    write_file("p.tvp", dna_project);
    write_file("p.tvs", "TaskNumber=1\nXMLOutput=0\n");
    std::string const as_nobody = std::string("setpriv --reuid=65534 --regid=65534 --clear-groups ") +
                                  TAVICORE_BINARY + " p.tvp p.tvs < /dev/null > out.txt 2> err.txt";
    fs::permissions(dir, fs::perms::all);
    for (char const* shared : {"p.tvp", "p.tvs"}) fs::permissions(shared, fs::perms::all);
    ASSERT_EQ(std::system(as_nobody.c_str()), 0) << read_file("err.txt");
    std::string const document = read_file("p.res/p.htm");
    fs::create_directory("p.res/p.htm.tmp");   // root's, mode 755
    write_file("p.res/p.htm.tmp/.staging", "");
    write_file("p.res/p.htm.tmp/p.htm", "cut");

    int const status = std::system(as_nobody.c_str());
    std::string const err = read_file("err.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status << "\n" << err;
    EXPECT_NE(err.find("tavicore: cannot remove the staging directory that an earlier run left, "
                       "p.res/p.htm.tmp/ (Permission denied)\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("cannot write p.res/p.htm "), std::string::npos) << err;
    EXPECT_EQ(read_file("p.res/p.htm"), document);
    EXPECT_EQ(read_file("p.res/p.htm.tmp/p.htm"), "cut");
}

// A run stopped by a signal (a job's time limit, Ctrl-C, a closed terminal)
// at any point, with the shim's stop (tests/tools/io_error_shim.cpp) before
// an open of a result file: the process ends by that signal, standard
// error says what it left, and the result of the earlier run is whole:
// its document, pages and tree data as they were, byte for byte, and no
// staging directory beside them; the batch summary file holds whole lines.
// The next run goes on from that earlier result.
TEST_F(WriteFailures, AStoppedRunLeavesTheEarlierResultWhole)
{
    write_file("glbstreams.txt", "selection\n_GENE_DIVERSITY_\n");
    write_file("p.tvp", dna_project);
    struct Stop {
        char const* what;
        bool xml_continued;   // the run continues an XML document (append flag 1) instead of an HTML one anew
        char const* at;       // the file whose opening is stopped
        int nth;              // which opening of it
        int signal;
    };
    Stop const stops[] = {
        {"SIGTERM at the start", false, "p_main.htm", 1, SIGTERM},
        {"SIGINT after the settings", false, "p.js", 4, SIGINT},
        {"SIGTERM in the analyses", false, "p.js", 9, SIGTERM},
        {"SIGHUP in the analyses", false, "p.js", 12, SIGHUP},
        {"SIGTERM at the start of a continued XML document", true, "p_main.htm", 1, SIGTERM},
        {"SIGTERM in the analyses of a continued XML document", true, "p.js", 9, SIGTERM},
    };
    for (Stop const& stop : stops) {
        SCOPED_TRACE(stop.what);
        fs::remove_all("p.res");
        fs::remove("gen_div.sum");
        std::string const doc = stop.xml_continued ? "p.res/p.xml" : "p.res/p.htm";
        std::string settings = dna_settings;
        if (stop.xml_continued) settings.replace(settings.find("XMLOutput=0"), 11, "XMLOutput=1");
        write_file("p.tvs", settings);
        write_file("tav_run.txt", cwd() + "\nuse_spe_settings\n" + cwd() + "/p.tvs\np.tvp\n" +
                                      (stop.xml_continued ? "1" : "0") + "\n0\nend\n");
        ASSERT_EQ(tavicore().status, 0);
        std::vector<std::string> const kept = {doc, "p.res/p_main.htm", "p.res/p_tree.htm", "p.res/p.js"};
        std::vector<std::string> earlier;
        for (std::string const& name : kept) earlier.push_back(read_file(name));
        ASSERT_NE(earlier[0].find("END OF RUN NUMBER 1"), std::string::npos);

        TavicoreRun const r = run_tavicore(dir, {}, RLIM_INFINITY, stop_environment(stop.at, stop.nth, stop.signal));
        EXPECT_EQ(r.signal, stop.signal) << r.status << ": " << r.err;
        EXPECT_NE(r.err.find("tavicore: the run was stopped before its end: "), std::string::npos) << r.err;
        for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(read_file(kept[i]), earlier[i]) << kept[i];
        EXPECT_FALSE(fs::exists(doc + ".tmp"));
        std::string const summary = read_file("gen_div.sum");
        EXPECT_TRUE(summary.empty() || summary.back() == '\n') << summary;

        ASSERT_EQ(tavicore().status, 0);
        std::string const next = read_file(doc);
        if (stop.xml_continued) {
            EXPECT_EQ(next.compare(0, earlier[0].size() - 15, earlier[0], 0, earlier[0].size() - 15), 0);
            std::size_t const root_end = next.find("</Tavimoro>");
            EXPECT_EQ(root_end, next.size() - std::string("</Tavimoro>\n\n").size()) << next;
        } else {
            EXPECT_NE(next.find("END OF RUN NUMBER 1"), std::string::npos);
        }
    }
}

// The faults of a run whose result directory holds an earlier result: the
// disk full in a staged file, or in the joining of what a continued run
// adds to its earlier document, tree data or allele-frequency table; a
// rename that fails when the files are put in place; a stop after the side
// files are written. The earlier result (document, pages, tree data and
// every side file) is left byte for byte, with no staging directory beside
// it, the run fails naming the file (or ends by the signal), and the next
// run goes on from that earlier result. The fault comes from the shim
// (tests/tools/io_error_shim.cpp).
struct ResultFault {
    char const* what;
    bool xml_continued;       // the run continues an XML document (append flag 1), else writes an HTML one anew
    char const* variable;     // the shim's variable naming the file, and the file
    char const* file;
    long at;                  // TAVI_WRITE_AT, TAVI_RENAME_NTH, TAVI_STOP_NTH, or the file-size limit
    bool after_earlier;       // at counts from the end of the earlier file
    char const* named;        // the file standard error names; null for a stop
    int signal = SIGTERM;     // the stop's signal; SIGKILL leaves the staging directory to the next run
    char const* undo_fails = nullptr;   // the file whose putting back fails too (its second rename)
    bool keeping_aside_fails = false;   // and so does the keeping aside of the staging directory
};

void PrintTo(ResultFault const& f, std::ostream* os) { *os << f.what; }

class ResultFaultE2E : public WriteFailures, public ::testing::WithParamInterface<ResultFault> {
protected:
    static std::string doc_name(ResultFault const& fault) { return fault.xml_continued ? "p.res/p.xml" : "p.res/p.htm"; }

    // The same names with the same bytes; the names that differ are shown.
    static void expect_same_files(std::map<std::string, std::string> const& now,
                                  std::map<std::string, std::string> const& earlier)
    {
        for (auto const& [name, text] : now) {
            auto const before = earlier.find(name);
            EXPECT_TRUE(before != earlier.end() && before->second == text) << name << " is not the earlier";
        }
        for (auto const& [name, text] : earlier) EXPECT_TRUE(now.contains(name)) << name << " is gone";
    }

    // After an undoing that could not put back the file not_back: standard
    // error names it and where its earlier bytes are, which are there; it
    // holds the failed run's bytes, the other files are the earlier ones,
    // and the staging directory is kept (aside, or under its name when that
    // fails too).
    static void expect_earlier_but_the_file_not_put_back(std::string const& err, std::string const& not_back,
                                                         std::map<std::string, std::string> const& earlier,
                                                         std::string const& kept)
    {
        std::string const named =
            "tavicore: cannot put back " + not_back + " as it was (Input/output error): its earlier bytes are in " + kept;
        std::size_t const at = err.find(named);
        ASSERT_NE(at, std::string::npos) << err;
        std::size_t const path_at = at + named.size() - kept.size();
        EXPECT_EQ(read_file(err.substr(path_at, err.find('\n', path_at) - path_at)), earlier.at(not_back));
        EXPECT_NE(err.find("tavicore: the results of this run are not put in place, and p.res/ holds those of the "
                           "earlier run but the files named above; " +
                           kept + " keeps this run's files and those earlier bytes\n"),
                  std::string::npos)
            << err;
        std::map<std::string, std::string> now = result_files();
        std::string const folder = kept.substr(0, kept.size() - 1);
        std::erase_if(now, [&](auto const& file) { return file.first.starts_with(folder); });
        EXPECT_NE(now.at(not_back), earlier.at(not_back));
        now.erase(not_back);
        std::map<std::string, std::string> others = earlier;
        others.erase(not_back);
        expect_same_files(now, others);
    }
};

TEST_P(ResultFaultE2E, TheEarlierResultIsLeftWhole)
{
    ResultFault const& fault = GetParam();
    std::map<std::string, std::string> earlier;
    ASSERT_NO_FATAL_FAILURE(earlier = earlier_result_then_an_edit(fault.xml_continued));

    std::vector<std::string> environment = io_error_environment("");
    long at = fault.at;
    if (fault.after_earlier) {
        std::string const name = fault.file;
        at += static_cast<long>(earlier.at("p.res/" + name.substr(name.rfind('/') + 1)).size());
    }
    environment.push_back(std::string(fault.variable) + "=" + (fault.named ? "p.res/" : "") + fault.file);
    std::string const variable = fault.variable;
    if (variable == "TAVI_WRITE_ENOSPC") environment.push_back("TAVI_WRITE_AT=" + std::to_string(at));
    if (variable == "TAVI_RENAME_EIO") environment.push_back("TAVI_RENAME_NTH=" + std::to_string(at));
    std::string const not_back = fault.undo_fails ? std::string("p.res/") + fault.undo_fails : "";
    if (fault.undo_fails) environment.insert(environment.end(), {"TAVI_RENAME_EIO2=" + not_back, "TAVI_RENAME_NTH2=2"});
    if (fault.keeping_aside_fails) environment.push_back("TAVI_RENAME_EIO3=" + doc_name(fault) + ".tmp.kept");
    if (!fault.named)
        environment.insert(environment.end(), {"TAVI_STOP_NTH=" + std::to_string(at),
                                               "TAVI_STOP_SIGNAL=" + std::to_string(fault.signal)});
    // A file-size limit as a shell's `ulimit -f` sets it, SIGXFSZ at its
    // default action.
    bool const size_limit = variable == "RLIMIT_FSIZE";
    TavicoreRun const r =
        run_tavicore(dir, {}, size_limit ? static_cast<rlim_t>(at) : RLIM_INFINITY, environment, size_limit);
    if (fault.named) {
        EXPECT_EQ(r.status, 1) << r.err;
        std::string const reason = variable == "TAVI_WRITE_ENOSPC" ? "No space left on device"
                                   : size_limit                    ? "File too large"
                                                                   : "Input/output error";
        EXPECT_NE(r.err.find(std::string("tavicore: cannot write ") + fault.named + " (" + reason + ")\n"),
                  std::string::npos)
            << r.err;
        if (!fault.undo_fails) {
            EXPECT_NE(r.err.find("tavicore: the results of this run are not put in place: p.res/ holds those of the "
                                 "earlier run as they were\n"),
                      std::string::npos)
                << r.err;
        }
    } else if (fault.signal == SIGKILL) {
        EXPECT_EQ(r.signal, SIGKILL) << r.status << ": " << r.err;
    } else {
        EXPECT_EQ(r.signal, SIGTERM) << r.status << ": " << r.err;
        EXPECT_NE(r.err.find("tavicore: the run was stopped before its end: "), std::string::npos) << r.err;
        EXPECT_NE(read_file("p.res/Tavimoro_log.txt").find("\nThe run was stopped before its end: "),
                  std::string::npos);
    }
    std::string const doc = doc_name(fault);
    // Killed outright before the document was put in place, the run leaves
    // the earlier document and its staging directory, which the next run
    // finishes putting in place.
    if (fault.signal == SIGKILL)
        EXPECT_EQ(read_file(doc), earlier.at(doc));
    else if (!fault.undo_fails)
        expect_same_files(result_files(), earlier);
    else
        expect_earlier_but_the_file_not_put_back(r.err, not_back, earlier,
                                                 doc + (fault.keeping_aside_fails ? ".tmp/" : ".tmp.kept/"));

    // What the failed run kept under the staging directory's name is never
    // put in place: the next run puts back what it can and keeps it aside.
    TavicoreRun const again = tavicore();
    ASSERT_EQ(again.status, 0) << again.err;
    if (fault.keeping_aside_fails) {
        EXPECT_NE(again.err.find("tavicore: a run whose putting in place of its results was being undone left them "
                                 "in " + doc + ".tmp/: the files it had put in place are put back as they were, "
                                 "and its results are kept in " +
                                 doc + ".tmp.kept/\n"),
                  std::string::npos)
            << again.err;
        EXPECT_EQ(occurrences(read_file(doc), "END OF RUN NUMBER"), 2u);
    }
    std::string const next = read_file(doc);
    EXPECT_FALSE(fs::exists(doc + ".tmp"));
    EXPECT_EQ(fs::exists(doc + ".tmp.kept"), fault.undo_fails != nullptr);
    EXPECT_EQ(occurrences(read_file("p.res/p.js"), "gFld(\"Run of"), occurrences(next, "END OF RUN NUMBER"));
    EXPECT_NE(next.find("END OF RUN NUMBER 1"), std::string::npos);
    if (fault.xml_continued) {
        std::string const& before = earlier.at(doc);
        std::size_t const kept = before.size() - std::string("\n</Tavimoro>\n\n").size();
        EXPECT_EQ(next.compare(0, kept, before, 0, kept), 0);
        EXPECT_EQ(next.find("</Tavimoro>"), next.size() - std::string("</Tavimoro>\n\n").size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ResultFaultE2E,
    ::testing::Values(
        ResultFault{"document_full", false, "TAVI_WRITE_ENOSPC", "p.htm.tmp/p.htm", 20000, false, "p.res/p.htm"},
        ResultFault{"frame_page_full", false, "TAVI_WRITE_ENOSPC", "p.htm.tmp/p_main.htm", 100, false,
                    "p.res/p_main.htm"},
        ResultFault{"tree_page_full", false, "TAVI_WRITE_ENOSPC", "p.htm.tmp/p_tree.htm", 100, false,
                    "p.res/p_tree.htm"},
        ResultFault{"tree_data_full", false, "TAVI_WRITE_ENOSPC", "p.htm.tmp/p.js", 500, false, "p.res/p.js"},
        ResultFault{"null_distribution_full", false, "TAVI_WRITE_ENOSPC", "p.htm.tmp/p.va", 100, false,
                    "p.res/p.va"},
        ResultFault{"spectrum_full", false, "TAVI_WRITE_ENOSPC", "p.htm.tmp/p_MSFS.obs", 10, false,
                    "p.res/p_MSFS.obs"},
        ResultFault{"missing_data_table_full", false, "TAVI_WRITE_ENOSPC", "p.htm.tmp/MissDataPerLocus.txt", 10,
                    false, "p.res/MissDataPerLocus.txt"},
        ResultFault{"continued_document_full", true, "TAVI_WRITE_ENOSPC", "p.xml.tmp/p.xml", 5000, true,
                    "p.res/p.xml"},
        ResultFault{"continued_allele_table_full", true, "TAVI_WRITE_ENOSPC", "p.xml.tmp/AllAlleleFreqs.txt", 10,
                    true, "p.res/AllAlleleFreqs.txt"},
        // The disk full while the earlier file is copied to be continued.
        ResultFault{"document_copy_full", true, "TAVI_WRITE_ENOSPC", "p.xml.tmp/p.xml", 1000, false, "p.res/p.xml"},
        ResultFault{"tree_data_copy_full", true, "TAVI_WRITE_ENOSPC", "p.xml.tmp/p.js", 10, false, "p.res/p.js"},
        ResultFault{"allele_table_copy_full", true, "TAVI_WRITE_ENOSPC", "p.xml.tmp/AllAlleleFreqs.txt", 10, false,
                    "p.res/AllAlleleFreqs.txt"},
        // A continued run killed outright while it puts its files in place:
        // before its document, or before its tree data.
        ResultFault{"kill_before_continued_document_is_put", true, "TAVI_STOP_RENAME", "p.xml", 1, false, nullptr,
                    SIGKILL},
        ResultFault{"kill_before_continued_tree_data_is_put", true, "TAVI_STOP_RENAME", "p.js", 1, false, nullptr,
                    SIGKILL},
        // The continued document cannot be put in place: the tree data put
        // in place before it is put back.
        ResultFault{"continued_document_rename_fails", true, "TAVI_RENAME_EIO", "p.xml", 1, false, "p.res/p.xml"},
        // The continued document passes the limit of a file's size.
        ResultFault{"continued_document_past_file_size_limit", true, "RLIMIT_FSIZE", "p.xml", 3000, true,
                    "p.res/p.xml"},
        ResultFault{"tree_data_rename_fails", false, "TAVI_RENAME_EIO", "p.js", 1, false, "p.res/p.js"},
        ResultFault{"tree_page_rename_fails", false, "TAVI_RENAME_EIO", "p_tree.htm", 1, false, "p.res/p_tree.htm"},
        ResultFault{"frame_page_rename_fails", false, "TAVI_RENAME_EIO", "p_main.htm", 1, false, "p.res/p_main.htm"},
        ResultFault{"null_distribution_rename_fails", false, "TAVI_RENAME_EIO", "p.va", 1, false, "p.res/p.va"},
        ResultFault{"document_rename_fails", false, "TAVI_RENAME_EIO", "p.htm", 1, false, "p.res/p.htm"},
        ResultFault{"continued_run_rename_fails", true, "TAVI_RENAME_EIO", "p_MSFS.obs", 1, false,
                    "p.res/p_MSFS.obs"},
        // Stopped before the table of missing data, after the null
        // distributions and the spectra are written.
        ResultFault{"stop_after_side_files", false, "TAVI_STOP_AT", "MissDataPerLocus.txt", 1, false, nullptr},
        // The log cannot be written from its first line on (it is not
        // staged): the run fails before anything is put in place.
        ResultFault{"log_full_from_its_first_line", false, "TAVI_WRITE_ENOSPC", "Tavimoro_log.txt", 0, false,
                    "p.res/Tavimoro_log.txt"},
        ResultFault{"continued_run_log_full_from_its_first_line", true, "TAVI_WRITE_ENOSPC", "Tavimoro_log.txt", 0,
                    false, "p.res/Tavimoro_log.txt"},
        // The document cannot be put in place, and the spectrum put in
        // place before it cannot be put back either.
        ResultFault{"document_rename_and_an_undo_rename_fail", false, "TAVI_RENAME_EIO", "p.htm", 1, false,
                    "p.res/p.htm", SIGTERM, "p_MSFS.obs"},
        // And the keeping aside of what the undoing left fails too.
        ResultFault{"continued_document_rename_an_undo_rename_and_the_keeping_aside_fail", true, "TAVI_RENAME_EIO",
                    "p.xml", 1, false, "p.res/p.xml", SIGTERM, "p_MSFS.obs", true}),
    [](::testing::TestParamInfo<ResultFault> const& info) { return std::string(info.param.what); });

// A record of a killed run's put-in-place edited by hand (or planted) that
// names a file outside the result directory: climbing out with "..", or
// through a symbolic link in the result directory or in the folder of the
// earlier files, to a folder beside it (outside/, holding victim.txt, and
// outside2/). $victim in the record stands for what stands at
// outside/victim.txt (its device, inode, size, time and mode, and a hash
// of 0: it is named by its identity).
struct PlantedRecord {
    char const* what;
    std::vector<std::pair<char const*, char const*>> links;   // each link and its target
    char const* record;
    char const* said = nullptr;   // a line standard error holds, when the name is refused as it is read
};

void PrintTo(PlantedRecord const& row, std::ostream* os) { *os << row.what; }

class PlantedRecordE2E : public WriteFailures, public ::testing::WithParamInterface<PlantedRecord> {
protected:
    // The record with $victim replaced by the identity of outside/victim.txt,
    // ended as a run ends it (its mark of an undoing after the line that
    // shows it whole), so that its names are what refuses it.
    static std::string record_text(std::string record)
    {
        struct stat st;
        std::size_t const at = record.find("$victim");
        if (at != std::string::npos && lstat("outside/victim.txt", &st) == 0)
            record.replace(at, 7, std::to_string(st.st_dev) + ' ' + std::to_string(st.st_ino) + ' ' +
                                      std::to_string(st.st_size) + ' ' + std::to_string(st.st_mtim.tv_sec) + ' ' +
                                      std::to_string(st.st_mtim.tv_nsec) + ' ' + std::to_string(st.st_mode) +
                                      " 0000000000000000");
        std::size_t const undo = record.find("undo\n");
        if (undo == std::string::npos) return tavi_test::with_whole_line(record);
        return tavi_test::with_whole_line(record.erase(undo, 5)) + "undo\n";
    }

    // Every name beside the result directory and under the folders beside
    // it, with the bytes of the files of outside/ and outside2/.
    static std::map<std::string, std::string> outside_the_result()
    {
        std::map<std::string, std::string> found;
        for (auto it = fs::recursive_directory_iterator("."); it != fs::recursive_directory_iterator(); ++it) {
            std::string const name = it->path().lexically_normal().string();
            if (name == "p.res") it.disable_recursion_pending();
            bool const users = name.starts_with("outside") && it->is_regular_file();
            if (name != "p.res") found[name] = users ? read_file(name) : "";
        }
        return found;
    }
};

// The next run moves, makes or removes no file outside the result
// directory, and goes on; a name refused as the record is read has the
// killed run's folder kept as it is, and said.
TEST_P(PlantedRecordE2E, AnEditedRecordNamingAFileOutsideIsKeptAsItIs)
{
    PlantedRecord const row = GetParam();
    write_file("p.tvp", tavi_test::side_files_project);
    write_file("p.tvs", "TaskNumber=1\nXMLOutput=1\n");
    ASSERT_EQ(tavicore({"p.tvp", "p.tvs"}).status, 0);
    fs::create_directories("outside");
    fs::create_directories("outside2");
    write_file("outside/victim.txt", "a file outside p.res\n");
    fs::create_directories("p.res/p.xml.tmp/p.xml.tmp");
    write_file("p.res/p.xml.tmp/p.xml.tmp/-0", "set aside\n");
    for (auto const& [link, target] : row.links) fs::create_symlink(target, link);
    write_file("p.res/p.xml.tmp/p.xml.tmp/continued", record_text(row.record));
    std::map<std::string, std::string> const before = outside_the_result();

    TavicoreRun const next = tavicore({"p.tvp", "p.tvs"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(outside_the_result(), before) << next.err;
    if (row.said != nullptr) {
        EXPECT_NE(next.err.find(row.said), std::string::npos) << next.err;
        EXPECT_EQ(read_file("p.res/p.xml.tmp.kept/p.xml.tmp/-0"), "set aside\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, PlantedRecordE2E,
    ::testing::Values(
        PlantedRecord{"climbing_out", {},
                      "a -0 1 2 3 4 5 6 0000000000000000 0 0 0 0 0 0 0000000000000000 ../outside.txt\nundo\n",
                      "tavicore: p.res/p.xml.tmp/ holds what a run killed while it put its results in place left, "
                      "with no record of it that can be read: it is kept as it is in p.res/p.xml.tmp.kept/\n"},
        PlantedRecord{"climbing_out_through_a_link_in_the_result_folder",
                      {{"p.res/up", ".."}},
                      "a -0 1 2 3 4 5 6 0000000000000000 0 0 0 0 0 0 0000000000000000 up/outside.txt\nundo\n"},
        PlantedRecord{"undo_whose_kept_name_runs_through_a_link_in_the_staging_folder",
                      {{"p.res/p.xml.tmp/p.xml.tmp/lnk", "../../../outside"}},
                      "undo\na lnk/victim.txt 0 0 0 0 0 0 0000000000000000 0 0 0 0 0 0 0000000000000000 "
                      "stolen.txt\n"},
        PlantedRecord{"undo_whose_both_names_run_through_links",
                      {{"p.res/p.xml.tmp/p.xml.tmp/lnk", "../../../outside"}, {"p.res/lnk2", "../outside2"}},
                      "undo\na lnk/victim.txt 0 0 0 0 0 0 0000000000000000 0 0 0 0 0 0 0000000000000000 "
                      "lnk2/moved.txt\n"},
        PlantedRecord{"roll_forward_through_a_link_in_the_result_folder",
                      {{"p.res/lnk", "../outside"}},
                      "a -0 $victim 0 0 0 0 0 0 0000000000000000 lnk/victim.txt\n"}),
    [](::testing::TestParamInfo<PlantedRecord> const& info) { return std::string(info.param.what); });

std::string const record_not_read =
    "tavicore: p.res/p.xml.tmp/ holds what a run killed while it put its results in place left, with no record of "
    "it that can be read: it is kept as it is in p.res/p.xml.tmp.kept/\n";

// A named pipe or a socket at the record's name, as a planted or damaged
// record might leave: the next run neither waits on it nor reads it, keeps
// the folder aside as it does a record cut short, says so, and runs.
TEST_F(WriteFailures, ARecordThatIsNotARegularFileIsKeptAsItIs)
{
    write_file("p.tvp", tavi_test::side_files_project);
    write_file("p.tvs", "TaskNumber=1\nXMLOutput=1\n");
    std::string const record = "p.res/p.xml.tmp/p.xml.tmp/continued";
    for (bool const pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "a named pipe" : "a socket");
        fs::remove_all("p.res");
        ASSERT_EQ(tavicore({"p.tvp", "p.tvs"}).status, 0);
        fs::create_directories("p.res/p.xml.tmp/p.xml.tmp");
        if (pipe) {
            ASSERT_EQ(mkfifo(record.c_str(), 0600), 0);
        } else {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", record.c_str());
            int const socket_fd = socket(AF_UNIX, SOCK_STREAM, 0);
            ASSERT_EQ(bind(socket_fd, reinterpret_cast<sockaddr const*>(&address), sizeof address), 0);
            close(socket_fd);
        }

        TavicoreRun const next = tavicore({"p.tvp", "p.tvs"});
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_NE(next.err.find(record_not_read), std::string::npos) << next.err;
        struct stat st;
        ASSERT_EQ(lstat("p.res/p.xml.tmp.kept/p.xml.tmp/continued", &st), 0);
        EXPECT_EQ(S_ISFIFO(st.st_mode), pipe);
        EXPECT_FALSE(fs::exists("p.res/p.xml.tmp"));
    }
}

// A continued run killed right after it wrote its record, whose record is
// then edited by hand to leave out the document's line: the next run obeys
// none of it (the other files put in place without the document would leave
// the tree naming a run the document lacks). It keeps the folder aside as
// it is, says so, and runs: document and tree name the same runs.
TEST_F(WriteFailures, ARecordEditedByHandIsKeptAsItIs)
{
    ASSERT_NO_FATAL_FAILURE(earlier_result_then_an_edit(true));
    std::string const record = "p.res/p.xml.tmp/p.xml.tmp/continued";
    // The calls from the flush: the folder of the earlier files, the
    // record made, then written.
    int call = 1;
    for (; call < 8 && read_file(record).find("\nwhole ") == std::string::npos; ++call) {
        std::vector<std::string> environment = io_error_environment("");
        environment.push_back("TAVI_KILL_AFTER_CALL=" + std::to_string(call));
        ASSERT_EQ(run_tavicore(dir, {}, RLIM_INFINITY, environment).signal, SIGKILL);
    }
    std::string text = read_file(record);
    std::size_t const line_end = text.find(" p.xml\n");
    ASSERT_NE(line_end, std::string::npos) << text;
    std::size_t const line_start = text.rfind('\n', line_end) + 1;
    text.erase(line_start, line_end + 7 - line_start);
    write_file(record, text);

    TavicoreRun const next = tavicore();
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_NE(next.err.find(record_not_read), std::string::npos) << next.err;
    EXPECT_EQ(next.err.find("holds that run's results"), std::string::npos) << next.err;
    std::string const doc = read_file("p.res/p.xml");
    EXPECT_EQ(occurrences(doc, "<run time="), 2u);
    EXPECT_EQ(occurrences(doc, "<run time="), occurrences(read_file("p.res/p.js"), "gFld(\"Run of"));
    EXPECT_EQ(read_file("p.res/p.xml.tmp.kept/p.xml.tmp/continued"), text);
}

// A continued run whose file A cannot be renamed into place after A got a
// second name for the undoing, and one of whose files already put in place
// cannot be put back either: the staging directory is kept, but not with
// a second name of A, which is at its name alone, as it was; the next run
// continues document and tree from the earlier run.
TEST_F(WriteFailures, AFileWhoseRenameFailedIsLeftAtItsNameAlone)
{
    for (std::string const file : {"p.xml", "p.js"}) {
        SCOPED_TRACE(file);
        fs::remove_all("p.res");
        std::map<std::string, std::string> earlier;
        ASSERT_NO_FATAL_FAILURE(earlier = earlier_result_then_an_edit(true));
        std::vector<std::string> environment = io_error_environment("");
        environment.insert(environment.end(), {"TAVI_RENAME_EIO=p.res/" + file, "TAVI_RENAME_EIO2=p.res/p_tree.htm",
                                               "TAVI_RENAME_NTH2=2"});
        TavicoreRun const failed = run_tavicore(dir, {}, RLIM_INFINITY, environment);
        ASSERT_EQ(failed.status, 1) << failed.err;
        EXPECT_NE(failed.err.find("tavicore: cannot put back p.res/p_tree.htm as it was"), std::string::npos)
            << failed.err;
        struct stat st;
        ASSERT_EQ(stat(("p.res/" + file).c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(read_file("p.res/" + file), earlier.at("p.res/" + file));

        TavicoreRun const next = tavicore();
        ASSERT_EQ(next.status, 0) << next.err;
        std::string const doc = read_file("p.res/p.xml");
        std::string const& before = earlier.at("p.res/p.xml");
        std::size_t const kept = before.size() - std::string("\n</Tavimoro>\n\n").size();
        EXPECT_EQ(doc.compare(0, kept, before, 0, kept), 0);
        EXPECT_EQ(occurrences(doc, "<run time="), 2u);
        EXPECT_EQ(occurrences(read_file("p.res/p.js"), "gFld(\"Run of"), 2u);
    }
}

// A write of the record that the run keeps while it puts its files in
// place (what stood at the name of each file it continues: written whole
// first, then a line as each continued file is put in place) interrupted
// by a signal (EINTR), as any write may be: it is tried again, as every
// other write is, and the run ends whole with the new run in place.
struct InterruptedWrite {
    char const* what;
    bool xml_continued;   // as in ResultFault
    int nth;              // the write of the record interrupted; 0: the last, that of the document's line
};

TEST_F(WriteFailures, EveryWriteOfThePutInPlaceIsTriedAgain)
{
    InterruptedWrite const rows[] = {
        {"continued_run_record", true, 1},
        {"continued_run_first_line_of_the_record", true, 2},
        {"continued_run_second_line_of_the_record", true, 3},
        {"continued_run_document_line_of_the_record", true, 0},
        {"empty_record_of_a_run_written_anew", false, 1},
    };
    for (InterruptedWrite const& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all("p.res");
        std::map<std::string, std::string> earlier;
        ASSERT_NO_FATAL_FAILURE(earlier = earlier_result_then_an_edit(row.xml_continued));
        std::string const doc = row.xml_continued ? "p.res/p.xml" : "p.res/p.htm";
        // The files continued: the document, its tree and the allele-frequency tables.
        long const continued = row.xml_continued ? std::count_if(earlier.begin(), earlier.end(), [](auto const& file) {
            return file.first == "p.res/p.xml" || file.first == "p.res/p.js" ||
                   file.first.starts_with("p.res/AllAlleleFreqs") || file.first.starts_with("p.res/AllFreqLocus_");
        }) : 0;
        ASSERT_TRUE(!row.xml_continued || continued > 4) << continued;
        std::vector<std::string> environment = io_error_environment("");
        environment.push_back(std::string("TAVI_WRITE_EINTR=") + (row.xml_continued ? "p.xml.tmp" : "p.htm.tmp") +
                              "/continued");
        environment.push_back("TAVI_WRITE_EINTR_NTH=" + std::to_string(row.nth > 0 ? row.nth : 1 + continued));
        TavicoreRun const r = run_tavicore(dir, {}, RLIM_INFINITY, environment);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("tavicore: "), std::string::npos) << r.err;
        std::string const now = read_file(doc);
        std::size_t const runs = row.xml_continued ? 2 : 1;
        EXPECT_EQ(occurrences(now, "END OF RUN NUMBER"), runs);
        EXPECT_EQ(occurrences(read_file("p.res/p.js"), "gFld(\"Run of"), runs);
        EXPECT_NE(now, earlier.at(doc));
        EXPECT_FALSE(fs::exists(doc + ".tmp"));
        EXPECT_FALSE(fs::exists(doc + ".tmp.kept"));
    }
}

// A run that writes its result anew (append flag 0) after a run whose
// settings asked for more: the spectra and allele-frequency tables of the
// earlier run go with it when the new result is put in place, and come back
// with the earlier result when it cannot be; a file no run writes (the
// user's notes) stays either way.
TEST_F(WriteFailures, AResultWrittenAnewTakesTheEarlierRunsFilesAway)
{
    write_file("p.tvp", dna_project);
    write_file("p.tvs", dna_settings + "ComputePopSFS=1\nComputeAllAlleleFreqs=1\n");
    ASSERT_EQ(tavicore({"p.tvp", "p.tvs"}).status, 0);
    write_file("p.res/notes.txt", "checked by hand\n");
    write_file("p.res/p_notes.txt", "mine\n");
    std::map<std::string, std::string> earlier;
    for (auto const& entry : fs::directory_iterator("p.res"))
        if (entry.path().filename() != "Tavimoro_log.txt") earlier[entry.path().string()] = read_file(entry.path());
    std::vector<std::string> const earlier_only = {"p.res/p_MAFpop0.obs", "p.res/AllAlleleFreqs.txt",
                                                   "p.res/AllFreqLocus_1.txt", "p.res/PopNames.txt"};
    for (std::string const& name : earlier_only) ASSERT_TRUE(earlier.contains(name)) << name;
    write_file("p.tvs", dna_settings);

    std::vector<std::string> environment = io_error_environment("");
    environment.push_back("TAVI_RENAME_EIO=p.res/p.htm");
    TavicoreRun const failed = run_tavicore(dir, {"p.tvp", "p.tvs"}, RLIM_INFINITY, environment);
    EXPECT_EQ(failed.status, 1) << failed.err;
    for (auto const& [name, text] : earlier) EXPECT_EQ(read_file(name), text) << name;

    ASSERT_EQ(tavicore({"p.tvp", "p.tvs"}).status, 0);
    for (std::string const& name : earlier_only) EXPECT_FALSE(fs::exists(name)) << name;
    EXPECT_EQ(read_file("p.res/notes.txt"), "checked by hand\n");
    EXPECT_EQ(read_file("p.res/p_notes.txt"), "mine\n");
    EXPECT_FALSE(fs::exists("p.res/p.htm.tmp"));
}

// Under the append flag, a run whose settings change the kind of its
// document (XMLOutput 0 to 1, or 1 to 0) starts a document of the new kind
// beside the earlier one, which stays byte for byte with its runs, and so
// do the earlier side files that the run does not write. The tree goes on
// naming the earlier document's runs, each entry linking to its own
// document; switched back, the earlier document is continued, and the
// tree names every run of both documents.
TEST_F(WriteFailures, ASwitchOfDocumentKindUnderTheAppendFlagKeepsTheEarlierDocument)
{
    // The entries "Run of" of the tree data that link to the document doc.
    auto const tree_runs_of = [](std::string const& doc) {
        std::string const tree = read_file("p.res/p.js");
        std::size_t n = 0;
        std::string const entry = "gFld(\"Run of";
        for (std::size_t at = tree.find(entry); at != std::string::npos; at = tree.find(entry, at + 1))
            n += tree.compare(tree.find(", \"", at) + 3, doc.size() + 1, doc + "#") == 0;
        return n;
    };
    for (bool const from_xml : {false, true}) {
        SCOPED_TRACE(from_xml ? "XMLOutput 1, then 0" : "XMLOutput 0, then 1");
        fs::remove_all("p.res");
        std::string const earlier_kind = from_xml ? "p.xml" : "p.htm";
        std::string const new_kind = from_xml ? "p.htm" : "p.xml";
        auto const settings = [](bool xml, char const* more) {
            write_file("p.tvs", std::string("TaskNumber=1\nXMLOutput=") + (xml ? "1" : "0") + "\n" + more);
        };
        write_file("p.tvp", dna_project);
        write_file("tav_run.txt", cwd() + "\nuse_spe_settings\n" + cwd() + "/p.tvs\np.tvp\n1\n0\nend\n");
        settings(from_xml, "ComputePopSFS=1\n");
        ASSERT_EQ(tavicore().status, 0);
        ASSERT_EQ(tavicore().status, 0);
        std::string const earlier = read_file("p.res/" + earlier_kind);
        ASSERT_EQ(occurrences(earlier, "END OF RUN NUMBER"), 2u);
        std::string const spectrum = read_file("p.res/p_MAFpop0.obs");

        // The other kind, and no spectra: nothing of the earlier runs goes.
        settings(!from_xml, "");
        TavicoreRun const switched = tavicore();
        EXPECT_EQ(switched.status, 0) << switched.err;
        EXPECT_EQ(switched.err, "");
        EXPECT_EQ(read_file("p.res/" + earlier_kind), earlier);
        EXPECT_EQ(read_file("p.res/p_MAFpop0.obs"), spectrum);
        EXPECT_EQ(occurrences(read_file("p.res/" + new_kind), "END OF RUN NUMBER"), 1u);
        EXPECT_EQ(tree_runs_of(earlier_kind), 2u);
        EXPECT_EQ(tree_runs_of(new_kind), 1u);

        // Back to the earlier kind: its document is continued.
        settings(from_xml, "");
        ASSERT_EQ(tavicore().status, 0);
        std::string const continued = read_file("p.res/" + earlier_kind);
        EXPECT_EQ(occurrences(continued, "END OF RUN NUMBER"), 3u);
        EXPECT_EQ(tree_runs_of(earlier_kind), 3u);
        EXPECT_EQ(tree_runs_of(new_kind), 1u);
        EXPECT_EQ(occurrences(read_file("p.res/" + new_kind), "END OF RUN NUMBER"), 1u);
        EXPECT_FALSE(exists("p.res/p.htm.tmp") || exists("p.res/p.xml.tmp"));
    }
}

// A continued XML run stopped at points spread over it: killed outright
// (SIGKILL: the OOM killer, a power cut) at openings of its document and
// tree data and before each of its files is put in place, or stopped by
// SIGTERM while they are put in place. After each stop the document is the
// earlier one byte for byte, or the earlier one with the whole new run
// (and, stopped by SIGTERM after it, standard error says so); the next run
// finds the document and the tree of the same runs, no staging directory
// beside them, and continues them. Killed as it begins to put its files in
// place, and the document then annotated or replaced by the user, the
// user's document stays and the next run continues it; the killed run is
// kept aside, and standard error says so. Saved again unchanged (its bytes
// the same, its time another), the document is the one the killed run
// recorded: the next run puts the killed run's results in place and
// continues them.
TEST_F(WriteFailures, StopsSpreadOverAContinuedRunLeaveAWholeDocument)
{
    write_file("p.tvp", dna_project);
    std::string settings = dna_settings;
    settings.replace(settings.find("XMLOutput=0"), 11, "XMLOutput=1");
    write_file("p.tvs", settings);
    write_file("tav_run.txt", cwd() + "\nuse_spe_settings\n" + cwd() + "/p.tvs\np.tvp\n1\n0\nend\n");
    enum class Edit { none, annotated_in_place, replaced_by_an_annotated_copy, saved_unchanged };
    struct Stop {
        char const* variable;
        char const* at;
        int nth;
        int signal;
        Edit edit = Edit::none;   // what the user does to the document before the next run
    };
    Stop const stops[] = {
        {"TAVI_STOP_AT", "p.xml", 1, SIGKILL},           {"TAVI_STOP_AT", "p.xml", 3, SIGKILL},
        {"TAVI_STOP_AT", "p.js", 1, SIGKILL},            {"TAVI_STOP_AT", "p.js", 9, SIGKILL},
        {"TAVI_STOP_RENAME", "p_main.htm", 1, SIGKILL},  {"TAVI_STOP_RENAME", "p_tree.htm", 1, SIGKILL},
        {"TAVI_STOP_RENAME", "MissDataPerLocus.txt", 1, SIGKILL},
        {"TAVI_STOP_RENAME", "p.js", 1, SIGKILL},        {"TAVI_STOP_RENAME", "p.xml", 1, SIGKILL},
        {"TAVI_STOP_RENAME", "p.js", 1, SIGTERM},
        {"TAVI_STOP_RENAME", "p_main.htm", 1, SIGKILL, Edit::annotated_in_place},
        {"TAVI_STOP_UNLINK", "p.res/p.tvp", 1, SIGTERM},
        {"TAVI_STOP_RENAME", "p_main.htm", 1, SIGKILL, Edit::replaced_by_an_annotated_copy},
        {"TAVI_STOP_RENAME", "p_main.htm", 1, SIGKILL, Edit::saved_unchanged},
    };
    std::string const note = "<!-- checked by hand -->\n";
    std::string const foot = "\n</Tavimoro>\n\n";
    for (Stop const& stop : stops) {
        SCOPED_TRACE(std::string(stop.at) + " " + std::to_string(stop.nth) + " signal " + std::to_string(stop.signal) +
                     " edit " + std::to_string(static_cast<int>(stop.edit)));
        fs::remove_all("p.res");
        ASSERT_EQ(tavicore().status, 0);
        std::string const earlier = read_file("p.res/p.xml");
        std::vector<std::string> environment = io_error_environment("");
        environment.insert(environment.end(), {std::string(stop.variable) + "=" + stop.at,
                                               "TAVI_STOP_NTH=" + std::to_string(stop.nth),
                                               "TAVI_STOP_SIGNAL=" + std::to_string(stop.signal)});
        TavicoreRun const r = run_tavicore(dir, {}, RLIM_INFINITY, environment);
        EXPECT_EQ(r.signal, stop.signal) << r.status << ": " << r.err;
        std::string const doc = read_file("p.res/p.xml");
        std::size_t const kept = earlier.size() - foot.size();
        bool const whole_new_run = doc.size() > earlier.size() && doc.compare(0, kept, earlier, 0, kept) == 0 &&
                                   doc.ends_with(foot) && occurrences(doc, "</Tavimoro>") == 1 &&
                                   occurrences(doc, "END OF RUN NUMBER") == 2 && doc.find('\0') == std::string::npos;
        EXPECT_TRUE(doc == earlier || whole_new_run) << doc.size() << " bytes";
        if (stop.signal == SIGTERM) {
            // Held off to the run's end: the run ends whole, its log too.
            bool const after = std::string(stop.variable) == "TAVI_STOP_UNLINK";
            std::string const said = after ? "the run was stopped after its results were put in place, once it ended: "
                                           : "the run was stopped while its results were put in place, after them: ";
            EXPECT_TRUE(whole_new_run);
            EXPECT_NE(r.err.find("tavicore: " + said + "p.res/ holds the results of this run\n"), std::string::npos)
                << r.err;
            EXPECT_TRUE(read_file("p.res/Tavimoro_log.txt")
                            .ends_with("Successful run of p.tvp\n\nThe " + said.substr(4) +
                                       "p.res/ holds the results of this run\n"));
            EXPECT_FALSE(fs::exists("p.res/p.tvp"));
        }

        if (stop.edit != Edit::none) {
            ASSERT_EQ(doc, earlier);
            edit_document("p.res/p.xml", stop.edit == Edit::saved_unchanged ? "" : note,
                          stop.edit == Edit::replaced_by_an_annotated_copy);
        }
        std::string const edited = read_file("p.res/p.xml");

        TavicoreRun const again = tavicore();
        ASSERT_EQ(again.status, 0) << again.err;
        std::string const next = read_file("p.res/p.xml");
        EXPECT_FALSE(fs::exists("p.res/p.xml.tmp"));
        if (stop.edit == Edit::saved_unchanged) {
            // The same bytes with another time are the file the killed run
            // recorded: its step is finished, and this run continues it.
            EXPECT_NE(again.err.find("they are put in place now"), std::string::npos) << again.err;
            EXPECT_EQ(occurrences(next, "END OF RUN NUMBER"), 3u);
            EXPECT_FALSE(fs::exists("p.res/p.xml.tmp.kept"));
        } else if (stop.edit != Edit::none) {
            EXPECT_NE(again.err.find("tavicore: p.res/p.xml is no longer the file that a run killed while it put its "
                                     "results in place left there: it is kept as it is, the files that run had put "
                                     "in place are put back as they were, and its results are kept in "
                                     "p.res/p.xml.tmp.kept/\n"),
                      std::string::npos)
                << again.err;
            std::size_t const user_part = edited.size() - foot.size();
            EXPECT_EQ(next.compare(0, user_part, edited, 0, user_part), 0);
            EXPECT_EQ(occurrences(next, note), 1u);
            EXPECT_EQ(occurrences(next, "END OF RUN NUMBER"), 2u);
            EXPECT_EQ(occurrences(read_file("p.res/p.xml.tmp.kept/p.xml"), "END OF RUN NUMBER"), 2u);
        }
        EXPECT_EQ(next.compare(0, kept, earlier, 0, kept), 0);
        EXPECT_TRUE(next.ends_with(foot));
        EXPECT_EQ(occurrences(next, "</Tavimoro>"), 1u);
        EXPECT_EQ(occurrences(read_file("p.res/p.js"), "gFld(\"Run of"), occurrences(next, "END OF RUN NUMBER"));
    }
}

// An XML document that a user annotated with a comment in its foot (XML
// allows one before and after the root end tag). A comment before the root
// end tag stays, and the next run follows it; one after the root end tag,
// which the new run would leave inside the root element, refuses the run,
// naming the document, which is kept as it was.
TEST_F(WriteFailures, AnAnnotatedFootIsKeptOrTheRunRefused)
{
    write_file("p.tvp", dna_project);
    write_file("p.tvs", "TaskNumber=1\nXMLOutput=1\n");
    write_file("tav_run.txt", cwd() + "\nuse_spe_settings\n" + cwd() + "/p.tvs\np.tvp\n1\n0\nend\n");
    std::string const long_comment = "<!-- " + std::string(70000, 'x') + " -->\n";
    // Annotations a user may write before the root end tag (kept before
    // the new run) or after the document's end; a refusal names the
    // document and leaves it as it was.
    struct Foot {
        std::string annotation;
        bool before_root_end;
        char const* refusal;   // nullptr: the run is joined
    };
    std::vector<Foot> const feet = {
        {"<!-- checked by hand -->\n", true, nullptr},
        {long_comment, true, nullptr},
        {"<?note a <? b ?>\n", true, nullptr},
        {"<![CDATA[ </Tavimoro> ]]>\n", true, nullptr},
        {"checked by hand\n", true, nullptr},
        {"<note>checked</note>\n", true, nullptr},
        {"<!-- checked by hand -->\n", false,
         "tavicore: cannot continue p.res/p.xml (it holds comments or processing instructions after the end tag of "
         "its root element: remove them to continue it)\n"},
        {long_comment, false,
         "tavicore: cannot continue p.res/p.xml (it holds comments or processing instructions after the end tag of "
         "its root element: remove them to continue it)\n"},
        {"<note>checked</note>\n", false,
         "tavicore: cannot continue p.res/p.xml (it is not well-formed XML: an element after the end tag of the root "
         "element, at byte "},
    };
    for (Foot const& foot : feet) {
        SCOPED_TRACE(foot.annotation.substr(0, 30) + (foot.before_root_end ? " before" : " after"));
        fs::remove_all("p.res");
        ASSERT_EQ(tavicore().status, 0);
        std::string annotated = read_file("p.res/p.xml");
        annotated.insert(foot.before_root_end ? annotated.rfind("</Tavimoro>") : annotated.size(), foot.annotation);
        write_file("p.res/p.xml", annotated);
        TavicoreRun const r = tavicore();
        std::string const next = read_file("p.res/p.xml");
        if (foot.refusal == nullptr) {
            EXPECT_EQ(r.status, 0) << r.err;
            std::size_t const kept = annotated.find(foot.annotation) + foot.annotation.size() - 1;
            EXPECT_EQ(next.compare(0, kept, annotated, 0, kept), 0);
            EXPECT_TRUE(next.ends_with("\n</Tavimoro>\n\n"));
            EXPECT_EQ(occurrences(next, "</Tavimoro>"), occurrences(annotated, "</Tavimoro>"));
            EXPECT_EQ(occurrences(next, "END OF RUN NUMBER"), 2u);
        } else {
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find(foot.refusal), std::string::npos) << r.err;
            EXPECT_NE(read_file("p.res/Tavimoro_log.txt").find(std::string(foot.refusal).substr(10)),
                      std::string::npos);
            EXPECT_EQ(next, annotated);
        }
    }
}

// A document that a run does not continue although it may be well-formed
// XML (saved again in UTF-16, or given elements nested deeper than the
// reader follows) is refused for what it is, never as malformed, and left
// as it was.
TEST_F(WriteFailures, ADocumentNotContinuedIsRefusedForWhatItIs)
{
    write_file("p.tvp", dna_project);
    write_file("p.tvs", "TaskNumber=1\nXMLOutput=1\n");
    write_file("tav_run.txt", cwd() + "\nuse_spe_settings\n" + cwd() + "/p.tvs\np.tvp\n1\n0\nend\n");
    for (bool const utf16 : {true, false}) {
        SCOPED_TRACE(utf16 ? "UTF-16" : "nested");
        fs::remove_all("p.res");
        ASSERT_EQ(tavicore().status, 0);
        std::string const doc = read_file("p.res/p.xml");
        std::string changed;
        std::string reason;
        if (utf16) {
            changed = "\xFF\xFE";
            for (char const c : doc) changed += std::string{c, '\0'};
            reason = "is in UTF-16, and a run writes its text in single bytes, as ISO-8859-1";
        } else {
            // Under the root, elements 1,024 deep: the last is the 1,025th level.
            std::size_t const at = doc.rfind("</Tavimoro>");
            std::string nest;
            for (int i = 0; i < 1024; ++i) nest += "<a>";
            for (int i = 0; i < 1024; ++i) nest += "</a>";
            changed = doc.substr(0, at) + nest + doc.substr(at);
            reason = "nests elements more than 1024 deep, at byte " + std::to_string(at + 1023 * 3 + 1) +
                     ", deeper than a run follows a document";
        }
        write_file("p.res/p.xml", changed);
        TavicoreRun const r = tavicore();
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("tavicore: cannot continue p.res/p.xml (it " + reason +
                             "; move it away to start a new document)\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("well-formed"), std::string::npos) << r.err;
        EXPECT_EQ(read_file("p.res/p.xml"), changed);
    }
}

// On a full disk the run fails as under the limit, with the system's
// reason. Needs the right to mount a tmpfs (root); skipped otherwise.
TEST_F(WriteFailures, AFullDiskFailsTheRun)
{
    fs::create_directory("tiny");
    if (mount("tmpfs", (dir / "tiny").c_str(), "tmpfs", 0, "size=24k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
    write_file("tiny/p.tvp", dna_project);
    write_file("p.tvs", dna_settings);
    TavicoreRun const r = tavicore({"tiny/p.tvp", "p.tvs"});
    umount2((dir / "tiny").c_str(), MNT_DETACH);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("tavicore: cannot write tiny/p.res/p.htm (No space left on device)\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("tavicore: 1 of 1 projects failed\n"), std::string::npos) << r.err;
}

// The names in the folder path, sorted.
std::set<std::string> names_in(std::string const& path)
{
    std::set<std::string> names;
    for (auto const& entry : fs::directory_iterator(path)) names.insert(entry.path().filename().string());
    return names;
}

// A run written anew after one whose settings asked for four bootstrap
// replicates of the spectra and for the phase files: inside bootSFS/ and
// PhaseDistribution/ the earlier run's files go too, a replicate past the
// new number goes whole, and the user's notes stay with the folders that
// hold them. When the new result cannot be put in place, every earlier
// file, in these folders too, is back where it was.
TEST_F(WriteFailures, AResultWrittenAnewTakesTheEarlierRunsFilesAwayInsideItsFolders)
{
    write_file("p.tvp", tavi_test::side_files_project);
    std::string const spectra = "TaskNumber=1\nXMLOutput=0\nComputePopSFS=1\nComputeJointSFS=1\n";
    write_file("p.tvs", spectra + "NumBootSFS=4\nGibbsInferGamPhase=1\nGibbsOutputGamPhase=1\nGibbsNumSamples=2\n");
    ASSERT_EQ(tavicore({"p.tvp", "p.tvs"}).status, 0);
    ASSERT_EQ(names_in("p.res/bootSFS"), (std::set<std::string>{"p_0", "p_1", "p_2", "p_3"}));
    std::set<std::string> const replicate = names_in("p.res/bootSFS/p_0");
    ASSERT_TRUE(replicate.contains("p_MAFpop1.obs") && replicate.contains("p_jointMAFpop1_0.obs"));
    ASSERT_TRUE(exists("p.res/PhaseDistribution/QMS_Best_Phases.tvp"));
    write_file("p.res/bootSFS/notes.txt", "my notes on the replicates\n");
    write_file("p.res/bootSFS/p_3/notes.txt", "my notes on replicate 3\n");
    write_file("p.res/PhaseDistribution/notes.txt", "my notes on the phases\n");
    // The user's copies, under names no run writes (a run numbers from 0
    // or 1 without leading zeros).
    fs::copy("p.res/bootSFS/p_0", "p.res/bootSFS/p_000", fs::copy_options::recursive);
    fs::copy("p.res/bootSFS/p_1", "p.res/bootSFS/p_01", fs::copy_options::recursive);
    std::vector<std::string> const users_copies = {"p.res/p_MAFpop00.obs", "p.res/p_sim01.tvp",
                                                   "p.res/AllFreqLocus_007.txt", "p.res/AllFreqLocus_0.txt",
                                                   "p.res/p_jointMAFpop0_1.obs"};
    for (std::string const& name : users_copies) write_file(name, "my copy\n");
    std::map<std::string, std::string> const earlier = result_files();
    // Two replicates of the spectra of single samples, no phase files.
    write_file("p.tvs", "TaskNumber=1\nXMLOutput=0\nComputePopSFS=1\nNumBootSFS=2\n");

    std::vector<std::string> environment = io_error_environment("");
    environment.push_back("TAVI_RENAME_EIO=p.res/p.htm");
    TavicoreRun const failed = run_tavicore(dir, {"p.tvp", "p.tvs"}, RLIM_INFINITY, environment);
    EXPECT_EQ(failed.status, 1) << failed.err;
    EXPECT_EQ(result_files(), earlier);

    TavicoreRun const r = tavicore({"p.tvp", "p.tvs"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(names_in("p.res/bootSFS"),
              (std::set<std::string>{"notes.txt", "p_0", "p_000", "p_01", "p_1", "p_3"}));
    EXPECT_EQ(names_in("p.res/bootSFS/p_3"), std::set<std::string>{"notes.txt"});
    for (char const* const folder : {"p.res/bootSFS/p_0", "p.res/bootSFS/p_1"}) {
        std::set<std::string> const now = names_in(folder);
        EXPECT_TRUE(now.contains("p_MAFpop1.obs") && !now.contains("p_jointMAFpop1_0.obs")) << folder;
    }
    EXPECT_EQ(names_in("p.res/PhaseDistribution"), std::set<std::string>{"notes.txt"});
    EXPECT_EQ(read_file("p.res/bootSFS/notes.txt"), "my notes on the replicates\n");
    EXPECT_EQ(read_file("p.res/bootSFS/p_3/notes.txt"), "my notes on replicate 3\n");
    EXPECT_EQ(read_file("p.res/PhaseDistribution/notes.txt"), "my notes on the phases\n");

    // No spectra at all: bootSFS/ keeps the user's notes alone.
    write_file("p.tvs", "TaskNumber=1\nXMLOutput=0\n");
    ASSERT_EQ(tavicore({"p.tvp", "p.tvs"}).status, 0);
    EXPECT_EQ(names_in("p.res/bootSFS"), (std::set<std::string>{"notes.txt", "p_000", "p_01", "p_3"}));
    EXPECT_EQ(names_in("p.res/bootSFS/p_3"), std::set<std::string>{"notes.txt"});
    EXPECT_EQ(names_in("p.res/bootSFS/p_000"), replicate);
    for (auto const& [name, text] : earlier) {
        if (name.starts_with("p.res/bootSFS/p_000/") || name.starts_with("p.res/bootSFS/p_01/")) {
            EXPECT_EQ(read_file(name), text) << name;
        }
    }
    for (std::string const& name : users_copies) EXPECT_EQ(read_file(name), "my copy\n") << name;
    EXPECT_FALSE(exists("p.res/p.htm.tmp"));
}

// Earlier side files that the user made read-only (a spectrum, the
// bootstrap folder and all it holds) are kept, and named in the log and on
// standard error: by a run that does not write them, which goes on and
// takes the writable earlier files away; and by a run that would write
// them, which fails and leaves the earlier result.
TEST_F(WriteFailures, ReadOnlyEarlierSideFilesAreKeptAndNamed)
{
    write_file("p.tvp", dna_project);
    std::string const on = "TaskNumber=1\nXMLOutput=0\nComputePopSFS=1\nNumBootSFS=1\nComputeAllAlleleFreqs=1\n";
    write_file("p.tvs", on);
    ASSERT_EQ(tavicore({"p.tvp", "p.tvs"}).status, 0);
    auto const read_only = [](std::string const& path) {
        fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    };
    read_only("p.res/p_MAFpop0.obs");
    for (auto const& entry : fs::recursive_directory_iterator("p.res/bootSFS")) read_only(entry.path().string());
    read_only("p.res/bootSFS");
    std::string const spectrum = read_file("p.res/p_MAFpop0.obs");
    std::string const replicate = read_file("p.res/bootSFS/p_0/p_MAFpop0.obs");

    write_file("p.tvs", "TaskNumber=1\nXMLOutput=0\n");
    TavicoreRun const off = tavicore({"p.tvp", "p.tvs"});
    EXPECT_EQ(off.status, 0) << off.err;
    std::string const log = read_file("p.res/Tavimoro_log.txt");
    for (char const* const kept : {"p.res/p_MAFpop0.obs", "p.res/bootSFS/"}) {
        std::string const message = std::string(kept) + " is read-only: kept, although this run did not write it\n";
        EXPECT_NE(off.err.find("tavicore: " + message), std::string::npos) << off.err;
        EXPECT_NE(log.find("WARNING: " + message), std::string::npos) << log;
    }
    EXPECT_EQ(read_file("p.res/p_MAFpop0.obs"), spectrum);
    EXPECT_EQ(read_file("p.res/bootSFS/p_0/p_MAFpop0.obs"), replicate);
    EXPECT_FALSE(exists("p.res/AllAlleleFreqs.txt"));

    write_file("p.tvs", on);
    std::string const document = read_file("p.res/p.htm");
    TavicoreRun const again = tavicore({"p.tvp", "p.tvs"});
    EXPECT_EQ(again.status, 1) << again.err;
    EXPECT_NE(again.err.find("tavicore: cannot write p.res/p_MAFpop0.obs (Permission denied)\n"), std::string::npos)
        << again.err;
    EXPECT_EQ(read_file("p.res/p_MAFpop0.obs"), spectrum);
    EXPECT_EQ(read_file("p.res/p.htm"), document);
    fs::permissions("p.res/bootSFS", fs::perms::owner_all, fs::perm_options::add);
    fs::permissions("p.res/bootSFS/p_0", fs::perms::owner_all, fs::perm_options::add);
}

}  // namespace
