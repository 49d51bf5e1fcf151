// The one way out of a run that ends before its end. Whatever ends it (a
// stop signal, an allocation that fails, an exception that unwinds the run
// or that nothing catches), the files the run made for itself alone (its
// cleaned copies, its staged results) go before the process ends, and the
// last thing the run was doing is said with what became of them.
//
// The parts of a run that make such files register a clean-up before they
// make the folder that holds them, and keep it while they hold them;
// run_exit_clean_up calls every clean-up registered, the last registered
// first. A clean-up is async-signal-safe (unlinkat, fstatat and write on
// names and descriptors prepared beforehand), so that a signal's handler,
// the terminate handler and the exit after a failed allocation can all
// call it, at any moment; it finds its folder made or not yet made, and
// tells which, and whether it removed the folder or had to leave it.
#pragma once

#include <cstddef>

namespace foundation {

// What a clean-up did with the files it cleans: there were none yet (its
// folder not made), it removed them, or it left them (one could not be
// removed) for the next run of the project to clear.
enum class Cleaned { nothing, removed, left };

// A clean-up's part in the last sentence: what it cleans ("cleaned
// copies"), what it did, and, when it left them, the folder that holds
// them ("p.res/p.copies/"). Texts of static storage, or of the clean-up's
// own prepared state.
struct CleanUpFate {
    char const* what = nullptr;
    Cleaned done = Cleaned::nothing;
    char const* where = nullptr;
};

// A clean-up registered from its making until it goes (the last made goes
// first). The clean-up takes no argument: it works on the state its
// registrant prepared for it.
class ExitCleanUp {
public:
    explicit ExitCleanUp(CleanUpFate (*clean_up)());
    ExitCleanUp(ExitCleanUp const&) = delete;
    ExitCleanUp& operator=(ExitCleanUp const&) = delete;
    ~ExitCleanUp();

    // Calls the clean-up now, unless a way out already did, and keeps what
    // it did for the last sentence: for a registrant that an exception
    // unwinds, which ends its run as every other way out does.
    void clean_up_now();

private:
    int slot_;
};

// Calls every registered clean-up once, the last registered first, keeps
// what each did for the last sentence, and forgets them; async-signal-safe.
void run_exit_clean_up();

// What the run is doing, said when it ends before its end ("reading the
// project", ...); a text of static storage, null when no run goes on. Set
// to null, it also forgets what the clean-ups did.
void set_run_doing(char const* doing);
char const* run_doing();

// The last sentence, composed into text (size bytes at most, with its
// ending '\0'; cut there): "<how> while it was <doing>", then, of the
// fates that did something, ": its A and B are removed" and "; its C are
// left for the next run of the project to clear (P)", and a line feed. A
// capital, when asked, begins it. Its length; async-signal-safe.
std::size_t compose_run_ended(char* text, std::size_t size, char const* how, char const* doing,
                              CleanUpFate const* fates, int count, bool capital);

// Writes "tavicore: " and the last sentence of the run, with what the
// clean-ups called so far did, to standard error, and "\n" and the
// sentence with its capital to fd (the log, -1 for none), allocating
// nothing; nothing when no run goes on, or when it was said since the
// run began what it is doing now (the handlers of a stop lie one under
// the other, and the first to come says it). Async-signal-safe.
void say_run_ended(char const* how, int fd);

// The way out of a run that ends before its end without a signal (a
// failed allocation, an exception that nothing catches, one that unwound
// the run): the clean-ups left run, then how it ended is said with what
// the run was doing (say_run_ended, into the log when one is open).
void end_run_early(char const* how);

}  // namespace foundation
