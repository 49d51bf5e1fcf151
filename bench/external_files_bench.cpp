// Whole runs of the tavicore binary on a project whose samples each read
// their data from an external file (`SampleData= EXTERN "..."`, one file
// per sample), against the same data written inline, at N = 1,000 and
// 4,000 samples:
//
//   BM_InlineRun        the data inline, one block per sample;
//   BM_ExternalRun      one file per sample, d1.txt ... dN.txt;
//   BM_OneBaseNameRun   one file per sample, each named d.txt in its own
//                       folder (s1/d.txt ... sN/d.txt): their copies share
//                       one base name and are numbered d_2.txt ... .
//
// Each sample holds one haplotype of two gene copies; the settings ask only
// for the standard diversity indices. The counter "per_file" is the time
// of a run divided by N: flat in N when the run costs the same per file,
// and within a small factor of the inline run's. Run from a Release build.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "binary_run.h"

namespace {

constexpr long smallest = 1000;
constexpr long largest = 4000;

enum class Layout { inline_data, external, one_base_name };

char const* layout_name(Layout layout)
{
    switch (layout) {
    case Layout::inline_data: return "inline";
    case Layout::external: return "external";
    case Layout::one_base_name: return "one_base_name";
    }
    return "";
}

// The project of n samples in the layout, written once into a directory of
// its own under the temporary directory.
std::filesystem::path written(Layout layout, long n)
{
    std::filesystem::path const dir = std::filesystem::temp_directory_path() /
                                      ("tavicore_external_files_" + std::string(layout_name(layout)) + "_" +
                                       std::to_string(n));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "big.tvs") << "TaskNumber=1\nXMLOutput=0\n";
    std::ofstream out(dir / "big.tvp");
    out << "[Profile]\n  Title=\"many samples\"\n  NbSamples=" << n
        << "\n  DataType=STANDARD\n  GenotypicData=0\n  LocusSeparator=WHITESPACE\n  MissingData='?'\n"
           "[Data]\n[[Samples]]\n";
    for (long k = 1; k <= n; ++k) {
        std::string const entry = "h" + std::to_string(k) + " 2 A\n";
        out << "  SampleName=\"s" << k << "\"\n  SampleSize=2\n";
        if (layout == Layout::inline_data) {
            out << "  SampleData={\n    " << entry << "  }\n";
            continue;
        }
        std::string const name = layout == Layout::external ? "d" + std::to_string(k) + ".txt"
                                                              : "s" + std::to_string(k) + "/d.txt";
        if (layout == Layout::one_base_name) std::filesystem::create_directory(dir / ("s" + std::to_string(k)));
        std::ofstream(dir / name) << entry;
        out << "  SampleData= EXTERN \"" << name << "\"\n";
    }
    return dir;
}

void timed_run(benchmark::State& state, Layout layout)
{
    long const n = state.range(0);
    run_binary(state, written(layout, n));
    state.counters["per_file"] = benchmark::Counter(static_cast<double>(n),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void BM_InlineRun(benchmark::State& state)
{
    timed_run(state, Layout::inline_data);
}

void BM_ExternalRun(benchmark::State& state)
{
    timed_run(state, Layout::external);
}

void BM_OneBaseNameRun(benchmark::State& state)
{
    timed_run(state, Layout::one_base_name);
}

}  // namespace

BENCHMARK(BM_InlineRun)->Arg(smallest)->Arg(largest)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ExternalRun)->Arg(smallest)->Arg(largest)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_OneBaseNameRun)->Arg(smallest)->Arg(largest)->Unit(benchmark::kMillisecond)->Iterations(1)
    ->UseRealTime();

BENCHMARK_MAIN();
