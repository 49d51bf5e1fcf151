#include "datatypes/standard_diversity.h"

#include <ostream>

#include "datatypes/sequence_output.h"
#include "popstats/stream_format.h"
#include "popstats/pop_genetics.h"
#include "report/batch_streams.h"
#include "config/settings.h"

using popstats::Fixed;

namespace datatypes {

StandardDiversityLabels const sequence_labels{"\nNo. of sequences         : ", "\nsequences in sample      : ",
                                              "\nNo. of polymorphic sites : ", true};
StandardDiversityLabels const rflp_labels{"\nNo. haplotypes           : ", "\nhaplotypes in sample     : ",
                                          "\nNo. of polymorphic sites : ", true};
StandardDiversityLabels const locus_labels{"\nNo. haplotypes           : ", "\nhaplotypes in sample     : ",
                                           "\nNo. of polymorphic loci  : ", true};

void write_standard_diversity(PopGenetics& p, settings& s, StandardDiversityLabels const& labels)
{
    std::ostream* const out = s.result_file;
    std::ostream* const row = summary(_GENE_DIVERSITY_, ofs_gen_div);
    bool const haplotypic = p.profile.GenotypicData == 0;
    bool const phased = haplotypic || p.profile.GameticPhase != 0;
    long const copies = static_cast<long>(p.sampleSize);
    if (out) {
        *out << "No. of gene copies       : " << copies;
        if (phased) *out << labels.haplotypes << p.numDistinctHaplotypes;
    }
    int const loci = p.numLoci != 0 ? p.numLoci : p.num_loci();
    // Genotypes of unknown phase at several loci have no haplotypes: the
    // lines as typed change when the two alleles of an individual are
    // swapped, so neither their count nor their diversity is written.
    bool const lineValues = p.lines_are_haplotypes();
    if (row) {
        identify(*row, p.name);
        *row << copies << "\t";
        if (lineValues)
            *row << p.numDistinctHaplotypes << "\t";
        else
            popstats::not_computed(*row, 1);
    }
    if (labels.originalLine && s.InferHaplotypeDefinitionFromDistanceMatrix && haplotypic) {
        if (out) *out << "\nNo. of original " << labels.original << p.numEntries;
        if (row) *row << p.numEntries << "\t";
    } else if (row) {
        popstats::not_computed(*row, 1);   // no haplotypes were merged
    }
    if (out) {
        *out << "\nNo. of loci              : " << loci << "\nNo. of usable loci       : " << p.numUsableLoci
             << " loci with less than " << Fixed{p.allowedMissingLevel * 100, 5, 2} << " % missing data"
             << labels.polymorphic << p.numPolymLoci << "\n";
    }
    // The table is computed whether or not a document is open: the
    // across-sample summaries read its vectors.
    std::ostream discard(nullptr);
    std::ostream& table = out ? *out : discard;
    if (haplotypic)
        p.OutputAllelelNumberAndHetPerLocusHapl(table, s, true, true, true);
    else
        p.OutputAllelelNumberAndHetPerLocusDipl(p.phenotypes, table, s, true, true, true);
    if (phased) {
        p.calc_sample_homozygosity();
        p.calc_sample_sd_heterozygosity();
        double const F = p.calc_F();
        if (out) {
            out->precision(4);
            *out << "\nHaplotype-level computations\n" << "----------------------------\n"
                 << "\nSum of square freqs.     : ";
            out->width(7);
            *out << F << "\nGene diversity           : ";
            if (p.gene_diversity_computed())
                *out << Fixed{p.geneDiversity, 7, 4} << " +/- " << Fixed{p.geneDiversitySD, 7, 4};
            else
                *out << "   N.A. (not computed for a single gene copy)";
            *out << "\n\n"
                 << "(Standard deviation is for the sampling process)";
        }
    }
    if (out) *out << "\n";
    if (row) {
        *row << loci << "\t" << p.numUsableLoci << "\t" << p.numPolymLoci << "\t";
        // A single gene copy has no gene diversity (the document says so).
        if (lineValues && p.gene_diversity_computed()) {
            p.calc_sample_homozygosity();
            *row << Fixed{1.0 - p.homozygosity, 0, 6};
        } else {
            *row << not_computed_mark;
        }
        *row << "\n";
    }
}

bool write_haplotype_list_section(PopGenetics& p, settings& s, HaplotypeListTexts const& texts)
{
    if (s.print_flag && s.result_file)
        write_section(*s.result_file, "Haplotypes frequency estimation", p.name, 36,
                      {"DempsterEtAl1977", "EMHaplotypes1995", "LongEtAl1995", "LinkageEMGenotypic1996", "QMS_Ref"});
    bool const unphased = p.profile.GenotypicData != 0 && p.profile.GameticPhase == 0;
    progress(unphased ? texts.unphasedProgress : texts.progress);
    if (s.stop_flag) return false;
    // Unphased genotypes: the Gibbs sampler and EM estimation of gametic
    // phase and haplotype frequencies.
    if (unphased) return p.unphased_haplotype_frequencies(s);
    log_line(texts.log);
    // The sample's line of the allele-frequency file: begun and ended here,
    // its frequencies (when computed) written in between.
    std::ostream* const freqs = summary(_ALLELE_FREQS_, ofs_allele_freqs);
    if (freqs) *freqs << '"' << settings::input_file << "\"\t\tSample \"" << p.name << '"';
    p.calc_hapl_dat_hapl_freq(s);
    if (freqs) *freqs << std::endl;
    log_line(texts.done);
    return true;
}

}  // namespace datatypes
