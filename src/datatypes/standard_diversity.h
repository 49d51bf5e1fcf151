// The standard diversity indices section shared by the data types.
//
// Every data type's sequence of analyses has a "Standard diversity
// indices" section: gene copies, haplotypes, loci, usable and polymorphic
// loci, the per-locus table of gene copies, alleles and heterozygosity, and
// for haplotypic or phase-known data the haplotype-level gene diversity,
// with one line in the gene-diversity summary table. The data types differ
// only in a few labels, the citations and what they run around the section;
// the body is written here. So is the haplotype-frequency section, whose
// haplotype list every data type writes the same way for haplotypic or
// phase-known data.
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

extern StandardDiversityLabels const sequence_labels;   // DNA
extern StandardDiversityLabels const rflp_labels;       // RFLP
extern StandardDiversityLabels const locus_labels;      // microsatellite and standard data

// Writes the body of the section into the result document of s, from
// "No. of gene copies" to the haplotype-level gene diversity and its end of
// line, and the sample's line of the gene-diversity summary table. The
// caller has checked the data and scanned the loci.
void write_standard_diversity(PopGenetics& p, settings& s, StandardDiversityLabels const& labels);

// The texts of the haplotype-frequency section that differ by data type.
struct HaplotypeListTexts {
    char const* progress;      // progress text for haplotypic or phase-known data
    char const* log;           // log line before the list
    char const* done;          // log line after it
    char const* unphasedProgress;
};

// The haplotype-frequency section: the heading and citations when the
// print flag is set; for haplotypic or phase-known data the progress
// report, the haplotype list with its allele frequencies and the sample's
// line of the allele-frequency summary file (project, sample name, the
// frequencies when computed, ended); for unphased genotypes the progress
// report alone (their phase estimation runs elsewhere). false when the stop
// flag ends the sequence.
bool write_haplotype_list_section(PopGenetics& p, settings& s, HaplotypeListTexts const& texts);

}  // namespace datatypes
