/*
 * Handles haplotypes as rows of references to shared alleles, and the list that gathers them with
 * frequencies and statistics. insert merges equal rows and lets freq add up weights;
 * assign_rand_init_freq later overwrites these with random starting frequencies that sum to 1. For
 * standard deviations, sums_hapl_frequencies is called per replicate and calc_sd once at the end,
 * turning sumSq into the value that print shows as s.d. A compact printout also needs
 * build_reference_haplotype beforehand, since the reference supplies the loci that the haplotypes
 * leave out.
 */
#include "model/pop_haplotype.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <new>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "model/allele.h"
#include "model/allele_db.h"
#include "model/locus.h"
#include "report/text_escape.h"

namespace {

constexpr int not_enough_memory = 0;

// The name of an allele slot as text; an empty slot reads as "".
char const* name_of(TAllele const* a)
{
    return a != nullptr ? a->name.text() : "";
}

// Writes the allele's name (nothing for an empty slot), escaped for the
// result document when markup is set, and the separator.
void write_allele(std::ostream& os, TAllele const* a, char separator, bool markup)
{
    if (a != nullptr) os << (markup ? escape_markup(a->name) : a->name);
    if (separator != '\0') os << separator;
}

void write_alleles(std::ostream& os, TPopHaplotype const& h, bool markup)
{
    // The separator follows every allele, the last one included, unless it is the null character.
    for (long i = 0; i < h.alleles.count(); ++i) write_allele(os, h.alleles[i], h.separator, markup);
}

// Replaces the alleles of `target` by `taken`, in storage of src_loci + 1
// slots so that the copy never grows while it fills.
void replace_alleles(HaploAlleles& target, std::vector<TAllele*> const& taken, long src_loci)
{
    target.Reallocate(static_cast<int>(src_loci) + 1);
    for (TAllele* a : taken) target.Add(a);
}

std::string const dashes39(39, '-');
std::string const dashes42(42, '-');

}  // namespace

// ---------------------------------------------------------------- TPopHaplotype

TPopHaplotype::TPopHaplotype() = default;

TPopHaplotype::TPopHaplotype(TPopHaplotype const& other) : TPopHaplotype()
{
    *this = other;
}

TPopHaplotype& TPopHaplotype::operator=(TPopHaplotype const& other)
{
    if (&other == this) return *this;
    name = other.name;
    freq = other.freq;
    prevFreq = other.prevFreq;
    sumSq = other.sumSq;
    sum = other.sum;
    alleles = other.alleles;
    separator = other.separator;
    ld = other.ld;
    ldPrime = other.ldPrime;
    // TPopHaploDB::append_copy relies on this: the mark set while genotypes are enumerated reaches
    // the stored haplotype through this assignment.
    fixed = other.fixed;
    inbreedingTerm = other.inbreedingTerm;
    homozygotes = other.homozygotes;
    marked = other.marked;
    printedId = other.printedId;
    return *this;
}

int TPopHaplotype::operator==(TPopHaplotype const& other) const
{
    // Only the alleles count. Name, frequency, separator and the fixed mark are ignored, so insert
    // treats haplotypes that differ in those alone as one.
    return alleles == other.alleles ? 1 : 0;
}

template <class Taken>
void TPopHaplotype::restrict_from(TPopHaplotype const& src, Taken const& taken)
{
    // The alleles are gathered before anything changes, so that src may be
    // this haplotype itself.
    std::vector<TAllele*> const kept = taken();
    long const src_loci = src.alleles.count();
    name = src.name;
    freq = src.freq;
    prevFreq = src.prevFreq;
    sumSq = src.sumSq;
    sum = src.sum;
    separator = src.separator;
    // The linkage values described the full set of loci and do not carry over to a subset. fixed,
    // inbreedingTerm, homozygotes, marked and printedId are left as the target had them.
    ld = 0.0;
    ldPrime = 0.0;
    replace_alleles(alleles, kept, src_loci);
}

void TPopHaplotype::copy_restricted_hapl(int const* loci, TPopHaplotype const& src)
{
    restrict_from(src, [&] {
        std::vector<TAllele*> kept;
        // loci[0] is the number of entries that follow: {2, 0, 3} keeps the alleles at positions 0
        // and 3, in that order. The positions are not checked, so they must be valid in src.
        for (int k = 1; k <= loci[0]; ++k) kept.push_back(src.alleles[loci[k]]);
        return kept;
    });
}

void TPopHaplotype::build_sub_haplotype(int const* mask, TPopHaplotype const& src)
{
    restrict_from(src, [&] {
        std::vector<TAllele*> kept;
        for (long i = 0; i < src.alleles.count(); ++i) {
            TAllele* a = src.alleles[i];
            // The mask is looked up by the allele's own locusIndex, not by its position i, so it
            // also fits a src that already lacks some loci. Empty slots are dropped, and later
            // alleles move up.
            if (a == nullptr || mask[a->locusIndex] == 0) continue;
            // With mask {1, 0, 1} and alleles of loci 0, 1 and 2, the kept ones get subPosition 0
            // and 2, their places in src. The value is written to the shared allele object, so the
            // latest call decides it for all haplotypes holding that allele, and recessive_allele
            // in phenotype.cpp reads it from there.
            a->subPosition = static_cast<int>(i);
            kept.push_back(a);
        }
        return kept;
    });
}

void TPopHaplotype::build_sampled_haplo(int number, TAllele* a, TAllele* b)
{
    name = std::to_string(number).c_str();
    freq = prevFreq = sumSq = sum = ld = ldPrime = 0.0;
    separator = ' ';
    // The old alleles must go first, so that the haplotype ends up with exactly two slots, a for
    // the first locus and b for the second.
    alleles.Flush();
    alleles.Add(a);
    alleles.Add(b);
}

std::ostream& operator<<(std::ostream& os, TPopHaplotype const& h)
{
    write_alleles(os, h, false);
    return os;
}

void write_markup(std::ostream& os, TPopHaplotype const& h)
{
    write_alleles(os, h, true);
}

bool sort_order<TPopHaplotype>::before(TPopHaplotype const& a, TPopHaplotype const& b)
{
    long const n = std::min(a.alleles.count(), b.alleles.count());
    for (long i = 0; i < n; ++i) {
        // Names are compared as text, so "10" comes before "9". When one haplotype is the
        // beginning of the other, the shorter comes first.
        int const c = std::strcmp(name_of(a.alleles[i]), name_of(b.alleles[i]));
        if (c != 0) return c < 0;
    }
    return a.alleles.count() < b.alleles.count();
}

// ---------------------------------------------------------------- TPopHaploDB

TPopHaploDB::TPopHaploDB(long const& upper, long const& delta) : haplotypes(upper, delta) {}

TPopHaploDB::TPopHaploDB(TPopHaploDB const& other)
    : haplotypes(other.haplotypes.initial_capacity() - 1, other.haplotypes.delta())
{
    *this = other;
}

TPopHaploDB& TPopHaploDB::operator=(TPopHaploDB const& other)
{
    if (&other == this) return *this;
    haplotypes.MY_TIArrayAsVector<TPopHaplotype>::Flush();
    for (long i = 0; i < other.haplotypes.count(); ++i)
        if (other.haplotypes[i] != nullptr && append_copy(*other.haplotypes[i]) == nullptr) break;
    reference.reset();
    if (other.reference) reference = std::make_unique<TPopHaplotype>(*other.reference);
    polymorphicLoci.reset();
    if (other.polymorphicLoci) {
        // The flag array carries no length of its own; the reference has one allele slot per flag,
        // so its count is the length to copy.
        long const n = other.reference ? other.reference->alleles.count() : 0;
        polymorphicLoci = std::make_unique<int[]>(static_cast<std::size_t>(n));
        std::copy_n(other.polymorphicLoci.get(), n, polymorphicLoci.get());
    }
    return *this;
}

TPopHaplotype* TPopHaploDB::find(TPopHaplotype const& h) const
{
    // A linear search, so filling a list through insert takes time growing with the square of its
    // size. The returned object remains owned by the list.
    for (long i = 0; i < haplotypes.count(); ++i) {
        TPopHaplotype* stored = haplotypes[i];
        if (stored != nullptr && *stored == h) return stored;
    }
    return nullptr;
}

TPopHaplotype* TPopHaploDB::append_copy(TPopHaplotype const& h)
{
    auto copy = std::make_unique<TPopHaplotype>(h);
    TPopHaplotype* stored = copy.get();
    // The plain append of the base class: the list keeps insertion order.
    if (haplotypes.MY_TIArrayAsVector<TPopHaplotype>::Add(copy.release()) == 0) return nullptr;
    return stored;
}

TPopHaplotype* TPopHaploDB::insert(TPopHaplotype const& h, double const& w)
{
    if (TPopHaplotype* stored = find(h)) {
        stored->freq += w;
        return stored;
    }
    TPopHaplotype* stored = append_copy(h);
    // The copy brings along the freq of h, so the weight is assigned here instead of added.
    // Inserting equal haplotypes three times with w = 1 gives freq 3, whatever freq h had.
    if (stored != nullptr) stored->freq = w;
    return stored;
}

double TPopHaploDB::assign_rand_init_freq(int const& amplitude, Ran3Generator& gen)
{
    long seed = 1;   // positive: continues the run's stream
    long const n = haplotypes.count();
    std::vector<double> weight(static_cast<std::size_t>(n), 0.0);
    double total = 0.0;
    for (long i = 0; i < n; ++i) {
        TPopHaplotype const* h = haplotypes[i];
        if (h == nullptr) continue;
        // With amplitude 4, draws of 0.25 and 0.5 give weights 2 and 3, hence frequencies 0.4 and
        // 0.6. A fixed haplotype takes weight 1 without using a draw, so marking one shifts the
        // random numbers of those after it.
        weight[i] = h->fixed ? 1.0 : 1.0 + gen.draw(seed) * amplitude;
        total += weight[i];
    }
    // An empty list returns this starting value, as there is no frequency to compare.
    double smallest = FLT_MAX;
    for (long i = 0; i < n; ++i) {
        TPopHaplotype* h = haplotypes[i];
        if (h == nullptr) continue;
        h->freq = h->prevFreq = weight[i] / total;
        smallest = std::min(smallest, h->freq);
    }
    return smallest;
}

TPopHaplotype* TPopHaploDB::select_haplotype(double const& u) const
{
    double running = 0.0;
    for (long i = 0; i < haplotypes.count(); ++i) {
        TPopHaplotype* h = haplotypes[i];
        if (h == nullptr) continue;
        running += h->freq;
        // With frequencies 0.2, 0.5 and 0.3, u = 0.6 passes 0.2 and stops at 0.7, the second
        // haplotype. The strict comparison keeps an entry of frequency 0 from being chosen for u
        // >= 0; a u at or above the total gives null.
        if (u < running) return h;
    }
    return nullptr;
}

void TPopHaploDB::reset_freq()
{
    for (long i = 0; i < haplotypes.count(); ++i)
        if (haplotypes[i] != nullptr) haplotypes[i]->freq = 0.0;
}

void TPopHaploDB::sums_hapl_frequencies(TPopHaploDB& replicate, double threshold)
{
    for (long i = 0; i < haplotypes.count(); ++i) {
        TPopHaplotype* h = haplotypes[i];
        if (h == nullptr) continue;
        TPopHaplotype const* r = replicate.find(*h);
        // The threshold is tested on this list's own freq, not the replicate's. A haplotype absent
        // from the replicate adds nothing, which amounts to frequency 0, since calc_sd divides by
        // the full number of replicates.
        if (r == nullptr || !(h->freq > threshold)) continue;
        h->sum += r->freq;
        h->sumSq += r->freq * r->freq;
    }
}

void TPopHaploDB::calc_sd(int const& n)
{
    if (n <= 1) return;
    for (long i = 0; i < haplotypes.count(); ++i) {
        TPopHaplotype* h = haplotypes[i];
        if (h == nullptr) continue;
        double sd = 0.0;
        if (h->freq > 0.0) {
            // Sample variance from running sums: replicate frequencies 0.2 and 0.4 give sum 0.6
            // and sumSq 0.2, so (0.2 - 0.36 / 2) / 1 = 0.02 and an sd of about 0.141. Rounding can
            // push the difference below zero when the replicates agree, hence the test before the
            // square root.
            double const var = (h->sumSq - h->sum * h->sum / n) / (n - 1);
            if (var > 0.0) sd = std::sqrt(var);
        }
        // The sum of squares is overwritten by the standard deviation, so this may run only once
        // per set of replicates. With n <= 1 the function has already returned and sumSq still
        // holds the raw sum.
        h->sumSq = sd;
    }
}

void TPopHaploDB::cleanDB(double& threshold)
{
    // Rare haplotypes are deleted; the others keep their order.
    haplotypes.remove_if([threshold](TPopHaplotype const& h) { return h.freq < threshold; });
}

void TPopHaploDB::build_reference_haplotype(TAlleleDB* db, char const& missing)
{
    if (db == nullptr) return;
    long const loci = db->loci.count();
    bool polymorphic = false;
    for (long p = 0; p < loci; ++p)
        if (db->loci[p] != nullptr && db->loci[p]->alleles.count() > 1) polymorphic = true;
    // Without a locus of two or more alleles, any reference and flags from an earlier call stay in
    // place.
    if (!polymorphic) return;

    reference.reset();
    polymorphicLoci.reset();
    std::unique_ptr<TPopHaplotype> ref;
    std::unique_ptr<int[]> flags;
    try {
        ref = std::make_unique<TPopHaplotype>();
        // make_unique sets the flags to 0, so only polymorphic loci need writing below.
        flags = std::make_unique<int[]>(static_cast<std::size_t>(loci));
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "TPopHaploDB::build_reference_haplotype ()", not_enough_memory);
        return;
    }
    ref->name = "UNKNOWN";
    ref->printedId = -1;
    TPopHaplotype const* first = haplotypes.count() > 0 ? haplotypes[0] : nullptr;
    ref->separator = first != nullptr ? first->separator : '\0';
    ref->alleles.Reallocate(static_cast<int>(loci));
    for (long p = 0; p < loci; ++p) {
        TLocus const* locus = db->loci[p];
        long const n = locus != nullptr ? locus->alleles.count() : 0;
        TAllele* a = n > 0 ? locus->alleles[0] : nullptr;
        // Loci holding {A} and {missing, C, T} give the reference A, C and the flags 0, 1. A locus
        // without alleles still gets an empty slot, which keeps positions in the reference equal
        // to locus numbers.
        if (n > 1) {
            flags[p] = 1;
            if (model::is_missing(a, missing)) a = locus->alleles[1];
        }
        ref->alleles.Add(a);
    }
    reference = std::move(ref);
    polymorphicLoci = std::move(flags);
}

void TPopHaploDB::empty()
{
    haplotypes.MY_TIArrayAsVector<TPopHaplotype>::Flush();
    polymorphicLoci.reset();
    reference.reset();
}

void TPopHaploDB::print_line(std::ostream& out, TPopHaplotype const& h, bool compacted) const
{
    out << std::setw(5) << h.printedId << std::setw(12) << h.name;
    if (!compacted) {
        out << std::setw(10) << h.freq << std::setw(12) << h.sumSq << '\t';
        write_markup(out, h);
        out << '\n';
        return;
    }
    out << '\t' << std::setw(10) << h.freq << std::setw(10) << h.sumSq << '\t';
    // The haplotype holds the polymorphic loci only; the reference fills in
    // the others. A haplotype shorter than that writes nothing more.
    long next = 0;
    // With flags {0, 1, 0}, reference A, C, G and a haplotype holding only T, the line shows A, T,
    // G. next advances only at flagged loci, so the haplotype's alleles must follow the order of
    // those loci. print asks for this layout only when both reference and flags exist.
    for (long p = 0; p < reference->alleles.count(); ++p) {
        TAllele const* a = reference->alleles[p];
        if (polymorphicLoci[p] == 1)
            a = next < h.alleles.count() ? h.alleles[next++] : nullptr;
        write_allele(out, a, h.separator, true);
    }
    out << '\n';
}

void TPopHaploDB::print(std::ostream& out, int compacted, double threshold)
{
    // Sorting pointers aside leaves the list itself in insertion order; only the printedId values
    // of its haplotypes change.
    std::vector<TPopHaplotype*> sorted;
    for (long i = 0; i < haplotypes.count(); ++i)
        if (haplotypes[i] != nullptr) sorted.push_back(haplotypes[i]);
    // Stable, as the sorted container: equal haplotypes keep list order.
    std::stable_sort(sorted.begin(), sorted.end(), [](TPopHaplotype const* a, TPopHaplotype const* b) {
        return sort_order<TPopHaplotype>::before(*a, *b);
    });

    long const total = haplotypes.count();
    out << std::right << '\n'
        << dashes42 << '\n'
        << "Maximum-likelihood haplotype frequencies :\n"
        << dashes42 << "\n\n"
        << "Total number of possible haplotypes      :" << std::setw(15) << total << '\n'
        << "Minimum frequency to reach for output    :";
    // The threshold is written in general notation, because six fixed decimals would show a very
    // small one as zero: 0.00001 appears as 1.00e-05. The caller's showpoint setting is put back
    // afterwards.
    std::ios_base::fmtflags const point = out.flags() & std::ios_base::showpoint;
    out.unsetf(std::ios_base::floatfield);
    out << std::showpoint << std::setprecision(3) << std::setw(15) << threshold << '\n';
    out.unsetf(std::ios_base::showpoint);
    out.setf(point);
    out << std::fixed << std::setprecision(6) << '\n'
        << dashes39 << '\n'
        << std::setw(5) << "#" << std::setw(12) << "Haplotype" << std::setw(10) << "Freq."
        << std::setw(10) << "s.d." << '\n'
        << dashes39 << "\n\n";

    bool const compact = compacted != 0 && polymorphicLoci && reference;
    int listed = 0;
    int unlisted = 0;
    double sum_all = 0.0;
    double sum_listed = 0.0;
    for (TPopHaplotype* h : sorted) {
        sum_all += h->freq;
        if (!(h->freq > threshold)) {
            // Listed haplotypes are numbered 1, 2, 3 and unlisted ones -1, -2, -3, so the sign
            // tells whether an id appears in the table. A frequency equal to the threshold is not
            // listed here, although cleanDB would keep it.
            h->printedId = -++unlisted;
            continue;
        }
        h->printedId = ++listed;
        sum_listed += h->freq;
        print_line(out, *h, compact);
    }
    out << dashes39 << "\n\n"
        << "Sum of all " << total << " haplotype frequencies : " << sum_all << "\n\n"
        << "Sum of " << listed << " listed frequencies : " << sum_listed << "\n\n";
}
