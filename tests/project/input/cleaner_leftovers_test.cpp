// Tests of what the cleaner deletes: the copies that an interrupted run
// left in the result directory, whole or cut at any byte, are recognised by
// their bytes and replaced, while a file that is not what the run would
// write (or a beginning of it), or a read-only file, is never deleted, and the copies of a run
// are deleted only in the directory the run opened, only while they are
// still the files it made.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "project/input/cleaner.h"
#include "project/profile_settings.h"
#include "report/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

char const* const project = "[Data]\nSampleData= EXTERN \"h.txt\"\n";

class CleanerLeftoversTest : public ScratchDirTest {
protected:
    void SetUp() override
    {
        ScratchDirTest::SetUp();
        saved_separator_ = ProfileSettings::LocusSeparator;
        write_file("p.tvp", project);
        write_file("h.txt", "1\t2\n");
    }
    void TearDown() override
    {
        ProfileSettings::LocusSeparator = saved_separator_;
        ScratchDirTest::TearDown();
    }

    // A run stopped before its end: the copies are made, never deleted.
    static void interrupted_run()
    {
        cleaner c;
        c.execute('\0', "p.tvp");
        ASSERT_NE(c.get_clean_proj(), nullptr);
    }

    static std::set<std::string> files_in(fs::path const& where)
    {
        std::set<std::string> names;
        for (auto const& entry : fs::directory_iterator(where)) names.insert(entry.path().filename().string());
        return names;
    }

private:
    char saved_separator_ = '\0';
};

TEST_F(CleanerLeftoversTest, CopiesOfAnInterruptedRunAreReplaced)
{
    interrupted_run();
    EXPECT_EQ(files_in("p.res"), (std::set<std::string>{"h.txt", "p.tvp"}));
    interrupted_run();   // a second interruption: the first one's copies go
    cleaner c;
    c.execute('\0', "p.tvp");
    ASSERT_STREQ(c.get_clean_proj(), "p.res/p.tvp");
    // The copy takes the external file's own name again, not "h_2.txt".
    EXPECT_EQ(read_file("p.res/p.tvp"), "[Data]\nSampleData= EXTERN \"h.txt\"\n\n");
    EXPECT_EQ(read_file("p.res/h.txt"), "1 2\n\n");
    c.rm_clean_files();
    EXPECT_TRUE(files_in("p.res").empty());
    EXPECT_EQ(read_file("p.tvp"), project);
    EXPECT_EQ(read_file("h.txt"), "1\t2\n");
}

// A run stopped at any byte of its copies: the project copy cut anywhere
// (the external copies are made once it is whole), or whole with the
// copies of the external files cut anywhere. The next run replaces what
// it finds, and the copies take the same names again. The project names
// two files of one last component and one of them twice, declares a
// separator and holds a tab and a comment, so that the copy differs from
// the project; a file of the user's in the result directory, whose name
// the stopped run's first external copy had to avoid, stays.
TEST_F(CleanerLeftoversTest, CopiesCutAtAnyByteAreReplaced)
{
    fs::create_directory("sub");
    write_file("p.tvp", "[Profile]\nLocusSeparator=','\t# comma\n[Data]\nA= EXTERN \"h.txt\"\n"
                        "B= EXTERN \"sub/h.txt\"\nC= EXTERN \"h.txt\"\n");
    write_file("sub/h.txt", "3,4\n# c\n");
    fs::create_directory("p.res");
    write_file("p.res/h.txt", "the user's notes\n");
    interrupted_run();
    std::vector<std::string> const names = {"p.tvp", "h_2.txt", "h_3.txt"};   // in the order they are made
    std::map<std::string, std::string> whole;
    for (std::string const& name : names) whole[name] = read_file("p.res/" + name);
    ASSERT_EQ(whole["p.tvp"],
              "[Profile]\nLocusSeparator=WHITESPACE\n[Data]\nA= EXTERN \"h_2.txt\"\nB= EXTERN \"h_3.txt\"\n"
              "C= EXTERN \"h_2.txt\"\n\n");
    ASSERT_EQ(whole["h_2.txt"], "1 2\n\n");
    ASSERT_EQ(whole["h_3.txt"], "3 4\n\n\n");

    for (std::size_t stopped = 0; stopped < names.size(); ++stopped) {
        for (std::size_t cut = 0; cut <= whole[names[stopped]].size(); ++cut) {
            SCOPED_TRACE(names[stopped] + " cut after " + std::to_string(cut) + " bytes");
            for (std::size_t k = 0; k < names.size(); ++k) fs::remove("p.res/" + names[k]);
            for (std::size_t k = 0; k < stopped; ++k) write_file("p.res/" + names[k], whole[names[k]]);
            write_file("p.res/" + names[stopped], whole[names[stopped]].substr(0, cut));
            cleaner c;
            c.execute('\0', "p.tvp");
            ASSERT_STREQ(c.get_clean_proj(), "p.res/p.tvp");
            EXPECT_EQ(read_file("p.res/p.tvp"), whole["p.tvp"]);
            c.rm_clean_files();
            EXPECT_EQ(files_in("p.res"), std::set<std::string>{"h.txt"});
            EXPECT_EQ(read_file("p.res/h.txt"), "the user's notes\n");
        }
    }
}

// What an interrupted run left, then changed by the user, or a file that
// the stopped run did not write: whatever is not what the run would write
// now (or a beginning of it) stays, and a project copy's name taken by it
// stops the run. A file holding those bytes is taken for a stopped run's
// copy, whoever wrote it.
TEST_F(CleanerLeftoversTest, AFileThatIsNotWhatTheRunWouldWriteIsKept)
{
    struct Case {
        char const* what;
        void (*change)();
        char const* kept;   // the name in p.res that must be kept as it is
        bool runs;          // the project gets its copy
    };
    Case const cases[] = {
        {"the copy edited in place", [] { std::ofstream("p.res/p.tvp", std::ios::app) << "x\n"; }, "p.tvp", false},
        {"the copy cut, then edited",
         [] {
             fs::resize_file("p.res/p.tvp", 10);
             std::ofstream("p.res/p.tvp", std::ios::app) << "x";
         },
         "p.tvp", false},
        {"the project edited after the stop",
         [] { write_file("p.tvp", std::string(project) + "Title=\"b\"\n"); }, "p.tvp", false},
        {"the copy replaced by a link",
         [] {
             fs::remove("p.res/p.tvp");
             fs::create_symlink("../h.txt", "p.res/p.tvp");
         },
         "p.tvp", false},
        {"a named pipe at the copy's name",
         [] {
             fs::remove("p.res/p.tvp");
             ASSERT_EQ(mkfifo("p.res/p.tvp", 0600), 0);
         },
         "p.tvp", false},
        {"a large sparse file at the copy's name",
         [] {
             fs::remove("p.res/p.tvp");
             write_file("p.res/p.tvp", "");
             fs::resize_file("p.res/p.tvp", std::uintmax_t{1} << 34);
         },
         "p.tvp", false},
        {"the copy naming a file of the user's as the external copy",
         [] { write_file("p.res/p.tvp", "[Data]\nSampleData= EXTERN \"notes.txt\"\n\n"); }, "p.tvp", false},
        {"an external copy replaced by a file of the user",
         [] {
             fs::remove("p.res/h.txt");
             write_file("p.res/h.txt", "my notes\n");
         },
         "h.txt", true},
        {"an external copy edited in place", [] { std::ofstream("p.res/h.txt", std::ios::app) << "3 4\n"; },
         "h.txt", true},
        {"the external file edited after the stop", [] { write_file("h.txt", "5\t6\n"); }, "h.txt", true},
        {"the external copy a link to the external file",
         [] {
             write_file("h.txt", "1 2\n");   // a beginning of its own copy
             fs::remove("p.res/h.txt");
             fs::create_hard_link("h.txt", "p.res/h.txt");
         },
         "h.txt", true},
        {"the whole copy made read-only", [] { fs::permissions("p.res/p.tvp", fs::perms::owner_read); }, "p.tvp",
         false},
        {"the whole external copy made read-only", [] { fs::permissions("p.res/h.txt", fs::perms::owner_read); },
         "h.txt", true},
        {"a record of the earlier form listing the user's file",
         [] { std::ofstream("p.res/p_copies.txt", std::ios::app) << "1 2 9 3 notes.txt\n"; }, "notes.txt", true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("p.res");
        write_file("p.tvp", project);
        write_file("h.txt", "1\t2\n");
        interrupted_run();
        write_file("p.res/notes.txt", "1 2\n");   // the bytes of a beginning of h.txt's copy
        c.change();
        std::string const project_before = read_file("p.tvp"), external_before = read_file("h.txt");
        std::string const kept = std::string("p.res/") + c.kept;
        // Only a small regular file is read back: a pipe would block, the
        // sparse file is large.
        auto bytes_of = [&](struct stat const& st) {
            return S_ISREG(st.st_mode) && st.st_size < 4096 ? read_file(kept) : std::string();
        };
        struct stat before;
        ASSERT_EQ(lstat(kept.c_str(), &before), 0);
        std::string const kept_before = bytes_of(before);
        cleaner run;
        run.execute('\0', "p.tvp");
        EXPECT_EQ(run.get_clean_proj() != nullptr, c.runs);
        run.rm_clean_files();
        struct stat after;
        ASSERT_EQ(lstat(kept.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(bytes_of(after), kept_before);
        EXPECT_EQ(read_file("p.res/notes.txt"), "1 2\n");
        EXPECT_EQ(read_file("p.tvp"), project_before);
        EXPECT_EQ(read_file("h.txt"), external_before);
    }
}

// The result directory replaced by a link while the run goes on: the end of
// the run deletes its copies in the directory it opened (now moved), and
// nothing where the link leads.
TEST_F(CleanerLeftoversTest, CopiesAreDeletedOnlyInTheDirectoryTheRunOpened)
{
    fs::create_directory("archive");
    write_file("archive/p.tvp", "another project");
    write_file("archive/h.txt", "other data");
    cleaner c;
    c.execute('\0', "p.tvp");
    ASSERT_NE(c.get_clean_proj(), nullptr);
    fs::rename("p.res", "p.res.moved");
    fs::create_directory_symlink("archive", "p.res");
    c.rm_clean_files();
    EXPECT_EQ(read_file("archive/p.tvp"), "another project");
    EXPECT_EQ(read_file("archive/h.txt"), "other data");
    EXPECT_TRUE(files_in("p.res.moved").empty());
}

// A copy replaced by another file while the run goes on is not the run's:
// it stays, and the next run, which would write other bytes there, does
// not take it for a leftover either.
TEST_F(CleanerLeftoversTest, ACopyReplacedDuringTheRunIsKept)
{
    {
        cleaner c;
        c.execute('\0', "p.tvp");
        fs::remove("p.res/p.tvp");
        write_file("p.res/p.tvp", "written by the user meanwhile\n");
        c.rm_clean_files();
    }
    EXPECT_EQ(read_file("p.res/p.tvp"), "written by the user meanwhile\n");
    cleaner next;
    next.execute('\0', "p.tvp");
    EXPECT_EQ(next.get_clean_proj(), nullptr);
    EXPECT_EQ(read_file("p.res/p.tvp"), "written by the user meanwhile\n");
}

}  // namespace
