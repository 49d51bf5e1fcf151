// The run's cleaned copies as its own: what becomes of what stands at a
// recorded copy's name (a pure decision, by a table), the record's form
// (whole, cut, edited), and the journal carried out: a run killed after
// any step of it leaves nothing that the next run does not remove, and
// nothing of the user's is ever removed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/run_exit.h"
#include "foundation/stop_signals.h"
#include "report/copies_record.h"
#include "report/own_copies.h"
#include "report/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using copies::Entry;
using copies::Fate;
using copies::Identity;
using copies::Makes;
using copies::Standing;

Identity const copy{2049, 100, 42, 1700000000, 5, S_IFREG | 0644};
std::uint64_t const bytes = 0x1234abcd5678ef90;   // the hash of the copy's bytes: a label
std::uint64_t const other_bytes = 0x1234abcd5678ef91;
Entry const recorded{copy, bytes, "p.tvp"};

// What stands at a recorded copy's name, whether its bytes are asked, and
// its fate, by the one rule: the copy as written, or its size, bytes and
// time as written (a copy of the folder that keeps the times: cp -a, tar,
// rsync -a, a move to another disk; a change of mode), is the run's and
// goes; its bytes with another time (touched, the folder copied by cp -r or
// cloned, or the project copied there with cp while it holds what its copy
// holds) are held until the run knows what it makes at the name, replaced
// where it makes those very bytes there, and set aside where it makes other
// bytes or none; anything else is the user's, whatever the run makes. The
// bytes are asked only of a regular file of the copy's size that is not the
// copy as written.
TEST(CopiesRecord, WhatStandsAtACopysNameDecidesItsFate)
{
    auto with = [](Identity id, auto change) {
        change(id);
        return id;
    };
    Identity const edited = with(copy, [](Identity& id) { id.size = 43; });          // edited in place: same file
    Identity const touched = with(copy, [](Identity& id) { id.modified_ns = 6; });   // same file, another time
    Identity const read_only = with(copy, [](Identity& id) { id.mode = S_IFREG | 0444; });
    Identity const group_write = with(copy, [](Identity& id) { id.mode = S_IFREG | 0664; });
    Identity const copied = with(copy, [](Identity& id) { id.inode = 555; });   // cp -a: another inode, time kept
    Identity const copied_by_hand = with(copy, [](Identity& id) {               // cp: another inode and time
        id.inode = 556;
        id.modified_s += 60;
    });
    Identity const other{2049, 101, 42, 1700000000, 5, S_IFREG | 0644};   // the user's, same size and time
    Identity const link{2049, 102, 42, 1700000000, 5, S_IFLNK | 0777};
    Identity const folder{2049, 100, 42, 1700000000, 5, S_IFDIR | 0755};   // an inode used again
    Identity const on_the_way{0, 0, 0, 0, 0, S_IFLNK};
    // A time with all its digits, and the same cut as archives and other
    // file systems keep it.
    Entry const precise{with(copy, [](Identity& id) { id.modified_ns = 123456789; }), bytes, "p.tvp"};
    auto moved = [&](std::int64_t ns) {   // another disk: another device and inode
        return with(precise.identity, [ns](Identity& id) {
            id.device = 64;
            id.inode = 12;
            id.modified_ns = ns;
        });
    };
    std::optional<std::uint64_t> const unread;
    Makes const not_yet{}, none{Makes::Known::nothing};
    Makes const its_bytes = Makes::bytes_of(recorded), others = Makes::bytes_of({copy, other_bytes, "p.tvp"});
    struct Row {
        char const* what;
        Entry recorded;
        Standing standing;
        bool asked;   // its bytes are asked
        Fate fate;
        Makes makes = {Makes::Known::nothing};   // what the run settling it makes there: at its end, no copy
    } const rows[] = {
        {"nothing there", recorded, {{}, unread}, false, Fate::nothing},
        // The identity as written.
        {"the copy as made", recorded, {copy, unread}, false, Fate::remove},
        // The size, bytes and time as written.
        {"the copy made read-only, its bytes", recorded, {read_only, bytes}, true, Fate::remove},
        {"the copy given group write, its bytes", recorded, {group_write, bytes}, true, Fate::remove},
        {"the folder copied with its times", recorded, {copied, bytes}, true, Fate::remove},
        {"moved to another disk, the time whole", precise, {moved(123456789), bytes}, true, Fate::remove},
        {"moved, the time to the microsecond", precise, {moved(123456000), bytes}, true, Fate::remove},
        {"moved, the time to the second", precise, {moved(0), bytes}, true, Fate::remove},
        // The bytes alone.
        {"the copy touched", recorded, {touched, bytes}, true, Fate::set_aside},
        {"the project copied there by hand", recorded, {copied_by_hand, bytes}, true, Fate::set_aside},
        {"moved, another nanosecond", precise, {moved(123456788), bytes}, true, Fate::set_aside},
        // The bytes alone, by what the run makes at the name.
        {"the copy touched, the run to make its copy", recorded, {touched, bytes}, true, Fate::held, not_yet},
        {"the folder copied by cp -r, the run to make its copy", recorded, {copied_by_hand, bytes}, true, Fate::held,
         not_yet},
        {"the copy touched, the run making those bytes", recorded, {touched, bytes}, true, Fate::remove, its_bytes},
        {"the folder copied by cp -r, the run making those bytes", recorded, {copied_by_hand, bytes}, true,
         Fate::remove, its_bytes},
        {"the project kept there, then edited: the run making other bytes", recorded, {copied_by_hand, bytes}, true,
         Fate::set_aside, others},
        {"the copy touched, the run making nothing there", recorded, {touched, bytes}, true, Fate::set_aside, none},
        {"the copy as made, the run to make its copy", recorded, {copy, unread}, false, Fate::remove, not_yet},
        {"the copy edited, the run making the edited bytes", recorded, {touched, other_bytes}, true, Fate::users,
         others},
        {"a file no record names, the run making its bytes", {{}, bytes, "p.tvp"}, {copy, bytes}, false, Fate::users,
         its_bytes},
        // Anything else.
        {"the copy edited in place", recorded, {edited, unread}, false, Fate::users},
        {"the copy written again, other bytes", recorded, {touched, other_bytes}, true, Fate::users},
        {"the copy given group write, not read", recorded, {group_write, unread}, true, Fate::users},
        {"another file of the size, other bytes", recorded, {other, other_bytes}, true, Fate::users},
        {"another file of the size, not read", recorded, {other, unread}, true, Fate::users},
        {"a link", recorded, {link, unread}, false, Fate::users},
        {"a folder of the copy's inode", recorded, {folder, unread}, false, Fate::users},
        {"a link on the way", recorded, {on_the_way, unread}, false, Fate::users},
        {"a file no record names", {{}, bytes, "p.tvp"}, {copy, bytes}, false, Fate::users},
        {"nothing at a name no record names", {{}, bytes, "p.tvp"}, {{}, unread}, false, Fate::nothing},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(copies::bytes_asked(row.recorded, row.standing.identity), row.asked);
        EXPECT_EQ(copies::decide(row.recorded, row.standing, row.makes), row.fate);
    }
}

TEST(CopiesRecord, OnlyAWholeRecordIsObeyed)
{
    std::vector<Entry> const made = {recorded, {{2049, 7, 0, 1, 2, S_IFREG | 0600}, 0xcbf29ce484222325, "h 1.txt"}};
    std::string const whole = copies::line_of(made[0], 1) + copies::line_of(made[1], 2);
    std::string second_first = copies::line_of(made[1], 1);
    std::string edited = whole;
    edited[edited.find("p.tvp")] = 'q';
    std::string renumbered = whole;
    renumbered.replace(whole.find(' ') + 1, 1, "2");
    struct Row {
        char const* what;
        std::string text;
        bool read;
        std::vector<Entry> entries;
    } const rows[] = {
        {"empty: killed before the first copy", "", true, {}},
        {"whole", whole, true, made},
        {"the last line cut: its copy never took its name", whole.substr(0, whole.size() - 3), true, {made[0]}},
        {"the first line alone", copies::line_of(made[0], 1), true, {made[0]}},
        {"a name edited by hand", edited, false, {}},
        {"an index edited", renumbered, false, {}},
        {"the first line missing", copies::line_of(made[1], 2), false, {}},
        {"a line of another form", "p.tvp\n", false, {}},
        {"the lines the other way round", copies::line_of(made[1], 1) + copies::line_of(made[0], 2), true,
         {made[1], made[0]}},
        // Lines whose checksums a Python transcription of the hash gave (the
        // fuzz target's seeds one_copy and hash_short).
        {"a line written by another hand",
         "00aaa63b7424f06a 1 2049 100 42 1700000000 5 33188 5f9a717f3b7227d4 p.tvp\n", true,
         {{copy, 0x5f9a717f3b7227d4, "p.tvp"}}},
        {"a hash of 15 digits", "0a89a12c5cf9dd6a 1 2049 100 42 1700000000 5 33188 5f9a717f3b7227d p.tvp\n", false,
         {}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<Entry> entries;
        EXPECT_EQ(copies::parse(row.text, entries), row.read);
        if (row.read) {
            EXPECT_EQ(entries, row.entries);
        }
    }
    // A name that is not one component of the result directory is refused,
    // checksum or not.
    for (char const* name : {"", ".", "..", "sub/p.tvp", "/etc/passwd"}) {
        SCOPED_TRACE(name);
        std::vector<Entry> entries;
        EXPECT_FALSE(copies::parse(copies::line_of({copy, bytes, name}, 1), entries));
    }
}

class OwnCopiesTest : public ScratchDirTest {
protected:
    void SetUp() override
    {
        ScratchDirTest::SetUp();
        fs::create_directory("p.res");
        dir_ = open("p.res", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(dir_, 0);
    }
    void TearDown() override
    {
        close(dir_);
        ScratchDirTest::TearDown();
    }

    static std::set<std::string> files_in(fs::path const& where)
    {
        std::set<std::string> names;
        for (auto const& entry : fs::directory_iterator(where)) names.insert(entry.path().filename().string());
        return names;
    }

    // The steps of a run that makes the copies named, each written with
    // its name as its text: open, then begin, write and place for each.
    static std::vector<std::function<bool(OwnCopies&)>> steps(std::vector<std::string> const& names)
    {
        std::vector<std::function<bool(OwnCopies&)>> all = {
            [](OwnCopies& c) { return c.open(3, "p.res/", "p").empty(); }};
        for (std::string const& name : names) {
            auto written = std::make_shared<FileDescriptor>();
            all.push_back([written](OwnCopies& c) { return (*written = c.begin()).is_open(); });
            all.push_back([written, name](OwnCopies&) {
                return write(written->get(), name.data(), name.size()) == static_cast<ssize_t>(name.size());
            });
            all.push_back([written, name](OwnCopies& c) {
                *written = FileDescriptor();
                return c.place(name);
            });
        }
        return all;
    }

    // A run killed outright after its first n steps, in a process of its
    // own (nothing of it unwinds); false when a step failed.
    bool killed_after(std::vector<std::function<bool(OwnCopies&)>> const& all, std::size_t n) const
    {
        pid_t const pid = fork();
        if (pid == 0) {
            if (dup2(dir_, 3) != 3) _exit(2);
            OwnCopies c;
            for (std::size_t i = 0; i < n; ++i)
                if (!all[i](c)) _exit(1);
            _exit(0);
        }
        int status = 0;
        return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    int dir_ = -1;
};

// A run killed after each step of making two copies, then the user's file
// left in the result directory: the next run removes all that the killed
// run made, and nothing else, and makes the same copies again.
TEST_F(OwnCopiesTest, ARunKilledAfterAnyStepLeavesNothingToTheNext)
{
    std::vector<std::string> const names = {"p.tvp", "h.txt"};
    auto const all = steps(names);
    for (std::size_t n = 0; n <= all.size(); ++n) {
        SCOPED_TRACE("killed after step " + std::to_string(n));
        fs::remove_all("p.res");
        fs::create_directory("p.res");
        close(dir_);
        dir_ = open("p.res", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        write_file("p.res/notes.txt", "the user's\n");
        ASSERT_TRUE(killed_after(all, n));
        {
            OwnCopies next;
            ASSERT_EQ(next.open(dir_, "p.res/", "p"), "");
            EXPECT_EQ(files_in("p.res"), (std::set<std::string>{"notes.txt", "p.copies"}));
            for (std::string const& name : names) {
                FileDescriptor const made = next.begin();
                ASSERT_TRUE(made.is_open());
                ASSERT_TRUE(next.place(name));
            }
            EXPECT_EQ(files_in("p.res"), (std::set<std::string>{"notes.txt", "p.copies", "p.tvp", "h.txt"}));
            EXPECT_TRUE(next.remove());
        }
        EXPECT_EQ(files_in("p.res"), std::set<std::string>{"notes.txt"});
        EXPECT_EQ(read_file("p.res/notes.txt"), "the user's\n");
    }
}

// What stands at a copy's name after a kill and is not the copy as made
// stays: a file of the user's put there, the copy edited by hand. A name
// taken is never written over.
TEST_F(OwnCopiesTest, WhatIsNotTheCopyAsMadeStays)
{
    auto const all = steps({"p.tvp", "h.txt"});
    ASSERT_TRUE(killed_after(all, all.size()));
    fs::remove("p.res/p.tvp");
    write_file("p.res/p.tvp", "the user's own\n");
    std::ofstream("p.res/h.txt", std::ios::app) << "edited\n";
    OwnCopies next;
    ASSERT_EQ(next.open(dir_, "p.res/", "p"), "");
    EXPECT_EQ(read_file("p.res/p.tvp"), "the user's own\n");
    EXPECT_EQ(read_file("p.res/h.txt"), "h.txtedited\n");
    FileDescriptor const made = next.begin();
    ASSERT_TRUE(made.is_open());
    EXPECT_FALSE(next.place("p.tvp"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(read_file("p.res/p.tvp"), "the user's own\n");
    EXPECT_TRUE(next.remove());
    EXPECT_EQ(files_in("p.res"), (std::set<std::string>{"p.tvp", "h.txt"}));
}

// A run killed once its copies are made, then the project folder copied
// with its times (cp -a: every file another inode), given group write, or
// made read-only (chmod -R a-w, the folder of copies too) and given its
// owner's write back but for the copies: the next run knows the copies by
// their size, bytes and time and removes them, whatever their mode. Copied
// without its times (cp -r), a copy's bytes are held: a run that makes no
// copy sets them aside under ".kept" at its end. A copy whose bytes
// changed, though not its size, stays.
TEST_F(OwnCopiesTest, AKilledRunsCopiesGoWhereverTheFolderWent)
{
    auto copy_folder = [](char const* how) {
        ASSERT_EQ(std::system((std::string("cp ") + how + " p.res q.res && rm -r p.res && mv q.res p.res").c_str()),
                  0);
    };
    auto group_write = [] { ASSERT_EQ(std::system("chmod -R g+w p.res"), 0); };
    auto read_only_and_back = [] { ASSERT_EQ(std::system("chmod -R a-w p.res && chmod u+w p.res"), 0); };
    struct Row {
        char const* what;
        std::function<void()> change;
        std::map<std::string, std::string> kept;   // name: bytes
        std::set<std::string> held = {};           // until the run's end
    } const rows[] = {
        {"the folder copied with its times", [&] { copy_folder("-a"); }, {}},
        {"group write given", group_write, {}},
        {"made read-only and back", read_only_and_back, {}},
        {"the folder copied with its times, then made read-only and back",
         [&] {
             copy_folder("-a");
             read_only_and_back();
         },
         {}},
        {"the folder copied without its times", [&] { copy_folder("-r"); },
         {{"p.tvp.kept", "p.tvp"}, {"h.txt.kept", "h.txt"}}, {"p.tvp", "h.txt"}},
        {"the folder copied with its times, a copy's bytes changed",
         [&] {
             copy_folder("-a");
             write_file("p.res/h.txt", "H.txt");
         },
         {{"h.txt", "H.txt"}}},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.what);
        static_cast<void>(std::system("chmod -R u+w p.res"));
        fs::remove_all("p.res");
        fs::create_directory("p.res");
        close(dir_);
        dir_ = open("p.res", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        auto const all = steps({"p.tvp", "h.txt"});
        ASSERT_TRUE(killed_after(all, all.size()));
        row.change();
        close(dir_);
        dir_ = open("p.res", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        std::set<std::string> kept;
        for (auto const& [name, bytes_kept] : row.kept) kept.insert(name);
        {
            OwnCopies next;
            ASSERT_EQ(next.open(dir_, "p.res/", "p"), "");
            std::set<std::string> expected = row.held.empty() ? kept : row.held;
            expected.insert("p.copies");
            EXPECT_EQ(files_in("p.res"), expected);
            for (std::string const& name : row.held) EXPECT_TRUE(next.holds(name)) << name;
            EXPECT_TRUE(next.remove());
        }
        EXPECT_EQ(files_in("p.res"), kept);
        for (auto const& [name, bytes_kept] : row.kept) {
            EXPECT_EQ(read_file("p.res/" + name), bytes_kept);
        }
    }
}

// A run killed once its copies are made, then the folder copied without its
// times (cp -r): the next run holds the copies, each name its own to take.
// Where it makes the very bytes of the killed run's copy, the copy is
// replaced, nothing set aside; where it makes other bytes (the external
// file edited since), the killed run's bytes are set aside and named, under
// a name cut to fit when the copy's name is near the limit; where it makes
// no copy, they are set aside at its end.
TEST_F(OwnCopiesTest, AHeldCopyIsReplacedByItsOwnBytesAndSetAsideForOthers)
{
    std::string const long_name = std::string(250, 'h') + ".txt";   // 254 bytes: no room for ".kept"
    auto const all = steps({"p.tvp", long_name, "n.txt"});
    ASSERT_TRUE(killed_after(all, all.size()));
    ASSERT_EQ(std::system("cp -r p.res q.res && rm -r p.res && mv q.res p.res"), 0);
    close(dir_);
    dir_ = open("p.res", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    {
        OwnCopies next;
        ASSERT_EQ(next.open(dir_, "p.res/", "p"), "");
        EXPECT_EQ(files_in("p.res"), (std::set<std::string>{"p.copies", "p.tvp", long_name, "n.txt"}));
        for (auto const& [name, bytes_made] : {std::pair<std::string, std::string>{"p.tvp", "p.tvp"},
                                               {long_name, "the external file edited"}}) {
            EXPECT_TRUE(next.holds(name));
            FileDescriptor const made = next.begin();
            ASSERT_TRUE(made.is_open());
            ASSERT_EQ(write(made.get(), bytes_made.data(), bytes_made.size()), static_cast<ssize_t>(bytes_made.size()));
            ASSERT_TRUE(next.place(name)) << std::strerror(errno);
            EXPECT_FALSE(next.holds(name));
            EXPECT_EQ(read_file("p.res/" + name), bytes_made);
        }
        EXPECT_TRUE(next.remove());
    }
    std::string const long_kept = std::string(250, 'h') + ".kept";
    EXPECT_EQ(files_in("p.res"), (std::set<std::string>{long_kept, "n.txt.kept"}));
    EXPECT_EQ(read_file("p.res/" + long_kept), long_name);
    EXPECT_EQ(read_file("p.res/n.txt.kept"), "n.txt");
}

// A record that cannot be read (edited by hand, a named pipe at its name)
// is obeyed in nothing: the files it may name stay, the run goes on.
TEST_F(OwnCopiesTest, ARecordThatCannotBeReadRemovesNothing)
{
    for (bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "a named pipe" : "edited");
        auto const all = steps({"p.tvp"});
        ASSERT_TRUE(killed_after(all, all.size()));
        if (pipe) {
            fs::remove("p.res/p.copies/record");
            ASSERT_EQ(mkfifo("p.res/p.copies/record", 0600), 0);
        } else {
            std::ofstream("p.res/p.copies/record", std::ios::app) << "0000000000000000 2 1 2 3 4 5 6 notes.txt\n";
        }
        OwnCopies next;
        EXPECT_EQ(next.open(dir_, "p.res/", "p"), "");
        EXPECT_EQ(read_file("p.res/p.tvp"), "p.tvp");
        fs::remove("p.res/p.tvp");
    }
}

// A file of the user's in the runs' folder of copies is not the runs' to
// remove: a killed run's record and copy begun go, the file and its folder
// stay, and the run makes no copy, saying why.
TEST_F(OwnCopiesTest, AUsersFileInTheFolderOfCopiesStays)
{
    auto const all = steps({"p.tvp"});
    ASSERT_TRUE(killed_after(all, all.size() - 1));
    write_file("p.res/p.copies/mine.txt", "the user's\n");
    OwnCopies next;
    EXPECT_EQ(next.open(dir_, "p.res/", "p"),
              "the result directory p.res/ holds files in p.copies/ that no run made there: the run keeps the record "
              "of its cleaned copies in that folder (move them elsewhere or delete them, then run the project again)");
    EXPECT_EQ(files_in("p.res/p.copies"), std::set<std::string>{"mine.txt"});
    EXPECT_EQ(read_file("p.res/p.copies/mine.txt"), "the user's\n");
}

// Whatever ends the run, the clean-up of every way out settles each copy
// by the rule, reading its bytes: a copy made read-only or touched during
// the run holds the bytes the run made there, and goes with the copy begun;
// a file of the user's at a copy's name stays, and so does the record that
// names it, for the next run, which leaves the user's file, and removes the
// folder.
TEST_F(OwnCopiesTest, TheCleanUpOfEveryWayOutLeavesTheRecordOfWhatStays)
{
    pid_t const pid = fork();
    if (pid == 0) {
        OwnCopies c;
        if (!c.open(dir_, "p.res/", "p").empty()) _exit(1);
        for (char const* name : {"p.tvp", "h.txt", "n.txt"}) {
            FileDescriptor const made = c.begin();
            if (!made.is_open() || write(made.get(), name, 5) != 5 || !c.place(name)) _exit(1);
        }
        timespec const later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
        if (chmod("p.res/p.tvp", 0444) != 0 || utimensat(AT_FDCWD, "p.res/h.txt", later, 0) != 0) _exit(1);
        fs::remove("p.res/n.txt");
        write_file("p.res/n.txt", "the user's\n");
        FileDescriptor const begun = c.begin();
        foundation::run_exit_clean_up();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(files_in("p.res"), (std::set<std::string>{"n.txt", "p.copies"}));
    EXPECT_EQ(files_in("p.res/p.copies"), std::set<std::string>{"record"});
    {
        OwnCopies next;
        ASSERT_EQ(next.open(dir_, "p.res/", "p"), "");
        EXPECT_TRUE(next.remove());
    }
    EXPECT_EQ(files_in("p.res"), (std::set<std::string>{"n.txt"}));
    EXPECT_EQ(read_file("p.res/n.txt"), "the user's\n");
}

// A process may hold other threads (a fuzzing harness's, a library's),
// and a stop sent to the process goes to any thread that does not hold it
// off: taken by such a thread while the run's thread holds the stops off
// (as it does while it changes what the clean-up reads), the clean-up ran
// beside the run, and found its state half changed. Here the harness's own
// action for the signal returns, so the process goes on, as a fuzzer's
// does, and runs a second project: the stop waits for the run's thread,
// the clean-up then removes the first run's copies, and the second run's
// copies are its own to the end.
TEST_F(OwnCopiesTest, AStopTakenByAnotherThreadWaitsForTheRunsThread)
{
    pid_t const pid = fork();
    if (pid == 0) {
        struct sigaction harness {};
        harness.sa_handler = [](int) {};
        sigaction(SIGUSR1, &harness, nullptr);
        int wake[2];
        if (pipe(wake) != 0) _exit(1);
        std::thread other([&] {
            char byte;
            static_cast<void>(read(wake[0], &byte, 1));
        });
        int failed = 0;
        {
            OwnCopies first;
            if (!first.open(dir_, "p.res/", "p").empty()) _exit(2);
            FileDescriptor const made = first.begin();
            if (!made.is_open() || !first.place("p.tvp")) _exit(2);
            {
                foundation::SignalsHeldOff const held_off;
                kill(getpid(), SIGUSR1);
                usleep(200000);
                if (access("p.res/p.tvp", F_OK) != 0) failed = 3;   // cleaned up beside the held-off run
            }
            if (access("p.res/p.tvp", F_OK) == 0) failed = 4;   // the stop never came to the run's thread
        }
        {
            OwnCopies second;
            if (!second.open(dir_, "p.res/", "p").empty()) _exit(5);
            FileDescriptor const made = second.begin();
            if (!made.is_open() || !second.place("h.txt")) _exit(5);
            if (access("p.res/h.txt", F_OK) != 0) failed = 6;
            if (!second.remove()) failed = 7;
        }
        static_cast<void>(write(wake[1], "x", 1));
        other.join();
        _exit(failed);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(files_in("p.res"), std::set<std::string>{});
}

// At the run's own end, a copy made read-only during the run is the run's:
// it goes, with the record.
TEST_F(OwnCopiesTest, ACopyMadeReadOnlyGoesAtTheRunsEnd)
{
    {
        OwnCopies c;
        ASSERT_EQ(c.open(dir_, "p.res/", "p"), "");
        FileDescriptor const made = c.begin();
        ASSERT_TRUE(made.is_open());
        ASSERT_TRUE(c.place("p.tvp"));
        ASSERT_EQ(chmod("p.res/p.tvp", 0444), 0);
        EXPECT_TRUE(c.remove());
    }
    EXPECT_EQ(files_in("p.res"), std::set<std::string>{});
}

}  // namespace
