// Entry point of tavicore. Running out of memory anywhere ends the run with
// "tavicore: out of memory" on standard error and the exit status 1: in the
// batch (a MEMORY report, or an allocation that nothing else catches) through
// the orderly stop of run_to_the_end, and where no handler can catch it (the
// constructor of a global object, a destructor) through the terminate handler,
// installed before any other global object is built. Standard input, output
// and error are held open from the same moment, so that a run started with
// them closed never takes their descriptors for its own files. A write past
// the limit of a file's size (ulimit -f, as batch schedulers and shared
// hosts set it) fails with EFBIG, as a write on a full disk fails, instead of
// ending the process by SIGXFSZ: the run names the file and leaves the
// earlier result as it was. A hard limit of the CPU time (bash's ulimit -t)
// stops the run a little before it, as a soft limit does
// (foundation::stop_before_hard_cpu_limit), instead of leaving it to the
// SIGKILL of the system.
#include <csignal>
#include <exception>

#include "app/entry_point.h"
#include "foundation/stop_signals.h"

namespace {

struct StartUp {
    StartUp()
    {
        hold_standard_streams();
        std::signal(SIGXFSZ, SIG_IGN);
        foundation::stop_before_hard_cpu_limit();
        std::set_terminate(end_on_uncaught_exception);
    }
};
// Built first: the priority puts it before the global objects of every file.
__attribute__((init_priority(101))) StartUp const start_up;

}  // namespace

int main(int argc, char** argv)
{
    return run_to_the_end(tavicore_main, argc, argv);
}
