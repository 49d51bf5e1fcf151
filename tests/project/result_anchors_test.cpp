// The anchors of the sections over all samples: the anchor written into the
// result document and the leaf appended to the navigation tree, in HTML and
// XML, at population and at group level, byte for byte; the anchor name
// made from a run stamp that holds blanks and separators; and a tree file
// that cannot be written.
#include "project/result_anchors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/log_dir_fixture.h"
#include "project/samples.h"
#include "config/settings.h"
#include "report/xml_tags.h"

namespace {

using tavi_test::LogDirTest;

class ResultAnchorsTest : public LogDirTest {
protected:
    Samples samples;
    ::settings run;
    std::ostringstream doc;

    void SetUp() override
    {
        LogDirTest::SetUp();
        run.result_file = &doc;
        run.result_doc_path = (dir.string() + "/F1.htm").c_str();
        run.tree_data_path = (dir.string() + "/F1.js").c_str();
        run.run_stamp = "13/12/26at10:59:00";   // started on 13 December 2026 at 10:59:00
    }

    void TearDown() override
    {
        xmlOutput = false;
        LogDirTest::TearDown();
    }

    std::string tree() const
    {
        std::ifstream in(dir / "F1.js", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

struct AnchorCase {
    bool xml;
    bool groupLevel;
    char const* key;
    char const* label;
    char const* documentText;
    char const* treeLine;
};

// The expected texts follow the forms of the anchor writers: an HTML named
// anchor and a line end; in XML the same anchor between a closed and a
// reopened data block; a leaf line of level 2 under the folder aux2.
AnchorCase const anchor_cases[] = {
    {false, false, "Basic", "Basic indices", "<A NAME=\"13_12_26at10_59_00_comp_sum_Basic\"></A>\n",
     "\t\tinsDoc(aux2, gLnk(\"R\", \"Basic indices\", \"F1.htm#13_12_26at10_59_00_comp_sum_Basic\"))\n"},
    {false, true, "LBL_GR_AMOVA_FIS", "FIS per group per locus",
     "<A NAME=\"13_12_26at10_59_00_gr_comp_sum_LBL_GR_AMOVA_FIS\"></A>\n",
     "\t\tinsDoc(aux2, gLnk(\"R\", \"FIS per group per locus\", "
     "\"F1.htm#13_12_26at10_59_00_gr_comp_sum_LBL_GR_AMOVA_FIS\"))\n"},
    {true, false, "bootstrap", "F-stat bootstraps",
     "</data>\n\n <A NAME=\"13_12_26at10_59_00_comp_sum_bootstrap\"></A> \n<data>\n\n",
     "\t\tinsDoc(aux2, gLnk(\"R\", \"F-stat bootstraps\", \"F1.htm#13_12_26at10_59_00_comp_sum_bootstrap\"))\n"},
    {true, true, "LBL_GR_AMOVA_FIS", "FIS per group per locus",
     "</data>\n\n <A NAME=\"13_12_26at10_59_00_gr_comp_sum_LBL_GR_AMOVA_FIS\"></A> \n<data>\n\n",
     "\t\tinsDoc(aux2, gLnk(\"R\", \"FIS per group per locus\", "
     "\"F1.htm#13_12_26at10_59_00_gr_comp_sum_LBL_GR_AMOVA_FIS\"))\n"},
};

TEST_F(ResultAnchorsTest, AnchorAndTreeLeafByteForByte)
{
    for (AnchorCase const& c : anchor_cases) {
        SCOPED_TRACE(std::string(c.key) + (c.xml ? " xml" : " html") + (c.groupLevel ? " group" : " population"));
        doc.str("");
        std::filesystem::remove(dir / "F1.js");
        xmlOutput = c.xml;
        samples.GroupLevel = c.groupLevel;
        samples.print_computation_anchor(2, run, c.key, c.label);
        EXPECT_EQ(doc.str(), c.documentText);
        EXPECT_EQ(tree(), c.treeLine);
    }
}

// The leaf is appended, and a key used twice gives the same anchor twice.
TEST_F(ResultAnchorsTest, SameKeyTwiceAppendsTheSameAnchorTwice)
{
    samples.print_computation_anchor(2, run, "Basic", "Basic indices");
    samples.print_computation_anchor(2, run, "Basic", "Basic indices");
    std::string const anchor = "<A NAME=\"13_12_26at10_59_00_comp_sum_Basic\"></A>\n";
    EXPECT_EQ(doc.str(), anchor + anchor);
    std::string const leaf =
        "\t\tinsDoc(aux2, gLnk(\"R\", \"Basic indices\", \"F1.htm#13_12_26at10_59_00_comp_sum_Basic\"))\n";
    EXPECT_EQ(tree(), leaf + leaf);
}

// A stamp as the clock gives it, with blanks, a tab and both separators:
// only the stamp is made safe, the key is taken as it stands.
TEST_F(ResultAnchorsTest, AnchorNameMakesOnlyTheStampSafe)
{
    EXPECT_EQ(std::string(computation_anchor_name("05/03/24 at\t14:07:09", false, "Basic").text()),
              "05_03_24at14_07_09_comp_sum_Basic");
    EXPECT_EQ(std::string(computation_anchor_name("05\\03\\24 at 14:07:09", true, "Basic").text()),
              "05_03_24at14_07_09_gr_comp_sum_Basic");
}

// Without a tree file to write to, the anchor is still written and the
// tree file that cannot be written is reported.
TEST_F(ResultAnchorsTest, UnwritableTreeFileStillGivesTheAnchor)
{
    run.tree_data_path = (dir.string() + "/missing/F1.js").c_str();
    samples.print_computation_anchor(2, run, "Basic", "Basic indices");
    EXPECT_EQ(doc.str(), "<A NAME=\"13_12_26at10_59_00_comp_sum_Basic\"></A>\n");
    EXPECT_EQ(log_lines(), std::vector<std::string>{"ERROR: cannot write " + dir.string() +
                                                    "/missing/F1.js (No such file or directory)"});
}

}  // namespace
