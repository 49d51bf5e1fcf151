// Times whole runs of the tavicore binary on the project big.tvp with the
// settings big.tvs of a directory, one run per benchmark iteration, and
// gives their peak memory and user time; writes such a directory for one sample of DNA
// sequences. The environment variable TAVICORE_RUN, when set, names
// another binary to run instead (an earlier build timed on the same rows).
#pragma once

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The binary the rows run: TAVICORE_RUN's, or the one built with them.
inline char const* binary_to_run()
{
    char const* other = std::getenv("TAVICORE_RUN");
    return other && *other ? other : TAVICORE_BINARY;
}

// Runs the binary once in dir, its output thrown away; the largest resident
// set of that run alone (in KB) through `peak_kb`, and its user time (in
// seconds) through `user_s` when given. False when it could not run or
// failed.
inline bool run_once(std::filesystem::path const& dir, long& peak_kb, double* user_s = nullptr)
{
    char const* const binary = binary_to_run();
    pid_t const child = fork();
    if (child < 0) return false;
    if (child == 0) {
        int const null = open("/dev/null", O_RDWR);
        if (null < 0 || chdir(dir.c_str()) != 0) _exit(127);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        execl(binary, binary, "big.tvp", "big.tvs", "run_silent", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return false;
    peak_kb = usage.ru_maxrss;
    if (user_s)
        *user_s = static_cast<double>(usage.ru_utime.tv_sec) + 1e-6 * static_cast<double>(usage.ru_utime.tv_usec);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One run per benchmark iteration; the counter "peak_rss_MB" is the largest
// resident set of these runs and "user_s" their mean user time (of these
// runs alone, not of the generator or of other benchmarks' runs, which the
// process's children's usage would mix in; the rows' own times are
// wall-clock, which other work on the machine lengthens).
inline void run_binary(benchmark::State& state, std::filesystem::path const& dir)
{
    long peak_kb = 0;
    double user = 0.0;
    int runs = 0;
    for (auto _ : state) {
        long run_kb = 0;
        double run_user = 0.0;
        if (!run_once(dir, run_kb, &run_user)) {
            state.SkipWithError("tavicore failed");
            return;
        }
        peak_kb = std::max(peak_kb, run_kb);
        user += run_user;
        ++runs;
    }
    state.counters["peak_rss_MB"] = static_cast<double>(peak_kb) / 1024.0;
    if (runs > 0) state.counters["user_s"] = user / runs;
}

// The sequences as the project big.tvp of one sample (each sequence one
// haplotype of count 1), with the settings text big.tvs, in the fresh
// directory name under the temporary directory.
inline std::filesystem::path write_dna_project(char const* name, std::vector<std::string> const& seqs,
                                               std::string const& settings)
{
    std::filesystem::path const dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream p(dir / "big.tvp");
    p << "[Profile]\n  Title=\"Bench\"\n  NbSamples=1\n  DataType=DNA\n  GenotypicData=0\n"
         "  LocusSeparator=NONE\n  MissingData='?'\n[Data]\n[[Samples]]\n  SampleName=\"S\"\n"
      << "  SampleSize=" << seqs.size() << "\n  SampleData={\n";
    int id = 0;
    for (std::string const& s : seqs) p << "    h" << ++id << " 1 " << s << "\n";
    p << "}\n";
    std::ofstream(dir / "big.tvs") << settings;
    return dir;
}
