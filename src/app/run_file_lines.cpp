#include "app/run_file_lines.h"

#include <string>
#include <string_view>

#include "foundation/text_lines.h"

namespace {

// How much of a refused line is read: it names no file (no path is that
// long), and its whole text would bury standard error.
constexpr int shown_of_refused_line = 40;

}  // namespace

RunFileLine RunFileLines::next()
{
    RunFileLine line;
    if (!run_) return line;
    line.number = ++read_;
    line.text = read_run_file_line(run_, line.refused);
    return line;
}

bool is_terminator(my_string const& line)
{
    std::string_view const w(line.text());
    return w == "end" || w == "END";
}

Mode mode_of(my_string const& word)
{
    std::string_view const w(word.text());
    if (w == "translate") return Mode::translate;
    if (w == "use_spe_settings") return Mode::specific_settings;
    if (w == "use_ass_settings") return Mode::associated_settings;
    if (w == "explore") return Mode::explore;
    return Mode::default_settings;
}

my_string read_run_file_line(std::istream& run, bool& refused)
{
    refused = false;
    my_string line;
    if (!run) return line;
    std::string text;
    (void)read_text_line(run, text, my_string::max_line);
    line = text.c_str();   // up to a NUL byte, if any
    if (run.fail() && !run.eof() && !run.bad()) {
        // Past the rest of the cut line, so that the next read starts at
        // the next line; a read that fails leaves the stream failed.
        run.clear();
        (void)skip_text_line(run);
        refused = true;
        line = (std::string(line.text()).substr(0, shown_of_refused_line) + "...").c_str();
    }
    line.remove_eol_and_lf();
    return line;
}
