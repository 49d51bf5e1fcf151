// Tests of the identifier-based project reader: the profile keys with their
// fallbacks and refusals, the haplotype-list and distance-matrix
// subsections, the matrix name of explore mode, and Project::open over the
// order and number of subsections. Error paths are tables of rows {input,
// report kind, origin, message, result}; the messages are those of the
// message table.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/log_dir_fixture.h"
#include "foundation/text_input.h"
#include "model/report_lines.h"
#include "project/input/ident_project_reader.h"
#include "project/input/profile_reader.h"
#include "project/project.h"

namespace {

using tavi_test::count_all_reports;
using tavi_test::count_reports;

// An expected numbered report; an empty kind means that none is expected.
struct Report {
    // A row that writes `{}` for its Report leaves all three strings empty, and the empty kind is
    // what expect_report takes to mean that no report may appear.
    std::string kind;
    std::string origin;
    std::string text;
};

// DataType and LocusSeparator are static members of ProfileSettings, so one test's keys would
// reach the next. The fixture saves both before each test and puts them back afterwards, which
// lets tests such as HaplotypeListReadsIntoItsOwnProfile rely on the values in force at the start.
class IdentReaderTest : public tavi_test::LogDirTest {
protected:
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
        // The path of the project is static too. Clearing it keeps a later test from starting with
        // the path of a file this test wrote.
        settings::input_file = "";
        LogDirTest::TearDown();
    }

    // Opens text, written to a file of the test directory, for reading.
    std::ifstream open(std::string const& text)
    {
        // Each call writes the same input.txt, so a second call replaces the text of the first.
        // Files that a row refers to, such as haps.txt or m.txt, therefore need names of their
        // own.
        return std::ifstream(write_file("input.txt", text));
    }

    // Checks the log against the expected report: present when given, and
    // no report at all otherwise.
    void expect_report(Report const& r)
    {
        // The last line of the log is added to a failed check, to show what was reported instead.
        auto const lines = log_lines();
        std::string const last = lines.empty() ? "" : lines.back();
        if (r.kind.empty()) {
            EXPECT_EQ(count_all_reports(lines), 0) << last;
        } else {
            // Only reports equal to the expected one are counted, and exactly one must be there.
            // Other reports may stand beside it: a refused entry is usually followed by a closing
            // report of its section, which the tests check separately.
            EXPECT_EQ(count_reports(lines, r.kind, r.origin, r.text), 1) << last;
        }
    }

    // Restarts the log, so that the next row is checked alone.
    void fresh_log() { E.init_log_file((dir / "Tavimoro_log.txt").c_str(), false); }

private:
    // These initial values are replaced in SetUp before a test body runs.
    TDataType saved_type_ = STANDARD;
    char saved_separator_ = '\0';
};

// ---- profile ---------------------------------------------------------------

char const* const content = "ProfileSettings::read_profile_id_content()";
// Origin of the report that closes a refused [Profile] section, whereas `content` is the origin of
// many of the reports on a single entry. A word such as Foo is reported under this origin
// directly, so that row expects one report where CompDistMatrix expects two different ones.
char const* const section = "ProfileSettings::get_profile_settings(ifstream& ifs";

// One row of the profile table. The lines may hold several entries, separated by line ends, when
// the row tests how one key affects the next.
struct ProfileCase {
    std::string lines;   // the entries of the [Profile] section
    Report report;
    // The kind of report does not settle this value: GenotypicData=2 and an empty GenotypicData
    // both give a WARNING, but the first returns 1 and the second 0.
    int result;          // of get_profile_settings: 1 reading went on to [Data]
    // Null when there is nothing to look at. It also runs for refused rows, as for
    // FrequencyThreshold=2.5, where the default must be back although the result is 0.
    std::function<void(ProfileSettings const&)> check;
};

TEST_F(IdentReaderTest, ProfileKeysStoreValuesOrFallBack)
{
    // The returned check captures c by value, because it is called from the table long after this
    // lambda has returned. It ignores its argument, since the separator belongs to the class and
    // not to one profile.
    auto const separator_is = [](char c) {
        return [c](ProfileSettings const&) { EXPECT_EQ(ProfileSettings::LocusSeparator, c); };
    };
    // Ranges are tested at their edges: NbGroups takes 1000 and refuses 0 and 1001. Letter case
    // matters for some values only: DataType=dna is accepted, while RecessiveData=Yes stores 0,
    // without a report, where yes stores 1.
    std::vector<ProfileCase> const cases = {
        {"Title=\"My title\"\nNbSamples=3", {}, 1,
         [](ProfileSettings const& p) {
             // The surrounding quotes are dropped and the space inside them is kept.
             EXPECT_STREQ(p.Title.text(), "My title");
             EXPECT_EQ(p.NbSamples, 3);
         }},
        {"NbGroups=1000", {}, 1, [](ProfileSettings const& p) { EXPECT_EQ(p.NbGroups, 1000); }},
        {"NbGroups=0", {"ERROR", content, "invalid value for \"NbGroups\""}, 0, nullptr},
        {"NbGroups=1001", {"ERROR", content, "invalid value for \"NbGroups\""}, 0, nullptr},
        {"NbGroups=x", {"ERROR", content, "missing value for \"NbGroups\""}, 0, nullptr},
        {"NbSamples=-1", {"ERROR", content, "invalid value for \"NbSamples\""}, 0, nullptr},
        {"Title=\n", {"ERROR", content, "unable to read project \"Title\""}, 0, nullptr},
        {"NbLoci=5", {}, 1, [](ProfileSettings const& p) { EXPECT_EQ(p.NbLoci, 5); }},
        {"NbLoci=11", {"WARNING", "ProfileSettings::read_NbLoci()", "invalid value for \"NbLoci\": setting to default"},
         1, [](ProfileSettings const& p) { EXPECT_EQ(p.NbLoci, 0); }},
        {"GenotypicData=1", {}, 1, [](ProfileSettings const& p) { EXPECT_EQ(p.GenotypicData, 1); }},
        {"GenotypicData=2",
         {"WARNING", "ProfileSettings::read_GenotypicData()",
          "invalid value assigned to \"GenotypicData: setting to default\""},
         1, [](ProfileSettings const& p) { EXPECT_EQ(p.GenotypicData, 0); }},
        {"GenotypicData=",
         {"WARNING", "ProfileSettings::read_GenotypicData()", "missing value for \"GenotypicData\": setting to default"},
         0, nullptr},
        {"GameticPhase=2",
         {"WARNING", "ProfileSettings::read_GameticPhase()", "invalid value for \"GameticPhase\": setting to default"},
         1, [](ProfileSettings const& p) { EXPECT_EQ(p.GameticPhase, 1); }},
        {"IndividualLevel=2",
         {"WARNING", "ProfileSettings::read_IndividualLevel()",
          "invalid value for \"IndividualLevel\": setting to default"},
         1, [](ProfileSettings const& p) { EXPECT_EQ(p.IndividualLevel, 0); }},
        {"IndividualLevel=", {"ERROR", "ProfileSettings::read_IndividualLevel()", "missing value for \"IndividualLevel\""},
         0, nullptr},
        {"Interleave=3",
         {"WARNING", "ProfileSettings::read_Interleave()", "invalid value for \"Interleave\": setting to default"}, 1,
         nullptr},
        {"DataType=dna", {}, 1, [](ProfileSettings const&) { EXPECT_EQ(ProfileSettings::DataType, DNA); }},
        {"DataType=\"MICROSAT\"", {}, 1,
         [](ProfileSettings const&) { EXPECT_EQ(ProfileSettings::DataType, MICROSAT); }},
        {"DataType=DNAX",
         {"WARNING", "ProfileSettings::read_DataType()", "invalid value assigned to \"DataType\": setting to default"}, 1,
         [](ProfileSettings const&) { EXPECT_EQ(ProfileSettings::DataType, STANDARD); }},
        {"LocusSeparator=TAB", {}, 1, separator_is('\t')},
        {"LocusSeparator=WHITESPACE", {}, 1, separator_is(' ')},
        {"LocusSeparator=NONE", {}, 1, separator_is('\0')},
        {"LocusSeparator=|", {}, 1, separator_is('|')},
        {"LocusSeparator='-'", {}, 1, separator_is('-')},
        {"LocusSeparator=x",
         {"WARNING", "ProfileSettings::read_LocusSeparator()", "invalid value for \"LocusSeparator\": setting to default"},
         1, separator_is(' ')},
        // No quote: the key-value helper reports first, then the fallback.
        {"LocusSeparator=--",
         {"WARNING", "ProfileSettings::read_LocusSeparator()", "invalid value for \"LocusSeparator\": setting to default"},
         1, separator_is(' ')},
        {"MissingData='-'", {}, 1, [](ProfileSettings const& p) { EXPECT_EQ(p.MissingData, '-'); }},
        {"MissingData=-",
         {"WARNING", "ProfileSettings::read_MissingData()", "missing value for \"MissingData\": setting to default"}, 1,
         [](ProfileSettings const& p) { EXPECT_EQ(p.MissingData, '?'); }},
        {"LocusListing=one_by_one", {}, 1, [](ProfileSettings const& p) { EXPECT_EQ(p.LocusListing, 1); }},
        {"LocusListing=LIST",
         {"WARNING", "ProfileSettings::read_LocusListing()", "invalid value for \"LocusListing\": setting to default"},
         1, [](ProfileSettings const& p) { EXPECT_EQ(p.LocusListing, 0); }},
        {"Frequency=REL", {}, 1, [](ProfileSettings const& p) { EXPECT_EQ(p.Frequency, 1); }},
        {"Frequency=HALF",
         {"WARNING", "ProfileSettings::read_Frequency()", "invalid value for \"Frequency\": setting to default"}, 1,
         [](ProfileSettings const& p) { EXPECT_EQ(p.Frequency, 0); }},
        {"RecessiveData=yes", {}, 1, [](ProfileSettings const& p) { EXPECT_EQ(p.RecessiveData, 1); }},
        {"RecessiveData=Yes", {}, 1, [](ProfileSettings const& p) { EXPECT_EQ(p.RecessiveData, 0); }},
        {"RecessiveData=1\nRecessiveAllele=\"a b\"",
         {"WARNING", "ProfileSettings::read_RecessiveAllele()",
          "invalid recessive allele, switching off recessive data"},
         1,
         [](ProfileSettings const& p) {
             // Two entries act together here. RecessiveData=1 is stored first, then the allele
             // with a space in it is refused, which sets the name to the text "null" and turns
             // RecessiveData back to 0. The section still goes on with result 1.
             EXPECT_STREQ(p.RecessiveAllele.text(), "null");
             EXPECT_EQ(p.RecessiveData, 0);
         }},
        {"UsedHaplList=\"list1\"", {}, 1,
         [](ProfileSettings const& p) { EXPECT_STREQ(p.UsedHaplList.text(), "list1"); }},
        // The file named after EXTERN is kept, and the next key is read.
        {"UsedHaplList = EXTERN \"haps.txt\"\nNbSamples=2", {}, 1,
         [](ProfileSettings const& p) {
             // The keyword itself stays in UsedHaplList and the file name goes to ExtHaplFile. The
             // test never creates haps.txt and expects no report, so this stage keeps the name
             // without needing the file.
             EXPECT_STREQ(p.UsedHaplList.text(), "EXTERN");
             EXPECT_STREQ(p.ExtHaplFile.text(), "haps.txt");
             EXPECT_EQ(p.NbSamples, 2);
         }},
        {"UsedHaplList=\n",
         {"WARNING", "    ProfileSettings::read_UsedHaplList()",
          "missing value for \"UsedHaplList\": setting to default"},
         0, nullptr},
        {"FrequencyThreshold=0.001\nEpsilonValue=0.5", {}, 1,
         [](ProfileSettings const& p) {
             EXPECT_DOUBLE_EQ(p.FrequencyThreshold, 0.001);
             EXPECT_DOUBLE_EQ(p.EpsilonValue, 0.5);
         }},
        {"FrequencyThreshold=2.5",
         {"WARNING", "ProfileSettings::read_freq_threshold()",
          "invalid frequency threshold value, restoring default (1e-5)"},
         0, [](ProfileSettings const& p) { EXPECT_EQ(p.FrequencyThreshold, 1e-5); }},
        {"EpsilonValue=0",
         {"WARNING", "ProfileSettings::read_eps_val", "invalid epsilon value, restoring default (1e-7)"}, 0,
         [](ProfileSettings const& p) { EXPECT_EQ(p.EpsilonValue, 1e-7); }},
        {"Foo=1", {"ERROR", section, "invalid keyword in section [Profile]"}, 0, nullptr},
        // In the table, but no profile key.
        {"CompDistMatrix=1", {"ERROR", content, "invalid keyword in section [Profile]"}, 0, nullptr},
        {"NbLoci=2\nLociLabels={\n l1\n l2\n}\nNbSamples=1", {}, 1,
         [](ProfileSettings const& p) {
             // The labels are indexed next, so a null array must stop the check. ASSERT_TRUE
             // returns from this lambda only, and the loop goes on with the next row.
             ASSERT_TRUE(p.LociLabels);
             EXPECT_STREQ(p.LociLabels[0].text(), "l1");
             EXPECT_STREQ(p.LociLabels[1].text(), "l2");
             // NbSamples follows the label block, so its value shows that the closing brace was
             // consumed and the reading resumed at the next key.
             EXPECT_EQ(p.NbSamples, 1);
         }},
        {"NbLoci=2\nLociLabels={ l1 l2}", {"ERROR", "ProfileSettings::read_LociLabels()", "missing loci labels"}, 0,
         [](ProfileSettings const& p) { EXPECT_STREQ(p.LociLabels[1].text(), "l2"); }},
    };
    for (ProfileCase const& c : cases) {
        SCOPED_TRACE(c.lines);
        // expect_report counts over the whole log. Without a restart, a report of an earlier row
        // would count for this one, and rows that expect no report would fail.
        fresh_log();
        // A new profile for each row lets the fallback checks see defaults. The static DataType
        // and LocusSeparator lie outside it, and the loop does not reset them itself.
        ProfileSettings profile;
        // The comment line puts the section header on the second line, so the reader has to search
        // for it. The [Data] header marks the end that result 1 stands for.
        std::ifstream in = open("# a project\n[Profile]\n" + c.lines + "\n[Data]\n");
        EXPECT_EQ(project::get_profile_settings(in, profile), c.result);
        expect_report(c.report);
        // Calling an empty std::function throws std::bad_function_call, hence the test for null.
        if (c.check) c.check(profile);
        // A refused entry ends the section with one more report.
        if (c.result == 0) {
            // The Foo row meets this count with the same single report that expect_report has just
            // found.
            EXPECT_EQ(count_reports(log_lines(), "ERROR", section, "invalid keyword in section [Profile]"), 1);
        }
    }
}

// A key missing from the section leaves its field as the caller had set it, so
// get_profile_settings does not reset the profile first. Callers must set the defaults they want
// beforehand.
TEST_F(IdentReaderTest, ProfileKeysKeepEarlierValuesAndSectionMustExist)
{
    ProfileSettings profile;
    profile.Title = "earlier";
    profile.NbSamples = 7;
    std::ifstream in = open("[Profile]\nGenotypicData=1\n[Data]\n");
    ASSERT_EQ(project::get_profile_settings(in, profile), 1);
    EXPECT_STREQ(profile.Title.text(), "earlier");
    EXPECT_EQ(profile.NbSamples, 7);

    // Without a [Profile] header the search itself fails, and the report comes from
    // position_after() and not from the profile reader.
    std::ifstream none = open("[Data]\n");
    EXPECT_EQ(project::get_profile_settings(none, profile), 0);
    EXPECT_EQ(count_reports(log_lines(), "ERROR", "position_after() (1)", "unable to find section in profile"), 1);
}

// A new number of loci drops labels made for the old number, so that no
// copy of the profile reads past its labels.
TEST_F(IdentReaderTest, NewNumberOfLociDropsOldLabels)
{
    ProfileSettings profile;
    // The closing brace stands apart from the last label on purpose: in the table above, `{ l1
    // l2}` is refused with "missing loci labels". After the block two labels exist, and NbLoci=5
    // then makes that number wrong.
    std::ifstream in = open("[Profile]\nNbLoci=2\nLociLabels={ a b }\nNbLoci=5\n[Data]\n");
    ASSERT_EQ(project::get_profile_settings(in, profile), 1);
    EXPECT_EQ(profile.NbLoci, 5);
    // Labels and count must agree, because the array carries no length of its own here. With
    // NbLoci at 5 and two labels kept, a loop over the loci would run three elements too far.
    EXPECT_FALSE(profile.LociLabels);
    ProfileSettings copy;
    // The profile is assigned to an existing object, not copy-constructed, so that the assignment
    // operator meets a count of 5 with no labels.
    copy = profile;
    EXPECT_FALSE(copy.LociLabels);
}

// ---- haplotype list --------------------------------------------------------

char const* const list_content = "Haplo_DB::read_id_content()";
// Origin of the WARNING that closes a refused haplotype subsection; `list_content` is the origin
// for single entries.
char const* const list_settings = "Haplo_DB::get_settings(ifstream& ifs)";

// One row of the haplotype-list table. Bodies carry no [[HaplotypeDefinition]] header, since
// read_haplotype_list starts behind it.
struct ListCase {
    std::string body;   // the subsection after its header
    Report report;
    int result;
    // After a refusal this is 0 even when valid lines came first: with h1 ACGT followed by h1
    // ACGA, the definition already read is dropped as well.
    long count;         // definitions in the list afterwards
};

TEST_F(IdentReaderTest, HaplotypeListSubsection)
{
    // An external list holds bare lines without braces. Its three definitions differ in number
    // from the two of the inline row, so the counts tell the sources apart.
    std::string const external = write_file("haps.txt", "h1 ACGT\nh2 ACGA\nh3 TCGA\n").string();
    std::vector<ListCase> const cases = {
        {"HaplListName=\"l\"\nHaplList={\n h1 ACGT\n # two\n h2 ACGA\n}\n", {}, 1, 2},
        {"HaplList=EXTERN \"" + external + "\"\n",
         {"INFO", list_content, "reading haplotype list in external file"}, 1, 3},
        {"HaplList={\n h1 ACGT\n h1 ACGA\n}\n",
         {"ERROR", "Haplo_DB::read_haplotype() (\"h1\")", "haplotype already defined"}, 0, 0},
        {"HaplList={\n h1 ACGT\n h2\n}\n", {"ERROR", "Haplo_DB::read_haplotype() (\"h2\")", "missing haplotype data"}, 0,
         0},
        {"HaplList={\n h1 AC%T\n}\n", {"ERROR", "Haplo_DB::read_haplotype()", "unable to read haplotype data"}, 0, 0},
        {"HaplList=EXTERN \"" + (dir / "gone.txt").string() + "\"\n",
         {"ERROR", list_content, "unable to open external haplotype file"}, 0, 0},
        {"HaplList=LIST \"x\"\n", {"ERROR", list_content, "invalid keyword assigned to \"HaplList\""}, 0, 0},
        {"HaplList=-\n", {"ERROR", list_content, "missing braces after HaplList"}, 0, 0},
        {"HaplListName=\n[[Samples]]\n", {"ERROR", list_content, "bad value assigned to \"HaplListName\""}, 0, 0},
        {"Foo=1\n", {"WARNING", list_settings, "invalid keyword in section [HaplotypeDefinition]"}, 0, 0},
        {"NbGroups=0\n", {"WARNING", list_content, "invalid keyword in section [HaplotypeDefinition]"}, 0, 0},
    };
    // Both values are static, so they are set on the class and not on the profile passed in. DNA
    // is what makes `AC%T` invalid data, and '\0' is the separator that LocusSeparator=NONE
    // stores.
    ProfileSettings::DataType = DNA;
    ProfileSettings::LocusSeparator = '\0';
    for (ListCase const& c : cases) {
        SCOPED_TRACE(c.body);
        fresh_log();
        Haplo_DB list;
        ProfileSettings profile;
        // The following header ends the subsection. Rows that refuse a key without a value, such
        // as HaplListName, also bring a header of their own, so that no later entry can be taken
        // as the value.
        std::ifstream in = open(c.body + "[[Samples]]\n");
        EXPECT_EQ(project::read_haplotype_list(in, list, profile), c.result);
        expect_report(c.report);
        EXPECT_EQ(list.haplotypes.count(), c.count);
        if (c.result == 0) {   // every refusal ends with the report of the subsection
            // For Foo this is the same report as the expected one, counted once. NbGroups is a
            // known key in the wrong place, so it is reported first under `list_content` and then
            // here.
            EXPECT_EQ(count_reports(log_lines(), "WARNING", list_settings,
                                    "invalid keyword in section [HaplotypeDefinition]"),
                      1);
        }
    }
}

// The list works on a copy of the project's profile: it starts with the project's values, here the
// title, and keys inside the subsection change the copy alone.
TEST_F(IdentReaderTest, HaplotypeListReadsIntoItsOwnProfile)
{
    Haplo_DB list;
    ProfileSettings profile;
    profile.Title = "project";
    std::ifstream in = open("HaplListName=\"l1\"\nMissingData='-'\nHaplList={\n a x y\n b z\n}\n[[Samples]]\n");
    ASSERT_EQ(project::read_haplotype_list(in, list, profile), 1);
    EXPECT_STREQ(list.name.text(), "l1");
    EXPECT_STREQ(list.profile.Title.text(), "project");
    EXPECT_EQ(list.profile.MissingData, '-');
    // MissingData='-' in the subsection must not leak into the project's profile, which keeps its
    // default '?'.
    EXPECT_EQ(profile.MissingData, '?');
    // The entries are indexed next, so a wrong count has to end the test here.
    ASSERT_EQ(list.haplotypes.count(), 2);
    EXPECT_STREQ(list.haplotypes[0]->id.text(), "a");
    EXPECT_STREQ(list.haplotypes[0]->content.text(), "x y");   // STANDARD: the rest of the line
    // The stream stands at the next subsection.
    my_string name;
    // The call returns 3 for the [[Samples]] header, which must still be unread: the caller finds
    // the next subsection from this position.
    EXPECT_EQ(get_next_subsection(in, name), 3);
}

// ---- distance matrix -------------------------------------------------------

char const* const matrix_content = "DistMat::read_id_content()";

// There is no result field, because each row of this table must return 0.
struct MatrixCase {
    std::string body;
    Report report;
};

// A MatrixSize that the lines left cannot hold, one per row and one for the
// labels of the LINE layout, is refused before anything is allocated.
TEST_F(IdentReaderTest, DistanceMatrixRefusals)
{
    std::string const gone = (dir / "gone.txt").string();
    // Four filled lines: one of labels and three of distances. With MatrixSize=4 the LINE layout
    // needs 1 + 4 = 5, so the row using this file is refused for its size, although size 3 would
    // fit.
    std::string const three_rows = write_file("three.txt", "x y z\n0\n0.1 0\n2 3.5\n").string();
    // Shared by the rows with an impossible size, and used again in the loop to recognise them by
    // their message.
    Report const size_refused = {"ERROR", matrix_content, "invalid value assigned to \"MatrixSize\""};
    // Among the rows, 1.0e39 is a valid double but lies beyond the largest float, about 3.4e38,
    // and cells are kept in single precision. MatrixData without an earlier MatrixSize is refused
    // too, so the size has to come first.
    std::vector<MatrixCase> const cases = {
        {"MatrixSize=3\nMatrixData={\n a b c\n 0\n 1 0\n 2\n}\n",
         {"ERROR", "DistMat::read_MatrixData()->Line 2 contains more than 2 distances.",
          "error while reading distance matrix"}},
        {"MatrixSize=3\nMatrixData={\n a b c\n 0\n 1 0\n 2 -1 0\n}\n",
         {"ERROR", "DistMat::read_MatrixData()->line 3, column 2", "error while reading distance matrix"}},
        // A row that begins with a minus sign is refused, not read without it.
        {"MatrixSize=2\nMatrixData={\n a b\n 0\n -1 0\n}\n",
         {"ERROR", "skip_comments(ifstream& ifs) (\"-\")", "invalid character in input file"}},
        {"MatrixSize=2\nMatrixData={\n a b\n 0\n 1.0e39 0\n}\n",
         {"ERROR", "DistMat::read_MatrixData() (line 2, column 1)", "error while reading distance matrix"}},
        {"MatrixSize=3\nMatrixData={\n a b\n 0\n}\n",
         {"ERROR", "DistMat::read_MatrixData()", "missing haplotype label(s)"}},
        {"MatrixSize=2\nMatrixData={\n a b }\n 0\n 1 0\n}\n", {"ERROR", "DistMat::read_MatrixData()", "error while reading haplotype labels"}},
        {"MatrixSize=2\nLabelPosition=COLUMN\nMatrixData={\n a 0\n b 1 0\n 5\n}\n",
         {"ERROR", matrix_content, "error while reading haplotype labels"}},
        {"MatrixSize=x\n", {"ERROR", matrix_content, "no value assigned to \"MatrixSize\""}},
        {"MatrixSize=-2\n", size_refused},
        {"MatrixSize=12000\nMatrixData={\n a b\n 0\n 1 0\n}\n", size_refused},
        {"MatrixSize=4\nMatrixData=EXTERN \"" + three_rows + "\"\n", size_refused},
        {"MatrixData={\n}\n", {"ERROR", matrix_content, "no value assigned to \"MatrixSize\""}},
        {"LabelPosition=DIAGONAL\n", {"ERROR", matrix_content, "invalid value assigned to \"LabelPosition\""}},
        {"MatrixSize=2\nHaplLabels={ a b}\n", {"ERROR", matrix_content, "missing haplotype label(s)"}},
        {"MatrixSize=2\nMatrixData=FILE \"m.txt\"\n", {"ERROR", matrix_content, "unexpected keyword after \"MatrixData\""}},
        {"MatrixSize=2\nMatrixData=EXTERN\n", {"ERROR", matrix_content, "missing file name for external distance matrix"}},
        {"MatrixSize=2\nMatrixData=EXTERN \"" + gone + "\"\n",
         {"ERROR", matrix_content, "error while reading distance matrix in external file"}},
        {"MatrixSize=2\nMatrixData=-\n", {"ERROR", matrix_content, "error while reading distance matrix data"}},
        {"Title=\"t\"\n", {"ERROR", matrix_content, "\"MatrixData\" section not found"}},
        {"Foo=1\n", {"WARNING", "DistMat::get_settings( ifstream& ifs)", "unexpected keyword in [DistanceMatrix] section"}},
    };
    for (MatrixCase const& c : cases) {
        SCOPED_TRACE(c.body);
        fresh_log();
        DistMat m;
        std::ifstream in = open(c.body + "[[Samples]]\n");
        EXPECT_EQ(project::read_distance_matrix(in, m), 0);
        expect_report(c.report);
        // Both counts still at 0 show that a refused size leaves the matrix as it was made, with
        // no dimension that later code could index by.
        if (c.report.text == size_refused.text) {
            EXPECT_EQ(m.dim, 0);
            EXPECT_EQ(m.numLabels, 0);
        }
        // The Foo row is skipped: its WARNING comes from get_settings itself.
        if (c.report.kind == "ERROR") {   // a refused entry ends the subsection
            EXPECT_EQ(count_reports(log_lines(), "ERROR", "DistMat::get_settings( ifstream& ifs)",
                                    "error while reading distance matrix"),
                      1);
        }
    }
}

// Cells are converted by my_atof and kept in single precision: 0.1 is read
// as the float nearest to 0.1.
TEST_F(IdentReaderTest, DistanceMatrixInBothLabelLayouts)
{
    struct Case {
        std::string body;
        // The expected matrix name: that of MatrixName when given, the path of the external file
        // when there is one, and otherwise empty.
        std::string name;
    };
    // The last row leaves out its diagonal zero while the others write it, so both forms of a row
    // are accepted within one file.
    std::string const external = write_file("m.txt", "x y z\n0\n0.1 0\n2 3.5\n").string();
    // As few filled lines as rows, the last one without a line end.
    std::string const tight = write_file("tight.txt", "x\ny 0.1\nz 2 3.5").string();
    // Whatever the layout, every row describes the same matrix: y to x is 0.1, z to x is 2 and z
    // to y is 3.5. That is why one set of checks serves them all.
    std::vector<Case> const cases = {
        {"MatrixName=\"line\"\nMatrixSize=3\nMatrixData={\n x y z # labels\n 0\n 0.1 0\n 2 3.5 0\n}\n", "line"},
        {"MatrixName=\"col\"\nMatrixSize=3\nLabelPosition=COLUMN\nMatrixData={\n x\n y 0.1\n z 2 3.5\n}\n", "col"},
        {"MatrixSize=3\nMatrixData=EXTERN \"" + external + "\"\n", external},
        {"MatrixSize=3\nLabelPosition=COLUMN\nMatrixData=EXTERN \"" + tight + "\"\n", tight},
        // A later MatrixSize is the one the data are read with; labels
        // given before the data are replaced by those of the data.
        {"MatrixSize=12000\nMatrixSize=3\nHaplLabels={ p q r }\nMatrixData={\n x y z\n 0\n 0.1\n 2 3.5\n}\n", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.body);
        fresh_log();
        DistMat m;
        std::ifstream in = open(c.body + "[[Samples]]\n");
        ASSERT_EQ(project::read_distance_matrix(in, m), 1);
        expect_report({});
        EXPECT_STREQ(m.name.text(), c.name.c_str());
        // The size is asserted before labels[2] and the cells are read, so a short matrix cannot
        // be indexed past its end.
        ASSERT_EQ(m.numLabels, 3);
        ASSERT_EQ(m.dim, 3);
        EXPECT_STREQ(m.labels[0].text(), "x");
        EXPECT_STREQ(m.labels[2].text(), "z");
        // The float nearest to 0.1, widened to double, is about 0.1000000015 and not equal to the
        // double 0.1. Comparing with plain 0.1 would fail.
        EXPECT_EQ(m(1, 0), static_cast<double>(0.1f));
        EXPECT_EQ(m(2, 0), 2.0);
        // Only the lower triangle is in the input; this reads the cell above the diagonal, which
        // must give the same distance as (2, 0).
        EXPECT_EQ(m(0, 2), 2.0);
        EXPECT_EQ(m(2, 1), 3.5);
        // The diagonal must be 0 even where the input omits it.
        EXPECT_EQ(m(2, 2), 0.0);
    }
}

// get_mat_name tells where the distances come from and does not read them. A MatrixName alone
// still gives "none", inline data give a fixed phrase, and EXTERN gives the file name even though
// dist.txt is never created. An unknown key stops the scan, so the MatrixData after Foo is not
// seen.
TEST_F(IdentReaderTest, MatrixNameOfExploreMode)
{
    struct Case {
        std::string body;
        std::string name;
        Report report;
    };
    std::vector<Case> const cases = {
        {"MatrixName=\"m\"\nMatrixSize=2\n", "none", {}},
        {"MatrixSize=2\nMatrixData={\n a b\n 0\n 1 0\n}\n", "Defined In project file", {}},
        {"MatrixData=EXTERN \"dist.txt\"\n", "dist.txt", {}},
        {"Foo=1\nMatrixData={\n}\n", "none",
         {"WARNING", "DistMat::get_settings( ifstream& ifs)", "unexpected keyword in [DistanceMatrix] section"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.body);
        fresh_log();
        DistMat m;
        std::ifstream in = open(c.body + "[[Samples]]\n");
        project::get_mat_name(in, m);
        EXPECT_STREQ(m.name.text(), c.name.c_str());
        expect_report(c.report);
    }
}

// ---- Project::open ---------------------------------------------------------

struct OpenCase {
    // Names the row in a failure message, because the data are long and several rows share the
    // same pieces.
    char const* what;
    std::string data;   // the [Data] section after its header
    Report report;
    int result;
};

// Each row varies what follows [Data] while the profile stays the same. Structure and Mantel need
// samples that have been read: a missing, empty or later [[Samples]] is refused with the same
// message.
TEST_F(IdentReaderTest, ProjectOpenReadsSubsectionsInOrder)
{
    std::string const matrix = "[[DistanceMatrix]]\nMatrixSize=2\nMatrixData={\n h1 h2\n 0\n 1 0\n}\n";
    std::string const list = "[[HaplotypeDefinition]]\nHaplListName=\"l\"\nHaplList={\n h1 A\n h2 B\n}\n";
    // The header alone is valid here, because the profile written below declares NbSamples=0.
    std::string const no_samples = "[[Samples]]\n";
    // The limit is on the number of subsections, repeated ones included: matrix, list, samples,
    // matrix and list make five, one more than the four allowed.
    std::vector<OpenCase> const cases = {
        {"matrix, list and an empty sample set", matrix + list + no_samples, {}, 1},
        {"no subsection", "", {"ERROR", "Project::open()", "no subsections found"}, 0},
        {"five subsections", matrix + list + no_samples + matrix + list,
         {"ERROR", "Project::open()", "too many sub-sections found (max=4)"}, 0},
        {"structure without samples", list + no_samples + "[[Structure]]\nNbGroups=1\n",
         {"ERROR", "Project::open()", "unable to read \"Structure\" section, no samples are defined"}, 0},
        {"structure before samples", "[[Structure]]\nNbGroups=1\n" + no_samples,
         {"ERROR", "Project::open()", "unable to read \"Structure\" section, no samples are defined"}, 0},
        {"Mantel section without samples", no_samples + "[[Mantel]]\nMatrixSize=3\n",
         {"ERROR", "Project::open()", "unable to read \"Structure\" section, no samples are defined"}, 0},
        {"bad matrix", "[[DistanceMatrix]]\nMatrixSize=-1\n",
         {"ERROR", "DistMat::read_id_content()", "invalid value assigned to \"MatrixSize\""}, 0},
    };
    for (OpenCase const& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_log();
        Project p;
        // Project::open takes no path; it reads the static settings::input_file, which must be set
        // before the call.
        settings::input_file = write_file("p.tvp", "[Profile]\nNbSamples=0\n[Data]\n" + c.data).c_str();
        EXPECT_EQ(p.open(), c.result);
        expect_report(c.report);
        // These values belong to the one accepted row, which holds both `matrix` and `list`. A
        // further row with result 1 would need the same two pieces or checks of its own.
        if (c.result == 1) {
            EXPECT_EQ(p.DistanceMatrix.numLabels, 2);
            EXPECT_EQ(p.DistanceMatrix(1, 0), 1.0);
            EXPECT_EQ(p.HaplotypeList.haplotypes.count(), 2);
            EXPECT_STREQ(p.HaplotypeList.name.text(), "l");
        }
    }
}

// One Project object is opened four times in turn, three times failing and then succeeding, so a
// failed opening must not spoil the next. The log is restarted between the steps.
TEST_F(IdentReaderTest, ProjectOpenFailuresOutsideTheSubsections)
{
    Project p;
    settings::input_file = (dir / "gone.tvp").c_str();
    EXPECT_EQ(p.open(), 0);
    // A file that cannot be opened is reported as a WARNING, yet the result is 0 as for an ERROR.
    EXPECT_EQ(count_reports(log_lines(), "WARNING", "Project::open()", "unable to open project file"), 1);

    fresh_log();
    settings::input_file = write_file("p.tvp", "[Profile]\nNbSamples=x\n[Data]\n[[Samples]]\n").c_str();
    EXPECT_EQ(p.open(), 0);
    // The profile reader logs its own report on NbSamples first; this is the one Project::open
    // adds when it gives up.
    EXPECT_EQ(count_reports(log_lines(), "ERROR", "Project::open()", "unable to read Profile Settings"), 1);

    // Samples cannot be read in this syntax yet: the reading stops there.
    fresh_log();
    // One sample is declared, but the file ends after its name, before any SampleData.
    settings::input_file = write_file("p.tvp", "[Profile]\nNbSamples=1\n[Data]\n[[Samples]]\nSampleName=\"a\"\n").c_str();
    EXPECT_EQ(p.open(), 0);
    auto const lines = log_lines();
    // This line is plain log text and not a numbered report, so it is compared whole, leading tab
    // included, instead of through count_reports.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "\tUnable to read the specified number of populations."), lines.end());

    // A named list that the file leaves empty is warned about.
    fresh_log();
    // The profile names the list "l" but the file has no [[HaplotypeDefinition]]. That is not
    // fatal: the opening returns 1 and leaves a warning.
    settings::input_file =
        write_file("p.tvp", "[Profile]\nNbSamples=0\nUsedHaplList=\"l\"\n[Data]\n[[Samples]]\n").c_str();
    EXPECT_EQ(p.open(), 1);
    EXPECT_EQ(count_reports(log_lines(), "WARNING", "Project::open()", "specified haplotype list was found empty"), 1);
}

}  // namespace
