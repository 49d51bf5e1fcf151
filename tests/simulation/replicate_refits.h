// The bootstrap replicates of the expansion fits against the reference
// search of expansion_fit_grid.h: a sample drawn in a cell of the true
// parameters is fitted, samples are simulated under its fit and refitted
// one after the other as the bootstrap does it (the fitted values restored
// before each simulation and each search, the search from the replicate's
// starts), and each replicate's SSD is set against the reference SSD of
// its own distribution.
//
// The suite checks a few replicates where the starts of a replicate make
// the difference; bench/expansion_fit_bench.cpp checks hundreds.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "foundation/random.h"
#include "popstats/pop_genetics.h"
#include "simulation/expansion_fit_grid.h"
#include "simulation/expansion_sample.h"
#include "simulation/spatial_expansion.h"
#include "simulation/sudden_expansion.h"

namespace tavi_test {

// The fit of a sample and of its first bootstrap replicates: the SSD of
// the sample's fit, and each replicate's distribution (relative
// frequencies of the sample's classes) and the SSD its search reached.
struct ReplicateFits {
    double observedSsd = 0.0;
    std::vector<std::vector<double>> distributions;
    std::vector<double> ssds;
};

// Fits the pair counts of `copies` gene copies by the sudden or the
// 3-parameter spatial fit and `replicates` replicates of its bootstrap,
// searched from `starts`; the run's generator seeded with -seed before the
// sample's fit (as fit_cell seeds it). The spatial fit makes its results
// sheet in the current directory.
inline ReplicateFits fit_replicates(ExpansionFit which, std::vector<std::int64_t> const& counts, int copies,
                                    int seed, int replicates, ann_missmatch::Starts starts)
{
    PopGenetics sample;
    load_counts(sample, counts, copies);
    global_ran3().seed(-seed);
    std::vector<double> classes, freqs;
    int points = 0;
    // The fit's search from the given starts, the simulation of a
    // replicate under its fitted values, and those values (M of the spatial
    // fit among them).
    std::optional<ann_missmatch> sudden;
    std::optional<mismatchSpatialExpansion> spatial;
    ann_missmatch* fit = nullptr;
    std::function<int(ann_missmatch::Starts)> search;
    std::function<void()> simulate;
    std::vector<double*> fitted;
    if (which == ExpansionFit::spatial3) {
        mismatchSpatialExpansion* s = &spatial.emplace(&sample, nullptr);
        s->init_data(0, 0, 0, 0, 1);
        search = [&, s](ann_missmatch::Starts from) {
            return s->hook_jeeves_spatial_exp_3_par(classes, freqs, points, s->max_steps, s->precision, from);
        };
        simulate = [&, s] { (void)s->simulate_spatial_exp(classes, freqs, points); };
        fitted.push_back(&s->M);
        fit = s;
    } else {
        ann_missmatch* s = &sudden.emplace(&sample, nullptr);
        s->init_data(0, 0, 0, 1);
        search = [&, s](ann_missmatch::Starts from) {
            return s->hook_jeeves_rh(classes, freqs, points, s->max_steps, s->precision, from);
        };
        simulate = [&, s] { (void)s->simulate_miss(classes, freqs, points); };
        fit = s;
    }
    fitted.insert(fitted.end(), {&fit->theta0, &fit->theta1, &fit->tau});
    long pairs = 0;
    (void)fit->read_mismatch_pop(classes, freqs, points, pairs);
    for (int k = 0; k <= points; ++k) freqs[static_cast<std::size_t>(k)] /= static_cast<double>(pairs);
    ReplicateFits out;
    (void)search(ann_missmatch::Starts::data);
    out.observedSsd = fit->last_ssd;
    std::vector<double> values;
    for (double* field : fitted) values.push_back(*field);
    auto restore = [&] {
        for (std::size_t i = 0; i < fitted.size(); ++i) *fitted[i] = values[i];
    };
    (void)sample.tree.allocate_tree(copies);
    for (int r = 0; r < replicates; ++r) {
        restore();
        simulate();
        out.distributions.emplace_back(freqs.begin() + 1, freqs.begin() + points);
        restore();
        (void)search(starts);
        out.ssds.push_back(fit->last_ssd);
    }
    return out;
}

// The bootstrap's P-value of the SSD: the share of the replicates whose
// SSD reaches the sample's.
inline double ssd_p_value(ReplicateFits const& fits)
{
    double reached = 0.0;
    for (double ssd : fits.ssds) reached += ssd >= fits.observedSsd ? 1.0 : 0.0;
    return reached / static_cast<double>(fits.ssds.size());
}

// The mismatch of five divergent mtDNAs (a platypus and four marsupials,
// 1,500 sites): 10 pairs 101 to 260 apart, whose replicates vary the most.
inline std::vector<std::int64_t> five_divergent_pairs()
{
    std::vector<std::int64_t> counts(261, 0);
    for (int d : {101, 132, 135, 158, 163, 173, 243, 254, 256, 260}) ++counts[static_cast<std::size_t>(d)];
    return counts;
}

// The SSD each of the first `replicates` replicates of the pair counts of
// `copies` gene copies reaches from `starts` (the replicates' own, or
// every start of the data), over the reference SSD of its distribution (2
// where the reference is 0 and the replicate's SSD is not).
inline std::vector<double> replicate_ratios(ExpansionFit which, std::vector<std::int64_t> const& counts, int copies,
                                            int seed, int replicates,
                                            ann_missmatch::Starts starts = ann_missmatch::Starts::replicate)
{
    ReplicateFits const fits = fit_replicates(which, counts, copies, seed, replicates, starts);
    std::vector<double> ratios;
    for (std::size_t r = 0; r < fits.ssds.size(); ++r) {
        std::vector<double> const& observed = fits.distributions[r];
        double seen = 0.0, sum = 0.0;
        for (std::size_t d = 0; d < observed.size(); ++d) {
            seen += observed[d];
            sum += static_cast<double>(d) * observed[d];
        }
        double const reference = reference_ssd(which, observed, seen > 0.0 ? sum / seen : 0.0);
        ratios.push_back(reference > 0.0 ? fits.ssds[r] / reference : (fits.ssds[r] > 0.0 ? 2.0 : 1.0));
    }
    return ratios;
}

// The same for sample `seed` of the cell (drawn as fit_cell draws it).
inline std::vector<double> replicate_ratios(ExpansionFit which, GridCell const& cell, int seed, int replicates,
                                            ann_missmatch::Starts starts = ann_missmatch::Starts::replicate)
{
    std::mt19937_64 rng(static_cast<std::uint64_t>(seed));
    return replicate_ratios(which, simulated_mismatch(cell.copies, cell.theta0, cell.theta1, cell.tau, rng),
                            cell.copies, seed, replicates, starts);
}

}  // namespace tavi_test
