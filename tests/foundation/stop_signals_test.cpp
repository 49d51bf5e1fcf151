// The stop signals: every signal whose default action ends the process
// (the "Term" and "Core" rows of signal(7)), but SIGKILL, which no handler
// sees, and the faults of the program's own instructions and calls; a
// handler takes the place of each that is not ignored, and gives it back.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <chrono>

#include "foundation/stop_signals.h"

namespace {

extern "C" void ignore_signal(int) {}

TEST(StopSignals, EverySignalThatEndsTheProcessButKillAndTheFaults)
{
    struct Case {
        int signal_number;
        bool stops;
    };
    // From the table of signal(7): Term or Core, and not a fault, stops.
    Case const cases[] = {
        {SIGHUP, true},     {SIGINT, true},     {SIGQUIT, true},      {SIGABRT, true},   {SIGUSR1, true},
        {SIGUSR2, true},    {SIGPIPE, true},    {SIGALRM, true},      {SIGTERM, true},   {SIGXCPU, true},
        {SIGXFSZ, true},    {SIGVTALRM, true},  {SIGPROF, true},      {SIGPOLL, true},   {SIGPWR, true},
        {SIGSTKFLT, true},  {SIGRTMIN, true},   {SIGRTMIN + 3, true}, {SIGRTMAX, true},  {SIGKILL, false},
        {SIGSEGV, false},   {SIGBUS, false},    {SIGFPE, false},      {SIGILL, false},   {SIGTRAP, false},
        {SIGSYS, false},    {SIGCHLD, false},   {SIGCONT, false},     {SIGSTOP, false},  {SIGTSTP, false},
        {SIGTTIN, false},   {SIGTTOU, false},   {SIGURG, false},      {SIGWINCH, false},
    };
    for (Case const& c : cases) EXPECT_EQ(foundation::is_stop_signal(c.signal_number), c.stops) << c.signal_number;
}

// A signal ignored stays ignored (nohup, and SIGXFSZ, which the run
// ignores so that a write past a file-size limit fails); the others get the
// handler, and their earlier actions back.
TEST(StopSignals, TheHandlerTakesThePlaceOfAllButTheIgnored)
{
    struct sigaction ignored {}, earlier_usr1 {}, earlier_usr2 {}, now {};
    ignored.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGUSR1, &ignored, &earlier_usr1), 0);
    ASSERT_EQ(sigaction(SIGUSR2, nullptr, &earlier_usr2), 0);
    ASSERT_EQ(earlier_usr2.sa_handler, SIG_DFL);
    foundation::StopActions actions;
    foundation::install_stop_handler(ignore_signal, actions);
    sigaction(SIGUSR1, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    for (int const s : {SIGUSR2, SIGXCPU, SIGRTMAX}) {
        sigaction(s, nullptr, &now);
        EXPECT_EQ(now.sa_handler, ignore_signal) << s;
    }
    foundation::restore_stop_actions(actions);
    sigaction(SIGUSR2, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    sigaction(SIGUSR1, &earlier_usr1, nullptr);
}

// The CPU time at which a run stops itself before its hard limit: a quarter
// of the limit before it, a second at most, unless the soft limit comes
// first by as much (soft and hard in seconds; the stop in milliseconds, -1
// for none).
TEST(StopSignals, AHardCpuLimitIsMetBySIGXCPUFirst)
{
    struct Case {
        rlim_t soft, hard;
        long long stop_ms;
    };
    Case const cases[] = {
        {RLIM_INFINITY, RLIM_INFINITY, -1},   // no limit
        {5, RLIM_INFINITY, -1},               // a soft limit alone sends SIGXCPU itself
        {1, 1, 750},                          // bash's ulimit -t 1: 1 s less a quarter
        {2, 2, 1500},
        {4, 4, 3000},                         // a quarter is a second
        {60, 60, 59000},                      // a second at most
        {RLIM_INFINITY, 60, 59000},           // no soft limit
        {59, 60, -1},                         // the soft limit comes a second before
        {3, 4, -1},                           // ... or a quarter
    };
    for (Case const& c : cases) {
        std::optional<std::chrono::nanoseconds> const stop = foundation::cpu_time_stop(c.soft, c.hard);
        long long const ms = stop ? std::chrono::duration_cast<std::chrono::milliseconds>(*stop).count() : -1;
        EXPECT_EQ(ms, c.stop_ms) << c.soft << " " << c.hard;
    }
}

}  // namespace
