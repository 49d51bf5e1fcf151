// The parametric bootstrap of the sudden-expansion fit: samples simulated
// under the fitted expansion in the sample's genealogy, refitted one by one,
// give the P-values of the SSD and of the raggedness, the mean simulated
// distribution and percentile confidence intervals.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <new>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/fixed_format.h"
#include "popstats/pop_genetics.h"
#include "config/settings.h"
#include "config/step_progress.h"
#include "report/xml_tags.h"
#include "simulation/genealogy.h"
#include "simulation/sudden_expansion.h"

namespace {

std::string rule(int k)
{
    return std::string(static_cast<std::size_t>(k), '-') + "\n";
}

TXmlTag pop_element(std::string const& name, my_string const& sample)
{
    TXmlTag tag(name.c_str());
    tag.attr_name = "pop";
    tag.attr_value = sample;
    return tag;
}

double mean_of(std::vector<double> const& v)
{
    double sum = 0.0;
    for (double x : v) sum += x;
    return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
}

// The lists of one bootstrap: one value per accepted replicate.
struct ReplicateLists {
    std::array<std::vector<double>, 3> parameters;   // in the order of the interval rows
    std::vector<double> polSites, meanDiff;
    std::vector<std::vector<double>> perClass;   // entries 1 .. the last row written
};

}  // namespace

void ann_missmatch::calc_mismatch(std::vector<double>& classes, std::vector<double>& freqs, int n, int m)
{
    HitSites const& tips = sample->simulatedTips;
    if (static_cast<int>(tips.tips.size()) != n) {
        if (_AOS_) *_AOS_ << "Problem with population sample size in simulation" << "\n";
        return;
    }
    for (int k = 1; k <= m - 1; ++k) {
        classes[k] = k - 1;
        freqs[k] = 0.0;
    }
    for (int k = m; k < static_cast<int>(classes.size()); ++k) {
        classes[k] = k - 1;
        freqs[k] = 0.0;
    }
    // The pairs differ only at the sites the mutations hit, where the tips
    // hold their states; at every other site all tips hold the root's.
    std::size_t const columns = tips.sites.size();
    std::vector<char> marked(columns, 0);
    for (int i = 1; i < n; ++i) {
        std::int32_t const* a = tips.tips[static_cast<std::size_t>(i)].data();
        for (int j = 0; j < i; ++j) {
            std::int32_t const* b = tips.tips[static_cast<std::size_t>(j)].data();
            int d = 0;
            for (std::size_t k = 0; k < columns; ++k) {
                bool const differs = a[k] != b[k];
                d += differs;
                marked[k] |= differs;
            }
            // A pair beyond the arrays' classes (more differences than the
            // data show) counts among the pairs only.
            if (d < m - 1) freqs[d + 1] += 1.0;
        }
    }
    double const pairs = n * (n - 1.0) / 2.0;
    if (pairs > 0.0)
        for (int k = 1; k <= m - 1; ++k) freqs[k] /= pairs;
    sim_pol_sites = static_cast<double>(std::count(marked.begin(), marked.end(), 1));
}

int ann_missmatch::simulate_miss(std::vector<double>& classes, std::vector<double>& freqs, int)
{
    double const N = pop_size;
    double const mu = theta1 * 0.5 / N;
    int result = 0;
    if (theta1 > 0.0) {
        double const T = 0.5 * tau / (mu * N);
        double const f = std::max(1.0 / N, theta0 / theta1);
        Mut_Type model;
        model.model = Mut_Type::NEW_STATE;
        (void)sample->simulate_sample_exp(mu, num_sim_sites, model, -1.0, 1.0, 1.0, 0.33, T, f, pop_size);
        calc_mismatch(classes, freqs, static_cast<int>(sample->sampleSize), max_classes);
        result = 1;
    }
    if (sample->tree.num_tips > 0) TNode::hits.set_count(0);
    return result;
}

double ann_missmatch::calc_mean_mssm(std::vector<double> const& classes, std::vector<double> const& freqs, int n)
{
    double sum = 0.0;
    for (int k = 1; k <= n - 1; ++k) sum += classes[k] * freqs[k];
    return sum;
}

void ann_missmatch::make_bootstrap(std::vector<double>& classes, std::vector<double>& freqs,
                                   std::vector<double> const& model, int points, int m, std::ostream& out, long pairs)
{
    BootstrapModel sudden;
    sudden.simulate = [&] { return simulate_miss(classes, freqs, points); };
    sudden.refit = [&] { return hook_jeeves_rh(classes, freqs, points, max_steps, precision, Starts::replicate); };
    sudden.fitted = {&theta1, &theta0, &tau};
    sudden.parameters = {{{"Tau:", &tau, &tau_quantiles},
                          {"Theta0:", &theta0, &theta0_quantiles},
                          {"Theta1:", &theta1, &theta1_quantiles}}};
    sudden.distributionRule = "\n---------------------\n";
    sudden.distributionElement = "mismatchDemogExp";
    sudden.regionIntro = "\nConfidence region for the observed mismatch:\n\n";
    sudden.regionElement = "mismatchDemogExpCI";
    sudden.allocationMessage = "ann_missmatch::make_bootstrap: Unable to allocate enough memory...\n";
    sudden.progressText = "Sudden expansion fit";
    run_bootstrap(sudden, classes, freqs, model, points, m, out, pairs);
}

void ann_missmatch::run_bootstrap(BootstrapModel const& bm, std::vector<double>& classes, std::vector<double>& freqs,
                                  std::vector<double> const& model, int points, int m, std::ostream& out, long pairs)
{
    int const B = std::max(num_boot, 0);
    ssd_exceed = 0.0;
    // The simulated frequencies are kept per class for the rows written
    // (entries 1 .. points) only: the lists take memory in the classes
    // times the replicates, and the arrays' other classes are never shown.
    // Every row can be reached: the arrays hold more classes (m) than the
    // rows, and a simulated sample as many sites as the largest class.
    std::vector<double> observed, sums;
    ReplicateLists lists;
    try {
        // The lists grow with the replicates fitted, not with the number
        // asked for.
        observed.assign(freqs.begin(), freqs.end());
        sums.assign(freqs.size(), 0.0);
        lists.perClass.resize(static_cast<std::size_t>(std::max(points, 0) + 1));
    } catch (std::bad_alloc const&) {
        if (_AOS_) *_AOS_ << bm.allocationMessage << "exiting\n";
        failed = 1;
        return;
    }
    double const observedMean = calc_mean_mssm(classes, observed, m);
    std::vector<double> saved;
    for (double* field : bm.fitted) saved.push_back(*field);
    auto restore = [&] {
        for (std::size_t i = 0; i < bm.fitted.size(); ++i) *bm.fitted[i] = saved[i];
    };
    std::array<double, 3> estimates{};
    for (std::size_t i = 0; i < 3; ++i) estimates[i] = *bm.parameters[i].field;
    // The replicates' searches overwrite how the search on the observed
    // data ended; it is what the fit reports.
    int const observedNotConverged = not_converged;
    int const observedIterations = search_iterations;
    char const* const observedRunaway = runaway_parameter;
    auto restore_observed_end = [&] {
        not_converged = observedNotConverged;
        search_iterations = observedIterations;
        runaway_parameter = observedRunaway;
    };
    int const n_tips = static_cast<int>(sample->sampleSize);
    (void)sample->tree.allocate_tree(n_tips);
    double raggedExceed = 0.0;
    int r = 0;
    // A bootstrap whose refits keep failing must end: it gives up after
    // attempts_per_replicate attempts per replicate asked for and reports
    // the replicates it could use.
    long const maxAttempts = static_cast<long>(attempts_per_replicate) * B;
    long attempts = 0;
    // Progress counts the replicates fitted, not the attempts: refits that
    // fail at once would use up the work planned for the bootstrap in its
    // first second and leave the console at 100 % while replicates run.
    // The line counts the attempts beside them, so that a bootstrap whose
    // refits keep failing still shows that it moves.
    StepProgress progress(bm.progressText, "bootstrap replicates", B, B);
    while (r < B && attempts < maxAttempts) {
        ++attempts;
        progress.report(r, "attempt " + std::to_string(attempts) + " of at most " + std::to_string(maxAttempts));
        if (run_settings && run_settings->stop_flag) {
            restore_observed_end();
            return;
        }
        restore();
        if (!bm.simulate()) continue;
        double const g = compute_raggedness_index(classes, freqs, points);
        restore();
        if (!bm.refit()) continue;
        if (last_ssd >= obs_ssd) ssd_exceed += 1.0;
        if (g >= obs_raggedness) raggedExceed += 1.0;
        for (std::size_t i = 0; i < 3; ++i) lists.parameters[i].push_back(*bm.parameters[i].field);
        lists.polSites.push_back(sim_pol_sites);
        lists.meanDiff.push_back(calc_mean_mssm(classes, freqs, m));
        for (int k = 1; k <= points; ++k) {
            if (freqs[k] > 1.0) continue;
            lists.perClass[static_cast<std::size_t>(k)].push_back(freqs[k]);
            sums[k] += freqs[k];
        }
        ++r;
    }
    for (auto& list : lists.parameters) std::sort(list.begin(), list.end());
    std::sort(lists.polSites.begin(), lists.polSites.end());
    std::sort(lists.meanDiff.begin(), lists.meanDiff.end());
    for (auto& list : lists.perClass) std::sort(list.begin(), list.end());
    int const n = r;
    num_boot = n;
    replicates_fitted = n;
    restore();
    restore_observed_end();
    if (n < B) {
        if (_AOS_)
            *_AOS_ << "\t\tOnly " << n << " of " << B << " bootstrap replicates could be fitted after " << attempts
                   << " attempts\n";
        out << "\nOnly " << n << " of the " << B << " bootstrap replicates could be fitted after " << attempts
            << " attempts\n";
    }
    if (n == 0) {
        out << "\n";
        return;
    }
    ssd_exceed /= n;
    double const pRagged = raggedExceed / n;
    double const P = static_cast<double>(pairs);

    out << "\nTest of goodness-of-fit:" << "\n------------------------\n"
        << "\n         Sum of Squared deviation: " << Fixed{obs_ssd, 10, 8}
        << "\n          P(Sim. Ssd >= Obs. Ssd): " << Fixed{ssd_exceed, 10, 8}
        << "\n    Harpending's Raggedness index: " << Fixed{obs_raggedness, 10, 8}
        << "\n        P(Sim. Rag. >= Obs. Rag.): " << Fixed{pRagged, 10, 8} << "\n";

    for (int k = 1; k <= points; ++k)
        if (!lists.perClass[static_cast<std::size_t>(k)].empty())
            sums[k] /= static_cast<double>(lists.perClass[static_cast<std::size_t>(k)].size());
    out << "\nMismatch distributions:" << bm.distributionRule;
    TXmlTag const distTag = pop_element(bm.distributionElement, sample_name);
    if (xmlOutput) out << distTag.open() << "\n";
    out << rule(53) << "        #Diff     Observed    Simulated   Model Freq.\n" << rule(53);
    for (int k = 1; k <= points; ++k)
        out << FixedCell{classes[k], 13, 1} << FixedCell{P * observed[k], 13, 1} << FixedCell{P * sums[k], 13, 1}
            << FixedCell{P * model[k], 13, 1} << "\n";
    out << rule(53);
    if (xmlOutput) out << distTag.close() << "\n";

    ssd = obs_ssd;
    p_ssd = ssd_exceed;
    raggedness = obs_raggedness;
    p_raggedness = pRagged;

    struct Level {
        double alpha, low, high;
    } const levels[] = {{0.01, 0.005, 0.995}, {0.05, 0.025, 0.975}, {0.1, 0.05, 0.95}};
    for (Level const& level : levels) {
        alpha = level.alpha;
        int const lo = static_cast<int>(std::floor(n * level.low));
        int hi = static_cast<int>(std::floor(n * level.high));
        if (hi >= n) hi = n - 1;
        out << "\n\nConfidence intervals (Percentile method):\t alpha=\t";
        out.setf(std::ios::fixed, std::ios::floatfield);
        out.precision(3);
        out << alpha << "\nBased on " << n << " replicates\n";
        if (not_converged)
            out << "(Est. val.: where the search on the observed data stopped without converging;\n"
                << " the bounds and means come from the " << n << " replicates whose search converged.)\n";
        out << "\n"
            << rule(91)
            << "                  Variable:       Est. val:     Low. bound:      Up. bound:     Mean Value:\n"
            << rule(91);
        for (std::size_t i = 0; i < 3; ++i) {
            std::vector<double> const& list = lists.parameters[i];
            out << std::right << std::setw(26) << bm.parameters[i].label << Fixed{estimates[i], 16, 3}
                << Fixed{list[lo], 16, 3} << Fixed{list[hi], 16, 3} << Fixed{mean_of(list), 16, 3};
            if (i == 1)
                out << std::setw(16) << "\n";
            else
                out << "\n";
        }
        out << std::right << std::setw(26) << "Mean No. of pairwise diff." << Fixed{observedMean, 16, 3}
            << Fixed{lists.meanDiff[lo], 16, 3} << Fixed{lists.meanDiff[hi], 16, 3}
            << Fixed{mean_of(lists.meanDiff), 16, 3} << "\n";
        out << std::right << std::setw(26) << "No. pol. sites:" << std::setw(16) << num_pol_sites << std::setw(16)
            << static_cast<long>(lists.polSites[lo]) << std::setw(16) << static_cast<long>(lists.polSites[hi])
            << Fixed{mean_of(lists.polSites), 16, 3} << "\n";
        out << rule(91);

        out << bm.regionIntro;
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, "_%f", alpha);
        TXmlTag const regionTag = pop_element(std::string(bm.regionElement) + suffix, sample_name);
        if (xmlOutput) out << regionTag.open() << "\n";
        out << rule(65) << "        #Diff     Observed    Low. bound  Up. bound   Model Freq.\n" << rule(65);
        for (int k = 1; k <= points - 1; ++k) {
            std::vector<double> const& list = lists.perClass[static_cast<std::size_t>(k)];
            double const low = list.empty() ? 0.0 : list[std::min<std::size_t>(lo, list.size() - 1)];
            double const high = list.empty() ? 0.0 : list[std::min<std::size_t>(hi, list.size() - 1)];
            out << FixedCell{classes[k], 13, 1} << FixedCell{P * observed[k], 13, 1} << FixedCell{P * low, 13, 1}
                << FixedCell{P * high, 13, 1} << FixedCell{P * model[k], 13, 1} << "\n";
        }
        out << rule(65);
        if (xmlOutput) out << regionTag.close() << "\n";
    }

    double const qs[] = {0.025, 0.05, 0.95, 0.975};
    for (int i = 0; i < 4; ++i) {
        int const at = std::clamp(static_cast<int>(qs[i] * n - 1.0), 0, n - 1);
        for (std::size_t j = 0; j < 3; ++j)
            if (bm.parameters[j].quantiles) (*bm.parameters[j].quantiles)[i] = lists.parameters[j][at];
    }
    out << "\n";
}
