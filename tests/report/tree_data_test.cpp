// The navigation-tree data: the head, folder and leaf lines, the entry
// writers with their anchors, and the log entry.
#include "report/tree_data.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "report/scratch_dir.h"

namespace {

// The head goes to a string stream, so no file is needed. The second argument is a marker: none of
// its text is in the heads expected below, so a head that began to use that folder would fail both
// comparisons.
std::string head_of(my_string const& icon_dir, my_string const& title, my_string const& link)
{
    std::ostringstream out;
    TJSOut(out).foldersTree(icon_dir, "ignored dir/", title, link);
    return out.str();
}

TEST(TJSOut, Head)
{
    EXPECT_EQ(head_of("/opt/Program Files/T\\av/", "TAVIMORO RESULTS (my proj.tvp)", ""),
              "\nUSETEXTLINKS = 1"
              "\nSTARTALLOPEN = 0"
              "\nWRAPTEXT = 1"
              "\nPRESERVESTATE = 0"
              "\nHIGHLIGHT = 1"
              "\nICONPATH = 'file:////opt/Program%20Files/T%5Cav/'    //change if the gif's folder is a subfolder, for example: 'images/'"
              "\n\n"
              "foldersTree = gFld(\"<i>TAVIMORO RESULTS (my proj.tvp)</i>\", \"\")\n");
    EXPECT_EQ(head_of("/w/", "T", "a b.htm"),
              "\nUSETEXTLINKS = 1\nSTARTALLOPEN = 0\nWRAPTEXT = 1\nPRESERVESTATE = 0\nHIGHLIGHT = 1"
              "\nICONPATH = 'file:////w/'    //change if the gif's folder is a subfolder, for example: 'images/'"
              "\n\nfoldersTree = gFld(\"<i>T</i>\", \"a%20b.htm\")\n");
}

// The level sets the number of tabs and the aux variable, but differently for the two kinds. A
// folder at level 2 defines aux2 and hangs from aux1; a leaf at level 2 hangs from aux2 itself.
// The root foldersTree takes the place of aux0, so it is the parent of folders at level 1 and of
// leaves at level 0.
struct TreeLineCase {
    bool folder;
    int level;
    char const* title;
    char const* link;
    char const* line;
};

// GoogleTest finds this by the argument's namespace and uses it to describe a failing case;
// without it the struct would be printed as raw bytes.
void PrintTo(TreeLineCase const& c, std::ostream* os)
{
    *os << (c.folder ? "folder" : "leaf") << " at level " << c.level;
}

class TreeLine : public ::testing::TestWithParam<TreeLineCase> {};

TEST_P(TreeLine, Text)
{
    TreeLineCase const& c = GetParam();
    std::ostringstream out;
    TJSOut tree(out);
    if (c.folder)
        tree.aux(c.level, c.title, c.link);
    else
        tree.doc(c.level, c.title, c.link);
    EXPECT_EQ(out.str(), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    TJSOut, TreeLine,
    ::testing::Values(
        TreeLineCase{true, 1, "Run of 05/03/24 at 14:07:09", "x.htm#r",
                     "\taux1 = insFld(foldersTree, gFld(\"Run of 05/03/24 at 14:07:09\", \"x.htm#r\"))\n"},
        TreeLineCase{true, 2, "Samples", "", "\t\taux2 = insFld(aux1, gFld(\"Samples\", \"\"))\n"},
        TreeLineCase{true, 3, "Pop 1", "my res.htm#a b",
                     "\t\t\taux3 = insFld(aux2, gFld(\"Pop 1\", \"my%20res.htm#a%20b\"))\n"},
        TreeLineCase{false, 0, "Tavimoro log file", "log.txt",
                     "insDoc(foldersTree, gLnk(\"R\", \"Tavimoro log file\", \"log.txt\"))\n"},
        TreeLineCase{false, 2, "AMOVA", "x.htm#s", "\t\tinsDoc(aux2, gLnk(\"R\", \"AMOVA\", \"x.htm#s\"))\n"},
        // Quotes and backslashes in a name must not end the script's string,
        // and markup characters in a title must not turn into markup.
        TreeLineCase{false, 1, "pop \\ 'B'", "x\".htm#s",
                     "\tinsDoc(aux1, gLnk(\"R\", \"pop \\\\ \\'B\\'\", \"x\\\".htm#s\"))\n"},
        TreeLineCase{true, 2, "R&D <\"north\">", "x.htm#s",
                     "\t\taux2 = insFld(aux1, gFld(\"R&amp;D &lt;&quot;north&quot;&gt;\", \"x.htm#s\"))\n"}));

TEST(TreeData, AnchorName)
{
    // Slashes and colons become underscores, and the blank or tab between date and time is
    // dropped, so both spellings of the run's time give the same anchor.
    EXPECT_STREQ(section_anchor_name("05/03/24at14:07:09", "_SFS").text(), "05_03_24at14_07_09_SFS");
    EXPECT_STREQ(section_anchor_name("05/03/24 at\t14:07:09", "").text(), "05_03_24at14_07_09");
    EXPECT_STREQ(section_anchor_name("a\\b", "_x").text(), "a_b_x");
}

// The writers add to the end of files named by relative paths, so lines left from an earlier test
// would come before those expected.
class EntryWriters : public ScratchDirTest {};

TEST_F(EntryWriters, HtmlAndXmlEntries)
{
    std::ostringstream html;
    std::ostringstream xml;
    ResultDocContext const html_run{&html, false, "my res.res/my res.htm", "my res.res/tree.js", "05/03/24at14:07:09"};
    ResultDocContext const xml_run{&xml, true, "r.res/r.xml", "r.js", "05/03/24at14:07:09"};
    // The folder must exist before the first entry, since the writers open tree.js inside it and
    // do not create it.
    std::filesystem::create_directory("my res.res");

    print_js_aux_entry(html_run, 1, "", "Run of 05/03/24 at 14:07:09");
    print_js_doc_entry(html_run, 2, "_shared haplotypes", "Shared haplotypes");
    // The repeated call shows that entries are not merged: anchor and tree line are both written
    // again.
    print_js_doc_entry(html_run, 2, "_shared haplotypes", "Shared haplotypes");
    print_js_doc_entry(xml_run, 0, "_SFS", "Site Frequency Spectrum");

    EXPECT_EQ(html.str(),
              "<A NAME=\"05_03_24at14_07_09\"></A>\n"
              "<A NAME=\"05_03_24at14_07_09_shared haplotypes\"></A>\n"
              "<A NAME=\"05_03_24at14_07_09_shared haplotypes\"></A>\n");
    // Links keep only the result file's name, without its folder. The blank in the section suffix
    // stays in the anchor but is %20 in the link.
    EXPECT_EQ(read_file("my res.res/tree.js"),
              "\taux1 = insFld(foldersTree, gFld(\"Run of 05/03/24 at 14:07:09\", \"my%20res.htm#05_03_24at14_07_09\"))\n"
              "\t\tinsDoc(aux2, gLnk(\"R\", \"Shared haplotypes\", \"my%20res.htm#05_03_24at14_07_09_shared%20haplotypes\"))\n"
              "\t\tinsDoc(aux2, gLnk(\"R\", \"Shared haplotypes\", \"my%20res.htm#05_03_24at14_07_09_shared%20haplotypes\"))\n");
    // In the XML document the anchor closes the open data element and starts a new one after
    // itself, so it stands between the two.
    EXPECT_EQ(xml.str(), "</data>\n\n <A NAME=\"05_03_24at14_07_09_SFS\"></A> \n<data>\n\n");
    EXPECT_EQ(read_file("r.js"),
              "insDoc(foldersTree, gLnk(\"R\", \"Site Frequency Spectrum\", \"r.xml#05_03_24at14_07_09_SFS\"))\n");
}

TEST_F(EntryWriters, LogEntryAndMissingFiles)
{
    print_js_tavimoro_log_entry("t.js", "/data/my res.res/Tavimoro log.txt");
    EXPECT_EQ(read_file("t.js"), "insDoc(foldersTree, gLnk(\"R\", \"Tavimoro log file\", \"Tavimoro%20log.txt\"))\n");

    // A tree data file that cannot be opened loses its line; the anchor is
    // still written and nothing is reported.
    std::ostringstream html;
    print_js_doc_entry({&html, false, "x.htm", "no such dir/x.js", "s"}, 1, "_a", "A");
    EXPECT_EQ(html.str(), "<A NAME=\"s_a\"></A>\n");
    EXPECT_FALSE(std::filesystem::exists("no such dir"));
}

}  // namespace
