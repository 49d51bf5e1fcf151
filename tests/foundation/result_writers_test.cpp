// The helpers through which the run writes into its result directory: a
// link at the name is replaced, never followed; what cannot be made or
// written is reported in the log and on standard error; the identity of a
// file tells a file and its bytes apart.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/file_descriptor.h"
#include "foundation/file_helpers.h"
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

TEST_F(ResultWritersTest, AFileIsNotWrittenThroughALink)
{
    for (auto mode : {std::ios::trunc, std::ios::app}) {
        fs::path const name = dir / "p.htm";
        fs::remove(name);
        fs::create_symlink(dir / "outside" / "keep.txt", name);
        open_for_writing<std::ofstream>(name.c_str(), mode) << "result\n";
        EXPECT_FALSE(fs::is_symlink(name));
        EXPECT_EQ(read_text(name), "result\n");
        EXPECT_TRUE(outside_untouched());
    }
    EXPECT_TRUE(log_lines().empty());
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
    std::ofstream file = open_for_writing<std::ofstream>((dir / "bootSFS" / "x.obs").c_str(), std::ios::trunc);
    EXPECT_FALSE(file.is_open());
    std::string const log = read_text(dir / "Tavimoro_log.txt");
    EXPECT_NE(log.find("ERROR: cannot make the directory " + (dir / "bootSFS/").string() + " (File exists)\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("ERROR: cannot write " + (dir / "bootSFS" / "x.obs").string() + " (Not a directory)\n"),
              std::string::npos)
        << log;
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
