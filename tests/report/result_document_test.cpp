// The result document and its browser files, written as a run writes them:
// file names, frame page, tree page, tree data, document head and foot in
// both forms, and the continuation of an earlier document. The expected
// texts are spelled out piece by piece; the run's time is fixed, so no time
// stamp needs masking.
#include "report/result_document.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "foundation/file_helpers.h"
#include "report/browser_pages.h"
#include "report/result_staging.h"
#include "report/scratch_dir.h"
#include "report/tree_data.h"
#include "report/xml_tags.h"

namespace {

char const* const run_time = "05/03/24 at 14:07:09";
char const* const stamp = "05_03_24at14_07_09";

// The two comment lines of both pages that name the tree script's origin.
std::string const script_lines =
    "\nThe tree script ftiens4.js is the one of the browser folder of the tavicore sources."
    "\nIt was written by the tavicore developers.";

std::string frame_page(std::string const& project, std::string const& tree_page, std::string const& doc)
{
    return "\n<html>"
           "\n<!--Tavimoro results frame file-->\n"
           "\n<head>"
           "\n<title> Tavimoro Result Browser - " + project + "\n</title>"
           "\n<script>"
           "\nfunction op() { //This function is used with folders that do not open pages themselves. See online docs."
           "\n}"
           "\n</script>"
           "\n</head>"
           "\n"
           "\n<!--"
           "\nThis frameset document includes the Treeview script." + script_lines + "\n-->"
           "\n"
           "\n<FRAMESET cols=\"200,*\">"
           "\n  <FRAME src=\"" + tree_page + "\" name=\"treeframe\">"
           "\n  <FRAME SRC=\"" + doc + "\" name=\"basefrm\">"
           "\n</FRAMESET>"
           "\n"
           "\n"
           "\n</html>"
           "\n";
}

std::string tree_page(std::string const& script_dir, std::string const& tree_data)
{
    return "\n   <!--"
           "\n     This frameset document includes the Treeview script." + script_lines + "\n    -->"
           "\n"
           "\n<html>"
           "\n"
           "\n<head>"
           "\n"
           "\n<style>"
           "\n   BODY {background-color: white}"
           "\n   TD {font-size: 8pt;"
           "\n       font-family: verdana,helvetica;"
           "\n\t   text-decoration: none;}"
           "\n   A  {text-decoration: none;"
           "\n       color: black}"
           "\n"
           "\n    .specialClass {font-family:garamond; font-size:12pt;color:green;font-weight:bold;text-decoration:underline}"
           "\n</style>"
           "\n"
           "\n"
           "\n<!-- Code for browser detection -->"
           "\n<script src=\"file:///" + script_dir + "ua.js\"></script>"
           "\n"
           "\n<!-- Infrastructure code for the tree -->"
           "\n<script src=\"file:///" + script_dir + "ftiens4.js\"></script>"
           "\n"
           "\n<!-- Execution of the code that actually builds the specific tree."
           "\n     The variable foldersTree creates its structure with calls to"
           "\n\t  gFld, insFld, and insDoc -->"
           "\n<script src=\"" + tree_data + "\"></script>"
           "\n"
           "\n</head>"
           "\n"
           "\n<body topmargin=16 marginheight=16>"
           "\n"
           "\n<!-- Removing this link will make the script stop from working -->"
           "\n<div style=\"position:absolute; top:0; left:0; \"><table border=0><tr><td><font size=-2><a "
           "style=\"font-size:7pt;text-decoration:none;color:silver\" href=\"file:///" + script_dir + "ftiens4.js\""
           " target=_blank>JavaScript Tree Menu</a></font></td></tr></table></div>"
           "\n"
           "\n<!-- Build the browser's objects and display default view of the tree. -->"
           "\n<script>initializeDocument()</script>"
           "\n<noscript>"
           "\nA tree for site navigation will open here if you enable JavaScript in your browser."
           "\n</noscript>"
           "\n"
           "\n</html>"
           "\n"
           "\n";
}

std::string tree_head(std::string const& icon_dir, std::string const& project)
{
    return "\nUSETEXTLINKS = 1\nSTARTALLOPEN = 0\nWRAPTEXT = 1\nPRESERVESTATE = 0\nHIGHLIGHT = 1"
           "\nICONPATH = 'file:///" + icon_dir +
           "'    //change if the gif's folder is a subfolder, for example: 'images/'"
           "\n\nfoldersTree = gFld(\"<i>TAVIMORO RESULTS (" + project + ")</i>\", \"\")\n"
           "insDoc(foldersTree, gLnk(\"R\", \"Tavimoro log file\", \"Tavimoro_log.txt\"))\n";
}

// The tree lines of one run: its folder and its settings leaf.
std::string tree_run(std::string const& doc_link)
{
    return "\taux1 = insFld(foldersTree, gFld(\"Run of " + std::string(run_time) + "\", \"" + doc_link + "#" +
           stamp + "\"))\n"
           "\tinsDoc(aux1, gLnk(\"R\", \"Settings\", \"" + doc_link + "#" + stamp + "_run_information\"))\n";
}

std::string const html_head =
    "\n<html>\n<!--Tavimoro results file-->\n\n<head>\n<style>"
    "\nBODY {background-color: white; font-size: 8pt; font-family: Courier New}"
    "\n</style>\n</head>\n\n<body bgcolor=white>\n\n<PRE>\n";
std::string const html_foot = "\n</body>\n</PRE>\n</html>\n\n";
std::string const header = "\n</data>\n\n<header>\nTavimoro results\n</header>\n<data>\n\n";

std::string xml_head(std::string const& style_dir)
{
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
           "\n<?xml-stylesheet type=\"text/xsl\" href=\"file:///" + style_dir + "TavimoroStyleSheet.xsl\"?>"
           "\n<!--Tavimoro results file-->\n\n<Tavimoro>\n\n<data>\n\n";
}
std::string const xml_foot = "\n</data>\n\n</Tavimoro>\n\n";

std::string xml_anchor_text(std::string const& name)
{
    return "</data>\n\n <A NAME=\"" + name + "\"></A> \n<data>\n\n";
}

std::size_t count_of(std::string const& text, std::string const& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

bool on_path(char const* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

class ResultDocument : public ScratchDirTest {
protected:
    // One run as the project runs it: open, opening sequence, one section
    // with its entry and text, foot.
    void run_once(std::string const& doc_path, std::string const& working_dir, std::string const& project_file,
                  bool xml, bool append, std::string const& text = "section text\n",
                  std::function<void(std::ostream&, ResultDocContext const&)> const& more = nullptr)
    {
        ResultStaging staging(doc_path.c_str(), append);
        ASSERT_TRUE(staging.open());
        ResultDocNames const names = make_result_doc_names(doc_path.c_str(), working_dir.c_str(), run_time);
        std::uint64_t join_at = 0;
        FileDescriptor earlier_doc;
        DocumentStart const start = plan_result_document(doc_path.c_str(), xml, append, join_at, earlier_doc);
        ASSERT_TRUE(start == DocumentStart::anew || start == DocumentStart::continued);
        OutputFile doc = staging.open_document(std::move(earlier_doc), join_at);
        my_string const result_dir = (std::filesystem::path(doc_path).parent_path().string() + "/").c_str();
        RunOpening const run{xml, append, start == DocumentStart::continued, result_doc_stem(doc_path.c_str()) + ".js",
                             project_file.c_str(), result_dir, (result_dir + "Tavimoro_log.txt"), run_time};
        begin_result_run(names, doc, run);
        ResultDocContext const entry{&doc, xml, names.result_doc_path, names.tree_data_path, names.run_stamp};
        print_js_doc_entry(entry, 1, "_run_information", "Settings");
        doc << text;
        if (more) more(doc, entry);
        print_html_results_footer(doc, xml);
        doc.close();
        EXPECT_TRUE(staging.put_in_place());
    }
};

TEST(ResultNames, FileNamesOfARun)
{
    // The working directory is kept as spelled: a backslash is a character of a folder name.
    ResultDocNames const names = make_result_doc_names("/p/x.res/x.htm", "/w\\x/Tav dir/", run_time);
    EXPECT_STREQ(names.result_doc_path.text(), "/p/x.res/x.htm");
    EXPECT_STREQ(names.result_doc_copy.text(), "/p/x.res/x.htm");
    EXPECT_STREQ(names.frame_page_path.text(), "/p/x.res/x_main.htm");
    EXPECT_STREQ(names.tree_page_path.text(), "/p/x.res/x_tree.htm");
    EXPECT_STREQ(names.tree_data_path.text(), "/p/x.res/x.js");
    EXPECT_STREQ(names.script_dir.text(), "/w\\x/Tav dir/");
    EXPECT_STREQ(names.tree_style_path.text(), "/w\\x/Tav dir/ftie4style.css");
    EXPECT_STREQ(names.tree_script_path.text(), "/w\\x/Tav dir/ftiens4.js");
    EXPECT_STREQ(names.run_stamp.text(), "05/03/24at14:07:09");

    EXPECT_STREQ(make_result_doc_path("/p/x.res/x.tvp", true).text(), "/p/x.res/x.xml");
    EXPECT_STREQ(make_result_doc_path("/p/x.res/x.tvp", false).text(), "/p/x.res/x.htm");

    ResBacNames const earlier = build_res_bac_names("/data/proj 1.tvp");
    EXPECT_STREQ(earlier.result_doc_path.text(), "/data/proj 1.htm");
    EXPECT_STREQ(earlier.backup_path.text(), "/data/proj 1.bac");
    EXPECT_STREQ(earlier.project_dir.text(), "/data/");
}

TEST(ResultNames, RunTimeFormat)
{
    char const* old_tz = std::getenv("TZ");
    std::string const saved = old_tz ? old_tz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    // 1709647629 is 2024-03-05 14:07:09 UTC (date -u -d '2024-03-05 14:07:09' +%s).
    EXPECT_STREQ(format_run_time(1709647629).text(), "05/03/24 at 14:07:09");
    if (old_tz) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    tzset();
}

// A project whose name holds a blank, run from a folder whose name holds a
// blank and a backslash: links carry "%20" and "%5C", titles the blank.
TEST_F(ResultDocument, HtmlRunWithBlankInNames)
{
    std::filesystem::create_directory("my proj.res");
    run_once("my proj.res/my proj.htm", "/opt/Program Files/T\\av/", "my proj.res/my proj.tvp", false, false);

    EXPECT_EQ(read_file("my proj.res/my proj_main.htm"),
              frame_page("my proj.tvp", "my%20proj_tree.htm", "my%20proj.htm"));
    EXPECT_EQ(read_file("my proj.res/my proj_tree.htm"), tree_page("/opt/Program%20Files/T%5Cav/", "my%20proj.js"));
    EXPECT_EQ(read_file("my proj.res/my proj.js"),
              tree_head("/opt/Program%20Files/T%5Cav/", "my proj.tvp") + tree_run("my%20proj.htm"));
    EXPECT_EQ(read_file("my proj.res/my proj.htm"),
              html_head + header + "<A NAME=\"" + stamp + "\"></A>\n" + "<A NAME=\"" + stamp +
                  "_run_information\"></A>\n" + "section text\n" + html_foot);
}

TEST_F(ResultDocument, HtmlContinuedAndRewritten)
{
    std::filesystem::create_directory("x.res");
    run_once("x.res/x.htm", "/w/", "x.res/x.tvp", false, true, "first\n");
    std::string const first = read_file("x.res/x.htm");
    std::string const first_tree = read_file("x.res/x.js");

    run_once("x.res/x.htm", "/w/", "x.res/x.tvp", false, true, "second\n");
    std::string const anchors = header + "<A NAME=\"" + stamp + "\"></A>\n<A NAME=\"" + stamp + "_run_information\"></A>\n";
    EXPECT_EQ(read_file("x.res/x.htm"), first + "\n<PRE>\n" + anchors + "second\n" + html_foot);
    EXPECT_EQ(read_file("x.res/x.js"), first_tree + tree_run("x.htm"));

    // Without the append flag the document and the tree start anew.
    run_once("x.res/x.htm", "/w/", "x.res/x.tvp", false, false, "third\n");
    EXPECT_EQ(read_file("x.res/x.htm"), html_head + anchors + "third\n" + html_foot);
    EXPECT_EQ(read_file("x.res/x.js"), tree_head("/w/", "x.tvp") + tree_run("x.htm"));
}

// A document or tree that shares its file with another name (a hard-link
// snapshot of the project folder) is not continued: the run starts a new
// document and tree of its own, and the snapshot keeps the earlier run.
TEST_F(ResultDocument, HardLinkedDocumentIsNotContinued)
{
    for (bool xml : {false, true}) {
        SCOPED_TRACE(xml ? "XML" : "HTML");
        std::filesystem::remove_all("x.res");
        std::filesystem::remove_all("snap");
        std::filesystem::create_directory("x.res");
        std::string const doc = xml ? "x.res/x.xml" : "x.res/x.htm";
        run_once(doc, "/w/", "x.res/x.tvp", xml, true, "first\n");
        std::string const first = read_file(doc);
        std::filesystem::create_directory("snap");
        std::filesystem::create_hard_link(doc, "snap/doc");
        std::filesystem::create_hard_link("x.res/x.js", "snap/x.js");
        std::string const first_tree = read_file("x.res/x.js");

        run_once(doc, "/w/", "x.res/x.tvp", xml, true, "second\n");
        EXPECT_EQ(read_file("snap/doc"), first);
        EXPECT_EQ(read_file("snap/x.js"), first_tree);
        std::string const second = read_file(doc);
        EXPECT_EQ(second.find("first\n"), std::string::npos);
        EXPECT_NE(second.find("second\n"), std::string::npos);
        EXPECT_EQ(read_file("x.res/x.js").rfind(tree_head("/w/", "x.tvp"), 0), 0u);
    }
}

TEST_F(ResultDocument, XmlRunAndContinuation)
{
    std::filesystem::create_directory("x.res");
    run_once("x.res/x.xml", "/opt/tav dir/", "x.res/x.tvp", true, true, "first\n");
    std::string const first = read_file("x.res/x.xml");
    std::string const run_part = header + xml_anchor_text(stamp) + xml_anchor_text(std::string(stamp) + "_run_information");
    EXPECT_EQ(first, xml_head("/opt/tav%20dir/") + run_part + "first\n" + xml_foot);
    EXPECT_EQ(read_file("x.res/x_main.htm"), frame_page("x.tvp", "x_tree.htm", "x.xml"));
    EXPECT_EQ(read_file("x.res/x.js"), tree_head("/opt/tav%20dir/", "x.tvp") + tree_run("x.xml"));

    // The second run starts just after the first run's last data block and
    // ends with its own foot: one root end tag, at the end.
    run_once("x.res/x.xml", "/opt/tav dir/", "x.res/x.tvp", true, true, "second\n");
    std::string const both = read_file("x.res/x.xml");
    EXPECT_EQ(both, first.substr(0, first.size() - 15) + "\n<data>\n\n" + run_part + "second\n" + xml_foot);
    EXPECT_EQ(count_of(both, "</Tavimoro>"), 1u);
    EXPECT_EQ(count_of(both, "<?xml version"), 1u);
}

// Names with markup characters are escaped; the document stays well formed.
TEST_F(ResultDocument, XmlDocumentIsWellFormed)
{
    std::filesystem::create_directory("a&b.res");
    std::string const doc_path = "a&b.res/a&b.xml";
    run_once(doc_path, "/opt/R&D <tools>/", "a&b.res/a&b.tvp", true, false, "first\n");
    run_once(doc_path, "/opt/R&D <tools>/", "a&b.res/a&b.tvp", true, true, "second\n",
             [](std::ostream& doc, ResultDocContext const& entry) {
                 TXmlTag tag("obsHapFreq");
                 tag.attr_name = "pop";
                 tag.attr_value = "Pop <1> & \"2\"";
                 doc << tag.open() << "table\n" << tag.close() << THeader{"Samples <A&B>"};
                 print_js_doc_entry(entry, 2, "_<&>", "x");
             });
    std::string const text = read_file(doc_path);
    EXPECT_NE(text.find("href=\"file:////opt/R&amp;D%20&lt;tools&gt;/TavimoroStyleSheet.xsl\""), std::string::npos);
    EXPECT_NE(text.find(std::string("<A NAME=\"") + stamp + "_&lt;&amp;&gt;\">"), std::string::npos);
    if (!on_path("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    EXPECT_EQ(std::system(("xmllint --noout '" + (dir / doc_path).string() + "'").c_str()), 0);
}

// A tree data file holding names with quotes and backslashes stays valid JavaScript.
TEST_F(ResultDocument, TreeDataIsValidJavaScript)
{
    std::filesystem::create_directory("q.res");
    run_once("q.res/q.htm", "/w/it's/", "q.res/q\"1.tvp", false, false);
    ResultDocContext const entry{nullptr, false, "q.res/q.htm", "q.res/q.js", "s"};
    print_js_aux_entry(entry, 2, "_x", "pop \"A\" \\ 'B'");
    std::string const head = read_file("q.res/q.js");
    EXPECT_NE(head.find("ICONPATH = 'file:////w/it\\'s/'"), std::string::npos);
    EXPECT_NE(head.find("gFld(\"<i>TAVIMORO RESULTS (q&quot;1.tvp)</i>\", \"\")"), std::string::npos);
    if (!on_path("node")) GTEST_SKIP() << "node is not installed";
    write_file("stub.js", "function gFld(){return {}} function insFld(){return {}} function gLnk(){return {}}"
                          " function insDoc(){return {}}\n" + head);
    EXPECT_EQ(std::system(("node '" + (dir / "stub.js").string() + "'").c_str()), 0);
}

// Where the document and its tree do not belong together, the document never
// gets a second head and a new document always gets its head.
TEST_F(ResultDocument, DocumentAndTreeOutOfStep)
{
    std::filesystem::create_directory("x.res");
    run_once("x.res/x.xml", "/w/", "x.res/x.tvp", true, true, "first\n");
    std::string const first = read_file("x.res/x.xml");

    std::filesystem::remove("x.res/x.js");
    run_once("x.res/x.xml", "/w/", "x.res/x.tvp", true, true, "second\n");
    std::string const both = read_file("x.res/x.xml");
    EXPECT_EQ(both.substr(0, first.size() - 15), first.substr(0, first.size() - 15));
    EXPECT_EQ(count_of(both, "<?xml version"), 1u);
    EXPECT_EQ(count_of(both, "</Tavimoro>"), 1u);
    EXPECT_EQ(read_file("x.res/x.js"), tree_head("/w/", "x.tvp") + tree_run("x.xml"));

    std::filesystem::remove("x.res/x.xml");
    run_once("x.res/x.xml", "/w/", "x.res/x.tvp", true, true, "third\n");
    EXPECT_EQ(read_file("x.res/x.xml").rfind(xml_head("/w/"), 0), 0u);
    EXPECT_EQ(read_file("x.res/x.js"), tree_head("/w/", "x.tvp") + tree_run("x.xml"));
}

// A document whose earlier run stopped before its foot keeps all its text:
// the new run is appended at its end.
TEST_F(ResultDocument, IncompleteXmlDocumentIsNotCut)
{
    std::filesystem::create_directory("x.res");
    std::string const broken = xml_head("/w/") + "results of a run that stopped";
    write_file("x.res/x.xml", broken);
    write_file("x.res/x.js", "");
    ResultStaging staging("x.res/x.xml", true);
    ASSERT_TRUE(staging.open());
    std::uint64_t join_at = 0;
    FileDescriptor earlier_doc;
    EXPECT_EQ(plan_result_document("x.res/x.xml", true, true, join_at, earlier_doc), DocumentStart::continued);
    EXPECT_EQ(join_at, broken.size());
    OutputFile doc = staging.open_document(std::move(earlier_doc), join_at);
    doc << "more";
    doc.close();
    EXPECT_TRUE(staging.put_in_place());
    EXPECT_EQ(read_file("x.res/x.xml"), broken + "more");
}

// The files of a result directory before and after a staged run: the
// document (continued: joined after its last data block), a page written
// anew, the tree data (continued: joined at its end), a side file new to the
// directory and a subdirectory new to it. The run puts them all in place,
// or, when it ends early, when a file of it could not be written whole, or
// when one of them cannot be put in place (the document's name taken by a
// directory meanwhile), leaves every earlier file as it was and no staging
// directory.
TEST_F(ResultDocument, AStagedRunPutsAllItsFilesInPlaceOrNone)
{
    std::string const foot = "\n</data>\n\n</Tavimoro>\n\n";
    std::map<std::string, std::string> const earlier = {
        {"x.res/x.xml", "<Tavimoro>\n<data>\nrun 1" + foot},
        {"x.res/x_main.htm", "earlier page\n"},
        {"x.res/x.js", "earlier tree\n"},
    };
    std::map<std::string, std::string> const after = {
        {"x.res/x.xml", "<Tavimoro>\n<data>\nrun 1\n</data>\n<data>\nrun 2" + foot},
        {"x.res/x_main.htm", "new page\n"},
        {"x.res/x.js", "earlier tree\nnew entry\n"},
        {"x.res/x.va", "null distribution\n"},
        {"x.res/bootSFS/rep1/x.obs", "spectrum\n"},
    };
    enum class End { put, stopped, unwritten, refused };
    for (End const end : {End::put, End::stopped, End::unwritten, End::refused}) {
        SCOPED_TRACE(static_cast<int>(end));
        std::filesystem::remove_all("x.res");
        std::filesystem::create_directory("x.res");
        for (auto const& [name, text] : earlier) write_file(name, text);
        {
            ResultStaging staging("x.res/x.xml", true);
            ASSERT_TRUE(staging.open());
            std::uint64_t join_at = 0;
            FileDescriptor earlier_doc;
            ASSERT_EQ(plan_result_document("x.res/x.xml", true, true, join_at, earlier_doc), DocumentStart::continued);
            OutputFile doc = staging.open_document(std::move(earlier_doc), join_at);
            doc << "\n<data>\nrun 2" << foot;
            doc.close();
            open_for_writing("x.res/x_main.htm", std::ios::trunc) << "new page\n";
            open_for_writing("x.res/x.js", std::ios::app) << "new entry\n";
            open_for_writing("x.res/x.va", std::ios::trunc) << "null distribution\n";
            ASSERT_TRUE(make_own_directory("x.res/bootSFS/"));
            ASSERT_TRUE(make_own_directory("x.res/bootSFS/rep1/"));
            open_for_writing("x.res/bootSFS/rep1/x.obs", std::ios::trunc) << "spectrum\n";
            for (auto const& [name, text] : earlier) EXPECT_EQ(read_file(name), text) << name;
            if (end == End::unwritten) staging.note_unwritten();
            if (end == End::refused) {   // the document moved aside, a directory at its name
                std::filesystem::rename("x.res/x.xml", "x.res/x.xml.aside");
                std::filesystem::create_directory("x.res/x.xml");
            }
            if (end != End::stopped) {
                EXPECT_EQ(staging.put_in_place(), end == End::put);
            }
        }
        if (end == End::refused) {
            std::filesystem::remove("x.res/x.xml");
            std::filesystem::rename("x.res/x.xml.aside", "x.res/x.xml");
        }
        for (auto const& [name, text] : end == End::put ? after : earlier) EXPECT_EQ(read_file(name), text) << name;
        if (end != End::put) {
            EXPECT_FALSE(std::filesystem::exists("x.res/x.va"));
            EXPECT_FALSE(std::filesystem::exists("x.res/bootSFS"));
        }
        EXPECT_FALSE(std::filesystem::exists("x.res/x.xml.tmp"));
    }
}

// Staging directories that killed runs left (each holding the mark a run
// makes first), of either kind of document, with what they hold: the next
// run removes them.
TEST_F(ResultDocument, LeftoverStagingDirectoriesAreRemoved)
{
    std::filesystem::create_directories("x.res/x.htm.tmp/bootSFS");
    std::filesystem::create_directories("x.res/x.xml.tmp");
    write_file("x.res/x.htm.tmp/.staging", "");
    write_file("x.res/x.xml.tmp/.staging", "");
    write_file("x.res/x.htm.tmp/bootSFS/x.obs", "cut");
    write_file("x.res/x.xml.tmp/x.xml", "cut");
    std::filesystem::create_directory_symlink("/", "x.res/x.htm.tmp/root");
    {
        ResultStaging staging("x.res/x.xml", true);
        ASSERT_TRUE(staging.open());
        EXPECT_FALSE(std::filesystem::exists("x.res/x.htm.tmp"));
        EXPECT_FALSE(std::filesystem::exists("x.res/x.xml.tmp/x.xml"));
    }
    EXPECT_FALSE(std::filesystem::exists("x.res/x.xml.tmp"));
    EXPECT_TRUE(std::filesystem::exists("/bin"));
}

}  // namespace
