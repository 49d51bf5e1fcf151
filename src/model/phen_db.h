// TPhenDB: the list of phenotypes of one genotypic sample.
//
// Besides the phenotypes (owned, in reading order) the list holds what the
// estimation of haplotype frequencies and the linkage tests compute over
// the whole sample: relative frequencies, the log-likelihood under the
// current haplotype frequencies and under linkage equilibrium, the number
// of individuals. It makes the working lists those analyses need: lists
// restricted to some loci, one phenotype per individual, identical
// phenotypes merged, random lists drawn from haplotype frequencies,
// resampled two-locus lists, and the allele permutation of the linkage
// test. It also writes the block "Maximum-likelihood frequencies of
// genotypes".
#pragma once

#include <ostream>

#include "foundation/pointer_array.h"
#include "foundation/random.h"
#include "model/phenotype.h"
#include "model/pop_haplotype.h"

class TAlleleDB;

class TPhenDB {
public:
    MY_TIArrayAsVector<TPhenotype> phenotypes;   // owning, in reading order
    double lnL = 0.0;                            // stored by calc_ln_likelihood
    double inbreedingCoeff = 0.0;

    // An empty list with room for 10 phenotypes, growing by 100.
    TPhenDB();
    // A random list of n phenotypes, each made of two haplotypes drawn by
    // frequency from db; stops after more than 100 failed draws.
    TPhenDB(int const& n, TPopHaploDB const& db, Ran3Generator& gen = global_ran3());
    TPhenDB(TPhenDB const& other);

    // Deep copy of the phenotypes, lnL and inbreedingCoeff.
    TPhenDB& operator=(TPhenDB const& other);

    // Every relFreq becomes count over the sum of the counts (0 when that
    // sum is 0).
    void convert_freq_to_real();

    // Sum of count x ln(prob); the negative of the largest float as soon as
    // a prob is not above 0. Stored in lnL.
    double calc_ln_likelihood();

    // The same with the probabilities under linkage equilibrium; not stored.
    double link_equil_ln_likelihood() const;

    // Sum of the counts truncated to integers, in 64 bits.
    long nb_individuals() const;

    // The individuals (counts truncated as above) of the phenotypes with
    // missing data at one of their loci, which the estimations leave out.
    long missing_individuals(char missing) const;
    // The gene copies of the phenotypes without missing data: twice their
    // summed counts (not truncated), the copies an estimation uses.
    double complete_gene_copies(char missing) const;
    // The individuals and the gene copies (twice the summed counts) of the
    // phenotypes that hold genotypes: once an estimation has built them,
    // those it used. A phenotype with missing data, or heterozygous at more
    // loci than the phases enumerated, has none and is left out.
    long estimated_individuals() const;
    double estimated_gene_copies() const;

    // Removes the phenotypes with missing data at one of their loci, the
    // others keeping their order; returns the individuals removed.
    long leave_out_missing(char missing);

    // Number of loci of the first phenotype's first pseudo-haplotype.
    int num_loci() const;

    // One phenotype of count 1 per individual: a phenotype of count w gets
    // count 1 and w - 1 copies at the end of the list.
    void explode_base();

    // This list becomes src restricted to the loci {n, l1 .. ln}, or to the
    // loci of a 0/1 mask indexed by locus.
    TPhenDB& create_temp_PhenDB(int const* loci, TPhenDB const& src);
    TPhenDB& build_sub_PhenDB(int const* mask, TPhenDB const& src);

    // Merges identical phenotypes into their first occurrence, adding up
    // counts and relative frequencies.
    void check_pheno_redundancy();

    // n resampled two-locus phenotypes for recessive data, drawn from the
    // single-locus lists list1 and list2.
    void resample(int const& n, TPopHaploDB& list1, TPopHaploDB& list2, long& seed,
                  TAlleleDB* alleleDB, Ran3Generator& gen = global_ran3());

    // Shuffles the alleles at the first locus over all gene copies.
    void permute_alleles(int const* loci, long& seed, Ran3Generator& gen = global_ran3());

    // (k1 - 1)(k2 - 1) for k1, k2 distinct alleles at the two loci.
    int get_num_of_deg_freed() const;

    // The block "Maximum-likelihood frequencies of genotypes".
    void printGenotypeFrequencies(std::ostream& out, double const& threshold);

    // The invariants of the list: no empty slot, both pseudo-haplotypes of a
    // phenotype of the same length when present, every genotype made of two
    // haplotypes.
    [[nodiscard]] bool verify() const;

private:
    // This list becomes the restrictions of src's phenotypes made by
    // restrict(target, source).
    template <class Restrict>
    TPhenDB& restrict_from(TPhenDB const& src, Restrict restrict);
};
