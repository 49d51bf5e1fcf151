// End-to-end runs of malformed or hostile inputs through the tavicore
// binary: each must end with a clear message and exit status, never with
// a crash, a sanitizer report, a hang, a memory blow-up or lost user files.
// Each test reproduces one fault found by trying such inputs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "app/tavicore_fixture.h"

namespace {

namespace fs = std::filesystem;

// One DNA sample of two haplotypes: the smallest project a run reads.
std::string const one_sample_project = R"([Profile]
NbSamples=1
DataType=DNA
GenotypicData=0
LocusSeparator=NONE
[Data]
[[Samples]]
SampleName="a"
SampleSize=2
SampleData={
h1 1 A
h2 1 C
}
)";

// Two DNA samples in one group: the smallest AMOVA; the first sample's
// first entry count is COUNT.
std::string two_sample_project(std::string const& count, std::string const& first_name = "a")
{
    return "[Profile]\nNbSamples=2\nDataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n[Data]\n[[Samples]]\n"
           "SampleName=\"" + first_name + "\"\nSampleSize=2\nSampleData={\nh1 " + count + " A\nh2 1 C\n}\n"
           "SampleName=\"b\"\nSampleSize=2\nSampleData={\nh1 2 A\n}\n"
           "[[Structure]]\nStructureName=\"s\"\nNbGroups=1\nGroup={ \"" + first_name + "\" \"b\" }\n";
}

class BadInputs : public TavicoreTest {
protected:
    // Runs p.tvp with the settings p.tvs through the command line.
    TavicoreRun run_p(std::string const& project, std::string const& settings)
    {
        write_file("p.tvp", project);
        write_file("p.tvs", settings);
        return tavicore({"p.tvp", "p.tvs"});
    }
};

// Seconds since start.
double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The largest 64-bit permutation count once aborted the process: it is
// refused with a warning and the AMOVA table is printed untested.
TEST_F(BadInputs, PermutationCountBeyondTheLimitIsRefused)
{
    TavicoreRun const r = run_p(two_sample_project("1"), "TaskNumber=512\nHaplAMOVA=1\nXMLOutput=0\n"
                                                         "NumPermutationsAMOVA=9223372036854775807\n");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string const log = read_file("p.res/Tavimoro_log.txt");
    EXPECT_NE(log.find("WARNING: NumPermutationsAMOVA=9223372036854775807 is more than the 2000000000 permutations"),
              std::string::npos)
        << log;
    std::string const doc = read_file("p.res/p.htm");
    EXPECT_NE(doc.find("AMOVA ANALYSIS"), std::string::npos);
    EXPECT_EQ(doc.find("Significance tests"), std::string::npos);
}

// Entry counts that no analysis could afford (1e9 copies) are refused while
// reading, naming the sample and the count, before any analysis runs: no
// hang in theta(k), no gigabytes of per-gene-copy vectors in the AMOVA.
TEST_F(BadInputs, HugeEntryCountsAreRefusedWhileReading)
{
    struct count_case {
        char const* what;
        std::string project;
        char const* settings;
    } const cases[] = {
        {"theta(k)", two_sample_project("1000000000"), "TaskNumber=2\nComputeTheta=4\n"},
        {"AMOVA", two_sample_project("99999999"), "TaskNumber=512\nHaplAMOVA=1\nNumPermutationsAMOVA=10\n"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("p.res");
        auto const start = std::chrono::steady_clock::now();
        TavicoreRun const r = run_p(c.project, c.settings);
        EXPECT_LT(seconds_since(start), 20.0);
        EXPECT_EQ(r.status, 1);
        std::string const log = read_file("p.res/Tavimoro_log.txt");
        EXPECT_NE(log.find("ERROR: sample \"a\": the count "), std::string::npos) << log;
    }
}

// A phase-known genotype of count 160,000 once took 24 s to turn into gene
// copies (the block grew by 100 and was copied each time); it now takes a
// fraction of a second. The limit is loose (sanitizer build, shared machine).
TEST_F(BadInputs, LargeGenotypeCountIsConvertedInLinearTime)
{
    std::string const project = "[Profile]\nNbSamples=2\nDataType=DNA\nGenotypicData=1\nGameticPhase=1\n"
                                "LocusSeparator=NONE\n[Data]\n[[Samples]]\nSampleName=\"G1\"\nSampleSize=2\n"
                                "SampleData={\ni1 1 ACGTAC\nACGTAT\ni2 1 ACTTAT\nGCTTAT\n}\n"
                                "SampleName=\"G2\"\nSampleSize=1\nSampleData={\nj2 160000 ACTTAT\nACT-AT\n}\n"
                                "[[Structure]]\nStructureName=\"s\"\nNbGroups=1\nGroup={ \"G1\" \"G2\" }\n";
    auto const start = std::chrono::steady_clock::now();
    TavicoreRun const r =
        run_p(project, "TaskNumber=512\nHaplAMOVA=1\nComputeDistanceMatrixAMOVA=1\nNumPermutationsAMOVA=0\n");
    EXPECT_LT(seconds_since(start), 15.0);
    EXPECT_EQ(r.status, 0) << r.err;
}

// Unphased genotypes whose counts sum past INT_MAX once overflowed the
// definitions' totals (UBSan); the genotypic reader refuses such counts.
TEST_F(BadInputs, GenotypeCountsPastIntMaxAreRefused)
{
    std::string const project = "[Profile]\nNbSamples=2\nDataType=MICROSAT\nGenotypicData=1\nGameticPhase=0\n"
                                "LocusSeparator=WHITESPACE\n[Data]\n[[Samples]]\nSampleName=\"a\"\nSampleSize=2\n"
                                "SampleData={\ni1 2 154\n154\n}\nSampleName=\"b\"\nSampleSize=1\n"
                                "SampleData={\nj1 2147483647 154\n156\n}\n"
                                "[[Structure]]\nStructureName=\"s\"\nNbGroups=1\nGroup={ \"a\" \"b\" }\n";
    TavicoreRun const r = run_p(project, "TaskNumber=512\nHaplAMOVA=1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    EXPECT_NE(read_file("p.res/Tavimoro_log.txt").find("ERROR: sample \"b\": the count "), std::string::npos);
}

// A MatrixSize of 1e9 with a one-row block once allocated the whole
// triangle before reading a row; it is refused at once.
TEST_F(BadInputs, MatrixSizeBeyondItsDataIsRefused)
{
    std::string project = one_sample_project;
    project.replace(project.find("[[Samples]]"), 11,
                    "[[DistanceMatrix]]\nMatrixName=\"m\"\nMatrixSize=1e9\nMatrixData={\nh1\n0\n}\n[[Samples]]");
    auto const start = std::chrono::steady_clock::now();
    TavicoreRun const r = run_p(project, "TaskNumber=1\n");
    EXPECT_LT(seconds_since(start), 20.0);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(read_file("p.res/Tavimoro_log.txt").find("MatrixSize (1000000000) of distance matrix \"m\""),
              std::string::npos);
}

// Four microsatellite gene copies; c carries SIZE at locus 1.
std::string microsat_project(std::string const& size)
{
    return "[Profile]\nNbSamples=1\nDataType=MICROSAT\nGenotypicData=0\nLocusSeparator=WHITESPACE\n"
           "MissingData='?'\n[Data]\n[[Samples]]\nSampleName=\"S\"\nSampleSize=4\nSampleData={\n"
           "a 1 100 120\nb 1 102 120\nc 1 " + size + " 122\nd 1 100 122\n}\n";
}

// Two haplotypes whose distance no mismatch distribution can span once
// asked for a table of 2 x INT_MAX + 1 classes (UBSan: the product
// overflowed; without it, "out of memory"). The distribution of that
// sample alone is refused, its sample, its two haplotypes furthest apart,
// their difference and the classes the table would need named in the log;
// the run goes on and exits 0. A microsatellite size typed 99999999 for
// 104 under the squared size differences: (99999999 - 100)^2 + 2^2 =
// 9999979800010205, 9999979800010204 as a double (python3: float(...));
// DNA under Jukes and Cantor with a gamma shape of 0.01, c differing from a
// at 2 of 10 sites: 10 x 0.75 x 0.01 x ((1 - 4/3 x 0.2)^-100 - 1) =
// 2212680217919.3 (python3). The corrected size then gets its table.
TEST_F(BadInputs, DistanceBeyondAnyMismatchTableIsRefusedForItsSample)
{
    struct span_case {
        char const* what;
        std::string project;
        char const* settings;
        char const* sample;
        char const* difference;
        char const* classes;
    } const cases[] = {
        {"microsatellite size", microsat_project("99999999"), "MismatchDistanceMethod=1\n", "S",
         "9999979800010204", "19999959600020409"},
        {"DNA gamma distance",
         "[Profile]\nNbSamples=1\nDataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n[Data]\n[[Samples]]\n"
         "SampleName=\"D\"\nSampleSize=4\nSampleData={\na 2 ACGTACGTAC\nb 1 ACGTACGTAC\nc 1 TTGTACGTAC\n}\n",
         "MismatchDistanceMethod=1\nMismatchGammaAValue=0.01\n", "D", "2212680217919", "4425360435839"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("p.res");
        TavicoreRun const r = run_p(c.project, std::string("TaskNumber=4\nXMLOutput=0\nMismatchDemogExp=1\n"
                                                           "NumBootExpDem=0\n") + c.settings);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
        std::string const log = read_file("p.res/Tavimoro_log.txt");
        EXPECT_NE(log.find(std::string("ERROR: sample \"") + c.sample + "\": haplotypes \"c\" and \"a\" are " +
                           c.difference + " differences apart, more than the 10000000 a mismatch distribution "
                           "may span (its table would need " + c.classes + " classes): the sample has no mismatch "
                           "distribution; check these haplotypes' data\n"),
                  std::string::npos)
            << log;
        std::string const doc = read_file("p.res/p.htm");
        EXPECT_NE(doc.find(std::string("Mismatch observed mean              :         N.A.\n"
                                       "Mismatch observed variance          :         N.A.\n\n"
                                       "    No mismatch distribution: two haplotypes are ") +
                           c.difference + " differences apart,\n"
                           "    more than the 10000000 a distribution may span (see the log),\n"
                           "    no demographic parameters can be estimated.\n"),
                  std::string::npos)
            << doc;
        EXPECT_EQ(doc.find("#Diff."), std::string::npos) << doc;
    }
    TavicoreRun const corrected = run_p(microsat_project("104"), "TaskNumber=4\nXMLOutput=0\n"
                                                                 "MismatchDistanceMethod=1\n");
    EXPECT_EQ(corrected.status, 0) << corrected.err;
    EXPECT_NE(read_file("p.res/p.htm").find("#Diff."), std::string::npos);
}

// Two DNA samples of 15,000 gene copies each: their joint and their
// multidimensional spectra would need 15001^2 = 225,030,001 cells, some
// 3.6 GB of tables that the run once tried to allocate (the
// multidimensional one stopped the run "out of memory" only past
// 2147483647 cells). Both are refused, in the first pass and in the
// bootstrap replicates alike, naming the samples, their sizes and the
// cells; the spectrum of each sample is still written, and the run ends
// with exit status 0.
TEST_F(BadInputs, SpectraBeyondTheLargestTableAreRefused)
{
    std::string const project = "[Profile]\nNbSamples=2\nDataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n"
                                "[Data]\n[[Samples]]\nSampleName=\"A\"\nSampleSize=15000\nSampleData={\n"
                                "h1 14999 AC\nh2 1 GC\n}\nSampleName=\"B\"\nSampleSize=15000\nSampleData={\n"
                                "h1 14000 AC\nh2 1000 GC\n}\n";
    TavicoreRun const r = run_p(project, "TaskNumber=1\nXMLOutput=0\nComputePopSFS=1\nComputeJointSFS=1\n"
                                         "ComputeMultiSFS=1\nNumBootSFS=1\n");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string const log = read_file("p.res/Tavimoro_log.txt");
    for (char const* what : {"joint site frequency spectrum of samples \"B\" (15000 gene copies), \"A\"",
                             "multidimensional site frequency spectrum of samples \"A\" (15000 gene copies), \"B\""}) {
        std::string const line = std::string("ERROR: the ") + what +
                                 " (15000 gene copies) would need 225030001 cells, more than the 200000000 a "
                                 "spectrum may hold: it is not computed\n";
        std::size_t const at = log.find(line);
        EXPECT_NE(at, std::string::npos) << line << log;
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << log;
    }
    std::string const doc = read_file("p.res/p.htm");
    EXPECT_NE(doc.find("      p_jointMAFpop1_0.obs not computed: it would need 225030001 cells, more than the "
                       "200000000 a spectrum may hold (see the log)\n"),
              std::string::npos)
        << doc;
    for (char const* file : {"p.res/p_MAFpop0.obs", "p.res/bootSFS/p_0/p_MAFpop1.obs"}) EXPECT_TRUE(exists(file));
    for (char const* file : {"p.res/p_jointMAFpop1_0.obs", "p.res/p_MSFS.obs", "p.res/bootSFS/p_0/p_MSFS.obs"})
        EXPECT_FALSE(exists(file)) << file;
}

// Projects that give a name with markup characters in every role a name
// takes: the title, a sample, the structure, a haplotype, an individual,
// the locus labels and the Mantel matrix labels. Four samples in two groups,
// so that the group pass, the pairwise comparisons and the Mantel test run.
namespace markup {

std::string const head = "[Profile]\nTitle=\"T&<t>\"\nNbSamples=4\n";
std::string const structure = "[[Structure]]\nStructureName=\"S&<s>\"\nNbGroups=2\n"
                              "Group={ \"R&D <n>\" \"b\" }\nGroup={ \"c\" \"d\" }\n";
char const* const sample_names[] = {"R&D <n>", "b", "c", "d"};
char const* const sequences[] = {"ACGTACGTAC", "ACGTTCGTAC", "TCGTTCGAAC", "TCGTTCGATC", "ACCTTCGTAG"};

// A Mantel subsection of four rows labelled by labels: a Y type "fst" with
// one X matrix, or "custom" with Y and X given.
std::string mantel(std::string const& type, std::string const& labels)
{
    std::string const x = "DistMatMantel={\n0\n1 0\n3 2.5 0\n4 3.5 1.2 0\n}\n";
    return "[[Mantel]]\nMatrixSize=4\nMatrixNumber=2\nYMatrix=\"" + type + "\"\nYMatrixLabels={" + labels + "}\n" +
           (type == "custom" ? "DistMatMantel={\n0\n2 0\n1 3 0\n1 2 5 0\n}\n" : "") + x +
           "UsedYMatrixLabels={" + labels + "}\n";
}

// DNA haplotypes; the first is named "H&<1>". With a list, the samples
// refer to the list's definitions.
std::string haplotypic(bool with_list)
{
    char const* const ids[] = {"H&<1>", "h2", "h3", "h4", "h5"};
    int const members[4][3] = {{0, 1, 2}, {0, 2, 3}, {1, 4, -1}, {3, 4, -1}};
    std::string text = head + "DataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n[Data]\n";
    if (with_list) {
        text += "[[HaplotypeDefinition]]\nHaplListName=\"L&<ist>\"\nHaplList={\n";
        for (int h = 0; h < 5; ++h) text += std::string(ids[h]) + " " + sequences[h] + "\n";
        text += "}\n";
    }
    text += "[[Samples]]\n";
    for (int p = 0; p < 4; ++p) {
        text += "SampleName=\"" + std::string(sample_names[p]) + "\"\nSampleSize=6\nSampleData={\n";
        for (int h : members[p])
            if (h >= 0) text += std::string(ids[h]) + (p < 2 ? " 2" : " 3") + (with_list ? "" : std::string(" ") + sequences[h]) + "\n";
        text += "}\n";
    }
    return text + structure + mantel("fst", "\"R&D <n>\" \"b\" \"c\" \"d\"");
}

// STANDARD allele names holding every markup character and two control
// bytes that XML refuses.
char const* const alleles[] = {"A&<1>", "B\"'", "C\x01>", "D\x1b"};

// Genotypes of four individuals per sample, the first named "I&<1>":
// STANDARD data of unknown phase at five loci labelled "L&<1>" ... with a
// custom Mantel matrix, or DNA of known phase.
std::string genotypic(bool standard)
{
    std::string text = head + (standard ? "DataType=STANDARD\nGenotypicData=1\nGameticPhase=0\nLocusSeparator=WHITESPACE\n"
                                          "NbLoci=5\nLociLabels={L&<1> L2 L3 L4 L5}\n"
                                        : "DataType=DNA\nGenotypicData=1\nGameticPhase=1\nLocusSeparator=NONE\n") +
                       "MissingData='?'\n[Data]\n[[Samples]]\n";
    auto copy = [&](int p, int i, int c) {
        if (!standard) return std::string(sequences[(p + 2 * i + 3 * c) % 5]);
        std::string loci;
        for (int l = 0; l < 5; ++l) loci += std::string(l ? " " : "") + alleles[(p * i + l + c * (p + 1)) % (2 + l % 3)];
        return loci;
    };
    for (int p = 0; p < 4; ++p) {
        text += "SampleName=\"" + std::string(sample_names[p]) + "\"\nSampleSize=4\nSampleData={\n";
        for (int i = 0; i < 4; ++i)
            text += (p + i == 0 ? std::string("I&<1>") : "i" + std::to_string(p) + std::to_string(i)) + " 1 " +
                    copy(p, i, 0) + "\n      " + copy(p, i, 1) + "\n";
        text += "}\n";
    }
    return text + structure + (standard ? mantel("custom", "\"M&<1>\" \"M2\" \"M3\" \"M4\"") : "");
}

// STANDARD haplotypes at three loci, the first named "H&<1>", of the
// alleles above.
std::string standard_haplotypes()
{
    std::string text = head + "DataType=STANDARD\nGenotypicData=0\nLocusSeparator=WHITESPACE\nMissingData='?'\n"
                              "[Data]\n[[Samples]]\n";
    for (int p = 0; p < 4; ++p) {
        text += "SampleName=\"" + std::string(sample_names[p]) + "\"\nSampleSize=6\nSampleData={\n";
        for (int h = 0; h < 3; ++h) {
            text += (p + h == 0 ? std::string("H&<1>") : "h" + std::to_string(p) + std::to_string(h)) + " 2";
            for (int l = 0; l < 3; ++l) text += std::string(" ") + alleles[(p + h * (l + 1)) % 4];
            text += "\n";
        }
        text += "}\n";
    }
    return text + structure;
}

// Haplotype frequencies, the first haplotype named "F&<1>".
std::string const frequencies = head + "DataType=FREQUENCY\nGenotypicData=0\n[Data]\n[[Samples]]\n"
                                "SampleName=\"R&D <n>\"\nSampleSize=4\nSampleData={\nF&<1> 2\nf2 1\nf4 1\n}\n"
                                "SampleName=\"b\"\nSampleSize=5\nSampleData={\nF&<1> 1\nf2 2\nf3 2\n}\n"
                                "SampleName=\"c\"\nSampleSize=4\nSampleData={\nf3 2\nf4 2\n}\n"
                                "SampleName=\"d\"\nSampleSize=4\nSampleData={\nF&<1> 3\nf4 1\n}\n" +
                                structure;

// Every analysis with few permutations and simulations: all task bits,
// the group pass, the outlier-locus scan, every printed matrix and network.
std::string const every_analysis =
    "TaskNumber=126975\nComputeSumStatsWithinGroups=1\nHaplAMOVA=1\nLocByLocAMOVA=1\nPopSpecificFST=1\n"
    "PopSpecificFIS=1\nIncludeIndividualLevel=1\nComputeDistanceMatrixAMOVA=1\nNumPermutationsAMOVA=10\n"
    "ComputePairwiseFST=1\nPrintFstVals=1\nPrintConcestryCoeff=1\nPrintSlatkinsDist=1\nPrintMissIntermatchs=1\n"
    "NumPermutationsFST=10\nPrintDistanceMatrix=1\nPrintMinSpannNetworkGlob=1\nPrintMinSpannNetworkPop=1\n"
    "PrintHaplDistMat=1\nPrintPopDistMat=1\nComputeAllAlleleFreqs=1\nComputeMissDataFreq=1\nComputeTheta=15\n"
    "MismatchDemogExp=1\nMismatchSpatialExp=1\nMismatchSpatialExpNumParams=3\nNumBootExpDem=2\n"
    "NumSimulFuTest=10\nNumIterationsNeutralityTests=10\nEwensWattersonHomozygosityTest=1\nNumPermutPopDiff=100\n"
    "NumDememoPopDiff=10\nPrintHistoPopDiff=1\nNumPermMantel=10\nMakeHWExactTest=1\nMarkovChainStepsHW=1000\n"
    "MarkovChainDememorisationStepsHW=100\nMakeExactTestLD=1\nMarkovChainStepsLD=100\n"
    "MarkovChainDememorisationStepsLD=100\nPrintFlagHistogramLD=1\nInitialCondEMLD=1\nInitialConditionsEM=2\n"
    "MaximumNumOfIterationsEM=50\nNumBootstrapReplicatesEM=2\nNumInitCondBootstrapEM=2\nComputeAllHaplotypesEM=1\n"
    "ComputeAllAllelesEM=1\nComputeAllSubHaplotypesEM=1\nDetectSelectedLoci=1\nNumberOfSimsForFDist2=50\n"
    "NumberOfDemesForFDist2=20\nNumberOfGroupsForFDist2=2\nTargetHetLowBound=0\nTargetHetHighBound=1\n"
    "GibbsInferGamPhase=1\nGibbsBurnIn=10\nGibbsSamplingInterval=2\nGibbsNumSamples=5\n";

}  // namespace markup

// Names with markup characters or control bytes are escaped wherever they
// meet the markup: the XML result document stays well-formed through every
// analysis (checked with xmllint when the machine has it; scripts/deps.sh
// installs it), and neither it nor the HTML form holds a name unescaped. Each case
// lists texts that show its analyses ran and wrote the escaped names.
TEST_F(BadInputs, NamesWithMarkupAreEscapedInEveryAnalysis)
{
    struct markup_case {
        char const* what;
        std::string project;
        std::string settings;
        std::vector<std::string> shown;
    } const cases[] = {
        {"two DNA samples: within-sample tasks, AMOVA by locus, pairwise matrices, exact test, network",
         two_sample_project("1", "R&D <north>"),
         "TaskNumber=26623\nHaplAMOVA=1\nComputeDistanceMatrixAMOVA=1\nNumPermutationsAMOVA=10\n"
         "ComputePairwiseFST=1\nPrintFstVals=1\nNumPermutationsFST=10\nPrintDistanceMatrix=1\n"
         "PrintMinSpannNetworkGlob=1\nPrintHaplDistMat=1\nMismatchDemogExp=1\nNumBootExpDem=2\nNumSimulFuTest=10\n"
         "NumIterationsNeutralityTests=10\nNumPermutPopDiff=100\nLocByLocAMOVA=1\n",
         {"R&amp;D &lt;north&gt;"}},
        {"two samples of genotypes: assignment, Hardy-Weinberg, linkage, genotypic exact test",
         "[Profile]\nNbSamples=2\nDataType=STANDARD\nGenotypicData=1\nGameticPhase=0\n"
         "LocusSeparator=WHITESPACE\nMissingData='?'\n[Data]\n[[Samples]]\n"
         "SampleName=\"R&D <north>\"\nSampleSize=4\nSampleData={\ni1 1 A B\nC B\ni2 1 A A\nA B\n}\n"
         "SampleName=\"b\"\nSampleSize=4\nSampleData={\nj1 1 A A\nC B\nj2 1 C A\nC B\n}\n"
         "[[Structure]]\nStructureName=\"s\"\nNbGroups=1\nGroup={ \"R&D <north>\" \"b\" }\n",
         "TaskNumber=65535\nHaplAMOVA=1\nNumPermutationsAMOVA=10\nComputePairwiseFST=1\nPrintFstVals=1\n"
         "NumPermutationsFST=10\nMakeHWExactTest=1\nMarkovChainStepsHW=1000\nMakeExactTestLD=1\n"
         "MarkovChainStepsLD=1000\nNumPermutPopDiff=100\n",
         {"LIKELIHOOD OF INDIVIDUAL GENOTYPES", "R&amp;D &lt;north&gt;"}},
        {"DNA haplotypes: group pass, outlier scan, Mantel test, distance matrices, networks",
         markup::haplotypic(false), markup::every_analysis,
         {"ANALYSES AT THE INTRA-GROUP LEVEL", "StructureName = \"S&amp;&lt;s&gt;\"", "Tested Genetic Structure",
          "MANTEL TESTS", "   \"R&amp;D &lt;n&gt;\"\n", "H&amp;&lt;1&gt; : ACGTACGTAC",
          "_MST = [&amp;U] (H&amp;&lt;1&gt;:", "computations: T&amp;&lt;t&gt;\n"}},
        {"haplotype list with definitions inferred from the distance matrix: shared haplotypes",
         markup::haplotypic(true), markup::every_analysis + "InferHaplotypeDefinitionFromDistanceMatrix=1\n",
         {"== Population : R&amp;D &lt;n&gt;\n", "\t\tH&amp;&lt;1&gt; = H&amp;&lt;1&gt;\n"}},
        {"STANDARD genotypes of unknown phase: assignment, EM, Gibbs sampler, custom Mantel labels",
         markup::genotypic(true), markup::every_analysis,
         {"LIKELIHOOD OF INDIVIDUAL GENOTYPES", "Estimated gametic phase", "   \"M&amp;&lt;1&gt;\"\n",
          "Population specific FIS", "I&amp;&lt;1&gt;\t", "Maximum-likelihood haplotype frequencies",
          "A&amp;&lt;1&gt; ", "B&quot;' ", "C&#xFFFD;&gt; ", "D&#xFFFD; "}},
        {"STANDARD genotypes of unknown phase: zipper EM", markup::genotypic(true),
         markup::every_analysis + "EMUseZipper=1\nEMWinSize=2\n",
         {"Zipper version of the EM algorithm", "A&amp;&lt;1&gt; ", "B&quot;' ", "C&#xFFFD;&gt; ", "D&#xFFFD; "}},
        {"STANDARD haplotypes: EM, linkage", markup::standard_haplotypes(), markup::every_analysis,
         {"Alleles for the locus", "Observed contingency table", "A&amp;&lt;1&gt;", "B&quot;'", "C&#xFFFD;&gt;",
          "D&#xFFFD;"}},
        {"DNA genotypes of known phase: AMOVA with individuals", markup::genotypic(false), markup::every_analysis,
         {"LIKELIHOOD OF INDIVIDUAL GENOTYPES", "I&amp;&lt;1&gt;\t"}},
        {"haplotype frequencies", markup::frequencies, markup::every_analysis, {"F&amp;&lt;1&gt;\n"}},
    };
    bool const xmllint = std::system("command -v xmllint >/dev/null 2>&1") == 0;
    for (auto const& c : cases)
        for (bool xml : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (xml ? " (XML)" : " (HTML)"));
            fs::remove_all("p.res");
            TavicoreRun const r = run_p(c.project, c.settings + "XMLOutput=" + (xml ? "1\n" : "0\n"));
            EXPECT_EQ(r.status, 0) << r.err;
            std::string const doc = read_file(xml ? "p.res/p.xml" : "p.res/p.htm");
            for (char const* raw : {"&<", "R&D <", "B\"", "\x01", "\x1b"})
                EXPECT_EQ(doc.find(raw), std::string::npos) << raw;
            for (std::string const& text : c.shown) EXPECT_NE(doc.find(text), std::string::npos) << text;
            if (xml && xmllint) {
                EXPECT_EQ(std::system("xmllint --noout p.res/p.xml"), 0);
            }
        }
    if (!xmllint) GTEST_SKIP() << "xmllint is not installed";
}

// The number format of one sample's blocks does not leak into the next
// sample's ("Sample size : 9" in one sample, "10.000000" in the next).
TEST_F(BadInputs, NumberFormatDoesNotLeakBetweenSamples)
{
    write_file("F1.tvp", four_sample_project());
    write_file("s.tvs", "TaskNumber=2\nXMLOutput=0\nComputeTheta=15\n");
    TavicoreRun const r = tavicore({"F1.tvp", "s.tvs"});
    ASSERT_EQ(r.status, 0);
    std::string const doc = read_file("F1.res/F1.htm");
    std::string const line = "\nSample size                                  : ";
    for (char const* size : {"9\n", "10\n"}) EXPECT_NE(doc.find(line + size), std::string::npos) << doc;
    EXPECT_EQ(doc.find(line + "10.0"), std::string::npos) << doc;
}

// A result directory that is a link, to the project's own directory or to
// another directory of the user: nothing is run, no file there is written
// (not even the log) or deleted, and standard error says why.
TEST_F(BadInputs, ResultDirectoryThatIsALink)
{
    fs::create_directory("archive");
    for (char const* target : {".", "archive"}) {
        SCOPED_TRACE(target);
        write_file("archive/p.tvp", "another project kept in the archive\n");
        write_file("archive/p.htm", "an older result\n");
        write_file("archive/Tavimoro_log.txt", "an older log\n");
        fs::remove("p.res");
        fs::create_directory_symlink(target, "p.res");
        TavicoreRun const r = run_p(one_sample_project, "TaskNumber=2\nXMLOutput=0\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(read_file("p.tvp"), one_sample_project);
        EXPECT_NE(r.err.find("tavicore: result directory p.res/ is a symbolic link: the run writes only into a "
                             "result directory of its own; nothing was run\n"),
                  std::string::npos)
            << r.err;
        EXPECT_FALSE(exists("Tavimoro_log.txt"));
        EXPECT_EQ(read_file("archive/p.tvp"), "another project kept in the archive\n");
        EXPECT_EQ(read_file("archive/p.htm"), "an older result\n");
        EXPECT_EQ(read_file("archive/Tavimoro_log.txt"), "an older log\n");
    }
}

// A result directory that holds, at the project copy's name, something no
// run made (a file, a folder, a symbolic link to the project itself): it
// is kept as it is, nothing is run, and the log and standard error name it
// by its path and kind and say what to do.
TEST_F(BadInputs, ResultDirectoryHoldingSomethingAtTheCopysName)
{
    std::string const tail = ": the cleaned copy of the project would take its name, and it is left as it is (move "
                             "it elsewhere or delete it, then run the project again): nothing was run\n";
    struct Row {
        char const* what;
        void (*make)();
        bool (*kept)();   // it stands as it was made
        std::string refusal;
    } const rows[] = {
        {"a file", [] { write_file("p.res/p.tvp", "left here by the user\n"); },
         [] { return read_file("p.res/p.tvp") == "left here by the user\n"; },
         "p.res/p.tvp is a file that no record of the project's runs shows to be one of their copies" + tail},
        {"a folder",
         [] {
             fs::create_directory("p.res/p.tvp");
             write_file("p.res/p.tvp/notes.txt", "left here by the user\n");
         },
         [] { return read_file("p.res/p.tvp/notes.txt") == "left here by the user\n"; },
         "p.res/p.tvp is a folder" + tail},
        {"a link to the project", [] { fs::create_symlink("../p.tvp", "p.res/p.tvp"); },
         [] { return fs::is_symlink("p.res/p.tvp") && fs::read_symlink("p.res/p.tvp") == "../p.tvp"; },
         "p.res/p.tvp is a symbolic link" + tail},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.what);
        fs::remove_all("p.res");
        fs::create_directory("p.res");
        row.make();
        TavicoreRun const r = run_p(one_sample_project, "TaskNumber=2\nXMLOutput=0\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(row.kept());
        EXPECT_NE(read_file("p.res/Tavimoro_log.txt").find("\tERROR: " + row.refusal), std::string::npos);
        EXPECT_NE(r.err.find("tavicore: " + row.refusal), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("tavicore: run of p.tvp failed, see p.res/Tavimoro_log.txt"), std::string::npos) << r.err;
        EXPECT_FALSE(exists("p.res/p.htm"));
        EXPECT_EQ(read_file("p.tvp"), one_sample_project);
    }
}

// An external file named like the log or the result document: its copy
// overwrites neither, and the run reads the data.
TEST_F(BadInputs, ExternalFileNamedLikeAResultFile)
{
    for (std::string const name : {"Tavimoro_log.txt", "p.htm"}) {
        SCOPED_TRACE(name);
        fs::remove_all("p.res");
        write_file(name, "h1 1 A\nh2 1 C\n");
        std::string project = one_sample_project;
        project.replace(project.find("SampleData={"), std::string::npos, "SampleData=EXTERN \"" + name + "\"\n");
        TavicoreRun const r = run_p(project, "TaskNumber=2\nXMLOutput=0\n");
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(read_file(name), "h1 1 A\nh2 1 C\n");
        EXPECT_NE(read_file("p.res/Tavimoro_log.txt").find("Successful run"), std::string::npos);
        EXPECT_NE(read_file("p.res/p.htm").find("Molecular diversity"), std::string::npos);
    }
}

// An external name that names no file (empty, or a folder: the reader
// would read the result directory and report a disk error): refused as a
// name, with the project's line, and nothing is run.
TEST_F(BadInputs, ExternalNameOfNoFile)
{
    fs::create_directory("sub");
    struct Case {
        char const* name;
        char const* message;
    };
    std::vector<Case> const cases = {
        {"", "tavicore: external file name on line 10 of p.tvp is empty: nothing was run\n"},
        {".", "tavicore: external file \".\" on line 10 of p.tvp is a directory, not a file: nothing was run\n"},
        {"..", "tavicore: external file \"..\" on line 10 of p.tvp is a directory, not a file: nothing was run\n"},
        {"sub/", "tavicore: external file \"sub/\" on line 10 of p.tvp is a directory, not a file: nothing was run\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("p.res");
        std::string project = one_sample_project;
        project.replace(project.find("SampleData={"), std::string::npos,
                        std::string("SampleData=EXTERN \"") + c.name + "\"\n");
        TavicoreRun const r = run_p(project, "TaskNumber=2\nXMLOutput=0\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Input/output error"), std::string::npos) << r.err;
        EXPECT_NE(read_file("p.res/Tavimoro_log.txt").find(std::string("\tERROR: ") + (c.message + 10)),
                  std::string::npos);
        EXPECT_FALSE(exists("p.res/p.htm"));
    }
}

// A batch whose second project does not exist: standard error names the
// project and the reason, and counts the failures.
TEST_F(BadInputs, FailedProjectOfABatchIsNamedOnStandardError)
{
    write_file("F1.tvp", one_sample_project);
    write_file("s.tvs", "TaskNumber=2\n");
    write_file("tav_run.txt", cwd() + "\nuse_spe_settings\ns.tvs\nF1.tvp\n0\n0\nnofile.tvp\n0\n0\nend\n");
    TavicoreRun const r = tavicore();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("tavicore: project file not found: nofile.tvp"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("tavicore: 1 of 2 projects failed"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("F1.tvp"), std::string::npos) << r.err;
}

// Exits that said nothing: each names the path and the reason.
TEST_F(BadInputs, PathsThatCannotServeAreNamed)
{
    struct path_case {
        char const* what;
        void (*prepare)();
        char const* project;
        char const* message;
    } const cases[] = {
        {"result path is a file", [] { write_file("p.res", "x"); }, "p.tvp",
         "tavicore: result directory p.res/ cannot be made: a file of that name exists"},
        {"project path is a directory", [] { fs::create_directory("d.tvp"); }, "d.tvp",
         "tavicore: project file d.tvp is a directory, not a file"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        write_file("p.tvp", one_sample_project);
        write_file("p.tvs", "TaskNumber=2\n");
        write_file("tav_run.txt", cwd() + "\nuse_spe_settings\np.tvs\n" + c.project + "\n0\n0\nend\n");
        TavicoreRun const r = tavicore();
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// A run that logged warnings says so on standard error with the log's path.
TEST_F(BadInputs, RunWithWarningsNamesItsLog)
{
    std::string project = one_sample_project;
    project.replace(project.find("SampleSize=2"), 12, "SampleSize=3");
    TavicoreRun const r = run_p(project, "TaskNumber=2\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("tavicore: p.tvp ran with "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("warnings or errors, see p.res/Tavimoro_log.txt"), std::string::npos) << r.err;
}

// Unphased DNA genotypes of two samples of three individuals.
std::string const unphased_project = "[Profile]\nNbSamples=2\nDataType=DNA\nGenotypicData=1\nGameticPhase=0\n"
                                     "RecessiveData=0\nLocusSeparator=NONE\nMissingData='?'\n[Data]\n[[Samples]]\n"
                                     "SampleName=\"G1\"\nSampleSize=3\nSampleData={\nI1 1 ACGT\n     ACGA\n"
                                     "I2 1 ACGT\n     TCGT\nI3 1 ACGT\n     ACGT\n}\n"
                                     "SampleName=\"G2\"\nSampleSize=3\nSampleData={\nJ1 1 ACGA\n     ACGA\n"
                                     "J2 1 TCGT\n     ACGT\nJ3 1 TCGA\n     TCGA\n}\n";

// One sample of ten DNA sequences of four haplotypes.
std::string const haplotype_project = "[Profile]\nNbSamples=1\nDataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n"
                                      "[Data]\n[[Samples]]\nSampleName=\"a\"\nSampleSize=10\nSampleData={\n"
                                      "h1 3 ACGTACGTAC\nh2 3 ACGAACGTTC\nh3 2 TCGTACCTAC\nh4 2 TCGAACGTAA\n}\n";

// Six STANDARD genotypes at two loci.
std::string const standard_genotypes = "[Profile]\nNbSamples=1\nDataType=STANDARD\nGenotypicData=1\nGameticPhase=0\n"
                                       "RecessiveData=0\nLocusSeparator=WHITESPACE\nMissingData='?'\n[Data]\n"
                                       "[[Samples]]\nSampleName=\"a\"\nSampleSize=6\nSampleData={\n"
                                       "i1 1 1 2\n     2 2\ni2 1 1 1\n     2 1\ni3 1 2 2\n     2 1\n"
                                       "i4 1 1 2\n     1 1\ni5 1 3 1\n     2 2\ni6 1 1 2\n     3 2\n}\n";

// Counts of the settings that once sized memory, files or directories by
// the count before the analysis ran (16 GB reservations, an uncaught
// length_error, a 24 GB chain tally, 200,002 phase files without any
// sampler, bootstrap directories until the disk was full) are refused while
// the settings are read, with a WARNING naming key and value; the run goes
// on with the initial value.
TEST_F(BadInputs, CountsOfTheSettingsBeyondTheirBoundAreRefused)
{
    struct Case {
        std::string project;
        char const* settings;
        char const* warning;
        char const* not_made = nullptr;   // a path the refused count would have made
    } const cases[] = {
        {unphased_project, "TaskNumber=8\nEMEstimHaplFreqs=1\nInitialConditionsEM=2000000000\n",
         "WARNING: InitialConditionsEM=2000000000 is more than the 1000000 starts an EM can run"},
        {unphased_project, "TaskNumber=16\nMakeExactTestLD=1\nMarkovChainStepsLD=10\nInitialCondEMLD=2000000000\n",
         "WARNING: InitialCondEMLD=2000000000 is more than"},
        {unphased_project,
         "TaskNumber=8\nEMEstimHaplFreqs=1\nInitialConditionsEM=2\nNumBootstrapReplicatesEM=2\n"
         "NumInitCondBootstrapEM=2000000000\n",
         "WARNING: NumInitCondBootstrapEM=2000000000 is more than"},
        {haplotype_project, "TaskNumber=4\nMismatchDemogExp=1\nNumBootExpDem=2000000000\n",
         "WARNING: NumBootExpDem=2000000000 is more than the 10000 bootstrap replicates a fit can keep"},
        {haplotype_project, "TaskNumber=16\nMakeExactTestLD=1\nMarkovChainStepsLD=1000000000000000\n",
         "WARNING: MarkovChainStepsLD=1000000000000000 is more than"},
        {haplotype_project, "TaskNumber=1\nComputePopSFS=1\nNumBootSFS=2000000000\n",
         "WARNING: NumBootSFS=2000000000 is more than the 10000 bootstrap directories a run can write",
         "p.res/bootSFS"},
        {two_sample_project("4"), "TaskNumber=1024\nComputePairwiseFST=1\nNumPermutationsFST=9000000000000000000\n",
         "WARNING: NumPermutationsFST=9000000000000000000 is more than the 2000000000 permutations a test can run"},
        {standard_genotypes, "TaskNumber=32\nMakeHWExactTest=1\nMarkovChainStepsHW=9000000000000000000\n",
         "WARNING: MarkovChainStepsHW=9000000000000000000 is more than"},
        {two_sample_project("4"), "TaskNumber=8192\nNumPermutPopDiff=1000000000000000\nNumDememoPopDiff=1000\n",
         "WARNING: NumPermutPopDiff=1000000000000000 is more than"},
        {unphased_project,
         "TaskNumber=8\nGibbsInferGamPhase=1\nGibbsOutputGamPhase=0\nEMEstimHaplFreqs=0\nGibbsBurnIn=100\n"
         "GibbsNumSamples=4294967297\n",
         "WARNING: GibbsNumSamples=4294967297 is more than the 1000000 samples a Gibbs sampler can keep: its "
         "initial value 2000 is used instead"},
    };
    for (Case const& c : cases) {
        fs::remove_all("p.res");
        TavicoreRun const r = run_p(c.project, std::string("XMLOutput=0\n") + c.settings);
        EXPECT_EQ(r.status, 0) << c.settings << r.err;
        std::string const log = read_file("p.res/Tavimoro_log.txt");
        EXPECT_NE(log.find(c.warning), std::string::npos) << c.settings << "\n" << log;
        if (c.not_made) {
            EXPECT_FALSE(exists(c.not_made)) << c.settings;
        }
    }
}

// Sampled-phase files are made when the sampler writes them: with no Gibbs
// sampler, 200,000 sampled phases asked for make no file of theirs (once
// 200,002 files before any analysis).
TEST_F(BadInputs, PhaseFilesWithoutASamplerAreNotMade)
{
    TavicoreRun const r =
        run_p(unphased_project, "XMLOutput=0\nTaskNumber=1\nGibbsOutputGamPhase=1\nGibbsNumSamples=200000\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::distance(fs::directory_iterator("p.res/PhaseDistribution"), fs::directory_iterator()), 2);
}

}  // namespace
