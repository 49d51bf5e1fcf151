// A batch stopped from outside (Ctrl-C, kill, a time limit: a stop signal,
// foundation/stop_signals.h) at any moment, its first milliseconds too.
//
// The entry point installs the handler of the stop signals that lies under
// every other handler of the run: a project's copies, its staging and a
// translation's temporary files put theirs over it for their time, and
// each ends by raising the signal anew for the one under it. It is there
// before the batch makes anything (the result directory of a project that
// never ran), so that a stop as a run starts is cleaned up and said as any
// other. On a stop it runs the clean-ups of every way out
// (foundation/run_exit.h), says the run's last sentence unless a handler
// over it said it (with the log, when one is open), then the lines that
// name the project the batch stopped at and each project listed after it,
// not run; the signal then ends the process as it would have without the
// handler. Those are the lines of a batch that stops at a project it
// cannot read, and running out of memory or an unexpected error says them
// too. The handler does nothing but what is async-signal-safe, on texts
// prepared beforehand.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/stop_signals.h"

namespace batch {

// What the run is doing from the making of a project's result directory to
// the beginning of its analyses (foundation::set_run_doing).
inline constexpr char starting[] = "starting";

// The handler installed from its making to its going, when the earlier
// actions are given back.
class StopHandler {
public:
    StopHandler();
    StopHandler(StopHandler const&) = delete;
    StopHandler& operator=(StopHandler const&) = delete;
    ~StopHandler();
};

// The first line naming a batch that stopped at project, and the line of
// each project listed after it, which is not run; without "tavicore: ".
std::string stopped_at(std::string_view project);
std::string not_run(std::string_view project);

// The lines of a batch that stopped at project, each of after not run,
// each with "tavicore: " and its line feed; empty when after is.
std::string stopped_batch_lines(std::string_view project, std::vector<std::string> const& after);

// The lines that a stop says from now on after the run's last sentence
// (empty: none).
void prepare_stop_lines(std::string lines);

// The log that a stop says the run's last sentence in from now on (-1:
// none).
void prepare_stop_log(int log);

// Writes the lines prepared to standard error; async-signal-safe.
void say_lines_of_stop();

}  // namespace batch
