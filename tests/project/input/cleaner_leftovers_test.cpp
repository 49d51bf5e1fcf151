// Tests of what the cleaner deletes: the copies that an interrupted run
// left in the result directory are recognised and replaced, while a file
// that is not exactly what a run wrote is never deleted, and the copies of
// a run are deleted only in the directory the run opened, only while they
// are still the files it made.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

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
    EXPECT_EQ(files_in("p.res"), (std::set<std::string>{"h.txt", "p.tvp", "p_copies.txt"}));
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

// What an interrupted run left, then changed by the user: whatever is not
// byte for byte the listed file stays, and a project copy's name taken by
// it stops the run.
TEST_F(CleanerLeftoversTest, AFileThatIsNotExactlyWhatARunLeftIsKept)
{
    struct Case {
        char const* what;
        void (*change)();
        char const* kept;   // the name in p.res that must be kept
        bool runs;          // the project gets its copy
    };
    Case const cases[] = {
        {"the copy edited in place", [] { std::ofstream("p.res/p.tvp", std::ios::app) << "x\n"; }, "p.tvp", false},
        {"the copy replaced by a file of the same bytes",
         [] {
             // Made while the copy still exists: another file.
             write_file("p.res/same", read_file("p.res/p.tvp"));
             fs::rename("p.res/same", "p.res/p.tvp");
         },
         "p.tvp", false},
        {"the copy replaced by a link",
         [] {
             fs::remove("p.res/p.tvp");
             fs::create_symlink("../h.txt", "p.res/p.tvp");
         },
         "p.tvp", false},
        {"an external copy replaced by a file of the user",
         [] {
             fs::remove("p.res/h.txt");
             write_file("p.res/h.txt", "my notes\n");
         },
         "h.txt", true},
        {"a record listing the user's file",
         [] { std::ofstream("p.res/p_copies.txt", std::ios::app) << "1 2 9 3 notes.txt\n"; }, "notes.txt", true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("p.res");
        interrupted_run();
        write_file("p.res/notes.txt", "my notes\n");
        c.change();
        std::string const before = read_file(std::string("p.res/") + c.kept);
        cleaner run;
        run.execute('\0', "p.tvp");
        EXPECT_EQ(run.get_clean_proj() != nullptr, c.runs);
        run.rm_clean_files();
        EXPECT_TRUE(exists(fs::symlink_status(fs::path("p.res") / c.kept)));
        EXPECT_EQ(read_file(std::string("p.res/") + c.kept), before);
        EXPECT_EQ(read_file("p.res/notes.txt"), "my notes\n");
        EXPECT_EQ(read_file("h.txt"), "1\t2\n");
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
// it stays, and stays listed, so the next run does not take it for a
// leftover either.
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
