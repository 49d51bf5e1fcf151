// The two places a batch speaks: its log, when one is open, and standard
// error, where a user running a batch from a shell looks first. Owns the
// shape of a line on each and the count of run-file lines named as
// refused; touches the log of E and std::cerr, nothing else.
#pragma once

#include <iostream>

#include "foundation/errors.h"
#include "app/run_file_lines.h"
#include "foundation/my_string.h"

namespace batch {

// The parts, one after the other, in the log when one is open.
template <class... Parts>
void log(Parts const&... parts)
{
    if (_AOS_) (*_AOS_ << ... << parts);
}

// One line on standard error, where a user running a batch from a shell
// looks first: the log may not exist or not be where they look.
template <class... Parts>
void tell(Parts const&... parts)
{
    ((std::cerr << "tavicore: ") << ... << parts) << std::endl;
}

// The same failure in the log, when one is open, and on standard error.
template <class... Parts>
void report_failure(Parts const&... parts)
{
    if (E.is_open) log("ERROR: ", parts..., '\n');
    tell(parts...);
}

// Opens the log at path and logs its name and the working directory.
void open_log(my_string const& path);

// The lines of the run file as the batch comes to them: each one refused as
// too long is named on standard error then, and counted, so that the batch
// fails.
class LinesTaken {
public:
    my_string take(RunFileLine const& line);
    int refused() const { return refused_; }

private:
    int refused_ = 0;
};

}  // namespace batch
