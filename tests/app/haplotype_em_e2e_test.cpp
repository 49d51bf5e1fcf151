// End-to-end runs of the haplotype-frequency block on unphased genotypic
// data through the tavicore binary: the F-EM sample of 20 individuals at
// two sites, estimated conventionally with and without bootstrap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "app/tavicore_fixture.h"

namespace {

// 6 AC/AC, 5 GT/GT, 5 AC/GT, 2 AC/AT, 2 AT/GT.
char const* const fem_project = R"([Profile]
  Title="F-EM"
  NbSamples=1
  DataType=DNA
  GenotypicData=1
  GameticPhase=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="P1"
  SampleSize=20
  SampleData={
    i1 6 AC
         AC
    i2 5 GT
         GT
    i3 5 AC
         GT
    i4 2 AC
         AT
    i5 2 AT
         GT
}
)";

std::string em_settings(int replicates)
{
    return "TaskNumber=8\nXMLOutput=0\nComputeAllHaplotypesEM=1\nInitialConditionsEM=20\n"
           "MaximumNumOfIterationsEM=5000\nEpsilonValue=0.0000000001\nFrequencyThreshold=0.00001\n"
           "NumInitCondBootstrapEM=5\nNumBootstrapReplicatesEM=" +
           std::to_string(replicates) + "\n";
}

class HaplotypeEmEndToEnd : public TavicoreTest {
protected:
    // Runs the F-EM project with that many bootstrap replicates and returns
    // its result document.
    std::string run_fem(int replicates)
    {
        write_file("F.tvp", fem_project);
        write_file("F.tvs", em_settings(replicates));
        TavicoreRun const r = tavicore({"F.tvp", "F.tvs", "run_silent"});
        EXPECT_EQ(r.status, 0);
        return read_file("F.res/F.htm");
    }

    // The number after label on the first line that starts with it.
    static double value_after(std::string const& text, std::string const& label)
    {
        std::size_t const at = ("\n" + text).find("\n" + label);
        if (at == std::string::npos) return -1e300;
        return std::strtod(text.c_str() + at + label.size(), nullptr);
    }

    // The frequency and s.d. columns of a haplotype line "... freq sd\tTEXT".
    static std::pair<double, double> haplotype_row(std::string const& doc, std::string const& haplotype)
    {
        std::size_t const end = doc.find("\t" + haplotype + "\n");
        if (end == std::string::npos) return {-1.0, -1.0};
        std::size_t const start = doc.rfind('\n', end) + 1;
        std::string const line = doc.substr(start, end - start);
        // id, name, freq, s.d.
        char* next = nullptr;
        (void)std::strtol(line.c_str(), &next, 10);
        while (*next == ' ') ++next;
        while (*next != ' ' && *next != '\t') ++next;
        double const freq = std::strtod(next, &next);
        double const sd = std::strtod(next, nullptr);
        return {freq, sd};
    }
};

// Reference values: haplo.stats' haplo.em on the same 20 genotypes
// (Rscript, haplo.em(g, control=haplo.em.control(n.try=20, tol=1e-10))):
// AC 0.475, AT 0.100, GT 0.425, lnlike -31.66270864.
TEST_F(HaplotypeEmEndToEnd, FEmFrequenciesWithoutBootstrap)
{
    std::string const doc = run_fem(0);
    EXPECT_NE(doc.find("== Haplotypes frequency estimation : (P1)"), std::string::npos) << doc;
    EXPECT_TRUE(has_line(doc, "No. of different maximum likelihoods found  : 1")) << doc;
    EXPECT_NEAR(value_after(doc, "LogLHood  : "), -31.6627, 1e-4);
    EXPECT_TRUE(has_line(doc, "Standard deviations not computed ")) << doc;
    EXPECT_NEAR(haplotype_row(doc, "AC").first, 0.475, 1e-4);
    EXPECT_NEAR(haplotype_row(doc, "AT").first, 0.100, 1e-4);
    EXPECT_NEAR(haplotype_row(doc, "GT").first, 0.425, 1e-4);
    // GC has frequency 0: below the output threshold, not listed.
    EXPECT_EQ(doc.find("\tGC\n"), std::string::npos);
    EXPECT_EQ(haplotype_row(doc, "AC").second, 0.0);
}

TEST_F(HaplotypeEmEndToEnd, BootstrapGivesNonZeroStandardDeviations)
{
    std::string const doc = run_fem(100);
    EXPECT_TRUE(has_line(doc, "No. of bootstraps for generating s.d.'s      : 100")) << doc;
    for (char const* h : {"AC", "AT", "GT"}) EXPECT_GT(haplotype_row(doc, h).second, 0.0) << h;
}


// A sample whose individuals have more phases together than the EM
// enumerates (2^28; one heterozygous at h sites has 2^(h-1)): one
// individual heterozygous at 30 sites, or two at 29. The estimation gives
// up with an ERROR, and the section says that nothing was estimated
// instead of printing the value -FLT_MAX that stands for no likelihood.
class HaplotypeEmGivesUp : public TavicoreTest {};

TEST_F(HaplotypeEmGivesUp, PrintsNoLikelihood)
{
    for (auto const& [sites, heterozygous] : {std::pair{30, 1}, std::pair{29, 2}}) {
        SCOPED_TRACE(sites);
        std::string const a(static_cast<std::size_t>(sites), 'A'), c(static_cast<std::size_t>(sites), 'C');
        std::string individuals;
        for (int i = 1; i <= heterozygous; ++i)
            individuals += "    h" + std::to_string(i) + " 1 " + a + "\n         " + c + "\n";
        write_file("H.tvp", "[Profile]\n  NbSamples=1\n  DataType=DNA\n  GenotypicData=1\n  GameticPhase=0\n"
                            "  LocusSeparator=NONE\n  MissingData='?'\n[Data]\n[[Samples]]\n  SampleName=\"P\"\n"
                            "  SampleSize=" + std::to_string(heterozygous + 1) + "\n  SampleData={\n" + individuals +
                            "    i2 1 " + a + "\n         " + a + "\n}\n");
        write_file("H.tvs", "TaskNumber=8\nXMLOutput=0\nComputeAllHaplotypesEM=1\nInitialConditionsEM=2\n");
        TavicoreRun const r = tavicore({"H.tvp", "H.tvs", "run_silent"});
        EXPECT_EQ(r.status, 0);
        std::string const doc = read_file("H.res/H.htm");
        EXPECT_NE(doc.find("too many heterozygous loci"), std::string::npos) << doc;
        EXPECT_NE(doc.find("LogLHood  : not estimated (the estimation stopped with an ERROR: see the log)"),
                  std::string::npos)
            << doc;
        EXPECT_NE(doc.find("Haplotype frequencies not estimated"), std::string::npos) << doc;
        EXPECT_EQ(doc.find("e+38"), std::string::npos) << doc;
    }
}

// Above 32 heterozygous loci an individual has no phases enumerated: it is
// reported and left out, and the EM goes on without it. Five individuals
// heterozygous at site 1 only (3 A|C + 32 G, 2 A|C + 32 T) and one
// heterozygous at all 33 sites: 10 gene copies used, haplotypes AG..G,
// CG..G 0.3 each and AT..T, CT..T 0.2 each, lnL = 3 ln 0.18 + 2 ln 0.08 =
// -10.19585257 (by hand). With only individuals over the limit nothing is
// estimated, as when the phases of the whole sample are too many.
TEST_F(HaplotypeEmGivesUp, LeavesOutAnIndividualHeterozygousAtMoreThan32Loci)
{
    std::string const a(33, 'A'), c(33, 'C'), g(32, 'G'), t(32, 'T');
    auto project = [](std::string const& individuals, int size) {
        return "[Profile]\n  NbSamples=1\n  DataType=DNA\n  GenotypicData=1\n  GameticPhase=0\n"
               "  LocusSeparator=NONE\n  MissingData='?'\n[Data]\n[[Samples]]\n  SampleName=\"P\"\n"
               "  SampleSize=" + std::to_string(size) + "\n  SampleData={\n" + individuals + "}\n";
    };
    std::string const over = "    i1 1 " + a + "\n         " + c + "\n";
    write_file("O.tvp", project(over + "    i2 3 A" + g + "\n         C" + g + "\n    i3 2 A" + t + "\n         C" + t +
                                    "\n", 6));
    write_file("N.tvp", project(over + "    i2 1 " + c + "\n         " + a + "\n", 2));
    write_file("H.tvs", "TaskNumber=8\nXMLOutput=0\nComputeAllHaplotypesEM=1\nInitialConditionsEM=5\n"
                        "EpsilonValue=1e-10\n");
    for (char const* p : {"O.tvp", "N.tvp"}) ASSERT_EQ(tavicore({p, "H.tvs", "run_silent"}).status, 0) << p;

    std::string const some = read_file("O.res/O.htm");
    EXPECT_NE(some.find("too many heterozygous loci"), std::string::npos) << some;
    EXPECT_NE(some.find("No. of gene copies in sample                : 12\n"
                        "No. of gene copies used                     : 10\n"),
              std::string::npos)
        << some;
    EXPECT_NE(some.find("LogLHood  : -10.19585257"), std::string::npos) << some;
    EXPECT_NE(some.find("Sum of all 4 haplotype frequencies : 1.000000"), std::string::npos) << some;

    std::string const none = read_file("N.res/N.htm");
    EXPECT_NE(none.find("LogLHood  : not estimated (the estimation stopped with an ERROR: see the log)"),
              std::string::npos)
        << none;
    EXPECT_NE(none.find("No. of different maximum likelihoods found  : 0\n"), std::string::npos) << none;
    EXPECT_NE(none.find("Haplotype frequencies not estimated"), std::string::npos) << none;
}

}  // namespace
