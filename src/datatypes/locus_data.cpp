/*
 * Checks the entries of a sample, builds and sums its matrix of pairwise distances, and turns the
 * results into diversity values, theta estimates and text rows. The matrix in the sample is the
 * shared state: fill_distance_matrix replaces it, entry_pair_sum weights it by the entries'
 * counts, and locus_molecular_diversity has it computed when absent and hands the weighted sum to
 * the estimators. The writers take what earlier steps left in the sample, so the locus scan and
 * the diversity have to come before them. Output streams may be null; the values are then still
 * computed.
 */
#include "datatypes/locus_data.h"

#include <algorithm>
#include <ctime>
#include <iomanip>
#include <string>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "datatypes/sequence_output.h"
#include "popstats/stream_format.h"
#include "popstats/pop_genetics.h"
#include "config/settings.h"
#include "config/step_progress.h"

namespace datatypes {

namespace {

constexpr int not_enough_memory = 0;
constexpr int haplotype_list_empty = 108;   // "haplotype list is empty"
constexpr int sizes_disagree = 110;         // "sum of haplotype frequencies do not Add up to specified number"
constexpr int haplotypes_disagree = 111;    // "number of haplotypes does not correspond to initial value"
constexpr int no_distance_matrix = 122;     // "distance matrix does not exist"

}  // namespace

int check_entry_counts(PopGenetics& p, EntryCheck const& c)
{
    // An empty sample returns before anything is compared, so its size and number of haplotypes
    // stay as they were.
    long const n = p.haplotypeEntries.count();
    if (n == 0) return 1;
    double sum = 0.0;
    for (long e = 0; e < n; ++e) sum += p.haplotypeEntries[e]->count;
    int result = 1;
    // A size of 0 or less counts as not yet set and is filled without a message. Otherwise, with
    // counts 3, 2 and 5 and a stated size of 12, the size becomes 10, the warning is given and the
    // result is 0.
    if (p.sampleSize <= 0.0) {
        p.sampleSize = sum;
    } else if (p.sampleSize != sum) {
        p.sampleSize = sum;
        E.error(WARNING, c.origin, sizes_disagree);
        result = 0;
    }
    // A number of 0 is filled in silently too, like that of phase-known genotypes.
    if (p.numDistinctHaplotypes == 0 || (p.profile.GenotypicData != 0 && p.profile.GameticPhase != 0)) {
        p.numDistinctHaplotypes = static_cast<int>(n);
    } else if (p.numDistinctHaplotypes != n) {
        // Unlike the sample size, the stated number of haplotypes is kept here; only the report
        // and the result show the difference.
        E.error(c.haplotypesType, c.haplotypesOrigin, haplotypes_disagree);
        if (c.stopOnHaplotypes) return 0;
        result = 0;
    }
    if (c.lengthCode == 0) return result;
    // An entry without a definition has length 0, so it disagrees with a first entry that has
    // content.
    auto length = [&p](long e) {
        HaploDef const* const d = p.haplotypeEntries[e]->def;
        return d ? d->content.length() : 0;
    };
    // Comparing each entry with the first is enough to find a difference, and returning at the
    // first one keeps it to a single report.
    for (long e = 1; e < n; ++e)
        if (length(e) != length(0)) {
            E.error(WARNING, c.origin, c.lengthCode);
            return 0;
        }
    return result;
}

void scan_loci(PopGenetics& p, settings const& s)
{
    // The level is kept in the sample because write_locus_diversity_row_start prints it from
    // there.
    p.allowedMissingLevel = s.AllowedLevelOfMissingData;
    if (p.profile.GenotypicData == 0 || p.profile.GameticPhase != 0 || p.fromPhenotypes != 0)
        (void)p.compare_haplotypes();
    else
        (void)p.compare_phenotypes();
}

int fill_distance_matrix(PopGenetics& p, settings* s, char const* origin, std::function<bool(int i)> const& row)
{
    int const n = static_cast<int>(p.haplotypeEntries.count());
    if (n == 0) {
        E.error(ERROR, origin, haplotype_list_empty);
        return 0;
    }
    p.numDistinctHaplotypes = n;
    // The old matrix is released before the new one is allocated, so the two never take up memory
    // together, and a failed allocation leaves the sample with none.
    p.distMatrix.reset();
    try {
        p.distMatrix = std::make_unique<RectMat>(n, n);
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, origin, not_enough_memory);
        return 0;
    }
    log_line("\t\tBeginning distance computations ...\n");
    std::clock_t const start = std::clock();
    // The rows only raise this maximum, so it must restart at 0 or a larger value from an earlier
    // matrix would survive.
    p.maxDifference = 0;
    auto progress = distance_matrix_progress(n);
    for (int i = 0; i < n; ++i) {
        // With three entries, row(0) has no cell to write, row(1) writes (1, 0), and row(2) writes
        // (2, 0) and (2, 1). A refusal leaves the matrix in the sample partly filled, so a caller
        // that gets 0 must not take its presence as a sign that it is complete.
        if (!row(i)) return 0;
        progress.report(i + 1);
        // Without settings there is no stop flag to test, and the computation runs to its end.
        if (s && s->stop_flag != 0) return 0;
        (*p.distMatrix)(i, i) = 0.0;
    }
    log_done("\t\t", start);
    return 1;
}

// With counts 2, 3, 1 and cells (1, 0) = 1, (2, 0) = 2, (2, 1) = 4, the sum is 3x2x1 + 1x2x2 +
// 1x3x4 = 22.
double entry_pair_sum(PopGenetics const& p)
{
    if (!p.distMatrix) return 0.0;
    // Only the entries that the matrix covers take part.
    long const n =
        std::min<long>(p.haplotypeEntries.count(), std::min(p.distMatrix->row_count, p.distMatrix->col_count));
    std::vector<int> counts;
    counts.reserve(static_cast<std::size_t>(std::max(n, 0L)));
    for (long i = 0; i < n; ++i) counts.push_back(p.haplotypeEntries[i]->count);
    RectMat const& m = *p.distMatrix;
    return weighted_pair_sum(counts, [&m](int i, int j) { return m(i, j); });
}

int locus_molecular_diversity(PopGenetics& p, settings& s, char const* origin108, char const* origin122,
                              double scale, DiversityMembers out)
{
    // An empty sample skips the computation, and the check that follows reports it under
    // origin108.
    if (!p.distMatrix && p.haplotypeEntries.count() > 0) (void)p.compute_distance_matrix(nullptr, &s, 0);
    if (p.haplotypeEntries.count() == 0) {
        E.error(ERROR, origin108, haplotype_list_empty);
        return 0;
    }
    if (!p.distMatrix) {
        E.error(ERROR, origin122, no_distance_matrix);
        return 1;
    }
    HaploDef const* const first = p.haplotypeEntries[0]->def;
    if (!first || first->content.is_null()) return 1;
    // A scale of 0 avoids the summation altogether. For proportions the scale restores
    // differences: a proportion of 0.02 over 300 usable sites counts as 6.
    double const total = scale != 0.0 ? scale * entry_pair_sum(p) : 0.0;
    MolecularDiversity const r = molecular_diversity(total, p.sampleSize, p.numUsableLoci);
    out.meanPairDiff = r.mean_pair_diff;
    out.meanPairDiffSD = r.mean_pair_diff_sd;
    out.perLocus = r.nucleotide_diversity;
    out.perLocusSD = r.nucleotide_diversity_sd;
    return 1;
}

void write_locus_diversity_row_start(std::ostream* row, PopGenetics const& p)
{
    if (!row) return;
    identify(*row, p.name);
    // After the identification come 13 fields: the missing-data level is the 4th, the polymorphic
    // loci the 9th and the usable loci the 11th. The closing tab lets
    // write_locus_diversity_row_end go on with the 14th, so the two must be called in this order
    // on the same stream.
    char const* const na = not_computed_mark;
    *row << na << "\t" << na << "\t" << na << "\t" << Plain{p.allowedMissingLevel, 3} << "\t" << na
         << "\t" << na << "\t" << na << "\t" << na << "\t" << p.numPolymLoci << "\t" << na << "\t"
         << p.numUsableLoci << "\t" << na << "\t" << na << "\t";
}

void write_locus_diversity_row_end(std::ostream* row, std::optional<double> meanPairDiff,
                                   std::optional<double> diversity)
{
    if (!row) return;
    popstats::set_fixed(*row, 6);
    // The 0.0 is only a filler for the argument; an absent value is shown as the mark, not as
    // zero.
    value_or_mark(*row, meanPairDiff.value_or(0.0), meanPairDiff.has_value());
    *row << "\t";
    value_or_mark(*row, diversity.value_or(0.0), diversity.has_value());
    *row << "\n";
}

ThetaEstimates write_theta_hom_and_k(PopGenetics& p, settings& s, std::ostream* result, ThetaStyle const& style)
{
    ThetaEstimates estimates;
    auto line_end = [&] {
        if (!result) return;
        *result << "\n";
        if (style.flush) result->flush();
    };
    int const bits = s.ComputeTheta;
    int const k = p.numDistinctHaplotypes;
    if (theta_hom_not_defined(p, bits, result)) return estimates;
    // For example, 20 gene copies with 20 haplotypes: neither estimate is attempted and both stay
    // absent from the returned pair.
    if (static_cast<double>(k) == p.sampleSize) {
        if (result) *result << "\nUnable to compute theta(Hom) and theta(k) when all gene copies are different";
        line_end();
        return estimates;
    }
    if (bits & 1) {
        p.calc_theta_Hom();
        write_estimate(result, "Theta(Hom) : ", p.thetaHom, "S.D. Theta(Hom) : ", p.thetaHomSD);
        if (result && style.flush) result->flush();
        estimates.hom = p.thetaHom;
    }
    if ((bits & 4) == 0 || (p.profile.GenotypicData != 0 && p.profile.GameticPhase == 0)) return estimates;
    std::clock_t const start = std::clock();
    std::string const lead = style.logLead;
    log_line((lead + "Computing BMat ...\n").c_str());
    // Theta(k) needs this table. Without it the block ends early, but a theta(Hom) already
    // computed is still returned.
    if (!PopGenetics::get_B_num_mat()) {
        log_line("\t\t\tFile 500k100.bnb not found... skipping task !\n");
        return estimates;
    }
    log_done(style.logLead, start);
    p.theta_k(static_cast<int>(p.sampleSize), k, 0.05);
    if (result) *result << "\n" << Label{"Theta(k) : "} << popstats::Fixed{p.thetaK, 12, 6};
    // From 1000 haplotypes or 5000 gene copies on, the theta(k) just printed gets no confidence
    // limits and is not returned for the summary line.
    if (k > 999 || p.sampleSize >= 5000) return estimates;
    estimates.k = p.thetaK;
    if (result)
        *result << "\n95 % confidence interval limits for theta(k) : [ "
                << popstats::Fixed{p.thetaKLow, style.boundsWidth, 6} << ", "
                << popstats::Fixed{p.thetaKHigh, style.boundsWidth, 6} << " ]";
    line_end();
    return estimates;
}

double write_theta_pi(PopGenetics& p, bool matrix, std::ostream* result)
{
    // Setting both members to -1 also keeps a theta(pi) from an earlier computation from being
    // printed.
    if (matrix)
        p.theta_pi(p.meanPairDiff);
    else
        p.thetaPi = p.thetaPiSD = -1.0;
    write_estimate(result, "Theta(Pi) : ", p.thetaPi, "S.D. Theta(Pi) : ", p.thetaPiSD);
    return p.thetaPi;
}

}  // namespace datatypes
