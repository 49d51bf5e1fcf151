// The map from the lines of a copy to the lines of the user's file, and
// the file that the messages of a reader name.
#include "foundation/source_lines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// A project of 9 lines whose lines 3, 4, 7 and 8 were empty or comments:
// the copy holds lines 1, 2, 5, 6, 9 of the user's file.
LineOrigins five_of_nine()
{
    LineOrigins origins("p.tvp");
    for (long line : {1, 2, 5, 6, 9}) origins.add(line);
    return origins;
}

TEST(LineOriginsTest, CopyLinesGiveTheUsersLines)
{
    struct Case {
        long copy;
        long user;
    };
    // Lines past the copy's last line (the empty line the cleaner ends the
    // copy with) keep the last difference: 6 -> 10.
    Case const cases[] = {{1, 1}, {2, 2}, {3, 5}, {4, 6}, {5, 9}, {6, 10}};
    LineOrigins const origins = five_of_nine();
    for (Case const& c : cases) EXPECT_EQ(origins.source_line(c.copy), c.user) << "copy line " << c.copy;
}

TEST(LineOriginsTest, LeadingDroppedLinesShiftTheFirstLine)
{
    LineOrigins origins("p.tvp");
    for (long line : {4, 5, 6}) origins.add(line);
    EXPECT_EQ(origins.source_line(1), 4);
    EXPECT_EQ(origins.source_line(3), 6);
}

TEST(LineOriginsTest, FileCopiedLineForLineKeepsItsLines)
{
    LineOrigins const origins("haps.txt");
    for (long line : {1L, 7L, 123456L}) EXPECT_EQ(origins.source_line(line), line);
}

// Of the nine lines, 3 and 8 were comments alone (4 and 7 empty): the
// comment named before a copy line is the last one among the user's lines
// dropped just before it.
TEST(LineOriginsTest, CommentLinesDroppedBeforeALine)
{
    LineOrigins origins = five_of_nine();
    origins.add_comment(3);
    origins.add_comment(8);
    struct Case {
        long after;
        long before;
        long comment;
    };
    Case const cases[] = {{2, 5, 3}, {6, 9, 8}, {1, 2, 0}, {5, 6, 0}, {3, 5, 0}, {2, 9, 8}};
    for (Case const& c : cases)
        EXPECT_EQ(origins.comment_between(c.after, c.before), c.comment) << c.after << " " << c.before;
    source_lines::register_copy("r.res/c.tvp", origins);
    source_lines::ReadingFile const reading("r.res/c.tvp");
    EXPECT_EQ(source_lines::comment_before(3), 3);   // copy line 3 is user line 5
    EXPECT_EQ(source_lines::comment_before(5), 8);   // copy line 5 is user line 9
    EXPECT_EQ(source_lines::comment_before(2), 0);
    EXPECT_EQ(source_lines::comment_before(1), 0);
    source_lines::forget_copy("r.res/c.tvp");
}

std::string printed(source_lines::Place const& place)
{
    std::ostringstream os;
    os << place;
    return os.str();
}

TEST(SourceLinesTest, MessagesOnACopyNameTheUsersFileAndLine)
{
    source_lines::register_copy("r.res/p.tvp", five_of_nine());
    {
        source_lines::ReadingFile const reading("r.res/./p.tvp");   // another spelling of the copy
        EXPECT_EQ(source_lines::user_line(4), 6);
        EXPECT_EQ(printed(source_lines::place(4)), " (line 6 of \"p.tvp\")");
        {
            // An external file read meanwhile is the file of the messages.
            source_lines::register_copy("r.res/haps.txt", LineOrigins("sub/haps.txt"));
            source_lines::ReadingFile const inner("r.res/haps.txt");
            EXPECT_EQ(printed(source_lines::place(3)), " (line 3 of \"sub/haps.txt\")");
        }
        EXPECT_EQ(printed(source_lines::place(3)), " (line 5 of \"p.tvp\")");
    }
    source_lines::forget_copy("r.res/p.tvp");
    source_lines::forget_copy("r.res/haps.txt");
    source_lines::ReadingFile const reading("r.res/p.tvp");
    EXPECT_EQ(source_lines::user_line(4), 4);
}

TEST(SourceLinesTest, AFileThatIsNoCopyAddsNothing)
{
    EXPECT_EQ(source_lines::user_line(12), 12);
    EXPECT_EQ(printed(source_lines::place(12)), "");
    source_lines::ReadingFile const reading("user/own.tvp");
    EXPECT_EQ(source_lines::user_line(12), 12);
    EXPECT_EQ(printed(source_lines::place(12)), "");
}

}  // namespace
