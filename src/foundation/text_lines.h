// text_lines: the line ends of the text files the system reads.
//
// Settings, run files, projects and their external files, glbstreams.txt,
// the outlier scan's input files and the foreign files of a translation are
// written by many programs on many systems. A line of any of them ends at a
// line feed (LF, Unix), at a carriage return and a line feed (CR LF,
// Windows) or at a carriage return alone (CR, classic Mac OS editors and
// some spreadsheet exports); the last line may have no line end. The
// readers that take such a file line by line do so through read_text_line;
// those that walk a file character by character and end its lines at '\n'
// open it as a TextFile, which shows them a carriage return alone as a line
// feed. Either way a file reads the same whichever of the three its editor
// wrote.
#pragma once

#include <array>
#include <cstddef>
#include <fstream>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>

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

// A stream buffer over source that gives a carriage return not followed by
// a line feed as a line feed and every other character as it is: one
// character for one, so positions and seeking are those of source. It
// keeps a few characters before its reading position for putting back.
class LoneCrAsLineFeed : public std::streambuf {
public:
    explicit LoneCrAsLineFeed(std::streambuf* source) : source_(source) {}
    LoneCrAsLineFeed(LoneCrAsLineFeed const&) = delete;
    LoneCrAsLineFeed& operator=(LoneCrAsLineFeed const&) = delete;

protected:
    int_type underflow() override;
    pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios::openmode which) override;

private:
    static constexpr std::size_t kept_back = 8;   // characters kept for putting back
    std::streambuf* source_;
    std::array<char, 8192> buffer_{};
};

// A text file opened for reading, for the readers that take it character by
// character: a carriage return alone reads as a line feed (a CR LF reads as
// it stands, its carriage return taken for a blank by those readers). It is
// an std::ifstream in every other respect: is_open, the stream's state,
// tellg and seekg.
class TextFile : public std::ifstream {
public:
    explicit TextFile(char const* path);
    TextFile(TextFile const&) = delete;
    TextFile& operator=(TextFile const&) = delete;

private:
    LoneCrAsLineFeed lines_;
};
