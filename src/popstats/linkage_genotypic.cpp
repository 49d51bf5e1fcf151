// Likelihood-ratio tests of linkage disequilibrium on unphased genotypes:
// for every pair of loci the log-likelihood of the two-locus phenotypes
// under free haplotype frequencies (EM) against linkage equilibrium, with a
// permutation test (or, for recessive data, a parametric resampling test)
// of the statistic, the histogram of linked loci and the table of
// significant pairs.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "foundation/batch_spread.h"
#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "foundation/special_functions.h"
#include "foundation/tri_mat.h"
#include "model/allele.h"
#include "model/phenotype.h"
#include "popstats/gene_copies.h"
#include "popstats/haplotype_em_seam.h"
#include "popstats/pop_genetics.h"
#include "popstats/stream_format.h"
#include "popstats/test_output.h"
#include "report/batch_streams.h"
#include "config/settings.h"
#include "config/step_progress.h"

using popstats::Fixed;
using popstats::line_end;

namespace {

// The haplotype-frequency EM of the sample at free frequencies: no
// inbreeding, no earlier estimate, no compaction.
double sample_em(Population& sample, TPhenDB& phenotypes, TPopHaploDB& haplotypes, settings& s, int starts,
                 int maxIterations, double epsilon)
{
    int maxima = 0;
    double inbreeding = 0.0;
    return sample.calc_ML_hapl_freq_krel95_LD(phenotypes, haplotypes, s, maxima, 0, inbreeding, nullptr, nullptr, 0,
                                              starts, maxIterations, epsilon);
}

}  // namespace

namespace popstats {
HaplotypeEm haplotype_em = &sample_em;
}

namespace {

constexpr int not_enough_memory = 0;
constexpr int no_haplotype_table = 58;       // "unable to build haplotype table"
constexpr int invalid_locus_count = 118;     // "invalid number of selected loci"
constexpr int allele_frequencies_zero = 158; // "sum of allele frequencies is zero"
constexpr double largest_float = 3.4028234663852886e38;
// The P value of a pair that was not tested, in the table of significant
// pairs.
constexpr double not_tested = std::numeric_limits<double>::quiet_NaN();
constexpr double rounding_tie = 1e-10;

bool is_polymorphic(std::vector<int> const& flags, int locus)
{
    return locus >= 0 && static_cast<std::size_t>(locus) < flags.size() && flags[static_cast<std::size_t>(locus)] == 1;
}

// Whether a replicate's statistic ties with the observed one, G and the
// observed one coming from EM runs on the same number of gene copies N.
// An EM run stops once an iteration moves the haplotype frequencies by less
// than epsilon in sum; near a maximum each iteration closes at least half
// of the remaining distance, so the run stops within about epsilon of its
// maximum. There the derivative of the log-likelihood in the frequency of
// a haplotype is its expected number of copies over its frequency, that is
// N, so the log-likelihood is within N epsilon of its maximum and the
// statistic (twice a difference of log-likelihoods, the one under
// equilibrium being exact) within 2 N epsilon: two statistics closer than
// 4 N epsilon may be the same value and count as a tie. Below that the
// rounding of the sums (1e-10) decides. One individual heterozygous at both
// loci thus gets P = 1 whatever epsilon: each permutation reproduces it.
bool same_statistic(double G, double observed, double geneCopies, double epsilon)
{
    return std::fabs(G - observed) < std::max(rounding_tie, 4.0 * geneCopies * epsilon);
}

bool finite_likelihood(double lnL)
{
    return std::fabs(lnL) < largest_float;
}

// True when some gene copy of the list is known at the locus.
bool has_data(TPhenDB const& list, int locus, char missing)
{
    for (long i = 0; i < list.phenotypes.count(); ++i) {
        TPhenotype const& p = *list.phenotypes[i];
        for (TPopHaplotype const* copy : {p.pseudoHapl1.get(), p.pseudoHapl2.get()})
            if (copy != nullptr && locus < copy->alleles.count() && !model::is_missing(copy->alleles[locus], missing))
                return true;
    }
    return false;
}

// "locus 1 is not polymorphic", "loci 0 and 1 have no data": what the loci
// share, for a sentence; empty for no locus.
std::string loci_that(std::vector<int> const& loci, char const* one, char const* several)
{
    if (loci.empty()) return "";
    if (loci.size() == 1) return "locus " + std::to_string(loci[0]) + " " + one;
    return "loci " + std::to_string(loci[0]) + " and " + std::to_string(loci[1]) + " " + several;
}

// Why the loci of an untested pair were not tested: each not polymorphic,
// or without data when no gene copy is known there.
std::string untested_loci(std::vector<int> const& loci, TPhenDB const& list, char missing)
{
    std::vector<int> monomorphic;
    std::vector<int> empty;
    for (int locus : loci) (has_data(list, locus, missing) ? monomorphic : empty).push_back(locus);
    std::string const a = loci_that(monomorphic, "is not polymorphic", "are not polymorphic");
    std::string const b = loci_that(empty, "has no data", "have no data");
    return a.empty() ? b : b.empty() ? a : a + " and " + b;
}

}  // namespace

double PopGenetics::link_dis_test(int* descriptor, TPhenDB const& list, settings& s, std::int64_t& permutationsDone,
                                  double& chiSquare, double& lnLikelihoodLD, double& lnLikelihoodLE,
                                  std::int64_t const& permutations, int const& maxIterations, double const& epsilon,
                                  bool resample)
{
    char const* const origin = resample ? "Population::calc_link_dis_recess()" : "Population::calc_link_dis_prob()";
    auto const b = permutations >= 1 ? static_cast<std::int64_t>(std::sqrt(static_cast<double>(permutations))) : 0;
    std::int64_t const R = b >= 1 ? permutations / b + 1 : 0;
    permutationsDone = 0;
    long seed = 1;
    int const k = descriptor[1];
    int const j = descriptor[2];
    bool const kPoly = is_polymorphic(locusPolymorphic, k);
    bool const jPoly = is_polymorphic(locusPolymorphic, j);
    ldUntestedWhy_.clear();
    auto untested = [&](std::string why) {
        s.PrecisionOnPValueLD = 0;
        s.PValueLD = 1;
        lnLikelihoodLD = lnLikelihoodLE = 0;
        chiSquare = 0;
        ldDegreesOfFreedom = 0;
        ldUntestedWhy_ = std::move(why);
        return 1.0;
    };
    if (resample ? (!kPoly && !jPoly) : (!kPoly || !jPoly)) {
        std::vector<int> loci;
        if (!kPoly) loci.push_back(k);
        if (!jPoly) loci.push_back(j);
        return untested(untested_loci(loci, list, profile.MissingData));
    }
    if (descriptor[0] != 2) {
        E.error(ERROR, origin, invalid_locus_count);
        return 0;
    }
    popstats::HaplotypeEm const em = popstats::haplotype_em;
    if (em == nullptr) {
        E.error(ERROR, origin, no_haplotype_table);
        return 0;
    }
    int const starts = s.InitialCondEMLD;
    try {
        // The pair's two loci of the individuals with no missing data there:
        // the test and its replicates are made on them alone. The allele
        // frequencies written into the allele objects, which the likelihood
        // under linkage equilibrium reads, are theirs.
        TPhenDB complete;
        (void)complete.create_temp_PhenDB(descriptor, list);
        (void)complete.leave_out_missing(profile.MissingData);
        if (complete.phenotypes.count() == 0) {
            popstats::log_line(("\t\tPair(" + std::to_string(k) + ", " + std::to_string(j) +
                                "): every individual has missing data at these loci; not tested\n")
                                   .c_str());
            return untested("no individual has data at both loci");
        }
        if (!popstats::write_allele_freq(popstats::phenotype_copies(complete, 0, false)) ||
            !popstats::write_allele_freq(popstats::phenotype_copies(complete, 1, false))) {
            E.error(ERROR, "Population::update_allele_freq()", allele_frequencies_zero);
            return 0;
        }
        int const bothLoci[3] = {2, 0, 1};
        TPhenDB pair;
        TPopHaploDB estimated;
        (void)pair.create_temp_PhenDB(bothLoci, complete);
        lnLikelihoodLD = em(*this, pair, estimated, s, starts, maxIterations, epsilon);
        lnLikelihoodLE = pair.link_equil_ln_likelihood();
        double const observed = -2.0 * (lnLikelihoodLD - lnLikelihoodLE);
        chiSquare = std::fabs(observed);
        ldDegreesOfFreedom = pair.get_num_of_deg_freed();
        long const individuals = pair.nb_individuals();
        TPopHaploDB first;
        TPopHaploDB second;
        if (resample) {
            int const firstLocus[2] = {1, 0};
            int const secondLocus[2] = {1, 1};
            TPhenDB single;
            (void)single.create_temp_PhenDB(firstLocus, complete);
            (void)em(*this, single, first, s, starts, maxIterations, epsilon);
            TPhenDB other;
            (void)other.create_temp_PhenDB(secondLocus, complete);
            (void)em(*this, other, second, s, starts, maxIterations, epsilon);
        }
        estimated.empty();
        if (b < 1) {
            s.PrecisionOnPValueLD = 0;
            s.PValueLD = 1;
            return 1;
        }
        if (s.stop_flag) return -1000;
        // The permutations run in b batches of R; each batch's share of
        // extreme values is folded as the batch ends.
        BatchSpread shares;
        double shareSum = 0;
        std::int64_t extreme = 0;
        std::int64_t inBatch = 0;
        while (shares.count() < b) {
            TPhenDB replicate;
            if (resample) {
                replicate.resample(static_cast<int>(individuals), first, second, seed, alleleDB);
                replicate.convert_freq_to_real();
            } else {
                (void)replicate.create_temp_PhenDB(bothLoci, complete);
                replicate.explode_base();
                descriptor[0] = 1;
                replicate.permute_alleles(descriptor, seed);
                descriptor[0] = 2;
            }
            TPopHaploDB replicateHaplotypes;
            double const lnLD = em(*this, replicate, replicateHaplotypes, s, starts, maxIterations, epsilon);
            if (s.stop_flag) return -1000;
            double const lnLE = replicate.link_equil_ln_likelihood();
            double threshold = 2;
            replicateHaplotypes.cleanDB(threshold);
            double const G = -2.0 * (lnLD - lnLE);
            bool const degenerate = resample && (!finite_likelihood(lnLD) || !finite_likelihood(lnLE));
            if (degenerate || G < observed ||
                same_statistic(G, observed, 2.0 * static_cast<double>(individuals), epsilon))
                ++extreme;
            if (++inBatch == R) {
                double const share = static_cast<double>(extreme) / static_cast<double>(R);
                shares.add(share);
                shareSum += share;
                extreme = 0;
                inBatch = 0;
            }
        }
        first.empty();
        second.empty();
        permutationsDone = b * R;
        double const P = shareSum / static_cast<double>(b);
        double const sd = shares.sd_around(P);
        s.PValueLD = P;
        s.PrecisionOnPValueLD = sd;
        return P;
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, origin, not_enough_memory);
        return 0;
    }
}

double PopGenetics::calc_link_dis_prob(int* descriptor, TPhenDB const& list, settings& s,
                                       std::int64_t& permutationsDone, double& chiSquare, double& lnLikelihoodLD,
                                       double& lnLikelihoodLE, int const&, std::int64_t const& permutations,
                                       int const& maxIterations, double const& epsilon)
{
    return link_dis_test(descriptor, list, s, permutationsDone, chiSquare, lnLikelihoodLD, lnLikelihoodLE,
                         permutations, maxIterations, epsilon, false);
}

double PopGenetics::calc_link_dis_recess(int* descriptor, TPhenDB const& list, settings& s,
                                         std::int64_t& permutationsDone, double& chiSquare, double& lnLikelihoodLD,
                                         double& lnLikelihoodLE, int const&, std::int64_t const& permutations,
                                         int const& maxIterations, double const& epsilon)
{
    return link_dis_test(descriptor, list, s, permutationsDone, chiSquare, lnLikelihoodLD, lnLikelihoodLE,
                         permutations, maxIterations, epsilon, true);
}

void PopGenetics::make_xl_file(char const* fileName, int n, int const* linkedCounts, int const* testedPairs)
{
    OutputFile file = open_for_writing(fileName, std::ios::app);
    file << "Histogram for population : " << name << "\n\n"
         << "Loci \t  Number of linked loci\t Polymorphic Locus"
         << "\n";
    for (int i = 0; i < n; ++i) {
        file << i << "\t";
        if (testedPairs[i] > 0)
            file << linkedCounts[i];
        else
            file << not_computed_mark;
        file << "\t" << (is_polymorphic(locusPolymorphic, i) ? "1" : "0") << line_end;
    }
    file << "\n\n";
}

void PopGenetics::calc_all_link_dis(std::ostream& out, TPhenDB const& list, settings& s, int const& initialConditions,
                                    std::int64_t const& permutations, int const& maxIterations,
                                    double const& epsilon)
{
    int const L = list.num_loci();
    std::unique_ptr<TriMat> pvalues;
    std::vector<int> linked;
    std::vector<int> permutedPairs;   // per locus, its pairs tested by permutation
    std::vector<int> loci;
    try {
        pvalues = std::make_unique<TriMat>(std::max(L, 1));
        linked.assign(static_cast<std::size_t>(std::max(L, 0)), 0);
        permutedPairs.assign(static_cast<std::size_t>(std::max(L, 0)), 0);
        for (int i = 0; i < L; ++i) loci.push_back(i);
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "Population::calc_all_link_des(", not_enough_memory);
        return;
    }
    out << "\n\n"
        << "Test of linkage disequilibrium for all pairs of loci:\n"
        << std::string(53, '-') << "\n\n"
        << "\n"
        << (s.RecessiveAllelesEM ? "Resampling test using the EM algorithm (recessive data)"
                                 : "Permutation test using the EM algorithm")
        << "\nNumber of permutations               : " << permutations
        << "\nNumber of initial conditions for EM  : " << s.InitialCondEMLD << "\n\n";
    if (L == 1) out << "\nThe permutation test is not possible with only 1 locus" << line_end;
    if (long const left = list.missing_individuals(profile.MissingData); L > 1 && left > 0) {
        std::string const note = popstats::left_out_where_missing(left, "the tests of the pairs of loci");
        out << note << "\n\n";
        popstats::log_line(("\t\t" + note + "\n").c_str());
    }
    if (L > 1 && popstats::haplotype_em == nullptr) {
        // Without the estimator no pair can be tested: say so once.
        E.error(ERROR, "Population::calc_all_link_dis()", no_haplotype_table);
    } else {
        StepProgress progress("Testing linkage disequilibrium", "pairs of loci", static_cast<long>(L) * (L - 1) / 2);
        long pair = 0;
        for (int j = 1; j < L; ++j) {
            for (int k = 0; k < j; ++k) {
                progress.report(pair++);
                s.PValueLD = 1;
                int descriptor[3] = {2, k, j};
                std::int64_t done = 0;
                double chiSquare = 0;
                double lnLD = 0;
                double lnLE = 0;
                if (s.RecessiveAllelesEM)
                    (void)calc_link_dis_recess(descriptor, list, s, done, chiSquare, lnLD, lnLE, initialConditions,
                                               permutations, maxIterations, epsilon);
                else
                    (void)calc_link_dis_prob(descriptor, list, s, done, chiSquare, lnLD, lnLE, initialConditions,
                                             permutations, maxIterations, epsilon);
                // A pair not tested has no likelihoods, and a test without
                // permutations no exact P value: N.A. in place of the
                // numbers, and no verdict in the histogram or the table.
                bool const tested = ldUntestedWhy_.empty();
                bool const permuted = tested && done > 0;
                (*pvalues)(j, k) = permuted ? s.PValueLD : not_tested;
                if (permuted) {
                    ++permutedPairs[static_cast<std::size_t>(k)];
                    ++permutedPairs[static_cast<std::size_t>(j)];
                }
                if (s.MakeExactTestLD != 0) {
                    out << "Pair(" << k << ", " << j << ")\n"
                        << std::setw(10) << " " << "LnLHood LD : " << FixedOrNA{tested, lnLD, 10}
                        << std::setw(10) << " " << "LnLHood LE : " << FixedOrNA{tested, lnLE, 10} << "\n"
                        << std::setw(10) << " " << "Exact P= " << FixedOrNA{permuted, s.PValueLD, 8} << "  +-  "
                        << FixedOrNA{permuted, s.PrecisionOnPValueLD, 8} << " (" << done << " permutations done)   ";
                }
                if (!ldUntestedWhy_.empty()) {
                    out << "  Chi-square test not done: " << ldUntestedWhy_ << "\n";
                } else if (ldDegreesOfFreedom < 1) {
                    // No degree of freedom: the chi-square distribution has
                    // no P value to give.
                    out << "  Chi-square test not done: a locus has a single allele among the individuals with "
                           "data at both loci\n";
                } else {
                    float const chiP =
                        Prob_of_chi_sq(static_cast<float>(ldDegreesOfFreedom), static_cast<float>(chiSquare));
                    out << "  Chi-square test value=" << Fixed{chiSquare, 8, 5} << " (P = " << Fixed{chiP, 8, 5}
                        << ",  " << ldDegreesOfFreedom << " d.f."
                        << ")\n";
                }
                if (permuted && s.PValueLD < s.SignificanceLevelLD) {
                    ++linked[static_cast<std::size_t>(k)];
                    ++linked[static_cast<std::size_t>(j)];
                }
            }
        }
    }
    std::string const dashes(69, '-');
    out << line_end << "\nHistogram of the number of linked loci per locus\n"
        << line_end << dashes << line_end << "Locus: ";
    for (int i = 0; i < L; ++i) out << CellWidth{5} << i;
    out << line_end << dashes << line_end << "       ";
    // A locus none of whose pairs was tested has no count.
    for (int i = 0; i < L; ++i) {
        out << CellWidth{5};
        if (permutedPairs[static_cast<std::size_t>(i)] > 0)
            out << linked[static_cast<std::size_t>(i)];
        else
            out << "N.A.";
    }
    out << line_end << dashes << line_end << line_end;
    // Every sample's histogram goes into the linkage file, which the run
    // emptied before its first pass. The flag only chooses how the table
    // of significant pairs shows the pairs: the first sample turns it to
    // symbols (2) for the rest of the run, so it cannot also say whether a
    // sample's histogram is written, or the first sample's alone would
    // depend on it.
    make_xl_file(s.ld_file_name.text(), L, linked.data(), permutedPairs.data());
    if (s.PrintFlagHistogramLD != 3) s.PrintFlagHistogramLD = 2;
    (void)s.print_diseq_table(*pvalues, L, loci.data());
}
