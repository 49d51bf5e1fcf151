// XML tags and anchors of the result document.
//
// An XML result document is mostly preformatted text held in "data" blocks
// between the elements that give it structure. TXmlTag returns the texts
// that open and close one element (the caller writes them into the result
// stream); TavXmlTags holds the four tags that every document uses; THeader
// writes a header element between two data blocks; xml_anchor writes a named
// anchor between two data blocks and html_anchor the named anchor of an
// HTML document. None of them writes the data text itself.
//
// Names and texts taken from the user's data (attribute values, header
// texts, anchor names) are written with '<', '&', '>' and '"' escaped, so
// that the document stays well formed whatever a sample is called.
#pragma once

#include <ostream>

#include "foundation/my_string.h"

// Result documents of the current run are XML when set, HTML otherwise; the
// run sets it from the settings key XMLOutput.
extern bool xmlOutput;

class TXmlTag {
public:
    explicit TXmlTag(char const* tag_name);

    // "<N>\n": opens a plain element (the root, a data block).
    my_string write() const;
    // "</N>\n": closes it.
    my_string end() const;
    // "</data> <N[ attr="value"] time="T">\n": closes the running data block
    // and opens element N stamped with the run's time.
    my_string open() const;
    // "</N> <data>\n": closes element N and opens a new data block.
    my_string close() const;

    my_string name;
    my_string attr_name;    // written only when both attribute fields are set
    my_string attr_value;

    // Time of the current run, "%d/%m/%y at %H:%M:%S"; the run sets it.
    inline static my_string time{"not set yet"};
};

// The four tags of every result document, alive for the whole process.
struct TavXmlTags {
    inline static TXmlTag rootTag{"Tavimoro"};
    inline static TXmlTag refTag{"reference"};
    inline static TXmlTag dataTag{"data"};
    inline static TXmlTag headerTag{"header"};
};

// A header element; written the same way into HTML and XML documents.
struct THeader {
    my_string text;
};
std::ostream& operator<<(std::ostream& os, THeader const& header);

// A named anchor of an XML document, between two data blocks.
struct xml_anchor {
    my_string name;
};
std::ostream& operator<<(std::ostream& os, xml_anchor const& anchor);

// A named anchor of an HTML document.
struct html_anchor {
    my_string name;
};
std::ostream& operator<<(std::ostream& os, html_anchor const& anchor);
