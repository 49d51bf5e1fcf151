// The searches of bootstrap replicates against the reference search of the
// tests (tests/simulation/replicate_refits.h): samples drawn by the tests'
// coalescent in cells of the true parameters of a sudden expansion (cells
// of expansion_fit_bench where the data carry tau, small and large), and
// the mismatch of five divergent mtDNAs, are fitted by the sudden fit or
// the 3-parameter spatial one; 25 replicates of each of 5 samples per row
// are simulated under the fit and searched from the replicates' starts,
// and again (the same replicates) from every start of the data. Each row
// reports the share of replicates whose SSD is at most 1 % above the
// reference's and the largest ratio, for the replicates' starts (expected
// at least 0.97, about as for every start) and for every start.
// Run from a Release build; the rows run in a scratch directory (the
// spatial fit makes its results sheet in the current one).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fit_rows.h"
#include "simulation/replicate_refits.h"

namespace {

constexpr int samples_per_row = 5;
constexpr int replicates_per_sample = 25;

// The ratios of the replicates of every sample, `ratios_of(seed, starts)`
// giving those of one, and the share of them within 1 % and the largest
// as counters named after the starts.
template <class Ratios>
void replicate_row(benchmark::State& state, Ratios ratios_of)
{
    struct Starts {
        ann_missmatch::Starts starts;
        char const* name;
    };
    for (auto _ : state)
        for (Starts const s : {Starts{ann_missmatch::Starts::replicate, "replicate_starts"},
                               Starts{ann_missmatch::Starts::data, "every_start"}}) {
            std::vector<double> all;
            for (int seed = 1; seed <= samples_per_row; ++seed) {
                std::vector<double> const r = ratios_of(seed, s.starts);
                all.insert(all.end(), r.begin(), r.end());
            }
            double const within =
                static_cast<double>(std::count_if(all.begin(), all.end(), [](double r) { return r <= 1.01; }));
            state.counters["replicates"] = static_cast<double>(all.size());
            state.counters[std::string(s.name) + "_within_1pct"] = within / static_cast<double>(all.size());
            state.counters[std::string(s.name) + "_worst"] = *std::max_element(all.begin(), all.end());
        }
}

}  // namespace

int main(int argc, char** argv)
{
    tavi_test::GridCell const cells[] = {{5.0, 0.0, 99999.0, 30},    {50.0, 0.0, 10.0, 30},
                                         {50.0, 1.0, 100.0, 30},     {500.0, 1.0, 100.0, 30},
                                         {500.0, 0.0, 1000.0, 100},  {50.0, 1.0, 99999.0, 100},
                                         {5.0, 1.0, 10.0, 100}};
    for (auto fit : {tavi_test::ExpansionFit::sudden, tavi_test::ExpansionFit::spatial3}) {
        std::string const fitName = fit == tavi_test::ExpansionFit::sudden ? "sudden" : "spatial3";
        for (tavi_test::GridCell const& cell : cells)
            benchmark::RegisterBenchmark(cell_row_name(fitName, cell).c_str(),
                                         [fit, cell](benchmark::State& state) {
                                             replicate_row(state, [&](int seed, ann_missmatch::Starts starts) {
                                                 return tavi_test::replicate_ratios(fit, cell, seed,
                                                                                    replicates_per_sample, starts);
                                             });
                                         })
                ->Iterations(1)
                ->Unit(benchmark::kSecond);
        benchmark::RegisterBenchmark((fitName + "/five_divergent").c_str(),
                                     [fit](benchmark::State& state) {
                                         replicate_row(state, [&](int seed, ann_missmatch::Starts starts) {
                                             return tavi_test::replicate_ratios(fit, tavi_test::five_divergent_pairs(),
                                                                                5, seed, replicates_per_sample,
                                                                                starts);
                                         });
                                     })
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    }
    return run_rows_in_scratch("tavicore_replicate_fit_bench", argc, argv);
}
