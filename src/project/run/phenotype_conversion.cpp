// The conversions of a sample's data before the analyses run.
//
// A genotypic sample is read as phenotypes whose two gene copies are allelic
// texts. build_allele_vectors turns each gene copy into a pseudo-haplotype
// of allele references into the project's allele database; phen_to_gam
// turns each gene copy into a haplotype entry on a definition of the
// project's haplotype list, for the analyses that work on haplotypes.
// haplotype_transf fills a sample from a whole haplotype list, and
// check_phaplodef_redond merges the entries that share one definition.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/position_index.h"
#include "model/allele_db.h"
#include "model/haplo_db.h"
#include "model/haplo_def.h"
#include "model/locus.h"
#include "project/population.h"
#include "config/settings.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int haplotype_db_not_empty = 156;   // "haplotype DB is not empty: flushing DB"
constexpr int suspicious_transfer = 157;      // "suspicious haplotype DB transfer"
constexpr int unable_to_convert = 149;        // "unable to read genotype frequency"

constexpr std::int64_t amova_task = 512;
constexpr std::int64_t pairwise_fst_task = 1024;

// A gene copy being entered: the rest of its text and its pseudo-haplotype.
struct GeneCopy {
    std::string_view rest;
    double weight = 0.0;
    TPopHaplotype* haplotype = nullptr;
};

std::string_view view_of(my_string const& text)
{
    return {text.text(), static_cast<std::size_t>(text.length())};
}

// The number of loci of a gene copy's text: one a character without
// separator, else one a non-empty piece between separators.
long pieces_of(my_string const& text, char separator)
{
    if (separator == '\0') return text.length();
    long pieces = 0;
    char previous = separator;
    for (char const* c = text.text(); *c != '\0'; previous = *c++)
        if (*c != separator && previous == separator) ++pieces;
    return pieces;
}

// A new pseudo-haplotype coded over db, with room for `loci` loci.
std::unique_ptr<TPopHaplotype> pseudo_haplotype(TAlleleDB const* db, char separator, long loci)
{
    auto h = std::make_unique<TPopHaplotype>();
    h->name = "UNKNOWN";
    h->separator = separator;
    h->printedId = -1;
    h->alleles.code_over(db, loci);
    return h;
}

// The next non-empty piece between separators of the copy's text (empty
// when none is left), which the copy then leaves behind.
std::string_view next_piece(GeneCopy& copy, char separator)
{
    char const* at = copy.rest.data();
    char const* const end = at + copy.rest.size();
    while (at < end && *at == separator) ++at;
    char const* stop = at;
    while (stop < end && *stop != separator) ++stop;
    copy.rest = std::string_view(stop, static_cast<std::size_t>(end - stop));
    return std::string_view(at, static_cast<std::size_t>(stop - at));
}

// The alleles of a block of loci of the database while the gene copies
// are entered: for each locus its stored alleles' names and counts, then
// the alleles met for the first time, in order, with an index of their
// names. Short names stand inline, so matching a piece touches no allele
// object; the counts receive the same additions in the same order as the
// stored alleles would, and go back to the database when the block is done.
class LocusBlock {
public:
    // Takes loci first .. first + n - 1 (those db holds).
    void load(TAlleleDB const& db, long first, long n)
    {
        first_ = first;
        loci_.resize(static_cast<std::size_t>(n));
        names_.resize(static_cast<std::size_t>(n));
        for (long j = 0; j < n; ++j) {
            std::vector<Allele>& list = loci_[static_cast<std::size_t>(j)];
            list.clear();
            names_[static_cast<std::size_t>(j)].clear();
            if (first + j >= db.loci.count()) continue;
            TLocus const& locus = *db.loci[first + j];
            for (long p = 0; p < locus.alleles.count(); ++p)
                list.push_back({locus.alleles[p]->name.text(), locus.alleles[p]->count, true});
        }
    }

    // The position in locus k of the allele named piece, whose count
    // grows by w; a new name takes the next position with count w.
    std::uint32_t enter(long k, std::string_view piece, double w)
    {
        auto const j = static_cast<std::size_t>(k - first_);
        std::vector<Allele>& list = loci_[j];
        std::string_view const name = model::name_part(piece);
        auto const name_at = [&list](long q) { return std::string_view(list[static_cast<std::size_t>(q)].name); };
        long const p = names_[j].find(name, static_cast<long>(list.size()), name_at);
        if (p >= 0) {
            list[static_cast<std::size_t>(p)].count += w;
            return static_cast<std::uint32_t>(p);
        }
        list.push_back({std::string(name), w, false});
        return static_cast<std::uint32_t>(list.size() - 1);
    }

    // Gives the stored alleles their counts and appends the new ones, locus
    // by locus in index order (a locus with a new allele follows one that
    // db holds or that this block gave an allele).
    void store(TAlleleDB& db) const
    {
        for (std::size_t j = 0; j < loci_.size(); ++j) {
            int const k = static_cast<int>(first_ + static_cast<long>(j));
            for (std::size_t p = 0; p < loci_[j].size(); ++p) {
                Allele const& a = loci_[j][p];
                if (a.stored)
                    db.loci[k]->alleles[static_cast<long>(p)]->count = a.count;
                else
                    (void)db.insert_text(k, a.name, a.count);
            }
        }
    }

private:
    struct Allele {
        std::string name;
        double count;
        bool stored;   // false: met for the first time in this block
    };
    long first_ = 0;
    std::vector<std::vector<Allele>> loci_;
    std::vector<foundation::PositionIndex<std::string, foundation::TextHash>> names_;   // beside loci_
};

// Enters the k-th piece of every gene copy at locus k with the copy's
// weight, and appends its position in the locus to the copy's
// pseudo-haplotype. Each locus receives its pieces in the order of the
// copies, as entering the copies one after the other would give it, so
// that the loci, the order of their alleles and the sums of their counts
// are the same; the loci are taken in blocks, each block for all the
// copies in turn, so that a block's alleles stay at hand while the copies
// pass through them.
void enter_separated(std::vector<GeneCopy>& copies, TAlleleDB& db, char separator)
{
    constexpr long block = 256;
    LocusBlock alleles;
    for (long first = 0;; first += block) {
        alleles.load(db, first, block);
        bool entered = false;
        for (GeneCopy& copy : copies)
            // A copy reaches the block having taken exactly its first
            // loci, unless its text ran out before.
            for (long k = first; k < first + block; ++k) {
                std::string_view const piece = next_piece(copy, separator);
                if (piece.empty()) break;
                copy.haplotype->alleles.add_position(alleles.enter(k, piece, copy.weight));
                entered = true;
            }
        if (!entered) return;
        alleles.store(db);
    }
}

// Enters the two gene copies of ph, one character per locus, with half the
// phenotype's relative frequency: character k of each at locus k.
void enter_characters(TPhenotype const& ph, TAlleleDB& db)
{
    std::string_view const texts[] = {view_of(ph.alleles1), view_of(ph.alleles2)};
    db.enter_characters(texts, 0.5 * ph.relFreq);
    // Each character merged with the first allele of its locus beginning
    // with it.
    TPopHaplotype* const haplotypes[] = {ph.pseudoHapl1.get(), ph.pseudoHapl2.get()};
    for (int c = 0; c < 2; ++c)
        for (std::size_t k = 0; k < texts[c].size(); ++k) {
            int const position = db.loci[static_cast<long>(k)]->find_first_char(texts[c][k]);
            haplotypes[c]->alleles.add_position(static_cast<std::uint32_t>(position));
        }
}

// Replaces the pseudo-haplotypes of every phenotype of list by the alleles
// of its two texts, each entered into db at its locus with half the
// phenotype's relative frequency. The texts are split as a haplotype
// definition's content is: one character per locus without separator,
// else the non-empty pieces between separators, the k-th of which is
// locus k. The database receives the alleles as it would from the gene
// copies entered one after the other, phenotype by phenotype.
void replace_pseudo_haplotypes(MY_TIArrayAsVector<TPhenotype>& list, TAlleleDB& db, char separator)
{
    std::vector<GeneCopy> copies;
    copies.reserve(static_cast<std::size_t>(2 * list.count()));
    // The reader gives every gene copy of a sample the same number of loci:
    // that of the first copy is the room each pseudo-haplotype needs.
    long const loci = list.count() > 0 ? pieces_of(list[0]->alleles1, separator) : 0;
    for (long i = 0; i < list.count(); ++i) {
        TPhenotype& ph = *list[i];
        ph.pseudoHapl1 = pseudo_haplotype(&db, separator, loci);
        ph.pseudoHapl2 = pseudo_haplotype(&db, separator, loci);
        if (separator == '\0') {
            enter_characters(ph, db);
            continue;
        }
        copies.push_back({view_of(ph.alleles1), 0.5 * ph.relFreq, ph.pseudoHapl1.get()});
        copies.push_back({view_of(ph.alleles2), 0.5 * ph.relFreq, ph.pseudoHapl2.get()});
    }
    if (!copies.empty()) enter_separated(copies, db, separator);
}

// The gene copy's text with every run of the locus separator reduced to
// one separator: the gene copy's own text, shared, when it has no run.
foundation::SharedText with_single_separators(foundation::SharedText const& text)
{
    char const separator = ProfileSettings::LocusSeparator;
    if (separator == '\0') return text;
    std::string out;
    for (char const* c = text.text(); *c != '\0'; ++c)
        if (*c != separator || out.empty() || out.back() != separator) out += *c;
    if (out.size() == static_cast<std::size_t>(text.length())) return text;
    return foundation::SharedText(whole_text(out));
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
// that content and w copies when list has none, which shares the gene
// copy's text and the codes of its pseudo-haplotype (building the list's
// vectors keeps them when they are the definition's alleles). number is
// the number of the last definition made.
HaploDef* definition_of(Haplo_DB& list, foundation::SharedText const& geneCopy, TPopHaplotype const* pseudo, int w,
                        long& number)
{
    foundation::SharedText const text = with_single_separators(geneCopy);
    if (HaploDef* const found = list.find(text)) {
        if (found->totalCount > INT_MAX - w) return nullptr;   // the total would not fit an int
        found->totalCount += w;
        return found;
    }
    auto def = std::make_unique<HaploDef>();
    def->id = fresh_identifier(list, number);
    def->content = text;
    if (pseudo != nullptr && pseudo->alleles.code_width() != 0 && text.shares(geneCopy)) def->alleles = pseudo->alleles;
    def->totalCount = w;
    model::adopt(list.haplotypes, std::move(def));
    return list.haplotypes[list.haplotypes.count() - 1];
}

// The definitions of a sample's entries, by position.
using EntryIndex = foundation::PositionIndex<HaploDef const*>;

// Adds w copies of def to the entry of def in entries, or appends one;
// index is that of the entries, which change only here.
void count_on(Population::EntryList& entries, EntryIndex& index, HaploDef* def, int w)
{
    long const at = index.find(def, entries.count(), [&entries](long k) { return entries[k]->def; });
    if (at >= 0) {
        entries[at]->count += w;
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
        replace_pseudo_haplotypes(phenotypes.phenotypes, *alleleDB, separator);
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
    EntryIndex entryIndex;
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
            HaploDef* const first = definition_of(*list, ph.alleles1, ph.pseudoHapl1.get(), w, number);
            HaploDef* const second =
                first ? definition_of(*list, ph.alleles2, ph.pseudoHapl2.get(), w, number) : nullptr;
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
            count_on(haplotypeEntries, entryIndex, first, w);
            count_on(haplotypeEntries, entryIndex, second, w);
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
// its count to the first one and is dropped, and the first entries close
// up in their order. The first entries are found through an index of the
// definitions kept so far.
int Population::check_phaplodef_redond()
{
    PHaploDef** const entries = haplotypeEntries.items();
    long const n = haplotypeEntries.count();
    EntryIndex kept;
    long size = 0;   // entries kept: entries[0 .. size - 1]
    for (long i = 0; i < n; ++i) {
        PHaploDef* const entry = entries[i];
        long const first = kept.find(entry->def, size, [entries](long k) { return entries[k]->def; });
        if (first < 0) {
            entries[size++] = entry;
            continue;
        }
        entries[first]->count += entry->count;
        if (haplotypeEntries.owns_elements()) delete entry;
    }
    // The slots past the kept entries hold moved or deleted entries.
    std::fill(entries + size, entries + n, nullptr);
    haplotypeEntries.set_count(size);
    return 1;
}

void Population::merge_repeated_identifiers()
{
    (void)check_phaplodef_redond();
    numEntries = static_cast<int>(haplotypeEntries.count());
}
