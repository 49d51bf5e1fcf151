// The AMOVA side of a sample: its haplotype counts in the current
// arrangement of the permuted gene copies and the pair sums computed from
// them (declared with the sample in project/population.h).

#include <algorithm>
#include <new>

#include "amova/ssd_kernels.h"
#include "foundation/errors.h"
#include "model/haplo_db.h"
#include "project/dist_mat.h"
#include "project/population.h"
#include "config/settings.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int array_out_of_bounds = 1;

// Number of definitions of the haplotype list in use, reached through the
// settings of the sample's profile; 0 when there is none.
long haplotypes_in_use(ProfileSettings const& profile)
{
    settings const* run = profile.RunSettings;
    if (!run || !run->current_haplotype_list) return 0;
    return run->current_haplotype_list->haplotypes.count();
}

}  // namespace

void Population::CreatePermutationVectors(int const& length)
{
    int const size = std::max(length, 0);
    try {
        perm_counts.assign(static_cast<std::size_t>(size), 0.0);
        present_haplotypes.assign(static_cast<std::size_t>(size), 0);
    } catch (std::bad_alloc const&) {
        // Never leave a length that the arrays do not have.
        DeletePermutationVectors();
        E.error(MEMORY, "Population::CreatePermutationVectors()", not_enough_memory);
        return;
    }
    perm_length = size;
    num_present = 0;
}

void Population::SetUpVectorsAfterPermutation(int const* slice)
{
    int const bad = amova::recount_haplotypes(slice, sampleSize, perm_length, perm_counts.data(),
                                              present_haplotypes.data(), num_present);
    if (bad < 0) return;
    if (_AOS_) {
        *_AOS_ << "\nAbnormal behaviour for pop:" << name << "\nnb_gene_copies=" << sampleSize
               << "\nHDB.Nb_haplo=" << haplotypes_in_use(profile) << "\ni=" << bad << " H_vect:" << slice[bad]
               << '\n';
    }
    E.error(MEMORY, "Population::SetUpVectorsAfterPermutation", array_out_of_bounds);
}

double& Population::ComputeSSDWP(DistMat const& matrix)
{
    pair_sum = amova::within_pair_sum(perm_counts.data(), present_haplotypes.data(), num_present, matrix);
    pair_sum_div_n = pair_sum / sampleSize;
    return pair_sum;
}

double& Population::SSDWP_div_freq(DistMat const& matrix)
{
    ComputeSSDWP(matrix);
    return pair_sum_div_n;
}

double Population::ComputeSSDAP(Population const* other, DistMat const& matrix) const
{
    return amova::cross_pair_sum(perm_counts.data(), present_haplotypes.data(), num_present,
                                 other->perm_counts.data(), other->present_haplotypes.data(), other->num_present,
                                 matrix);
}
