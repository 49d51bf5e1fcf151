// The helpers through which the run writes into its result directory: a
// link, a hard link or a named pipe at the name is replaced, never followed,
// written through or waited on; what cannot be made or
// written is reported in the log and on standard error, and a file that
// could not be written whole is counted; the identity of a file tells a
// file and its bytes apart.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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
// bytes, not a link at the name.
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
    }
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
    EXPECT_TRUE(lock_directory(first.get()));
    EXPECT_FALSE(lock_directory(second.get()));
    first = FileDescriptor();
    EXPECT_TRUE(lock_directory(second.get()));
}

TEST_F(ResultWritersTest, ADirectoryIsMadeInPlaceOfALink)
{
    for (char const* name : {"bootSFS", "bootSFS/"}) {
        SCOPED_TRACE(name);
        fs::remove_all(dir / "bootSFS");
        fs::create_directory_symlink(dir / "outside", dir / "bootSFS");
        EXPECT_TRUE(make_own_directory((dir / name).c_str()));
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(dir / "bootSFS")));
        EXPECT_TRUE(make_own_directory((dir / name).c_str()));   // already there
        EXPECT_TRUE(outside_untouched());
    }
    EXPECT_TRUE(log_lines().empty());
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

// Identity: the same file with the same bytes. Another file of the same
// bytes, or the same file changed, is another identity.
TEST_F(ResultWritersTest, IdentityOfAFile)
{
    auto identity = [&](char const* name) {
        FileDescriptor const fd(open((dir / name).c_str(), O_RDONLY));
        FileIdentity id;
        EXPECT_TRUE(identity_of(fd.get(), id));
        return id;
    };
    std::ofstream(dir / "a") << "abc";
    std::ofstream(dir / "b") << "abc";
    FileIdentity const a = identity("a");
    EXPECT_EQ(a.size, 3u);
    // FNV-1a 64 of "abc", from the published offset basis and prime.
    EXPECT_EQ(a.hash, 0xe71fa2190541574bULL);
    EXPECT_EQ(identity("a"), a);
    EXPECT_FALSE(identity("b") == a);
    EXPECT_EQ(identity("b").hash, a.hash);
    std::ofstream(dir / "a") << "abd";
    EXPECT_FALSE(identity("a") == a);
    FileDescriptor const directory(open(dir.c_str(), O_RDONLY | O_DIRECTORY));
    FileIdentity unused;
    EXPECT_FALSE(identity_of(directory.get(), unused));
}

}  // namespace
