#include "phase/genotype_builder.h"

#include <memory>
#include <new>
#include <utility>

#include "foundation/errors.h"
#include "model/allele_db.h"
#include "model/phenotype.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int too_many_heterozygous_loci = 114;
constexpr int zero_probability = 117;

char const* const build_origin = "TPhenotype::build_genotypes()";

// More genotypes than this over a whole phenotype list would take tens of
// gigabytes of working storage; such a list is refused (the zipper handles
// many heterozygous loci).
constexpr std::int64_t max_total_genotypes = std::int64_t{1} << 28;

// The heterozygous loci of a phenotype, or false when it lacks two gene
// copies of equal length.
bool heterozygous_loci(TPhenotype const& p, std::vector<long>& het)
{
    het.clear();
    if (!p.pseudoHapl1 || !p.pseudoHapl2) return false;
    long const loci = p.pseudoHapl1->alleles.count();
    if (p.pseudoHapl2->alleles.count() != loci) return false;
    for (long k = 0; k < loci; ++k)
        if (p.pseudoHapl1->alleles[k] != p.pseudoHapl2->alleles[k]) het.push_back(k);
    return true;
}

std::int64_t assignments(std::size_t h)
{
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
        for (std::size_t t = 1; t < het.size(); ++t)
            if ((step >> (t - 1)) & 1u) std::swap(a[het[t]], b[het[t]]);
        return;
    }
    for (long k = 0; k < loci; ++k) {
        if (((step >> k) & 1u) == 0) continue;
        if (a[k] != b[k]) {
            std::swap(a[k], b[k]);
            continue;
        }
        TAllele* const recessive =
            a[k] != nullptr ? model::first_allele_of_locus(alleleDB, a[k]->locusIndex) : nullptr;
        if (recessive != nullptr && a[k] != recessive) b[k] = recessive;
    }
}

HaplotypeIndex::HaplotypeIndex(TPopHaploDB& list) : list_(list)
{
    long const n = list.haplotypes.count();
    std::size_t size = 64;
    while (size < static_cast<std::size_t>(2 * n + 2)) size *= 2;
    slots_.assign(size, 0);
    hashes_.reserve(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) {
        TPopHaplotype const* h = list.haplotypes[i];
        TAllele* const* alleles = h != nullptr ? h->alleles.items() : nullptr;
        long const loci = h != nullptr ? h->alleles.count() : 0;
        std::uint64_t const code = hash(alleles, loci);
        hashes_.push_back(code);
        std::int64_t const slot = find_slot(alleles, loci, code);
        if (h != nullptr && slots_[static_cast<std::size_t>(slot)] == 0)
            slots_[static_cast<std::size_t>(slot)] = i + 1;
    }
}

std::uint64_t HaplotypeIndex::hash(TAllele* const* alleles, long loci)
{
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ static_cast<std::uint64_t>(loci);
    for (long k = 0; k < loci; ++k) {
        h ^= reinterpret_cast<std::uintptr_t>(alleles[k]) >> 3;
        h *= 0xff51afd7ed558ccdull;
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
    for (;; s = (s + 1) & mask) {
        std::int64_t const stored = slots_[s];
        if (stored == 0) return static_cast<std::int64_t>(s);
        std::size_t const i = static_cast<std::size_t>(stored - 1);
        if (hashes_[i] != h) continue;
        TPopHaplotype const* candidate = list_.haplotypes[static_cast<long>(i)];
        if (candidate == nullptr || candidate->alleles.count() != loci) continue;
        bool same = true;
        for (long k = 0; k < loci && same; ++k) same = candidate->alleles[k] == alleles[k];
        if (same) return static_cast<std::int64_t>(s);
    }
}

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

TPopHaplotype* HaplotypeIndex::insert(TAllele* const* alleles, long loci, TPopHaplotype const& model,
                                      double w)
{
    std::uint64_t const code = hash(alleles, loci);
    std::size_t slot = static_cast<std::size_t>(find_slot(alleles, loci, code));
    if (slots_[slot] != 0) {
        TPopHaplotype* stored = list_.haplotypes[static_cast<long>(slots_[slot] - 1)];
        stored->freq += w;
        return stored;
    }
    auto copy = std::make_unique<TPopHaplotype>(model);
    for (long k = 0; k < loci; ++k) copy->alleles[k] = alleles[k];
    copy->freq = w;
    copy->fixed = 0;
    TPopHaplotype* const stored = copy.get();
    // The plain append of the base class: the list keeps insertion order.
    if (list_.haplotypes.MY_TIArrayAsVector<TPopHaplotype>::Add(copy.release()) == 0) return nullptr;
    hashes_.push_back(code);
    slots_[slot] = list_.haplotypes.count();
    if (2 * hashes_.size() > slots_.size()) grow();
    return stored;
}

bool build_all_genotypes(TPhenDB& phen, TPopHaploDB& list)
{
    MY_TIArrayAsVector<TPhenotype>& phenotypes = phen.phenotypes;
    std::vector<long> het;
    std::int64_t total = 0;
    for (long i = 0; i < phenotypes.count(); ++i)
        if (heterozygous_loci(*phenotypes[i], het) && het.size() <= TPhenotype::max_enumerated_loci)
            total += assignments(het.size());
    if (total > max_total_genotypes) {
        E.error(ERROR, "Population::calc_ML_hapl_freq_krel95_LD()", too_many_heterozygous_loci);
        return false;
    }

    HaplotypeIndex index(list);
    std::vector<TAllele*> a;
    std::vector<TAllele*> b;
    for (long i = 0; i < phenotypes.count(); ++i) {
        TPhenotype& p = *phenotypes[i];
        p.genotypes.Flush();
        p.numGenotypes = 0;
        if (!heterozygous_loci(p, het)) {
            p.numHetero = 0;
            p.allHomozygous = 0;
            E.error(ERROR, build_origin, zero_probability);
            continue;
        }
        p.numHetero = static_cast<int>(het.size());
        p.allHomozygous = het.empty() ? 1 : 0;
        if (het.size() > TPhenotype::max_enumerated_loci) {
            E.error(ERROR, build_origin, too_many_heterozygous_loci);
            continue;
        }
        long const loci = p.pseudoHapl1->alleles.count();
        a.resize(static_cast<std::size_t>(loci));
        b.resize(static_cast<std::size_t>(loci));
        TAllele* const* x = p.pseudoHapl1->alleles.items();
        TAllele* const* y = p.pseudoHapl2->alleles.items();
        std::int64_t const steps = assignments(het.size());
        try {
            for (std::int64_t step = 0; step < steps; ++step) {
                phase_assignment(x, y, loci, het, static_cast<std::uint64_t>(step), false, nullptr,
                                 a.data(), b.data());
                // The second gamete first, as the enumeration of one
                // phenotype does, so that the list order is the same.
                TPopHaplotype* const hB = index.insert(b.data(), loci, *p.pseudoHapl2, 1.0);
                TPopHaplotype* const hA = index.insert(a.data(), loci, *p.pseudoHapl1, 1.0);
                if (hA == nullptr || hB == nullptr) return false;
                // Distinct assignments give distinct pairs: no genotype is
                // held twice.
                model::adopt(p.genotypes, std::make_unique<TGenotype>(hA, hB));
                ++p.numGenotypes;
            }
        } catch (std::bad_alloc const&) {
            E.error(MEMORY, build_origin, not_enough_memory);
            return false;
        }
    }
    return true;
}

}  // namespace phase
