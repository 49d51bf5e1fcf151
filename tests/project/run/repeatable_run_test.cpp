// A project run twice with the random-number stream seeded alike gives the
// same result directory byte for byte, once the time stamps and computing
// times are masked: no result may depend on where the allocator put the
// alleles, haplotypes or samples. Between the runs the heap is reshaped so
// that the second run's objects lie elsewhere (whether their order changes
// too is up to the allocator). The driver seeds the one random-number
// stream from the clock; the test seeds it with a fixed value in its place.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "foundation/random.h"
#include "project/project.h"
#include "project/project_run_fixture.h"
#include "project/run/masked_result_dir.h"

namespace fs = std::filesystem;

namespace {

// Four samples of six unphased STANDARD genotypes at ten loci, in two
// groups: enough for every randomised analysis of genotypic data.
std::string project_text()
{
    char const* const names[] = {"a1", "b22", "c333", "d4444", "e5"};
    std::ostringstream out;
    out << "[Profile]\nTitle=\"Repeat\"\nNbSamples=4\nDataType=STANDARD\nGenotypicData=1\nGameticPhase=0\n"
           "LocusSeparator=WHITESPACE\nMissingData='?'\n[Data]\n[[Samples]]\n";
    for (int p = 0; p < 4; ++p) {
        out << "SampleName=\"P" << p << "\"\nSampleSize=6\nSampleData={\n";
        for (int i = 0; i < 6; ++i) {
            out << "i" << p << i << " 1";
            for (int l = 0; l < 10; ++l) out << " " << names[(p * i + l + 2 * i) % (2 + l % 4)];
            out << "\n     ";
            for (int l = 0; l < 10; ++l) out << " " << names[(p + i * l + 1) % (2 + (l + 1) % 4)];
            out << "\n";
        }
        out << "}\n";
    }
    out << "[[Structure]]\nStructureName=\"S\"\nNbGroups=2\nGroup={ \"P0\" \"P1\" }\nGroup={ \"P2\" \"P3\" }\n";
    return out.str();
}

// Every randomised analysis of the project, with few steps.
char const* const randomised_analyses =
    "TaskNumber=126975\nXMLOutput=0\nHaplAMOVA=1\nLocByLocAMOVA=1\nComputeDistanceMatrixAMOVA=1\n"
    "NumPermutationsAMOVA=30\nComputePairwiseFST=1\nNumPermutationsFST=30\nNumPermutPopDiff=200\n"
    "NumDememoPopDiff=20\nMakeHWExactTest=1\nMarkovChainStepsHW=2000\nMarkovChainDememorisationStepsHW=100\n"
    "MakeExactTestLD=1\nMarkovChainStepsLD=20\nMarkovChainDememorisationStepsLD=5\nInitialCondEMLD=1\n"
    "InitialConditionsEM=2\nMaximumNumOfIterationsEM=50\nNumBootstrapReplicatesEM=2\nNumInitCondBootstrapEM=2\n"
    "ComputeAllHaplotypesEM=1\nComputeAllAllelesEM=1\nGibbsInferGamPhase=1\nGibbsBurnIn=50\n"
    "GibbsSamplingInterval=2\nGibbsNumSamples=20\nGibbsOutputGamPhase=1\nDetectSelectedLoci=1\n"
    "NumberOfSimsForFDist2=200\nNumberOfDemesForFDist2=20\nNumberOfGroupsForFDist2=2\nNumSimulFuTest=20\n"
    "NumIterationsNeutralityTests=20\nNumPermMantel=20\n";

// The seed both runs start from.
constexpr long pinned_seed = -4711;

class RepeatableRun : public ProjectRunFixture {
protected:
    // Runs R.tvp with the settings above from the pinned seed, in a fresh
    // project record as the driver would give it.
    void run_once()
    {
        auto p = std::make_unique<Project>();
        settings::input_file = "R.tvp";
        p->ValidProject = 1;
        p->Settings.read_settings("R.tvs");
        p->Settings.append_flag = 0;
        initialize_ran3(pinned_seed);
        ASSERT_EQ(p->run(), 1) << log();
    }

    // The result directories of the first run (moved to first.res) and of
    // the second (R.res) hold the same files with the same texts.
    static void expect_same_results()
    {
        std::map<std::string, std::string> const first = masked_result_dir("first.res");
        std::map<std::string, std::string> const second = masked_result_dir("R.res");
        ASSERT_GT(first.size(), 4u);
        ASSERT_EQ(first.size(), second.size());
        for (auto const& [name, text] : first) {
            SCOPED_TRACE(name);
            ASSERT_EQ(second.count(name), 1u);
            EXPECT_TRUE(text == second.at(name)) << "the two runs differ in " << name;
        }
    }
};

TEST_F(RepeatableRun, SameSeedGivesTheSameResultDirectory)
{
    write_file("R.tvp", project_text());
    write_file("R.tvs", randomised_analyses);
    run_once();
    fs::rename("R.res", "first.res");
    // Blocks of the sizes of the run's small objects, held through the
    // second run and freed every other one, so that its allocations land
    // elsewhere than the first run's and not in the same order.
    std::vector<std::unique_ptr<char[]>> held;
    for (int i = 0; i < 4000; ++i) held.emplace_back(new char[static_cast<std::size_t>(16 + (i % 24) * 8)]);
    for (std::size_t i = 0; i < held.size(); i += 2) held[i].reset();
    run_once();

    std::string const document = read_file("first.res/R.htm");
    EXPECT_NE(document.find("No. of coalescent simulations performed"), std::string::npos);
    EXPECT_NE(document.find("Estimated gametic phase"), std::string::npos);
    expect_same_results();
}

}  // namespace
