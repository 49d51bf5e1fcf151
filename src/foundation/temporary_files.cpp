#include "foundation/temporary_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

#include "foundation/file_helpers.h"
#include "foundation/stop_signals.h"

using foundation::end_by_signal;
using foundation::install_stop_handler;
using foundation::restore_stop_actions;
using foundation::SignalsHeldOff;
using foundation::StopActions;
using foundation::write_all;

namespace {

constexpr std::size_t leaf_size = NAME_MAX + 1;

// One file the handler of a stop signal removes: its directory's
// descriptor and its name there, prepared when the file was made.
struct HeldFile {
    TemporaryFiles const* owner = nullptr;
    int dir = -1;
    char leaf[leaf_size] = {};
};

// What the handler removes and says, and the actions it gives the signals
// back; changed only while the stop signals are held off.
struct StopRemoval {
    HeldFile files[TemporaryFiles::capacity];
    int count = 0;
    char message[256] = {};
    std::size_t message_length = 0;
    StopActions actions;
};
StopRemoval held;

// Async-signal-safe calls only: the files go and the message is written
// before the signal ends the process.
extern "C" void remove_on_stop_signal(int signal_number)
{
    end_by_signal(signal_number, held.actions, [] {
        for (int i = 0; i < held.count; ++i) unlinkat(held.files[i].dir, held.files[i].leaf, 0);
        write_all(STDERR_FILENO, held.message, held.message_length);
    });
}

}  // namespace

TemporaryFiles::TemporaryFiles(std::string what_stopped)
    : message_("tavicore: " + std::move(what_stopped) +
               " was stopped before its end: its temporary files are removed\n")
{
}

TemporaryFiles::~TemporaryFiles()
{
    remove_all();
}

FileDescriptor TemporaryFiles::make(std::string& path)
{
    if (held.count == capacity) {
        errno = EMFILE;
        return FileDescriptor();
    }
    std::string leaf;
    FileDescriptor dir = open_parent_directory(path.c_str(), leaf);
    if (!dir.is_open()) return FileDescriptor();
    // Made and registered with the signals held off: a stop in between
    // would leave the file.
    SignalsHeldOff const held_off;
    FileDescriptor made = create_fresh_file(path);
    if (!made.is_open()) return made;
    HeldFile& file = held.files[held.count];
    file.owner = this;
    file.dir = dir.get();
    // The name made takes the place of the pattern's, character for character.
    std::snprintf(file.leaf, sizeof file.leaf, "%s", path.c_str() + path.size() - leaf.size());
    std::size_t const length = std::min(message_.size(), sizeof held.message - 1);
    std::memcpy(held.message, message_.data(), length);
    held.message_length = length;
    if (held.count++ == 0) install_stop_handler(remove_on_stop_signal, held.actions);
    dirs_.push_back(std::move(dir));
    return made;
}

void TemporaryFiles::remove_all()
{
    if (dirs_.empty()) return;
    int kept = 0;
    {
        SignalsHeldOff const held_off;
        for (int i = 0; i < held.count; ++i) {
            if (held.files[i].owner == this)
                unlinkat(held.files[i].dir, held.files[i].leaf, 0);
            else
                held.files[kept++] = held.files[i];
        }
        held.count = kept;
    }
    // A stop that came as they were removed has been let through to the
    // handler, which said it; the signals get their earlier actions only
    // then, or a stop held off meanwhile would end the process unsaid.
    if (kept == 0) restore_stop_actions(held.actions);
    dirs_.clear();
}
