// Fuzz target: the foot of an XML result document that a run continues,
// which anyone may have edited. The input's first byte chooses the size of
// the blocks read (1 to 64 bytes, or the reader's own), the rest is the
// document. Whatever it holds, the reader finds the same foot in blocks of
// any size; a run joins a complete document just after text that is not a
// blank, with only blanks before the root end tag, and the document with a
// run joined there is complete again, joined after that run; an unfinished
// document is joined at its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "report/xml_foot.h"

namespace {

XmlFoot foot_of(std::string const& doc, std::size_t block)
{
    return read_xml_foot(
        [&doc](char* into, std::size_t n, std::uint64_t at) {
            if (at + n > doc.size()) std::abort();
            std::memcpy(into, doc.data() + at, n);
            return true;
        },
        doc.size(), block);
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size == 0) return 0;
    std::size_t const block = data[0] < 64 ? data[0] + 1u : xml_foot_block;
    std::string const doc(reinterpret_cast<char const*>(data) + 1, size - 1);
    XmlFoot const foot = foot_of(doc, block);
    XmlFoot const whole = foot_of(doc, xml_foot_block);
    if (foot.kind != whole.kind || foot.join_at != whole.join_at || foot.fault != whole.fault) std::abort();
    if (foot.kind == XmlFoot::Kind::unread) std::abort();
    if (foot.kind == XmlFoot::Kind::unfinished && foot.join_at != doc.size()) std::abort();
    if (foot.kind != XmlFoot::Kind::complete) return 0;
    std::size_t const at = static_cast<std::size_t>(foot.join_at);
    if (at == 0 || at > doc.size() || is_blank(doc[at - 1])) std::abort();
    std::size_t end_tag = at;
    while (end_tag < doc.size() && is_blank(doc[end_tag])) ++end_tag;
    if (std::string_view(doc).substr(end_tag, 10) != "</Tavimoro") std::abort();
    std::string const run = "\n<data>\nrun <A NAME=\"a\"></A>\n</data>";
    std::string joined = doc;
    joined.insert(at, run);
    XmlFoot const again = foot_of(joined, block);
    if (again.kind != XmlFoot::Kind::complete || again.join_at != at + run.size()) std::abort();
    return 0;
}
