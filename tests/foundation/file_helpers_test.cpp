// File helpers: phase-file heads byte for byte, copies, deletion,
// directory creation and path tests.
#include "foundation/file_helpers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/log_dir_fixture.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary so that carriage returns and line ends are compared as stored. A file that
// cannot be opened gives an empty string, so a comparison with non-empty text fails for a missing
// file too.
std::string read_file(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileHelpersTest : public tavi_test::LogDirTest {};

TEST_F(FileHelpersTest, PhaseFileHeadIsAProjectHead)
{
    std::ostringstream out;
    write_Tavimoro_header_gibbs("Modal phase estimated with the QMS algorithm", 3, 2, out);
    EXPECT_EQ(out.str(),
              "\n"
              "[Profile]\n"
              "\tTitle=\"Modal phase estimated with the QMS algorithm\"\n"
              "\tNbSamples=3\n"
              "\tGenotypicData=1\n"
              "\tGameticPhase=1\n"
              "\tRecessiveData=0\n"
              "\tDataType=MICROSAT\n"
              "\tLocusSeparator=TAB\n"
              "\tMissingData='?'\n"
              "\n"
              "[Data]\n"
              "\t[[Samples]]\n"
              "\n");
}

TEST_F(FileHelpersTest, PhaseFileHeadNamesEachDataType)
{
    // The index is the data type code passed to the head writer, so the order of the entries
    // matters: code 0 must give DNA, code 2 MICROSAT, code 4 FREQUENCY. A new entry also needs a
    // higher bound in the loop below.
    char const* expected[] = {
        "\tDataType=DNA\n\tLocusSeparator=NONE\n",      "\tDataType=RFLP\n\tLocusSeparator=NONE\n",
        "\tDataType=MICROSAT\n\tLocusSeparator=TAB\n",  "\tDataType=STANDARD\n\tLocusSeparator=TAB\n",
        "\tDataType=FREQUENCY\n\tLocusSeparator=TAB\n",
    };
    for (int type = 0; type < 5; ++type) {
        std::ostringstream out;
        write_Tavimoro_header_gibbs("t", 1, type, out);
        // The neighbouring lines are part of the searched text, so the type and its separator must
        // stand directly between them, not just somewhere in the head.
        EXPECT_NE(out.str().find(std::string("\tRecessiveData=0\n") + expected[type] + "\tMissingData='?'\n"),
                  std::string::npos)
            << type;
    }
}

TEST_F(FileHelpersTest, SampleBlock)
{
    std::ostringstream out;
    write_Tavimoro_sample_header_gibbs("pop 1", 12, out);
    // The caller writes the data rows between header and footer. The row ends its own line, so the
    // newline that opens the footer shows up as an empty line before the closing brace.
    out << "ind1\t1\t0 1\n";
    write_Tavimoro_sample_footer_gibbs(out);
    EXPECT_EQ(out.str(),
              "\t\tSampleName=\"pop 1\"\n"
              "\t\tSampleSize=12\n"
              "\t\tSampleData= {\n"
              "ind1\t1\t0 1\n"
              "\n"
              "\t\t}\n");
}

TEST_F(FileHelpersTest, CopyWritesEveryLineAndOneMoreNewline)
{
    struct Case {
        std::string source;
        std::string target;
    };
    std::string long_line(250000, 'x');
    // Each source line is written with a newline, then one more follows. "a" becomes "a\n" and
    // then "a\n\n", while an empty source has no line and yields the extra newline alone. A
    // carriage return is kept as part of its line.
    std::vector<Case> cases = {
        {"", "\n"},
        {"a", "a\n\n"},
        {"a\nb\n", "a\nb\n\n"},
        {"a\r\n\n", "a\r\n\n\n"},
        {long_line + "\nz", long_line + "\nz\n\n"},   // no line is cut
    };
    for (auto const& c : cases) {
        fs::path source = write_file("source.txt", c.source);
        // The same target serves all the cases, so from the second one on the copy also has to
        // replace the previous result.
        fs::path target = dir / "target.txt";
        EXPECT_TRUE(MY_CopyFile(target.c_str(), source.c_str()));
        // Compared as a whole, so that a failure does not print the long line.
        EXPECT_TRUE(read_file(target) == c.target) << "source " << c.source.substr(0, 10);
        EXPECT_TRUE(read_file(source) == c.source) << "source " << c.source.substr(0, 10);
    }
}

TEST_F(FileHelpersTest, CopyReplacesAnExistingTarget)
{
    fs::path source = write_file("source.txt", "new\n");
    // The old text is 12 bytes and the copy only 5, so a target that was not truncated would show
    // leftover bytes.
    fs::path target = write_file("target.txt", "old old old\n");
    EXPECT_TRUE(MY_CopyFile(target.c_str(), source.c_str()));
    EXPECT_EQ(read_file(target), "new\n\n");
}

TEST_F(FileHelpersTest, CopyRefusals)
{
    fs::path source = write_file("source.txt", "keep me\n");
    fs::create_directory(dir / "sub");
    // Opening this link for writing would truncate the source itself, so a comparison of path
    // names is not enough to refuse the copy.
    fs::create_symlink(source, dir / "link.txt");
    struct Case {
        fs::path target;
        fs::path source;
        char const* what;
    };
    std::vector<Case> cases = {
        {dir / "target.txt", dir / "missing.txt", "missing source"},
        {source, source, "same path"},
        {dir / "sub" / ".." / "source.txt", source, "same file by another path"},
        {dir / "link.txt", source, "link to the source"},
        {dir / "sub", source, "target is a directory"},
        {dir / "nodir" / "t.txt", source, "target directory missing"},
    };
    for (auto const& c : cases) {
        EXPECT_FALSE(MY_CopyFile(c.target.c_str(), c.source.c_str())) << c.what;
        // Checked after each refusal, because a copy that opened its target before finding it to
        // be the source would already have emptied it.
        EXPECT_EQ(read_file(source), "keep me\n") << c.what;
    }
    // A missing source must be noticed before the target is created, or an empty file would stay
    // behind.
    EXPECT_FALSE(fs::exists(dir / "target.txt"));
}

// What stands at a path as an input: only a regular file (also through a
// link) is one; a named pipe is told apart without waiting for a writer.
TEST_F(FileHelpersTest, InputKindTellsARegularFileApart)
{
    fs::path const file = write_file("p.tvp", "x\n");
    fs::create_directory(dir / "d.tvs");
    ASSERT_EQ(mkfifo((dir / "pipe.tvs").c_str(), 0600), 0);
    fs::create_symlink(file, dir / "link.tvp");
    // Reading this device never ends, so the kind has to come from what the link leads to, not
    // from the link or its name.
    fs::create_symlink("/dev/zero", dir / "zero.tvs");
    struct Case {
        fs::path path;
        InputKind kind;
        char const* why;
    };
    std::vector<Case> const cases = {
        {file, InputKind::regular, ""},
        {dir / "link.tvp", InputKind::regular, ""},
        {dir / "missing.tvp", InputKind::missing, "cannot be read (No such file or directory)"},
        {dir / "d.tvs", InputKind::directory, "is a directory, not a file"},
        {dir / "pipe.tvs", InputKind::not_regular, "is not a regular file (a named pipe or a device)"},
        {dir / "zero.tvs", InputKind::not_regular, "is not a regular file (a named pipe or a device)"},
        {"/dev/null", InputKind::not_regular, "is not a regular file (a named pipe or a device)"},
    };
    for (auto const& c : cases) {
        InputKind const kind = input_kind(c.path.c_str());
        EXPECT_EQ(kind, c.kind) << c.path;
        EXPECT_EQ(why_unreadable(kind), c.why) << c.path;
    }
}

TEST_F(FileHelpersTest, DeleteRemovesWritableFilesOnly)
{
    fs::path plain = write_file("plain.txt", "x\n");
    fs::path read_only = write_file("read_only.txt", "keep\n");
    // On POSIX, unlinking depends on the directory's permissions, not the file's. A bare unlink
    // would therefore remove this file, and the check below shows that the helper spares it.
    fs::permissions(read_only, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::path target = write_file("target.txt", "target\n");
    fs::path link = dir / "link.txt";
    fs::create_symlink(target, link);
    fs::create_directory(dir / "sub");

    EXPECT_EQ(MY_DeleteFile(plain.c_str()), 1);
    EXPECT_FALSE(fs::exists(plain));
    // The result is 1 whether or not anything was removed, so only the look at the file system
    // afterwards tells the outcomes apart.
    EXPECT_EQ(MY_DeleteFile(read_only.c_str()), 1);
    EXPECT_EQ(read_file(read_only), "keep\n");
    EXPECT_EQ(MY_DeleteFile((dir / "missing.txt").c_str()), 1);
    EXPECT_FALSE(fs::exists(dir / "missing.txt"));
    EXPECT_EQ(MY_DeleteFile((dir / "sub").c_str()), 1);
    EXPECT_TRUE(fs::is_directory(dir / "sub"));
    // A link goes; the file it points to stays whole.
    EXPECT_EQ(MY_DeleteFile(link.c_str()), 1);
    // Asks about the link itself; a test that follows links would report on the target instead.
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(read_file(target), "target\n");
}

TEST_F(FileHelpersTest, CreateDirectoryWithMode0755)
{
    // The mask can only be read by setting it, so it is cleared and put back at once, before any
    // file is made.
    mode_t mask = umask(0);
    umask(mask);
    fs::path made = dir / "proj.res";
    EXPECT_EQ(MY_CreateDirectory(made.c_str()), 1);
    struct stat st;
    ASSERT_EQ(stat(made.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // 07777 drops the file type bits and keeps the permissions. With a mask of 022 the expected
    // mode is 0755, with 077 it is 0700.
    EXPECT_EQ(st.st_mode & 07777, 0755u & ~mask);
    // Existing directory and missing parent: nothing reported, result 1.
    EXPECT_EQ(MY_CreateDirectory(made.c_str()), 1);
    EXPECT_EQ(MY_CreateDirectory((dir / "no" / "parent").c_str()), 1);
    // Only the last path component is ever created, so the missing parent stays missing.
    EXPECT_FALSE(fs::exists(dir / "no"));
    EXPECT_TRUE(log_lines().empty());
}

// Needs no directory or log, hence a plain TEST. It has its own suite name because GoogleTest does
// not allow TEST and TEST_F in one suite.
TEST(FileHelpers, DetectFullPath)
{
    EXPECT_TRUE(detectFullPathInFileName("/data/x.txt"));
    EXPECT_FALSE(detectFullPathInFileName("data/x.txt"));
    EXPECT_FALSE(detectFullPathInFileName(""));
    // Only a leading slash makes a full path; a backslash is an ordinary character of a name.
    EXPECT_FALSE(detectFullPathInFileName("\\data\\x.txt"));
}

}  // namespace
