// The foot of an XML result document as a continuing run reads it: where
// the run joins a document annotated by hand (before or after the root end
// tag, with annotations of any length), or why it cannot.
//
// Each row's document is the system's own document of one run with the
// row's annotation written just before the root end tag ("before") or
// after the document's end ("after"). Whether the document is well-formed
// XML was checked once for every row with Python's expat, an independent
// reader:
//   python3 -c 'import sys, xml.parsers.expat as e; e.ParserCreate().Parse(open(sys.argv[1],"rb").read(), True)' doc
// (the rows "complete", "unfinished" and "annotated after the root" are
// well-formed, or in the unfinished row an unclosed root alone is wrong;
// every "malformed" row fails at the byte given). Where a complete document
// is joined follows from its text: after the annotation, its trailing
// blanks left out.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "report/xml_foot.h"

namespace {

using Kind = XmlFoot::Kind;

std::string const head =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
    "\n<?xml-stylesheet type=\"text/xsl\" href=\"file:///w/TavimoroStyleSheet.xsl\"?>"
    "\n<!--Tavimoro results file-->\n\n<Tavimoro>\n\n<data>\nrun 1 &amp; <A NAME=\"a\"></A>\n</data>";
std::string const foot = "\n\n</Tavimoro>\n\n";

// Longer than a block of the reader, so that the annotation crosses blocks.
std::string const long_run(3 * xml_foot_block, 'x');

struct FootCase {
    char const* what;
    std::string before;   // written just before the root end tag
    std::string after;    // written after the end of the document
    Kind kind;
    char const* fault = "";      // malformed: what the reader finds wrong
    char const* fault_at = "";   // malformed: the text the fault begins with (after the head)
};

std::vector<FootCase> const feet = {
    {"untouched", "", "", Kind::complete},
    {"a short comment", "\n<!-- checked by hand -->", "", Kind::complete},
    {"a long comment", "\n<!-- " + long_run + " -->\n", "", Kind::complete},
    {"a comment holding the foot", "\n<!-- </data>\n\n</Tavimoro>\n\n -->", "", Kind::complete},
    {"a comment holding a data end tag", "\n<!-- a </data> b -->", "", Kind::complete},
    {"a CDATA section holding a data end tag and a comment", "<![CDATA[ </data> <!-- ]]>", "", Kind::complete},
    {"an empty comment", "<!---->", "", Kind::complete},
    {"a comment of '-' and '>'", "<!--->->-->", "", Kind::complete},
    {"an instruction holding \"<?\"", "\n<?note a <? b ?>", "", Kind::complete},
    {"a long instruction", "\n<?note " + long_run + "?>", "", Kind::complete},
    {"a CDATA section", "\n<![CDATA[ </Tavimoro> <!-- ]] ]]>", "", Kind::complete},
    {"a long CDATA section", "<![CDATA[" + long_run + "]]>", "", Kind::complete},
    {"a line of text", "\nchecked by hand\n", "", Kind::complete},
    {"long text", long_run, "", Kind::complete},
    {"an element", "\n<note a=\"x > y\" b='x --> ]]> y'>checked <b>twice</b></note >", "", Kind::complete},
    {"an empty element", "<note/>", "", Kind::complete},
    {"a data block", "\n<data>\nby hand\n</data>", "", Kind::complete},
    {"blanks after the root", "", "\n \t\r\n", Kind::complete},
    {"a short comment after the root", "", "<!-- checked -->\n", Kind::annotated_after_root},
    {"a long comment after the root", "", "<!-- " + long_run + " -->", Kind::annotated_after_root},
    {"an instruction after the root", "", "<?note checked?>", Kind::annotated_after_root},
    {"annotations on both sides", "<!-- a -->", "<!-- b -->", Kind::annotated_after_root},
    {"text after the root", "", "checked by hand\n", Kind::malformed, "text after the end tag of the root element",
     "checked"},
    {"an element after the root", "", "<note/>", Kind::malformed, "an element after the end tag of the root element",
     "<note"},
    {"a CDATA section after the root", "", "<![CDATA[x]]>", Kind::malformed,
     "a CDATA section outside the root element", "<![CDATA["},
    {"a comment after the root that does not end", "", "<!-- x", Kind::malformed, "a comment that does not end",
     "<!-- x"},
    {"a comment holding \"--\"", "<!-- a -- b -->", "", Kind::malformed, "a comment holding \"--\"", "<!-- a"},
    {"a comment ending in '-'", "<!-- a --->", "", Kind::malformed, "a comment holding \"--\"", "<!-- a"},
    {"a comment that does not end", "<!-- a ", "", Kind::malformed, "a comment that does not end", "<!-- a"},
    {"an instruction that does not end", "<?note a ", "", Kind::malformed,
     "a processing instruction that does not end", "<?note"},
    {"an instruction without a target", "<? a ?>", "", Kind::malformed,
     "a processing instruction without a target", "<? a"},
    {"an XML declaration", "<?xml version=\"1.0\"?>", "", Kind::malformed,
     "an XML declaration after the start of the document", "<?xml version=\"1.0\"?>"},
    {"a CDATA section that does not end", "<![CDATA[ a ]>", "", Kind::malformed,
     "a CDATA section that does not end", "<![CDATA["},
    {"an element left open", "<note>checked", "", Kind::malformed, "an end tag that does not match its start tag",
     "</Tavimoro>"},
    {"an end tag of another name", "<note>checked</nota>", "", Kind::malformed,
     "an end tag that does not match its start tag", "</nota>"},
    {"an end tag too many", "</note>", "", Kind::malformed, "an end tag that does not match its start tag", "</note>"},
    {"a '<' in text", "a < b", "", Kind::malformed, "a \"<\" that begins no markup", "< b"},
    {"a tag that does not end", "<note a=\"x>", "", Kind::malformed, "a tag that does not end", "<note"},
    {"a '<' inside a tag", "<note <b>", "", Kind::malformed, "a \"<\" inside a tag", "<note"},
    {"a document type declaration in the root", "<!DOCTYPE x>", "", Kind::malformed,
     "a document type declaration out of place", "<!DOCTYPE"},
};

// Reads doc as a document; false (errno EIO) for every read that touches
// the bytes from fails_from up to fails_to; each read at most a block and
// the few bytes of a tag begun at its end, so that the reader's memory
// stays bounded.
DocumentRead reader_of(std::string const& doc, std::size_t block, std::uint64_t fails_from = 0,
                       std::uint64_t fails_to = 0)
{
    return [&doc, block, fails_from, fails_to](char* into, std::size_t n, std::uint64_t at) {
        EXPECT_LE(n, block + 6);
        EXPECT_LE(at + n, doc.size());
        if (at < fails_to && at + n > fails_from) return errno = EIO, false;
        std::memcpy(into, doc.data() + at, n);
        return true;
    };
}

TEST(XmlFoot, AnnotatedFeetAreJoinedOrRefused)
{
    for (FootCase const& row : feet) {
        std::string const doc = head + row.before + foot + row.after;
        std::string const at_fault = row.kind == Kind::malformed
                                         ? std::string(row.fault) + ", at byte " +
                                               std::to_string(doc.find(row.fault_at, head.size()) + 1)
                                         : "";
        std::string before = row.before;
        before.erase(before.find_last_not_of(" \t\r\n") + 1);
        std::uint64_t const join_at = row.kind == Kind::complete ? head.size() + before.size() : 0;
        // Blocks of one byte up: each delimiter is met split at every place.
        std::vector<std::size_t> blocks = {xml_foot_block};
        if (doc.size() < 4096) blocks.insert(blocks.end(), {1, 2, 3, 4, 5, 7, 11});
        for (std::size_t const block : blocks) {
            SCOPED_TRACE(std::string(row.what) + ", blocks of " + std::to_string(block));
            XmlFoot const got = read_xml_foot(reader_of(doc, block), doc.size(), block);
            EXPECT_EQ(got.kind, row.kind);
            EXPECT_EQ(got.join_at, join_at);
            EXPECT_EQ(got.fault, at_fault);
        }
    }
}

// A document of one run in UTF-16 (XML's encoding of two bytes a
// character), with a byte order mark (bom) or without, little-endian or
// big-endian.
std::string utf16(bool little_endian, bool bom)
{
    std::string const text = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<Tavimoro>\n<data>x</data>\n</Tavimoro>\n";
    std::string doc = bom ? (little_endian ? "\xFF\xFE" : "\xFE\xFF") : "";
    for (char const c : text) doc += little_endian ? std::string{c, '\0'} : std::string{'\0', c};
    return doc;
}

std::string const in_utf16 = "is in UTF-16, and a run writes its text in single bytes, as ISO-8859-1";

// Documents that are not this system's, or not documents at all, and one
// that an earlier run broke before its foot. Those that are well-formed but
// not continued (another root element, an empty root, UTF-16: expat reads
// each whole) are refused for what they are, not as malformed.
TEST(XmlFoot, OtherDocuments)
{
    struct Row {
        std::string doc;
        Kind kind;
        std::string fault;
    };
    std::string const bom = "\xEF\xBB\xBF";   // UTF-8's byte order mark
    std::vector<Row> const rows = {
        {"<other>\n<data>x</data>\n</other>\n", Kind::unsupported,
         "has a root element other than Tavimoro, at byte 1: it is not a result document of tavicore"},
        {"<?xml version=\"1.0\"?>\n", Kind::malformed, "no root element"},
        {"\n \n", Kind::malformed, "no root element"},
        {"<Tavimoro/>\n", Kind::unsupported,
         "has an empty root element, at byte 1, with no end tag for a run to go before"},
        {"results\n", Kind::malformed, "text before the root element, at byte 1"},
        {utf16(true, true), Kind::unsupported, in_utf16},
        {utf16(false, true), Kind::unsupported, in_utf16},
        {utf16(true, false), Kind::unsupported, in_utf16},
        {utf16(false, false), Kind::unsupported, in_utf16},
        {utf16(true, true) + std::string("<\0!\0-\0-\0 \0-\0-\0>\0", 16), Kind::unsupported, in_utf16},
        {std::string("\xFF\xFE\0\0<\0\0\0", 8), Kind::unsupported,
         "is in UTF-32, and a run writes its text in single bytes, as ISO-8859-1"},
        // UTF-8 with its byte order mark: read as without it.
        {bom + "<?xml version=\"1.0\"?>\n<Tavimoro>\n<data>x</data>\n</Tavimoro>\n<!-- c -->\n",
         Kind::annotated_after_root, ""},
        {bom + "<?xml version=\"1.0\"?>\n<Tavimoro>\n<data>x</data>\n</Tavimoro>\n", Kind::complete, ""},
        {bom + "results\n", Kind::malformed, "text before the root element, at byte 4"},
        {bom + "<Tavimoro>\n<?xml version=\"1.0\"?></Tavimoro>", Kind::malformed,
         "an XML declaration after the start of the document, at byte 15"},
        {"<!DOCTYPE a><!DOCTYPE b><Tavimoro></Tavimoro>", Kind::malformed,
         "a document type declaration out of place, at byte 13"},
        // A document type declaration whose quotes and internal subset hold '>' and ']'.
        {"<!DOCTYPE Tavimoro SYSTEM \"a>b\" [ <!-- ]> --> <?p ]>?> <!ENTITY e '>]'> ]>\n<Tavimoro>x</Tavimoro>\n",
         Kind::complete, ""},
        // A run appended after the root end tag, with a foot of its own: read
        // from its last data block, the document ends as a complete one does,
        // and is continued before its last root end tag, no worse formed
        // than it was.
        {head + foot + "\n<data>\nrun 2\n</data>\n\n</Tavimoro>\n\n", Kind::complete, ""},
        // A stopped run: the document ends inside its root, in text.
        {head + "\n<data>\nrun 2 stopped", Kind::unfinished, ""},
        {head + "\n<data>\nrun 2 <!-- stopped", Kind::malformed,
         "a comment that does not end, at byte " + std::to_string((head + "\n<data>\nrun 2 ").size() + 1)},
    };
    for (Row const& row : rows) {
        std::uint64_t const join_at = row.kind == Kind::unfinished ? row.doc.size()
                                      : row.kind == Kind::complete ? row.doc.find_last_not_of(" \t\r\n",
                                                                                        row.doc.rfind("</Tavimoro>") - 1) + 1
                                                                   : 0;
        for (std::size_t const block : {std::size_t{1}, xml_foot_block}) {
            SCOPED_TRACE(row.doc.substr(0, 60) + ", blocks of " + std::to_string(block));
            XmlFoot const got = read_xml_foot(reader_of(row.doc, block), row.doc.size(), block);
            EXPECT_EQ(got.kind, row.kind);
            EXPECT_EQ(got.fault, row.fault);
            EXPECT_EQ(got.join_at, join_at);
        }
    }
}

// Elements nested deeper than the reader keeps are refused, not held, and
// not taken for a fault of the document.
TEST(XmlFoot, NestingIsBounded)
{
    auto nested = [](int depth) {
        std::string doc = "<Tavimoro>";
        for (int i = 1; i < depth; ++i) doc += "<a>";
        for (int i = 1; i < depth; ++i) doc += "</a>";
        return doc + "</Tavimoro>";
    };
    std::string const deepest = nested(1024);
    EXPECT_EQ(read_xml_foot(reader_of(deepest, xml_foot_block), deepest.size()).kind, Kind::complete);
    std::string const deeper = nested(1025);
    XmlFoot const got = read_xml_foot(reader_of(deeper, xml_foot_block), deeper.size());
    EXPECT_EQ(got.kind, Kind::unsupported);
    EXPECT_EQ(got.fault, "nests elements more than 1024 deep, at byte " + std::to_string(10 + 1023 * 3 + 1) +
                             ", deeper than a run follows a document");
}

// A read that fails, wherever it falls, leaves the document unread: in
// its last bytes, read first, or in its head, read when its foot holds a
// comment after the root end tag.
TEST(XmlFoot, AFailedReadIsNoFoot)
{
    std::string const joined = head + "\n<!-- checked -->" + foot;
    std::string const refused = head + foot + "<!-- checked -->";
    struct Row {
        std::string const& doc;
        std::uint64_t fails_from;
        std::uint64_t fails_to;
    };
    for (Row const& row : {Row{joined, joined.size() - 1, joined.size()}, Row{joined, head.size(), head.size() + 1},
                           Row{refused, 0, 1}, Row{refused, head.size() - 1, head.size()}}) {
        SCOPED_TRACE(std::to_string(row.fails_from) + " of " + std::to_string(row.doc.size()));
        errno = 0;
        XmlFoot const got = read_xml_foot(reader_of(row.doc, 64, row.fails_from, row.fails_to), row.doc.size(), 64);
        EXPECT_EQ(got.kind, Kind::unread);
        EXPECT_EQ(errno, EIO);
    }
}

}  // namespace
