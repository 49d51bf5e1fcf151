#include "foundation/run_exit.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <climits>
#include <cstring>

#include "foundation/errors.h"
#include "foundation/stop_signals.h"

namespace foundation {

namespace {

// A run registers a few clean-ups at most (its copies, its staging); a
// translation inside a run of a batch one more.
constexpr int slot_count = 8;
std::atomic<CleanUpFate (*)()> clean_ups[slot_count] = {};
std::atomic<char const*> doing{nullptr};
// The last sentence of what the run is doing now was said: the handlers of
// the run's stop lie one under the other, and each says it if none did.
std::atomic<bool> sentence_said{false};

// Text appended into a fixed buffer, cut at its end.
class FixedText {
public:
    FixedText(char* text, std::size_t size) : text_(text), size_(size)
    {
        if (size_ > 0) text_[0] = '\0';
    }
    void add(char const* part)
    {
        for (; part != nullptr && *part != '\0' && length_ + 1 < size_; ++part) text_[length_++] = *part;
        if (size_ > 0) text_[length_] = '\0';
    }
    std::size_t length() const { return length_; }

private:
    char* text_;
    std::size_t size_;
    std::size_t length_ = 0;
};

// What each clean-up called did, kept in the slot it was registered in,
// so that the sentence names them in the order they were registered (the
// copies before the staging); the folder left is copied, as its registrant
// forgets it.
struct KeptFate {
    char const* what = nullptr;
    Cleaned done = Cleaned::nothing;
    char where[PATH_MAX] = {};
};
KeptFate kept[slot_count];

void keep(int slot, CleanUpFate const& fate)
{
    KeptFate& k = kept[slot];
    k.what = fate.what;
    k.done = fate.done;
    FixedText(k.where, sizeof k.where).add(fate.where);
}

void call_in(int slot)
{
    if (CleanUpFate (*const clean_up)() = clean_ups[slot].exchange(nullptr)) keep(slot, clean_up());
}

// Of the fates that did `done`, the texts `part` (what they clean, or
// where they left it) joined by " and ", after lead; how many.
int add_fates(FixedText& text, CleanUpFate const* fates, int count, Cleaned done, char const* lead,
              char const* CleanUpFate::*part)
{
    int named = 0;
    for (int i = 0; i < count; ++i) {
        if (fates[i].done != done) continue;
        text.add(named++ == 0 ? lead : " and ");
        text.add(fates[i].*part);
    }
    return named;
}

}  // namespace

ExitCleanUp::ExitCleanUp(CleanUpFate (*clean_up)()) : slot_(-1)
{
    for (int i = 0; i < slot_count && slot_ < 0; ++i) {
        CleanUpFate (*expected)() = nullptr;
        if (clean_ups[i].compare_exchange_strong(expected, clean_up)) slot_ = i;
    }
}

ExitCleanUp::~ExitCleanUp()
{
    if (slot_ >= 0) clean_ups[slot_].store(nullptr);
}

void ExitCleanUp::clean_up_now()
{
    if (slot_ < 0) return;
    SignalsHeldOff const held_off;
    call_in(slot_);
}

void run_exit_clean_up()
{
    for (int i = slot_count; i-- > 0;) call_in(i);
}

void set_run_doing(char const* what)
{
    doing.store(what);
    sentence_said.store(false);
    if (what == nullptr)
        for (KeptFate& k : kept) k.done = Cleaned::nothing;
}

char const* run_doing()
{
    return doing.load();
}

std::size_t compose_run_ended(char* text, std::size_t size, char const* how, char const* doing_now,
                              CleanUpFate const* fates, int count, bool capital)
{
    FixedText said(text, size);
    char const first[2] = {capital ? static_cast<char>(std::toupper(static_cast<unsigned char>(how[0]))) : how[0],
                           '\0'};
    said.add(first);
    if (how[0] != '\0') said.add(how + 1);
    said.add(" while it was ");
    said.add(doing_now);
    int const removed = add_fates(said, fates, count, Cleaned::removed, ": its ", &CleanUpFate::what);
    if (removed > 0) said.add(" are removed");
    if (add_fates(said, fates, count, Cleaned::left, removed > 0 ? "; its " : ": its ", &CleanUpFate::what) > 0) {
        said.add(" are left for the next run of the project to clear");
        add_fates(said, fates, count, Cleaned::left, " (", &CleanUpFate::where);
        said.add(")");
    }
    said.add("\n");
    return said.length();
}

void say_run_ended(char const* how, int fd)
{
    char const* const what = doing.load();
    if (what == nullptr || sentence_said.exchange(true)) return;
    CleanUpFate fates[slot_count];
    for (int i = 0; i < slot_count; ++i) fates[i] = {kept[i].what, kept[i].done, kept[i].where};
    char text[2 * PATH_MAX + 512];
    std::size_t length = compose_run_ended(text, sizeof text, how, what, fates, slot_count, false);
    static_cast<void>(write_all(STDERR_FILENO, "tavicore: ", 10));
    static_cast<void>(write_all(STDERR_FILENO, text, length));
    if (fd < 0) return;
    // The log's line begins with a capital, as its other sentences do.
    length = compose_run_ended(text, sizeof text, how, what, fates, slot_count, true);
    static_cast<void>(write_all(fd, "\n", 1));
    static_cast<void>(write_all(fd, text, length));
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
