/*
 * Works out which phased haplotype pairs can explain an unphased genotype, then weighs and prints
 * them once haplotype frequencies are known. enumeration_steps decides how many phase assignments
 * to visit, build_genotypes walks them with a binary counter, and the two gametes of a step go
 * into a TPopHaploDB, whose stored objects the genotype then refers to. Because that list merges
 * equal haplotypes, comparing addresses is enough to recognise homozygotes and repeated genotypes.
 * printGenotypeFreqs reads the freq of those shared haplotypes, so it must run after their
 * estimation and while the list still holds them. Restricted phenotypes start without genotypes
 * and must be enumerated again.
 */
#include "model/phenotype.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iomanip>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "model/allele_db.h"
#include "model/locus.h"
#include "report/text_escape.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int too_many_heterozygous_loci = 114;
constexpr int non_selected_alleles = 115;
constexpr int zero_probability = 117;

char const* const build_origin = "TPhenotype::build_genotypes()";

// A fresh empty working haplotype named "UNKNOWN".
std::unique_ptr<TPopHaplotype> unknown_haplotype()
{
    auto h = std::make_unique<TPopHaplotype>();
    h->name = "UNKNOWN";
    return h;
}

std::unique_ptr<TPopHaplotype> copy_of(TPopHaplotype const* h)
{
    return h != nullptr ? std::make_unique<TPopHaplotype>(*h) : nullptr;
}

// The recessive allele of the locus of a: the first allele of locus i of
// the database, i being a's subPosition or its locusIndex.
TAllele* recessive_allele(TAllele const* a, TAlleleDB const* db, bool bySubPosition)
{
    // bySubPosition suits alleles that went through TPopHaplotype::build_sub_haplotype, which
    // writes subPosition into the allele object itself; otherwise locusIndex picks the locus. When
    // null comes back, phase_step leaves the locus as it is.
    if (a == nullptr) return nullptr;
    return model::first_allele_of_locus(db, bySubPosition ? a->subPosition : a->locusIndex);
}

// The first allele of the haplotype of a single-locus list drawn at u: the
// first index i with u <= cum[i + 1] (cum[0] = 0, running sums of the
// frequencies), or the last index when u lies beyond the total.
TAllele* draw_allele(double const* cum, int const& size, TPopHaploDB const& list, long& seed,
                     Ran3Generator& gen)
{
    // The draw comes before the test for an empty list, so a call consumes one number whatever the
    // list holds and later draws keep their place in the stream.
    double const u = gen.draw(seed);
    long const n = std::min<long>(size, list.haplotypes.count());
    if (n < 1) return nullptr;
    // With cum = {0, 0.5, 0.8, 1} and u = 0.6, index 0 fails because 0.6 > 0.5 and index 1 is
    // taken because 0.6 <= 0.8. With u = 0.9 the search ends at index 2 without reading cum[3], so
    // running sums that end slightly below 1 through rounding still yield a haplotype.
    long i = 0;
    while (i < n - 1 && !(u <= cum[i + 1])) ++i;
    TPopHaplotype const* h = list.haplotypes[i];
    return h != nullptr && h->alleles.count() > 0 ? h->alleles[0] : nullptr;
}

// The expected frequency of a genotype from its haplotypes' frequencies and
// inbreeding terms.
double genotype_frequency(TGenotype const& g)
{
    TPopHaplotype const& h1 = *g.hapl1;
    TPopHaplotype const& h2 = *g.hapl2;
    // Same object means homozygote: TPopHaploDB::insert returns the stored haplotype for an equal
    // one, so both gametes of a homozygote point to one entry. Two separate copies of equal
    // haplotypes would be taken for a heterozygote.
    if (&h1 == &h2) {
        double const p = h1.freq;
        return p * p * (1.0 + p * (1.0 - p) * h1.inbreedingTerm);
    }
    // The factor 2 counts the two ways of receiving the pair: frequencies 0.3 and 0.2 with a zero
    // inbreeding term give 0.12.
    return 2.0 * h1.freq * h2.freq * (1.0 - h2.inbreedingTerm);
}

// Sets a and b, copies of the two gene copies, to the phase of one step of
// the enumeration, given by the counter bits. Without recessive steps bit
// t - 1 exchanges the alleles at heterozygous locus het[t] (the first keeps
// its orientation). With them bit n acts on locus n: it exchanges the
// alleles of a heterozygous locus, and at a homozygous-looking locus puts
// the recessive allele on b when the locus' allele is not the recessive one.
void phase_step(TPopHaplotype& a, TPopHaplotype& b, long const* het, long h, int const* bits,
                bool recessive_steps, TAlleleDB const* alleleDB, bool bySubPosition)
{
    auto exchange = [&](long n) {
        TAllele* const x = a.alleles[n];
        a.alleles.set(n, b.alleles[n]);
        b.alleles.set(n, x);
    };
    // With het = {1, 3, 4}, h = 3 and bits {1, 0}, locus 3 is exchanged while loci 1 and 4 stay.
    // Holding the first heterozygous locus still avoids visiting the mirror image of an
    // assignment, which is the same genotype.
    if (!recessive_steps) {
        for (long t = 1; t < h; ++t)
            if (bits[t - 1] != 0) exchange(het[t]);
        return;
    }
    // Take two loci, the first heterozygous x/y, the second showing D twice with recessive allele
    // r. Bits 00 and 10 both give xD/yD, 01 gives xD/yr and 11 gives yD/xr. The first heterozygous
    // locus therefore needs a bit here too: once b carries a recessive allele, exchanging x and y
    // makes a different genotype.
    for (long n = 0; n < a.alleles.count(); ++n) {
        if (bits[n] == 0) continue;
        TAllele* const x = a.alleles[n];
        if (x != b.alleles[n]) {
            exchange(n);
            continue;
        }
        TAllele* recessive = recessive_allele(x, alleleDB, bySubPosition);
        if (recessive != nullptr && x != recessive) {
            b.alleles.set(n, recessive);
            // The mark reaches the list only if insert has to append b; an equal haplotype already
            // stored keeps its own value. TPopHaploDB::assign_rand_init_freq gives marked
            // haplotypes a constant starting weight.
            b.fixed = 1;
        }
    }
}

}  // namespace

long model::whole_count(double count)
{
    // NaN has to go first: it fails both range comparisons below and would reach the cast, which
    // is undefined for it.
    if (std::isnan(count)) return 0;
    // 2^63: every double strictly between -2^63 and 2^63 converts to long.
    constexpr double limit = 9223372036854775808.0;
    // Casting a double outside the range of long is undefined, so such values are clamped before
    // the cast. Inside the range the fraction is dropped towards zero: 3.9 gives 3 and -3.9 gives
    // -3.
    if (count >= limit) return LONG_MAX;
    if (count <= -limit) return LONG_MIN;
    return static_cast<long>(count);
}

TAllele* model::first_allele_of_locus(TAlleleDB const* db, long i)
{
    if (db == nullptr || i < 0 || i >= db->loci.count()) return nullptr;
    TLocus const* locus = db->loci[i];
    if (locus == nullptr || locus->alleles.count() == 0) return nullptr;
    return locus->alleles[0];
}

TPhenotype::TPhenotype(my_string const& name, double const& count) : name(name), count(count) {}

TPhenotype::TPhenotype(TPopHaplotype const* h1, TPopHaplotype const* h2, int const& n)
    : name(std::to_string(n).c_str()), count(1.0)
{
    // Either both copies are made or both pointers end up null, so a shortage of memory leaves no
    // phenotype with just one of its two gene copies.
    try {
        pseudoHapl1 = copy_of(h1);
        pseudoHapl2 = copy_of(h2);
    } catch (std::bad_alloc const&) {
        pseudoHapl1.reset();
        pseudoHapl2.reset();
        E.error(MEMORY, "TPhenotype::TPhenotype(TPopHaplotype* , TPopHaplotype* , int)",
                not_enough_memory);
    }
}

// The assignment appends genotypes to those already held; starting from an empty list here makes
// the result hold just the source's.
TPhenotype::TPhenotype(TPhenotype const& other) : count(0.0)
{
    *this = other;
}

TPhenotype::~TPhenotype()
{
    delete_pheno();
}

TPhenotype& TPhenotype::operator=(TPhenotype const& other)
{
    // More than a shortcut: assigning a phenotype to itself would append to the genotype list
    // while the loop below walks it, and the loop's end would keep moving away.
    if (&other == this) return *this;
    name = other.name;
    count = other.count;
    relFreq = other.relFreq;
    prob = other.prob;
    numGenotypes = other.numGenotypes;
    numHetero = other.numHetero;
    allHomozygous = other.allHomozygous;
    try {
        pseudoHapl1 = copy_of(other.pseudoHapl1.get());
        pseudoHapl2 = copy_of(other.pseudoHapl2.get());
        for (long i = 0; i < other.genotypes.count(); ++i)
            if (other.genotypes[i] != nullptr)
                model::adopt(genotypes, std::make_unique<TGenotype>(*other.genotypes[i]));
    } catch (std::bad_alloc const&) {
        // After a shortage the name, count and other numbers are already those of the source,
        // while the allelic texts and redundant keep their former values.
        pseudoHapl1.reset();
        pseudoHapl2.reset();
        E.error(MEMORY, "TPhenotype::operator=()", not_enough_memory);
        return *this;
    }
    alleles1 = other.alleles1;
    alleles2 = other.alleles2;
    redundant = other.redundant;
    return *this;
}

int TPhenotype::operator==(TPhenotype const& other) const
{
    if (!pseudoHapl1 || !pseudoHapl2 || !other.pseudoHapl1 || !other.pseudoHapl2) return 0;
    long const loci = pseudoHapl1->alleles.count();
    if (pseudoHapl2->alleles.count() < loci || other.pseudoHapl1->alleles.count() < loci ||
        other.pseudoHapl2->alleles.count() < loci)
        return 0;
    // Both orders are tried afresh at each locus, so phase plays no part: x/y then u/v matches y/x
    // then u/v. The length test above keeps the indexes valid in all four haplotypes.
    for (long n = 0; n < loci; ++n) {
        TAllele const* a1 = pseudoHapl1->alleles[n];
        TAllele const* a2 = pseudoHapl2->alleles[n];
        TAllele const* b1 = other.pseudoHapl1->alleles[n];
        TAllele const* b2 = other.pseudoHapl2->alleles[n];
        if (!((a1 == b1 && a2 == b2) || (a1 == b2 && a2 == b1))) return 0;
    }
    return 1;
}

bool TPhenotype::missing_data(char missing) const
{
    for (TPopHaplotype const* h : {pseudoHapl1.get(), pseudoHapl2.get()}) {
        if (h == nullptr) continue;
        for (long k = 0; k < h->alleles.count(); ++k)
            if (model::is_missing(h->alleles[k], missing)) return true;
    }
    return false;
}

void TPhenotype::delete_pheno()
{
    // The pseudo-haplotype objects stay allocated with no alleles, so they are not null
    // afterwards. count, numGenotypes and numHetero keep their values.
    if (pseudoHapl1) pseudoHapl1->alleles.Flush();
    if (pseudoHapl2) pseudoHapl2->alleles.Flush();
    name = "";
    alleles1 = "";
    alleles2 = "";
    genotypes.Flush();
}

void TPhenotype::set_pseudo_hapl(TPopHaplotype const& h, int const& which)
{
    if (which != 0 && which != 1) return;
    std::unique_ptr<TPopHaplotype>& target = which == 0 ? pseudoHapl1 : pseudoHapl2;
    try {
        // The copy is complete before the old haplotype is released, so h may be the very
        // haplotype being replaced.
        target = std::make_unique<TPopHaplotype>(h);
    } catch (std::bad_alloc const&) {
        target.reset();
        E.error(MEMORY, "TPhenotype::set_pseudo_hapl()", not_enough_memory);
    }
}

long TPhenotype::heterozygous_loci() const
{
    // -1 keeps "cannot be compared" apart from 0, which means homozygous throughout;
    // enumeration_steps refuses the former and gives the latter one step.
    if (!pseudoHapl1 || !pseudoHapl2) return -1;
    long const loci = pseudoHapl1->alleles.count();
    if (pseudoHapl2->alleles.count() != loci) return -1;
    long h = 0;
    for (long n = 0; n < loci; ++n)
        if (pseudoHapl1->alleles[n] != pseudoHapl2->alleles[n]) ++h;
    return h;
}

void TPhenotype::binary_inc(int* bits, int const& n)
{
    // bits[0] is the lowest digit: with n = 3, {1, 1, 0} becomes {0, 0, 1}, that is 3 becomes 4.
    // When all n digits are set the carry lands in bits[n], hence the extra element.
    int i = 0;
    while (i < n && bits[i] != 0) bits[i++] = 0;
    bits[i] = 1;
}

bool TPhenotype::add_genotype(TPopHaplotype* hA, TPopHaplotype* hB)
{
    // The pair is unordered, so both orders are compared. A pair already held counts as success
    // without raising numGenotypes, which is how mirror images met under the recessive rule
    // collapse into one genotype.
    for (long i = 0; i < genotypes.count(); ++i) {
        TGenotype const* g = genotypes[i];
        if (g == nullptr) continue;
        if ((g->hapl1 == hA && g->hapl2 == hB) || (g->hapl1 == hB && g->hapl2 == hA)) return true;
    }
    try {
        model::adopt(genotypes, std::make_unique<TGenotype>(hA, hB));
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "TPhenotype::build_genotypes", not_enough_memory);
        return false;
    }
    ++numGenotypes;
    return true;
}

long TPhenotype::enumeration_steps(int recessive, char const* origin, bool& recessiveRule)
{
    long const h = heterozygous_loci();
    if (h < 0) {
        // Without two gene copies of equal length there is nothing to phase.
        numHetero = 0;
        allHomozygous = 0;
        numGenotypes = 0;
        E.error(ERROR, origin, zero_probability);
        return -1;
    }
    long const loci = pseudoHapl1->alleles.count();
    numHetero = static_cast<int>(h);
    // With recessive data a locus that looks homozygous may hide a recessive allele, so the
    // phenotype is not flagged even when h is 0.
    allHomozygous = h == 0 && recessive == 0 ? 1 : 0;
    // With recessive data every locus takes part in the enumeration.
    recessiveRule = recessive != 0 && h < loci;
    // The recessive rule is off when all loci are heterozygous, since no second copy can then be
    // hidden. The limit applies to what is enumerated: 40 loci with 3 heterozygous are refused
    // under the rule, but take 4 steps without it.
    if ((recessiveRule ? loci : h) > max_enumerated_loci) {
        numGenotypes = 0;
        E.error(ERROR, origin, too_many_heterozygous_loci);
        return -1;
    }
    // Up to 2^32 steps: counted in 64 bits.
    long steps = 0;
    // Without the rule h = 3 gives 4 steps, half of the 8 orientations being mirror images, and h
    // = 0 or 1 gives one. Under it 3 loci give 8. A nonzero numGenotypes left from earlier is
    // taken as the number of steps, so code that changes the gene copies must clear it first, as
    // restrict_from does.
    if (recessiveRule)
        steps = 1L << loci;
    else if (numGenotypes != 0)
        steps = numGenotypes;
    else
        steps = h > 1 ? 1L << (h - 1) : 1;
    numGenotypes = 0;
    return steps;
}

void TPhenotype::build_genotypes(TPopHaploDB& db, TAlleleDB* alleleDB, int const& recessive,
                                 bool bySubPosition)
{
    bool recessive_steps = false;
    long const steps = enumeration_steps(recessive, build_origin, recessive_steps);
    if (steps < 0) return;
    long const loci = pseudoHapl1->alleles.count();
    long const h = numHetero;

    std::vector<long> het;
    std::vector<int> bits;
    try {
        // At least loci + 1 digits are needed: after the last step of a recessive enumeration
        // binary_inc carries into bits[loci].
        bits.assign(static_cast<std::size_t>(loci + 6), 0);
        for (long n = 0; n < loci; ++n)
            if (pseudoHapl1->alleles[n] != pseudoHapl2->alleles[n]) het.push_back(n);
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, build_origin, not_enough_memory);
        return;
    }

    TPopHaplotype a;
    TPopHaplotype b;
    for (long s = 0; s < steps; ++s) {
        // phase_step alters a and b in place and expects the original orientation, so both are
        // restored at each step.
        a = *pseudoHapl1;
        b = *pseudoHapl2;
        a.fixed = b.fixed = 0;
        phase_step(a, b, het.data(), h, bits.data(), recessive_steps, alleleDB, bySubPosition);
        // Inserting b before a fixes the order of new entries, and with it which random number
        // each receives in assign_rand_init_freq. When a equals b both calls return one entry,
        // whose freq rises by 2 in that step.
        TPopHaplotype* hB = db.insert(b, 1.0);
        TPopHaplotype* hA = db.insert(a, 1.0);
        // A list that cannot grow has reported it; the enumeration stops.
        if (hA == nullptr || hB == nullptr || !add_genotype(hA, hB)) return;
        binary_inc(bits.data(), static_cast<int>(loci));
    }
}

template <class Restrict>
void TPhenotype::restrict_from(TPhenotype const& src, Restrict restrict, char const* origin)
{
    // The new haplotypes are built aside and moved in at the end.
    std::unique_ptr<TPopHaplotype> first;
    std::unique_ptr<TPopHaplotype> second;
    try {
        first = unknown_haplotype();
        second = unknown_haplotype();
    } catch (std::bad_alloc const&) {
        pseudoHapl1.reset();
        pseudoHapl2.reset();
        E.error(MEMORY, origin, not_enough_memory);
        return;
    }
    // Everything is read from src before this phenotype changes, so src may
    // be this phenotype itself.
    if (src.pseudoHapl1) restrict(*first, *src.pseudoHapl1);
    if (src.pseudoHapl2) restrict(*second, *src.pseudoHapl2);
    name = src.name;
    count = src.count;
    relFreq = src.relFreq;
    prob = src.prob;
    // Zero makes the next enumeration_steps count the assignments of the restricted loci instead
    // of reusing the source's number.
    numGenotypes = 0;
    alleles1 = src.alleles1;
    alleles2 = src.alleles2;
    redundant = 0;
    genotypes.Flush();
    pseudoHapl1 = std::move(first);
    pseudoHapl2 = std::move(second);
}

TPhenotype& TPhenotype::copy_restricted_pheno(int const* loci, TPhenotype const& src)
{
    int const hetero = src.numHetero;
    restrict_from(
        src, [loci](TPopHaplotype& to, TPopHaplotype const& from) { to.copy_restricted_hapl(loci, from); },
        "TPhenotype::copy_restricted_pheno()");
    // This is still the count over the source's loci and may exceed what the kept loci show;
    // enumeration_steps recounts it.
    numHetero = hetero;
    return *this;
}

TPhenotype& TPhenotype::build_sub_phenotype(int const* mask, TPhenotype const& src)
{
    restrict_from(
        src, [mask](TPopHaplotype& to, TPopHaplotype const& from) { to.build_sub_haplotype(mask, from); },
        "TPhenotype::build_sub_phenotype()");
    numHetero = 0;
    return *this;
}

void TPhenotype::build_resam_pheno(int const& n, int const& k, double const* cum1, int const& size1,
                                   double const* cum2, int const& size2, TPopHaploDB const& list1,
                                   TPopHaploDB const& list2, long& seed, TAlleleDB*, TAllele* rec1,
                                   TAllele* rec2, Ran3Generator& gen)
{
    std::unique_ptr<TPopHaplotype> first;
    std::unique_ptr<TPopHaplotype> second;
    try {
        first = unknown_haplotype();
        second = unknown_haplotype();
    } catch (std::bad_alloc const&) {
        pseudoHapl1.reset();
        pseudoHapl2.reset();
        E.error(MEMORY, "TPhenotype::build_resam_pheno()", not_enough_memory);
        return;
    }
    name = std::to_string(k).c_str();
    count = 1.0;
    relFreq = 1.0 / n;
    prob = 0.0;
    numGenotypes = 0;
    numHetero = 2;

    // The order of the four draws, locus one then locus two for each gene copy, decides which
    // random numbers go where; changing it changes the results for a given seed.
    TAllele* a1 = draw_allele(cum1, size1, list1, seed, gen);
    TAllele* b1 = draw_allele(cum2, size2, list2, seed, gen);
    TAllele* a2 = draw_allele(cum1, size1, list1, seed, gen);
    TAllele* b2 = draw_allele(cum2, size2, list2, seed, gen);
    // A recessive copy is seen as the other copy; two recessive copies stay.
    if (a1 == rec1) a1 = a2;
    // This must follow the test on a1. Drawn as recessive and D, a1 has already become D and a2
    // stays; drawn as D and recessive, a2 becomes D here; with two recessive copies both lines
    // change nothing.
    if (a2 == rec1) a2 = a1;
    if (b1 == rec2) b1 = b2;
    if (b2 == rec2) b2 = b1;

    first->build_sampled_haplo(k, a1, b1);
    second->build_sampled_haplo(k + 1, a2, b2);
    pseudoHapl1 = std::move(first);
    pseudoHapl2 = std::move(second);
    alleles1 = "";
    alleles2 = "";
}

double TPhenotype::link_equil_ln_pheno_prob() const
{
    // Per locus the product of the counts of its two alleles (1, with a
    // warning, when the first is not selected), doubled when they differ.
    if (!pseudoHapl1 || !pseudoHapl2) return -HUGE_VAL;
    double ln = 0.0;
    for (long n = 0; n < pseudoHapl1->alleles.count(); ++n) {
        TAllele const* a = pseudoHapl1->alleles[n];
        TAllele const* b = n < pseudoHapl2->alleles.count() ? pseudoHapl2->alleles[n] : nullptr;
        double factor = 1.0;
        if (a != nullptr && b != nullptr && a->selected != 0)
            factor = a->count * b->count;
        else   // the origin the log has always named for this warning
            E.error(WARNING, "TPhenotype::link_equil_pheno_prob()", non_selected_alleles);
        if (a != b) factor *= 2.0;
        // Frequencies 0.5 and 0.2 of two different alleles add ln 0.2, and a homozygous locus at
        // 0.5 adds ln 0.25. A zero frequency adds minus infinity, which the remaining finite terms
        // cannot undo.
        ln += std::log(factor);
    }
    return ln;
}

void TPhenotype::printGenotypeFreqs(std::ostream& out, int const& k, double const& threshold)
{
    long const n = genotypes.count();
    // prob must be complete before anything is printed, because the shares below divide by it. The
    // entries are used without a null test, and their haplotypes must still exist in the list.
    prob = 0.0;
    for (long i = 0; i < n; ++i) {
        TGenotype* g = genotypes[i];
        g->freq = genotype_frequency(*g);
        prob += g->freq;
    }
    if (n == 0) {
        out << "\nGenotypes are undefined for this phenotype...\n";
        return;
    }

    out << std::fixed << std::right << std::showpoint;
    int const width = name.length() + 2;
    out << "\n================\n"
        << "Phenotype #" << std::setw(5) << k + 1 << "\n"
        << "================\n"
        << std::setw(width) << "Name" << '\t' << std::setw(12) << "Abs. Freq." << '\t'
        << std::setw(12) << "Rel. Freq.\n"
        << std::setw(width) << escape_markup(name) << '\t' << std::setw(7) << model::whole_count(count) << '\t'
        << std::setprecision(6) << std::setw(18) << prob << "\n\n";

    // The most frequent genotype first, then the others by decreasing freq.
    TGenotype** slots = genotypes.items();
    // The strict comparison lets the earliest of equally frequent genotypes win. The reordering
    // happens in the phenotype's own list, so positions in genotypes differ after printing.
    long top = 0;
    for (long i = 1; i < n; ++i)
        if (slots[i]->freq > slots[top]->freq) top = i;
    std::swap(slots[0], slots[top]);
    MY_TIArrayAsVector<TGenotype>::heapsort(static_cast<int>(n - 1), slots);

    // The threshold applies to a genotype's share of this phenotype, not to its expected
    // frequency: freqs 0.12 and 0.04 sum to 0.16 and give shares 0.75 and 0.25, so a threshold of
    // 0.3 prints only the first.
    out << "List of genotypes (" << std::setw(5) << n << ")\n"
        << "-------------------------\n"
        << std::setw(5) << "Gen. #" << '\t' << std::setw(12) << "Rel. Freq." << '\t'
        << std::setw(12) << "Exp. Freq." << '\t' << std::setw(12) << "Hapl. IDs" << '\t'
        << "Haplotypes\n";
    // Skipped genotypes keep their numbers; with prob 0 no share is defined.
    for (long j = 0; j < n; ++j)
        if (prob > 0.0 && slots[j]->freq / prob > threshold)
            slots[j]->printGenotFreqs(out, static_cast<int>(j), prob);
}
