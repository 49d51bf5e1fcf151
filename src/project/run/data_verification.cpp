// The check of the samples before any analysis (Samples::verify_data).
//
// Every sample must hold data, and all entries of a sample and all samples
// must have the same number of loci. The allele vectors are built by then:
// a haplotype entry's loci are the allele references of its definition, a
// phenotype's those of its first pseudo-haplotype. An allele is missing
// when its name is the missing-data character alone; entries missing at
// every locus (in both gene copies for a phenotype) carry no information
// and leave their sample, whose size and counts go down with them.

#include <string>

#include "foundation/errors.h"
#include "model/allele.h"
#include "model/phenotype.h"
#include "project/samples.h"

namespace {

char const* const origin = "Samples::verify_data()";
char const* const genotypic_empty_origin = "Samples::verify_data() ";

constexpr int no_defined_data = 68;         // "a population has no defined data"
constexpr int phenotype_loci_differ = 69;   // "phenotypes have different number of loci"
constexpr int haplotype_loci_differ = 70;   // "haplotypes have different number of loci"
constexpr int sample_loci_differ = 71;      // "samples do not have the same number of loci"

// True when the list holds at least one allele and every one is missing.
template <class Alleles>
bool all_missing(Alleles const& alleles, char missing)
{
    if (alleles.count() == 0) return false;
    for (long i = 0; i < alleles.count(); ++i) {
        TAllele const* const a = alleles[i];
        if (!model::is_missing(a, missing)) return false;
    }
    return true;
}

long phenotype_loci(TPhenotype const& ph)
{
    return ph.pseudoHapl1 ? ph.pseudoHapl1->alleles.count() : 0;
}

long entry_loci(PHaploDef const& entry)
{
    return entry.def->alleles.count();
}

// Both gene copies missing at every locus; a phenotype without loci is
// never missing.
bool phenotype_missing(TPhenotype const& ph, char missing)
{
    return ph.pseudoHapl1 && ph.pseudoHapl2 && all_missing(ph.pseudoHapl1->alleles, missing) &&
           all_missing(ph.pseudoHapl2->alleles, missing);
}

// Number of loci of the sample's first entry.
long first_entry_loci(Population const& p, bool genotypic)
{
    return genotypic ? phenotype_loci(*p.phenotypes.phenotypes[0]) : entry_loci(*p.haplotypeEntries[0]);
}

// An entry of `copies` gene copies has left the sample. The count of
// distinct entries is only set once identical haplotypes are merged, so
// it never goes below 0.
void lower_counts(Population& p, double copies)
{
    if (p.numDistinctHaplotypes > 0) --p.numDistinctHaplotypes;
    p.sampleSize -= copies;
    if (p.sampleSize > 0) p.copyWeight = 1 / p.sampleSize;
}

// Checks the phenotypes of a genotypic sample and removes those missing at
// every locus; 0 when the sample is usable, else the code of the failed
// check. A sample that loses all its phenotypes has no data left.
int check_phenotypes(Population& p, char missing)
{
    MY_TIArrayAsVector<TPhenotype>& list = p.phenotypes.phenotypes;
    if (list.count() == 0) return no_defined_data;
    long const loci = phenotype_loci(*list[0]);
    for (long k = 1; k < list.count(); ++k)
        if (phenotype_loci(*list[k]) != loci) return phenotype_loci_differ;
    for (long k = 0; k < list.count();) {
        TPhenotype& ph = *list[k];
        if (!phenotype_missing(ph, missing)) {
            ++k;
            continue;
        }
        long const individuals = model::whole_count(ph.count);
        p.removedMissingEntries.emplace_back(ph.name.text());
        p.removedMissingCount += individuals;
        ph.delete_pheno();
        list.Detach(static_cast<int>(k));
        lower_counts(p, 2.0 * static_cast<double>(individuals));
    }
    p.phenotypes.convert_freq_to_real();
    return list.count() == 0 ? no_defined_data : 0;
}

// The same for the haplotype entries of a haplotypic sample. The
// definition of a removed entry stays in the haplotype list, counted 0.
int check_entries(Population& p, char missing)
{
    MY_TIArrayAsVector<PHaploDef>& list = p.haplotypeEntries;
    if (list.count() == 0) return no_defined_data;
    long const loci = entry_loci(*list[0]);
    for (long k = 1; k < list.count(); ++k)
        if (entry_loci(*list[k]) != loci) return haplotype_loci_differ;
    for (long k = 0; k < list.count();) {
        PHaploDef& entry = *list[k];
        if (!all_missing(entry.def->alleles, missing)) {
            ++k;
            continue;
        }
        entry.def->totalCount = 0;
        int const copies = entry.count;
        p.removedMissingEntries.emplace_back(entry.def->id.text());
        p.removedMissingCount += copies;
        list.Detach(static_cast<int>(k));
        lower_counts(p, copies);
    }
    return list.count() == 0 ? no_defined_data : 0;
}

}  // namespace

int Samples::verify_data()
{
    bool const genotypic = Profile.GenotypicData != 0;
    char const missing = Profile.MissingData;
    for (long i = 0; i < Populations.count(); ++i) {
        Population& p = *Populations[i];
        int const failed = genotypic ? check_phenotypes(p, missing) : check_entries(p, missing);
        std::string const removed = p.removed_missing_note();
        if (!removed.empty() && _AOS_) *_AOS_ << "\tSample \"" << p.name << "\": " << removed << "\n";
        if (failed != 0) {
            E.error(ERROR, genotypic && failed == no_defined_data ? genotypic_empty_origin : origin, failed);
            return 0;
        }
    }
    for (long i = 1; i < Populations.count(); ++i) {
        if (first_entry_loci(*Populations[i], genotypic) != first_entry_loci(*Populations[0], genotypic)) {
            E.error(ERROR, origin, sample_loci_differ);
            return 0;
        }
    }
    return 1;
}
