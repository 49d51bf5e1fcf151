// The helpers through which the run writes into its result directory: a
// link, a hard link or a named pipe at the name is replaced, never followed,
// written through or waited on; what cannot be made or
// written is reported in the log and on standard error, and a file that
// could not be written whole is counted; the identity of a file tells a
// file and its bytes apart.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/file_descriptor.h"
#include "foundation/file_helpers.h"
#include "foundation/file_size_limit.h"
#include "foundation/log_dir_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string read_text(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ResultWritersTest : public tavi_test::LogDirTest {
protected:
    void SetUp() override
    {
        LogDirTest::SetUp();
        fs::create_directory(dir / "outside");
        std::ofstream(dir / "outside" / "keep.txt") << "keep me\n";
    }
    bool outside_untouched() const
    {
        return read_text(dir / "outside" / "keep.txt") == "keep me\n" &&
               std::distance(fs::directory_iterator(dir / "outside"), fs::directory_iterator()) == 1;
    }
};

// Whatever stands at a name the run writes, anew or appending, the run
// writes a file of its own there: a symbolic link is not followed, a hard
// link does not carry the new bytes to its other name, and a named pipe is
// neither waited on nor written into.
TEST_F(ResultWritersTest, AFileIsWrittenAsTheRunsOwnWhateverStandsAtItsName)
{
    fs::path const name = dir / "p.htm";
    fs::path const keep = dir / "outside" / "keep.txt";
    struct Case {
        char const* what;
        std::function<void()> plant;
    };
    Case const cases[] = {
        {"symbolic link", [&] { fs::create_symlink(keep, name); }},
        {"hard link", [&] { fs::create_hard_link(keep, name); }},
        {"named pipe", [&] { ASSERT_EQ(mkfifo(name.c_str(), 0644), 0); }},
    };
    for (Case const& c : cases)
        for (auto mode : {std::ios::trunc, std::ios::app}) {
            SCOPED_TRACE(std::string(c.what) + (mode == std::ios::app ? ", appending" : ", anew"));
            fs::remove(name);
            c.plant();
            open_for_writing(name.c_str(), mode) << "result\n";
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
            EXPECT_EQ(fs::hard_link_count(name), 1u);
            EXPECT_EQ(read_text(name), "result\n");
            EXPECT_TRUE(outside_untouched());
        }
    EXPECT_TRUE(log_lines().empty());
}

// A device named as an output is written to as it is, never removed and
// replaced by a file (run as root, that would take /dev/null away from
// every other program).
TEST_F(ResultWritersTest, ADeviceAtTheNameIsKept)
{
    for (auto mode : {std::ios::trunc, std::ios::app}) {
        OutputFile null = open_for_writing("/dev/null", mode);
        EXPECT_TRUE(null.is_open());
        null << "result\n";
        EXPECT_TRUE(fs::is_character_file("/dev/null"));
    }
    EXPECT_TRUE(log_lines().empty());
}

// A file of the run's own (regular, one name) is continued when appending
// and made anew otherwise.
TEST_F(ResultWritersTest, AnOwnFileIsContinuedOnlyWhenAppending)
{
    fs::path const name = write_file("p.js", "earlier\n");
    EXPECT_TRUE(is_continuable_file(name.c_str()));
    open_for_writing(name.c_str(), std::ios::app) << "more\n";
    EXPECT_EQ(read_text(name), "earlier\nmore\n");
    open_for_writing(name.c_str(), std::ios::trunc) << "anew\n";
    EXPECT_EQ(read_text(name), "anew\n");
}

// Which files a run may continue: a regular file with one name and some
// bytes, not a link at the name. The one open of such a file finds the
// same (a named pipe does not hold it up), and what is read through it is
// the file checked, whatever is put at its name after.
TEST_F(ResultWritersTest, ContinuableFiles)
{
    write_file("own", "x");
    write_file("empty", "");
    fs::create_symlink(dir / "own", dir / "symbolic");
    fs::create_hard_link(dir / "outside" / "keep.txt", dir / "hard");
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
    struct Case {
        char const* name;
        bool continuable;
    };
    for (Case const& c : {Case{"own", true}, Case{"empty", false}, Case{"symbolic", false}, Case{"hard", false},
                          Case{"pipe", false}, Case{"missing", false}, Case{"outside", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_continuable_file((dir / c.name).c_str()), c.continuable);
        errno = EIO;
        FileDescriptor const opened = open_continuable_file((dir / c.name).c_str());
        EXPECT_EQ(opened.is_open(), c.continuable);
        if (!c.continuable) {
            EXPECT_EQ(errno, 0);
        }
    }
    FileDescriptor const own = open_continuable_file((dir / "own").c_str());
    fs::rename(write_file("other", "put there after the open"), dir / "own");
    char read[8] = {};
    EXPECT_EQ(::read(own.get(), read, sizeof read), 1);
    EXPECT_STREQ(read, "x");
}

// A read-only file at the name is the user's: it is kept and the write is
// reported.
TEST_F(ResultWritersTest, AReadOnlyFileIsKept)
{
    fs::path const name = write_file("p.htm", "kept\n");
    fs::permissions(name, fs::perms::owner_read | fs::perms::group_read);
    for (auto mode : {std::ios::trunc, std::ios::app}) {
        OutputFile const file = open_for_writing(name.c_str(), mode);
        EXPECT_FALSE(file.is_open());
    }
    EXPECT_EQ(read_text(name), "kept\n");
    EXPECT_NE(read_text(dir / "Tavimoro_log.txt").find("ERROR: cannot write " + name.string() + " (Permission denied)"),
              std::string::npos);
}

// A file of one name that does not open is kept as it is, earlier lines
// and all, whether the run continues it or would write it anew: never
// deleted and started again. Another user's file (mode 644 in a folder
// everyone may write: the mode bits allow writing, the open does not), and
// an open that fails for want of a descriptor (EMFILE, as a transient
// error of the system). Each case runs in a child process, as the user
// nobody or with one descriptor left; run as root.
TEST_F(ResultWritersTest, AFileThatDoesNotOpenIsKept)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
    fs::permissions(dir, fs::perms::all);
    fs::path const name = write_file("gen_div.sum", "earlier batches\n");
    fs::permissions(name, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    struct Case {
        char const* what;
        std::function<void()> prepare;   // in the child
        int error;
    };
    auto const as_nobody = [] {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    };
    auto const one_descriptor_left = [] {
        int const lowest = open("/dev/null", O_RDONLY);
        close(lowest);
        rlimit const limit{static_cast<rlim_t>(lowest) + 1, static_cast<rlim_t>(lowest) + 1};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(3);
    };
    Case const cases[] = {{"another user's file", as_nobody, EACCES}, {"no descriptor left", one_descriptor_left, EMFILE}};
    for (Case const& c : cases)
        for (bool append : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (append ? ", appending" : ", anew"));
            pid_t const child = fork();
            if (child == 0) {
                c.prepare();
                OutputFile const file = open_own_file(name.c_str(), append);
                _exit(file.is_open() ? 1 : errno == c.error ? 0 : 2);
            }
            int status = -1;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_EQ(read_text(name), "earlier batches\n");
        }
}

// Under a held result directory, files are opened from the directory's
// descriptor: a subdirectory replaced by a link is not followed, and once
// the directory's own name leads elsewhere nothing more is written there,
// reported once, however many writes follow.
TEST_F(ResultWritersTest, UnderAHeldDirectoryNoLinkIsFollowed)
{
    fs::create_directory(dir / "p.res");
    fs::create_directory_symlink(dir / "outside", dir / "p.res" / "bootSFS");
    std::string const prefix = (dir / "p.res").string() + "/";
    FileDescriptor const handle(open(prefix.c_str(), O_RDONLY | O_DIRECTORY));
    HeldDirectory held;
    held.hold(prefix.c_str(), handle.get());

    OutputFile through_link = open_for_writing((prefix + "bootSFS/keep.txt").c_str(), std::ios::trunc);
    EXPECT_FALSE(through_link.is_open());
    open_for_writing((prefix + "p.htm").c_str(), std::ios::trunc) << "result\n";
    EXPECT_EQ(read_text(dir / "p.res" / "p.htm"), "result\n");
    EXPECT_TRUE(held_directory_in_place());

    fs::rename(dir / "p.res", dir / "p.res.moved");
    fs::create_directory_symlink(dir / "outside", dir / "p.res");
    for (char const* leaf : {"keep.txt", "p.htm"}) {
        OutputFile file = open_for_writing((prefix + leaf).c_str(), std::ios::app);
        EXPECT_FALSE(file.is_open());
    }
    remove_own_file((prefix + "keep.txt").c_str());
    EXPECT_FALSE(make_own_directory((prefix + "sub/").c_str()));
    EXPECT_FALSE(held_directory_in_place());
    EXPECT_TRUE(outside_untouched());
    std::string const log = read_text(dir / "Tavimoro_log.txt");
    std::string const moved = "the result directory was moved or replaced while the run went on";
    EXPECT_NE(log.find(moved), std::string::npos) << log;
    EXPECT_EQ(log.find(moved), log.rfind(moved)) << log;
}

// A directory is locked by one open description at a time, until it is
// closed.
TEST_F(ResultWritersTest, ADirectoryIsLockedByOneHolder)
{
    FileDescriptor first(open(dir.c_str(), O_RDONLY | O_DIRECTORY));
    FileDescriptor const second(open(dir.c_str(), O_RDONLY | O_DIRECTORY));
    EXPECT_EQ(lock_directory(first.get()), LockState::locked);
    EXPECT_EQ(lock_directory(second.get()), LockState::in_use);
    first = FileDescriptor();
    EXPECT_EQ(lock_directory(second.get()), LockState::locked);
}

// The failures of the lock call, put in through the seam: only
// EWOULDBLOCK is another holder; an interrupted call is made again; any
// other failure is a file system without locks, its errno kept for the
// message.
namespace failing_lock {
std::vector<int> errors;   // what the next calls fail with, in order; 0 succeeds
int call(int, int)
{
    int const error = errors.empty() ? 0 : errors.front();
    if (!errors.empty()) errors.erase(errors.begin());
    if (error == 0) return 0;
    errno = error;
    return -1;
}
}  // namespace failing_lock

class LockSeamTest : public ResultWritersTest {
protected:
    void SetUp() override
    {
        ResultWritersTest::SetUp();
        set_lock_call(failing_lock::call);
    }
    void TearDown() override
    {
        set_lock_call(nullptr);
        ResultWritersTest::TearDown();
    }
};

TEST_F(LockSeamTest, OnlyAnotherHolderIsInUse)
{
    struct Case {
        std::vector<int> errors;
        LockState state;
        int error;   // errno after an unsupported lock
    };
    Case const cases[] = {
        {{EWOULDBLOCK}, LockState::in_use, 0},
        {{EINTR, EINTR, 0}, LockState::locked, 0},
        {{EINTR, EWOULDBLOCK}, LockState::in_use, 0},
        {{ENOLCK}, LockState::unsupported, ENOLCK},
        {{EOPNOTSUPP}, LockState::unsupported, EOPNOTSUPP},
        {{EBADF}, LockState::unsupported, EBADF},
        {{EINTR, ENOLCK}, LockState::unsupported, ENOLCK},
    };
    FileDescriptor const handle(open(dir.c_str(), O_RDONLY | O_DIRECTORY));
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.errors));
        failing_lock::errors = c.errors;
        LockState const state = lock_directory(handle.get());
        int const error = errno;
        EXPECT_EQ(state, c.state);
        if (c.state == LockState::unsupported) {
            EXPECT_EQ(error, c.error);
        }
        EXPECT_TRUE(failing_lock::errors.empty());
    }
}

// A result directory opened for a run: held (its descriptor is the one that
// held_directory_fd gives for its name) when locked or when the file system
// gives no lock; neither held nor open when another process holds the lock
// or the name is a link.
TEST_F(LockSeamTest, AResultDirectoryIsHeldUnlessAnotherHoldsItOrItIsALink)
{
    fs::create_directory(dir / "p.res");
    fs::create_directory_symlink(dir / "outside", dir / "q.res");
    struct Case {
        char const* name;
        int error;   // of the lock call
        LockedResultDir::Outcome outcome;
        int reason;   // error(); -1: ELOOP or ENOTDIR, as opening a link without following it fails
    };
    Case const cases[] = {
        {"p.res/", 0, LockedResultDir::Outcome::locked, 0},
        {"p.res/", ENOLCK, LockedResultDir::Outcome::unlocked, ENOLCK},
        {"p.res/", EWOULDBLOCK, LockedResultDir::Outcome::in_use, 0},
        {"q.res/", 0, LockedResultDir::Outcome::not_opened, -1},
        {"r.res/", 0, LockedResultDir::Outcome::not_opened, ENOENT},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::strerror(c.error));
        std::string const path = (dir / c.name).string();
        failing_lock::errors = {c.error};
        LockedResultDir locked;
        EXPECT_EQ(locked.open(path.c_str()), c.outcome);
        if (c.reason >= 0) {
            EXPECT_EQ(locked.error(), c.reason);
        } else {
            EXPECT_TRUE(locked.error() == ELOOP || locked.error() == ENOTDIR) << locked.error();
        }
        bool const held = c.outcome == LockedResultDir::Outcome::locked || c.outcome == LockedResultDir::Outcome::unlocked;
        EXPECT_EQ(locked.fd() >= 0, held);
        EXPECT_EQ(held_directory_fd(path.c_str()), held ? locked.fd() : -1);
        EXPECT_EQ(held_directory_fd((dir / "other.res/").c_str()), -1);
    }
    EXPECT_EQ(held_directory_fd((dir / "p.res/").c_str()), -1);   // let go with its holder
    EXPECT_TRUE(outside_untouched());
}

// At a name where the run makes a directory, what holds nothing of the
// user's alone (a link, a named pipe, a socket, a file with another name)
// is replaced by the directory; a file with no other name, or a read-only
// file, is kept and reported, and the held result directory is then
// incomplete.
TEST_F(ResultWritersTest, ADirectoryIsMadeInPlaceOfWhatHoldsNothingOfTheUsers)
{
    fs::path const keep = dir / "outside" / "keep.txt";
    fs::path const name = dir / "p.res" / "bootSFS";
    struct Case {
        char const* what;
        std::function<void()> plant;
        bool made;
    };
    Case const cases[] = {
        {"nothing", [] {}, true},
        {"directory", [&] { fs::create_directory(name); }, true},
        {"symbolic link to a directory", [&] { fs::create_directory_symlink(dir / "outside", name); }, true},
        {"symbolic link to a file", [&] { fs::create_symlink(keep, name); }, true},
        {"dangling symbolic link", [&] { fs::create_symlink(dir / "nowhere", name); }, true},
        {"named pipe", [&] { ASSERT_EQ(mkfifo(name.c_str(), 0644), 0); }, true},
        {"hard link", [&] { fs::create_hard_link(keep, name); }, true},
        {"file", [&] { std::ofstream(name) << "a file\n"; }, false},
        {"read-only hard link",
         [&] {
             fs::copy_file(keep, dir / "outside" / "ro.txt");
             fs::permissions(dir / "outside" / "ro.txt", fs::perms::owner_read);
             fs::create_hard_link(dir / "outside" / "ro.txt", name);
         },
         false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "p.res");
        fs::remove(dir / "outside" / "ro.txt");
        fs::create_directory(dir / "p.res");
        std::string const prefix = (dir / "p.res").string() + "/";
        FileDescriptor const handle(open(prefix.c_str(), O_RDONLY | O_DIRECTORY));
        HeldDirectory held;
        held.hold(prefix.c_str(), handle.get());
        c.plant();
        std::size_t const reports = log_lines().size();
        for (char const* form : {"bootSFS", "bootSFS/"}) {
            EXPECT_EQ(make_own_directory((prefix + form).c_str()), c.made) << form;
            EXPECT_EQ(fs::is_directory(fs::symlink_status(name)), c.made);
        }
        EXPECT_EQ(held_directory_complete(), c.made);
        EXPECT_EQ(log_lines().size(), reports + (c.made ? 0 : 2));
        EXPECT_EQ(read_text(keep), "keep me\n");
        if (!c.made) {
            EXPECT_TRUE(fs::exists(fs::symlink_status(name)));
        }
    }
}

TEST_F(ResultWritersTest, WhatCannotBeMadeOrWrittenIsReported)
{
    std::ofstream(dir / "bootSFS") << "a file\n";
    EXPECT_FALSE(make_own_directory((dir / "bootSFS/").c_str()));
    EXPECT_EQ(read_text(dir / "bootSFS"), "a file\n");
    OutputFile file = open_for_writing((dir / "bootSFS" / "x.obs").c_str(), std::ios::trunc);
    EXPECT_FALSE(file.is_open());
    std::string const log = read_text(dir / "Tavimoro_log.txt");
    EXPECT_NE(log.find("ERROR: cannot make the directory " + (dir / "bootSFS/").string() + " (File exists)\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("ERROR: cannot write " + (dir / "bootSFS" / "x.obs").string() + " (Not a directory)\n"),
              std::string::npos)
        << log;
}

// Every way the bytes reach the file (a flush, the close, the end of the
// stream, a buffer that fills up) is checked: the first write that fails
// is reported, naming the file and the system's reason, and counted among
// the files not written; the writes after it fail without another report.
// /dev/full fails every write with ENOSPC, as a full disk does.
TEST_F(ResultWritersTest, AFailedWriteIsReportedOnceAndCounted)
{
    std::string const more_than_the_buffer(200000, 'x');
    struct Case {
        char const* what;
        std::function<void(OutputFile&)> write;
    };
    Case const cases[] = {
        {"flushed", [](OutputFile& f) { f << "result\n" << std::flush; }},
        {"closed",
         [](OutputFile& f) {
             f << "result\n";
             f.close();
         }},
        {"at the end of the stream", [](OutputFile& f) { f << "result\n"; }},
        {"filling the buffer", [&](OutputFile& f) { f << more_than_the_buffer; }},
        {"written again after the failure",
         [&](OutputFile& f) {
             f << more_than_the_buffer << std::flush << "more\n" << std::flush;
             f.close();
         }},
    };
    std::string const report = "ERROR: cannot write /dev/full (No space left on device)";
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        int const before = files_not_written();
        {
            OutputFile file = open_for_writing("/dev/full", std::ios::trunc);
            ASSERT_TRUE(file.is_open());
            c.write(file);
        }
        EXPECT_EQ(files_not_written(), before + 1);
    }
    std::vector<std::string> const lines = log_lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), report), 5) << read_text(dir / "Tavimoro_log.txt");
}

// Past a file-size limit the file holds the bytes up to the limit and no
// more, and the write is reported with the system's reason.
TEST_F(ResultWritersTest, AFileCutByAFileSizeLimitIsReported)
{
    fs::path const name = dir / "p.htm";
    int const status = tavi_test::with_file_size_limit(1000, [&] {
        int const before = files_not_written();
        open_for_writing(name.c_str(), std::ios::trunc) << std::string(3000, 'x');
        return files_not_written() == before + 1 ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fs::file_size(name), 1000u);
    std::string const log = read_text(dir / "Tavimoro_log.txt");
    EXPECT_NE(log.find("ERROR: cannot write " + name.string() + " (File too large)\n"), std::string::npos) << log;
}

// A log that cannot be written tells it on standard error.
TEST_F(ResultWritersTest, ALogThatCannotBeWrittenIsToldOnStandardError)
{
    E.init_log_file("/dev/full", false);
    int const before = files_not_written();
    testing::internal::CaptureStderr();
    E.report(WARNING, "a line of the log");
    E.report(WARNING, "another line");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tavicore: cannot write /dev/full (No space left on device)\n");
    EXPECT_EQ(files_not_written(), before + 1);
}

// The hash of bytes given in pieces however they are cut (a word split
// over two pieces, pieces shorter than a word), and of the first bytes of
// a file read in blocks: FNV-1a steps over little-endian 64-bit words, then
// over the last bytes one by one, as a Python transcription of that rule
// gives them:
//   x = basis; for each word w: x = ((x ^ w) * prime) % 2**64; then bytes
// ("abc": three bytes, no whole word, is the published FNV-1a 64 of "abc").
// A file holding fewer bytes than asked has no hash.
TEST_F(ResultWritersTest, TheHashOfBytesInPiecesAndOfAFile)
{
    std::string pattern;
    for (int i = 0; i < 100003; ++i) pattern += static_cast<char>((i * 7 + 3) % 256);
    struct Case {
        std::string text;
        std::vector<std::size_t> cuts;   // lengths of the pieces, the rest in one
        std::uint64_t hash;
    };
    std::vector<Case> const cases = {
        {"", {}, 0xcbf29ce484222325ULL},   // the offset basis
        {"abc", {1, 1}, 0xe71fa2190541574bULL},
        {"abcdefghij", {1, 3, 6}, 0xb7dc09287fb59bcfULL},
        {"abcdefghij", {7, 2}, 0xb7dc09287fb59bcfULL},
        {pattern, {5, 70000, 13}, 0x2b5f491cc86515d7ULL},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text.size());
        ByteHash pieces;
        std::size_t at = 0;
        for (std::size_t cut : c.cuts) {
            pieces.add(c.text.data() + at, cut);
            at += cut;
        }
        pieces.add(c.text.data() + at, c.text.size() - at);
        EXPECT_EQ(pieces.value(), c.hash);

        std::ofstream(dir / "f", std::ios::binary | std::ios::trunc) << c.text << "more";
        FileDescriptor const fd(open((dir / "f").c_str(), O_RDONLY));
        std::uint64_t read = 0;
        ASSERT_TRUE(hash_of_bytes(fd.get(), c.text.size(), read));
        EXPECT_EQ(read, c.hash);
        EXPECT_FALSE(hash_of_bytes(fd.get(), c.text.size() + 5, read));
        EXPECT_EQ(errno, EIO);
    }
}

// A file written in whole lines holds, after any flush, only whole lines:
// an unfinished line waits for its end or for the close, and a line longer
// than the buffer goes out as it is. The close writes all.
TEST_F(ResultWritersTest, AFileWrittenInWholeLinesHoldsWholeLinesAfterAFlush)
{
    std::string const long_line(100000, 'a');   // longer than the 64 KB buffer
    struct Case {
        char const* what;
        std::string written;
        std::string after_flush;
    };
    Case const cases[] = {
        {"an unfinished line", "one\ntwo\nthr", "one\ntwo\n"},
        {"whole lines", "one\ntwo\n", "one\ntwo\n"},
        {"no line end", "one", ""},
        {"a line longer than the buffer", long_line + "\nend", long_line + "\n"},
        {"a buffer full of lines", std::string(70000, '\n') + "x", std::string(70000, '\n')},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path const name = dir / "lines.sum";
        fs::remove(name);
        OutputFile file = open_for_writing(name.c_str(), std::ios::trunc);
        file.write_whole_lines();
        file << c.written << std::flush;
        EXPECT_EQ(read_text(name), c.after_flush);
        file.close();
        EXPECT_EQ(read_text(name), c.written);
    }
}

// A file of the run's may be put at a name that holds nothing of the
// user's alone (nothing, a file of the run's, a symbolic link, a hard link
// whose other name keeps its bytes); a read-only file and a directory are
// kept.
TEST_F(ResultWritersTest, OnlyWhatIsTheRunsOwnMayBeReplaced)
{
    struct Case {
        char const* what;
        std::function<void(fs::path const&)> make;
        bool replaced;
    };
    Case const cases[] = {
        {"nothing", [](fs::path const&) {}, true},
        {"a file of the run's", [](fs::path const& p) { std::ofstream(p) << "old\n"; }, true},
        {"a symbolic link", [this](fs::path const& p) { fs::create_symlink(dir / "outside" / "keep.txt", p); }, true},
        {"a hard link", [this](fs::path const& p) { fs::create_hard_link(dir / "outside" / "keep.txt", p); }, true},
        {"a read-only file",
         [](fs::path const& p) {
             std::ofstream(p) << "old\n";
             fs::permissions(p, fs::perms::owner_read);
         },
         false},
        {"a directory", [](fs::path const& p) { fs::create_directory(p); }, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path const name = dir / "p.htm";
        fs::remove_all(name);
        c.make(name);
        EXPECT_EQ(may_replace(name.c_str()), c.replaced);
        EXPECT_TRUE(outside_untouched());
    }
}

}  // namespace
