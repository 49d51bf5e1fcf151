#include "datatypes/locus_data.h"

#include <algorithm>
#include <ctime>
#include <iomanip>
#include <memory>
#include <new>
#include <vector>

#include "datatypes/sequence_output.h"
#include "popstats/number_format.h"
#include "popstats/pop_genetics.h"
#include "run/settings.h"

namespace datatypes {

namespace {

constexpr int not_enough_memory = 0;
constexpr int haplotype_list_empty = 108;   // "haplotype list is empty"
constexpr int sizes_disagree = 110;         // "sum of haplotype frequencies do not Add up to specified number"
constexpr int haplotypes_disagree = 111;    // "number of haplotypes does not correspond to initial value"
constexpr int no_distance_matrix = 122;     // "distance matrix does not exist"

}  // namespace

int check_entry_counts(PopGenetics& p, char const* origin, ErrorType haplotypesType)
{
    long const n = p.haplotypeEntries.count();
    if (n == 0) return 1;
    long sum = 0;
    for (long e = 0; e < n; ++e) sum += p.haplotypeEntries[e]->count;
    int result = 1;
    if (p.sampleSize <= 0.0) {
        p.sampleSize = static_cast<double>(sum);
    } else if (p.sampleSize != static_cast<double>(sum)) {
        p.sampleSize = static_cast<double>(sum);
        E.error(WARNING, origin, sizes_disagree);
        result = 0;
    }
    if (p.numDistinctHaplotypes == 0 || (p.profile.GenotypicData != 0 && p.profile.GameticPhase != 0)) {
        p.numDistinctHaplotypes = static_cast<int>(n);
    } else if (p.numDistinctHaplotypes != n) {
        E.error(haplotypesType, origin, haplotypes_disagree);
        return 0;
    }
    return result;
}

void scan_loci(PopGenetics& p, settings const& s)
{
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
    p.distMatrix.reset();
    try {
        p.distMatrix = std::make_unique<RectMat>(n, n);
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, origin, not_enough_memory);
        return 0;
    }
    log_text("\t\tBeginning distance computations ...\n");
    std::clock_t const start = std::clock();
    p.maxDifference = 0;
    for (int i = 0; i < n; ++i) {
        if (!row(i)) return 0;
        settings::print_message();
        if (s && s->stop_flag != 0) return 0;
        (*p.distMatrix)(i, i) = 0.0;
    }
    log_done("\t\t", start);
    return 1;
}

int locus_molecular_diversity(PopGenetics& p, settings& s, char const* origin108, char const* origin122,
                              bool sumDistances, LocusDiversity& out)
{
    out.computed = false;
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
    double total = 0.0;
    if (sumDistances) {
        // Only the entries that the matrix covers take part.
        long const n = std::min<long>(p.haplotypeEntries.count(),
                                      std::min(p.distMatrix->row_count, p.distMatrix->col_count));
        std::vector<int> counts;
        for (long i = 0; i < n; ++i) counts.push_back(p.haplotypeEntries[i]->count);
        RectMat const& m = *p.distMatrix;
        total = weighted_pair_sum(counts, [&m](int i, int j) { return m(i, j); });
    }
    out.value = molecular_diversity(total, p.sampleSize, p.numUsableLoci);
    out.computed = true;
    return 1;
}

void write_locus_diversity_row_start(std::ostream* row, PopGenetics const& p)
{
    if (!row) return;
    identify(*row, p.name);
    row->precision(3);
    *row << "none\t" << "none\t" << "none\t" << p.allowedMissingLevel << "\t" << "none\t" << "none\t" << "none\t"
         << "none\t" << p.numPolymLoci << "\t" << "none\t" << p.numUsableLoci << "\t";
}

void write_theta_hom(std::ostream& out, double theta, double sd)
{
    out << std::right << std::setw(20) << "Theta(Hom) : " << popstats::Fixed{theta, 12, 6} << "\n"
        << std::right << std::setw(20) << "S.D. Theta(Hom) : " << popstats::Fixed{sd, 12, 6} << "\n";
}

}  // namespace datatypes
