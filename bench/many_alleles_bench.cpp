// Entry of many distinct alleles and gene copies, whose cost must grow
// linearly with their number (four times the items, about four times the
// time):
//
//   BM_EnterAlleles      TAlleleDB::insert_text of N distinct allele names
//                        at one locus, each entered twice;
//   BM_ConvertGeneCopies Population::phen_to_gam of N / 2 unphased
//                        individuals holding N distinct gene copies;
//   BM_HaplotypicRun     whole runs of the binary: gene diversity of one
//                        STANDARD locus with N distinct alleles in two
//                        haplotypic samples;
//   BM_GenotypicRun      the same for N / 2 unphased individuals with N
//                        distinct alleles.
//
// Each is timed at N = 16,384 and 65,536. The in-process times also carry
// the cost of allocating and touching tens of megabytes of small objects,
// which grows faster than N on some machines (a plain std::unordered_map
// of the same strings does the same); the whole runs are the target's
// measure. Run from a Release build.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "binary_run.h"
#include "config/settings.h"
#include "model/allele_db.h"
#include "model/haplo_db.h"
#include "project/population.h"
#include "project/profile_settings.h"

namespace {

constexpr long smallest = 16384;
constexpr long largest = 65536;

// prefix followed by k ("a12"): one string grown in place.
std::string named(char prefix, long k)
{
    std::string text(1, prefix);
    text += std::to_string(k);
    return text;
}

void BM_EnterAlleles(benchmark::State& state)
{
    long const n = state.range(0);
    for (auto _ : state) {
        TAlleleDB db(1);
        for (int pass = 0; pass < 2; ++pass)
            for (long k = 0; k < n; ++k) benchmark::DoNotOptimize(db.insert_text(0, named('a', k), 1.0));
    }
}

void BM_ConvertGeneCopies(benchmark::State& state)
{
    long const n = state.range(0);
    ProfileSettings::DataType = STANDARD;
    ProfileSettings::LocusSeparator = ' ';
    Population p;
    p.profile.GenotypicData = 1;
    for (long i = 0; i < n / 2; ++i) {
        auto ph = std::make_unique<TPhenotype>(my_string(named('i', i).c_str()), 1.0);
        ph->alleles1 = (named('a', 2 * i) + " " + named('b', i % 3)).c_str();
        ph->alleles2 = (named('a', 2 * i + 1) + " " + named('b', (i + 1) % 3)).c_str();
        p.phenotypes.phenotypes.Add(ph.release());
    }
    ::settings run;
    run.TaskNumber = 512;   // AMOVA: one entry per gene copy too
    for (auto _ : state) {
        Haplo_DB list;
        p.phen_to_gam(&list, nullptr, &run);
        benchmark::DoNotOptimize(list.haplotypes.count());
    }
}

// The project of n distinct alleles of one STANDARD locus (with a second
// locus of three alleles), haplotypic in two samples or genotypic in one.
std::filesystem::path written(bool genotypic, long n)
{
    std::filesystem::path const dir = std::filesystem::temp_directory_path() /
                                      ("tavicore_many_alleles_" + std::string(genotypic ? "geno" : "hapl") +
                                       std::to_string(n));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "big.tvs") << "TaskNumber=1\nXMLOutput=0\n";
    std::ofstream out(dir / "big.tvp");
    out << "[Profile]\n  Title=\"many\"\n  NbSamples=" << (genotypic ? 1 : 2)
        << "\n  DataType=STANDARD\n  GenotypicData=" << (genotypic ? 1 : 0)
        << (genotypic ? "\n  GameticPhase=0" : "")
        << "\n  LocusSeparator=WHITESPACE\n  MissingData=\"?\"\n[Data]\n[[Samples]]\n";
    if (genotypic) {
        out << "  SampleName=\"S\"\n  SampleSize=" << n / 2 << "\n  SampleData={\n";
        for (long i = 0; i < n / 2; ++i)
            out << "    i" << i << " 1 a" << 2 * i << " b" << i % 3 << "\n       a" << 2 * i + 1 << " b"
                << (i + 1) % 3 << "\n";
        out << "}\n";
        return dir;
    }
    for (long s = 0; s < 2; ++s) {
        out << "  SampleName=\"S" << s << "\"\n  SampleSize=" << n / 2 << "\n  SampleData={\n";
        for (long i = s * n / 2; i < (s + 1) * n / 2; ++i) out << "    h" << i << " 1 a" << i << " b" << i % 3 << "\n";
        out << "}\n";
    }
    return dir;
}

void BM_HaplotypicRun(benchmark::State& state)
{
    run_binary(state, written(false, state.range(0)));
}

void BM_GenotypicRun(benchmark::State& state)
{
    run_binary(state, written(true, state.range(0)));
}

}  // namespace

BENCHMARK(BM_EnterAlleles)->RangeMultiplier(4)->Range(smallest, largest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertGeneCopies)->RangeMultiplier(4)->Range(smallest, largest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HaplotypicRun)->RangeMultiplier(4)->Range(smallest, largest)->Unit(benchmark::kMillisecond)
    ->Iterations(1)->UseRealTime();
BENCHMARK(BM_GenotypicRun)->RangeMultiplier(4)->Range(smallest, largest)->Unit(benchmark::kMillisecond)
    ->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
