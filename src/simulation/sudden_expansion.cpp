#include "simulation/sudden_expansion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <new>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/fixed_format.h"
#include "popstats/expansion_convolution.h"
#include "popstats/neutrality.h"
#include "popstats/pop_genetics.h"
#include "simulation/coordinate_turn.h"

namespace {

// phi_m(t) = t^m / (t + 1)^(m + 1): the constant-size frequency of m
// differences.
double phi(int m, double t)
{
    if (m == 0) return 1.0 / (t + 1.0);
    return std::pow(t / (t + 1.0), m) / (t + 1.0);
}

// Search constants.
constexpr double theta1_step = 10.00001;
constexpr double theta0_step = 0.899999;
constexpr double tau_step = 1.000001;
constexpr double expand = 0.2500005;   // a moved parameter's step is divided by it (grows by 3.999992)
constexpr double shrink = 0.500001;    // an unmoved one's multiplied by it
constexpr double largest_step = 10000.0;
constexpr double largest_theta1 = 99999.0;

}  // namespace

popstats::ExpansionTerms sudden_expansion_terms(double theta0, double theta1, double tau)
{
    // phi_m(t) = q^m / (t + 1), q = t / (t + 1). With lambda = tau (theta1 + 1) / theta1
    // = tau / q1, e^-lambda tau^j / j! phi_{i-j}(theta1) = phi_i(theta1) P(N = j) for
    // N Poisson of mean lambda, so phi_i(theta1) less its part of the sum is
    // phi_i(theta1) P(N > i); and e^-lambda tau^j / j! = e^(-tau / theta1) w_j,
    // the sum of the theta0 terms the infinite-theta1 frequencies scaled by
    // e^(-tau / theta1).
    double const q0 = theta0 / (theta0 + 1.0), q1 = theta1 / (theta1 + 1.0);
    // No expansion: the constant-size frequencies, the same whatever tau
    // (the formula's terms cancel), so that the search sees equal values
    // where it compares such points.
    if (theta0 == theta1) return {.ratio = q0, .scale = theta0 + 1.0, .with_tail = false};
    return {.ratio = q1,
            .scale = theta1 + 1.0,
            .with_tail = true,
            .lambda = tau * (theta1 + 1.0) / theta1,
            .factor = std::exp(-tau / theta1) / (1.0 + theta0),
            .q = q0,
            .tau = tau};
}

std::vector<double> sudden_expansion_frequencies(double theta0, double theta1, double tau, int last)
{
    std::vector<double> f, work;
    popstats::expansion_frequencies(sudden_expansion_terms(theta0, theta1, tau), last, f, work);
    return f;
}

ann_missmatch::ann_missmatch(PopGenetics* s, settings* rs) : sample(s), run_settings(rs) {}

ann_missmatch::ann_missmatch() = default;

void ann_missmatch::init_data(double t0, double t1, double t, double)
{
    theta0 = t0;
    theta1 = t1;
    tau = t;
    pop_size = 4000000;
    max_steps = 2000;
    precision = 0.001;
}

int ann_missmatch::observed_last_class() const
{
    if (!sample || !sample->mismatchObs) return 0;
    int h = sample->mmLastClass > 0 ? sample->mmLastClass : sample->maxDifference;
    // Counts exist for classes 0 .. 2 maxDifference only.
    h = std::min(h, 2 * sample->maxDifference);
    while (h > 0 && sample->mismatchObs[h] == 0) --h;
    return std::max(h, 0);
}

int ann_missmatch::classes_for(int h)
{
    return std::max(fewest_classes, h + 3);
}

int ann_missmatch::simulated_sites(int h) const
{
    // The sites of the data: the length of the first haplotype's sequence
    // (DNA or RFLP, the data the fits run on).
    int dataSites = 0;
    if (sample && sample->haplotypeEntries.count() > 0 && sample->haplotypeEntries[0] &&
        sample->haplotypeEntries[0]->def)
        dataSites = sample->haplotypeEntries[0]->def->content.length();
    return std::max({fewest_sim_sites, dataSites, h});
}

int ann_missmatch::read_mismatch_pop(std::vector<double>& classes, std::vector<double>& freqs, int& points,
                                     long& pairs)
{
    tau = 3.0;
    theta0 = 1.0;
    theta1 = 5.0;
    pairs = 0;
    int const h = observed_last_class();
    num_sim_sites = simulated_sites(h);
    std::int64_t const* counts = sample ? sample->mismatchObs.get() : nullptr;
    // Every observed class is loaded: the arrays grow to the largest one.
    max_classes = std::max(max_classes, classes_for(h));
    std::size_t const size = static_cast<std::size_t>(max_classes + 10);
    if (classes.size() < size) classes.resize(size);
    if (freqs.size() < size) freqs.resize(size);
    for (int k = 1; k <= h + 1; ++k) {
        classes[k] = k - 1;
        freqs[k] = counts ? static_cast<double>(counts[k - 1]) : 0.0;
        pairs += counts ? counts[k - 1] : 0;
    }
    points = num_points = h + 2;
    for (int k = h + 2; k < max_classes + 10; ++k) {
        classes[k] = k - 1;
        freqs[k] = 0.0;
    }
    return 1;
}

double ann_missmatch::f_i_exp(int i)
{
    // The fit reports theta1 up to 99999, and searches no further.
    if (theta1 > largest_theta1) theta1 = largest_theta1;
    if (theta0 <= 0.0) theta0 = 1e-7;
    if (tau <= 0.0) {
        tau = 1e-7;
        if (theta0 > theta1) theta1 = theta0;
        return phi(i, theta0);
    }
    if (theta0 > theta1) {
        theta1 = theta0;
        return phi(i, theta0);
    }
    return sudden_expansion_frequencies(theta0, theta1, tau, i)[static_cast<std::size_t>(i)];
}

double ann_missmatch::tabulate_entries(std::vector<double> const& classes, int n)
{
    double const first = f_i_exp(static_cast<int>(classes[1]));
    int last = 0;
    for (int k = 2; k <= n; ++k) last = std::max(last, static_cast<int>(classes[k]));
    popstats::expansion_frequencies(sudden_expansion_terms(theta0, theta1, tau), last, table, table_work,
                                    table_weights);
    return first;
}

std::vector<double> ann_missmatch::entry_frequencies(std::vector<double> const& classes, int n)
{
    std::vector<double> f(static_cast<std::size_t>(std::max(n + 1, 1)), 0.0);
    if (n < 1) return f;
    f[1] = tabulate_entries(classes, n);
    for (int k = 2; k <= n; ++k) f[k] = table[static_cast<std::size_t>(classes[k])];
    return f;
}

double ann_missmatch::f_SRod_Harp(std::vector<double> const& classes, std::vector<double> const& freqs, int points)
{
    int const n = points - 1;
    if (n < 1) return 0.0;
    double const first = tabulate_entries(classes, n);
    double sum = (first - freqs[1]) * (first - freqs[1]);
    for (int k = 2; k <= n; ++k) {
        double const f = table[static_cast<std::size_t>(classes[k])];
        sum += (f - freqs[k]) * (f - freqs[k]);
    }
    return sum;
}

ann_missmatch::SearchEnd ann_missmatch::pattern_search(std::vector<double> const& classes,
                                                       std::vector<double> const& freqs, int points, int steps,
                                                       double eps, bool patternMoves)
{
    double s1 = theta1_step, s0 = theta0_step, st = tau_step;
    double D = 1.000001;
    int k = 0;
    char const* runaway = nullptr;
    auto ssd_now = [&] { return f_SRod_Harp(classes, freqs, points); };

    auto theta0_follows = [&] {
        if (theta0 > theta1) theta0 = theta1;
    };
    auto theta1_follows = [&] {
        if (theta1 < theta0) theta1 = theta0;
    };
    // Each turn of a parameter as simulation::coordinate_turn makes it. Tau
    // and theta0 may run away; theta1 cannot: it is held at 99999, where its
    // trials up change nothing and its step shrinks again.
    auto turn = [&](double& value, double& step, double& R, double& other, auto couple) {
        return simulation::coordinate_turn(value, step, eps, R, 1.0 / expand, shrink, other, ssd_now, couple);
    };

    if (!(steps <= 0 || eps >= 1.000001)) {
        double previousD = D;
        int previousK = k;
        for (;;) {
            double R = ssd_now();
            double const t1 = theta1, t0 = theta0, t = tau;
            (void)turn(theta1, s1, R, theta0, theta0_follows);
            if (simulation::ran_away(turn(theta0, s0, R, theta1, theta1_follows), theta0, s0, largest_step))
                runaway = "Theta0";
            else if (simulation::ran_away(
                         simulation::coordinate_turn(tau, st, eps, R, 1.0 / expand, shrink, ssd_now), tau, st,
                         largest_step))
                runaway = "Tau";
            if (runaway) {
                D = previousD;
                k = previousK;
                break;
            }
            // A move as far again along the iteration's direction, kept when
            // it lowers the SSD: it follows a valley across the axes.
            if (patternMoves && (theta1 != t1 || theta0 != t0 || tau != t)) {
                double const n1 = theta1, n0 = theta0, nt = tau;
                theta1 = 2.0 * n1 - t1;
                theta0 = 2.0 * n0 - t0;
                tau = 2.0 * nt - t;
                if (!(ssd_now() < R)) {
                    theta1 = n1;
                    theta0 = n0;
                    tau = nt;
                }
            }
            D = std::max({st, s0, s1 / (1.0 + theta1)});
            if (k + 1 >= steps) break;
            if (D <= eps) break;
            previousD = D;
            previousK = k;
            ++k;
        }
    }
    double const ssd = ssd_now();
    return {theta0, theta1, tau, ssd, D, k + 1, runaway};
}

double ann_missmatch::mean_class(std::vector<double> const& classes, std::vector<double> const& freqs, int points)
{
    double total = 0.0, S1 = 0.0;
    for (int k = 1; k <= points - 1; ++k) {
        total += freqs[k];
        S1 += classes[k] * freqs[k];
    }
    return total > 0.0 ? S1 / total : 0.0;
}

popstats::MomentExpansion ann_missmatch::moment_start(std::vector<double> const& classes,
                                                      std::vector<double> const& freqs, int points)
{
    double total = 0.0, S2 = 0.0;
    for (int k = 1; k <= points - 1; ++k) {
        total += freqs[k];
        S2 += classes[k] * classes[k] * freqs[k];
    }
    if (!(total > 0.0)) return {};
    double const mean = mean_class(classes, freqs, points);
    return popstats::moment_expansion(mean, S2 / total - mean * mean);
}

int ann_missmatch::hook_jeeves_rh(std::vector<double> const& classes, std::vector<double> const& freqs, int points,
                                  int steps, double eps, Starts starts)
{
    // Searches from the parameters given, from where the data point (the
    // moment estimates of tau and theta0 with theta1 at 99999, the largest
    // searched: their model's theta1 is infinite, and tau and theta1 at the
    // mean difference with theta0 0) and from the three best points, of
    // different ages, of a grid around the mean difference. A
    // search from the given values alone creeps towards data whose tau is
    // in the hundreds or more, a step of tau of 1 at first; the SSD may
    // have minima apart along tau + theta0 (the mean), towards a small
    // theta1 and along tau. The search of lowest SSD is kept (the earlier
    // one on a tie).
    // A bootstrap replicate starts from the data's fit, which it was
    // simulated under, and from the best point of the grid alone: from
    // there its searches reach the minima of all the starts at two fifths
    // of their cost.
    SearchEnd kept = pattern_search(classes, freqs, points, steps, eps, false);
    auto search_from = [&](double t0, double t1, double t) {
        theta0 = t0;
        theta1 = t1;
        tau = t;
        SearchEnd const end = pattern_search(classes, freqs, points, steps, eps, false);
        if (end.ssd < kept.ssd) kept = end;
    };
    popstats::MomentExpansion const moments = moment_start(classes, freqs, points);
    double const mean = mean_class(classes, freqs, points);
    if (starts == Starts::data) {
        search_from(moments.theta0, largest_theta1, moments.tau);
        search_from(0.0, mean, mean);
    }
    std::size_t const gridStarts = starts == Starts::data ? 3 : 1;
    std::array<std::vector<double>, 3> const grid = {
        simulation::start_taus(mean), std::vector<double>{0.0, 0.25 * mean},
        std::vector<double>{0.3 * mean, mean, 3.0 * mean, 10.0 * mean, largest_theta1}};
    for (auto const& p : simulation::lowest_grid_points(grid, gridStarts, [&](std::array<double, 3> const& x) {
             tau = x[0];
             theta0 = x[1];
             theta1 = x[2];
             return f_SRod_Harp(classes, freqs, points);
         }))
        search_from(p[1], p[2], p[0]);
    // The search kept starts afresh from where it ended, its steps small
    // again and with moves along the last iteration's direction, for as
    // long as that lowers the SSD: a search whose steps grew large while it
    // travelled, or that crept along a valley one parameter at a time, may
    // end short of the least-squares point. Each round ends no higher than
    // it started.
    simulation::polish(kept.ssd, [&] {
        theta0 = kept.theta0;
        theta1 = kept.theta1;
        tau = kept.tau;
        SearchEnd const again = pattern_search(classes, freqs, points, steps, eps, true);
        if (again.ssd < kept.ssd || (again.ssd == kept.ssd && again.D <= eps)) kept = again;
    });
    theta0 = kept.theta0;
    theta1 = kept.theta1;
    tau = kept.tau;
    last_ssd = kept.ssd;
    search_iterations = kept.iterations;
    runaway_parameter = kept.runaway;
    if (kept.D > eps) {
        if (_AOS_ && _AOS_->good())
            *_AOS_ << "\t\tno convergence after " << kept.iterations << " steps (#=" << kept.D << ")\n";
        not_converged = 1;
    }
    if (theta1 > largest_theta1) theta1 = largest_theta1;
    return kept.D <= eps ? 1 : 0;
}

void ann_missmatch::write_stop_note(std::ostream& out) const
{
    out << "(The search stopped after " << search_iterations << " iterations, ";
    if (runaway_parameter)
        out << "when the step of " << runaway_parameter << " passed " << static_cast<long>(largest_step);
    else
        out << "without converging";
    out << ";\n the values reported are where it stopped, not a least-squares estimate.)\n";
}

double ann_missmatch::compute_raggedness_index(std::vector<double> const&, std::vector<double> const& freqs, int n)
{
    if (n <= 0) return n == 0 ? freqs[0] * freqs[0] : 0.0;
    double r = freqs[n] * freqs[n], total = 0.0;
    for (int k = 2; k <= n; ++k) r += (freqs[k] - freqs[k - 1]) * (freqs[k] - freqs[k - 1]);
    for (int k = 1; k <= n; ++k) total += freqs[k];
    return total > 0.0 ? r / (total * total) : r;
}

bool ann_missmatch::load_observed(std::vector<double>& classes, std::vector<double>& freqs,
                                  std::vector<double>& model, int& points, long& pairs)
{
    try {
        max_classes = std::max(max_classes, classes_for(observed_last_class()));
        std::size_t const size = static_cast<std::size_t>(max_classes + 10);
        classes.assign(size, 0.0);
        freqs.assign(size, 0.0);
        model.assign(size, 0.0);
    } catch (std::bad_alloc const&) {
        if (_AOS_) *_AOS_ << "Unable to allocate enough memory for covar and alpha matrices\n" << "exiting\n";
        failed = 1;
        return false;
    }
    (void)read_mismatch_pop(classes, freqs, points, pairs);
    if (pairs > 0)
        for (int k = 0; k <= points; ++k) freqs[k] /= static_cast<double>(pairs);
    return true;
}

void ann_missmatch::write_fit_table(std::ostream& out, std::vector<double> const& classes,
                                    std::vector<double> const& freqs, std::vector<double> const& model, int points,
                                    long pairs, int ruleWidth, char const* heading)
{
    std::string const rule(static_cast<std::size_t>(ruleWidth), '-');
    double const P = static_cast<double>(pairs);
    out << rule << "\n" << heading << rule << "\n";
    for (int k = 1; k <= points; ++k)
        out << FixedCell{classes[k], 13, 1} << FixedCell{P * freqs[k], 13, 1} << FixedCell{P * model[k], 13, 1} << "\n";
    out << rule << "\n";
}

void ann_missmatch::solve_least_square_rh(std::ostream& out)
{
    std::vector<double> classes, freqs, model;
    int points = 0;
    long pairs = 0;
    if (!load_observed(classes, freqs, model, points, pairs)) return;
    (void)hook_jeeves_rh(classes, freqs, points, max_steps, precision);
    obs_ssd = last_ssd;
    if (out.good()) {
        out << "\nTau                                 : " << Fixed{tau, 12, 3}
            << "\nTheta0                              : " << Fixed{theta0, 12, 3}
            << "\nTheta1                              : " << Fixed{theta1, 12, 3} << "\n";
        // The search holds theta0 <= theta1 (an expansion, or no change):
        // a fit that ends with the two equal sits on that bound.
        if (theta0 >= theta1)
            out << "\nThe fit ends on its bound theta0 = theta1 (no size change): the search keeps\n"
                << "theta0 at most theta1, so a decline (theta0 above theta1) may fit better.\n";
        if (not_converged) {
            out << "\nLeast-square procedure to fit expected and observed"
                << "\nmismatch distribution did not converge after " << max_steps << "steps \n";
            write_stop_note(out);
            out << "\n";
        }
    }
    obs_raggedness = compute_raggedness_index(classes, freqs, points);
    ssd = obs_ssd;
    raggedness = obs_raggedness;
    std::vector<double> const expected = entry_frequencies(classes, points);
    std::copy(expected.begin() + 1, expected.end(), model.begin() + 1);
    if (num_boot == 0) {
        write_fit_table(out, classes, freqs, model, points, pairs, 41, "        #Diff     Observed    Model Freq.\n");
        return;
    }
    make_bootstrap(classes, freqs, model, points, max_classes, out, pairs);
}
