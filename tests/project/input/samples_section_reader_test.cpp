// Tests of the reader of the "[[Samples]]" subsection: sample blocks with
// their names, sizes and numbers, the class of the sample objects, the ends
// of the subsection with the check of the declared number of samples, the
// renaming of duplicate names, external data files, and the table of its
// error paths.

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "datatypes/popul_dna.h"
#include "datatypes/popul_microsat.h"
#include "datatypes/popul_rflp.h"
#include "datatypes/popul_standard.h"
#include "project/samples_fixture.h"

namespace {

using Strings = std::vector<std::string>;
using tavi_test::block;

// Reports are matched by origin and message together, so the text has to equal the reader's own.
// The warnings that come from the data reader or the value parser carry other origins, which those
// tests spell out themselves.
char const* const origin = "Samples::NewRead()";
char const* const count_differs = "invalid value for \"NbSamples\"";
char const* const renamed = "two samples have the same name: renaming second sample";

// GoogleTest builds a new fixture object for each test, so a number declared through
// profile.NbSamples does not leak into the next one. Within a test the haplotype list and the log
// carry over from one read to the next: counts of reports add up, and some loops reset the list.
// Tests that leave the declared number alone rely on the fixture's value of 2.
class SamplesReaderTest : public tavi_test::SamplesTest {};

TEST_F(SamplesReaderTest, ReadsSampleBlocks)
{
    // The second block gives h1 without a sequence, which is enough because the first block has
    // already entered it in the shared list.
    std::string const text = "\n# two samples\n" + block("pop 1", "5", {"h1 3 ACGT", "h2 2 ACGA"}) + "\n" +
                             block("pop2", "4", {"h1 4"});
    ASSERT_EQ(read(text), 1);
    EXPECT_EQ(names(), (Strings{"pop 1", "pop2"}));
    EXPECT_EQ(entries(0), (Strings{"h1:3", "h2:2"}));
    EXPECT_EQ(entries(1), (Strings{"h1:4"}));
    for (long i = 0; i < 2; ++i) {
        Population const& p = *samples.Populations[i];
        EXPECT_EQ(p.index, i);
        EXPECT_NE(dynamic_cast<PopulDNA const*>(&p), nullptr);
        // Each sample object carries the profile with it, here with the declared number of 2.
        EXPECT_EQ(p.profile.NbSamples, 2);
    }
    EXPECT_EQ(samples.Populations[1]->sampleSize, 4.0);
    // Three entries but two haplotypes: h1 of the second sample is the h1 of the first, so it adds
    // nothing to the list.
    EXPECT_EQ(list.haplotypes.count(), 2);
    EXPECT_TRUE(nameSeen && sizeSeen && dataSeen);
    // Empty and comment lines count as well: 2 lines before the first block, 6 for it (name, size,
    // data line, two entries, closing brace), 1 empty line and 5 for the second block make 14.
    EXPECT_EQ(lineNumber, 14);
    EXPECT_EQ(samples.Profile.NbSamples, 2);
    EXPECT_EQ(logged("\tReading pop 1 ... "), 1);
    // One such line per sample. The text stops at the open bracket, so what the reader writes
    // after it is not pinned down.
    EXPECT_EQ(logged("\tdone ! ("), 2);
    EXPECT_EQ(tavi_test::count_all_reports(log_lines()), 0);
}

// Keywords are found anywhere in a line and in any case.
TEST_F(SamplesReaderTest, KeywordsInAnyCase)
{
    profile.NbSamples = 1;
    // Besides the mixed case, this text has blanks before the keywords and around the equal sign,
    // and a name in single quotes.
    ASSERT_EQ(read("  samplename = 'a'\n\tsAmPlEsIzE=2\n  sampledata= {\n h1 2 AC\n}\n"), 1);
    EXPECT_EQ(names(), (Strings{"a"}));
    EXPECT_EQ(entries(0), (Strings{"h1:2"}));
}

// The class is checked with dynamic_cast on the object the reader created, so a row fails if the
// reader picks another class for the type, even when the data themselves are read. STANDARD and
// FREQUENCY share PopulStandard.
TEST_F(SamplesReaderTest, SampleClassFollowsTheDataType)
{
    struct Case {
        TDataType type;
        char const* entry;
        // A lambda without captures converts to this plain function pointer, which lets each row
        // name its own class in the cast.
        bool (*is_expected)(Population const*);
    };
    std::vector<Case> const cases = {
        {DNA, "h1 1 AC", [](Population const* p) { return dynamic_cast<PopulDNA const*>(p) != nullptr; }},
        {RFLP, "h1 1 01", [](Population const* p) { return dynamic_cast<PopulRFLP const*>(p) != nullptr; }},
        {MICROSAT, "h1 1 12", [](Population const* p) { return dynamic_cast<PopulMicrosat const*>(p) != nullptr; }},
        {STANDARD, "h1 1 x y", [](Population const* p) { return dynamic_cast<PopulStandard const*>(p) != nullptr; }},
        {FREQUENCY, "h1 1", [](Population const* p) { return dynamic_cast<PopulStandard const*>(p) != nullptr; }},
    };
    profile.NbSamples = 1;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.type);
        // The rows reuse the name h1 with other data, so the haplotypes of the previous data type
        // are cleared before the next type is set.
        list.reset();
        use(c.type, '\0');
        ASSERT_EQ(read(block("s", "1", {c.entry})), 1);
        // An assertion rather than an expectation, because the next line indexes the first sample.
        ASSERT_EQ(samples.count(), 1);
        EXPECT_TRUE(c.is_expected(samples.Populations[0]));
    }
}

TEST_F(SamplesReaderTest, GenotypicSamples)
{
    profile.NbSamples = 1;
    profile.GenotypicData = 1;
    // With genotypic data an individual takes two lines: the first holds its name, count and one
    // sequence, the second the other sequence alone.
    ASSERT_EQ(read("SampleName=\"g\"\nSampleSize=2\nSampleData={\n i1 1 ACGT\n    ACGA\n i2 1 TTGT\n    ACGT\n}\n"), 1);
    ASSERT_EQ(samples.count(), 1);
    Population const& p = *samples.Populations[0];
    EXPECT_EQ(p.phenotypes.phenotypes.count(), 2);
    // The declared size counts individuals, the stored one gene copies: 2 individuals with 2
    // copies each give 4.
    EXPECT_EQ(p.sampleSize, 4.0);
    // Individuals go into the phenotypes, so the haplotype entries that gametic samples fill stay
    // empty.
    EXPECT_EQ(p.haplotypeEntries.count(), 0);
}

// A size of 12.9 is 12; it stays in force for the next sample. The data
// reader warns when the counts do not add up to the size it was given.
TEST_F(SamplesReaderTest, SampleSizeIsTruncatedAndCarriedOver)
{
    // The first sample's count of 12 equals the truncated size, so it gives no warning. The second
    // has no size of its own and is measured against the same 12, which its count of 5 does not
    // reach.
    ASSERT_EQ(read(block("a", "12.9", {"h1 12 AC"}) + block("b", "", {"h1 5 AC"})), 1);
    std::string const summed = "sum of haplotype frequencies do not match specified sample size : adjusting sample size";
    EXPECT_EQ(reports("WARNING", "Population::New_read_gametic_data() (SampleSize=12; Sum. Freq.=12)", summed), 0);
    EXPECT_EQ(reports("WARNING", "Population::New_read_gametic_data() (SampleSize=12; Sum. Freq.=5)", summed), 1);
}

// More samples than declared, to the end of the file: the number is
// adjusted. Before a structure header it is only reported.
TEST_F(SamplesReaderTest, NumberOfSamplesDifferingFromTheProfile)
{
    std::string const three = block("a", "1", {"h1 1 AC"}) + block("b", "1", {"h1 1 AC"}) + block("c", "1", {"h1 1 AC"});
    ASSERT_EQ(read(three), 1);
    EXPECT_EQ(samples.count(), 3);
    // The reader adjusts the copy of the profile held by the samples. The profile passed in keeps
    // its 2, as the next check shows, so a later reading starts from the declared number again.
    EXPECT_EQ(samples.Profile.NbSamples, 3);
    EXPECT_EQ(profile.NbSamples, 2);
    EXPECT_EQ(reports("WARNING", origin, count_differs), 1);
    EXPECT_EQ(logged("Warning: 3 samples are actually listed in project file, while "), 1);
    EXPECT_EQ(logged("2 are defined in the [[Profile]] section. Adjusting no. of samples..."), 1);

    // Same three samples, but now a header follows them. The warning is given again, which brings
    // the total in the log to 2, while the number in the samples' profile stays at the declared 2.
    ASSERT_EQ(read(three + "[[Structure]]\nStructureName=\"s\"\n"), 1);
    EXPECT_EQ(samples.count(), 3);
    EXPECT_EQ(samples.Profile.NbSamples, 2);
    // The header that ended the subsection is left in line, so the caller can go on from it
    // without reading it again.
    EXPECT_STREQ(line.text(), "[[Structure]]");
    EXPECT_EQ(reports("WARNING", origin, count_differs), 2);
    EXPECT_EQ(logged("Warning: 3 samples are actually listed in project file, while 2 are defined in the "
                     "[[Profile]] section"),
              1);
}

TEST_F(SamplesReaderTest, SubsectionEndsAtStructureOrMantelHeaderOnly)
{
    std::string const two = block("a", "1", {"h1 1 AC"}) + block("b", "1", {"h2 1 AG"});
    for (std::string const header : {"[[Structure]]", "  [[mantel]]"}) {
        SCOPED_TRACE(header);
        list.reset();
        // The unknown header and the row of numbers under it are passed over. The name after the
        // real header must stay unread: a sample "c" would raise the count to 3 and bring the
        // warning about the number of samples.
        ASSERT_EQ(read(two + "[[DistanceMatrix]]\n  1.0 2.0\n" + header + "\nSampleName=\"c\"\n"), 1);
        EXPECT_EQ(samples.count(), 2);
        // The header is handed back as written, with its leading blanks and its case, although it
        // is recognised without regard to either.
        EXPECT_STREQ(line.text(), header.c_str());
    }
    EXPECT_EQ(tavi_test::count_all_reports(log_lines()), 0);
}

// A second name line replaces the first and counts again.
TEST_F(SamplesReaderTest, SecondNameLineReplacesTheFirst)
{
    profile.NbSamples = 1;
    ASSERT_EQ(read("SampleName=\"x\"\n" + block("y", "1", {"h1 1 AC"})), 1);
    EXPECT_EQ(names(), (Strings{"y"}));
    // Each accepted name line moves the running number on. "x" takes 0 and is then replaced, so
    // "y" is stored first but has index 1, and the number of samples becomes 2 with one sample
    // kept.
    EXPECT_EQ(samples.Populations[0]->index, 1);
    EXPECT_EQ(samples.Profile.NbSamples, 2);
}

TEST_F(SamplesReaderTest, DuplicateNamesAreRenamed)
{
    profile.NbSamples = 4;
    ASSERT_EQ(read(block("pop", "1", {"h1 1 AC"}) + block("pop", "1", {"h1 1 AC"}) + block("pop", "1", {"h1 1 AC"}) +
                   block("Pop", "1", {"h1 1 AC"})),
              1);
    // A number is appended to the name as it stands after the previous attempt, not to the
    // original one. The third "pop" first becomes "pop0", finds that taken as well, and then gets
    // a 1, which gives "pop01". "Pop" differs in case and is left alone.
    EXPECT_EQ(names(), (Strings{"pop", "pop0", "pop01", "Pop"}));
    // One warning for each attempt, not for each sample: one for the second "pop" and two for the
    // third.
    EXPECT_EQ(reports("WARNING", origin, renamed), 3);
}

// After the numbers 0 to 99 the name stays as it is, even if still taken.
TEST_F(SamplesReaderTest, RenamingGivesUpAfterTheNumber99)
{
    std::string text;
    std::string name = "p";
    // Builds the very chain of names the renaming will try: p, p0, p01, p012 and so on. The loop
    // writes 100 samples, the last of them with the numbers 0 to 98, and leaves in name the one
    // that ends in 99.
    for (int r = 0; r <= 99; ++r) {
        text += block(name, "1", {"h1 1 AC"});
        name += std::to_string(r);
    }
    text += block(name, "1", {"h1 1 AC"});   // p0123...99, taken by the sample before it
    text += block("p", "1", {"h1 1 AC"});
    profile.NbSamples = 102;
    ASSERT_EQ(read(text), 1);
    ASSERT_EQ(samples.count(), 102);
    // The last "p" is sample 101, counted from 0. It runs through 100 attempts, finds each result
    // taken, and ends with the same name as sample 100.
    EXPECT_STREQ(samples.Populations[101]->name.text(), name.c_str());
    EXPECT_EQ(names()[100], name);
    EXPECT_EQ(reports("WARNING", origin, renamed), 100);
}

TEST_F(SamplesReaderTest, ExternalDataFileInTheResultDirectory)
{
    profile.NbSamples = 2;
    // The project text gives the bare file name, so the reader has to look in the result
    // directory. The file holds entries without braces around them.
    write_file("pop1.txt", "h1 2 ACGT\nh2 1 ACGA\n");
    ASSERT_EQ(read("SampleName=\"p1\"\nSampleSize=3\nsampledata= EXTERN \"pop1.txt\"\n" + block("p2", "1", {"h1 1 ACGT"})),
              1);
    EXPECT_EQ(entries(0), (Strings{"h1:2", "h2:1"}));
    // The second sample shows that reading goes on in the project file after the external one has
    // been read.
    EXPECT_EQ(entries(1), (Strings{"h1:1"}));
    EXPECT_EQ(lineNumber, 3 + 5);   // the lines of the external file are not counted
    EXPECT_EQ(reports("INFO", origin, "reading sample data in external file"), 1);
    EXPECT_EQ(logged("\tReading sample data for population \"p1\" in external file\"pop1.txt\""), 1);
}

TEST_F(SamplesReaderTest, ExternalDataFileWithItsFullPath)
{
    profile.NbSamples = 1;
    std::string const path = write_file("full.txt", "h1 2 ACGT\n").string();
    // The result directory now points to a place that does not exist, so the file can be found
    // through the path in the project text and not through the directory.
    run.result_dir = "/nonexistent/";
    ASSERT_EQ(read("SampleName=\"p1\"\nSampleSize=2\nSampleData= EXTERN \"" + path + "\"\n"), 1);
    EXPECT_EQ(entries(0), (Strings{"h1:2"}));
}

// Only EXTERN in capitals names a file: in lower case the data follow.
TEST_F(SamplesReaderTest, LowerCaseExternIsNotExternal)
{
    profile.NbSamples = 1;
    // The word stands in a comment behind the opening brace. If it were taken for EXTERN, the
    // reader would look for a file name instead of the entries below.
    ASSERT_EQ(read("SampleName=\"p1\"\nSampleSize=2\nSampleData= { # extern\n h1 2 AC\n}\n"), 1);
    EXPECT_EQ(entries(0), (Strings{"h1:2"}));
    EXPECT_EQ(reports("INFO", origin, "reading sample data in external file"), 0);
}

// A file that cannot be opened leaves the sample without data; the run's
// check of the data reports it afterwards.
TEST_F(SamplesReaderTest, MissingExternalFileLeavesTheSampleEmpty)
{
    profile.NbSamples = 1;
    // The result is still 1 and the sample is kept: a file that cannot be opened does not stop the
    // reading. It is verify_data() that returns 0 for it.
    ASSERT_EQ(read("SampleName=\"p1\"\nSampleSize=2\nSampleData= EXTERN \"nofile.txt\"\n"), 1);
    ASSERT_EQ(samples.count(), 1);
    EXPECT_EQ(samples.Populations[0]->haplotypeEntries.count(), 0);
    EXPECT_EQ(logged("\tWarning: External file \"nofile.txt\" listed on line 3 cannot be open. Check that it exists..."), 1);
    EXPECT_EQ(samples.verify_data(), 0);
    EXPECT_EQ(reports("ERROR", "Samples::verify_data()", "a population has no defined data"), 1);
}

TEST_F(SamplesReaderTest, DnaDataClearTheLocusSeparator)
{
    std::string const two = block("a", "1", {"h1 1 AC"}) + block("b", "1", {"h2 1 AG"});
    struct Case {
        char const* what;
        TDataType type;
        std::string text;
        char separator;
    };
    // Every row starts with a blank as separator. DNA clears it when the number of samples agrees
    // with the declared 2, at either end of the subsection. Three samples before a structure
    // header leave it in place.
    std::vector<Case> const cases = {
        {"DNA to the end of the file", DNA, two, '\0'},
        {"DNA up to a structure header", DNA, two + "[[Structure]]\n", '\0'},
        {"DNA with a number of samples other than declared", DNA, two + block("c", "1", {"h3 1 GG"}) + "[[Structure]]\n",
         ' '},
        {"RFLP data keep it", RFLP, block("a", "1", {"h1 1 01"}) + block("b", "1", {"h2 1 10"}), ' '},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        list.reset();
        // LocusSeparator is a static member and outlives each reading, so it is set anew for every
        // row. Otherwise the '\0' left by one row would hide whether the next one cleared it.
        use(c.type, ' ');
        ASSERT_EQ(read(c.text), 1);
        EXPECT_EQ(ProfileSettings::LocusSeparator, c.separator);
    }
}

TEST_F(SamplesReaderTest, ReadingAgainReplacesTheSamples)
{
    ASSERT_EQ(read(block("a", "1", {"h1 1 AC"}) + block("b", "1", {"h1 1 AC"})), 1);
    profile.NbSamples = 1;
    ASSERT_EQ(read(block("c", "1", {"h1 1 AC"})), 1);
    EXPECT_EQ(names(), (Strings{"c"}));
    // The number comes from the profile of the second call, not from the two samples of the first.
    EXPECT_EQ(samples.Profile.NbSamples, 1);
}

// The error paths of the reader: {input, report, origin, message, result,
// samples kept}. A result of 1 means the reading went on to the end of the
// subsection; after a bad name or size value it goes on as if the file
// ended there, with the samples read so far.
struct ErrorCase {
    char const* what;
    std::string text;
    char const* kind;
    char const* origin;
    // The test expects exactly one report with this kind, origin and message; other reports in the
    // same reading do not fail it.
    char const* message;
    int result;
    long samples;
};

// GoogleTest finds this function by the argument's type, so it has to stay in the namespace of
// ErrorCase. Without it a failing row would be printed as raw bytes.
void PrintTo(ErrorCase const& c, std::ostream* os)
{
    *os << c.what;
}

class SamplesReaderErrorTest : public tavi_test::SamplesTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(SamplesReaderErrorTest, ReportsAndResult)
{
    ErrorCase const& c = GetParam();
    // Written for every row, though one row alone reads it, so that the rows need no setup of
    // their own.
    write_file("empty.txt", "");
    EXPECT_EQ(read(c.text), c.result);
    EXPECT_EQ(reports(c.kind, c.origin, c.message), 1);
    EXPECT_EQ(samples.count(), c.samples);
}

// A good sample placed before the fault, so that the number of samples kept shows whether a fault
// loses what was read earlier. Alone it is also one sample fewer than the declared 2.
std::string const first = block("a", "1", {"h1 1 AC"});

// Compare the two rows with a faulty size. "SampleSize=1x" ends the reading, so "c" is not reached
// and 1 sample is kept. "SampleSize 3" has no equal sign and is merely reported, so "b" is still
// read and 2 are kept. A result of 0 goes with data that have no name or cannot be read.
INSTANTIATE_TEST_SUITE_P(
    Table, SamplesReaderErrorTest,
    ::testing::Values(
        ErrorCase{"data before any name", "SampleSize=1\nSampleData={\n h1 1 AC\n}\n", "WARNING", origin,
                  "\"SampleName\" keyword not found", 0, 0},
        ErrorCase{"data without a name of its own", first + "SampleData={\n h1 1 AC\n}\n", "WARNING", origin,
                  "\"SampleName\" keyword not found", 0, 1},
        ErrorCase{"name without quotes", first + "SampleName=b\n" + block("c", "1", {"h1 1 AC"}), "WARNING", origin,
                  "invalid value assigned to \"SampleName\"", 1, 1},
        ErrorCase{"name with an unclosed quote", first + "SampleName=\"b\n", "WARNING", "readStringContent(...)",
                  "bad value assigned to keyword in project file", 1, 1},
        ErrorCase{"size that is not a number", first + "SampleSize=1x\n" + block("c", "1", {"h1 1 AC"}), "WARNING",
                  origin, "invalid value assigned to \"SampleSize\"", 1, 1},
        ErrorCase{"name line without '='", "SampleName \"x\"\n" + first, "WARNING", "checkForPresenceOfEqualSign(...)",
                  "missing '=' sign in keyword definition in project file", 1, 1},
        ErrorCase{"size line without '='", first + "SampleSize 3\n" + block("b", "", {"h1 1 AC"}), "WARNING",
                  "checkForPresenceOfEqualSign(...)", "missing '=' sign in keyword definition in project file", 1, 2},
        ErrorCase{"data without closing brace", first + "SampleName=\"b\"\nSampleData={\n h1 1 AC\n[[Structure]]\n",
                  "ERROR", origin, "unable to read sample data", 0, 1},
        ErrorCase{"EXTERN without a file name", first + "SampleName=\"b\"\nSampleData= EXTERN nofile\n", "ERROR",
                  origin, "unable to read sample data", 0, 1},
        ErrorCase{"external file that cannot be opened", first + "SampleName=\"b\"\nSampleData= EXTERN \"no.txt\"\n",
                  "INFO", origin, "reading sample data in external file", 1, 2},
        ErrorCase{"empty external file", first + "SampleName=\"b\"\nSampleData= EXTERN \"empty.txt\"\n", "INFO",
                  origin, "reading sample data in external file", 1, 2},
        ErrorCase{"fewer samples than declared", first, "WARNING", origin, count_differs, 1, 1},
        ErrorCase{"duplicate name", first + first, "WARNING", origin, renamed, 1, 2}),
    [](::testing::TestParamInfo<ErrorCase> const& info) {
        std::string name = info.param.what;
        // GoogleTest accepts letters, digits and underscores in these names, so "duplicate name"
        // becomes "duplicate_name". Two descriptions must not differ in punctuation alone, since
        // the names have to be unique. The cast keeps a negative char out of isalnum, where it
        // would be undefined.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

}  // namespace
