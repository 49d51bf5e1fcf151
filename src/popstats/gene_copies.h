// The gene copies of a sample at one locus, and the distinct alleles among
// them with their summed weights.
//
// The allele tables of the statistics layer count alleles locus by locus,
// either over the haplotype entries of a sample (each entry one gene copy
// weighted by its count) or over its phenotypes (each individual two gene
// copies weighted by the individual's count). These helpers gather the
// allele objects met at a locus in that visiting order so that one counting
// loop serves both forms.
#pragma once

#include <vector>

#include "foundation/position_index.h"
#include "model/allele.h"

class Population;
class TPhenDB;

namespace popstats {

// The gene copies of one haplotype entry or one individual at a locus: the
// second allele is null for a haplotype entry; an allele is null where the
// record lacks the locus.
struct LocusCopies {
    TAllele* first = nullptr;
    TAllele* second = nullptr;
    double weight = 0.0;
};

// Whether the allele counts of a locus take allele a: a is not missing
// data and, in DNA data, no ambiguity code (N or a base known in part,
// which tells no allele of its own apart) and no unknown letter (X, O: an
// unknown base, as the distances take it). The allele tables and the site
// frequency spectra read a site by this one rule.
bool counted_allele(TAllele const* a, char missing);

// The sample's haplotype entries at locus i, weighted by their counts.
std::vector<LocusCopies> entry_copies(Population const& p, long i);
// The sample's phenotypes at locus i (first and second gene copy), weighted
// by the phenotype count, truncated to an integer when whole is set.
std::vector<LocusCopies> phenotype_copies(Population const& p, long i, bool whole);
// The same over any phenotype list.
std::vector<LocusCopies> phenotype_copies(TPhenDB const& phen, long i, bool whole);
// The gene copies of the sample at locus i as its allele frequencies read
// them: its haplotype entries for haplotypic data and genotypes of known
// phase, its phenotypes (weights as they stand) otherwise.
std::vector<LocusCopies> locus_copies(Population const& p, long i);

// The distinct allele objects of a locus, in the order first met, with
// their summed weights. The alleles are found through an index beside
// them, and only add changes them.
struct AlleleCounts {
    std::vector<TAllele*> alleles;
    std::vector<double> counts;
    double total = 0.0;

    void add(TAllele* a, double w);

private:
    foundation::PositionIndex<TAllele const*> index_;
};

// Writes the sample's relative allele frequencies at locus i into the
// allele objects (their count becomes the frequency), from its haplotype
// entries for haplotypic or phase-known data and from its phenotypes
// otherwise. False, after ERROR 158, when the gene copies there weigh
// nothing.
[[nodiscard]] bool update_locus_allele_freq(Population const& p, long i);

// Writes the relative frequencies of the alleles among copies into the
// allele objects; false when the copies weigh nothing.
[[nodiscard]] bool write_allele_freq(std::vector<LocusCopies> const& copies);

}  // namespace popstats
