// The three expansion fits (sudden, spatial with 3 and with 4 parameters)
// on samples drawn under a sudden expansion by the tests' own coalescent
// (tests/simulation/expansion_fit_grid.h): 30 and 100 copies, tau 5 to
// 5,000, theta0 0 and 1, theta1 10 to 99,999, 20 samples per cell, in every
// cell where the data carry tau (tau / theta1 at most 5). At tau / theta1 =
// 5 most pairs meet after the expansion, and the least-squares point may lie
// on or near the line theta0 = theta1, where the model is a constant size
// whatever tau.
// Each row reports, besides its time, the share of samples whose fit
// converged, the share whose SSD is at most 1 % above the SSD of the
// reference search ("within", expected at least 0.99 over the grid), the
// number of fits above that which say they converged ("short_converged",
// expected 0), the largest ratio of the fit's SSD to the reference SSD and
// the median fitted tau over the true tau. Run from a Release build; the
// rows run in a scratch directory (the spatial fits make their results
// sheet in the current one).
// Run as `expansion_fit_bench --reference_ssd=FIT,COPIES,TAU,THETA0,THETA1,FIRST,LAST`
// (FIT 0 sudden, 1 spatial with 3 parameters, 2 with 4) it prints instead
// the reference SSD of the samples of seeds FIRST .. LAST of that cell, one
// a line: the values the suite's grid tests give where the reference
// search takes long.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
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
    state.counters["within"] = static_cast<double>(r.withinOnePercent) / r.samples;
    state.counters["short_converged"] = r.shortButConverged;
    state.counters["ssd_ratio"] = r.worstRatio;
    state.counters["tau_ratio"] = r.medianTau / cell.tau;
}

char const* fit_name(tavi_test::ExpansionFit fit)
{
    switch (fit) {
    case tavi_test::ExpansionFit::sudden:
        return "sudden";
    case tavi_test::ExpansionFit::spatial3:
        return "spatial3";
    default:
        return "spatial4";
    }
}

// Prints the reference SSDs asked for by --reference_ssd=...; false when
// the argument does not say which.
bool print_reference_ssds(char const* arg)
{
    int fit = 0, copies = 0, first = 0, last = 0;
    double tau = 0, theta0 = 0, theta1 = 0;
    if (std::sscanf(arg, "--reference_ssd=%d,%d,%lf,%lf,%lf,%d,%d", &fit, &copies, &tau, &theta0, &theta1, &first,
                    &last) != 7 ||
        fit < 0 || fit > 2)
        return false;
    tavi_test::GridCell const cell{tau, theta0, theta1, copies};
    for (int seed = first; seed <= last; ++seed)
        std::printf("%.9g\n", tavi_test::sample_reference_ssd(static_cast<tavi_test::ExpansionFit>(fit),
                                                               tavi_test::cell_sample(cell, seed)));
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strncmp(argv[1], "--reference_ssd=", 16) == 0) return print_reference_ssds(argv[1]) ? 0 : 1;
    for (auto fit : {tavi_test::ExpansionFit::sudden, tavi_test::ExpansionFit::spatial3,
                     tavi_test::ExpansionFit::spatial4})
        for (int copies : {30, 100})
            for (double theta0 : {0.0, 1.0})
                for (double theta1 : {10.0, 100.0, 1000.0, 99999.0})
                    for (double tau : {5.0, 50.0, 500.0, 5000.0}) {
                        if (tau / theta1 > 5.0) continue;
                        tavi_test::GridCell const cell{tau, theta0, theta1, copies};
                        benchmark::RegisterBenchmark(cell_row_name(fit_name(fit), cell).c_str(), fit_grid_cell, fit,
                                                     cell)
                            ->Iterations(1)
                            ->Unit(benchmark::kSecond);
                    }
    return run_rows_in_scratch("tavicore_expansion_fit_bench", argc, argv);
}
