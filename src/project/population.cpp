/*
 * Fills, copies, merges and reports on one sample, which holds its data either as haplotype
 * entries or as individuals, with profile.GenotypicData telling which of the two most methods
 * read. Construction and assignment both go through initialize(), which empties the lists before
 * new values come in. Merging appends the other sample's data and then recomputes the weight from
 * the summed size. The allele database is only pointed to, so a flag inside it, not in the sample,
 * records that the recessive alleles have been entered.
 */
#include "project/population.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "foundation/errors.h"
#include "model/allele_db.h"
#include "model/locus.h"
#include "project/dist_mat.h"
#include "config/settings.h"
#include "report/text_escape.h"
#include "report/tree_data.h"
#include "report/xml_tags.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int phenotype_db_empty = 152;
constexpr int recessive_misplaced = 153;

// Calls f(k, piece) for the k-th non-empty piece of text between
// separators, in order, until f returns false.
template <class F>
void for_each_piece(my_string const& text, char separator, F f)
{
    // Empty pieces are skipped without using up a number: with separator '/', "A//B/" gives piece
    // 0 "A" and piece 1 "B". Here k therefore counts the pieces found, not the separators passed.
    char const* const s = text.text();
    int const length = text.length();
    int k = 0;
    for (int start = 0; start < length;) {
        int end = start;
        while (end < length && s[end] != separator) ++end;
        if (end > start && !f(k++, std::string(s + start, static_cast<std::size_t>(end - start))))
            return;
        start = end + 1;
    }
}

}  // namespace

Population::Population()
{
    initialize();
}

// Default construction comes first because the assignment starts by emptying this object, which
// needs members that are already valid.
Population::Population(Population const& other) : Population()
{
    *this = other;
}

Population::~Population()
{
    clean();
}

void Population::test_methods(settings&) {}

void Population::clean_bnum() {}

// Resets the counters and the database pointer, then drops the lists through clean(). The profile
// is left as it was, so a caller that reuses a sample has to set it again.
void Population::initialize()
{
    name = "";
    index = -1;
    sampleSize = 0.0;
    numEntries = 0;
    num_present = 0;
    ldDegreesOfFreedom = 0;
    fromPhenotypes = 0;
    numDistinctHaplotypes = 0;
    GroupSample = 0;
    alleleDB = nullptr;
    clean();
}

void Population::clean()
{
    DeletePermutationVectors();
    phenotypes.phenotypes.Flush();
    haplotypeEntries.Flush();
    geneCopyEntries.Flush();
    haploDB.empty();
    locusPolymorphic = std::vector<int>();
}

// Assigning new vectors gives the memory back, which clear() would not promise. The two counters
// describe these vectors and have to return to zero with them.
void Population::DeletePermutationVectors()
{
    perm_counts = std::vector<double>();
    present_haplotypes = std::vector<int>();
    num_present = 0;
    perm_length = 0;
}

// The copy leaves out what belongs to one run of the analyses on the source
// (gene-copy entries, permutation vectors, the conversion flag, the count
// of distinct haplotypes, the genotype-assignment list) and the allele
// database, which the sample collection sets on every sample.
// gene_copy_list keeps pointing into this object.
Population& Population::operator=(Population const& other)
{
    // Without this test a self-assignment would wipe its own data, since initialize() runs before
    // anything is read from other.
    if (&other == this) return *this;
    initialize();
    name = other.name;
    index = other.index;
    sampleSize = other.sampleSize;
    copyWeight = other.copyWeight;
    numEntries = other.numEntries;
    recessiveEM = other.recessiveEM;
    pair_sum = other.pair_sum;
    pair_sum_div_n = other.pair_sum_div_n;
    SSD_WI_pop = other.SSD_WI_pop;
    haploDB = other.haploDB;
    phenotypes = other.phenotypes;
    profile = other.profile;
    ldDegreesOfFreedom = other.ldDegreesOfFreedom;
    GroupSample = other.GroupSample;
    try {
        // Each entry is copied into an object that this sample's list owns, but the definitions it
        // names stay in a list held elsewhere and must outlive it.
        for (long i = 0; i < other.haplotypeEntries.count(); ++i)
            model::adopt(haplotypeEntries, std::make_unique<PHaploDef>(*other.haplotypeEntries[i]));
        if (other.haplotypeEntries.count() > 0) locusPolymorphic = other.locusPolymorphic;
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "Population::operator=()", not_enough_memory);
    }
    return *this;
}

// Adds the data of other to this sample, used to pool samples into a group. Individuals take
// precedence: when other has some, its haplotype entries are not read.
Population& Population::operator+=(Population const& other)
{
    try {
        long const phenotypeCount = other.phenotypes.phenotypes.count();
        if (phenotypeCount > 0) {
            for (long i = 0; i < phenotypeCount; ++i)
                model::adopt(phenotypes.phenotypes,
                             std::make_unique<TPhenotype>(*other.phenotypes.phenotypes[i]));
        } else {
            // The entries are read as the sample reader reads them: an
            // identifier met again (in another sample of the group) is one
            // haplotype, two identifiers stay two haplotypes even when their
            // contents are the same. A group of one sample is that sample.
            for (long i = 0; i < other.haplotypeEntries.count(); ++i)
                model::adopt(haplotypeEntries, std::make_unique<PHaploDef>(*other.haplotypeEntries[i]));
            merge_repeated_identifiers();
        }
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "Population::operator+=()", not_enough_memory);
    }
    sampleSize += other.sampleSize;
    // The weight of one gene copy is taken from the summed size, so it must follow the addition:
    // sizes 20 and 30 give 1/50 = 0.02. An empty total gives 0 instead of a division by zero.
    copyWeight = sampleSize != 0.0 ? 1.0 / sampleSize : 0.0;
    alleleDB = other.alleleDB;
    assignHaplotypes = other.assignHaplotypes;
    recessiveEM = other.recessiveEM;
    return *this;
}

// Builds a label of at most nine characters: the first six, then up to three non-blank ones read
// backwards from the end. "Population12" becomes "Popula21n", while a name of seven or eight
// characters keeps just its first six.
my_string Population::get_small_name() const
{
    int const length = name.length();
    char const* const s = name.text();
    std::string label(s, static_cast<std::size_t>(length < 6 ? length : 6));
    if (length > 8) {
        int taken = 0;
        for (int i = length - 1; i >= 6 && taken < 3; --i)
            if (s[i] != ' ') {
                label += s[i];
                ++taken;
            }
    }
    return my_string(label.c_str());
}

// Reads the first entry or individual alone and takes it to stand for the whole sample; an empty
// sample has 0 loci.
int Population::evaluate_nb_loci() const
{
    if (profile.GenotypicData == 0) {
        if (haplotypeEntries.count() == 0) return 0;
        return static_cast<int>(haplotypeEntries[0]->def->alleles.count());
    }
    if (phenotypes.phenotypes.count() == 0) return 0;
    my_string const& text = phenotypes.phenotypes[0]->alleles1;
    char const separator = ProfileSettings::LocusSeparator;
    // Without a separator every character is a locus, so "ACGT" has four; with '/' the text
    // "12/7/" has two.
    if (separator == '\0') return text.length();
    int loci = 0;
    for_each_piece(text, separator, [&loci](int, std::string const&) {
        ++loci;
        return true;
    });
    return loci;
}

void Population::print_population_anchor(int level, settings& s, char const* label)
{
    // The index keeps the anchors of different samples apart: label "FIS" and index 3 give
    // "_FIS3".
    ResultDocContext const run{s.result_file, xmlOutput, s.result_doc_path, s.tree_data_path,
                               s.run_stamp};
    std::string const suffix = std::string("_") + label + std::to_string(index);
    print_js_doc_entry(run, level, suffix.c_str(), name.text());
}

// Lists the pairs of haplotypes at distance 0 from each other. The matrix is read by matrixRow, so
// it must have been computed on the list that numbered these definitions.
int Population::print_out_redondant(Population* other, std::ostream* out, DistMat const& matrix)
{
    if (other == nullptr || out == nullptr) return 1;
    bool headerWritten = false;
    for (long i = 0; i < haplotypeEntries.count(); ++i) {
        HaploDef const& mine = *haplotypeEntries[i]->def;
        // Within one sample j starts after i, so that no haplotype is compared with itself and no
        // pair is printed twice.
        for (long j = other == this ? i + 1 : 0; j < other->haplotypeEntries.count(); ++j) {
            HaploDef const& theirs = *other->haplotypeEntries[j]->def;
            if (matrix(mine.matrixRow, theirs.matrixRow) != 0.0) continue;
            // The heading waits for the first match, so samples that share nothing print nothing.
            if (!headerWritten) {
                *out << "\n   Haplotypes shared between \"" << escape_markup(name) << "\" and \"" << escape_markup(other->name)
                     << "\":\n\n";
                headerWritten = true;
            }
            *out << "\t\t" << escape_markup(mine.id) << " = " << escape_markup(theirs.id) << "\n";
        }
    }
    return 1;
}

// Enters the recessive allele at every locus of the allele database, taking the number of loci
// from the text of the first individual or haplotype.
void Population::make_all_blanks(char const& separator)
{
    if (alleleDB == nullptr || alleleDB->recessiveInserted) return;
    // Set before the data are looked at, so the insertion is tried once per database, even when
    // this sample turns out to be empty.
    alleleDB->recessiveInserted = 1;

    my_string const* modelText = nullptr;
    if (profile.GenotypicData != 0) {
        if (phenotypes.phenotypes.count() > 0) modelText = &phenotypes.phenotypes[0]->alleles1.str();
    } else if (haplotypeEntries.count() > 0) {
        modelText = &haplotypeEntries[0]->def->content.str();
    }
    if (modelText == nullptr) {
        E.error(WARNING, "Population::make_all_blanks()", phenotype_db_empty);
        return;
    }

    // Enters the recessive text at locus k; false (reported) when it is not
    // the first allele of the locus, which stops the insertions.
    auto insert = [this](int k) {
        // InsertAllPos returns the position the allele got, and 0 is the first place.
        if (alleleDB->InsertAllPos(k, profile.RecessiveAllele, 0.0) == 0) return true;
        E.error(ERROR, "Population::make_all_blanks()", recessive_misplaced);
        return false;
    };
    if (separator == '\0') {
        int const n = modelText->length();
        // One locus is made per character, so the old loci go first and room is reserved for n new
        // ones.
        alleleDB->loci.Flush();   // each locus deletes its alleles; the flag stays set
        alleleDB->loci.Reallocate(n);
        for (int k = 0; k < n; ++k)
            if (!insert(k)) return;
        return;
    }
    for_each_piece(*modelText, separator, [&insert](int k, std::string const&) { return insert(k); });
}

void Population::rm_blanks_at_end(char* text)
{
    if (text == nullptr) return;
    // Everything from the first '#' on is cut before the trailing blanks are trimmed, so "ab
    // #note" ends as "ab".
    if (char* const hash = std::strchr(text, '#')) *hash = '\0';
    std::size_t n = std::strlen(text);
    while (n > 1 && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
    // The trimming stops at one character, so a text of blanks alone keeps its first one.
    if (n > 0) text[n] = '\0';
}

std::string Population::removed_missing_note() const
{
    if (removedMissingEntries.empty()) return "";
    bool const genotypic = profile.GenotypicData != 0;
    // The ending follows both the kind of data and the number: "1 individual", "2 individuals", "1
    // gene copy", "3 gene copies".
    std::string note = std::to_string(removedMissingCount) + (genotypic ? " individual" : " gene cop") +
                       (removedMissingCount == 1 ? (genotypic ? "" : "y") : (genotypic ? "s" : "ies")) +
                       " missing at every locus removed (";
    constexpr std::size_t named = 5;
    for (std::size_t i = 0; i < removedMissingEntries.size() && i < named; ++i)
        note += (i > 0 ? ", " : "") + removedMissingEntries[i];
    if (removedMissingEntries.size() > named) note += ", ...";
    // The size counts gene copies, two to an individual: a genotypic size of 48 reads as 24 left.
    long const left = std::lround(genotypic ? sampleSize / 2 : sampleSize);
    return note + "), " + std::to_string(left) + " left";
}
