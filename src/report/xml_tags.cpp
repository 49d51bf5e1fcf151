/*
 * Composes the markup that interrupts the preformatted data blocks of a result document and
 * resumes them. open() ends the running data block and close() starts the next one, so the calls
 * must come in that order and in pairs; the header and the XML anchor do both within one
 * insertion.
 */
#include "report/xml_tags.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "report/text_escape.h"

bool xmlOutput = false;

TXmlTag::TXmlTag(char const* tag_name) : name(tag_name) {}

my_string TXmlTag::write() const
{
    return my_string("<") + name + ">\n";
}

my_string TXmlTag::end() const
{
    return my_string("</") + name + ">\n";
}

// The text is composed in a stream and only its first line is kept, so an
// attribute value that holds a line break cannot split the tag.
my_string TXmlTag::open() const
{
    std::ostringstream text;
    text << "</data> <" << name;
    if (!attr_name.is_null() && !attr_value.is_null())
        text << " " << attr_name << "=\"" << escape_markup(attr_value) << "\"";
    text << " time=\"" << escape_markup(time) << "\">";
    std::string line = text.str();
    // find returns npos when there is no line break; min turns that into the length, where erase
    // removes nothing, whereas npos itself would make it throw.
    line.erase(std::min(line.find('\n'), line.size()));
    line += '\n';
    return my_string(line.c_str());
}

my_string TXmlTag::close() const
{
    return my_string("</") + name + "> <data>\n";
}

std::ostream& operator<<(std::ostream& os, THeader const& header)
{
    os << "\n" << TavXmlTags::dataTag.end() << "\n<header>\n" << escape_markup(header.text)
       << "\n</header>" << "\n" << TavXmlTags::dataTag.write() << "\n";
    return os;
}

std::ostream& operator<<(std::ostream& os, xml_anchor const& anchor)
{
    os << TavXmlTags::dataTag.end() << "\n" << " <A NAME=\"" << escape_markup(anchor.name)
       << "\"></A> " << "\n" << TavXmlTags::dataTag.write() << "\n";
    return os;
}

std::ostream& operator<<(std::ostream& os, html_anchor const& anchor)
{
    // Leaves the data blocks alone, unlike the XML anchor.
    os << "<A NAME=\"" << escape_markup(anchor.name) << "\"></A>\n";
    return os;
}
