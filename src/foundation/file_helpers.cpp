#include "foundation/file_helpers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "foundation/errors.h"
#include "foundation/file_descriptor.h"
#include "foundation/text_lines.h"

namespace {

struct DataTypeLines {
    char const* keyword;
    char const* separator;
};

// Indexed by the data type code.
constexpr DataTypeLines data_type_lines[] = {
    {"DNA", "NONE"}, {"RFLP", "NONE"}, {"MICROSAT", "TAB"}, {"STANDARD", "TAB"}, {"FREQUENCY", "TAB"},
};
constexpr int data_type_count = sizeof data_type_lines / sizeof data_type_lines[0];

bool same_file(char const* a, char const* b)
{
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A file the user may write: the permission test of the process (which
// root passes for any file) and at least one write bit, so that a
// read-only file is kept whoever runs the program.
bool may_write(char const* path)
{
    struct stat st;
    return access(path, W_OK) == 0 && stat(path, &st) == 0 && !S_ISDIR(st.st_mode) &&
           (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// The directory entry that path names: "dir/" names what a link "dir" leads
// to, the entry itself is the name without its final separators.
std::string entry_name(char const* path)
{
    std::string own = path;
    while (own.size() > 1 && own.back() == '/') own.pop_back();
    return own;
}

// The directory that a HeldDirectory holds: its name with the final '/',
// its identity, and whether its loss has been reported.
struct Held {
    std::string prefix;
    int fd = -1;
    unsigned long long device = 0, inode = 0;
    HeldDirectory const* holder = nullptr;
    bool reported = false;
    bool directory_refused = false;   // a subdirectory of the run could not be made
};
Held held;

LockCall lock_call = flock;

// The files reported as not written whole.
int unwritten_files = 0;

// Where the writes of a staging run go; null while none stages.
StagedWrites* staged_writes = nullptr;

bool is_staged(char const* path)
{
    return staged_writes != nullptr && staged_writes->covers(path);
}

// False, reported once, when path lies under the held directory and that
// name no longer leads to it.
bool still_in_place(char const* path)
{
    if (!held.holder || std::strncmp(path, held.prefix.c_str(), held.prefix.size()) != 0) return true;
    struct stat st;
    if (lstat(entry_name(held.prefix.c_str()).c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
        st.st_dev == held.device && st.st_ino == held.inode)
        return true;
    if (!held.reported)
        report_unwritten_file(path,
                              "the result directory was moved or replaced while the run went on: nothing more is "
                              "written there");
    held.reported = true;
    return false;
}

// The directory holding path's last component, opened, and that component
// in leaf. Under the held directory the walk starts at its descriptor and
// follows no link; elsewhere the directory part is opened as written.
FileDescriptor open_parent(char const* path, std::string& leaf)
{
    std::string const own = entry_name(path);
    bool const under_held = held.holder && own.compare(0, held.prefix.size(), held.prefix) == 0;
    if (!under_held) {
        std::size_t const slash = own.rfind('/');
        leaf = slash == std::string::npos ? own : own.substr(slash + 1);
        std::string const dir = slash == std::string::npos ? "." : own.substr(0, slash + 1);
        return FileDescriptor(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    FileDescriptor dir(openat(held.fd, ".", own_directory_flags));
    std::size_t start = held.prefix.size();
    for (std::size_t slash; dir.is_open() && (slash = own.find('/', start)) != std::string::npos; start = slash + 1)
        if (slash > start)
            dir = FileDescriptor(openat(dir.get(), own.substr(start, slash - start).c_str(), own_directory_flags));
    leaf = own.substr(start);
    return dir;
}

// A device at a name to be written is never removed: a character device
// (a user who names /dev/null as an output) is written to as it is, without
// waiting to open it; a block device is refused.
FileDescriptor open_device(int dir, char const* leaf, struct stat const& st)
{
    if (!S_ISCHR(st.st_mode)) return errno = EPERM, FileDescriptor();
    FileDescriptor fd(openat(dir, leaf, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened;
    if (!fd.is_open() || fstat(fd.get(), &opened) != 0) return FileDescriptor();
    if (!S_ISCHR(opened.st_mode)) return errno = EPERM, FileDescriptor();
    int const flags = fcntl(fd.get(), F_GETFL);
    if (flags == -1 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return FileDescriptor();
    return fd;
}

// True when st is a file that a run may continue: regular, with no other name.
bool is_own_regular_file(struct stat const& st)
{
    return S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// True when the file at leaf in dir opens for writing: the open itself is
// tried (without truncating, without waiting), since the mode bits do not
// tell whether another user's file opens. errno tells why when it does not.
bool opens_for_writing(int dir, char const* leaf)
{
    return FileDescriptor(openat(dir, leaf, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)).is_open();
}

// Creates leaf in dir as a new file: whatever stands at the name (but a
// directory, a device, or a file of one name that is read-only or that this
// user may not write) is removed first, and the file is created
// exclusively, so a link planted in between makes the creation fail and
// start again rather than be followed.
FileDescriptor create_new_file(int dir, char const* leaf)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        struct stat st;
        if (fstatat(dir, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISDIR(st.st_mode)) return errno = EISDIR, FileDescriptor();
            if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return open_device(dir, leaf, st);
            if (is_read_only(st)) return errno = EACCES, FileDescriptor();
            if (is_own_regular_file(st) && !opens_for_writing(dir, leaf)) return FileDescriptor();
            if (unlinkat(dir, leaf, 0) != 0 && errno != ENOENT) return FileDescriptor();
        }
        FileDescriptor fd(openat(dir, leaf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (fd.is_open() || errno != EEXIST) return fd;
    }
    return FileDescriptor();   // errno is EEXIST: something kept taking the name
}

// Opens leaf in dir for appending (and reading): a file of the run's own
// there is continued, and a new one is created when nothing, a link or a
// special file stands at the name. A file of its own that does not open for
// appending (read-only, another user's, an error of the system) is kept as
// it is, with the earlier runs' lines in it, and not opened: errno tells
// why. The open does not wait (a pipe planted since the test), and the open
// file is tested again. Where nothing stands, the file is created only if
// still absent: another process appending to the same file (two runs of one
// folder started together) may have made it a moment ago, and its file is
// then continued, never replaced.
FileDescriptor continue_file(int dir, char const* leaf)
{
    struct stat st;
    for (int attempt = 0; fstatat(dir, leaf, &st, AT_SYMLINK_NOFOLLOW) != 0; ++attempt) {
        if (errno != ENOENT || attempt == 16) return FileDescriptor();
        FileDescriptor made(openat(dir, leaf, O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (made.is_open() || errno != EEXIST) return made;
    }
    if (!is_own_regular_file(st)) return create_new_file(dir, leaf);
    if (is_read_only(st)) return errno = EACCES, FileDescriptor();
    // Read access too, where the file allows it, so that its end can be read.
    int const flags = O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    FileDescriptor fd(openat(dir, leaf, O_RDWR | flags));
    if (!fd.is_open() && errno == EACCES) fd = FileDescriptor(openat(dir, leaf, O_WRONLY | flags));
    if (!fd.is_open() || fstat(fd.get(), &st) != 0) return FileDescriptor();
    if (!is_own_regular_file(st)) return errno = EPERM, FileDescriptor();   // a second name made since the test
    if (fcntl(fd.get(), F_SETFL, O_APPEND) != 0) return FileDescriptor();
    return fd;
}

// True when leaf in dir may be replaced by a file of the run's: nothing is
// there, or what is there is not a directory, a device, a read-only file or
// a file of one name that does not open for writing. errno tells why not.
bool replaceable(int dir, char const* leaf)
{
    struct stat st;
    if (fstatat(dir, leaf, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) return errno = EISDIR, false;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return errno = EPERM, false;
    if (is_read_only(st)) return errno = EACCES, false;
    return !is_own_regular_file(st) || opens_for_writing(dir, leaf);
}

// True when what stands at a name where the run makes a directory holds
// nothing of the user's alone, so that it may be removed: a symbolic link, a
// named pipe, a socket, or a writable file with another name.
bool holds_nothing_alone(struct stat const& st)
{
    return S_ISLNK(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ||
           (S_ISREG(st.st_mode) && st.st_nlink > 1 && !is_read_only(st));
}

}  // namespace

bool is_read_only(struct stat const& st)
{
    return S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

char const* kind_named(struct stat const& st)
{
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    if (S_ISFIFO(st.st_mode)) return "a named pipe";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    return is_read_only(st) ? "a read-only file" : "a file";
}

long file_name_limit(char const* dir)
{
    long const limit = pathconf(dir, _PC_NAME_MAX);
    return limit > 0 ? limit : NAME_MAX;
}

int MY_CreateDirectory(char const* path)
{
    mkdir(path, 0755);
    return 1;
}

int MY_DeleteFile(char const* path)
{
    if (may_write(path)) unlink(path);
    return 1;
}

FileDescriptor open_input(char const* path, InputKind& kind)
{
    FileDescriptor fd(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st{};
    if (!fd.is_open()) {
        kind = errno == ENOENT ? InputKind::missing : InputKind::unreadable;
        return fd;
    }
    if (::fstat(fd.get(), &st) != 0) {
        kind = InputKind::unreadable;
        return FileDescriptor();
    }
    if (!S_ISREG(st.st_mode)) {
        kind = S_ISDIR(st.st_mode) ? InputKind::directory : InputKind::not_regular;
        fd = FileDescriptor();
        errno = kind == InputKind::directory ? EISDIR : EINVAL;
        return fd;
    }
    // The reads of a regular file never wait; a blocking descriptor reads
    // as any other.
    int const flags = ::fcntl(fd.get(), F_GETFL);
    if (flags == -1 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        kind = InputKind::unreadable;
        return FileDescriptor();
    }
    kind = InputKind::regular;
    return fd;
}

InputKind input_kind(char const* path)
{
    InputKind kind = InputKind::unreadable;
    (void)open_input(path, kind);
    return kind;
}

std::string why_unreadable(InputKind kind)
{
    switch (kind) {
    case InputKind::regular: return "";
    case InputKind::directory: return "is a directory, not a file";
    case InputKind::not_regular: return "is not a regular file (a named pipe or a device)";
    case InputKind::missing:
    case InputKind::unreadable: break;
    }
    return std::string("cannot be read (") + std::strerror(errno) + ")";
}

void report_not_written(char const* what, char const* path, char const* reason)
{
    if (_AOS_) {
        *_AOS_ << "ERROR: " << what << ' ' << path << " (" << reason << ")" << std::endl;
        ++E.reports_in_log;   // so that the end of the run points at the log
    }
    std::cerr << "tavicore: " << what << ' ' << path << " (" << reason << ")" << std::endl;
}

void report_unread_file(char const* path, int error)
{
    report_not_written("cannot read", path, std::strerror(error));
}

void report_unwritten_file(char const* path, char const* reason)
{
    report_not_written("cannot write", path, reason);
    ++unwritten_files;
    if (is_staged(path)) staged_writes->note_unwritten();
}

void stage_writes(StagedWrites* staging)
{
    staged_writes = staging;
}

bool report_if_unread(std::ios& in, char const* path)
{
    if (!in.bad()) return false;
    int const error = read_error(in);
    report_unread_file(path, error != 0 ? error : EIO);
    return true;
}

bool report_if_unopened(char const* path, int error)
{
    if (error == ENOENT) return false;
    report_unread_file(path, error);
    return true;
}

int files_not_written()
{
    return unwritten_files;
}

OutputFile open_own_file(char const* path, bool append)
{
    std::string leaf;
    FileDescriptor const dir = open_parent(path, leaf);
    if (!dir.is_open()) return OutputFile();
    FileDescriptor fd = append ? continue_file(dir.get(), leaf.c_str()) : create_new_file(dir.get(), leaf.c_str());
    return OutputFile(std::move(fd), path);
}

FileDescriptor continue_own_file(char const* path)
{
    std::string leaf;
    FileDescriptor const dir = open_parent(path, leaf);
    return dir.is_open() ? continue_file(dir.get(), leaf.c_str()) : FileDescriptor();
}

FileDescriptor create_fresh_file(std::string& path)
{
    std::size_t const dot = path.rfind('.');
    int const suffix = dot == std::string::npos ? 0 : static_cast<int>(path.size() - dot);
    return FileDescriptor(mkstemps(path.data(), suffix));
}

OutputFile open_for_writing(char const* path, std::ios::openmode mode)
{
    if (!still_in_place(path)) return OutputFile();
    bool const append = (mode & std::ios::app) != 0;
    OutputFile file = is_staged(path) ? staged_writes->open_file(path, append) : open_own_file(path, append);
    if (!file.is_open()) {
        // The report writes to the log and standard error: errno stays the
        // open's, which callers name too.
        int const error = errno;
        report_unwritten_file(path, std::strerror(error));
        errno = error;
    }
    return file;
}

bool may_replace(char const* path)
{
    std::string leaf;
    FileDescriptor const dir = open_parent(path, leaf);
    return dir.is_open() && replaceable(dir.get(), leaf.c_str());
}

FileDescriptor open_parent_directory(char const* path, std::string& leaf)
{
    return open_parent(path, leaf);
}

bool is_continuable_file(char const* path)
{
    std::string leaf;
    FileDescriptor const dir = open_parent(path, leaf);
    struct stat st;
    return dir.is_open() && fstatat(dir.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           is_own_regular_file(st) && st.st_size > 0;
}

FileDescriptor open_continuable_file(char const* path)
{
    std::string leaf;
    FileDescriptor const dir = open_parent(path, leaf);
    struct stat st;
    auto const continuable = [&st] { return is_own_regular_file(st) && st.st_size > 0; };
    if (!dir.is_open()) return errno = 0, FileDescriptor();
    FileDescriptor fd(openat(dir.get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.is_open()) {
        // A file to continue that does not open (no read permission) is
        // told from one that is not there.
        int const error = errno;
        bool const there = fstatat(dir.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && continuable();
        return errno = there ? error : 0, FileDescriptor();
    }
    if (fstat(fd.get(), &st) != 0) return FileDescriptor();
    if (!continuable()) return errno = 0, FileDescriptor();
    int const flags = fcntl(fd.get(), F_GETFL);
    if (flags == -1 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return FileDescriptor();
    return fd;
}

bool read_at(int fd, std::string& text, std::size_t size, off_t at)
{
    text.resize(size);
    return read_at(fd, text.data(), size, at);
}

bool read_at(int fd, char* into, std::size_t size, off_t at)
{
    for (std::size_t got = 0; got < size;) {
        ssize_t const n = pread(fd, into + got, size - got, at + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return (n == 0 ? errno = EIO : 0), false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool write_at(int fd, char const* data, std::size_t size, off_t at)
{
    while (size > 0) {
        ssize_t const n = pwrite(fd, data, size, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return (n == 0 ? errno = EIO : 0), false;
        data += n;
        size -= static_cast<std::size_t>(n);
        at += n;
    }
    return true;
}

bool copy_start(int from, int to, std::uint64_t size)
{
    constexpr std::uint64_t block = 1 << 20;
    std::string bytes;
    for (std::uint64_t at = 0; at < size; at += block) {
        std::size_t const length = static_cast<std::size_t>(std::min(block, size - at));
        if (!read_at(from, bytes, length, static_cast<off_t>(at)) ||
            !write_at(to, bytes.data(), length, static_cast<off_t>(at)))
            return false;
    }
    return true;
}

void remove_own_file(char const* path)
{
    if (!still_in_place(path)) return;
    std::string leaf;
    FileDescriptor const dir = open_parent(path, leaf);
    struct stat st;
    if (!dir.is_open() || fstatat(dir.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
        return;
    if (is_own_regular_file(st) && (is_read_only(st) || !opens_for_writing(dir.get(), leaf.c_str()))) return;
    unlinkat(dir.get(), leaf.c_str(), 0);
}

bool held_directory_in_place()
{
    return !held.holder || still_in_place(held.prefix.c_str());
}

namespace {

// Makes the staged directory that takes the place of what stands at leaf
// in dir (when its directory is there) when the run ends: nothing, a
// directory of the run's own, or something that holds nothing of the
// user's alone. errno tells why not.
bool make_staged_directory(char const* path, FileDescriptor const& dir, char const* leaf)
{
    struct stat st;
    if (dir.is_open() && fstatat(dir.get(), leaf, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode) &&
        !holds_nothing_alone(st))
        return errno = EEXIST, false;
    return staged_writes->make_directory(path);
}

// Makes leaf in dir as a directory of the run's own in place. errno tells
// why not.
bool make_directory_in_place(int dir, char const* leaf)
{
    struct stat st;
    if (fstatat(dir, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0 && holds_nothing_alone(st)) unlinkat(dir, leaf, 0);
    if (mkdirat(dir, leaf, 0755) == 0) return true;
    int const error = errno;
    if (error == EEXIST && fstatat(dir, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) return true;
    return errno = error, false;
}

}  // namespace

bool make_own_directory(char const* path)
{
    if (!still_in_place(path)) return false;
    std::string leaf;
    FileDescriptor const dir = open_parent(path, leaf);
    if (is_staged(path) ? make_staged_directory(path, dir, leaf.c_str())
                        : dir.is_open() && make_directory_in_place(dir.get(), leaf.c_str()))
        return true;
    report_not_written("cannot make the directory", path, std::strerror(errno));
    if (held.holder) held.directory_refused = true;
    return false;
}

bool held_directory_complete()
{
    return held_directory_in_place() && !held.directory_refused;
}

void HeldDirectory::hold(char const* path, int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0) return;
    held = {path, fd, st.st_dev, st.st_ino, this, false, false};
}

HeldDirectory::~HeldDirectory()
{
    if (held.holder == this) held = {};
}

int held_directory_fd(char const* path)
{
    return held.holder && held.prefix == path ? held.fd : -1;
}

LockState lock_directory(int fd)
{
    while (lock_call(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return LockState::in_use;
        if (errno != EINTR) return LockState::unsupported;
    }
    return LockState::locked;
}

void set_lock_call(LockCall call)
{
    lock_call = call ? call : flock;
}

LockedResultDir::Outcome LockedResultDir::open(char const* path)
{
    std::string const own_name = entry_name(path);
    handle_ = FileDescriptor(::open(own_name.c_str(), own_directory_flags));
    if (!handle_.is_open()) {
        error_ = errno;
        return Outcome::not_opened;
    }
    LockState const lock = lock_directory(handle_.get());
    error_ = lock == LockState::unsupported ? errno : 0;
    if (lock == LockState::in_use) {
        handle_ = FileDescriptor();
        return Outcome::in_use;
    }
    held_.hold(path, handle_.get());
    return lock == LockState::locked ? Outcome::locked : Outcome::unlocked;
}

bool MY_CopyFile(char const* target, char const* source)
{
    std::ifstream in(source);
    if (!in) return false;
    // Opening the target truncates it: never when it is the source itself.
    if (same_file(target, source)) return false;
    std::ofstream out(target, std::ios::trunc);
    if (!out) return false;
    // The read that meets the end of the source still writes a newline, so
    // the copy ends with one empty line more than the source; stored files
    // have always been written this way.
    std::string line;
    while (in) {
        line.clear();   // a read that meets the end leaves the string as it was
        std::getline(in, line);
        out << line << '\n';
    }
    out.flush();
    return static_cast<bool>(out);
}

bool detectFullPathInFileName(my_string const& name) { return name.text()[0] == '/'; }

void write_Tavimoro_header_gibbs(my_string title, int const& numSamples, int const& data_type,
                                 std::ostream& os)
{
    os << "\n[Profile]\n"
       << "\tTitle=\"" << title << "\"\n"
       << "\tNbSamples=" << numSamples << "\n"
       << "\tGenotypicData=1\n"
       << "\tGameticPhase=1\n"
       << "\tRecessiveData=0\n";
    // An unknown code writes neither line: the reader then takes its default.
    if (data_type >= 0 && data_type < data_type_count) {
        DataTypeLines const& lines = data_type_lines[data_type];
        os << "\tDataType=" << lines.keyword << "\n"
           << "\tLocusSeparator=" << lines.separator << "\n";
    }
    os << "\tMissingData='?'\n"
       << "\n[Data]\n"
       << "\t[[Samples]]\n\n";
}

void write_Tavimoro_sample_header_gibbs(my_string const& name, int const& size, std::ostream& os)
{
    os << "\t\tSampleName=\"" << name << "\"\n"
       << "\t\tSampleSize=" << size << "\n"
       << "\t\tSampleData= {\n";
}

void write_Tavimoro_sample_footer_gibbs(std::ostream& os) { os << "\n\t\t}\n" << std::flush; }
