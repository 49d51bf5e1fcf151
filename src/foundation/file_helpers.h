// File helpers: the small file-system routines shared by the driver, the
// project cleaner and the project run, and the writers of the project-file
// head and sample blocks of the phase files.
//
// They create result directories (mode 0755), delete the cleaned copies and
// old result files, copy a file line by line, normalise and test paths
// ('/' is the separator), and write the head of a project file of phased
// genotypic data with its sample blocks, so that a phase file is read again
// as a project. A failed directory creation or deletion leaves the file
// system as it was.
//
// Every writer into a result directory makes its subdirectories with
// make_own_directory and opens its files with open_for_writing: neither
// follows a link planted at the name (the link is removed, what it leads to
// is left as it is), and a file is written only when no other name shares
// it, so the run writes only into files and directories of its own; and
// both report a failure in the log and on standard error, so that a result
// that could not be written is never taken for one that was.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ios>
#include <ostream>
#include <string>

#include "foundation/file_descriptor.h"
#include "foundation/my_string.h"

// How the run opens a directory under its result directory: the directory
// itself, never what a link at its name leads to.
inline constexpr int own_directory_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Creates the directory with mode 0755; an existing directory or a missing
// parent is not reported. Returns 1.
int MY_CreateDirectory(char const* path);

// Deletes the file when it may be written (a read-only file, a directory or
// a missing path stays as it is); a symbolic link is removed, never its
// target. The file is not emptied first. Returns 1.
int MY_DeleteFile(char const* path);

// What stands at path as an input file: a regular file that opens for
// reading, nothing, a directory, another kind of file (a named pipe or a
// device: reading one may wait for ever or never end), or a file that does
// not open (errno then tells why, as it does for a missing one). The test
// opens without waiting, so a named pipe holds nothing up.
enum class InputKind { regular, missing, directory, not_regular, unreadable };
[[nodiscard]] InputKind input_kind(char const* path);

// Opens path for reading once, without waiting, and tells its kind from the
// open descriptor (input_kind's kinds): the descriptor, set to block again,
// of a regular file, else none (errno telling why: EISDIR for a directory,
// EINVAL for a named pipe or a device). Reading from it reads the file that
// was checked, whatever is put at the name after the open (a named pipe
// swapped in would otherwise hold a second, blocking open up for ever).
[[nodiscard]] FileDescriptor open_input(char const* path, InputKind& kind);

// Why an input of the kind cannot be read, to follow its name: "is a
// directory, not a file", "is not a regular file (a named pipe or a
// device)", or "cannot be read (<errno's text>)"; empty for a regular file.
std::string why_unreadable(InputKind kind);

// Reports in the log (when one is open) and on standard error that path
// could not be written, made or read ("<what> <path> (<reason>)").
void report_not_written(char const* what, char const* path, char const* reason);

// Reports in the log (when one is open) and on standard error that the file
// at path could not be read to its end ("cannot read <path> (<the text of
// error>)"): what a run read of it is not all of it.
void report_unread_file(char const* path, int error);

// When the reading of in met a read error (the stream is bad), reports the
// file at path as unread (report_unread_file, with the error the line reader
// kept, else EIO: a read() that fails on an open file is an I/O error) and
// returns true: what was read of it is not all of it. False otherwise.
bool report_if_unread(std::ios& in, char const* path);

// After an open of path for reading failed with error: reports the file as
// unread with the reason (report_unread_file) and returns true, unless the
// file is missing (ENOENT), which the readers report in words of their own.
bool report_if_unopened(char const* path, int error);

// Reports that the file at path could not be written whole ("cannot write
// <path> (<reason>)") and counts it among the files not written: a run
// during which the count grows did not write its results and has failed.
void report_unwritten_file(char const* path, char const* reason);

// The files reported as not written whole since the process started.
[[nodiscard]] int files_not_written();

// Opens path as a file of the run's own that no other name shares, without
// reporting a failure (errno tells why). Under the held result directory
// the path is opened relative to the directory's descriptor, its
// subdirectories without following links; elsewhere the directory part is
// taken as written. With append, a regular file with one link at path is
// continued; when it does not open for appending (this user may not write
// it, an error of the system) it is kept as it is and not opened, never
// started anew. Anything else at path (nothing, a symbolic or hard link, a
// named pipe or another special file, or a file when not appending) is
// removed and a new file is created exclusively, so that no link or special
// file planted at any moment is followed, written through or waited on. A
// directory, a file without any write permission, or a file with one link
// that this user may not open for writing (another user's) stays as it is
// and is not opened.
OutputFile open_own_file(char const* path, bool append);

// The descriptor alone of a file of the run's own continued as
// open_own_file continues it, for a writer that adds whole blocks with one
// write each and needs no buffer.
FileDescriptor continue_own_file(char const* path);

// Creates a new file of the run's own under a name no file has: path holds
// six X before its extension ("trans_out_XXXXXX.txt"), which become the
// characters of the name made. Closed (errno telling why) when no file
// could be made.
FileDescriptor create_fresh_file(std::string& path);

// Where the writes of a run into its result directory go while it stages
// its result (the run's staging, report/result_staging.h): open_for_writing
// and make_own_directory hand it every path that it covers, after their
// check that the held directory is still in place, and report its failures
// (errno telling why) as their own; a file it covers that is reported not
// written whole is noted to it.
class StagedWrites {
public:
    [[nodiscard]] virtual bool covers(char const* path) const = 0;
    virtual OutputFile open_file(char const* path, bool append) = 0;
    [[nodiscard]] virtual bool make_directory(char const* path) = 0;
    virtual void note_unwritten() = 0;

protected:
    ~StagedWrites() = default;
};

// Hands the writes under the staging's directory to it until called again
// with null.
void stage_writes(StagedWrites* staging);

// Opens path for writing as a file of the run's own (open_own_file,
// appending when mode holds std::ios::app), refused while the held result
// directory's name leads elsewhere. A file that cannot be opened is
// reported.
OutputFile open_for_writing(char const* path, std::ios::openmode mode);

// True when a file of the run's may be put at path: nothing stands there,
// or something that holds nothing of the user's alone or a file of the
// run's own. A directory, a device, a read-only file, or a file of one name
// that this user may not open for writing (another user's) is kept: false,
// with errno telling why.
[[nodiscard]] bool may_replace(char const* path);

// The directory holding path's last component, opened as the writers open
// it (under the held directory without following links), and that
// component in leaf; closed when it cannot be opened (errno tells why).
FileDescriptor open_parent_directory(char const* path, std::string& leaf);

// True when path is a regular file with one link and some bytes, not
// reached through a link at its own name: a file a run may continue.
bool is_continuable_file(char const* path);

// Opens path for reading once, without waiting and without following a
// link at its own name, when it is a file a run may continue (as
// is_continuable_file tells): the descriptor, set to block again, from
// which the earlier text is read, so that it is the file checked. Closed
// with errno 0 when no such file is there; closed with errno telling why
// when one is there that does not open.
[[nodiscard]] FileDescriptor open_continuable_file(char const* path);

// Reads size bytes at offset at of fd into text, a read that a signal
// interrupted tried again; false, errno set (EIO when the file ends before
// them), when they cannot be read.
[[nodiscard]] bool read_at(int fd, std::string& text, std::size_t size, off_t at);

// The same into the size bytes at into.
[[nodiscard]] bool read_at(int fd, char* into, std::size_t size, off_t at);

// Writes the whole of size bytes at offset at of fd, a write that a signal
// interrupted tried again; false, errno set (EIO when a write takes
// nothing), when a write fails.
[[nodiscard]] bool write_at(int fd, char const* data, std::size_t size, off_t at);

// Copies the first size bytes of the file open at from to the start of the
// file open at to, a block at a time; false, errno set, when a read or a
// write fails.
[[nodiscard]] bool copy_start(int from, int to, std::uint64_t size);

// Deletes the file of the run's own at path (a link is removed, never what
// it leads to), not while the held result directory's name leads elsewhere.
// A file of one name that is read-only or that this user may not open for
// writing (another user's) is kept.
void remove_own_file(char const* path);

// False, reported once, when a result directory is held and its name no
// longer leads to it (moved away, replaced by a link).
[[nodiscard]] bool held_directory_in_place();

// The result directory of a run, held from hold() until the holder goes:
// the files under its name are opened relative to the directory open at fd,
// and once its name leads elsewhere (moved away, replaced by a link)
// open_for_writing and make_own_directory write nothing more there. One
// directory is held at a time: a later hold replaces an earlier one.
class HeldDirectory {
public:
    HeldDirectory() = default;
    HeldDirectory(HeldDirectory const&) = delete;
    HeldDirectory& operator=(HeldDirectory const&) = delete;
    ~HeldDirectory();

    // path names the directory with its final '/'.
    void hold(char const* path, int fd);
};

// The descriptor of the held directory when path (with its final '/') names
// it; -1 when no directory or another one is held.
[[nodiscard]] int held_directory_fd(char const* path);

// How taking a directory's lock went: taken; refused because another
// process holds it; or not to be had there (a file system without locks,
// such as NFS without its lock manager: errno tells why).
enum class LockState { locked, in_use, unsupported };

// Takes the lock of the directory open at fd for this process, without
// waiting. Only EWOULDBLOCK means that another process holds it. The system
// releases the lock when the descriptor is closed or the process ends,
// however it ends.
[[nodiscard]] LockState lock_directory(int fd);

// The call that lock_directory makes, with flock's arguments and result;
// null restores flock. Tests put in one that fails as some file systems do.
using LockCall = int (*)(int fd, int operation);
void set_lock_call(LockCall call);

// A result directory opened (the directory itself: a link at its name is
// not followed), locked for this process and held for the writers, from
// open() until the object goes: the one descriptor through which the run
// and its cleaner make, write and delete what lies under the directory's
// name.
class LockedResultDir {
public:
    // locked: open, locked and held; unlocked: open and held, but the file
    // system gives no lock (error() tells why); in_use: another process
    // holds the lock, and nothing is held; not_opened: error() tells why,
    // and nothing is held.
    enum class Outcome { locked, unlocked, in_use, not_opened };

    // path names the directory with its final '/'.
    [[nodiscard]] Outcome open(char const* path);
    int fd() const { return handle_.get(); }
    int error() const { return error_; }

private:
    FileDescriptor handle_;
    HeldDirectory held_;
    int error_ = 0;
};

// Makes the directory path (mode 0755) unless one is there. What stands at
// the name and holds nothing of the user's alone is removed first: a
// symbolic link, a named pipe, a socket, a file with another name (its
// bytes stay under that name). True when a directory of the run's own (not
// a link) stands at path; false, reported, when none can be made (a file
// with no other name, a read-only file, a device, a missing parent, no
// permission): the held directory is then incomplete.
[[nodiscard]] bool make_own_directory(char const* path);

// False when a result directory is held and its name no longer leads to it
// (reported once, as held_directory_in_place), or a subdirectory of the run
// could not be made in it: its results are not all written.
[[nodiscard]] bool held_directory_complete();

// A regular file that no write permission allows: the user's, kept.
[[nodiscard]] bool is_read_only(struct stat const& st);

// What stands at a name, as a message names it: "a folder", "a symbolic
// link", "a named pipe", "a socket", "a device", "a read-only file" or "a
// file".
char const* kind_named(struct stat const& st);

// The most bytes a file name holds in the directory dir (NAME_MAX where the
// system does not tell).
long file_name_limit(char const* dir);

// Copies the file source to the path target (target first), line by line:
// every line of the source is written with a newline, and one more newline
// ends the copy. Lines may have any length. Returns true when the copy was
// made; false, writing nothing, when the source cannot be opened, when
// target names the source itself, or when the target cannot be written.
bool MY_CopyFile(char const* target, char const* source);

// True when the name is an absolute path (its first character is '/').
bool detectFullPathInFileName(my_string const& name);

// The head of a project file of phased genotypic data: the [Profile]
// section (title, number of samples, the data type's keyword and locus
// separator) and the [Data] section opening [[Samples]]. data_type is the
// project's data type (DNA 0, RFLP 1, MICROSAT 2, STANDARD 3, FREQUENCY 4).
void write_Tavimoro_header_gibbs(my_string title, int const& numSamples, int const& data_type,
                                 std::ostream& os);

// Opens one sample block: its name, size and "SampleData= {".
void write_Tavimoro_sample_header_gibbs(my_string const& name, int const& size, std::ostream& os);

// Closes one sample block and flushes the stream.
void write_Tavimoro_sample_footer_gibbs(std::ostream& os);
