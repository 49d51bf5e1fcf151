#include "config/count_limits.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "foundation/conversions.h"

namespace count_limits {

namespace {

// Units whose cost is time alone (a permutation, a chain step, an EM
// iteration, a simulation whose statistics are folded as they come): the
// largest count that int loops and the 32-bit block counts of the tests
// hold with room, and far beyond days of work. The AMOVA and the Mantel test
// had this bound before the others.
constexpr std::int64_t time_only = 2000000000;
// Demes of one simulated genealogy: every deme gets its lineage list and
// rates before the first event (about 150 bytes each), so 100,000 demes hold
// about 15 MB; a group takes a list of its demes.
constexpr std::int64_t most_demes = 100000;
// Coalescent simulations of the outlier scan: each keeps its FST and
// heterozygosity for the null distribution and writes a line of
// "fdist2_simOut.txt" (about 60 bytes in all), and runs a whole AMOVA.
constexpr std::int64_t most_scan_simulations = 1000000;
// Random starts of one EM: each is a whole EM run, and every distinct
// maximum found is kept and compared with each later start.
constexpr std::int64_t most_em_starts = 1000000;

// The least value of a count: 0 where 0 asks for none (no test, no
// burn-in, no replicate, no sample kept), else 1 (a chain, an EM or a
// simulation needs at least one step, start or deme).
constexpr std::int64_t none = 0;
constexpr std::int64_t one = 1;
// The parameter file's counts are taken down to the int range: the scan
// treats a count of 0 or less there as "nothing to export".
constexpr std::int64_t int_least = std::numeric_limits<int>::min();

struct Row {
    char const* key;
    Bound bound;
};

// A switch is off at 0 and on at 1. The analyses test a switch against 0,
// so any other value (-1 above all, which reads as "on" to them) would turn
// an analysis on that the user did not ask for in those words.
constexpr Bound a_switch{0, 1, "a switch can be"};

const Row table[] = {
    {"NumPermutationsAMOVA", {none, time_only, "permutations a test can run", "no permutation test is made"}},
    {"NumPermutationsFST", {none, time_only, "permutations a test can run"}},
    {"NumPermMantel",
     {none, time_only, "permutations a test can run", nullptr, "no permutation test is made", 0}},
    // A chain of no step makes no test; the section says so.
    {"NumPermutPopDiff",
     {none, time_only, "steps a Markov chain can run", nullptr, "the chain makes no step, no test is made", 0}},
    {"NumDememoPopDiff", {none, time_only, "steps a Markov chain can run"}},
    // The standard deviation of a P value at which the chain may stop, read
    // as a whole number: 0 never stops early, 1 after three batches.
    {"PrecProbPopDiff", {none, one, "a probability can reach"}},
    {"MarkovChainStepsHW", {one, time_only, "steps a Markov chain can run"}},
    {"MarkovChainDememorisationStepsHW", {none, time_only, "steps a Markov chain can run"}},
    {"MarkovChainStepsLD", {one, time_only, "steps a Markov chain can run"}},
    {"MarkovChainDememorisationStepsLD", {none, time_only, "steps a Markov chain can run"}},
    {"MaximumNumOfIterationsEM", {one, time_only, "iterations an EM can run"}},
    {"NumBootstrapReplicatesEM", {none, time_only, "bootstrap replicates an EM can run"}},
    // 0 orders: the one order of the loci as given.
    {"EMNumZipRandOrders", {none, time_only, "orders an EM can run"}},
    {"GibbsBurnIn", {none, time_only, "steps a Gibbs sampler can run"}},
    // 0 steps: every sample copies the states the previous one left.
    {"GibbsSamplingInterval",
     {none, time_only, "steps a Gibbs sampler can run", nullptr, "no update is made between two samples", 0}},
    {"NumIterationsNeutralityTests", {none, time_only, "simulations a test can run"}},
    {"NumSimulFuTest",
     {none, time_only, "simulations a test can run", nullptr, "no simulation is made", 0}},
    {"InitialConditionsEM", {one, most_em_starts, "starts an EM can run"}},
    {"InitialCondEMLD", {one, most_em_starts, "starts an EM can run"}},
    {"NumInitCondBootstrapEM", {one, most_em_starts, "starts an EM can run"}},
    // Each sample of the Gibbs sampler may add an entry per individual to
    // its tallies, and with GibbsOutputGamPhase it is one phase file.
    {"GibbsNumSamples", {none, 1000000, "samples a Gibbs sampler can keep"}},
    // Each replicate keeps at most about 400 values (its fitted parameters
    // and the frequency of every mismatch class its 400 simulated sites can
    // show) for the percentile intervals: 4 kB, so 10,000 replicates hold
    // 40 MB.
    {"NumBootExpDem", {none, 10000, "bootstrap replicates a fit can keep"}},
    // Each replicate is a directory of spectra files under "bootSFS".
    // 0 writes the spectra of the data alone; a negative count none at all.
    {"NumBootSFS",
     {none, 10000, "bootstrap directories a run can write", nullptr, "no spectrum file is written", -1}},
    {"NumberOfDemesForFDist2", {one, most_demes, "demes a simulation can hold"}},
    {"NumberOfGroupsForFDist2", {one, most_demes, "demes a simulation can hold"}},
    {simulated_demes, {one, most_demes, "demes a simulation can hold", "no coalescent simulation is made"}},
    {"NumberOfSimsForFDist2", {one, most_scan_simulations, "simulations a scan can run"}},
    // The parameter file: every data set is a project file written beside
    // the project; its loci replace the simulations of the scan.
    {exported_data_sets, {int_least, 10000, "data sets an export can write", "no data set is exported"}},
    {exported_loci, {int_least, most_scan_simulations, "simulations a scan can run", "no data set is exported"}},
    {exported_groups, {int_least, most_demes, "demes a simulation can hold", "no data set is exported"}},
    {exported_demes, {int_least, most_demes, "demes a simulation can hold", "no data set is exported"}},
    // Sets of bits: every bit an analysis or an estimator, and no other (a
    // negative value sets them all).
    {"TaskNumber", {0, 131071, "the task bits can sum to"}},
    {"ComputeTheta", {0, 15, "the theta bits can sum to"}},
    {"TypeOfTestHW", {0, 2, "a test type can be"}},
    {"XMLOutput", a_switch},
    {"ComputeSumStatsWithinGroups", a_switch},
    {"InferHaplotypeDefinitionFromDistanceMatrix", a_switch},
    {"EliminateRedondHaplodefs", a_switch},
    {"MakeHWExactTest", a_switch},
    {"MakeExactTestLD", a_switch},
    {"PrintFlagHistogramLD", a_switch},
    {"ComputeDvalues", a_switch},
    {"ComputeAllAlleleFreqs", a_switch},
    {"ComputeMissDataFreq", a_switch},
    {"PrintHaplDistMat", a_switch},
    {"PrintPopDistMat", a_switch},
    {"ComputePopSFS", a_switch},
    {"ComputeJointSFS", a_switch},
    {"ComputeMultiSFS", a_switch},
    {"MismatchDemogExp", a_switch},
    {"MismatchSpatialExp", a_switch},
    {"RecessiveAllelesEM", a_switch},
    {"CompactHaplotypeDataBaseEM", a_switch},
    {"ComputeAllSubHaplotypesEM", a_switch},
    {"ComputeAllHaplotypesEM", a_switch},
    {"ComputeAllAllelesEM", a_switch},
    {"ComputeConventionalFST", a_switch},
    {"IncludeIndividualLevel", a_switch},
    {"HaplAMOVA", a_switch},
    {"LocByLocAMOVA", a_switch},
    {"PopSpecificFST", a_switch},
    {"PopSpecificFIS", a_switch},
    {"ComputeDistanceMatrixAMOVA", a_switch},
    {"PrintDistanceMatrix", a_switch},
    {"TestSignificancePairewiseFST", a_switch},
    {"ComputePairwiseFST", a_switch},
    {"ComputeDeltaMuSqr", a_switch},
    {"PrintHistoPopDiff", a_switch},
    {"DetectSelectedLoci", a_switch},
    {"UseHierarchicalIslandModel", a_switch},
    {"UseSimFileForFDist2", a_switch},
    {"IterativeProcForFDist2", a_switch},
    {"PrintFstVals", a_switch},
    {"PrintConcestryCoeff", a_switch},
    {"PrintSlatkinsDist", a_switch},
    {"PrintMissIntermatchs", a_switch},
    {"UnequalPopSizeDiv", a_switch},
    {"PrintMinSpannNetworkPop", a_switch},
    {"PrintMinSpannNetworkGlob", a_switch},
    {"KeepNullDistrib", a_switch},
    {"EMEstimHaplFreqs", a_switch},
    {"EMEstimateInbreedingCoeff", a_switch},
    {"EMUseZipper", a_switch},
    {"EMLociRandOrder", a_switch},
    {"EMInbreedingEachLocus", a_switch},
    {"EMCheckPhenRedundancy", a_switch},
    {"GibbsInferGamPhase", a_switch},
    {"GibbsOutputGamPhase", a_switch},
};

struct RealRow {
    char const* key;
    RealBound bound;
};

// A DNA weight counts one difference of its kind against the others in the
// distances and the diversity indices: the ratios in use stay far below
// 100. The weighted differences are the classes of the mismatch
// distribution, whose fits grow with them (a weight of 100 makes the run
// of the shipped DNA example about 25 times longer), and the sums of their
// squares leave what a double holds long before 1e308
// (TransitionWeight=1e308 printed the mean number of pairwise differences
// as inf).
constexpr double most_weight = 100;

const RealRow real_table[] = {
    {"AllowedLevelOfMissingData", {0, 1, "a share of missing data"}},
    {"DeletionWeight", {0, most_weight, "the weights a difference can have"}},
    {"TransitionWeight", {0, most_weight, "the weights a difference can have"}},
    {"TranversionWeight", {0, most_weight, "the weights a difference can have"}},
    {"TargetHetLowBound", {0, 1, "a heterozygosity"}},
    {"TargetHetHighBound", {0, 1, "a heterozygosity"}},
    {"MinDafFreq", {0, 1, "a frequency"}},
    // The levels under which a P value counts as significant, and the
    // standard deviations of a P value at which a chain may stop.
    {"SignificanceLevelLD", {0, 1, "a probability"}},
    {"FSTSignifLevel", {0, 1, "a probability"}},
    {"SignLevelPopDiff", {0, 1, "a probability"}},
    {"PrecisionOnPValueHW", {0, 1, "a probability"}},
    {"PrecisionOnPValueLD", {0, 1, "a probability"}},
    // The probability that an update of the Gibbs sampler is a
    // recombination step.
    {"GibbsPercentageOfRecSteps", {0, 1, "a probability"}},
};

}  // namespace

std::optional<RealBound> real_bound_of(std::string_view key)
{
    auto const row = std::find_if(std::begin(real_table), std::end(real_table),
                                  [key](RealRow const& r) { return key == r.key; });
    if (row == std::end(real_table)) return std::nullopt;
    return row->bound;
}

std::optional<double> real_value(std::string_view key, char const* text, std::string_view consequence,
                                 std::ostream* log)
{
    std::optional<RealBound> const bound = real_bound_of(key);
    bool const decimal = is_standard_number(text);
    double const value = decimal ? my_atof(text) : 0;
    bool const finite = std::isfinite(value);
    if (decimal && finite && (!bound || (value >= bound->least && value <= bound->most))) return value;
    if (!log) return std::nullopt;
    *log << "WARNING: " << key << "=" << as_written(text ? text : "");
    if (!decimal)
        *log << " is not a number in decimal notation (such as 0.05 or 1e-7)";
    else if (!finite)
        *log << " is not a finite number";
    else
        *log << " is outside " << bound->least << " to " << bound->most << ", " << bound->units;
    *log << ": " << consequence << "\n";
    return std::nullopt;
}

std::string_view as_written(std::string_view text)
{
    auto const blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<Bound> bound_of(std::string_view key)
{
    auto const row = std::find_if(std::begin(table), std::end(table), [key](Row const& r) { return key == r.key; });
    if (row == std::end(table)) return std::nullopt;
    return row->bound;
}

bool accepted(std::string_view key, std::string_view text, std::optional<std::int64_t> value, Bound const& bound,
              std::string_view consequence, std::ostream* log)
{
    if (value && *value >= bound.least && *value <= bound.most) return true;
    std::string_view const written = as_written(text);
    bool const below = value ? *value < bound.least : !written.empty() && written.front() == '-';
    if (log)
        *log << "WARNING: " << key << "=" << written << " is " << (below ? "less" : "more") << " than the "
             << (below ? bound.least : bound.most) << " " << bound.units << ": " << consequence << "\n";
    return false;
}

std::optional<std::int64_t> taken_value(std::string_view key, std::string_view text,
                                        std::optional<std::int64_t> value, Bound const& bound,
                                        std::string_view consequence, std::ostream* log)
{
    std::string_view const written = as_written(text);
    bool const below = value ? *value < bound.least : !written.empty() && written.front() == '-';
    if (below && bound.below_means) {
        if (log) *log << "WARNING: " << key << "=" << written << " is less than " << bound.least << ": "
                      << bound.below_means << "\n";
        return bound.below_value;
    }
    if (!accepted(key, text, value, bound, consequence, log)) return std::nullopt;
    return value;
}

}  // namespace count_limits
