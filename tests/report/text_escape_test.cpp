// The escaping of names for the result document: markup characters become
// entities, the bytes XML 1.0 refuses become U+FFFD, the characters XML
// allows (TAB, line ends, the apostrophe, bytes from 0x80 up in the
// ISO-8859-1 document) stay as they are; links to paths escape blanks and
// backslashes.
#include "report/text_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EscapeMarkup, EveryByteComesOutWellFormed)
{
    struct row {
        char const* text;
        char const* written;
    } const rows[] = {
        {"plain", "plain"},
        {"", ""},
        {"R&D <n>", "R&amp;D &lt;n&gt;"},
        {"say \"x\" 'y'", "say &quot;x&quot; 'y'"},
        {"a\x01" "b\x1b" "c", "a&#xFFFD;b&#xFFFD;c"},
        {"\x02\x08\x0b\x0c\x0e\x1f", "&#xFFFD;&#xFFFD;&#xFFFD;&#xFFFD;&#xFFFD;&#xFFFD;"},
        {"t\tl\nr\r", "t\tl\nr\r"},
        {"\x7f \xe9 \xc3\xa9 \xff", "\x7f \xe9 \xc3\xa9 \xff"},
        {"&amp;", "&amp;amp;"},
    };
    for (row const& r : rows) EXPECT_EQ(std::string(escape_markup(r.text).text()), r.written) << r.text;
}

// A link leads to the file of the name given: a backslash is a character of
// a folder name, which a browser would take for a slash unescaped.
TEST(LinkToPath, BlanksAndBackslashesAreEscaped)
{
    struct row {
        char const* path;
        char const* link;
    } const rows[] = {
        {"/w/x/p.res/p.htm", "/w/x/p.res/p.htm"},
        {"", ""},
        {"/w\\x/ftiens4.js", "/w%5Cx/ftiens4.js"},
        {"/my dir/a b\\", "/my%20dir/a%20b%5C"},
        {"p.htm#01_02_03at10_00_00_x", "p.htm#01_02_03at10_00_00_x"},
    };
    for (row const& r : rows) EXPECT_EQ(std::string(link_to_path(r.path).text()), r.link) << r.path;
}

}  // namespace
