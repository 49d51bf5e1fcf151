/*
 * Turns the settings and a sample's locus count into one number of progress units. Bits of the
 * task number select the analyses, a second switch or the data type gates some of them, and their
 * shares are summed. Population::evaluate_work then adds the sum to the run-wide total, so calling
 * it twice for a sample counts that sample twice.
 */
#include "popstats/work_estimate.h"

#include <cmath>
#include <cstdint>

#include "project/population.h"
#include "config/settings.h"

namespace popstats {

namespace {

constexpr double e_squared = 7.38905609893065;
constexpr double e_value = 2.718281828459045;

// Haplotype-frequency estimation of an unphased sample: EM (plain or
// zipper), Gibbs sampler, bootstraps and all sub-haplotypes.
long double phase_estimation_work(settings const& s, int loci)
{
    long double w = 0.0L;
    std::int64_t const init = s.InitialConditionsEM;
    if (s.EMEstimHaplFreqs) {
        if (s.EMUseZipper == 0) {
            // Any zipper value other than 0 or 1 leaves the EM share at zero.
            w = 100.0L * init;
        } else if (s.EMUseZipper == 1) {
            // Whole windows only: 10 loci with a window size of 4 give 2, and fewer loci than the
            // window size give 0.
            std::int64_t const windows = loci / (s.EMWinSize > 0 ? s.EMWinSize : 1);
            std::int64_t const orders = s.EMLociRandOrder ? 100LL * s.EMNumZipRandOrders : 100LL;
            w = static_cast<long double>(windows * orders * init);
        }
    }
    if (s.GibbsInferGamPhase) w += s.GibbsBurnIn / 5 + 30LL * s.GibbsNumSamples;
    // Widening the first factor makes the product 64-bit.
    std::int64_t const boot = static_cast<std::int64_t>(s.NumBootstrapReplicatesEM) * s.NumInitCondBootstrapEM;
    w += static_cast<long double>(100LL * loci * boot);
    if (s.ComputeAllSubHaplotypesEM) {
        // Unordered pairs of loci, weighted: 10 loci give 45 pairs, about 332.5 units for each
        // initial condition and each bootstrap start.
        double const pairs = static_cast<double>(static_cast<std::int64_t>(loci) * (loci - 1) / 2) * e_squared;
        double const singles = loci * e_value;
        w += pairs * init + pairs * boot + singles * boot + singles * init;
    }
    return w;
}

long double linkage_work(settings const& s, int loci, bool unphased)
{
    // The long double constant comes early, so the later factors are multiplied in floating point.
    // For 10 loci the part before the settings is 4500.
    if (unphased)
        return (loci - 1) * 100.0L * loci * 0.5L * s.InitialCondEMLD * (s.MarkovChainStepsLD + 1);
    // Products of step counts are formed in long double: a count near the
    // 64-bit limit times the number of pairs does not fit in 64 bits.
    long double const product = static_cast<long double>(loci) * (loci - 1) * s.MarkovChainStepsLD;
    return product * 0.5L / 1000.0L;
}

long double hardy_weinberg_work(settings const& s, int loci)
{
    std::int64_t const steps = s.MarkovChainStepsHW;
    // Truncated after multiplying, whereas the single test below divides first: 10 loci at 1500
    // steps give 15 here and 1 there. Type 0 takes the former, type 2 the sum, other types the
    // latter.
    long double const all_loci = std::trunc(static_cast<long double>(loci) * steps / 1000.0L);
    if (s.TypeOfTestHW == 0) return all_loci;
    if (s.TypeOfTestHW == 2) return static_cast<long double>(steps / 1000) + all_loci;
    return static_cast<long double>(steps / 1000);
}

}  // namespace

long double work_estimate(settings const& s, int loci, bool unphased, TDataType type)
{
    std::int64_t const task = s.TaskNumber;
    long double w = 0.0L;
    if ((task & 8) && unphased) w = phase_estimation_work(s, loci);
    if ((task & 4) && !unphased && (type == DNA || type == RFLP)) {
        if (s.MismatchDemogExp) w += s.NumBootExpDem;
        if (s.MismatchSpatialExp) w += s.NumBootExpDem;
    }
    if ((task & 16) && s.MakeExactTestLD) w += linkage_work(s, loci, unphased);
    if ((task & 32) && s.MakeHWExactTest) w += hardy_weinberg_work(s, loci);
    if (task & 1024) w += static_cast<double>(s.NumPermutationsFST) / 100.0;
    if (task & 128) w += s.NumIterationsNeutralityTests / 100.0;
    // Bits 16384 and 64 each add this share, so with both set 1000 simulations count as 40 units.
    if (task & 16384) w += s.NumSimulFuTest / 50.0;
    if (task & 64) w += s.NumSimulFuTest / 50.0;
    return w;
}

}  // namespace popstats

void Population::evaluate_work(settings* s)
{
    if (s == nullptr) return;
    recessiveEM = s->RecessiveAllelesEM;
    // Haplotypic data counts as phased whatever its gametic phase setting.
    bool const unphased = profile.GenotypicData != 0 && profile.GameticPhase == 0;
    settings::global_work_to_do +=
        static_cast<double>(popstats::work_estimate(*s, evaluate_nb_loci(), unphased, ProfileSettings::DataType));
}
