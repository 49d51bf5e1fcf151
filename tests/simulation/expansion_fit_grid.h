// The expansion fits against a least-squares search of the tests' own, on
// samples the tests' coalescent draws under a sudden expansion
// (expansion_sample.h): for one cell of the true parameters, the share of
// samples whose fit converged, the largest ratio of the SSD the fit reports
// to the SSD of the reference search, and the median fitted tau.
//
// The reference search is another route to the minimum than the fits' own
// coordinate searches: a coarse grid over the parameters (logarithmic
// scales around the sample's mean difference) and a Nelder-Mead simplex in
// the logarithms of the parameters from the three best points of the grid.
// It evaluates the model through the tabulated frequencies of the engine
// (checked against the formulas summed in 400-digit arithmetic in
// expansion_models_test.cpp), under the fits' bounds: theta1 (sudden) and M
// (spatial, 3 parameters) at most 99999, theta0 at most theta1.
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

constexpr double largest_searched = 99999.0;   // theta1 of the sudden fit, M of the spatial one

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
// from the three best.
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
    for (std::size_t i = 0; i < std::min<std::size_t>(3, points.size()); ++i) {
        std::array<double, D> x = points[i].second;
        lowest = std::min(lowest, nelder_mead<D>(f, x, 0.3, 1500));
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

enum class ExpansionFit { sudden, spatial3 };

// The reference SSD of the model of a fit for the relative frequencies of
// classes 0 .. h.
inline double reference_ssd(ExpansionFit fit, std::vector<double> const& observed, double mean)
{
    int const h = static_cast<int>(observed.size()) - 1;
    std::vector<double> const taus = log_range(0.05 * mean + 0.01, 1.5 * mean + 0.1, 8);
    std::vector<double> const theta0s = {1e-4, 0.01, 0.3, 1.0, 3.0, 0.3 * mean + 0.01};
    if (fit == ExpansionFit::sudden) {
        std::function<double(std::array<double, 3> const&)> const f = [&](std::array<double, 3> const& x) {
            double const t1 = std::min(std::exp(x[2]), largest_searched);
            double const t0 = std::min(std::exp(x[1]), t1);
            return deviations(sudden_expansion_frequencies(t0, t1, std::exp(x[0]), h), observed);
        };
        return reference_minimum<3>(f, {taus, theta0s, {3.0, 30.0, 300.0, 3000.0, largest_searched}});
    }
    std::function<double(std::array<double, 3> const&)> const f = [&](std::array<double, 3> const& x) {
        double const theta = std::exp(x[1]), M = std::min(std::exp(x[2]), largest_searched);
        return deviations(spatial_expansion_frequencies(theta, theta, std::exp(x[0]), M, true, h), observed);
    };
    return reference_minimum<3>(f, {taus, theta0s, {0.1, 1.0, 10.0, 100.0, 1000.0, largest_searched}});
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
    double worstRatio = 0.0;   // the fit's SSD over the reference SSD, largest over the samples
    double medianTau = 0.0;
};

// Fits `samples` samples drawn under the cell's parameters (seeds 1, 2 ...)
// by the sudden-expansion fit or the 3-parameter spatial one, as the
// sample's analysis runs them.
inline CellResult fit_cell(ExpansionFit which, GridCell const& cell, int samples)
{
    CellResult r;
    std::vector<double> taus;
    for (int s = 1; s <= samples; ++s) {
        std::mt19937_64 rng(static_cast<std::uint64_t>(s));
        std::vector<std::int64_t> const counts =
            simulated_mismatch(cell.copies, cell.theta0, cell.theta1, cell.tau, rng);
        PopGenetics sample;
        load_counts(sample, counts, cell.copies);
        double ssd = 0.0, tau = 0.0;
        bool converged = false;
        if (which == ExpansionFit::sudden) {
            ann_missmatch fit(&sample, nullptr);
            fit.init_data(0, 0, 0, 1);
            std::ostringstream out;
            fit.solve_least_square_rh(out);
            ssd = fit.obs_ssd;
            tau = fit.tau;
            converged = fit.not_converged == 0;
        } else {
            global_ran3().seed(-s);   // the random starts
            mismatchSpatialExpansion fit(&sample, nullptr);
            fit.init_data(0, 0, 0, 0, 1);
            std::ostringstream out;
            fit.solve_least_square_spatial_expansion_3_par(out);
            ssd = fit.obs_ssd;
            tau = fit.tau;
            converged = fit.not_converged == 0;
        }
        double pairs = 0.0;
        for (std::int64_t c : counts) pairs += static_cast<double>(c);
        std::vector<double> observed;
        for (std::int64_t c : counts) observed.push_back(static_cast<double>(c) / pairs);
        double const reference = reference_ssd(which, observed, mean_difference(counts));
        r.worstRatio = std::max(r.worstRatio, ssd / reference);
        r.converged += converged ? 1 : 0;
        taus.push_back(tau);
        ++r.samples;
    }
    std::sort(taus.begin(), taus.end());
    r.medianTau = taus[taus.size() / 2];
    return r;
}

}  // namespace tavi_test
