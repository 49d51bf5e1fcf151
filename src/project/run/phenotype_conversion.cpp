// The conversions of a sample's data before the analyses run.
//
// A genotypic sample is read as phenotypes whose two gene copies are allelic
// texts. build_allele_vectors turns each gene copy into a pseudo-haplotype
// of allele references into the project's allele database; phen_to_gam
// turns each gene copy into a haplotype entry on a definition of the
// project's haplotype list, for the analyses that work on haplotypes.
// haplotype_transf fills a sample from a whole haplotype list, and
// check_phaplodef_redond merges the entries that share one definition.

#include <climits>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "foundation/errors.h"
#include "model/allele_db.h"
#include "model/haplo_db.h"
#include "model/haplo_def.h"
#include "model/locus.h"
#include "project/population.h"
#include "run/settings.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int haplotype_db_not_empty = 156;   // "haplotype DB is not empty: flushing DB"
constexpr int suspicious_transfer = 157;      // "suspicious haplotype DB transfer"
constexpr int unable_to_convert = 149;        // "unable to read genotype frequency"

constexpr std::int64_t amova_task = 512;
constexpr std::int64_t pairwise_fst_task = 1024;

// Replaces the pseudo-haplotypes of ph by the alleles of its two texts,
// each entered into db at its locus with half the phenotype's relative
// frequency. The texts are split as a haplotype definition's content is:
// one character per locus without separator, else the non-empty pieces
// between separators, the k-th of which is locus k.
void replace_pseudo_haplotypes(TPhenotype& ph, TAlleleDB* db, char separator)
{
    double const weight = 0.5 * ph.relFreq;
    auto pseudo_haplotype = [&](my_string const& text) {
        HaploDef carrier;
        carrier.content = text;
        carrier.build_haplovect(db, separator, 0, weight);
        auto h = std::make_unique<TPopHaplotype>();
        h->name = "UNKNOWN";
        h->separator = separator;
        h->printedId = -1;
        h->alleles.Reallocate(static_cast<int>(carrier.alleles.count()));
        for (long k = 0; k < carrier.alleles.count(); ++k) h->alleles.Add(carrier.alleles[k]);
        return h;
    };
    ph.pseudoHapl1 = pseudo_haplotype(ph.alleles1);
    ph.pseudoHapl2 = pseudo_haplotype(ph.alleles2);
}

// The per-phenotype steps: one character per locus, and separator-delimited
// alleles.
void build_pseudo_hapl0(TPhenotype& ph, TAlleleDB* db)
{
    replace_pseudo_haplotypes(ph, db, '\0');
}

void build_pseudo_hapl1(TPhenotype& ph, TAlleleDB* db, char const& separator)
{
    replace_pseudo_haplotypes(ph, db, separator);
}

// text with every run of the locus separator reduced to one separator.
my_string with_single_separators(my_string const& text)
{
    char const separator = ProfileSettings::LocusSeparator;
    if (separator == '\0') return text;
    std::string out;
    for (char const* c = text.text(); *c != '\0'; ++c)
        if (*c != separator || out.empty() || out.back() != separator) out += *c;
    return my_string(out.c_str());
}

// The identifier "h" followed by a number, from number on, that no
// definition of list bears yet.
my_string fresh_identifier(Haplo_DB& list, long& number)
{
    for (;;) {
        HaploDef probe;
        std::string id = "h";
        id += std::to_string(++number);
        probe.id = id.c_str();
        if (list.find_id(probe.id.text()) == INT_MAX) return probe.id;
    }
}

// The definition of list whose content is the gene copy's text (runs of
// separators reduced), which counts w more copies; a new definition of
// that content and w copies when list has none. number is the number of
// the last definition made.
HaploDef* definition_of(Haplo_DB& list, my_string const& geneCopy, int w, long& number)
{
    my_string text = with_single_separators(geneCopy);
    if (HaploDef* const found = list.find(text)) {
        if (found->totalCount > INT_MAX - w) return nullptr;   // the total would not fit an int
        found->totalCount += w;
        return found;
    }
    auto def = std::make_unique<HaploDef>();
    def->id = fresh_identifier(list, number);
    def->content = text;
    def->totalCount = w;
    model::adopt(list.haplotypes, std::move(def));
    return list.haplotypes[list.haplotypes.count() - 1];
}

// Adds w copies of def to the entry of def in entries, or appends one.
void count_on(Population::EntryList& entries, HaploDef* def, int w)
{
    for (long i = 0; i < entries.count(); ++i)
        if (entries[i]->def == def) {
            entries[i]->count += w;
            return;
        }
    model::adopt(entries, std::make_unique<PHaploDef>(PHaploDef{def, w}));
}

}  // namespace

int Population::build_allele_vectors(char const& separator)
{
    if (alleleDB == nullptr) return 1;   // no database to refer to yet
    phenotypes.convert_freq_to_real();
    try {
        for (long i = 0; i < phenotypes.phenotypes.count(); ++i) {
            TPhenotype& ph = *phenotypes.phenotypes[i];
            if (separator == '\0')
                build_pseudo_hapl0(ph, alleleDB);
            else
                build_pseudo_hapl1(ph, alleleDB, separator);
        }
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "Population::build_allele_vectors()", not_enough_memory);
    }
    return 1;
}

// New definitions are named "h" and a number counted on from the size of
// the list, so that the numbers run on over all samples converted in one
// run; a number already borne as an identifier in the list is passed over.
void Population::phen_to_gam(Haplo_DB* list, ProfileSettings*, settings* s)
{
    long const n = phenotypes.phenotypes.count();
    haplotypeEntries.Flush();
    haplotypeEntries.Reallocate(static_cast<int>(2 * n));
    // A conversion rebuilds the gene copies as it rebuilds the entries.
    geneCopyEntries.Flush();
    if (list == nullptr) return;
    bool const byGeneCopy = s != nullptr && (s->TaskNumber & (amova_task | pairwise_fst_task)) != 0;
    long number = list->haplotypes.count();
    try {
        // The gene copies are known before the loop: one block of their
        // number, instead of a block grown and copied once per hundred.
        if (byGeneCopy) {
            std::int64_t copies = 0;
            for (long i = 0; i < n; ++i)
                copies += 2 * static_cast<std::int64_t>(model::whole_count(phenotypes.phenotypes[i]->count));
            if (copies > INT_MAX) {
                refuse_count("gene copies", static_cast<double>(copies));
                return;
            }
            geneCopyEntries.Reallocate(static_cast<int>(copies));
        }
        for (long i = 0; i < n; ++i) {
            TPhenotype const& ph = *phenotypes.phenotypes[i];
            int const w = static_cast<int>(model::whole_count(ph.count));
            HaploDef* const first = definition_of(*list, ph.alleles1, w, number);
            HaploDef* const second = first ? definition_of(*list, ph.alleles2, w, number) : nullptr;
            if (second == nullptr) {
                refuse_count("copies of one haplotype over all samples, with a genotype count of",
                             static_cast<double>(w));
                return;
            }
            if (byGeneCopy)
                for (int k = 0; k < w; ++k) {
                    model::adopt(geneCopyEntries, std::make_unique<PHaploDef>(PHaploDef{first, 1}));
                    model::adopt(geneCopyEntries, std::make_unique<PHaploDef>(PHaploDef{second, 1}));
                }
            count_on(haplotypeEntries, first, w);
            count_on(haplotypeEntries, second, w);
        }
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "Population::phen_to_gam()", not_enough_memory);
    }
    numEntries = static_cast<int>(haplotypeEntries.count());
    fromPhenotypes = 1;
}

void Population::refuse_count(char const* what, double count) const
{
    if (_AOS_)
        *_AOS_ << "\tERROR: sample \"" << name << "\": too many " << what << " " << count
               << " to convert its genotypes into gene copies\n";
    E.error(ERROR, "Population::phen_to_gam()", unable_to_convert);
}

void Population::haplotype_transf(Haplo_DB& list)
{
    char const* const origin = "Population::haplotype_transf()";
    if (haplotypeEntries.count() > 0) {
        haplotypeEntries.Flush();
        E.error(WARNING, origin, haplotype_db_not_empty);
    }
    try {
        for (long i = 0; i < list.haplotypes.count(); ++i) {
            HaploDef* const def = list.haplotypes[i];
            model::adopt(haplotypeEntries, std::make_unique<PHaploDef>(PHaploDef{def, def->totalCount}));
        }
    } catch (std::bad_alloc const&) {
        // The entries made so far stay; the count check below tells.
    }
    if (haplotypeEntries.count() != list.haplotypes.count()) E.error(WARNING, origin, suspicious_transfer);
}

// The merge works in place: a later entry of a definition already met adds
// its count to the first one and is dropped, so nothing is allocated and
// the first entries keep their order.
int Population::check_phaplodef_redond()
{
    for (long i = 1; i < haplotypeEntries.count();) {
        PHaploDef* const later = haplotypeEntries[i];
        PHaploDef* first = nullptr;
        for (long j = 0; j < i && first == nullptr; ++j)
            if (haplotypeEntries[j]->def == later->def) first = haplotypeEntries[j];
        if (first == nullptr) {
            ++i;
            continue;
        }
        first->count += later->count;
        haplotypeEntries.Detach(static_cast<int>(i));
    }
    return 1;
}
