// The spatial-expansion fit of a mismatch distribution: the two model
// distributions against an independent evaluation and their total, the
// corrections, the random starts' ranges, the searches on distributions
// drawn from the models, the printed sections (with the model column
// recomputed at the printed parameters), the choice of fits by the number
// of parameters, the results sheet "glob_res.xl", and the bootstrap with
// its bounded attempts.
#include "simulation/spatial_expansion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "datatypes/expansion_fits.h"
#include "foundation/log_dir_fixture.h"
#include "popstats/pop_genetics.h"
#include "config/settings.h"
#include "report/xml_tags.h"
#include "simulation/expansion_fit_grid.h"
#include "simulation/expansion_sample.h"
#include "simulation/replicate_refits.h"

namespace {

// The model written out independently with powers and running factorials:
// with b = t1 + M + 1,
// F_i = t1^i / b^(i+1) + G / ((1+M)(1+t0)) sum_j (t0/(1+t0))^j tau^(i-j)/(i-j)!
//       - (E/b) sum_j tau^j/j! (t1/b)^(i-j),
// G = e^-tau (M + e^(-(1+M) tau / t1)), E = e^(-tau b / t1).
double model_frequency(int i, double t0, double t1, double tau, double M)
{
    double const b = t1 + M + 1.0;
    double const G = std::exp(-tau) * (M + std::exp(-(1.0 + M) * tau / t1));
    double const E = std::exp(-tau * b / t1);
    auto factorial = [](int k) {
        double f = 1.0;
        for (int j = 2; j <= k; ++j) f *= j;
        return f;
    };
    double before = 0.0, after = 0.0;
    for (int j = 0; j <= i; ++j) {
        before += std::pow(t0 / (1.0 + t0), j) * std::pow(tau, i - j) / factorial(i - j);
        after += std::pow(tau, j) / factorial(j) * std::pow(t1 / b, i - j);
    }
    return std::pow(t1, i) / std::pow(b, i + 1) + G / ((1.0 + M) * (1.0 + t0)) * before - E / b * after;
}

std::string const sheet_header =
    "Data file\tTau\tC.I. Tau\tTheta1\tC.I. Theta1\tTheta0\tC.I. Theta0\tP-value\tSignif. 5%\tTau (R-H)"
    "\tTheta1 (R-H)\tTheta0 (R-H)\n";

std::string read_file(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test runs in its own directory, where the fit keeps its results
// sheet.
class SpatialExpansionTest : public tavi_test::LogDirTest {
protected:
    PopGenetics sample;
    ::settings run;
    std::filesystem::path previous;

    void SetUp() override
    {
        LogDirTest::SetUp();
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    void TearDown() override
    {
        std::filesystem::current_path(previous);
        LogDirTest::TearDown();
    }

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

    // Class and frequency arrays holding the given relative frequencies.
    static void arrays(std::vector<double> const& f, std::vector<double>& classes, std::vector<double>& freqs)
    {
        classes.assign(520, 0.0);
        freqs.assign(520, 0.0);
        for (std::size_t k = 1; k < classes.size(); ++k) classes[k] = static_cast<double>(k) - 1;
        for (std::size_t i = 0; i < f.size(); ++i) freqs[i + 1] = f[i];
    }
};

TEST(SpatialExpansionModel, AgreesWithAnIndependentEvaluationAndSumsToOne)
{
    struct Case {
        double t0, t1, tau, M;
    };
    for (Case c : {Case{2, 2, 3, 1}, Case{1, 4, 5, 0.5}, Case{3, 3, 2, 10}, Case{0.5, 6, 1, 0.05}}) {
        std::vector<double> const model = spatial_expansion_frequencies(c.t0, c.t1, c.tau, c.M, false, 399);
        double total = 0.0;
        for (double f : model) total += f;
        // A distribution over the numbers of differences.
        EXPECT_NEAR(total, 1.0, 1e-9) << c.t0 << " " << c.t1;
        for (int i : {0, 1, 4, 12})
            EXPECT_NEAR(model[static_cast<std::size_t>(i)],
                        model_frequency(i, c.t0, c.t1, c.tau, c.M), 1e-12)
                << i;
    }
}

TEST_F(SpatialExpansionTest, ModelsCorrectTheirParameters)
{
    mismatchSpatialExpansion fit(&sample, &run);
    fit.theta1 = fit.theta0 = -1.0;
    fit.M = 0.0;
    fit.tau = -2.0;
    double const f = fit.model_table(false, 1)[1];
    EXPECT_EQ(fit.theta1, 0.01);
    EXPECT_EQ(fit.theta0, 0.01);
    EXPECT_EQ(fit.M, 1e-5);
    EXPECT_EQ(fit.tau, 1e-5);
    EXPECT_NEAR(f, model_frequency(1, 0.01, 0.01, 1e-5, 1e-5), 1e-12);

    fit.theta0 = 0.0;
    fit.theta1 = 3.0;
    fit.M = -4.0;
    fit.tau = 0.0;
    (void)fit.model_table(true, 0);
    EXPECT_EQ(fit.theta0, 0.01);
    EXPECT_EQ(fit.theta1, 3.0);
    EXPECT_EQ(fit.M, 1e-5);
    EXPECT_EQ(fit.tau, 1e-5);
}

TEST_F(SpatialExpansionTest, RandomStartsFollowTheObservedScales)
{
    // Frequencies 0.2, 0.5, 0.3: Ms = 1/0.2 - 1 = 4 and m = 0.5 + 2 * 0.3 =
    // 1.1, so tau starts in [0.55, 2.2) and M in [2, 8). With no step
    // allowed every start keeps its values, and the best one is reported:
    // a random start, or a point of the grid of starts (theta 0.01, m / 10
    // or m / 2, M 0.3, 3, 30, 1000 or 99999, tau 0.03 to 3.2 times m),
    // which holds the start where the data point (the variance 0.5 + 4 *
    // 0.3 - 1.1^2 = 0.49 is below the mean: theta 0, kept as 0.01, tau 1.1,
    // and M 99999).
    std::vector<double> classes, freqs;
    mismatchSpatialExpansion fit(&sample, &run);
    fit.init_data(0, 0, 0, 0, 1);
    auto on_grid = [&](double m) {
        auto among = [](double v, std::initializer_list<double> values) {
            return std::any_of(values.begin(), values.end(), [&](double x) { return std::fabs(v - x) <= 1e-12 * x; });
        };
        return among(fit.theta1, {0.01, 0.1 * m, 0.5 * m}) && among(fit.M, {0.3, 3.0, 30.0, 1000.0, 99999.0}) &&
               among(fit.tau, {0.03 * m, 0.05 * m, 0.08 * m, 0.12 * m, 0.2 * m, 0.3 * m, 0.45 * m, 0.65 * m, m,
                               1.5 * m, 2.2 * m, 3.2 * m});
    };
    auto random_or_grid_start = [&](double tauLow, double tauHigh, double MLow, double MHigh, double m) {
        if (!on_grid(m)) {
            EXPECT_GE(fit.tau, tauLow);
            EXPECT_LT(fit.tau, tauHigh);
            EXPECT_GE(fit.M, MLow);
            EXPECT_LT(fit.M, MHigh);
        }
        EXPECT_EQ(fit.theta0, fit.theta1);
    };
    arrays({0.2, 0.5, 0.3}, classes, freqs);
    global_ran3().seed(-17);
    (void)fit.hook_jeeves_spatial_exp_3_par(classes, freqs, 4, 0, 0.001);
    random_or_grid_start(0.55, 2.2, 2.0, 8.0, 1.1);
    EXPECT_EQ(fit.not_converged, 1);   // no start ran an iteration

    // No pair without a difference: the M scale is 100, M starts in
    // [50, 200); the data point at tau 1.5 (mean 1.5, variance 0.25).
    arrays({0.0, 0.5, 0.5}, classes, freqs);
    for (int rep = 0; rep < 5; ++rep) {
        (void)fit.hook_jeeves_spatial_exp_3_par(classes, freqs, 4, 0, 0.001);
        random_or_grid_start(0.75, 3.0, 50.0, 200.0, 1.5);
    }
}

TEST_F(SpatialExpansionTest, SearchesFitDistributionsOfTheirOwnModel)
{
    // Distributions computed from the models (tau 4, theta 1, M 3; and
    // tau 3, theta0 0.5, theta1 8, M 1) over classes 0 .. 25: both searches
    // bring the squared deviations far below those of a flat guess.
    std::vector<double> three, four;
    for (int i = 0; i <= 25; ++i) {
        three.push_back(model_frequency(i, 1, 1, 4, 3));
        four.push_back(model_frequency(i, 0.5, 8, 3, 1));
    }
    std::vector<double> classes, freqs;
    mismatchSpatialExpansion fit(&sample, &run);
    fit.init_data(0, 0, 0, 0, 1);
    global_ran3().seed(-3);

    arrays(three, classes, freqs);
    EXPECT_EQ(fit.hook_jeeves_spatial_exp_3_par(classes, freqs, 27, 2000, 0.001), 1);
    EXPECT_LT(fit.last_ssd, 1e-4);
    EXPECT_EQ(fit.theta0, fit.theta1);
    EXPECT_EQ(fit.not_converged, 0);

    arrays(four, classes, freqs);
    (void)fit.hook_jeeves_spatial_exp_4_par(classes, freqs, 27, 2000, 0.001);
    EXPECT_LT(fit.last_ssd, 1e-3);
}

// The SSD a search reports is the sum of (expected - observed)^2 over
// every entry, entry by entry, at the parameters it reports: the searches
// sum over the classes of the model that may be nonzero and the observed
// ones alone, and evaluate a point again from the SSDs of the last points,
// and neither may change a bit of it. Pairs far apart (classes 0 .. 1200,
// a few observed), so that most classes of the model are 0; and the same
// entries taken in another order of classes.
TEST_F(SpatialExpansionTest, SearchesReportTheSumOverEveryEntry)
{
    struct Case {
        char const* what;
        bool fourParameters;
        bool reversed;   // entry k holds class 1201 - k
    };
    Case const cases[] = {{"3 parameters", false, false},
                          {"4 parameters", true, false},
                          {"3 parameters, classes reversed", false, true},
                          {"4 parameters, classes reversed", true, true}};
    int const points = 1202;   // entries 1 .. 1201: classes 0 .. 1200
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> classes(points + 10, 0.0), freqs(points + 10, 0.0);
        for (int k = 1; k < points + 10; ++k) classes[static_cast<std::size_t>(k)] = k - 1;
        if (c.reversed)
            for (int k = 1; k < points; ++k) classes[static_cast<std::size_t>(k)] = points - 1 - k;
        auto entry = [&](int cls) { return c.reversed ? points - 1 - cls : cls + 1; };
        freqs[static_cast<std::size_t>(entry(2))] = 0.1;
        freqs[static_cast<std::size_t>(entry(700))] = 0.2;
        freqs[static_cast<std::size_t>(entry(800))] = 0.3;
        freqs[static_cast<std::size_t>(entry(810))] = 0.2;
        freqs[static_cast<std::size_t>(entry(1150))] = 0.2;
        mismatchSpatialExpansion fit(&sample, &run);
        fit.init_data(0, 0, 0, 0, 1);
        global_ran3().seed(-5);
        if (c.fourParameters)
            (void)fit.hook_jeeves_spatial_exp_4_par(classes, freqs, points, 2000, 0.001);
        else
            (void)fit.hook_jeeves_spatial_exp_3_par(classes, freqs, points, 2000, 0.001);
        std::vector<double> const model =
            spatial_expansion_frequencies(fit.theta0, fit.theta1, fit.tau, fit.M, !c.fourParameters, 1200);
        double sum = 0.0;
        for (int k = 1; k <= points - 1; ++k) {
            double const f = model[static_cast<std::size_t>(classes[static_cast<std::size_t>(k)])];
            sum += (f - freqs[static_cast<std::size_t>(k)]) * (f - freqs[static_cast<std::size_t>(k)]);
        }
        EXPECT_EQ(fit.last_ssd, sum);
    }
}

TEST_F(SpatialExpansionTest, ThreeParameterSectionAndModelColumn)
{
    observed({10, 20, 15, 9, 4}, 12);
    mismatchSpatialExpansion fit(&sample, &run);
    fit.init_data(0, 0, 0, 0, 1);
    global_ran3().seed(-23);
    std::ostringstream out;
    fit.solve_least_square_spatial_expansion_3_par(out);
    std::string const text = out.str();
    std::string const rule(63, '=');
    EXPECT_EQ(text.find("\n\n" + rule + "\nParameters of the spatial expansion assuming constant deme size\n" + rule +
                        "\n\n"),
              0u)
        << text;
    // The printed parameters, then the table: the model column is P F_i at
    // those parameters (0.2: they are printed with 3 decimals, the counts
    // with 1).
    auto value_after = [&](std::string const& label) {
        std::size_t const at = text.find("\n" + label);
        EXPECT_NE(at, std::string::npos) << label;
        return std::stod(text.substr(text.find(": ", at) + 2));
    };
    double const tau = value_after("Tau "), theta = value_after("Theta "), M = value_after("M ");
    std::size_t const head = text.find(std::string(43, '-') + "\n          #Diff     Observed    Model Freq.\n");
    ASSERT_NE(head, std::string::npos) << text;
    std::istringstream rows(text.substr(head));
    std::string line;
    std::getline(rows, line);
    std::getline(rows, line);
    std::getline(rows, line);
    for (int i = 0; i < 6; ++i) {
        double cls = 0, obs = 0, mod = 0;
        rows >> cls >> obs >> mod;
        EXPECT_EQ(cls, i);
        EXPECT_NEAR(mod, 58.0 * model_frequency(i, theta, theta, tau, M), 0.2) << i;
    }
    EXPECT_EQ(fit.failed, 0);
    EXPECT_EQ(fit.ssd, fit.obs_ssd);
}

TEST_F(SpatialExpansionTest, FitsChosenByTheNumberOfParameters)
{
    observed({10, 20, 15, 9, 4}, 12);
    run.NumBootExpDem = 0;
    char const* const three = "Parameters of the spatial expansion assuming constant deme size";
    char const* const four =
        "Parameters of the spatial expansion assuming different deme size before (theta0) and after (theta1) "
        "expansion\n";
    struct Case {
        int params;
        bool has3, has4;
    };
    for (Case c : {Case{3, true, false}, Case{4, false, true}, Case{2, true, true}, Case{5, false, false},
                   Case{0, false, false}}) {
        run.MismatchSpatialExpNumParams = c.params;
        sample.spatialExpFit.fill(-1.0);
        global_ran3().seed(-8);
        std::ostringstream out;
        EXPECT_EQ(datatypes::est_spatial_mis(sample, run, &out), 0);
        std::string const text = out.str();
        EXPECT_EQ(text.find(three) != std::string::npos, c.has3) << c.params;
        EXPECT_EQ(text.find(four) != std::string::npos, c.has4) << c.params;
        if (c.has3 && c.has4) {
            EXPECT_LT(text.find(four), text.find(three));   // the 3-parameter fit runs last
        }
        if (!c.has3 && !c.has4) {
            for (double v : sample.spatialExpFit) EXPECT_EQ(v, 0.0);
            EXPECT_EQ(text, "");
        } else {
            EXPECT_GT(sample.spatialExpFit[0], 0.0);   // tau
            EXPECT_GT(sample.spatialExpFit[2], 0.0);   // M
        }
    }
}

TEST_F(SpatialExpansionTest, ResultsSheetIsCreatedOnceAndNeverChanged)
{
    ASSERT_FALSE(std::filesystem::exists("glob_res.xl"));
    { mismatchSpatialExpansion fit(&sample, &run); }
    EXPECT_EQ(read_file("glob_res.xl"), sheet_header);
    { mismatchSpatialExpansion fit(&sample, &run); }
    EXPECT_EQ(read_file("glob_res.xl"), sheet_header);

    std::string const mine = "my own notes\n";
    write_file("glob_res.xl", mine);
    { mismatchSpatialExpansion fit(&sample, &run); }
    EXPECT_EQ(read_file(dir / "glob_res.xl"), mine);
}

TEST_F(SpatialExpansionTest, BootstrapBlocks)
{
    observed({8, 20, 30, 36, 32, 26, 18, 11, 6, 3}, 20);
    global_ran3().seed(-99);
    xmlOutput = true;
    mismatchSpatialExpansion fit(&sample, &run);
    fit.sample_name = "pop1";
    fit.init_data(0, 0, 0, 0, 1);
    fit.num_boot = 20;
    fit.num_pol_sites = 12;
    std::ostringstream out;
    fit.solve_least_square_spatial_expansion_3_par(out);
    xmlOutput = false;
    std::string const text = out.str();
    EXPECT_NE(text.find("Based on 20 replicates"), std::string::npos) << text;
    EXPECT_NE(text.find("\nMismatch distributions:\n---------------------\n\n</data> <mismatchSpatialExp "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nConfidence region for the observed mismatch:\n</data> <mismatchSpatialExpCI_0.050000 "),
              std::string::npos)
        << text;
    for (char const* label : {"                      Tau:", "                        M:",
                              "                    Theta:"})
        EXPECT_NE(text.find(label), std::string::npos) << label;
    // The "M:" row ends with its line break in a 16-character field.
    std::size_t const mRow = text.find("                        M:");
    EXPECT_EQ(text.substr(text.find('\n', mRow) - 15, 16), std::string(15, ' ') + "\n");
    // Quantiles at indices 0, 0, 18, 18 of the sorted lists.
    EXPECT_EQ(fit.M_quantiles[0], fit.M_quantiles[1]);
    EXPECT_LE(fit.M_quantiles[1], fit.M_quantiles[2]);
    EXPECT_LE(fit.theta0_quantiles[0], fit.theta0_quantiles[3]);
    EXPECT_EQ(fit.theta1_quantiles, (std::array<double, 4>{}));
    EXPECT_EQ(fit.theta0, fit.theta1);
    EXPECT_NEAR(fit.p_ssd * 20, std::round(fit.p_ssd * 20), 1e-9);
    EXPECT_EQ(TNode::hits.count(), 0);
}

TEST_F(SpatialExpansionTest, BootstrapWhoseFitsNeverConvergeEnds)
{
    // One search step: no refit converges, so the bootstrap gives up after
    // 10 attempts per replicate asked for and says how many it fitted.
    observed({8, 20, 30, 36, 32, 26, 18, 11, 6, 3}, 20);
    global_ran3().seed(-5);
    mismatchSpatialExpansion fit(&sample, &run);
    fit.init_data(0, 0, 0, 0, 1);
    fit.max_steps = 1;
    fit.num_boot = 3;
    std::ostringstream out;
    fit.solve_least_square_spatial_expansion_3_par(out);
    EXPECT_EQ(fit.num_boot, 0);
    EXPECT_NE(out.str().find("Only 0 of the 3 bootstrap replicates could be fitted after 30 attempts"),
              std::string::npos)
        << out.str();
    EXPECT_NE(out.str().find("\nLeast-square procedure to fit expected to observed mismatch distribution\n"
                             "did not converge after 1 steps\n(The search stopped after 1 iterations, without "
                             "converging;\n the values reported are where it stopped, not a least-squares "
                             "estimate.)\n"),
              std::string::npos)
        << out.str();
    EXPECT_EQ(fit.p_ssd, 0.0);
    EXPECT_EQ(fit.M_quantiles, (std::array<double, 4>{}));
    EXPECT_EQ(fit.replicates_fitted, 0);
}

// The samples a bootstrap replicate refits are simulated at the fit's own
// scale: their mean number of pairwise differences is theta E[T2], T2 the
// coalescence time of a pair in units where theta is the pair's mutation
// rate. Until T = tau / theta the pair coalesces at rate 1 and emigrates at
// rate M (each lineage at M/2), then coalesces at rate 1; with k = 1 + M:
// E[T2] = (1 - e^(-kT)(1 + kT)) / k^2 + (1 - (1 - e^(-kT)) / k)(T + 1).
// For M at 99999 the mean is tau + theta (4.013 for the fit of tau 3.304,
// theta 0.709 of eight sequences, whose replicates mostly refit theta near
// 0: the mean keeps it from being a theta lost on the way to the
// simulation). A slip of the mutation rate or of the time scale would move
// the mean by a factor.
TEST_F(SpatialExpansionTest, ReplicatesAreSimulatedWithTheMeanDifferenceOfTheFit)
{
    struct Case {
        double tau, theta, M;
    };
    for (Case const c : {Case{3.304, 0.709, 99999.0}, Case{2.0, 2.0, 1.0}, Case{1.0, 4.0, 0.2}}) {
        double const T = c.tau / c.theta, k = 1.0 + c.M;
        double const expected = c.theta * ((1.0 - std::exp(-k * T) * (1.0 + k * T)) / (k * k) +
                                           (1.0 - (1.0 - std::exp(-k * T)) / k) * (T + 1.0));
        sample.sampleSize = 8;
        ASSERT_EQ(sample.tree.allocate_tree(8), 1);
        mismatchSpatialExpansion fit(&sample, &run);
        fit.init_data(0, 0, 0, 0, 1);
        std::vector<double> classes(static_cast<std::size_t>(fit.max_classes + 10), 0.0), freqs(classes.size(), 0.0);
        global_ran3().seed(-17);
        std::vector<double> means;
        for (int rep = 0; rep < 3000; ++rep) {
            fit.theta1 = fit.theta0 = c.theta;
            fit.tau = c.tau;
            fit.M = c.M;
            ASSERT_EQ(fit.simulate_spatial_exp(classes, freqs, 0), 1);
            means.push_back(fit.calc_mean_mssm(classes, freqs, fit.max_classes));
        }
        double sum = 0.0, squares = 0.0;
        for (double x : means) sum += x;
        double const mean = sum / static_cast<double>(means.size());
        for (double x : means) squares += (x - mean) * (x - mean);
        double const se = std::sqrt(squares / (means.size() - 1.0) / static_cast<double>(means.size()));
        // Fixed seed; 4 standard errors of the Monte-Carlo mean (about 0.1).
        EXPECT_NEAR(mean, expected, 4.0 * se) << "tau " << c.tau << " theta " << c.theta << " M " << c.M;
    }
}

// A star of 50 copies (tau 50) whose least-squares M lies far below 99999,
// the largest M the 3-parameter fit searches: the step of M in the start
// kept passed 10000 before M got there, and the search stopped there as
// "not converged". M is held at 99999, so it cannot run away: the search
// goes on and converges at the least-squares point (its SSD at most 1e-6
// above the reference search of expansion_fit_grid.h).
TEST_F(SpatialExpansionTest, MFarBelowItsBoundIsReachedNotTakenForARunaway)
{
    std::mt19937_64 rng(3);
    std::vector<std::int64_t> const pairs = tavi_test::simulated_mismatch(50, 0.1 * std::sqrt(50.0), 5e4, 50.0, rng);
    observed(std::vector<int>(pairs.begin(), pairs.end()), 50);
    global_ran3().seed(-7);
    mismatchSpatialExpansion fit(&sample, &run);
    fit.init_data(0, 0, 0, 0, 1);
    std::ostringstream out;
    fit.solve_least_square_spatial_expansion_3_par(out);
    EXPECT_EQ(fit.not_converged, 0) << out.str();
    EXPECT_EQ(fit.runaway_parameter, nullptr);
    EXPECT_LT(fit.M, 99999.0);
    double total = 0.0;
    for (std::int64_t c : pairs) total += static_cast<double>(c);
    std::vector<double> f;
    for (std::int64_t c : pairs) f.push_back(static_cast<double>(c) / total);
    double const reference =
        tavi_test::reference_ssd(tavi_test::ExpansionFit::spatial3, f, tavi_test::mean_difference(pairs));
    EXPECT_LE(fit.obs_ssd, reference * (1.0 + 1e-6));
}

// Samples of the tests' coalescent of a sudden expansion to theta1 99999,
// the spatial model with M at its bound of 99999 (theta the sudden
// expansion's theta0): in each cell the 3-parameter fit converges, its SSD
// is at most 1 % above that of the reference search of
// expansion_fit_grid.h, and from tau 50 on the median fitted tau is within
// 10 % of the truth (at tau 5000 the fit used to stop when the step of M,
// going down from 99999, passed 10000: "did not converge" in 19 of 20
// samples, its SSD 2.5 times the reference's). A few samples per cell;
// bench/expansion_fit_bench.cpp runs 20 in every cell. The reference SSDs
// are given (the search takes minutes under the sanitizers where the
// classes run to thousands), from the reference search run once in a
// Release build:
// `build/bench/expansion_fit_bench --reference_ssd=1,COPIES,TAU,THETA0,THETA1,1,SAMPLES`.
TEST_F(SpatialExpansionTest, ThreeParameterFitReachesTheLeastSquaresPointOfSamplesWithMAtItsBound)
{
    struct Row {
        tavi_test::GridCell cell;
        int samples;                     // fewer where the classes run to thousands
        std::vector<double> references;  // of seeds 1 .. samples
    };
    Row const rows[] = {{{5000.0, 0.0, 99999.0, 30}, 1, {0.00265218823}},
                        {{500.0, 1.0, 99999.0, 30}, 2, {0.00193958144, 0.00223113815}},
                        {{50.0, 1.0, 99999.0, 30}, 3, {0.00363852859, 0.00212153721, 0.00245010171}},
                        {{5.0, 0.0, 99999.0, 100}, 3, {0.00044183643, 0.000528827982, 0.000242347025}}};
    for (Row const& row : rows) {
        tavi_test::GridCell const& cell = row.cell;
        SCOPED_TRACE(testing::Message() << "tau " << cell.tau << " theta0 " << cell.theta0 << " copies "
                                        << cell.copies);
        tavi_test::CellResult const r =
            tavi_test::fit_cell(tavi_test::ExpansionFit::spatial3, cell, 1, row.samples, row.references);
        EXPECT_EQ(r.converged, r.samples);
        EXPECT_LE(r.worstRatio, 1.01);
        if (cell.tau >= 50.0) {
            EXPECT_NEAR(r.medianTau, cell.tau, 0.1 * cell.tau);
        }
    }
}

// Samples of the tests' coalescent of a sudden expansion to a theta1 of
// 100, where the best spatial model has a small M: the 3- and 4-parameter
// fits converge with an SSD at most 1 % above that of the reference search
// of expansion_fit_grid.h. Among them a sample (seed 10 at tau 500) whose
// 4-parameter fit, from the best three points of its grid of starts,
// stopped at 1.05 times the reference SSD, at tau 45.8 for a least-squares
// tau of 323.5.
// Then samples where the 4-parameter fit stopped short, or said "did not
// converge" at the least-squares point: its steps never grew, so that it
// could not follow data to a theta1 or M in the thousands (at theta1 99999
// nearly every fit said "did not converge", at ratio 1.0000), nor to a tau
// in the hundreds from a start far off (1.29 times the reference SSD,
// "converged", at tau 500, theta1 1000, seed 18); and a least-squares
// theta1 near 0 below theta0 (tau 5, theta1 10, 100 copies), where a trial
// of theta1 below theta0 drags theta0 down with it, so that only a start at
// a small theta1 reaches it (1.011 and 1.042 times, "converged").
// And samples at tau 5000 with theta1 1000, most pairs meeting after the
// expansion, whose SSD has valleys along tau narrower than the ages of the
// first grid of starts lie apart: the fits stopped at 1.16 and 1.026
// (3 parameters) and 1.20 (4 parameters) times the reference SSD,
// "converged", before the second grid of ages closer together.
// The reference SSDs are given, from the reference search run once in a
// Release build:
// `build/bench/expansion_fit_bench --reference_ssd=FIT,COPIES,TAU,THETA0,THETA1,FIRST,LAST`
// (FIT 1 for the 3-parameter fit, 2 for the 4-parameter one).
TEST_F(SpatialExpansionTest, FitsReachTheLeastSquaresPointOfSamplesWithASmallMOrALargeTheta1)
{
    struct Row {
        tavi_test::ExpansionFit fit;
        tavi_test::GridCell cell;
        int first, last;                 // the seeds
        std::vector<double> references;  // of seeds first .. last
    };
    using tavi_test::ExpansionFit;
    Row const rows[] = {
        {ExpansionFit::spatial3, {500.0, 0.0, 100.0, 30}, 1, 2, {0.0244227922, 0.0157000478}},
        {ExpansionFit::spatial3, {50.0, 0.0, 100.0, 100}, 1, 1, {0.00534852456}},
        {ExpansionFit::spatial4, {500.0, 0.0, 100.0, 30}, 10, 10, {0.015452269}},
        {ExpansionFit::spatial4, {50.0, 0.0, 100.0, 30}, 1, 2, {0.0143870737, 0.00805494037}},
        {ExpansionFit::spatial4, {50.0, 0.0, 99999.0, 30}, 1, 2, {0.00281618904, 0.00119091202}},
        {ExpansionFit::spatial4, {5000.0, 1.0, 99999.0, 30}, 1, 1, {0.00196742079}},
        {ExpansionFit::spatial4, {500.0, 0.0, 1000.0, 100}, 18, 18, {0.00269824853}},
        {ExpansionFit::spatial4, {5.0, 0.0, 10.0, 100}, 18, 20, {0.0121348104, 0.00526627702, 0.00734113885}},
        {ExpansionFit::spatial3, {5000.0, 0.0, 1000.0, 30}, 9, 9, {0.00689298143}},
        {ExpansionFit::spatial3, {5000.0, 0.0, 1000.0, 100}, 7, 7, {0.00570799014}},
        {ExpansionFit::spatial4, {5000.0, 0.0, 1000.0, 30}, 15, 15, {0.00554081335}},
    };
    for (Row const& row : rows) {
        tavi_test::GridCell const& cell = row.cell;
        SCOPED_TRACE(testing::Message() << "fit " << static_cast<int>(row.fit) << " tau " << cell.tau << " theta1 "
                                        << cell.theta1 << " copies " << cell.copies);
        tavi_test::CellResult const r = tavi_test::fit_cell(row.fit, cell, row.first, row.last, row.references);
        EXPECT_EQ(r.converged, r.samples);
        EXPECT_LE(r.worstRatio, 1.01);
    }
}

// Samples of the independent coalescent of a sudden expansion (100
// copies, theta0 0.1 sqrt(tau), theta1 10^6 tau: stars), the model a
// spatial expansion tends to as M grows: the 3-parameter fit, from its
// random starts and from where the data point, reaches a tau within 10 %
// of the sample's mean pairwise difference at tau 5 to 5000. (M is barely
// determined by such data: at tau 5000 the best start stops when the step
// of M, going down from 99999, passes 10000; its tau is still the data's.)
TEST_F(SpatialExpansionTest, ThreeParameterFitReachesSamplesFromSmallToLargeTau)
{
    for (double const tau : {5.0, 50.0, 500.0, 5000.0}) {
        SCOPED_TRACE(tau);
        std::mt19937_64 rng(1);
        std::vector<std::int64_t> const pairs =
            tavi_test::simulated_mismatch(100, 0.1 * std::sqrt(tau), 1e6 * tau, tau, rng);
        double const mean = tavi_test::mean_difference(pairs);
        observed(std::vector<int>(pairs.begin(), pairs.end()), 100);
        global_ran3().seed(-7);
        mismatchSpatialExpansion fit(&sample, &run);
        fit.init_data(0, 0, 0, 0, 1);
        std::ostringstream out;
        fit.solve_least_square_spatial_expansion_3_par(out);
        EXPECT_NEAR(fit.tau, mean, 0.1 * mean) << out.str();
    }
}

// A bootstrap replicate of the 3-parameter fit searches from the data's
// fit, which it was simulated under, from the first random start and from
// where the data point, not from every start of the data; the search still
// ends at most 1 % above the reference search's SSD of the replicate's own
// distribution. Without the random start the 6th and 8th replicates stop
// 1.25 and 1.12 times above it.
TEST_F(SpatialExpansionTest, BootstrapReplicatesReachTheLeastSquaresPointsOfTheirOwnSamples)
{
    std::vector<double> const ratios =
        tavi_test::replicate_ratios(tavi_test::ExpansionFit::spatial3, {50.0, 0.0, 10.0, 30}, 2, 8);
    for (std::size_t r = 0; r < ratios.size(); ++r) EXPECT_LE(ratios[r], 1.01) << "replicate " << r + 1;
}

// The replicates' own starts give each replicate of the 3-parameter fit
// of five divergent sequences the SSD that the searches from every start
// give it (at most 0.1 % above), so the bootstrap's P-value of the SSD is
// the same: the replicates are the same, as their searches take the
// random starts' draws either way.
TEST_F(SpatialExpansionTest, BootstrapPValueIsThatOfReplicatesSearchedFromEveryStart)
{
    auto const fits = [](ann_missmatch::Starts starts) {
        return tavi_test::fit_replicates(tavi_test::ExpansionFit::spatial3, tavi_test::five_divergent_pairs(), 5,
                                         11, 30, starts);
    };
    tavi_test::ReplicateFits const own = fits(ann_missmatch::Starts::replicate);
    tavi_test::ReplicateFits const every = fits(ann_missmatch::Starts::data);
    ASSERT_EQ(own.distributions, every.distributions);
    for (std::size_t r = 0; r < own.ssds.size(); ++r)
        EXPECT_LE(own.ssds[r], every.ssds[r] * 1.001) << "replicate " << r + 1;
    EXPECT_EQ(tavi_test::ssd_p_value(own), tavi_test::ssd_p_value(every));
}

}  // namespace
