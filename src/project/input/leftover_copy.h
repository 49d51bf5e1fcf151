// leftover_copy: a file found at the name of a cleaned copy before the copy
// is made, read in step with the bytes that the run is about to write there.
//
// A run that is stopped (Ctrl-C, kill, a time limit) leaves its copies in
// the result directory, whole or cut at any byte. A cleaned copy is a
// function of the user's file, so the next run tells a copy of its own by
// its bytes alone: a file that holds exactly what the run would write, or
// a beginning of it, is such a copy; any other file is not. The caller
// hands the expected bytes in order (expect, next_line) and asks verdict()
// at the end. The file is read only as far as the expected bytes go (a line
// whose text is left open is read to a bound the caller sets), never past
// the size it had when it was opened, and not at all when it is not a
// regular file: a named pipe, a directory or a link is never read.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/file_descriptor.h"

class LeftoverCopy {
public:
    // Opens name in the directory open at dir, not through a link.
    LeftoverCopy(int dir, char const* name);

    // True when a regular file was found and opened.
    bool found() const { return found_; }
    // The open file, for identity checks.
    int fd() const { return file_.get(); }

    // Compares the next bytes of the file with text; false once a byte
    // differed. A file that ends within text is a beginning of it.
    bool expect(std::string_view text);

    enum class Line {
        whole,      // the line and its line end were read
        cut,        // the file ends within the line: text holds its start
        ended,      // the file ended before the line
        too_long,   // no line end within max bytes: the file is not the expected one
    };
    // Reads the next line into text, without its line end and at most max
    // bytes, for a caller that knows its form but not its bytes; the caller
    // compares it and calls reject() when it is not the expected line.
    Line next_line(std::size_t max, std::string& text);
    // Marks the file as not the expected one.
    void reject() { differs_ = true; }
    bool differs() const { return differs_; }

    enum class Verdict {
        other,    // a byte differed, or the file holds more than expected
        start,    // the file is a beginning of the expected bytes
        whole,    // the file is the expected bytes
    };
    // What the file is, once every expected byte was handed in.
    Verdict verdict();

private:
    // Compares the bytes held in pending_ with the next ones of the file.
    void compare_pending();
    // Reads n bytes at the current offset into text (fewer when the file
    // shrank: it then ends there).
    void read_here(std::size_t n, std::string& text);

    FileDescriptor file_;
    bool found_ = false;
    off_t size_ = 0;      // the file's size when it was opened
    off_t offset_ = 0;    // the bytes compared so far
    bool differs_ = false;
    bool cut_ = false;    // the file ended before the expected bytes did
    std::string pending_;   // expected bytes not yet compared
};
