#include "foundation/stop_signals.h"

#include <unistd.h>

#include <cerrno>

namespace foundation {

void install_stop_handler(void (*handler)(int), StopActions& actions)
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int const s : stop_signals) sigaddset(&action.sa_mask, s);
    for (int i = 0; i < stop_signal_count; ++i) {
        sigaction(stop_signals[i], nullptr, &actions.earlier[i]);
        // A signal the user's shell ignores (nohup, a job in the background)
        // stays ignored.
        if (actions.earlier[i].sa_handler != SIG_IGN) sigaction(stop_signals[i], &action, nullptr);
    }
}

void restore_stop_actions(StopActions const& actions)
{
    for (int i = 0; i < stop_signal_count; ++i) sigaction(stop_signals[i], &actions.earlier[i], nullptr);
}

void write_all(int fd, char const* text, std::size_t length)
{
    while (fd >= 0 && length > 0) {
        ssize_t const n = write(fd, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}

void end_by_signal(int signal_number, StopActions const& actions, void (*clean_up)())
{
    int const saved_errno = errno;
    clean_up();
    restore_stop_actions(actions);
    raise(signal_number);
    errno = saved_errno;
}

SignalsHeldOff::SignalsHeldOff()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (int const s : stop_signals) sigaddset(&signals, s);
    sigprocmask(SIG_BLOCK, &signals, &earlier_);
}

SignalsHeldOff::~SignalsHeldOff()
{
    sigprocmask(SIG_SETMASK, &earlier_, nullptr);
}

}  // namespace foundation
