// Runs the built tavicore binary as a separate process: in a given
// directory, with the given arguments and standard input from /dev/null.
// Returns its exit status and what it wrote to standard output.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

struct TavicoreRun {
    int status = -1;   // exit status, -1 when it did not exit normally
    std::string out;   // standard output
};

inline TavicoreRun run_tavicore(std::filesystem::path const& dir, std::vector<std::string> args)
{
    std::string binary = TAVICORE_BINARY;
    std::vector<char*> argv{binary.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    TavicoreRun result;
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return result;
    pid_t const pid = fork();
    if (pid == 0) {
        int const null_input = open("/dev/null", O_RDONLY);
        if (chdir(dir.c_str()) != 0 || null_input < 0) _exit(127);
        dup2(null_input, STDIN_FILENO);
        dup2(pipe_fds[1], STDOUT_FILENO);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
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
    return result;
}
