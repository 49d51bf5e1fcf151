// The mismatch distribution of long, divergent alignments, whose classes
// run to the largest difference observed (tens of thousands):
// - six random sequences of 40,000 sites (15 pairs about 30,000 apart):
//   the moment summary of the counts, the sudden-expansion fit of them
//   (no bootstrap), and whole runs of the binary with the mismatch task
//   and the sudden fit, or the 3-parameter spatial fit alone;
// - eight sequences of 127,026 sites, each a random ancestor with 5 to 33 %
//   of its sites drawn anew (pairs about 12,000 to 50,000 apart, the spread
//   of eight yeast genomes): the sudden-expansion fit of their pair counts
//   alone (about 49,000 classes), a whole run with tasks 1, 2 and 4, and
//   one of the 3-parameter spatial fit alone;
// - fifty mitochondrial genomes of 16,569 sites, each a random ancestor with
//   0.2 % of its sites drawn anew (pairs about 50 apart): a whole run of the
//   sudden-expansion fit, and one of the 3-parameter spatial-expansion fit,
//   with 20 bootstrap replicates, whose simulated samples have as many
//   sites as the data;
// - ten sequences of a neutral coalescent at theta 700 (about 2,000
//   segregating sites), given as their segregating sites alone and inside
//   200,000 sites: a whole run of the sudden-expansion fit without and
//   with 10 bootstrap replicates. The simulated samples keep the sites
//   their mutations hit alone, so the replicates should add about as much
//   time to the long alignment as to its segregating sites;
// - the bootstraps of small divergent samples, whose time goes to the
//   replicates' refits: five sequences of 1,500 sites (pairs about 100 to
//   220 apart, the shape of five marsupial and monotreme mtDNAs) with 100
//   replicates, fourteen sequences of 232 sites (pairs about 10 to 100
//   apart, the shape of fourteen primate mtDNAs) with 1,000 (the sudden
//   fit, and the 3-parameter spatial fit), and the
//   examples' DNA and RFLP projects as scripts/example.sh runs them (the
//   sudden fit of both and the spatial fit of the DNA, with 20 replicates
//   each).
// TAVICORE_RUN=<an earlier build's tavicore> times that binary on the same
// whole-run rows. Their counter user_s is the run's user time, which other
// work on a loaded machine disturbs less than the wall-clock time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "binary_run.h"
#include "config/settings.h"
#include "popstats/neutrality.h"
#include "popstats/pop_genetics.h"
#include "simulation/sudden_expansion.h"

namespace {

std::vector<std::string> random_sequences(int count, int sites, std::uint32_t seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> base(0, 3);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        std::string s(static_cast<std::size_t>(sites), 'A');
        for (char& c : s) c = "ACGT"[base(gen)];
        out.push_back(s);
    }
    return out;
}

// Copies of one random ancestor, copy i with the share first + step i of
// its sites drawn anew.
std::vector<std::string> diverged_sequences(int count, int sites, double first, double step, std::uint32_t seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> base(0, 3);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::string const ancestor = random_sequences(1, sites, seed + 1).front();
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        std::string s = ancestor;
        for (char& c : s)
            if (u(gen) < first + step * i) c = "ACGT"[base(gen)];
        out.push_back(s);
    }
    return out;
}

// The tips of a random binary tree below a random ancestor: each branch
// draws anew a share of its parent's sites, uniform between lo and hi, and
// a node splits its tips at random between its two children.
void grow_tree(std::string const& parent, int tips, double lo, double hi, std::mt19937& gen,
               std::vector<std::string>& out)
{
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::uniform_int_distribution<int> base(0, 3);
    double const share = lo + (hi - lo) * u(gen);
    std::string s = parent;
    for (char& c : s)
        if (u(gen) < share) c = "ACGT"[base(gen)];
    if (tips == 1) {
        out.push_back(s);
        return;
    }
    int const left = std::uniform_int_distribution<int>(1, tips - 1)(gen);
    grow_tree(s, left, lo, hi, gen, out);
    grow_tree(s, tips - left, lo, hi, gen, out);
}

std::vector<std::string> tree_sequences(int count, int sites, double lo, double hi, std::uint32_t seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> base(0, 3);
    std::string ancestor(static_cast<std::size_t>(sites), 'A');
    for (char& c : ancestor) c = "ACGT"[base(gen)];
    std::vector<std::string> out;
    grow_tree(ancestor, count, lo, hi, gen, out);
    return out;
}

// Ten sequences of a neutral coalescent at theta 700 under infinite
// sites: the segregating sites alone ('A' ancestral, 'G' derived), or
// spread over `sites` sites whose others are 'C'.
std::vector<std::string> coalescent_sequences(int sites, std::uint32_t seed)
{
    constexpr int n = 10;
    constexpr double theta = 700.0;
    std::mt19937 gen(seed);
    std::vector<std::uint32_t> masks;   // the tips below each mutation
    std::vector<std::pair<std::uint32_t, double>> active;   // tips below a lineage, its start
    for (int i = 0; i < n; ++i) active.emplace_back(1u << i, 0.0);
    double t = 0.0;
    while (active.size() > 1) {
        double const k = static_cast<double>(active.size());
        t += std::exponential_distribution<double>(k * (k - 1) / 2 / theta)(gen);
        std::uint32_t joined = 0;
        for (int pick = 0; pick < 2; ++pick) {
            std::size_t const i = std::uniform_int_distribution<std::size_t>(0, active.size() - 1)(gen);
            int const hits = std::poisson_distribution<int>((t - active[i].second) / 2)(gen);
            masks.insert(masks.end(), static_cast<std::size_t>(hits), active[i].first);
            joined |= active[i].first;
            active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
        }
        active.emplace_back(joined, t);
    }
    std::size_t const S = masks.size();
    std::size_t const length = std::max(S, static_cast<std::size_t>(sites));
    std::size_t const step = length / S;   // the segregating sites spread over the others
    std::vector<std::string> out(n, std::string(length, 'C'));
    for (int i = 0; i < n; ++i)
        for (std::size_t s = 0; s < S; ++s)
            out[static_cast<std::size_t>(i)][s * step] = masks[s] >> i & 1 ? 'G' : 'A';
    return out;
}

// The pair counts per number of differences, classes 0 .. the largest.
std::vector<std::int64_t> mismatch_counts(std::vector<std::string> const& seqs)
{
    std::vector<int> differences;
    for (std::size_t i = 1; i < seqs.size(); ++i)
        for (std::size_t j = 0; j < i; ++j) {
            int d = 0;
            for (std::size_t s = 0; s < seqs[i].size(); ++s) d += seqs[i][s] != seqs[j][s];
            differences.push_back(d);
        }
    int largest = 0;
    for (int d : differences) largest = std::max(largest, d);
    std::vector<std::int64_t> counts(static_cast<std::size_t>(largest) + 1, 0);
    for (int d : differences) ++counts[static_cast<std::size_t>(d)];
    return counts;
}

std::vector<std::int64_t> const& six_random_counts()
{
    static std::vector<std::int64_t> const counts = mismatch_counts(random_sequences(6, 40000, 3));
    return counts;
}

void BM_MomentSummarySixRandom40000(benchmark::State& state)
{
    std::vector<std::int64_t> const& counts = six_random_counts();
    for (auto _ : state) {
        popstats::MismatchSummary m = popstats::mismatch_summary(counts);
        benchmark::DoNotOptimize(m);
    }
    state.counters["classes"] = static_cast<double>(counts.size());
}

// The sudden-expansion fit alone (no bootstrap) of the pair counts of
// `copies` sequences, as the sample's analysis runs it; the counters give
// where it ended (read by the counters, the fit is not optimised away).
void sudden_fit(benchmark::State& state, std::vector<std::int64_t> const& counts, int copies)
{
    int const L = static_cast<int>(counts.size()) - 1;
    PopGenetics sample;
    ::settings run;
    sample.maxDifference = L;
    sample.mismatchObs.reset(new std::int64_t[static_cast<std::size_t>(2 * L + 1)]());
    for (int d = 0; d <= L; ++d) sample.mismatchObs[d] = counts[static_cast<std::size_t>(d)];
    popstats::MismatchSummary const m = popstats::mismatch_summary(counts);
    sample.mmLastClass = m.lastClass;
    sample.sampleSize = copies;
    double ssd = 0.0, tau = 0.0;
    int converged = 0;
    for (auto _ : state) {
        ann_missmatch fit(&sample, &run);
        fit.init_data(0, 0, 0, 1);
        std::ostringstream out;
        fit.solve_least_square_rh(out);
        ssd = fit.obs_ssd;
        tau = fit.tau;
        converged = fit.not_converged == 0 ? 1 : 0;
    }
    state.counters["classes"] = static_cast<double>(counts.size());
    state.counters["ssd"] = ssd;
    state.counters["tau"] = tau;
    state.counters["converged"] = converged;
}

void BM_SuddenFitSixRandom40000(benchmark::State& state)
{
    sudden_fit(state, six_random_counts(), 6);
}

void BM_SuddenFitEightDiverged127026(benchmark::State& state)
{
    static std::vector<std::int64_t> const counts = mismatch_counts(diverged_sequences(8, 127026, 0.05, 0.04, 11));
    sudden_fit(state, counts, 8);
}

// Whole runs of the binary on the sequences as a project with the settings.
void whole_run(benchmark::State& state, std::vector<std::string> const& seqs, char const* settings)
{
    std::filesystem::path const dir = write_dna_project("tavicore_mismatch_bench", seqs, settings);
    run_binary(state, dir);
    std::filesystem::remove_all(dir);
}

void BM_RunMismatchFitSixRandom40000(benchmark::State& state)
{
    whole_run(state, random_sequences(6, 40000, 3),
              "[Setting for Calculations]\nXMLOutput=0\nTaskNumber=4\nMismatchDemogExp=1\nNumBootExpDem=0\n");
}

std::string const spatial_fit_settings = "[Setting for Calculations]\nXMLOutput=0\nTaskNumber=4\nMismatchDemogExp=0\n"
                                         "MismatchSpatialExp=1\nMismatchSpatialExpNumParams=3\nNumBootExpDem=0\n";

void BM_RunSpatialFitSixRandom40000(benchmark::State& state)
{
    whole_run(state, random_sequences(6, 40000, 3), spatial_fit_settings.c_str());
}

void BM_RunSpatialFitEightDiverged127026(benchmark::State& state)
{
    whole_run(state, diverged_sequences(8, 127026, 0.05, 0.04, 11), spatial_fit_settings.c_str());
}

void BM_RunTasks124EightDiverged127026(benchmark::State& state)
{
    whole_run(state, diverged_sequences(8, 127026, 0.05, 0.04, 11),
              "[Setting for Calculations]\nXMLOutput=0\nTaskNumber=7\n");
}

void BM_RunSuddenBootstrapFiftyMitogenomes(benchmark::State& state)
{
    whole_run(state, diverged_sequences(50, 16569, 0.002, 0.0, 5),
              "[Setting for Calculations]\nXMLOutput=0\nTaskNumber=4\nMismatchDemogExp=1\nNumBootExpDem=20\n");
}

void BM_RunSpatialBootstrapFiftyMitogenomes(benchmark::State& state)
{
    whole_run(state, diverged_sequences(50, 16569, 0.002, 0.0, 5),
              "[Setting for Calculations]\nXMLOutput=0\nTaskNumber=4\nMismatchSpatialExp=1\n"
              "MismatchSpatialExpNumParams=3\nNumBootExpDem=20\n");
}

void BM_RunSuddenBootstrapTenCoalescent(benchmark::State& state)
{
    std::string const settings = "[Setting for Calculations]\nXMLOutput=0\nTaskNumber=4\nMismatchDemogExp=1\n"
                                 "NumBootExpDem=" + std::to_string(state.range(1)) + "\n";
    whole_run(state, coalescent_sequences(static_cast<int>(state.range(0)), 7), settings.c_str());
}

std::string sudden_bootstrap_settings(int replicates)
{
    return "[Setting for Calculations]\nXMLOutput=0\nTaskNumber=4\nMismatchDemogExp=1\nNumBootExpDem=" +
           std::to_string(replicates) + "\n";
}

void BM_RunSuddenBootstrapFiveDivergent(benchmark::State& state)
{
    whole_run(state, tree_sequences(5, 1500, 0.02, 0.07, 2), sudden_bootstrap_settings(100).c_str());
}

void BM_RunSuddenBootstrapFourteenDivergent(benchmark::State& state)
{
    whole_run(state, tree_sequences(14, 232, 0.02, 0.12, 1), sudden_bootstrap_settings(1000).c_str());
}

void BM_RunSpatialBootstrapFourteenDivergent(benchmark::State& state)
{
    whole_run(state, tree_sequences(14, 232, 0.02, 0.12, 1),
              "[Setting for Calculations]\nXMLOutput=0\nTaskNumber=4\nMismatchSpatialExp=1\n"
              "MismatchSpatialExpNumParams=3\nNumBootExpDem=1000\n");
}

// The example project `name` of examples/ with its own settings.
void BM_RunExampleBootstraps(benchmark::State& state, char const* name)
{
    std::filesystem::path const dir = std::filesystem::temp_directory_path() / "tavicore_mismatch_bench_example";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::path const examples = TAVICORE_EXAMPLES;
    std::filesystem::copy_file(examples / (std::string(name) + ".tvp"), dir / "big.tvp");
    std::filesystem::copy_file(examples / (std::string(name) + ".tvs"), dir / "big.tvs");
    run_binary(state, dir);
    std::filesystem::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_MomentSummarySixRandom40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SuddenFitSixRandom40000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SuddenFitEightDiverged127026)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RunMismatchFitSixRandom40000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_RunSpatialFitSixRandom40000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RunSpatialFitEightDiverged127026)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RunTasks124EightDiverged127026)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RunSuddenBootstrapFiftyMitogenomes)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_RunSpatialBootstrapFiftyMitogenomes)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_RunSuddenBootstrapFiveDivergent)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_RunSuddenBootstrapFourteenDivergent)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RunSpatialBootstrapFourteenDivergent)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(BM_RunExampleBootstraps, example, "example")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_RunExampleBootstraps, rflp, "rflp")->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

BENCHMARK_MAIN();
// Sites 0: the segregating sites alone; 200,000: inside that many sites.
// The runs without replicates give the share of the bootstrap.
BENCHMARK(BM_RunSuddenBootstrapTenCoalescent)
    ->ArgNames({"sites", "replicates"})
    ->ArgsProduct({{0, 200000}, {0, 10}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
