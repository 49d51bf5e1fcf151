#include "simulation/spatial_expansion.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "foundation/fixed_format.h"
#include "foundation/output_aside.h"
#include "foundation/random.h"
#include "foundation/stop_signals.h"
#include "foundation/temporary_files.h"
#include "popstats/expansion_convolution.h"
#include "popstats/neutrality.h"
#include "popstats/pop_genetics.h"
#include "simulation/coordinate_turn.h"
#include "simulation/log_search.h"

namespace {

constexpr double largest_float = 3.4028234663852886e38;   // the searches' starting best SSD
constexpr double largest_step = 10000.0;
constexpr double largest_M = 99999.0;
constexpr double exponent_cut = 300.0;
// The searches in the logarithms: their first steps (a factor of 1.65) and
// the range of the parameters they search (M and the 4-parameter fit's
// theta1 up to largest_M).
constexpr double log_first_step = 0.5;
constexpr double smallest_searched = 1e-6;
constexpr double largest_unbounded = 1e9;
constexpr char const* results_sheet = "glob_res.xl";

// Scales of the random starts from the observed relative frequencies:
// Ms = 1/y - 1 for the frequency y of class 0 (100 when y is 0), and the
// mean number of differences m.
struct StartScales {
    double Ms;
    double m;
};

StartScales start_scales(std::vector<double> const& classes, std::vector<double> const& freqs, int points)
{
    (void)classes;
    StartScales s{100.0, 0.0};
    if (points >= 2 && freqs[1] > 0.0) s.Ms = 1.0 / freqs[1] - 1.0;
    for (int k = 1; k <= points - 1; ++k) s.m += (k - 1) * freqs[k];
    return s;
}

double uniform()
{
    return global_ran3().next();
}

}  // namespace

void ensure_results_sheet()
{
    // A file or directory of that name is kept as it is; at a link or a
    // special file the sheet is made anew, never written through.
    std::error_code ec;
    std::filesystem::file_type const type = std::filesystem::symlink_status(results_sheet, ec).type();
    if (type == std::filesystem::file_type::regular || type == std::filesystem::file_type::directory) return;
    // Written aside and renamed into place with the stop signals held off:
    // a stop then comes once the sheet stands whole, and a failed write
    // leaves no sheet, which the next fit makes, never one cut short that
    // no run would write again.
    foundation::SignalsHeldOff const held_off;
    TemporaryFiles aside_files("the run");
    OutputAside aside(results_sheet, aside_files);
    OutputFile sheet = aside.open();
    if (!sheet.is_open()) {
        report_unwritten_file(results_sheet, std::strerror(errno));
        return;
    }
    sheet << "Data file\tTau\tC.I. Tau\tTheta1\tC.I. Theta1\tTheta0\tC.I. Theta0\tP-value\tSignif. 5%\tTau (R-H)"
          << "\tTheta1 (R-H)\tTheta0 (R-H)" << "\n";
    // A failed write has been reported by the stream.
    if (!aside.put_in_place(sheet) && !sheet.fail()) report_unwritten_file(results_sheet, std::strerror(errno));
}

popstats::ExpansionTerms spatial_expansion_terms(double theta0, double theta1, double tau, double M, bool cut_E)
{
    // With w_j = e^-tau tau^j / j!, C_i(r) = sum_j w_j r^(i-j) and
    // x = (1 + M) tau / theta1:
    //   G sum_j (theta0/(1+theta0))^j tau^(i-j)/(i-j)! = (M + e^-x) C_i(theta0/(1+theta0)),
    //   the frequencies after a sudden expansion from theta0 to an infinite
    //   theta1 scaled by (M + e^-x) / (1 + M);
    //   the first term less E / b sum_j tau^j/j! (theta1/b)^(i-j) is
    //   theta1^i / b^(i+1) P(N > i), N Poisson of mean tau b / theta1 = tau + x
    //   (the whole first term when E is dropped).
    double const b = theta1 + M + 1.0;
    double const x = (1.0 + M) * tau / theta1;
    double const y = tau * b / theta1;
    double const T = (M + (x < exponent_cut ? std::exp(-x) : 0.0)) / (1.0 + M);
    return {.ratio = theta1 / b,
            .scale = b,
            .with_tail = !(cut_E && y > exponent_cut),
            .lambda = y,
            .factor = T / (1.0 + theta0),
            .q = theta0 / (1.0 + theta0),
            .tau = tau};
}

std::vector<double> spatial_expansion_frequencies(double theta0, double theta1, double tau, double M, bool cut_E,
                                                  int last)
{
    std::vector<double> f, work;
    popstats::expansion_frequencies(spatial_expansion_terms(theta0, theta1, tau, M, cut_E), last, f, work);
    return f;
}

mismatchSpatialExpansion::mismatchSpatialExpansion(PopGenetics* s, settings* rs) : ann_missmatch(s, rs)
{
    ensure_results_sheet();
}

void mismatchSpatialExpansion::init_data(double t0, double t1, double t, double m, double)
{
    ann_missmatch::init_data(t0, t1, t, 0.0);
    M = m;
}

void mismatchSpatialExpansion::correct_parameters(bool fourParameters)
{
    if (fourParameters) {
        if (theta0 <= 0.0) theta0 = 0.01;
        if (theta1 <= 0.0) theta1 = 0.01;
    } else if (theta1 <= 0.0) {
        theta1 = theta0 = 0.01;
    }
    if (M <= 0.0) M = 1e-5;
    // The fits report M up to 99999, and search no further; so does the
    // 4-parameter fit with theta1. Past them the model hardly changes (a
    // sudden expansion to an infinite size), and a search that followed the
    // data there would never settle.
    if (M > largest_M) M = largest_M;
    if (fourParameters && theta1 > largest_M) theta1 = largest_M;
    if (tau <= 0.0) tau = 1e-5;
}

popstats::NonzeroClasses mismatchSpatialExpansion::tabulate(bool fourParameters, int last)
{
    popstats::ExpansionTerms const terms = fourParameters ? spatial_expansion_terms(theta0, theta1, tau, M, false)
                                                          : spatial_expansion_terms(theta1, theta1, tau, M, true);
    return popstats::expansion_frequencies(terms, last, table, table_work, table_weights);
}

std::vector<double> const& mismatchSpatialExpansion::model_table(bool fourParameters, int last)
{
    correct_parameters(fourParameters);
    (void)tabulate(fourParameters, last);
    return table;
}

std::vector<double> mismatchSpatialExpansion::entry_frequencies(bool fourParameters,
                                                                std::vector<double> const& classes, int n)
{
    std::vector<double> f(static_cast<std::size_t>(std::max(n + 1, 1)), 0.0);
    if (n < 1) return f;
    int last = 0;
    for (int k = 1; k <= n; ++k) last = std::max(last, static_cast<int>(classes[k]));
    std::vector<double> const& model = model_table(fourParameters, last);
    for (int k = 1; k <= n; ++k) f[k] = model[static_cast<std::size_t>(classes[k])];
    return f;
}

// The last points evaluated, kept in a ring, with their SSDs. A search
// evaluates its point again at the start of each iteration and once it
// ends, a trial of M (or theta1) up from its bound of 99999 is the point
// itself, and a trial down may return to a point just left: a fifth to a
// quarter of the evaluations of a fit of the data are of a point among the
// last sixteen. A point's SSD is the same however often it is evaluated,
// so that the search takes the same path at less cost.
class mismatchSpatialExpansion::RecentSsds {
public:
    using Point = std::array<double, 4>;   // theta0, theta1, tau, M, corrected
    double const* find(Point const& p) const
    {
        for (std::size_t i = 0; i < count; ++i)
            if (points[i] == p) return &ssds[i];
        return nullptr;
    }
    void add(Point const& p, double ssd)
    {
        points[next] = p;
        ssds[next] = ssd;
        next = (next + 1) % kept;
        count = std::min(count + 1, kept);
    }

private:
    static constexpr std::size_t kept = 16;
    std::array<Point, kept> points{};
    std::array<double, kept> ssds{};
    std::size_t next = 0, count = 0;
};

mismatchSpatialExpansion::ObservedEntries mismatchSpatialExpansion::observed_entries(
    std::vector<double> const& classes, std::vector<double> const& freqs, int points)
{
    ObservedEntries e;
    e.n = points - 1;
    e.consecutive = true;
    for (int k = 1; k <= e.n; ++k) {
        e.last = std::max(e.last, static_cast<int>(classes[k]));
        if (classes[k] != k - 1) e.consecutive = false;
        if (freqs[k] != 0.0) e.nonzero.push_back(k);
    }
    return e;
}

namespace {

// Sum over entries 1 .. n of (table[k - 1] - freqs[k])^2, entry k holding
// class k - 1, in the order of the entries, less the entries whose class is
// 0 in the table and whose frequency is 0: their terms are 0, and adding 0
// leaves the sum as it is. So the sum is that over every entry, at the cost
// of the table's classes that may be nonzero (a few standard deviations of
// the Poisson count around tau, where the data's classes run to tens of
// thousands) and of the observed entries (`observed`, ascending).
double deviations(std::vector<double> const& table, popstats::NonzeroClasses const& nonzero,
                  std::vector<double> const& freqs, int n, std::vector<int> const& observed)
{
    // The entries of the classes that may be nonzero: two runs, one when
    // they meet.
    std::array<std::pair<int, int>, 2> runs = {
        {{1, std::min(nonzero.head_end, n)}, {std::max(nonzero.body_first + 1, 1), std::min(nonzero.body_end, n)}}};
    if (runs[1].first <= runs[0].second + 1) {
        runs[0].second = std::max(runs[0].second, runs[1].second);
        runs[1] = {1, 0};
    }
    double sum = 0.0;
    auto add = [&](int k) {
        double const f = table[static_cast<std::size_t>(k - 1)];
        sum += (f - freqs[k]) * (f - freqs[k]);
    };
    std::size_t o = 0;   // the next observed entry
    for (auto const& [from, to] : runs) {
        if (from > to) continue;
        for (; o < observed.size() && observed[o] < from; ++o) add(observed[o]);
        for (int k = from; k <= to; ++k) add(k);
        while (o < observed.size() && observed[o] <= to) ++o;
    }
    for (; o < observed.size(); ++o) add(observed[o]);
    return sum;
}

}  // namespace

double mismatchSpatialExpansion::model_ssd(bool fourParameters, ObservedEntries const& entries,
                                           std::vector<double> const& classes, std::vector<double> const& freqs,
                                           RecentSsds& recent)
{
    int const n = entries.n;
    if (n < 1) return 0.0;
    correct_parameters(fourParameters);
    RecentSsds::Point const point{theta0, theta1, tau, M};
    if (double const* known = recent.find(point)) return *known;
    popstats::NonzeroClasses const nonzero = tabulate(fourParameters, entries.last);
    double sum = 0.0;
    if (entries.consecutive) {
        sum = deviations(table, nonzero, freqs, n, entries.nonzero);
    } else {
        for (int k = 1; k <= n; ++k) {
            double const f = table[static_cast<std::size_t>(classes[k])];
            sum += (f - freqs[k]) * (f - freqs[k]);
        }
    }
    recent.add(point, sum);
    return sum;
}

int mismatchSpatialExpansion::hook_jeeves_spatial_exp_3_par(std::vector<double> const& classes,
                                                            std::vector<double> const& freqs, int points,
                                                            int steps, double eps, Starts starts)
{
    StartScales const scale = start_scales(classes, freqs, points);
    ObservedEntries const entries = observed_entries(classes, freqs, points);
    RecentSsds recent;
    auto ssd = [&] { return model_ssd(false, entries, classes, freqs, recent); };
    auto theta_follows = [&] { theta0 = theta1; };
    // The lowest point found so far, and how the search that reached it
    // ended (a converged search kept over an unconverged one of the same
    // SSD).
    double Q = largest_float;
    double bestTheta = theta1, bestTau = tau, bestM = M;
    bool remembered = false;
    double bestD = 0.95;
    int bestIterations = 0;
    char const* bestRunaway = nullptr;
    auto consider = [&](double D, int t, char const* runaway) {
        last_ssd = ssd();
        if (last_ssd < Q || !remembered || (last_ssd == Q && eps > D)) {
            if (last_ssd < Q) Q = last_ssd;
            bestTheta = theta1;
            bestTau = tau;
            bestM = M;
            bestIterations = t;
            bestRunaway = runaway;
            bestD = D;
            remembered = true;
        }
    };
    // One start of the coordinate search: from theta, tau and M, its steps
    // scaled to the data. Theta and tau may run away
    // (simulation::ran_away); M cannot: it is held at 99999, where its
    // trials up change nothing and its step shrinks again.
    auto start_at = [&](double theta, double startTau, double startM) {
        theta1 = theta0 = theta;
        tau = startTau;
        M = startM;
        double sM = 0.5 * scale.Ms + 0.5, sTheta = 0.95, sTau = 0.5 + 0.5 * scale.m;
        double D = 0.95;
        int t = 0;
        char const* runaway = nullptr;
        if (steps > 0 && eps < 0.95) {
            for (;;) {
                double R = ssd();
                (void)simulation::coordinate_turn(M, sM, eps, R, 4.0, 0.5, ssd);
                if (simulation::ran_away(
                        simulation::coordinate_turn(theta1, sTheta, eps, R, 4.0, 0.5, theta0, ssd, theta_follows),
                        theta1, sTheta, largest_step)) {
                    runaway = "Theta";
                    break;
                }
                if (simulation::ran_away(simulation::coordinate_turn(tau, sTau, eps, R, 4.0, 0.5, ssd), tau, sTau,
                                         largest_step)) {
                    runaway = "Tau";
                    break;
                }
                D = std::max({sTau, sTheta, sM / 20.0});
                ++t;
                if (t >= steps || D <= eps) break;
            }
        }
        consider(D, t, runaway);
    };
    // One search in the logarithms of tau, theta and M (simulation::log_search).
    auto set = [&](std::array<double, 3> const& x) {
        tau = x[0];
        theta1 = theta0 = x[1];
        M = x[2];
    };
    // The searches in the logarithms run where the coordinate search would
    // move (an iteration limit above 0, a precision below their first step).
    bool const inLogs = steps > 0 && eps < log_first_step;
    auto log_from = [&](std::array<double, 3> const& x) {
        simulation::LogSearchEnd<3> const end =
            simulation::log_search<3>(x, {{smallest_searched, smallest_searched, smallest_searched},
                                          {largest_unbounded, largest_unbounded, largest_M}},
                                      log_first_step, eps, steps, [&](std::array<double, 3> const& p) {
                                          set(p);
                                          return ssd();
                                      });
        set(end.x);
        consider(end.largestStep, end.iterations, nullptr);
    };
    // A bootstrap replicate, simulated under the data's fit, starts there
    // and from the first random start alone: with the start where the data
    // point, its searches reach the minima of all the starts at two fifths
    // of their cost. The other random starts still take their draws, so
    // that the replicates that follow are simulated from the same stream.
    if (starts == Starts::replicate) start_at(theta1, tau, M);
    for (int start = 0; start < 3; ++start) {
        double const u1 = uniform(), u2 = uniform(), u3 = uniform();
        if (start == 0 || starts == Starts::data)
            start_at(5.0 * u1, u2 * scale.m * 1.5 + 0.5 * scale.m, u3 * scale.Ms * 1.5 + 0.5 * scale.Ms);
    }
    // The start where the data point: the moment estimates of theta (theta0)
    // and tau with the largest M, whose model is the sudden expansion from
    // theta to an infinite one.
    popstats::MomentExpansion const data = moment_start(classes, freqs, points);
    start_at(data.theta0, data.tau, largest_M);
    // And from the five best points, of different ages, of a grid around the
    // mean difference and of a second grid of ages closer together
    // (simulation::close_start_taus), and, in the logarithms, from the floor
    // of each valley along M of a grid of the first ages by theta up to the
    // mean difference and M from 0.01 (not for a replicate).
    if (starts == Starts::data) {
        auto ssd_at = [&](std::array<double, 3> const& x) {
            set(x);
            return ssd();
        };
        std::array<std::vector<double>, 3> const axes = {std::vector<double>{},
                                                         std::vector<double>{0.01, 0.1 * scale.m, 0.5 * scale.m},
                                                         std::vector<double>{0.3, 3.0, 30.0, 1000.0, largest_M}};
        for (auto const& p : simulation::grid_starts(axes, scale.m, 5, ssd_at)) start_at(p[1], p[0], p[2]);
        std::array<std::vector<double>, 3> const alongM = {
            std::vector<double>{}, std::vector<double>{0.01, 0.1 * scale.m, 0.5 * scale.m, scale.m},
            std::vector<double>{0.01, 0.3, 3.0, 30.0, 1000.0, largest_M}};
        if (inLogs)
            for (auto const& p : simulation::floors_along_last(alongM, scale.m, ssd_at)) log_from(p);
    }
    // The lowest point is searched again in the logarithms, from where it
    // lies, while that lowers the SSD: the fit reports that last search,
    // which ends no higher than it started, and says it converged when that
    // search did.
    if (inLogs)
        simulation::polish(Q, [&] {
            Q = largest_float;
            log_from({bestTau, bestTheta, bestM});
        });
    search_iterations = bestIterations;
    runaway_parameter = bestRunaway;
    last_ssd = Q;
    theta1 = theta0 = bestTheta;
    tau = bestTau;
    M = std::min(bestM, largest_M);
    bool const converged = eps > bestD;
    not_converged = converged ? 0 : 1;
    return converged ? 1 : 0;
}

int mismatchSpatialExpansion::hook_jeeves_spatial_exp_4_par(std::vector<double> const& classes,
                                                            std::vector<double> const& freqs, int points,
                                                            int steps, double eps)
{
    StartScales const scale = start_scales(classes, freqs, points);
    ObservedEntries const entries = observed_entries(classes, freqs, points);
    RecentSsds recent;
    auto ssd = [&] { return model_ssd(true, entries, classes, freqs, recent); };
    auto lower_theta0 = [&] {
        if (theta0 > theta1) theta0 = theta1;
    };
    double Q = largest_float;
    double best0 = theta0, best1 = theta1, bestTau = tau, bestM = M;
    bool remembered = false;
    int bestIterations = 0;
    double bestD = 0.0;
    char const* bestRunaway = nullptr;
    // The steps and the convergence measure carry over from one random start
    // to the next: a start after a converged one only compares its random
    // values. The other starts search with steps of their own.
    double s1 = 0, sTau = 0, sM = 0, s0 = 0, D = 0;
    auto first_steps = [&] {
        s1 = 0.95;
        sTau = 0.89;
        sM = 1.1;
        s0 = 1.0;
        D = 0.95;
    };
    first_steps();
    // The point where the parameters stand is the lowest so far when its
    // SSD is below Q (or equal, the search that reached it converged).
    auto remember = [&](double endD, int iterations, char const* runaway) {
        last_ssd = ssd();
        if (last_ssd < Q || !remembered || (last_ssd == Q && endD <= eps)) {
            if (last_ssd < Q) Q = last_ssd;
            best0 = theta0;
            best1 = theta1;
            bestTau = tau;
            bestM = M;
            bestIterations = iterations;
            bestD = endD;
            bestRunaway = runaway;
            remembered = true;
        }
    };
    auto search_from = [&](double startTheta0, double startTheta1, double startTau, double startM) {
        theta0 = startTheta0;
        theta1 = startTheta1;
        tau = startTau;
        M = startM;
        int t = 0;
        char const* runaway = nullptr;
        // A moved parameter's step grows four-fold, as in the 3-parameter
        // search, rather than keeping its size (a search whose steps never
        // grew stopped still creeping towards a large theta1, M or tau), so
        // that the search follows data to a tau in the thousands and to
        // theta1 and M at 99999 within its iterations. Theta1 and M are
        // held at 99999, where their trials up change nothing and their
        // steps shrink again; tau and theta0 may run away
        // (simulation::ran_away).
        double R = 0.0;
        auto turn = [&](double& value, double& step) {
            return simulation::coordinate_turn(value, step, eps, R, 4.0, 0.5, ssd);
        };
        if (steps > 0 && D > eps) {
            for (;;) {
                R = ssd();
                (void)simulation::coordinate_turn(theta1, s1, eps, R, 4.0, 0.5, theta0, ssd, lower_theta0);
                if (simulation::ran_away(turn(tau, sTau), tau, sTau, largest_step)) runaway = "Tau";
                if (!runaway) (void)turn(M, sM);
                if (!runaway && simulation::ran_away(turn(theta0, s0), theta0, s0, largest_step)) runaway = "Theta0";
                if (runaway) {
                    first_steps();   // the next start does not inherit the runaway's steps
                    break;
                }
                D = std::max({s1, sTau, s0 / 10.0, sM / 20.0});
                if (t + 1 >= steps || D <= eps) break;
                ++t;
            }
        }
        remember(D, t + 1, runaway);
    };
    auto search_afresh = [&](double startTheta0, double startTheta1, double startTau, double startM) {
        first_steps();
        search_from(startTheta0, startTheta1, startTau, startM);
    };
    for (int start = 0; start < 10; ++start) {
        double const u1 = uniform(), u2 = uniform(), u3 = uniform(), u4 = uniform();
        search_from(2.0 * u2, 5.0 * u1, u3 * scale.m * 1.5 + 0.5 * scale.m, u4 * scale.Ms * 1.5 + 0.5 * scale.Ms);
    }
    popstats::MomentExpansion const data = moment_start(classes, freqs, points);
    search_afresh(data.theta0, data.theta0, data.tau, largest_M);
    // One search in the logarithms of tau, theta0, theta1 and M
    // (simulation::log_search), with no coupling of theta0 to theta1.
    auto set = [&](std::array<double, 4> const& x) {
        tau = x[0];
        theta0 = x[1];
        theta1 = x[2];
        M = x[3];
    };
    bool const inLogs = steps > 0 && eps < log_first_step;   // as in the 3-parameter search
    auto log_from = [&](std::array<double, 4> const& x) {
        simulation::LogSearchEnd<4> const end = simulation::log_search<4>(
            x, {{smallest_searched, smallest_searched, smallest_searched, smallest_searched},
                {largest_unbounded, largest_unbounded, largest_M, largest_M}},
            log_first_step, eps, steps, [&](std::array<double, 4> const& p) {
                set(p);
                return ssd();
            });
        set(end.x);
        remember(end.largestStep, end.iterations, nullptr);
    };
    // And from the five best points of a grid around the mean difference
    // and of a second grid of ages closer together, theta1 and M of 0.01
    // among them: a trial of theta1 below theta0 lowers theta0 with it, so
    // that a least-squares theta1 below theta0 is reached only from a start
    // there; and, in the logarithms, from the floor of each valley along M
    // of the first grid with M up to 99999.
    auto ssd_at = [&](std::array<double, 4> const& x) {
        set(x);
        return ssd();
    };
    std::array<std::vector<double>, 4> axes = {
        std::vector<double>{}, std::vector<double>{0.01, 0.25 * scale.m},
        std::vector<double>{0.01, 0.3 * scale.m, scale.m, 3.0 * scale.m, 10.0 * scale.m},
        std::vector<double>{0.01, 0.3, 3.0, 30.0, 1000.0}};
    for (auto const& p : simulation::grid_starts(axes, scale.m, 5, ssd_at)) search_afresh(p[1], p[2], p[0], p[3]);
    axes[3].push_back(largest_M);
    if (inLogs)
        for (auto const& p : simulation::floors_along_last(axes, scale.m, ssd_at)) log_from(p);
    // The lowest point is searched again in the logarithms while that lowers
    // the SSD (see the 3-parameter search).
    if (inLogs)
        simulation::polish(Q, [&] {
            Q = largest_float;
            log_from({bestTau, best0, best1, bestM});
        });
    // The fit converged when the search whose values it reports did, not
    // when every start did: some start of so many always stops short of
    // 2000 iterations' reach, and the flag would say nothing.
    search_iterations = bestIterations;
    runaway_parameter = bestRunaway;
    last_ssd = Q;
    theta0 = best0;
    theta1 = best1;
    tau = bestTau;
    M = bestM;
    if (bestD > eps) {
        if (_AOS_ && _AOS_->good())
            *_AOS_ << "\t\tno convergence after " << bestIterations << " steps (#=" << bestD << ")\n";
        not_converged = 1;
    }
    return bestD <= eps ? 1 : 0;
}

void mismatchSpatialExpansion::solve_least_square_spatial_expansion_3_par(std::ostream& out)
{
    std::vector<double> classes, freqs, model;
    int points = 0;
    long pairs = 0;
    if (!load_observed(classes, freqs, model, points, pairs)) return;
    (void)hook_jeeves_spatial_exp_3_par(classes, freqs, points, max_steps, precision);
    obs_ssd = last_ssd;
    std::string const rule(63, '=');
    if (out.good())
        out << "\n\n" << rule << "\n" << "Parameters of the spatial expansion assuming constant deme size\n" << rule
            << "\n\n";
    if (not_converged) {
        out << "\nLeast-square procedure to fit expected to observed mismatch distribution\n"
            << "did not converge after " << max_steps << " steps\n";
        write_stop_note(out);
        out << "\n";
    }
    out << "\nTau                                 : " << Fixed{tau, 12, 3}
        << "\nTheta                               : " << Fixed{theta1, 12, 3}
        << "\nM                                   : " << Fixed{M, 12, 3} << "\n";
    obs_raggedness = compute_raggedness_index(classes, freqs, points);
    ssd = obs_ssd;
    raggedness = obs_raggedness;
    std::vector<double> const expected = entry_frequencies(false, classes, points);
    std::copy(expected.begin() + 1, expected.end(), model.begin() + 1);
    if (num_boot == 0)
        write_fit_table(out, classes, freqs, model, points, pairs, 43, "          #Diff     Observed    Model Freq.\n");
    else
        make_bootstrap_spatial_exp(classes, freqs, model, points, max_classes, out, pairs);
    failed = 0;
}

void mismatchSpatialExpansion::solve_least_square_spatial_expansion_4_par(std::ostream& out)
{
    std::vector<double> classes, freqs, model;
    int points = 0;
    long pairs = 0;
    if (!load_observed(classes, freqs, model, points, pairs)) return;
    (void)hook_jeeves_spatial_exp_4_par(classes, freqs, points, max_steps, precision);
    obs_ssd = last_ssd;
    if (out.good()) {
        out << "\n\nParameters of the spatial expansion assuming different deme size before (theta0) and after "
               "(theta1) expansion\n"
            << std::string(109, '-') << "\n\n";
        if (not_converged) {
            out << "\nLeast square procedure to fit model mismatch distribution\n"
                << "and observed distribution did not converge after " << max_steps << "\n" << "steps\n";
            write_stop_note(out);
            out << "\n";
        }
        out << "\nTau                                 : " << Fixed{tau, 12, 3}
            << "\nTheta0                              : " << Fixed{theta0, 12, 3}
            << "\nTheta1                              : " << Fixed{theta1, 12, 3}
            << "\nM                                   : " << Fixed{M, 12, 3} << "\n";
    }
    obs_raggedness = compute_raggedness_index(classes, freqs, points);
    ssd = obs_ssd;
    raggedness = obs_raggedness;
    std::vector<double> const expected = entry_frequencies(true, classes, points);
    std::copy(expected.begin() + 1, expected.end(), model.begin() + 1);
    write_fit_table(out, classes, freqs, model, points, pairs, 43, "          #Diff     Observed    Model Freq.\n");
    failed = 0;
}

int mismatchSpatialExpansion::simulate_spatial_exp(std::vector<double>& classes, std::vector<double>& freqs, int)
{
    double const N = pop_size;
    double const theta = theta1;
    int result = 0;
    if (theta > 0.0) {
        double const mu = theta * 0.5 / N;
        Mut_Type model;
        model.model = Mut_Type::NEW_STATE;
        (void)sample->simulate_range_exp(mu, num_sim_sites, model, -1.0, 1.0, 1.0, 0.33, tau / theta, M / 2.0,
                                         pop_size);
        calc_mismatch(classes, freqs, static_cast<int>(sample->sampleSize), max_classes);
        result = 1;
    }
    if (sample->tree.num_tips > 0) TNode::hits.set_count(0);
    return result;
}

void mismatchSpatialExpansion::make_bootstrap_spatial_exp(std::vector<double>& classes, std::vector<double>& freqs,
                                                          std::vector<double> const& model, int points, int m,
                                                          std::ostream& out, long pairs)
{
    BootstrapModel spatial;
    spatial.simulate = [&] { return simulate_spatial_exp(classes, freqs, points); };
    spatial.refit = [&] {
        return hook_jeeves_spatial_exp_3_par(classes, freqs, points, max_steps, precision, Starts::replicate);
    };
    spatial.fitted = {&theta1, &theta0, &tau, &M};
    spatial.parameters = {{{"Tau:", &tau, &tau_quantiles},
                           {"M:", &M, &M_quantiles},
                           {"Theta:", &theta1, &theta0_quantiles}}};
    spatial.distributionRule = "\n---------------------\n\n";
    spatial.distributionElement = "mismatchSpatialExp";
    spatial.regionIntro = "\nConfidence region for the observed mismatch:\n";
    spatial.regionElement = "mismatchSpatialExpCI";
    spatial.allocationMessage = "mismatchSpatialExpansion::make_bootstrap: Unable to allocate enough memory...\n";
    spatial.progressText = "Spatial expansion fit";
    run_bootstrap(spatial, classes, freqs, model, points, m, out, pairs);
    theta0 = theta1;
}
