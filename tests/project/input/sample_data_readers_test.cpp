// Tests of the readers of a "SampleData" block and of the sample writer:
// haplotypic samples with absolute and relative counts, genotypic samples
// on two lines per individual, the errors that stop a reading, and the
// round trip through the writer.

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/log_dir_fixture.h"
#include "model/haplo_db.h"
#include "model/report_lines.h"
#include "project/input/size_spellings.h"
#include "project/population.h"
#include "project/profile_settings.h"

namespace {

using tavi_test::count_all_reports;
using tavi_test::count_reports;

char const* const gametic = "Population::New_read_gametic_data()";
char const* const genotypic = "Population::New_read_genotypic_data()";

class SampleReaderTest : public tavi_test::LogDirTest {
protected:
    void SetUp() override
    {
        tavi_test::LogDirTest::SetUp();
        use(DNA, '\0');
        sample.name = "pop1";
        sample.sampleSize = 5;
    }

    void TearDown() override
    {
        ProfileSettings::DataType = saved_type_;
        ProfileSettings::LocusSeparator = saved_separator_;
        tavi_test::LogDirTest::TearDown();
    }

    static void use(TDataType type, char separator)
    {
        ProfileSettings::DataType = type;
        ProfileSettings::LocusSeparator = separator;
    }

    int read_haplotypes(Population& p, std::string const& text, int external = 0)
    {
        std::istringstream in(text);
        return p.New_read_gametic_data(in, list, external, lineNumber, line);
    }

    int read_genotypes(Population& p, std::string const& text, int external = 0)
    {
        p.profile.GenotypicData = 1;
        std::istringstream in(text);
        return p.New_read_genotypic_data(in, external, lineNumber, line);
    }

    // The log lines that hold text.
    int logged(std::string const& text)
    {
        int n = 0;
        for (std::string const& l : log_lines()) n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

    // "id:count" for every entry, in order.
    static std::vector<std::string> entries(Population const& p)
    {
        std::vector<std::string> out;
        for (long i = 0; i < p.haplotypeEntries.count(); ++i)
            out.push_back(std::string(p.haplotypeEntries[i]->def->id.text()) + ":" +
                          std::to_string(p.haplotypeEntries[i]->count));
        return out;
    }

    HaploDef* listed(char const* id)
    {
        for (long i = 0; i < list.haplotypes.count(); ++i)
            if (std::string(list.haplotypes[i]->id.text()) == id) return list.haplotypes[i];
        return nullptr;
    }

    Haplo_DB list;
    Population sample;
    int lineNumber = 0;
    my_string line;

private:
    TDataType saved_type_ = ProfileSettings::DataType;
    char saved_separator_ = ProfileSettings::LocusSeparator;
};

using Strings = std::vector<std::string>;

TEST_F(SampleReaderTest, HaplotypicAbsoluteCounts)
{
    ASSERT_EQ(read_haplotypes(sample, "h1 3 ACGT\n  h2\t2 ACGA # comment\n}\nSampleName=\"next\"\n"), 1);
    EXPECT_EQ(entries(sample), (Strings{"h1:3", "h2:2"}));
    EXPECT_EQ(sample.numEntries, 2);
    EXPECT_EQ(sample.sampleSize, 5.0);
    EXPECT_DOUBLE_EQ(sample.copyWeight, 0.2);
    EXPECT_STREQ(listed("h2")->content.text(), "ACGA");
    EXPECT_EQ(listed("h1")->totalCount, 3);
    EXPECT_EQ(lineNumber, 3);   // the reading stops at the brace
    EXPECT_STREQ(line.text(), "");
    EXPECT_EQ(count_all_reports(log_lines()), 0);
}

TEST_F(SampleReaderTest, CountsThatDoNotAddUpToSampleSizeAdjustIt)
{
    sample.sampleSize = 10;
    ASSERT_EQ(read_haplotypes(sample, "h1 7 ACGT\nh2 5 ACGA\n}\n"), 1);
    std::vector<std::string> const lines = log_lines();
    EXPECT_EQ(count_reports(lines, "WARNING", "Population::New_read_gametic_data() (SampleSize=10; Sum. Freq.=12)",
                            "sum of haplotype frequencies do not match specified sample size : adjusting sample size"),
              1);
    EXPECT_EQ(count_all_reports(lines), 1);
    EXPECT_EQ(sample.sampleSize, 12.0);
}

// REL: count = int(SampleSize x f + 0.5); the sample size becomes the sum
// of the counts; WARNING 174 when the frequencies do not add up to 1.
struct RelativeCase {
    double sampleSize;
    char const* text;
    Strings entries;
    double size;
    char const* sumOrigin;   // origin of WARNING 174, "" for none
};

void PrintTo(RelativeCase const& c, std::ostream* os) { *os << ::testing::PrintToString(std::string(c.text)); }

class RelativeCounts : public SampleReaderTest, public ::testing::WithParamInterface<RelativeCase> {};

TEST_P(RelativeCounts, ScaleToTheSampleSize)
{
    RelativeCase const& c = GetParam();
    sample.profile.Frequency = 1;
    sample.sampleSize = c.sampleSize;
    ASSERT_EQ(read_haplotypes(sample, c.text), 1);
    EXPECT_EQ(entries(sample), c.entries);
    EXPECT_EQ(sample.sampleSize, c.size);
    std::vector<std::string> const lines = log_lines();
    int const expected = *c.sumOrigin ? 1 : 0;
    EXPECT_EQ(count_reports(lines, "WARNING", c.sumOrigin, "Sum of elements should be equal to 1"), expected);
    EXPECT_EQ(count_all_reports(lines), expected);   // never WARNING 141
}

INSTANTIATE_TEST_SUITE_P(
    Table, RelativeCounts,
    ::testing::Values(
        // 9 x 0.5 + 0.5 = 5 twice.
        RelativeCase{9, "h1 0.5 ACGT\nh2 0.5 ACGA\n}\n", {"h1:5", "h2:5"}, 10, ""},
        // 10 x 0.3 + 0.5 = 3.5 -> 3 twice; the frequencies sum to 0.6.
        RelativeCase{10, "h1 0.3 ACGT\nh2 0.3 ACGA\n}\n", {"h1:3", "h2:3"}, 6,
                     "Population::New_read_gametic_data() sum of Relative frequencies=0.600000"},
        // 20 x 0.01 + 0.5 = 0.7 -> 0: no entry, still summed.
        RelativeCase{20, "h1 0.99 ACGT\nh2 0.01 ACGA\n}\n", {"h1:20"}, 20, ""}));

TEST_F(SampleReaderTest, EntryLinesOfListedAndCountZeroHaplotypes)
{
    ASSERT_EQ(read_haplotypes(sample, "h1 3 ACGT\n}\n"), 1);
    Population second;
    second.sampleSize = 4;
    // h1 is listed: its count alone makes an entry; h9 of count 0 enters
    // the list with its content but makes no entry.
    ASSERT_EQ(read_haplotypes(second, "h1 4\nh9 0 TTTT\n}\n"), 1);
    EXPECT_EQ(entries(second), (Strings{"h1:4"}));
    EXPECT_EQ(second.numEntries, 1);
    ASSERT_NE(listed("h9"), nullptr);
    EXPECT_STREQ(listed("h9")->content.text(), "TTTT");
    EXPECT_EQ(listed("h9")->totalCount, 0);
    EXPECT_EQ(listed("h1")->totalCount, 7);
}

TEST_F(SampleReaderTest, ContentIsJoinedByDataType)
{
    // DNA: the tokens are one sequence.
    ASSERT_EQ(read_haplotypes(sample, "h1 5 ACGT ACGT\n}\n"), 1);
    EXPECT_STREQ(listed("h1")->content.text(), "ACGTACGT");

    // Other data with a separator: every token after the separator.
    use(STANDARD, ';');
    Population standard;
    standard.sampleSize = 2;
    ASSERT_EQ(read_haplotypes(standard, "s1 2 12 A 7\n}\n"), 1);
    EXPECT_STREQ(listed("s1")->content.text(), ";12;A;7");
}

// How the characters of an entry line make the content: tokens split at
// blanks and tabs (empty ones between adjacent breaks add nothing), the
// line cut at a NUL, a '#' or a '}' (which also closes the block).
struct LineCase {
    char const* why;
    std::string text;
    char const* content;
};

void PrintTo(LineCase const& c, std::ostream* os) { *os << c.why; }

class EntryLines : public SampleReaderTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(EntryLines, GiveTheContent)
{
    LineCase const& c = GetParam();
    sample.sampleSize = 3;
    ASSERT_EQ(read_haplotypes(sample, c.text), 1);
    EXPECT_EQ(entries(sample), (Strings{"h1:3"}));
    ASSERT_NE(listed("h1"), nullptr);
    EXPECT_STREQ(listed("h1")->content.text(), c.content);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EntryLines,
    ::testing::Values(LineCase{"tabs", "h1\t3\tAC\tGT\n}\n", "ACGT"},
                      LineCase{"blanks and tabs mixed", "  h1 \t3  AC \t GT \n}\n", "ACGT"},
                      LineCase{"a NUL ends the line", std::string("h1 3 AC\0GT\n}\n", 13), "AC"},
                      LineCase{"a comment", "h1 3 ACGT # TTTT\n}\n", "ACGT"},
                      LineCase{"a brace in the line closes the block", "h1 3 ACGT}\nh2 1 TTTT\n", "ACGT"},
                      LineCase{"a brace after a comment is no brace", "h1 3 ACGT #}\n}\n", "ACGT"}));

// The letter named is the first that is no base and no ambiguity code, the
// missing-data character and the locus separator aside even when letters;
// after it, the sample's contents are still checked character by character:
// a later content holding a character of no DNA is refused.
TEST_F(SampleReaderTest, UnknownLetterNamedOnceAndContentsStillChecked)
{
    sample.profile.MissingData = 'X';
    use(DNA, 'O');
    EXPECT_EQ(read_haplotypes(sample, "h1 1 ACXOT\nh2 1 AJGZT\nh3 1 ACG!T\n}\n"), 0);
    std::vector<std::string> const lines = log_lines();
    EXPECT_EQ(count_reports(lines, "WARNING", gametic, "invalid DNA data"), 1);
    EXPECT_EQ(logged("\tWarning: letter \"J\" in haplotype \"h2\" of sample \"pop1\" is no base and no ambiguity "
                     "code"),
              1);
    EXPECT_EQ(count_reports(lines, "ERROR", gametic, "unable to read sample data"), 1);
    EXPECT_EQ(logged("\tUnable to read haplotype definition on line 3, aborting reading procedure"), 1);
    EXPECT_STREQ(listed("h2")->content.text(), "AJGZT");
}

TEST_F(SampleReaderTest, FrequencyDataReadNoContent)
{
    use(FREQUENCY, '\t');
    ASSERT_EQ(read_haplotypes(sample, "f1 3\nf2 2 12 13\n}\n"), 1);
    EXPECT_EQ(entries(sample), (Strings{"f1:3", "f2:2"}));
    EXPECT_STREQ(listed("f2")->content.text(), "");
    EXPECT_EQ(count_all_reports(log_lines()), 0);
}

// An identifier given again is one haplotype: its counts add up on its
// first entry (3 + 2), whether the line repeats the content or not; two
// identifiers with one content stay two haplotypes.
TEST_F(SampleReaderTest, RepeatedIdentifierWithTheSameContentIsAccepted)
{
    ASSERT_EQ(read_haplotypes(sample, "h1 3 ACGT\nh1 2 ACGT\n}\n"), 1);
    EXPECT_EQ(entries(sample), (Strings{"h1:5"}));
    EXPECT_EQ(sample.numEntries, 1);
    EXPECT_EQ(sample.sampleSize, 5.0);
    EXPECT_EQ(listed("h1")->totalCount, 5);
    std::vector<std::string> const lines = log_lines();
    EXPECT_EQ(count_reports(lines, "WARNING", "Population::New_read_gametic_data(),  h1 : ", "data already defined"), 1);
    EXPECT_EQ(count_all_reports(lines), 1);
    EXPECT_EQ(logged("\tHaplotype h1 defined on line 2 has already been defined previously..."), 1);
}

TEST_F(SampleReaderTest, IdentifierGivenAgainWithoutContentAddsToItsHaplotype)
{
    sample.sampleSize = 9;
    ASSERT_EQ(read_haplotypes(sample, "h1 4 ACGT\nh2 3 ACGA\nh3 1 ACGA\nh1 1\n}\n"), 1);
    EXPECT_EQ(entries(sample), (Strings{"h1:5", "h2:3", "h3:1"}));
    EXPECT_EQ(sample.numEntries, 3);
    EXPECT_EQ(sample.sampleSize, 9.0);
    EXPECT_EQ(count_all_reports(log_lines()), 0);
}

TEST_F(SampleReaderTest, IdentifierReusedWithAnotherContentInAnotherSampleStopsTheReading)
{
    ASSERT_EQ(read_haplotypes(sample, "h1 3 ACGT\n}\n"), 1);
    Population second;
    second.name = "pop2";
    second.sampleSize = 3;
    EXPECT_EQ(read_haplotypes(second, "h2 1 TTTT\nh1 2 ACGA\nh3 1 GGGG\n}\n"), 0);
    EXPECT_EQ(count_reports(log_lines(), "ERROR", gametic, "haplotype already defined"), 1);
    EXPECT_EQ(logged("\tDefinition of haplotype h1 defined on line 4 does not match its previous definition, "
                     "aborting reading project."),
              1);
    EXPECT_EQ(second.haplotypeEntries.count(), 0);   // the sample's entries are deleted
    EXPECT_STREQ(listed("h1")->content.text(), "ACGT");
    EXPECT_EQ(listed("h3"), nullptr);                // the reading stopped there
    EXPECT_STREQ(line.text(), "h1 2 ACGA");
}

TEST_F(SampleReaderTest, ContentGivenAgainMatchesWithALocusSeparator)
{
    // DNA with a declared locus separator (a blank in the cleaned copy): a
    // sample joins its first content without separators, the haplotype list
    // joins its definitions with them; a later sample that gives the same
    // sequence again, in one token or in several, matches either.
    use(DNA, ' ');
    auto def = std::make_unique<HaploDef>();
    def->id = "hL";
    def->content = " A C";   // as the haplotype list holds "hL A C"
    list.haplotypes.Add(def.release());
    ASSERT_EQ(read_haplotypes(sample, "h1 1 AC\n}\n"), 1);
    Population second;
    second.name = "pop2";
    second.sampleSize = 5;
    ASSERT_EQ(read_haplotypes(second, "h1 1 AC\nh1 2 A C\nhL 1 AC\nhL 1 A C\n}\n"), 1);
    EXPECT_EQ(entries(second), (Strings{"h1:3", "hL:2"}));   // an identifier given again adds up
    EXPECT_EQ(listed("h1")->totalCount, 4);
    EXPECT_STREQ(listed("h1")->content.text(), "AC");
    EXPECT_EQ(count_reports(log_lines(), "ERROR", gametic, "haplotype already defined"), 0);

    // Another sequence under a known identifier is still refused.
    Population third;
    third.sampleSize = 1;
    EXPECT_EQ(read_haplotypes(third, "h1 1 AG\n}\n"), 0);
    EXPECT_EQ(count_reports(log_lines(), "ERROR", gametic, "haplotype already defined"), 1);
}

TEST_F(SampleReaderTest, ContentGivenAgainMatchesLocusByLocusForOtherData)
{
    // Other data with a separator: the same alleles match, also when the
    // definition came from the list; other alleles do not.
    use(MICROSAT, ';');
    auto def = std::make_unique<HaploDef>();
    def->id = "m1";
    def->content = ";12;14";
    list.haplotypes.Add(def.release());
    sample.sampleSize = 2;
    ASSERT_EQ(read_haplotypes(sample, "m1 1 12 14\nm2 1 12 16\nm2 0 12 16\n}\n"), 1);
    EXPECT_EQ(count_reports(log_lines(), "ERROR", gametic, "haplotype already defined"), 0);
    Population second;
    second.sampleSize = 1;
    EXPECT_EQ(read_haplotypes(second, "m1 1 12 16\n}\n"), 0);
    EXPECT_EQ(count_reports(log_lines(), "ERROR", gametic, "haplotype already defined"), 1);
}

TEST_F(SampleReaderTest, ExternalFileNeedsNoClosingBrace)
{
    EXPECT_EQ(read_haplotypes(sample, "h1 3 ACGT\nh2 2 ACGA", 1), 1);
    EXPECT_EQ(entries(sample), (Strings{"h1:3", "h2:2"}));
    EXPECT_EQ(count_all_reports(log_lines()), 0);
}

// Lines that stop the haplotypic reader: the report, its message and the
// plain log line that goes with it.
struct GameticError {
    char const* text;
    char const* kind;
    char const* message;
    char const* logLine;   // "" for none
};

void PrintTo(GameticError const& c, std::ostream* os) { *os << ::testing::PrintToString(std::string(c.text)); }

class GameticErrors : public SampleReaderTest, public ::testing::WithParamInterface<GameticError> {};

TEST_P(GameticErrors, StopTheReading)
{
    GameticError const& c = GetParam();
    EXPECT_EQ(read_haplotypes(sample, c.text), 0);
    std::vector<std::string> const lines = log_lines();
    EXPECT_EQ(count_reports(lines, c.kind, gametic, c.message), 1);
    if (*c.logLine) {
        EXPECT_EQ(logged(c.logLine), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, GameticErrors,
    ::testing::Values(
        GameticError{"h1 3 ACGT\nh2 2 ACGA\n", "ERROR", "missing closing brace in Sampledata definition",
                     "\tMissing closing brace for sample \"pop1\", aborting reading procedure"},
        GameticError{"h1 3 ACGT\nSampleName=\"pop2\"\n", "ERROR", "missing closing brace in Sampledata definition",
                     "\tMissing closing brace for sample \"pop1\". New section found on line 2 before finding "
                     "closing brace.  Aborting reading procedure"},
        GameticError{"h1 3 ACGT\n[[Structure]]\n", "ERROR", "missing closing brace in Sampledata definition", ""},
        // The section names are found in any case and anywhere on the line.
        GameticError{"h1 3 ACGT\n  x sAmPlEnAmE\n", "ERROR", "missing closing brace in Sampledata definition",
                     "\tMissing closing brace for sample \"pop1\". New section found on line 2 before finding "
                     "closing brace.  Aborting reading procedure"},
        GameticError{"h1 3 ACGT\nh2 2 ACGT[mantel]\n", "ERROR", "missing closing brace in Sampledata definition",
                     ""},
        // A line that ends on part of a section name is an entry.
        GameticError{"h1 3 ACGT\nh2 2 ACGTSAMPLENAM\n}\n", "ERROR", "haplotypes have different number of loci",
                     "\tNumber of loci for haplotype \"h2\" is different (13) from that previously defined (4) "
                     "on line 2"},
        GameticError{"h1\n}\n", "ERROR", "unable to read haplotype frequency",
                     "\tUnable to read haplotype \"h1\" frequency on line 1, aborting reading procedure"},
        GameticError{"h1 3x ACGT\n}\n", "ERROR", "unable to read haplotype frequency",
                     "\tProblem reading haplotype frequency (\"3x\") on line 1 . Aborting reading file"},
        // A line without its identifier: its count stands first and its
        // content where the count goes.
        GameticError{"  2 ACGTACGT\n}\n", "ERROR", "unable to read haplotype frequency",
                     "\tThe entry on line 1 has no identifier: its first token \"2\" is a count, so what follows it "
                     "was read as the count. Each entry begins with its identifier"},
        GameticError{"h1 1e400 ACGT\n}\n", "ERROR", "unable to read haplotype frequency", ""},
        GameticError{"h1 nan ACGT\n}\n", "ERROR", "unable to read haplotype frequency", ""},
        GameticError{"h1 -2 ACGT\n}\n", "ERROR", "unable to read haplotype frequency", ""},
        GameticError{"h1 3000000000 ACGT\n}\n", "ERROR", "unable to read haplotype frequency", ""},
        GameticError{"hx 3\n}\n", "ERROR", "unable to read sample data",
                     "\tHaplotype \"hx\" listed on line 1 is undefined. Aborting reading project."},
        GameticError{"h1 3 ACGT\nh2 2 ACG\n}\n", "ERROR", "haplotypes have different number of loci",
                     "\tNumber of loci for haplotype \"h2\" is different (3) from that previously defined (4) "
                     "on line 2"},
        GameticError{"h1 3 AC!T\n}\n", "ERROR", "unable to read sample data",
                     "\tUnable to read haplotype definition on line 1, aborting reading procedure"},
        GameticError{"h1 3 ACGT\nh1 2 ACGA\n}\n", "ERROR", "haplotype already defined", ""},
        GameticError{"h1 3 ACGT\nh1 2 AC!A\n}\n", "ERROR", "unable to read haplotype data",
                     "\tUnable to read haplotype definition on line 2. Aborting reading project."}));

// An identifier made of digits is an identifier: an entry whose count is
// a number out of range, or is no number after a name, is not said to lack
// its identifier.
TEST_F(SampleReaderTest, NumericIdentifiersAreNotTakenForMissingOnes)
{
    for (char const* text : {"7 3000000000 ACGT\n}\n", "h7 ACGT ACGT\n}\n"}) {
        Population p;
        EXPECT_EQ(read_haplotypes(p, text), 0);
    }
    for (std::string const& line : log_lines()) EXPECT_EQ(line.find("has no identifier"), std::string::npos) << line;
}

TEST_F(SampleReaderTest, RelativeFrequenciesThatAreNotNumbersStopTheReading)
{
    for (char const* text : {"h1 nan ACGT\n}\n", "h1 -0.5 ACGT\n}\n", "h1 inf ACGT\n}\n", "h1 1e300 ACGT\n}\n"}) {
        Population p;
        p.profile.Frequency = 1;
        p.sampleSize = 10;
        EXPECT_EQ(read_haplotypes(p, text), 0) << text;
        EXPECT_EQ(p.haplotypeEntries.count(), 0) << text;
    }
    EXPECT_EQ(count_reports(log_lines(), "ERROR", gametic, "unable to read haplotype frequency"), 4);
}

// A definition's total over all samples stays within an int: 214 samples
// of ten million copies fit, the 215th does not.
TEST_F(SampleReaderTest, DefinitionTotalsStayWithinAnInt)
{
    sample.sampleSize = 0;
    ASSERT_EQ(read_haplotypes(sample, "h1 10000000 ACGT\n}\n"), 1);
    for (int k = 1; k < 214; ++k) {
        Population more;
        ASSERT_EQ(read_haplotypes(more, "h1 10000000\n}\n"), 1) << k;
    }
    Population last;
    EXPECT_EQ(read_haplotypes(last, "h1 10000000\n}\n"), 0);
    EXPECT_EQ(listed("h1")->totalCount, 2140000000);
}

// Entry counts that no analysis could afford (a mistyped 1e9) are refused
// while reading, with the sample and the count named: ten million entries
// per sample at most, whether in one entry or summed over several.
TEST_F(SampleReaderTest, SampleSizeBeyondWhatAnAnalysisAffordsIsRefused)
{
    struct count_case {
        char const* data;
        bool genotypic;
        int read;
    } const cases[] = {
        {"h1 10000000 ACGT\n}\n", false, 1},
        {"h1 10000001 ACGT\n}\n", false, 0},
        {"h1 1000000000 ACGT\n}\n", false, 0},
        {"h1 6000000 ACGT\nh2 6000000 ACGA\n}\n", false, 0},
        {"i1 1000000000 ACGT\nACGA\n}\n", true, 0},
        {"i1 2147483647 ACGT\nACGA\n}\n", true, 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.data);
        Population p;
        p.name = "big";
        p.sampleSize = 0;
        EXPECT_EQ(c.genotypic ? read_genotypes(p, c.data) : read_haplotypes(p, c.data), c.read);
        if (c.read == 0) {
            bool named = false;
            for (std::string const& line : log_lines())
                named = named || line.find("ERROR: sample \"big\": the count ") != std::string::npos;
            EXPECT_TRUE(named);
        }
    }
}

TEST_F(SampleReaderTest, GenotypicSampleOfThreeIndividuals)
{
    sample.sampleSize = 3;
    ASSERT_EQ(read_genotypes(sample, "ind1 1 ACGT\n     ACGA\nind2 1 AAGT\n\tACGT\n"
                                     "ind3 1 AC GT\n  ACTT}\n"),
              1);
    ASSERT_EQ(sample.phenotypes.phenotypes.count(), 3);
    TPhenotype const& third = *sample.phenotypes.phenotypes[2];
    EXPECT_STREQ(third.name.text(), "ind3");
    EXPECT_EQ(third.count, 1.0);
    EXPECT_STREQ(third.alleles1.text(), "ACGT");
    EXPECT_STREQ(third.alleles2.text(), "ACTT");
    EXPECT_STREQ(sample.phenotypes.phenotypes[0]->alleles2.text(), "ACGA");
    EXPECT_EQ(sample.sampleSize, 6.0);
    EXPECT_EQ(sample.numEntries, 6);
    EXPECT_EQ(sample.haplotypeEntries.count(), 0);
    EXPECT_EQ(count_all_reports(log_lines()), 0);

    std::ostringstream out;
    out << sample;
    EXPECT_NE(out.str().find("\t\tSampleSize=3\n"), std::string::npos);
}

// A microsatellite allele that is not a whole number has no size: it enters
// the content as the missing-data character, in haplotypes and in
// genotypes, with one WARNING each; a repeated definition holding the same
// text matches the first one.
TEST_F(SampleReaderTest, MicrosatelliteAlleleWithoutASizeIsMissingData)
{
    use(MICROSAT, ';');
    sample.profile.MissingData = '?';
    sample.sampleSize = 3;
    ASSERT_EQ(read_haplotypes(sample, "h1 1 152 2O1\nh2 1 124a 160\nh1 1 152 2O1\n}\n"), 1);
    EXPECT_STREQ(listed("h1")->content.text(), ";152;?");
    EXPECT_STREQ(listed("h2")->content.text(), ";?;160");
    EXPECT_EQ(count_reports(log_lines(), "WARNING", gametic, "microsatellite allele not coded as an integer value"), 2);

    Population genotypes;
    genotypes.profile.MissingData = '?';
    genotypes.sampleSize = 1;
    ASSERT_EQ(read_genotypes(genotypes, "i1 1 101 -9\n 1e2 205\n}\n"), 1);
    EXPECT_STREQ(genotypes.phenotypes.phenotypes[0]->alleles1.text(), ";101;?");
    EXPECT_STREQ(genotypes.phenotypes.phenotypes[0]->alleles2.text(), ";?;205");
}

// Zeros alone are the size 0, one allele with "0". Missing data is the
// missing-data character as written: with '0' missing, "00" and "000" are
// one allele, the size 0, and "0" is missing data; with '9' missing, "09"
// and "009" are the size 9 and "9" is missing data. Each size read without
// some of its zeros is counted into the reading's tally, which names them
// when the project's reading ends: the sample reader itself names none.
TEST_F(SampleReaderTest, ZerosAloneAreTheSizeZero)
{
    use(MICROSAT, ';');
    auto size_warnings = [this] {
        return count_reports(log_lines(), "WARNING", gametic, "microsatellite allele not coded as an integer value");
    };
    struct Case {
        char missing;
        char const* data;
        std::vector<char const*> contents;   // of h1, h2, h3
        long padded;                         // sizes read without some of their zeros
        long loci;                           // loci holding them
    };
    char const* const zeros = "h1 1 0 5\nh2 1 00 05\nh3 1 000 0\n}\n";
    char const* const nines = "h1 1 9 19\nh2 1 09 019\nh3 1 009 9\n}\n";
    for (Case const& c : {Case{'?', zeros, {";0;5", ";0;5", ";0;0"}, 3, 2},
                          Case{'0', zeros, {";0;5", ";00;5", ";00;0"}, 2, 2},
                          Case{'9', nines, {";9;19", ";09;19", ";09;9"}, 2, 2}}) {
        Population p;
        list.haplotypes.Flush();
        p.name = "pop1";
        p.profile.MissingData = c.missing;
        p.sampleSize = 3;
        project::PaddedSizes padded;
        ASSERT_EQ(read_haplotypes(p, c.data), 1) << c.missing;
        EXPECT_STREQ(listed("h1")->content.text(), c.contents[0]) << c.missing;
        EXPECT_STREQ(listed("h2")->content.text(), c.contents[1]) << c.missing;
        EXPECT_STREQ(listed("h3")->content.text(), c.contents[2]) << c.missing;
        EXPECT_EQ(padded.sizes(), c.padded) << c.missing;
        EXPECT_EQ(padded.loci(), c.loci) << c.missing;
        EXPECT_EQ(size_warnings(), 0) << c.missing;
    }
}

// Every size written with leading zeros is counted, in the gene copies of
// individuals as in a haplotype given again: two individuals of 3-digit
// sizes (six at two loci; 102 and 100 have no leading zero), and a
// haplotype given twice with "098" (two sizes at one locus).
TEST_F(SampleReaderTest, EverySizeWithLeadingZerosIsCounted)
{
    use(MICROSAT, ' ');
    sample.profile.MissingData = '?';
    sample.sampleSize = 2;
    project::PaddedSizes padded;
    ASSERT_EQ(read_genotypes(sample, "i1 1 098 096\n 098 102\ni2 1 096 100\n 098 096\n}\n"), 1);
    EXPECT_STREQ(sample.phenotypes.phenotypes[0]->alleles2.text(), " 98 102");
    EXPECT_EQ(padded.sizes(), 6);
    EXPECT_EQ(padded.loci(), 2);

    project::PaddedSizes listedTwice;
    Population haplotypes;
    haplotypes.name = "pop2";
    haplotypes.profile.MissingData = '?';
    haplotypes.sampleSize = 2;
    ASSERT_EQ(read_haplotypes(haplotypes, "h1 1 098 100\nh1 1 098 100\n}\n"), 1);
    EXPECT_EQ(listedTwice.sizes(), 2);
    EXPECT_EQ(listedTwice.loci(), 1);
    EXPECT_EQ(padded.sizes(), 6);   // the inner tally took them
}

TEST_F(SampleReaderTest, GenotypicSeparatedLociAndRelativeFrequencies)
{
    use(MICROSAT, ';');
    sample.profile.Frequency = 1;
    sample.sampleSize = 4;
    ASSERT_EQ(read_genotypes(sample, "i1 0.5 101 203\n 103 205\ni2 0.5 101 201\n 101 203\n}\n"), 1);
    // 4 x 0.5 + 0.5 = 2.5 -> 2 individuals each; 8 gene copies.
    EXPECT_EQ(sample.phenotypes.phenotypes[0]->count, 2.0);
    EXPECT_STREQ(sample.phenotypes.phenotypes[1]->alleles2.text(), ";101;203");
    EXPECT_EQ(sample.sampleSize, 8.0);
    EXPECT_EQ(count_all_reports(log_lines()), 0);
}

TEST_F(SampleReaderTest, IndividualCutShortByTheBraceIsDroppedWithItsCount)
{
    sample.sampleSize = 2;
    ASSERT_EQ(read_genotypes(sample, "ind1 1 ACGT\n ACGA\nind2 1 AAGT\n}\n"), 1);
    EXPECT_EQ(sample.phenotypes.phenotypes.count(), 1);
    EXPECT_EQ(sample.sampleSize, 2.0);
    EXPECT_EQ(sample.numEntries, 2);
    EXPECT_EQ(count_reports(log_lines(), "WARNING", "Population::New_read_genotypic_data() (SampleSize=2; Sum. Freq.=1)",
                            "sum of genotype frequencies do not match specified sample size : adjusting sample size"),
              1);
}

struct GenotypicError {
    char const* text;
    char const* origin;
    char const* message;   // "" when only the log line reports it
    char const* logLine;
};

TEST_F(SampleReaderTest, SeparatedGenotypeWithMissingLocusLeavesAnEmptyLogLine)
{
    use(MICROSAT, ';');
    sample.sampleSize = 1;
    EXPECT_EQ(read_genotypes(sample, "i1 1 101 203\n 103\n}\n"), 0);
    std::vector<std::string> const lines = log_lines();
    std::string const text = "\tNumber of loci for genotype \"i1\" is different (1) from that previously defined (2) on line 2";
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], text);
    EXPECT_EQ(lines[1], "");
    EXPECT_TRUE(tavi_test::is_report(lines[2], "ERROR", genotypic, "phenotypes have different number of loci"));
    // The first gene copy set the count; nothing after the second tells
    // which of the two is odd.
    EXPECT_EQ(lines[3], "\tThe number of loci (2) was set by the first entry, \"i1\"");
}

void PrintTo(GenotypicError const& c, std::ostream* os) { *os << ::testing::PrintToString(std::string(c.text)); }

class GenotypicErrors : public SampleReaderTest, public ::testing::WithParamInterface<GenotypicError> {};

TEST_P(GenotypicErrors, StopTheReading)
{
    GenotypicError const& c = GetParam();
    EXPECT_EQ(read_genotypes(sample, c.text), 0);
    std::vector<std::string> const lines = log_lines();
    EXPECT_EQ(count_all_reports(lines), *c.message ? 1 : 0);
    if (*c.message) {
        EXPECT_EQ(count_reports(lines, "ERROR", c.origin, c.message), 1);
    }
    EXPECT_EQ(logged(c.logLine), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GenotypicErrors,
    ::testing::Values(
        GenotypicError{"ind1\n}\n", "", "", "\tUnable to read genotype ID on line 1, aborting reading procedure"},
        GenotypicError{"ind1  \n}\n", "New_read_genotypic_data()", "unable to read genotype frequency",
                       "\tUnable to read read genotype frequency on line 1. Aborting reading project"},
        GenotypicError{"ind1 x1 ACGT\n ACGT\n}\n", genotypic, "unable to read genotype frequency",
                       "\tProblem reading genotype frequency (\"x1\") on line 1 . Aborting reading project"},
        GenotypicError{"1 ACGT\n ACGT\n}\n", genotypic, "unable to read genotype frequency",
                       "\tThe entry on line 1 has no identifier: its first token \"1\" is a count, so what follows it "
                       "was read as the count. Each entry begins with its identifier"},
        GenotypicError{"ind1 1\n ACGT\n}\n", genotypic, "unable to read genotype frequency",
                       "\tUnable to read genotype \"ind1\" definition on line 1. Aborting reading project"},
        GenotypicError{"ind1 1  \n ACGT\n}\n", genotypic, "unable to read genotype data",
                       "\tUnable to read phenotype \"ind1\" definition on line 1. Aborting reading project"},
        GenotypicError{"ind1 1 ACGT\n ACG\n}\n", genotypic, "phenotypes have different number of loci",
                       "\tNumber of loci for genotype \"ind1\" is different (3) from that previously defined (4) "
                       "on line 2"},
        // The input ends before the second gene copy: it reads as an empty line.
        GenotypicError{"ind1 1 ACGT\n ACGT\nind2 1 ACGT\n", genotypic, "phenotypes have different number of loci",
                       "\tNumber of loci for genotype \"ind2\" is different (0) from that previously defined (4) "
                       "on line 3"},
        GenotypicError{"ind1 1 ACGT\n ACGT\n", genotypic, "missing closing brace in Sampledata definition",
                       "\tMissing closing brace for sample \"pop1\", aborting reading procedure"},
        GenotypicError{"ind1 1 ACGT\n[MANTEL]\n", genotypic, "missing closing brace in Sampledata definition",
                       "\tMissing closing brace for sample \"pop1\". New section found on line 2 before finding "
                       "closing brace.  Aborting reading procedure"}));

TEST_F(SampleReaderTest, WriterLayout)
{
    ASSERT_EQ(read_haplotypes(sample, "h1 3 ACGT\nh2 2 ACGA\n}\n"), 1);
    sample.name = "pop 1";
    std::ostringstream out;
    out << sample;
    EXPECT_EQ(out.str(),
              "\t\tSampleName=\"pop 1\"\n"
              "\t\tSampleSize=5\n"
              "\t\tSampleData={\n"
              "              h1         3\tACGT\n"
              "              h2         2\tACGA\n"
              "\t\t}\n");

    Population genotypes;
    genotypes.name = "pop 2";
    genotypes.sampleSize = 1;
    ASSERT_EQ(read_genotypes(genotypes, "ind1 1 ACGT\n ACGA\n}\n"), 1);
    out.str("");
    out << genotypes;
    EXPECT_EQ(out.str(),
              "\t\tSampleName=\"pop 2\"\n"
              "\t\tSampleSize=1\n"
              "\t\tSampleData={\n"
              "            ind1      1.00\tACGT\n"
              "                          \tACGA\n"
              "\t\t}\n");

    // Phenotypes of a sample written as haplotypic data: one line per copy.
    genotypes.profile.GenotypicData = 0;
    genotypes.phenotypes.phenotypes[0]->alleles2 = "";
    out.str("");
    out << genotypes;
    EXPECT_EQ(out.str(),
              "\t\tSampleName=\"pop 2\"\n"
              "\t\tSampleSize=2\n"
              "\t\tSampleData={\n"
              "                       pop_2_1      1.00\tACGT\n"
              "\t\t}\n");
}

// The block written by the writer, without its three head lines, read back
// into a new sample with a new haplotype list.
TEST_F(SampleReaderTest, HaplotypicSampleReadsBackToTheSameSample)
{
    ASSERT_EQ(read_haplotypes(sample, "h1 3 ACGT\nh2 2 ACGA\n}\n"), 1);
    std::stringstream written;
    written << sample;
    std::string head;
    for (int i = 0; i < 3; ++i) std::getline(written, head);

    Haplo_DB otherList;
    Population back;
    back.name = sample.name;
    back.sampleSize = 5;
    int n = 0;
    my_string last;
    ASSERT_EQ(back.New_read_gametic_data(written, otherList, 0, n, last), 1);
    ASSERT_EQ(back.haplotypeEntries.count(), 2);
    for (long i = 0; i < 2; ++i) {
        EXPECT_STREQ(back.haplotypeEntries[i]->def->id.text(), sample.haplotypeEntries[i]->def->id.text());
        EXPECT_STREQ(back.haplotypeEntries[i]->def->content.text(), sample.haplotypeEntries[i]->def->content.text());
        EXPECT_EQ(back.haplotypeEntries[i]->count, sample.haplotypeEntries[i]->count);
    }
    EXPECT_EQ(back.sampleSize, sample.sampleSize);
    EXPECT_EQ(count_all_reports(log_lines()), 0);
}

TEST_F(SampleReaderTest, GenotypicSampleReadsBackToTheSameSample)
{
    sample.sampleSize = 3;
    ASSERT_EQ(read_genotypes(sample, "i1 2 ACGT\n ACGA\ni2 1 AAGT\n ACGT\n}\n"), 1);
    std::stringstream written;
    written << sample;
    std::string head;
    for (int i = 0; i < 3; ++i) std::getline(written, head);

    Population back;
    back.name = sample.name;
    back.sampleSize = 3;
    back.profile.GenotypicData = 1;
    int n = 0;
    my_string last;
    ASSERT_EQ(back.New_read_genotypic_data(written, 0, n, last), 1);
    ASSERT_EQ(back.phenotypes.phenotypes.count(), 2);
    for (long i = 0; i < 2; ++i) {
        TPhenotype const& a = *sample.phenotypes.phenotypes[i];
        TPhenotype const& b = *back.phenotypes.phenotypes[i];
        EXPECT_STREQ(b.name.text(), a.name.text());
        EXPECT_EQ(b.count, a.count);
        EXPECT_STREQ(b.alleles1.text(), a.alleles1.text());
        EXPECT_STREQ(b.alleles2.text(), a.alleles2.text());
    }
    EXPECT_EQ(back.sampleSize, 6.0);
    EXPECT_EQ(back.numEntries, 4);
    EXPECT_EQ(count_all_reports(log_lines()), 0);
}

}  // namespace
