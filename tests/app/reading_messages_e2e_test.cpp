// What the log says about a mistake in a project: the line numbers of its
// reading messages are lines of the file the user wrote (not of the
// cleaned copy the run reads, which lacks empty and comment lines) and the
// messages name that file; a microsatellite allele that is not a whole
// number is named where it is read, and so is a DNA letter that is no
// base.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/tavicore_fixture.h"

namespace {

class ReadingMessages : public TavicoreTest {
protected:
    // Runs p.tvp (text) with settings that only read the project; returns
    // the log.
    std::string run_log(std::string const& project)
    {
        write_file("p.tvp", project);
        write_file("p.tvs", "TaskNumber=1\nXMLOutput=0\n");
        last_ = tavicore({"p.tvp", "p.tvs"});
        return read_file("p.res/Tavimoro_log.txt");
    }

    TavicoreRun last_;
};

// The profile of a haplotypic DNA project, in 9 lines of which 3 are a
// comment, a blank line and a comment line.
std::string const dna_head =
    "# a project with comments\n"   // 1
    "[Profile]\n"                   // 2
    "NbSamples=2\n"                 // 3
    "DataType=DNA   # sequences\n"  // 4
    "GenotypicData=0\n"             // 5
    "LocusSeparator=NONE\n"         // 6
    "\n"                            // 7
    "[Data]\n"                      // 8
    "[[Samples]]\n";                // 9

// Four lines of the cleaned copy are gone before the second SampleName,
// which the user wrote on line 17 (line 13 of the copy).
TEST_F(ReadingMessages, LineNumbersAreThoseOfTheUsersFile)
{
    std::string const log = run_log(dna_head +
                                     "# first sample\n"   // 10
                                     "SampleName=\"a\"\n"  // 11
                                     "SampleSize=2\n"      // 12
                                     "SampleData={\n"      // 13
                                     "h1 1 A\n"            // 14
                                     "h2 1 C\n"            // 15
                                     "\n"                  // 16
                                     "SampleName=\"b\"\n"  // 17: the closing brace of "a" is missing
                                     "SampleSize=1\n"
                                     "SampleData={\nh1 1 A\n}\n");
    EXPECT_EQ(last_.status, 1) << last_.err;
    EXPECT_TRUE(has_line(log, "\tMissing closing brace for sample \"a\". New section found on line 17 before "
                              "finding closing brace.  Aborting reading procedure (line 17 of \"p.tvp\")"))
        << log;
}

// An external sample-data file is copied line for line: its messages give
// its own lines and name it, as the project names it.
TEST_F(ReadingMessages, MessagesOnAnExternalFileNameThatFile)
{
    write_file("ext.txt", "h1 1 A\n\nh2 x C\n");
    std::string const log = run_log(dna_head +
                                    "SampleName=\"a\"\nSampleSize=2\nSampleData= EXTERN \"ext.txt\"\n"
                                    "SampleName=\"b\"\nSampleSize=1\nSampleData={\nh1 1 A\n}\n");
    EXPECT_EQ(last_.status, 1) << last_.err;
    EXPECT_TRUE(has_line(log, "\tProblem reading haplotype frequency (\"x\") on line 3 . Aborting reading file "
                              "(line 3 of \"ext.txt\")"))
        << log;
}

// A keyword message of the profile (reported by the value reader shared by
// all keywords) gives the user's line too.
TEST_F(ReadingMessages, KeywordMessagesGiveTheUsersLine)
{
    std::string const log = run_log("# head\n\n[Profile]\nTitle=untitled\nNbSamples=1\nDataType=DNA\n"
                                    "GenotypicData=0\nLocusSeparator=NONE\n[Data]\n[[Samples]]\n"
                                    "SampleName=\"a\"\nSampleSize=2\nSampleData={\nh1 2 A\n}\n");
    EXPECT_TRUE(has_line(log, "\tProject file, Line #4 : No open quote after keyword 'Title' (line 4 of \"p.tvp\")"))
        << log;
}

// Microsatellite genotypes of two individuals in one sample, two loci;
// ALLELE stands at locus 2 of the first gene copy of "i1".
std::string microsat_project(std::string const& allele, int genotypic = 1)
{
    std::string const data = genotypic != 0 ? "i1 1 152 " + allele + "\n 154 203\ni2 1 152 203\n 152 201\n"
                                            : "h1 1 152 " + allele + "\nh2 1 154 203\n";
    return "[Profile]\nNbSamples=1\nDataType=MICROSAT\nGenotypicData=" + std::to_string(genotypic) +
           "\nGameticPhase=0\nLocusSeparator=WHITESPACE\nMissingData='?'\n[Data]\n[[Samples]]\n"
           "SampleName=\"Lake1\"\nSampleSize=2\nSampleData={\n" + data + "}\n";
}

TEST_F(ReadingMessages, MicrosatelliteAlleleThatIsNoWholeNumberIsNamed)
{
    std::string const log = run_log(microsat_project("20A"));
    EXPECT_EQ(last_.status, 0) << last_.err;   // the run goes on as it did
    EXPECT_TRUE(has_line(log, "\tWarning: allele \"20A\" at locus 2 of individual \"i1\" in sample \"Lake1\" is not "
                              "a whole number: it is taken as missing data (\"?\") (line 13 of \"p.tvp\")"))
        << log;
    EXPECT_NE(log.find("[WARNING # 1] from function \"Population::New_read_genotypic_data()\" : microsatellite "
                       "allele not coded as an integer value"),
              std::string::npos)
        << log;
    EXPECT_NE(last_.err.find("ran with 1 warnings or errors"), std::string::npos) << last_.err;
}

TEST_F(ReadingMessages, WholeNumbersAndMissingDataAreNotNamed)
{
    for (char const* allele : {"204", "?", "0"}) {
        std::string const log = run_log(microsat_project(allele));
        EXPECT_EQ(log.find("is not a whole number"), std::string::npos) << allele << "\n" << log;
        EXPECT_EQ(last_.err, "") << allele;
    }
}

// Haplotypic microsatellite data take such an allele as missing data too.
TEST_F(ReadingMessages, HaplotypicMicrosatelliteAlleleIsTakenAsMissingData)
{
    std::string const log = run_log(microsat_project("20.5", 0));
    EXPECT_EQ(last_.status, 0) << last_.err;
    EXPECT_TRUE(has_line(log, "\tWarning: allele \"20.5\" at locus 2 of haplotype \"h1\" in sample \"Lake1\" is not "
                              "a whole number: it is taken as missing data (\"?\") (line 13 of \"p.tvp\")"))
        << log;
    EXPECT_EQ(log.find("invalid MICROSAT data"), std::string::npos) << log;
}

// A project of two DNA samples with a haplotype list and a structure, below
// three comment lines that the cleaned copy leaves out: a line of the copy
// is never the user's line.
std::string const listed_project =
    "# a project\n# with\n# comments\n"     // 1-3
    "[Profile]\nTitle=\"t\"\nNbSamples=2\n"  // 4-6
    "DataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n"   // 7-9
    "[Data]\n[[HaplotypeDefinition]]\nHaplListName=\"list\"\n"   // 10-12
    "HaplList={\nh1 ACGT\nh2 ACGA\n}\n"     // 13-16
    "[[Samples]]\n"                          // 17
    "SampleName=\"a\"\nSampleSize=2\nSampleData={\nh1 1\nh2 1\n}\n"   // 18-23
    "SampleName=\"b\"\nSampleSize=2\nSampleData={\nh1 1\nh3 1 TCGA\n}\n"   // 24-29
    "[[Structure]]\nStructureName=\"s\"\nNbGroups=1\nGroup={ \"a\" \"b\" }\n";   // 30-33

std::string with(std::string text, std::string const& from, std::string const& to)
{
    std::size_t const at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Every log line of a reading message that gives a line of the project
// gives the user's line and names the file: "... line N ... (line N of
// \"p.tvp\")". The table holds a mistake for each reader.
TEST_F(ReadingMessages, EveryMessageWithALineGivesTheUsersLineAndFile)
{
    struct Case {
        std::string project;
        char const* user_line;   // the line of the mistake, as the user counts
    };
    std::vector<Case> const cases = {
        {with(listed_project, "h2 ACGA\n}\n", "h2 ACGA\n"), "16"},   // the list's brace
        {with(listed_project, "h2 ACGA\n", "h1 ACGA\n"), "15"},      // a list identifier twice
        {with(listed_project, "h2 ACGA\n", "h2 ACGAA\n"), "15"},     // loci differ in the list
        {with(listed_project, "h2 1\n}", "h2 x\n}"), "22"},          // a bad frequency
        {with(listed_project, "h2 1\n}\n", "h2 1\n"), "23"},         // a sample's brace
        {with(listed_project, "h3 1 TCGA\n", "h3 1 TCGA\nh5 1 TCGAA\n"), "29"},   // loci differ in a sample
        {with(listed_project, "h3 1 TCGA", "h3 1 TZGA"), "28"},      // a letter of no base
        {with(listed_project, "Title=\"t\"", "Title=t"), "5"},       // a keyword's value
        {with(listed_project, "\"a\" \"b\" }", "\"a\" \"c\" }"), "33"},   // an unknown sample
        {with(listed_project, "\"a\" \"b\" }", "\"a\" \"b\" } \"Stray\""), "33"},   // text after the brace
    };
    std::regex const gives_line("[Ll]ine #?([0-9]+)");
    std::regex const place("\\(line ([0-9]+) of \"p\\.tvp\"\\)$");
    for (Case const& c : cases) {
        std::string const log = run_log(c.project);
        SCOPED_TRACE(log);
        std::vector<std::string> lines;
        std::istringstream in(log);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        int messages = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::smatch given, placed;
            if (!std::regex_search(lines[i], given, gives_line)) continue;
            // The place ends the message: on its line or on one of the two
            // lines that a message adds below it. The line naming the entry
            // that set the number of loci gives that entry's line.
            std::size_t k = i;
            while (k < std::min(i + 3, lines.size()) && !std::regex_search(lines[k], placed, place)) ++k;
            ASSERT_LT(k, std::min(i + 3, lines.size())) << lines[i];
            bool const first_entry = lines[i].find("was set by the first entry") != std::string::npos;
            EXPECT_EQ(given[1], first_entry ? std::string(placed[1]) : std::string(c.user_line)) << lines[i];
            EXPECT_EQ(placed[1], first_entry ? std::string(given[1]) : std::string(c.user_line)) << lines[k];
            messages += first_entry ? 0 : 1;
        }
        EXPECT_GT(messages, 0);
    }
}

// The messages of a haplotype list without its closing brace say where the
// list ended and name the list's own ERROR.
TEST_F(ReadingMessages, HaplotypeListWithoutItsBrace)
{
    std::string const log = run_log(with(listed_project, "h2 ACGA\n}\n", "h2 ACGA\n"));
    EXPECT_EQ(last_.status, 1) << last_.err;
    EXPECT_TRUE(has_line(log, "\tMissing closing brace in Haplotype definition list, aborting reading procedure: "
                              "the section on line 16 begins before it (line 16 of \"p.tvp\")"))
        << log;
    EXPECT_NE(log.find("from function \"Haplo_DB::NewReadHaplotypeList()\" : missing braces after HaplList"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Sampledata"), std::string::npos) << log;

    std::string const at_end = "# note\n[Profile]\nNbSamples=1\nDataType=DNA\nGenotypicData=0\n"
                               "LocusSeparator=NONE\n[Data]\n[[HaplotypeDefinition]]\nHaplListName=\"l\"\n"
                               "HaplList={\nh1 ACGT\n# the end\n";
    std::string const end_log = run_log(at_end);
    EXPECT_TRUE(has_line(end_log, "\tMissing closing brace in Haplotype definition list, aborting reading "
                                          "procedure: the list opened on line 10 runs to the end of the file "
                                          "(line 10 of \"p.tvp\")"))
        << end_log;
}

// A project that cannot be read is named as the user gave it, not by the
// cleaned copy that the run removed.
TEST_F(ReadingMessages, FailedReadNamesTheUsersProject)
{
    std::string const log = run_log(with(listed_project, "h2 1\n}", "h2 x\n}"));
    EXPECT_EQ(last_.status, 1) << last_.err;
    EXPECT_TRUE(has_line(log, "Error opening project... p.tvp")) << log;
}

// A letter that is no base and no ambiguity code is named once per sample,
// with its line; lower-case bases and the codes are not named, and the run
// goes on.
TEST_F(ReadingMessages, DnaLetterOfNoBaseIsNamedOncePerSample)
{
    std::string const log = run_log(dna_head +
                                    "SampleName=\"a\"\nSampleSize=3\nSampleData={\n"   // 10-12
                                    "h1 1 AJGT\n"                                       // 13
                                    "h2 1 ACOT\n"                                       // 14: not named again
                                    "h3 1 acgt\n"                                       // 15
                                    "}\n"
                                    "SampleName=\"b\"\nSampleSize=2\nSampleData={\n"   // 17-19
                                    "h4 1 RYKN\n"                                       // 20
                                    "h5 1 zCGT\n"                                       // 21
                                    "}\n");
    EXPECT_EQ(last_.status, 0) << last_.err;
    EXPECT_TRUE(has_line(log, "\tWarning: letter \"J\" in haplotype \"h1\" of sample \"a\" is no base and no ambiguity "
                              "code: it is taken as an unknown base (further such letters of this sample are not "
                              "named) (line 13 of \"p.tvp\")"))
        << log;
    EXPECT_TRUE(has_line(log, "\tWarning: letter \"z\" in haplotype \"h5\" of sample \"b\" is no base and no ambiguity "
                              "code: it is taken as an unknown base (further such letters of this sample are not "
                              "named) (line 21 of \"p.tvp\")"))
        << log;
    std::size_t named = 0;
    for (std::size_t at = log.find("is no base"); at != std::string::npos; at = log.find("is no base", at + 1))
        ++named;
    EXPECT_EQ(named, 2u) << log;
    EXPECT_NE(log.find("from function \"Population::New_read_gametic_data()\" : invalid DNA data"), std::string::npos);
}

// Genotypic DNA data: the letter is named with its individual.
TEST_F(ReadingMessages, DnaLetterOfNoBaseInAGenotype)
{
    std::string project = with(dna_head, "GenotypicData=0", "GenotypicData=1");
    project = with(project, "NbSamples=2", "NbSamples=1");
    std::string const log = run_log(project + "SampleName=\"a\"\nSampleSize=1\nSampleData={\n"   // 10-12
                                              "i1 1 ACGT\n"                                       // 13
                                              "     ACXT\n"                                       // 14
                                              "}\n");
    EXPECT_TRUE(has_line(log, "\tWarning: letter \"X\" in individual \"i1\" of sample \"a\" is no base and no "
                              "ambiguity code: it is taken as an unknown base (further such letters of this sample "
                              "are not named) (line 14 of \"p.tvp\")"))
        << log;
}

// The byte 0xFF (the letter y with diaeresis in ISO-8859-1, the encoding of
// the result document) belongs to a name wherever it is read: a sample
// named in [[Structure]], a haplotype identifier and an allele name.
TEST_F(ReadingMessages, NamesHoldingTheByteFFAreReadWhole)
{
    std::string const name = "L'Ha\xFFy-les-Roses";
    std::string const dna = "[Profile]\nNbSamples=2\nDataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n[Data]\n"
                            "[[Samples]]\nSampleName=\"" + name + "\"\nSampleSize=2\nSampleData={\n"
                            "h\xFF" "1 1 ACGT\nh2 1 ACGA\n}\n"
                            "SampleName=\"b\"\nSampleSize=2\nSampleData={\nh3 1 TCGT\nh4 1 TCGA\n}\n"
                            "[[Structure]]\nStructureName=\"s\"\nNbGroups=1\nGroup={ \"" + name + "\" \"b\" }\n";
    std::string const standard = "[Profile]\nNbSamples=1\nDataType=STANDARD\nGenotypicData=0\n"
                                 "LocusSeparator=WHITESPACE\nMissingData='?'\n[Data]\n[[Samples]]\n"
                                 "SampleName=\"a\"\nSampleSize=2\nSampleData={\n"
                                 "h1 1 x\xFFz q\nh2 1 y r\n}\n";
    for (std::string const& project : {dna, standard}) {
        std::string const log = run_log(project);
        EXPECT_EQ(last_.status, 0) << last_.err << log;
        EXPECT_EQ(log.find("has not been defined"), std::string::npos) << log;
        EXPECT_EQ(log.find("different number of loci"), std::string::npos) << log;
    }
}

}  // namespace

// An individual named "#4177 Blomquist" (line 15) turns its first line into
// a comment: its second line (16) is read as another individual and fails
// there. The log names line 16 as the reader met it, and line 15 as the
// comment just before it, where the fault lies. A comment line before an
// individual that reads well is not named.
TEST_F(ReadingMessages, AFailedIndividualAfterACommentNamesTheComment)
{
    std::string const head =
        "[Profile]\nNbSamples=1\nDataType=MICROSAT\nGenotypicData=1\nGameticPhase=0\n"   // 1-5
        "LocusSeparator=WHITESPACE\nMissingData='?'\n[Data]\n[[Samples]]\n"              // 6-9
        "SampleName=\"nursery\"\nSampleSize=2\nSampleData={\n"                           // 10-12
        "    A1 1 165 216\n         168 226\n";                                           // 13-14
    std::string const log = run_log(head + "    #4177 Blomquist 1 165 216\n                      165 216\n}\n");
    EXPECT_EQ(last_.status, 1) << last_.err;
    EXPECT_NE(log.find("\tUnable to read genotype \"165\" definition on line 16. Aborting reading project (line 16 "
                       "of \"p.tvp\")"),
              std::string::npos)
        << log;
    EXPECT_TRUE(has_line(log, "\tLine 15, just before line 16, is a comment: a line whose first word begins with "
                              "'#' is a comment, so an individual named so is left out and its second line is read "
                              "as the first line of another individual"))
        << log;
    std::string const commented = run_log(head + "    # the second individual\n    B1 1 165 216\n         165 216\n}\n");
    EXPECT_EQ(last_.status, 0) << last_.err;
    EXPECT_EQ(commented.find("is a comment"), std::string::npos) << commented;
}
