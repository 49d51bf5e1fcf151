/*
 * Text and log descriptor are prepared in ordinary code and kept in one static record, because the
 * handler that reads them on a stop signal may not allocate. StopHandler installs that handler and
 * clears the record on its way out.
 */
#include "app/batch_stop.h"

#include <unistd.h>

#include <atomic>
#include <utility>

#include "foundation/run_exit.h"

namespace batch {

namespace {

// What the handler says and where, changed only while the stop signals are
// held off, and the actions it gives the signals back.
struct StopSaid {
    std::string lines;
    std::atomic<int> log{-1};
    foundation::StopActions actions;
};
StopSaid said;

extern "C" void on_stop(int signal_number)
{
    foundation::end_by_signal(signal_number, said.actions, [] {
        foundation::run_exit_clean_up();
        foundation::say_run_ended("the run was stopped", said.log.load());
        say_lines_of_stop();
    });
}

}  // namespace

StopHandler::StopHandler()
{
    foundation::install_stop_handler(on_stop, said.actions);
}

StopHandler::~StopHandler()
{
    // Held to the end of the destructor, so no signal finds the record half cleared.
    foundation::SignalsHeldOff const held_off;
    foundation::restore_stop_actions(said.actions);
    said.lines.clear();
    said.log.store(-1);
}

std::string stopped_at(std::string_view project)
{
    return "the batch stopped at " + std::string(project) + "; the projects listed after it were not run:";
}

std::string not_run(std::string_view project)
{
    return "not run: " + std::string(project);
}

std::string stopped_batch_lines(std::string_view project, std::vector<std::string> const& after)
{
    if (after.empty()) return "";
    // With project "a" and after {"b"}, two lines result: the stop at a, then "tavicore: not run:
    // b".
    std::string lines = "tavicore: " + stopped_at(project) + "\n";
    for (std::string const& listed : after) lines += "tavicore: " + not_run(listed) + "\n";
    return lines;
}

void prepare_stop_lines(std::string lines)
{
    // A handler running during the move could read a string in mid-change.
    foundation::SignalsHeldOff const held_off;
    said.lines = std::move(lines);
}

void prepare_stop_log(int log)
{
    // One atomic store, so a handler reads either the old or the new descriptor.
    said.log.store(log);
}

void say_lines_of_stop()
{
    static_cast<void>(foundation::write_all(STDERR_FILENO, said.lines.data(), said.lines.size()));
}

}  // namespace batch
