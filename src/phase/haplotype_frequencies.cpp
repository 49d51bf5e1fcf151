// The haplotype-frequency analysis of an unphased genotypic sample: the EM
// estimation in one pass over all loci (conventional) or window by window
// (zipper), its parametric-bootstrap standard deviations, the tables of
// haplotype and genotype frequencies, and the estimates on every pair of
// loci and on every single locus, written into the result document.

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <memory>
#include <new>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "model/allele_db.h"
#include "phase/phase_output.h"
#include "popstats/pop_genetics.h"
#include "popstats/test_output.h"
#include "report/citations.h"
#include "config/settings.h"
#include "report/xml_tags.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int invalid_number_of_loci = 118;

// Returned by the driver, its lambdas and zipper_EM when the user stops the run; a normal end
// returns 1. A log-likelihood can itself be -1000, so a double compared with this value needs the
// stop flag as a second test.
constexpr int stopped = -1000;
// Convergence limit for re-estimating bootstrap replicates; it replaces the user's epsilon there,
// and the main estimates keep their own.
constexpr double bootstrap_epsilon = 1e-7;
constexpr double bootstrap_threshold = 1e-7;

char const* const driver_origin = "PopGenetics::comp_gam_phase_EM()";

void log_text(char const* text)
{
    if (_AOS_) *_AOS_ << text;
}

// Sets the progress text and reports; true when the stop flag is set.
bool progress_stops(settings& s, char const* text)
{
    settings::message = text;
    settings::print_message();
    return s.stop_flag != 0;
}

// The variables that every EM call of one run of the driver shares: an
// inbreeding coefficient estimated by the first call is held fixed by the
// later ones, and the zipper switches compaction off for good.
struct EmRun {
    // Overwritten by successive estimations through a reference, so it must be read, or saved,
    // before the next call.
    int numMaxima = 0;
    int inbreedingSwitch = 0;
    double inbreeding = 0.0;
    int compact = 0;
    int starts = 0;
    int iterations = 0;
    double epsilon = 0.0;
};

// One window set of the zipper: the phenotypes restricted to the loci of
// the windows done and the haplotypes estimated on them, which the
// genotypes of the phenotypes point into.
struct WindowLists {
    // Held by pointer so that moving a WindowLists leaves both lists at their heap addresses and
    // the genotypes' pointers into the haplotypes stay valid. A moved-from object holds two null
    // pointers.
    std::unique_ptr<TPhenDB> phen = std::make_unique<TPhenDB>();
    std::unique_ptr<TPopHaploDB> haplotypes = std::make_unique<TPopHaploDB>();
};

// The zipper's window width, kept between 1 and the number of loci; a
// value outside is reported.
int window_width(int requested, int loci)
{
    if (requested >= 1 && requested <= loci) return requested;
    E.error(WARNING, driver_origin, invalid_number_of_loci);
    // With 5 loci a request of 0 gives 1 and a request of 8 gives 5. With no loci the result is
    // still 1, so a loop that advances by the width can't stand still.
    return requested < 1 ? 1 : std::max(loci, 1);
}

// Says in the document, and in the log when asked, how many individuals an
// estimation left out for their missing data at the loci estimated; nothing
// when it left none out.
void note_left_out(std::ostream* out, long left, bool log)
{
    if (left <= 0) return;
    std::string const note = popstats::individuals(left) + " with missing data at the loci estimated " +
                             (left == 1 ? "was" : "were") + " left out";
    if (out) *out << note << "\n";
    if (log) log_text(("\t\t" + note + "\n").c_str());
}

// An estimated value, or the sentence that says why it was not estimated.
void print_estimate(std::ostream& out, char const* why, double value)
{
    // A null reason means that the value exists; otherwise the sentence takes the place of the
    // number and the value is ignored.
    if (why == nullptr)
        out << value;
    else
        out << why;
}

}  // namespace

// Returns false only when the stop flag is set. Data that are not genotypic, or whose gametic
// phase is known, count as success with nothing done.
bool PopGenetics::unphased_haplotype_frequencies(settings& s)
{
    if (profile.GenotypicData == 0 || profile.GameticPhase != 0) return true;
    if (progress_stops(s, "Computing ML haplotype frequencies ...")) return false;
    if (s.GibbsInferGamPhase) {
        (void)comp_gam_phase_Gibbs(s);
        if (s.stop_flag) return false;
    }
    // The single-locus tables come from the same driver, so asking for them alone is enough to
    // enter it. Its return code is dropped because the stop flag already carries the one outcome
    // that matters here.
    if (s.EMEstimHaplFreqs || s.ComputeAllAllelesEM) {
        (void)comp_gam_phase_EM(s);
        if (s.stop_flag) return false;
    }
    return true;
}

// Chooses between the zipper, the conventional pass and the single-locus tables. The settings are
// copied into run first, because estimations take several of these values by reference and may
// change them for the calls that follow.
int PopGenetics::comp_gam_phase_EM(settings& s)
{
    EmRun run;
    run.inbreedingSwitch = s.EMEstimateInbreedingCoeff;
    run.inbreeding = s.EMInbreedingFixedVal;
    run.compact = s.CompactHaplotypeDataBaseEM;
    run.starts = s.InitialConditionsEM;
    run.iterations = s.MaximumNumOfIterationsEM;
    run.epsilon = s.EpsilonValue;
    std::ostream* const out = s.result_file;
    double const threshold = s.FrequencyThreshold;

    // Passing null for previous and mask asks for an estimation over all loci at once, with no
    // earlier windows to build on.
    auto estimate = [&](TPhenDB& phen, TPopHaploDB& list, TPopHaploDB* previous, int* mask) {
        return calc_ML_hapl_freq_krel95_LD(phen, list, s, run.numMaxima, run.inbreedingSwitch,
                                           run.inbreeding, previous, mask, run.compact, run.starts,
                                           run.iterations, run.epsilon);
    };

    // A block of locus-subset tables: its head, the tables and the log lines.
    using Tables = void (Population::*)(std::ostream&, TPhenDB const&, settings&, int const&, int const&,
                                        int const&, double const&);
    // Takes a pointer to member so that the pairs and the single loci share one heading and one
    // set of log lines. Both table functions must therefore keep the same parameter list.
    auto subset_tables = [&](char const* title, char const* logLine, Tables tables) {
        if (out)
            *out << " \n \n" << std::string(61, '*') << " \n\n" << title << " : \n\n"
                 << "(" << s.NumBootstrapReplicatesEM << " bootstrap replicates)\n";
        log_text(logLine);
        if (long const left = phenotypes.missing_individuals(profile.MissingData); left > 0)
            log_text(("\t\t" + popstats::left_out_where_missing(left, "the estimates over the loci") + "\n").c_str());
        // The tables are estimated while they are being written, so without a result file none of
        // these estimations run.
        if (out)
            (this->*tables)(*out, phenotypes, s, run.starts, s.NumBootstrapReplicatesEM, run.iterations,
                            run.epsilon);
        log_text("\t\tdone !\n");
    };

    // The conventional estimation and what follows it: standard
    // deviations, tables and, as selected, the pairs of loci.
    auto conventional = [&]() -> int {
        // Fills haploDB and updates phenotypes; the gene copies, the inbreeding coefficient and
        // the tables below are read from these two, so this call has to come first.
        double const lnL = estimate(phenotypes, haploDB, nullptr, nullptr);
        double const used = phenotypes.estimated_gene_copies();
        // Null when there is a usable estimate. The same pointer then decides the printed values,
        // the bootstrap and the tables, which keeps the parts of the report consistent with each
        // other.
        char const* const why = phase::why_not_estimated(used, lnL);
        bool const estimated = why == nullptr;
        if (s.print_flag && out != nullptr) {
            std::ostream& o = *out;
            std::string const rule(37, '-');
            o << "\n" << rule << "\nConventional EM algorithm  (one pass)\n" << rule << "\n";
            phase::write_em_head(o, sampleSize, used, s.InitialConditionsEM, estimated ? run.numMaxima : 0,
                                 run.epsilon);
            o << "LogLHood  : ";
            phase::add_float_flags(o, std::ios::fixed | std::ios::showpoint | std::ios::right);
            // The precision stays set on the stream, so the inbreeding coefficient further down is
            // written with it too.
            o.precision(10);
            print_estimate(o, why, lnL);
            o << "\n\n";
            my_string const citation = References::get_reference("EMHaplotypes1995");
            // In XML output the data element is closed before the reference and reopened after it,
            // so that Reference stands beside the data and not inside it.
            if (xmlOutput)
                o << "Reference: </data>\n<Reference>" << citation << "</Reference>\n<data>\n";
            else
                o << "Reference: <i>" << citation << "</i>" << "\n";
            o << "\n";
            if (run.inbreedingSwitch) {
                o << "Inbreeding coefficient                      : ";
                print_estimate(o, why, phenotypes.inbreedingCoeff);
                o << "\n";
            }
        }
        // The log gets this note even when printing is off; only the copy in the document depends
        // on print_flag.
        note_left_out(s.print_flag ? out : nullptr, phenotypes.missing_individuals(profile.MissingData), true);
        log_text("\t\tdone.\n");

        // Without an estimate there is nothing to draw the replicates from.
        if (s.NumBootstrapReplicatesEM == 0 || !estimated) {
            if (out) *out << "Standard deviations not computed " << "\n";
        } else {
            if (out) *out << "No. of bootstraps for generating s.d.'s      : " << s.NumBootstrapReplicatesEM << "\n";
            if (progress_stops(s, "Computing ML hapl. freq. standard deviations ...")) return stopped;
            log_text("\t\tComputing ML haplotype frequencies standard deviations ...\n");
            // Adds the bootstrap results to haploDB itself, so it has to run before haploDB is
            // printed below.
            calc_sd_hapl_freq(phenotypes, haploDB, s, run.starts, s.NumBootstrapReplicatesEM, run.iterations,
                              bootstrap_epsilon);
            log_text("\t\tdone !\n");
        }
        if (out && estimated) {
            haploDB.print(*out, 1, threshold);
            phenotypes.printGenotypeFrequencies(*out, threshold);
        } else if (out) {
            *out << phase::tables_not_estimated << "\n";
        }
        if (s.ComputeAllSubHaplotypesEM) {
            if (progress_stops(s, "Computing bi-locus haplotype ML frequencies ...")) return stopped;
            subset_tables("Bi-locus ML haplotype frequencies", "\t\tAnalyzing all pairs of loci...\n",
                          &Population::calc_all_pairs);
        }
        return 1;
    };

    auto all_loci = [&]() {
        subset_tables("Allele frequencies", "\t\tAnalyzing all loci...\n", &Population::calc_all_sites);
        return 1;
    };

    try {
        // The zipper replaces the conventional pass for the haplotypes. The conventional pass
        // follows it only when the single-locus tables are also selected, and then starts from the
        // inbreeding value and the compaction switch that the zipper left in run.
        if (s.EMUseZipper == 1 && s.ComputeAllHaplotypesEM) {
            if (zipper_EM(s, run.numMaxima, run.inbreedingSwitch, run.inbreeding, run.compact) == stopped)
                return stopped;
            if (!s.ComputeAllAllelesEM) return 1;
            if (conventional() == stopped) return stopped;
            return all_loci();
        }
        if (s.ComputeAllHaplotypesEM) {
            if (conventional() == stopped) return stopped;
            return s.ComputeAllAllelesEM ? all_loci() : 1;
        }
        // Reached when haplotypes over all loci were not asked for: only the single-locus tables
        // remain, or nothing at all.
        return s.ComputeAllAllelesEM ? all_loci() : 1;
    } catch (std::bad_alloc const&) {
        // Running out of memory is reported and ends the analysis with the normal code 1, not with
        // stopped. Whatever was already written to the document stays there.
        E.error(MEMORY, driver_origin, not_enough_memory);
        return 1;
    }
}

// Estimates haplotypes over a growing set of loci: each step adds one window and starts from the
// haplotypes of the step before. With 5 loci and width 2 the steps cover 2, 4 and then 5 loci. The
// whole pass is repeated for each locus order, and the order with the highest final log-likelihood
// is reported.
int PopGenetics::zipper_EM(settings& s, int& numMaxima, int const& inbreedingSwitch, double& inbreeding,
                           int& compact)
{
    phenotypes.explode_base();
    int const loci = phenotypes.num_loci();
    int const width = window_width(s.EMWinSize, loci);
    // Zero random orders still means one pass, made in the natural order of the loci.
    int const orders = s.EMNumZipRandOrders != 0 ? s.EMNumZipRandOrders : 1;
    log_text("\t\tComputing ML haplotype frequencies using the EM algorithm...\n");
    compact = 0;

    std::vector<int> order(static_cast<std::size_t>(loci));
    std::vector<int> windowsMask(static_cast<std::size_t>(loci));   // A: the loci estimated so far
    std::vector<int> doneMask(static_cast<std::size_t>(loci));      // B: the loci of the windows before
    WindowLists best;
    std::vector<int> bestOrder;
    std::vector<int> bestMask;
    // An order has to beat this value to be kept. If none does, best keeps its empty lists and
    // bestOrder stays empty, so the report lists no loci.
    double bestLnL = -static_cast<double>(FLT_MAX);
    int bestMaxima = 0;
    for (int o = 0; o < orders; ++o) {
        // Order and masks restart for every pass; a mask left over from the pass before would mark
        // all loci as done already.
        std::iota(order.begin(), order.end(), 0);
        std::fill(windowsMask.begin(), windowsMask.end(), 0);
        std::fill(doneMask.begin(), doneMask.end(), 0);
        if (s.EMNumZipRandOrders != 0) {
            long seed = 1;   // positive: continues the run's stream
            for (int i = loci - 1; i >= 1; --i) {
                int const j = static_cast<int>(ran3(&seed) * i);
                std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]);
            }
        }
        WindowLists done;
        double lnL = 0.0;
        // Windows of `width` loci along the order; the loci left over at
        // the end form a last, narrower window.
        for (int startAt = 0; startAt < loci; startAt += width) {
            int const endAt = std::min(startAt + width, loci);
            // Marked before the estimation, while doneMask is updated after it, so during the call
            // the two masks differ by exactly the current window. In the second window of 5 loci
            // at width 2, in natural order, windowsMask is 1 1 1 1 0 and doneMask is 1 1 0 0 0.
            for (int k = startAt; k < endAt; ++k) windowsMask[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])] = 1;
            WindowLists next;
            next.phen->build_sub_PhenDB(windowsMask.data(), phenotypes);
            bool const first = startAt == 0;
            // The first window has no predecessor and gets null for both the earlier haplotypes
            // and their mask. Later windows read done.haplotypes, so done must stay alive until
            // this call returns.
            lnL = calc_ML_hapl_freq_krel95_LD(*next.phen, *next.haplotypes, s, numMaxima, inbreedingSwitch,
                                              inbreeding, first ? nullptr : done.haplotypes.get(),
                                              first ? nullptr : doneMask.data(), compact, s.InitialConditionsEM,
                                              s.MaximumNumOfIterationsEM, s.EpsilonValue);
            if (lnL == stopped && s.stop_flag) return stopped;
            for (int k = startAt; k < endAt; ++k) doneMask[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])] = 1;
            // Frees the lists of the step before and keeps the current ones for the next window;
            // at the end of the pass, done covers all loci.
            done = std::move(next);
        }
        // The value compared comes from the last window, which covers every locus, so orders can
        // be ranked against each other. The comparison is strict: on a tie the earlier order
        // stays.
        if (lnL > bestLnL) {
            bestLnL = lnL;
            best = std::move(done);
            // Saved now because the next order's estimations overwrite numMaxima.
            bestMaxima = numMaxima;
            bestMask = windowsMask;
            bestOrder = order;
        }
    }

    std::ostream* const out = s.result_file;
    if (!s.print_flag || out == nullptr) return 1;
    std::ostream& o = *out;
    std::string const rule(34, '-');
    o << "\n" << rule << "\nZipper version of the EM algorithm\n" << rule << "\n";
    double const used = best.phen ? best.phen->estimated_gene_copies() : 0.0;
    char const* const why = phase::why_not_estimated(used, bestLnL);
    bool const estimated = why == nullptr;
    phase::write_em_head(o, sampleSize, used, s.InitialConditionsEM, estimated ? bestMaxima : 0, s.EpsilonValue);
    o << "\nWindow size for zipper EM                   : " << width << "\n"
      << "Number or loci order                        : " << orders << "\n"
      << "Loci within window                          : ";
    for (std::size_t k = 0; k < bestOrder.size(); ++k) {
        int const locus = bestOrder[k];
        // Locus indices start at 0 internally and at 1 in the report. The loci appear in the order
        // in which the winning pass added them.
        if (bestMask[static_cast<std::size_t>(locus)]) o << locus + 1 << " ";
    }
    o << "\n" << "LogLhood  : ";
    phase::add_float_flags(o, std::ios::fixed);
    o.precision(10);
    print_estimate(o, why, bestLnL);
    o << "\n";
    if (inbreedingSwitch && best.phen) {
        o << "Inbreeding coefficient                      : ";
        // Taken from the winning order's phenotypes, because the shared inbreeding variable may
        // have been changed by orders tried later.
        print_estimate(o, why, best.phen->inbreedingCoeff);
        o << "\n";
    }
    if (best.phen) note_left_out(&o, best.phen->missing_individuals(profile.MissingData), true);
    log_text("\t\tdone.\n");
    if (!estimated) {
        o << phase::tables_not_estimated << "\n";
        return 1;
    }
    if (best.haplotypes) best.haplotypes->print(o, 1, s.FrequencyThreshold);
    o << "\n//" << std::string(54, '-') << "\n\n";
    if (best.phen) best.phen->printGenotypeFrequencies(o, s.FrequencyThreshold);
    return 1;
}

// Parametric bootstrap: each replicate is a sample drawn from the estimated haplotypes and
// estimated afresh, its frequencies are added to sums kept in estimate, and calc_sd turns the sums
// into standard deviations. The unnamed parameter is ignored; the number of starts comes from
// NumInitCondBootstrapEM.
void Population::calc_sd_hapl_freq(TPhenDB& phen, TPopHaploDB& estimate, settings& s, int const&,
                                   int const& replicates, int const& maxIterations, double const& epsilon,
                                   Ran3Generator& gen)
{
    // Each replicate draws as many individuals as the estimate was made on.
    int const individuals =
        static_cast<int>(std::min<long>(phen.estimated_individuals(), INT32_MAX));
    // Replicates are estimated without inbreeding, whatever the main estimate used, and F is local
    // to the loop, so the run's coefficient is untouched.
    int const noInbreeding = 0;
    int const noCompaction = 0;
    for (int r = 0; r < replicates; ++r) {
        // Built anew for each replicate, so that no haplotype or frequency carries over from the
        // one before.
        TPopHaploDB working;
        TPhenDB replicate(individuals, estimate, gen);
        replicate.convert_freq_to_real();
        int maxima = 0;
        double F = 0.0;
        (void)calc_ML_hapl_freq_krel95_LD(replicate, working, s, maxima, noInbreeding, F, nullptr, nullptr,
                                          noCompaction, s.NumInitCondBootstrapEM, maxIterations, epsilon, gen);
        estimate.sums_hapl_frequencies(working, bootstrap_threshold);
        if (s.stop_flag) break;
    }
    estimate.calc_sd(replicates);
}

// Estimates and reports one subset of loci. loci[0] holds the number of loci and the indices,
// counted from 0, follow: {2, 0, 3} is the pair reported as 1 and 4.
void Population::calc_subset_hapl_freq(std::ostream& out, int const* loci, TPhenDB const& phen, settings& s,
                                       int const& starts, int const& replicates, int const& maxIterations,
                                       double const& epsilon)
{
    // Works on its own restricted copy, list and F, so neither the full sample's estimate nor the
    // run's inbreeding coefficient changes.
    TPhenDB subset;
    subset.create_temp_PhenDB(loci, phen);
    TPopHaploDB list;
    int maxima = 0;
    double F = 0.0;
    // One zero serves as both the inbreeding switch and the compaction switch.
    int const off = 0;
    double const lnL = calc_ML_hapl_freq_krel95_LD(subset, list, s, maxima, off, F, nullptr, nullptr, off, starts,
                                                   maxIterations, epsilon);
    // Counted on the subset after its estimation, so it can differ from one pair to the next with
    // the missing data, while sampleSize below is that of the whole sample.
    long const used = static_cast<long>(subset.estimated_gene_copies());
    char const* const why = phase::why_not_estimated(static_cast<double>(used), lnL);
    bool const estimated = why == nullptr;
    if (estimated) calc_sd_hapl_freq(subset, list, s, starts, replicates, maxIterations, bootstrap_epsilon);

    out << "Allele frequencies for ";
    if (loci[0] == 1) {
        out << "the locus " << loci[1] + 1 << "\n--------------------------------\n";
    } else {
        out << "the pair of loci( ";
        for (int k = 1; k <= loci[0]; ++k) out << (k > 1 ? " , " : "") << loci[k] + 1;
        out << " )\n" << std::string(39, '-') << "\n";
    }
    out << "\nNo. of gene copies in sample                : " << static_cast<long>(sampleSize) << "\n";
    phase::write_copies_used(out, static_cast<long>(sampleSize), used);
    out << "No. of random initial conditions for EM     : " << starts << "\n";
    if (replicates > 0)
        out << "No. of bootstrap replicates                 : " << replicates << "\n";
    else
        out << "No bootstrap confidence interval estimation" << "\n";
    out << "No. of different maximum likelihoods found  : " << (estimated ? maxima : 0) << "\n"
        << "Epsilon value for stopping iterations       : ";
    phase::write_epsilon(out, s.EpsilonValue);
    out << "\n" << "Logarithm of the sample maximum-likelihood  : ";
    phase::add_float_flags(out, std::ios::fixed);
    print_estimate(out, why, lnL);
    out << "\n";
    // Document only: subset_tables has already put a general note in the log, and one more per
    // subset would flood it.
    note_left_out(&out, subset.missing_individuals(profile.MissingData), false);
    if (estimated)
        list.print(out, 1, s.FrequencyThreshold);
    else
        out << phase::tables_not_estimated << "\n";
    out << "\n\n";
}

void Population::calc_all_pairs(std::ostream& out, TPhenDB const& phen, settings& s, int const& starts,
                                int const& replicates, int const& maxIterations, double const& epsilon)
{
    int const loci = phen.num_loci();
    // Keeping j below i visits each pair once and never pairs a locus with itself. Three loci give
    // 1-2, 1-3 and 2-3 in the report; a single locus gives no table.
    for (int i = 1; i < loci; ++i)
        for (int j = 0; j < i; ++j) {
            int const pair[] = {2, j, i};
            calc_subset_hapl_freq(out, pair, phen, s, starts, replicates, maxIterations, epsilon);
        }
}

void Population::calc_all_sites(std::ostream& out, TPhenDB const& phen, settings& s, int const& starts,
                                int const& replicates, int const& maxIterations, double const& epsilon)
{
    int const loci = phen.num_loci();
    for (int i = 0; i < loci; ++i) {
        // A subset of size one in the same count-first layout, which also selects the single-locus
        // heading.
        int const one[] = {1, i};
        calc_subset_hapl_freq(out, one, phen, s, starts, replicates, maxIterations, epsilon);
    }
}
