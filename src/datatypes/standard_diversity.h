// The standard diversity indices section shared by the data types.
//
// Every data type's sequence of analyses has a "Standard diversity
// indices" section: gene copies, haplotypes, loci, usable and polymorphic
// loci, the per-locus table of gene copies, alleles and heterozygosity, and
// for haplotypic or phase-known data the haplotype-level gene diversity,
// with one line in the gene-diversity summary table. The data types differ
// only in a few labels, the citations and what they run around the section;
// the body is written here.
#pragma once

class PopGenetics;
class settings;

namespace datatypes {

// The labels that differ between data types.
struct StandardDiversityLabels {
    char const* haplotypes;    // the line of the number of distinct haplotypes
    char const* original;      // second line of the number before merging
    char const* polymorphic;   // the line of the number of polymorphic loci or sites
    bool originalLine;         // whether the number before merging may be shown
};

extern StandardDiversityLabels const sequence_labels;   // DNA and RFLP
extern StandardDiversityLabels const locus_labels;      // microsatellite and standard data

// Writes the body of the section into the result document of s, from
// "No. of gene copies" to the haplotype-level gene diversity and its end of
// line, and the sample's line of the gene-diversity summary table. The
// caller has checked the data and scanned the loci.
void write_standard_diversity(PopGenetics& p, settings& s, StandardDiversityLabels const& labels);

}  // namespace datatypes
