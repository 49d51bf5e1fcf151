// XML tags and anchors: the tag texts, the header and the two anchor forms,
// and the escaping of names taken from the user's data.
#include "report/xml_tags.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Streams a record through its own operator<<, for the header and anchor types, whose output is
// compared as one whole string.
template <typename Record>
std::string written(Record const& record)
{
    std::ostringstream out;
    out << record;
    return out.str();
}

// Sets TXmlTag::time for one test and restores it afterwards.
class XmlTagTest : public ::testing::Test {
protected:
    // Copied when the fixture is constructed, before the test body assigns the static time;
    // TearDown puts it back even after a failed expectation, so no later test sees a time set
    // here.
    my_string saved_time = TXmlTag::time;
    void TearDown() override { TXmlTag::time = saved_time; }
};

TEST_F(XmlTagTest, TagTexts)
{
    TXmlTag::time = "05/03/24 at 14:07:09";
    TXmlTag tag("obsHapFreq");
    EXPECT_STREQ(tag.write().text(), "<obsHapFreq>\n");
    EXPECT_STREQ(tag.end().text(), "</obsHapFreq>\n");
    EXPECT_STREQ(tag.open().text(), "</data> <obsHapFreq time=\"05/03/24 at 14:07:09\">\n");
    EXPECT_STREQ(tag.close().text(), "</obsHapFreq> <data>\n");

    // The tag keeps its attribute between calls and open() reads it afresh, so the steps below
    // build on each other and their order matters.
    tag.attr_name = "pop";
    EXPECT_STREQ(tag.open().text(), "</data> <obsHapFreq time=\"05/03/24 at 14:07:09\">\n")
        << "an attribute name without a value opens without an attribute";
    tag.attr_value = "Pop 1";
    EXPECT_STREQ(tag.open().text(), "</data> <obsHapFreq pop=\"Pop 1\" time=\"05/03/24 at 14:07:09\">\n");
    // The value "Pop 1" is still set here: an empty name alone is enough to drop the attribute.
    tag.attr_name = "";
    EXPECT_STREQ(tag.open().text(), "</data> <obsHapFreq time=\"05/03/24 at 14:07:09\">\n");
}

TEST_F(XmlTagTest, OpenBeforeAnyRunHasNoTime)
{
    TXmlTag::time = "not set yet";
    EXPECT_STREQ(TXmlTag("run").open().text(), "</data> <run time=\"not set yet\">\n");
}

TEST(XmlTags, DocumentTags)
{
    EXPECT_STREQ(TavXmlTags::rootTag.write().text(), "<Tavimoro>\n");
    EXPECT_STREQ(TavXmlTags::rootTag.end().text(), "</Tavimoro>\n");
    // 11 characters of "</Tavimoro>" and the newline; a change to this text changes the distance
    // moved back.
    EXPECT_EQ(TavXmlTags::rootTag.end().length(), 12) << "the continuation of a document moves back 12 + 3";
    EXPECT_STREQ(TavXmlTags::dataTag.write().text(), "<data>\n");
    EXPECT_STREQ(TavXmlTags::refTag.name.text(), "reference");
    EXPECT_STREQ(TavXmlTags::headerTag.name.text(), "header");
}

TEST(XmlTags, HeaderAndAnchors)
{
    EXPECT_EQ(written(THeader{"Tavimoro results"}),
              "\n</data>\n\n<header>\nTavimoro results\n</header>\n<data>\n\n");
    // This form closes the data block and reopens it around the anchor, while html_anchor below
    // writes the bare element and leaves the block open.
    EXPECT_EQ(written(xml_anchor{"05_03_24at14_07_09_SFS"}),
              "</data>\n\n <A NAME=\"05_03_24at14_07_09_SFS\"></A> \n<data>\n\n");
    EXPECT_EQ(written(html_anchor{"05_03_24at14_07_09_SFS"}), "<A NAME=\"05_03_24at14_07_09_SFS\"></A>\n");
}

// Sample names and other user texts may hold markup characters; they are
// written as entities so that the XML document stays well formed.
TEST_F(XmlTagTest, UserTextsAreEscaped)
{
    TXmlTag::time = "05/03/24 at 14:07:09";
    TXmlTag tag("obsHapFreq");
    tag.attr_name = "pop";
    // Each character is replaced once: '<' becomes "&lt;", whose own '&' is not escaped again to
    // "&amp;lt;".
    tag.attr_value = "A<B & \"C\"";
    EXPECT_STREQ(tag.open().text(),
                 "</data> <obsHapFreq pop=\"A&lt;B &amp; &quot;C&quot;\" time=\"05/03/24 at 14:07:09\">\n");
    EXPECT_EQ(written(THeader{"R&D <draft>"}), "\n</data>\n\n<header>\nR&amp;D &lt;draft&gt;\n</header>\n<data>\n\n");
    // Inside NAME a raw quote would end the attribute early, so '"' becomes "&quot;".
    EXPECT_EQ(written(xml_anchor{"x_<&\""}), "</data>\n\n <A NAME=\"x_&lt;&amp;&quot;\"></A> \n<data>\n\n");
    EXPECT_EQ(written(html_anchor{"x_\"y\""}), "<A NAME=\"x_&quot;y&quot;\"></A>\n");
}

}  // namespace
