// Tests of LeftoverCopy: a file read in step with the bytes expected there
// is the expected bytes, a beginning of them, or another file.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "foundation/file_descriptor.h"
#include "project/input/leftover_copy.h"
#include "report/scratch_dir.h"

namespace {

using Verdict = LeftoverCopy::Verdict;
using Line = LeftoverCopy::Line;

class LeftoverCopyTest : public ScratchDirTest {};

// One step of what is expected: bytes, or (max > 0) a line of unknown bytes
// read with the bound max, whose reading gives line_read and text.
struct Step {
    std::string bytes;
    std::size_t max;
    Line line_read;
    std::string text;
};

Step bytes(std::string text)
{
    return {std::move(text), 0, Line::whole, ""};
}

Step line(Line read, std::string text)
{
    return {"", 6, read, std::move(text)};
}

TEST_F(LeftoverCopyTest, VerdictOfTheBytesFound)
{
    struct Case {
        char const* what;
        std::string file;
        std::vector<Step> steps;
        Verdict verdict;
    };
    Case const cases[] = {
        {"the expected bytes", "ab\ncd\n", {bytes("ab\n"), bytes("cd\n")}, Verdict::whole},
        {"a beginning cut within a line", "ab\nc", {bytes("ab\n"), bytes("cd\n")}, Verdict::start},
        {"a beginning cut at a line end", "ab\n", {bytes("ab\n"), bytes("cd\n")}, Verdict::start},
        {"an empty file", "", {bytes("ab\n")}, Verdict::start},
        {"a byte that differs", "ab\ncx\n", {bytes("ab\n"), bytes("cd\n")}, Verdict::other},
        {"more than the expected bytes", "ab\ncd\nx", {bytes("ab\n"), bytes("cd\n")}, Verdict::other},
        {"a line read, then the rest", "ab\nname\ncd\n", {bytes("ab\n"), line(Line::whole, "name"), bytes("cd\n")},
         Verdict::whole},
        {"a line cut within it", "ab\nna", {bytes("ab\n"), line(Line::cut, "na"), bytes("cd\n")}, Verdict::start},
        {"the file ended before the line", "ab\n", {bytes("ab\n"), line(Line::ended, "")}, Verdict::start},
        {"a line longer than its bound", "ab\nname too long\n", {bytes("ab\n"), line(Line::too_long, "")},
         Verdict::other},
        {"a cut line longer than its bound", "ab\nname too long", {bytes("ab\n"), line(Line::too_long, "")},
         Verdict::other},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("left", c.file);
        FileDescriptor const dir(open(".", O_RDONLY | O_DIRECTORY));
        LeftoverCopy left(dir.get(), "left");
        ASSERT_TRUE(left.found());
        for (Step const& step : c.steps) {
            if (step.max == 0) {
                left.expect(step.bytes);
                continue;
            }
            std::string text;
            EXPECT_EQ(left.next_line(step.max, text), step.line_read);
            EXPECT_EQ(text, step.text);
        }
        EXPECT_EQ(left.verdict(), c.verdict);
    }
}

// Only a regular file is a leftover: a link, a directory or a named pipe
// (which would block a reader) is not opened as one.
TEST_F(LeftoverCopyTest, OnlyARegularFileIsFound)
{
    write_file("file", "x");
    std::filesystem::create_symlink("file", "link");
    std::filesystem::create_directory("directory");
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    FileDescriptor const dir(open(".", O_RDONLY | O_DIRECTORY));
    EXPECT_TRUE(LeftoverCopy(dir.get(), "file").found());
    for (char const* name : {"link", "directory", "pipe", "missing"}) {
        SCOPED_TRACE(name);
        LeftoverCopy left(dir.get(), name);
        EXPECT_FALSE(left.found());
        EXPECT_EQ(left.verdict(), Verdict::other);
    }
}

}  // namespace
