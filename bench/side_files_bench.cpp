// Whole runs of the tavicore binary that write many side files: 3,000 loci
// of STANDARD genotypes in 2 samples of 10 individuals with
// ComputeAllAlleleFreqs=1, so that each run writes 3,007 files (one
// allele-frequency table per locus) and replaces those of the run before.
// Every file is staged and all are put in place at the run's end; the
// files are flushed to the disk with one flush of the file system before
// they are renamed and one after.
//
//   BM_ThreeThousandSideFiles   one such run per iteration.
//
// Before the files were staged, this run took 0.28 s (Release build, an
// idle disk); staged with one flush per file (3,007 flushes) it took 1.6 s,
// 1.0 s with the flushes made no-ops, and 8.6 to 13.1 s on a loaded disk.
// Run from a Release build.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "binary_run.h"

namespace {

// The project big.tvp (3,000 loci, alleles 1 and 2 drawn at random) and its
// settings big.tvs, with the earlier result of one run beside them.
std::filesystem::path write_side_files_project()
{
    std::filesystem::path const dir = std::filesystem::temp_directory_path() / "tavicore_side_files";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream p(dir / "big.tvp");
    p << "[Profile]\n  Title=\"k\"\n  NbSamples=2\n  DataType=STANDARD\n  GenotypicData=1\n  GameticPhase=0\n"
         "  LocusSeparator=WHITESPACE\n  MissingData='?'\n[Data]\n[[Samples]]\n";
    std::mt19937 draw(1);
    for (int sample = 0; sample < 2; ++sample) {
        p << "  SampleName=\"P" << sample << "\"\n  SampleSize=10\n  SampleData={\n";
        for (int individual = 0; individual < 10; ++individual)
            for (int copy = 0; copy < 2; ++copy) {
                p << (copy == 0 ? "    i" + std::to_string(sample) + "_" + std::to_string(individual) + " 1"
                                : std::string("         "));
                for (int locus = 0; locus < 3000; ++locus) p << ' ' << 1 + (draw() & 1);
                p << '\n';
            }
        p << "}\n";
    }
    p.close();
    std::ofstream(dir / "big.tvs") << "[Setting for Calculations]\nTaskNumber=1\nXMLOutput=0\nComputeAllAlleleFreqs=1\n";
    long peak_kb = 0;
    return run_once(dir, peak_kb) ? dir : std::filesystem::path();
}

void BM_ThreeThousandSideFiles(benchmark::State& state)
{
    std::filesystem::path const dir = write_side_files_project();
    if (dir.empty()) {
        state.SkipWithError("the first run failed");
        return;
    }
    run_binary(state, dir);
}

}  // namespace

BENCHMARK(BM_ThreeThousandSideFiles)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

BENCHMARK_MAIN();
