// Every kind of run killed outright (SIGKILL) after each call that changes
// the file system as it puts its result in place (the setting aside of the
// earlier files, the renames, the writes of its record, the removal of its
// staging directory), or, for a run that fails as it puts its result in
// place, as it undoes what it did; then a user's action on the result;
// then the next run. After the next run, in every case:
// - no staging directory is left;
// - the user's bytes are at the file's name, or where standard error says;
// - the document (both kinds of it, where the run file's flag keeps one of
//   each) and the tree data name the same runs, or standard error names
//   the file that does not;
// - the earlier files that the killed run takes away are all there, as
//   they were, or none is: no file of an earlier run beside the new run's;
// - every sentence on standard error about the killed run is so on disk.
//
// Each kill point meets one of the actions in turn (every action meets
// every phase of the put-in-place); with TAVI_EVERY_ACTION set in the
// environment, every kill point meets every action (some 3,400 cases, a
// few minutes in a Release build).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/side_files_project.h"
#include "app/tavicore_fixture.h"

namespace {

namespace fs = std::filesystem;

char const xml[] = "TaskNumber=1\nXMLOutput=1\n";
char const html[] = "TaskNumber=1\nXMLOutput=0\n";
char const xml_side_files[] = "TaskNumber=1\nXMLOutput=1\nComputeAllAlleleFreqs=1\n";
char const spectra_3[] = "TaskNumber=1\nXMLOutput=1\nComputePopSFS=1\nComputeJointSFS=1\nNumBootSFS=3\n";
char const spectra_1[] = "TaskNumber=1\nXMLOutput=1\nComputePopSFS=1\nComputeJointSFS=1\nNumBootSFS=1\n";

struct Kind {
    char const* name;
    char const* earlier;   // the settings of the earlier run
    char const* killed;    // those of the killed run and of the next
    int killed_flag;       // the run file's append flag of the killed run
    int next_flag;         // and of the next
    bool fails;            // the killed run's document cannot be renamed: it undoes what it did
};

void PrintTo(Kind const& kind, std::ostream* os) { *os << kind.name; }

Kind const kinds[] = {
    {"continued_xml", xml, xml, 1, 1, false},
    {"continued_html", html, html, 1, 1, false},
    {"continued_side_files", xml_side_files, xml_side_files, 1, 1, false},
    {"continued_adding_spectra", xml, spectra_1, 1, 1, false},
    // The next run continues, so that it takes nothing away and shows what
    // the killed run left.
    {"anew_fewer_replicates", spectra_3, spectra_1, 0, 1, false},
    {"anew_without_side_files", xml_side_files, xml, 0, 0, false},
    {"xml_to_html_anew", xml, html, 0, 1, false},
    {"xml_to_html_continued", xml, html, 1, 1, false},
    {"failing_undo", xml_side_files, xml_side_files, 1, 1, true},
};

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
    note_in_result_folder,
    tree_line_and_comment,
};
int const action_count = 11;

std::string const note = "<!-- checked by hand -->\n";
std::string const tree_line = "// checked by hand\n";
std::string const notes_text = "my notes\n";

std::string read_bytes(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The regular files under dir, relative to it, with their inodes.
std::map<std::string, ino_t> files_under(fs::path const& dir)
{
    std::map<std::string, ino_t> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(dir, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        struct stat st;
        if (lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            files[fs::relative(it->path(), dir).string()] = st.st_ino;
    }
    return files;
}

// The run stamps that text names, sorted.
std::vector<std::string> stamps(std::string const& text, std::regex const& pattern)
{
    std::vector<std::string> found;
    for (std::sregex_iterator at(text.begin(), text.end(), pattern), end; at != end; ++at) found.push_back((*at)[1]);
    std::sort(found.begin(), found.end());
    return found;
}

// The runs of the documents at the given paths, together.
std::vector<std::string> document_runs(std::vector<std::string> const& paths)
{
    std::vector<std::string> runs;
    for (std::string const& path : paths) {
        std::string const doc = read_bytes(path);
        // When each run began, as the tree data names it: an XML
        // document's run element, an HTML document's banner.
        std::regex const run(doc.find("<run time=") != std::string::npos ? "<run time=\"([^\"]*)\""
                                                                          : "\nRUN NUMBER \\d+ \\(([^)]*)\\)");
        for (std::string const& stamp : stamps(doc, run)) runs.push_back(stamp);
    }
    std::sort(runs.begin(), runs.end());
    return runs;
}

std::vector<std::string> tree_runs()
{
    return stamps(read_bytes("p.res/p.js"), std::regex("gFld\\(\"Run of ([^\"]*)\""));
}

// Every match of pattern's first group in text.
std::vector<std::string> said(std::string const& text, std::string const& pattern)
{
    std::vector<std::string> found;
    std::regex const re(pattern);
    for (std::sregex_iterator at(text.begin(), text.end(), re), end; at != end; ++at) found.push_back((*at)[1]);
    return found;
}

void write_after_a_moment(std::string const& path, std::string const& text, bool renamed_over)
{
    usleep(20000);   // another time of last modification
    std::string const target = renamed_over ? path + ".new" : path;
    std::ofstream(target, std::ios::binary | std::ios::out | (renamed_over ? std::ios::trunc : std::ios::in)) << text;
    if (renamed_over) fs::rename(target, path);
}

// What a user did, and what must hold of it after the next run.
struct Acted {
    std::string document;       // the document acted on, under p.res/
    std::string bytes;          // as the user left it
    std::string tree;           // the tree data as the user left it, when a line was added
    std::string notes;          // where the user's notes are, when written
};

bool has(std::vector<std::string> const& list, std::string const& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

class RunKindsKillsE2E : public TavicoreTest, public ::testing::WithParamInterface<Kind> {
protected:
    // The settings and the run file of a run.
    void prepare(char const* settings, int flag)
    {
        write_file("s.tvs", settings);
        write_file("tav_run.txt",
                   cwd() + "\nuse_spe_settings\n" + cwd() + "/s.tvs\np.tvp\n" + std::to_string(flag) + "\n0\nend\n");
    }

    TavicoreRun run_with(char const* settings, int flag, std::vector<std::string> environment = {})
    {
        prepare(settings, flag);
        return run_tavicore(dir, {}, RLIM_INFINITY, std::move(environment));
    }

    static std::vector<std::string> killed_environment(Kind const& kind, int call)
    {
        std::vector<std::string> environment = io_error_environment("");
        environment.push_back("TAVI_KILL_AFTER_CALL=" + std::to_string(call));
        if (kind.fails) environment.push_back("TAVI_RENAME_EIO=p.res/p.xml");
        return environment;
    }

    static std::string document_of(char const* settings)
    {
        return std::string(settings).find("XMLOutput=1") != std::string::npos ? "p.xml" : "p.htm";
    }

    static bool on_document(Action action)
    {
        return action == Action::comment_in_place || action == Action::annotated_copy_renamed_over ||
               action == Action::same_bytes_renamed_over || action == Action::same_bytes_written_in_place ||
               action == Action::made_read_only || action == Action::document_moved_away ||
               action == Action::tree_line_and_comment;
    }

    // The user's action, on the killed run's document where it stands,
    // else on the earlier one.
    static Acted act(Kind const& kind, Action& action)
    {
        Acted acted;
        acted.document = exists("p.res/" + document_of(kind.killed)) ? document_of(kind.killed)
                                                                     : document_of(kind.earlier);
        std::string const doc = "p.res/" + acted.document;
        std::string bytes = read_bytes(doc);
        if (!exists(doc)) {
            // Killed between the setting aside of the earlier document and
            // the renaming of its own: there is none to act on.
            acted.document.clear();
            if (on_document(action)) action = Action::nothing;
        }
        switch (action) {
        case Action::comment_in_place:
        case Action::annotated_copy_renamed_over:
        case Action::tree_line_and_comment:
            bytes.insert(bytes.rfind("</"), note);
            write_after_a_moment(doc, bytes, action == Action::annotated_copy_renamed_over);
            break;
        case Action::same_bytes_renamed_over:
        case Action::same_bytes_written_in_place:
            write_after_a_moment(doc, bytes, action == Action::same_bytes_renamed_over);
            break;
        case Action::made_read_only: chmod(doc.c_str(), 0444); break;
        case Action::document_moved_away: fs::rename(doc, "moved"); break;
        case Action::note_in_result_folder:
            acted.notes = fs::is_directory("p.res/bootSFS") ? "p.res/bootSFS/notes.txt" : "p.res/notes.txt";
            std::ofstream(acted.notes) << notes_text;
            break;
        default: break;
        }
        if (action == Action::line_appended_to_tree || action == Action::tree_line_and_comment) {
            std::ofstream("p.res/p.js", std::ios::app) << tree_line;
            acted.tree = read_bytes("p.res/p.js");
        }
        acted.bytes = bytes;
        return acted;
    }

    // What standard error says of the killed run is so on disk: the folder
    // that keeps its result holds every file it writes (W), but one that a
    // user changed since, which is named; the copies, earlier bytes and
    // folders it names are there.
    static void check_sentences(Acted const& acted, Action action, std::set<std::string> const& written,
                                std::string const& err)
    {
        std::vector<std::string> const kept = said(err, "its results are kept in (p\\.res/[^ \\n]*/)\\n");
        std::vector<std::string> const changed_too = said(err, "(p\\.res/[^ ,]+), changed too");
        EXPECT_FALSE(!kept.empty() && err.find("they are put in place now") != std::string::npos) << err;
        for (std::string const& folder : kept) {
            ASSERT_TRUE(fs::is_directory(folder)) << err;
            for (std::string const& name : written) {
                bool const users = (on_document(action) && name == acted.document) ||
                                   (!acted.tree.empty() && name == "p.js");
                if (!users && !has(changed_too, "p.res/" + name)) {
                    EXPECT_TRUE(fs::exists(folder + name)) << name << " is not in " << folder << "\n" << err;
                }
            }
        }
        for (std::string const& copy : said(err, "is kept in (p\\.res/\\S*/changed/\\S+)\\n")) {
            std::string const bytes = read_bytes(copy);
            EXPECT_TRUE(bytes == acted.bytes || bytes == acted.tree) << copy << "\n" << err;
        }
        for (std::string const& earlier : said(err, "its earlier bytes are in (p\\.res/[^)\\n]+)\\)")) {
            EXPECT_TRUE(fs::exists(earlier)) << earlier << "\n" << err;
        }
        std::string const stays = "\\((p\\.res/\\S+/) stays: it holds files that run did not write\\)";
        for (std::string const& folder : said(err, stays)) {
            EXPECT_TRUE(acted.notes.starts_with(folder)) << err;
            EXPECT_TRUE(fs::is_directory(folder)) << err;
        }
    }

    // The user's bytes are at the file's name, or in a copy that standard
    // error names; a run that writes its result anew replaces a document
    // (or tree data) as it was after the killed run put it in place, and
    // then says nothing of keeping it.
    static void check_users_bytes(Kind const& kind, Acted const& acted, Action action, std::string const& err)
    {
        std::string const doc = "p.res/" + acted.document;
        auto kept_somewhere = [&](std::string const& at_name, std::string const& mark) {
            if (read_bytes(at_name).find(mark) != std::string::npos) return true;
            for (std::string const& copy : said(err, "is kept in (p\\.res/\\S*/changed/\\S+)\\n"))
                if (read_bytes(copy).find(mark) != std::string::npos) return true;
            return kind.next_flag == 0 && err.find("kept as it is") == std::string::npos;
        };
        if (action == Action::comment_in_place || action == Action::annotated_copy_renamed_over ||
            action == Action::tree_line_and_comment) {
            EXPECT_TRUE(kept_somewhere(doc, note)) << err;
        }
        if (!acted.tree.empty()) {
            EXPECT_TRUE(kept_somewhere("p.res/p.js", tree_line)) << err;
        }
        if (action == Action::made_read_only) {
            EXPECT_EQ(read_bytes(doc), acted.bytes) << err;
        }
        if (action == Action::document_moved_away) {
            EXPECT_EQ(read_bytes("moved"), acted.bytes) << err;
        }
        if (!acted.notes.empty()) {
            EXPECT_EQ(read_bytes(acted.notes), notes_text) << err;
        }
    }

    // The earlier files that the killed run takes away are all there, as
    // they were before it, or none is (a document the user acted on is the
    // user's); none when the killed run's files were put in place, all
    // when they were put back and the next run continues.
    static void check_one_run(Kind const& kind, Acted const& acted, Action action,
                              std::map<std::string, ino_t> const& restored, std::set<std::string> const& taken_away,
                              std::string const& err)
    {
        std::map<std::string, ino_t> const now = files_under("p.res");
        std::size_t still = 0, counted = 0;
        for (std::string const& name : taken_away) {
            if (on_document(action) && name == acted.document) continue;
            ++counted;
            if (now.contains(name) && now.at(name) == restored.at(name)) ++still;
        }
        EXPECT_TRUE(still == 0 || still == counted) << still << " of " << counted << " earlier files\n" << err;
        if (err.find("they are put in place now") != std::string::npos) {
            EXPECT_EQ(still, 0u) << err;
        }
        if (kind.next_flag == 1 && err.find("its results are kept in") != std::string::npos) {
            EXPECT_EQ(still, counted) << err;
        }
    }
};

TEST_P(RunKindsKillsE2E, TheNextRunLeavesOneRunsResultWholeAndSaysWhatIsSo)
{
    Kind const kind = GetParam();
    int const kind_index = static_cast<int>(std::find_if(std::begin(kinds), std::end(kinds),
                                                         [&](Kind const& k) { return k.name == kind.name; }) -
                                            std::begin(kinds));
    bool const every_action = std::getenv("TAVI_EVERY_ACTION") != nullptr;
    write_file("p.tvp", tavi_test::side_files_project);
    TavicoreRun run = run_with(kind.earlier, 0);
    ASSERT_EQ(run.status, 0) << run.err;
    fs::copy("p.res", "earlier.res", fs::copy_options::recursive);
    // The files the killed run writes, and the earlier ones it takes away,
    // from a run that is not killed.
    std::map<std::string, ino_t> const before = files_under("p.res");
    run = run_with(kind.killed, kind.killed_flag);
    ASSERT_EQ(run.status, 0) << run.err;
    std::map<std::string, ino_t> const after = files_under("p.res");
    std::set<std::string> written, taken_away;
    for (auto const& [name, inode] : after)
        if (name != "Tavimoro_log.txt" && (!before.contains(name) || before.at(name) != inode)) written.insert(name);
    for (auto const& [name, inode] : before)
        if (name != "Tavimoro_log.txt" && !after.contains(name)) taken_away.insert(name);

    int call = 0;
    for (bool past_the_end = false; !past_the_end; ++call) {
        for (int a = 0; a < action_count && !past_the_end; ++a) {
            if (!every_action && a != (call + kind_index) % action_count) continue;
            Action action = static_cast<Action>(a);
            SCOPED_TRACE("killed after call " + std::to_string(call) + ", then action " + std::to_string(a));
            fs::remove_all("p.res");
            fs::remove("moved");
            fs::copy("earlier.res", "p.res", fs::copy_options::recursive);
            std::map<std::string, ino_t> const restored = files_under("p.res");
            TavicoreRun const killed = run_with(kind.killed, kind.killed_flag, killed_environment(kind, call));
            if (killed.signal != SIGKILL) {
                ASSERT_EQ(killed.status, kind.fails ? 1 : 0) << killed.err;
                past_the_end = true;
                break;
            }
            Acted const acted = act(kind, action);
            prepare(kind.killed, kind.next_flag);
            TavicoreRun next, other;
            std::thread second([&] {
                if (action == Action::two_next_runs_at_once) other = run_tavicore(dir, {});
            });
            next = run_tavicore(dir, {});
            second.join();
            std::string const err = next.err + other.err;
            EXPECT_FALSE(fs::exists("p.res/p.xml.tmp") || fs::exists("p.res/p.htm.tmp")) << err;
            if (action == Action::two_next_runs_at_once) {
                EXPECT_TRUE(next.status == 0 || other.status == 0) << err;
            } else if (action != Action::made_read_only) {
                EXPECT_EQ(next.status, 0) << err;
            }
            check_sentences(acted, action, written, err);
            check_users_bytes(kind, acted, action, err);
            check_one_run(kind, acted, action, restored, taken_away, err);
            // Both kinds of document; a document that the user moved away
            // takes its runs with it, or, where a document of the other kind
            // stays, the tree continued keeps them.
            std::vector<std::string> const at_names = document_runs({"p.res/p.xml", "p.res/p.htm"});
            std::vector<std::string> const with_moved = document_runs({"p.res/p.xml", "p.res/p.htm", "moved"});
            bool const moved = action == Action::document_moved_away && !acted.document.empty();
            if (err.find("p.res/p.js, changed too") == std::string::npos) {
                EXPECT_TRUE(tree_runs() == at_names || (moved && tree_runs() == with_moved))
                    << ::testing::PrintToString(tree_runs()) << " for " << ::testing::PrintToString(at_names) << "\n"
                    << err;
            }
        }
    }
    EXPECT_GT(call, 15);   // every call of the put-in-place was reached
}

INSTANTIATE_TEST_SUITE_P(Kinds, RunKindsKillsE2E, ::testing::ValuesIn(kinds),
                         [](::testing::TestParamInfo<Kind> const& info) { return std::string(info.param.name); });

}  // namespace
