// PopulMicrosat: a population sample of microsatellite data.
//
// The sample collection holds one object of this class for every sample of
// a project whose data type is MICROSAT; the genetic-structure pass builds
// an empty one to obtain the distances between the project's haplotypes. It
// is built from the sample as read (its data, name, number, profile and
// group mark) or empty.
//
// Each locus of a haplotype holds an allele whose text is an integer size
// code; the one-character text of the missing-data character marks a
// missing allele. Two distances between haplotypes are offered: the number
// of usable loci at which the alleles differ (distanceMethod 0) and the sum
// of the squared size differences (any other method). The molecular
// diversity (mean number of pairwise differences and average gene diversity
// over loci) uses the number of different alleles.
//
// The per-sample sequence of analyses (test_methods) is the one shared with
// standard data (locus_sequence.h).
#pragma once

#include <fstream>

#include "popstats/pop_genetics.h"

class settings;

namespace datatypes {
class LocusSequence;
}

class PopulMicrosat : public PopGenetics {
public:
    // An empty sample; the distance method is the sum of squared size
    // differences.
    PopulMicrosat();
    // The microsatellite sample of a read sample.
    explicit PopulMicrosat(Population const& p);
    ~PopulMicrosat() override = default;

    // The per-sample sequence of analyses that TaskNumber selects.
    void test_methods(settings& s) override;
    // Checks the sample size and the number of haplotypes against the
    // entries: a size that differs from the sum of the counts is corrected
    // with WARNING 110 (result 0); a number of haplotypes that differs is
    // refused with ERROR 111 (result 0 at once), except for genotypic data
    // of known phase, where it is corrected silently. 1 when all agree or
    // there is no entry.
    int check_data() override;
    // The locus scan of the haplotype entries (of the phenotypes for
    // unphased genotypic data), with the allowed level of missing data of
    // s. Returns 1.
    int evaluate_polymorphism(settings const& s) override;
    // The distances between the haplotype entries by distanceMethod below
    // the diagonal, 0 on it, over the usable loci; a locus missing in either
    // haplotype adds nothing. 1 when complete; 0 without entries (ERROR
    // 108), for an allele that reads as an infinite size (ERROR 121) and
    // when the stop flag of s is set. out and the last argument are not
    // used.
    int compute_distance_matrix(std::ofstream* out, settings* s, int perSequence) override;
    // Mean number of pairwise differences and average gene diversity over
    // loci, with their standard deviations, from the distance matrix
    // (computed when absent); with a distance method other than 0 no
    // distance is summed and all four are 0. 0 without entries (ERROR 108),
    // 1 otherwise (ERROR 122 when no matrix could be computed).
    int compute_molecular_diversity(settings& s);

    double locusDiversity = 0.0;
    double locusDiversitySD = 0.0;
    int distanceMethod = 1;   // 0: number of different alleles; other: squared size differences

private:
    void molecular_diversity_block(datatypes::LocusSequence& q);
};
