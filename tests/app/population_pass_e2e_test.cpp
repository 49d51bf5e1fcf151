// End-to-end runs of the population pass through the tavicore binary: the
// within-population section of a four-sample DNA project in the result
// document, the log and the navigation tree; and the phase files of
// genotypic data framed sample by sample in "PhaseDistribution".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/tavicore_fixture.h"

namespace fs = std::filesystem;

namespace {

// Two DNA samples of two individuals each, gametic phase unknown.
char const* const two_genotypic_samples = R"([Profile]
  Title="Two genotypic samples"
  NbSamples=2
  DataType=DNA
  GenotypicData=1
  GameticPhase=0
  RecessiveData=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="G1"
  SampleSize=2
  SampleData={
    I1 1 ACGT
         ACGA
    I2 1 ACGT
         TCGT
}
  SampleName="G2"
  SampleSize=2
  SampleData={
    J1 1 ACGA
         ACGA
    J2 1 TCGT
         ACGT
}
)";

class PopulationPassEndToEnd : public TavicoreTest {};

TEST_F(PopulationPassEndToEnd, SamplesAreAnalysedInOrderUnderTheirSection)
{
    write_file("F1.tvp", four_sample_project());
    write_file("S1.tvs", "TaskNumber=1\nXMLOutput=0\n");
    TavicoreRun const r = tavicore({"F1.tvp", "S1.tvs"});
    ASSERT_EQ(r.status, 0);

    std::string const rule(78, '=');
    std::string const doc = read_file("F1.res/F1.htm");
    size_t const heading = doc.find("\n" + rule + "\n== ANALYSES AT THE INTRA-POPULATION LEVEL\n" + rule + "\n");
    EXPECT_NE(heading, std::string::npos) << doc;
    EXPECT_LT(heading, doc.find("END OF RUN NUMBER 1 ("));

    // Each sample's line, then the line with its time after the lines of
    // its analyses, in list order.
    std::string const log = read_file("F1.res/Tavimoro_log.txt");
    size_t from = 0;
    for (char const* name : {"P1", "P2", "P3", "P4"}) {
        size_t const at = log.find(std::string("\nPopulation '") + name + "' : \n", from);
        ASSERT_NE(at, std::string::npos) << name << "\n" << log;
        from = log.find("\ndone in ", at);
        ASSERT_NE(from, std::string::npos) << name << "\n" << log;
    }
    EXPECT_LT(from, log.find("Successful run of F1.tvp"));

    // The "Samples" folder, and under it one leaf per sample, in order.
    std::string const tree = read_file("F1.res/F1.js");
    from = tree.find("\t\taux2 = insFld(aux1, gFld(\"Samples\", \"\"))\n");
    ASSERT_NE(from, std::string::npos) << tree;
    for (char const* name : {"P1", "P2", "P3", "P4"}) {
        size_t const at = tree.find(std::string("\n\t\tinsDoc(aux2, gLnk(\"R\", \"") + name + "\", \"F1.htm#", from);
        ASSERT_NE(at, std::string::npos) << name << "\n" << tree;
        from = at + 1;
    }
}

// Every phase file is a project file: its head, each sample's block (empty
// until the sampler fills it) and the structure block of one group. With no
// sampler selected (TaskNumber=1) no sampled-phase file is made.
TEST_F(PopulationPassEndToEnd, PhaseFilesOfGenotypicData)
{
    write_file("G.tvp", two_genotypic_samples);
    write_file("S2.tvs", "TaskNumber=1\nXMLOutput=0\nGibbsNumSamples=1\nGibbsOutputGamPhase=1\n");
    TavicoreRun const r = tavicore({"G.tvp", "S2.tvs"});
    ASSERT_EQ(r.status, 0);
    ASSERT_TRUE(fs::is_directory("G.res/PhaseDistribution"));

    EXPECT_EQ(read_file("G.res/PhaseDistribution/QMS_PhaseDistribution.tvb"), "QMS_Best_Phases.tvp\n");
    auto head = [](std::string const& title) {
        return "\n[Profile]\n\tTitle=\"" + title +
               "\"\n\tNbSamples=2\n\tGenotypicData=1\n\tGameticPhase=1\n\tRecessiveData=0\n"
               "\tDataType=DNA\n\tLocusSeparator=NONE\n\tMissingData='?'\n\n[Data]\n\t[[Samples]]\n\n";
    };
    // A sample of unknown phase receives one record per individual from
    // the sampler: its size is its number of individuals (2 each here).
    std::string const body =
        "\t\tSampleName=\"G1\"\n\t\tSampleSize=2\n\t\tSampleData= {\n\n\t\t}\n"
        "\t\tSampleName=\"G2\"\n\t\tSampleSize=2\n\t\tSampleData= {\n\n\t\t}\n"
        "[[Structure]]\nStructureName=\"Simulated data\"\nNbGroups=1\nGroup={\n    \"G1\"\n    \"G2\"\n\t}\n";
    EXPECT_EQ(read_file("G.res/PhaseDistribution/QMS_Best_Phases.tvp"),
              head("Modal phase estimated with the QMS algorithm") + body);
    EXPECT_FALSE(fs::exists("G.res/PhaseDistribution/QMS_EstimatedPhase#0.tvp"));
}

}  // namespace
