// The sudden-expansion fit of a mismatch distribution and its parametric
// bootstrap: the model frequencies against limits and an independent sum,
// the raggedness and loading examples worked out by hand, the search on a
// distribution drawn from the model itself, the printed tables, and the
// bootstrap's blocks, quantile indices and bounded attempts.
#include "simulation/sudden_expansion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/log_dir_fixture.h"
#include "popstats/neutrality.h"
#include "popstats/pop_genetics.h"
#include "config/settings.h"
#include "report/xml_tags.h"
#include "simulation/expansion_fit_grid.h"
#include "simulation/expansion_sample.h"
#include "simulation/genealogy.h"
#include "simulation/replicate_refits.h"

namespace {

// The model written out independently: phi_m(t) = t^m / (1 + t)^(m+1) and
// F_i = phi_i(t1) + e^{-tau (t1+1)/t1} sum_j tau^j/j! (phi_{i-j}(t0) - phi_{i-j}(t1)).
double model_frequency(int i, double t0, double t1, double tau)
{
    auto phi = [](int m, double t) { return std::pow(t, m) / std::pow(1.0 + t, m + 1); };
    double sum = 0.0, term = 1.0;
    for (int j = 0; j <= i; ++j) {
        if (j > 0) term *= tau / j;
        sum += term * (phi(i - j, t0) - phi(i - j, t1));
    }
    return phi(i, t1) + std::exp(-tau * (t1 + 1.0) / t1) * sum;
}

class SuddenExpansionTest : public tavi_test::LogDirTest {
protected:
    PopGenetics sample;
    ::settings run;

    // Observed pair counts for classes 0 .. counts.size() - 1.
    void observed(std::vector<int> const& counts, int copies)
    {
        int const L = static_cast<int>(counts.size()) - 1;
        sample.maxDifference = L;
        sample.mismatchObs.reset(new std::int64_t[static_cast<std::size_t>(2 * L + 1)]());
        for (int d = 0; d <= L; ++d) sample.mismatchObs[d] = counts[d];
        sample.mmLastClass = 0;
        sample.sampleSize = copies;
        sample.name = "pop1";
    }

    // The mismatch of 50 copies drawn under a sudden expansion from a small
    // theta0 (0.1 sqrt(tau)) to a large theta1 (1000 tau): a star.
    void star_sample(double tau, unsigned seed)
    {
        std::mt19937_64 rng(seed);
        std::vector<std::int64_t> const pairs =
            tavi_test::simulated_mismatch(50, 0.1 * std::sqrt(tau), 1000.0 * tau, tau, rng);
        observed(std::vector<int>(pairs.begin(), pairs.end()), 50);
    }

    // The document text of a fit of the observed distribution, with the
    // search settings of the sample's analysis and num_boot replicates.
    std::string fit_text(ann_missmatch& fit, int num_boot = 0)
    {
        fit.init_data(0, 0, 0, 1);
        fit.num_boot = num_boot;
        std::ostringstream out;
        fit.solve_least_square_rh(out);
        return out.str();
    }
};

TEST(SuddenExpansionModel, LimitsAndTotal)
{
    for (double t0 : {0.2, 1.5})
        for (double tau : {0.7, 5.0}) {
            double total = 0.0;
            std::vector<double> const model = sudden_expansion_frequencies(t0, 30.0, tau, 999);
            for (int i = 0; i < 1000; ++i) {
                double const f = model[static_cast<std::size_t>(i)];
                if (i < 60) {
                    EXPECT_NEAR(f, model_frequency(i, t0, 30.0, tau), 1e-12) << i;
                }
                total += f;
            }
            EXPECT_NEAR(total, 1.0, 1e-6);
            // theta1 without bound: the Poisson-geometric convolution of the
            // infinite-theta1 model.
            std::vector<double> const unbounded = sudden_expansion_frequencies(t0, 1e9, tau, 19);
            std::vector<double> const limit = popstats::expansion_expected_pairs(1.0, t0, tau, 19);
            for (std::size_t i = 0; i < 20; ++i) EXPECT_NEAR(unbounded[i], limit[i], 1e-7);
            // No expansion (theta0 = theta1): the constant-size frequencies,
            // the same values whatever tau, so that the search meets equal
            // deviations at such points.
            EXPECT_NEAR(sudden_expansion_frequencies(t0, t0, tau, 3)[3], std::pow(t0, 3) / std::pow(1 + t0, 4),
                        1e-12);
            EXPECT_EQ(sudden_expansion_frequencies(t0, t0, tau, 40), sudden_expansion_frequencies(t0, t0, 2.5, 40));
        }
}

TEST(SuddenExpansionModel, ParameterCorrections)
{
    ann_missmatch fit;
    fit.theta0 = -1.0;
    fit.theta1 = 5.0;
    fit.tau = 2.0;
    (void)fit.f_i_exp(1);
    EXPECT_EQ(fit.theta0, 1e-7);
    fit.theta0 = 3.0;
    fit.theta1 = 1.0;
    fit.tau = 0.0;
    EXPECT_DOUBLE_EQ(fit.f_i_exp(2), 9.0 / 64.0);   // phi_2(3) = 9 / 4^3
    EXPECT_EQ(fit.tau, 1e-7);
    EXPECT_EQ(fit.theta1, 3.0);
    fit.theta0 = 4.0;
    fit.theta1 = 2.0;
    fit.tau = 1.0;
    EXPECT_DOUBLE_EQ(fit.f_i_exp(0), 0.2);
    EXPECT_EQ(fit.theta1, 4.0);
}

TEST(SuddenExpansionModel, Raggedness)
{
    std::vector<double> const none(10, 0.0);
    EXPECT_DOUBLE_EQ(ann_missmatch::compute_raggedness_index(none, {0, 0.5, 0.5, 0.0}, 3), 0.25);
    EXPECT_NEAR(ann_missmatch::compute_raggedness_index(none, {0, 0.2, 0.3, 0.5, 0.0}, 4), 0.30, 1e-12);
}

// The SSD over many classes, taken from one table of the classes, is the
// sum class by class through f_i_exp, also where the first class corrects
// the parameters (theta0 <= 0, tau <= 0, theta0 > theta1), and it leaves
// the parameters corrected as f_i_exp does. Equal to rounding (1e-13
// relative): a class alone comes from a table of its own, whose Poisson
// weights start from another class when it lies below tau.
TEST(SuddenExpansionModel, DeviationsEqualTheSumClassByClass)
{
    struct Case {
        char const* what;
        double theta0, theta1, tau;
    };
    Case const cases[] = {
        {"an expansion", 2.5, 300.0, 7.0},
        {"theta0 not positive", -1.0, 40.0, 3.0},
        {"tau not positive", 4.0, 2.0, 0.0},
        {"theta0 above theta1", 9.0, 3.0, 5.0},
    };
    int const points = 702;   // classes 0 .. 700 and the empty class 701
    std::vector<double> classes(710), freqs(710, 0.0);
    for (int k = 1; k < 710; ++k) classes[static_cast<std::size_t>(k)] = k - 1;
    freqs[1] = 0.2;
    freqs[11] = 0.3;
    freqs[701] = 0.5;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        ann_missmatch tabulated, byClass;
        for (ann_missmatch* fit : {&tabulated, &byClass}) {
            fit->theta0 = c.theta0;
            fit->theta1 = c.theta1;
            fit->tau = c.tau;
        }
        double sum = 0.0;
        for (int k = 1; k <= points - 1; ++k) {
            double const d = byClass.f_i_exp(k - 1) - freqs[static_cast<std::size_t>(k)];
            sum += d * d;
        }
        EXPECT_NEAR(tabulated.f_SRod_Harp(classes, freqs, points), sum, 1e-13 * sum);
        EXPECT_EQ(tabulated.theta0, byClass.theta0);
        EXPECT_EQ(tabulated.theta1, byClass.theta1);
        EXPECT_EQ(tabulated.tau, byClass.tau);
    }
    ann_missmatch none;
    EXPECT_EQ(none.f_SRod_Harp(classes, freqs, 1), 0.0);
}

TEST_F(SuddenExpansionTest, LoadingTheObservedDistribution)
{
    // Counts 10, 20, 15 (and an empty class 3 in a longer array): h = 2,
    // num_points 4, P = 45.
    observed({10, 20, 15, 0}, 10);
    ann_missmatch fit(&sample, &run);
    fit.init_data(0, 0, 0, 1);
    std::vector<double> classes(510), freqs(510);
    int points = 0;
    long pairs = 0;
    EXPECT_EQ(fit.read_mismatch_pop(classes, freqs, points, pairs), 1);
    EXPECT_EQ(points, 4);
    EXPECT_EQ(pairs, 45);
    EXPECT_EQ(freqs[2], 20.0);
    EXPECT_EQ(classes[4], 3.0);
    EXPECT_EQ(freqs[4], 0.0);
    EXPECT_EQ(fit.tau, 3.0);
    EXPECT_EQ(fit.theta0, 1.0);
    EXPECT_EQ(fit.theta1, 5.0);
}

// Distant pairs keep their classes: the arrays grow to the largest class
// observed, also past the 500 classes every fit has. Each row: the classes
// holding pairs, with the loaded points (h + 2), pairs and raggedness worked
// out by hand, r = sum_{k=2..h+2} (f_k - f_{k-1})^2 + f_{h+2}^2 over the
// relative frequencies f of entries 1 .. h + 2 (f_{h+2} = 0, the empty
// class): a lone class of frequency f adds f^2 going up and f^2 coming
// down, class 0 only coming down.
TEST_F(SuddenExpansionTest, LoadingKeepsClassesBeyondFiveHundred)
{
    struct Case {
        char const* what;
        std::vector<std::pair<int, int>> classCounts;   // {class, pairs}
        int copies;
        int points;
        long pairs;
        double raggedness;
    };
    std::vector<Case> const cases = {
        // 1, 1, 1, 2, 1 of 6 pairs: 4 x 2/36 + 2 x 4/36 = 16/36.
        {"six pairs at 100, 400, 500, 600, 600, 1000",
         {{100, 1}, {400, 1}, {500, 1}, {600, 2}, {1000, 1}}, 4, 1002, 6, 16.0 / 36.0},
        // 3 and 3 of 6 pairs: 1/4 down from class 0, then 1/4 + 1/4.
        {"three pairs at 0, three at 700", {{0, 3}, {700, 3}}, 4, 702, 6, 0.75},
        // The old limit of the arrays: class 499 in entry 500.
        {"one pair at 0, two at 499", {{0, 1}, {499, 2}}, 3, 501, 3, 1.0 / 9 + 4.0 / 9 + 4.0 / 9},
        {"one pair at 0, two at 500", {{0, 1}, {500, 2}}, 3, 502, 3, 1.0 / 9 + 4.0 / 9 + 4.0 / 9},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> counts(static_cast<std::size_t>(c.classCounts.back().first + 1), 0);
        for (auto const& [cls, n] : c.classCounts) counts[static_cast<std::size_t>(cls)] = n;
        observed(counts, c.copies);
        ann_missmatch fit(&sample, &run);
        fit.init_data(0, 0, 0, 1);
        std::vector<double> classes(510), freqs(510);
        int points = 0;
        long pairs = 0;
        EXPECT_EQ(fit.read_mismatch_pop(classes, freqs, points, pairs), 1);
        EXPECT_EQ(points, c.points);
        EXPECT_EQ(pairs, c.pairs);
        ASSERT_GE(static_cast<int>(freqs.size()), points + 1);
        EXPECT_GE(fit.max_classes, 500);
        for (auto const& [cls, n] : c.classCounts) {
            EXPECT_EQ(classes[static_cast<std::size_t>(cls + 1)], cls);
            EXPECT_EQ(freqs[static_cast<std::size_t>(cls + 1)], n);
        }
        EXPECT_EQ(freqs[static_cast<std::size_t>(points)], 0.0);
        for (double& f : freqs) f /= static_cast<double>(pairs);
        EXPECT_NEAR(ann_missmatch::compute_raggedness_index(classes, freqs, points), c.raggedness, 1e-12);
    }
}

TEST_F(SuddenExpansionTest, SearchLowersTheDeviationsOfAModelDistribution)
{
    // Frequencies of the model at tau 4, theta0 0.5, theta1 50, as counts
    // of 100000 pairs. The coordinate search moves one parameter at a time,
    // so along the valley where tau + theta0 keeps the mean it may stop
    // short of the generating values; it must still cut the deviations of
    // its start values (tau 3, theta0 1, theta1 5) by far, end with
    // tau + theta0 near the mean 4.5 and report the SSD of its end point.
    // (theta1 keeps improving the fit as it grows, so its step runs away
    // and the search may end as not converged.)
    std::vector<int> counts;
    for (int i = 0; i < 25; ++i) counts.push_back(static_cast<int>(std::lround(1e5 * model_frequency(i, 0.5, 50, 4))));
    observed(counts, 448);
    ann_missmatch start(&sample, &run);
    std::vector<double> classes(510), freqs(510);
    int points = 0;
    long pairs = 0;
    start.read_mismatch_pop(classes, freqs, points, pairs);
    for (double& f : freqs) f /= static_cast<double>(pairs);
    double const startSsd = start.f_SRod_Harp(classes, freqs, points);

    ann_missmatch fit(&sample, &run);
    fit.init_data(0, 0, 0, 1);
    std::ostringstream out;
    fit.solve_least_square_rh(out);
    EXPECT_EQ(fit.failed, 0);
    EXPECT_LT(fit.obs_ssd, startSsd / 10.0);
    EXPECT_NEAR(fit.tau + fit.theta0, 4.5, 0.25);
    EXPECT_DOUBLE_EQ(fit.obs_ssd, fit.f_SRod_Harp(classes, freqs, points));
    EXPECT_EQ(fit.ssd, fit.obs_ssd);
}

TEST_F(SuddenExpansionTest, PlainFitTable)
{
    observed({10, 20, 15}, 10);
    ann_missmatch fit(&sample, &run);
    fit.init_data(0, 0, 0, 1);
    std::ostringstream out;
    fit.solve_least_square_rh(out);
    std::string const text = out.str();
    EXPECT_NE(text.find("\nTau                                 : "), std::string::npos) << text;
    std::size_t const head = text.find("        #Diff     Observed    Model Freq.\n");
    ASSERT_NE(head, std::string::npos) << text;
    // Four rows (classes 0 .. 3); the model column is P F_i at the printed
    // parameters (0.1: the parameters are printed with 3 decimals), the
    // observed column sums to the 45 pairs.
    std::istringstream rows(text.substr(head));
    std::string line;
    std::getline(rows, line);
    std::getline(rows, line);
    double observedSum = 0.0;
    for (int i = 0; i < 4; ++i) {
        double cls = 0, obs = 0, mod = 0;
        rows >> cls >> obs >> mod;
        EXPECT_EQ(cls, i);
        observedSum += obs;
        double const t0 = std::max(fit.theta0, 1e-7), t1 = std::max(fit.theta1, t0);
        EXPECT_NEAR(mod, 45.0 * model_frequency(i, t0, t1, fit.tau), 0.1) << i;
    }
    EXPECT_NEAR(observedSum, 45.0, 1e-9);
    // Raggedness of 10/45, 20/45, 15/45 and the empty class 3.
    double const a = 10 / 45.0, b = 20 / 45.0, c = 15 / 45.0;
    EXPECT_NEAR(fit.obs_raggedness, (b - a) * (b - a) + (c - b) * (c - b) + c * c, 1e-12);
}

TEST_F(SuddenExpansionTest, UnconvergedSearchIsReported)
{
    // One step allowed: the search stops with its steps still large.
    observed({10, 20, 15}, 10);
    ann_missmatch fit(&sample, &run);
    fit.init_data(0, 0, 0, 1);
    fit.max_steps = 1;
    std::ostringstream out;
    fit.solve_least_square_rh(out);
    EXPECT_EQ(fit.not_converged, 1);
    EXPECT_NE(out.str().find("\nLeast-square procedure to fit expected and observed\nmismatch distribution did "
                             "not converge after 1steps \n"),
              std::string::npos)
        << out.str();
    bool logged = false;
    for (std::string const& line : log_lines()) logged |= line.find("\t\tno convergence after 1 steps (#=") == 0;
    EXPECT_TRUE(logged);
    // Beside the notice: the iterations run and that the values are not
    // an estimate.
    EXPECT_EQ(fit.search_iterations, 1);
    EXPECT_EQ(fit.runaway_parameter, nullptr);
    EXPECT_NE(out.str().find("steps \n(The search stopped after 1 iterations, without converging;\n the values "
                             "reported are where it stopped, not a least-squares estimate.)\n"),
              std::string::npos)
        << out.str();
    // A search ended by a parameter that grew without bound names it.
    fit.search_iterations = 12;
    fit.runaway_parameter = "Tau";
    std::ostringstream note;
    fit.write_stop_note(note);
    EXPECT_EQ(note.str(), "(The search stopped after 12 iterations, when the step of Tau passed 10000;\n the values "
                          "reported are where it stopped, not a least-squares estimate.)\n");
}

// A star of 50 copies (tau 50) whose least-squares theta1 lies far below
// 99999. Going down from 99999 (the start where the data point) the step of
// theta1 passed 10000 after five moves, and the search stopped there as
// "not converged", theta1 still above 1000; and so from theta1 5 going up.
// Theta1 is held at 99999, so it cannot run away: the search goes on and
// converges at the least-squares point (its SSD at most 1e-6 above the
// reference search of expansion_fit_grid.h, which stops within 1e-12).
TEST_F(SuddenExpansionTest, Theta1FarBelowItsBoundIsReachedNotTakenForARunaway)
{
    std::mt19937_64 rng(3);
    std::vector<std::int64_t> const pairs = tavi_test::simulated_mismatch(50, 0.1 * std::sqrt(50.0), 5e4, 50.0, rng);
    observed(std::vector<int>(pairs.begin(), pairs.end()), 50);
    ann_missmatch fit(&sample, &run);
    std::string const text = fit_text(fit);
    EXPECT_EQ(fit.not_converged, 0) << text;
    EXPECT_EQ(fit.runaway_parameter, nullptr);
    EXPECT_EQ(text.find("did not converge"), std::string::npos);
    EXPECT_LT(fit.theta1, 99999.0);
    double total = 0.0;
    for (std::int64_t c : pairs) total += static_cast<double>(c);
    std::vector<double> f;
    for (std::int64_t c : pairs) f.push_back(static_cast<double>(c) / total);
    double const reference = tavi_test::reference_ssd(tavi_test::ExpansionFit::sudden, f, tavi_test::mean_difference(pairs));
    EXPECT_LE(fit.obs_ssd, reference * (1.0 + 1e-6));
}

TEST_F(SuddenExpansionTest, BootstrapOfAnUnconvergedFitSaysWhereItsEstimatesCameFrom)
{
    // The replicates' searches converge or not on their own; what the fit
    // reports afterwards is how the search on the observed data ended. The
    // search on this star converges; the flag of a search that did not is
    // set beforehand (no search resets it).
    star_sample(50.0, 3);
    global_ran3().seed(-99);
    ann_missmatch fit(&sample, &run);
    fit.not_converged = 1;
    std::string const text = fit_text(fit, 5);
    ASSERT_GT(fit.replicates_fitted, 0) << text;
    EXPECT_EQ(fit.replicates_fitted, fit.num_boot);
    EXPECT_EQ(fit.not_converged, 1);
    std::string const note = "(Est. val.: where the search on the observed data stopped without converging;\n the "
                             "bounds and means come from the " +
                             std::to_string(fit.replicates_fitted) + " replicates whose search converged.)\n";
    std::size_t count = 0;
    for (std::size_t at = text.find(note); at != std::string::npos; at = text.find(note, at + 1)) ++count;
    EXPECT_EQ(count, 3u) << text;   // beside each level's intervals
}

TEST_F(SuddenExpansionTest, SearchThatCannotMoveKeepsTheStartValues)
{
    // Counts 10, 20, 15: no search moves, and the start of lowest SSD is
    // reported (its SSD from the model written out above), among: tau 3,
    // theta0 1, theta1 5; where the data point (mean m = 50/45 above the
    // variance 80/45 - m^2, so theta0 0, kept as 1e-7, and tau m, with
    // theta1 99999); tau and theta1 m with theta0 0; and the grid of theta0
    // 0 or m/4, theta1 0.3 m, m, 3 m, 10 m or 99999, and tau 0.03 to 3.2
    // times m.
    observed({10, 20, 15}, 10);
    ann_missmatch fit(&sample, &run);
    fit.init_data(0, 0, 0, 1);
    fit.precision = 1.5;
    std::ostringstream out;
    fit.solve_least_square_rh(out);
    double const f[] = {10 / 45.0, 20 / 45.0, 15 / 45.0};
    auto ssd = [&](double t0, double t1, double tau) {
        double sum = 0.0;
        for (int i = 0; i < 3; ++i) sum += std::pow(model_frequency(i, std::max(t0, 1e-7), t1, tau) - f[i], 2);
        return sum;
    };
    double const m = 50 / 45.0;
    double lowest = std::min({ssd(1.0, 5.0, 3.0), ssd(0.0, 99999.0, m), ssd(0.0, m, m)});
    for (double t0 : {0.0, m / 4})
        for (double t1 : {0.3 * m, m, 3 * m, 10 * m, 99999.0})
            for (double share : {0.03, 0.05, 0.08, 0.12, 0.2, 0.3, 0.45, 0.65, 1.0, 1.5, 2.2, 3.2})
                lowest = std::min(lowest, ssd(t0, t1, share * m));
    EXPECT_NEAR(fit.obs_ssd, lowest, 1e-12);
    EXPECT_NEAR(fit.obs_ssd, ssd(fit.theta0, fit.theta1, fit.tau), 1e-12);
    EXPECT_EQ(fit.not_converged, 0);   // D = 1.000001 is already below the precision
}

TEST_F(SuddenExpansionTest, BootstrapBlocks)
{
    // A 20-copy sample with a smooth unimodal distribution of 190 pairs.
    observed({8, 20, 30, 36, 32, 26, 18, 11, 6, 3}, 20);
    global_ran3().seed(-99);
    xmlOutput = true;
    ann_missmatch fit(&sample, &run);
    fit.init_data(0, 0, 0, 1);
    fit.num_boot = 20;
    fit.num_pol_sites = 12;
    std::ostringstream out;
    fit.solve_least_square_rh(out);
    xmlOutput = false;
    std::string const text = out.str();
    EXPECT_NE(text.find("Test of goodness-of-fit:"), std::string::npos) << text;
    EXPECT_NE(text.find("Based on 20 replicates"), std::string::npos) << text;
    for (char const* a : {"alpha=\t0.010", "alpha=\t0.050", "alpha=\t0.100"})
        EXPECT_NE(text.find(std::string("Confidence intervals (Percentile method):\t ") + a), std::string::npos)
            << a;
    // P-values are multiples of 1/20.
    EXPECT_NEAR(fit.p_ssd * 20, std::round(fit.p_ssd * 20), 1e-9);
    EXPECT_NEAR(fit.p_raggedness * 20, std::round(fit.p_raggedness * 20), 1e-9);
    // Quantiles at indices 0, 0, 18, 18 of the sorted lists.
    EXPECT_EQ(fit.tau_quantiles[0], fit.tau_quantiles[1]);
    EXPECT_EQ(fit.tau_quantiles[2], fit.tau_quantiles[3]);
    EXPECT_LE(fit.tau_quantiles[0], fit.tau_quantiles[2]);
    EXPECT_LE(fit.theta0_quantiles[1], fit.theta0_quantiles[2]);
    // Every interval row: lower bound <= upper bound.
    std::istringstream lines(text);
    int rows = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("Tau:") == std::string::npos && line.find("Theta1:") == std::string::npos) continue;
        std::istringstream values(line.substr(line.find(':') + 1));
        double est = 0, lo = 0, hi = 0;
        values >> est >> lo >> hi;
        EXPECT_LE(lo, hi) << line;
        ++rows;
    }
    EXPECT_EQ(rows, 6);
    // XML elements open and close in pairs.
    for (char const* tag : {"mismatchDemogExp ", "mismatchDemogExpCI_0.010000", "mismatchDemogExpCI_0.050000",
                            "mismatchDemogExpCI_0.100000"}) {
        std::string const name = std::string(tag).substr(0, std::string(tag).find(' '));
        EXPECT_NE(text.find("<" + name + " "), std::string::npos) << name;
        EXPECT_NE(text.find("</" + name + ">"), std::string::npos) << name;
    }
    EXPECT_EQ(TNode::hits.count(), 0);
}

// The rows of a bootstrap's mismatch tables, each {class, observed,
// second column, third column} (simulated and model pairs, or the two
// bounds), from the line after the heading to the closing rule.
std::vector<std::array<double, 4>> table_rows(std::string const& text, std::size_t heading)
{
    std::istringstream rows(text.substr(heading));
    std::string line;
    std::getline(rows, line);
    std::getline(rows, line);
    std::vector<std::array<double, 4>> out;
    while (std::getline(rows, line) && line.find("---") == std::string::npos) {
        std::array<double, 4> r{};
        std::istringstream(line) >> r[0] >> r[1] >> r[2] >> r[3];
        out.push_back(r);
    }
    return out;
}

// A distribution with pairs 600 differences apart: the bootstrap's tables
// run over every observed class and the empty one after it (602 rows), and
// the observed pairs of class 600 keep their row. The simulated samples
// carry sites enough for a pair 600 differences apart (a data set of no
// sequences holds no sites: its largest class sets them), where they
// used to carry 400 and read 0 simulated pairs and 0 bounds past class 400
// whatever the fit.
TEST_F(SuddenExpansionTest, BootstrapOverClassesBeyondFiveHundred)
{
    std::vector<int> counts(601, 0);
    int const near[] = {8, 20, 30, 36, 32, 26, 18, 11, 6, 1};
    for (int d = 0; d < 10; ++d) counts[static_cast<std::size_t>(d)] = near[d];
    counts[600] = 2;   // 190 pairs in all
    observed(counts, 20);
    global_ran3().seed(-99);
    ann_missmatch fit(&sample, &run);
    std::string const text = fit_text(fit, 3);
    ASSERT_GT(fit.replicates_fitted, 0) << text;
    std::size_t const table = text.find("        #Diff     Observed    Simulated   Model Freq.\n");
    ASSERT_NE(table, std::string::npos) << text;
    std::vector<std::array<double, 4>> const rows = table_rows(text, table);
    ASSERT_EQ(rows.size(), 602u);
    for (std::size_t n = 0; n < rows.size(); ++n) EXPECT_EQ(rows[n][0], static_cast<double>(n));
    EXPECT_EQ(rows[600][1], 2.0);
    EXPECT_GE(sample.simulatedTips.num_sites, 600);
    EXPECT_EQ(sample.simulatedTips.tips.size(), 20u);
    std::size_t const region = text.find("        #Diff     Observed    Low. bound  Up. bound   Model Freq.\n");
    ASSERT_NE(region, std::string::npos);
    std::vector<std::array<double, 4>> const bounds = table_rows(text, region);
    ASSERT_EQ(bounds.size(), 601u);
    EXPECT_EQ(bounds[600][1], 2.0);
    EXPECT_LE(bounds[600][2], bounds[600][3]);
}

// A constant-size population of theta 500 (the rounded expected counts of
// 780 pairs, 780 q^d / 501 with q = 500 / 501, observed up to class 570):
// its fit converges (at tau 398, theta0 156, theta1 431, the least-squares
// point of the rounded counts), and the samples simulated under it hold
// pairs beyond class 400, where samples of 400 sites hold none, with upper
// bounds above 0 there.
TEST_F(SuddenExpansionTest, BootstrapReachesTheObservedClassesBeyondFourHundred)
{
    std::vector<int> counts;
    for (int d = 0;; ++d) {
        long const n = std::lround(780.0 * std::pow(500.0 / 501.0, d) / 501.0);
        if (n == 0) break;
        counts.push_back(static_cast<int>(n));
    }
    ASSERT_GT(counts.size(), 500u);
    observed(counts, 40);
    global_ran3().seed(-99);
    ann_missmatch fit(&sample, &run);
    std::string const text = fit_text(fit, 10);
    ASSERT_EQ(fit.not_converged, 0) << text;
    ASSERT_EQ(fit.replicates_fitted, 10) << text;
    std::vector<std::array<double, 4>> const rows =
        table_rows(text, text.find("        #Diff     Observed    Simulated   Model Freq.\n"));
    double pairs = 0.0, observedBeyond = 0.0, simulatedBeyond = 0.0;
    for (auto const& r : rows) {
        pairs += r[1];
        if (r[0] > 400) {
            observedBeyond += r[1];
            simulatedBeyond += r[2];
        }
    }
    EXPECT_GT(observedBeyond, 0.2 * pairs);
    // The share beyond 400 of ten replicates of a coalescent sample of 40
    // copies on 570 sites (where multiple hits pull the pairs below 400)
    // varies from one set of replicates to the next by about its own size.
    EXPECT_GT(simulatedBeyond, 0.0) << text;
    std::size_t const region = text.rfind("        #Diff     Observed    Low. bound  Up. bound   Model Freq.\n");
    double upperBeyond = 0.0;
    for (auto const& r : table_rows(text, region))
        if (r[0] > 400) upperBeyond += r[3];
    EXPECT_GT(upperBeyond, 0.0);
}

// Whole tip sequences of one length, with 0 the root's state at every
// site, as the sample's simulated tips at the sites hit: the sites at
// which some tip holds another state than 0.
void set_tips(PopGenetics& sample, std::vector<std::vector<int>> const& tips)
{
    HitSites& hit = sample.simulatedTips;
    hit = HitSites{};
    hit.num_sites = tips.empty() ? 0 : static_cast<int>(tips[0].size());
    for (int site = 0; site < hit.num_sites; ++site)
        for (std::vector<int> const& tip : tips)
            if (tip[static_cast<std::size_t>(site)] != 0) {
                hit.sites.push_back(site);
                break;
            }
    for (std::vector<int> const& tip : tips) {
        hit.tips.emplace_back();
        for (int site : hit.sites) hit.tips.back().push_back(tip[static_cast<std::size_t>(site)]);
    }
}

// The mismatch of a simulated sample from its tips' sequences: the share
// of the pairs at each number of differences (pairs at m - 1 or more left
// out) and the sites at which some pair differs. Worked out by hand:
// - tips 1 and 0 differ at site 1, tip 2 from tip 0 at sites 0, 1 and 2
//   and from tip 1 at sites 0 and 2: one pair each at 1, 2 and 3
//   differences, 3 polymorphic sites; with m = 3 the pairs at 2
//   differences or more are left out;
// - site 0 is the same at every tip: tips 1 and 0 differ at site 2, tip
//   2 from tip 0 at site 1 and from tip 1 at sites 1 and 2: 2 pairs at 1,
//   1 at 2, sites 1 and 2;
// - sites 0, 1 and 7 hit but the same at every tip: tips 1 and 0 differ
//   at site 2, tips 2 and 0 agree, tips 2 and 1 differ at site 2: 1 pair
//   at 0, 2 at 1, site 2 alone.
TEST_F(SuddenExpansionTest, SimulatedMismatchOfTheTipSequences)
{
    struct Case {
        std::vector<std::vector<int>> tips;
        int m;
        std::vector<double> shares;   // classes 0, 1, ...
        double polymorphic;
    };
    Case const cases[] = {
        {{{0, 0, 1, 0}, {0, 1, 1, 0}, {1, 1, 0, 0}}, 10, {0.0, 1 / 3.0, 1 / 3.0, 1 / 3.0}, 3.0},
        {{{0, 0, 1, 0}, {0, 1, 1, 0}, {1, 1, 0, 0}}, 3, {0.0, 1 / 3.0, 0.0, 0.0}, 3.0},
        {{{5, 5, 0}, {5, 5, 7}, {5, 0, 0}}, 10, {0.0, 2 / 3.0, 1 / 3.0}, 2.0},
        {{{1, 2, 3, 0, 0, 0, 0, 4}, {1, 2, 0, 0, 0, 0, 0, 4}, {1, 2, 3, 0, 0, 0, 0, 4}},
         10,
         {1 / 3.0, 2 / 3.0, 0.0},
         1.0},
    };
    for (Case const& c : cases) {
        set_tips(sample, c.tips);
        ann_missmatch fit(&sample, &run);
        std::vector<double> classes(static_cast<std::size_t>(c.m + 10)), freqs(classes.size());
        fit.calc_mismatch(classes, freqs, static_cast<int>(c.tips.size()), c.m);
        for (std::size_t d = 0; d < c.shares.size(); ++d) EXPECT_NEAR(freqs[d + 1], c.shares[d], 1e-15) << d;
        EXPECT_EQ(fit.sim_pol_sites, c.polymorphic);
    }
}

// Thirty tips of 3000 sites, each hit at a few random sites, against every
// pair compared at every site; the pair counts and the polymorphic sites
// are exact.
TEST_F(SuddenExpansionTest, SimulatedMismatchAgreesWithEveryPairAtEverySite)
{
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> site(0, 2999), state(1, 3);
    std::vector<std::vector<int>> tips;
    for (int i = 0; i < 30; ++i) {
        std::vector<int> t(3000, 0);
        for (int h = 0; h < 6; ++h) t[static_cast<std::size_t>(site(gen))] = state(gen);
        tips.push_back(t);
    }
    int const m = 20;
    std::vector<double> expected(static_cast<std::size_t>(m + 10), 0.0);
    std::vector<char> differs(tips[0].size(), 0);
    for (std::size_t i = 1; i < tips.size(); ++i)
        for (std::size_t j = 0; j < i; ++j) {
            int d = 0;
            for (std::size_t s = 0; s < tips[i].size(); ++s)
                if (tips[i][s] != tips[j][s]) {
                    ++d;
                    differs[s] = 1;
                }
            if (d < m - 1) expected[static_cast<std::size_t>(d) + 1] += 1.0 / 435.0;
        }
    set_tips(sample, tips);
    ann_missmatch fit(&sample, &run);
    std::vector<double> classes(expected.size()), freqs(expected.size());
    fit.calc_mismatch(classes, freqs, 30, m);
    for (std::size_t k = 1; k < expected.size(); ++k) EXPECT_NEAR(freqs[k], expected[k], 1e-12) << k;
    EXPECT_EQ(fit.sim_pol_sites, static_cast<double>(std::count(differs.begin(), differs.end(), 1)));
}

// The replicates of both bootstraps keep their tips at the sites hit
// alone; under one seed these hold what whole sequences hold, and the
// stream goes on from the same draw. Brute force: the same genealogy
// (sudden expansion; range expansion) mutated by sprinkle_mutations, whose
// tips carry every site, and its mismatch counted over every pair at every
// site. Parameters as simulate_miss and simulate_spatial_exp set them for
// tau 6, theta0 1 and theta1 40 (M 3), N = 4000000, on 3000 sites.
TEST_F(SuddenExpansionTest, ReplicatesHoldWhatWholeSequencesHold)
{
    int const n = 12, sites = 3000, N = 4000000, m = 60;
    double const mu = 40.0 * 0.5 / N;
    Mut_Type model;
    model.model = Mut_Type::NEW_STATE;
    sample.sampleSize = n;
    ASSERT_EQ(sample.tree.allocate_tree(n), 1);
    auto sudden = [&](bool whole) {
        double const T = 0.5 * 6.0 / (mu * N);
        if (!whole) return sample.simulate_sample_exp(mu, sites, model, -1.0, 1.0, 1.0, 0.33, T, 1.0 / 40.0, N);
        sample.tree.build_tree();
        sample.tree.bottleneck(T, 1.0 / 40.0);
        return sample.tree.scale_to_num_generations(N);
    };
    auto range = [&](bool whole) {
        if (!whole) return sample.simulate_range_exp(mu, sites, model, -1.0, 1.0, 1.0, 0.33, 6.0 / 40.0, 1.5, N);
        sample.tree.build_tree_range_exp(6.0 / 40.0, 1.5);
        return sample.tree.scale_to_num_generations(N);
    };
    for (auto const& simulate : {std::function<int(bool)>(sudden), std::function<int(bool)>(range)}) {
        global_ran3().seed(-41);
        TNode::node_count = 0;
        TNode::_tot_mut = 0;
        TNode::hits.set_count(0);
        TNode::mut_rates = GammaRates();
        simulate(true);
        std::int64_t const mutations = sample.sprinkle_mutations(mu, sites, model, -1.0, 1.0, 1.0, 0.33);
        double const next_after_whole = global_ran3().next();
        std::vector<std::vector<int>> tips;
        for (int i = 0; i < n; ++i) {
            myVectInt const& seq = *sample.tree.nodes[i].seq;
            tips.emplace_back(seq.data.get(), seq.data.get() + seq.size);
        }
        std::vector<double> expected(m + 10, 0.0);
        for (int i = 1; i < n; ++i)
            for (int j = 0; j < i; ++j) {
                int d = 0;
                for (int s = 0; s < sites; ++s) d += tips[i][s] != tips[j][s];
                if (d < m - 1) expected[static_cast<std::size_t>(d) + 1] += 1.0 / (n * (n - 1) / 2);
            }

        global_ran3().seed(-41);
        TNode::hits.set_count(0);
        TNode::mut_rates = GammaRates();
        simulate(false);
        EXPECT_EQ(global_ran3().next(), next_after_whole);
        EXPECT_EQ(sample.simNumMutations, mutations);
        HitSites const& hit = sample.simulatedTips;
        ASSERT_EQ(hit.num_sites, sites);
        ASSERT_EQ(hit.tips.size(), static_cast<std::size_t>(n));
        EXPECT_GT(hit.sites.size(), 20u) << "not enough sites hit to show anything";
        for (int i = 0; i < n; ++i) {
            std::vector<int> from_hits(static_cast<std::size_t>(sites), 0);
            for (std::size_t k = 0; k < hit.sites.size(); ++k)
                from_hits[static_cast<std::size_t>(hit.sites[k])] = hit.tips[static_cast<std::size_t>(i)][k];
            EXPECT_EQ(from_hits, tips[static_cast<std::size_t>(i)]) << "tip " << i;
        }
        ann_missmatch fit(&sample, &run);
        std::vector<double> classes(expected.size()), freqs(expected.size());
        fit.calc_mismatch(classes, freqs, n, m);
        for (std::size_t k = 1; k < expected.size(); ++k) EXPECT_NEAR(freqs[k], expected[k], 1e-12) << k;
    }
    TNode::hits.set_count(0);
    TNode::mut_rates = GammaRates();
}

TEST_F(SuddenExpansionTest, BootstrapWhoseFitsNeverConvergeEnds)
{
    // One search step: no refit converges, so the bootstrap gives up after
    // 10 attempts per replicate asked for and reports none fitted.
    observed({8, 20, 30, 36, 32, 26, 18, 11, 6, 3}, 20);
    global_ran3().seed(-5);
    ann_missmatch fit(&sample, &run);
    fit.init_data(0, 0, 0, 1);
    fit.max_steps = 1;
    fit.num_boot = 3;
    settings::global_work_done = 0;
    settings::message = "Computing mismatch distribution";
    std::ostringstream out;
    fit.solve_least_square_rh(out);
    // The run's progress took the 3 replicates planned for the bootstrap,
    // not its 30 attempts, and the analysis's text is back.
    EXPECT_EQ(settings::global_work_done, 3.0);
    EXPECT_EQ(std::string(settings::message.text()), "Computing mismatch distribution");
    EXPECT_EQ(fit.num_boot, 0);
    EXPECT_EQ(fit.replicates_fitted, 0);
    EXPECT_NE(out.str().find("Only 0 of the 3 bootstrap replicates could be fitted after 30 attempts"),
              std::string::npos)
        << out.str();
    EXPECT_EQ(fit.p_ssd, 0.0);
}


// Samples drawn by the coalescent written above under a sudden expansion
// from a small theta0 (0.1 sqrt(tau)) to a large theta1 (10^6 tau): the
// 100 copies then form a star, their mismatch close to a Poisson count of
// mean tau. From the start values tau 3, theta0 1, theta1 5 alone the
// search stopped at tau 24 to 40 for tau 50 and beyond; the fit reaches
// the data: tau within 10 % of the sample's mean pairwise difference (the
// least-squares tau of a star), and the search converged. Fixed seeds.
TEST_F(SuddenExpansionTest, FitsSamplesOfTheModelFromSmallToLargeTau)
{
    for (double const tau : {5.0, 50.0, 500.0, 5000.0}) {
        SCOPED_TRACE(tau);
        std::mt19937_64 rng(1);
        std::vector<std::int64_t> const pairs = tavi_test::simulated_mismatch(100, 0.1 * std::sqrt(tau), 1e6 * tau, tau, rng);
        double const mean = tavi_test::mean_difference(pairs);
        observed(std::vector<int>(pairs.begin(), pairs.end()), 100);
        ann_missmatch fit(&sample, &run);
        std::string const text = fit_text(fit);
        EXPECT_NEAR(fit.tau, mean, 0.1 * mean) << text;
        EXPECT_EQ(fit.not_converged, 0) << text;
        EXPECT_EQ(text.find("did not converge"), std::string::npos);
    }
}

// Samples of the tests' coalescent in cells of the true parameters where
// the data carry tau (tau / theta1 at most 5), among them theta1 at 99999,
// the most the fit searches (the fit used to stop there after 4 iterations,
// its theta1 step past 10000 going down, at tau 4,380 to 4,489 for a mean
// of about 4,900 and "did not converge"), and theta1 of 100 and 1000
// (a converged tau of 57.7 for a truth of 500 seen). In each cell the fit
// converges, its SSD is at most 1 % above that of the reference search of
// expansion_fit_grid.h, and from tau 50 on the median fitted tau is within
// 10 % of the truth (the spread of a sample's mean difference is below
// 3 % there) where tau / theta1 is below 5: beyond, the data barely carry
// tau. A few samples per cell; bench/expansion_fit_bench.cpp runs
// 20 in every cell of tau 5 to 5,000, theta0 0 and 1, theta1 10 to 99,999.
// The reference SSDs are given (the search takes minutes under the
// sanitizers where the classes run to thousands), from the reference
// search run once in a Release build:
// `build/bench/expansion_fit_bench --reference_ssd=0,COPIES,TAU,THETA0,THETA1,FIRST,LAST`.
TEST(SuddenExpansionFit, ReachesTheLeastSquaresPointOfSamplesOfTheModel)
{
    struct Row {
        tavi_test::GridCell cell;
        int first, last;                 // the seeds: fewer where the classes run to thousands
        std::vector<double> references;  // of seeds first .. last
    };
    Row const rows[] = {
        {{5000.0, 0.0, 99999.0, 30}, 1, 2, {0.00264895994, 0.00182615649}},
        {{500.0, 1.0, 99999.0, 30}, 1, 2, {0.00193878616, 0.00223296989}},
        {{500.0, 0.0, 1000.0, 100}, 1, 2, {0.00240048027, 0.000674438227}},
        {{50.0, 1.0, 100.0, 100}, 1, 3, {0.00360838685, 0.00540662553, 0.00198291697}},
        {{5.0, 1.0, 10.0, 30}, 1, 3, {0.0309623593, 0.0139925058, 0.0082020455}},
        {{5.0, 0.0, 99999.0, 100}, 1, 3, {0.000442181905, 0.000529012139, 0.000242475795}},
        // tau / theta1 = 5: most pairs meet after the expansion. These two
        // samples stopped at 1.44 times the reference SSD, "converged", one
        // at tau 77.5 with theta0 112.6 and theta1 174.3 for a least-squares
        // tau of 177.2 with theta0 0.
        {{50.0, 0.0, 10.0, 30}, 1, 3, {0.0721144649, 0.0318596322, 0.0226928075}},
        {{500.0, 0.0, 100.0, 30}, 12, 13, {0.0152086597, 0.00687120178}},
    };
    for (Row const& row : rows) {
        tavi_test::GridCell const& cell = row.cell;
        SCOPED_TRACE(testing::Message() << "tau " << cell.tau << " theta0 " << cell.theta0 << " theta1 "
                                        << cell.theta1 << " copies " << cell.copies);
        tavi_test::CellResult const r =
            tavi_test::fit_cell(tavi_test::ExpansionFit::sudden, cell, row.first, row.last, row.references);
        EXPECT_EQ(r.converged, r.samples);
        EXPECT_LE(r.worstRatio, 1.01);
        if (cell.tau >= 50.0 && cell.tau < 5.0 * cell.theta1) {
            EXPECT_NEAR(r.medianTau, cell.tau, 0.1 * cell.tau);
        }
    }
}

// A bootstrap replicate searches from the data's fit, which it was
// simulated under, and from the best point of the grid of starts only,
// not from every start of the data; the search still ends at most
// 1 % above the reference search's SSD of the replicate's own
// distribution. The rows hold replicates whose search from the data's fit
// alone stops 3.9 times (the 7th of the first row), and 4.6 and 1.9 times
// (those of the second) above it.
TEST(SuddenExpansionFit, BootstrapReplicatesReachTheLeastSquaresPointsOfTheirOwnSamples)
{
    struct Row {
        tavi_test::GridCell cell;
        int seed, replicates;
    };
    Row const rows[] = {{{50.0, 0.0, 10.0, 30}, 1, 7}, {{500.0, 1.0, 100.0, 30}, 3, 2}};
    for (Row const& row : rows) {
        SCOPED_TRACE(testing::Message() << "tau " << row.cell.tau << " theta1 " << row.cell.theta1);
        std::vector<double> const ratios =
            tavi_test::replicate_ratios(tavi_test::ExpansionFit::sudden, row.cell, row.seed, row.replicates);
        for (std::size_t r = 0; r < ratios.size(); ++r) EXPECT_LE(ratios[r], 1.01) << "replicate " << r + 1;
    }
}

// The replicates' own starts give each replicate of five divergent
// sequences the SSD that the searches from every start give it (at most
// 0.1 % above), so the bootstrap's P-value of the SSD is the same: the
// replicates are the same, their searches draw nothing.
TEST(SuddenExpansionFit, BootstrapPValueIsThatOfReplicatesSearchedFromEveryStart)
{
    auto const fits = [](ann_missmatch::Starts starts) {
        return tavi_test::fit_replicates(tavi_test::ExpansionFit::sudden, tavi_test::five_divergent_pairs(), 5, 11,
                                         30, starts);
    };
    tavi_test::ReplicateFits const own = fits(ann_missmatch::Starts::replicate);
    tavi_test::ReplicateFits const every = fits(ann_missmatch::Starts::data);
    ASSERT_EQ(own.distributions, every.distributions);
    for (std::size_t r = 0; r < own.ssds.size(); ++r)
        EXPECT_LE(own.ssds[r], every.ssds[r] * 1.001) << "replicate " << r + 1;
    EXPECT_EQ(tavi_test::ssd_p_value(own), tavi_test::ssd_p_value(every));
}

}  // namespace
