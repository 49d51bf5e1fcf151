// The permutation procedures of the AMOVA tests: each moves one kind of
// unit among the units of the level above, by the backward exchange of
// amova/shuffle_kernels.h, drawing from the run's one uniform stream. The
// designs recount afterwards (distribute_HaplotypeIndexVector or
// distribute_populations).

#include "amova/amova.h"
#include "amova/shuffle_kernels.h"
#include "project/population.h"
#include "project/structure.h"

namespace {

// Size of the first sample of a member list, 0 for an empty group.
double first_member_size(std::vector<Population*> const& members)
{
    return members.empty() ? 0.0 : members.front()->sampleSize;
}

}  // namespace

void Amova::PPAG(Ran3Generator& gen)
{
    if (population_table.empty()) return;
    int const hi = static_cast<int>(population_table.size()) - 1;
    int const lo = structure->GroupSizes.empty() ? 0 : structure->GroupSizes[0];
    amova::exchange_elements(population_table.data(), 0, lo, hi, amova::DrawArithmetic::double_floor, gen);
}

void Amova::PHAPAG(Ran3Generator& gen)
{
    if (population_table.empty()) return;
    int const lo = static_cast<int>(population_table.front()->sampleSize);
    amova::exchange_elements(HaplotypeIndexVector.data(), 0, lo, static_cast<int>(N) - 1,
                             amova::DrawArithmetic::single_precision, gen);
}

void Amova::PHAPWG(Ran3Generator& gen)
{
    int start = 0;
    for (std::size_t g = 0; g < group_members.size(); ++g) {
        int const size = static_cast<int>(group_size[g]);
        int const lo = static_cast<int>(start + first_member_size(group_members[g]));
        amova::exchange_elements(HaplotypeIndexVector.data(), start, lo, start + size - 1,
                                 amova::DrawArithmetic::single_precision, gen);
        start += size;
    }
}

void Amova::PHAIWP(Ran3Generator& gen)
{
    int start = 0;
    for (Population const* sample : population_table) {
        int const size = static_cast<int>(sample->sampleSize);
        if (sample->sampleSize >= 3)
            amova::exchange_elements(HaplotypeIndexVector.data(), start, start + 2, start + size - 1,
                                     amova::DrawArithmetic::single_precision, gen);
        start += size;
    }
}

void Amova::PIAPWG(Ran3Generator& gen)
{
    int start = 0;
    for (std::size_t g = 0; g < group_members.size(); ++g) {
        int const individuals = static_cast<int>(0.5 * group_size[g]);
        int const lo = static_cast<int>(start + 0.5 * first_member_size(group_members[g]));
        amova::exchange_pairs(HaplotypeIndexVector.data(), start, lo, start + individuals - 1,
                              amova::DrawArithmetic::double_precision, gen);
        start += individuals;
    }
}

void Amova::PIAPAG(Ran3Generator& gen)
{
    if (population_table.empty()) return;
    int const lo = static_cast<int>(0.5 * population_table.front()->sampleSize);
    amova::exchange_pairs(HaplotypeIndexVector.data(), 0, lo, static_cast<int>(0.5 * N - 1),
                          amova::DrawArithmetic::double_precision, gen);
}
