// A library that the end-to-end tests preload into tavicore to make the
// system fail where a test cannot make a real disk fail. Each fault is
// chosen by environment variables; a name is matched as the end of a path:
// - read() and pread() of a file whose path ends in $TAVI_READ_EIO fail
//   with EIO, as on a failing disk or a lost NFS server: from the byte
//   $TAVI_READ_AT on (0 when unset), a read across that byte coming back
//   short there first; only on the $TAVI_READ_OPEN-th open of the file
//   (counted from 1) when that is set, else on every open;
// - with $TAVI_READ_SHORT set to n, every read of that file returns at most
//   n bytes, and nothing fails (a pipe or a network file system does so);
// - the $TAVI_OPEN_NTH-th open (1 when unset) of a path ending in
//   $TAVI_OPEN_EIO fails with EIO, as a file lost between a check and an
//   open;
// - close() of a regular file open for writing whose path ends in
//   $TAVI_CLOSE_EIO closes it and then fails with EIO, as NFS and quotas
//   report a failed write; only the $TAVI_CLOSE_NTH-th such close when that
//   is set, else every one.
// - right after the $TAVI_SWAP_AFTER-th open for reading (1 when unset) of
//   a regular file whose path ends in $TAVI_SWAP_FIFO, a named pipe is
//   renamed onto its path, as a watcher that wins the race between a check
//   and a second open would; the process is then killed by SIGALRM after
//   60 s, so that a run that waits on the pipe ends.
// - the first read() or pread() of a file whose path ends in
//   $TAVI_READ_EINTR fails with EINTR, as a read that a signal interrupts;
// - the $TAVI_WRITE_EINTR_NTH-th write() or pwrite() (1 when unset) of a
//   file whose path ends in $TAVI_WRITE_EINTR fails with EINTR and writes
//   nothing, as a write that a signal interrupts;
// - the $TAVI_STOP_NTH-th open (1 when unset) of a path ending in
//   $TAVI_STOP_AT first sends the process the signal $TAVI_STOP_SIGNAL
//   (SIGTERM when unset): a run stopped there by a job's time limit or
//   by Ctrl-C; with $TAVI_STOP_FILES set (paths separated by ':'), those
//   files are first given the mode $TAVI_STOP_MODE (octal) when that is
//   set, and a new time of modification when $TAVI_STOP_TOUCH is set: the
//   user changed the result folder while the run went on; with
//   $TAVI_STOP_SIGNAL "spin" it spins on the processor instead of the
//   signal (there, or at its first open or write once it no longer holds
//   SIGXCPU off), until a limit of its processor time ends it;
// - with $TAVI_CPU_LIMIT set to n, the process starts limited to n seconds
//   of processor time, soft and hard limit alike, as bash's `ulimit -t n`
//   starts it;
// - write() and pwrite() of a file whose path ends in $TAVI_WRITE_ENOSPC
//   fail with ENOSPC from the byte $TAVI_WRITE_AT of the file on (0 when
//   unset), a write across that byte coming back short there first, as on
//   a disk that fills up;
// - the $TAVI_RENAME_NTH-th rename (1 when unset) whose new name ends in
//   $TAVI_RENAME_EIO fails with EIO and moves nothing; so does the
//   $TAVI_RENAME_NTH2-th one whose new name ends in $TAVI_RENAME_EIO2 (a
//   second fault: a rename of the undoing that fails too), and the
//   $TAVI_RENAME_NTH3-th one whose new name ends in $TAVI_RENAME_EIO3 (a
//   third: the keeping aside of what the undoing could not put back);
// - the $TAVI_STOP_NTH-th rename (1 when unset) whose new name ends in
//   $TAVI_STOP_RENAME first sends the process the signal $TAVI_STOP_SIGNAL
//   (SIGTERM when unset): a run stopped, or killed outright, while it puts
//   its files in place;
// - likewise the $TAVI_STOP_NTH-th unlinkat of a path ending in
//   $TAVI_STOP_UNLINK: a run stopped as it removes its cleaned copies;
// - likewise the $TAVI_STOP_NTH-th write() of a file whose path holds
//   $TAVI_STOP_WRITE anywhere (the output itself, or a file written aside
//   under a name made from it): a run stopped while it writes a file;
// - the $TAVI_UNLINK_NTH-th unlinkat (1 when unset) of a path ending in
//   $TAVI_UNLINK_EIO fails with EIO and removes nothing, as on a failing
//   disk;
// - with $TAVI_KILL_AFTER_CALL set to n, the process is killed (SIGKILL)
//   right after the n-th call that changes the file system from its first
//   syncfs on, as the put-in-place of a run's result begins (a mkdirat,
//   linkat, renameat or unlinkat, an open that may create a file, a write
//   to a file named "continued"); at 0, just before that syncfs;
// - with $TAVI_KILL_COUNT_FROM set as well, those calls are counted instead
//   from the first open (open, openat) of a path ending in its value, that
//   open itself not counted, up to the first syncfs, or up to the first
//   mkdirat of a path ending in $TAVI_KILL_COUNT_TO when that is set (not
//   counted either): with "continued" and the staging directory's name
//   ("p.xml.tmp"), the calls of a run that finishes or undoes what a killed
//   run left, from its opening of that run's record to the making of its
//   own staging directory; at 0, the process is killed right after that
//   open;
// - the $TAVI_THROW_NTH-th open (1 when unset) of a path ending in
//   $TAVI_THROW_AT throws, instead of opening, std::bad_alloc when
//   $TAVI_THROW is "memory", else a std::runtime_error: a run that runs out
//   of memory there, or meets an exception that nothing catches;
// - the first mkdirat of a path ending in $TAVI_THROW_AFTER_MKDIR makes
//   the folder, then throws as $TAVI_THROW_AT does: a run that runs out of
//   memory right after it made a folder of its own;
// - writes to a file whose path ends in $TAVI_COUNT_WRITES are counted
//   among the calls that change the file system, as those to "continued"
//   are (the record of a run's cleaned copies);
// - renameat2 is faulted, stopped before and counted as renameat is;
// - with $TAVI_FIXED_CLOCK set, clock() and gettimeofday() give the same
//   moment at every call, so that the seed a run draws from the clock is
//   the same in every run (tests that compare the Monte-Carlo values of two
//   runs on one random stream).
// Everything else goes to the system's calls.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <stdexcept>
#include <string_view>

namespace {

template <class Call>
Call next_definition(char const* name)
{
    return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

char const* wanted(char const* variable)
{
    char const* const want = std::getenv(variable);
    return want != nullptr && *want != '\0' ? want : nullptr;
}

long number_of(char const* variable, long fallback)
{
    char const* const text = wanted(variable);
    return text != nullptr ? std::atol(text) : fallback;
}

// The path of the file open at fd, '\0'-terminated in path; its length,
// 0 when it cannot be read.
std::size_t path_of(int fd, char (&path)[4096])
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t const n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return 0;
    path[n] = '\0';
    return static_cast<std::size_t>(n);
}

bool ends_in(char const* path, std::size_t n, char const* want)
{
    std::size_t const w = std::strlen(want);
    return n >= w && std::memcmp(path + n - w, want, w) == 0;
}

// True when the path of the file open at fd ends in the value of the
// environment variable.
bool path_ends_in(int fd, char const* variable)
{
    char const* const want = wanted(variable);
    if (want == nullptr || fd <= 2) return false;
    char path[4096];
    std::size_t const n = path_of(fd, path);
    return n > 0 && ends_in(path, n, want);
}

// ---- the read faults ---------------------------------------------------

int read_opens = 0;   // opens of the file whose reads fail
int chosen_fd = -1;   // the descriptor of the chosen open, when one is chosen

// Notes a descriptor just opened: the chosen open of the file whose reads
// fail.
void opened(int fd)
{
    if (fd < 0) return;
    if (fd == chosen_fd) chosen_fd = -1;
    if (number_of("TAVI_READ_OPEN", 0) > 0 && path_ends_in(fd, "TAVI_READ_EIO") &&
        ++read_opens == number_of("TAVI_READ_OPEN", 0))
        chosen_fd = fd;
}

bool read_fault_on(int fd)
{
    if (number_of("TAVI_READ_OPEN", 0) > 0) return fd == chosen_fd;
    return path_ends_in(fd, "TAVI_READ_EIO");
}

// How much of a read of count bytes at offset at goes through: -1 when it
// fails.
ssize_t allowed(off_t at, std::size_t count)
{
    long const shortest = number_of("TAVI_READ_SHORT", 0);
    if (shortest > 0) return static_cast<ssize_t>(count < static_cast<std::size_t>(shortest) ? count : shortest);
    off_t const fail_at = number_of("TAVI_READ_AT", 0);
    if (at >= fail_at) return -1;
    return static_cast<ssize_t>(static_cast<off_t>(count) > fail_at - at ? fail_at - at : count);
}

// ---- the open faults ---------------------------------------------------

int failing_opens = 0;

// True when this open of path is the one that fails (errno set).
bool open_fails(char const* path)
{
    char const* const want = wanted("TAVI_OPEN_EIO");
    if (want == nullptr || !ends_in(path, std::strlen(path), want)) return false;
    if (++failing_opens != number_of("TAVI_OPEN_NTH", 1)) return false;
    errno = EIO;
    return true;
}

// ---- the named pipe swapped in -------------------------------------------

int read_opens_to_swap = 0;

// Puts a named pipe at the path of the file just opened at fd for reading,
// when this is the open after which it is wanted.
void swap_after(int fd, bool for_reading)
{
    if (fd < 0 || !for_reading || !path_ends_in(fd, "TAVI_SWAP_FIFO")) return;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (++read_opens_to_swap != number_of("TAVI_SWAP_AFTER", 1)) return;
    char path[4096];
    std::size_t const n = path_of(fd, path);
    if (n == 0) return;
    std::string_view const at(path, n);
    char pipe_path[4096 + 8];
    std::snprintf(pipe_path, sizeof pipe_path, "%.*s.fifo", static_cast<int>(at.size()), at.data());
    if (mkfifo(pipe_path, 0644) == 0 && rename(pipe_path, path) == 0) alarm(60);
}

// ---- the stops and interrupted reads ----------------------------------

int stop_opens = 0;
bool read_interrupted = false;

// The spin chosen for the stop: at the first call made while the run does
// not hold SIGXCPU off (as it does while it makes a file of its own), as an
// analysis spins.
bool spin_due = false;
volatile unsigned long spins = 0;
void spin_when_due()
{
    sigset_t held;
    if (!spin_due || sigprocmask(SIG_BLOCK, nullptr, &held) != 0 || sigismember(&held, SIGXCPU) == 1) return;
    for (;;) spins = spins + 1;
}

// The files of $TAVI_STOP_FILES given their new mode or time.
void change_files_before_stop()
{
    char const* const mode = wanted("TAVI_STOP_MODE");
    timespec const later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 100, 0}};
    for (char const* at = wanted("TAVI_STOP_FILES"); at != nullptr && *at != '\0';) {
        std::size_t const length = std::strcspn(at, ":");
        char path[4096];
        std::snprintf(path, sizeof path, "%.*s", static_cast<int>(length), at);
        if (mode != nullptr) chmod(path, static_cast<mode_t>(std::strtol(mode, nullptr, 8)));
        if (wanted("TAVI_STOP_TOUCH") != nullptr) utimensat(AT_FDCWD, path, later, 0);
        at += length + (at[length] == ':' ? 1 : 0);
    }
}

// Sends the chosen signal before the chosen open of the path that stops
// the run.
void stop_if_chosen(char const* path)
{
    char const* const want = wanted("TAVI_STOP_AT");
    if (want == nullptr || !ends_in(path, std::strlen(path), want)) return;
    if (++stop_opens != number_of("TAVI_STOP_NTH", 1)) return;
    change_files_before_stop();
    char const* const signal = wanted("TAVI_STOP_SIGNAL");
    if (signal != nullptr && std::string_view(signal) == "spin") {
        spin_due = true;
        spin_when_due();
        return;
    }
    kill(getpid(), static_cast<int>(number_of("TAVI_STOP_SIGNAL", SIGTERM)));
}

// Before the program's own initialisation, as a shell sets the limit.
__attribute__((constructor)) void limit_processor_time()
{
    if (long const seconds = number_of("TAVI_CPU_LIMIT", 0); seconds > 0) {
        rlimit const limit{static_cast<rlim_t>(seconds), static_cast<rlim_t>(seconds)};
        setrlimit(RLIMIT_CPU, &limit);
    }
}

// True, errno set, for the one read that is interrupted.
bool interrupts_read(int fd)
{
    if (read_interrupted || !path_ends_in(fd, "TAVI_READ_EINTR")) return false;
    read_interrupted = true;
    errno = EINTR;
    return true;
}

int interruptible_writes = 0;   // writes of the file whose write is interrupted

// True, errno set, for the one write that is interrupted.
bool interrupts_write(int fd)
{
    if (!path_ends_in(fd, "TAVI_WRITE_EINTR") || ++interruptible_writes != number_of("TAVI_WRITE_EINTR_NTH", 1))
        return false;
    errno = EINTR;
    return true;
}

// ---- the full disk and the failed renames and unlinks -----------------

// How much of a write of count bytes at offset at of fd goes through: -1,
// errno set, when it fails.
ssize_t writable(int fd, off_t at, std::size_t count)
{
    if (!path_ends_in(fd, "TAVI_WRITE_ENOSPC")) return static_cast<ssize_t>(count);
    off_t const full_at = number_of("TAVI_WRITE_AT", 0);
    if (at >= full_at) {
        errno = ENOSPC;
        return -1;
    }
    return static_cast<ssize_t>(static_cast<off_t>(count) > full_at - at ? full_at - at : count);
}

int failing_renames[3] = {0, 0, 0};
int stopping_calls = 0;

// True when the new name of a rename, name in the directory open at dir,
// ends in the value of the environment variable.
bool target_ends_in(int dir, char const* name, char const* variable)
{
    char const* const want = wanted(variable);
    if (want == nullptr) return false;
    char target[8192];
    if (name[0] == '/' || dir == AT_FDCWD) {
        std::snprintf(target, sizeof target, "%s", name);
    } else {
        char path[4096];
        if (path_of(dir, path) == 0) return false;
        std::snprintf(target, sizeof target, "%s/%s", path, name);
    }
    return ends_in(target, std::strlen(target), want);
}

// True, errno set, when the rename to name in the directory open at dir is
// the one that fails.
bool rename_fails(int dir, char const* name)
{
    char const* const faults[3][2] = {{"TAVI_RENAME_EIO", "TAVI_RENAME_NTH"},
                                      {"TAVI_RENAME_EIO2", "TAVI_RENAME_NTH2"},
                                      {"TAVI_RENAME_EIO3", "TAVI_RENAME_NTH3"}};
    bool fails = false;
    for (int i = 0; i < 3; ++i)
        if (target_ends_in(dir, name, faults[i][0]) && ++failing_renames[i] == number_of(faults[i][1], 1)) fails = true;
    if (fails) errno = EIO;
    return fails;
}

int failing_unlinks = 0;

// True, errno set, when the unlinkat of name in the directory open at dir
// is the one that fails.
bool unlink_fails(int dir, char const* name)
{
    if (!target_ends_in(dir, name, "TAVI_UNLINK_EIO") || ++failing_unlinks != number_of("TAVI_UNLINK_NTH", 1))
        return false;
    errno = EIO;
    return true;
}

// Sends the chosen signal before the chosen rename (unlink) of name in the
// directory open at dir.
void stop_before(int dir, char const* name, char const* variable)
{
    if (target_ends_in(dir, name, variable) && ++stopping_calls == number_of("TAVI_STOP_NTH", 1))
        kill(getpid(), static_cast<int>(number_of("TAVI_STOP_SIGNAL", SIGTERM)));
}

// ---- the kill at a call of the put-in-place or of a recovery ----------

bool counting_calls = false;
bool counting_ended = false;
long calls_counted = 0;

// Begins the counting of the calls once, and kills the process at once when
// the chosen call is 0.
void begin_counting()
{
    if (counting_calls || counting_ended || wanted("TAVI_KILL_AFTER_CALL") == nullptr) return;
    counting_calls = true;
    if (number_of("TAVI_KILL_AFTER_CALL", -1) == 0) kill(getpid(), SIGKILL);
}

// True when the counting begins at the open of path rather than at the
// first syncfs.
bool counting_from(char const* path)
{
    char const* const want = wanted("TAVI_KILL_COUNT_FROM");
    return want != nullptr && ends_in(path, std::strlen(path), want);
}

// Ends the counting for good.
void end_counting()
{
    counting_calls = false;
    counting_ended = true;
}

// Counts a call that changed the file system once the counting began, and
// kills the process after the chosen one.
void counted_call()
{
    if (counting_calls && ++calls_counted == number_of("TAVI_KILL_AFTER_CALL", -1)) kill(getpid(), SIGKILL);
}

mode_t mode_argument(int flags, va_list args)
{
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, std::size_t count)
{
    static auto const real = next_definition<ssize_t (*)(int, void*, std::size_t)>("read");
    if (interrupts_read(fd)) return -1;
    if (read_fault_on(fd)) {
        ssize_t const n = allowed(lseek(fd, 0, SEEK_CUR), count);
        if (n < 0) {
            errno = EIO;
            return -1;
        }
        count = static_cast<std::size_t>(n);
    }
    return real(fd, buffer, count);
}

extern "C" ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset)
{
    static auto const real = next_definition<ssize_t (*)(int, void*, std::size_t, off_t)>("pread");
    if (interrupts_read(fd)) return -1;
    if (read_fault_on(fd)) {
        ssize_t const n = allowed(offset, count);
        if (n < 0) {
            errno = EIO;
            return -1;
        }
        count = static_cast<std::size_t>(n);
    }
    return real(fd, buffer, count, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, std::size_t count, off_t offset)
{
    return pread(fd, buffer, count, offset);
}

namespace {

// An open through the system's call real (open, open64 or openat, whose
// leading arguments come first in before): failed when it is the chosen
// one, else noted.
int throwing_opens = 0;

// Throws std::bad_alloc when $TAVI_THROW is "memory", else a
// std::runtime_error saying what.
[[noreturn]] void throw_as_asked(char const* what)
{
    char const* const kind = wanted("TAVI_THROW");
    if (kind != nullptr && std::strcmp(kind, "memory") == 0) throw std::bad_alloc();
    throw std::runtime_error(what);
}

// Throws, as the chosen open of the path that ends the run so.
void throw_if_chosen(char const* path)
{
    char const* const want = wanted("TAVI_THROW_AT");
    if (want == nullptr || !ends_in(path, std::strlen(path), want)) return;
    if (++throwing_opens != number_of("TAVI_THROW_NTH", 1)) return;
    throw_as_asked("thrown by the test at the opening of a file");
}

// Throws, as TAVI_THROW_AT does, once the folder name in the directory
// open at dir is made, when it is the one after which the run ends so.
void throw_after_mkdir(int dir, char const* name)
{
    static bool thrown = false;
    if (thrown || !target_ends_in(dir, name, "TAVI_THROW_AFTER_MKDIR")) return;
    thrown = true;
    throw_as_asked("thrown by the test after the making of a folder");
}

template <class Real, class... Before>
int faulted_open(Real real, char const* path, int flags, mode_t mode, Before... before)
{
    spin_when_due();
    stop_if_chosen(path);
    throw_if_chosen(path);
    if (open_fails(path)) return -1;
    int const fd = real(before..., path, flags, mode);
    if ((flags & O_CREAT) != 0) counted_call();
    if (fd >= 0 && counting_from(path)) begin_counting();
    opened(fd);
    swap_after(fd, (flags & O_ACCMODE) == O_RDONLY);
    return fd;
}

}  // namespace

extern "C" int open(char const* path, int flags, ...)
{
    static auto const real = next_definition<int (*)(char const*, int, ...)>("open");
    va_list args;
    va_start(args, flags);
    mode_t const mode = mode_argument(flags, args);
    va_end(args);
    return faulted_open(real, path, flags, mode);
}

extern "C" int open64(char const* path, int flags, ...)
{
    static auto const real = next_definition<int (*)(char const*, int, ...)>("open64");
    va_list args;
    va_start(args, flags);
    mode_t const mode = mode_argument(flags, args);
    va_end(args);
    return faulted_open(real, path, flags, mode);
}

extern "C" int openat(int dir, char const* path, int flags, ...)
{
    static auto const real = next_definition<int (*)(int, char const*, int, ...)>("openat");
    va_list args;
    va_start(args, flags);
    mode_t const mode = mode_argument(flags, args);
    va_end(args);
    return faulted_open(real, path, flags, mode, dir);
}

extern "C" std::FILE* fopen(char const* path, char const* mode)
{
    static auto const real = next_definition<std::FILE* (*)(char const*, char const*)>("fopen");
    stop_if_chosen(path);
    if (open_fails(path)) return nullptr;
    std::FILE* const file = real(path, mode);
    if (file != nullptr) opened(fileno(file));
    if (file != nullptr) swap_after(fileno(file), mode[0] == 'r' && std::strchr(mode, '+') == nullptr);
    return file;
}

extern "C" std::FILE* fopen64(char const* path, char const* mode)
{
    static auto const real = next_definition<std::FILE* (*)(char const*, char const*)>("fopen64");
    stop_if_chosen(path);
    if (open_fails(path)) return nullptr;
    std::FILE* const file = real(path, mode);
    if (file != nullptr) opened(fileno(file));
    if (file != nullptr) swap_after(fileno(file), mode[0] == 'r' && std::strchr(mode, '+') == nullptr);
    return file;
}

extern "C" int close(int fd)
{
    static auto const real = next_definition<int (*)(int)>("close");
    if (fd == chosen_fd) chosen_fd = -1;
    int const flags = fcntl(fd, F_GETFL);
    struct stat st {};
    bool const hit = flags != -1 && (flags & O_ACCMODE) != O_RDONLY && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                     path_ends_in(fd, "TAVI_CLOSE_EIO");
    int const result = real(fd);
    static int closes = 0;
    if (hit && number_of("TAVI_CLOSE_NTH", 0) > 0 && ++closes != number_of("TAVI_CLOSE_NTH", 0)) return result;
    if (hit && result == 0) {
        errno = EIO;
        return -1;
    }
    return result;
}

int stopping_writes = 0;

// The stop before the chosen write() of a file whose path holds
// $TAVI_STOP_WRITE.
void stop_before_write(int fd)
{
    char const* const want = wanted("TAVI_STOP_WRITE");
    if (want == nullptr || fd <= 2) return;
    char path[4096];
    if (path_of(fd, path) == 0) return;
    if (std::strstr(path, want) != nullptr && ++stopping_writes == number_of("TAVI_STOP_NTH", 1))
        kill(getpid(), static_cast<int>(number_of("TAVI_STOP_SIGNAL", SIGTERM)));
}

extern "C" ssize_t write(int fd, void const* buffer, std::size_t count)
{
    static auto const real = next_definition<ssize_t (*)(int, void const*, std::size_t)>("write");
    spin_when_due();
    stop_before_write(fd);
    if (interrupts_write(fd)) return -1;
    if (counting_calls && fd > 2) {
        char path[4096];
        std::size_t const n = path_of(fd, path);
        char const* const counted = wanted("TAVI_COUNT_WRITES");
        bool const record = n > 0 && (ends_in(path, n, "/continued") || (counted != nullptr && ends_in(path, n, counted)));
        ssize_t const written = real(fd, buffer, count);
        if (record) counted_call();
        return written;
    }
    if (!path_ends_in(fd, "TAVI_WRITE_ENOSPC")) return real(fd, buffer, count);
    // A file open for appending is written at its end.
    struct stat st {};
    int const flags = fcntl(fd, F_GETFL);
    off_t const at = flags != -1 && (flags & O_APPEND) != 0 && fstat(fd, &st) == 0 ? st.st_size : lseek(fd, 0, SEEK_CUR);
    ssize_t const n = writable(fd, at, count);
    return n < 0 ? -1 : real(fd, buffer, static_cast<std::size_t>(n));
}

extern "C" ssize_t pwrite(int fd, void const* buffer, std::size_t count, off_t offset)
{
    static auto const real = next_definition<ssize_t (*)(int, void const*, std::size_t, off_t)>("pwrite");
    if (interrupts_write(fd)) return -1;
    ssize_t const n = writable(fd, offset, count);
    return n < 0 ? -1 : real(fd, buffer, static_cast<std::size_t>(n), offset);
}

extern "C" ssize_t pwrite64(int fd, void const* buffer, std::size_t count, off_t offset)
{
    return pwrite(fd, buffer, count, offset);
}

extern "C" int renameat(int from_dir, char const* from, int to_dir, char const* to)
{
    static auto const real = next_definition<int (*)(int, char const*, int, char const*)>("renameat");
    stop_before(to_dir, to, "TAVI_STOP_RENAME");
    int const result = rename_fails(to_dir, to) ? -1 : real(from_dir, from, to_dir, to);
    counted_call();
    return result;
}

extern "C" int renameat2(int from_dir, char const* from, int to_dir, char const* to, unsigned int flags)
{
    static auto const real = next_definition<int (*)(int, char const*, int, char const*, unsigned int)>("renameat2");
    stop_before(to_dir, to, "TAVI_STOP_RENAME");
    int const result = rename_fails(to_dir, to) ? -1 : real(from_dir, from, to_dir, to, flags);
    counted_call();
    return result;
}

extern "C" int unlinkat(int dir, char const* name, int flags)
{
    static auto const real = next_definition<int (*)(int, char const*, int)>("unlinkat");
    stop_before(dir, name, "TAVI_STOP_UNLINK");
    int const result = unlink_fails(dir, name) ? -1 : real(dir, name, flags);
    counted_call();
    return result;
}

extern "C" int linkat(int from_dir, char const* from, int to_dir, char const* to, int flags)
{
    static auto const real = next_definition<int (*)(int, char const*, int, char const*, int)>("linkat");
    int const result = real(from_dir, from, to_dir, to, flags);
    counted_call();
    return result;
}

extern "C" int mkdirat(int dir, char const* name, mode_t mode)
{
    static auto const real = next_definition<int (*)(int, char const*, mode_t)>("mkdirat");
    if (wanted("TAVI_KILL_COUNT_FROM") != nullptr && target_ends_in(dir, name, "TAVI_KILL_COUNT_TO")) end_counting();
    int const result = real(dir, name, mode);
    counted_call();
    if (result == 0) throw_after_mkdir(dir, name);
    return result;
}

extern "C" int syncfs(int fd)
{
    static auto const real = next_definition<int (*)(int)>("syncfs");
    if (wanted("TAVI_KILL_COUNT_FROM") == nullptr)
        begin_counting();
    else
        end_counting();
    return real(fd);
}

extern "C" int rename(char const* from, char const* to)
{
    static auto const real = next_definition<int (*)(char const*, char const*)>("rename");
    stop_before(AT_FDCWD, to, "TAVI_STOP_RENAME");
    return rename_fails(AT_FDCWD, to) ? -1 : real(from, to);
}

extern "C" std::clock_t clock() noexcept
{
    static auto const real = next_definition<std::clock_t (*)()>("clock");
    return std::getenv("TAVI_FIXED_CLOCK") ? 1000 : real();
}

extern "C" int gettimeofday(timeval* now, void* zone) noexcept
{
    static auto const real = next_definition<int (*)(timeval*, void*)>("gettimeofday");
    if (!std::getenv("TAVI_FIXED_CLOCK")) return real(now, zone);
    now->tv_sec = 1700000000;
    now->tv_usec = 123456;
    return 0;
}
