// Tests of what the cleaner deletes: the copies that a run killed before
// its end left in the result directory are the killed run's own by its
// record, and the next run replaces them whatever the project or its
// external files hold by then, whatever their mode; a file that no run
// left as it made it (the user's, a copy edited by hand, a link) is never
// deleted; and the copies of a run are deleted only in the directory the
// run opened, only while they are still the files it made.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

    // A run killed outright once its copies are made: in a process of its
    // own, which ends without unwinding anything.
    static void interrupted_run()
    {
        pid_t const pid = fork();
        if (pid == 0) {
            cleaner c;
            c.execute('\0', "p.tvp");
            _exit(c.get_clean_proj() != nullptr ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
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
    EXPECT_EQ(files_in("p.res"), (std::set<std::string>{"h.txt", "p.tvp", "p.copies"}));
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

// What the user does after the kill, before the next run: edit the
// project (a title, a new external file), edit an external file, delete the
// result directory's files, make a copy read-only. The killed run's copies
// are its own whatever the project holds now and whatever their mode: the next run replaces them and leaves none. A
// file of the user's, whose name the killed run's external copy had to
// avoid, stays.
TEST_F(CleanerLeftoversTest, CopiesOfAKilledRunGoWhateverTheUserEdits)
{
    struct Case {
        char const* what;
        void (*change)();
    } const cases[] = {
        {"nothing", [] {}},
        {"the project's title edited", [] { write_file("p.tvp", std::string(project) + "Title=\"b\"\n"); }},
        {"a second external file named",
         [] {
             write_file("k.txt", "3\n");
             write_file("p.tvp", std::string(project) + "X= EXTERN \"k.txt\"\n");
         }},
        {"the external file edited", [] { write_file("h.txt", "5\t6\n"); }},
        {"the copies deleted by hand", [] {
             fs::remove("p.res/p.tvp");
             fs::remove("p.res/h_2.txt");
         }},
        {"the project's copy made read-only", [] { fs::permissions("p.res/p.tvp", fs::perms::owner_read); }},
        {"the external copy made read-only", [] { fs::permissions("p.res/h_2.txt", fs::perms::owner_read); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("p.res");
        fs::create_directory("p.res");
        write_file("p.res/h.txt", "the user's notes\n");
        write_file("p.tvp", project);
        write_file("h.txt", "1\t2\n");
        interrupted_run();
        ASSERT_EQ(read_file("p.res/h_2.txt"), "1 2\n\n");
        c.change();
        std::string const project_now = read_file("p.tvp"), external_now = read_file("h.txt");
        cleaner next;
        next.execute('\0', "p.tvp");
        ASSERT_STREQ(next.get_clean_proj(), "p.res/p.tvp");
        // The copy takes the same name again, not "h_3.txt".
        EXPECT_NE(read_file("p.res/p.tvp").find("EXTERN \"h_2.txt\""), std::string::npos);
        next.rm_clean_files();
        EXPECT_EQ(files_in("p.res"), std::set<std::string>{"h.txt"});
        EXPECT_EQ(read_file("p.res/h.txt"), "the user's notes\n");
        EXPECT_EQ(read_file("p.tvp"), project_now);
        EXPECT_EQ(read_file("h.txt"), external_now);
    }
}

// What a killed run left, then changed by the user, or a file that no run
// made: whatever is not a recorded copy as it was made stays, and a project
// copy's name taken by it stops the run. A file that holds the very bytes
// the run would write is the user's too when no record names it.
TEST_F(CleanerLeftoversTest, AFileNoRunLeftAsItMadeItIsKept)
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
        {"the external copy a link to the external file",
         [] {
             write_file("h.txt", "1 2\n");   // a beginning of its own copy
             fs::remove("p.res/h.txt");
             fs::create_hard_link("h.txt", "p.res/h.txt");
         },
         "h.txt", true},
        {"the record edited by hand to name the user's file",
         [] {
             std::ofstream("p.res/p.copies/record", std::ios::app) << "0123456789abcdef 3 1 2 5 1 2 33188 notes.txt\n";
         },
         "notes.txt", false},
        {"the record deleted: the copy's very bytes, no run's", [] { fs::remove_all("p.res/p.copies"); }, "p.tvp",
         false},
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
