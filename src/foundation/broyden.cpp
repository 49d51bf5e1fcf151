#include "foundation/broyden.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "foundation/errors.h"

namespace {

constexpr int not_enough_memory = 0;

using Vector = std::vector<long double>;

// Absolute values and square roots are taken in double precision.
long double abs_value(long double value) { return std::fabs(static_cast<double>(value)); }
long double square_root(long double value) { return std::sqrt(static_cast<double>(value)); }

// A 1-based square matrix of n x n long doubles with row pointers, in the
// form the Jacobian functions take.
class Matrix {
public:
    explicit Matrix(int n) : width_(n + 1), cells_(static_cast<std::size_t>(width_) * width_), row_(width_)
    {
        for (int i = 0; i < width_; ++i) row_[i] = &cells_[static_cast<std::size_t>(i) * width_];
    }
    long double& operator()(int i, int j) { return row_[i][j]; }
    long double** data() { return row_.data(); }

private:
    int width_;
    Vector cells_;
    std::vector<long double*> row_;
};

// Allocation of the work storage: a failure is a MEMORY report, which ends
// the run; without a log the failure goes on to broydn, which gives up.
Vector my_vector(int n)
{
    try {
        return Vector(static_cast<std::size_t>(n) + 1, 0.0L);
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "my_float *vector() : ", not_enough_memory);
        throw;
    }
}

Matrix my_matrix(int n)
{
    try {
        return Matrix(n);
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "my_float **my_matrix() : ", not_enough_memory);
        throw;
    }
}

// Householder QR decomposition of a in place: R above the diagonal of a, its
// diagonal in d, the reflections in the columns of a below and on the
// diagonal with their scale factors in c. True when a is singular: a column
// with nothing left from the diagonal down, or a last diagonal element of 0.
bool qrdcmp(Matrix& a, int n, Vector& c, Vector& d)
{
    bool singular = false;
    for (int k = 1; k < n; ++k) {
        long double scale = 0.0L;
        for (int i = k; i <= n; ++i) scale = std::max(scale, abs_value(a(i, k)));
        if (scale == 0.0L) {
            singular = true;
            c[k] = d[k] = 0.0L;
            continue;
        }
        long double sum = 0.0L;
        for (int i = k; i <= n; ++i) {
            a(i, k) /= scale;
            sum += a(i, k) * a(i, k);
        }
        long double sigma = a(k, k) >= 0.0L ? square_root(sum) : -square_root(sum);
        a(k, k) += sigma;
        c[k] = sigma * a(k, k);
        d[k] = -scale * sigma;
        for (int j = k + 1; j <= n; ++j) {
            long double dot = 0.0L;
            for (int i = k; i <= n; ++i) dot += a(i, k) * a(i, j);
            long double tau = dot / c[k];
            for (int i = k; i <= n; ++i) a(i, j) -= tau * a(i, k);
        }
    }
    d[n] = a(n, n);
    return singular || d[n] == 0.0L;
}

// Q transposed, accumulated from the reflections left in r by qrdcmp.
void form_qt(Matrix& r, int n, Vector const& c, Matrix& qt)
{
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) qt(i, j) = i == j ? 1.0L : 0.0L;
    for (int k = 1; k < n; ++k) {
        if (c[k] == 0.0L) continue;
        for (int j = 1; j <= n; ++j) {
            long double sum = 0.0L;
            for (int i = k; i <= n; ++i) sum += r(i, k) * qt(i, j);
            sum /= c[k];
            for (int i = k; i <= n; ++i) qt(i, j) -= sum * r(i, k);
        }
    }
}

// Solves R x = b by back-substitution, R upper triangular with diagonal d;
// b receives x.
void rsolv(Matrix& r, int n, Vector const& d, Vector& b)
{
    b[n] /= d[n];
    for (int i = n - 1; i >= 1; --i) {
        long double sum = 0.0L;
        for (int j = i + 1; j <= n; ++j) sum += r(i, j) * b[j];
        b[i] = (b[i] - sum) / d[i];
    }
}

}  // namespace

TBroyden::TBroyden(int n_unknowns, long double* unknowns, VecFunc residuals, JacFunc jacobian_function)
    : n(n_unknowns), x(unknowns), jacobian(jacobian_function), vecfunc(residuals),
      has_jacobian(jacobian_function != nullptr ? 1 : 0)
{
}

long double TBroyden::fmin(long double* point)
{
    vecfunc(nn, point, fvec.data());
    long double sum = 0.0L;
    for (int i = 1; i <= nn; ++i) sum += fvec[i] * fvec[i];
    return 0.5L * sum;
}

long double TBroyden::largest_residual() const
{
    long double largest = 0.0L;
    for (int i = 1; i <= nn; ++i) {
        if (std::isnan(fvec[i])) return HUGE_VALL;
        largest = std::max(largest, abs_value(fvec[i]));
    }
    return largest;
}

void TBroyden::broydn(long double* point, int n_eq, int* check)
{
    *check = 1;
    // Without residuals, a Jacobian or an equation there is nothing to solve.
    if (n_eq < 1 || vecfunc == nullptr || jacobian == nullptr) return;
    try {
        fvec = my_vector(n_eq);
        nn = n_eq;
        *check = iterate(point, n_eq);
    } catch (std::bad_alloc const&) {
        *check = 1;
    }
    fvec.clear();
    fvec.shrink_to_fit();
}

int TBroyden::iterate(long double* point, int n_eq)
{
    Vector c = my_vector(n_eq);
    Vector d = my_vector(n_eq);
    Vector g = my_vector(n_eq);
    Vector p = my_vector(n_eq);
    Vector xold = my_vector(n_eq);
    Matrix r = my_matrix(n_eq);
    Matrix qt = my_matrix(n_eq);

    long double f = fmin(point);
    if (largest_residual() < start_tolerance) return 0;
    long double sum = 0.0L;
    for (int i = 1; i <= n_eq; ++i) sum += point[i] * point[i];
    long double const stpmax = max_step_factor * std::max(square_root(sum), static_cast<long double>(n_eq));

    for (int iteration = 0; iteration < max_iterations; ++iteration) {
        jacobian(n_eq, point, r.data());
        if (qrdcmp(r, n_eq, c, d)) return 1;
        form_qt(r, n_eq, c, qt);
        for (int i = 1; i <= n_eq; ++i) {
            r(i, i) = d[i];
            for (int j = 1; j < i; ++j) r(i, j) = 0.0L;
        }
        // p = -Q^T F; the gradient of f is g = R^T Q^T F = -R^T p.
        for (int i = 1; i <= n_eq; ++i) {
            long double dot = 0.0L;
            for (int j = 1; j <= n_eq; ++j) dot += qt(i, j) * fvec[j];
            p[i] = -dot;
        }
        for (int i = 1; i <= n_eq; ++i) {
            long double dot = 0.0L;
            for (int j = 1; j <= i; ++j) dot += r(j, i) * p[j];
            g[i] = -dot;
        }
        std::copy(point + 1, point + n_eq + 1, xold.begin() + 1);
        long double const fold = f;
        rsolv(r, n_eq, d, p);   // the Newton step

        int const failed = lnsrch(xold, fold, g, p, point, f, stpmax);
        if (largest_residual() < residual_tolerance) return 0;
        if (failed) return 1;
        long double step = 0.0L;
        for (int i = 1; i <= n_eq; ++i)
            step = std::max(step, abs_value(point[i] - xold[i]) / std::max(abs_value(point[i]), 1.0L));
        if (step < step_tolerance) return 0;
    }
    return 1;
}

int TBroyden::lnsrch(Vector const& xold, long double fold, Vector const& g, Vector& p, long double* point,
                     long double& f, long double stpmax)
{
    long double length = 0.0L;
    for (int i = 1; i <= nn; ++i) length += p[i] * p[i];
    length = square_root(length);
    if (length > stpmax)
        for (int i = 1; i <= nn; ++i) p[i] *= stpmax / length;
    long double slope = 0.0L;
    for (int i = 1; i <= nn; ++i) slope += g[i] * p[i];
    long double relative_step = 0.0L;
    for (int i = 1; i <= nn; ++i)
        relative_step = std::max(relative_step, abs_value(p[i]) / std::max(abs_value(xold[i]), 1.0L));
    // A zero step can decrease nothing: it fails at once.
    long double const lambda_min = relative_step > 0.0L ? step_tolerance / relative_step : 2.0L;

    long double lambda = 1.0L;
    long double lambda_prev = 0.0L;
    long double f_prev = 0.0L;
    for (;;) {
        for (int i = 1; i <= nn; ++i) point[i] = xold[i] + lambda * p[i];
        f = fmin(point);
        if (lambda < lambda_min) {
            std::copy(xold.begin() + 1, xold.begin() + nn + 1, point + 1);
            return 1;
        }
        if (f <= fold + step_acceptance * lambda * slope) return 0;
        long double next;
        if (lambda == 1.0L) {
            next = -slope / (2.0L * (f - fold - slope));
        } else {
            // Minimum of the cubic through the last two trial values.
            long double const rhs1 = f - fold - lambda * slope;
            long double const rhs2 = f_prev - fold - lambda_prev * slope;
            long double const a =
                (rhs1 / (lambda * lambda) - rhs2 / (lambda_prev * lambda_prev)) / (lambda - lambda_prev);
            long double const b =
                (-lambda_prev * rhs1 / (lambda * lambda) + lambda * rhs2 / (lambda_prev * lambda_prev)) /
                (lambda - lambda_prev);
            if (a == 0.0L) {
                next = -slope / (2.0L * b);
            } else {
                long double const disc = b * b - 3.0L * a * slope;
                if (disc < 0.0L)
                    next = 0.5L * lambda;
                else if (b <= 0.0L)
                    next = (-b + square_root(disc)) / (3.0L * a);
                else
                    next = -slope / (b + square_root(disc));
            }
        }
        if (next > 0.5L * lambda) next = 0.5L * lambda;
        lambda_prev = lambda;
        f_prev = f;
        // A trial value that is not a number falls back on a tenth.
        lambda = next > 0.1L * lambda ? next : 0.1L * lambda;
    }
}

namespace {

// exp(a) of the residuals, with the arguments out of range clamped.
long double residual_exp(long double a)
{
    if (a < -300.0L) return 1e-50L;
    if (a > 300.0L) return 1e50L;
    return std::exp(static_cast<double>(a));
}

// exp(a) of the Jacobian, with clamp values of its own.
long double jacobian_exp(long double a)
{
    if (a < -300.0L) return 1.1754943508222876e-39L;
    if (a > 300.0L) return 3.4028234663852886e39L;
    return std::exp(static_cast<double>(a));
}

// The exponents -u3 / (u1 u2) and -u3 / (u1 (1 - u2)), taken as -400 where
// their denominator is 0.
long double first_exponent(long double const* x)
{
    return x[1] == 0.0L || x[2] == 0.0L ? -400.0L : -x[3] / (x[1] * x[2]);
}

long double second_exponent(long double const* x)
{
    return x[1] == 0.0L || x[2] == 1.0L ? -400.0L : -x[3] / (x[1] * (1.0L - x[2]));
}

}  // namespace

void vecfunc2(int, long double* x, long double* f)
{
    long double const u1 = x[1], u2 = x[2], u3 = x[3];
    long double const e1 = residual_exp(first_exponent(x));
    long double const e2 = residual_exp(second_exponent(x));
    f[1] = u1 * (u2 + (1.0L - u2) * e1) - x[4];
    f[2] = u1 * ((1.0L - u2) + u2 * e2) - x[5];
    f[3] = u1 + u3 - x[6];
}

void my_jacobian2(int, long double* x, long double** J)
{
    long double const u1 = x[1], u2 = x[2], u3 = x[3];
    long double const w = 1.0L - u2;
    long double const e1 = jacobian_exp(first_exponent(x));
    long double const e2 = jacobian_exp(second_exponent(x));
    J[1][1] = u2 + w * e1 + w * u3 * e1 / (u1 * u2);
    J[1][2] = u1 * (1.0L - e1 + w * u3 * e1 / (u1 * u2 * u2));
    J[1][3] = -w * e1 / u2;
    J[2][1] = w + u2 * e2 + u2 * u3 * e2 / (u1 * w);
    J[2][2] = u1 * (e2 - 1.0L - u2 * u3 * e2 / (u1 * w * w));
    J[2][3] = -u2 * e2 / w;
    J[3][1] = 1.0L;
    J[3][2] = 0.0L;
    J[3][3] = 1.0L;
}

TSolveDivTimes::TSolveDivTimes(const long double& o1, const long double& o2, const long double& o3)
    : TBroyden(3, nullptr, vecfunc2, my_jacobian2), obs1(o1), obs2(o2), obs3(o3)
{
    x = v.data();
}

// The solver also stops, reporting success, when its steps become tiny
// (spurious convergence on a flat region or at a clamped exponent); only a
// point whose residuals are finite and within the tolerance is a root.
bool TSolveDivTimes::is_root(long double* point) const
{
    std::array<long double, 4> f{};
    vecfunc2(n, point, f.data());
    for (int i = 1; i <= n; ++i) {
        if (!std::isfinite(point[i]) || !std::isfinite(f[i]) || abs_value(f[i]) >= residual_tolerance)
            return false;
    }
    return true;
}

bool divergence_in_model(long double theta0, long double k, long double tau)
{
    return theta0 >= 0.0L && k >= 0.0L && k <= 1.0L && tau >= 0.0L;
}

bool differences_in_model(long double pi_x, long double pi_y, long double pi_xy)
{
    return pi_xy >= pi_x && pi_xy >= pi_y;
}

DivergenceParameters divergence_on_edge(long double pi_x, long double pi_y, long double pi_xy)
{
    DivergenceParameters edge;
    long double const larger = std::max(pi_x, pi_y);
    long double const smaller = std::min(pi_x, pi_y);
    long double const pulled = (larger + pi_xy) / 2.0L;
    // Only the larger within difference is pulled down to piXY, unless the
    // smaller one then lies above them both.
    edge.theta0 = smaller <= pulled ? pulled : (pi_x + pi_y + pi_xy) / 3.0L;
    edge.k = pi_x > pi_y ? 1.0L : pi_x < pi_y ? 0.0L : 0.5L;
    return edge;
}

int TSolveDivTimes::solve(const int& trials, Ran3Generator& gen)
{
    converged = 0;
    outside_model = 0;
    max_trials = trials;
    v[4] = obs1;
    v[5] = obs2;
    v[6] = obs3;
    if (!differences_in_model(obs1, obs2, obs3)) {
        DivergenceParameters const edge = divergence_on_edge(obs1, obs2, obs3);
        outside_model = 1;
        v[7] = edge.theta0;
        v[8] = edge.tau;
        v[9] = edge.k;
        return 1;
    }
    for (int attempt = 1; attempt <= trials; ++attempt) {
        long double scale = std::max({v[4], v[5], v[6]});
        if (scale == 0.0L) scale = 1.0L;
        for (int slot = 4; slot <= 6; ++slot) v[slot] /= scale;

        long double const pooled = v[4] + v[5];
        v[7] = pooled / 2.0L;
        v[8] = v[6] - v[7];
        v[9] = pooled == 0.0L ? 0.5L : v[4] / pooled;
        if (attempt > 1)
            for (int slot = 7; slot <= 9; ++slot) v[slot] *= (1.0L + 200.0L * gen.next()) / 100.0L;

        v[1] = v[7];
        v[2] = v[9];
        v[3] = v[8];
        int check = 1;
        broydn(x, n, &check);
        converged = check == 0 && is_root(x) ? 1 : 0;

        for (int slot = 4; slot <= 6; ++slot) v[slot] *= scale;
        v[7] = scale * v[1];
        v[9] = v[2];
        v[8] = scale * v[3];
        // A root outside the model (a negative size or time) is no
        // solution, whatever the solver said.
        if (converged == 1 && !divergence_in_model(v[7], v[9], v[8])) converged = 0;
        if (converged == 1) return 0;
    }
    return 1;
}
