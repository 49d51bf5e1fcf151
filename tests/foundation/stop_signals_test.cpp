// The stop signals: every signal whose default action ends the process
// (the "Term" and "Core" rows of signal(7)), but SIGKILL, which no handler
// sees, and the faults of the program's own instructions and calls; a
// handler takes the place of each that is not ignored, and gives it back.
#include <gtest/gtest.h>

#include <signal.h>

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

}  // namespace
