// End-to-end runs of the gametic-phase sampler through the tavicore
// binary: the result section, the phase files and their reading back as
// projects, and a run that takes no sample.
#include <gtest/gtest.h>

#include <string>

#include "app/tavicore_fixture.h"

namespace {

// 20 homozygotes over AC, GT and AT and 5 double heterozygotes AC/GT, at
// two biallelic sites.
std::string gibbs_project()
{
    std::string data;
    // Runs on across the three haplotypes, so that names do not repeat: hom0 to hom7 carry AC,
    // hom8 to hom15 GT and hom16 to hom19 AT.
    int k = 0;
    for (auto [haplotype, n] : {std::pair{"AC", 8}, std::pair{"GT", 8}, std::pair{"AT", 4}})
        for (int i = 0; i < n; ++i)
            data += "    hom" + std::to_string(k++) + " 1 " + haplotype + "\n         " + haplotype + "\n";
    // Only these individuals have an open phase: AC/GT and AT/GC show the same alleles at both
    // sites. A homozygote has one possible phase, hence the 5 ambiguous individuals expected
    // below.
    for (int i = 0; i < 5; ++i) data += "    het" + std::to_string(i) + " 1 AC\n         GT\n";
    // SampleSize is a literal that must follow the counts above: 8 + 8 + 4 + 5 = 25.
    return "[Profile]\n  Title=\"Gibbs\"\n  NbSamples=1\n  DataType=DNA\n  GenotypicData=1\n  GameticPhase=0\n"
           "  LocusSeparator=NONE\n  MissingData='?'\n[Data]\n[[Samples]]\n  SampleName=\"P1\"\n  SampleSize=25\n"
           "  SampleData={\n" +
           data + "}\n";
}

// Settings that differ between the tests only in the number of phases to sample; 0 asks for none.
std::string gibbs_settings(int samples)
{
    return "TaskNumber=8\nXMLOutput=0\nGibbsInferGamPhase=1\nGibbsOutputGamPhase=1\nGibbsBurnIn=10000\n"
           "GibbsSamplingInterval=50\nGibbsAlphaInitValue=0.01\nGibbsEpsilonValue=0.01\n"
           "GibbsHetSiteInfluenceZone=5\nGibbsNumSamples=" +
           std::to_string(samples) + "\n";
}

class GibbsEndToEnd : public TavicoreTest {};

TEST_F(GibbsEndToEnd, SectionAndPhaseFilesThatReadBackAsProjects)
{
    write_file("G.tvp", gibbs_project());
    write_file("G.tvs", gibbs_settings(4));
    TavicoreRun const r = tavicore({"G.tvp", "G.tvs", "run_silent"});
    ASSERT_EQ(r.status, 0);
    std::string const doc = read_file("G.res/G.htm");
    EXPECT_NE(doc.find("\nEstimation of gametic phase from multi-locus diploid data"), std::string::npos) << doc;
    EXPECT_TRUE(has_line(doc, "Num. ambiguous individuals : 5")) << doc;
    // Both sites vary in the data: A or G at the first, C or T at the second.
    EXPECT_TRUE(has_line(doc, "Num. polymorphic loci      : 2")) << doc;

    std::string const dir = "G.res/PhaseDistribution/";
    // The best phases come first, then one project per sample, numbered from 0: the 4 samples
    // asked for above end at #3.
    EXPECT_EQ(read_file(dir + "QMS_PhaseDistribution.tvb"),
              "QMS_Best_Phases.tvp\nQMS_EstimatedPhase#0.tvp\nQMS_EstimatedPhase#1.tvp\n"
              "QMS_EstimatedPhase#2.tvp\nQMS_EstimatedPhase#3.tvp\n");
    // Every phase file is a project of 25 individuals, 50 gene copies at
    // two sites, read without complaint.
    for (auto [file, copy] : {std::pair<std::string, std::string>{"QMS_Best_Phases", "Best"},
                              {"QMS_EstimatedPhase#0", "Sampled0"}, {"QMS_EstimatedPhase#3", "Sampled3"}}) {
        // The copy's short name serves for the project, its settings and its result directory, so
        // each file read back has results of its own.
        write_file(copy + ".tvp", read_file(dir + file + ".tvp"));
        write_file(copy + ".tvs",
                   "TaskNumber=2\nXMLOutput=0\nDeletionWeight=1\nTransitionWeight=1\nTranversionWeight=1\n"
                   "AllowedLevelOfMissingData=0.05\n");
        TavicoreRun const back = tavicore({copy + ".tvp", copy + ".tvs", "run_silent"});
        ASSERT_EQ(back.status, 0) << file;
        std::string const result = read_file(copy + ".res/" + copy + ".htm");
        // The size counts gene copies, two for each individual: 25 * 2 = 50.
        EXPECT_TRUE(has_line(result, "Sample size                                  : 50")) << file << "\n" << result;
        EXPECT_TRUE(has_line(result, "Number of usable nucleotide sites            : 2")) << file;
        std::string const log = read_file(copy + ".res/Tavimoro_log.txt");
        // An exit status of 0 is not enough here: a single warning in the log fails the file.
        EXPECT_EQ(log.find("WARNING"), std::string::npos) << file << "\n" << log;
    }
}

TEST_F(GibbsEndToEnd, NoSampleWritesNoSectionAndEndsNormally)
{
    write_file("G.tvp", gibbs_project());
    write_file("G.tvs", gibbs_settings(0));
    TavicoreRun const r = tavicore({"G.tvp", "G.tvs", "run_silent"});
    ASSERT_EQ(r.status, 0);
    // The test above requires this same heading when samples are taken, so a change of its wording
    // fails there instead of going unnoticed here.
    EXPECT_EQ(read_file("G.res/G.htm").find("Estimation of gametic phase"), std::string::npos);
    EXPECT_NE(read_file("G.res/Tavimoro_log.txt").find("Successful run of G.tvp"), std::string::npos);
}

}  // namespace
