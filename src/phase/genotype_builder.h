// Enumeration of the phased genotypes compatible with unphased phenotypes.
//
// A phenotype heterozygous at h loci has 2^(h-1) phase assignments: the
// alleles of the first heterozygous locus keep their orientation and those
// of every other heterozygous locus are exchanged or not, by the bits of
// the assignment's number. With recessive data, where an apparent
// homozygote may hide the recessive allele, every locus takes part: bit k
// exchanges two different alleles at locus k or puts the recessive allele
// (the first allele of the locus in the allele database) on the second
// gamete. phase_assignment makes one assignment; it serves
// TPhenotype::build_compatible_genotypes and build_all_genotypes.
//
// HaplotypeIndex finds a haplotype of a TPopHaploDB by its alleles in
// constant time, so that filling a list with the haplotypes of thousands of
// phenotypes does not compare every new haplotype with every stored one.
// build_all_genotypes fills the genotype lists of a whole phenotype list
// through it: the same genotypes, haplotypes, counts and order as
// TPhenotype::build_genotypes called on each phenotype in turn. Phenotypes
// that hold the same pair of alleles at every locus (individuals of the
// same genotype, with their gene copies written in either order) have the
// same genotypes: the first is enumerated, the others take its list, and
// all of them stand as one row of the EM's flat arrays with their summed
// count, which gives the EM the same sums as one row each.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "model/allele.h"
#include "model/phen_db.h"
#include "model/pop_haplotype.h"
#include "phase/haplotype_em.h"

class TAlleleDB;

namespace phase {

// Assignment number `step` of the gene copies x and y over `loci` loci,
// written into a and b. het lists the heterozygous loci in order. With
// recessiveRule the bits act on every locus as described above (the
// recessive allele of a locus is looked up by the allele's locusIndex).
void phase_assignment(TAllele* const* x, TAllele* const* y, long loci,
                      std::vector<long> const& het, std::uint64_t step, bool recessiveRule,
                      TAlleleDB const* alleleDB, TAllele** a, TAllele** b);

class HaplotypeIndex {
public:
    // Indexes the haplotypes already in list (the first of equal ones).
    explicit HaplotypeIndex(TPopHaploDB& list);

    // The position of the stored haplotype with these alleles, its freq
    // raised by w; or that of a copy of model holding these alleles,
    // appended with freq w and not fixed. -1 when the list cannot grow
    // (reported by the list).
    std::int64_t insert(TAllele* const* alleles, long loci, TPopHaplotype const& model, double w);

private:
    static std::uint64_t hash(TAllele* const* alleles, long loci);
    std::int64_t find_slot(TAllele* const* alleles, long loci, std::uint64_t h) const;
    void grow();

    TPopHaploDB& list_;
    std::vector<std::int64_t> slots_;    // list position + 1; 0 empty
    std::vector<std::uint64_t> hashes_;  // per list position
};

// Builds the genotype lists of every phenotype of phen (plain data, no
// recessive alleles), entering their haplotypes into list, and their flat
// form in flat, one row per set of identical phenotypes; rows[i] tells
// where phenotype i stands there. A phenotype's earlier genotypes are
// discarded first. A phenotype with missing data gets no genotype (a row
// of its own without genotypes), so that "?" never enters a haplotype. A
// phenotype with more than
// TPhenotype::max_enumerated_loci heterozygous loci, or without two gene
// copies of equal length, is reported and gets no genotype (a row of its
// own without genotypes). Returns false when the list could not grow or
// the lists would be too large (reported).
[[nodiscard]] bool build_all_genotypes(TPhenDB& phen, TPopHaploDB& list, char missing, EmData& flat,
                                       std::vector<PhenotypeRow>& rows);

// Most phase assignments that the genotype lists of one sample may hold:
// more would take tens of gigabytes of working storage.
inline constexpr std::int64_t max_total_genotypes = std::int64_t{1} << 28;

// The phase assignments that the recessive enumeration makes for the
// phenotypes of phen without missing data: 2^L for a phenotype of L loci
// with a homozygous-looking locus (each may hide the recessive allele),
// 2^(h-1) for one heterozygous at all its h loci; a phenotype that would
// enumerate more than TPhenotype::max_enumerated_loci loci is refused on
// its own and not counted.
std::int64_t recessive_assignments(TPhenDB const& phen, char missing);

// Builds the genotype lists of every phenotype of phen with recessive
// alleles (every homozygous-looking locus may hold the locus' first allele
// of alleleDB on its second copy), entering their haplotypes into list in
// the order of the enumeration, as TPhenotype::build_genotypes does, with
// one lookup per haplotype. A phenotype with missing data gets no genotype.
// progress(done) is called every few thousand assignments. Returns false
// when the list could not grow (reported).
[[nodiscard]] bool build_recessive_genotypes(TPhenDB& phen, TPopHaploDB& list, TAlleleDB const* alleleDB,
                                             char missing, std::function<void(std::int64_t)> const& progress);

}  // namespace phase
