#include "report/own_copies.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "foundation/stop_signals.h"
#include "report/names_beneath.h"
#include "report/result_dir_notice.h"

namespace {

char const record_name[] = "record";
char const pending_name[] = "pending";
constexpr int copy_mode = 0666;                            // as a stream creates a file: the umask applies
constexpr std::size_t max_record_size = 64 * 1024 * 1024;   // beyond the record of any project's copies

// What the clean-up of every way out removes: the copies of the run open
// now. The names and descriptors are written first, then the one pointer
// to what the run made, which alone makes them the clean-up's; it goes
// first when they are taken back. So the clean-up finds the state whole or
// empty at any moment, on whatever thread it runs. One run's copies are
// open at a time.
struct ExitState {
    int dir = -1;
    std::atomic<int> folder{-1};   // -1 until the folder is made and open
    char leaf[NAME_MAX + 1] = {};
    char where[PATH_MAX] = {};   // the folder's path, named when it is left
    std::atomic<OwnCopies::Made const*> made{nullptr};   // null: nothing to clean up
};
ExitState exit_state;

// The copies that made records, of the folder leaf of the directory open at
// dir (its path where), handed to the clean-up.
void arm(int dir, std::string const& leaf, std::string const& where, OwnCopies::Made const* made)
{
    exit_state.made.store(nullptr);
    exit_state.dir = dir;
    exit_state.folder.store(-1);
    std::snprintf(exit_state.leaf, sizeof exit_state.leaf, "%s", leaf.c_str());
    std::snprintf(exit_state.where, sizeof exit_state.where, "%s", where.c_str());
    exit_state.made.store(made);
}

// Nothing more for the clean-up to remove.
void disarm()
{
    exit_state.made.store(nullptr);
}

int log_fd = -1;
foundation::StopActions stop_actions;

copies::Identity identity_at(int dir, char const* name)
{
    struct stat st;
    return fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? staging::identity_of(st) : copies::Identity{};
}

// The identity of the regular file open at fd and the hash of its bytes,
// read whole; false, errno telling why, when it is not a regular file or
// cannot be read. Async-signal-safe.
bool regular_file_read(int fd, copies::Identity& identity, std::uint64_t& hash)
{
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) return errno = EINVAL, false;
    identity = staging::identity_of(st);
    return hash_of_bytes(fd, identity.size, hash);
}

// What stands at the name of the copy recorded as entry in the directory
// open at dir, with its bytes read when its fate turns on them. They are
// read only from the file that stands there as a regular file: through a
// descriptor that follows no link and waits on nothing, at most the copy's
// size. Async-signal-safe.
copies::Standing standing_at(int dir, copies::Entry const& entry)
{
    copies::Standing standing{identity_at(dir, entry.name.c_str()), std::nullopt};
    if (!copies::bytes_asked(entry, standing.identity)) return standing;
    FileDescriptor const file(openat(dir, entry.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    copies::Identity now;
    std::uint64_t hash = 0;
    if (file.is_open() && regular_file_read(file.get(), now, hash) && now == standing.identity) standing.hash = hash;
    return standing;
}

// True when what stands at the name of the copy recorded as entry is
// settled by a removal: nothing stands there, or the run's copy, removed.
// Async-signal-safe.
bool removed_by_rule(int dir, copies::Entry const& entry)
{
    switch (copies::decide(entry, standing_at(dir, entry))) {
    case copies::Fate::nothing: return true;
    case copies::Fate::remove: return unlinkat(dir, entry.name.c_str(), 0) == 0 || errno == ENOENT;
    case copies::Fate::set_aside:
    case copies::Fate::users: break;
    }
    return false;
}

// Async-signal-safe: the run's copies removed by the rule, the copy begun,
// then the record and the folder, which stay, with every line, while
// anything stands at a recorded name (a copy set aside or the user's file
// is the next run's to settle and name). Armed before the folder is made:
// a folder not made yet is nothing to remove.
foundation::CleanUpFate clean_up_on_exit()
{
    ExitState& state = exit_state;
    foundation::CleanUpFate fate{"cleaned copies", foundation::Cleaned::nothing, state.where};
    OwnCopies::Made const* const made = state.made.exchange(nullptr);
    if (made == nullptr) return fate;
    int const folder = state.folder.load();
    bool all = true;
    for (std::size_t i = made->entries.size(); i-- > 0;) all = removed_by_rule(state.dir, made->entries[i]) && all;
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

// The run's folder leaf made in the directory open at dir, opened into
// folder and handed to the clean-up, and its record made, open into record.
// False, errno telling why, when one cannot be; a folder that this run did
// not make (one stands at the name) is not the clean-up's.
bool make_folder(int dir, char const* leaf, FileDescriptor& folder, FileDescriptor& record)
{
    if (mkdirat(dir, leaf, 0700) != 0) {
        disarm();
        return false;
    }
    folder = FileDescriptor(openat(dir, leaf, own_directory_flags));
    if (!folder.is_open()) return false;
    exit_state.folder.store(folder.get());
    record = FileDescriptor(
        openat(folder.get(), record_name, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    return record.is_open();
}

extern "C" void on_stop_with_copies(int signal_number)
{
    foundation::end_by_signal(signal_number, stop_actions, [] {
        foundation::run_exit_clean_up();
        foundation::say_run_ended("the run was stopped", log_fd);
    });
}

// The whole of the record in the folder open at dir, read without waiting
// on anything else (empty when there is none); false when it is not a
// regular file or cannot be read whole.
bool read_record(int dir, std::string& text)
{
    FileDescriptor const file(openat(dir, record_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // A run killed before it made its record made no copy.
    if (!file.is_open() && errno == ENOENT) return true;
    struct stat st;
    if (!file.is_open() || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::size_t>(st.st_size) > max_record_size)
        return false;
    return read_at(file.get(), text, static_cast<std::size_t>(st.st_size), 0);
}

}  // namespace

OwnCopies::~OwnCopies()
{
    if (!exitCleanUp_) return;
    // An exception that unwinds the run, or a folder made but not opened
    // whole: the clean-up of every way out removes what was made, and what
    // it did is said with the run's end.
    if (open_ && std::uncaught_exceptions() == 0)
        static_cast<void>(remove());
    else
        exitCleanUp_->clean_up_now();
    foundation::SignalsHeldOff const held_off;
    exitCleanUp_.reset();
    disarm();
    foundation::restore_stop_actions(stop_actions);
}

std::string OwnCopies::open(int dir, std::string const& result_dir, std::string const& stem)
{
    resultDir_ = result_dir;
    leaf_ = folder_name(stem);
    dir_ = FileDescriptor(fcntl(dir, F_DUPFD_CLOEXEC, 3));
    if (!dir_.is_open()) return "cannot open " + resultDir_ + " (" + std::strerror(errno) + ")";
    std::vector<copies::Entry> left;
    if (std::string const refusal = recover(left); !refusal.empty()) return refusal;
    std::string const path = resultDir_ + leaf_ + "/";
    {
        // Armed before the folder is made, with the stop signals held off
        // until it is made and open: no way out leaves it.
        foundation::SignalsHeldOff const held_off;
        arm(dir_.get(), leaf_, path, &made_);
        log_fd = E.log_file != nullptr ? E.log_file->descriptor() : -1;
        exitCleanUp_.emplace(clean_up_on_exit);
        foundation::install_stop_handler(on_stop_with_copies, stop_actions);
        open_ = make_folder(dir_.get(), leaf_.c_str(), folder_, record_);
        if (!open_) return "cannot make " + path + " (" + std::strerror(errno) + ")";
        // The copies a stopped run left and this one could not settle stay
        // the runs' own: this run settles them at its end.
        for (copies::Entry const& entry : left)
            if (!append(entry))
                return "cannot write " + resultDir_ + leaf_ + "/" + record_name + " (" + std::strerror(errno) + ")";
    }
    return "";
}

// The folder of a stopped run: the copies its record names, each still as
// made, removed; those that cannot be removed, named, in left; then the
// folder. Empty when done; else why this run can make no copy.
std::string OwnCopies::recover(std::vector<copies::Entry>& left)
{
    copies::Identity const folder = identity_at(dir_.get(), leaf_.c_str());
    if (folder.absent()) return "";
    std::string const path = resultDir_ + leaf_;
    if (!S_ISDIR(folder.mode))
        return "the result directory " + resultDir_ + " holds " + leaf_ +
               ", which is not a folder: the run keeps the record of its cleaned copies under that name (move it "
               "elsewhere or delete it, then run the project again)";
    FileDescriptor const stopped(openat(dir_.get(), leaf_.c_str(), own_directory_flags));
    std::string text;
    std::vector<copies::Entry> recorded;
    if (!stopped.is_open() || !read_record(stopped.get(), text) || !copies::parse(text, recorded)) {
        if (_AOS_)
            *_AOS_ << "\tThe record of the cleaned copies that a stopped run left, " << path << "/" << record_name
                   << ", cannot be read: none of the files it may name is removed" << std::endl;
        recorded.clear();
    }
    Whose const stopped_run{"a stopped run", "the copy a stopped run left stays in place, and this run settles it at its end"};
    for (std::size_t i = recorded.size(); i-- > 0;)
        if (!settle(recorded[i], stopped_run)) left.insert(left.begin(), recorded[i]);
    // Only what a run makes there goes: the record and a copy begun. A
    // folder holding anything else is not the runs' alone, and stays. The
    // folder made read-only with the result directory (chmod -R a-w) is the
    // runs' still: its owner's write is given back for that.
    if (stopped.is_open()) {
        struct stat st;
        if (fstat(stopped.get(), &st) == 0 && (st.st_mode & S_IWUSR) == 0)
            static_cast<void>(fchmod(stopped.get(), (st.st_mode & 07777) | S_IWUSR));
        unlinkat(stopped.get(), record_name, 0);
        unlinkat(stopped.get(), pending_name, 0);
    }
    if (unlinkat(dir_.get(), leaf_.c_str(), AT_REMOVEDIR) == 0) return "";
    if (errno == ENOTEMPTY || errno == EEXIST)
        return "the result directory " + resultDir_ + " holds files in " + leaf_ +
               "/ that no run made there: the run keeps the record of its cleaned copies in that folder (move them "
               "elsewhere or delete them, then run the project again)";
    return "cannot remove " + path + "/ (" + std::strerror(errno) + ")";
}

FileDescriptor OwnCopies::begin()
{
    discard();
    FileDescriptor copy(
        openat(folder_.get(), pending_name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, copy_mode));
    made_.pending = copy.is_open();
    return copy;
}

bool OwnCopies::place(std::string const& name)
{
    copies::Entry entry{{}, 0, name};
    FileDescriptor const copy(openat(folder_.get(), pending_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    bool placed = copy.is_open() && regular_file_read(copy.get(), entry.identity, entry.hash);
    if (placed) {
        foundation::SignalsHeldOff const held_off;
        placed = append(entry) && move_into_place(name);
        if (placed) made_.pending = false;
    }
    if (!placed) {
        int const error = errno;
        discard();
        errno = error;
    }
    return placed;
}

void OwnCopies::discard()
{
    if (made_.pending) unlinkat(folder_.get(), pending_name, 0);
    made_.pending = false;
}

// The entry's line appended to the record, and the entry to the copies
// made; with the stop signals held off, as the clean-up reads them.
bool OwnCopies::append(copies::Entry const& entry)
{
    std::string const line = copies::line_of(entry, made_.entries.size() + 1);
    if (!foundation::write_all(record_.get(), line.data(), line.size())) return false;
    made_.entries.push_back(entry);
    return true;
}

// The copy begun given its name in the result directory, never over
// something that stands there.
bool OwnCopies::move_into_place(std::string const& name)
{
    if (renameat2(folder_.get(), pending_name, dir_.get(), name.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: the directory is the run's, locked,
    // and the name is checked just before.
    if (!identity_at(dir_.get(), name.c_str()).absent()) return errno = EEXIST, false;
    return renameat(folder_.get(), pending_name, dir_.get(), name.c_str()) == 0;
}

bool OwnCopies::remove()
{
    if (!open_ || removed_) return true;
    foundation::SignalsHeldOff const held_off;
    discard();
    Whose const this_run{"this run", "the run's copy is left in place, and the next run of the project settles it"};
    for (std::size_t i = made_.entries.size(); i-- > 0;) {
        if (settle(made_.entries[i], this_run)) continue;
        // The record stays, naming it, for the next run.
        forget();
        return false;
    }
    forget();
    record_ = FileDescriptor();
    unlinkat(folder_.get(), record_name, 0);
    folder_ = FileDescriptor();
    unlinkat(dir_.get(), leaf_.c_str(), AT_REMOVEDIR);
    return true;
}

// What stands at the name of the copy recorded as entry settled by its
// fate: the run's copy removed; the copy's bytes with another time set
// aside under a name of their own and named; anything else named and left
// as it is. False, named with what becomes of it, when the copy cannot be
// removed or set aside.
bool OwnCopies::settle(copies::Entry const& entry, Whose const& whose)
{
    std::string const path = resultDir_ + entry.name;
    std::string const failed = std::string("; ") + whose.if_left;
    switch (copies::decide(entry, standing_at(dir_.get(), entry))) {
    case copies::Fate::nothing: return true;
    case copies::Fate::remove:
        if (unlinkat(dir_.get(), entry.name.c_str(), 0) == 0 || errno == ENOENT) return true;
        report_not_written("cannot remove", path.c_str(), (std::strerror(errno) + failed).c_str());
        return false;
    case copies::Fate::set_aside: {
        std::string const aside = staging::keep_aside(dir_.get(), entry.name);
        if (aside.empty()) {
            report_not_written("cannot keep aside", path.c_str(), (std::strerror(errno) + failed).c_str());
            return false;
        }
        report_and_say(WARNING, path + " holds the bytes of the cleaned copy that " + whose.made_by +
                                    " made there, but not its time (a copy put there, or the copy touched): it is "
                                    "kept as " + resultDir_ + aside);
        return true;
    }
    case copies::Fate::users: break;
    }
    report_and_say(WARNING, path + " is not the cleaned copy that " + whose.made_by + " made there: it is left as it is");
    return true;
}

// Nothing more for the clean-up of every way out to remove.
void OwnCopies::forget()
{
    disarm();
    made_.entries.clear();
    removed_ = true;
}
