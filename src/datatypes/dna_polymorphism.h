// Site-by-site polymorphism scan of a DNA sample.
//
// Before any DNA statistic is computed, the sample is compared site by site
// with a reference haplotype built from its own sequences: which sites are
// usable (not too much missing data), which are polymorphic and how
// (transitions, transversions, indels, substitutions of undetermined kind),
// and how many sites and differences of each kind the sample holds. The
// usable-site mask feeds every distance of the sample; the substitution
// marks feed the project-wide list of polymorphic sites; the counts are
// printed by the molecular diversity section and are the S of the
// neutrality tests.
//
// Both functions are pure: the sample object takes the census of its
// sequences (site_census.h), calls them and keeps the results. Neither reads
// the sequences again: what a site holds against a reference character
// follows from its classes and tally. A sequence shorter than the reference
// reads as missing data beyond its end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "datatypes/dna_distances.h"
#include "datatypes/site_census.h"

namespace datatypes {

// The reference haplotype of the sequences of the census, one character
// per site of `first`, the first sequence, whose length the census covers.
// A site keeps the first sequence's character when that is the locus
// separator or when there is one sequence. Otherwise it takes the reference
// character of the classes its sequences hold there (site_classes.h): a
// base when any sequence holds one, else a state of ambiguity codes, so
// that every sequence that differs from another one differs from the
// reference, and nothing depends on which sequence comes first or last.
std::string build_reference_sequence(std::string_view first, SiteCensus const& census, char separator);

struct ScanSettings {
    char separator = '\0';         // the locus separator; NUL for none
    DnaWeights weights;            // a kind of difference of weight <= 0 makes no site polymorphic
    double allowed_missing = 0.0;  // largest share of missing gene copies of a usable site
    double sample_size = 0.0;      // gene copies, divisor of the missing share
};

// Results of a scan, one entry per site of the reference in the vectors.
struct PolymorphismScan {
    std::vector<int> transition;     // 1: some sequence differs from the reference by a transition
    std::vector<int> transversion;   // 0 none; 1 towards one base (or ambiguity codes only); 2 two bases
    std::vector<int> indel;          // 1: some sequence differs by an indel
    std::vector<int> other_substitution;   // 1: a certain substitution of undetermined kind
    std::vector<double> missing_share;     // share of gene copies with missing data (0 at separators)
    std::vector<int> usable;         // 1: the site counts in the statistics
    std::vector<int> polymorphic;    // 1: a usable site found polymorphic
    std::vector<int> substitution_site;    // 1: a usable site polymorphic by substitution
    int transitions = 0;
    int transversions = 0;
    int substitutions = 0;
    int indels = 0;
    int transition_sites = 0;
    int transversion_sites = 0;
    int substitution_sites = 0;
    int indel_sites = 0;
    int nucleotide_sites = 0;
    int polymorphic_sites = 0;
    int usable_sites = 0;
};

// Scans the sequences of the census (which covers the reference's sites,
// each sequence counted with its copies, the census's missing-data
// character read as missing) against the reference. A site whose reference character is missing data or the separator is not
// usable, nor is a site with more than the allowed share of missing data,
// nor a reference gap that no sequence contradicts by an indel. On a
// usable site each kind of difference whose weight is positive counts one
// site and one difference; two transversion partners that differ from each
// other add a transition as well, and the site then counts among the sites
// with transitions (it holds the same three or four bases whichever of them
// is the reference).
PolymorphismScan scan_dna_polymorphism(std::string_view reference, SiteCensus const& census,
                                       ScanSettings const& settings);

// True when a usable site whose sequences hold the classes `present`
// (site_classes.h) is polymorphic as the scan counts it under `weights`:
// from the classes alone, against the reference character they give. The
// analyses that read a DNA site from the characters pooled over samples
// (the locus-by-locus AMOVA) read it so, as the molecular diversity does.
bool site_is_polymorphic(SiteClassSet present, DnaWeights const& weights);

}  // namespace datatypes
