// The samples of a project cut down to one locus, for the AMOVA of that
// locus alone: each sample keeps the gene copies that are not missing at
// the locus, each copy now a one-locus haplotype named after its allele.
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/errors.h"
#include "foundation/position_index.h"
#include "model/allele.h"
#include "model/haplo_db.h"
#include "model/phenotype.h"
#include "model/pop_haplotype.h"
#include "project/profile_settings.h"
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
    OneLocusDefinitions(Haplo_DB& list, char missing) : list_(list), missing_(missing) {}

    bool missing(TAllele const* allele) const { return model::is_missing(allele, missing_); }

    // The definition of allele, added to the list when none has its name:
    // row and identifier "h" the number of definitions before it, content
    // the allele's name. Every gene copy is looked up, so the definitions
    // are found through an index of their first alleles' names.
    HaploDef* definition(TAllele* allele)
    {
        long const found = names_.find(std::string_view(allele->name.text()), list_.haplotypes.count(),
                                       [this](long k) { return first_name(*list_.haplotypes[k]); });
        if (found >= 0) return list_.haplotypes[found];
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
    // The name of the definition's first allele; a text no allele name
    // can be (a NUL) when it has none.
    static std::string_view first_name(HaploDef const& def)
    {
        return def.alleles.count() > 0 ? std::string_view(def.alleles[0]->name.text()) : std::string_view("", 1);
    }

    Haplo_DB& list_;
    char missing_;
    foundation::PositionIndex<std::string, foundation::TextHash> names_;   // the list only grows here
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
    // One-locus copies of samples pooled by group stand for the groups
    // still: their AMOVA lines name the pass over the groups.
    GroupLevel = source->GroupLevel;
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

namespace {

// The allele name at locus of a definition or gene copy; empty when the
// allele references were not built that far.
template <class WithAlleles>
my_string allele_name(WithAlleles const* item, int locus)
{
    if (item == nullptr || locus < 0 || item->alleles.count() <= locus || item->alleles[locus] == nullptr)
        return my_string();
    return item->alleles[locus]->name;
}

// The allele name at locus followed by the locus separator (none when the
// project has no separator).
my_string with_separator(my_string text)
{
    if (ProfileSettings::LocusSeparator != '\0') text += ProfileSettings::LocusSeparator;
    return text;
}

// The gene copies of a haplotypic sample in entry order, each entry
// repeated by its count: the text of the locus of every copy.
std::vector<my_string> gene_copy_texts(Population const& sample, int locus)
{
    std::vector<my_string> texts;
    for (long e = 0; e < sample.haplotypeEntries.count(); ++e) {
        PHaploDef const* entry = sample.haplotypeEntries[e];
        my_string const text = with_separator(allele_name(entry->def, locus));
        for (int c = 0; c < entry->count; ++c) texts.push_back(text);
    }
    return texts;
}

// Haplotypic data, first locus: the copies paired into individuals.
void pair_gene_copies(Population& sample, std::vector<my_string> const& texts)
{
    TPhenotype individual("simPhen", 1.0);
    for (std::size_t m = 0; m < texts.size(); ++m) {
        if (m % 2 == 0) {
            individual.alleles1 = texts[m];
            individual.alleles2 = "";
            if (m + 1 < texts.size()) continue;
        } else {
            individual.alleles2 = texts[m];
        }
        if (sample.phenotypes.phenotypes.Add(new TPhenotype(individual)) == 0) throw std::bad_alloc();
    }
}

// Appends text to the end of into; false when the string refused it for
// its length.
bool append_text(my_string& into, my_string const& text)
{
    int const before = into.length();
    into += text;
    return into.length() == before + text.length();
}

}  // namespace

bool Samples::addLocus(Samples const& source, int locus, int K, bool genotypic)
{
    (void)K;
    bool complete = true;
    if (count() == 0 && &source != this) {
        Profile = source.Profile;
        for (long k = 0; k < source.count(); ++k) {
            auto sample = std::make_unique<Population>();
            *sample = *source.Populations[k];
            // The entries name definitions of the list of one simulated
            // locus, which is emptied before the next one: the accumulated
            // samples keep their data in their individuals only.
            sample->haplotypeEntries.Flush();
            sample->gene_copy_list = &sample->haplotypeEntries;
            if (!genotypic) {
                sample->phenotypes.phenotypes.Flush();
                pair_gene_copies(*sample, gene_copy_texts(*source.Populations[k], locus));
            }
            if (Populations.Add(sample.release()) == 0) throw std::bad_alloc();
        }
        return true;
    }
    for (long k = 0; k < count() && k < source.count(); ++k) {
        Population& sample = *Populations[k];
        Population const& from = *source.Populations[k];
        auto& individuals = sample.phenotypes.phenotypes;
        if (!genotypic) {
            std::vector<my_string> const texts = gene_copy_texts(from, locus);
            for (std::size_t m = 0; m < texts.size() && static_cast<long>(m / 2) < individuals.count(); ++m) {
                TPhenotype& individual = *individuals[static_cast<long>(m / 2)];
                complete &= append_text((m % 2 == 0 ? individual.alleles1 : individual.alleles2).edit(), texts[m]);
            }
            continue;
        }
        auto const& source_individuals = from.phenotypes.phenotypes;
        for (long j = 0; j < individuals.count() && j < source_individuals.count(); ++j) {
            TPhenotype const& copied = *source_individuals[j];
            TPhenotype& individual = *individuals[j];
            complete &=
                append_text(individual.alleles1.edit(), with_separator(allele_name(copied.pseudoHapl1.get(), locus)));
            complete &=
                append_text(individual.alleles2.edit(), with_separator(allele_name(copied.pseudoHapl2.get(), locus)));
        }
    }
    if (!complete && _AOS_)
        *_AOS_ << "		Samples::addLocus(): locus " << locus + 1
               << " does not fit into the text of a simulated individual (longest text " << my_string::max_length
               << " characters)\n";
    return complete;
}
