// End-to-end runs of the RFLP sequence of analyses through the tavicore
// binary: the distance matrix and molecular diversity of two haplotypes
// with a missing site under both distance methods, a stated sample size
// that the counts correct, and a four-sample project under every
// per-sample task.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/tavicore_fixture.h"

namespace {

std::string rflp_project(std::string const& samples, int numSamples, char const* list)
{
    return "[Profile]\n  Title=\"RFLP\"\n  NbSamples=" + std::to_string(numSamples) +
           "\n  DataType=RFLP\n  GenotypicData=0\n  LocusSeparator=NONE\n  MissingData='?'\n"
           "[Data]\n[[HaplotypeDefinition]]\n  HaplListName=\"rflp\"\n  HaplList={\n" +
           list + "}\n[[Samples]]\n" + samples;
}

std::string sample(char const* name, int size, char const* data)
{
    return std::string("  SampleName=\"") + name + "\"\n  SampleSize=" + std::to_string(size) + "\n  SampleData={\n" +
           data + "}\n";
}

class RflpEndToEnd : public TavicoreTest {
protected:
    std::string run(std::string const& project, std::string const& settings)
    {
        write_file("R.tvp", project);
        write_file("R.tvs", "XMLOutput=0\nDeletionWeight=1\n" + settings);
        TavicoreRun const r = tavicore({"R.tvp", "R.tvs", "run_silent"});
        EXPECT_EQ(r.status, 0);
        return read_file("R.res/R.htm");
    }
};

// 1010 and 1?00, site 2 missing in one of two copies (share 0.5, usable at
// 0.5): one difference over four sites. Number of differences 1, variance
// 4 * 0.25 * 0.75 = 0.75 (s.d. 0.8660); proportion 0.25, variance
// 0.046875 (s.d. 0.2165). Either way pi = 1 pair difference: V(pi) =
// (3*2*3 + 2*9) / 36 = 1; per site 0.25 with V = 0.75/12 + 18/16/18 =
// 0.125 (s.d. 0.353553). A code of DNA data alone (2, Kimura 2P) counts
// the differences, as code 0 does, with a WARNING naming it.
TEST_F(RflpEndToEnd, TwoHaplotypesUnderEachDistanceMethod)
{
    std::string const project = rflp_project(sample("R", 2, "    r1 1\n    r2 1\n"), 1, "    r1 1010\n    r2 1?00\n");
    struct Case {
        int method;
        char const* name;
        char const* matrix;
        bool warned;
    };
    for (Case const c :
         {Case{0, "Pairwise difference", "      r1          0.8660\n      r2  1.0000        \n", false},
          Case{1, "Proportion of difference", "      r1          0.2165\n      r2  0.2500        \n", false},
          Case{2, "Pairwise difference", "      r1          0.8660\n      r2  1.0000        \n", true}}) {
        std::string const doc = run(project, "TaskNumber=2\nAllowedLevelOfMissingData=0.5\nPrintHaplDistMat=1\n"
                                             "DistanceMethod=" + std::to_string(c.method) + "\n");
        EXPECT_TRUE(has_line(doc, std::string("Distance method : ") + c.name)) << doc;
        EXPECT_NE(doc.find(c.matrix), std::string::npos) << doc;
        EXPECT_TRUE(has_line(doc, "Mean number of pairwise differences           :     1.000000 +/-     1.000000"));
        EXPECT_TRUE(has_line(doc, "Average gene diversity over loci              :     0.250000 +/-     0.353553"));
        std::string const log = read_file("R.res/Tavimoro_log.txt");
        EXPECT_EQ(log.find("WARNING: DistanceMethod=2 (Kimura 2P) does not apply to the molecular diversity indices "
                           "of RFLP data: they are computed with Pairwise difference\n") != std::string::npos,
                  c.warned)
            << log;
    }
}

// The sample reader corrects the size first (the data check of the sample
// class then finds it agreeing); the analyses go on with 20.
TEST_F(RflpEndToEnd, CountsCorrectTheStatedSampleSize)
{
    std::string const doc = run(rflp_project(sample("R", 25, "    r1 12\n    r2 8\n"), 1, "    r1 1010\n    r2 1100\n"),
                                "TaskNumber=1\nAllowedLevelOfMissingData=0.05\n");
    EXPECT_TRUE(has_line(doc, "No. of gene copies       : 20")) << doc;
    std::string const log = read_file("R.res/Tavimoro_log.txt");
    EXPECT_NE(log.find("#[WARNING # 1] from function \"Population::New_read_gametic_data() (SampleSize=25; "
                       "Sum. Freq.=20)\" : sum of haplotype frequencies do not match specified sample size"),
              std::string::npos)
        << log;
}

// Four samples sharing five haplotypes, one with a deleted and one with a
// missing site; every per-sample task and the distance matrix.
TEST_F(RflpEndToEnd, FourSamplesUnderEveryTask)
{
    std::string const samples = sample("A", 4, "    h1 2\n    h2 1\n    h3 1\n") +
                                sample("B", 3, "    h2 2\n    h4 1\n") + sample("C", 2, "    h5 2\n") +
                                sample("D", 3, "    h1 1\n    h4 1\n    h5 1\n");
    std::string const doc = run(rflp_project(samples, 4, "    h1 101100\n    h2 1011-0\n    h3 10?100\n"
                                                         "    h4 001101\n    h5 111100\n"),
                                "TaskNumber=18943\nAllowedLevelOfMissingData=0.3\nComputeTheta=15\nPrintHaplDistMat=1\n"
                                "ComputeAllAllelesEM=1\nNumSimulFuTest=100\nMismatchDemogExp=1\nNumBootExpDem=10\n");
    size_t from = 0;
    for (char const* name : {"A", "B", "C", "D"}) {
        from = doc.find(std::string("== Sample : \t") + name + "\n", from);
        ASSERT_NE(from, std::string::npos) << name << "\n" << doc;
        for (char const* title : {"Mismatch distribution", "Tajima's test of selective neutrality",
                                  "Ewens-Watterson tests of selective neutrality",
                                  "Chakraborty's test of selective neutrality", "Fu's Fs test of selective neutrality"})
            EXPECT_NE(doc.find(std::string("== ") + title + " : (" + name + ")\n", from), std::string::npos)
                << title << " " << name;
    }
    // Tajima's test simulated 100 samples in each of the four samples of the run.
    size_t runs = 0;
    for (size_t at = doc.find("\nNo. of simulations                    :      100"); at != std::string::npos;
         at = doc.find("\nNo. of simulations                    :      100", at + 1))
        ++runs;
    EXPECT_EQ(runs, 4u) << doc;
    EXPECT_NE(doc.find("== Molecular diversity indices : (D)"), std::string::npos);
    EXPECT_NE(doc.find("Number of observed indels                    : 1"), std::string::npos) << doc;
    EXPECT_NE(read_file("R.res/Tavimoro_log.txt").find("Successful run of R.tvp"), std::string::npos);
}

// The linkage test's pair lines and significance levels read alike whatever
// section ran before them: the test alone (16), after the mismatch
// distribution (20, which leaves fixed notation with one decimal) and after
// the haplotype frequencies (24, six decimals). The P value and its s.d.
// are printed as a stream prints a double by default (six significant
// digits, no trailing zeros: 0.00741107, 1, 0), the levels with four.
TEST_F(RflpEndToEnd, LinkagePairLinesKeepTheirFormatAfterOtherSections)
{
    std::string const project = "[Profile]\n  Title=\"rflp ld\"\n  NbSamples=1\n  DataType=RFLP\n  GenotypicData=0\n"
                                "  LocusSeparator=WHITESPACE\n  MissingData='?'\n[Data]\n[[Samples]]\n" +
                                sample("S", 12,
                                       "    h1 4 0 1 1 0 1\n    h2 3 0 1 0 0 1\n    h3 2 1 0 1 1 0\n"
                                       "    h4 2 1 0 0 1 1\n    h5 1 1 1 1 0 0\n");
    std::regex const pair_line(R"(Pair \((\d+), (\d+)\) Exact P=(\S+)  \+-  (\S+) \((\d+) Steps done\))");
    auto as_default = [](std::string const& text) {
        std::ostringstream printed;
        printed << std::stod(text);
        return printed.str();
    };
    for (char const* tasks : {"16", "20", "24"}) {
        std::string const doc =
            run(project, std::string("TaskNumber=") + tasks +
                             "\nMakeExactTestLD=1\nMarkovChainStepsLD=2000\nMarkovChainDememorisationStepsLD=200\n"
                             "NumBootExpDem=10\nMismatchDemogExp=1\n");
        std::vector<std::string> pairs;
        for (auto m = std::sregex_iterator(doc.begin(), doc.end(), pair_line); m != std::sregex_iterator(); ++m) {
            pairs.push_back((*m)[1].str() + "-" + (*m)[2].str());
            EXPECT_EQ((*m)[3].str(), as_default((*m)[3].str())) << tasks << ": " << m->str();
            EXPECT_EQ((*m)[4].str(), as_default((*m)[4].str())) << tasks << ": " << m->str();
        }
        // Five polymorphic loci: ten pairs.
        EXPECT_EQ(pairs.size(), 10u) << tasks << "\n" << doc;
        EXPECT_TRUE(has_line(doc, "Table of significant linkage disequilibrium (significance level=0.05):")) << tasks;
        EXPECT_TRUE(has_line(doc, "Number of linked loci per polymorphic locus (significance level=0.05):")) << tasks;
    }
}

}  // namespace
