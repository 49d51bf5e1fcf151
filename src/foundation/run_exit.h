// The one way out of a run that ends before its end. Whatever ends it (a
// stop signal, an allocation that fails where only the process can end,
// an exception that nothing catches), the files the run made for itself
// alone (its cleaned copies, its staged results) go before the process
// ends, and the last thing the run was doing is said.
//
// The parts of a run that make such files register a clean-up while they
// hold them; run_exit_clean_up calls every clean-up registered, the last
// registered first. A clean-up is async-signal-safe (unlinkat, fstatat and
// write on names and descriptors prepared beforehand), so that a signal's
// handler, the terminate handler and the exit after a failed allocation can
// all call it, at any moment.
#pragma once

namespace foundation {

// A clean-up registered from its making until it goes (the last made goes
// first). The clean-up takes no argument: it works on the state its
// registrant prepared for it.
class ExitCleanUp {
public:
    explicit ExitCleanUp(void (*clean_up)());
    ExitCleanUp(ExitCleanUp const&) = delete;
    ExitCleanUp& operator=(ExitCleanUp const&) = delete;
    ~ExitCleanUp();

private:
    int slot_;
};

// Calls every registered clean-up once, the last registered first, and
// forgets them; async-signal-safe.
void run_exit_clean_up();

// What the run is doing, said when it ends before its end ("reading the
// project", ...); a text of static storage, null when no run goes on.
void set_run_doing(char const* doing);
char const* run_doing();

// Writes "tavicore: <how> while it was <doing>: its cleaned copies and
// staged files are removed" to standard error and to fd (the log, -1 for none), allocating
// nothing; nothing when no run goes on. Async-signal-safe.
void say_run_ended(char const* how, int fd);

// The way out of a run that ends before its end without unwinding (a
// failed allocation that ends the process, an exception that nothing
// catches): the clean-ups run, then how it ended is said with what the run
// was doing (say_run_ended, into the log when one is open).
void end_run_early(char const* how);

}  // namespace foundation
