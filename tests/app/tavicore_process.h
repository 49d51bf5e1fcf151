// Runs the built tavicore binary as a separate process: in a given
// directory, with the given arguments and standard input from /dev/null,
// and optionally with a limit to the size of the files it writes. Returns
// its exit status and what it wrote to standard output and to standard
// error.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/file_size_limit.h"

struct TavicoreRun {
    int status = -1;   // exit status, -1 when it did not exit normally
    int signal = 0;    // the signal that ended it, 0 when none did
    std::string out;   // standard output
    std::string err;   // standard error
};

// With file_size_limit, a write past that many bytes fails (EFBIG) as a
// write on a full disk fails; the run is started with SIGXFSZ ignored, or,
// with file_size_signal set, at its default action (which ends a process
// that does not ignore it), as a shell's `ulimit -f` starts it. environment
// holds "NAME=value" entries set for the run alone.
inline TavicoreRun run_tavicore(std::filesystem::path const& dir, std::vector<std::string> args,
                                rlim_t file_size_limit = RLIM_INFINITY, std::vector<std::string> environment = {},
                                bool file_size_signal = false)
{
    std::string binary = TAVICORE_BINARY;
    std::vector<char*> argv{binary.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    TavicoreRun result;
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return result;
    // Standard error goes to an unlinked temporary file, read after the
    // process has ended, so neither stream can block the other.
    char err_name[] = "/tmp/tavicore_err_XXXXXX";
    int const err_fd = mkstemp(err_name);
    if (err_fd < 0) return result;
    unlink(err_name);
    pid_t const pid = fork();
    if (pid == 0) {
        int const null_input = open("/dev/null", O_RDONLY);
        if (chdir(dir.c_str()) != 0 || null_input < 0) _exit(127);
        dup2(null_input, STDIN_FILENO);
        dup2(pipe_fds[1], STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        if (file_size_limit != RLIM_INFINITY) tavi_test::limit_file_size(file_size_limit);
        if (file_size_signal) std::signal(SIGXFSZ, SIG_DFL);
        for (std::string& entry : environment) putenv(entry.data());
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipe_fds[1]);
    char chunk[4096];
    for (ssize_t n; (n = read(pipe_fds[0], chunk, sizeof chunk)) > 0;) result.out.append(chunk, n);
    close(pipe_fds[0]);
    int wait_status = 0;
    if (pid > 0 && waitpid(pid, &wait_status, 0) == pid && WIFEXITED(wait_status))
        result.status = WEXITSTATUS(wait_status);
    if (pid > 0 && WIFSIGNALED(wait_status)) result.signal = WTERMSIG(wait_status);
    lseek(err_fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(err_fd, chunk, sizeof chunk)) > 0;) result.err.append(chunk, n);
    close(err_fd);
    return result;
}

// The environment in which read() of a file whose path ends in read_eio, and
// the close of a file written whose path ends in close_eio, fail with EIO
// (tests/tools/io_error_shim.cpp; an empty name fails nothing). The
// sanitizers' runtime is told that it does not come first.
inline std::vector<std::string> io_error_environment(std::string const& read_eio, std::string const& close_eio = "")
{
    char const* const asan = std::getenv("ASAN_OPTIONS");
    return {std::string("LD_PRELOAD=") + TAVICORE_IO_ERROR_SHIM,
            std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0",
            "TAVI_READ_EIO=" + read_eio, "TAVI_CLOSE_EIO=" + close_eio};
}

// The environment in which the nth opening of a file whose path ends in at
// first sends the run the signal (tests/tools/io_error_shim.cpp): a run
// stopped there by a job's time limit or by Ctrl-C.
inline std::vector<std::string> stop_environment(std::string const& at, int nth, int signal)
{
    std::vector<std::string> environment = io_error_environment("");
    environment.insert(environment.end(), {"TAVI_STOP_AT=" + at, "TAVI_STOP_NTH=" + std::to_string(nth),
                                           "TAVI_STOP_SIGNAL=" + std::to_string(signal)});
    return environment;
}

// The environment in which every run draws the same seed from the clock
// (tests/tools/io_error_shim.cpp fixes the clock), for runs whose Monte-Carlo
// values are compared.
inline std::vector<std::string> fixed_seed_environment()
{
    char const* const asan = std::getenv("ASAN_OPTIONS");
    return {std::string("LD_PRELOAD=") + TAVICORE_IO_ERROR_SHIM,
            std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0",
            "TAVI_FIXED_CLOCK=1"};
}
