#include "foundation/text_lines.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ios>
#include <streambuf>
#include <system_error>
#include <utility>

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

// Consumes the line end whose first character c (a line feed or a carriage
// return) is next in source. Only a line feed that follows at once joins
// the carriage return; the end of the input is left for the next read.
LineEnd take_line_end(std::streambuf& source, int c)
{
    source.sbumpc();
    if (c == '\n') return LineEnd::lf;
    if (source.sgetc() != '\n') return LineEnd::cr;
    source.sbumpc();
    return LineEnd::crlf;
}

// Reads the characters of one line from source, handing them to store in
// pieces and counting them in stored, up to its line end or max_length
// characters; adds to state what getline would. This is the reader of any
// stream buffer: a character at a time.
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
        if (c == '\n' || c == '\r') return take_line_end(source, c);
        if (stored == max_length) {
            state |= std::ios::failbit;
            return LineEnd::none;
        }
        char const ch = traits::to_char_type(c);
        store(std::string_view(&ch, 1));
        ++stored;
        source.sbumpc();
    }
}

// The position of the first line feed or carriage return of text; its
// size when it holds neither.
std::size_t line_end_in(std::string_view text)
{
    void const* const lf = std::memchr(text.data(), '\n', text.size());
    std::size_t const before_lf = lf ? static_cast<char const*>(lf) - text.data() : text.size();
    void const* const cr = std::memchr(text.data(), '\r', before_lf);
    return cr ? static_cast<char const*>(cr) - text.data() : before_lf;
}

// The same from a read-ahead buffer, a block at a time: the characters
// before the line end are found with one search of each block and handed
// to store at once.
template <class Store>
LineEnd read_line_from(ReadAheadBuffer& source, std::size_t max_length, Store store, std::size_t& stored,
                       std::ios::iostate& state)
{
    for (;;) {
        std::string_view const block = source.ahead();
        if (block.empty()) {
            state |= stored == 0 ? std::ios::eofbit | std::ios::failbit : std::ios::eofbit;
            return LineEnd::none;
        }
        std::size_t const end = line_end_in(block);
        std::size_t const room = max_length - stored;
        std::size_t const n = std::min(end, room);
        store(block.substr(0, n));
        stored += n;
        source.take(n);
        if (n == end && end < block.size()) return take_line_end(source, block[end]);
        if (n == room && n < block.size()) {   // a character of the line beyond max_length
            state |= std::ios::failbit;
            return LineEnd::none;
        }
    }
}

// Reads one line from the stream buffer of in, a block at a time when it
// is a read-ahead buffer.
template <class Store>
LineEnd read_line_from(std::istream& in, std::size_t max_length, Store store, std::size_t& stored,
                       std::ios::iostate& state)
{
    std::streambuf& source = *in.rdbuf();
    if (auto* const blocks = dynamic_cast<ReadAheadBuffer*>(&source))
        return read_line_from(*blocks, max_length, store, stored, state);
    return read_line_from(source, max_length, store, stored, state);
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
        end = read_line_from(in, max_length, store, stored, state);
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
    return read_line_with(in, max_length, [&line](std::string_view piece) { line += piece; });
}

LineEnd skip_text_line(std::istream& in)
{
    return read_line_with(in, std::string::npos, [](std::string_view) {});
}

LineEnd read_text_line(std::istream& in, char* buffer, std::size_t size, std::size_t& count)
{
    count = 0;
    LineEnd const end = read_line_with(in, size - 1, [&](std::string_view piece) {
        std::memcpy(buffer + count, piece.data(), piece.size());
        count += piece.size();
    });
    buffer[count] = '\0';
    return end;
}

void stop_reading(std::ifstream& in)
{
    in.close();
    in.setstate(std::ios::failbit);
}

std::string_view ReadAheadBuffer::ahead()
{
    if (gptr() == egptr() && traits::eq_int_type(underflow(), traits::eof())) return {};
    return {gptr(), static_cast<std::size_t>(egptr() - gptr())};
}

ReadAheadBuffer::int_type ReadAheadBuffer::underflow()
{
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // The last characters read stay before the new ones, for putting back.
    std::size_t const keep = eback() ? std::min<std::size_t>(kept_back, gptr() - eback()) : 0;
    if (keep > 0) std::memmove(buffer_.data(), gptr() - keep, keep);
    char* const start = buffer_.data() + keep;
    // Only what source holds read is taken, so that a read of source that
    // fails (and throws) comes before anything is taken from it, and no
    // character it gave is lost with the failure.
    std::streamsize got = 0;
    if (!traits_type::eq_int_type(source_->sgetc(), traits_type::eof())) {
        std::streamsize const held = std::max<std::streamsize>(source_->in_avail(), 1);
        got = source_->sgetn(start, std::min(held, static_cast<std::streamsize>(buffer_.size() - keep)));
    }
    if (got <= 0) {
        setg(buffer_.data(), start, start);
        return traits_type::eof();
    }
    char* const end = start + got;
    arrived(start, end);
    setg(buffer_.data(), start, end);
    return traits_type::to_int_type(*start);
}

ReadAheadBuffer::pos_type ReadAheadBuffer::seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode which)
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

ReadAheadBuffer::pos_type ReadAheadBuffer::seekpos(pos_type pos, std::ios::openmode which)
{
    setg(nullptr, nullptr, nullptr);
    return source_->pubseekpos(pos, which);
}

bool DescriptorReadBuf::open(char const* path, InputKind& kind)
{
    fd_ = open_input(path, kind);
    setg(nullptr, nullptr, nullptr);
    return fd_.is_open();
}

bool DescriptorReadBuf::open(FileDescriptor fd)
{
    fd_ = std::move(fd);
    setg(nullptr, nullptr, nullptr);
    return fd_.is_open();
}

bool DescriptorReadBuf::close()
{
    bool const was_open = fd_.is_open();
    fd_ = FileDescriptor();
    setg(nullptr, nullptr, nullptr);
    return was_open;
}

DescriptorReadBuf::int_type DescriptorReadBuf::underflow()
{
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (!fd_.is_open()) return traits_type::eof();
    ssize_t got = 0;
    do
        got = ::read(fd_.get(), block_.data(), block_.size());
    while (got < 0 && errno == EINTR);
    if (got < 0) {
        std::error_code const error(errno, std::system_category());
        setg(nullptr, nullptr, nullptr);
        throw std::ios_base::failure("cannot read the file", error);
    }
    if (got == 0) return traits_type::eof();
    setg(block_.data(), block_.data(), block_.data() + got);
    return traits_type::to_int_type(*gptr());
}

DescriptorReadBuf::pos_type DescriptorReadBuf::seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode)
{
    pos_type const failed(off_type(-1));
    if (!fd_.is_open()) return failed;
    // The characters read ahead lie between the descriptor's position and
    // the reading position.
    off_type const ahead = egptr() - gptr();
    if (dir == std::ios::cur && off == 0) {
        off_t const at = ::lseek(fd_.get(), 0, SEEK_CUR);
        return at < 0 ? failed : pos_type(off_type(at) - ahead);
    }
    int const whence = dir == std::ios::beg ? SEEK_SET : dir == std::ios::cur ? SEEK_CUR : SEEK_END;
    off_t const at = ::lseek(fd_.get(), static_cast<off_t>(dir == std::ios::cur ? off - ahead : off), whence);
    if (at < 0) return failed;
    setg(nullptr, nullptr, nullptr);
    return pos_type(off_type(at));
}

DescriptorReadBuf::pos_type DescriptorReadBuf::seekpos(pos_type pos, std::ios::openmode which)
{
    return seekoff(off_type(pos), std::ios::beg, which);
}

void LoneCrAsLineFeed::arrived(char* start, char* end)
{
    for (char* c = start; c < end; ++c) {
        if (*c != '\r') continue;
        // The character after the last one read is still in source.
        int const next = c + 1 < end ? traits_type::to_int_type(c[1]) : source()->sgetc();
        if (next != '\n') *c = '\n';
    }
}
