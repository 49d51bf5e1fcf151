#include "datatypes/neutrality_blocks.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "datatypes/expansion_fits.h"
#include "datatypes/mismatch_table.h"
#include "datatypes/sequence_output.h"
#include "foundation/errors.h"
#include "foundation/fixed_format.h"
#include "foundation/running_moments.h"
#include "popstats/neutrality.h"
#include "popstats/theta.h"
#include "report/batch_streams.h"
#include "config/settings.h"

namespace datatypes {

namespace {

constexpr int not_enough_memory = 0;
constexpr int negative_sqrt = 180;   // "attempt to compute negative sqrt "

// Running moments of one simulated statistic.
struct Moments {
    RunningMoments values;

    void add(double x) { values.add(x); }
    double mean() const { return values.mean(); }
    // The standard deviation over the values added: 0 below two values or
    // for a variance that is not positive, which is reported as a warning
    // from origin when there is one.
    double sd(char const* origin) const
    {
        if (values.count() < 2) return 0.0;
        double const var = values.variance();
        if (var > 0.0) return std::sqrt(var);
        if (origin) E.error(WARNING, origin, negative_sqrt);
        return 0.0;
    }
};

// A value of a result section, fixed with 5 decimals in width, or "N.A."
// right-aligned in width when it was not computed.
using Value = FixedOrNA;

// The number of simulated samples of Tajima's and Fu's tests: a negative
// count runs none, as 0 does, so no mean or P value is a quotient by it.
int simulation_count(settings const& s)
{
    return std::max(s.NumSimulFuTest, 0);
}

// The frequency list of blocks 128, 256 and 16384 with what has filled it.
struct ListState {
    PopGenetics::ClassList freqs;
    bool merged = false;                 // block 128 filled it from distance classes
    bool classesByChakraborty = false;   // block 256 filled it
    bool dataChecked = false;
    bool polymorphismDone = false;
};

// Builds the Stirling table for a test, with the log lines around it; false
// when it cannot be had.
bool stirling_table_ready(char const* failure, std::clock_t& start)
{
    start = std::clock();
    log_line("\t\tComputing BMat ...\n");
    if (!PopGenetics::get_B_num_mat()) {
        log_line(failure);
        return false;
    }
    return true;
}

// Groups the haplotypes at distance 0 into the frequency list.
void distance_classes(NeutralitySample& sample, settings& s, ListState& state)
{
    if (!state.dataChecked) sample.check();
    if (!state.polymorphismDone) sample.scan(s);
    state.dataChecked = state.polymorphismDone = true;
    sample.class_distances(s);
    PopGenetics& p = sample.sample();
    if (p.distMatrix) (void)p.check_hapl_freqs(*p.distMatrix, state.freqs);
}

// ------------------------------------------------------------ block 64

bool tajima_block(NeutralitySample& sample, NeutralityTexts const& texts, settings& s, bool& polymorphismDone)
{
    PopGenetics& p = sample.sample();
    std::ostream* const result = s.result_file;
    if (!sample.phased()) {
        write_unphased_refusal(result, "Tajima's test cannot be computed \n");
        return true;
    }
    if (result) write_section(*result, "Tajima's test of selective neutrality", p.name, 42, {"Tajima1989a", "Tajima1993"});
    progress(texts.tajimaProgress);
    if (s.stop_flag) return false;
    std::clock_t const start = std::clock();
    log_line(texts.tajimaLog);
    sample.tajima_distances(s, polymorphismDone);
    polymorphismDone = true;
    int const n = static_cast<int>(p.sampleSize);
    // S counts the sites at which the distances behind pi see a difference
    // (indel sites too when the data type counts them there): one S in D,
    // in theta(S) and, counted the same way, in the simulated samples.
    int const S = sample.segregating_sites();
    p.tajimaD(n, p.meanPairDiff, S);
    // An undefined D (no segregating site, fewer than four gene copies) is
    // no number and has no P value: the simulations still run, and draw
    // from the run's one stream, but their D are undefined too (no site at
    // theta 0, the same n), so neither share of them is a value.
    bool const defined = popstats::tajima_d(n, p.meanPairDiff, S).defined;
    p.tajimaEnd = {true, defined, p.meanPairDiff};
    int const precision = texts.tajimaPrecision;
    if (result)
        *result << "Sample size                           : " << std::right << std::setw(8) << n << "\n"
                << texts.segregatingLabel << std::setw(8) << S << "\n"
                << "Mean No. of pairwise differences (Pi) : " << Value{p.pairwise_defined(), p.meanPairDiff, 8, precision}
                << "\nDistance method                       : " << texts.tajimaDistance
                << "Tajima's D                            : " << Value{defined, p.tajimaDValue, 8, precision}
                << "\n";
    (void)p.tree.allocate_tree(n);
    double const obsThetaS = popstats::theta_S(n, S).theta;

    std::ostream* const line = summary(_TAJIMA_, ofs_tajima);
    if (line) {
        identify(*line, p.name);
        line->setf(std::ios::fixed, std::ios::floatfield);
        *line << n << "\t" << S << "\t";
        line->precision(6);
        value_or_mark(*line, obsThetaS, p.pairwise_defined());
        *line << "\t";
        value_or_mark(*line, p.meanPairDiff, p.pairwise_defined());
        *line << "\t";
        value_or_mark(*line, p.tajimaDValue, defined);
        *line << "\t";
        value_or_mark(*line, p.tajimaPValue, defined && p.tajimaPValue >= 0.0);
    }
    int const N = simulation_count(s);
    // A simulated sample without a segregating site (or of fewer than four
    // gene copies) has no D: it is left out of the mean and spread of D and
    // of both shares, which are taken among the simulated samples whose D
    // is defined, and the section says how many were left out (theta(S) is
    // taken from every simulated sample). Every simulation still runs, so
    // the draws of the run's one stream stay as they are.
    Moments D, thetaS;
    int withD = 0;
    double atMostObserved = 0.0, atMostZero = 0.0;
    bool stopped = N >= 1 && s.stop_flag;
    for (int i = 1; i <= N && !stopped; ++i) {
        SimulatedStatistics const sim = sample.simulate(s, obsThetaS / 2.0, true);
        thetaS.add(sim.thetaS);
        if (sim.defined) {
            ++withD;
            D.add(sim.statistic);
            if (sim.statistic <= p.tajimaDValue) atMostObserved += 1.0;
            if (sim.statistic <= 0.0) atMostZero += 1.0;
        }
        if (i % 50 == 0) {
            settings::global_work_done += 1;
            progress("Tajima's test: simulating samples");
            stopped = s.stop_flag != 0;
        } else if (i < N) {
            stopped = s.stop_flag != 0;
        }
    }
    // Emptied whatever the sample size, so that the next sample may
    // simulate another number of sites.
    TNode::hits.set_count(0);
    if (stopped) return false;
    if (N != 0) {
        bool const simulatedD = withD > 0;
        bool const hasP = defined && simulatedD;
        p.tajimaPValue = hasP ? atMostObserved / withD : -1.0;
        if (line) {
            value_or_mark(*line << "\t", p.tajimaPValue, hasP);
            value_or_mark(*line << "\t", atMostZero / withD, hasP);
            *line << "\t" << N;
        }
        double const sdTheta = thetaS.sd(texts.tajimaSpreadOrigin);
        double const sdD = D.sd(texts.tajimaSpreadOrigin);
        if (result) {
            *result << "\nNo. of simulations                    : " << std::setw(8) << N;
            if (withD < N)
                *result << "\nLeft out, D undefined                 : " << std::setw(8) << N - withD;
            *result << "\nObs. Theta(S)                         : " << Fixed{obsThetaS, 8, 5}
                    << "\nMean Theta(S)                         : " << Fixed{thetaS.mean(), 8, 5}
                    << "\nS.D. Theta(S)                         : " << Fixed{sdTheta, 8, 5}
                    << "\nMean D                                : " << Value{simulatedD, D.mean(), 8}
                    << "\nS.D. D                                : " << Value{simulatedD, sdD, 8}
                    << "\n\nP(D simul &lt; D obs)                    : " << Value{hasP, p.tajimaPValue, 8};
            // The label is the customary one; the share counts ties.
            if (hasP) *result << "  (simulated D at or below the observed D: ties count)";
            if (hasP && withD < N)
                *result << "\n\nMean D, S.D. D and P are taken over the " << withD
                        << " simulated samples with a segregating site;\nthe " << N - withD
                        << " without one have no D and are left out.";
            *result << "\n\n";
        }
    } else if (line) {
        *line << "\t" << not_computed_mark << "\t" << not_computed_mark << "\t" << N;
    }
    if (line) *line << "\n";
    log_done("\t", start);
    return true;
}

// ------------------------------------------------------------ block 128

bool ewens_watterson_block(NeutralitySample& sample, NeutralityTexts const& texts, settings& s, ListState& state)
{
    PopGenetics& p = sample.sample();
    std::ostream* const result = s.result_file;
    if (!sample.phased()) {
        write_unphased_refusal(result, texts.ewRefusal);
        return true;
    }
    if (result)
        write_section(*result, "Ewens-Watterson tests of selective neutrality", p.name, 50,
                      {"Ewens1972", "Watterson1978", "Slatkin1994b", "Slatkin1996", "Slatkin1991"});
    progress(texts.ewProgress);
    if (s.stop_flag) return false;
    bool const single = p.numDistinctHaplotypes < 2;
    if (single) {
        log_line("\t\tWarning: Ewens-Watterson's test of selective neutrality cannot be performed \n"
                 "\t\twhen there is a single haplotype in the sample. Skipping task...\n\n");
        if (result)
            *result << "Warning: Ewens-Watterson's test of selective neutrality cannot be performed \n"
                    << "when there is a single haplotype in the sample. Skipping task...\n"
                    << std::endl;
    }
    char const* const noTable = texts.ewNoTable;
    std::clock_t start;
    bool const table = stirling_table_ready(noTable, start);
    if (single && table && texts.singleHaplotypeLogsNoTable) log_line(noTable);
    if (single || !table) return true;
    log_done("\t\t", start);
    start = std::clock();
    log_line("\tTesting neutrality (Ewens-Watterson )...\n");
    if (!s.InferHaplotypeDefinitionFromDistanceMatrix) {
        for (long i = 0; i < p.haplotypeEntries.count(); ++i) {
            double const c = p.haplotypeEntries[i]->count;
            AHaplFreq* record = nullptr;
            try {
                record = new AHaplFreq{c, c * c, 0.0, 0.0};
            } catch (std::bad_alloc const&) {
                E.error(MEMORY, texts.memoryOrigin, not_enough_memory);
                return false;
            }
            state.freqs.Add(record);
        }
    } else {
        distance_classes(sample, s, state);
        state.merged = true;
    }
    if (result) p.EW_neutrality_tests(s, *result, state.freqs);
    log_done("\t", start);
    return true;
}

// ------------------------------------------------------------ block 256

bool chakraborty_block(NeutralitySample& sample, NeutralityTexts const& texts, settings& s, ListState& state)
{
    PopGenetics& p = sample.sample();
    std::ostream* const result = s.result_file;
    if (!sample.phased()) {
        write_unphased_refusal(result, "Chakraborty's test cannot be computed \n");
        return true;
    }
    if (result)
        write_section(*result, "Chakraborty's test of selective neutrality", p.name, 47, {"Chakraborty1990"});
    progress(texts.chakrabortyProgress);
    if (s.stop_flag) return false;
    std::clock_t start;
    if (!stirling_table_ready(texts.chakrabortyNoTable, start)) return true;
    log_done("\t\t", start);
    log_line("\tPerforming Chakraborty's neutrality and amalgamation test ...\n");
    std::ostringstream discard;
    std::ostream& out = result ? *result : discard;
    if (!s.InferHaplotypeDefinitionFromDistanceMatrix) {
        p.Chakraborty_neutr_test(out);
    } else {
        if (!state.merged) {
            distance_classes(sample, s, state);
            state.classesByChakraborty = true;
        }
        if (texts.chakrabortySingleWarning && p.numDistinctHaplotypes < 2) {
            log_line("\t\tWarning: Chakraborty's test of selective neutrality cannot be performed \n"
                     "\t\twhen there is a single haplotype in the sample. Skipping task...\n\n");
            out << "Warning: Chakraborty's test of selective neutrality cannot be performed \n"
                << "when there is a single haplotype in the sample. Skipping task...\n"
                << std::endl;
        } else {
            p.Chakraborty_neutr_test(out, state.freqs);
        }
    }
    log_done("\t", start);
    return true;
}

// ------------------------------------------------------------ block 16384

void fu_block(NeutralitySample& sample, NeutralityTexts const& texts, settings& s, ListState& state)
{
    PopGenetics& p = sample.sample();
    std::ostream* const result = s.result_file;
    auto no_fs = [&p] {
        p.fuFsValue = 0.0;
        p.fuFsPValue = -1.0;
        p.fuFsEnd = {};
    };
    p.fuFsEnd = {};
    if (!sample.phased()) {
        write_unphased_refusal(result, "Fu's Fs test cannot be computed \n");
        no_fs();
        return;
    }
    if (result) write_section(*result, "Fu's Fs test of selective neutrality", p.name, 47, {"Fu1997"});
    progress(texts.fuProgress);
    if (s.stop_flag) return;
    if (p.sampleSize <= 1.0) {
        if (result) *result << "Fu's Fs test cannot be computed if only one gene in sample\n" << std::endl;
        no_fs();
        return;
    }
    std::clock_t start;
    if (!stirling_table_ready("\t\tFile not found... skipping task !\n", start)) return;
    log_done("\t\t", start);
    start = std::clock();
    log_line("\tPerforming Fu's Fs neutrality test ...\n");

    if (!state.dataChecked) sample.check();
    if (!state.polymorphismDone) sample.scan(s);
    sample.fu_distances(s);
    p.theta_pi(p.meanPairDiff);
    double const obsThetaPi = p.thetaPi;
    bool const inferred = s.InferHaplotypeDefinitionFromDistanceMatrix != 0;
    if (inferred && !state.merged && !state.classesByChakraborty && p.distMatrix)
        (void)p.check_hapl_freqs(*p.distMatrix, state.freqs);

    int const k = inferred ? static_cast<int>(state.freqs.count()) : p.numDistinctHaplotypes;
    if (k < 2) {
        if (result)
            *result << "\nSample size                  :" << Fixed{p.sampleSize, 12, 5}
                    << "\nObs. k                       :" << std::setw(12) << k << "\n"
                    << "Fu's Fs test cannot be computed if only one allele in sample\n"
                    << std::endl;
        no_fs();
        log_done("\t", start);
        return;
    }
    bool const computed = p.Fu_Fs(obsThetaPi, k, p.fuFsValue, true) == 1;
    int const n = static_cast<int>(p.sampleSize);
    p.fuFsEnd = {true, computed};
    if (result) {
        std::ostream& out = *result;
        if (!inferred)
            out << "Original No. of alleles(k)   :" << std::right << std::setw(12) << k << "\n";
        else
            out << "Original No. of alleles      :" << std::right << std::setw(12) << p.numEntries << "\n"
                << "Actual No. of # alleles  (k) :" << std::setw(12) << k << "\n";
        out << "Theta(Pi)                    :" << Fixed{obsThetaPi, 12, 5} << "\n"
            << "Exp. No. of alleles          :" << Fixed{p.k_est(obsThetaPi, n), 12, 5} << "\n"
            << "Fs                           :" << Value{computed, p.fuFsValue, 12} << "\n";
    }
    std::ostream* const line = summary(_FU_FS_, ofs_fu_fs);
    if (line) {
        identify(*line, p.name);
        line->setf(std::ios::fixed, std::ios::floatfield);
        *line << n << "\t" << p.numDistinctHaplotypes << "\t";
        line->precision(6);
        *line << obsThetaPi << "\t";
        value_or_mark(*line, p.fuFsValue, computed);
    }

    (void)p.tree.allocate_tree(n);
    int const N = simulation_count(s);
    Moments thetaPiSim, kSim;
    double atMostObserved = 0.0, atMostZero = 0.0;
    for (int i = 1; i <= N; ++i) {
        SimulatedStatistics const sim = sample.simulate(s, obsThetaPi / 2.0, false);
        thetaPiSim.add(sim.thetaPi);
        kSim.add(sim.haplotypes);
        if (sim.statistic <= p.fuFsValue) atMostObserved += 1.0;
        if (sim.statistic <= 0.0) atMostZero += 1.0;
        if (i % 50 == 0) {
            settings::global_work_done += 1;
            progress("Fu's Fs test: simulating samples");
            if (s.stop_flag) {
                TNode::hits.set_count(0);
                return;
            }
        }
    }
    TNode::hits.set_count(0);
    if (N == 0) {
        p.fuFsPValue = -1.0;
        if (line) *line << "\t" << not_computed_mark << "\t" << not_computed_mark << "\t" << N << "\n";
    } else {
        // Without an observed Fs there is none in the simulated samples
        // either (theta 0, or the same too large sample): no P value, and
        // no share of simulated Fs at most 0.
        p.fuFsPValue = computed ? atMostObserved / N : -1.0;
        double const sdTheta = thetaPiSim.sd(texts.fuSpreadOrigin);
        double const sdK = kSim.sd(texts.fuSpreadOrigin);
        if (result)
            *result << "\nNo. of simulations           :" << std::setw(12) << N
                    << "\nMean Theta(Pi)               :" << Fixed{thetaPiSim.mean(), 12, 5}
                    << "\nS.D. Theta(Pi)               :" << Fixed{sdTheta, 12, 5}
                    << "\nMean k                       :" << Fixed{kSim.mean(), 12, 5}
                    << "\nS.D. k                       :" << Fixed{sdK, 12, 5}
                    << "\n\nProb(sim_Fs &lt;=obs_Fs)        :" << Value{computed, p.fuFsPValue, 12} << "\n\n";
        if (line) {
            value_or_mark(*line << "\t", p.fuFsPValue, computed);
            value_or_mark(*line << "\t", atMostZero / N, computed);
            *line << "\t" << N << "\n";
        }
    }
    log_done("\t", start);
}

// Blocks 128 and 256 on the frequency list of state, which takes the
// flags first.
bool list_blocks(NeutralitySample& sample, NeutralityTexts const& texts, settings& s, ListState& state,
                 bool dataChecked, bool polymorphismDone)
{
    std::int64_t const tasks = s.TaskNumber;
    // A sample whose data check has not run yet has no haplotype count;
    // it is the number of its entries, as the check would set it.
    PopGenetics& p = sample.sample();
    if (p.numDistinctHaplotypes == 0) p.numDistinctHaplotypes = static_cast<int>(p.haplotypeEntries.count());
    state.dataChecked = dataChecked;
    state.polymorphismDone = polymorphismDone;
    bool go_on = true;
    if (tasks & 128) go_on = ewens_watterson_block(sample, texts, s, state);
    if (go_on && (tasks & 256)) go_on = chakraborty_block(sample, texts, s, state);
    return go_on;
}

}  // namespace

// ------------------------------------------------------------ driver

SimulatedStatistics simulated_statistics(PopGenetics& simulated, int S, bool tajima)
{
    SimulatedStatistics r;
    int const n = static_cast<int>(simulated.sampleSize);
    r.thetaS = popstats::theta_S(n, S).theta;
    r.thetaPi = popstats::theta_pi(simulated.sampleSize, simulated.meanPairDiff).theta;
    r.haplotypes = simulated.numDistinctHaplotypes;
    if (tajima) {
        popstats::TajimaD const d = popstats::fast_tajima_d(n, simulated.meanPairDiff, S);
        r.statistic = d.D;
        r.defined = d.defined;
    } else {
        (void)simulated.Fu_Fs(r.thetaPi, r.haplotypes, r.statistic, false);
    }
    return r;
}

bool neutrality_blocks(NeutralitySample& sample, NeutralityTexts const& texts, settings& s, bool& dataChecked,
                       bool& polymorphismDone)
{
    PopGenetics& p = sample.sample();
    std::int64_t const tasks = s.TaskNumber;
    if ((tasks & 64) && !tajima_block(sample, texts, s, polymorphismDone)) return false;
    ListState state{PopGenetics::ClassList(static_cast<long>(p.numDistinctHaplotypes) + 1, 10)};
    bool const go_on = list_blocks(sample, texts, s, state, dataChecked, polymorphismDone);
    if (go_on && (tasks & 16384)) fu_block(sample, texts, s, state);
    if (!(tasks & 16384)) {
        p.fuFsValue = 0.0;
        p.fuFsPValue = -1.0;
        p.fuFsEnd = {};
    }
    dataChecked = state.dataChecked;
    polymorphismDone = state.polymorphismDone;
    return go_on;
}

bool ewens_watterson_and_chakraborty(NeutralitySample& sample, NeutralityTexts const& texts, settings& s,
                                     bool& dataChecked, bool& polymorphismDone)
{
    ListState state{PopGenetics::ClassList(static_cast<long>(sample.sample().numDistinctHaplotypes) + 1, 10)};
    bool const go_on = list_blocks(sample, texts, s, state, dataChecked, polymorphismDone);
    dataChecked = state.dataChecked;
    polymorphismDone = state.polymorphismDone;
    return go_on;
}

// ------------------------------------------------------------ mismatch

namespace {

// The observed mean and variance that open an expansion fit, under heading
// in the result document (N.A. without a distribution); false (after the
// notice written in place of the fit) when there is no distribution, its
// distance matrix not computed, or it has no variance to fit.
bool mismatch_fit_moments(PopGenetics const& sample, bool distribution, std::ostream* result, char const* heading)
{
    if (result) {
        *result << heading;
        write_mismatch_moments(*result, sample, distribution);
    }
    if (!distribution) {
        if (result) *result << std::endl;
        return false;
    }
    if (sample.mmObsVariance > 1e-07) return true;
    if (result)
        *result << "\n\n    The variance of the mismatch distribution is to small,\n"
                << "    no demographic parameters can be estimated." << std::endl;
    return false;
}

// The observed counts of the mismatch distribution at the end of the lines
// of the fit files and of the counts-only file (with its names), each line
// then ended; without a distribution, the not-computed mark in place of the
// counts.
void mismatch_observed_counts(PopGenetics const& sample, bool distribution, std::vector<std::ostream*> const& fitLines)
{
    std::ostream* const only = summary(_MISMATCH_, ofs_only_mismatch);
    if (!only) return;
    identify(*only, sample.name);
    int const last = sample.mmLastClass > 0 ? sample.mmLastClass : sample.maxDifference;
    std::vector<std::ostream*> lines = fitLines;
    lines.push_back(only);
    if (!distribution) {
        for (std::ostream* os : lines)
            if (os) *os << not_computed_mark;
    } else if (last == 0 || !sample.mismatchObs || !sample.mismatchExp) {
        long const pairs = static_cast<long>(sample.sampleSize * (sample.sampleSize - 1.0) / 2.0);
        for (std::ostream* os : fitLines)
            if (os) *os << pairs;
    } else {
        for (int i = 0; i <= sample.maxDifference; ++i)
            for (std::ostream* os : lines)
                if (os) *os << (i > 0 ? "\t" : "") << sample.mismatchObs[i];
    }
    for (std::ostream* os : lines)
        if (os) *os << std::endl;
}

}  // namespace

bool mismatch_block(NeutralitySample& sample, NeutralityTexts const& texts, settings& s, bool scan, bool& scanned)
{
    PopGenetics& p = sample.sample();
    std::ostream* const result = s.result_file;
    if (!sample.phased()) {
        write_unphased_refusal(result, "Mismatch distribution cannot be computed \n");
        return true;
    }
    if (result)
        write_section(*result, "Mismatch distribution", p.name, 26,
                      {"SlatkinHudson1991", "RogersHarpending1992", "Harpending1994", "Rogers1995",
                       "MismatchRateHeterogeneity1999"});
    progress(texts.mismatchProgress);
    if (s.stop_flag) return false;
    if (scan) {
        sample.scan(s);
        scanned = true;
    }
    log_line("\tComputing mismatch distribution...\n");
    std::clock_t const start = std::clock();
    bool const matrix = sample.mismatch_distances(s);
    if (!matrix && s.stop_flag) return false;
    std::fstream nowhere;   // the distribution's own file output goes nowhere
    bool const distribution = matrix && p.compute_mm_distr(nowhere, s) != 0;
    if (result) sample.write_mismatch_method(*result, distribution);
    std::ostream* const sudden = summary(_MISMATCH_, ofs_mismatch);
    std::ostream* const spatial = summary(_MISMATCH_, ofs_mismatch_sp3);
    std::ostream* const fourParameters = summary(_MISMATCH_, ofs_mismatch_sp4);
    // Every line holds the names, the distance, the moments, the fit's
    // parameters and convergence (not computed where no fit ran) and the
    // observed counts.
    for (std::ostream* os : {sudden, spatial, fourParameters}) {
        if (!os) continue;
        identify(*os, p.name);
        sample.write_mismatch_tag(*os);
        value_or_mark(*os, p.mmObsMean, distribution && p.pairwise_defined());
        *os << "\t";
        value_or_mark(*os, p.mmObsVariance, distribution && p.pairwise_defined());
        *os << "\t";
    }
    // A fit that does not run is recorded with why, so that the summary
    // table shows no value for it and names the reason.
    using Run = PopGenetics::ExpansionFitEnd::Run;
    Run const unfitted = distribution ? Run::flat_distribution : Run::not_reached;
    if (s.MismatchDemogExp && mismatch_fit_moments(p, distribution, result, texts.suddenHeading)) {
        (void)est_demog_mis(p, s, result);
        if (result) *result << std::endl;
    } else {
        if (s.MismatchDemogExp) p.suddenExpEnd.run = unfitted;
        if (sudden) popstats::not_computed(*sudden, sudden_fit_columns);
    }
    if (s.MismatchSpatialExp && mismatch_fit_moments(p, distribution, result, texts.spatialHeading)) {
        (void)est_spatial_mis(p, s, result);
    } else {
        if (s.MismatchSpatialExp) p.spatialExpEnd.run = unfitted;
        for (std::ostream* os : {spatial, fourParameters})
            if (os) popstats::not_computed(*os, spatial_fit_columns);
    }
    mismatch_observed_counts(p, distribution, {sudden, spatial, fourParameters});
    if (result) *result << std::endl;
    log_done("\t", start);
    return true;
}

}  // namespace datatypes
