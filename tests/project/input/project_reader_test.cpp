// Tests of the project reader of runs (Project::newOpen) and of its
// haplotype-list reader: the order of the reading steps in the log, the
// profile and distance-matrix keywords, the reports of bad input (one table
// of one-line changes to a valid project), external blocks, the line limit,
// comments, CRLF lines and a line over the string limit.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/log_dir_fixture.h"
#include "model/report_lines.h"
#include "project/input/cleaner.h"
#include "project/project.h"
#include "project/input/project_reader.h"
#include "project/input/size_spellings.h"

namespace {

using tavi_test::count_reports;

// A valid haplotypic DNA project: a profile, a haplotype list, two samples
// (the second defines h3 itself) and one group.
std::string const valid_project = R"([Profile]
  Title="Two samples"
  NbSamples=2
  DataType=DNA
  GenotypicData=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[HaplotypeDefinition]]
  HaplListName="list1"
  HaplList={
    h1 ACGTACGT
    h2 ACGTACGA
  }
[[Samples]]
  SampleName="pop1"
  SampleSize=5
  SampleData={
    h1 3
    h2 2
  }
  SampleName="pop2"
  SampleSize=4
  SampleData={
    h1 1
    h3 3 ACCTACGA
  }
[[Structure]]
  StructureName="one group"
  NbGroups=1
  Group={ "pop1" "pop2" }
)";

// The text with the first line holding `find` replaced by `by` (several
// lines when it holds line ends; nothing when empty).
std::string change_line(std::string const& text, std::string const& find, std::string const& by)
{
    std::size_t const at = text.find(find);
    if (at == std::string::npos) ADD_FAILURE() << "no line holds " << find;
    std::size_t const start = text.rfind('\n', at) + 1;
    std::size_t const end = text.find('\n', at) + 1;
    return text.substr(0, start) + (by.empty() ? "" : by + "\n") + text.substr(end);
}

std::string with_crlf(std::string const& text)
{
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

class ProjectReaderTest : public tavi_test::LogDirTest {
protected:
    Project project;

    void SetUp() override
    {
        LogDirTest::SetUp();
        saved_type_ = ProfileSettings::DataType;
        saved_separator_ = ProfileSettings::LocusSeparator;
        ProfileSettings::DataType = STANDARD;   // the values at process start
        ProfileSettings::LocusSeparator = '\0';
        project.Profile.RunSettings = &project.Settings;
        project.Settings.project_dir = (dir.string() + "/").c_str();
        project.Settings.result_dir = project.Settings.project_dir;
    }

    void TearDown() override
    {
        settings::input_file = "";
        ProfileSettings::DataType = saved_type_;
        ProfileSettings::LocusSeparator = saved_separator_;
        LogDirTest::TearDown();
    }

    // Writes text as the project file and reads it.
    int read(std::string const& text)
    {
        settings::input_file = write_file("project.tvp", text).c_str();
        return project.newOpen();
    }

    int reports(std::string const& kind, std::string const& origin, int code)
    {
        return count_reports(log_lines(), kind, origin, E.message(code));
    }

    bool logged(std::string const& text)
    {
        auto const lines = log_lines();
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }

    // Position of the first log line that is text, or -1.
    long position(std::vector<std::string> const& lines, std::string const& text)
    {
        auto it = std::find(lines.begin(), lines.end(), text);
        return it == lines.end() ? -1 : it - lines.begin();
    }

private:
    TDataType saved_type_ = STANDARD;
    char saved_separator_ = '\0';
};

TEST_F(ProjectReaderTest, ValidProjectIsReadStepByStep)
{
    ASSERT_EQ(read(valid_project), 1);

    auto const lines = log_lines();
    long const input = position(lines, "Reading input file ...");
    long const list = position(lines, "Reading Haplotype List ...");
    long const samples = position(lines, "\tReading Samples section ...");
    long const structure = position(lines, "\tReading genetic structure ...");
    ASSERT_GE(input, 0);
    EXPECT_LT(input, list);
    EXPECT_LT(list, samples);
    EXPECT_LT(samples, structure);
    EXPECT_EQ(lines.back().rfind("done ! (", 0), 0u) << lines.back();
    EXPECT_EQ(tavi_test::count_all_reports(lines), 0);

    ProfileSettings const& profile = project.Profile;
    EXPECT_STREQ(profile.Title.text(), "Two samples");
    EXPECT_EQ(profile.NbSamples, 2);
    EXPECT_EQ(ProfileSettings::DataType, DNA);
    EXPECT_EQ(profile.GenotypicData, 0);
    EXPECT_EQ(profile.MissingData, '?');
    EXPECT_STREQ(project.HaplotypeList.name.text(), "list1");
    // h3 is added by the second sample.
    ASSERT_EQ(project.HaplotypeList.haplotypes.count(), 3);
    EXPECT_STREQ(project.HaplotypeList.haplotypes[0]->content.text(), "ACGTACGT");
    ASSERT_EQ(project.SampleSet->count(), 2);
    EXPECT_STREQ(project.SampleSet->Populations[1]->name.text(), "pop2");
    EXPECT_EQ(project.GeneticStructure->NbGroups, 1);
    EXPECT_EQ(project.GeneticStructure->NbPopulations, 2);
}

// Sizes written with leading zeros, in the list and in both samples, are
// named once for the whole file when its reading ends, from the project
// reader: how many (0100 and 00 in h2, 098 and 05 in h3, 0100 in h4: five),
// at how many loci (two), and the first of them.
TEST_F(ProjectReaderTest, SizesWithLeadingZerosAreNamedOnceForTheFile)
{
    std::string text = change_line(valid_project, "DataType=DNA", "  DataType=MICROSAT");
    text = change_line(text, "LocusSeparator=NONE", "  LocusSeparator=WHITESPACE");
    text = change_line(text, "h1 ACGTACGT", "    h1 100 0");
    text = change_line(text, "h2 ACGTACGA", "    h2 0100 00");
    text = change_line(text, "h3 3 ACCTACGA", "    h3 2 098 05\n    h4 1 0100 7");
    ASSERT_EQ(read(text), 1);
    auto const lines = log_lines();
    EXPECT_EQ(tavi_test::count_all_reports(lines), 1);
    EXPECT_EQ(reports("WARNING", "Project::newOpen()", 121), 1);
    long const named = position(lines, "\tWarning: 5 sizes at 2 loci are written with leading zeros and read as the "
                                       "sizes they spell, the same allele however many zeros lead them; the first: "
                                       "\"0100\" at locus 1 of haplotype \"h2\" in haplotype list \"list1\", read as "
                                       "\"100\"");
    EXPECT_GT(named, position(lines, "\tReading Samples section ...")) << named;
    EXPECT_STREQ(project.HaplotypeList.haplotypes[1]->content.text(), " 100 0");
}

TEST_F(ProjectReaderTest, UnopenableFileIsWarned)
{
    settings::input_file = (dir / "none.tvp").c_str();
    EXPECT_EQ(project.newOpen(), 0);
    EXPECT_EQ(reports("WARNING", "Project::newOpen()", 126), 1);
}

// One row: a one-line change to the valid project and the report it gives.
struct BadInput {
    char const* name;
    char const* find;      // the line to change
    char const* by;        // its replacement ("" deletes it)
    char const* type;      // kind of the expected report
    char const* origin;
    int code;
    bool goesOn;           // reading reaches the structure at the end
    int result;
    char const* logLine;   // a plain log line that must appear, or null
};

// Names the row in test listings.
void PrintTo(BadInput const& row, std::ostream* os) { *os << row.name; }

class ProjectReaderErrors : public ProjectReaderTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(ProjectReaderErrors, ReportAndOutcome)
{
    BadInput const& row = GetParam();
    EXPECT_EQ(read(change_line(valid_project, row.find, row.by)), row.result);
    EXPECT_EQ(reports(row.type, row.origin, row.code), 1);
    EXPECT_EQ(logged("\tReading genetic structure ..."), row.goesOn);
    if (row.logLine) {
        EXPECT_TRUE(logged(row.logLine)) << row.logLine;
    }
}

char const* const reader = "Project::newOpen()";
char const* const list_reader = "Haplo_DB::NewReadHaplotypeList()";

BadInput const bad_inputs[] = {
    {"NoNbSamples", "NbSamples", "", "ERROR", reader, 203, true, 0,
     "\tKeyword \"NbSamples\" not found. Undefined number of samples to read. Check your project file."},
    {"NoDataType", "DataType", "", "ERROR", reader, 203, true, 0,
     "\tKeyword \"DataType\" not found. Undefined data type. Check your project file."},
    {"NoLocusSeparator", "LocusSeparator", "", "ERROR", reader, 203, true, 0,
     "\tKeyword \"LocusSeparator\" not found. Check your project file."},
    {"HaplotypeTwice", "h2 ACGTACGA", "h1 ACGTACGA", "ERROR", list_reader, 31, false, 0,
     "\tHaplotype \"h1\" listed on line 13 is already defined previously, aborting reading procedure..."},
    {"LociDiffer", "h2 ACGTACGA", "h2 ACGTACG", "ERROR", list_reader, 70, false, 0,
     "\tNumber of loci for haplotype \"h2\" is different (7) from that previously defined (8) on line 13"},
    {"BadDnaInList", "h2 ACGTACGA", "h2 ACGTAC5A", "ERROR", list_reader, 33, false, 0,
     "\tUnable to read haplotype definition on line 13, aborting reading procedure"},
    {"ListWithoutBrace", "  }\n[[Samples]]", "", "ERROR", list_reader, 39, false, 0,
     "\tMissing closing brace in Haplotype definition list, aborting reading procedure: the section on line 14 "
     "begins before it"},
    {"StructureBeforeSamples", "[[Samples]]", "[[Structure]]\n[[Samples]]", "ERROR", reader, 172, false, 0,
     "[STRUCTURE] section defined before the [SAMPLES] section. Aborting reading project"},
    {"StructureAfterNoSample", "[[Samples]]", "[[Samples]]\n[[Structure]]", "ERROR", reader, 172, false, 0,
     "No samples were defined before the [STRUCTURE] section. Aborting reading project"},
    {"ListNameUnquoted", "HaplListName", "  HaplListName=list1", "WARNING", reader, 34, false, 0,
     "\tSection \"Samples\" not found in project. At least one sample needs to be defined. Check your project "
     "file."},
    {"MantelBeforeSamples", "[[Samples]]", "[[Mantel]]\n[[Samples]]", "ERROR", reader, 196, false, 0,
     "[MANTEL] section defined before the [SAMPLES] section. Aborting reading project"},
    {"NbSamplesNotANumber", "NbSamples", "  NbSamples=two", "ERROR", reader, 95, false, 0, nullptr},
    {"ExternalListMissing", "HaplList={", "  HaplList=EXTERN \"gone.txt\"", "ERROR", reader, 200, false, 0,
     "\tWarning: External file \"gone.txt\" listed on line 11 cannot be open. Check that it exists. Aborting "
     "reading project"},
    {"MatrixSizeZero", "[[Samples]]", "[[DistanceMatrix]]\n  MatrixSize=0\n[[Samples]]", "ERROR", reader, 15,
     false, 0, "\tBad size (0) for distance matrix \"\". Check size (0) reported on line 16"},
    // A size that the data block cannot hold is refused before the matrix
    // is allocated (1e9 once made the reader take all memory).
    {"MatrixSizeBeyondItsData", "[[Samples]]",
     "[[DistanceMatrix]]\n  MatrixSize=1e9\n  MatrixData={\nh1\n0\n}\n[[Samples]]", "ERROR", reader, 15, false, 0,
     nullptr},
    {"MatrixSize46341", "[[Samples]]",
     "[[DistanceMatrix]]\n  MatrixSize=46341\n  MatrixData={\nh1\n0\n}\n[[Samples]]", "ERROR", reader, 15, false,
     0, nullptr},
    {"MantelSizeBeyondItsData", "Group={ \"pop1\" \"pop2\" }",
     "  Group={ \"pop1\" \"pop2\" }\n[[Mantel]]\nMatrixSize=1000000000\nMatrixNumber=2\nYMatrix=\"fst\"\n"
     "DistMatMantel={\n0\n1 0\n2 3 0\n}\nYMatrixLabels={a b c}",
     "ERROR", "Mantel::NewReadMantel()", 15, true, 0, nullptr},
    {"GenotypicDataTwo", "GenotypicData", "  GenotypicData=2", "WARNING", reader, 74, true, 1, nullptr},
    {"GameticPhaseText", "GenotypicData", "  GenotypicData=0\n  GameticPhase=known", "WARNING", reader, 89, true,
     1, nullptr},
    {"UnknownDataType", "DataType", "  DataType=PROTEIN", "WARNING", reader, 75, true, 1, nullptr},
    {"LongMissingData", "MissingData", "  MissingData='?\?'", "WARNING", reader, 78, true, 1,
     "\tProject file, Line #7 : Invalid value (\"??\") assigned to keyword \"MissingData\""},
    {"TwoCharacterSeparator", "LocusSeparator", "  LocusSeparator='\\t'", "WARNING", reader, 82, true, 1,
     "\tProject file, Line #6 : Invalid value ('\\t\") assigned to keyword \"LocusSeparator\""},
    {"RecessiveAlleleWithBlank", "MissingData", "  MissingData='?'\n  RecessiveAllele=\"a b\"", "WARNING",
     reader, 90, true, 1, nullptr},
    {"BadFrequency", "MissingData", "  MissingData='?'\n  Frequency=PERCENT", "WARNING", reader, 87, true, 1,
     nullptr},
    {"NoEqualSign", "NbSamples", "  NbSamples 2", "WARNING", "checkForPresenceOfEqualSign(...)", 188, true, 1,
     "\tProject file, Line #3 : Missing equal sign after keyword 'NbSamples'"},
};

INSTANTIATE_TEST_SUITE_P(OneLineChanges, ProjectReaderErrors, ::testing::ValuesIn(bad_inputs),
                         [](auto const& info) { return std::string(info.param.name); });

TEST_F(ProjectReaderTest, ProfileValuesAndTheirFallbacks)
{
    std::string text = change_line(valid_project, "GenotypicData", "  GenotypicData=2");
    text = change_line(text, "MissingData", "  MissingData=' - '\n  Frequency=REL\n  EpsilonValue=1e-3\n"
                                            "  FrequencyThreshold=0.25\n  RecessiveData=1");
    ASSERT_EQ(read(text), 1);
    EXPECT_EQ(project.Profile.GenotypicData, 0);
    EXPECT_EQ(project.Profile.MissingData, '-');
    EXPECT_EQ(project.Profile.Frequency, 1);
    EXPECT_EQ(project.Profile.EpsilonValue, 1e-3);
    EXPECT_EQ(project.Profile.FrequencyThreshold, 0.25);
    EXPECT_EQ(project.Profile.RecessiveData, 1);
    // Recessive data without a recessive allele: a note, not a failure.
    EXPECT_TRUE(logged("\tKeyword \"RecessiveAllele\" not found. Undefined recessive allele for recessive data. "
                       "\t\tUsing default value (null). Check your project file."));
}

TEST_F(ProjectReaderTest, SeparatorWordsAndDefaults)
{
    struct Case {
        char const* value;
        char separator;
    };
    for (Case const c : {Case{"TAB", '\t'}, Case{"WhiteSpace", ' '}, Case{"'\\0'", '\0'}, Case{"' ; '", ';'}}) {
        ProfileSettings::LocusSeparator = 'x';
        std::string const text = "[Profile]\nLocusSeparator=" + std::string(c.value) + "\n";
        EXPECT_EQ(read(text), 0);   // no samples
        EXPECT_EQ(ProfileSettings::LocusSeparator, c.separator) << c.value;
    }
    // Keys that are absent keep the class-wide values and the defaults.
    ProfileSettings::LocusSeparator = ';';
    ProfileSettings::DataType = MICROSAT;
    EXPECT_EQ(read("[Profile]\n"), 0);
    EXPECT_EQ(ProfileSettings::LocusSeparator, ';');
    EXPECT_EQ(ProfileSettings::DataType, MICROSAT);
    EXPECT_TRUE(logged("\tKeyword \"MissingData\" not found. Using default value (\"?\"). Check your project "
                       "file."));
}

TEST_F(ProjectReaderTest, ProfileOnlyFileFailsForLackOfSamples)
{
    std::string const text = valid_project.substr(0, valid_project.find("[[HaplotypeDefinition]]"));
    EXPECT_EQ(read(text), 0);
    EXPECT_TRUE(logged("\tSection \"Samples\" not found in project. At least one sample needs to be defined. "
                       "Check your project file."));
    EXPECT_EQ(reports("ERROR", reader, 203), 1);
    // Without "[Profile]" and "[Data]" the checks say so as well.
    EXPECT_EQ(read("NbSamples=1\n"), 0);
    EXPECT_TRUE(logged("\t[PROFILE] section not defined. Check your project file."));
    EXPECT_TRUE(logged("\t[DATA] section not defined. Check your project file."));
}

TEST_F(ProjectReaderTest, SecondHaplotypeSectionReplacesTheFirst)
{
    std::string const text = change_line(valid_project, "[[Samples]]",
                                         "[[HaplotypeDefinition]]\nHaplList={\n  h2 ACGTACGA\n  h1 TTTTTTTT\n}\n"
                                         "[[Samples]]");
    ASSERT_EQ(read(text), 1);
    // The second list, then h3 of the samples.
    EXPECT_EQ(project.HaplotypeList.haplotypes.count(), 3);
    EXPECT_STREQ(project.HaplotypeList.haplotypes[0]->id.text(), "h2");
    EXPECT_STREQ(project.HaplotypeList.haplotypes[1]->content.text(), "TTTTTTTT");
}

TEST_F(ProjectReaderTest, DistanceMatrixSubsection)
{
    std::string const matrix = "[[DistanceMatrix]]\n  MatrixName=\"dm\"\n  MatrixSize=2\n  LabelPosition=COLUMN\n"
                               "  MatrixData={\nh1 0\nh2 3.5 0\n}\n[[Samples]]";
    ASSERT_EQ(read(change_line(valid_project, "[[Samples]]", matrix)), 1);
    DistMat const& m = project.DistanceMatrix;
    EXPECT_STREQ(m.name.text(), "dm");
    EXPECT_EQ(m.labelPosition, DistMat::COLUMN);
    ASSERT_EQ(m.numLabels, 2);
    EXPECT_STREQ(m.labels[1].text(), "h2");
    EXPECT_EQ(m(1, 0), 3.5);
    EXPECT_EQ(m.profile.NbSamples, 2);   // the profile copy
    EXPECT_TRUE(logged("\tReading distance matrix ..."));

    // A matrix section without its data fails at the end.
    EXPECT_EQ(read(change_line(valid_project, "[[Samples]]", "[[DistanceMatrix]]\nMatrixSize=2\n[[Samples]]")), 0);
    EXPECT_TRUE(logged("\tKeyword \"MatrixData\" not found in Distance Matrix section. Distance matrix is "
                       "undefined. Check your project file."));
    // A bad label position stops the reading.
    EXPECT_EQ(read(change_line(valid_project, "[[Samples]]", "[[DistanceMatrix]]\nLabelPosition=DIAGONAL\n")), 0);
    EXPECT_EQ(reports("ERROR", reader, 16), 1);
    // So does a matrix header before "[Data]", with a log line only.
    EXPECT_EQ(read("[Profile]\n[[DistanceMatrix]]\n"), 0);
    EXPECT_TRUE(logged("\tProject file, Line #2 : DistanceMatrix keyword declared before the beginning of the "
                       "'Data' section..., aborting project reading!"));
}

// The distance matrix is sized once its data block is met, when the lines
// left can hold its rows (one line each, however short: missing cells are
// 0) and, in the LINE layout, its line of labels. One row per case: the
// [[DistanceMatrix]] subsection, the external file "m.txt", whether it is
// taken, and then the cells (1,0), (2,0), (2,1) and the third label.
TEST_F(ProjectReaderTest, DistanceMatrixSizeMustFitItsLines)
{
    struct Case {
        char const* what;
        std::string section;
        char const* file;
        bool taken;
        std::vector<double> cells;
        char const* label;
    };
    std::string const line3 = "[[DistanceMatrix]]\nMatrixSize=3\nLabelPosition=LINE\n";
    std::string const column3 = "[[DistanceMatrix]]\nMatrixSize=3\nLabelPosition=COLUMN\n";
    std::string const external = "MatrixData=EXTERN \"m.txt\"\n";
    Case const cases[] = {
        // The refusals first: the matrix of a project keeps its storage.
        {"no line for the labels", line3 + external, "0\n1\n2\n", false, {}, nullptr},
        {"size beyond the lines", "[[DistanceMatrix]]\nMatrixSize=12000\nMatrixData={\nh1 h2\n0\n1\n}\n", nullptr,
         false, {}, nullptr},
        {"full rows", line3 + "MatrixData={\nh1 h2 h3\n0\n1 0\n2 0 0\n}\n", nullptr, true, {1, 2, 0}, "h3"},
        {"short inline rows", line3 + "MatrixData={\nh1 h2 h3\n0\n1\n2\n}\n", nullptr, true, {1, 2, 0}, "h3"},
        {"short external rows", line3 + external, "h1 h2 h3\n0\n1\n2", true, {1, 2, 0}, "h3"},
        {"short column rows", column3 + external, "h1\nh2 1\nh3 2", true, {1, 2, 0}, "h3"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file) write_file("m.txt", c.file);
        project.clean();
        int const refusals = reports("ERROR", reader, 15);
        ASSERT_EQ(read(change_line(valid_project, "[[Samples]]", c.section + "[[Samples]]")), c.taken ? 1 : 0);
        DistMat const& m = project.DistanceMatrix;
        if (!c.taken) {
            EXPECT_EQ(reports("ERROR", reader, 15), refusals + 1);
            EXPECT_EQ(m.dim, 0);   // nothing was allocated
            continue;
        }
        EXPECT_EQ((std::vector<double>{m(1, 0), m(2, 0), m(2, 1)}), c.cells);
        ASSERT_EQ(m.numLabels, 3);
        EXPECT_STREQ(m.labels[2].text(), c.label);
    }
    EXPECT_TRUE(logged("\tMatrixSize (12000) of distance matrix \"\" on line 16 is larger than its data can be: 21 "
                       "lines follow for 12001 lines of labels and rows. Check MatrixSize."));
}

TEST_F(ProjectReaderTest, ExternalBlocksAreReadFromTheProjectDirectory)
{
    write_file("list.txt", "h1 ACGTACGT\nh2 ACGTACGA\n");
    write_file("matrix.txt", "h1 h2 h3\n0\n1 0\n2 1 0\n");
    std::string text = change_line(valid_project, "HaplList={", "  HaplList=EXTERN \"list.txt\"");
    text = change_line(text, "    h1 ACGTACGT", "");
    text = change_line(text, "    h2 ACGTACGA", "");
    text = change_line(text, "  }\n[[Samples]]",
                       "[[DistanceMatrix]]\nMatrixSize=3\nMatrixData=EXTERN 'matrix.txt'\n[[Samples]]");
    ASSERT_EQ(read(text), 1);
    EXPECT_EQ(project.HaplotypeList.haplotypes.count(), 3);
    EXPECT_EQ(project.DistanceMatrix(2, 0), 2.0);
    EXPECT_TRUE(logged("\tReading haplotype list in external file \"list.txt\""));
    EXPECT_TRUE(logged("\tReading Distance Matrix in external file \"matrix.txt\""));
    EXPECT_EQ(reports("WARNING", reader, 17), 1);

    // EXTERN without a quoted name: nothing to read from.
    EXPECT_EQ(read(change_line(valid_project, "HaplList={", "  HaplList=EXTERN list.txt")), 0);
    EXPECT_EQ(reports("ERROR", reader, 200), 1);
}

TEST_F(ProjectReaderTest, MantelSubsectionEndsTheFile)
{
    std::string const mantel = R"([[Mantel]]
  MatrixSize=3
  MatrixNumber=2
  YMatrix="fst"
  YMatrixLabels={"pop1" "pop2" "pop3"}
  DistMatMantel={
0
1 0
2 3 0
}
  UsedYMatrixLabels={"pop1" "pop2" "pop3"}
)";
    ASSERT_EQ(read(valid_project + mantel), 1);
    EXPECT_TRUE(logged("\tReading mantel section ..."));
    EXPECT_EQ(project.MantelData.x1(2, 1), 3.0);
    EXPECT_EQ(project.MantelData.usedLabels.count(), 3);

    // Without the used labels the project fails at the end.
    std::string const without = mantel.substr(0, mantel.find("  UsedYMatrixLabels"));
    EXPECT_EQ(read(valid_project + without), 0);
    EXPECT_TRUE(logged("\tKeyword \"UsedYMatrixLabels\" not found in Mantel section. Undefined matrix labels to "
                       "be used for Mantel test. Check your project file."));
}

// The batch reuses one project: what one file set must not carry over to
// the next (the run empties samples, lists and matrix cells in between).
TEST_F(ProjectReaderTest, NextProjectStartsFromDefaults)
{
    std::string const first = change_line(valid_project, "[[Samples]]",
                                          "[[DistanceMatrix]]\nMatrixSize=2\nLabelPosition=COLUMN\n"
                                          "MatrixData={\nh1 0\nh2 1 0\n}\n[[Samples]]");
    std::string const mantel = "[[Mantel]]\nMatrixSize=3\nMatrixNumber=2\nYMatrix=\"fst\"\n"
                               "YMatrixLabels={a b c}\nDistMatMantel={\n0\n1 0\n1 1 0\n}\n"
                               "UsedYMatrixLabels={a b c}\n";
    ASSERT_EQ(read(first + mantel), 1);
    project.clean();

    std::string const second = change_line(valid_project, "[[Samples]]",
                                           "[[DistanceMatrix]]\nMatrixSize=2\nMatrixData={\nh1 h2\n0\n4 0\n}\n"
                                           "[[Samples]]");
    ASSERT_EQ(read(second), 1);
    EXPECT_EQ(project.DistanceMatrix.labelPosition, DistMat::LINE);
    EXPECT_EQ(project.DistanceMatrix(1, 0), 4.0);
    EXPECT_EQ(project.MantelData.matrixSize, 0);
    EXPECT_EQ(project.MantelData.usedLabels.count(), 0);
}

// The reader takes the first 499,999 lines: a keyword on line 499,999 is
// read, the same keyword on line 500,000 is not.
TEST_F(ProjectReaderTest, LineLimit)
{
    for (int line : {499999, 500000}) {
        std::string text = "[Profile]\n" + std::string(static_cast<std::size_t>(line - 2), '\n') +
                           "Title=\"last\"\n";
        project.Profile.Title = "";
        EXPECT_EQ(read(text), 0);   // no samples in either case
        EXPECT_STREQ(project.Profile.Title.text(), line == 499999 ? "last" : "") << line;
        EXPECT_EQ(logged("\tProject file: only the first 499999 lines are read; line 500000 and the following "
                         "ones are ignored."),
                  line == 500000);
    }
}

TEST_F(ProjectReaderTest, CommentsAreCutBeforeEveryTest)
{
    std::string text = change_line(valid_project, "NbSamples", "  NbSamples=2# was 3");
    text = change_line(text, "[[Samples]]", "# [[Samples]] follow\n[[Samples]]");
    text = change_line(text, "Title", "# Title=\"commented\"\n  Title=\"a#b\"");
    ASSERT_EQ(read(text), 1);
    EXPECT_EQ(project.Profile.NbSamples, 2);
    // A '#' inside quotes still starts a comment: the quote stays open.
    EXPECT_STREQ(project.Profile.Title.text(), "");
    EXPECT_EQ(reports("WARNING", "readStringContent(...)", 190), 1);

    // The blank before a comment stays and spoils a number (the run's
    // cleaned copy has none).
    EXPECT_EQ(read(change_line(valid_project, "NbSamples", "  NbSamples=2 # was 3")), 0);
    EXPECT_EQ(reports("ERROR", reader, 95), 1);
}

TEST_F(ProjectReaderTest, CrlfLinesKeepTheirCarriageReturn)
{
    // Read as it is, "NbSamples=2\r" is not a number: the reading stops.
    EXPECT_EQ(read(with_crlf(valid_project)), 0);
    EXPECT_EQ(reports("ERROR", reader, 95), 1);

    // The run reads the cleaned copy, in which a carriage return is a blank
    // and trailing blanks are gone.
    std::string const original = write_file("crlf.tvp", with_crlf(valid_project)).string();
    cleaner clean;
    ASSERT_EQ(clean.execute('\0', original.c_str()), 1);
    ASSERT_NE(clean.get_clean_proj(), nullptr);
    settings::input_file = clean.get_clean_proj();
    EXPECT_EQ(project.newOpen(), 1);
    EXPECT_EQ(project.SampleSet->count(), 2);
    clean.rm_clean_files();
}

// A line longer than a string's longest assigned text (a comment here) is
// read whole and the reading goes on after it.
TEST_F(ProjectReaderTest, LineOverTheStringLimitIsReadWhole)
{
    std::string const text = change_line(valid_project, "[[Samples]]",
                                         "# " + std::string(my_string::max_line, 'x') + "\n[[Samples]]");
    EXPECT_EQ(read(text), 1);
    EXPECT_EQ(reports("WARNING", "my_string::read_line()", 209), 0);
    EXPECT_FALSE(logged("line longer than"));
    EXPECT_TRUE(logged("\tReading Samples section ..."));
}

// ---- haplotype list ------------------------------------------------------

class HaplotypeListTest : public tavi_test::LogDirTest {
protected:
    Haplo_DB list;
    ProfileSettings profile;
    int lineNumber = 10;

    void SetUp() override
    {
        LogDirTest::SetUp();
        saved_type_ = ProfileSettings::DataType;
        saved_separator_ = ProfileSettings::LocusSeparator;
    }

    void TearDown() override
    {
        ProfileSettings::DataType = saved_type_;
        ProfileSettings::LocusSeparator = saved_separator_;
        LogDirTest::TearDown();
    }

    int read(std::istream& in, TDataType type, char separator, bool external = false)
    {
        ProfileSettings::DataType = type;
        ProfileSettings::LocusSeparator = separator;
        return project::NewReadHaplotypeList(list, in, profile, external, lineNumber);
    }

    std::vector<std::string> contents()
    {
        std::vector<std::string> out;
        for (long k = 0; k < list.haplotypes.count(); ++k)
            out.push_back(list.haplotypes[k]->id.text() + std::string("=") + list.haplotypes[k]->content.text());
        return out;
    }

    int reports(std::string const& kind, int code)
    {
        return count_reports(log_lines(), kind, "Haplo_DB::NewReadHaplotypeList()", E.message(code));
    }

private:
    TDataType saved_type_ = STANDARD;
    char saved_separator_ = '\0';
};

TEST_F(HaplotypeListTest, InlineListEndsAtItsBrace)
{
    std::istringstream in("  h1 AC GT  # two tokens\n\th2 ACGA\n  }\nnext line\n");
    ASSERT_EQ(read(in, DNA, '\0'), 1);
    EXPECT_EQ(contents(), (std::vector<std::string>{"h1=ACGT", "h2=ACGA"}));
    EXPECT_EQ(lineNumber, 13);
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, "next line");
}

TEST_F(HaplotypeListTest, SeparatorLeadsTheContent)
{
    // Adjacent blanks give an empty piece, which adds the separator once a
    // locus has been met; the loci are the non-empty pieces.
    std::istringstream in("a 1  2\nb 3 4\n}\n");
    ASSERT_EQ(read(in, STANDARD, ' '), 1);
    EXPECT_EQ(contents(), (std::vector<std::string>{"a= 1  2", "b= 3 4"}));
}

TEST_F(HaplotypeListTest, ExternalListNeedsNoBrace)
{
    std::istringstream in("h1 ACGT\nh2 ACGA");
    ASSERT_EQ(read(in, DNA, '\0', true), 1);
    EXPECT_EQ(contents().size(), 2u);
}

// A microsatellite size written with leading zeros is the size without
// them, and zeros alone are the size 0, spelt "00" when '0' is the
// missing-data character, as in the samples: each such size is counted into
// the reading's tally (0100 at locus 1 in h2 and h3; 00 and 000 at locus 2,
// 000 alone when '0' is missing), which names them when the project's
// reading ends: the list reader itself names none. Alleles of other data
// stand as written.
TEST_F(HaplotypeListTest, SizesWithLeadingZerosAreTheSizes)
{
    struct Case {
        char const* what;
        TDataType type;
        char missing;
        std::vector<std::string> contents;
        long padded;   // sizes read without some of their zeros
        long loci;     // loci holding them
    };
    char const* const text = "h1 100 0\nh2 0100 00\nh3 0100 000\n}\n";
    for (Case const& c : {Case{"sizes", MICROSAT, '?', {"h1= 100 0", "h2= 100 0", "h3= 100 0"}, 4, 2},
                          Case{"0 the missing-data character", MICROSAT, '0',
                               {"h1= 100 0", "h2= 100 00", "h3= 100 00"}, 3, 2},
                          Case{"standard data", STANDARD, '?', {"h1= 100 0", "h2= 0100 00", "h3= 0100 000"}, 0, 0}}) {
        list.haplotypes.Flush();
        list.name = "list";
        profile.MissingData = c.missing;
        int const warnedBefore = reports("WARNING", 121);
        project::PaddedSizes padded;
        std::istringstream in(text);
        ASSERT_EQ(read(in, c.type, ' '), 1) << c.what;
        EXPECT_EQ(contents(), c.contents) << c.what;
        EXPECT_EQ(padded.sizes(), c.padded) << c.what;
        EXPECT_EQ(padded.loci(), c.loci) << c.what;
        EXPECT_EQ(reports("WARNING", 121), warnedBefore) << c.what;
    }
}

struct ListFailure {
    char const* name;
    char const* text;
    TDataType type;
    char separator;
    int code;
    std::size_t kept;   // definitions left in the list
};

// Names the row in test listings.
void PrintTo(ListFailure const& row, std::ostream* os) { *os << row.name; }

class HaplotypeListFailures : public HaplotypeListTest, public ::testing::WithParamInterface<ListFailure> {};

TEST_P(HaplotypeListFailures, ReportAndList)
{
    ListFailure const& row = GetParam();
    std::istringstream in(row.text);
    EXPECT_EQ(read(in, row.type, row.separator), 0);
    EXPECT_EQ(reports("ERROR", row.code), 1);
    EXPECT_EQ(contents().size(), row.kept);
}

ListFailure const list_failures[] = {
    {"Duplicate", "h1 ACGT\nh2 ACGA\nh1 ACGG\n}\n", DNA, '\0', 31, 0},
    {"LociDiffer", "a 1 2 3\nb 1 2 3 4\n}\n", MICROSAT, ' ', 70, 1},
    {"BadContent", "h1 ACGT\nh2 AC5T\n}\n", DNA, '\0', 33, 0},
    {"BraceEndingADnaLine", "h1 ACGT}\n", DNA, '\0', 33, 0},
    {"NoBraceBeforeSamples", "h1 ACGT\n[[Samples]]\n", DNA, '\0', 39, 1},
    {"NoBraceAtEndOfFile", "h1 ACGT\n", DNA, '\0', 39, 1},
};

INSTANTIATE_TEST_SUITE_P(Lists, HaplotypeListFailures, ::testing::ValuesIn(list_failures),
                         [](auto const& info) { return std::string(info.param.name); });

TEST_F(HaplotypeListTest, FailedStreamIsRefused)
{
    std::istringstream in("");
    in.setstate(std::ios::failbit);
    EXPECT_EQ(read(in, DNA, '\0'), 0);
    EXPECT_EQ(reports("ERROR", 40), 1);
}

}  // namespace
