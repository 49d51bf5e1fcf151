// The foot of an XML result document, as a run that continues the document
// reads it: as XML reads it, in blocks of bounded size, so that a document
// of any size and annotations of any length (comments, processing
// instructions, CDATA sections, text and elements a user wrote into it) are
// taken for what they are: a "</Tavimoro>" inside a comment is no end tag,
// and a "-->" in a CDATA section ends no comment. The document is read from
// the end of its last data block; where that does not find it closed by its
// root end tag and blanks alone, from its first byte.
//
// The reader follows the markup that decides where a run may join the
// document: comments, processing instructions, CDATA sections, the document
// type declaration, start and end tags (with quoted attribute values, and
// every end tag matching its start tag), and the text between them. It
// leaves the characters of text and names unchecked (entity references, a
// "]]>" in text): a run joined between two pieces of markup leaves them as
// they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Reads the size bytes at offset at of the document into into; false
// (errno set) when they cannot be read.
using DocumentRead = std::function<bool(char* into, std::size_t size, std::uint64_t at)>;

// What the end of an XML result document allows a run that continues it.
struct XmlFoot {
    enum class Kind {
        complete,        // the root element Tavimoro closed, followed by blanks alone
        unfinished,      // the document ends inside its root element, in text (its run stopped early)
        annotated_after_root,   // comments or processing instructions follow the root end tag
        malformed,       // not well-formed XML
        unsupported,     // one a run does not continue, well-formed or not: not in single bytes (UTF-16,
                         // UTF-32), a root element other than Tavimoro or an empty one, elements nested
                         // deeper than the reader follows
        unread,          // a read failed (errno set)
    };
    Kind kind = Kind::malformed;
    // complete: just after the last byte before the root end tag that is not
    // a blank; unfinished: the document's size.
    std::uint64_t join_at = 0;
    // malformed: what is wrong and at which byte (counted from 1);
    // unsupported: why a run does not continue it, a clause after "it ".
    std::string fault;
};

// Bytes of the document read at a time.
constexpr std::size_t xml_foot_block = 1 << 20;

// Reads the document of size bytes that read gives, block bytes at a time
// (any size from 1 reads it the same; the reader keeps little more).
[[nodiscard]] XmlFoot read_xml_foot(DocumentRead const& read, std::uint64_t size,
                                    std::size_t block = xml_foot_block);
