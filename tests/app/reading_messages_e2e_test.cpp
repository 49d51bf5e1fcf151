// What the log says about a mistake in a project: the line numbers of its
// reading messages are lines of the file the user wrote (not of the
// cleaned copy the run reads, which lacks empty and comment lines) and the
// messages name that file; a microsatellite allele that is not a whole
// number is named where it is read.
#include <gtest/gtest.h>

#include <string>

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
                              "a whole number (line 13 of \"p.tvp\")"))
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

// Haplotypic microsatellite data refuse such an allele (as they did); the
// warning now says which one.
TEST_F(ReadingMessages, HaplotypicMicrosatelliteAlleleIsNamedBeforeItsRefusal)
{
    std::string const log = run_log(microsat_project("20.5", 0));
    EXPECT_EQ(last_.status, 1) << last_.err;
    EXPECT_TRUE(has_line(log, "\tWarning: allele \"20.5\" at locus 2 of haplotype \"h1\" in sample \"Lake1\" is not "
                              "a whole number (line 13 of \"p.tvp\")"))
        << log;
    EXPECT_NE(log.find("invalid MICROSAT data"), std::string::npos) << log;
}

}  // namespace
