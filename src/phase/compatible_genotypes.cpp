// TPhenotype::build_compatible_genotypes: the genotypes of a phenotype that
// agree with a haplotype list estimated on a subset of its loci. The zipper
// EM estimates the haplotypes of a window of loci from the phase
// assignments whose restrictions to the loci of the earlier windows were
// estimated there with a positive frequency.

#include <memory>
#include <new>
#include <vector>

#include "foundation/errors.h"
#include "model/phenotype.h"
#include "phase/genotype_builder.h"

namespace {

constexpr int not_enough_memory = 0;

char const* const origin = "TPhenotype::build_compatible_genotypes()";

}  // namespace

void TPhenotype::build_compatible_genotypes(TPopHaploDB& previous, int* previousMask, TPopHaploDB& db,
                                            TAlleleDB* alleleDB, int const& recessive,
                                            double const& threshold)
{
    bool recessiveRule = false;
    long const steps = enumeration_steps(recessive, origin, recessiveRule);
    if (steps < 0) return;
    long const loci = pseudoHapl1->alleles.count();

    try {
        std::vector<long> het;
        for (long k = 0; k < loci; ++k)
            if (pseudoHapl1->alleles[k] != pseudoHapl2->alleles[k]) het.push_back(k);
        TPopHaplotype a = *pseudoHapl1;
        TPopHaplotype b = *pseudoHapl2;
        a.fixed = b.fixed = 0;
        TPopHaplotype subA;
        TPopHaplotype subB;
        std::vector<TAllele*> const x = pseudoHapl1->alleles.pointers();
        std::vector<TAllele*> const y = pseudoHapl2->alleles.pointers();
        std::vector<TAllele*> assignedA(x.size());
        std::vector<TAllele*> assignedB(x.size());
        for (long step = 0; step < steps; ++step) {
            phase::phase_assignment(x.data(), y.data(), loci, het, static_cast<std::uint64_t>(step), recessiveRule,
                                    alleleDB, assignedA.data(), assignedB.data());
            a.alleles.assign(assignedA.data(), loci);
            b.alleles.assign(assignedB.data(), loci);
            subA.build_sub_haplotype(previousMask, a);
            subB.build_sub_haplotype(previousMask, b);
            TPopHaplotype const* knownA = previous.find(subA);
            TPopHaplotype const* knownB = previous.find(subB);
            if (knownA == nullptr || knownB == nullptr || !(knownA->freq > threshold) ||
                !(knownB->freq > threshold))
                continue;
            TPopHaplotype* const storedB = db.insert(b, 1.0);
            TPopHaplotype* const storedA = db.insert(a, 1.0);
            if (storedA == nullptr || storedB == nullptr || !add_genotype(storedA, storedB)) return;
        }
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, origin, not_enough_memory);
    }
}
