// Whole runs of the tavicore binary on the large generated projects of the
// memory and speed targets (tests/tools/make_large_project writes them into
// the temporary directory; nothing large is kept in the repository):
//
//   BM_TajimaRun          Tajima's D of 1,000 sequences of 500,000 sites
//                         (a 0.5 GB project), without simulations;
//   BM_VcftoolsTajimaD    the peer a user would pick for the first: vcftools
//                         --TajimaD (Debian's vcftools) on the same 1,000
//                         sequences written as a VCF of every site (the
//                         generator pairs them into 500 phased diploids);
//                         skipped when vcftools is not installed. Run the
//                         two interleaved for a comparison:
//                         --benchmark_filter='Tajima'
//                         --benchmark_repetitions=5
//                         --benchmark_enable_random_interleaving=true
//   BM_HardyWeinbergRun   2,500 diploid individuals at 60,000 SNP loci (a
//                         0.6 GB project): reading, allele vectors and the
//                         exact test with a chain of 1,000 steps per locus;
//                         the run's log times reading and allele vectors
//                         apart from the test.
//   BM_StandardDiversityRun the standard diversity indices alone on 1,000
//                         unphased individuals at 10,000 SNP loci (a 38 MB
//                         project): the run turns every gene copy into a
//                         haplotype definition and scans the loci of each.
//   BM_PanelDiversityRun  the same on a panel of 400 individuals at 9,445
//                         SNP loci in 10 samples with 13 % of the genotypes
//                         missing (a 15 MB project).
//   BM_AmovaRun           an AMOVA of 3,000 unphased individuals at 43 SNP
//                         loci in 10 samples of 2 groups, 100 permutations
//                         (a 0.6 MB project): the distances between all the
//                         distinct gene copies of the project, nearly all of
//                         the 6,000, are a matrix of 8 bytes a pair.
//   BM_LongAlignmentRun/T TaskNumber T (0: reading alone, 1: standard
//                         diversity indices, 2: molecular diversity) on 10
//                         DNA sequences of 100,000 sites (a 1 MB project):
//                         the allele databases hold a locus for every
//                         site, whatever the number of sequences, so that
//                         the memory goes by the sites ("peak_bytes_per_site",
//                         the peak over the sites).
//
// The counter "peak_rss_MB" is the largest resident set of the benchmark's
// own runs; "project_MB" the size of the project file.
// Run from a Release build; each project takes a minute or so to write.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "binary_run.h"

namespace {

// The directory of the generated files of kind, written unless they are
// there (made names the last file the generator writes).
std::filesystem::path generated(char const* kind, int count, int sites, char const* made = "big.tvs")
{
    std::filesystem::path const dir = std::filesystem::temp_directory_path() /
                                      ("tavicore_large_" + std::string(kind) + "_" + std::to_string(count) + "x" +
                                       std::to_string(sites));
    if (!std::filesystem::exists(dir / made)) {
        std::string const command = "'" TAVICORE_GENERATOR "' " + std::string(kind) + " '" + dir.string() + "' " +
                                    std::to_string(count) + " " + std::to_string(sites);
        if (std::system(command.c_str()) != 0) return {};
    }
    return dir;
}

void whole_run(benchmark::State& state, char const* kind, int count, int sites)
{
    std::filesystem::path const dir = generated(kind, count, sites);
    if (dir.empty()) {
        state.SkipWithError("the project could not be written");
        return;
    }
    run_binary(state, dir);
    state.counters["project_MB"] = static_cast<double>(std::filesystem::file_size(dir / "big.tvp")) / 1048576.0;
}

void BM_TajimaRun(benchmark::State& state)
{
    whole_run(state, "tajima", 1000, 500000);
}

void BM_VcftoolsTajimaD(benchmark::State& state)
{
    if (std::system("command -v vcftools > /dev/null") != 0) {
        state.SkipWithError("vcftools is not installed");
        return;
    }
    std::filesystem::path const dir = generated("tajima-vcf", 1000, 500000, "big.vcf");
    if (dir.empty()) {
        state.SkipWithError("the VCF could not be written");
        return;
    }
    std::string const command = "cd '" + dir.string() +
                                "' && vcftools --vcf big.vcf --TajimaD 500000 --out peer > /dev/null 2>&1";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("vcftools failed");
            break;
        }
}

void BM_HardyWeinbergRun(benchmark::State& state)
{
    whole_run(state, "hardy", 2500, 60000);
}

void BM_StandardDiversityRun(benchmark::State& state)
{
    whole_run(state, "diversity", 1000, 10000);
}

void BM_PanelDiversityRun(benchmark::State& state)
{
    whole_run(state, "panel", 400, 9445);
}

void BM_AmovaRun(benchmark::State& state)
{
    whole_run(state, "amova", 3000, 43);
}

// Ten sequences of `sites` sites: one random ancestor, of which each
// sequence redraws 700 sites.
std::vector<std::string> long_alignment(int sites)
{
    std::mt19937 gen(1);
    std::uniform_int_distribution<int> base(0, 3);
    std::uniform_int_distribution<int> site(0, sites - 1);
    std::string ancestor(static_cast<std::size_t>(sites), 'A');
    for (char& c : ancestor) c = "ACGT"[base(gen)];
    std::vector<std::string> seqs(10, ancestor);
    for (std::string& s : seqs)
        for (int k = 0; k < 700; ++k) s[static_cast<std::size_t>(site(gen))] = "ACGT"[base(gen)];
    return seqs;
}

void BM_LongAlignmentRun(benchmark::State& state)
{
    int const sites = 100000;
    std::filesystem::path const dir =
        write_dna_project("tavicore_long_alignment", long_alignment(sites),
                          "TaskNumber=" + std::to_string(state.range(0)) + "\nXMLOutput=0\n");
    run_binary(state, dir);
    state.counters["project_MB"] = static_cast<double>(std::filesystem::file_size(dir / "big.tvp")) / 1048576.0;
    state.counters["peak_bytes_per_site"] = state.counters["peak_rss_MB"] * 1048576.0 / sites;
}

}  // namespace

BENCHMARK(BM_TajimaRun)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_VcftoolsTajimaD)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_HardyWeinbergRun)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_StandardDiversityRun)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PanelDiversityRun)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_AmovaRun)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_LongAlignmentRun)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
