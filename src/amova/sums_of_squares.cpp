// The gene copies of the structure as the AMOVA permutes them, and the sums
// of squared distances that the designs build their sums of squared
// deviations from.
//
// HaplotypeIndexVector holds the distance-matrix row of every gene copy,
// the samples of population_table one after the other; each sample keeps
// the counts of the rows in its slice, from which its pair sums come
// (amova/ssd_kernels.h). A shuffle reorders the vector; recounting the
// samples then costs O(copies + matrix dimension) and a pair sum
// O(distinct haplotypes present ^ 2).

#include <algorithm>
#include <cstddef>

#include "amova/amova.h"
#include "amova/ssd_kernels.h"
#include "model/haplo_def.h"
#include "project/dist_mat.h"
#include "project/population.h"

void Amova::load_HaplotypeIndexVector()
{
    std::size_t position = 0;
    std::size_t const end = HaplotypeIndexVector.size();
    for (Population* sample : population_table) {
        Population::EntryList const& entries = *sample->gene_copy_list;
        for (long e = 0; e < entries.count(); ++e) {
            PHaploDef const* entry = entries[e];
            int const row = entry->def ? entry->def->matrixRow : -1;
            // Entries adding up to more copies than the structure holds
            // must not write past the vector.
            for (int c = 0; c < entry->count && position < end; ++c) HaplotypeIndexVector[position++] = row;
        }
    }
    distribute_HaplotypeIndexVector();
}

void Amova::distribute_HaplotypeIndexVector()
{
    int start = 0;
    for (Population* sample : population_table) {
        sample->SetUpVectorsAfterPermutation(HaplotypeIndexVector.data() + start);
        start += static_cast<int>(sample->sampleSize);
    }
}

void Amova::distribute_populations()
{
    std::size_t position = 0;
    for (std::vector<Population*>& members : group_members)
        for (Population*& member : members)
            if (position < population_table.size()) member = population_table[position++];
}

double& Amova::compute_SSDWI()
{
    SSD_WI = 0.0;
    int position = 0;
    int individual = 0;
    int const room = static_cast<int>(indiv_SSDWI.size());
    for (Population* sample : population_table) {
        int const individuals = amova::individuals_in(sample->sampleSize);
        int const left = std::max(room - individual, 0);
        double const sum = amova::individual_pair_sum(HaplotypeIndexVector.data() + position, sample->sampleSize,
                                                      *dist_mat, indiv_SSDWI.data() + std::min(individual, room),
                                                      std::min(individuals, left));
        sample->SSD_WI_pop = 0.5 * sum;
        SSD_WI += sample->SSD_WI_pop;
        position += 2 * individuals;
        individual += individuals;
    }
    return SSD_WI;
}

void Amova::compute_SSDP()
{
    for (std::size_t a = 0; a < population_table.size(); ++a) {
        Population* p = population_table[a];
        pair_sums(p->index, p->index) = p->ComputeSSDWP(*dist_mat);
        for (std::size_t b = a + 1; b < population_table.size(); ++b) {
            Population const* q = population_table[b];
            pair_sums(q->index, p->index) = p->ComputeSSDAP(q, *dist_mat);
        }
    }
}

double Amova::compute_total_SSD()
{
    pair_sum_total = 0.0;
    for (int i = 0; i < pair_sums.dim; ++i)
        for (int j = 0; j <= i; ++j) pair_sum_total += pair_sums(i, j);
    return pair_sum_total;
}

double Amova::within_samples_SSD()
{
    double sum = 0.0;
    for (Population* p : population_table) sum += p->SSDWP_div_freq(*dist_mat);
    return sum;
}

double Amova::within_individuals_SSD() const
{
    return 0.5 * amova::individual_pair_sum(HaplotypeIndexVector.data(), N, *dist_mat, nullptr, 0);
}
