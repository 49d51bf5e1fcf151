// The signals that stop a run or a translation from outside (SIGTERM,
// SIGINT, SIGHUP) and what the code that must clean up after such a stop
// needs of them: a handler installed in their place (a signal the user's
// shell ignores stays ignored), the end of such a handler (its message
// written whole, the earlier actions given back and the signal raised
// anew), and a scope during which they are held off.
#pragma once

#include <signal.h>

#include <cstddef>

namespace foundation {

inline constexpr int stop_signals[] = {SIGTERM, SIGINT, SIGHUP};
inline constexpr int stop_signal_count = sizeof stop_signals / sizeof stop_signals[0];

// The actions the stop signals had before a handler took their place.
struct StopActions {
    struct sigaction earlier[stop_signal_count] = {};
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
// async-signal-safe, for a handler's message.
void write_all(int fd, char const* text, std::size_t length);

// What a handler of a stop signal does, async-signal-safe: clean_up (the
// handler's own removals and messages), then the stop signals given their
// earlier actions again and signal_number raised anew, so that it ends the
// process as it would have without the handler (held off while the handler
// runs, it acts when the handler returns). errno is kept for the code that
// the signal interrupted.
void end_by_signal(int signal_number, StopActions const& actions, void (*clean_up)());

// Holds the stop signals off from its making until it goes.
class SignalsHeldOff {
public:
    SignalsHeldOff();
    SignalsHeldOff(SignalsHeldOff const&) = delete;
    SignalsHeldOff& operator=(SignalsHeldOff const&) = delete;
    ~SignalsHeldOff();

private:
    sigset_t earlier_;
};

}  // namespace foundation
