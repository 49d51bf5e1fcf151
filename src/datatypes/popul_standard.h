// PopulStandard: a population sample of standard (or frequency) data.
//
// The sample collection holds one object of this class for every sample of
// a project whose data type is STANDARD or FREQUENCY, and of any other type
// without a class of its own; the distance-matrix pass of a project builds
// an empty one over the project's haplotype list (and one over the list of
// any project whose haplotypes are checked for identity, since the distance
// here tells identical haplotypes apart). It is built from the sample as
// read (its data, name, number, profile and group mark) or empty.
//
// Each locus of a haplotype holds one allele object of the project's allele
// database, so two haplotypes carry the same allele at a locus exactly when
// they hold the same object there. The distance of two haplotypes is the
// number of usable loci at which they carry different alleles, neither of
// them missing.
//
// The molecular diversity (mean number of pairwise differences and average
// gene diversity over loci, with their standard deviations) is kept in the
// class's own four members. The per-sample sequence of analyses
// (test_methods) is the one shared with microsatellite data
// (locus_sequence.h); frequency data skip the molecular diversity and
// refuse the mismatch distribution.
#pragma once

#include <fstream>

#include "popstats/pop_genetics.h"

class settings;

namespace datatypes {
class LocusSequence;
}

class PopulStandard : public PopGenetics {
public:
    using PopGenetics::PopGenetics;

    // The per-sample sequence of analyses that TaskNumber selects.
    void test_methods(settings& s) override;
    // Checks the sample size and the number of haplotypes against the
    // entries: a size that differs from the sum of the counts is corrected
    // with WARNING 110 (result 0); a number of haplotypes that differs is
    // refused with WARNING 111 (result 0 at once), except for genotypic data
    // of known phase, where it is corrected silently. 1 when all agree or
    // there is no entry.
    int check_data() override;
    // The locus scan of the haplotype entries (of the phenotypes for
    // unphased genotypic data), with the allowed level of missing data of
    // s. Returns 1.
    int evaluate_polymorphism(settings const& s) override;
    // The matrix of distances between the haplotype entries: the distances
    // below the diagonal, zeros elsewhere. 1 when complete; 0 without
    // entries (ERROR 108) or when the stop flag of s is set. out and the
    // last argument are not used.
    int compute_distance_matrix(std::ofstream* out, settings* s, int perSequence) override;
    // Mean number of pairwise differences and average gene diversity over
    // loci, with their standard deviations, from the distance matrix
    // (computed when absent). 0 without entries (ERROR 108), 1 otherwise
    // (ERROR 122 when no matrix could be computed).
    int compute_molecular_diversity(settings& s);

    double avgGeneDiversity = 0.0;
    double avgGeneDiversitySD = 0.0;
    double pairDiffMean = 0.0;
    double pairDiffMeanSD = 0.0;

private:
    void molecular_diversity_block(datatypes::LocusSequence& q);
    void theta_estimators(settings& s, std::ostream* result);
};
