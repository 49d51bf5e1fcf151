// A continued XML run killed outright (SIGKILL: the OOM killer, a power
// cut) after each call that changes the file system as it puts its result
// in place (from the flush that begins it to the removal of its staging
// directory), then a user's action on the result or on the project folder,
// then the next run. After the next run, in every case: the user's bytes
// are in the file at its name, the document and the tree data name the
// same runs, no earlier run has left the document, no staging directory is
// left, and what standard error says of the killed run is so. An action on
// the folder (copied with or without its times, packed and unpacked, moved
// to another file system, given group write, touched) changes the identity
// or the time of every file but none of their bytes: the next run does what
// it does with no action.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/side_files_project.h"
#include "app/tavicore_fixture.h"

namespace {

namespace fs = std::filesystem;

// One sample of three gene copies at one site, with its allele frequencies:
// the document and the tree data continued, two continued side files
// (AllAlleleFreqs.txt, AllFreqLocus_1.txt), and files written anew
// (PopNames.txt, the two pages).
std::string const project = R"([Profile]
  Title="killed as it puts its result in place"
  NbSamples=1
  DataType=DNA
  GenotypicData=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="s"
  SampleSize=3
  SampleData={
    a 1 A
    b 1 A
    c 1 T
  }
)";

std::string const foot = "\n</Tavimoro>\n\n";
std::string const note = "<!-- checked by hand -->\n";
std::string const tree_line = "// checked by hand\n";

enum class Action {
    nothing,
    comment_in_place,
    annotated_copy_renamed_over,
    same_bytes_renamed_over,
    same_bytes_written_in_place,
    made_read_only,
    line_appended_to_tree,
    document_moved_away,
    two_next_runs_at_once,
    folder_copied,
    folder_copied_without_times,
    folder_packed_and_unpacked,
    folder_moved_to_another_file_system,
    group_write_given,
    folder_touched,
};

bool on_the_folder(Action action)
{
    return action == Action::folder_copied || action == Action::folder_copied_without_times ||
           action == Action::folder_packed_and_unpacked || action == Action::folder_moved_to_another_file_system ||
           action == Action::group_write_given || action == Action::folder_touched;
}

struct Case {
    char const* name;
    Action action;
};

void PrintTo(Case const& c, std::ostream* os) { *os << c.name; }

// The run stamps that text names, in order: those of the document's runs
// or of the tree's entries.
std::vector<std::string> stamps(std::string const& text, std::regex const& pattern)
{
    std::vector<std::string> found;
    for (std::sregex_iterator at(text.begin(), text.end(), pattern), end; at != end; ++at) found.push_back((*at)[1]);
    return found;
}

std::vector<std::string> document_runs(std::string const& doc) { return stamps(doc, std::regex("<run time=\"([^\"]*)\"")); }

std::vector<std::string> tree_runs(std::string const& tree) { return stamps(tree, std::regex("gFld\\(\"Run of ([^\"]*)\"")); }

bool starts_with_all_but_foot(std::string const& text, std::string const& before)
{
    std::size_t const kept = before.size() - foot.size();
    return before.ends_with(foot) && text.compare(0, kept, before, 0, kept) == 0;
}

// text written into path: over its bytes in place (the same file), or into
// a new file renamed over it, some milliseconds after the killed run, so
// that the time of last modification is another.
void rewrite(std::string const& path, std::string const& text, bool renamed_over)
{
    usleep(20000);
    std::string const target = renamed_over ? path + ".new" : path;
    std::ofstream(target, std::ios::binary | std::ios::out | (renamed_over ? std::ios::trunc : std::ios::in)) << text;
    if (renamed_over) fs::rename(target, path);
}

// A shell command that the user types.
void shell(std::string const& command)
{
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Where the project folder goes on another file system (a tmpfs).
fs::path const other_file_system = "/dev/shm";

class PutInPlaceKillsE2E : public TavicoreTest, public ::testing::WithParamInterface<Case> {
protected:
    void TearDown() override
    {
        if (fs::is_symlink(dir)) fs::remove_all(fs::read_symlink(dir));
        TavicoreTest::TearDown();
    }

    // The user's action on the project folder, the current directory: the
    // files copied (the user works in the copy) or packed and unpacked, each
    // given another inode (and, copied by cp -r, another time), or moved to
    // another file system (where the runs go on through a link at the
    // folder's name; moved back the next time), each given another device
    // too, or given group write, each given another mode, or touched, each
    // given another time. The folder is the current directory again.
    void act_on_folder(Action action)
    {
        std::string const at = dir.string(), before = at + ".before";
        std::string const parent = dir.parent_path().string(), leaf = dir.filename().string();
        fs::path const moved = other_file_system / ("tavi_moved_" + leaf);
        switch (action) {
        case Action::folder_copied:
            fs::rename(dir, before);
            shell("cp -a '" + before + "' '" + at + "'");
            break;
        case Action::folder_copied_without_times:
            fs::rename(dir, before);
            shell("cp -r '" + before + "' '" + at + "'");
            break;
        case Action::folder_packed_and_unpacked:
            shell("tar -C '" + parent + "' -cf '" + before + ".tar' '" + leaf + "'");
            fs::rename(dir, before);
            shell("tar -C '" + parent + "' -xf '" + before + ".tar'");
            break;
        case Action::folder_moved_to_another_file_system:
            if (fs::is_symlink(dir)) {
                fs::remove(dir);
                shell("mv '" + moved.string() + "' '" + at + "'");
            } else {
                shell("mv '" + at + "' '" + moved.string() + "'");
                fs::create_directory_symlink(moved, dir);
            }
            break;
        case Action::group_write_given:   // the test's earlier result as it was, for the next kill
            shell("chmod -R g+w '" + at + "' && chmod -R g-w '" + at + "/earlier.res'");
            break;
        case Action::folder_touched: shell("find '" + at + "' -exec touch {} +"); break;
        default: return;
        }
        fs::remove_all(before);
        fs::remove(before + ".tar");
        fs::current_path(dir);
    }

    // The user's action; the document as the user left it at its name.
    static std::string act(Action action, std::string doc)
    {
        switch (action) {
        case Action::comment_in_place:
        case Action::annotated_copy_renamed_over:
            doc.insert(doc.rfind("</"), note);
            rewrite("p.res/p.xml", doc, action == Action::annotated_copy_renamed_over);
            break;
        case Action::same_bytes_renamed_over:
        case Action::same_bytes_written_in_place:
            rewrite("p.res/p.xml", doc, action == Action::same_bytes_renamed_over);
            break;
        case Action::made_read_only: chmod("p.res/p.xml", 0444); break;
        case Action::line_appended_to_tree: std::ofstream("p.res/p.js", std::ios::app) << tree_line; break;
        case Action::document_moved_away: fs::rename("p.res/p.xml", "moved.xml"); break;
        default: break;   // none, or one on the folder
        }
        return doc;
    }

    // The next run, or two at once; what they said on standard error, and
    // how many ended well.
    std::string next_run(Action action, std::size_t& ended_well)
    {
        TavicoreRun first, second;
        std::thread other([&] {
            if (action == Action::two_next_runs_at_once) second = run_tavicore(dir, {});
        });
        first = run_tavicore(dir, {});
        other.join();
        ended_well = (first.status == 0 ? 1 : 0) + (second.status == 0 ? 1 : 0);
        return first.err + second.err;
    }
};

TEST_P(PutInPlaceKillsE2E, TheNextRunFindsTheEarlierResultOrItAndTheWholeKilledRun)
{
    Action const action = GetParam().action;
    write_file("p.tvp", project);
    write_file("p.tvs", "TaskNumber=1\nXMLOutput=1\nComputeAllAlleleFreqs=1\n");
    write_file("tav_run.txt", cwd() + "\nuse_spe_settings\n" + cwd() + "/p.tvs\np.tvp\n1\n0\nend\n");
    ASSERT_EQ(tavicore().status, 0);
    fs::copy("p.res", "earlier.res", fs::copy_options::recursive);
    std::string const earlier = read_file("p.res/p.xml");
    ASSERT_EQ(document_runs(earlier).size(), 1u);
    struct stat here, there;
    if (action == Action::folder_moved_to_another_file_system &&
        (stat(other_file_system.c_str(), &there) != 0 || stat(".", &here) != 0 || there.st_dev == here.st_dev))
        GTEST_SKIP() << other_file_system << " is not a file system other than that of " << dir;
    int call = 0;
    for (;; ++call) {
        SCOPED_TRACE("killed after call " + std::to_string(call));
        fs::remove_all("p.res");
        fs::remove("moved.xml");
        fs::copy("earlier.res", "p.res", fs::copy_options::recursive);
        std::vector<std::string> environment = io_error_environment("");
        environment.push_back("TAVI_KILL_AFTER_CALL=" + std::to_string(call));
        TavicoreRun const killed = run_tavicore(dir, {}, RLIM_INFINITY, environment);
        if (killed.signal != SIGKILL) {
            ASSERT_EQ(killed.status, 0) << killed.err;
            break;   // past the last call
        }
        std::string const at_kill = read_file("p.res/p.xml");
        ASSERT_TRUE(at_kill == earlier || (document_runs(at_kill).size() == 2 && starts_with_all_but_foot(at_kill, earlier)));
        std::string const users = act(action, at_kill);
        act_on_folder(action);
        if (action == Action::folder_moved_to_another_file_system)   // the user names its new place
            write_file("tav_run.txt", cwd() + "\nuse_spe_settings\n" + cwd() + "/p.tvs\np.tvp\n1\n0\nend\n");

        std::size_t ended_well = 0;
        std::string const err = next_run(action, ended_well);
        std::string const doc = read_file(action == Action::document_moved_away ? "moved.xml" : "p.res/p.xml");
        std::string const next = read_file("p.res/p.xml");
        std::string const tree = read_file("p.res/p.js");
        EXPECT_FALSE(fs::exists("p.res/p.xml.tmp")) << err;
        // The document and the tree name the same runs.
        EXPECT_EQ(document_runs(next), tree_runs(tree)) << err;
        // The user's bytes are at the document's name (or where the user
        // moved it), and no earlier run has left it.
        if (action == Action::made_read_only) {
            EXPECT_EQ(next, users) << err;
        } else {
            EXPECT_TRUE(starts_with_all_but_foot(doc, users)) << err;
        }
        if (action != Action::document_moved_away) {
            EXPECT_TRUE(starts_with_all_but_foot(next, earlier)) << err;
        }
        if (action != Action::document_moved_away && action != Action::made_read_only) {
            EXPECT_GE(document_runs(next).size(), 2u) << err;
        }
        if (action == Action::comment_in_place || action == Action::annotated_copy_renamed_over) {
            EXPECT_NE(next.find(note), std::string::npos) << err;
        }
        if (action == Action::line_appended_to_tree) {
            EXPECT_NE(tree.find(tree_line), std::string::npos) << err;
        }
        // What standard error says of the killed run is so.
        bool const put_now = err.find("they are put in place now, and p.res/ holds that run's results") != std::string::npos;
        bool const kept = fs::exists("p.res/p.xml.tmp.kept");
        EXPECT_EQ(kept, err.find("its results are kept in p.res/p.xml.tmp.kept/\n") != std::string::npos) << err;
        EXPECT_FALSE(put_now && kept) << err;
        if (put_now) {
            EXPECT_EQ(document_runs(at_kill), document_runs(earlier)) << err;
            EXPECT_EQ(document_runs(next).size(), 2 + ended_well) << err;
        }
        if (kept) {
            // Aside whole: its document and tree hold the killed run.
            std::string const aside_doc = read_file("p.res/p.xml.tmp.kept/p.xml");
            EXPECT_EQ(document_runs(aside_doc).size(), 2u) << err;
            EXPECT_EQ(document_runs(aside_doc), tree_runs(read_file("p.res/p.xml.tmp.kept/p.js"))) << err;
            std::string const touched = action == Action::line_appended_to_tree ? "p.js" : "p.xml";
            EXPECT_NE(err.find("tavicore: p.res/" + touched + " is no longer the file"), std::string::npos) << err;
            EXPECT_NE(action, Action::nothing) << err;
            EXPECT_NE(action, Action::two_next_runs_at_once) << err;
            EXPECT_FALSE(on_the_folder(action)) << err;
        }
        // Moved, copied or given group write, the folder holds what the
        // killed run left as it was: that run's result, once some of it was
        // in place, is finished, never lost.
        if (on_the_folder(action) && at_kill != earlier) {
            EXPECT_EQ(document_runs(next).size(), 3u) << err;
        }
    }
    EXPECT_GT(call, 20);   // every call of the put-in-place was reached
}

// The next run killed in turn as it puts back the earlier files (a killed
// run's tree data in place, the document then annotated): before it renames
// the earlier tree data back, before the earlier tree page, before it keeps
// the killed run aside. The run after it finishes that: the user's note in
// the document, the document and the tree of the same two runs (the
// earlier one and its own), the killed run kept aside whole, and said.
class PutBackKillsE2E : public TavicoreTest {};

TEST_F(PutBackKillsE2E, ARunKilledAsItPutsBackTheEarlierFilesLeavesThemToTheNext)
{
    write_file("p.tvp", project);
    write_file("p.tvs", "TaskNumber=1\nXMLOutput=1\nComputeAllAlleleFreqs=1\n");
    write_file("tav_run.txt", cwd() + "\nuse_spe_settings\n" + cwd() + "/p.tvs\np.tvp\n1\n0\nend\n");
    auto killed_before_renaming = [this](std::string const& name) {
        std::vector<std::string> environment = io_error_environment("");
        environment.insert(environment.end(), {"TAVI_STOP_RENAME=p.res/" + name, "TAVI_STOP_SIGNAL=9"});
        return run_tavicore(dir, {}, RLIM_INFINITY, environment).signal == SIGKILL;
    };
    for (char const* name : {"p.js", "p_tree.htm", "p.xml.tmp.kept"}) {
        SCOPED_TRACE(name);
        fs::remove_all("p.res");
        ASSERT_EQ(tavicore().status, 0);
        std::string const earlier = read_file("p.res/p.xml");
        ASSERT_TRUE(killed_before_renaming("p.xml"));
        std::string doc = read_file("p.res/p.xml");
        ASSERT_EQ(doc, earlier);
        doc.insert(doc.rfind("</"), note);
        rewrite("p.res/p.xml", doc, false);
        ASSERT_TRUE(killed_before_renaming(name));

        TavicoreRun const next = tavicore();
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_NE(next.err.find("tavicore: a run whose putting in place of its results was being undone left them in "
                                "p.res/p.xml.tmp/: the files it had put in place are put back as they were, and its "
                                "results are kept in p.res/p.xml.tmp.kept/\n"),
                  std::string::npos)
            << next.err;
        std::string const now = read_file("p.res/p.xml");
        EXPECT_TRUE(starts_with_all_but_foot(now, doc));
        EXPECT_EQ(document_runs(now).size(), 2u);
        EXPECT_EQ(document_runs(now), tree_runs(read_file("p.res/p.js")));
        std::string const aside = read_file("p.res/p.xml.tmp.kept/p.xml");
        EXPECT_EQ(document_runs(aside).size(), 2u);
        EXPECT_EQ(document_runs(aside), tree_runs(read_file("p.res/p.xml.tmp.kept/p.js")));
        EXPECT_FALSE(fs::exists("p.res/p.xml.tmp"));
    }
}

// A step of the put-back that fails (a rename refused by a failing disk)
// stops no run: the next run names the file with where its earlier bytes
// are, keeps the killed run aside, keeps the user's comment and goes on;
// so does the run after it.
TEST_F(PutBackKillsE2E, AStepThatCannotBePutBackIsNamedAndTheRunsGoOn)
{
    write_file("p.tvp", project);
    write_file("p.tvs", "TaskNumber=1\nXMLOutput=1\nComputeAllAlleleFreqs=1\n");
    write_file("tav_run.txt", cwd() + "\nuse_spe_settings\n" + cwd() + "/p.tvs\np.tvp\n1\n0\nend\n");
    ASSERT_EQ(tavicore().status, 0);
    std::string const earlier_tree = read_file("p.res/p.js");
    std::vector<std::string> environment = io_error_environment("");
    environment.insert(environment.end(), {"TAVI_STOP_RENAME=p.res/p.xml", "TAVI_STOP_SIGNAL=9"});
    ASSERT_EQ(run_tavicore(dir, {}, RLIM_INFINITY, environment).signal, SIGKILL);
    std::string doc = read_file("p.res/p.xml");
    doc.insert(doc.rfind("</"), note);
    rewrite("p.res/p.xml", doc, false);

    environment = io_error_environment("");
    environment.push_back("TAVI_RENAME_EIO=p.res/p.js");
    TavicoreRun const next = run_tavicore(dir, {}, RLIM_INFINITY, environment);
    EXPECT_EQ(next.status, 0) << next.err;
    std::smatch named;
    std::regex const not_put_back(
        "p\\.res/p\\.js, not put back \\(Input/output error\\) \\(its earlier bytes are in (p\\.res/[^)]+)\\)");
    ASSERT_TRUE(std::regex_search(next.err, named, not_put_back)) << next.err;
    EXPECT_EQ(read_file(named[1].str()), earlier_tree);
    EXPECT_TRUE(starts_with_all_but_foot(read_file("p.res/p.xml"), doc)) << next.err;
    EXPECT_FALSE(fs::exists("p.res/p.xml.tmp")) << next.err;

    TavicoreRun const after = tavicore();
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_FALSE(fs::exists("p.res/p.xml.tmp")) << after.err;
}

// A project whose name leaves room for every name its run makes, up to
// the name under which a later run keeps aside what a killed run left,
// runs, and so do the runs after a kill and an edit of the document; one
// whose name leaves a byte less is not run, and writes nothing but the log:
// the log and standard error name the longest name, its length and the
// limit (255 bytes on the file systems the tests run on).
class LongProjectNameE2E : public TavicoreTest {};

TEST_F(LongProjectNameE2E, EveryNameFitsOrTheProjectIsNotRun)
{
    struct Row {
        char const* what;
        std::size_t stem;           // bytes of the project's name without ".tvp"
        bool joint_spectra;
        char const* longest_tail;   // after the stem; nullptr: the project runs
    };
    Row const rows[] = {
        {"the names kept aside fit", 239, false, nullptr},
        {"the names kept aside a byte too long", 240, false, ".htm.tmp.kept999"},
        {"the joint spectra fit", 236, true, nullptr},
        {"the joint spectra a byte too long", 237, true, "_jointMAFpop1_0.obs"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.what);
        std::string const stem(row.stem, 'x');
        std::string const project = stem + ".tvp", res = stem + ".res", doc = res + "/" + stem + ".htm";
        fs::remove_all(res);
        write_file(project, tavi_test::side_files_project);
        write_file("s.tvs", std::string("TaskNumber=1\nXMLOutput=0\nComputeStandardDiversityIndices=1\n") +
                                (row.joint_spectra ? "ComputeJointSFS=1\n" : ""));
        TavicoreRun const first = tavicore({project, "s.tvs", "run_silent"});
        if (row.longest_tail != nullptr) {
            std::string const longest = stem + row.longest_tail;
            std::string const said = "tavicore: the project's name is too long: its run makes the name " + res + "/" +
                                     longest + ", of " + std::to_string(longest.size()) +
                                     " bytes, where a file name holds at most 255; the project is not run: shorten "
                                     "its name by 1 byte or more\n";
            EXPECT_EQ(first.status, 1);
            EXPECT_NE(first.err.find(said), std::string::npos) << first.err;
            EXPECT_NE(read_file(res + "/Tavimoro_log.txt").find(said.substr(10)), std::string::npos);
            EXPECT_EQ(std::distance(fs::directory_iterator(res), fs::directory_iterator()), 1);
            continue;
        }
        ASSERT_EQ(first.status, 0) << first.err;
        if (row.joint_spectra) {
            EXPECT_TRUE(exists(res + "/" + stem + "_jointMAFpop1_0.obs"));
            continue;
        }
        // Killed before its document is put in place, the document then
        // commented: the next runs put the killed run back, keep it aside
        // under the longest name, and go on.
        std::vector<std::string> environment = io_error_environment("");
        environment.insert(environment.end(), {"TAVI_STOP_RENAME=" + doc, "TAVI_STOP_SIGNAL=9"});
        ASSERT_EQ(run_tavicore(dir, {project, "s.tvs", "run_silent"}, RLIM_INFINITY, environment).signal, SIGKILL);
        std::ofstream(doc, std::ios::app) << note;
        for (int const run : {3, 4}) {
            TavicoreRun const next = tavicore({project, "s.tvs", "run_silent"});
            EXPECT_EQ(next.status, 0) << "run " << run << ": " << next.err;
        }
        EXPECT_TRUE(fs::is_directory(doc + ".tmp.kept"));
        EXPECT_NE(read_file(doc + ".tmp.kept/changed/" + stem + ".htm").find(note), std::string::npos);
        EXPECT_FALSE(exists(doc + ".tmp"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Actions, PutInPlaceKillsE2E,
    ::testing::Values(Case{"nothing", Action::nothing}, Case{"comment_in_place", Action::comment_in_place},
                      Case{"annotated_copy_renamed_over", Action::annotated_copy_renamed_over},
                      Case{"same_bytes_renamed_over", Action::same_bytes_renamed_over},
                      Case{"same_bytes_written_in_place", Action::same_bytes_written_in_place},
                      Case{"made_read_only", Action::made_read_only},
                      Case{"line_appended_to_tree", Action::line_appended_to_tree},
                      Case{"document_moved_away", Action::document_moved_away},
                      Case{"two_next_runs_at_once", Action::two_next_runs_at_once},
                      Case{"folder_copied", Action::folder_copied},
                      Case{"folder_copied_without_times", Action::folder_copied_without_times},
                      Case{"folder_packed_and_unpacked", Action::folder_packed_and_unpacked},
                      Case{"folder_moved_to_another_file_system", Action::folder_moved_to_another_file_system},
                      Case{"group_write_given", Action::group_write_given},
                      Case{"folder_touched", Action::folder_touched}),
    [](::testing::TestParamInfo<Case> const& info) { return std::string(info.param.name); });

}  // namespace
