// mismatchSpatialExpansion: the least-squares fit of a spatial (range)
// expansion to the mismatch distribution of one sample.
//
// A population subdivided into demes that exchange migrants at a rate given
// by M expands at time tau (Mol. Biol. Evol. 2003; Mol. Ecol. 2004).
// Two variants: 3 parameters (tau, theta, M; the deme size stays constant,
// theta is held in theta1 and mirrored in theta0) and 4 parameters (tau,
// theta0 before and theta1 after the expansion, M). Both are fitted by
// coordinate searches from random starts and from the moment estimates of
// the data (M at 99999, the largest the fits report and search) and from
// the best points of a grid, then by searches in the logarithms of the
// parameters from the floor of each valley of the grid along M and from
// the lowest point found; the 3-parameter fit can be followed by the
// parametric
// bootstrap of the sudden-expansion fit, run here with genealogies of a
// range expansion and the 3-parameter search.
//
// The fit reuses the sudden-expansion fit's fields, class arrays, loading
// of the observed distribution, raggedness index and bootstrap.
#pragma once

#include <array>
#include <ostream>
#include <vector>

#include "simulation/sudden_expansion.h"

class mismatchSpatialExpansion : public ann_missmatch {
public:
    // Also makes sure the results sheet "glob_res.xl" exists in the current
    // directory (with its header line when it is new; an existing one is
    // left as it is).
    mismatchSpatialExpansion(PopGenetics* sample, settings* s);

    // Stores the four parameters (the fifth value is not used) and the
    // search settings: N = 4000000, 2000 steps, precision 0.001.
    void init_data(double t0, double t1, double t, double m, double fifth);

    // The expected relative frequencies of classes 0 .. last under the 4-
    // or 3-parameter model, after correcting the parameters (theta <= 0
    // becomes 0.01, M <= 0 and tau <= 0 become 1e-5; in the 3-parameter
    // model M above 99999 becomes 99999).
    // The table is the object's own, overwritten by the next call.
    std::vector<double> const& model_table(bool fourParameters, int last);

    // The coordinate searches from 3 (respectively 10) random starts and
    // from where the data point (the moment estimates of tau and theta0,
    // theta0 also taken as theta1, with M 99999) and from the best points of
    // a grid around the mean difference; then searches in the logarithms of
    // the parameters (simulation::log_search) from the floor of each valley
    // of the grid along M; the lowest point found is searched
    // again in the logarithms while that lowers the SSD, and the point where
    // that last search ended is kept. 1 when that search converged. A
    // bootstrap replicate of the 3-parameter fit (Starts::replicate)
    // searches from the data's fit held in the object's parameters, the
    // first random start and where the data point, then from its lowest
    // point in the logarithms.
    int hook_jeeves_spatial_exp_3_par(std::vector<double> const& classes, std::vector<double> const& freqs,
                                      int points, int steps, double eps, Starts starts = Starts::data);
    int hook_jeeves_spatial_exp_4_par(std::vector<double> const& classes, std::vector<double> const& freqs,
                                      int points, int steps, double eps);

    // The two fits, written into out.
    void solve_least_square_spatial_expansion_3_par(std::ostream& out);
    void solve_least_square_spatial_expansion_4_par(std::ostream& out);

    // One sample simulated under the fitted 3-parameter range expansion in
    // the sample's genealogy, its mismatch distribution in freqs. 0 when
    // theta <= 0 (nothing simulated).
    int simulate_spatial_exp(std::vector<double>& classes, std::vector<double>& freqs, int points);
    void make_bootstrap_spatial_exp(std::vector<double>& classes, std::vector<double>& freqs,
                                    std::vector<double> const& model, int points, int m, std::ostream& out,
                                    long pairs);

    double M = 0.0;
    std::array<double, 4> M_quantiles{};   // 2.5, 5, 95 and 97.5 %

private:
    // The parameters corrected as model_table says.
    void correct_parameters(bool fourParameters);
    // The table of classes 0 .. last at the parameters as they stand (to
    // be corrected first), and its classes that may be nonzero.
    popstats::NonzeroClasses tabulate(bool fourParameters, int last);
    // The model's frequencies of entries 1 .. n (index 0 unused), from one
    // table up to the largest class.
    std::vector<double> entry_frequencies(bool fourParameters, std::vector<double> const& classes, int n);

    // Entries 1 .. points - 1 of an observed distribution as a search's SSD
    // reads them, the same for the whole search: their largest class and,
    // where entry k holds class k - 1 (as every distribution loaded or
    // simulated does), the entries of nonzero frequency, ascending.
    struct ObservedEntries {
        int n = 0;
        int last = 0;
        bool consecutive = false;
        std::vector<int> nonzero;
    };
    static ObservedEntries observed_entries(std::vector<double> const& classes, std::vector<double> const& freqs,
                                            int points);
    // The SSDs of the last points a search evaluated (defined in the source).
    class RecentSsds;
    // Sum over the entries of (expected - observed)^2 under the 4- or
    // 3-parameter model, after correcting the parameters; a point among the
    // recent ones is not tabulated again.
    double model_ssd(bool fourParameters, ObservedEntries const& entries, std::vector<double> const& classes,
                     std::vector<double> const& freqs, RecentSsds& recent);
};

// The terms of the spatial expansion's frequencies below for
// popstats::expansion_frequencies.
popstats::ExpansionTerms spatial_expansion_terms(double theta0, double theta1, double tau, double M, bool cut_E);

// The expected relative frequencies of i = 0 .. last differences after a
// spatial expansion at time tau with migration parameter M, theta0 before
// and theta1 after the expansion, tabulated class by class
// (popstats/expansion_convolution.h); cut_E drops the term
// e^(-tau b / theta1) when its exponent exceeds 300 (the 3-parameter
// form). Needs positive parameters.
std::vector<double> spatial_expansion_frequencies(double theta0, double theta1, double tau, double M, bool cut_E,
                                                  int last);

// Creates "glob_res.xl" in the current directory with its header line when
// no file stands there; an existing file is never changed, and a link or a
// special file at the name is replaced, never written through. The sheet is
// written aside and renamed into place whole (foundation/output_aside.h):
// whatever stops the run, the name holds the whole sheet or none.
void ensure_results_sheet();
