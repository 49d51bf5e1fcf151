// Tests of the project cleaner: the normalised copies of a project and of
// its external files, the locus separator taken from each project itself,
// and the rule that a user's file is never written or deleted. Every
// expected copy is written by hand from the cleaning rules.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/file_descriptor.h"
#include "foundation/file_helpers.h"
#include "foundation/file_size_limit.h"
#include "project/input/cleaner.h"
#include "project/profile_settings.h"
#include "report/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

class CleanerTest : public ScratchDirTest {
protected:
    void SetUp() override
    {
        ScratchDirTest::SetUp();
        saved_separator_ = ProfileSettings::LocusSeparator;
    }
    void TearDown() override
    {
        ProfileSettings::LocusSeparator = saved_separator_;
        ScratchDirTest::TearDown();
    }

    // Writes the project p.tvp with the text, cleans it and returns its copy,
    // which is then deleted as after a run.
    static std::string clean_project(std::string const& text)
    {
        write_file("p.tvp", text);
        cleaner c;
        EXPECT_EQ(c.execute('\0', "p.tvp"), 1);
        EXPECT_STREQ(c.get_clean_proj(), "p.res/p.tvp");
        std::string const copy = read_file("p.res/p.tvp");
        c.rm_clean_files();
        return copy;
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

struct NormalisationCase {
    char const* what;
    std::string project;
    std::string copy;
};

TEST_F(CleanerTest, ProjectLinesAreNormalised)
{
    std::string const tab_comment = "\t#";
    std::vector<NormalisationCase> const cases = {
        {"tabs, runs of blanks and a trailing comment", "NbSamples\t=\t2   # two samples\n",
         "NbSamples = 2\n\n"},
        {"one leading blank stays, also inside quotes", "   Title = \"a  b\"  \n", " Title = \"a b\"\n\n"},
        {"comment-only, empty and blank lines vanish", "# comment only\n\n \t \r\nx\n", "x\n\n"},
        {"CRLF line ends", "a\tb\r\nc \r\n", "a b\nc\n\n"},
        {"a last line without line end", "last line", "last line\n\n"},
        {"a '#' inside quotes still cuts", "Title=\"a#b\"\n", "Title=\"a\n\n"},
        {"an empty project", "", "\n"},
        {"10,000 characters are normalised", tab_comment + std::string(9998, 'x') + "\n", "\n"},
        {"10,001 characters are normalised", tab_comment + std::string(9999, 'x') + "\n", "\n"},
        {"100,000 characters are normalised", "a\t b" + std::string(99996, 'x') + "\t", "a bx" + std::string(99995, 'x') + "\n\n"},
    };
    for (auto const& c : cases) EXPECT_EQ(clean_project(c.project), c.copy) << c.what;
}

// A line reads alike whichever its line end and whatever its length: a
// sequence line of a Windows file longer than 10,000 characters kept the
// carriage return of its CR LF, which the reader took for a base.
TEST_F(CleanerTest, LongLinesReadAlikeWithEveryLineEnd)
{
    for (std::size_t length : {9999u, 10000u, 10001u, 100000u})
        for (char const* end : {"\n", "\r\n", "\r"}) {
            // "h1 1 " and bases up to the length of the line.
            std::string const bases(length - 5, 'A');
            std::string const project = "h1\t1 " + bases + end + "}" + end;
            SCOPED_TRACE(std::to_string(length) + (end[0] == '\n' ? " LF" : end[1] ? " CR LF" : " CR"));
            EXPECT_EQ(clean_project(project), "h1 1 " + bases + "\n}\n\n");
        }
}

struct SeparatorCase {
    char const* declaration;   // the project's declaration lines
    char const* declared;      // the same lines in the copy
    char const* data;          // the copy of the data line a,b;c|d<TAB>e
};

TEST_F(CleanerTest, ProjectIsCleanedWithItsOwnSeparator)
{
    ProfileSettings::LocusSeparator = '|';   // left by an earlier project: never used
    std::vector<SeparatorCase> const cases = {
        {"LocusSeparator=','", "LocusSeparator=WHITESPACE", "a b;c|d e"},
        {"LocusSeparator = \"|\"", "LocusSeparator=WHITESPACE", "a,b;c d e"},
        {"LocusSeparator=;\r", "LocusSeparator=WHITESPACE", "a,b c|d e"},   // unquoted, CRLF
        {"LocusSeparator=TAB", "LocusSeparator=WHITESPACE", "a,b;c|d e"},
        {"LocusSeparator=NONE", "LocusSeparator=NONE", "a,b;c|d e"},
        {"LocusSeparator='--'", "LocusSeparator='--'", "a,b;c|d e"},   // refused by the reader
        {"LocusSeparator ','", "LocusSeparator ','", "a,b;c|d e"},     // no '=': no value
        {"Title=\"no declaration\"", "Title=\"no declaration\"", "a,b;c|d e"},
        {"LocusSeparator=','\nLocusSeparator=';'", "LocusSeparator=WHITESPACE\nLocusSeparator=WHITESPACE",
         "a,b c|d e"},   // the last declaration holds
        {"Title=\"LocusSeparator demo\"\nLocusSeparator=','",
         "Title=\"LocusSeparator demo\"\nLocusSeparator=WHITESPACE", "a b;c|d e"},
    };
    for (auto const& c : cases) {
        std::string const project = std::string(c.declaration) + "\na,b;c|d\te\n";
        EXPECT_EQ(clean_project(project), std::string(c.declared) + "\n" + c.data + "\n\n") << c.declaration;
    }
}

TEST_F(CleanerTest, CopiesDoNotDependOnTheOrderOfProjects)
{
    write_file("A.tvp", "[Profile]\nLocusSeparator=','\n[Data]\nSampleData= EXTERN \"a.txt\"\n1,2,,3\n");
    write_file("a.txt", "x,y;z\n");
    write_file("B.tvp", "[Profile]\nLocusSeparator=';'\n[Data]\n1;2,3\n");
    write_file("C.tvp", "[Profile]\nDataType=FREQUENCY\n[Data]\n1,2;3\n");
    struct Expected {
        char const* project;
        char separator;   // what the run leaves in the class-wide value
        std::string copy;
        std::string external;
    };
    std::vector<Expected> const projects = {
        {"A", ',', "[Profile]\nLocusSeparator=WHITESPACE\n[Data]\nSampleData= EXTERN \"a.txt\"\n1 2 3\n\n",
         "x y;z\n\n"},
        {"B", ';', "[Profile]\nLocusSeparator=WHITESPACE\n[Data]\n1 2,3\n\n", ""},
        {"C", '\0', "[Profile]\nDataType=FREQUENCY\n[Data]\n1,2;3\n\n", ""},
    };
    for (std::vector<int> const& order : {std::vector<int>{0, 1, 2}, std::vector<int>{2, 1, 0}}) {
        ProfileSettings::LocusSeparator = '\0';
        for (int i : order) {
            Expected const& e = projects[i];
            std::string const name = std::string(e.project) + ".tvp";
            cleaner c;
            c.execute(ProfileSettings::LocusSeparator, name.c_str());
            std::string const result_dir = std::string(e.project) + ".res/";
            EXPECT_EQ(read_file(result_dir + name), e.copy) << e.project;
            if (!e.external.empty()) {
                EXPECT_EQ(read_file(result_dir + "a.txt"), e.external);
            }
            c.rm_clean_files();
            ProfileSettings::LocusSeparator = e.separator;
        }
    }
}

TEST_F(CleanerTest, ExternalFilesAreReadWhereTheyAreAndCopiedIntoTheResultDirectory)
{
    fs::create_directories("proj");
    fs::create_directories("other");
    fs::create_directories("abs");
    std::string const absolute = (dir / "abs" / "pop.txt").string();
    std::string const haps = "h1\tA  C \r\n# note\n\nh2 G";
    write_file("proj/haps.txt", haps);
    write_file("proj/lower.txt", "l\n");
    write_file("other/pop.txt", "1\t2\n");
    write_file("abs/pop.txt", "3  4\n");
    write_file("proj/p.tvp",
               "[Data]\n"
               "HaplList = EXTERN \"haps.txt\"\n"
               "SampleData= EXTERN \"../other/pop.txt\"\n"
               "SampleData= EXTERN \"" + absolute + "\"\n"
               "SampleData= EXTERN \"../other/pop.txt\"\n"
               "SampleData= extern \"lower.txt\"\n"
               "SampleData= EXTERN \"missing.txt\"\n");

    cleaner c;
    c.execute('\0', "proj/p.tvp");
    EXPECT_STREQ(c.get_proj_dir(), "proj/p.res/");
    EXPECT_EQ(read_file("proj/p.res/p.tvp"),
              "[Data]\n"
              "HaplList = EXTERN \"haps.txt\"\n"
              "SampleData= EXTERN \"pop.txt\"\n"
              "SampleData= EXTERN \"pop_2.txt\"\n"
              "SampleData= EXTERN \"pop.txt\"\n"
              "SampleData= extern \"lower.txt\"\n"
              "SampleData= EXTERN \"missing.txt\"\n\n");
    // Empty and comment lines stay in an external copy; the read that meets
    // the end of the file writes the last line.
    EXPECT_EQ(read_file("proj/p.res/haps.txt"), "h1 A C\n\n\nh2 G\n");
    EXPECT_EQ(read_file("proj/p.res/pop.txt"), "1 2\n\n");
    EXPECT_EQ(read_file("proj/p.res/pop_2.txt"), "3 4\n\n");
    // Beside the copies, the folder of the run's record of them.
    EXPECT_EQ(files_in("proj/p.res"),
              (std::set<std::string>{"p.tvp", "haps.txt", "pop.txt", "pop_2.txt", "p.copies"}));

    c.rm_clean_files();
    EXPECT_TRUE(files_in("proj/p.res").empty());
    EXPECT_EQ(files_in("proj"), (std::set<std::string>{"p.tvp", "p.res", "haps.txt", "lower.txt"}));
    EXPECT_EQ(read_file("proj/haps.txt"), haps);
    EXPECT_EQ(read_file("other/pop.txt"), "1\t2\n");
    EXPECT_EQ(read_file("abs/pop.txt"), "3  4\n");
    EXPECT_EQ(files_in("other"), std::set<std::string>{"pop.txt"});
    EXPECT_EQ(files_in("abs"), std::set<std::string>{"pop.txt"});
}

TEST_F(CleanerTest, ACopyIsNeverWrittenOntoAFileBeingRead)
{
    fs::create_directories("p.res");
    write_file("p.res/in.txt", "a\tb\n");
    write_file("p.tvp", "SampleData= EXTERN \"p.res/in.txt\"\n");
    cleaner c;
    c.execute('\0', "p.tvp");
    // The name of the file there is passed over: the copy takes the next.
    EXPECT_EQ(read_file("p.res/p.tvp"), "SampleData= EXTERN \"in_2.txt\"\n\n");
    EXPECT_EQ(read_file("p.res/in_2.txt"), "a b\n\n");
    EXPECT_EQ(read_file("p.res/in.txt"), "a\tb\n");
    c.rm_clean_files();
    EXPECT_EQ(read_file("p.res/in.txt"), "a\tb\n");
    EXPECT_EQ(files_in("p.res"), std::set<std::string>{"in.txt"});
}

// A result directory that links to the project's own directory would make
// the project copy the project file: it gets no copy, so it is neither
// truncated nor deleted.
TEST_F(CleanerTest, TheProjectCopyIsNeverTheProjectFile)
{
    std::string const project = "[Data]\nSampleData= EXTERN \"h.txt\"\n";
    write_file("p.tvp", project);
    write_file("h.txt", "1\n");
    fs::create_directory_symlink(".", "p.res");
    cleaner c;
    c.execute('\0', "p.tvp");
    EXPECT_EQ(c.get_clean_proj(), nullptr);
    c.rm_clean_files();
    EXPECT_EQ(read_file("p.tvp"), project);
    EXPECT_EQ(read_file("h.txt"), "1\n");
}

// The copies go only into a result directory of the run's own: one that
// links to another directory of the user, or that holds a file of the
// project copy's name (which the run did not make), gives the project no
// copy, and nothing there is written or deleted. An external file's copy
// passes over the name of a file already there.
TEST_F(CleanerTest, CopiesGoOnlyIntoAResultDirectoryOfTheRunsOwn)
{
    std::string const project = "[Data]\nSampleData= EXTERN \"h.txt\"\n";
    write_file("p.tvp", project);
    write_file("h.txt", "1\n");
    fs::create_directory("archive");
    write_file("archive/p.tvp", "another project");
    write_file("archive/h.txt", "other data");
    auto clean = [] {
        cleaner c;
        c.execute('\0', "p.tvp");
        char const* const copy = c.get_clean_proj();
        c.rm_clean_files();
        return copy != nullptr;
    };
    fs::create_directory_symlink("archive", "p.res");
    EXPECT_FALSE(clean());
    EXPECT_EQ(files_in("archive"), (std::set<std::string>{"h.txt", "p.tvp"}));
    EXPECT_EQ(read_file("archive/p.tvp"), "another project");
    EXPECT_EQ(read_file("archive/h.txt"), "other data");

    fs::remove("p.res");
    fs::create_directory("p.res");
    write_file("p.res/p.tvp", "left by another run");
    EXPECT_FALSE(clean());
    EXPECT_EQ(files_in("p.res"), std::set<std::string>{"p.tvp"});
    EXPECT_EQ(read_file("p.res/p.tvp"), "left by another run");

    fs::remove("p.res/p.tvp");
    write_file("p.res/h.txt", "kept");
    cleaner c;
    c.execute('\0', "p.tvp");
    EXPECT_EQ(read_file("p.res/p.tvp"), "[Data]\nSampleData= EXTERN \"h_2.txt\"\n\n");
    EXPECT_EQ(read_file("p.res/h_2.txt"), "1\n\n");
    c.rm_clean_files();
    EXPECT_EQ(files_in("p.res"), std::set<std::string>{"h.txt"});
    EXPECT_EQ(read_file("p.res/h.txt"), "kept");
    EXPECT_EQ(read_file("p.tvp"), project);
}

// The result directory that the run holds is the one the copies go into:
// the cleaner takes the run's descriptor, not the directory now at the name
// (here one made in place of the held one, moved away). A result directory
// that another process has locked, with no run of this process holding it,
// gets no copy.
TEST_F(CleanerTest, CopiesGoIntoTheResultDirectoryTheRunHolds)
{
    write_file("p.tvp", "[Data]\nSampleData= EXTERN \"h.txt\"\n");
    write_file("h.txt", "1\n");
    fs::create_directory("p.res");
    {
        LockedResultDir held;
        ASSERT_EQ(held.open("p.res/"), LockedResultDir::Outcome::locked);
        fs::rename("p.res", "p.res.held");
        fs::create_directory("p.res");
        cleaner c;
        c.execute('\0', "p.tvp");
        EXPECT_STREQ(c.get_clean_proj(), "p.res/p.tvp");
        EXPECT_EQ(files_in("p.res.held"), (std::set<std::string>{"h.txt", "p.tvp", "p.copies"}));
        EXPECT_TRUE(files_in("p.res").empty());
        c.rm_clean_files();
        EXPECT_TRUE(files_in("p.res.held").empty());
    }

    FileDescriptor const other(open("p.res", O_RDONLY | O_DIRECTORY));
    ASSERT_EQ(flock(other.get(), LOCK_EX | LOCK_NB), 0);
    cleaner c;
    c.execute('\0', "p.tvp");
    EXPECT_EQ(c.get_clean_proj(), nullptr);
    EXPECT_TRUE(files_in("p.res").empty());
}

// Files of one last component get numbered copies, each the first free
// name in order: d.txt, d_2.txt, then past d_3.txt (a file of the user in
// the result directory) and d_4.txt (the copy of a file of that very name)
// to d_5.txt and d_6.txt. A name written twice shares its copy.
TEST_F(CleanerTest, CopiesOfOneLastComponentTakeTheFirstFreeNumbers)
{
    for (char const* sub : {"s1", "s2", "s3", "s4"}) {
        fs::create_directory(sub);
        write_file(std::string(sub) + "/d.txt", std::string(sub + 1) + "\n");
    }
    write_file("d_4.txt", "4\n");
    write_file("p.tvp", "[Data]\nA= EXTERN \"s1/d.txt\"\nB= EXTERN \"s2/d.txt\"\nC= EXTERN \"d_4.txt\"\n"
                        "D= EXTERN \"s3/d.txt\"\nE= EXTERN \"s1/d.txt\"\nF= EXTERN \"s4/d.txt\"\n");
    fs::create_directory("p.res");
    write_file("p.res/d_3.txt", "the user's\n");
    cleaner c;
    c.execute('\0', "p.tvp");
    EXPECT_EQ(read_file("p.res/p.tvp"), "[Data]\nA= EXTERN \"d.txt\"\nB= EXTERN \"d_2.txt\"\nC= EXTERN \"d_4.txt\"\n"
                                        "D= EXTERN \"d_5.txt\"\nE= EXTERN \"d.txt\"\nF= EXTERN \"d_6.txt\"\n\n");
    std::pair<char const*, char const*> const copies[] = {
        {"d.txt", "1\n\n"}, {"d_2.txt", "2\n\n"}, {"d_4.txt", "4\n\n"}, {"d_5.txt", "3\n\n"}, {"d_6.txt", "4\n\n"}};
    for (auto const& [name, bytes] : copies) EXPECT_EQ(read_file(std::string("p.res/") + name), bytes) << name;
    c.rm_clean_files();
    EXPECT_EQ(files_in("p.res"), std::set<std::string>{"d_3.txt"});
}

// The copies never take the name of a file that the run writes into the
// result directory: the log, the linkage file, and the files named after
// the project (result document, browser pages, tree data, null distributions).
TEST_F(CleanerTest, ACopyNeverTakesTheNameOfAFileTheRunWrites)
{
    struct name_case {
        char const* external;
        char const* copy;
    } const cases[] = {
        {"Tavimoro_log.txt", "Tavimoro_log_2.txt"},
        {"ld_dis.xl", "ld_dis_2.xl"},
        {"p.htm", "x2_p.htm"},
        {"p.xml", "x2_p.xml"},
        {"p_main.htm", "x2_p_main.htm"},
        {"p.js", "x2_p.js"},
        {"p.va", "x2_p.va"},
        {"pop.txt", "pop.txt"},
        {"p2.txt", "p2.txt"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.external);
        fs::remove_all("p.res");
        write_file(c.external, "h1 1 A\n");
        write_file("p.tvp", std::string("SampleData= EXTERN \"") + c.external + "\"\n");
        cleaner copies;
        copies.execute('\0', "p.tvp");
        EXPECT_EQ(read_file("p.res/p.tvp"), std::string("SampleData= EXTERN \"") + c.copy + "\"\n\n");
        EXPECT_EQ(read_file(std::string("p.res/") + c.copy), "h1 1 A\n\n");
        copies.rm_clean_files();
        EXPECT_TRUE(files_in("p.res").empty());
    }
}

// A copy's name that takes a number and is then longer than a file name
// holds in the result directory refuses the project before the copy is
// made: standard error names the external file, the name, its length, what
// took the name without the number and what to do, and the user's files
// stay. One byte shorter, the numbered name fits. The lengths: a name
// "<stem>.txt" numbered "<stem>_2.txt" is 2 bytes longer, and a name of
// the run's own files ("p_...") numbered "x2_p_..." 3 bytes longer.
TEST_F(CleanerTest, ACopysNameThatDoesNotFitRefusesTheProject)
{
    std::size_t const limit = static_cast<std::size_t>(pathconf(".", _PC_NAME_MAX));   // 255 on most
    auto named = [](std::size_t length) { return std::string(length - 4, 'a') + ".txt"; };
    std::string const fits = named(limit - 2), over = named(limit - 1);
    std::string const own_name = "p_" + std::string(limit - 8, 'a') + ".txt";
    std::string const lengths = " bytes, where a file name holds at most " + std::to_string(limit);
    std::string const then = " or more, then run the project again: nothing was run\n";
    struct Row {
        char const* what;
        std::vector<std::string> externals;   // as the project names them
        std::string users;                    // a file of the user's in p.res/
        std::string refusal;                  // empty: the project is copied
    } const rows[] = {
        {"a file at the copy's name, the numbered name fits", {fits}, fits, ""},
        {"a file at the copy's name, the numbered name a byte too long", {over}, over,
         "the cleaned copy of the external file " + over + " would be named p.res/" + std::string(limit - 5, 'a') +
             "_2.txt, of " + std::to_string(limit + 1) + lengths + ", as a file stands at p.res/" + over +
             ": move p.res/" + over + " elsewhere or shorten the external file's name by 1 byte" + then},
        {"two external files of one name", {"s1/" + over, "s2/" + over}, "",
         "the cleaned copy of the external file s2/" + over + " would be named p.res/" +
             std::string(limit - 5, 'a') + "_2.txt, of " + std::to_string(limit + 1) + lengths +
             ", as another external file's copy is named p.res/" + over +
             ": shorten the external file's name by 1 byte" + then},
        {"a name of the run's own files", {own_name}, "",
         "the cleaned copy of the external file " + own_name + " would be named p.res/x2_" + own_name + ", of " +
             std::to_string(limit + 1) + lengths + ", as p.res/" + own_name +
             " is a name of the run's own files: shorten the external file's name by 1 byte" + then},
    };
    fs::create_directory("s1");
    fs::create_directory("s2");
    for (Row const& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all("p.res");
        fs::create_directory("p.res");
        std::string project = "[Data]\n";
        for (std::string const& external : row.externals) {
            write_file(external, "1\n");
            project += "A= EXTERN \"" + external + "\"\n";
        }
        write_file("p.tvp", project);
        if (!row.users.empty()) write_file("p.res/" + row.users, "the user's\n");
        testing::internal::CaptureStderr();
        std::set<std::string> left;
        {
            cleaner c;
            c.execute('\0', "p.tvp");
            EXPECT_EQ(c.copies_whole(), row.refusal.empty());
            if (row.refusal.empty()) {
                EXPECT_EQ(read_file("p.res/" + std::string(limit - 6, 'a') + "_2.txt"), "1\n\n");
            }
            c.rm_clean_files();
            left = files_in("p.res");
        }
        std::string const said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, row.refusal.empty() ? "" : "tavicore: " + row.refusal);
        EXPECT_EQ(left, row.users.empty() ? std::set<std::string>{} : std::set<std::string>{row.users});
        if (!row.users.empty()) {
            EXPECT_EQ(read_file("p.res/" + row.users), "the user's\n");
        }
        EXPECT_EQ(read_file("p.tvp"), project);
    }
}

TEST_F(CleanerTest, AnExternOnALineOverAThousandCharactersIsNotFollowed)
{
    write_file("h1000.txt", "x\n");
    write_file("h1001.txt", "y\n");
    std::string const head = "SampleData= EXTERN \"h100";
    std::string const line1000 = head + "0.txt\" " + std::string(1000 - head.size() - 7, 'z');
    std::string const line1001 = head + "1.txt\" " + std::string(1001 - head.size() - 7, 'z');
    ASSERT_EQ(line1000.size(), 1000u);
    ASSERT_EQ(line1001.size(), 1001u);
    write_file("p.tvp", line1000 + "\n" + line1001 + "\n");
    cleaner c;
    c.execute('\0', "p.tvp");
    EXPECT_EQ(read_file("p.res/p.tvp"), line1000 + "\n" + line1001 + "\n\n");
    EXPECT_EQ(files_in("p.res"), (std::set<std::string>{"p.tvp", "h1000.txt", "p.copies"}));
}

TEST_F(CleanerTest, ProjectWithoutDirectoryAndProjectThatCannotBeRead)
{
    write_file("h.txt", "1\n");
    cleaner c;
    c.execute('\0', "missing.tvp");
    EXPECT_EQ(c.get_clean_proj(), nullptr);
    EXPECT_STREQ(c.get_proj_dir(), "");
    c.rm_clean_files();
    EXPECT_FALSE(fs::exists("missing.res"));

    write_file("p.tvp", "HaplList= EXTERN \"h.txt\"\n");
    cleaner copies;
    copies.execute('\0', "p.tvp");
    EXPECT_EQ(read_file("p.res/p.tvp"), "HaplList= EXTERN \"h.txt\"\n\n");
    EXPECT_EQ(read_file("p.res/h.txt"), "1\n\n");
}

// A copy cut by a full disk (here by a file-size limit, which fails a
// write as a full disk does) is never read: the cleaner tells the run, the
// cut copy is deleted at once, no copy is made after it, and the user's
// files stay as they are. A copy written whole before it stays for the run
// to read, until the cleaner goes: whatever way the run ends, the copies go.
TEST_F(CleanerTest, ACopyThatCannotBeWrittenWholeIsDeleted)
{
    std::string lines;
    for (int i = 0; i < 1000; ++i) lines += "1\t2\n";   // a copy of 4,001 bytes
    struct Case {
        char const* what;
        std::string project;
        std::set<std::string> left;
    };
    Case const cases[] = {
        {"the project copy", "[Data]\n" + lines + "SampleData= EXTERN \"h.txt\"\n", {"p.copies"}},
        {"an external copy", "[Data]\nSampleData= EXTERN \"h.txt\"\nX= EXTERN \"k.txt\"\n", {"p.tvp", "p.copies"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("p.res");
        write_file("p.tvp", c.project);
        write_file("h.txt", lines);
        write_file("k.txt", "3\n");
        // Run apart under the limit: 1 when the copies are whole, 2 when
        // the result directory holds other names than c.left meanwhile.
        int const outcome = tavi_test::with_file_size_limit(1000, [&c] {
            cleaner copies;
            copies.execute('\0', "p.tvp");
            return (copies.copies_whole() ? 1 : 0) | (files_in("p.res") == c.left ? 0 : 2);
        });
        EXPECT_EQ(outcome, 0);
        EXPECT_TRUE(files_in("p.res").empty());
        EXPECT_EQ(read_file("p.tvp"), c.project);
        EXPECT_EQ(read_file("h.txt"), lines);
    }
}

}  // namespace
