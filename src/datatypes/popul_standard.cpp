#include "datatypes/popul_standard.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <new>

#include "foundation/errors.h"
#include "foundation/rect_mat.h"
#include "model/allele.h"
#include "run/settings.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int haplotype_list_empty = 108;     // "haplotype list is empty"
constexpr int sizes_disagree = 110;           // "sum of haplotype frequencies do not Add up to specified number"
constexpr int haplotypes_disagree = 111;      // "number of haplotypes does not correspond to initial value"

constexpr std::int64_t haplotype_frequency_task = 8;
constexpr std::int64_t distance_matrix_task = 2048;

template <class... Parts>
void log_text(Parts const&... parts)
{
    if (_AOS_) (*_AOS_ << ... << parts);
}

long elapsed_ms(std::clock_t start)
{
    return static_cast<long>(static_cast<double>(std::clock() - start) / 1000000.0 * 1000.0);
}

bool is_missing(TAllele const* allele, char missing)
{
    return allele == nullptr || (allele->name.length() == 1 && allele->name.text()[0] == missing);
}

// The number of usable loci at which a and b hold different alleles of
// which neither is missing; a locus that either haplotype lacks is not
// compared. usable is null when every locus is usable.
int standard_distance(HaploDef const& a, HaploDef const& b, int loci, int const* usable, char missing)
{
    int d = 0;
    int const compared = std::min({loci, static_cast<int>(a.alleles.count()), static_cast<int>(b.alleles.count())});
    for (int k = 0; k < compared; ++k) {
        if (usable && usable[k] == 0) continue;
        TAllele const* const x = a.alleles[k];
        TAllele const* const y = b.alleles[k];
        if (x != y && !is_missing(x, missing) && !is_missing(y, missing)) ++d;
    }
    return d;
}

}  // namespace

void PopulStandard::test_methods(settings& s)
{
    recessiveEM = s.RecessiveAllelesEM;
    if (s.TaskNumber & haplotype_frequency_task) {
        print_haplotype_frequency_heading(s);
        if (!unphased_haplotype_frequencies(s)) return;
    }
    if ((s.TaskNumber & distance_matrix_task) == 0 || s.stop_flag != 0) return;
    (void)check_data();
    (void)evaluate_polymorphism(s);
    if (s.ComputeConventionalFST == 0) {
        (void)compute_distance_matrix(nullptr, &s, 0);
        return;
    }
    std::ofstream unopened;   // the 0/1 matrix stays in the sample, written nowhere
    (void)compute_dist_mat_for_conventional_FST(unopened, &s);
}

int PopulStandard::check_data()
{
    long const n = haplotypeEntries.count();
    if (n == 0) return 1;
    long sum = 0;
    for (long e = 0; e < n; ++e) sum += haplotypeEntries[e]->count;
    int result = 1;
    if (sampleSize <= 0.0) {
        sampleSize = static_cast<double>(sum);
    } else if (sampleSize != static_cast<double>(sum)) {
        sampleSize = static_cast<double>(sum);
        E.error(WARNING, "PopulStandard::check_data()", sizes_disagree);
        result = 0;
    }
    if (numDistinctHaplotypes == 0 || (profile.GenotypicData != 0 && profile.GameticPhase != 0)) {
        numDistinctHaplotypes = static_cast<int>(n);
    } else if (numDistinctHaplotypes != n) {
        E.error(WARNING, "PopulStandard::check_data()", haplotypes_disagree);
        return 0;
    }
    return result;
}

int PopulStandard::evaluate_polymorphism(settings const& s)
{
    allowedMissingLevel = s.AllowedLevelOfMissingData;
    if (profile.GenotypicData == 0 || profile.GameticPhase != 0 || fromPhenotypes != 0)
        (void)compare_haplotypes();
    else
        (void)compare_phenotypes();
    return 1;
}

int PopulStandard::compute_distance_matrix(std::ofstream*, settings* s, int)
{
    char const* const origin = "PopulStandard::compute_distance_matrix()";
    int const n = static_cast<int>(haplotypeEntries.count());
    if (n == 0) {
        E.error(ERROR, origin, haplotype_list_empty);
        return 0;
    }
    numDistinctHaplotypes = n;
    distMatrix.reset();
    try {
        distMatrix = std::make_unique<RectMat>(n, n);
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, origin, not_enough_memory);
        return 0;
    }
    int const loci = static_cast<int>(haplotypeEntries[0]->def->alleles.count());
    log_text("\t\tBeginning distance computations ...\n");
    std::clock_t const start = std::clock();
    maxDifference = 0;
    for (int i = 0; loci > 0 && i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            int const d = standard_distance(*haplotypeEntries[i]->def, *haplotypeEntries[j]->def, loci,
                                            usableLocus.get(), profile.MissingData);
            maxDifference = std::max(maxDifference, d);
            (*distMatrix)(i, j) = d;
        }
        settings::print_message();
        if (s && s->stop_flag != 0) return 0;
        (*distMatrix)(i, i) = 0.0;
    }
    log_text("\t\tdone ! (", elapsed_ms(start), " ms)\n");
    return 1;
}
