// The sudden-expansion fit and the 3-parameter spatial-expansion fit on
// samples drawn under a sudden expansion by the tests' own coalescent
// (tests/simulation/expansion_fit_grid.h): 30 and 100 copies, tau 5 to
// 5,000, theta0 0 and 1, theta1 10 to 99,999, 20 samples per cell, in every
// cell where the data carry tau (tau / theta1 below 5). For the spatial fit
// theta1 is 99,999 only: M at its bound of 99,999 gives the sudden
// expansion to an unbounded theta1.
// Each row reports, besides its time, the share of samples whose fit
// converged (expected at least 0.95), the largest ratio of the SSD the fit
// reports to the SSD of the reference search (expected at most 1.01) and the
// median fitted tau over the true tau (expected within 0.9 .. 1.1 at tau 50
// to 5,000). Run from a Release build; the rows run in a scratch directory
// (the spatial fit makes its results sheet in the current one).
#include <benchmark/benchmark.h>

#include <string>

#include "fit_rows.h"
#include "simulation/expansion_fit_grid.h"

namespace {

constexpr int samples_per_cell = 20;

void fit_grid_cell(benchmark::State& state, tavi_test::ExpansionFit fit, tavi_test::GridCell cell)
{
    tavi_test::CellResult r;
    for (auto _ : state) r = tavi_test::fit_cell(fit, cell, samples_per_cell);
    state.counters["converged"] = static_cast<double>(r.converged) / r.samples;
    state.counters["ssd_ratio"] = r.worstRatio;
    state.counters["tau_ratio"] = r.medianTau / cell.tau;
}

}  // namespace

int main(int argc, char** argv)
{
    for (auto fit : {tavi_test::ExpansionFit::sudden, tavi_test::ExpansionFit::spatial3})
        for (int copies : {30, 100})
            for (double theta0 : {0.0, 1.0})
                for (double theta1 : {10.0, 100.0, 1000.0, 99999.0})
                    for (double tau : {5.0, 50.0, 500.0, 5000.0}) {
                        if (tau / theta1 >= 5.0) continue;
                        if (fit == tavi_test::ExpansionFit::spatial3 && theta1 < 99999.0) continue;
                        tavi_test::GridCell const cell{tau, theta0, theta1, copies};
                        std::string const name =
                            cell_row_name(fit == tavi_test::ExpansionFit::sudden ? "sudden" : "spatial3", cell);
                        benchmark::RegisterBenchmark(name.c_str(), fit_grid_cell, fit, cell)
                            ->Iterations(1)
                            ->Unit(benchmark::kSecond);
                    }
    return run_rows_in_scratch("tavicore_expansion_fit_bench", argc, argv);
}
