// TPhenotype: one unphased multi-locus genotype of an individual or of a
// group of identical individuals.
//
// A phenotype holds its name and count, the allelic texts of its two gene
// copies as read, the two gene copies as working haplotypes of allele
// references (the pseudo-haplotypes), and the phased genotypes compatible
// with it. build_genotypes enumerates those genotypes, inserting their
// haplotypes into a sample's working-haplotype list, for the estimation of
// haplotype frequencies and the linkage tests; printGenotypeFreqs writes the
// phenotype's part of the genotype-frequency block. Allele identity is
// object identity throughout.
#pragma once

#include <memory>
#include <ostream>

#include "foundation/my_string.h"
#include "foundation/shared_text.h"
#include "foundation/pointer_array.h"
#include "foundation/random.h"
#include "model/genotype.h"
#include "model/pop_haplotype.h"

class TAlleleDB;

namespace model {

// The integer part of a count: 0 for NaN, the nearest limit of the 64-bit
// range for a count beyond it (infinities included).
long whole_count(double count);

// The first allele of locus i of db (the recessive allele of recessive
// data); null when db has no such locus or the locus no allele.
TAllele* first_allele_of_locus(TAlleleDB const* db, long i);

}  // namespace model

class TPhenotype {
public:
    // More heterozygous (or, with recessive data, enumerated) loci than
    // this are refused: the enumeration would not end.
    static constexpr int max_enumerated_loci = 32;

    my_string name;
    double count = 0.0;    // number of individuals
    double relFreq = 0.0;  // count over the sum of counts of the list
    double prob = 0.0;     // sum of the genotypes' freq
    long numGenotypes = 0;
    std::unique_ptr<TPopHaplotype> pseudoHapl1;   // first gene copy, may be null
    std::unique_ptr<TPopHaplotype> pseudoHapl2;   // second gene copy, may be null
    foundation::SharedText alleles1;   // allelic text of the first gene copy as read
    foundation::SharedText alleles2;
    MY_TIArrayAsVector<TGenotype> genotypes{15, 50};   // owning
    int redundant = 0;
    int numHetero = 0;
    int allHomozygous = 0;

    TPhenotype(my_string const& name, double const& count);
    // Pseudo-haplotypes copied from h1 and h2 (none where null), named n,
    // count 1.
    TPhenotype(TPopHaplotype const* h1, TPopHaplotype const* h2, int const& n);
    TPhenotype(TPhenotype const& other);
    ~TPhenotype();

    // Copies the fields and the pseudo-haplotypes; appends copies of the
    // source's genotypes after those already held.
    TPhenotype& operator=(TPhenotype const& other);

    // 1 when at every locus of this phenotype's first pseudo-haplotype both
    // hold the same unordered pair of allele objects, else 0. A phenotype
    // whose pseudo-haplotypes have no locus equals any other; one without
    // pseudo-haplotypes equals none.
    int operator==(TPhenotype const& other) const;

    // True when a gene copy holds missing data (model::is_missing) at one
    // of its loci: such an individual is left out of the estimations and
    // tests over those loci.
    bool missing_data(char missing) const;

    // Empties the pseudo-haplotypes (the alleles stay in the database), the
    // name and texts, and deletes the genotypes.
    void delete_pheno();

    // which 0 replaces pseudoHapl1, which 1 pseudoHapl2 by a copy of h.
    void set_pseudo_hapl(TPopHaplotype const& h, int const& which);

    // Enumerates the phased genotypes compatible with this phenotype,
    // inserting their haplotypes into db with weight 1 each step.
    void build_genotypes(TPopHaploDB& db, TAlleleDB* alleleDB, int const& recessive,
                         bool bySubPosition);

    // The genotypes of this phenotype that agree with a haplotype list
    // estimated on fewer loci (the zipper EM, phase/compatible_genotypes.cpp):
    // each phase assignment is kept when both its gametes, restricted to the
    // loci set in previousMask (indexed by locus), are in previous with a
    // frequency above threshold; kept gametes are inserted into db with
    // weight 1 and the genotype appended unless already held.
    void build_compatible_genotypes(TPopHaploDB& previous, int* previousMask, TPopHaploDB& db,
                                    TAlleleDB* alleleDB, int const& recessive,
                                    double const& threshold);

    // This phenotype becomes src restricted to the loci {n, l1 .. ln}, or
    // to the loci of a 0/1 mask indexed by locus; no genotypes.
    TPhenotype& copy_restricted_pheno(int const* loci, TPhenotype const& src);
    TPhenotype& build_sub_phenotype(int const* mask, TPhenotype const& src);

    // One resampled two-locus phenotype for the linkage test of recessive
    // data: four draws from the running sums cum1 and cum2 of the two
    // single-locus lists, with recessive copies masked by the other copy.
    void build_resam_pheno(int const& n, int const& k, double const* cum1, int const& size1,
                           double const* cum2, int const& size2, TPopHaploDB const& list1,
                           TPopHaploDB const& list2, long& seed, TAlleleDB* alleleDB,
                           TAllele* rec1, TAllele* rec2, Ran3Generator& gen = global_ran3());

    // Natural log of the probability of the phenotype under linkage
    // equilibrium from the allele counts (which hold frequencies when this
    // is called), summed over the loci so that it stays finite where the
    // product over many loci would underflow: -inf where the probability is
    // 0 or the phenotype has no gene copies.
    double link_equil_ln_pheno_prob() const;

    // This phenotype's part of the block "Maximum-likelihood frequencies of
    // genotypes"; recomputes every genotype's freq and the phenotype's prob.
    void printGenotypeFreqs(std::ostream& out, int const& k, double const& threshold);

    // One step of a binary counter of n digits: clears bits[0], bits[1], ...
    // while set (at most n of them), then sets the next one. bits holds
    // n + 1 ints.
    static void binary_inc(int* bits, int const& n);

    // The start of an enumeration of phase assignments: sets numHetero and
    // allHomozygous, tells whether the recessive rule (every locus
    // enumerated) applies, and returns the number of assignments with
    // numGenotypes reset to 0; -1 when there is nothing to enumerate
    // (reported from origin).
    long enumeration_steps(int recessive, char const* origin, bool& recessiveRule);

private:
    // Replaces the pseudo-haplotypes by restrictions of src's made by
    // restrict(target, source), then copies the shared fields; the origin
    // names the operation in a memory report.
    template <class Restrict>
    void restrict_from(TPhenotype const& src, Restrict restrict, char const* origin);

    // Number of loci at which the two pseudo-haplotypes differ; -1 when they
    // are missing or of different lengths.
    long heterozygous_loci() const;

    // Appends the genotype {hA, hB} unless one of the same two haplotypes
    // is held already; returns false when it could not be stored.
    [[nodiscard]] bool add_genotype(TPopHaplotype* hA, TPopHaplotype* hB);
};
