// End-to-end runs of the run check through the tavicore binary: the order
// of the reading and checking steps in the log, a task dropped and a
// setting corrected, an external sample-data file read and its cleaned
// copy removed, and the haplotypes at distance zero with the per-locus
// missing data written when the structure analyses need the distances.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/tavicore_fixture.h"

namespace fs = std::filesystem;

namespace {

// Two DNA samples of four sites; pop1's data lie in "pop1.txt" beside the
// project. H3 misses its last site.
std::string const ex_project = R"([Profile]
  Title="Extern"
  NbSamples=2
  DataType=DNA
  GenotypicData=0
  LocusSeparator=NONE
  MissingData='?'

[Data]
[[HaplotypeDefinition]]
  HaplListName="list"
  HaplList={
    H1 ACGT
    H2 ACGT
    H3 ACG?
}
[[Samples]]
  SampleName="pop1"
  SampleSize=5
  SampleData= EXTERN "pop1.txt"
  SampleName="pop2"
  SampleSize=5
  SampleData={
    H1 1
    H3 4
}
[[Structure]]
  StructureName="both"
  NbGroups=1
  Group={ "pop1" "pop2" }
)";

std::string const pop1_data = "H1 3\nH2 2\n";

class RunPreparationEndToEnd : public TavicoreTest {
protected:
    void SetUp() override
    {
        TavicoreTest::SetUp();
        write_file("ex.tvp", ex_project);
        write_file("pop1.txt", pop1_data);
    }

    static std::vector<std::string> lines_of(std::string const& text)
    {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // True when every line of wanted stands in lines, in this order.
    static bool in_order(std::vector<std::string> const& lines, std::vector<std::string> const& wanted)
    {
        auto at = lines.begin();
        for (std::string const& w : wanted) {
            at = std::find(at, lines.end(), w);
            if (at == lines.end()) return false;
            ++at;
        }
        return true;
    }

    static std::set<std::string> files_in(std::string const& path)
    {
        std::set<std::string> names;
        for (auto const& entry : fs::directory_iterator(path)) names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(RunPreparationEndToEnd, LogShowsReadingCheckingAndTheFittedSettings)
{
    write_file("t0.tvs", "TaskNumber=32\nXMLOutput=0\nMarkovChainDememorisationStepsLD=499\n"
                         "MarkovChainDememorisationStepsHW=100000\n");
    TavicoreRun const r = tavicore({"ex.tvp", "t0.tvs"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(console_frame(r.out), "Project ex.tvp ...\nProject ex.tvp done in <time>\nTavicore terminated gracefully\n");

    std::vector<std::string> const log = lines_of(read_file("ex.res/Tavimoro_log.txt"));
    EXPECT_TRUE(in_order(log, {"Reading input file ...", "Reading Haplotype List ...", "\tReading Samples section ...",
                               "\tReading genetic structure ...", "  Checking all selected options...",
                               "     !!!Hardy-Weinberg disequilibrium test is not possible on Haplotypic data,",
                               "        this task will be skipped.", "  done!", "  check selected settings...",
                               " Too few steps for dememorization (499 ) in linkage disequilibrium test, setting it "
                               "to 1000...",
                               "  done!", "Successful run of ex.tvp"}))
        << read_file("ex.res/Tavimoro_log.txt");
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](std::string const& l) { return l.find("Hardy-Weinberg disequilibrium test") !=
                                                              std::string::npos; }),
              1);

    // The external file was read from beside the project; its cleaned copy
    // is gone and the user's file is untouched.
    EXPECT_TRUE(in_order(log, {"\tReading Samples section ...", "\tReading pop1 ... "}))
        << read_file("ex.res/Tavimoro_log.txt");
    EXPECT_EQ(files_in("ex.res"),
              (std::set<std::string>{"ex.htm", "ex_main.htm", "ex_tree.htm", "ex.js", "Tavimoro_log.txt"}));
    EXPECT_EQ(read_file("pop1.txt"), pop1_data);
}

// The pairwise task asks for the loci usable for the distances: locus 4
// misses 4 of the 10 gene copies (H3 in pop2) and no missing data are
// allowed, so only loci 1 to 3 are compared. H1 and H2 hold the same
// sequence and H3 differs only at locus 4: all three are one haplotype,
// reported as shared among the samples.
TEST_F(RunPreparationEndToEnd, IdenticalHaplotypesAndMissingDataPerLocus)
{
    write_file("t0.tvs", "TaskNumber=1024\nXMLOutput=0\nInferHaplotypeDefinitionFromDistanceMatrix=1\nComputeDistanceMatrixAMOVA=0\n"
                         "MarkovChainDememorisationStepsLD=1000\nMarkovChainDememorisationStepsHW=1000\n");
    TavicoreRun const r = tavicore({"ex.tvp", "t0.tvs"});
    EXPECT_EQ(r.status, 0);
    std::string const log = read_file("ex.res/Tavimoro_log.txt");
    EXPECT_TRUE(has_line(log, "Successful run of ex.tvp")) << log;
    EXPECT_TRUE(has_line(log, "    !!!No matrix was specified in input file, Tavimoro will compute it from the data"))
        << log;

    EXPECT_EQ(read_file("ex.res/MissDataPerLocus.txt"), "Locus#\tFreq. missing data\n1\t0\n2\t0\n3\t0\n4\t0.4\n");
    std::string const doc = read_file("ex.res/ex.htm");
    for (std::string const part :
         {"\nNumber of usable loci for distance computation : 3\n", "== Checking for haplotypes shared among populations:",
          "== Population : pop1\n", "Haplotype frequency distribution among the samples:"})
        EXPECT_NE(doc.find(part), std::string::npos) << part;
    EXPECT_NE(read_file("ex.res/ex.js").find("Shared haplotypes"), std::string::npos);
    EXPECT_FALSE(exists("ex.res/pop1.txt"));
    EXPECT_FALSE(exists("ex.res/ex.tvp"));
}

}  // namespace
