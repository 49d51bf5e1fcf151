// Times whole runs of the tavicore binary on the project big.tvp with the
// settings big.tvs of a directory, one run per benchmark iteration.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline void run_binary(benchmark::State& state, std::filesystem::path const& dir)
{
    std::string const command =
        "cd '" + dir.string() + "' && '" TAVICORE_BINARY "' big.tvp big.tvs run_silent < /dev/null > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("tavicore failed");
            break;
        }
}
