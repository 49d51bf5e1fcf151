#include "app/made_result_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "foundation/stop_signals.h"

namespace {

// The path of the directory made, written before armed is set, which alone
// makes it the clean-up's.
struct Made {
    char path[PATH_MAX] = {};
    std::atomic<bool> armed{false};
};
Made made;

// Async-signal-safe: the directory goes while it holds nothing (rmdir
// removes no directory that holds anything). Nothing is said of it: it
// held nothing of the run.
foundation::CleanUpFate remove_made()
{
    if (made.armed.exchange(false)) static_cast<void>(rmdir(made.path));
    return {};
}

}  // namespace

bool MadeResultDir::make(std::string const& path)
{
    if (made.armed.load() || path.size() >= sizeof made.path) return ::mkdir(path.c_str(), 0755) == 0;
    foundation::SignalsHeldOff const held_off;
    std::snprintf(made.path, sizeof made.path, "%s", path.c_str());
    cleanUp_.emplace(remove_made);
    if (::mkdir(path.c_str(), 0755) != 0) {
        int const error = errno;
        cleanUp_.reset();
        errno = error;
        return false;
    }
    made.armed.store(true);
    return true;
}

void MadeResultDir::remove_if_empty()
{
    if (!cleanUp_) return;
    cleanUp_->clean_up_now();
    cleanUp_.reset();
}

void MadeResultDir::forget()
{
    if (!cleanUp_) return;
    made.armed.store(false);
    cleanUp_.reset();
}
