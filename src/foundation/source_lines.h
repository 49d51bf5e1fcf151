// source_lines: which line of the user's own file a reader is on.
//
// A run reads copies of the user's files, not the files themselves: the
// cleaner (project/input/cleaner.h) copies the project file without its
// empty and comment-only lines, and each external file line for line, into
// the result directory. The cleaner records in a LineOrigins, for each
// copy, the file it was made from and the line of that file each line of
// the copy came from, and registers it under the copy's path. A reader that
// reads a file holds a ReadingFile for it meanwhile; a message of the
// reader that names a line of its file gives user_line(n) for its own line
// count n, and ends with place(n), which names the user's file and line. A
// file that is no copy is the user's own: its lines are the reader's, and
// place adds nothing to a message on it, nor outside any ReadingFile.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// The origins of the lines of one copy.
class LineOrigins {
public:
    explicit LineOrigins(std::string source);

    // The next line of the copy came from line `line` of the source
    // (counted from 1; lines are added in the source's order).
    void add(long line);
    // The source line of copy line `line` (counted from 1). A line past the
    // last one added keeps the last difference between the two counts.
    long source_line(long line) const;
    std::string const& source() const { return source_; }
    // Line `line` of the source was a comment alone ('#' its first visible
    // character), which the copy lacks (lines are added in order).
    void add_comment(long line) { comments_.push_back(line); }
    // The last comment line of the source strictly between source lines
    // `after` and `before`; 0 when there is none.
    long comment_between(long after, long before) const;

private:
    struct Shift {
        long from;     // the first copy line of the run
        long offset;   // source line minus copy line over the run
    };
    std::string source_;
    long copied_ = 0;
    std::vector<Shift> shifts_;   // one per run of lines with one offset, in order
    std::vector<long> comments_;  // the source's comment lines, in order
};

namespace source_lines {

// Registers the origins of the copy at path (replacing earlier ones), and
// forgets them.
void register_copy(std::string const& path, LineOrigins origins);
void forget_copy(std::string const& path);

// The file read from path while the object lives: the innermost one is the
// file that user_line and place refer to.
class ReadingFile {
public:
    explicit ReadingFile(std::string const& path);
    ~ReadingFile();
    ReadingFile(ReadingFile const&) = delete;
    ReadingFile& operator=(ReadingFile const&) = delete;
};

// Line `line` of the file being read, as a line of the user's file.
long user_line(long line);

// The line of the user's file, a comment alone, that the copy being read
// left out just before its line `line` (blank lines may stand between);
// 0 when there is none or the file read is no copy. A reader that fails on
// a line names it: a name that begins with '#' turns its line into a
// comment, and the reader fails on the line after it.
long comment_before(long line);

// Prints " (line N of \"file\")" for a line of the copy being read, or
// nothing when the file read is no copy.
struct Place {
    std::shared_ptr<LineOrigins const> origins;
    long line = 0;
};
Place place(long line);
std::ostream& operator<<(std::ostream& os, Place const& p);

}  // namespace source_lines
