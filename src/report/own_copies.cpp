#include "report/own_copies.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {

char const record_name[] = "record";
char const pending_name[] = "pending";
constexpr int copy_mode = 0666;                            // as a stream creates a file: the umask applies
constexpr std::size_t max_record_size = 64 * 1024 * 1024;   // beyond the record of any project's copies

// What the clean-up of every way out removes: the copies of the run open
// now, changed only while the stop signals are held off, so that the
// clean-up finds them whole at any moment. One run's copies are open at a
// time.
struct ExitState {
    int dir = -1;
    int folder = -1;   // -1 until the folder is made and open
    char leaf[NAME_MAX + 1] = {};
    char where[PATH_MAX] = {};   // the folder's path, named when it is left
    std::vector<copies::Entry> const* entries = nullptr;
    bool const* pending = nullptr;
};
ExitState exit_state;
int log_fd = -1;
foundation::StopActions stop_actions;

copies::Identity identity_at(int dir, char const* name)
{
    struct stat st;
    return fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? staging::identity_of(st) : copies::Identity{};
}

// The identity of the regular file open at fd and the hash of its bytes,
// read whole; false, errno telling why, when it is not a regular file or
// cannot be read.
bool regular_file_read(int fd, copies::Entry& made)
{
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) return errno = EINVAL, false;
    made.identity = staging::identity_of(st);
    return hash_of_bytes(fd, made.identity.size, made.hash);
}

// What stands at the name of the copy recorded as entry in the directory
// open at dir; with its bytes read when read_bytes is set and its fate
// turns on them. They are read only from the file that stands there as a
// regular file: through a descriptor that follows no link and waits on
// nothing, at most the copy's size.
copies::Standing standing_at(int dir, copies::Entry const& entry, bool read_bytes)
{
    copies::Standing standing{identity_at(dir, entry.name.c_str()), std::nullopt};
    if (!read_bytes || !copies::bytes_asked(entry, standing.identity)) return standing;
    FileDescriptor const file(openat(dir, entry.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    copies::Entry now;
    if (file.is_open() && regular_file_read(file.get(), now) && now.identity == standing.identity)
        standing.hash = now.hash;
    return standing;
}

// Removes the copy recorded as entry when it is the run's own; false,
// errno telling why, when it is and cannot be removed. Without read_bytes
// it is known by its identity alone, as inside the run that made it, and
// async-signal-safe.
bool remove_copy(int dir, copies::Entry const& entry, bool read_bytes = false)
{
    copies::Fate const fate = copies::decide(entry, standing_at(dir, entry, read_bytes));
    return fate != copies::Fate::remove || unlinkat(dir, entry.name.c_str(), 0) == 0 || errno == ENOENT;
}

// Async-signal-safe: the copies still as made, the copy begun, then the
// record and the folder, which stay while a copy does. Armed before the
// folder is made: a folder not made yet is nothing to remove.
foundation::CleanUpFate clean_up_on_exit()
{
    ExitState& state = exit_state;
    foundation::CleanUpFate fate{"cleaned copies", foundation::Cleaned::nothing, state.where};
    std::vector<copies::Entry> const* const entries = std::exchange(state.entries, nullptr);
    if (entries == nullptr) return fate;
    bool all = true;
    for (std::size_t i = entries->size(); i-- > 0;) all = remove_copy(state.dir, (*entries)[i]) && all;
    if (*state.pending) unlinkat(state.folder, pending_name, 0);
    if (all) unlinkat(state.folder, record_name, 0);
    if (all && unlinkat(state.dir, state.leaf, AT_REMOVEDIR) == 0)
        fate.done = foundation::Cleaned::removed;
    else if (all && errno == ENOENT)
        fate.done = entries->empty() ? foundation::Cleaned::nothing : foundation::Cleaned::removed;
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
        exit_state.entries = nullptr;
        return false;
    }
    folder = FileDescriptor(openat(dir, leaf, own_directory_flags));
    if (!folder.is_open()) return false;
    exit_state.folder = folder.get();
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
    exit_state = ExitState{};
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
        exit_state = ExitState{dir_.get(), -1, {}, {}, &entries_, &pending_};
        std::snprintf(exit_state.leaf, sizeof exit_state.leaf, "%s", leaf_.c_str());
        std::snprintf(exit_state.where, sizeof exit_state.where, "%s", path.c_str());
        log_fd = E.log_file != nullptr ? E.log_file->descriptor() : -1;
        exitCleanUp_.emplace(clean_up_on_exit);
        foundation::install_stop_handler(on_stop_with_copies, stop_actions);
        open_ = make_folder(dir_.get(), leaf_.c_str(), folder_, record_);
    }
    if (!open_) return "cannot make " + path + " (" + std::strerror(errno) + ")";
    // The copies a stopped run left and this one could not remove stay the
    // runs' own: this run removes them at its end.
    for (copies::Entry const& entry : left)
        if (!append(entry))
            return "cannot write " + resultDir_ + leaf_ + "/" + record_name + " (" + std::strerror(errno) + ")";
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
    for (std::size_t i = recorded.size(); i-- > 0;) {
        if (remove_copy(dir_.get(), recorded[i], true)) continue;
        report_not_written("cannot remove", (resultDir_ + recorded[i].name).c_str(),
                           (std::string(std::strerror(errno)) +
                            "; the copy a stopped run left stays in place, and this run removes it at its end")
                               .c_str());
        left.insert(left.begin(), recorded[i]);
    }
    // Only what a run makes there goes: the record and a copy begun. A
    // folder holding anything else is not the runs' alone, and stays.
    if (stopped.is_open()) {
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
    pending_ = copy.is_open();
    return copy;
}

bool OwnCopies::place(std::string const& name)
{
    copies::Entry entry{{}, 0, name};
    FileDescriptor const copy(openat(folder_.get(), pending_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    bool placed = copy.is_open() && regular_file_read(copy.get(), entry);
    if (placed) {
        foundation::SignalsHeldOff const held_off;
        placed = append(entry) && move_into_place(name);
        if (placed) pending_ = false;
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
    if (pending_) unlinkat(folder_.get(), pending_name, 0);
    pending_ = false;
}

// The entry's line appended to the record, and the entry to entries_.
bool OwnCopies::append(copies::Entry const& entry)
{
    std::string const line = copies::line_of(entry, entries_.size() + 1);
    if (!foundation::write_all(record_.get(), line.data(), line.size())) return false;
    entries_.push_back(entry);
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
    for (std::size_t i = entries_.size(); i-- > 0;) {
        if (remove_copy(dir_.get(), entries_[i], true)) continue;
        report_not_written("cannot remove", (resultDir_ + entries_[i].name).c_str(),
                           (std::string(std::strerror(errno)) +
                            "; the run's copy is left in place, and the next run of the project removes it")
                               .c_str());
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

// Nothing more for the clean-up of every way out to remove.
void OwnCopies::forget()
{
    exit_state = ExitState{};
    entries_.clear();
    removed_ = true;
}
