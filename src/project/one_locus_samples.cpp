// The samples of a project cut down to one locus, for the AMOVA of that
// locus alone: each sample keeps the gene copies that are not missing at
// the locus, each copy now a one-locus haplotype named after its allele.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "foundation/errors.h"
#include "model/allele.h"
#include "model/haplo_db.h"
#include "model/phenotype.h"
#include "model/pop_haplotype.h"
#include "project/samples.h"
#include "project/structure.h"

namespace {

constexpr int no_data_at_locus = 208;   // "A population does not contain any data for a given locus"
char const* const origin = "Samples::build_one_loci_sample(..)";

int locus_too_large()
{
    if (_AOS_) *_AOS_ << "\t\tSamples::build_one_loci_sample(..): ERROR the selected loci is too large" << std::endl;
    return 0;
}

// The one-locus definitions of a call, found again by the allele's name.
class OneLocusDefinitions {
public:
    OneLocusDefinitions(Haplo_DB& list, char missing) : list_(list), missing_(1, missing) {}

    bool missing(TAllele const* allele) const { return allele == nullptr || missing_ == allele->name.text(); }

    // The definition of allele, added to the list when none has its name:
    // row and identifier "h" the number of definitions before it, content
    // the allele's name.
    HaploDef* definition(TAllele* allele)
    {
        for (long k = 0; k < list_.haplotypes.count(); ++k) {
            HaploDef* def = list_.haplotypes[k];
            if (def->alleles.count() > 0 && std::strcmp(def->alleles[0]->name.text(), allele->name.text()) == 0) return def;
        }
        auto def = std::make_unique<HaploDef>();
        int const row = static_cast<int>(list_.haplotypes.count());
        def->alleles.Add(allele);
        def->matrixRow = row;
        def->id = "h";
        def->id += std::to_string(row).c_str();
        def->content = allele->name;
        HaploDef* const added = def.get();
        if (list_.haplotypes.Add(def.release()) == 0) throw std::bad_alloc();
        return added;
    }

private:
    Haplo_DB& list_;
    std::string missing_;
};

void add_entry(Population::EntryList& entries, HaploDef* def, int count)
{
    if (entries.Add(new PHaploDef{def, count}) == 0) throw std::bad_alloc();
}

// Haplotypic data: one entry per source entry whose allele is not missing.
int cut_haplotypes(Population const& source, Population& sample, int locus, OneLocusDefinitions& defs)
{
    for (long e = 0; e < source.haplotypeEntries.count(); ++e) {
        PHaploDef const* entry = source.haplotypeEntries[e];
        if (entry->def == nullptr || entry->def->alleles.count() <= locus) return locus_too_large();
        TAllele* const allele = entry->def->alleles[locus];
        if (defs.missing(allele)) continue;
        add_entry(sample.haplotypeEntries, defs.definition(allele), entry->count);
        sample.numEntries += entry->count;
    }
    sample.sampleSize = sample.numEntries;
    return 1;
}

// Genotypic data: the copies of every individual that are not missing, as
// entries of count 1 and, in individual order, as gene-copy entries.
int cut_individuals(Population const& source, Population& sample, int locus, OneLocusDefinitions& defs,
                    int individual_level)
{
    auto allele_of = [locus](TPopHaplotype const* copy) -> TAllele* {
        return copy && copy->alleles.count() > locus ? copy->alleles[locus] : nullptr;
    };
    for (long k = 0; k < source.phenotypes.phenotypes.count(); ++k) {
        TPhenotype const* phenotype = source.phenotypes.phenotypes[k];
        if (phenotype->count <= 0) continue;
        if (!phenotype->pseudoHapl1 || phenotype->pseudoHapl1->alleles.count() <= locus) return locus_too_large();
        TAllele* const copies[2] = {allele_of(phenotype->pseudoHapl1.get()), allele_of(phenotype->pseudoHapl2.get())};
        bool const incomplete = defs.missing(copies[0]) || defs.missing(copies[1]);
        if (incomplete && individual_level) continue;
        for (int m = 0; m < phenotype->count; ++m) {
            HaploDef* used[2] = {nullptr, nullptr};
            for (int c = 0; c < 2; ++c) {
                if (defs.missing(copies[c])) continue;
                used[c] = defs.definition(copies[c]);
                add_entry(sample.haplotypeEntries, used[c], 1);
                ++sample.numEntries;
            }
            for (HaploDef* def : used) {
                if (def == nullptr) continue;
                add_entry(sample.geneCopyEntries, def, 1);
                sample.sampleSize += 1;
            }
        }
    }
    return 1;
}

}  // namespace

int Samples::build_one_loci_sample(int locus, Samples* source, Structure* structure, Haplo_DB* list,
                                   int individual_level)
{
    Profile = source->Profile;
    OneLocusDefinitions defs(*list, Profile.MissingData);
    for (long k = 0; k < source->count(); ++k) {
        Population const& full = *source->Populations[k];
        if (!structure->has_population(&full)) continue;
        auto sample = std::make_unique<Population>();
        sample->profile = Profile;
        sample->name = full.name;
        sample->index = full.index;
        sample->alleleDB = full.alleleDB;
        int const built = full.profile.GenotypicData == 0
                              ? cut_haplotypes(full, *sample, locus, defs)
                              : cut_individuals(full, *sample, locus, defs, individual_level);
        if (!built) return 0;
        sample->check_phaplodef_redond();
        sample->numDistinctHaplotypes = static_cast<int>(sample->haplotypeEntries.count());
        Population const* const kept = sample.get();
        if (Populations.Add(sample.release()) == 0) throw std::bad_alloc();
        if (kept->numEntries == 0) {
            E.error(WARNING, origin, no_data_at_locus);
            if (_AOS_)
                *_AOS_ << "\t\tSamples::build_one_loci_sample(..): Population '" << kept->name
                       << "' does not contain any data at locus #" << locus + 1
                       << ".\n\t\tIt is therefore impossible to make an AMOVA for this locus" << std::endl;
            return 0;
        }
    }
    return 1;
}
