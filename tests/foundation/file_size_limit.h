// A write that fails after its file was opened, as on a full disk: a
// process whose files may grow only to a limit (RLIMIT_FSIZE) with SIGXFSZ
// ignored gets EFBIG for a write past the limit, after the bytes up to it
// were written, as a write on a full disk gets ENOSPC. The limit is set in
// a child process, never in the test process itself.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <iostream>

#include "foundation/errors.h"

namespace tavi_test {

// Sets the limit in the calling process (meant for a child); ignored
// SIGXFSZ turns a write past it into a failed write.
inline void limit_file_size(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit const limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
}

// Runs body in a child process under the limit; returns body's result as
// the child's exit status, -1 when the child did not exit normally.
// What the streams hold is written out on both sides of the fork, so that
// neither process writes it twice.
inline int with_file_size_limit(rlim_t bytes, std::function<int()> const& body)
{
    std::cout.flush();
    std::cerr.flush();
    if (_AOS_) _AOS_->flush();
    pid_t const pid = fork();
    if (pid == 0) {
        limit_file_size(bytes);
        int const result = body();
        if (_AOS_) _AOS_->flush();
        _exit(result);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace tavi_test
