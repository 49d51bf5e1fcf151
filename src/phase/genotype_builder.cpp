/*
 * Expands unphased phenotypes into the phased genotypes they allow, keeping each distinct
 * haplotype once in a shared list. phase_assignment turns an assignment number into two allele
 * arrays, HaplotypeIndex finds or appends each array in the list, and a genotype is then built
 * from the two stored haplotypes. build_all_genotypes does this for plain data and also fills the
 * flat arrays, whose entries are positions in that list; build_recessive_genotypes does it for
 * recessive data and fills the lists alone. The index mirrors list positions, so while one is in
 * use the list must grow only through insert.
 */
#include "phase/genotype_builder.h"

#include <algorithm>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "foundation/errors.h"
#include "model/allele_db.h"
#include "model/phenotype.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int too_many_heterozygous_loci = 114;
constexpr int zero_probability = 117;

char const* const build_origin = "TPhenotype::build_genotypes()";

// The heterozygous loci of a phenotype, or false when it lacks two gene
// copies of equal length.
bool heterozygous_loci(TPhenotype const& p, std::vector<long>& het)
{
    // The vector is reused from one phenotype to the next, so it is emptied before the tests that
    // can return false.
    het.clear();
    if (!p.pseudoHapl1 || !p.pseudoHapl2) return false;
    long const loci = p.pseudoHapl1->alleles.count();
    if (p.pseudoHapl2->alleles.count() != loci) return false;
    // Alleles are compared by address: two copies agree at a locus only when both point to the
    // same allele object. The hash and the pair keys below rest on the same identity.
    for (long k = 0; k < loci; ++k)
        if (p.pseudoHapl1->alleles[k] != p.pseudoHapl2->alleles[k]) het.push_back(k);
    return true;
}

std::int64_t assignments(std::size_t h)
{
    // Four heterozygous loci give 1 << 3 = 8 assignments; none or one gives a single assignment.
    // Callers first hold h to TPhenotype::max_enumerated_loci, which bounds the shift.
    return h > 1 ? std::int64_t{1} << (h - 1) : 1;
}

}  // namespace

namespace phase {

void phase_assignment(TAllele* const* x, TAllele* const* y, long loci, std::vector<long> const& het,
                      std::uint64_t step, bool recessiveRule, TAlleleDB const* alleleDB, TAllele** a,
                      TAllele** b)
{
    for (long k = 0; k < loci; ++k) {
        a[k] = x[k];
        b[k] = y[k];
    }
    if (!recessiveRule) {
        // Bit t-1 acts on het[t], and het[0] is never exchanged, because exchanging every locus
        // would only rename the two gametes. With het = {2, 5, 7}, step 2 (binary 10) leaves locus
        // 5 alone and exchanges locus 7.
        for (std::size_t t = 1; t < het.size(); ++t)
            if ((step >> (t - 1)) & 1u) std::swap(a[het[t]], b[het[t]]);
        return;
    }
    // Here the bit number is the locus number, so step 5 acts on loci 0 and 2. The first
    // heterozygous locus can be exchanged too, so the same unordered pair may come up under two
    // steps; the caller has to drop the second one.
    for (long k = 0; k < loci; ++k) {
        if (((step >> k) & 1u) == 0) continue;
        if (a[k] != b[k]) {
            std::swap(a[k], b[k]);
            continue;
        }
        // When both copies already hold the recessive allele the bit changes nothing, which is
        // another way for two steps to give the same pair.
        TAllele* const recessive =
            a[k] != nullptr ? model::first_allele_of_locus(alleleDB, a[k]->locusIndex) : nullptr;
        if (recessive != nullptr && a[k] != recessive) b[k] = recessive;
    }
}

HaplotypeIndex::HaplotypeIndex(TPopHaploDB& list) : list_(list)
{
    long const n = list.haplotypes.count();
    // The size stays a power of two so that a mask can replace the modulo. With 40 haplotypes
    // already listed, 82 slots are wanted and the table gets 128.
    std::size_t size = 64;
    while (size < static_cast<std::size_t>(2 * n + 2)) size *= 2;
    slots_.assign(size, 0);
    hashes_.reserve(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) {
        TPopHaplotype const* h = list.haplotypes[i];
        std::vector<TAllele*> const alleles = h != nullptr ? h->alleles.pointers() : std::vector<TAllele*>();
        long const loci = static_cast<long>(alleles.size());
        std::uint64_t const code = hash(alleles.data(), loci);
        // A null entry also gets a hash, because hashes_[i] must belong to list position i. It
        // gets no slot, so it can never be found.
        hashes_.push_back(code);
        std::int64_t const slot = find_slot(alleles.data(), loci, code);
        if (h != nullptr && slots_[static_cast<std::size_t>(slot)] == 0)
            slots_[static_cast<std::size_t>(slot)] = i + 1;
    }
}

// The code is built from allele addresses, so it may differ between runs. Results do not depend on
// it: list positions follow the order of insertion.
std::uint64_t HaplotypeIndex::hash(TAllele* const* alleles, long loci)
{
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ static_cast<std::uint64_t>(loci);
    for (long k = 0; k < loci; ++k) {
        h ^= reinterpret_cast<std::uintptr_t>(alleles[k]) >> 3;
        h *= 0xff51afd7ed558ccdull;
        // Folds high bits into the low ones, which are the only bits find_slot uses to choose the
        // starting slot.
        h ^= h >> 29;
    }
    return h;
}

// The slot holding the haplotype with these alleles, or the empty slot
// where it would go (linear probing in a table at most half full).
std::int64_t HaplotypeIndex::find_slot(TAllele* const* alleles, long loci, std::uint64_t h) const
{
    std::size_t const mask = slots_.size() - 1;
    std::size_t s = static_cast<std::size_t>(h) & mask;
    // The loop has no other exit than a match or an empty slot, so the table must never be full;
    // insert grows it in time.
    for (;; s = (s + 1) & mask) {
        std::int64_t const stored = slots_[s];
        if (stored == 0) return static_cast<std::int64_t>(s);
        std::size_t const i = static_cast<std::size_t>(stored - 1);
        // The stored hash is compared first, so that the allele by allele comparison runs only for
        // likely matches.
        if (hashes_[i] != h) continue;
        TPopHaplotype const* candidate = list_.haplotypes[static_cast<long>(i)];
        if (candidate == nullptr || candidate->alleles.count() != loci) continue;
        bool same = true;
        for (long k = 0; k < loci && same; ++k) same = candidate->alleles[k] == alleles[k];
        if (same) return static_cast<std::int64_t>(s);
    }
}

// Doubles the table and puts every entry back by its stored hash. The entries are already
// distinct, so each one takes the first empty slot of its probe and no alleles are compared.
void HaplotypeIndex::grow()
{
    std::vector<std::int64_t> old;
    old.swap(slots_);
    slots_.assign(old.size() * 2, 0);
    std::size_t const mask = slots_.size() - 1;
    for (std::int64_t stored : old) {
        if (stored == 0) continue;
        std::size_t s = static_cast<std::size_t>(hashes_[static_cast<std::size_t>(stored - 1)]) & mask;
        while (slots_[s] != 0) s = (s + 1) & mask;
        slots_[s] = stored;
    }
}

std::int64_t HaplotypeIndex::insert(TAllele* const* alleles, long loci, TPopHaplotype const& model, double w)
{
    std::uint64_t const code = hash(alleles, loci);
    std::size_t const slot = static_cast<std::size_t>(find_slot(alleles, loci, code));
    if (slots_[slot] != 0) {
        std::int64_t const position = slots_[slot] - 1;
        // A haplotype met again is not copied; its freq adds up the weights of all its insertions.
        list_.haplotypes[static_cast<long>(position)]->freq += w;
        return position;
    }
    // The copy takes its other fields from model; alleles, freq and the fixed mark are then
    // replaced, since those of the gene copy do not describe this gamete.
    auto copy = std::make_unique<TPopHaplotype>(model);
    copy->alleles.assign(alleles, loci);
    copy->freq = w;
    copy->fixed = 0;
    // The plain append of the base class: the list keeps insertion order.
    if (list_.haplotypes.MY_TIArrayAsVector<TPopHaplotype>::Add(copy.release()) == 0) return -1;
    hashes_.push_back(code);
    // After the append, count() is the new position plus one, which is the stored form that leaves
    // 0 free for empty slots. The slot found above is still valid because the table has not grown
    // since.
    slots_[slot] = list_.haplotypes.count();
    // With 64 slots, the 33rd haplotype gives 66 > 64 and the table grows to 128.
    if (2 * hashes_.size() > slots_.size()) grow();
    return list_.haplotypes.count() - 1;
}

namespace {

// The pair of alleles of every locus, smaller address first: equal for
// phenotypes of the same genotype whatever the order of their gene copies.
struct PairKey {
    std::vector<std::uintptr_t> pairs;

    bool operator==(PairKey const& other) const { return pairs == other.pairs; }
};

// Unequal keys may share a code; the map then separates them by comparing the full pairs.
struct PairKeyHash {
    std::size_t operator()(PairKey const& key) const
    {
        std::uint64_t h = 0x84222325cbf29ce4ull;
        for (std::uintptr_t v : key.pairs) {
            h ^= v >> 3;
            h *= 0x100000001b3ull;
        }
        return static_cast<std::size_t>(h ^ (h >> 31));
    }
};

// Both gene copies must exist and have equal length, so heterozygous_loci has to succeed first. A
// locus read as x/y and one read as y/x give the same two entries.
PairKey pair_key(TPhenotype const& p)
{
    PairKey key;
    long const loci = p.pseudoHapl1->alleles.count();
    key.pairs.reserve(static_cast<std::size_t>(2 * loci));
    for (long k = 0; k < loci; ++k) {
        auto const x = reinterpret_cast<std::uintptr_t>(p.pseudoHapl1->alleles[k]);
        auto const y = reinterpret_cast<std::uintptr_t>(p.pseudoHapl2->alleles[k]);
        key.pairs.push_back(std::min(x, y));
        key.pairs.push_back(std::max(x, y));
    }
    return key;
}

// The assignment of the first phenotype of a row that assignment 0 of p
// equals: step s of p is step s ^ mask of the first one, its gametes
// exchanged when flip.
struct Orientation {
    std::uint64_t mask = 0;
    bool flip = false;
};

// Both phenotypes must have equal pair keys, so a different allele on the first copy means that
// the locus is written the other way round. Take three heterozygous loci with the first two
// reversed: bit 0 gives mask 1, then the flip turns it into 1 ^ 3 = 2. Step 0 of p is thus step 2
// of the first phenotype with its gametes exchanged.
Orientation orientation(TPhenotype const& p, TPhenotype const& first, std::vector<long> const& het)
{
    Orientation o;
    for (std::size_t t = 1; t < het.size(); ++t)
        if (p.pseudoHapl1->alleles[het[t]] != first.pseudoHapl1->alleles[het[t]]) o.mask |= std::uint64_t{1} << (t - 1);
    if (!het.empty() && p.pseudoHapl1->alleles[het[0]] != first.pseudoHapl1->alleles[het[0]]) {
        o.flip = true;
        // Exchanging the gametes reverses every heterozygous locus, so all the step bits are
        // inverted. With a single heterozygous locus there are no bits, and only the flip remains.
        o.mask ^= (std::uint64_t{1} << (het.size() - 1)) - 1;
    }
    return o;
}

// Starts a row of flat for a phenotype of the given count.
std::int32_t open_row(phase::EmData& flat, double count, std::int32_t homozygote)
{
    flat.count.push_back(count);
    flat.homozygote.push_back(homozygote);
    // Repeats the current genotype total as the end of the new row, so the row spans nothing.
    flat.first.push_back(flat.genotypes());
    return static_cast<std::int32_t>(flat.count.size() - 1);
}

}  // namespace

bool build_all_genotypes(TPhenDB& phen, TPopHaploDB& list, char missing, EmData& flat,
                         std::vector<PhenotypeRow>& rows)
{
    MY_TIArrayAsVector<TPhenotype>& phenotypes = phen.phenotypes;
    long const n = phenotypes.count();
    std::vector<long> het;
    std::int64_t total = 0;
    // The sum is taken before list, flat and rows are touched, so a refusal leaves them as they
    // were, though the old genotypes are already gone. It also counts phenotypes with missing data
    // and repeated genotypes, so it is an upper bound.
    for (long i = 0; i < n; ++i) {
        TPhenotype& p = *phenotypes[i];
        p.genotypes.Flush();
        p.numGenotypes = 0;
        if (heterozygous_loci(p, het) && het.size() <= TPhenotype::max_enumerated_loci)
            total += assignments(het.size());
    }
    // A larger list is refused (the zipper handles many heterozygous loci).
    if (total > max_total_genotypes) {
        E.error(ERROR, "Population::calc_ML_hapl_freq_krel95_LD()", too_many_heterozygous_loci);
        return false;
    }

    flat = EmData();
    // Row r spans first[r] up to first[r + 1], so first holds one entry more than there are rows.
    flat.first.push_back(0);
    rows.assign(static_cast<std::size_t>(n), PhenotypeRow());
    std::unordered_map<PairKey, std::int32_t, PairKeyHash> seen;
    std::vector<long> firstOfRow;   // the enumerated phenotype of each row
    std::vector<double> repeats;    // phenotypes of each row after its first
    HaplotypeIndex index(list);
    std::vector<TAllele*> a;
    std::vector<TAllele*> b;
    try {
        // Each branch that opens a row also adds one entry to firstOfRow and to repeats, so that a
        // row number indexes them all.
        for (long i = 0; i < n; ++i) {
            TPhenotype& p = *phenotypes[i];
            PhenotypeRow& row = rows[static_cast<std::size_t>(i)];
            if (p.missing_data(missing)) {
                // Left out: a row without genotypes counts nothing.
                row.row = open_row(flat, p.count, -1);
                firstOfRow.push_back(i);
                repeats.push_back(0.0);
                continue;
            }
            if (!heterozygous_loci(p, het)) {
                p.numHetero = 0;
                p.allHomozygous = 0;
                E.error(ERROR, build_origin, zero_probability);
                row.row = open_row(flat, p.count, -1);
                firstOfRow.push_back(i);
                repeats.push_back(0.0);
                continue;
            }
            p.numHetero = static_cast<int>(het.size());
            p.allHomozygous = het.empty() ? 1 : 0;
            if (het.size() > TPhenotype::max_enumerated_loci) {
                E.error(ERROR, build_origin, too_many_heterozygous_loci);
                row.row = open_row(flat, p.count, -1);
                firstOfRow.push_back(i);
                repeats.push_back(0.0);
                continue;
            }
            std::int64_t const steps = assignments(het.size());
            p.genotypes.Reallocate(static_cast<int>(steps));
            PairKey key = pair_key(p);
            auto const known = seen.find(key);
            if (known != seen.end()) {
                // Same genotype as an earlier phenotype: its haplotypes are
                // all stored, and gain their weights below.
                std::size_t const r = static_cast<std::size_t>(known->second);
                TPhenotype const& first = *phenotypes[firstOfRow[r]];
                Orientation const o = orientation(p, first, het);
                std::int64_t const base = flat.first[r];
                // Reads the first phenotype's genotypes in the order p's own enumeration would
                // have made them: with mask 2, steps 0 to 3 take base+2, base+3, base and base+1.
                for (std::int64_t step = 0; step < steps; ++step) {
                    std::size_t const g = static_cast<std::size_t>(base + static_cast<std::int64_t>(static_cast<std::uint64_t>(step) ^ o.mask));
                    TPopHaplotype* const h1 = list.haplotypes[flat.hapA[g]];
                    TPopHaplotype* const h2 = list.haplotypes[flat.hapB[g]];
                    model::adopt(p.genotypes, o.flip ? std::make_unique<TGenotype>(h2, h1) : std::make_unique<TGenotype>(h1, h2));
                }
                p.numGenotypes = steps;
                row.row = known->second;
                row.mask = o.mask;
                flat.count[r] += p.count;
                ++repeats[r];
                continue;
            }

            long const loci = p.pseudoHapl1->alleles.count();
            a.resize(static_cast<std::size_t>(loci));
            b.resize(static_cast<std::size_t>(loci));
            std::vector<TAllele*> const xs = p.pseudoHapl1->alleles.pointers();
            std::vector<TAllele*> const ys = p.pseudoHapl2->alleles.pointers();
            TAllele* const* x = xs.data();
            TAllele* const* y = ys.data();
            flat.count.push_back(p.count);
            for (std::int64_t step = 0; step < steps; ++step) {
                // Without the recessive rule the allele database is not consulted, so none is
                // passed.
                phase_assignment(x, y, loci, het, static_cast<std::uint64_t>(step), false, nullptr, a.data(),
                                 b.data());
                // The second gamete first, as the enumeration of one
                // phenotype does, so that the list order is the same.
                std::int64_t const posB = index.insert(b.data(), loci, *p.pseudoHapl2, 1.0);
                std::int64_t const posA = index.insert(a.data(), loci, *p.pseudoHapl1, 1.0);
                // On this return p has no closed row and numGenotypes is still 0, so the caller
                // must not use flat.
                if (posA < 0 || posB < 0) return false;
                // Distinct assignments give distinct pairs: no genotype is
                // held twice.
                model::adopt(p.genotypes, std::make_unique<TGenotype>(list.haplotypes[static_cast<long>(posA)],
                                                                      list.haplotypes[static_cast<long>(posB)]));
                // At most 2^28 assignments add at most 2^29 haplotypes, which leaves room in a
                // 32-bit position.
                flat.hapA.push_back(static_cast<std::int32_t>(posA));
                flat.hapB.push_back(static_cast<std::int32_t>(posB));
            }
            p.numGenotypes = steps;
            // Without a heterozygous locus the single assignment has two equal gametes, and the
            // row records their common position.
            flat.homozygote.push_back(het.empty() ? flat.hapA.back() : -1);
            flat.first.push_back(flat.genotypes());
            row.row = static_cast<std::int32_t>(flat.count.size() - 1);
            // The key is entered once its row is complete, because later phenotypes with the same
            // key read the row's genotypes at once.
            seen.emplace(std::move(key), row.row);
            firstOfRow.push_back(i);
            repeats.push_back(0.0);
        }
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, build_origin, not_enough_memory);
        return false;
    }
    // Every repeat of a row inserted each of the row's gametes once more.
    for (std::size_t r = 0; r < repeats.size(); ++r) {
        // Three phenotypes of one genotype leave repeats at 2, which raises the freq of 1 from the
        // first enumeration to 3. In a homozygote both positions are the same haplotype, which
        // gains twice, as two insertions would have given.
        if (repeats[r] == 0) continue;
        for (std::int64_t g = flat.first[r]; g < flat.first[r + 1]; ++g) {
            list.haplotypes[flat.hapA[static_cast<std::size_t>(g)]]->freq += repeats[r];
            list.haplotypes[flat.hapB[static_cast<std::size_t>(g)]]->freq += repeats[r];
        }
    }
    // Counts the whole list, including haplotypes that were in it before the call.
    flat.haplotypes = static_cast<std::int32_t>(list.haplotypes.count());
    return true;
}

std::int64_t recessive_assignments(TPhenDB const& phen, char missing)
{
    std::int64_t total = 0;
    std::vector<long> het;
    for (long i = 0; i < phen.phenotypes.count(); ++i) {
        TPhenotype const& p = *phen.phenotypes[i];
        if (p.missing_data(missing) || !heterozygous_loci(p, het)) continue;
        auto const loci = static_cast<std::size_t>(p.pseudoHapl1->alleles.count());
        // A phenotype of more loci is refused on its own, with no genotype.
        if ((het.size() < loci ? loci : het.size()) > TPhenotype::max_enumerated_loci) continue;
        // With 5 loci of which 3 are heterozygous, all 5 take part and 2^5 = 32 is added; with all
        // 5 heterozygous it is 2^4 = 16.
        total += het.size() < loci ? std::int64_t{1} << loci : assignments(het.size());
    }
    return total;
}

bool build_recessive_genotypes(TPhenDB& phen, TPopHaploDB& list, TAlleleDB const* alleleDB, char missing,
                               std::function<void(std::int64_t)> const& progress)
{
    constexpr std::int64_t progress_every = 1 << 14;
    HaplotypeIndex index(list);
    std::int64_t done = 0;
    std::vector<long> het;
    std::vector<TAllele*> a;
    std::vector<TAllele*> b;
    for (long i = 0; i < phen.phenotypes.count(); ++i) {
        TPhenotype& p = *phen.phenotypes[i];
        p.genotypes.Flush();
        p.numGenotypes = 0;
        if (p.missing_data(missing)) continue;   // left out: no genotypes
        bool recessiveRule = false;
        long const steps = p.enumeration_steps(1, build_origin, recessiveRule);
        // A negative step count leaves the phenotype without genotypes, and the enumeration goes
        // on with the next one.
        if (steps < 0 || !heterozygous_loci(p, het)) continue;
        long const loci = p.pseudoHapl1->alleles.count();
        std::vector<TAllele*> const xs = p.pseudoHapl1->alleles.pointers();
        std::vector<TAllele*> const ys = p.pseudoHapl2->alleles.pointers();
        a.resize(static_cast<std::size_t>(loci));
        b.resize(static_cast<std::size_t>(loci));
        // The unordered pairs of list positions held: a genotype is held once.
        std::unordered_set<std::uint64_t> held;
        for (long step = 0; step < steps; ++step) {
            phase_assignment(xs.data(), ys.data(), loci, het, static_cast<std::uint64_t>(step), recessiveRule,
                             alleleDB, a.data(), b.data());
            // A second copy given the recessive allele is marked fixed when
            // it enters the list, as the enumeration of one phenotype marks it.
            bool recessiveOnB = false;
            // Only a locus whose two copies read the same counts here; at a heterozygous locus b
            // may differ from ys through a mere exchange.
            for (long k = 0; k < loci && recessiveRule; ++k)
                recessiveOnB = recessiveOnB || (xs[k] == ys[k] && b[k] != ys[k]);
            long const before = list.haplotypes.count();
            std::int64_t const posB = index.insert(b.data(), loci, *p.pseudoHapl2, 1.0);
            // posB equals the earlier count only if b was appended just now, so a haplotype that
            // was already stored keeps its mark. The test has to come before a is inserted.
            if (posB == before && recessiveOnB) list.haplotypes[static_cast<long>(posB)]->fixed = 1;
            std::int64_t const posA = index.insert(a.data(), loci, *p.pseudoHapl1, 1.0);
            if (posA < 0 || posB < 0) return false;
            auto const low = static_cast<std::uint64_t>(std::min(posA, posB));
            auto const high = static_cast<std::uint64_t>(std::max(posA, posB));
            // Positions 7 and 3 give the same key as 3 and 7, with the smaller one in the upper
            // half. A repeated pair adds no genotype, but its two insertions above have already
            // raised the freq of both haplotypes.
            if (held.insert((low << 32) | high).second) {
                model::adopt(p.genotypes, std::make_unique<TGenotype>(list.haplotypes[static_cast<long>(posA)],
                                                                      list.haplotypes[static_cast<long>(posB)]));
                ++p.numGenotypes;
            }
            // done counts every assignment, repeated pairs included, so it can be compared with
            // recessive_assignments. progress may be empty.
            if (++done % progress_every == 0 && progress) progress(done);
        }
    }
    return true;
}

}  // namespace phase
