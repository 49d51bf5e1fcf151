#include "foundation/run_exit.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstring>

#include "foundation/errors.h"
#include "foundation/stop_signals.h"

namespace foundation {

namespace {

// A run registers a few clean-ups at most (its copies, its staging); a
// translation inside a run of a batch one more.
constexpr int slot_count = 8;
std::atomic<void (*)()> clean_ups[slot_count] = {};
std::atomic<char const*> doing{nullptr};

void say(int fd, char const* text)
{
    static_cast<void>(write_all(fd, text, std::strlen(text)));
}

}  // namespace

ExitCleanUp::ExitCleanUp(void (*clean_up)()) : slot_(-1)
{
    for (int i = 0; i < slot_count && slot_ < 0; ++i) {
        void (*expected)() = nullptr;
        if (clean_ups[i].compare_exchange_strong(expected, clean_up)) slot_ = i;
    }
}

ExitCleanUp::~ExitCleanUp()
{
    if (slot_ >= 0) clean_ups[slot_].store(nullptr);
}

void run_exit_clean_up()
{
    for (int i = slot_count; i-- > 0;)
        if (void (*const clean_up)() = clean_ups[i].exchange(nullptr)) clean_up();
}

void set_run_doing(char const* what)
{
    doing.store(what);
}

char const* run_doing()
{
    return doing.load();
}

void say_run_ended(char const* how, int fd)
{
    char const* const what = doing.load();
    if (what == nullptr) return;
    for (int const to : {STDERR_FILENO, fd}) {
        if (to < 0) continue;
        // The log's line begins with a capital, as its other sentences do.
        char const first[2] = {to == STDERR_FILENO ? how[0] : static_cast<char>(std::toupper(how[0])), '\0'};
        say(to, to == STDERR_FILENO ? "tavicore: " : "\n");
        say(to, first);
        say(to, how + 1);
        say(to, " while it was ");
        say(to, what);
        say(to, ": its cleaned copies and staged files are removed\n");
    }
}

void end_run_early(char const* how)
{
    run_exit_clean_up();
    int log = -1;
    if (E.log_file != nullptr) {
        E.log_file->flush();   // so that the line comes after what the log holds
        log = E.log_file->descriptor();
    }
    say_run_ended(how, log);
    set_run_doing(nullptr);
}

}  // namespace foundation
