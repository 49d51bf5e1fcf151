// Writers shared by the blocks of the per-sample sequences of analyses:
// progress and elapsed-time lines in the log, the progress hook, the
// identification that opens every batch summary line, the selected batch
// stream and the section heading of the result document.
#pragma once

#include <ctime>
#include <ostream>
#include <string>

#include "foundation/errors.h"
#include "foundation/my_string.h"
#include "project/input/project_reader.h"
#include "run/batch_streams.h"
#include "run/settings.h"

namespace sequence_report {

inline void log_text(char const* text)
{
    if (_AOS_) *_AOS_ << text;
}

// lead, "done ! (", the process-clock milliseconds since start and " ms)".
inline void log_done(char const* lead, std::clock_t start)
{
    if (_AOS_) *_AOS_ << lead << "done ! (" << project::elapsed_ms(start) << " ms)\n";
}

inline void progress(char const* text)
{
    settings::message = text;
    settings::print_message();
}

// The summary line's identification: the quoted project path and sample name.
inline void identify(std::ostream& os, my_string const& sample)
{
    os << '"' << settings::input_file << "\"\t\"" << sample << "\"\t";
}

// The batch stream when its switch is set and it is open, else null.
inline std::ostream* summary(int flag, BatchStream const& stream)
{
    return flag && stream ? stream.get() : nullptr;
}

// "\n", rule '=' characters, the title line "== title : (sample)", the rule
// again and an empty line.
inline void write_heading(std::ostream& out, char const* title, my_string const& sample, int rule)
{
    std::string const line(static_cast<std::size_t>(rule), '=');
    out << "\n" << line << "\n== " << title << " : (" << sample << ")\n" << line << "\n\n";
}

}  // namespace sequence_report
