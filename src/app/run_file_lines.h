// The run file "tav_run.txt" as the batch reads it: one line at a time,
// each without its carriage returns and line feeds, a line longer than a
// line can be refused, and the words it gives meaning to (the mode of line
// 2, the "end" or "END" that closes the list of projects). Owns the count
// of lines read; touches only the stream it is handed.
#pragma once

#include <istream>

#include "foundation/my_string.h"

// The next line of the run file without its carriage returns and line
// feeds, as the batch and the entry point's check read it; a stream that
// has failed gives the empty line. A line of the run file names a
// directory, a mode or a file: one longer than my_string::max_line
// characters is refused (refused is set), read as its first characters
// followed by "..." that stand for it (they name no file), and the stream
// goes on at the next line, so that the lines after it are still read. No
// more of a line than the bound is ever held.
my_string read_run_file_line(std::istream& run, bool& refused);

// The mode word of line 2 of the run file: "translate", "use_spe_settings"
// (the settings file on line 3), "use_ass_settings" (each project's own
// .tvs), "explore"; any other word takes tav_run.tvs.
enum class Mode { translate, specific_settings, associated_settings, explore, default_settings };
Mode mode_of(my_string const& word);

// True for the line that ends the list of projects: "end" or "END".
bool is_terminator(my_string const& line);

// One line of the run file as it was read: its text, its number (the reads
// of the batch counted from 1), and whether it was refused as too long.
struct RunFileLine {
    my_string text;
    int number = 0;
    bool refused = false;
};

// The lines of one batch's run file, read from the stream where it stands.
class RunFileLines {
public:
    explicit RunFileLines(std::istream& run) : run_(run) {}

    // The next line as read_run_file_line reads it; a stream that has failed
    // gives the empty line, and no read is counted.
    RunFileLine next();

    std::istream& stream() const { return run_; }
    // The lines read so far (each attempt counts).
    int read() const { return read_; }

private:
    std::istream& run_;
    int read_ = 0;
};
