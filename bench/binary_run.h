// Times whole runs of the tavicore binary on the project big.tvp with the
// settings big.tvs of a directory, one run per benchmark iteration; writes
// such a directory for one sample of DNA sequences.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
