// The analysis passes of a run.
//
// The per-sample pass is driven directly on a collection of recording
// samples, whose analyses note their calls and, like the phase sampler,
// write into the phase files between the sample's header and footer: the
// order of the analyses and of their log lines, the linkage file, the phase
// files byte for byte, the per-sample allele frequencies, the across-sample
// summaries and the release of the shared table. The population pass is
// driven through Project::run on a project of four DNA samples: its heading
// and navigation folder, which depend on the within-population tasks, and
// the state it leaves.
#include <gtest/gtest.h>

#include "project/four_sample_project.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/log_dir_fixture.h"
#include "model/allele.h"
#include "model/allele_db.h"
#include "model/haplo_def.h"
#include "project/population.h"
#include "project/project.h"
#include "project/samples.h"
#include "app/batch_driver.h"
#include "project/project_run_fixture.h"
#include "report/scratch_dir.h"
#include "config/settings.h"
#include "report/xml_tags.h"

namespace fs = std::filesystem;

namespace {

using tavi_test::LogDirTest;

std::string read_text(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A sample whose analyses note each call in a journal shared by the
// collection and, when phase files are kept, write one line into the
// best-phase file and each sampled-phase file, opening them by number as
// the phase sampler does.
class RecordingSample : public Population {
public:
    RecordingSample(char const* sampleName, int distinct, std::vector<std::string>& journal)
        : journal_(journal)
    {
        name = sampleName;
        numDistinctHaplotypes = distinct;
    }

    void test_methods(settings& s) override
    {
        journal_.push_back(std::string("test ") + name.text());
        seen = &s;
        if (s.GibbsOutputGamPhase == 0) return;
        for (int entry = 0; entry <= std::max(s.GibbsNumSamples, 0); ++entry)
            s.phase_files.open(entry) << "sampled " << name << "\n";
    }
    void clean_bnum() override { journal_.push_back(std::string("clean_bnum ") + name.text()); }

    settings const* seen = nullptr;

private:
    std::vector<std::string>& journal_;
};

class ComputeStuffTest : public LogDirTest {
protected:
    Samples samples;
    ::settings run;
    std::vector<std::string> journal;

    void SetUp() override
    {
        LogDirTest::SetUp();
        saved_type_ = ProfileSettings::DataType;
        ProfileSettings::DataType = DNA;
        run.result_doc_path = (dir.string() + "/F1.htm").c_str();
        run.ld_file_name = (dir.string() + "/ld_dis.xl").c_str();
        run.TaskNumber = 0;
    }
    void TearDown() override
    {
        ProfileSettings::DataType = saved_type_;
        settings::gibbs_BatchFilename = "none";
        LogDirTest::TearDown();
    }

    RecordingSample& add(char const* sampleName, int distinct = 0)
    {
        auto* sample = new RecordingSample(sampleName, distinct, journal);
        samples.Populations.Add(sample);
        return *sample;
    }

    void phase_files(int sampled)
    {
        run.GibbsOutputGamPhase = 1;
        run.GibbsNumSamples = sampled;
    }

    fs::path phase_dir() const { return dir / "PhaseDistribution"; }

private:
    TDataType saved_type_ = STANDARD;
};

// The project head of a phase file of two DNA samples, as a project reader
// reads it again: profile of phased genotypic data, then the samples.
std::string phase_head(std::string const& title, int numSamples)
{
    return "\n[Profile]\n\tTitle=\"" + title + "\"\n\tNbSamples=" + std::to_string(numSamples) +
           "\n\tGenotypicData=1\n\tGameticPhase=1\n\tRecessiveData=0\n\tDataType=DNA\n"
           "\tLocusSeparator=NONE\n\tMissingData='?'\n\n[Data]\n\t[[Samples]]\n\n";
}

std::string phase_sample(std::string const& name, int size)
{
    return "\t\tSampleName=\"" + name + "\"\n\t\tSampleSize=" + std::to_string(size) +
           "\n\t\tSampleData= {\nsampled " + name + "\n\n\t\t}\n";
}

std::string const best_title = "Modal phase estimated with the QMS algorithm";
std::string const sampled_title = "Genotypic data with phase estimated with the QMS algorithm";

TEST_F(ComputeStuffTest, SamplesRunInOrderWithTheirLogLines)
{
    RecordingSample& first = add("A");
    add("B");
    add("C");
    EXPECT_EQ(samples.compute_stuff(nullptr, run), 1);

    EXPECT_EQ(journal, (std::vector<std::string>{"test A", "test B", "test C", "clean_bnum A"}));
    EXPECT_EQ(first.seen, &run);
    std::vector<std::string> const lines = log_lines();
    ASSERT_EQ(lines.size(), 9u);
    std::regex const done("done in [0-9]+ ms");
    char const* const names[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[3 * i], "");
        EXPECT_EQ(lines[3 * i + 1], std::string("Population '") + names[i] + "' : ");
        EXPECT_TRUE(std::regex_match(lines[3 * i + 2], done)) << lines[3 * i + 2];
    }
    EXPECT_FALSE(fs::exists(phase_dir()));
    EXPECT_FALSE(fs::exists(dir / "ld_dis.xl"));
}

// Two samples and two sampled phases: every phase file holds its project
// head, each sample's block around what the sampler wrote into it, and the
// structure of one group; the list file names the files.
TEST_F(ComputeStuffTest, PhaseFilesFrameEverySample)
{
    add("A", 3);
    add("B", 5);
    phase_files(2);
    EXPECT_EQ(samples.compute_stuff(nullptr, run), 1);

    EXPECT_EQ(std::string(settings::gibbs_BatchFilename.text()),
              (phase_dir() / "QMS_PhaseDistribution.tvb").string());
    EXPECT_EQ(read_text(phase_dir() / "QMS_PhaseDistribution.tvb"),
              "QMS_Best_Phases.tvp\nQMS_EstimatedPhase#0.tvp\nQMS_EstimatedPhase#1.tvp\n");
    std::string const body = phase_sample("A", 3) + phase_sample("B", 5) +
                             "[[Structure]]\nStructureName=\"Simulated data\"\nNbGroups=1\nGroup={\n"
                             "    \"A\"\n    \"B\"\n\t}\n";
    EXPECT_EQ(read_text(phase_dir() / "QMS_Best_Phases.tvp"), phase_head(best_title, 2) + body);
    EXPECT_EQ(read_text(phase_dir() / "QMS_EstimatedPhase#0.tvp"), phase_head(sampled_title, 2) + body);
    EXPECT_EQ(read_text(phase_dir() / "QMS_EstimatedPhase#1.tvp"), phase_head(sampled_title, 2) + body);

    EXPECT_EQ(run.phase_files.made(), 3);
    EXPECT_EQ(std::string(run.phase_files.name(0).text()), (phase_dir() / "QMS_Best_Phases.tvp").string());
    EXPECT_EQ(std::string(run.phase_files.name(2).text()), (phase_dir() / "QMS_EstimatedPhase#1.tvp").string());
}

// A sampled-phase file is made when the sampler first writes into it: a
// sample that runs no sampler makes none, whatever the number of sampled
// phases asked for (200,000 once made 200,002 files before any analysis);
// one made during the second sample still holds the first sample's frame.
TEST_F(ComputeStuffTest, SampledPhaseFilesAreMadeWhenWritten)
{
    class Silent : public Population {
    public:
        explicit Silent(char const* sampleName) { name = sampleName; }
        void test_methods(settings&) override {}
    };
    samples.Populations.Add(new Silent("A"));
    phase_files(200000);
    EXPECT_EQ(samples.compute_stuff(nullptr, run), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(phase_dir()), fs::directory_iterator()), 2);
    EXPECT_EQ(read_text(phase_dir() / "QMS_PhaseDistribution.tvb"), "QMS_Best_Phases.tvp\n");
    EXPECT_EQ(run.phase_files.made(), 1);

    samples.clean();
    samples.Populations.Add(new Silent("A"));
    add("B", 2);
    phase_files(1);
    EXPECT_EQ(samples.compute_stuff(nullptr, run), 1);
    EXPECT_EQ(read_text(phase_dir() / "QMS_PhaseDistribution.tvb"), "QMS_Best_Phases.tvp\nQMS_EstimatedPhase#0.tvp\n");
    EXPECT_EQ(read_text(phase_dir() / "QMS_EstimatedPhase#0.tvp"),
              phase_head(sampled_title, 2) + "\t\tSampleName=\"A\"\n\t\tSampleSize=0\n\t\tSampleData= {\n\n\t\t}\n" +
                  phase_sample("B", 2) +
                  "[[Structure]]\nStructureName=\"Simulated data\"\nNbGroups=1\nGroup={\n    \"A\"\n    \"B\"\n\t}\n");
}

// Without sampled phases only the best phases are written; a negative
// number counts as none rather than sizing the files' tables below zero.
TEST_F(ComputeStuffTest, NoSampledPhasesGiveOnlyTheBestPhases)
{
    for (int sampled : {0, -3}) {
        SCOPED_TRACE(sampled);
        fs::remove_all(phase_dir());
        phase_files(sampled);
        add("A", 1);
        EXPECT_EQ(samples.compute_stuff(nullptr, run), 1);
        EXPECT_EQ(read_text(phase_dir() / "QMS_PhaseDistribution.tvb"), "QMS_Best_Phases.tvp\n");
        EXPECT_EQ(std::distance(fs::directory_iterator(phase_dir()), fs::directory_iterator()), 2);
        EXPECT_EQ(run.phase_files.made(), 1);
        samples.clean();
    }
}

// An empty collection: no log line and no release of the table, yet the
// phase files get their heads and an empty group.
TEST_F(ComputeStuffTest, EmptyCollectionStillClosesThePhaseFiles)
{
    phase_files(0);
    EXPECT_EQ(samples.compute_stuff(nullptr, run), 1);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(log_lines().empty());
    EXPECT_EQ(read_text(phase_dir() / "QMS_Best_Phases.tvp"),
              phase_head(best_title, 0) +
                  "[[Structure]]\nStructureName=\"Simulated data\"\nNbGroups=1\nGroup={\n\t}\n");
}

// A second pass writes the phase files anew.
TEST_F(ComputeStuffTest, SecondPassRewritesThePhaseFiles)
{
    add("A", 1);
    phase_files(0);
    ASSERT_EQ(samples.compute_stuff(nullptr, run), 1);
    ASSERT_EQ(samples.compute_stuff(nullptr, run), 1);
    EXPECT_EQ(read_text(phase_dir() / "QMS_Best_Phases.tvp"),
              phase_head(best_title, 1) + phase_sample("A", 1) +
                  "[[Structure]]\nStructureName=\"Simulated data\"\nNbGroups=1\nGroup={\n    \"A\"\n\t}\n");
}

// The linkage file left by an earlier run is emptied, before the run's
// first pass, only when the linkage task is selected; none is created.
TEST_F(ComputeStuffTest, LinkageFileIsEmptiedOnlyForTheLinkageTask)
{
    struct Case {
        std::int64_t tasks;
        bool exists;
        bool existsAfter;
        std::string contentAfter;
    } const cases[] = {
        {16, true, true, ""},
        {16 | 1, true, true, ""},
        {1, true, true, "earlier run\n"},
        {16, false, false, ""},
    };
    add("A");
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.tasks) + (c.exists ? " with file" : " without file"));
        fs::remove(dir / "ld_dis.xl");
        if (c.exists) write_file("ld_dis.xl", "earlier run\n");
        run.TaskNumber = c.tasks;
        start_linkage_file(run);
        EXPECT_EQ(fs::exists(dir / "ld_dis.xl"), c.existsAfter);
        if (c.existsAfter) {
            EXPECT_EQ(read_text(dir / "ld_dis.xl"), c.contentAfter);
        }
    }
}

// A pass appends to the linkage file as it finds it: the pass over the
// samples after the group pass keeps the groups' blocks.
TEST_F(ComputeStuffTest, APassKeepsTheBlocksOfTheLinkageFile)
{
    add("A");
    write_file("ld_dis.xl", "Histogram for population : Group1\n\n");
    run.TaskNumber = 16;
    ASSERT_EQ(samples.compute_stuff(nullptr, run), 1);
    EXPECT_EQ(read_text(dir / "ld_dis.xl"), "Histogram for population : Group1\n\n");
}

// With the standard diversity indices every allele of the settings'
// database gets one frequency per sample.
TEST_F(ComputeStuffTest, StandardIndicesGiveEveryAlleleOneFrequencyPerSample)
{
    TAlleleDB alleles(1);
    alleles.InsertAllPos(0, 'A', 1.0);
    run.current_allele_db = &alleles;
    add("A");
    add("B");
    add("C");
    int const saved = TAllele::numPop;
    TAllele::numPop = 0;
    run.TaskNumber = 2;
    ASSERT_EQ(samples.compute_stuff(nullptr, run), 1);
    EXPECT_EQ(TAllele::numPop, 0);
    run.TaskNumber = 1;
    ASSERT_EQ(samples.compute_stuff(nullptr, run), 1);
    EXPECT_EQ(TAllele::numPop, 3);
    TAllele::numPop = saved;
}

// The across-sample summaries take the number of definitions of the
// project's haplotype list as the number of different haplotypes, when a
// within-population task is selected.
TEST_F(ComputeStuffTest, SummariesCountTheProjectsHaplotypes)
{
    Project project;
    for (char const* id : {"H1", "H2", "H3"}) {
        auto* def = new HaploDef;
        def->id = id;
        project.HaplotypeList.haplotypes.Add(def);
    }
    add("A");
    samples.NbDifferentHaplotypes = 7;
    run.TaskNumber = 512;
    ASSERT_EQ(samples.compute_stuff(&project, run), 1);
    EXPECT_EQ(samples.NbDifferentHaplotypes, 7);
    run.TaskNumber = 1;
    ASSERT_EQ(samples.compute_stuff(&project, run), 1);
    EXPECT_EQ(samples.NbDifferentHaplotypes, 3);
}

char const* const four_samples = tavi_test::four_sample_project_text;

class PopulationPassTest : public ProjectRunFixture {
protected:
    Project p;

    // Runs F1 with the project marked valid and an HTML result, as the
    // driver would.
    int run(std::int64_t tasks)
    {
        write_file("F1.tvp", four_samples);
        settings::input_file = "F1.tvp";
        p.ValidProject = 1;
        p.Settings.XMLOutput = 0;
        p.Settings.TaskNumber = tasks;
        p.Settings.append_flag = 0;
        return p.run();
    }
};

std::string const intra_population_heading =
    "\n" + std::string(78, '=') + "\n== ANALYSES AT THE INTRA-POPULATION LEVEL\n" + std::string(78, '=') + "\n";
std::string const samples_folder = "\t\taux2 = insFld(aux1, gFld(\"Samples\", \"\"))\n";

// Position of every sample's log line, in order, each followed by the line
// with its time (the analyses log between the two); npos when missing.
std::vector<size_t> sample_lines(std::string const& text)
{
    std::vector<size_t> at;
    size_t from = 0;
    for (char const* name : {"P1", "P2", "P3", "P4"}) {
        size_t line = text.find(std::string("\nPopulation '") + name + "' : \n", from);
        if (line != std::string::npos && text.find("\ndone in ", line) == std::string::npos) line = std::string::npos;
        at.push_back(line);
        if (line == std::string::npos) break;
        from = line + 1;
    }
    return at;
}

TEST_F(PopulationPassTest, WithinPopulationTaskOpensTheSection)
{
    p.SampleSet->GroupLevel = true;
    ASSERT_EQ(run(1), 1);
    std::string const doc = read_file("F1.res/F1.htm");
    EXPECT_NE(doc.find(intra_population_heading), std::string::npos) << doc;
    EXPECT_LT(doc.find("Project information:"), doc.find(intra_population_heading));
    EXPECT_LT(doc.find(intra_population_heading), doc.find("END OF RUN NUMBER 1"));
    std::string const tree = read_file("F1.res/F1.js");
    EXPECT_NE(tree.find(samples_folder), std::string::npos) << tree;
    EXPECT_LT(tree.find("\"Settings\""), tree.find(samples_folder));
    for (size_t at : sample_lines(log())) EXPECT_NE(at, std::string::npos) << log();
    EXPECT_FALSE(p.SampleSet->GroupLevel);
    EXPECT_EQ(p.Settings.current_samples, p.SampleSet.get());
}

// Without a within-population task the section is not announced, but every
// sample still goes through the per-sample pass.
TEST_F(PopulationPassTest, NoWithinPopulationTaskStillRunsTheSamples)
{
    ASSERT_EQ(run(0), 1);
    EXPECT_EQ(read_file("F1.res/F1.htm").find("INTRA-POPULATION"), std::string::npos);
    EXPECT_EQ(read_file("F1.res/F1.js").find("\"Samples\""), std::string::npos);
    for (size_t at : sample_lines(log())) EXPECT_NE(at, std::string::npos) << log();
}

}  // namespace
