// The blocks of the DNA per-sample sequence that test selective neutrality
// and describe the mismatch distribution: mismatch distribution (task 4),
// Tajima's test with its coalescent P value (64), the Ewens-Watterson tests
// (128), Chakraborty's test (256) and Fu's Fs test with its coalescent P
// value (16384). The statistics are those of the statistics layer; the
// blocks set the distances each one needs, print the section and write the
// batch summary lines.
#include <cmath>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <new>
#include <sstream>

#include "datatypes/dna_method_names.h"
#include "datatypes/expansion_fits.h"
#include "datatypes/popul_dna.h"
#include "datatypes/sequence_output.h"
#include "foundation/errors.h"
#include "foundation/fixed_format.h"
#include "model/haplo_db.h"
#include "popstats/neutrality.h"
#include "popstats/theta.h"
#include "run/batch_streams.h"
#include "run/citations.h"
#include "run/settings.h"

using datatypes::identify;
using datatypes::log_done;
using datatypes::log_line;
using datatypes::progress;
using datatypes::summary;
using datatypes::write_section_heading;

namespace {

constexpr int not_enough_memory = 0;
constexpr double simulation_transition_ratio = 0.33;

// Running sums of one simulated statistic.
struct Moments {
    double sum = 0.0;
    double sumSq = 0.0;

    void add(double x)
    {
        sum += x;
        sumSq += x * x;
    }
    double mean(int n) const { return n != 0 ? sum / n : 0.0; }
    // The standard deviation over n values: 0 below two values or for a
    // variance that is not positive.
    double sd(int n) const
    {
        if (n < 2) return 0.0;
        double const var = (sumSq - sum * sum / n) / (n - 1);
        return var > 0.0 ? std::sqrt(var) : 0.0;
    }
};

Mut_Type dna_model()
{
    Mut_Type m;
    m.model = Mut_Type::DNA;
    return m;
}

// The citations of a section, framed as a list.
void cite(std::ostream& out, std::initializer_list<char const*> keys)
{
    if (keys.size() == 1) {
        References(out, *keys.begin());
        return;
    }
    std::size_t i = 0;
    for (char const* key : keys) {
        References(out, key, i == 0 ? 0 : (i + 1 == keys.size() ? 2 : 1));
        ++i;
    }
}

void gamma_tag(std::ostream& os, double gamma)
{
    if (gamma == 0.0)
        os << " inf\t";
    else
        os << gamma << "\t";
}

}  // namespace

void PopulDNA::refuse(std::ostream* result, char const* first) const
{
    if (!result) return;
    *result << first << "in case of genotypic data with unknown gametic phase\n\n"
            << "We hope to change it in a future release...\n"
            << std::endl;
}

void PopulDNA::set_distance(int method, double gamma, double deletion, double transition, double transversion)
{
    distanceMethod = method;
    gammaA = gamma;
    deletionWeight = deletion;
    transitionWeight = transition;
    transversionWeight = transversion;
}

// ------------------------------------------------------------ block 4

bool PopulDNA::mismatch_block(settings& s, bool dataChecked, bool& polymorphismDone)
{
    std::ostream* const result = s.result_file;
    if (!phased_or_haplotypic()) {
        refuse(result, "Mismatch distribution cannot be computed \n");
        return true;
    }
    if (result) {
        write_section_heading(*result, "Mismatch distribution", name, 26);
        cite(*result, {"SlatkinHudson1991", "RogersHarpending1992", "Harpending1994", "Rogers1995",
                       "MismatchRateHeterogeneity1999"});
    }
    progress("Computing mismatch distribution");
    if (s.stop_flag) return false;
    if (!dataChecked) {
        (void)evaluate_polymorphism(s);
        polymorphismDone = true;
    }
    log_line("\tComputing mismatch distribution...\n");
    std::clock_t const start = std::clock();
    distanceMethod = s.MismatchDistanceMethod;
    gammaA = s.MismatchGammaAValue;
    take_weights(s);
    (void)compute_distance_matrix(nullptr, &s, 1);
    std::fstream nowhere;
    (void)compute_mm_distr(nowhere, s);

    if (result) {
        *result << "Distance method : " << datatypes::method_name(distanceMethod);
        if (gammaA == 0.0)
            *result << " (no Gamma correction)\n\n";
        else
            *result << " (Gamma correction : a=" << gammaA << ")\n\n";
    }
    std::ostream* const fits[] = {summary(_MISMATCH_, ofs_mismatch), summary(_MISMATCH_, ofs_mismatch_sp3),
                                  summary(_MISMATCH_, ofs_mismatch_sp4)};
    for (std::ostream* os : fits) {
        if (!os) continue;
        identify(*os, name);
        *os << datatypes::method_tag(datatypes::dna_method_in_use(distanceMethod));
        gamma_tag(*os, gammaA);
    }
    if (s.MismatchDemogExp) mismatch_fit_section(s, "sudden", fits[0]);
    if (s.MismatchSpatialExp) mismatch_fit_section(s, "spatial", fits[1]);

    if (std::ostream* const only = summary(_MISMATCH_, ofs_only_mismatch)) {
        identify(*only, name);
        int const last = mmLastClass > 0 ? mmLastClass : maxDifference;
        std::ostream* const lines[] = {fits[0], fits[1], only};
        if (last == 0 || !mismatchObs || !mismatchExp) {
            long const pairs = static_cast<long>(sampleSize * (sampleSize - 1.0) / 2.0);
            for (std::ostream* os : {fits[0], fits[1]})
                if (os) *os << pairs;
        } else {
            for (int i = 0; i <= maxDifference; ++i)
                for (std::ostream* os : lines)
                    if (os) *os << mismatchObs[i] << "\t";
        }
        for (std::ostream* os : lines)
            if (os) *os << std::endl;
    }
    if (result) *result << std::endl;
    log_done("\t", start);
    return true;
}

// The observed moments that open a fit of the mismatch distribution, and
// the notice that replaces the fit when the distribution has no variance.
void PopulDNA::mismatch_fit_section(settings& s, char const* model, std::ostream* line)
{
    std::ostream* const result = s.result_file;
    std::string const stars(54, '*');
    bool const sudden = model[1] == 'u';
    if (result)
        *result << "\n\n" << stars << "\nParameters estimated under the " << model << " expansion model:\n" << stars
                << "\n\nMismatch observed mean              : " << Fixed{mmObsMean, 12, 3}
                << "\nMismatch observed variance          : " << Fixed{mmObsVariance, 12, 3};
    if (line) *line << mmObsMean << "\t" << mmObsVariance << "\t";
    if (mmObsVariance <= 1e-07) {
        if (result)
            *result << "\n\n    The variance of the mismatch distribution is to small,\n"
                    << "    no demographic parameters can be estimated." << std::endl;
        return;
    }
    if (sudden) {
        (void)datatypes::est_demog_mis(*this, s, result);
        if (result) *result << std::endl;
    } else {
        (void)datatypes::est_spatial_mis(*this, s, result);
    }
}

// ------------------------------------------------------------ simulations

PopulDNA::SimulatedSample PopulDNA::simulated_statistics(settings& s, double theta, bool tajima)
{
    SimulatedSample r;
    Mut_Type const model = dna_model();
    (void)simulate_sample(theta, numUsableLoci, model, gammaA, 1.0, 1.0, simulation_transition_ratio);
    Haplo_DB list;
    PopulDNA sim;
    sim.profile = profile;
    sim.name = "no_name";
    (void)sim.read_simulated_sample(tree, list, model);
    sim.sampleSize = sampleSize;
    (void)sim.check_data();
    (void)sim.evaluate_polymorphism(s);
    sim.set_distance(0, 0.0, tajima ? 0.0 : s.DeletionWeight, s.TransitionWeight, s.TranversionWeight);
    (void)sim.compute_distance_matrix(nullptr, &s, 0);
    (void)sim.compute_molecular_diversity(s);
    int const n = static_cast<int>(sampleSize);
    r.thetaS = popstats::theta_S(n, sim.numSubstitutionSites).theta;
    r.thetaPi = popstats::theta_pi(sampleSize, sim.meanPairDiff).theta;
    r.haplotypes = sim.numDistinctHaplotypes;
    if (tajima) {
        r.statistic = popstats::fast_tajima_d(n, sim.meanPairDiff, sim.numSubstitutionSites).D;
    } else {
        r.statistic = 0.0;
        (void)sim.Fu_Fs(r.thetaPi, r.haplotypes, r.statistic, false);
    }
    return r;
}

// ------------------------------------------------------------ block 64

bool PopulDNA::tajima_block(settings& s, bool& polymorphismDone)
{
    std::ostream* const result = s.result_file;
    if (!phased_or_haplotypic()) {
        refuse(result, "Tajima's test cannot be computed \n");
        return true;
    }
    if (result) {
        write_section_heading(*result, "Tajima's test of selective neutrality", name, 42);
        cite(*result, {"Tajima1989a", "Tajima1993"});
    }
    progress("Computing Tajima's D");
    if (s.stop_flag) return false;
    std::clock_t const start = std::clock();
    log_line("\n\t\tComputing Tajima's D ...\n");
    set_distance(0, 0.0, 0.0, s.TransitionWeight, s.TranversionWeight);
    if (!polymorphismDone) (void)evaluate_polymorphism(s);
    (void)compute_distance_matrix(nullptr, &s, 0);
    (void)compute_molecular_diversity(s);
    int const n = static_cast<int>(sampleSize);
    tajimaD(n, meanPairDiff, numSubstitutionSites);
    if (result)
        *result << "Sample size                           : " << std::right << std::setw(8) << n << "\n"
                << "No. of sites with substitutions (S)   : " << std::setw(8) << numSubstitutionSites << "\n"
                << "Mean No. of pairwise differences (Pi) : " << Fixed{meanPairDiff, 8, 5}
                << "\nDistance method                       : "
                << "Pairwise difference (no Gamma correction, indels not taken into account)\n"
                << "\nTajima's D                            : " << Fixed{tajimaDValue, 8, 5} << "\n";
    (void)tree.allocate_tree(n);
    double const obsThetaS = popstats::theta_S(n, numSubstitutionSites).theta;

    std::ostream* const line = _TAJIMA_ && ofs_tajima ? ofs_tajima.get() : nullptr;
    if (line) {
        identify(*line, name);
        line->setf(std::ios::fixed, std::ios::floatfield);
        *line << n << "\t" << numSubstitutionSites << "\t";
        line->precision(6);
        *line << obsThetaS << "\t" << meanPairDiff << "\t" << tajimaDValue << "\t" << tajimaPValue;
    }
    int const N = s.NumSimulFuTest;
    Moments D, thetaS;
    double atMostObserved = 0.0, atMostZero = 0.0;
    bool stopped = N >= 1 && s.stop_flag;
    for (int i = 1; i <= N && !stopped; ++i) {
        SimulatedSample const sim = simulated_statistics(s, obsThetaS / 2.0, true);
        D.add(sim.statistic);
        thetaS.add(sim.thetaS);
        if (sim.statistic <= tajimaDValue) atMostObserved += 1.0;
        if (sim.statistic <= 0.0) atMostZero += 1.0;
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
        tajimaPValue = atMostObserved / N;
        if (line) *line << "\t" << tajimaPValue << "\t" << atMostZero / N << "\t" << N;
        if (result)
            *result << "\nNo. of simulations                    : " << std::setw(8) << N
                    << "\nObs. Theta(S)                         : " << Fixed{obsThetaS, 8, 5}
                    << "\nMean Theta(S)                         : " << Fixed{thetaS.mean(N), 8, 5}
                    << "\nS.D. Theta(S)                         : " << Fixed{thetaS.sd(N), 8, 5}
                    << "\nMean D                                : " << Fixed{D.mean(N), 8, 5}
                    << "\nS.D. D                                : " << Fixed{D.sd(N), 8, 5}
                    << "\n\nP(D simul &lt; D obs)                    : " << Fixed{tajimaPValue, 8, 5} << "\n\n";
    }
    if (line) *line << "\n";
    log_done("\t", start);
    return true;
}

// ------------------------------------------------------------ block 128

// Groups the haplotypes at distance 0 into the frequency list, with the
// distances of the neutrality tests (number of differences, unit weights).
void PopulDNA::distance_classes(settings& s, ClassList& freqs, bool& dataChecked, bool& polymorphismDone)
{
    if (!dataChecked) (void)check_data();
    if (!polymorphismDone) (void)evaluate_polymorphism(s);
    dataChecked = polymorphismDone = true;
    set_distance(0, 0.0, 1.0, 1.0, 1.0);
    (void)compute_distance_matrix(nullptr, &s, 0);
    if (distMatrix) (void)check_hapl_freqs(*distMatrix, freqs);
}

// Builds the Stirling table for a test, with the log lines around it; false
// when it cannot be had.
static bool stirling_table_ready(char const* failure, std::clock_t& start)
{
    start = std::clock();
    log_line("\t\tComputing BMat ...\n");
    if (!PopGenetics::get_B_num_mat()) {
        log_line(failure);
        return false;
    }
    return true;
}

bool PopulDNA::ewens_watterson_block(settings& s, NeutralityState& state)
{
    std::ostream* const result = s.result_file;
    if (!phased_or_haplotypic()) {
        refuse(result, "Ewens-Watterson tests cannot be computed \n");
        return true;
    }
    if (result) {
        write_section_heading(*result, "Ewens-Watterson tests of selective neutrality", name, 50);
        cite(*result, {"Ewens1972", "Watterson1978", "Slatkin1994a", "Slatkin1996", "Slatkin1991"});
    }
    progress("Ewens-Watterson tests");
    if (s.stop_flag) return false;
    bool const single = numDistinctHaplotypes < 2;
    if (single) {
        log_line("\t\tWarning: Ewens-Watterson's test of selective neutrality cannot be performed \n"
                 "\t\twhen there is a single haplotype in the sample. Skipping task...\n\n");
        if (result)
            *result << "Warning: Ewens-Watterson's test of selective neutrality cannot be performed \n"
                    << "when there is a single haplotype in the sample. Skipping task...\n"
                    << std::endl;
    }
    std::clock_t start;
    bool const table = stirling_table_ready("\t\tFile 500k100.bnb not found... skipping task !\n", start);
    if (single || !table) return true;
    log_done("\t\t", start);
    start = std::clock();
    log_line("\tTesting neutrality (Ewens-Watterson )...\n");
    if (!s.InferHaplotypeDefinitionFromDistanceMatrix) {
        for (long i = 0; i < haplotypeEntries.count(); ++i) {
            double const c = haplotypeEntries[i]->count;
            AHaplFreq* record = nullptr;
            try {
                record = new AHaplFreq{c, c * c, 0.0, 0.0};
            } catch (std::bad_alloc const&) {
                E.error(MEMORY, "PopulDNA::test_methods()", not_enough_memory);
                return false;
            }
            state.freqs.Add(record);
        }
    } else {
        distance_classes(s, state.freqs, state.dataChecked, state.polymorphismDone);
        state.merged = true;
    }
    if (result) EW_neutrality_tests(s, *result, state.freqs);
    log_done("\t", start);
    return true;
}

// ------------------------------------------------------------ block 256

bool PopulDNA::chakraborty_block(settings& s, NeutralityState& state)
{
    std::ostream* const result = s.result_file;
    if (!phased_or_haplotypic()) {
        refuse(result, "Chakraborty's test cannot be computed \n");
        return true;
    }
    if (result) {
        write_section_heading(*result, "Chakraborty's test of selective neutrality", name, 47);
        cite(*result, {"Chakraborty1990"});
    }
    progress("Chakraborty's test");
    if (s.stop_flag) return false;
    std::clock_t start;
    if (!stirling_table_ready("\t\tFile not found... skipping task !\n", start)) return true;
    log_done("\t\t", start);
    log_line("\tPerforming Chakraborty's neutrality and amalgamation test ...\n");
    std::ostringstream discard;
    std::ostream& out = result ? *result : discard;
    if (!s.InferHaplotypeDefinitionFromDistanceMatrix) {
        Chakraborty_neutr_test(out);
    } else {
        if (!state.merged) {
            distance_classes(s, state.freqs, state.dataChecked, state.polymorphismDone);
            state.classesByChakraborty = true;
        }
        if (numDistinctHaplotypes < 2) {
            log_line("\t\tWarning: Chakraborty's test of selective neutrality cannot be performed \n"
                     "\t\twhen there is a single haplotype in the sample. Skipping task...\n\n");
            out << "Warning: Chakraborty's test of selective neutrality cannot be performed \n"
                << "when there is a single haplotype in the sample. Skipping task...\n"
                << std::endl;
        } else {
            Chakraborty_neutr_test(out, state.freqs);
        }
    }
    log_done("\t", start);
    return true;
}

// ------------------------------------------------------------ block 16384

void PopulDNA::fu_block(settings& s, NeutralityState& state)
{
    std::ostream* const result = s.result_file;
    auto no_fs = [this] {
        fuFsValue = 0.0;
        fuFsPValue = -1.0;
    };
    if (!phased_or_haplotypic()) {
        refuse(result, "Fu's Fs test cannot be computed \n");
        no_fs();
        return;
    }
    if (result) {
        write_section_heading(*result, "Fu's Fs test of selective neutrality", name, 47);
        cite(*result, {"Fu1997"});
    }
    progress("Fu's Fs test");
    if (s.stop_flag) return;
    if (sampleSize <= 1.0) {
        if (result) *result << "Fu's Fs test cannot be computed if only one gene in sample\n" << std::endl;
        no_fs();
        return;
    }
    std::clock_t start;
    if (!stirling_table_ready("\t\tFile not found... skipping task !\n", start)) return;
    log_done("\t\t", start);
    start = std::clock();
    log_line("\tPerforming Fu's Fs neutrality test ...\n");

    if (!state.dataChecked) (void)check_data();
    if (!state.polymorphismDone) (void)evaluate_polymorphism(s);
    set_distance(0, 0.0, s.DeletionWeight, s.TransitionWeight, s.TranversionWeight);
    (void)compute_distance_matrix(nullptr, &s, 0);
    (void)compute_molecular_diversity(s);
    theta_pi(meanPairDiff);
    double const obsThetaPi = thetaPi;
    bool const inferred = s.InferHaplotypeDefinitionFromDistanceMatrix != 0;
    if (inferred && !state.merged && !state.classesByChakraborty && distMatrix)
        (void)check_hapl_freqs(*distMatrix, state.freqs);

    int const k = inferred ? static_cast<int>(state.freqs.count()) : numDistinctHaplotypes;
    if (k < 2) {
        if (result)
            *result << "\nSample size                  :" << Fixed{sampleSize, 12, 5}
                    << "\nObs. k                       :" << std::setw(12) << k << "\n"
                    << "Fu's Fs test cannot be computed if only one allele in sample\n"
                    << std::endl;
        no_fs();
        log_done("\t", start);
        return;
    }
    (void)Fu_Fs(obsThetaPi, k, fuFsValue, true);
    int const n = static_cast<int>(sampleSize);
    if (result) {
        std::ostream& out = *result;
        if (!inferred)
            out << "Original No. of alleles(k)   :" << std::right << std::setw(12) << k << "\n";
        else
            out << "Original No. of alleles      :" << std::right << std::setw(12) << numEntries << "\n"
                << "Actual No. of # alleles  (k) :" << std::setw(12) << k << "\n";
        out << "Theta(Pi)                    :" << Fixed{obsThetaPi, 12, 5} << "\n"
            << "Exp. No. of alleles          :" << Fixed{k_est(obsThetaPi, n), 12, 5} << "\n"
            << "Fs                           :" << Fixed{fuFsValue, 12, 5} << "\n";
    }
    std::ostream* const line = _FU_FS_ && ofs_fu_fs ? ofs_fu_fs.get() : nullptr;
    if (line) {
        identify(*line, name);
        line->setf(std::ios::fixed, std::ios::floatfield);
        *line << n << "\t" << numDistinctHaplotypes << "\t";
        line->precision(6);
        *line << obsThetaPi << "\t" << fuFsValue;
    }

    (void)tree.allocate_tree(n);
    int const N = s.NumSimulFuTest;
    Moments thetaPiSim, kSim;
    double atMostObserved = 0.0, atMostZero = 0.0;
    for (int i = 1; i <= N; ++i) {
        SimulatedSample const sim = simulated_statistics(s, obsThetaPi / 2.0, false);
        thetaPiSim.add(sim.thetaPi);
        kSim.add(sim.haplotypes);
        if (sim.statistic <= fuFsValue) atMostObserved += 1.0;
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
        fuFsPValue = -1.0;
        if (line) *line << "\n";
    } else {
        fuFsPValue = atMostObserved / N;
        if (result)
            *result << "\nNo. of simulations           :" << std::setw(12) << N
                    << "\nMean Theta(Pi)               :" << Fixed{thetaPiSim.mean(N), 12, 5}
                    << "\nS.D. Theta(Pi)               :" << Fixed{thetaPiSim.sd(N), 12, 5}
                    << "\nMean k                       :" << Fixed{kSim.mean(N), 12, 5}
                    << "\nS.D. k                       :" << Fixed{kSim.sd(N), 12, 5}
                    << "\n\nProb(sim_Fs &lt;=obs_Fs)        :" << Fixed{fuFsPValue, 12, 5} << "\n\n";
        if (line) *line << "\t" << fuFsPValue << "\t" << atMostZero / N << "\t" << N << "\n";
    }
    log_done("\t", start);
}

// ------------------------------------------------------------ driver

bool PopulDNA::neutrality_blocks(settings& s, bool& dataChecked, bool& polymorphismDone)
{
    std::int64_t const tasks = s.TaskNumber;
    if ((tasks & 64) && !tajima_block(s, polymorphismDone)) return false;
    NeutralityState state{ClassList(static_cast<long>(numDistinctHaplotypes) + 1, 10)};
    state.dataChecked = dataChecked;
    state.polymorphismDone = polymorphismDone;
    bool go_on = true;
    if (tasks & 128) go_on = ewens_watterson_block(s, state);
    if (go_on && (tasks & 256)) go_on = chakraborty_block(s, state);
    if (go_on && (tasks & 16384)) fu_block(s, state);
    if (!(tasks & 16384)) {
        fuFsValue = 0.0;
        fuFsPValue = -1.0;
    }
    dataChecked = state.dataChecked;
    polymorphismDone = state.polymorphismDone;
    return go_on;
}
