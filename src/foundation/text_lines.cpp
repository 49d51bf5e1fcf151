#include "foundation/text_lines.h"

#include <algorithm>
#include <cstring>
#include <streambuf>

namespace {

using traits = std::char_traits<char>;

// Reads the characters of one line, handing each to store, up to its line
// end or max_length characters; sets the stream's state as getline does.
template <class Store>
LineEnd read_line_with(std::istream& in, std::size_t max_length, Store store)
{
    std::istream::sentry const ready(in, true);   // sets fail on a stream that is not good
    if (!ready) return LineEnd::none;
    std::streambuf& source = *in.rdbuf();
    std::ios::iostate state = std::ios::goodbit;
    LineEnd end = LineEnd::none;
    for (std::size_t stored = 0;; ++stored) {
        int const c = source.sgetc();
        if (traits::eq_int_type(c, traits::eof())) {
            state |= stored == 0 ? std::ios::eofbit | std::ios::failbit : std::ios::eofbit;
            break;
        }
        if (c == '\n' || c == '\r') {
            source.sbumpc();
            end = c == '\n' ? LineEnd::lf : LineEnd::cr;
            // Only a line feed that follows at once joins the carriage
            // return; the end of the input is left for the next read.
            if (end == LineEnd::cr && source.sgetc() == '\n') {
                source.sbumpc();
                end = LineEnd::crlf;
            }
            break;
        }
        if (stored == max_length) {
            state |= std::ios::failbit;
            break;
        }
        store(traits::to_char_type(c));
        source.sbumpc();
    }
    in.setstate(state);
    return end;
}

}  // namespace

std::string_view line_end_text(LineEnd end)
{
    switch (end) {
    case LineEnd::lf: return "\n";
    case LineEnd::crlf: return "\r\n";
    case LineEnd::cr: return "\r";
    case LineEnd::none: break;
    }
    return "";
}

LineEnd read_text_line(std::istream& in, std::string& line, std::size_t max_length)
{
    line.clear();
    return read_line_with(in, max_length, [&line](char c) { line += c; });
}

LineEnd read_text_line(std::istream& in, char* buffer, std::size_t size, std::size_t& count)
{
    count = 0;
    LineEnd const end = read_line_with(in, size - 1, [&](char c) { buffer[count++] = c; });
    buffer[count] = '\0';
    return end;
}

LoneCrAsLineFeed::int_type LoneCrAsLineFeed::underflow()
{
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // The last characters read stay before the new ones, for putting back.
    std::size_t const keep = eback() ? std::min<std::size_t>(kept_back, gptr() - eback()) : 0;
    if (keep > 0) std::memmove(buffer_.data(), gptr() - keep, keep);
    char* const start = buffer_.data() + keep;
    std::streamsize const got = source_->sgetn(start, static_cast<std::streamsize>(buffer_.size() - keep));
    if (got <= 0) {
        setg(buffer_.data(), start, start);
        return traits_type::eof();
    }
    char* const end = start + got;
    for (char* c = start; c < end; ++c) {
        if (*c != '\r') continue;
        // The character after the last one read is still in source.
        int const next = c + 1 < end ? traits_type::to_int_type(c[1]) : source_->sgetc();
        if (next != '\n') *c = '\n';
    }
    setg(buffer_.data(), start, end);
    return traits_type::to_int_type(*start);
}

LoneCrAsLineFeed::pos_type LoneCrAsLineFeed::seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode which)
{
    // The characters read ahead are those between the reading position and
    // the end of the buffer: a position from here counts them out.
    std::streamoff const ahead = egptr() - gptr();
    if (dir == std::ios::cur && off == 0) {
        // Telling the position moves nothing: what was read stays for
        // putting back.
        pos_type const at = source_->pubseekoff(0, dir, which);
        return at == pos_type(off_type(-1)) ? at : at - ahead;
    }
    if (dir == std::ios::cur) off -= ahead;
    setg(nullptr, nullptr, nullptr);
    return source_->pubseekoff(off, dir, which);
}

LoneCrAsLineFeed::pos_type LoneCrAsLineFeed::seekpos(pos_type pos, std::ios::openmode which)
{
    setg(nullptr, nullptr, nullptr);
    return source_->pubseekpos(pos, which);
}

TextFile::TextFile(char const* path) : std::ifstream(path), lines_(std::ifstream::rdbuf())
{
    // Handing the stream another buffer clears its state: a file that did
    // not open must still tell.
    bool const opened = is_open();
    std::istream::rdbuf(&lines_);
    if (!opened) setstate(std::ios::failbit);
}
