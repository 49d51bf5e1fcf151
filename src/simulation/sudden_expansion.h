// ann_missmatch: the least-squares fit of a sudden expansion to the
// mismatch distribution of one sample, with its parametric bootstrap.
//
// A population of constant size with parameter theta0 grows at time tau
// (mutational units) to a size with parameter theta1 (Rogers & Harpending
// 1992). The fit loads the sample's observed mismatch distribution as
// relative frequencies of classes 0 .. h (h the largest class observed),
// finds by a Hooke-Jeeves pattern search the (tau, theta0, theta1) whose
// expected distribution is closest to it in squared deviations (from the
// given start values and from the moment estimates of the data, the better
// end kept and searched again from there; theta1 is searched up to 99999,
// the largest it reports), and
// computes Harpending's raggedness index. With num_boot > 0 it then
// simulates that many samples under the fitted expansion in the sample's
// genealogy (on as many sites as the data hold, at least 400), refits
// each one, and derives P-values of the SSD and the raggedness, the mean
// simulated distribution and percentile confidence intervals; otherwise it
// writes the observed and fitted distributions.
//
// Class arrays are indexed from 1: entry k holds class k - 1. They hold at
// least 500 classes and, beyond, every class up to the largest observed
// difference, so that no pair is left out however distant. The object
// lives for one call of the sample's analysis; the sample reads back the
// parameters and the sixteen summary values.
#pragma once

#include <array>
#include <functional>
#include <ostream>
#include <vector>

#include "foundation/my_string.h"
#include "popstats/expansion_convolution.h"
#include "popstats/neutrality.h"

class PopGenetics;
class settings;

class ann_missmatch {
public:
    ann_missmatch(PopGenetics* sample, settings* s);
    ann_missmatch();
    ~ann_missmatch() = default;
    ann_missmatch(ann_missmatch const&) = delete;
    ann_missmatch& operator=(ann_missmatch const&) = delete;

    // Stores the three parameters (the fourth value is not used) and the
    // search settings: N = 4000000, 2000 steps, precision 0.001.
    void init_data(double t0, double t1, double t, double fourth);

    // Loads the sample's observed mismatch counts into the class and
    // frequency arrays (classes 0 .. h, entry h + 2 the empty class h + 1),
    // first raising max_classes to classes_for(h) and lengthening the
    // arrays to max_classes + 10 entries where they are shorter; sets the
    // search's start values and the sites of the simulated samples
    // (simulated_sites). Returns 1.
    int read_mismatch_pop(std::vector<double>& classes, std::vector<double>& freqs, int& points, long& pairs);

    // Expected relative frequency of class i at the current parameters,
    // after correcting them (theta1 above 99999 becomes 99999, the largest
    // the fit reports; theta0 <= 0 becomes 1e-7; tau <= 0 becomes
    // 1e-7 and theta0 > theta1 lifts theta1: both give the constant-size
    // frequency of theta0).
    double f_i_exp(int i);

    // The expected relative frequencies of entries 1 .. n (index k holds
    // the class of entry k; index 0 is unused): entry 1 through f_i_exp,
    // which corrects the parameters, the others from the classes tabulated
    // at the corrected parameters. Costs a few products per class up to
    // the largest.
    std::vector<double> entry_frequencies(std::vector<double> const& classes, int n);

    // Entry 1's frequency through f_i_exp, which corrects the parameters;
    // the classes of entries 2 .. n tabulated at the corrected parameters
    // into `table`.
    double tabulate_entries(std::vector<double> const& classes, int n);

    // Sum over entries 1 .. points - 1 of (expected - frequency)^2.
    double f_SRod_Harp(std::vector<double> const& classes, std::vector<double> const& freqs, int points);

    // Where a search starts besides the object's parameters: every start
    // the data point to (the fit of observed data), or, for a bootstrap
    // replicate, which is simulated under the data's fit held in the
    // object's parameters, fewer: the sudden fit's best point of its grid
    // of starts, the 3-parameter spatial fit's first random start and the
    // start where the data point (with the data's fit, they find the others'
    // minima).
    enum class Starts { data, replicate };

    // The pattern search from the object's parameters, from where the data
    // point (the moment estimates of tau and theta0 with theta1 99999) and
    // from the best points of a grid around the mean difference (fewer
    // starts for a replicate, see Starts), the search of lowest SSD kept
    // and run again from its end while that lowers the SSD; 1 when it
    // converged. A kept search that did not
    // converge is logged and sets not_converged.
    int hook_jeeves_rh(std::vector<double> const& classes, std::vector<double> const& freqs, int points,
                       int steps, double eps, Starts starts = Starts::data);

    // Raggedness of entries 1 .. n: sum_{k=2..n} (f_k - f_{k-1})^2 + f_n^2,
    // divided by the square of their sum when that is positive.
    static double compute_raggedness_index(std::vector<double> const& classes, std::vector<double> const& freqs,
                                           int n);

    // The whole fit, written into out; with num_boot > 0 the bootstrap.
    void solve_least_square_rh(std::ostream& out);

    // Bootstrap (mismatch_bootstrap.cpp). calc_mismatch reads the tips of
    // the sample's last simulation at the sites hit (simulatedTips).
    void calc_mismatch(std::vector<double>& classes, std::vector<double>& freqs, int n, int m);
    int simulate_miss(std::vector<double>& classes, std::vector<double>& freqs, int points);
    static double calc_mean_mssm(std::vector<double> const& classes, std::vector<double> const& freqs, int n);
    void make_bootstrap(std::vector<double>& classes, std::vector<double>& freqs,
                        std::vector<double> const& model, int points, int m, std::ostream& out, long pairs);

    double theta0 = 0.0;
    double theta1 = 0.0;
    double tau = 0.0;
    int num_points = 0;
    double sim_pol_sites = 0.0;
    PopGenetics* sample = nullptr;
    settings* run_settings = nullptr;
    int max_classes = fewest_classes;   // raised to the classes observed
    double obs_raggedness = 0.0;
    int failed = 0;
    int not_converged = 0;
    int pop_size = 0;
    int num_sim_sites = fewest_sim_sites;
    double last_ssd = 0.0;
    int num_pol_sites = 0;
    int max_steps = 0;
    double precision = 0.0;
    int num_boot = 0;
    double ssd_exceed = 0.0;
    double obs_ssd = 0.0;
    double alpha = 0.0;
    double ssd = 0.0;
    double p_ssd = 0.0;
    double raggedness = 0.0;
    double p_raggedness = 0.0;
    std::array<double, 4> tau_quantiles{};      // 2.5, 5, 95 and 97.5 %
    std::array<double, 4> theta0_quantiles{};
    std::array<double, 4> theta1_quantiles{};
    my_string sample_name;

    // How the last search ended: the iterations it ran (counted as the
    // log's "no convergence" line counts them) and the parameter whose step
    // passed 10000 and stopped it (null when it stopped otherwise).
    int search_iterations = 0;
    char const* runaway_parameter = nullptr;
    // Replicates the bootstrap fitted (0 when none ran).
    int replicates_fitted = 0;

    // Beside a "did not converge" notice: how many iterations ran, why the
    // search stopped, and that the values reported are where it stopped.
    void write_stop_note(std::ostream& out) const;

    // Most attempts a bootstrap makes per replicate asked for before it
    // gives up on the replicates that would not fit.
    static constexpr int attempts_per_replicate = 10;

    // Classes of the arrays of every fit, whatever the sample: room for
    // the 400 sites of a simulated sample and more.
    static constexpr int fewest_classes = 500;
    // The classes m of a fit whose largest class loaded is h: at least
    // h + 3, so that a simulated pair, counted in the entries below m - 1,
    // lands in every row written (entries 1 .. h + 2, the last one the
    // empty class h + 1).
    static int classes_for(int h);

    // The sites of the bootstrap's simulated samples: as many as the data
    // hold (the length of the sample's sequences), at least 400, and at least the largest
    // class h the fit loads, so that a simulated pair can differ as much
    // as any observed one (a distance corrected for multiple hits may
    // exceed the sites). Data of 400 sites or fewer are simulated on 400,
    // their replicates unchanged.
    static constexpr int fewest_sim_sites = 400;
    int simulated_sites(int h) const;

    // The largest class the fit loads: the last class of the sample's
    // moment fit (its largest pairwise difference when there is none),
    // within the classes that hold counts, lowered to the last class
    // observed; 0 without counts.
    int observed_last_class() const;

protected:
    // The model's classes as last tabulated, the scratch of the tabulation
    // and the weights of the tau last tabulated: kept from one evaluation
    // of the SSD to the next, as a search evaluates it thousands of times,
    // most of them at the tau of the one before.
    std::vector<double> table, table_work;
    popstats::PoissonSupport table_weights;

    // The mean class of entries 1 .. points - 1 (0 without frequencies).
    static double mean_class(std::vector<double> const& classes, std::vector<double> const& freqs, int points);
    // The moment estimates of tau and theta0 from the mean and variance of
    // entries 1 .. points - 1: where the data point a search's start.
    static popstats::MomentExpansion moment_start(std::vector<double> const& classes,
                                                  std::vector<double> const& freqs, int points);

    // What distinguishes the bootstrap of one expansion model: how a
    // replicate is simulated and refitted, which fitted fields are restored
    // before each simulation and search, the three parameters of the
    // interval rows (in their order; the second row's line end is written
    // in a 16-character field) with the quantile array each one fills, and
    // the texts of the blocks and of the progress lines.
    struct BootstrapModel {
        struct Parameter {
            char const* label;
            double* field;
            std::array<double, 4>* quantiles;   // null: not kept
        };
        std::function<int()> simulate;   // 0: nothing simulated
        std::function<int()> refit;      // 1: the search converged
        std::vector<double*> fitted;     // restored before each simulation and search
        std::array<Parameter, 3> parameters;
        char const* distributionRule;    // follows "\nMismatch distributions:"
        char const* distributionElement;
        char const* regionIntro;
        char const* regionElement;       // followed by alpha as "_%f"
        char const* allocationMessage;
        char const* progressText;        // names the fit in the progress lines
    };
    void run_bootstrap(BootstrapModel const& model, std::vector<double>& classes, std::vector<double>& freqs,
                       std::vector<double> const& expected, int points, int m, std::ostream& out, long pairs);

    // The three class arrays of a fit (max_classes + 10 entries each, after
    // raising max_classes to the classes observed), loaded with the observed
    // distribution as relative frequencies. false after an allocation
    // failure (logged, failed set).
    bool load_observed(std::vector<double>& classes, std::vector<double>& freqs, std::vector<double>& model,
                       int& points, long& pairs);
    // The plain table of observed and model counts, entries 1 .. points.
    static void write_fit_table(std::ostream& out, std::vector<double> const& classes,
                                std::vector<double> const& freqs, std::vector<double> const& model, int points,
                                long pairs, int ruleWidth, char const* heading);

private:
    // How one pattern search ended: the parameters it reached (corrected as
    // f_i_exp corrects them), their SSD, its convergence measure D, the
    // iterations completed and the parameter whose step passed 10000
    // (null when none did).
    struct SearchEnd {
        double theta0, theta1, tau, ssd, D;
        int iterations;
        char const* runaway;
    };
    // The pattern search from the object's parameters, leaving them where
    // it ended; reports nothing. With patternMoves each iteration that moved
    // also tries the point as far again along its direction.
    SearchEnd pattern_search(std::vector<double> const& classes, std::vector<double> const& freqs, int points,
                             int steps, double eps, bool patternMoves);
};

// The terms of the sudden expansion's frequencies for
// popstats::expansion_frequencies.
popstats::ExpansionTerms sudden_expansion_terms(double theta0, double theta1, double tau);

// Expected relative frequencies of i = 0 .. last differences after a
// sudden expansion:
// phi_i(theta1) + exp(-tau (theta1 + 1) / theta1) sum_{j=0..i} tau^j / j!
// (phi_{i-j}(theta0) - phi_{i-j}(theta1)), phi_m(t) = t^m / (t + 1)^(m+1),
// tabulated class by class (popstats/expansion_convolution.h). Needs
// theta1 >= theta0 > 0 and tau > 0.
std::vector<double> sudden_expansion_frequencies(double theta0, double theta1, double tau, int last);
