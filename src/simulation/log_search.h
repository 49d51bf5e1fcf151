// The search of the expansion fits in the logarithms of their parameters.
//
// The SSD of an expansion model is flat along M (and theta1) over orders of
// magnitude and may have a second basin along it: the data of 28 H5N1
// sequences have their least-squares point at M 3.3 and another minimum,
// 4 % higher, from M 1000 up. A coordinate search whose step is fixed in
// the parameter's units (50 for M on data without identical pairs) jumps
// from the first basin into the second at its first trial and ends there.
// This search steps by factors instead: from M 3 it tries M 4.9 and 1.8,
// and a parameter far from 1 travels as fast as one near it. Each iteration
// tries every parameter up and down by its step (kept when the SSD falls),
// doubles the step of a parameter that moved and halves that of one that
// did not, then tries the point as far again along the iteration's
// direction, which follows a valley across the axes. It converges when
// every step is below the precision: no change of any one parameter by
// that share of its value lowers the SSD.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace simulation {

// Where a search in the logarithms ended: the parameters, their SSD, the
// largest step (a factor's logarithm) and the iterations completed.
template <std::size_t D>
struct LogSearchEnd {
    std::array<double, D> x;
    double ssd;
    double largestStep;
    int iterations;
};

// Bounds of the parameters of a search in the logarithms (positive).
template <std::size_t D>
struct LogBounds {
    std::array<double, D> lower, upper;
};

// The search from x (within the bounds), steps of the factor e^first_step
// to start with, at most `steps` iterations; converged when largestStep <
// eps. ssd_at sets the model's parameters to a point and returns its SSD;
// they are left at the last point tried, not where the search ended.
template <std::size_t D, class SsdAt>
LogSearchEnd<D> log_search(std::array<double, D> const& x, LogBounds<D> const& bounds, double first_step,
                           double eps, int steps, SsdAt ssd_at)
{
    std::array<double, D> u{}, lo{}, hi{}, step{};
    for (std::size_t d = 0; d < D; ++d) {
        lo[d] = std::log(bounds.lower[d]);
        hi[d] = std::log(bounds.upper[d]);
        u[d] = std::clamp(std::log(x[d]), lo[d], hi[d]);
        step[d] = first_step;
    }
    auto at = [&](std::array<double, D> const& v) {
        std::array<double, D> p{};
        for (std::size_t d = 0; d < D; ++d) p[d] = std::exp(v[d]);
        return ssd_at(p);
    };
    double R = at(u);
    // A trial point within the bounds, kept when its SSD is below R.
    auto trial = [&](std::array<double, D> const& v) {
        double const s = at(v);
        if (!(s < R)) return false;
        R = s;
        u = v;
        return true;
    };
    double largest = first_step;
    int k = 0;
    while (k < steps && largest >= eps) {
        std::array<double, D> const before = u;
        for (std::size_t d = 0; d < D; ++d) {
            if (step[d] < eps) continue;
            bool moved = false;
            for (double sign : {1.0, -1.0}) {
                std::array<double, D> v = u;
                v[d] = std::clamp(u[d] + sign * step[d], lo[d], hi[d]);
                if (v[d] != u[d] && trial(v)) {
                    moved = true;
                    break;
                }
            }
            step[d] *= moved ? 2.0 : 0.5;
        }
        if (u != before) {
            std::array<double, D> v{};
            for (std::size_t d = 0; d < D; ++d) v[d] = std::clamp(2.0 * u[d] - before[d], lo[d], hi[d]);
            (void)trial(v);
        }
        largest = *std::max_element(step.begin(), step.end());
        ++k;
    }
    std::array<double, D> end{};
    for (std::size_t d = 0; d < D; ++d) end[d] = std::exp(u[d]);
    return {end, R, largest, k};
}

}  // namespace simulation
