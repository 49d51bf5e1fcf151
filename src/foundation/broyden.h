// TBroyden and TSolveDivTimes: a globally convergent solver of small systems
// of nonlinear equations, and its use for divergence times between two
// populations of different sizes.
//
// TBroyden::broydn is the globally convergent Broyden method (Householder QR
// of the Jacobian, backtracking line search on half the sum of squared
// residuals) in extended precision. It is always given an analytic Jacobian,
// so every iteration starts from a fresh Jacobian and takes a Newton step;
// the rank-one Broyden update of the published method is never needed.
// Vectors and matrices are 1-based: x[1] .. x[n], J[1][1] .. J[n][n]. The
// residual and Jacobian functions receive the caller's x pointer itself, so
// values stored beyond x[n] reach them as parameters.
//
// TSolveDivTimes seeks theta0, k and tau of two populations that split tau
// time units ago from observed mean pairwise differences within the first
// sample (piX), within the second (piY) and between them (piXY):
//   piX  = theta0 (k + (1 - k) exp(-tau / (k theta0)))
//   piY  = theta0 ((1 - k) + k exp(-tau / ((1 - k) theta0)))
//   piXY = theta0 + tau.
// It solves the equations on the observations divided by the largest of
// them, and retries a failed solve from randomly perturbed starting values.
// The model holds only tau >= 0 and 0 <= k <= 1 (k theta0 and (1 - k)
// theta0 are the sizes of the two populations, theta0 >= 0 their
// ancestor's): a root outside them is a failed attempt like any other.
// Swapping the two samples turns k into 1 - k. Its divergences give
// exactly the observations with piXY >= piX and piXY >= piY, or come
// arbitrarily close to them (piX, piY <= theta0 = piXY - tau): observations
// with piXY below piX or piY are not solved at all, their constrained
// estimate lies on the model's edge (divergence_on_edge).
//
// The solver reports nothing: a failure is the check flag of broydn, the
// converged field and the result 1 of solve, and the caller decides.
#pragma once

#include <array>
#include <vector>

#include "foundation/random.h"

class TBroyden {
public:
    // Residuals F_1 .. F_n at x, written to f[1 .. n].
    using VecFunc = void (*)(int n, long double* x, long double* f);
    // Jacobian J[i][j] = dF_i / dx_j at x, for i, j = 1 .. n.
    using JacFunc = void (*)(int n, long double* x, long double** J);

    TBroyden(int n_unknowns, long double* unknowns, VecFunc residuals, JacFunc jacobian_function);
    virtual ~TBroyden() = default;
    TBroyden(TBroyden const&) = delete;
    TBroyden& operator=(TBroyden const&) = delete;

    // Solves F(x) = 0 from the starting point x[1 .. n_eq]. On return x holds
    // the last point and *check is 0 when a root was found, 1 when the method
    // stopped without one (a singular Jacobian, a line search that cannot
    // decrease the residuals, or max_iterations iterations).
    void broydn(long double* x, int n_eq, int* check);

    static constexpr int max_iterations = 200;
    static constexpr double residual_tolerance = 1e-4;
    static constexpr double start_tolerance = 0.01 * residual_tolerance;
    static constexpr double step_tolerance = 1e-7;
    static constexpr double max_step_factor = 1000.0;
    static constexpr double step_acceptance = 1e-4;

    int nn = 0;
    int n = 0;
    std::vector<long double> fvec;   // F at the current point, slots 1 .. nn; held during a solve
    long double* x = nullptr;        // borrowed
    JacFunc jacobian = nullptr;
    VecFunc vecfunc = nullptr;
    int has_jacobian = 0;

private:
    // The iterations of broydn on allocated work storage; returns check.
    int iterate(long double* point, int n_eq);
    // Evaluates F at x into fvec and returns half the sum of its squares.
    long double fmin(long double* point);
    // Largest |F_i| of the current fvec; infinite when one is not a number,
    // so that such a point never passes for a root.
    long double largest_residual() const;
    // Backtracks from xold along p until the residuals decrease enough;
    // x, f and fvec receive the accepted point. Returns 1 when no step
    // decreases them (x is then xold).
    int lnsrch(std::vector<long double> const& xold, long double fold, std::vector<long double> const& g,
               std::vector<long double>& p, long double* point, long double& f, long double stpmax);
};

// Residuals of the divergence-time model: x[1 .. 3] are theta0, k and tau,
// x[4 .. 6] the observations piX, piY and piXY.
void vecfunc2(int n, long double* x, long double* f);

// Analytic Jacobian of vecfunc2 with respect to x[1 .. 3].
void my_jacobian2(int n, long double* x, long double** J);

// True when theta0, k and tau are a divergence of the model: theta0 >= 0,
// 0 <= k <= 1 and tau >= 0.
bool divergence_in_model(long double theta0, long double k, long double tau);

// True when the mean differences piX, piY and piXY are those of a divergence
// of the model or lie arbitrarily close to one: piXY >= piX and piXY >= piY.
bool differences_in_model(long double pi_x, long double pi_y, long double pi_xy);

struct DivergenceParameters {
    long double theta0 = 0.0L;
    long double k = 0.0L;
    long double tau = 0.0L;
};

// The constrained estimate of mean differences outside the model (piXY
// below piX or piY): the divergence whose mean differences lie nearest to
// them by the sum of the squared residuals of the three equations, over the
// model and the limits it comes arbitrarily close to. It lies on the edge
// tau = 0, theta0 the fitted piXY:
// - only piX above piXY, piY at most (piX + piXY) / 2: the fit (t, piY, t),
//   t = (piX + piXY) / 2; theta0 = t, k = 1 (the limit of tau -> 0,
//   k -> 1 that keeps piY below theta0);
// - the same for piY with k = 0;
// - otherwise the fit (t, t, t), t = (piX + piY + piXY) / 3, where any k
//   fits; k = 1 when piX is the larger, 0 when piY is, 1/2 when they are
//   equal, as next to it.
DivergenceParameters divergence_on_edge(long double pi_x, long double pi_y, long double pi_xy);

class TSolveDivTimes : public TBroyden {
public:
    TSolveDivTimes(const long double& o1, const long double& o2, const long double& o3);

    // Solves the model in at most trials attempts, the second and later ones
    // from starting values multiplied by random factors in [0.01, 2.01)
    // drawn from gen. Returns 0 when an attempt found a root within the
    // model (divergence_in_model), 1 otherwise (also for trials of 0 or
    // less). Afterwards v[7] holds theta0, v[8] tau and v[9] k of the last
    // attempt. Observations outside the model (differences_in_model false)
    // have no root in it: solve returns 1 at once, without an attempt or a
    // draw, with outside_model 1 and the constrained estimate
    // (divergence_on_edge) in v[7] .. v[9].
    [[nodiscard]] int solve(const int& trials, Ran3Generator& gen = global_ran3());

    // 1 when the last attempt ended at a point whose scaled residuals are
    // finite and below the tolerance.
    int converged = 0;
    // 1 when the observations lie outside the model, so that no divergence
    // of it fits them; v[7] .. v[9] then hold their constrained estimate.
    int outside_model = 0;
    long double obs1;
    long double obs2;
    long double obs3;
    // Slots 1-3 the unknowns during a solve, 4-6 the observations (scaled
    // during a solve), 7-9 starting values before a solve and results after.
    std::array<long double, 10> v{};
    int max_trials = 20;

private:
    bool is_root(long double* point) const;
};
