#include "foundation/text_lines.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ios>
#include <streambuf>
#include <system_error>

namespace {

using traits = std::char_traits<char>;

// The stream's slot that keeps the error of its failed read.
int read_error_slot()
{
    static int const slot = std::ios_base::xalloc();
    return slot;
}

// The system's error behind a failure thrown by a stream buffer: a file
// buffer that cannot read its file throws one that carries read()'s errno;
// EIO stands for one that carries none.
int error_of(std::ios_base::failure const& failure)
{
    std::error_category const& category = failure.code().category();
    bool const from_system = category == std::system_category() || category == std::generic_category();
    return from_system && failure.code().value() != 0 ? failure.code().value() : EIO;
}

// Reads the characters of one line from source, handing each to store and
// counting it in stored, up to its line end or max_length characters; adds
// to state what getline would.
template <class Store>
LineEnd read_line_from(std::streambuf& source, std::size_t max_length, Store store, std::size_t& stored,
                       std::ios::iostate& state)
{
    for (;;) {
        int const c = source.sgetc();
        if (traits::eq_int_type(c, traits::eof())) {
            state |= stored == 0 ? std::ios::eofbit | std::ios::failbit : std::ios::eofbit;
            return LineEnd::none;
        }
        if (c == '\n' || c == '\r') {
            source.sbumpc();
            // Only a line feed that follows at once joins the carriage
            // return; the end of the input is left for the next read.
            if (c == '\n') return LineEnd::lf;
            if (source.sgetc() != '\n') return LineEnd::cr;
            source.sbumpc();
            return LineEnd::crlf;
        }
        if (stored == max_length) {
            state |= std::ios::failbit;
            return LineEnd::none;
        }
        store(traits::to_char_type(c));
        ++stored;
        source.sbumpc();
    }
}

// Reads one line of in as read_line_from does and sets the stream's state
// as getline does, a read error included: the stream goes bad (and fails
// when nothing was read), with errno telling why.
template <class Store>
LineEnd read_line_with(std::istream& in, std::size_t max_length, Store store)
{
    std::istream::sentry const ready(in, true);   // sets fail on a stream that is not good
    if (!ready) return LineEnd::none;
    std::ios::iostate state = std::ios::goodbit;
    std::size_t stored = 0;
    LineEnd end = LineEnd::none;
    int error = 0;
    try {
        end = read_line_from(*in.rdbuf(), max_length, store, stored, state);
    } catch (std::ios_base::failure const& failure) {
        // A file buffer throws when read() fails (a directory, a failing
        // disk); getline turns that into a bad stream, and so does this.
        state |= stored == 0 ? std::ios::badbit | std::ios::failbit : std::ios::badbit;
        error = error_of(failure);
    }
    if (error != 0) in.iword(read_error_slot()) = error;
    in.setstate(state);
    if (error != 0) errno = error;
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

int read_error(std::ios_base& in)
{
    return static_cast<int>(in.iword(read_error_slot()));
}

LineEnd read_text_line(std::istream& in, std::string& line, std::size_t max_length)
{
    line.clear();
    return read_line_with(in, max_length, [&line](char c) { line += c; });
}

LineEnd skip_text_line(std::istream& in)
{
    return read_line_with(in, std::string::npos, [](char) {});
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
