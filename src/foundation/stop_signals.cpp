#include "foundation/stop_signals.h"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iostream>
#include <utility>

#include "foundation/errors.h"

namespace foundation {

namespace {

// The signals whose default action ends the process (man 7 signal), but
// SIGKILL and the faults of the program's own instructions and calls.
constexpr int ending_signals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGABRT, SIGUSR1,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
    SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

sigset_t stop_set()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (int s = 1; s < NSIG; ++s)
        if (is_stop_signal(s)) sigaddset(&signals, s);
    return signals;
}

// The hold of the stop signals to the end of the run: the mask the run
// began with, what a stop is said with, and whether the signals are held.
struct RunEndHold {
    bool open = false;
    bool held = false;
    sigset_t earlier{};
    std::string said;
};
RunEndHold run_end;

// The thread that installed the handlers: the one whose held-off scopes
// keep the clean-ups' state whole. 0 before any was installed.
std::atomic<pid_t> run_thread{0};

}  // namespace

bool is_stop_signal(int signal_number)
{
    if (signal_number >= SIGRTMIN && signal_number <= SIGRTMAX) return true;
    for (int const s : ending_signals)
        if (s == signal_number) return true;
    return false;
}

void install_stop_handler(void (*handler)(int), StopActions& actions)
{
    run_thread.store(gettid());
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = stop_set();
    for (int s = 1; s < NSIG; ++s) {
        actions.replaced[s] = false;
        if (!is_stop_signal(s) || sigaction(s, nullptr, &actions.earlier[s]) != 0) continue;
        // A signal the user's shell ignores (nohup, a job in the background)
        // stays ignored, and so does one the program ignores (SIGXFSZ: a
        // write past a file-size limit fails instead).
        if (actions.earlier[s].sa_handler != SIG_IGN) actions.replaced[s] = sigaction(s, &action, nullptr) == 0;
    }
}

void restore_stop_actions(StopActions const& actions)
{
    for (int s = 1; s < NSIG; ++s)
        if (actions.replaced[s]) sigaction(s, &actions.earlier[s], nullptr);
}

bool write_all(int fd, char const* text, std::size_t length)
{
    while (fd >= 0 && length > 0) {
        ssize_t const n = write(fd, text, length);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return false;
        text += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

void end_by_signal(int signal_number, StopActions const& actions, void (*clean_up)())
{
    int const saved_errno = errno;
    // A signal sent to the process goes to any thread that does not hold it
    // off: taken by another thread (a library's, a harness's) while the
    // run's thread holds the signals off, it would clean up beside the run.
    // It is the run's thread's: sent there, it waits while held off.
    if (pid_t const thread = run_thread.load(); thread != 0 && gettid() != thread) {
        tgkill(getpid(), thread, signal_number);
        errno = saved_errno;
        return;
    }
    clean_up();
    restore_stop_actions(actions);
    raise(signal_number);
    errno = saved_errno;
}

SignalsHeldOff::SignalsHeldOff()
{
    sigset_t const signals = stop_set();
    sigprocmask(SIG_BLOCK, &signals, &earlier_);
}

SignalsHeldOff::~SignalsHeldOff()
{
    if (!run_end.held) sigprocmask(SIG_SETMASK, &earlier_, nullptr);
}

RunEnd::RunEnd()
{
    run_end = RunEndHold{};
    sigprocmask(SIG_SETMASK, nullptr, &run_end.earlier);
    run_end.open = true;
}

void RunEnd::finish()
{
    if (run_end.held && stop_pending()) {
        if (_AOS_) *_AOS_ << "\nThe " << run_end.said.substr(4) << std::endl;
        std::cerr << "tavicore: " << run_end.said << std::endl;
    }
    bool const held = std::exchange(run_end.held, false);
    run_end.open = false;
    // A stop held off ends the process here.
    if (held) sigprocmask(SIG_SETMASK, &run_end.earlier, nullptr);
}

void hold_stops_to_run_end(std::string said)
{
    if (!run_end.open) return;
    sigset_t const signals = stop_set();
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    run_end.held = true;
    run_end.said = std::move(said);
}

bool stop_pending()
{
    sigset_t pending;
    if (sigpending(&pending) != 0) return false;
    // A signal that is ignored (SIGXFSZ, raised by a write past a file-size
    // limit while the signals were held off) stops nothing: it is dropped
    // once they are let through.
    struct sigaction action {};
    for (int s = 1; s < NSIG; ++s)
        if (is_stop_signal(s) && sigismember(&pending, s) == 1 && sigaction(s, nullptr, &action) == 0 &&
            action.sa_handler != SIG_IGN)
            return true;
    return false;
}

std::optional<std::chrono::nanoseconds> cpu_time_stop(rlim_t soft, rlim_t hard)
{
    using std::chrono::seconds;
    // A limit of a thousand years or more is none.
    constexpr rlim_t no_limit = 1000ull * 365 * 24 * 3600;
    if (hard == RLIM_INFINITY || hard >= no_limit) return std::nullopt;
    std::chrono::nanoseconds const limit = seconds(hard);
    std::chrono::nanoseconds const stop = limit - std::min<std::chrono::nanoseconds>(seconds(1), limit / 4);
    if (soft != RLIM_INFINITY && seconds(soft) <= stop) return std::nullopt;
    return stop;
}

void stop_before_hard_cpu_limit()
{
    struct rlimit limits {};
    if (getrlimit(RLIMIT_CPU, &limits) != 0) return;
    std::optional<std::chrono::nanoseconds> const stop = cpu_time_stop(limits.rlim_cur, limits.rlim_max);
    if (!stop) return;
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGXCPU;
    timer_t timer{};
    if (timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &timer) != 0) return;
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(stop->count() / 1'000'000'000);
    when.it_value.tv_nsec = static_cast<long>(stop->count() % 1'000'000'000);
    // Without it the hard limit ends the run as a kill -9 does: nothing is
    // to be said of a timer that could not be set.
    static_cast<void>(timer_settime(timer, TIMER_ABSTIME, &when, nullptr));
}

}  // namespace foundation
