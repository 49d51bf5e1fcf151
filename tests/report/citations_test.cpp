// Citations: the lookup by exact key, the HTML and XML framings, unknown
// keys, and an XML document that stays well formed around its citations.
#include "report/citations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "report/scratch_dir.h"

namespace {

// Sets xmlOutput for one test and restores it afterwards.
class CitationTest : public ::testing::Test {
protected:
    // Google Test builds a new fixture object for each test, so this initializer reads the global
    // before the test body can change it, and TearDown puts it back even after a failed assertion.
    bool saved_xml = xmlOutput;
    void TearDown() override { xmlOutput = saved_xml; }
};

std::string const fu_text =
    "Fu YX (1997) Statistical tests of neutrality of mutations against population growth, "
    "hitchhiking and background selection. Genetics 147: 915-925.";

TEST_F(CitationTest, LookupIsExactAndCaseSensitive)
{
    EXPECT_EQ(std::string(References::get_reference("Fu1997").text()), fu_text);
    // The stored text already carries '&' in its escaped form, so code that prints it must not
    // escape it a second time.
    EXPECT_EQ(std::string(References::get_reference("RogersHarpending1992").text()),
              "Rogers AR &amp; Harpending H (1992) Population growth makes waves in the distribution "
              "of pairwise genetic differences. Mol. Biol. Evol. 9: 552-569.")
        << "the text comes ready for markup";

    // Near misses of real keys: a letter's case changed, one character short or long, a space at
    // either end. A lookup that matched prefixes, trimmed spaces or folded case would find a text
    // for some of them.
    char const* const unknown[] = {"",        "fu1997",   "FU1997",  "Fu199",   "Fu19977", "Fu1997 ",
                                   " Fu1997", "1Fu1997",  "_Fu1997", "Zzz",     "QMS_ref", "Tavimoro2"};
    // EXPECT_STREQ tells a null pointer from an empty string, so an unknown key must still give a
    // text that can be printed.
    for (char const* key : unknown)
        EXPECT_STREQ(References::get_reference(key).text(), "") << '"' << key << '"';
}

TEST_F(CitationTest, EveryKeyOfTheTableIsFound)
{
    std::set<std::string> keys;
    for (Citation const& c : citation_table()) {
        std::string const key(c.key);
        EXPECT_TRUE(keys.insert(key).second) << key;
        EXPECT_FALSE(c.text.empty()) << key;
        // The range is 0x20 to 0x7E: a tab, a line break or any byte of a multibyte UTF-8
        // character fails, whether char is signed or not.
        for (char ch : c.text) EXPECT_TRUE(ch >= ' ' && ch <= '~') << key << " holds a byte outside printable ASCII";
        EXPECT_FALSE(References::get_reference(key.c_str()).is_null()) << key;
    }
    EXPECT_GE(keys.size(), 60u);
    EXPECT_TRUE(keys.count("QMS_Ref")) << "the Gibbs phase method is cited by this key";
    EXPECT_TRUE(keys.count("Tavimoro"));
}

TEST_F(CitationTest, SystemCitationNamesTheSystem)
{
    std::string const own(References::get_reference("Tavimoro").text());
    EXPECT_NE(own.find("Tavimoro"), std::string::npos);
    EXPECT_NE(own.find("tavicore"), std::string::npos);
}

TEST_F(CitationTest, Framings)
{
    struct Case {
        bool xml;
        int framing;
        char const* key;
        std::string expected;
    };
    // In HTML the framing number changes nothing, even 7. In XML, 0 closes the data block before
    // the element, 1 writes the element alone, 2 opens a block after it, and the numbers outside
    // that range, 3 and -1, write nothing. An unknown key keeps its framing around an empty text.
    Case const cases[] = {
        {false, 0, "Fu1997", "           <i>" + fu_text + "</i>\n"},
        {false, 1, "Fu1997", "           <i>" + fu_text + "</i>\n"},
        {false, 2, "Fu1997", "           <i>" + fu_text + "</i>\n"},
        {false, 7, "Fu1997", "           <i>" + fu_text + "</i>\n"},
        {false, 0, "NoSuchKey", "           <i></i>\n"},
        {true, 0, "Fu1997", "</data>\n<Reference>" + fu_text + "</Reference>\n"},
        {true, 1, "Fu1997", "<Reference>" + fu_text + "</Reference>\n"},
        {true, 2, "Fu1997", "<Reference>" + fu_text + "</Reference>\n<data>\n"},
        {true, 3, "Fu1997", ""},
        {true, -1, "Fu1997", ""},
        {true, 1, "NoSuchKey", "<Reference></Reference>\n"},
    };
    for (Case const& c : cases) {
        xmlOutput = c.xml;
        std::ostringstream out;
        References(out, c.key, c.framing);
        EXPECT_EQ(out.str(), c.expected) << (c.xml ? "XML" : "HTML") << ", framing " << c.framing << ", " << c.key;
    }
}

TEST_F(CitationTest, LabelledForm)
{
    // Without a framing number the label comes first and, in XML, the one citation both closes and
    // reopens the data block, so the label is still text of the block that was open.
    std::ostringstream html;
    xmlOutput = false;
    References(html, "Fu1997");
    References(html, "fu1997");
    EXPECT_EQ(html.str(), "Reference: <i>" + fu_text + "</i>\n" + "Reference: <i></i>\n");

    std::ostringstream xml;
    xmlOutput = true;
    References(xml, "Fu1997");
    EXPECT_EQ(xml.str(), "Reference: </data>\n<Reference>" + fu_text + "</Reference>\n<data>\n");
}

TEST_F(CitationTest, FirstAndLastOfAListCloseAndReopenTheDataBlock)
{
    xmlOutput = true;
    std::ostringstream out;
    out << "<data>\ntext";
    // Framing 0 ends the block opened by hand above, and framing 2 starts the one closed by hand
    // below, so the tags balance with no framing 1 between them.
    References(out, "Fu1997", 0);
    References(out, "Unknown", 2);
    out << "more</data>\n";
    EXPECT_EQ(out.str(), "<data>\ntext</data>\n<Reference>" + fu_text +
                             "</Reference>\n<Reference></Reference>\n<data>\nmore</data>\n");
}

class CitationDocumentTest : public ScratchDirTest {
protected:
    bool saved_xml = xmlOutput;
    void TearDown() override
    {
        xmlOutput = saved_xml;
        ScratchDirTest::TearDown();
    }
};

// A result document with a list of citations (one with '&' in its text, one
// unknown) and a labelled one passes an XML parser.
TEST_F(CitationDocumentTest, XmlDocumentStaysWellFormed)
{
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not on PATH";
    xmlOutput = true;
    std::ostringstream doc;
    doc << "<?xml version=\"1.0\"?>\n<Tavimoro>\n<data>\nMismatch distribution\n";
    References(doc, "RogersHarpending1992", 0);
    References(doc, "Rogers1995", 1);
    References(doc, "DempsterEtAl1977", 1);
    References(doc, "NoSuchKey", 2);
    doc << "Expansion parameters\n";
    References(doc, "QMS_Ref");
    doc << "end of section\n</data>\n</Tavimoro>\n";
    write_file("doc.xml", doc.str());
    // The parser's messages go to a file so that a failure can quote them; the streamed part is
    // evaluated only when the expectation fails.
    EXPECT_EQ(std::system("xmllint --noout doc.xml 2>xmllint.txt"), 0) << read_file("xmllint.txt");
}

}  // namespace
