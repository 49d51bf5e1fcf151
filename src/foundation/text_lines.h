// text_lines: the line ends of the text files the system reads.
//
// Settings, run files, projects and their external files, glbstreams.txt,
// the outlier scan's input files and the foreign files of a translation are
// written by many programs on many systems. A line of any of them ends at a
// line feed (LF, Unix), at a carriage return and a line feed (CR LF,
// Windows) or at a carriage return alone (CR, classic Mac OS editors and
// some spreadsheet exports); the last line may have no line end. The
// readers that take such a file line by line do so through read_text_line
// (on a LineFile, a block at a time); those that walk a file character by
// character and end its lines at '\n' open it as a TextFile, which shows
// them a carriage return alone as a line feed. Either way a file reads the same whichever of the three its editor
// wrote.
#pragma once

#include <cstddef>
#include <fstream>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/file_descriptor.h"
#include "foundation/file_helpers.h"

enum class LineEnd {
    none,   // the input ended the line (or there was no line to read)
    lf,
    crlf,
    cr,
};

// The characters of a line end as they stood in the file ("" for none).
std::string_view line_end_text(LineEnd end);

// Reads the next line of in into line, which it replaces: the characters
// before the line end, at most max_length of them; the line end is consumed
// and returned. The stream's state is the one std::istream::getline leaves:
// eof when the input ended the line, fail as well when nothing was left to
// read, and fail alone when the line is longer than max_length (its first
// max_length characters are read, the rest stays unread). A carriage return
// that ends the input is a line end as it is; no read past it is tried. An
// input that cannot be read (read() failing on a directory or a failing
// disk, which a file buffer throws) leaves the stream bad, and failed when
// nothing of the line was read, with errno telling why: never an exception.
LineEnd read_text_line(std::istream& in, std::string& line, std::size_t max_length = std::string::npos);

// Reads past one line of in as read_text_line does, keeping none of it (the
// rest of a line that a read cut at its length limit, say).
LineEnd skip_text_line(std::istream& in);

// The system's error (errno) of the read that left in bad in read_text_line;
// 0 when none did. It stays with the stream, so a reader may name it after
// other calls have changed errno.
int read_error(std::ios_base& in);

// The same into buffer, which receives at most size - 1 characters and a
// NUL after them (size > 0); count is set to the characters stored.
LineEnd read_text_line(std::istream& in, char* buffer, std::size_t size, std::size_t& count);

// A stream buffer that reads its source a block at a time into a buffer of
// its own and lets the line reader look at the characters read ahead, so
// that a line is found with one search and copied once instead of taken a
// character at a time. Every character of source is given as it is: one
// character for one, so positions and seeking are those of source. It
// keeps a few characters before its reading position for putting back. A
// failure that source throws (a file buffer that cannot read its file)
// passes through.
class ReadAheadBuffer : public std::streambuf {
public:
    static constexpr std::size_t block_size = 65536;

    explicit ReadAheadBuffer(std::streambuf* source) : source_(source) {}
    ReadAheadBuffer(ReadAheadBuffer const&) = delete;
    ReadAheadBuffer& operator=(ReadAheadBuffer const&) = delete;

    // The characters read ahead and not taken yet, read from source when
    // there are none; empty at the end of source.
    std::string_view ahead();
    // Takes the first n characters of ahead().
    void take(std::size_t n) { gbump(static_cast<int>(n)); }

protected:
    int_type underflow() override;
    pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios::openmode which) override;
    // Called on the characters of each block as it arrives from source,
    // for a buffer that gives some of them otherwise.
    virtual void arrived(char* /*start*/, char* /*end*/) {}
    std::streambuf* source() const { return source_; }

private:
    static constexpr std::size_t kept_back = 8;   // characters kept for putting back
    std::streambuf* source_;
    std::vector<char> buffer_ = std::vector<char>(block_size);
};

// The read-ahead buffer that gives a carriage return not followed by a line
// feed as a line feed and every other character as it is.
class LoneCrAsLineFeed : public ReadAheadBuffer {
public:
    using ReadAheadBuffer::ReadAheadBuffer;

protected:
    void arrived(char* start, char* end) override;
};

// The stream buffer of a file read from a descriptor it owns, a block at a
// time: the descriptor of a regular file opened once (open_input), so that
// what is read is the file whose kind was checked. A read that fails throws
// std::ios_base::failure carrying read()'s errno, as a file buffer does;
// seeking moves the descriptor's position.
class DescriptorReadBuf : public std::streambuf {
public:
    DescriptorReadBuf() = default;
    DescriptorReadBuf(DescriptorReadBuf const&) = delete;
    DescriptorReadBuf& operator=(DescriptorReadBuf const&) = delete;

    // Opens path with open_input, which sets kind; true for a regular file
    // (any file open before is closed first).
    bool open(char const* path, InputKind& kind);
    // Reads the file open at fd, opened and checked by the caller (any file
    // open before is closed first); true when fd is open.
    bool open(FileDescriptor fd);
    bool is_open() const { return fd_.is_open(); }
    // Closes the file; false when none was open.
    bool close();

protected:
    int_type underflow() override;
    pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios::openmode which) override;

private:
    FileDescriptor fd_;
    std::vector<char> block_ = std::vector<char>(ReadAheadBuffer::block_size);
};

// A file opened for reading through a buffer of type Buffer over a
// descriptor buffer; an std::ifstream in every other respect: open (once:
// the buffer keeps what it read ahead), is_open, close, the stream's state,
// tellg and seekg. The file is opened once without waiting and read only
// when it is a regular file (kind() tells what stood at the name
// otherwise): a named pipe or a device at the name fails the open, it never
// holds the run up. Its open, is_open and close hide those of std::ifstream:
// call them on the BufferedFile itself.
template <class Buffer>
class BufferedFile : public std::ifstream {
public:
    // A file to open once with open().
    BufferedFile() : buffer_(&source_) { std::istream::rdbuf(&buffer_); }
    explicit BufferedFile(char const* path) : BufferedFile()
    {
        open(path);
    }
    BufferedFile(BufferedFile const&) = delete;
    BufferedFile& operator=(BufferedFile const&) = delete;

    // Opens path; the stream is failed when it is not a regular file that
    // opens (errno tells why for a missing or unreadable one), and cleared
    // otherwise.
    void open(char const* path)
    {
        if (source_.open(path, kind_))
            clear();
        else
            setstate(std::ios::failbit);
    }
    // Reads the regular file open at fd, which its caller opened once and
    // checked; the stream is failed when fd holds none.
    void open(FileDescriptor fd)
    {
        kind_ = fd.is_open() ? InputKind::regular : InputKind::missing;
        if (source_.open(std::move(fd)))
            clear();
        else
            setstate(std::ios::failbit);
    }
    bool is_open() const { return source_.is_open(); }
    void close()
    {
        if (!source_.close()) setstate(std::ios::failbit);
    }
    // What stood at the name at the last open.
    InputKind kind() const { return kind_; }

private:
    DescriptorReadBuf source_;
    Buffer buffer_;
    InputKind kind_ = InputKind::missing;
};

// Closes in and fails it, so that nothing more is read from it: a file read
// through a buffer of its own (BufferedFile) would otherwise still give what
// that buffer read ahead, where a closed file gives nothing.
void stop_reading(std::ifstream& in);

// A text file opened for reading, for the readers that take it character by
// character: a carriage return alone reads as a line feed (a CR LF reads as
// it stands, its carriage return taken for a blank by those readers).
using TextFile = BufferedFile<LoneCrAsLineFeed>;

// A text file opened for reading by line: read_text_line takes its lines a
// block at a time (large projects hold lines of hundreds of thousands of
// characters). It reads every character as it stands.
using LineFile = BufferedFile<ReadAheadBuffer>;
