/*
 * Computes over one sample's phenotype list and builds the derived lists that haplotype estimation
 * and linkage tests work on. The sums run through two shared helpers, one for log-likelihoods and
 * one for whole individuals, and rely on the probabilities and genotypes already held by the
 * phenotypes. The functions that refill a list flush it first, then hand over new phenotypes
 * through model::adopt. When memory runs out they report it through E instead of throwing, and the
 * list keeps what was built up to then, so a caller may find it shorter than asked for.
 */
#include "model/phen_db.h"

#include <cfloat>
#include <cmath>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "model/allele_db.h"
#include "model/locus.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int allele_index_exceeds = 107;
constexpr int allele_not_found = 116;
constexpr int invalid_number_of_loci = 118;
constexpr int phenotypes_changed = 120;

constexpr int max_failed_draws = 100;

// The value of a log-likelihood with an impossible phenotype.
constexpr double impossible = -static_cast<double>(FLT_MAX);

// Sum of count x ln_probability(phenotype) over the list; `impossible` as
// soon as a probability is not above 0 (its log -inf or NaN).
template <class LnProbability>
double log_likelihood(MY_TIArrayAsVector<TPhenotype> const& list, LnProbability ln_probability)
{
    double sum = 0.0;
    for (long i = 0; i < list.count(); ++i) {
        TPhenotype const& p = *list[i];
        double const ln = ln_probability(p);
        // Written as a negated comparison so that NaN is caught as well as minus infinity. The
        // test comes before the multiplication, so an impossible phenotype decides the result even
        // when its count is 0.
        if (!(ln > -HUGE_VAL)) return impossible;
        sum += p.count * ln;
    }
    return sum;
}

// The individuals of the phenotypes taken by `take`, each count truncated
// to an integer; summed as doubles of whole values, so that no count
// overflows.
template <class Take>
long whole_individuals(MY_TIArrayAsVector<TPhenotype> const& list, Take take)
{
    double total = 0.0;
    for (long i = 0; i < list.count(); ++i)
        if (take(*list[i])) total += static_cast<double>(model::whole_count(list[i]->count));
    return model::whole_count(total);
}

// Running sums of the frequencies of a list: cum[0] = 0, cum[i + 1] = the
// sum of the first i + 1 frequencies.
std::vector<double> running_sums(TPopHaploDB const& list)
{
    // One entry longer than the list: frequencies 0.2, 0.3 and 0.5 give 0, 0.2, 0.5 and 1. An
    // empty slot repeats the previous sum, which keeps entry i + 1 matched to haplotype i.
    std::vector<double> cum(1, 0.0);
    for (long i = 0; i < list.haplotypes.count(); ++i) {
        TPopHaplotype const* h = list.haplotypes[i];
        cum.push_back(cum.back() + (h != nullptr ? h->freq : 0.0));
    }
    return cum;
}

// The recessive allele of the locus a single-locus list stands for: the
// first allele of the database locus of its first haplotype's allele.
TAllele* recessive_of(TPopHaploDB const& list, TAlleleDB const* db)
{
    if (list.haplotypes.count() == 0) return nullptr;
    TPopHaplotype const* h = list.haplotypes[0];
    if (h == nullptr || h->alleles.count() == 0 || h->alleles[0] == nullptr) return nullptr;
    return model::first_allele_of_locus(db, h->alleles[0]->locusIndex);
}

// True when the phenotype has both pseudo-haplotypes with at least `loci`
// loci each.
bool has_loci(TPhenotype const& p, long loci)
{
    return p.pseudoHapl1 && p.pseudoHapl2 && p.pseudoHapl1->alleles.count() >= loci &&
           p.pseudoHapl2->alleles.count() >= loci;
}

}  // namespace

// The first argument is the highest index of the initial room, not its size, so 9 makes room for
// 10.
TPhenDB::TPhenDB() : phenotypes(9, 100) {}

TPhenDB::TPhenDB(int const& n, TPopHaploDB const& db, Ran3Generator& gen) : phenotypes(10, 10)
{
    char const* const origin = "TPhenDB::create_random_list()";
    long seed = 1;   // positive: continues the run's stream
    int failures = 0;
    // k advances only once a phenotype has been stored, so a failed draw is repeated rather than
    // leaving a gap. Failures are added up over the whole list, not per phenotype, and the 101st
    // ends it with fewer than n phenotypes.
    for (int k = 0; k < n;) {
        TPopHaplotype const* h1 = db.select_haplotype(gen.draw(seed));
        TPopHaplotype const* h2 = db.select_haplotype(gen.draw(seed));
        if (h1 == nullptr || h2 == nullptr) {
            E.error(ERROR, origin, allele_not_found);
            if (++failures > max_failed_draws) return;
            continue;
        }
        try {
            model::adopt(phenotypes, std::make_unique<TPhenotype>(h1, h2, k));
        } catch (std::bad_alloc const&) {
            E.error(MEMORY, origin, not_enough_memory);
            return;
        }
        ++k;
    }
}

TPhenDB::TPhenDB(TPhenDB const& other) : TPhenDB()
{
    *this = other;
}

TPhenDB& TPhenDB::operator=(TPhenDB const& other)
{
    // Flushing would delete the source's phenotypes if both were the same list.
    if (&other == this) return *this;
    phenotypes.Flush();
    try {
        for (long i = 0; i < other.phenotypes.count(); ++i)
            model::adopt(phenotypes, std::make_unique<TPhenotype>(*other.phenotypes[i]));
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "TPhenDB::operator=()", not_enough_memory);
        // The list holds the phenotypes copied so far, while lnL and inbreedingCoeff still have
        // their former values.
        return *this;
    }
    lnL = other.lnL;
    inbreedingCoeff = other.inbreedingCoeff;
    return *this;
}

void TPhenDB::convert_freq_to_real()
{
    double total = 0.0;
    for (long i = 0; i < phenotypes.count(); ++i) total += phenotypes[i]->count;
    for (long i = 0; i < phenotypes.count(); ++i)
        phenotypes[i]->relFreq = total != 0.0 ? phenotypes[i]->count / total : 0.0;
}

double TPhenDB::calc_ln_likelihood()
{
    // Reads the prob stored in each phenotype, so those must be up to date with the current
    // haplotype frequencies before the call.
    lnL = log_likelihood(phenotypes, [](TPhenotype const& p) { return std::log(p.prob); });
    return lnL;
}

double TPhenDB::link_equil_ln_likelihood() const
{
    return log_likelihood(phenotypes, [](TPhenotype const& p) { return p.link_equil_ln_pheno_prob(); });
}

long TPhenDB::nb_individuals() const
{
    return whole_individuals(phenotypes, [](TPhenotype const&) { return true; });
}

long TPhenDB::missing_individuals(char missing) const
{
    return whole_individuals(phenotypes, [missing](TPhenotype const& p) { return p.missing_data(missing); });
}

double TPhenDB::complete_gene_copies(char missing) const
{
    // Fractions are kept here: complete phenotypes with counts 1.5 and 2 give 7 gene copies,
    // whereas a truncated count of individuals would give 3.
    double sum = 0.0;
    for (long i = 0; i < phenotypes.count(); ++i)
        if (!phenotypes[i]->missing_data(missing)) sum += phenotypes[i]->count;
    return 2.0 * sum;
}

long TPhenDB::estimated_individuals() const
{
    return whole_individuals(phenotypes, [](TPhenotype const& p) { return p.genotypes.count() > 0; });
}

double TPhenDB::estimated_gene_copies() const
{
    double sum = 0.0;
    for (long i = 0; i < phenotypes.count(); ++i)
        if (phenotypes[i]->genotypes.count() > 0) sum += phenotypes[i]->count;
    return 2.0 * sum;
}

long TPhenDB::leave_out_missing(char missing)
{
    // Counted before the removal, because afterwards the phenotypes concerned are no longer in the
    // list.
    long const removed = missing_individuals(missing);
    phenotypes.remove_if([missing](TPhenotype const& p) { return p.missing_data(missing); });
    return removed;
}

int TPhenDB::num_loci() const
{
    if (phenotypes.count() == 0) return 0;
    TPhenotype const* first = phenotypes[0];
    return first->pseudoHapl1 ? static_cast<int>(first->pseudoHapl1->alleles.count()) : 0;
}

void TPhenDB::explode_base()
{
    // The length is fixed before the loop because the copies are appended to the same list; they
    // already have count 1 and must not be visited.
    long const start = phenotypes.count();
    double individuals = 0.0;   // a sum of whole values that cannot overflow
    try {
        for (long i = 0; i < start; ++i) {
            TPhenotype& p = *phenotypes[i];
            // The small addition keeps a count that rounding left just under a whole number, such
            // as 2.99999, from being truncated to 2.
            long const w = model::whole_count(p.count + 0.0001);
            individuals += static_cast<double>(w);
            // The share is divided and the count set to 1 before copying, so the copies inherit
            // both: count 3 with relFreq 0.6 becomes three phenotypes of count 1 and relFreq 0.2.
            if (w > 1) p.relFreq /= static_cast<double>(w);
            p.count = 1.0;
            for (long c = 1; c < w; ++c) model::adopt(phenotypes, std::make_unique<TPhenotype>(p));
        }
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "TPhenDB::explode_base()", not_enough_memory);
        return;
    }
    // A count below 1 gives w = 0, yet its phenotype stays in the list with count 1. The list is
    // then longer than the sum of individuals, which is reported here.
    if (static_cast<double>(phenotypes.count()) != individuals)
        E.error(ERROR, "TPhenDB::explode_base()", phenotypes_changed);
}

template <class Restrict>
TPhenDB& TPhenDB::restrict_from(TPhenDB const& src, Restrict restrict)
{
    // A list restricted from itself is read from a temporary copy, since the flush below would
    // empty the source. The second call sees two different lists and goes straight on.
    if (&src == this) {
        TPhenDB const copy(*this);
        return restrict_from(copy, restrict);
    }
    phenotypes.Flush();
    try {
        for (long i = 0; i < src.phenotypes.count(); ++i) {
            auto working = std::make_unique<TPhenotype>(my_string(), 0.0);
            restrict(*working, *src.phenotypes[i]);
            model::adopt(phenotypes, std::move(working));
        }
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "TPhenDB::create_temp_PhenDB()", not_enough_memory);
        return *this;
    }
    // Taken over as it stands, not recalculated for the restricted loci.
    lnL = src.lnL;
    return *this;
}

TPhenDB& TPhenDB::create_temp_PhenDB(int const* loci, TPhenDB const& src)
{
    return restrict_from(src, [loci](TPhenotype& to, TPhenotype const& from) {
        to.copy_restricted_pheno(loci, from);
    });
}

TPhenDB& TPhenDB::build_sub_PhenDB(int const* mask, TPhenDB const& src)
{
    return restrict_from(src, [mask](TPhenotype& to, TPhenotype const& from) {
        to.build_sub_phenotype(mask, from);
    });
}

void TPhenDB::check_pheno_redundancy()
{
    long const n = phenotypes.count();
    // Flags left from an earlier merge would make phenotypes be skipped here and then deleted.
    for (long i = 0; i < n; ++i) phenotypes[i]->redundant = 0;
    for (long i = 0; i < n; ++i) {
        TPhenotype& p = *phenotypes[i];
        // A phenotype already merged must not collect others, or its count would be lost with it.
        // For P, Q, P with counts 1, 2 and 3, the first P ends with 4, Q keeps 2 and the last P is
        // removed.
        if (p.redundant != 0) continue;
        for (long j = i + 1; j < n; ++j) {
            TPhenotype& q = *phenotypes[j];
            if (q.redundant != 0 || !(p == q)) continue;
            p.count += q.count;
            p.relFreq += q.relFreq;
            q.redundant = 1;
        }
    }
    // The merged phenotypes are deleted; the others keep their order.
    phenotypes.remove_if([](TPhenotype const& p) { return p.redundant != 0; });
}

void TPhenDB::resample(int const& n, TPopHaploDB& list1, TPopHaploDB& list2, long& seed,
                       TAlleleDB* alleleDB, Ran3Generator& gen)
{
    phenotypes.Flush();
    std::vector<double> const cum1 = running_sums(list1);
    std::vector<double> const cum2 = running_sums(list2);
    // An empty haplotype list has a sum of 0 and is refused here too. The phenotypes were flushed
    // above, so a refusal leaves this list empty.
    if (std::fabs(cum1.back() - 1.0) > 0.001 || std::fabs(cum2.back() - 1.0) > 0.001) {
        if (_AOS_) *_AOS_ << "     TPhenDB::resample:  summ of freqs is not 1" << '\n';
        return;
    }
    TAllele* const rec1 = recessive_of(list1, alleleDB);
    TAllele* const rec2 = recessive_of(list2, alleleDB);
    // The running sums have one entry more than there are haplotypes.
    int const size1 = static_cast<int>(cum1.size() - 1);
    int const size2 = static_cast<int>(cum2.size() - 1);
    try {
        for (int k = 0; k < n; ++k) {
            auto p = std::make_unique<TPhenotype>(my_string("UNKNOWN"), 0.0);
            p->build_resam_pheno(n, 2 * k, cum1.data(), size1, cum2.data(), size2, list1, list2,
                                 seed, alleleDB, rec1, rec2, gen);
            model::adopt(phenotypes, std::move(p));
        }
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "TPhenDB::resample()", not_enough_memory);
    }
}

void TPhenDB::permute_alleles(int const* loci, long& seed, Ran3Generator& gen)
{
    char const* const origin = "TPhenDB::permute_alleles()";
    // Any number other than 1 or 2 is reported, but only one below 1 ends the call; the shuffle
    // itself uses just the first locus.
    if (loci[0] != 1 && loci[0] != 2) {
        E.error(ERROR, origin, invalid_number_of_loci);
        if (loci[0] < 1) return;
    }
    long const n = phenotypes.count();
    // The shuffle works on this array of pointers, and the phenotypes are written only after it
    // has finished, so an early return leaves them unchanged.
    std::vector<TAllele*> copies;
    copies.reserve(static_cast<std::size_t>(2 * n));
    for (long j = 0; j < n; ++j) {
        TPhenotype const& p = *phenotypes[j];
        // A phenotype without a first locus has no allele to give.
        if (!has_loci(p, 1)) {
            E.error(ERROR, origin, allele_index_exceeds);
            return;
        }
        copies.push_back(p.pseudoHapl1->alleles[0]);
        copies.push_back(p.pseudoHapl2->alleles[0]);
    }
    long const size = static_cast<long>(copies.size());
    for (long j = 0; j < size; ++j) {
        // Position j is exchanged with one drawn from j to the end, itself included. With 6
        // copies, j = 4 and a draw of 0.7 give 4 + 0.7 x 2 = 5.4, hence 5. A draw of exactly 1
        // would give 6, past the end, which the next test stops.
        long const i = static_cast<long>(j + gen.draw(seed) * static_cast<double>(size - j));
        if (i >= size) {
            E.error(ERROR, origin, allele_index_exceeds);
            return;
        }
        std::swap(copies[j], copies[i]);
    }
    for (long j = 0; j < n; ++j) {
        // Copies 2j and 2j + 1 go back to phenotype j, in the order they were collected. Other
        // loci are not touched, so alleles at the first locus are paired anew with them.
        phenotypes[j]->pseudoHapl1->alleles.set(0, copies[2 * j]);
        phenotypes[j]->pseudoHapl2->alleles.set(0, copies[2 * j + 1]);
    }
}

int TPhenDB::get_num_of_deg_freed() const
{
    // Alleles are told apart by object, not by name. Three at the first locus and four at the
    // second give 2 x 3 = 6; a locus with a single allele gives 0.
    std::set<TAllele const*> first;
    std::set<TAllele const*> second;
    for (long j = 0; j < phenotypes.count(); ++j) {
        TPhenotype const& p = *phenotypes[j];
        if (!has_loci(p, 2)) return 1;
        for (TPopHaplotype const* h : {p.pseudoHapl1.get(), p.pseudoHapl2.get()}) {
            first.insert(h->alleles[0]);
            second.insert(h->alleles[1]);
        }
    }
    // Without phenotypes both sets are empty, and size() - 1 would wrap round to a huge unsigned
    // value.
    if (first.empty()) return 1;
    return static_cast<int>((first.size() - 1) * (second.size() - 1));
}

void TPhenDB::printGenotypeFrequencies(std::ostream& out, double const& threshold)
{
    std::string const dashes(43, '-');
    out << "\n\n"
        << dashes << "\nMaximum-likelihood frequencies of genotypes"
        << "\n"
        << dashes << "\n\n"
        << "(Haplotypes that are not listed above have a negative id)\n\n";
    for (long i = 0; i < phenotypes.count(); ++i)
        phenotypes[i]->printGenotypeFreqs(out, static_cast<int>(i), threshold);
}

bool TPhenDB::verify() const
{
    for (long i = 0; i < phenotypes.count(); ++i) {
        TPhenotype const* p = phenotypes[i];
        if (p == nullptr) return false;
        // A phenotype lacking one or both pseudo-haplotypes is accepted; lengths are compared only
        // when both are there.
        if (p->pseudoHapl1 && p->pseudoHapl2 &&
            p->pseudoHapl1->alleles.count() != p->pseudoHapl2->alleles.count())
            return false;
        for (long g = 0; g < p->genotypes.count(); ++g) {
            TGenotype const* genotype = p->genotypes[g];
            if (genotype == nullptr || genotype->hapl1 == nullptr || genotype->hapl2 == nullptr)
                return false;
        }
    }
    return true;
}
