// Mean allele sizes per locus of a sample, for the distances between
// samples that compare allele sizes (delta-mu-square).
#include <cstdlib>
#include <vector>

#include "model/allele.h"
#include "model/haplo_def.h"
#include "model/phenotype.h"
#include "model/pop_haplotype.h"
#include "popstats/pop_genetics.h"

namespace {

// The size of an allele: its name read as a decimal number, rounded to the
// nearest integer.
int allele_size(TAllele const& allele)
{
    return static_cast<int>(std::strtod(allele.name.text(), nullptr) + 0.5);
}

struct SizeSums {
    std::vector<double> weighted;
    std::vector<double> weights;

    // Adds the alleles of one gene copy, weight w, skipping missing ones.
    void add(MY_TIArrayAsVector<TAllele> const& alleles, double w, char missing)
    {
        for (long l = 0; l < alleles.count() && l < static_cast<long>(weights.size()); ++l) {
            TAllele const* allele = alleles[l];
            if (allele == nullptr || allele->name.text()[0] == missing) continue;
            weighted[static_cast<std::size_t>(l)] += w * allele_size(*allele);
            weights[static_cast<std::size_t>(l)] += w;
        }
    }
};

}  // namespace

void PopGenetics::computeMeanAlleleSizes()
{
    if (numLoci == 0) num_loci();
    int const loci = numLoci;
    locusMeanSize.set_count(0);
    SizeSums sums{std::vector<double>(static_cast<std::size_t>(loci > 0 ? loci : 0), 0.0),
                  std::vector<double>(static_cast<std::size_t>(loci > 0 ? loci : 0), 0.0)};
    char const missing = profile.MissingData;
    if (phenotypes.nb_individuals() == 0) {
        for (long e = 0; e < haplotypeEntries.count(); ++e) {
            PHaploDef const* entry = haplotypeEntries[e];
            if (entry->count != 0 && entry->def) sums.add(entry->def->alleles, entry->count, missing);
        }
    } else {
        for (long k = 0; k < phenotypes.phenotypes.count(); ++k) {
            TPhenotype const* phenotype = phenotypes.phenotypes[k];
            for (TPopHaplotype const* copy : {phenotype->pseudoHapl1.get(), phenotype->pseudoHapl2.get()})
                if (copy) sums.add(copy->alleles, phenotype->count, missing);
        }
    }
    for (std::size_t l = 0; l < sums.weights.size(); ++l)
        locusMeanSize.Add(sums.weights[l] > 0 ? sums.weighted[l] / sums.weights[l] : 0.0);
}
