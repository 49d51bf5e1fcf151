// The signals that stop a run or a translation from outside (SIGTERM,
// SIGINT, SIGHUP) and what the code that must clean up after such a stop
// needs of them: a handler installed in their place (a signal the user's
// shell ignores stays ignored), their earlier actions given back from the
// handler itself, and a scope during which they are held off.
#pragma once

#include <signal.h>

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
