// End-to-end runs of translate mode through the tavicore binary: the
// start-up check of a translate run file (the input file is checked, the
// output file never), the own format to the own format (nothing done), the
// refusal to write over the input file, the temporary files (removed only
// when the run made them, the intermediate file kept in a working
// directory other than the current one) and the log next to the input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run/tavicore_fixture.h"

namespace {

char const* const small_project = R"([Profile]
  Title="Cats"
  NbSamples=2
  GenotypicData=0
  DataType=STANDARD
  LocusSeparator=WHITESPACE
  MissingData='?'
[Data]
[[HaplotypeDefinition]]
  HaplListName="list"
  HaplList={
    h1 1 2
    h2 2 2
    h3 3 3
}
[[Samples]]
  SampleName="A"
  SampleSize=3
  SampleData={
    h1 2
    h2 1
}
  SampleName="B"
  SampleSize=2
  SampleData={
    h1 1
    h3 1
}
)";

class TranslateE2E : public TavicoreTest {
protected:
    void write_run_file(std::vector<std::string> const& lines)
    {
        std::string text;
        for (auto const& line : lines) text += line + "\n";
        write_file("tav_run.txt", text);
    }
};

TEST_F(TranslateE2E, StartUpChecksTheInputNeverTheOutput)
{
    // The output file "cats.tvp" does not exist yet: the check must not
    // stop the run on it.
    write_file("cats.gen", "Title line\nLoc1\nPop\nind1, 0101\n");
    write_run_file({cwd(), "translate", "Genepop", "Tavimoro", "cats.gen", "cats.tvp", "1"});
    TavicoreRun const r = tavicore();
    EXPECT_EQ(r.out.find("does not exist, aborting"), std::string::npos) << r.out;
    EXPECT_EQ(r.out, "Tavicore terminated gracefully\n");
    EXPECT_TRUE(exists("Tavimoro_log.txt"));
    EXPECT_EQ(read_file("cats.gen"), "Title line\nLoc1\nPop\nind1, 0101\n");
    // The project written runs.
    ASSERT_TRUE(exists("cats.tvp"));
    write_file("s.tvs", "TaskNumber=1\nXMLOutput=0\n");
    EXPECT_EQ(tavicore({"cats.tvp", "s.tvs"}).status, 0);
    EXPECT_TRUE(has_line(read_file("cats.res/Tavimoro_log.txt"), "Successful run of cats.tvp"));
}

TEST_F(TranslateE2E, MissingInputStillAborts)
{
    write_run_file({cwd(), "translate", "Genepop", "Tavimoro", "cats.gen", "cats.tvp", "1"});
    TavicoreRun const r = tavicore();
    expect_console_stop(r.out, "Project file 'cats.gen' listed in tav_run.txt does not exist, aborting tavicore");
    EXPECT_FALSE(exists("cats.tvp"));
}

TEST_F(TranslateE2E, OwnFormatToOwnFormatDoesNothing)
{
    write_file("cats.tvp", small_project);
    write_run_file({cwd(), "translate", "Tavimoro", "Tavimoro", "cats.tvp", "copy.tvp"});
    TavicoreRun const r = tavicore();
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(exists("copy.tvp"));
    EXPECT_FALSE(exists("dum_tav.tvp"));
    EXPECT_EQ(read_file("cats.tvp"), small_project);
}

TEST_F(TranslateE2E, NeverWritesOverItsInput)
{
    write_file("cats.tvp", small_project);
    std::filesystem::create_symlink("cats.tvp", "link.meg");
    std::filesystem::create_directory("sub");
    for (std::string const output : {"cats.tvp", "./cats.tvp", "sub/../cats.tvp", "link.meg"}) {
        SCOPED_TRACE(output);
        write_run_file({cwd(), "translate", "Tavimoro", "Mega", "cats.tvp", output});
        TavicoreRun const r = tavicore();
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(read_file("cats.tvp"), small_project);
        std::string const log = read_file("Tavimoro_log.txt");
        EXPECT_NE(log.find("\tTranslation refused, the output file is the input file: cats.tvp -> " + output +
                           "; nothing was written\n"),
                  std::string::npos)
            << log;
        EXPECT_FALSE(exists("dum_tav.tvp"));
    }
    // An input named like the intermediate file of the working directory.
    write_file("dum_tav.tvp", small_project);
    write_run_file({cwd(), "translate", "Tavimoro", "Mega", "dum_tav.tvp", "out.meg"});
    EXPECT_EQ(tavicore().status, 1);
    EXPECT_EQ(read_file("dum_tav.tvp"), small_project);
    EXPECT_FALSE(exists("out.meg"));
}

TEST_F(TranslateE2E, TemporaryFilesGoOnlyWhenTheRunMadeThem)
{
    write_file("cats.tvp", small_project);
    write_run_file({cwd(), "translate", "Tavimoro", "Mega", "cats.tvp", "out.meg"});
    EXPECT_EQ(tavicore().status, 0);
    EXPECT_TRUE(exists("out.meg"));
    EXPECT_FALSE(exists("dum_tav.tvp"));
    EXPECT_FALSE(exists("trans_out.txt"));

    // A file of the user named "trans_out.txt" stays as it was.
    write_file("trans_out.txt", "mine");
    EXPECT_EQ(tavicore().status, 0);
    EXPECT_EQ(read_file("trans_out.txt"), "mine");

    // A project run deletes neither of the two names.
    write_file("dum_tav.tvp", "mine too");
    write_file("s.tvs", "TaskNumber=0\n");
    EXPECT_EQ(tavicore({"cats.tvp", "s.tvs"}).status, 0);
    EXPECT_EQ(read_file("trans_out.txt"), "mine");
    EXPECT_EQ(read_file("dum_tav.tvp"), "mine too");
}

TEST_F(TranslateE2E, IntermediateStaysInAnotherWorkingDirectory)
{
    std::filesystem::create_directory("work");
    std::filesystem::create_directory("in");
    write_file("in/cats.tvp", small_project);
    write_run_file({cwd() + "/work", "translate", "Tavimoro", "Mega", "in/cats.tvp", "out.meg"});
    EXPECT_EQ(tavicore().status, 0);
    EXPECT_TRUE(exists("work/dum_tav.tvp"));
    EXPECT_FALSE(exists("trans_out.txt"));
    std::string const log = read_file("in/Tavimoro_log.txt");
    EXPECT_NE(log.find("Log file path: in/Tavimoro_log.txt\nCore Program Directory: " + cwd() + "/work/\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\tReading  in/cats.tvp ...\tdone.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("    Writing  out.meg... done.\n"), std::string::npos) << log;
}

TEST_F(TranslateE2E, MantelSectionInTheIdentifierSyntax)
{
    std::string project = small_project;
    project += "[[Mantel]]\n"
               "  matrixsize = 3\n"
               "  matrixnumber = 2\n"
               "  ymatrix = \"fst\"\n"
               "  ymatrixlabels = \"A\" \"B\" \"C\"\n"
               "  distmatmantel = {\n0\n1 0\n2 3 0\n}\n"
               "  usedymatrixlabels = { \"A\" \"B\" }\n";
    write_file("m.tvp", project);
    write_run_file({cwd(), "translate", "Tavimoro", "Genepop", "m.tvp", "m.gen"});
    EXPECT_EQ(tavicore().status, 0);
    std::string const log = read_file("Tavimoro_log.txt");
    EXPECT_EQ(log.find("Translator is unable to open the Tavimoro File"), std::string::npos) << log;
    EXPECT_NE(log.find("\tReading mantel section ...\tdone ! ("), std::string::npos) << log;
    EXPECT_EQ(read_file("m.gen").substr(0, 20), "Title line:\"Cats\"\nLo");
}

}  // namespace
