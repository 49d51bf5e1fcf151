// A library that the end-to-end tests preload into tavicore to make the
// system fail where a test cannot make a real disk fail: read() of a file
// whose path ends in $TAVI_READ_EIO fails with EIO, as on a failing disk or
// a lost NFS server; close() of a regular file open for writing whose path
// ends in $TAVI_CLOSE_EIO closes it and then fails with EIO, as NFS and
// quotas report a failed write. With $TAVI_FIXED_CLOCK set, clock() and
// gettimeofday() give the same moment at every call, so that the seed a run
// draws from the clock is the same in every run (tests that compare the
// Monte-Carlo values of two runs on one random stream). Everything else goes
// to the system's calls.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// True when the path of the file open at fd ends in the value of the
// environment variable.
bool path_ends_in(int fd, char const* variable)
{
    char const* const want = std::getenv(variable);
    if (want == nullptr || *want == '\0' || fd <= 2) return false;
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t const n = readlink(link, path, sizeof path - 1);
    std::size_t const w = std::strlen(want);
    return n > 0 && static_cast<std::size_t>(n) >= w && std::memcmp(path + n - w, want, w) == 0;
}

template <class Call>
Call next_definition(char const* name)
{
    return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, std::size_t count)
{
    static auto const real = next_definition<ssize_t (*)(int, void*, std::size_t)>("read");
    if (path_ends_in(fd, "TAVI_READ_EIO")) {
        errno = EIO;
        return -1;
    }
    return real(fd, buffer, count);
}

extern "C" int close(int fd)
{
    static auto const real = next_definition<int (*)(int)>("close");
    int const flags = fcntl(fd, F_GETFL);
    struct stat st {};
    bool const hit = flags != -1 && (flags & O_ACCMODE) != O_RDONLY && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                     path_ends_in(fd, "TAVI_CLOSE_EIO");
    int const result = real(fd);
    if (hit && result == 0) {
        errno = EIO;
        return -1;
    }
    return result;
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
