// The run check of a project (Project::make_run_possible) on projects read
// by the project reader: one table of {data, settings, log lines, tasks
// after} for the tasks dropped and the settings corrected, the checks that
// end the run, the pseudo-haplotypes built only when needed, and the
// haplotypes at distance zero reported and merged.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/log_dir_fixture.h"
#include "model/report_lines.h"
#include "project/project.h"
#include "report/xml_tags.h"

namespace {

using tavi_test::count_reports;

// A project of the given profile lines, samples, structure and distance
// matrix.
std::string project(std::string const& profile, std::string const& samples, std::string const& structure = "",
                    std::string const& matrix = "")
{
    // The pieces are joined without separators, so profile, matrix, samples and structure each
    // have to end in a newline. NbSamples is fixed at 2, hence samples has to hold two sample
    // blocks.
    return "[Profile]\n  Title=\"Check\"\n  NbSamples=2\n  MissingData='?'\n" + profile + "[Data]\n" + matrix +
           "[[Samples]]\n" + samples + structure;
}

std::string sample(std::string const& name, int size, std::string const& lines)
{
    // The closing brace follows lines directly, so their last line needs its own newline. The size
    // is written as given, not summed from the counts: a sample with h1 3 and h2 2 is declared
    // with size 5.
    return "  SampleName=\"" + name + "\"\n  SampleSize=" + std::to_string(size) + "\n  SampleData={\n" + lines +
           "}\n";
}

std::string const dna_profile = "  DataType=DNA\n  GenotypicData=0\n  LocusSeparator=NONE\n";
// h1 occurs in both samples with the same sequence, so the project has three distinct haplotypes:
// ACGT, ACGA and AGGA.
std::string const dna_samples = sample("pop1", 5, "h1 3 ACGT\nh2 2 ACGA\n") + sample("pop2", 4, "h1 1 ACGT\nh3 3 AGGA\n");
std::string const haplotypic_dna = project(dna_profile, dna_samples);

std::string genotypic_dna(int phase, int recessive)
{
    // Each individual takes two lines, one per gene copy, and its count stands on the first. The
    // sample size counts individuals: i1 1 and i2 1 give 2.
    return project("  DataType=DNA\n  GenotypicData=1\n  LocusSeparator=NONE\n  GameticPhase=" + std::to_string(phase) +
                       "\n  RecessiveData=" + std::to_string(recessive) + "\n",
                   sample("pop1", 2, "i1 1 ACGT\n   ACGA\ni2 1 ACGT\n   ACGT\n") +
                       sample("pop2", 1, "i3 1 AGGA\n   ACGA\n"));
}

std::string structure(std::string const& groups, int count)
{
    // The count is written to NbGroups unchecked by this helper; callers pass the number of Group
    // lines in groups.
    return "[[Structure]]\n  StructureName=\"s\"\n  NbGroups=" + std::to_string(count) + "\n" + groups;
}

// Gives each test a fresh project wired to a log directory and an in-memory result document. The
// table tests call TearDown() and SetUp() themselves between cases, so the two have to undo each
// other completely and work when repeated.
class RunPreparationTest : public tavi_test::LogDirTest {
protected:
    std::unique_ptr<Project> p;
    // Receives the result document through a raw pointer in the settings. Declared after p, it is
    // destroyed before p, which is why TearDown() clears that pointer first.
    std::ostringstream doc;

    void SetUp() override
    {
        LogDirTest::SetUp();
        p = std::make_unique<Project>();
        // The data type and the locus separator are static, so they outlive the project that reads
        // them from its file. They are saved before any reading and put back in TearDown(); a
        // second SetUp() without a TearDown() between would save the values of the previous case
        // instead.
        saved_type_ = ProfileSettings::DataType;
        saved_separator_ = ProfileSettings::LocusSeparator;
        // The profile reaches the run settings through this pointer, so it is set before newOpen()
        // reads a project. A Project made outside the fixture needs the same line.
        p->Profile.RunSettings = &p->Settings;
        p->Settings.project_dir = (dir.string() + "/").c_str();
        p->Settings.result_doc_path = (dir / "R.htm").c_str();
        p->Settings.tree_data_path = (dir / "R.js").c_str();
        p->Settings.result_file = &doc;
        // Starts with no task selected, so the bits found after the check come from the test's own
        // choice or from the check itself.
        p->Settings.TaskNumber = 0;
    }

    void TearDown() override
    {
        p->Settings.result_file = nullptr;
        settings::input_file = "";
        ProfileSettings::DataType = saved_type_;
        ProfileSettings::LocusSeparator = saved_separator_;
        LogDirTest::TearDown();
    }

    // Reads text as the project of the run.
    void load(std::string const& text)
    {
        // newOpen() takes no path: it opens the project named by settings::input_file, which
        // therefore has to be set first.
        settings::input_file = write_file("project.tvp", text).c_str();
        ASSERT_EQ(p->newOpen(), 1) << text;
    }

    // The log lines written by the run check.
    std::vector<std::string> check_lines()
    {
        // Cuts off what reading the project logged, so that index 0 is the opening line of the
        // check. Without that line in the log the result is empty.
        std::vector<std::string> const lines = log_lines();
        auto const start = std::find(lines.begin(), lines.end(), "  Checking all selected options...");
        return {start, lines.end()};
    }

    std::vector<std::string> entries_of(long s)
    {
        // Entries are written as "id:count" in list order, for example "h1:5", so a comparison
        // also fixes which entry survives a merge and where it stands.
        std::vector<std::string> out;
        Population::EntryList const& e = p->SampleSet->Populations[s]->haplotypeEntries;
        for (long k = 0; k < e.count(); ++k)
            out.push_back(std::string(e[k]->def->id.text()) + ":" + std::to_string(e[k]->count));
        return out;
    }

    std::string read_file_text(std::string const& name) const
    {
        // A file that cannot be opened gives an empty text, so a search in it for an expected
        // string fails.
        std::ifstream in(dir / name);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    TDataType saved_type_ = STANDARD;
    char saved_separator_ = '\0';
};

// True when every line of wanted appears in lines, in this order.
bool in_order(std::vector<std::string> const& lines, std::vector<std::string> const& wanted)
{
    // Other lines may stand between the wanted ones. Stepping past each match means a line wanted
    // twice, such as "  done!", has to occur twice. An empty list is always found, so table rows
    // with no lines check the tasks alone.
    auto at = lines.begin();
    for (std::string const& w : wanted) {
        at = std::find(at, lines.end(), w);
        if (at == lines.end()) return false;
        ++at;
    }
    return true;
}

TEST_F(RunPreparationTest, TasksAndSettingsAreFittedToTheData)
{
    // One row of the table. The function in set runs after the project is read, so its settings
    // replace whatever the file gave; tasksAfter is the complete task mask expected, not just the
    // bits that changed.
    struct Case {
        char const* what;
        std::string text;
        std::function<void(Project&)> set;
        std::vector<std::string> lines;   // in this order, among the check's lines
        std::int64_t tasksAfter;
    };
    // Three tasks are chosen on these data, 1 + 128 + 256 = 385, and the check leaves just bit 1.
    std::string const microsat =
        project("  DataType=MICROSAT\n  GenotypicData=0\n  LocusSeparator=WHITESPACE\n",
                sample("pop1", 2, "m1 1 101 203\nm2 1 103 203\n") + sample("pop2", 1, "m1 1 101 203\n"));
    std::string const frequency = project("  DataType=FREQUENCY\n  GenotypicData=0\n",
                                          sample("pop1", 3, "f1 2\nf2 1\n") + sample("pop2", 2, "f1 2\n"));
    Case const cases[] = {
        {"Hardy-Weinberg test on haplotypic data", haplotypic_dna,
         [](Project& q) { q.Settings.TaskNumber = 32; },
         {"     !!!Hardy-Weinberg disequilibrium test is not possible on Haplotypic data,",
          "        this task will be skipped.", "  done!", "  check selected settings..."},
         0},
        {"genotype assignment on haplotypic data", haplotypic_dna,
         [](Project& q) { q.Settings.TaskNumber = 32768 | 2; },
         {"   !!!The computation of the likelihood of all individuals in each",
          "      population is only possible for Genotypic data ", "      skipping the task..."},
         2},
        {"too few dememorisation steps", haplotypic_dna,
         [](Project& q) {
             // 499 is one below the lowest accepted number of steps, as 500 passes unchanged in
             // the next test. No task is selected here, so the correction does not depend on the
             // tests being asked for.
             q.Settings.MarkovChainDememorisationStepsLD = 499;
             q.Settings.MarkovChainDememorisationStepsHW = 100;
         },
         {"  check selected settings...",
          " Too few steps for dememorization (499 ) in linkage disequilibrium test, setting it to 1000...",
          " Too few steps for dememorization (100 ) in Hardy-Weinberg disequilibrium test, setting it to 1000...",
          "  done!"},
         0},
        {"Mantel test adds the pairwise distances", haplotypic_dna,
         [](Project& q) { q.Settings.TaskNumber = 65536; }, {}, 65536 | 1024},
        {"Mantel test on a custom matrix", haplotypic_dna,
         [](Project& q) {
             // In the row before, 65536 alone becomes 65536 + 1024 = 66560. With a custom Y matrix
             // the pairwise distances are not needed, and the mask stays 65536.
             q.Settings.TaskNumber = 65536;
             q.MantelData.yType = "custom";
         },
         {}, 65536},
        {"frequency data without a matrix", frequency,
         [](Project& q) {
             // Both sources of distances are switched off, which makes the check choose one itself
             // and log its choice; the AMOVA bit 512 survives.
             q.Settings.TaskNumber = 512;
             q.Settings.ComputeConventionalFST = 0;
             q.Settings.ComputeDistanceMatrixAMOVA = 0;
         },
         {"    !!!No matrix was specified in input file, Tavimoro will compute it from the data",
          "   !!!No molecular information is available for testing genetic structure,",
          "      haplotype frequencies will be used, and conventional Fst will be computed"},
         512},
        {"neutrality tests on microsatellites", microsat,
         [](Project& q) { q.Settings.TaskNumber = 1 | 128 | 256; }, {}, 1},
        {"Hardy-Weinberg test on recessive data", genotypic_dna(0, 1),
         [](Project& q) {
             // The expected order shows that this task is dropped after the settings check,
             // whereas on haplotypic data it is dropped before it.
             q.Settings.TaskNumber = 32;
             q.Settings.RecessiveAllelesEM = 1;
         },
         {"  check selected settings...", "  done!",
          "   !!!Hardy-Weinberg disequilibrium test is not possible with recessive data,", "      skipping task..."},
         0},
        {"AMOVA with one population per group",
         project(dna_profile, dna_samples, structure("  Group={ \"pop1\" }\n  Group={ \"pop2\" }\n", 2)),
         [](Project& q) {
             // Two groups of one population each leave no populations to compare within a group,
             // so bit 512 is cleared. The next row keeps the bit with a single group.
             q.Settings.TaskNumber = 512;
             q.Settings.HaplAMOVA = 1;
             q.Settings.ComputeDistanceMatrixAMOVA = 1;
         },
         {"  An AMOVA analysis was selected and no Genetic structure", "  is defined, AMOVA task is skipped.",
          "  done!"},
         0},
        {"AMOVA of one group of one population",
         project(dna_profile, dna_samples, structure("  Group={ \"pop1\" }\n", 1)),
         [](Project& q) {
             q.Settings.TaskNumber = 512;
             q.Settings.HaplAMOVA = 1;
         },
         {}, 512},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already called SetUp() for the test, so each pass first takes down the
        // project that stands and builds a new one. The last one is taken down by the framework.
        TearDown();
        SetUp();
        // The document is a member that SetUp() does not renew, so text from the previous case is
        // removed by hand.
        doc.str("");
        load(c.text);
        c.set(*p);
        ASSERT_EQ(p->make_run_possible(), 1);
        std::vector<std::string> const lines = check_lines();
        EXPECT_TRUE(in_order(lines, c.lines)) << ::testing::PrintToString(lines);
        EXPECT_EQ(p->Settings.TaskNumber, c.tasksAfter);
        // Holds for every row: both passes of the check open and close with their own line,
        // whatever was dropped or corrected between.
        EXPECT_TRUE(in_order(lines, {"  Checking all selected options...", "  done!", "  check selected settings...",
                                     "  done!"}));
    }
}

TEST_F(RunPreparationTest, CorrectedSettingsKeepTheirNewValues)
{
    load(haplotypic_dna);
    p->Settings.MarkovChainDememorisationStepsLD = 499;
    p->Settings.MarkovChainDememorisationStepsHW = 100;
    ASSERT_EQ(p->make_run_possible(), 1);
    EXPECT_EQ(p->Settings.MarkovChainDememorisationStepsLD, 1000);
    EXPECT_EQ(p->Settings.MarkovChainDememorisationStepsHW, 1000);

    // A second project with its own settings, checked while p still exists and writing to the same
    // log.
    Project q;
    q.Profile.RunSettings = &q.Settings;
    settings::input_file = write_file("second.tvp", haplotypic_dna).c_str();
    ASSERT_EQ(q.newOpen(), 1);
    // 500 is the boundary value: it is kept, where 499 was raised to 1000.
    q.Settings.MarkovChainDememorisationStepsLD = 500;
    q.Settings.MarkovChainDememorisationStepsHW = 500;
    ASSERT_EQ(q.make_run_possible(), 1);
    EXPECT_EQ(q.Settings.MarkovChainDememorisationStepsLD, 500);
    EXPECT_EQ(q.Settings.MarkovChainDememorisationStepsHW, 500);
    // The whole log is searched, so it covers both checks. The two messages belong to the first
    // project; a third would mean that 500 was corrected too.
    std::vector<std::string> const lines = log_lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](std::string const& l) { return l.find("Too few steps") != std::string::npos; }),
              2);
}

// The AMOVA, and the Mantel test of the pairwise FST alone (which asks for
// them), of FREQUENCY data compute conventional FST.
TEST_F(RunPreparationTest, FrequencyDataComputeConventionalFst)
{
    for (std::int64_t const task : {512, 65536}) {
        SCOPED_TRACE(task);
        TearDown();
        SetUp();
        load(project("  DataType=FREQUENCY\n  GenotypicData=0\n", sample("pop1", 3, "f1 2\nf2 1\n") +
                                                                       sample("pop2", 2, "f1 2\n")));
        p->Settings.TaskNumber = task;
        // Both settings start at 0, so the values of 1 expected below can come only from the
        // check.
        p->Settings.ComputeConventionalFST = 0;
        p->Settings.ComputeDistanceMatrixAMOVA = 0;
        ASSERT_EQ(p->make_run_possible(), 1);
        EXPECT_EQ(p->Settings.ComputeConventionalFST, 1);
        EXPECT_EQ(p->Settings.ComputeDistanceMatrixAMOVA, 1);
        EXPECT_EQ(p->AlleleVectorsBuilt, 1);
    }
}

TEST_F(RunPreparationTest, RunEndsOnDataThatCannotBeAnalysed)
{
    // The code is looked up in the message table E, so the test compares the logged text without
    // repeating it.
    struct Case {
        char const* what;
        std::string text;
        std::function<void(Project&)> set;
        char const* origin;
        int code;
    };
    Case const cases[] = {
        {"no samples", haplotypic_dna, [](Project& q) { q.SampleSet->clean(); }, "Project::make_run_possible()", 123},
        {"known phase with recessive data", genotypic_dna(1, 1),
         [](Project& q) { q.Settings.TaskNumber = 512; }, "Project::make_run_possible()", 138},
        {"known phase with recessive data, exact test", genotypic_dna(1, 1),
         [](Project& q) { q.Settings.TaskNumber = 8192; }, "Project::make_run_possible()", 138},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        load(c.text);
        c.set(*p);
        // A refused run returns 0. It has to log exactly one report, the expected error, and stop
        // before the settings are checked.
        EXPECT_EQ(p->make_run_possible(), 0);
        std::vector<std::string> const lines = check_lines();
        EXPECT_EQ(count_reports(lines, "ERROR", c.origin, E.message(c.code)), 1);
        EXPECT_EQ(tavi_test::count_all_reports(lines), 1);
        EXPECT_TRUE(std::find(lines.begin(), lines.end(), "  check selected settings...") == lines.end());
    }
}

// Unphased genotypes become pseudo-haplotypes only for the diversity
// indices (or the outlier scan); known phases always do.
TEST_F(RunPreparationTest, PhenotypesAreConvertedOnlyWhenNeeded)
{
    struct Case {
        int phase;
        std::int64_t tasks;
        bool converted;
    };
    // Unphased data with task 4 stay as they are and with task 1 are converted; phased data are
    // converted even with no task selected.
    for (Case const c : {Case{0, 0, false}, Case{0, 4, false}, Case{0, 1, true}, Case{1, 0, true}}) {
        SCOPED_TRACE(std::to_string(c.phase) + " " + std::to_string(c.tasks));
        TearDown();
        SetUp();
        load(genotypic_dna(c.phase, 0));
        p->Settings.TaskNumber = c.tasks;
        ASSERT_EQ(p->make_run_possible(), 1);
        std::vector<std::string> const lines = check_lines();
        bool const logged = std::find(lines.begin(), lines.end(), "\t\tProcessing phenotypes into pseudo-haplotypes...") !=
                            lines.end();
        EXPECT_EQ(logged, c.converted);
        EXPECT_EQ(p->PhenotypesConverted, c.converted ? 1 : 0);
        EXPECT_EQ(p->AlleleVectorsBuilt, c.converted ? 1 : 0);
        // Pseudo-haplotypes are what fills the haplotype entries of genotypic samples, so without
        // conversion the list stays empty.
        EXPECT_EQ(p->SampleSet->Populations[0]->haplotypeEntries.count() > 0, c.converted);
        // The allele vectors of the phenotypes are built in every case.
        EXPECT_EQ(lines[1], "\t\tBuilding vectors of alleles...");
        // Searching backwards from position 0 tests for a prefix; the time that follows differs
        // from run to run.
        EXPECT_EQ(lines[2].rfind("\t\tdone in ", 0), 0u) << lines[2];
    }
}

// Standard data whose h1 and h2 hold the same alleles: they are one
// haplotype. pop1 holds both (merged into h1); pop2 holds h2 without h1.
std::string const standard_twins =
    project("  DataType=STANDARD\n  GenotypicData=0\n  LocusSeparator=WHITESPACE\n",
            sample("pop1", 5, "h1 2 A B C\nh2 3 A B C\n") + sample("pop2", 5, "h2 1 A B C\nh3 4 A C C\n"));

TEST_F(RunPreparationTest, IdenticalHaplotypesAreReportedAndMerged)
{
    load(standard_twins);
    p->Settings.InferHaplotypeDefinitionFromDistanceMatrix = 1;
    // Set to 1 so that a value changed during the check and not restored would show below.
    p->Settings.ComputeConventionalFST = 1;
    ASSERT_EQ(p->make_run_possible(), 1);

    // In pop1 the counts 2 and 3 are pooled under the first entry. In pop2, h2 keeps its own name
    // because no h1 entry is there to take it.
    EXPECT_EQ(entries_of(0), std::vector<std::string>{"h1:5"});
    EXPECT_EQ(entries_of(1), (std::vector<std::string>{"h2:1", "h3:4"}));
    EXPECT_EQ(p->SampleSet->Populations[0]->numDistinctHaplotypes, 1);
    // Counted over both samples: h1 and h2 form one class, h3 the other.
    EXPECT_EQ(p->SampleSet->NbDifferentHaplotypes, 2);
    // What the check changed for its computation is back.
    EXPECT_EQ(ProfileSettings::DataType, STANDARD);
    EXPECT_EQ(p->Settings.ComputeConventionalFST, 1);
    EXPECT_EQ(p->DistanceMatrix.numLabels, 0);   // computed anew by the structure pass

    std::string const text = doc.str();
    std::string const rule = "\n==================================================================\n";
    for (std::string const& part :
         {rule + "== Checking for haplotypes shared among populations:" + rule,
          std::string("=====================================================================\n== Population : pop1\n"
                      "===============\n"),
          std::string("== Population : pop2\n"),
          std::string("\n\nHaplotype frequency distribution among the samples:\n")})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    EXPECT_LT(text.find("== Population : pop2"), text.find("Haplotype frequency distribution"));
    EXPECT_NE(read_file_text("R.js").find("Shared haplotypes"), std::string::npos);
    EXPECT_TRUE(in_order(log_lines(), {"\t\t\tChecking haplotype redundancy from a computed distance matrix:"}));
}

TEST_F(RunPreparationTest, EliminationAloneReportsWithoutMerging)
{
    load(standard_twins);
    // This setting asks for the report alone: the shared haplotypes are listed in the document,
    // but h1 and h2 keep their separate entries and counts.
    p->Settings.EliminateRedondHaplodefs = 1;
    ASSERT_EQ(p->make_run_possible(), 1);
    EXPECT_EQ(entries_of(0), (std::vector<std::string>{"h1:2", "h2:3"}));
    EXPECT_NE(doc.str().find("Haplotype frequency distribution among the samples"), std::string::npos);
}

// DNA data are compared as standard data for the check, and the data type
// is DNA again afterwards; a matrix given with the project is kept.
TEST_F(RunPreparationTest, GivenMatrixAndDataTypeSurviveTheCheck)
{
    // The given matrix puts h1 and h2 at distance 1 although their sequences are equal. Their
    // merging into 3 + 2 = 5 therefore shows that the check uses distances computed from the data,
    // not the given ones.
    load(project(dna_profile, sample("pop1", 5, "h1 3 ACGT\nh2 2 ACGT\n") + sample("pop2", 4, "h1 1 ACGT\nh3 3 AGGA\n"),
                 "",
                 "[[DistanceMatrix]]\n  MatrixSize=3\n  LabelPosition=COLUMN\n"
                 "  MatrixData={\nh1 0\nh2 1 0\nh3 2 1 0\n}\n"));
    ASSERT_EQ(p->DistanceMatrix.numLabels, 3);
    p->Settings.InferHaplotypeDefinitionFromDistanceMatrix = 1;
    p->Settings.ComputeDistanceMatrixAMOVA = 0;
    ASSERT_EQ(p->make_run_possible(), 1);
    EXPECT_EQ(ProfileSettings::DataType, DNA);
    EXPECT_EQ(entries_of(0), std::vector<std::string>{"h1:5"});
    ASSERT_EQ(p->DistanceMatrix.numLabels, 3);
    // Row h3, column h1 of the given lower triangle, still 2 after the check worked with a matrix
    // of its own.
    EXPECT_EQ(p->DistanceMatrix(2, 0), 2.0);
    EXPECT_STREQ(p->DistanceMatrix.labels[1].text(), "h2");
    EXPECT_EQ(p->DistanceMatrixComputed, 0);
}

}  // namespace
