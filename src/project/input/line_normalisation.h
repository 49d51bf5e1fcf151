// The normalisation of the lines of a cleaned copy: what each line of the
// user's project and external files becomes before the readers meet it.
//
// Tabs and carriage returns become blanks, runs of blanks shrink to one,
// trailing blanks and '#' comments disappear, and the locus separator
// becomes a blank while the line declaring it is rewritten to declare the
// blank. Each project is normalised with its own locus separator, taken from
// its last LocusSeparator declaration (read as the project reader reads it;
// no separator when the project declares none, or declares NONE or a value
// that is not one character, which the reader then reports), so a copy never
// depends on the project cleaned before it.
//
// It holds no state. It reads the project file only to find its separator,
// and writes no file: the cleaner (cleaner.h) writes the lines.
#pragma once

#include <istream>

#include "foundation/my_string.h"

namespace project {

inline constexpr char no_separator = '\0';
inline constexpr long max_project_lines = 5000000;   // lines of a project file copied

// Reads the lines of a project file into text, one at a time, and hands
// each to use: at most max_project_lines, and none after the input ends.
template <class Use>
void read_project_lines(std::istream& in, my_string& text, Use use)
{
    for (long n = 0; n < max_project_lines && in.good(); ++n) {
        text.read_line(in);
        use();
    }
}

// Normalises text in place, whatever its length: a '#' ends it, tabs,
// carriage returns and the separator count as blanks, a blank after a blank
// is dropped, and a trailing blank goes. A line is read alike whichever line
// end it had: the carriage return that a CR LF leaves in the text goes with
// the trailing blanks, on a 16,500-base sequence line as on a short one.
void normalise(my_string& text, char separator);

// The project's own locus separator: that of its last declaration, as the
// reader meets it in the copy (normalised, the separator itself aside);
// none when the project declares none.
char project_separator(char const* path);

// Rewrites line, once normalised with separator, to declare the blank when
// it declares a separator (other than NONE) that the copy turned to blanks.
void declare_blank_separator(my_string& line, char separator);

}  // namespace project
