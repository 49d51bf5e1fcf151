#include "foundation/value_array.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "foundation/errors.h"
#include "foundation/run_exit.h"

namespace foundation {

namespace {

constexpr int msg_not_enough_memory = 0;
constexpr int msg_array_out_of_bounds = 1;

}  // namespace

void say_out_of_memory()
{
    // A fixed text handed to write(): nothing is allocated, so the line
    // comes out when no byte is left.
    static char const text[] = "tavicore: out of memory\n";
    if (::write(STDERR_FILENO, text, sizeof text - 1) < 0) return;   // no one left to tell
}

void exit_out_of_memory()
{
    // The exit handlers flush the result files, and may run out of memory
    // again: that second time the process ends at once, said once.
    static std::atomic<bool> leaving{false};
    if (leaving.exchange(true)) std::_Exit(EXIT_FAILURE);
    say_out_of_memory();
    end_run_early("the run ended");
    std::exit(EXIT_FAILURE);
}

void report_out_of_bounds(char const* where)
{
    E.error(ERROR, where, msg_array_out_of_bounds);
}

void report_no_memory(char const* where)
{
    E.error(ERROR, where, msg_not_enough_memory);
}

}  // namespace foundation
