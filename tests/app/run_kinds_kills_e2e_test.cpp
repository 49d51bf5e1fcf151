// Every kind of run killed outright (SIGKILL) after each call that changes
// the file system as it puts its result in place (the setting aside of the
// earlier files, the renames, the writes of its record, the removal of its
// staging directory), or, for a run that fails as it puts its result in
// place, as it undoes what it did; then a user's action on the result;
// then the next run. After the next run, in every case:
// - no staging directory is left, and nothing outside the result directory
//   changed;
// - the user's bytes are at the file's name, or where standard error says;
// - the document (both kinds of it, where the run file's flag keeps one of
//   each) and the tree data name the same runs, or standard error names
//   the file that does not;
// - the earlier files that the killed run takes away are all there, as
//   they were, or none is: no file of an earlier run beside the new run's;
// - every sentence on standard error about the killed run is so on disk,
//   and every place it says something is in or stays at is there.
// When the user moved a result file or folder out of the result directory
// and linked it back, or deleted an earlier file, the user's link is still
// at its name or named (or the run's own file stands there), and the run
// after the next one succeeds too.
//
// Each kill point meets one of the actions in turn (every action meets
// every phase of the put-in-place); with TAVI_EVERY_ACTION set in the
// environment, every kill point meets every action (some 4,800 cases, a
// few minutes in a Release build).
//
// Then the next run killed in turn after each call of its finishing or
// undoing of what the killed run left, and the run after it: the same
// holds.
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
char const html_spectra_6[] = "TaskNumber=1\nXMLOutput=0\nComputePopSFS=1\nComputeJointSFS=1\nNumBootSFS=6\n";
char const html_spectra_2[] = "TaskNumber=1\nXMLOutput=0\nComputePopSFS=1\nComputeJointSFS=1\nNumBootSFS=2\n";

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
    // Moved out of the result directory and linked back: a side file (else
    // the tree data), the last bootstrap replicate folder, the folder of the
    // replicates (each, where it does not stand, as the first).
    result_file_linked_from_outside,
    replicate_folder_linked_from_outside,
    spectra_folder_linked_from_outside,
    earlier_file_deleted,
};
int const action_count = 15;

std::string const note = "<!-- checked by hand -->\n";
std::string const tree_line = "// checked by hand\n";
std::string const notes_text = "my notes\n";

// The folder beside the result directory where the user moves files.
fs::path const outside = "outside";

std::string read_bytes(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool stands(fs::path const& path)
{
    return fs::exists(fs::symlink_status(path));
}

// Every file, folder and link under the folder outside the result
// directory, with its bytes or its target.
std::map<std::string, std::string> outside_files()
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(outside, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        fs::path const& path = it->path();
        files[path.string()] = fs::is_symlink(path)     ? "-> " + fs::read_symlink(path).string()
                               : fs::is_directory(path) ? "/"
                                                        : read_bytes(path);
    }
    return files;
}

// p.res/rel moved to the folder outside and a symbolic link to it put at
// its name, as a user short of room does; the link's target.
std::string link_from_outside(std::string const& rel)
{
    fs::create_directories(outside);
    fs::path const moved = outside / fs::path(rel).filename();
    fs::rename("p.res/" + rel, moved);
    std::string target = "../" + moved.string();
    for (char const c : rel)
        if (c == '/') target.insert(0, "../");
    fs::create_symlink(target, "p.res/" + rel);
    return target;
}

// The bootstrap replicate folder of the highest number, under p.res/;
// empty when there is none.
std::string last_replicate()
{
    int last = -1;
    std::error_code error;
    for (auto const& entry : fs::directory_iterator("p.res/bootSFS", error)) {
        std::string const name = entry.path().filename().string();
        if (!entry.is_symlink() && entry.is_directory() && name.starts_with("p_"))
            last = std::max(last, std::atoi(name.c_str() + 2));
    }
    return last < 0 ? "" : "bootSFS/p_" + std::to_string(last);
}

// What the user moves out and links back for the action, under p.res/:
// the replicates' folder or the last replicate where they stand, else a
// side file, else the tree data; empty when none stands.
std::string name_to_link(Action action)
{
    if (action == Action::spectra_folder_linked_from_outside && fs::is_directory(fs::symlink_status("p.res/bootSFS")))
        return "bootSFS";
    if (action == Action::replicate_folder_linked_from_outside && !last_replicate().empty()) return last_replicate();
    for (char const* name : {"p_MAFpop0.obs", "AllAlleleFreqs.txt", "p.js"})
        if (fs::is_regular_file(fs::symlink_status(std::string("p.res/") + name))) return name;
    return "";
}

// The paths that text names, as a single name or as a folder: followed by
// a space, a comma, a colon, a parenthesis or the end of a line.
bool names(std::string const& text, std::string const& path)
{
    for (std::string const& form : {path, path + "/"})
        for (char const after : std::string(" ,:)\n"))
            if (text.find(form + after) != std::string::npos) return true;
    return false;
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

// Every place that standard error says something is kept in, is in, or
// stays at, is there.
void check_named_places(std::string const& err)
{
    std::string const path = "(p\\.res/[^ ,:)\\n]+)";
    for (std::string const& pattern : {"kept in " + path, " is in " + path, "are in " + path, "\\(" + path + " stays",
                                       path + ", changed too", path + " is read-only: kept"})
        for (std::string const& named : said(err, pattern)) EXPECT_TRUE(stands(named)) << named << "\n" << err;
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
    std::string linked;         // what the user moved out and linked back, under p.res/
    std::string target;         // the target of that link
    std::string deleted;        // the earlier file the user deleted, under p.res/
};

bool has(std::vector<std::string> const& list, std::string const& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

class KilledRunsE2E : public TavicoreTest {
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

    // Runs 3 and 4, after a kill and what the user did: each exits 0, leaves
    // no staging, and every place it names stands; their standard errors,
    // one after the other.
    std::string next_two_runs()
    {
        std::string err;
        for (int const run : {3, 4}) {
            SCOPED_TRACE("run " + std::to_string(run));
            TavicoreRun const next = tavicore();
            err += next.err;
            EXPECT_EQ(next.status, 0) << next.err;
            EXPECT_FALSE(fs::exists("p.res/p.htm.tmp")) << next.err;
            check_named_places(next.err);
        }
        return err;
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
    // else on the earlier one; a file deleted is one of the earlier files
    // (as restored) that the killed run takes away, else another.
    static Acted act(Kind const& kind, Action& action, std::map<std::string, ino_t> const& restored,
                     std::set<std::string> const& taken_away)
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
        case Action::result_file_linked_from_outside:
        case Action::replicate_folder_linked_from_outside:
        case Action::spectra_folder_linked_from_outside:
            acted.linked = name_to_link(action);
            if (!acted.linked.empty()) acted.target = link_from_outside(acted.linked);
            break;
        case Action::earlier_file_deleted:
            acted.deleted = earlier_file_to_delete(restored, taken_away);
            if (!acted.deleted.empty()) fs::remove("p.res/" + acted.deleted);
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

    // An earlier file still at its name: one of taken_away, else the last
    // but the log, the documents and the tree data; empty when none is.
    static std::string earlier_file_to_delete(std::map<std::string, ino_t> const& restored,
                                              std::set<std::string> const& taken_away)
    {
        std::map<std::string, ino_t> const now = files_under("p.res");
        auto still = [&](std::string const& name) { return now.contains(name) && now.at(name) == restored.at(name); };
        for (std::string const& name : taken_away)
            if (still(name)) return name;
        std::string last;
        for (auto const& [name, inode] : restored)
            if (still(name) && name != "Tavimoro_log.txt" && name != "p.js" && name != "p.xml" && name != "p.htm")
                last = name;
        return last;
    }

    // True when the user's action concerns the file rel (under p.res/): its
    // bytes are the user's.
    static bool users(Acted const& acted, Action action, std::string const& rel)
    {
        bool const under_link = !acted.linked.empty() && (rel == acted.linked || rel.starts_with(acted.linked + "/"));
        return (on_document(action) && rel == acted.document) || (!acted.tree.empty() && rel == "p.js") ||
               rel == acted.deleted || under_link;
    }

    // The user's link is still at its name, or standard error names it; or
    // the run's own file stands there (a run removes a link at the name of a
    // file it writes, never following it), or nothing does, when the run
    // writes its result anew and takes that file away.
    static void check_link(Kind const& kind, Acted const& acted, std::set<std::string> const& written,
                           std::string const& err)
    {
        if (acted.linked.empty()) return;
        fs::path const at = "p.res/" + acted.linked;
        if ((fs::is_symlink(at) && fs::read_symlink(at) == acted.target) || names(err, at.string())) return;
        bool const writes = std::any_of(written.begin(), written.end(), [&](std::string const& name) {
            return name == acted.linked || name.starts_with(acted.linked + "/");
        });
        bool const runs_own = writes && stands(at) && !fs::is_symlink(at);
        EXPECT_TRUE(runs_own || (kind.next_flag == 0 && !writes && !stands(at)))
            << "the link at " << at << " is gone unsaid\n" << err;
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
                if (!users(acted, action, name) && !has(changed_too, "p.res/" + name)) {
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
            if (users(acted, action, name)) continue;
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

    // The user's comment is in the document at its name, or in a copy that
    // standard error names.
    static bool comment_kept(Acted const& acted, std::string const& err)
    {
        std::vector<std::string> places = said(err, "is kept in (p\\.res/\\S*/changed/\\S+)\\n");
        places.push_back("p.res/" + acted.document);
        return std::any_of(places.begin(), places.end(),
                           [](std::string const& place) { return read_bytes(place).find(note) != std::string::npos; });
    }

    // Both kinds of document and the tree data name the same runs, unless
    // standard error names the tree data as changed by the user; a document
    // that the user moved away (moved) takes its runs with it, or, where a
    // document of the other kind stays, the tree continued keeps them.
    static void check_same_runs(std::string const& err, bool moved)
    {
        if (err.find("p.res/p.js, changed too") != std::string::npos) return;
        std::vector<std::string> const at_names = document_runs({"p.res/p.xml", "p.res/p.htm"});
        std::vector<std::string> const with_moved = document_runs({"p.res/p.xml", "p.res/p.htm", "moved"});
        EXPECT_TRUE(tree_runs() == at_names || (moved && tree_runs() == with_moved))
            << ::testing::PrintToString(tree_runs()) << " for " << ::testing::PrintToString(at_names) << "\n"
            << err;
    }

    // The run after the next one succeeds, leaves no staging directory and
    // changes nothing outside the result directory.
    void check_run_after(std::map<std::string, std::string> const& outside_before)
    {
        TavicoreRun const third = run_tavicore(dir, {});
        EXPECT_EQ(third.status, 0) << third.err;
        EXPECT_FALSE(fs::exists("p.res/p.xml.tmp") || fs::exists("p.res/p.htm.tmp")) << third.err;
        EXPECT_EQ(outside_files(), outside_before) << third.err;
        check_named_places(third.err);
    }
};

class RunKindsKillsE2E : public KilledRunsE2E, public ::testing::WithParamInterface<Kind> {};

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
            fs::remove_all(outside);
            fs::copy("earlier.res", "p.res", fs::copy_options::recursive);
            std::map<std::string, ino_t> const restored = files_under("p.res");
            TavicoreRun const killed = run_with(kind.killed, kind.killed_flag, killed_environment(kind, call));
            if (killed.signal != SIGKILL) {
                ASSERT_EQ(killed.status, kind.fails ? 1 : 0) << killed.err;
                past_the_end = true;
                break;
            }
            Acted const acted = act(kind, action, restored, taken_away);
            std::map<std::string, std::string> const outside_before = outside_files();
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
            EXPECT_EQ(outside_files(), outside_before) << err;
            check_named_places(err);
            check_link(kind, acted, written, err);
            check_sentences(acted, action, written, err);
            check_users_bytes(kind, acted, action, err);
            check_one_run(kind, acted, action, restored, taken_away, err);
            // A link at the tree data is not followed: the run starts a tree
            // of its own beside the document it continues.
            bool const moved = action == Action::document_moved_away && !acted.document.empty();
            if (acted.linked != "p.js") check_same_runs(err, moved);
            if (!acted.linked.empty() || !acted.deleted.empty()) check_run_after(outside_before);
        }
    }
    EXPECT_GT(call, 15);   // every call of the put-in-place was reached
}

INSTANTIATE_TEST_SUITE_P(Kinds, RunKindsKillsE2E, ::testing::ValuesIn(kinds),
                         [](::testing::TestParamInfo<Kind> const& info) { return std::string(info.param.name); });

// A run killed before a rename of its put-in-place (of the first earlier
// file it sets aside, or of its document), then the user's comment in the
// document, so that the next run puts that run's files back, or nothing,
// so that it finishes putting them in place.
struct RecoveryKill {
    char const* name;
    char const* kind;            // the name of one of the kinds
    int next_flag;               // the append flag of the next runs
    char const* killed_before;   // how the new name of that rename ends
    bool comment;
};

void PrintTo(RecoveryKill const& row, std::ostream* os) { *os << row.name; }

// The killed run takes replicates away, whose folders the put-back brings
// back; written anew, the runs after the put-back replace the commented
// document.
RecoveryKill const recovery_kills[] = {
    {"put_back_fewer_replicates", "anew_fewer_replicates", 0, "p.res/p.xml", true},
    {"roll_forward_fewer_replicates", "anew_fewer_replicates", 1, "/p.xml.tmp/-0", false},
};

class RecoveryKillsE2E : public KilledRunsE2E, public ::testing::WithParamInterface<RecoveryKill> {
protected:
    static std::vector<std::string> killed_before_renaming(std::string const& name)
    {
        std::vector<std::string> environment = io_error_environment("");
        environment.insert(environment.end(), {"TAVI_STOP_RENAME=" + name, "TAVI_STOP_SIGNAL=9"});
        return environment;
    }

    // Killed after the call-th call that changes the file system as the run
    // finishes or undoes what a killed run left: from its opening of that
    // run's record to the making of its own staging directory.
    static std::vector<std::string> recovery_killed_environment(Kind const& kind, int call)
    {
        std::vector<std::string> environment = io_error_environment("");
        environment.insert(environment.end(),
                           {"TAVI_KILL_COUNT_FROM=continued", "TAVI_KILL_COUNT_TO=" + document_of(kind.killed) + ".tmp",
                            "TAVI_KILL_AFTER_CALL=" + std::to_string(call)});
        return environment;
    }
};

// After the next run killed at each call of its recovery, the run after it
// succeeds: no staging directory is left, the places standard error names
// are there, the user's comment is kept, and the documents and the tree
// data name the same runs.
TEST_P(RecoveryKillsE2E, TheRunAfterAKilledRecoveryFinishesIt)
{
    RecoveryKill const row = GetParam();
    Kind kind = *std::find_if(std::begin(kinds), std::end(kinds),
                              [&](Kind const& k) { return std::string(k.name) == row.kind; });
    kind.next_flag = row.next_flag;
    write_file("p.tvp", tavi_test::side_files_project);
    ASSERT_EQ(run_with(kind.earlier, 0).status, 0);
    fs::copy("p.res", "earlier.res", fs::copy_options::recursive);
    int call = 1;
    for (bool killed = true; killed; ++call) {
        SCOPED_TRACE("recovery killed after call " + std::to_string(call));
        fs::remove_all("p.res");
        fs::copy("earlier.res", "p.res", fs::copy_options::recursive);
        TavicoreRun const first = run_with(kind.killed, kind.killed_flag, killed_before_renaming(row.killed_before));
        ASSERT_EQ(first.signal, SIGKILL) << first.status << ": " << first.err;
        Action action = row.comment ? Action::comment_in_place : Action::nothing;
        Acted const acted = act(kind, action, {}, {});
        prepare(kind.killed, kind.next_flag);
        TavicoreRun const next = run_tavicore(dir, {}, RLIM_INFINITY, recovery_killed_environment(kind, call));
        killed = next.signal == SIGKILL;
        TavicoreRun const last = killed ? run_tavicore(dir, {}) : next;
        std::string const err = killed ? next.err + last.err : last.err;
        EXPECT_EQ(last.status, 0) << err;
        EXPECT_FALSE(fs::exists("p.res/p.xml.tmp")) << err;
        check_named_places(last.err);
        if (row.comment) {
            EXPECT_TRUE(comment_kept(acted, err)) << err;
        }
        check_same_runs(err, false);
    }
    EXPECT_GT(call, 4);   // the recovery's calls were reached
}

INSTANTIATE_TEST_SUITE_P(Rows, RecoveryKillsE2E, ::testing::ValuesIn(recovery_kills),
                         [](::testing::TestParamInfo<RecoveryKill> const& info) {
                             return std::string(info.param.name);
                         });

// A run written anew with fewer bootstrap replicates, killed after it set
// aside the first file of the earlier replicates it takes away; the user
// then deletes one of those it had still to set aside and comments the
// document. The next run puts the killed run's files back (the document
// changed) and goes on, and so does the run after it: the comment is kept,
// and the deleted file stays deleted or is named.
TEST_F(KilledRunsE2E, AFileDeletedBeforeThePutBackLeavesTheNextRunsGoingOn)
{
    Kind const kind{"html_fewer_replicates", html_spectra_6, html_spectra_2, 0, 0, false};
    write_file("p.tvp", tavi_test::side_files_project);
    ASSERT_EQ(run_with(kind.earlier, 0).status, 0);
    std::vector<std::string> environment = io_error_environment("");
    environment.insert(environment.end(), {"TAVI_STOP_RENAME=/p.htm.tmp/-1", "TAVI_STOP_SIGNAL=9"});
    ASSERT_EQ(run_with(kind.killed, 0, environment).signal, SIGKILL);
    std::string deleted;   // a file of the replicates p_2 to p_5, which the run takes away, still there
    for (auto const& entry : fs::recursive_directory_iterator("p.res/bootSFS"))
        if (entry.is_regular_file() && entry.path().string() >= "p.res/bootSFS/p_2") deleted = entry.path().string();
    ASSERT_FALSE(deleted.empty());
    fs::remove(deleted);
    Action action = Action::comment_in_place;
    Acted const acted = act(kind, action, {}, {});

    std::string const err = next_two_runs();
    EXPECT_TRUE(comment_kept(acted, err)) << err;
    EXPECT_TRUE(!stands(deleted) || names(err, deleted)) << err;
}

// The folder p.res/bootSFS/ deleted whole and a file of the user's put at
// its name that takes the inode the folder had, as a file system that
// hands out freed inodes again does by chance: files are made at the name
// until one gets it (each other one moved to a name of its own, so that
// its inode stays taken), and the others deleted. A plain file when none
// gets it in a few thousand tries (a file system that never hands out an
// inode again).
void file_on_the_folders_inode()
{
    struct stat folder;
    ASSERT_EQ(stat("p.res/bootSFS", &folder), 0);
    fs::remove_all("p.res/bootSFS");
    std::vector<std::string> others;
    for (int i = 0; i < 4000; ++i) {
        std::ofstream("p.res/bootSFS") << "note\n";
        struct stat file;
        ASSERT_EQ(stat("p.res/bootSFS", &file), 0);
        if (file.st_ino == folder.st_ino) break;
        others.push_back("p.res/other-" + std::to_string(i));
        fs::rename("p.res/bootSFS", others.back());
    }
    if (!stands("p.res/bootSFS")) std::ofstream("p.res/bootSFS") << "note\n";
    for (std::string const& other : others) fs::remove(other);
}

// A run written anew with fewer bootstrap replicates, killed after it set
// aside the first earlier file it takes away (its other earlier files, and
// the replicates' folders, never touched); the user then deletes bootSFS/
// whole, deletes a replicate, puts a file at bootSFS (one that the file
// system gave the folder's inode, too), moves the document
// out, or deletes a replicate and comments the document. The next run and
// the one after it go on, and name no change but the one the killed run
// made: a file that cannot go back is that first file, with where its
// earlier bytes are.
TEST_F(KilledRunsE2E, OnlyWhatTheKilledRunDidIsNamed)
{
    Kind const kind{"html_fewer_replicates", html_spectra_6, html_spectra_2, 0, 0, false};
    struct UserAction {
        char const* what;
        void (*act)();
    };
    UserAction const actions[] = {
        {"bootSFS deleted", [] { fs::remove_all("p.res/bootSFS"); }},
        {"a replicate deleted", [] { fs::remove_all("p.res/bootSFS/p_4"); }},
        {"a file at bootSFS",
         [] {
             fs::remove_all("p.res/bootSFS");
             std::ofstream("p.res/bootSFS") << "note\n";
         }},
        {"a file at bootSFS on the inode the folder had", file_on_the_folders_inode},
        {"the document moved out", [] { fs::rename("p.res/p.htm", "p.htm.mine"); }},
        {"a replicate deleted and the document commented",
         [] {
             fs::remove_all("p.res/bootSFS/p_5");
             std::ofstream("p.res/p.htm", std::ios::app) << "<!-- my note -->\n";
         }},
    };
    write_file("p.tvp", tavi_test::side_files_project);
    ASSERT_EQ(run_with(kind.earlier, 0).status, 0);
    fs::copy("p.res", "earlier.res", fs::copy_options::recursive);
    std::vector<std::string> environment = io_error_environment("");
    environment.insert(environment.end(), {"TAVI_STOP_RENAME=/p.htm.tmp/-1", "TAVI_STOP_SIGNAL=9"});
    for (UserAction const& action : actions) {
        SCOPED_TRACE(action.what);
        fs::remove_all("p.res");
        fs::remove("p.htm.mine");
        fs::copy("earlier.res", "p.res", fs::copy_options::recursive);
        ASSERT_EQ(run_with(kind.killed, 0, environment).signal, SIGKILL);
        std::vector<std::string> const first = said(read_bytes("p.res/p.htm.tmp/p.htm.tmp/continued"), "\na -0 (?:\\S+ ){14}([^\n]+)\n");
        ASSERT_EQ(first.size(), 1u);
        action.act();
        std::string const err = next_two_runs();
        for (std::string const& named : said(err, "p\\.res/([^ ,]+), not put back")) EXPECT_EQ(named, first[0]) << err;
    }
}

}  // namespace
