// The genetic-structure drivers of a project: the structure check, the
// distance matrix computed from the haplotype list through a temporary
// sample (standard data, distances counted by hand), the report of the
// loci usable for it with "MissDataPerLocus.txt", the unit matrix of
// conventional FST, a failed computation, and the AMOVA driver's refusals,
// linking and numbering of the samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "amova/amova_results.h"
#include "foundation/errors.h"
#include "foundation/log_dir_fixture.h"
#include "model/report_lines.h"
#include "project/project.h"

namespace {

using tavi_test::count_reports;

constexpr std::int64_t amova_task = 512;
constexpr std::int64_t pairwise_task = 1024;

// The log line that opens the pairwise comparisons.
char const* const pairwise_line = "\tComputing pairwise Fst's ... ";

class StructureDriversTest : public tavi_test::LogDirTest {
protected:
    Project p;
    std::ostringstream doc;

    void SetUp() override
    {
        LogDirTest::SetUp();
        saved_type_ = ProfileSettings::DataType;
        saved_separator_ = ProfileSettings::LocusSeparator;
        ProfileSettings::DataType = STANDARD;
        ProfileSettings::LocusSeparator = '\0';
        p.Profile.RunSettings = &p.Settings;
        p.Profile.Title = "Drivers";
        p.Settings.result_file = &doc;
        p.Settings.result_doc_path = (dir / "R.htm").c_str();
    }

    void TearDown() override
    {
        p.Settings.result_file = nullptr;
        ProfileSettings::DataType = saved_type_;
        ProfileSettings::LocusSeparator = saved_separator_;
        LogDirTest::TearDown();
    }

    // Definitions of one character per locus, each with its total count,
    // and their allele vectors.
    void define(std::vector<std::tuple<std::string, std::string, int>> const& defs)
    {
        for (auto const& [id, content, total] : defs) {
            auto* def = new HaploDef;
            def->id = id.c_str();
            def->content = content.c_str();
            def->totalCount = total;
            p.HaplotypeList.haplotypes.Add(def);
        }
        p.build_all_vectors(p.AlleleDatabase);
    }

    Population& add_sample(char const* name)
    {
        auto* s = new Population;
        s->name = name;
        p.SampleSet->Populations.Add(s);
        return *s;
    }

    // A structure of groups of the samples named by their positions.
    void make_structure(std::vector<std::vector<int>> const& groups)
    {
        Structure& s = *p.GeneticStructure;
        s.NbGroups = static_cast<int>(groups.size());
        s.make_groups(s.NbGroups);
        s.NbPopulations = 0;
        for (std::size_t g = 0; g < groups.size(); ++g)
            for (int k : groups[g]) {
                s.Groups[g]->Add(p.SampleSet->Populations[k]);
                ++s.GroupSizes[g];
                ++s.NbPopulations;
            }
    }

    int reports(std::string const& kind, std::string const& origin, int code)
    {
        return count_reports(log_lines(), kind, origin, E.message(code));
    }

    bool logged(std::string const& text)
    {
        for (std::string const& line : log_lines())
            if (line == text) return true;
        return false;
    }

    std::string missing_data_file() const
    {
        std::ifstream in(dir / "MissDataPerLocus.txt");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    int amova()
    {
        return p.AMOVA(p.DistanceMatrix, p.HaplotypeList, *p.SampleSet, *p.GeneticStructure, p.AlleleDatabase,
                       &results);
    }

    amova_results results;

private:
    TDataType saved_type_ = STANDARD;
    char saved_separator_ = '\0';
};

// A project without a structure gets one warning that says so, rather
// than warnings of samples and groups it never wrote.
TEST_F(StructureDriversTest, StructureCheckWarnsOfEachFault)
{
    std::string const no_section =
        "WARNING: The project has no [[Structure]] section (or one with NbGroups=0): an AMOVA needs one whose groups "
        "hold at least two samples in all (see \"Structure: groups of samples\" in docs/project-file.md).";
    struct Case {
        char const* what;
        int samples;
        std::vector<std::vector<int>> groups;
        std::vector<int> warnings;   // 123, 124, 125 in the order given
        bool says_no_section;
        int usable;
    };
    Case const cases[] = {
        {"no structure", 2, {}, {}, true, 0},
        {"one population per group", 3, {{0}, {1}, {2}}, {125}, false, 0},
        {"one group of one population", 1, {{0}}, {}, false, 1},
        {"two groups of three", 3, {{0, 2}, {1}}, {}, false, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        p.GeneticStructure->reset();
        p.SampleSet->clean();
        for (int k = 0; k < c.samples; ++k) add_sample(("s" + std::to_string(k)).c_str());
        make_structure(c.groups);
        int const reported = E.reports_in_log;
        std::vector<std::string> const before = log_lines();
        int const numbered = tavi_test::count_all_reports(before);
        auto const said = std::count(before.begin(), before.end(), no_section);
        EXPECT_EQ(p.IsAmovaStructure(), c.usable);
        std::vector<std::string> const lines = log_lines();
        int const expected = static_cast<int>(c.warnings.size()) + (c.says_no_section ? 1 : 0);
        EXPECT_EQ(E.reports_in_log - reported, expected);
        EXPECT_EQ(tavi_test::count_all_reports(lines) - numbered, static_cast<int>(c.warnings.size()));
        EXPECT_EQ(std::count(lines.begin(), lines.end(), no_section) - said, c.says_no_section ? 1 : 0);
        for (int code : c.warnings)
            EXPECT_GE(count_reports(lines, "WARNING", "Project::IsAmovaStructure()", E.message(code)), 1) << code;
    }
}

// Loci 1 to 3 are usable; locus 4 misses 1 gene copy in 5 (0.2 > 0.05).
// Distances counted by hand over the usable loci: h2-h1 differ at locus 3
// (1), h3-h1 at loci 2 and 3 (2), h3-h2 at locus 2 (1).
TEST_F(StructureDriversTest, MatrixOfStandardDataCountsDifferingUsableLoci)
{
    define({{"h1", "AAAA", 3}, {"h2", "AABA", 1}, {"h3", "ABB?", 1}});
    p.Settings.TaskNumber = pairwise_task | 32;
    p.Settings.DistanceMethodAMOVA = 3;
    p.Settings.GammaAValueAMOVA = 0.5;
    p.Settings.InferHaplotypeDefinitionFromDistanceMatrix = 1;
    ASSERT_EQ(p.calc_dist_matrix(0, 0.0), 1);

    DistMat const& m = p.DistanceMatrix;
    ASSERT_EQ(m.dim, 3);
    EXPECT_EQ(m.unit_mode, 0);
    EXPECT_EQ(m(1, 0), 1.0);
    EXPECT_EQ(m(2, 0), 2.0);
    EXPECT_EQ(m(2, 1), 1.0);
    EXPECT_EQ(m(1, 1), 0.0);
    ASSERT_EQ(m.numLabels, 3);
    EXPECT_STREQ(m.labels[2].text(), "h3");
    EXPECT_EQ(p.DistanceMatrixComputed, 1);
    EXPECT_EQ(p.PooledSample, nullptr);
    // The settings of the run are back.
    EXPECT_EQ(p.Settings.TaskNumber, pairwise_task | 32);
    EXPECT_EQ(p.Settings.DistanceMethodAMOVA, 3);
    EXPECT_EQ(p.Settings.GammaAValueAMOVA, 0.5);
    EXPECT_EQ(p.Settings.InferHaplotypeDefinitionFromDistanceMatrix, 1);

    EXPECT_EQ(doc.str(),
              "\nNumber of usable loci for distance computation : 3"
              "\nAllowed level of missing data                  : 0.05"
              "\n\nList of usable loci :\n---------------------\n"
              "   1     2     3  "
              "\n\nList of loci with too much missing data :\n-----------------------------------------\n\n"
              "   4  \n\n");
    EXPECT_EQ(missing_data_file(), "Locus#\tFreq. missing data\n1\t0\n2\t0\n3\t0\n4\t0.2\n");
}

TEST_F(StructureDriversTest, TwentyUsableLociBreakTheListAfterTheFifteenth)
{
    define({{"h1", std::string(20, 'A'), 1}, {"h2", std::string(19, 'A') + "B", 1}});
    p.Settings.TaskNumber = amova_task;
    p.Settings.HaplAMOVA = 1;
    ASSERT_EQ(p.calc_dist_matrix(0, 0.0), 1);
    std::string list;
    for (int k = 1; k <= 20; ++k) list += (k < 10 ? "   " : "  ") + std::to_string(k) + "  " + (k == 15 ? "\n" : "");
    std::string const text = doc.str();
    EXPECT_NE(text.find("---------------------\n" + list + "\n\nList of loci"), std::string::npos) << text;
    EXPECT_NE(text.find("-----------------------------------------\n\nNONE\n\n"), std::string::npos) << text;
    EXPECT_EQ(p.DistanceMatrix(1, 0), 1.0);
}

TEST_F(StructureDriversTest, ReportOnlyWhenAStructureAnalysisAsksForIt)
{
    define({{"h1", "AC", 1}, {"h2", "AA", 1}});
    struct Case {
        std::int64_t tasks;
        int haplAmova;
        bool listForm;
        bool reported;
    };
    Case const cases[] = {{amova_task, 0, false, false},
                          {amova_task, 1, false, true},
                          {pairwise_task, 0, true, false},
                          {2, 0, false, false}};
    for (Case const& c : cases) {
        doc.str("");
        std::filesystem::remove(dir / "MissDataPerLocus.txt");
        p.Settings.TaskNumber = c.tasks;
        p.Settings.HaplAMOVA = c.haplAmova;
        ASSERT_EQ(c.listForm ? p.calc_dist_matrix(p.HaplotypeList, 0, 0.0) : p.calc_dist_matrix(0, 0.0), 1);
        EXPECT_EQ(!doc.str().empty(), c.reported) << c.tasks;
        EXPECT_EQ(std::filesystem::exists(dir / "MissDataPerLocus.txt"), c.reported) << c.tasks;
    }
}

// One haplotype: a matrix of order 1 with no cell to copy; the report is
// written all the same.
TEST_F(StructureDriversTest, SingleHaplotypeGivesAMatrixOfOrderOne)
{
    define({{"h1", "AB", 4}});
    p.Settings.TaskNumber = pairwise_task;
    ASSERT_EQ(p.calc_dist_matrix(0, 0.0), 1);
    EXPECT_EQ(p.DistanceMatrix.dim, 1);
    EXPECT_EQ(p.DistanceMatrix.numLabels, 1);
    EXPECT_EQ(missing_data_file(), "Locus#\tFreq. missing data\n1\t0\n2\t0\n");
}

// Frequency data with conventional FST: the sample's matrix is the unit
// matrix, so the project's reads 1 between any two haplotypes; no report.
TEST_F(StructureDriversTest, UnitMatrixCoversEveryHaplotype)
{
    ProfileSettings::DataType = FREQUENCY;
    define({{"f1", "", 2}, {"f2", "", 3}, {"f3", "", 1}});
    p.Settings.ComputeConventionalFST = 1;
    p.Settings.TaskNumber = pairwise_task;
    ASSERT_EQ(p.calc_dist_matrix(0, 0.0), 1);
    DistMat const& m = p.DistanceMatrix;
    EXPECT_EQ(m.unit_mode, 1);
    EXPECT_EQ(m.numLabels, 3);
    EXPECT_EQ(m(2, 0), 1.0);
    EXPECT_EQ(m(1, 1), 0.0);
    EXPECT_EQ(doc.str(), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "MissDataPerLocus.txt"));
}

TEST_F(StructureDriversTest, EmptyListGivesNoMatrix)
{
    p.Settings.TaskNumber = pairwise_task;
    EXPECT_EQ(p.calc_dist_matrix(0, 0.0), 0);
    EXPECT_EQ(reports("ERROR", "Project::calc_dist_matrix()", 136), 1);
    EXPECT_EQ(p.PooledSample, nullptr);
    EXPECT_EQ(p.Settings.TaskNumber, pairwise_task);
    EXPECT_EQ(p.DistanceMatrixComputed, 0);
}

// A matrix that cannot be computed takes away the one the project held (a
// computed one here), so that no analysis reads it as the one asked for.
TEST_F(StructureDriversTest, FailedComputationLeavesNoMatrix)
{
    define({{"h1", "A", 1}, {"h2", "C", 1}});
    p.Settings.TaskNumber = pairwise_task;
    ASSERT_EQ(p.calc_dist_matrix(0, 0.0), 1);
    ASSERT_EQ(p.DistanceMatrix.numLabels, 2);
    Haplo_DB empty;
    EXPECT_EQ(p.calc_dist_matrix(empty, 0, 0.0), 0);
    EXPECT_EQ(reports("ERROR", "Project::calc_dist_matrix()", 136), 1);
    EXPECT_EQ(p.DistanceMatrix.numLabels, 0);
    EXPECT_EQ(p.DistanceMatrixComputed, 0);
    EXPECT_EQ(p.HaplotypeList.associate_with2(p.DistanceMatrix), 0);
}

// Samples north, south and east; groups (east) and (north): the groups'
// samples come first, in group order, then the sample in no group.
TEST_F(StructureDriversTest, AmovaNumbersSamplesByGroupsAndLabelsTheMatrix)
{
    define({{"h1", "A", 1}, {"h2", "C", 1}});
    p.DistanceMatrix.initializeMatrixAndArrays(2);
    for (char const* name : {"north", "south", "east"}) add_sample(name);
    make_structure({{2}, {0}});
    p.Settings.TaskNumber = pairwise_task;
    p.Settings.ComputePairwiseFST = 1;

    EXPECT_EQ(amova(), 1);
    EXPECT_TRUE(logged(pairwise_line));
    auto const& pops = p.SampleSet->Populations;
    EXPECT_EQ(pops[2]->index, 0);
    EXPECT_EQ(pops[0]->index, 1);
    EXPECT_EQ(pops[1]->index, 2);
    EXPECT_STREQ(p.DistanceMatrix.labels[1].text(), "h2");
    EXPECT_EQ(p.HaplotypeList.haplotypes[1]->matrixRow, 1);
    EXPECT_EQ(p.Settings.current_samples, p.SampleSet.get());
    EXPECT_EQ(p.Settings.current_structure, p.GeneticStructure.get());
    EXPECT_EQ(p.Settings.current_distance_matrix, &p.DistanceMatrix);
    EXPECT_EQ(p.Settings.current_haplotype_list, &p.HaplotypeList);
    EXPECT_EQ(p.Settings.amova_allele_db, &p.AlleleDatabase);
}

TEST_F(StructureDriversTest, AmovaWithoutUsableStructureIsRefusedUnlessPairwiseIsSelected)
{
    define({{"h1", "A", 1}});
    p.DistanceMatrix.initializeMatrixAndArrays(1);
    for (char const* name : {"a", "b", "c"}) add_sample(name);
    make_structure({{0}, {1}, {2}});
    p.Settings.HaplAMOVA = 1;

    p.Settings.TaskNumber = amova_task;
    EXPECT_EQ(amova(), 0);
    EXPECT_EQ(reports("WARNING", "Project::IsAmovaStructure()", 125), 1);
    EXPECT_EQ(reports("WARNING", "Project::AMOVA()", 134), 1);
    EXPECT_FALSE(logged(pairwise_line));

    // The AMOVA is refused, but the object is constructed all the same and
    // runs the pairwise comparisons to their end.
    p.Settings.TaskNumber = amova_task | pairwise_task;
    EXPECT_EQ(amova(), 1);
    EXPECT_EQ(reports("WARNING", "Project::AMOVA()", 134), 2);
    EXPECT_TRUE(logged(pairwise_line));
}

TEST_F(StructureDriversTest, PairwiseKeyWithoutItsTaskNeitherLinksNorNumbers)
{
    define({{"h1", "A", 1}});
    add_sample("a").index = 7;
    p.Settings.TaskNumber = 0;
    p.Settings.ComputePairwiseFST = 1;
    EXPECT_EQ(amova(), 1);   // the data are prepared, nothing is asked for
    EXPECT_EQ(p.SampleSet->Populations[0]->index, 7);
    EXPECT_EQ(p.HaplotypeList.haplotypes[0]->matrixRow, -1);
    EXPECT_FALSE(logged(pairwise_line));
}

// A computed matrix is linked by position (ERROR 135 when its size does not
// fit), a given one by its labels (WARNING 135 when they do not fit).
TEST_F(StructureDriversTest, IncompatibleMatrixIsReportedByItsOrigin)
{
    define({{"h1", "A", 1}, {"h2", "C", 1}});
    add_sample("a");
    p.Settings.TaskNumber = pairwise_task;
    p.Settings.PrintMissIntermatchs = 1;
    p.DistanceMatrix.initializeMatrixAndArrays(3);

    p.Settings.ComputeDistanceMatrixAMOVA = 1;
    EXPECT_EQ(amova(), 0);
    EXPECT_EQ(reports("ERROR", "Project::AMOVA()", 135), 1);

    p.Settings.ComputeDistanceMatrixAMOVA = 0;
    p.DistanceMatrix.labels[0] = "x";
    p.DistanceMatrix.labels[1] = "y";
    p.DistanceMatrix.labels[2] = "z";
    EXPECT_EQ(amova(), 0);
    EXPECT_EQ(reports("WARNING", "Project::AMOVA()", 135), 1);
    EXPECT_FALSE(logged(pairwise_line));
}

TEST_F(StructureDriversTest, MicrosatelliteSizesAreLeftAlone)
{
    p.convertMicrosatToNumberOfRepeats();
    EXPECT_TRUE(log_lines().empty());
    ProfileSettings::DataType = MICROSAT;
    p.convertMicrosatToNumberOfRepeats();
    EXPECT_EQ(log_lines(), (std::vector<std::string>{"", "Skipping microsat repeat length detection"}));
}

}  // namespace

namespace {

// DNA data: the matrix the AMOVA uses comes from the DNA sample's
// distances. With pairwise differences (method 0, unit weights) the five
// six-site haplotypes of the four-sample fixture differ, counted by hand:
//   H1 ACGTAC  H2 ACGTAT  H3 ACTTAT  H4 GCTTAT  H5 GCTAAT
//   d(H2,H1)=1, d(H3,H1)=2, d(H3,H2)=1, d(H4,H1)=3, d(H4,H2)=2, d(H4,H3)=1,
//   d(H5,H1)=4, d(H5,H2)=3, d(H5,H3)=2, d(H5,H4)=1.
TEST_F(StructureDriversTest, MatrixOfDnaDataCountsPairwiseDifferences)
{
    ProfileSettings::DataType = DNA;
    p.Settings.TransitionWeight = 1;
    p.Settings.TranversionWeight = 1;
    p.Settings.DeletionWeight = 1;
    p.Settings.AllowedLevelOfMissingData = 0.05;
    p.Settings.TaskNumber = amova_task;
    define({{"H1", "ACGTAC", 6}, {"H2", "ACGTAT", 8}, {"H3", "ACTTAT", 8}, {"H4", "GCTTAT", 8}, {"H5", "GCTAAT", 9}});
    ASSERT_EQ(p.calc_dist_matrix(0, 0.0), 1);

    DistMat const& m = p.DistanceMatrix;
    ASSERT_EQ(m.dim, 5);
    double const expected[5][5] = {
        {0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {2, 1, 0, 0, 0}, {3, 2, 1, 0, 0}, {4, 3, 2, 1, 0}};
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j <= i; ++j) EXPECT_EQ(m(i, j), expected[i][j]) << i << "," << j;
    EXPECT_EQ(p.DistanceMatrixComputed, 1);
}

}  // namespace
