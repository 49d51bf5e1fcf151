#include "report/xml_foot.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "report/xml_tags.h"

namespace {

// The most a block may keep of the one before (a delimiter begun at the
// block's end).
constexpr std::size_t kept_at_most = 16;

// Elements nested deeper are refused, so that the memory of the reader stays
// bounded whatever the document holds.
constexpr std::size_t deepest = 1024;

bool is_blank(int c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The bytes that end a name in a tag or a processing instruction target
// (with the end of the document, -1), looked up by byte: a name is read a
// byte at a time, and every tag of a long document has one.
struct NameEnds {
    bool ends[257] = {};
    constexpr NameEnds()
    {
        for (unsigned char const c : std::string_view(" \t\r\n/>?=<\"'")) ends[c + 1] = true;
        ends[0] = true;
    }
    bool operator()(int c) const { return ends[c + 1]; }
};
constexpr NameEnds ends_name;

// The bytes of the document in order, read block bytes at a time.
class ByteSource {
public:
    // The bytes from offset from on.
    ByteSource(DocumentRead const& read, std::uint64_t size, std::size_t block, std::uint64_t from)
        : read_(read),
          size_(size),
          block_(static_cast<std::size_t>(std::clamp<std::uint64_t>(size - std::min(from, size), 1, block))),
          bytes_(new char[block_ + kept_at_most]),
          base_(from)
    {
    }

    bool failed() const { return failed_; }
    std::uint64_t position() const { return base_ + next_; }

    // The next n bytes (at most kept_at_most), fewer at the end of the
    // document; the position stays.
    std::string_view ahead(std::size_t n)
    {
        available(n);
        return std::string_view(&bytes_[next_], std::min(n, length_ - next_));
    }

    // The next byte, -1 at the end of the document (or of what could be read).
    int peek() { return available(1) ? static_cast<unsigned char>(bytes_[next_]) : -1; }
    int get()
    {
        int const c = peek();
        if (c >= 0) ++next_;
        return c;
    }

    // True, and past them, when the next bytes are s (at most kept_at_most).
    bool take(std::string_view s)
    {
        if (!available(s.size()) || std::string_view(&bytes_[next_], s.size()) != s) return false;
        next_ += s.size();
        return true;
    }

    // Past the next s (at most kept_at_most bytes); false when the document ends first.
    bool skip_past(std::string_view s)
    {
        for (;;) {
            std::string_view const in(&bytes_[next_], length_ - next_);
            std::size_t const at = in.find(s);
            if (at != std::string_view::npos) {
                next_ += at + s.size();
                return true;
            }
            if (in.size() >= s.size()) next_ = length_ - (s.size() - 1);   // may begin s
            if (!refill()) return next_ = length_, false;
        }
    }

    // At the next byte c; false when the document ends first.
    bool skip_to(char c)
    {
        for (;;) {
            void const* const at = std::memchr(&bytes_[next_], c, length_ - next_);
            if (at != nullptr) {
                next_ = static_cast<std::size_t>(static_cast<char const*>(at) - bytes_.get());
                return true;
            }
            next_ = length_;
            if (!refill()) return false;
        }
    }

private:
    // True when n bytes (at most kept_at_most) are there from the position.
    bool available(std::size_t n)
    {
        while (length_ - next_ < n)
            if (!refill()) return false;
        return true;
    }

    // Reads the next block after the bytes not yet passed; false at the end
    // of the document or when the read fails.
    bool refill()
    {
        std::uint64_t const end = base_ + length_;
        if (failed_ || end == size_) return false;
        std::size_t const kept = length_ - next_;
        std::memmove(bytes_.get(), &bytes_[next_], kept);
        base_ += next_;
        next_ = 0;
        std::size_t const more = static_cast<std::size_t>(std::min<std::uint64_t>(block_, size_ - end));
        if (!read_(&bytes_[kept], more, end)) return length_ = kept, failed_ = true, false;
        length_ = kept + more;
        return true;
    }

    DocumentRead const& read_;
    std::uint64_t const size_;
    std::size_t const block_;
    std::unique_ptr<char[]> bytes_;
    std::uint64_t base_;        // the document offset of bytes_[0]
    std::size_t length_ = 0;    // bytes held
    std::size_t next_ = 0;      // the next byte's index in bytes_
    bool failed_ = false;
};

// An element or target name as far as the reader needs it: a hash of its
// bytes (FNV-1a) with its length, to match an end tag with its start tag,
// and its first three bytes.
struct Name {
    std::uint64_t hash = 14695981039346656037u;
    std::uint64_t length = 0;
    char head[3] = {};

    void add(char c)
    {
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
        if (length < 3) head[length] = c;
        ++length;
    }
    bool operator==(Name const& other) const { return hash == other.hash && length == other.length; }
    // XML names cannot begin with a digit, '-' or '.'.
    bool well_begun() const { return length > 0 && head[0] != '-' && head[0] != '.' && (head[0] < '0' || head[0] > '9'); }
    bool is_xml() const
    {
        return length == 3 && std::equal(head, head + 3, "xml", [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == b;
               });
    }
};

Name name_of(std::string_view text)
{
    Name n;
    for (char const c : text) n.add(c);
    return n;
}

// Reads a document through, as XML reads it: from its first byte, or from
// offset from inside the root element, just after the end tag of a data
// block that is a child of the root.
class FootScan {
public:
    FootScan(DocumentRead const& read, std::uint64_t size, std::size_t block, std::uint64_t from)
        : read_(read), size_(size), block_(std::max<std::size_t>(block, 1)), in_(read, size, block, from)
    {
        if (from > 0) {
            place_ = Place::root;
            open_.push_back(name_of(TavXmlTags::rootTag.name.text()));
        }
    }
    XmlFoot run();

private:
    enum class Place { prolog, root, epilog };

    bool fault(std::uint64_t at, char const* what);
    bool refuse(std::string reason);
    bool start_of_document();
    bool markup();
    bool other_markup(std::uint64_t at);
    bool comment(std::uint64_t at);
    bool instruction(std::uint64_t at);
    bool doctype(std::uint64_t at);
    bool start_tag(std::uint64_t at);
    bool end_tag(std::uint64_t at);
    bool quoted(int quote);
    Name name();
    bool text_end_before(std::uint64_t& at);

    DocumentRead const& read_;
    std::uint64_t const size_;
    std::size_t const block_;
    ByteSource in_;
    Place place_ = Place::prolog;
    std::vector<Name> open_;   // the elements open, the root first
    bool doctype_seen_ = false;
    bool annotated_after_root_ = false;
    bool unsupported_ = false;     // fault_ tells why a run does not continue the document
    std::uint64_t text_start_ = 0; // past a UTF-8 byte order mark
    std::uint64_t root_end_ = 0;   // where the root end tag begins
    std::string fault_;
};

XmlFoot FootScan::run()
{
    bool well_formed = in_.position() > 0 || start_of_document();
    while (well_formed) {
        if (place_ == Place::root) {
            if (!in_.skip_to('<')) break;
        } else {
            while (is_blank(in_.peek())) in_.get();
            int const c = in_.peek();
            if (c < 0) break;
            if (c != '<') {
                well_formed = fault(in_.position(), place_ == Place::prolog
                                                        ? "text before the root element"
                                                        : "text after the end tag of the root element");
                break;
            }
        }
        well_formed = markup();
    }
    if (in_.failed()) return XmlFoot{XmlFoot::Kind::unread, 0, ""};
    if (!well_formed) return XmlFoot{unsupported_ ? XmlFoot::Kind::unsupported : XmlFoot::Kind::malformed, 0, fault_};
    switch (place_) {
    case Place::prolog: return XmlFoot{XmlFoot::Kind::malformed, 0, "no root element"};
    case Place::root: return XmlFoot{XmlFoot::Kind::unfinished, size_, ""};
    case Place::epilog: break;
    }
    if (annotated_after_root_) return XmlFoot{XmlFoot::Kind::annotated_after_root, 0, ""};
    std::uint64_t join_at = root_end_;
    if (!text_end_before(join_at)) return XmlFoot{XmlFoot::Kind::unread, 0, ""};
    return XmlFoot{XmlFoot::Kind::complete, join_at, ""};
}

// what, followed by the byte at offset at, counted from 1.
std::string byte_place(char const* what, std::uint64_t at)
{
    return std::string(what) + ", at byte " + std::to_string(at + 1);
}

// Notes what is not well-formed at offset at; false.
bool FootScan::fault(std::uint64_t at, char const* what)
{
    fault_ = byte_place(what, at);
    return false;
}

// Notes why a run does not continue the document, which may be well-formed
// XML; false.
bool FootScan::refuse(std::string reason)
{
    fault_ = std::move(reason);
    unsupported_ = true;
    return false;
}

// The first bytes of the document: a byte order mark of UTF-8 is passed;
// those of UTF-16 and UTF-32, or their "<" of two or four bytes, tell a
// document that a run, which writes single bytes, cannot continue (XML
// tells these encodings apart by the same bytes). False when the document
// is in one of them.
bool FootScan::start_of_document()
{
    using namespace std::string_view_literals;
    struct Wide {
        std::string_view start;
        char const* encoding;
    };
    // UTF-32 first: its starts begin as those of UTF-16 do.
    static constexpr Wide wide[] = {
        {"\0\0\xFE\xFF"sv, "UTF-32"}, {"\xFF\xFE\0\0"sv, "UTF-32"}, {"\0\0\0<"sv, "UTF-32"}, {"<\0\0\0"sv, "UTF-32"},
        {"\xFE\xFF"sv, "UTF-16"},     {"\xFF\xFE"sv, "UTF-16"},     {"\0<"sv, "UTF-16"},     {"<\0"sv, "UTF-16"},
    };
    std::string_view const head = in_.ahead(4);
    for (Wide const& w : wide)
        if (head.starts_with(w.start))
            return refuse(std::string("is in ") + w.encoding +
                          ", and a run writes its text in single bytes, as ISO-8859-1");
    if (in_.take("\xEF\xBB\xBF")) text_start_ = in_.position();
    return true;
}

// One piece of markup, at its '<'.
bool FootScan::markup()
{
    std::uint64_t const at = in_.position();
    in_.get();
    bool passed = false;
    if (in_.take("!--"))
        passed = comment(at);
    else if (in_.take("?"))
        passed = instruction(at);
    else
        return other_markup(at);
    annotated_after_root_ = annotated_after_root_ || place_ == Place::epilog;
    return passed;
}

// Markup other than a comment or a processing instruction, past its '<'.
bool FootScan::other_markup(std::uint64_t at)
{
    if (in_.take("![CDATA["))
        return place_ != Place::root ? fault(at, "a CDATA section outside the root element")
               : in_.skip_past("]]>") ? true
                                      : fault(at, "a CDATA section that does not end");
    if (in_.take("!DOCTYPE")) return doctype(at);
    if (in_.take("/")) return end_tag(at);
    return start_tag(at);
}

// A comment, past its "<!--": it ends at the first "--", which must be
// followed by '>'.
bool FootScan::comment(std::uint64_t at)
{
    if (!in_.skip_past("--")) return fault(at, "a comment that does not end");
    return in_.get() == '>' || fault(at, "a comment holding \"--\"");
}

// A processing instruction, past its "<?": a target, then anything up to
// the first "?>" (a "<?" among it included). The target "xml" belongs to
// the XML declaration, at the document's first byte alone.
bool FootScan::instruction(std::uint64_t at)
{
    Name const target = name();
    if (!target.well_begun()) return fault(at, "a processing instruction without a target");
    if (target.is_xml() && at != text_start_)
        return fault(at, "an XML declaration after the start of the document");
    return in_.skip_past("?>") || fault(at, "a processing instruction that does not end");
}

// A document type declaration, past its "<!DOCTYPE", before the root
// element: up to the '>' outside quotes and outside its internal subset,
// whose comments and processing instructions may hold any of these.
bool FootScan::doctype(std::uint64_t at)
{
    if (place_ != Place::prolog || doctype_seen_) return fault(at, "a document type declaration out of place");
    doctype_seen_ = true;
    bool subset = false;
    for (;;) {
        std::uint64_t const here = in_.position();
        int const c = in_.get();
        if (c < 0 || ((c == '"' || c == '\'') && !quoted(c)))
            return fault(at, "a document type declaration that does not end");
        if (c == '[') subset = true;
        if (c == ']') subset = false;
        if (c == '>' && !subset) return true;
        if (c == '<' && subset) {
            if (in_.take("!--") && !comment(here)) return false;
            if (in_.take("?") && !instruction(here)) return false;
        }
    }
}

// A start tag or an empty-element tag, past its '<': a name, then anything
// up to the '>' outside quoted attribute values.
bool FootScan::start_tag(std::uint64_t at)
{
    Name const element = name();
    if (!element.well_begun()) return fault(at, "a \"<\" that begins no markup");
    if (place_ == Place::epilog) return fault(at, "an element after the end tag of the root element");
    if (place_ == Place::prolog && !(element == name_of(TavXmlTags::rootTag.name.text())))
        return refuse(byte_place("has a root element other than Tavimoro", at) +
                      ": it is not a result document of tavicore");
    for (;;) {
        int const c = in_.get();
        if (c < 0) return fault(at, "a tag that does not end");
        if ((c == '"' || c == '\'') && !quoted(c)) return fault(at, "a tag that does not end");
        if (c == '<') return fault(at, "a \"<\" inside a tag");
        if (c == '/') {
            if (in_.get() != '>') return fault(at, "a \"/\" inside a tag");
            // An empty root element has no end tag that a run could go before.
            return place_ == Place::root ||
                   refuse(byte_place("has an empty root element", at) + ", with no end tag for a run to go before");
        }
        if (c == '>') {
            if (open_.size() == deepest)
                return refuse(byte_place("nests elements more than 1024 deep", at) +
                              ", deeper than a run follows a document");
            open_.push_back(element);
            place_ = Place::root;
            return true;
        }
    }
}

// An end tag, past its "</": a name, blanks and '>'; it closes the element
// last opened, of the same name.
bool FootScan::end_tag(std::uint64_t at)
{
    Name const element = name();
    while (is_blank(in_.peek())) in_.get();
    if (in_.get() != '>' || !element.well_begun()) return fault(at, "a malformed end tag");
    if (place_ != Place::root) return fault(at, "an end tag outside the root element");
    if (!(element == open_.back())) return fault(at, "an end tag that does not match its start tag");
    open_.pop_back();
    if (open_.empty()) {
        place_ = Place::epilog;
        root_end_ = at;
    }
    return true;
}

// Past the quote that closes a quoted value opened by quote.
bool FootScan::quoted(int quote)
{
    char const q = static_cast<char>(quote);
    return in_.skip_past(std::string_view(&q, 1));
}

// The name at the position: the bytes up to a blank or a byte that ends a
// name in a tag or a processing instruction target.
Name FootScan::name()
{
    Name n;
    for (int c = in_.peek(); !ends_name(c); c = in_.peek()) n.add(static_cast<char>(in_.get()));
    return n;
}

// Moves at back over the blanks before it, read backwards (the blanks
// before the root end tag are the document's own foot, which the
// continuing run writes again); false when a read fails.
bool FootScan::text_end_before(std::uint64_t& at)
{
    char bytes[4096];
    while (at > 0) {
        std::size_t const n = static_cast<std::size_t>(std::min<std::uint64_t>(std::min(sizeof bytes, block_), at));
        if (!read_(bytes, n, at - n)) return false;
        for (std::size_t i = n; i > 0; --i, --at)
            if (!is_blank(bytes[i - 1])) return true;
    }
    return true;
}

// Finds, in at, the offset just after the last "</data>" of the document,
// read backwards from its end in blocks; false when there is none or a
// read failed (failed then set).
bool after_last_data_end(DocumentRead const& read, std::uint64_t size, std::size_t block, std::uint64_t& at,
                         bool& failed)
{
    my_string const end_tag = TavXmlTags::dataTag.end();
    std::string_view const tag(end_tag.text(), static_cast<std::size_t>(end_tag.length()) - 1);
    std::size_t const window = std::clamp<std::size_t>(block, 1, 1 << 16);
    std::string bytes;
    for (std::uint64_t end = size; end > 0;) {
        std::uint64_t const start = end - std::min<std::uint64_t>(window, end);
        // The window, with the bytes of the one after it that a tag begun in it may take.
        std::size_t const n = static_cast<std::size_t>(std::min<std::uint64_t>(size, end + tag.size() - 1) - start);
        bytes.resize(n);
        if (!read(bytes.data(), n, start)) return failed = true, false;
        std::size_t const found = bytes.rfind(tag);
        if (found != std::string::npos) return at = start + found + tag.size(), true;
        end = start;
    }
    return false;
}

}  // namespace

// A document is read from the end of its last data block first: where it
// ends with its root end tag and blanks alone, the run joins it before that
// tag, read no further. This holds whenever the document is well-formed,
// even if that "</data>" stands inside a comment, a CDATA section or a
// processing instruction: a well-formed document that ends with the root
// end tag and blanks ends with its root element, and the blanks before the
// tag are text of that element. Any other end (comments or text after the
// root end tag, a comment that does not end, a document that stops inside
// its root element) is read from the document's first byte, which tells
// what it is and where XML finds it wrong.
XmlFoot read_xml_foot(DocumentRead const& read, std::uint64_t size, std::size_t block)
{
    std::uint64_t from = 0;
    bool failed = false;
    if (after_last_data_end(read, size, block, from, failed)) {
        XmlFoot const foot = FootScan(read, size, block, from).run();
        if (foot.kind == XmlFoot::Kind::complete || foot.kind == XmlFoot::Kind::unread) return foot;
    }
    if (failed) return XmlFoot{XmlFoot::Kind::unread, 0, ""};
    return FootScan(read, size, block, 0).run();
}
