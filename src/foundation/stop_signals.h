// The signals that stop a run or a translation from outside, and what the
// code that must clean up after such a stop needs of them: a handler
// installed in their place (a signal the user's shell, or the program,
// ignores stays ignored), the end of such a handler (its message written
// whole, the earlier actions given back and the signal raised anew), a
// scope during which they are held off, and the end of a run whose results
// are in place, to which they are held off.
//
// A stop signal is every signal whose default action ends the process
// (SIGTERM, SIGINT, SIGHUP, a time limit's SIGXCPU, SIGQUIT, SIGPIPE,
// SIGALRM, SIGUSR1, ..., the real-time signals) but SIGKILL, which no
// handler sees, and the faults of the program's own instructions and
// system calls (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS): after
// such a fault nothing the program holds can be trusted, and the
// sanitizers, a debugger and the core dump want the process as it was.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace foundation {

// True when signal_number is a stop signal; async-signal-safe.
[[nodiscard]] bool is_stop_signal(int signal_number);

// The actions the stop signals had before a handler took their place, by
// signal number, and which of them it took.
struct StopActions {
    struct sigaction earlier[NSIG] = {};
    bool replaced[NSIG] = {};
};

// Makes handler the action of every stop signal that is not ignored,
// keeping the earlier actions in actions; the handler runs with the stop
// signals held off.
void install_stop_handler(void (*handler)(int), StopActions& actions);

// Gives the stop signals their earlier actions again; async-signal-safe,
// so that a handler can call it before raising its signal anew.
void restore_stop_actions(StopActions const& actions);

// Writes the whole of length bytes of text to fd (nothing when fd is -1), a
// write that a signal interrupted tried again, until a write fails;
// async-signal-safe, for a handler's message. True when every byte was
// written; false, errno telling why, when a write failed (a handler has no
// use for it).
bool write_all(int fd, char const* text, std::size_t length);

// What a handler of a stop signal does, async-signal-safe: clean_up (the
// handler's own removals and messages), then the stop signals given their
// earlier actions again and signal_number raised anew, so that it ends the
// process as it would have without the handler (held off while the handler
// runs, it acts when the handler returns). errno is kept for the code that
// the signal interrupted. A signal that another thread of the process took
// is sent on to the thread that installed the handler, whose held-off
// scopes it then waits for.
void end_by_signal(int signal_number, StopActions const& actions, void (*clean_up)());

// Holds the stop signals off from its making until it goes (but for a hold
// to the run's end made meanwhile, which outlasts it).
class SignalsHeldOff {
public:
    SignalsHeldOff();
    SignalsHeldOff(SignalsHeldOff const&) = delete;
    SignalsHeldOff& operator=(SignalsHeldOff const&) = delete;
    ~SignalsHeldOff();

private:
    sigset_t earlier_;
};

// The end of a run (or of a translation, whose output is its result).
// From the moment the run's results are put in place
// (hold_stops_to_run_end) to the end of the run (finish), the stop signals
// are held off, so that a stop that comes in between lets the run end whole
// (its cleaned copies removed, its log and summary lines written): finish
// then says so and gives the signals back, and the stop ends the process.
// One at a time; a run without one holds nothing to its end.
class RunEnd {
public:
    RunEnd();
    RunEnd(RunEnd const&) = delete;
    RunEnd& operator=(RunEnd const&) = delete;
    ~RunEnd() { finish(); }

    // When a stop came while the signals were held to the run's end, says
    // so on standard error and in the log; then gives the signals back.
    void finish();
};

// Within a RunEnd, holds the stop signals off to the run's end; a stop
// that comes meanwhile is said with said ("the run was stopped ...").
void hold_stops_to_run_end(std::string said);

// True when a stop signal is held off and pending.
[[nodiscard]] bool stop_pending();

// The CPU time, counted from the start of the process, at which a run
// limited to soft and hard seconds of it (RLIMIT_CPU) is to stop itself by
// SIGXCPU: at its hard limit the system ends it by SIGKILL, which no
// handler sees, and bash's `ulimit -t` sets both limits alike, so that
// SIGXCPU never comes first. A quarter of the hard limit before it, a
// second at most, so that the stop's clean-up has the time to end; none
// when there is no hard limit, or the soft limit comes first by as much.
[[nodiscard]] std::optional<std::chrono::nanoseconds> cpu_time_stop(rlim_t soft, rlim_t hard);

// Arms a timer of the process's CPU time that sends the process SIGXCPU
// at the cpu_time_stop of its limits, when there is one, so that a hard
// limit of its CPU time stops it as a soft one does.
void stop_before_hard_cpu_limit();

}  // namespace foundation
