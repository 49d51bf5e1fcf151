// The expansion fits against a least-squares search of the tests' own, on
// samples the tests' coalescent draws under a sudden expansion
// (expansion_sample.h): for one cell of the true parameters, the share of
// samples whose fit converged, the share within 1 % of the SSD of the
// reference search, the fits that stopped above that and still say they
// converged, the largest ratio of the SSD the fit reports to the reference
// SSD, and the median fitted tau.
//
// The reference search is another route to the minimum than the fits' own
// coordinate searches: a grid over the parameters (logarithmic scales
// around the sample's mean difference) and a Nelder-Mead simplex in the
// logarithms of the parameters from the five best points of the grid. The
// grid reaches tau at 4 times the mean difference: where theta1 is small,
// most pairs meet after the expansion and the mean falls below tau. Its
// ages (36 to 100) lie closer than the valleys of the SSD along tau, a few
// times the spread sqrt(tau) of a Poisson count wide, that the peaks of a
// sample of a few deep branches make.
// It evaluates the model through the tabulated frequencies of the engine
// (checked against the formulas summed in 400-digit arithmetic in
// expansion_models_test.cpp), under the fits' bounds: theta1 (sudden and
// 4-parameter spatial) and M (spatial) at most 99999, theta0 at most theta1
// (sudden).
//
// The suite runs a few samples of a few cells; bench/expansion_fit_bench.cpp
// runs the whole grid.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <utility>
#include <vector>

#include "foundation/random.h"
#include "popstats/pop_genetics.h"
#include "simulation/expansion_sample.h"
#include "simulation/spatial_expansion.h"
#include "simulation/sudden_expansion.h"

namespace tavi_test {

constexpr double largest_searched = 99999.0;   // theta1 of the sudden and 4-parameter fits, M of the spatial ones

// The lowest value of f found by a Nelder-Mead simplex from x (steps of
// `scale` along each axis), reflection 1, expansion 2, contraction and
// shrink 0.5; stops after `evaluations` or when the simplex's values agree
// to 1e-12 relative. x receives the best point.
template <std::size_t D>
double nelder_mead(std::function<double(std::array<double, D> const&)> const& f, std::array<double, D>& x,
                   double scale, int evaluations)
{
    std::array<std::array<double, D>, D + 1> p{};
    std::array<double, D + 1> v{};
    for (std::size_t i = 0; i <= D; ++i) {
        p[i] = x;
        if (i > 0) p[i][i - 1] += scale;
        v[i] = f(p[i]);
    }
    int used = static_cast<int>(D) + 1;
    auto along = [&](std::array<double, D> const& c, std::array<double, D> const& w, double t) {
        std::array<double, D> r{};
        for (std::size_t d = 0; d < D; ++d) r[d] = c[d] + t * (w[d] - c[d]);
        return r;
    };
    while (used < evaluations) {
        std::array<std::size_t, D + 1> order{};
        for (std::size_t i = 0; i <= D; ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return v[a] < v[b]; });
        std::size_t const best = order[0], worst = order[D], next = order[D - 1];
        if (v[worst] - v[best] <= 1e-12 * std::fabs(v[best])) break;
        std::array<double, D> c{};
        for (std::size_t i = 0; i <= D; ++i)
            if (i != worst)
                for (std::size_t d = 0; d < D; ++d) c[d] += p[i][d] / static_cast<double>(D);
        std::array<double, D> const r = along(c, p[worst], -1.0);
        double const fr = f(r);
        ++used;
        if (fr < v[best]) {
            std::array<double, D> const e = along(c, p[worst], -2.0);
            double const fe = f(e);
            ++used;
            p[worst] = fe < fr ? e : r;
            v[worst] = std::min(fe, fr);
        } else if (fr < v[next]) {
            p[worst] = r;
            v[worst] = fr;
        } else {
            std::array<double, D> const k = along(c, fr < v[worst] ? r : p[worst], 0.5);
            double const fk = f(k);
            ++used;
            if (fk < std::min(fr, v[worst])) {
                p[worst] = k;
                v[worst] = fk;
            } else {
                for (std::size_t i = 0; i <= D; ++i)
                    if (i != best) {
                        p[i] = along(p[best], p[i], 0.5);
                        v[i] = f(p[i]);
                        ++used;
                    }
            }
        }
    }
    std::size_t const best = static_cast<std::size_t>(std::min_element(v.begin(), v.end()) - v.begin());
    x = p[best];
    return v[best];
}

// The reference minimum of f over the logarithms of the parameters: every
// point of the grid (one list of values per parameter), then the simplex
// from the five best, started again where it stopped.
template <std::size_t D>
double reference_minimum(std::function<double(std::array<double, D> const&)> const& f,
                         std::array<std::vector<double>, D> const& grid)
{
    std::vector<std::pair<double, std::array<double, D>>> points;
    std::array<std::size_t, D> at{};
    for (;;) {
        std::array<double, D> x{};
        for (std::size_t d = 0; d < D; ++d) x[d] = std::log(grid[d][at[d]]);
        points.push_back({f(x), x});
        std::size_t d = 0;
        while (d < D && ++at[d] == grid[d].size()) at[d++] = 0;
        if (d == D) break;
    }
    std::sort(points.begin(), points.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
    double lowest = points.front().first;
    for (std::size_t i = 0; i < std::min<std::size_t>(5, points.size()); ++i) {
        std::array<double, D> x = points[i].second;
        (void)nelder_mead<D>(f, x, 0.3, 1500);
        lowest = std::min(lowest, nelder_mead<D>(f, x, 0.1, 1500));   // a fresh simplex where it stopped
    }
    return lowest;
}

// Sum of squared deviations of model frequencies of classes 0 .. h from the
// observed relative frequencies.
inline double deviations(std::vector<double> const& model, std::vector<double> const& observed)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < observed.size(); ++i) sum += (model[i] - observed[i]) * (model[i] - observed[i]);
    return sum;
}

// Values from lo to hi, `count` of them, equally spaced in logarithm.
inline std::vector<double> log_range(double lo, double hi, int count)
{
    std::vector<double> v;
    for (int i = 0; i < count; ++i) v.push_back(lo * std::pow(hi / lo, i / (count - 1.0)));
    return v;
}

enum class ExpansionFit { sudden, spatial3, spatial4 };

// The reference SSD of the model of a fit for the relative frequencies of
// classes 0 .. h.
inline double reference_ssd(ExpansionFit fit, std::vector<double> const& observed, double mean)
{
    int const h = static_cast<int>(observed.size()) - 1;
    std::vector<double> const taus =
        log_range(0.03 * mean + 0.01, 4.0 * mean + 0.1, std::clamp(static_cast<int>(8.0 * std::sqrt(mean)), 36, 100));
    if (fit == ExpansionFit::sudden) {
        // theta0 as its share of theta1, at most 1: a share of 1 or more is
        // the constant size, the same SSD whatever tau, where a simplex
        // lying wholly in it would stop at once.
        std::function<double(std::array<double, 3> const&)> const f = [&](std::array<double, 3> const& x) {
            double const t1 = std::min(std::exp(x[2]), largest_searched);
            double const t0 = t1 * std::min(std::exp(x[1]), 1.0);
            return deviations(sudden_expansion_frequencies(t0, t1, std::exp(x[0]), h), observed);
        };
        return reference_minimum<3>(f, {taus, log_range(1e-9, 1.0, 10), log_range(1.0, largest_searched, 11)});
    }
    if (fit == ExpansionFit::spatial3) {
        std::function<double(std::array<double, 3> const&)> const f = [&](std::array<double, 3> const& x) {
            double const theta = std::exp(x[1]), M = std::min(std::exp(x[2]), largest_searched);
            return deviations(spatial_expansion_frequencies(theta, theta, std::exp(x[0]), M, true, h), observed);
        };
        return reference_minimum<3>(f, {taus, {1e-4, 0.01, 0.1, 0.3, 1.0, 3.0, 0.1 * mean + 0.01, 0.3 * mean + 0.01},
                                        log_range(0.1, largest_searched, 9)});
    }
    std::function<double(std::array<double, 4> const&)> const f = [&](std::array<double, 4> const& x) {
        double const theta1 = std::min(std::exp(x[2]), largest_searched), M = std::min(std::exp(x[3]), largest_searched);
        return deviations(spatial_expansion_frequencies(std::exp(x[1]), theta1, std::exp(x[0]), M, false, h),
                          observed);
    };
    return reference_minimum<4>(f, {taus, {1e-4, 0.01, 0.3, 3.0, 0.3 * mean + 0.01}, log_range(1.0, 1e4, 5),
                                    log_range(0.1, largest_searched, 7)});
}

// The sample's statistics as the data-type analyses leave them for the
// fits: the pair counts of classes 0 .. counts.size() - 1.
inline void load_counts(PopGenetics& sample, std::vector<std::int64_t> const& counts, int copies)
{
    int const L = static_cast<int>(counts.size()) - 1;
    sample.maxDifference = L;
    sample.mismatchObs.reset(new std::int64_t[static_cast<std::size_t>(2 * L + 1)]());
    for (int d = 0; d <= L; ++d) sample.mismatchObs[d] = counts[static_cast<std::size_t>(d)];
    sample.mmLastClass = 0;
    sample.sampleSize = copies;
    sample.name = "pop1";
}

struct GridCell {
    double tau, theta0, theta1;
    int copies;
};

struct CellResult {
    int samples = 0;
    int converged = 0;
    int withinOnePercent = 0;   // fits whose SSD is at most 1.01 times the reference SSD
    int shortButConverged = 0;  // fits above that which say they converged
    double worstRatio = 0.0;    // the fit's SSD over the reference SSD, largest over the samples
    double medianTau = 0.0;
};

// The SSD, tau and convergence flag of one fit of a sample, as the sample's
// analysis runs it (the spatial fits draw their random starts from the
// program's generator, seeded here).
struct FitEnd {
    double ssd, tau;
    bool converged;
};

inline FitEnd fit_sample(ExpansionFit which, PopGenetics& sample, int seed)
{
    std::ostringstream out;
    if (which == ExpansionFit::sudden) {
        ann_missmatch fit(&sample, nullptr);
        fit.init_data(0, 0, 0, 1);
        fit.solve_least_square_rh(out);
        return {fit.obs_ssd, fit.tau, fit.not_converged == 0};
    }
    global_ran3().seed(-seed);
    mismatchSpatialExpansion fit(&sample, nullptr);
    fit.init_data(0, 0, 0, 0, 1);
    if (which == ExpansionFit::spatial3)
        fit.solve_least_square_spatial_expansion_3_par(out);
    else
        fit.solve_least_square_spatial_expansion_4_par(out);
    return {fit.obs_ssd, fit.tau, fit.not_converged == 0};
}

// The sample of one seed drawn under the cell's parameters: its pair counts.
inline std::vector<std::int64_t> cell_sample(GridCell const& cell, int seed)
{
    std::mt19937_64 rng(static_cast<std::uint64_t>(seed));
    return simulated_mismatch(cell.copies, cell.theta0, cell.theta1, cell.tau, rng);
}

// The reference SSD of a fit's model for a sample's pair counts.
inline double sample_reference_ssd(ExpansionFit which, std::vector<std::int64_t> const& counts)
{
    double pairs = 0.0;
    for (std::int64_t c : counts) pairs += static_cast<double>(c);
    std::vector<double> observed;
    for (std::int64_t c : counts) observed.push_back(static_cast<double>(c) / pairs);
    return reference_ssd(which, observed, mean_difference(counts));
}

// Fits the samples of seeds first .. last drawn under the cell's
// parameters, against the reference SSDs given for them in that order (the
// reference search's, run once where it takes long) or, when none are
// given, against the reference search run here.
inline CellResult fit_cell(ExpansionFit which, GridCell const& cell, int first, int last,
                           std::vector<double> const& references = {})
{
    CellResult r;
    std::vector<double> taus;
    for (int s = first; s <= last; ++s) {
        std::vector<std::int64_t> const counts = cell_sample(cell, s);
        PopGenetics sample;
        load_counts(sample, counts, cell.copies);
        FitEnd const end = fit_sample(which, sample, s);
        double const reference = references.empty() ? sample_reference_ssd(which, counts)
                                                    : references.at(static_cast<std::size_t>(s - first));
        double const ratio = end.ssd / reference;
        r.worstRatio = std::max(r.worstRatio, ratio);
        r.converged += end.converged ? 1 : 0;
        r.withinOnePercent += ratio <= 1.01 ? 1 : 0;
        r.shortButConverged += ratio > 1.01 && end.converged ? 1 : 0;
        taus.push_back(end.tau);
        ++r.samples;
    }
    std::sort(taus.begin(), taus.end());
    r.medianTau = taus[taus.size() / 2];
    return r;
}

// The samples of seeds 1 .. samples.
inline CellResult fit_cell(ExpansionFit which, GridCell const& cell, int samples)
{
    return fit_cell(which, cell, 1, samples);
}

}  // namespace tavi_test
