// PopulRFLP: a population sample of RFLP haplotype data.
//
// The sample collection holds one object of this class for every sample of
// a project whose data type is RFLP; the genetic-structure pass builds an
// empty one to obtain the distances between the project's haplotypes. It is
// built from the sample as read (its data, name, number, profile and group
// mark) or empty.
//
// Each haplotype is a text of one character per site: two haplotypes differ
// at a site when their characters differ, '-' marks a deleted site and the
// missing-data character a site not scored. The object builds a reference
// haplotype, scans every site against it (substitutions, indels, missing
// share, usable and polymorphic sites), computes the number or the
// proportion of differences between haplotypes and the molecular diversity
// (mean number of pairwise differences and gene diversity per site). The
// arithmetic lives in rflp_sites.h and molecular_diversity.h.
//
// The per-sample sequence of analyses (test_methods) runs the standard
// diversity indices (task 1), the molecular diversity with the theta
// estimators (2), the mismatch distribution (4), the haplotype list (8),
// the linkage and Hardy-Weinberg tests (16, 32), the distance matrix
// (2048), the neutrality tests (64, 128, 256, 16384) and the allele
// vectors of the permutations (4096 alone).
#pragma once

#include <fstream>
#include <memory>

#include "popstats/pop_genetics.h"

class settings;

class PopulRFLP : public PopGenetics {
public:
    // A pair distance between two haplotype texts: 1 when it gives a
    // distance (left in pairDistance and pairDistanceVar), 0 when the sample
    // has no usable site.
    using DistanceFn = int (PopulRFLP::*)(char const* a, char const* b);

    PopulRFLP();
    explicit PopulRFLP(Population const& p);
    ~PopulRFLP() override = default;

    // The per-sample sequence of analyses that TaskNumber selects.
    void test_methods(settings& s) override;
    // Checks the sample size, the number of haplotypes and the lengths of
    // the haplotypes; warns (110, 111, 139) and corrects what it can. 1 when
    // all agree or there is no entry.
    int check_data() override;
    // The per-site scan (phenotype scan for unphased genotypic data), with
    // the allowed level of missing data of s. 0 when the reference haplotype
    // cannot be built, else 1.
    int evaluate_polymorphism(settings const& s) override;
    // The distances between the haplotype entries below the diagonal and
    // their standard deviations above it: per pair with perSequence 0, and
    // with perSequence and the proportion of differences, proportions times
    // the usable sites. 1 when complete; 0 without entries (ERROR 108),
    // without usable sites (ERROR 136) or when the stop flag of s is set.
    int compute_distance_matrix(std::ofstream* out, settings* s, int perSequence) override;
    // Builds the reference haplotype once: 1 when it exists, 0 without
    // entries.
    virtual int build_arbitrary_haplotype();

    // Scans every site of the entries against the reference haplotype.
    // 1 after a scan; 0 when the reference is empty.
    int compare_RFLP_haplotypes();
    // Number and proportion of differences between two haplotypes over the
    // usable sites.
    int diff_no_weight(char const* a, char const* b);
    int p_diff(char const* a, char const* b);
    // Mean number of pairwise differences and gene diversity per usable
    // site from the distance matrix (computed when absent). 0 without
    // entries (ERROR 108), 1 otherwise.
    int compute_molecular_diversity(settings& s);
    // The S that goes with the distances at the current deletionWeight:
    // the usable sites of the last scan at which two gene copies differ,
    // indel sites included when indels count.
    int segregating_sites() const;

    double locusDiversity = 0.0;
    double locusDiversitySD = 0.0;
    double deletionWeight = 1.0;   // only its sign is used: above 0 indels count
    int numSites = 0;
    int numIndels = 0;
    int numIndelSites = 0;
    int numSubstitutionSites = 0;
    std::unique_ptr<int[]> siteSubstitution;   // one per site, or null
    std::unique_ptr<int[]> siteIndel;
    int pairDifferences = 0;
    int pairSites = 0;
    double pairDistance = 0.0;
    double pairDistanceVar = 0.0;
    int distanceMethod = 0;   // 1: proportion of differences; other: number of differences
    DistanceFn distanceFn = nullptr;

private:
    int pair_distance(char const* a, char const* b, bool proportion);
    bool phased_or_haplotypic() const;
    // Blocks of the sequence; those returning bool give false when the
    // stop flag ends the sequence.
    bool standard_diversity_block(settings& s, bool& checked, bool& scanned);
    void molecular_diversity_block(settings& s, bool& checked, bool& scanned);
    bool haplotype_frequency_block(settings& s);
    void distance_matrix_block(settings& s, bool& checked, bool& scanned);
    // The mismatch distribution and the neutrality tests
    // (rflp_neutrality_blocks.cpp); false when the sequence must end.
    bool mismatch_block(settings& s, bool& scanned);
    bool neutrality_blocks(settings& s, bool& checked, bool& scanned);
    class Neutrality;
};
