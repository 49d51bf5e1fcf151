#include "report/own_copies.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <string>

#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "foundation/stop_signals.h"
#include "report/copies_settling.h"
#include "report/copy_standing.h"

using copies::pending_name;
using copies::record_name;

namespace {

constexpr int copy_mode = 0666;                            // as a stream creates a file: the umask applies
constexpr std::size_t max_record_size = 64 * 1024 * 1024;   // beyond the record of any project's copies

// Who made a copy the run settles, and what becomes of one it cannot
// settle: as it starts (or places a copy where a stopped run's copy is
// held), and at its end.
char const at_end[] = "it is left in place, with its record, and the next run of the project tries again to settle it";
copies::Whose const stopped_run{"a stopped run",
                                "the copy a stopped run left stays in place, and this run tries again to settle it "
                                "at its end"};
copies::Whose const stopped_run_at_end{"a stopped run", at_end};
copies::Whose const this_run{"this run", at_end};

// The run's folder leaf made in the directory open at dir, opened into
// folder and handed to the clean-up, and its record made, open into record.
// False, errno telling why, when one cannot be; a folder that this run did
// not make (one stands at the name) is not the clean-up's.
bool make_folder(int dir, char const* leaf, FileDescriptor& folder, FileDescriptor& record)
{
    if (mkdirat(dir, leaf, 0700) != 0) {
        copies::disarm();
        return false;
    }
    folder = FileDescriptor(openat(dir, leaf, own_directory_flags));
    if (!folder.is_open()) return false;
    copies::folder_made(folder.get());
    record = FileDescriptor(
        openat(folder.get(), record_name, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    return record.is_open();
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
    copies::disarm();
    copies::restore_stop_actions();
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
        copies::arm(dir_.get(), leaf_, path, &made_);
        exitCleanUp_.emplace(copies::clean_up_on_exit);
        copies::install_stop_handler(E.log_file != nullptr ? E.log_file->descriptor() : -1);
        open_ = make_folder(dir_.get(), leaf_.c_str(), folder_, record_);
        if (!open_) return "cannot make " + path + " (" + std::strerror(errno) + ")";
        // The copies a stopped run left and this one did not settle yet
        // (held, or not removed) stay the runs' own: this run settles them
        // at its end.
        for (copies::Entry const& entry : left)
            if (!append(entry))
                return "cannot write " + resultDir_ + leaf_ + "/" + record_name + " (" + std::strerror(errno) + ")";
        made_.carried = left.size();
    }
    return "";
}

// The folder of a stopped run: the copies its record names settled; those
// held, or that cannot be removed, in left; then the folder. Empty when
// done; else why this run can make no copy.
std::string OwnCopies::recover(std::vector<copies::Entry>& left)
{
    copies::Identity const folder = copies::identity_at(dir_.get(), leaf_.c_str());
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
        copies::Settled const settled =
            copies::settle(dir_.get(), resultDir_, recorded[i], copies::Makes{}, stopped_run);
        if (settled == copies::Settled::done) continue;
        if (settled == copies::Settled::held) held_.insert(recorded[i].name);
        left.insert(left.begin(), recorded[i]);
    }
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
    bool placed = copy.is_open() && copies::regular_file_read(copy.get(), entry.identity, entry.hash) &&
                  settle_held(name, entry);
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

// The copy held at name settled now that the run knows what it makes
// there, the copy placed: replaced where it holds those very bytes, else
// set aside. True when nothing held stands there any more; false, named,
// errno telling why, when it cannot be settled.
bool OwnCopies::settle_held(std::string const& name, copies::Entry const& placed)
{
    if (held_.erase(name) == 0) return true;
    for (std::size_t i = made_.carried; i-- > 0;) {
        if (made_.entries[i].name != name) continue;
        copies::Settled const settled = copies::settle(dir_.get(), resultDir_, made_.entries[i],
                                                       copies::Makes::bytes_of(placed), stopped_run);
        return settled == copies::Settled::done || (errno = EEXIST, false);
    }
    return true;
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
    if (!copies::identity_at(dir_.get(), name.c_str()).absent()) return errno = EEXIST, false;
    return renameat(folder_.get(), pending_name, dir_.get(), name.c_str()) == 0;
}

// What this run makes at the name of the index-th copy recorded: its own
// copy's bytes; for a copy a stopped run left, those of the copy this run
// placed at its name, or nothing.
copies::Makes OwnCopies::makes_at(std::size_t index) const
{
    std::vector<copies::Entry> const& entries = made_.entries;
    if (index >= made_.carried) return copies::Makes::bytes_of(entries[index]);
    for (std::size_t i = made_.carried; i < entries.size(); ++i)
        if (entries[i].name == entries[index].name) return copies::Makes::bytes_of(entries[i]);
    return {copies::Makes::Known::nothing};
}

bool OwnCopies::remove()
{
    if (!open_ || removed_) return true;
    foundation::SignalsHeldOff const held_off;
    discard();
    for (std::size_t i = made_.entries.size(); i-- > 0;) {
        copies::Whose const& whose = i < made_.carried ? stopped_run_at_end : this_run;
        if (copies::settle(dir_.get(), resultDir_, made_.entries[i], makes_at(i), whose) == copies::Settled::done)
            continue;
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
    copies::disarm();
    made_.entries.clear();
    made_.carried = 0;
    held_.clear();
    removed_ = true;
}
