// The pieces of the coordinate searches of the expansion fits: one
// parameter's turn (the step that moves one parameter of a least-squares
// search up or down and adapts its step size), the runaway rule, the grid
// that chooses further starts, and the polish of the search kept.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

namespace simulation {

// A trial up from the turn's start, then a trial down, each kept only when
// its SSD is strictly below the reference R (which then takes it). couple()
// runs after each trial value is set, before its SSD is taken, and may shift
// one other parameter, `other`, to keep the two consistent; a trial that is
// not kept leaves both as they were. The step is multiplied by grow when the
// parameter moved and by shrink when it did not; a step below the precision
// eps freezes at 0. Returns whether the parameter rose.
template <class Ssd, class Couple>
bool coordinate_turn(double& value, double& step, double eps, double& R, double grow, double shrink, double& other,
                     Ssd ssd, Couple couple)
{
    if (eps > step) {
        step = 0.0;
        return false;
    }
    double const start = value, otherStart = other;
    auto trial = [&](double v) {
        value = v;
        couple();
        double const s = ssd();
        if (s < R) {
            R = s;
            return true;
        }
        value = start;
        other = otherStart;
        return false;
    };
    if (!trial(start + step)) (void)trial(start - step);
    step *= value != start ? grow : shrink;
    return value > start;
}

// The same turn for a parameter coupled with no other.
template <class Ssd>
bool coordinate_turn(double& value, double& step, double eps, double& R, double grow, double shrink, Ssd ssd)
{
    double none = 0.0;
    return coordinate_turn(value, step, eps, R, grow, shrink, none, ssd, [] {});
}

// A parameter unbounded above runs away when it rises with a step past
// `largest` and past twice its value: the step of a parameter that rises at
// every turn, growing four-fold, tends to three times its value, while a
// parameter that travels a long way down or settles keeps its step below
// its value.
inline bool ran_away(bool rose, double value, double step, double largest)
{
    return rose && step > largest && step > 2.0 * (1.0 + value);
}

// A search that ended is run again from where it ended, its steps small
// again (search_again, which leaves in ssd the lowest SSD found so far), at
// most 20 times, while each run lowers that SSD by more than a millionth.
template <class Search>
void polish(double const& ssd, Search search_again)
{
    for (int round = 0; round < 20; ++round) {
        double const before = ssd;
        search_again();
        if (!(ssd < before * (1.0 - 1e-6))) return;
    }
}

// The points of a grid (one list of values per parameter, every
// combination, the first axis fastest) with their SSDs. ssd_at sets the
// parameters to a point and returns its SSD.
template <std::size_t D>
using ScoredPoints = std::vector<std::pair<double, std::array<double, D>>>;

template <std::size_t D, class SsdAt>
ScoredPoints<D> grid_ssds(std::array<std::vector<double>, D> const& axes, SsdAt ssd_at)
{
    ScoredPoints<D> scored;
    std::array<std::size_t, D> at{};
    for (;;) {
        std::array<double, D> point{};
        for (std::size_t d = 0; d < D; ++d) point[d] = axes[d][at[d]];
        scored.push_back({ssd_at(point), point});
        std::size_t d = 0;
        while (d < D && ++at[d] == axes[d].size()) at[d++] = 0;
        if (d == D) break;
    }
    return scored;
}

// The `count` points of lowest SSD of a grid, lowest first, the earlier
// point on a tie, no two with the same first value. The SSD of the
// expansion models has minima apart (a small theta1 with an old expansion,
// a large one with a recent one; the line where the size does not change;
// narrow valleys along tau that the peaks of a sample of few deep branches
// make): a search started in the wrong basin converges there. With tau
// first, the points chosen lie in different valleys along it.
template <std::size_t D>
std::vector<std::array<double, D>> lowest_grid_points(ScoredPoints<D> scored, std::size_t count)
{
    std::stable_sort(scored.begin(), scored.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
    std::vector<std::array<double, D>> lowest;
    for (auto const& scored_point : scored) {
        if (lowest.size() == count) break;
        std::array<double, D> const& point = scored_point.second;
        if (std::none_of(lowest.begin(), lowest.end(), [&](auto const& p) { return p[0] == point[0]; }))
            lowest.push_back(point);
    }
    return lowest;
}

template <std::size_t D, class SsdAt>
std::vector<std::array<double, D>> lowest_grid_points(std::array<std::vector<double>, D> const& axes,
                                                      std::size_t count, SsdAt ssd_at)
{
    return lowest_grid_points(grid_ssds(axes, ssd_at), count);
}

// The floor of each valley of a grid along its axis `along` (M, or
// theta1): for each value of that axis the grid's lowest point at it, kept
// when it lies below the lowest points of the values beside it (an end
// value has one), lowest first. The SSD of the expansion models may have
// basins apart along M, with a ridge between them and floors flat over
// orders of magnitude, which the lowest points of the whole grid, all in
// the deeper-looking basin, leave out.
template <std::size_t D>
std::vector<std::array<double, D>> valley_floors(ScoredPoints<D> const& scored, std::vector<double> const& values,
                                                 std::size_t along)
{
    ScoredPoints<D> profile(values.size(), {std::numeric_limits<double>::infinity(), {}});
    for (auto const& [ssd, point] : scored) {
        std::size_t const i = static_cast<std::size_t>(
            std::find(values.begin(), values.end(), point[along]) - values.begin());
        if (i < values.size() && ssd < profile[i].first) profile[i] = {ssd, point};
    }
    ScoredPoints<D> floors;
    for (std::size_t i = 0; i < profile.size(); ++i) {
        bool const belowLeft = i == 0 || profile[i].first < profile[i - 1].first;
        bool const belowRight = i + 1 == profile.size() || profile[i].first < profile[i + 1].first;
        if (belowLeft && belowRight && std::isfinite(profile[i].first)) floors.push_back(profile[i]);
    }
    std::stable_sort(floors.begin(), floors.end(), [](auto const& a, auto const& b) { return a.first < b.first; });
    std::vector<std::array<double, D>> points;
    for (auto const& f : floors) points.push_back(f.second);
    return points;
}

// The ages of the grid of starts, 12 from 0.03 to 3.2 times the mean
// difference, the mean among them: where theta1 is small most pairs meet
// after the expansion, and the mean falls below tau.
inline std::vector<double> start_taus(double mean)
{
    std::vector<double> taus;
    for (double share : {0.03, 0.05, 0.08, 0.12, 0.2, 0.3, 0.45, 0.65, 1.0, 1.5, 2.2, 3.2})
        taus.push_back(share * mean);
    return taus;
}

// Ages closer together, sqrt(mean) apart from 0.3 to 1.6 times the mean
// difference (61 at most): a sample of a few deep branches leaves
// valleys of the SSD along tau a few times the spread sqrt(tau) of a
// Poisson count wide, which the ages of start_taus step over once the mean
// runs to thousands. None where the mean is below 10.
inline std::vector<double> close_start_taus(double mean)
{
    std::vector<double> taus;
    if (!(mean >= 10.0)) return taus;
    double const spacing = std::max(std::sqrt(mean), 1.3 * mean / 60.0);
    for (double tau = 0.3 * mean; tau <= 1.6 * mean; tau += spacing) taus.push_back(tau);
    return taus;
}

// The starts of a fit from both grids of ages around the mean difference:
// the `count` lowest points (lowest_grid_points) of the grid of
// start_taus(mean) by the other axes, then those of the grid of
// close_start_taus(mean) by the same axes. axes[0] is not read.
template <std::size_t D, class SsdAt>
std::vector<std::array<double, D>> grid_starts(std::array<std::vector<double>, D> axes, double mean,
                                               std::size_t count, SsdAt ssd_at)
{
    std::vector<std::array<double, D>> starts;
    for (auto const& ages : {start_taus(mean), close_start_taus(mean)}) {
        if (ages.empty()) continue;
        axes[0] = ages;
        for (auto const& p : lowest_grid_points(axes, count, ssd_at)) starts.push_back(p);
    }
    return starts;
}

// The floors of the valleys (valley_floors) along the last axis of the
// grid of start_taus(mean) by the other axes. axes[0] is not read.
template <std::size_t D, class SsdAt>
std::vector<std::array<double, D>> floors_along_last(std::array<std::vector<double>, D> axes, double mean,
                                                     SsdAt ssd_at)
{
    axes[0] = start_taus(mean);
    return valley_floors(grid_ssds(axes, ssd_at), axes[D - 1], D - 1);
}

}  // namespace simulation
