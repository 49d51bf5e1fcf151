#include "report/copies_clean_up.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "foundation/stop_signals.h"
#include "report/copy_standing.h"

namespace copies {

namespace {

struct ExitState {
    int dir = -1;
    std::atomic<int> folder{-1};   // -1 until the folder is made and open
    char leaf[NAME_MAX + 1] = {};
    char where[PATH_MAX] = {};
    std::atomic<Made const*> made{nullptr};   // null: nothing to clean up
};
ExitState exit_state;

int log_fd = -1;
foundation::StopActions stop_actions;

// True when what stands at the name of the copy recorded as entry is
// settled by a removal: nothing stands there, or the run's copy, removed.
// What a stopped run left and this run carries waits on what this run
// makes there; this run's own copies are its bytes.
bool removed_by_rule(int dir, Entry const& entry, bool carried)
{
    Makes const makes = carried ? Makes{} : Makes::bytes_of(entry);
    switch (decide(entry, standing_at(dir, entry), makes)) {
    case Fate::nothing: return true;
    case Fate::remove: return unlinkat(dir, entry.name.c_str(), 0) == 0 || errno == ENOENT;
    case Fate::held:
    case Fate::set_aside:
    case Fate::users: break;
    }
    return false;
}

extern "C" void on_stop_with_copies(int signal_number)
{
    foundation::end_by_signal(signal_number, stop_actions, [] {
        foundation::run_exit_clean_up();
        foundation::say_run_ended("the run was stopped", log_fd);
    });
}

}  // namespace

void arm(int dir, std::string const& leaf, std::string const& where, Made const* made)
{
    exit_state.made.store(nullptr);
    exit_state.dir = dir;
    exit_state.folder.store(-1);
    std::snprintf(exit_state.leaf, sizeof exit_state.leaf, "%s", leaf.c_str());
    std::snprintf(exit_state.where, sizeof exit_state.where, "%s", where.c_str());
    exit_state.made.store(made);
}

void folder_made(int folder)
{
    exit_state.folder.store(folder);
}

void disarm()
{
    exit_state.made.store(nullptr);
}

// A folder not made yet (armed before it is) is nothing to remove.
foundation::CleanUpFate clean_up_on_exit()
{
    ExitState& state = exit_state;
    foundation::CleanUpFate fate{"cleaned copies", foundation::Cleaned::nothing, state.where};
    Made const* const made = state.made.exchange(nullptr);
    if (made == nullptr) return fate;
    int const folder = state.folder.load();
    bool all = true;
    for (std::size_t i = made->entries.size(); i-- > 0;)
        all = removed_by_rule(state.dir, made->entries[i], i < made->carried) && all;
    if (made->pending) unlinkat(folder, pending_name, 0);
    if (all) unlinkat(folder, record_name, 0);
    if (all && unlinkat(state.dir, state.leaf, AT_REMOVEDIR) == 0)
        fate.done = foundation::Cleaned::removed;
    else if (all && errno == ENOENT)
        fate.done = made->entries.empty() ? foundation::Cleaned::nothing : foundation::Cleaned::removed;
    else
        fate.done = foundation::Cleaned::left;
    return fate;
}

void install_stop_handler(int fd)
{
    log_fd = fd;
    foundation::install_stop_handler(on_stop_with_copies, stop_actions);
}

void restore_stop_actions()
{
    foundation::restore_stop_actions(stop_actions);
}

}  // namespace copies
