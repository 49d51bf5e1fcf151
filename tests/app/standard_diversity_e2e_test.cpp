// End-to-end runs of the standard diversity indices and the haplotype list
// of a DNA sample through the tavicore binary: the section and its
// per-locus table, the gene-diversity and allele-frequency summary tables,
// the heterozygosity of phase-known genotypes, recessive data, and the
// allele vectors of task 4096 alone.
#include <gtest/gtest.h>

#include <string>

#include "app/dna_projects.h"
#include "app/tavicore_fixture.h"

namespace {

using tavi_test::one_dna_sample;

// Three phase-known individuals: i1 and i3 homozygous, i2 heterozygous at
// site 3.
char const* const phased_genotypes = R"([Profile]
  Title="Phased genotypes"
  NbSamples=1
  DataType=DNA
  GenotypicData=1
  GameticPhase=1
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="G"
  SampleSize=3
  SampleData={
    i1 1 ACGT
         ACGT
    i2 1 ACGT
         ACTT
    i3 1 TCGT
         TCGT
}
)";

std::string settings_for(char const* tasks, char const* extra = "")
{
    return std::string("TaskNumber=") + tasks +
           "\nXMLOutput=0\nDeletionWeight=1\nTransitionWeight=1\nTranversionWeight=1\n"
           "AllowedLevelOfMissingData=0.05\n" + extra;
}

class StandardDiversityEndToEnd : public TavicoreTest {
protected:
    std::string run(char const* project, std::string const& settings)
    {
        write_file("P.tvp", project);
        write_file("P.tvs", settings);
        write_file("glbstreams.txt", "summary tables\n_GENE_DIVERSITY_ _ALLELE_FREQS_\n");
        TavicoreRun const r = tavicore({"P.tvp", "P.tvs", "run_silent"});
        EXPECT_EQ(r.status, 0);
        return read_file("P.res/P.htm");
    }
};

// F = (3/4)^2 + (1/4)^2 = 0.625, H = 4/3 (1 - F) = 0.5; with
// S3 = 27/64 + 1/64, V = 2/12 (2 * 2 (S3 - F^2) + F - F^2) = 0.0703125,
// s.d. 0.2652. Sites 5 and 10 each carry counts 3 and 1: expected
// heterozygosity 0.5 at both.
TEST_F(StandardDiversityEndToEnd, SectionOfOneHaplotypicSample)
{
    std::string const doc = run(one_dna_sample, settings_for("1"));
    std::string const rule(49, '-');
    for (std::string const line : {
             "No. of gene copies       : 4",
             "No. of sequences         : 2",
             "No. of loci              : 10",
             "No. of usable loci       : 10 loci with less than  5.00 % missing data",
             "No. of polymorphic sites : 2",
             "     5         4         2   0.50000",
             "    10         4         2   0.50000",
             "  Mean     4.000     2.000   0.50000",
             "  s.d.     0.000     0.000   0.00000",
             "Sum of square freqs.     :  0.6250",
             "Gene diversity           :  0.5000 +/-  0.2652",
             "(Standard deviation is for the sampling process)",
         })
        EXPECT_TRUE(has_line(doc, line)) << line << "\n" << doc;
    EXPECT_NE(doc.find("\n===============================\n== Standard diversity indices : (S1)\n"),
              std::string::npos);
    EXPECT_TRUE(has_line(read_file("gen_div.sum"), "\"P.res/P.tvp\"\t\"S1\"\t4\t2\tNA\t10\t10\t2\t0.500000"));
}

// p = 0.75 and 0.25 of n = 4: s.d. sqrt(p (1 - p) / 3) = 0.25 for both.
TEST_F(StandardDiversityEndToEnd, HaplotypeAndAlleleFrequencies)
{
    std::string const doc = run(one_dna_sample, settings_for("8", "ComputeAllAllelesEM=1\n"));
    EXPECT_NE(doc.find("\nHaplotype database content:\n\n"
                       "  No.     Freq.      s.d.    Haplotype:\n"
                       "    1  0.750000  0.250000    ACGTACGTAC\n"
                       "    2  0.250000  0.250000    ACGTGCGTAA\n"),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find("\nAllele Data base content:\n\nSite#\tStates\tState frequencies\n"
                       "=====\t======\t=================\n    1\t1\tA : 1.0000\t\n"),
              std::string::npos)
        << doc;
    EXPECT_TRUE(has_line(doc, "    5\t2\tA : 0.7500\tG : 0.2500\t")) << doc;
    EXPECT_TRUE(has_line(doc, "   10\t2\tC : 0.7500\tA : 0.2500\t")) << doc;
    std::string const freqs = read_file("allele_freqs.sum");
    EXPECT_NE(freqs.find("\"P.res/P.tvp\"\t\tSample \"S1\"\tLocus_1\t1\tLocus_2\t1\t"), std::string::npos) << freqs;
    EXPECT_NE(freqs.find("\tLocus_5\t0.75\t0.25\tLocus_6\t1\t"), std::string::npos) << freqs;
    EXPECT_NE(freqs.find("\tLocus_10\t0.75\t0.25\n"), std::string::npos) << freqs;
}

// Haplotype counts ACGT 3, ACTT 1, TCGT 2 of 2N = 6 copies: expected
// heterozygosity 6/5 (1 - 14/36) = 0.7333; observed 1/3. Per site: site 1
// A 4, T 2 (exp 6/5 * 16/36 = 0.53333, obs 0), site 3 G 5, T 1
// (exp 6/5 * 10/36 = 0.33333, obs 1/3).
TEST_F(StandardDiversityEndToEnd, PhaseKnownGenotypesGiveTheirHeterozygosity)
{
    std::string const doc = run(phased_genotypes, settings_for("1"));
    for (char const* line : {
             "     1         6         2   0.00000   0.53333",
             "     3         6         2   0.33333   0.33333",
             "No. of Heterozygotes     : 1",
             "No. of Homozygotes       : 2",
             "Obs.Heter.               : 0.3333",
             "Exp.Heter.               : 0.7333",
         })
        EXPECT_TRUE(has_line(doc, line)) << line << "\n" << doc;
}

// Recessive data: no standard diversity section, and the molecular
// diversity block writes its refusal alone.
TEST_F(StandardDiversityEndToEnd, RecessiveDataAreRefused)
{
    std::string const doc = run(one_dna_sample, settings_for("3", "RecessiveAllelesEM=1\n"));
    EXPECT_EQ(doc.find("Standard diversity indices"), std::string::npos) << doc;
    EXPECT_NE(doc.find("Molecular diversity indices cannot be computed \nfor recessive data\n"), std::string::npos)
        << doc;
    EXPECT_EQ(read_file("gen_div.sum").find("\"S1\""), std::string::npos);
}

// Task 4096 alone builds the allele vectors and writes no sample section.
TEST_F(StandardDiversityEndToEnd, AlleleVectorsAloneWriteNoSection)
{
    std::string const doc = run(phased_genotypes, settings_for("4096"));
    EXPECT_EQ(doc.find("== Sample :"), std::string::npos) << doc;
    EXPECT_NE(read_file("P.res/Tavimoro_log.txt").find("Successful run of P.tvp"), std::string::npos);
}

}   // namespace
