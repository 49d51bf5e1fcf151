// The Broyden solver on a textbook system and on the divergence-time model
// with a known root, its failures (singular Jacobian, no root, residuals
// that are not numbers) and the restarts of the divergence-time solve.
#include "foundation/broyden.h"

#include <gtest/gtest.h>

#include "foundation/scripted_generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

#include "foundation/log_dir_fixture.h"

namespace {

using tavi_test::ScriptedGenerator;

// Circle and diagonal: x1^2 + x2^2 = 4, x1 = x2; root (sqrt 2, sqrt 2).
void circle(int, long double* x, long double* f)
{
    f[1] = x[1] * x[1] + x[2] * x[2] - 4.0L;
    f[2] = x[1] - x[2];
}
void circle_jacobian(int, long double* x, long double** J)
{
    J[1][1] = 2.0L * x[1];
    J[1][2] = 2.0L * x[2];
    J[2][1] = 1.0L;
    J[2][2] = -1.0L;
}

// Two parallel lines, x1 + x2 = 1 and x1 + x2 = 3: no root, and a Jacobian
// of rank 1 (the last diagonal element of R is 0).
void parallel(int, long double* x, long double* f)
{
    f[1] = x[1] + x[2] - 1.0L;
    f[2] = x[1] + x[2] - 3.0L;
}
void parallel_jacobian(int, long double*, long double** J)
{
    J[1][1] = J[1][2] = J[2][1] = J[2][2] = 1.0L;
}

// Equations that do not depend on x1: a first column of zeros.
void free_first(int, long double* x, long double* f)
{
    f[1] = x[2] - 1.0L;
    f[2] = 2.0L * x[2] - 3.0L;
}
void free_first_jacobian(int, long double*, long double** J)
{
    J[1][1] = J[2][1] = 0.0L;
    J[1][2] = 1.0L;
    J[2][2] = 2.0L;
}

// x^2 + 1 = 0: no real root; the residual is least at x = 0, where the
// Jacobian vanishes.
void no_root(int, long double* x, long double* f) { f[1] = x[1] * x[1] + 1.0L; }
void no_root_jacobian(int, long double* x, long double** J) { J[1][1] = 2.0L * x[1]; }

// Residuals that are not numbers anywhere.
void not_a_number(int, long double*, long double* f) { f[1] = std::numeric_limits<long double>::quiet_NaN(); }
void unit_jacobian(int, long double*, long double** J) { J[1][1] = 1.0L; }

// The observations of the divergence-time model for theta0, k and tau.
struct Observed {
    long double pi_x, pi_y, pi_xy;
};
Observed observe(long double theta0, long double k, long double tau)
{
    return {theta0 * (k + (1 - k) * std::exp(-tau / (k * theta0))),
            theta0 * ((1 - k) + k * std::exp(-tau / ((1 - k) * theta0))), theta0 + tau};
}

class BroydenTest : public tavi_test::LogDirTest {};

TEST_F(BroydenTest, SolvesATextbookSystem)
{
    long double x[3] = {0.0L, 1.0L, 2.0L};
    TBroyden solver(2, x, circle, circle_jacobian);
    int check = -1;
    solver.broydn(x, 2, &check);
    EXPECT_EQ(check, 0);
    // The solve stops once every residual is below 1e-4; near the root the
    // error is the inverse Jacobian (singular values about 4 and 1.4) times
    // the residuals, so within 1e-4 of the root.
    EXPECT_NEAR(static_cast<double>(x[1]), std::sqrt(2.0), 1e-4);
    EXPECT_NEAR(static_cast<double>(x[2]), std::sqrt(2.0), 1e-4);
    long double f[3];
    circle(2, x, f);
    EXPECT_LT(std::fabs(static_cast<double>(f[1])), 1e-4);
    EXPECT_LT(std::fabs(static_cast<double>(f[2])), 1e-4);
    EXPECT_TRUE(solver.fvec.empty());   // released on return
    EXPECT_EQ(solver.nn, 2);
}

TEST_F(BroydenTest, FailuresGiveCheckOneAndNoReport)
{
    struct Case {
        char const* what;
        int n;
        TBroyden::VecFunc f;
        TBroyden::JacFunc j;
        std::vector<long double> start;
    };
    std::vector<Case> cases = {
        {"rank-deficient Jacobian", 2, parallel, parallel_jacobian, {0, 0.3L, 0.1L}},
        {"column of zeros", 2, free_first, free_first_jacobian, {0, 1.0L, 1.0L}},
        {"no root", 1, no_root, no_root_jacobian, {0, 0.7L}},
        {"residuals not a number", 1, not_a_number, unit_jacobian, {0, 1.0L}},
    };
    for (auto const& c : cases) {
        std::vector<long double> x = c.start;
        TBroyden solver(c.n, x.data(), c.f, c.j);
        int check = -1;
        solver.broydn(x.data(), c.n, &check);
        EXPECT_EQ(check, 1) << c.what;
        for (int i = 1; i <= c.n; ++i) EXPECT_FALSE(std::isnan(x[i])) << c.what;
    }
    // The messages of these cases (182 to 185) are never reported.
    EXPECT_TRUE(log_lines().empty());
}

TEST_F(BroydenTest, ModelJacobianMatchesFiniteDifferences)
{
    // Central differences of vecfunc2 at a generic point, step 1e-6: their
    // error is about 1e-12 (step squared) plus the rounding of double exp.
    long double x[10] = {0, 1.3L, 0.35L, 0.8L, 0.9L, 0.7L, 2.1L};
    long double jac[4][4] = {};
    long double* rows[4] = {jac[0], jac[1], jac[2], jac[3]};
    my_jacobian2(3, x, rows);
    constexpr long double h = 1e-6L;
    for (int j = 1; j <= 3; ++j) {
        long double up[7], down[7], f_up[4], f_down[4];
        for (int i = 0; i < 7; ++i) up[i] = down[i] = x[i];
        up[j] += h;
        down[j] -= h;
        vecfunc2(3, up, f_up);
        vecfunc2(3, down, f_down);
        for (int i = 1; i <= 3; ++i)
            EXPECT_NEAR(static_cast<double>(jac[i][j]), static_cast<double>((f_up[i] - f_down[i]) / (2 * h)), 1e-8)
                << "dF" << i << "/du" << j;
    }
}

TEST_F(BroydenTest, ModelGuardsItsExponents)
{
    // x = {unused, u1, u2, u3, o1, o2, o3}; observations 0 so F1 and F2 are
    // the model values. Expected values by hand:
    //   u2 = 0: a1 taken as -400, E1 = 1e-50: F1 = 2 (0 + 1e-50);
    //           a2 = -1 / 2: F2 = 2 (1 + 0) = 2.
    //   u2 = 1: a2 taken as -400: F2 = 2 (0 + 1e-50); a1 = -1/2: F1 = 2.
    //   u3 = -200, u1 = 1, u2 = 0.5: a1 = a2 = 400 > 300, E = 1e50:
    //           F = 0.5 + 0.5e50; the Jacobian's E is 3.4028234663852886e39,
    //           so dF1/du3 = -(0.5) E / 0.5 = -E.
    //   u3 = 200: a1 = -400 < -300: E = 1e-50, Jacobian E 1.1754943508222876e-39.
    struct Case {
        long double u1, u2, u3;
        long double f1, f2, j13;
    };
    std::vector<Case> cases = {
        {2, 0, 1, 2e-50L, 2, 0},
        {2, 1, 1, 2, 2e-50L, 0},
        {1, 0.5L, -200, 0.5L + 0.5e50L, 0.5L + 0.5e50L, -3.4028234663852886e39L},
        {1, 0.5L, 200, 0.5L + 0.5e-50L, 0.5L + 0.5e-50L, -1.1754943508222876e-39L},
    };
    for (auto const& c : cases) {
        long double x[7] = {0, c.u1, c.u2, c.u3, 0, 0, 0};
        long double f[4];
        vecfunc2(3, x, f);
        EXPECT_NEAR(static_cast<double>(f[1] / c.f1), 1.0, 1e-15) << c.u2 << " " << c.u3;
        EXPECT_NEAR(static_cast<double>(f[2] / c.f2), 1.0, 1e-15) << c.u2 << " " << c.u3;
        EXPECT_EQ(f[3], c.u1 + c.u3);
        if (c.j13 != 0) {
            long double jac[4][4] = {};
            long double* rows[4] = {jac[0], jac[1], jac[2], jac[3]};
            my_jacobian2(3, x, rows);
            EXPECT_EQ(jac[1][3], c.j13);
            EXPECT_EQ(jac[3][1], 1.0L);
            EXPECT_EQ(jac[3][2], 0.0L);
            EXPECT_EQ(jac[3][3], 1.0L);
        }
    }
}

TEST_F(BroydenTest, RecoversKnownDivergences)
{
    // Observations made from known theta0, k and tau by the model's formulas
    // (observe above), e.g. theta0 = 2, k = 0.3, tau = 1:
    //   piX = 2 (0.3 + 0.7 exp(-1 / 0.6)) = 0.8642..., piY = 2 (0.7 + 0.3
    //   exp(-1 / 1.4)) = 1.6939..., piXY = 3.
    struct Case {
        long double theta0, k, tau;
    };
    std::vector<Case> cases = {{2, 0.3L, 1}, {1, 0.5L, 0.1L}, {5, 0.9L, 3}, {0.01L, 0.2L, 0.02L}, {10, 0.5L, 50},
                               {1, 0.05L, 0.5L}};
    Ran3Generator gen;
    gen.seed(99);
    for (auto const& c : cases) {
        Observed o = observe(c.theta0, c.k, c.tau);
        TSolveDivTimes solver(o.pi_x, o.pi_y, o.pi_xy);
        ASSERT_EQ(solver.solve(50, gen), 0) << c.theta0 << " " << c.k << " " << c.tau;
        EXPECT_EQ(solver.converged, 1);
        EXPECT_EQ(solver.max_trials, 50);
        // The solve stops once the residuals of the equations divided by
        // the scale s = piXY are below 1e-4: the model evaluated at the
        // result reproduces the observations within 1e-4 s, and the
        // parameters lie within 1e-3 (relative for theta0 and tau, absolute
        // for the proportion k) of the truth.
        long double const s = o.pi_xy;
        Observed back = observe(solver.v[7], solver.v[9], solver.v[8]);
        EXPECT_NEAR(static_cast<double>(back.pi_x / s), static_cast<double>(o.pi_x / s), 1e-4);
        EXPECT_NEAR(static_cast<double>(back.pi_y / s), static_cast<double>(o.pi_y / s), 1e-4);
        EXPECT_NEAR(static_cast<double>(back.pi_xy / s), 1.0, 1e-4);
        EXPECT_NEAR(static_cast<double>(solver.v[7] / c.theta0), 1.0, 1e-3);
        EXPECT_NEAR(static_cast<double>(solver.v[8] / c.tau), 1.0, 1e-3);
        EXPECT_NEAR(static_cast<double>(solver.v[9]), static_cast<double>(c.k), 1e-3);
        // The observations are back at their own scale.
        EXPECT_EQ(solver.v[4], o.pi_x);
        EXPECT_EQ(solver.v[6], o.pi_xy);
    }
    EXPECT_TRUE(log_lines().empty());
}

// Over a grid of positive observations, consistent with the model or not,
// a reported solution satisfies the three equations within 1e-4 of the
// scale (the largest observation) and holds no value that is not a number;
// every other outcome is a reported failure.
TEST_F(BroydenTest, GridOfObservationsSolvesOrFails)
{
    std::vector<long double> const values = {0.001L, 0.1L, 0.5L, 1, 2, 7, 40};
    Ran3Generator gen;
    gen.seed(7);
    int solved = 0;
    for (long double x : values)
        for (long double y : values)
            for (long double xy : values) {
                TSolveDivTimes solver(x, y, xy);
                if (solver.solve(20, gen) != 0) continue;
                ++solved;
                EXPECT_TRUE(divergence_in_model(solver.v[7], solver.v[9], solver.v[8])) << x << " " << y << " " << xy;
                long double const scale = std::max({x, y, xy});
                for (int i = 7; i <= 9; ++i) ASSERT_TRUE(std::isfinite(solver.v[i])) << x << " " << y << " " << xy;
                Observed back = observe(solver.v[7], solver.v[9], solver.v[8]);
                EXPECT_NEAR(static_cast<double>((back.pi_x - x) / scale), 0.0, 1e-4) << x << " " << y << " " << xy;
                EXPECT_NEAR(static_cast<double>((back.pi_y - y) / scale), 0.0, 1e-4) << x << " " << y << " " << xy;
                EXPECT_NEAR(static_cast<double>((back.pi_xy - xy) / scale), 0.0, 1e-4) << x << " " << y << " " << xy;
            }
    EXPECT_GT(solved, 0);
}

// Observations that only a root outside the model fits (a negative tau, a
// share k outside [0, 1]) are not solved: no attempt, no draw, and the
// slots hold their constrained estimate on the model's edge. Every case has
// piXY below piX or piY, which the model cannot give: piX = theta0 (k +
// (1 - k) e) <= theta0 = piXY - tau <= piXY for tau >= 0 and 0 <= k <= 1,
// as e <= 1. The roots come from Newton's method on the three equations
// with a numerical Jacobian in python3 (residuals below 1e-15); the
// residuals of the solver's equations vanish there. The edge estimates are
// worked out by hand in DivergenceOnEdgeIsTheNearestFit's way.
TEST_F(BroydenTest, RootOutsideTheModelIsNoSolution)
{
    struct Case {
        long double pi_x, pi_y, pi_xy;
        long double theta0, k, tau;   // the root outside the model
        long double edge_theta0, edge_k;
    };
    Case const cases[] = {
        // P3 and P4 of the shipped example: piX = 51/45, piY = 33/45,
        // piXY = 98/100 from their haplotypes by hand. On the edge: only
        // piX above piXY, theta0 = (51/45 + 0.98) / 2, k = 1.
        {51.0L / 45, 33.0L / 45, 0.98L, 1.3183521457162894L, 2.0550252541836946L, -0.3383521457162894L,
         (51.0L / 45 + 0.98L) / 2, 1},
        // The same pair in the other order: k turns into 1 - k.
        {33.0L / 45, 51.0L / 45, 0.98L, 1.3183521457162894L, -1.0550252541836946L, -0.3383521457162894L,
         (51.0L / 45 + 0.98L) / 2, 0},
        // Symmetric samples more alike than within: k 0.5, tau < 0; on the
        // edge both are pulled down, theta0 = 2.9 / 3.
        {1.0L, 1.0L, 0.9L, 0.9487058271767365L, 0.5L, -0.04870582717673643L, 2.9L / 3, 0.5L},
        // tau > 0, but a share k above 1 (piY above piXY); on the edge
        // theta0 = (3 + 1) / 2, k = 0.
        {0.5L, 3.0L, 1.0L, 0.10710279384226129L, 5.818045767144225L, 0.8928972061577387L, 2, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<double>(c.pi_x) << " " << static_cast<double>(c.pi_y) << " "
                                        << static_cast<double>(c.pi_xy));
        std::array<long double, 7> root = {0, c.theta0, c.k, c.tau, c.pi_x, c.pi_y, c.pi_xy};
        std::array<long double, 4> f{};
        vecfunc2(3, root.data(), f.data());
        for (int i = 1; i <= 3; ++i) EXPECT_NEAR(static_cast<double>(f[i]), 0.0, 1e-12) << i;
        EXPECT_FALSE(divergence_in_model(c.theta0, c.k, c.tau));
        EXPECT_FALSE(differences_in_model(c.pi_x, c.pi_y, c.pi_xy));

        TSolveDivTimes solver(c.pi_x, c.pi_y, c.pi_xy);
        ScriptedGenerator gen{};   // a draw would fail the test
        EXPECT_EQ(solver.solve(50, gen), 1);
        EXPECT_EQ(gen.used(), 0u);
        EXPECT_EQ(solver.converged, 0);
        EXPECT_EQ(solver.outside_model, 1);
        EXPECT_NEAR(static_cast<double>(solver.v[7]), static_cast<double>(c.edge_theta0), 1e-15);
        EXPECT_EQ(solver.v[8], 0.0L);
        EXPECT_EQ(solver.v[9], c.edge_k);
    }
}

// Observations whose piXY reaches piX and piY are the model's: an equality
// is its edge, solved like any other. A solve of them is never flagged
// outside the model.
TEST_F(BroydenTest, DifferencesInModelTakeTheirBounds)
{
    struct Case {
        long double pi_x, pi_y, pi_xy;
        bool in;
    };
    Case const cases[] = {
        {1, 1, 1, true},        {1, 0.5L, 1, true},      {0.5L, 1, 1, true},     {1, 1, 2, true},
        {1, 1, 0.999999L, false}, {1.000001L, 0.5L, 1, false}, {0.5L, 1.000001L, 1, false},
    };
    Ran3Generator gen;
    gen.seed(3);
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<double>(c.pi_x) << " " << static_cast<double>(c.pi_y) << " "
                                        << static_cast<double>(c.pi_xy));
        EXPECT_EQ(differences_in_model(c.pi_x, c.pi_y, c.pi_xy), c.in);
        TSolveDivTimes solver(c.pi_x, c.pi_y, c.pi_xy);
        (void)solver.solve(50, gen);
        EXPECT_EQ(solver.outside_model, c.in ? 0 : 1);
    }
}

// The constrained estimate of observations outside the model: the point of
// the model's closure nearest to them, tau = 0. By hand, with x = piX,
// y = piY, z = piXY and the closure {z >= x, z >= y}: only x pulled down
// when y <= (x + z) / 2, the fit (t, y, t) with t = (x + z) / 2 and k = 1;
// both pulled otherwise, the fit (t, t, t) with t = (x + y + z) / 3, k
// from the larger of x and y. Checked another way: no divergence of a grid
// over theta0, k and tau lies nearer the observations than the fit, and
// the fit is reached by the model: (t, t, t) by tau = 0, (t, y, t) as the
// limit k = 1 - e, tau = e t ln(t / y) for e -> 0, which gives (t, y, t)
// within about e t.
TEST_F(BroydenTest, DivergenceOnEdgeIsTheNearestFit)
{
    struct Case {
        long double x, y, z;
        long double theta0, k;
        long double fit_x, fit_y, fit_z;
    };
    Case const cases[] = {
        // y = 0.2 <= (2 + 1) / 2: only x pulled, t = 1.5.
        {2, 0.2L, 1, 1.5L, 1, 1.5L, 0.2L, 1.5L},
        // The mirror: k = 0.
        {0.2L, 2, 1, 1.5L, 0, 0.2L, 1.5L, 1.5L},
        // y = 0.95 above (1 + 0.8) / 2 = 0.9: both pulled, t = 2.75 / 3.
        {1, 0.95L, 0.8L, 2.75L / 3, 1, 2.75L / 3, 2.75L / 3, 2.75L / 3},
        // y = 0.9 at (1 + 0.8) / 2: the two fits meet at t = 0.9.
        {1, 0.9L, 0.8L, 0.9L, 1, 0.9L, 0.9L, 0.9L},
        // x = y: both pulled, t = 2.9 / 3, k = 1/2.
        {1, 1, 0.9L, 2.9L / 3, 0.5L, 2.9L / 3, 2.9L / 3, 2.9L / 3},
    };
    auto distance2 = [](Observed const& a, Case const& c) {
        return (a.pi_x - c.x) * (a.pi_x - c.x) + (a.pi_y - c.y) * (a.pi_y - c.y) + (a.pi_xy - c.z) * (a.pi_xy - c.z);
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<double>(c.x) << " " << static_cast<double>(c.y) << " "
                                        << static_cast<double>(c.z));
        DivergenceParameters const edge = divergence_on_edge(c.x, c.y, c.z);
        EXPECT_NEAR(static_cast<double>(edge.theta0), static_cast<double>(c.theta0), 1e-15);
        EXPECT_EQ(edge.k, c.k);
        EXPECT_EQ(edge.tau, 0.0L);

        Observed const fit{c.fit_x, c.fit_y, c.fit_z};
        long double const best = distance2(fit, c);
        long double const e = 1e-9L;
        long double const k = std::clamp(c.k, e, 1 - e);
        long double const low = std::min(c.fit_x, c.fit_y);
        long double const tau = c.fit_x == c.fit_y ? 0 : e * c.theta0 * std::log(c.theta0 / low);
        Observed const reached = observe(c.theta0, k, tau);
        EXPECT_NEAR(static_cast<double>(reached.pi_x), static_cast<double>(c.fit_x), 1e-8);
        EXPECT_NEAR(static_cast<double>(reached.pi_y), static_cast<double>(c.fit_y), 1e-8);
        EXPECT_NEAR(static_cast<double>(reached.pi_xy), static_cast<double>(c.fit_z), 1e-8);

        long double nearest = std::numeric_limits<long double>::max();
        for (int a = 1; a <= 40; ++a)
            for (int b = 1; b < 40; ++b)
                for (int t = 0; t <= 40; ++t)
                    nearest = std::min(nearest, distance2(observe(a * 0.06L, b / 40.0L, t * 0.06L), c));
        EXPECT_GE(static_cast<double>(nearest), static_cast<double>(best) - 1e-12);
    }
}

// The bounds of the model are part of it: a size share of 0 or 1 and a
// divergence time of 0 are divergences, anything beyond them is not.
TEST_F(BroydenTest, DivergenceInModelTakesItsBounds)
{
    struct Case {
        long double theta0, k, tau;
        bool in;
    };
    Case const cases[] = {
        {1, 0.5L, 1, true},  {1, 0, 0, true},       {1, 1, 2, true},       {0, 0.5L, 0, true},
        {-1e-9L, 0.5L, 1, false}, {1, -1e-9L, 1, false}, {1, 1.000001L, 1, false}, {1, 0.5L, -1e-9L, false},
    };
    for (Case const& c : cases)
        EXPECT_EQ(divergence_in_model(c.theta0, c.k, c.tau), c.in) << c.theta0 << " " << c.k << " " << c.tau;
}

TEST_F(BroydenTest, EqualObservationsSolveAtOnce)
{
    // Scale 2.5, scaled observations 1: the start u1 = 1, u2 = 0.5, u3 = 0
    // has a1 = a2 = 0, E1 = E2 = 1 and residuals 0.
    TSolveDivTimes solver(2.5L, 2.5L, 2.5L);
    ScriptedGenerator gen{};
    EXPECT_EQ(solver.solve(20, gen), 0);
    EXPECT_EQ(solver.v[7], 2.5L);
    EXPECT_EQ(solver.v[8], 0.0L);
    EXPECT_EQ(solver.v[9], 0.5L);
}

TEST_F(BroydenTest, NoAttemptWithoutTrials)
{
    TSolveDivTimes solver(1.0L, 2.0L, 3.0L);
    ScriptedGenerator gen{};
    EXPECT_EQ(solver.solve(0, gen), 1);
    EXPECT_EQ(solver.max_trials, 0);
    EXPECT_EQ(solver.converged, 0);
    EXPECT_EQ(solver.v[7], 0.0L);   // the solver never ran
    EXPECT_EQ(solver.v[4], 1.0L);
}

TEST_F(BroydenTest, NegativeThetaNeverCountsAndRestartsDrawThreeFactors)
{
    // All observations -1: scale -1, scaled values 1, a root at once with
    // u1 = 1, so theta0 = -1 on every attempt. The draws 0.495 give the
    // factor (1 + 200 * 0.495) / 100 = 1, so the second attempt starts where
    // the first did (within the rounding of 0.495); it draws three factors
    // and fails the same way.
    TSolveDivTimes solver(-1.0L, -1.0L, -1.0L);
    ScriptedGenerator gen{0.495, 0.495, 0.495};
    EXPECT_EQ(solver.solve(2, gen), 1);
    EXPECT_EQ(gen.used(), 3u);
    EXPECT_EQ(solver.converged, 0);
    // The last attempt's values stay.
    EXPECT_NEAR(static_cast<double>(solver.v[7]), -1.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(solver.v[9]), 0.5, 1e-12);
}

TEST_F(BroydenTest, RestartsMultiplySlotsSevenEightNineInTurn)
{
    // All observations -2: scale -2, scaled values 1; the first attempt finds
    // u1 = 1 at once, which is theta0 = -2 and no solution. The second starts
    // from u1 = 1, u3 = 0, u2 = 0.5 multiplied in turn by the factors of
    // U = 0, 0.25, 0.5: (1 + 0) / 100 = 0.01, (1 + 50) / 100 = 0.51 and
    // (1 + 100) / 100 = 1.01, so u1 = 0.01, u3 = 0, u2 = 0.505. With u3 = 0
    // every exponential is 1 and no equation depends on u2 (dF/du2 = 0): the
    // Jacobian is singular, the solver stops where it started, and the slots
    // hold theta0 = -2 * 0.01, tau = 0 and k = 0.505.
    TSolveDivTimes solver(-2.0L, -2.0L, -2.0L);
    ScriptedGenerator gen{0.0, 0.25, 0.5};
    EXPECT_EQ(solver.solve(2, gen), 1);
    EXPECT_EQ(gen.used(), 3u);
    EXPECT_NEAR(static_cast<double>(solver.v[7]), -0.02, 1e-15);
    EXPECT_EQ(solver.v[8], 0.0L);
    EXPECT_NEAR(static_cast<double>(solver.v[9]), 0.505, 1e-15);
    EXPECT_TRUE(log_lines().empty());
}

}  // namespace
