// The search in the logarithms of the expansion fits' parameters, on SSDs
// whose minima are known.
#include "simulation/log_search.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

double sq(double x)
{
    return x * x;
}

TEST(LogSearch, ReachesMinimaFarFromItsStartAndAtItsBounds)
{
    struct Row {
        char const* what;
        std::array<double, 2> start, lower, upper, minimum;
    };
    // SSD (ln x - ln a)^2 + (ln y - ln b)^2 + 0.5 (ln x - ln a)(ln y - ln b)
    // (a valley across the axes), least at (a, b) = (3, 2000) unless a bound
    // holds it: y at most 100 puts the least point of the line y = 100 at
    // ln x = ln 3 + 0.25 (ln 2000 - ln 100), x = 3 e^0.749 = 6.34.
    Row const rows[] = {
        {"free", {1.0, 1.0}, {1e-6, 1e-6}, {1e9, 1e9}, {3.0, 2000.0}},
        {"from far above", {5e5, 7e6}, {1e-6, 1e-6}, {1e9, 1e9}, {3.0, 2000.0}},
        {"held at 100", {1.0, 1.0}, {1e-6, 1e-6}, {1e9, 100.0}, {3.0 * std::exp(0.25 * std::log(20.0)), 100.0}},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.what);
        auto ssd = [](std::array<double, 2> const& p) {
            double const u = std::log(p[0] / 3.0), v = std::log(p[1] / 2000.0);
            return sq(u) + sq(v) + 0.5 * u * v;
        };
        simulation::LogSearchEnd<2> const end =
            simulation::log_search<2>(r.start, {r.lower, r.upper}, 0.5, 0.001, 2000, ssd);
        EXPECT_LT(end.largestStep, 0.001);   // converged
        // Within 0.5 % of each coordinate: the steps end below 0.1 %, and
        // the valley's floor shifts one coordinate by half the error of
        // the other.
        EXPECT_NEAR(end.x[0], r.minimum[0], 0.005 * r.minimum[0]);
        EXPECT_NEAR(end.x[1], r.minimum[1], 0.005 * r.minimum[1]);
        EXPECT_DOUBLE_EQ(end.ssd, ssd(end.x));
    }
}

TEST(LogSearch, StopsAtItsIterationLimitWithoutConverging)
{
    auto ssd = [](std::array<double, 1> const& p) { return sq(std::log(p[0] / 1e5)); };
    simulation::LogSearchEnd<1> const end = simulation::log_search<1>({1.0}, {{1e-6}, {1e9}}, 0.5, 0.001, 3, ssd);
    EXPECT_EQ(end.iterations, 3);
    EXPECT_GE(end.largestStep, 0.001);
    // In logarithms, from 0: each iteration a trial up by the step (0.5,
    // then 1, then 2, doubling after each move) and the move as far again:
    // 0.5 and 1, 2 and 3, 5 and 7.
    EXPECT_NEAR(end.x[0], std::exp(7.0), 1e-9 * std::exp(7.0));
}

}  // namespace
