// The project record and its run, driven in process as the batch driver
// drives it: a valid project, a log open in its result directory and the
// settings set by the test. Covers the run's refusals, a complete run with
// its banners and project information, a reading failure, a failed run
// check, the run numbers of a batch, the removal of the locus separator,
// the emptying of the project between runs and its destruction.
#include "project/project.h"

#include <gtest/gtest.h>

#include "project/four_sample_project.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "foundation/errors.h"
#include "project/population.h"
#include "app/batch_driver.h"
#include "project/project_run_fixture.h"
#include "report/scratch_dir.h"
#include "report/xml_tags.h"

namespace fs = std::filesystem;

namespace {

char const* const four_samples = tavi_test::four_sample_project_text;

// Every required profile keyword, but no samples: the reader fails.
char const* const no_samples = R"([Profile]
  Title="Empty"
  NbSamples=1
  DataType=DNA
  GenotypicData=0
  LocusSeparator=NONE
[Data]
)";

std::string const banner_rule(68, '/');

class ProjectRunTest : public ProjectRunFixture {
protected:
    // Runs the project file name holding text with the project marked valid,
    // an HTML result and the tasks given (none by default), as the driver
    // would.
    int run(Project& p, std::string const& name, std::string const& text, std::int64_t tasks = 0)
    {
        write_file(name, text);
        settings::input_file = name.c_str();
        p.ValidProject = 1;
        p.Settings.XMLOutput = 0;
        p.Settings.TaskNumber = tasks;
        p.Settings.append_flag = 0;
        return p.run();
    }

    static std::set<std::string> files_in(std::string const& path)
    {
        std::set<std::string> names;
        for (auto const& entry : fs::directory_iterator(path)) names.insert(entry.path().filename().string());
        return names;
    }

    // The text between the first occurrence of from and the next of to.
    static std::string between(std::string const& text, std::string const& from, std::string const& to)
    {
        size_t const start = text.find(from);
        if (start == std::string::npos) return "";
        size_t const end = text.find(to, start + from.size());
        return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
};

TEST_F(ProjectRunTest, InvalidProjectWritesOnlyItsLogLine)
{
    Project p;
    write_file("F1.tvp", four_samples);
    settings::input_file = "F1.tvp";
    EXPECT_EQ(p.RunNumber, 0);
    EXPECT_EQ(p.run(), 0);
    EXPECT_EQ(log(), "\n No valid project is opened....\n");
    EXPECT_EQ(files_here(), (std::set<std::string>{"F1.tvp", "log"}));
    EXPECT_EQ(p.RunNumber, 0);
}

TEST_F(ProjectRunTest, MissingProjectFileIsRefusedBeforeAnythingIsWritten)
{
    Project p;
    p.ValidProject = 1;
    settings::input_file = "gone.tvp";
    EXPECT_EQ(p.run(), 0);
    std::string const text = log();
    EXPECT_NE(text.find(" #[ERROR # "), std::string::npos) << text;
    EXPECT_NE(text.find("] from function \"Project::run()\" : unable to open project file\n"), std::string::npos)
        << text;
    EXPECT_EQ(files_here(), std::set<std::string>{"log"});
    EXPECT_EQ(p.RunNumber, 0);
}

// A result document that cannot be opened (here a directory stands in its
// place) fails the run instead of reporting a run whose results are lost.
TEST_F(ProjectRunTest, UnopenableResultDocumentFailsTheRun)
{
    Project p;
    fs::create_directories("F1.res/F1.htm");
    EXPECT_EQ(run(p, "F1.tvp", four_samples), 0);
    std::string const text = log();
    EXPECT_NE(text.find("\nUnable to open the result document F1.res/F1.htm\n"), std::string::npos) << text;
    EXPECT_NE(text.find("] from function \"Project::run()\" : invalid stream\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Successful run"), std::string::npos) << text;
    EXPECT_EQ(files_in("F1.res"), std::set<std::string>{"F1.htm"});   // the cleaned copy is gone
}

TEST_F(ProjectRunTest, CompleteRunWritesBannersAndProjectInformation)
{
    Project p;
    p.Settings.IncludeIndividualLevel = 1;
    ASSERT_EQ(run(p, "F1.tvp", four_samples), 1);

    std::string const doc = read_file("F1.res/F1.htm");
    std::string const head = "\n<html>\n<!--Tavimoro results file-->\n";
    EXPECT_EQ(doc.substr(0, head.size()), head);
    std::string const start = between(doc, "\n" + banner_rule + "\nRUN NUMBER 1 (", ")\n");
    ASSERT_FALSE(start.empty()) << doc;
    std::string const start_time = start.substr(start.find('(') + 1);
    EXPECT_EQ(start_time.size(), std::string("05/03/24 at 14:07:09").size()) << start_time;
    EXPECT_NE(doc.find(start + ")\n" + banner_rule + "\n\n"), std::string::npos) << doc;
    // Haplotypic data: no phase and recessive lines.
    EXPECT_NE(doc.find("\nProject information:\n--------------------\n\tNbSamples      =  4\n"
                       "\tDataType       =  DNA\n\tGenotypicData  =  0\n\n"),
              std::string::npos)
        << doc;
    std::string const end = between(doc, "\n" + banner_rule + "\nEND OF RUN NUMBER 1 (", " ms\n");
    ASSERT_FALSE(end.empty()) << doc;
    EXPECT_NE(end.find(")\nTotal computing time for this run : "), std::string::npos) << end;
    std::string const foot = " ms\n" + banner_rule + "\n\n\n</body>\n</PRE>\n</html>\n\n";
    EXPECT_EQ(doc.substr(doc.size() - foot.size()), foot);
    EXPECT_LT(doc.find("Project information:"), doc.find("END OF RUN NUMBER 1"));

    std::string const text = log();
    EXPECT_NE(text.find(banner_rule + "\nRUN NUMBER 1 (" + start_time + ")\n" + banner_rule +
                        "\n\n\nReading Project: \n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n" + std::string(72, '-') + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n" + banner_rule + "\nEND OF RUN NUMBER 1 ("), std::string::npos) << text;

    // The settings leaf and its anchor on the run stamp.
    my_string stamp = start_time.c_str();
    stamp.remove_blanks();
    stamp.convert_to_underline();
    EXPECT_NE(doc.find(std::string(stamp.text()) + "_run_information"), std::string::npos) << doc;
    EXPECT_NE(read_file("F1.res/F1.js").find("\"Settings\""), std::string::npos);

    // Result browser files beside the document; the cleaned copy is gone.
    EXPECT_EQ(files_in("F1.res"), (std::set<std::string>{"F1.htm", "F1_main.htm", "F1_tree.htm", "F1.js"}));
    EXPECT_EQ(p.RunNumber, 1);
    EXPECT_EQ(p.ValidProject, 1);
    EXPECT_EQ(p.Settings.IncludeIndividualLevel, 0);   // haplotypic data
}

TEST_F(ProjectRunTest, RunSetsTheNamesOfItsFiles)
{
    Project p;
    ASSERT_EQ(run(p, "F1.tvp", four_samples), 1);
    std::string const wd = TavimoroExeDirectory.text();
    struct Name {
        char const* what;
        my_string const& value;
        std::string expected;
    };
    Name const names[] = {
        {"input file", settings::input_file, "F1.res/F1.tvp"},
        {"result document", p.Settings.result_doc_path, "F1.res/F1.htm"},
        // Every file of the run carries its name in the result directory:
        // the writers stage it in F1.htm.tmp/ under that name and the run
        // puts it in place when it ends.
        {"copy of the result name", p.Settings.result_doc_copy, "F1.res/F1.htm"},
        {"project directory", p.Settings.project_dir, "F1.res/"},
        {"result directory", p.Settings.result_dir, "F1.res/"},
        {"linkage file", p.Settings.ld_file_name, "F1.res/ld_dis.xl"},
        {"tree page", p.Settings.tree_page_path, "F1.res/F1_tree.htm"},
        {"menu file", p.Settings.tree_data_path, "F1.res/F1.js"},
        {"frame page", p.Settings.frame_page_path, "F1.res/F1_main.htm"},
        {"program directory", p.Settings.script_dir, wd},
        {"style sheet", p.Settings.tree_style_path, wd + "ftie4style.css"},
        {"menu script", p.Settings.tree_script_path, wd + "ftiens4.js"},
    };
    for (auto const& n : names) EXPECT_EQ(std::string(n.value.text()), n.expected) << n.what;
    EXPECT_EQ(std::string(p.Settings.run_stamp.text()).find(' '), std::string::npos);
}

TEST_F(ProjectRunTest, ProjectIsEmptiedAndDetachedAfterARun)
{
    Project p;
    Samples* const own_samples = p.SampleSet.get();
    Structure* const own_structure = p.GeneticStructure.get();
    ASSERT_EQ(run(p, "F1.tvp", four_samples), 1);
    EXPECT_EQ(p.SampleSet.get(), own_samples);
    EXPECT_EQ(p.GeneticStructure.get(), own_structure);
    EXPECT_EQ(p.SampleSet->Populations.count(), 0);
    EXPECT_EQ(p.HaplotypeList.haplotypes.count(), 0);
    EXPECT_STREQ(p.HaplotypeList.name.text(), "no_name");
    EXPECT_EQ(p.AlleleDatabase.loci.count(), 0);
    EXPECT_EQ(p.PooledSample, nullptr);
    // No stale pointer to the closed document is left behind.
    EXPECT_EQ(E.result_file, nullptr);
    EXPECT_EQ(p.Settings.result_file, nullptr);
}

TEST_F(ProjectRunTest, ReadingFailureClosesTheDocumentWithoutEndBanner)
{
    Project p;
    EXPECT_EQ(run(p, "B.tvp", no_samples), 0);
    std::string const doc = read_file("B.res/B.htm");
    EXPECT_NE(doc.find("\nRUN NUMBER 1 ("), std::string::npos) << doc;
    // The reader's report is echoed into the document while it is open.
    EXPECT_NE(doc.find("] : missing required keywords definition in project file\n"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("END OF RUN NUMBER"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("Project information:"), std::string::npos) << doc;
    std::string const foot = "\n</body>\n</PRE>\n</html>\n\n";
    EXPECT_EQ(doc.substr(doc.size() - foot.size()), foot);
    EXPECT_NE(log().find("\nError opening project... B.tvp\n"), std::string::npos) << log();
    EXPECT_EQ(read_file("tav_pro.txt"), "error\n");
    EXPECT_FALSE(fs::exists("B.res/B.tvp"));
    EXPECT_EQ(E.result_file, nullptr);
    EXPECT_EQ(p.Settings.result_file, nullptr);
    EXPECT_EQ(p.RunNumber, 1);
    EXPECT_EQ(p.Refused, DataRefusal::unread);
}

// The run tells the driver why its document holds no results: a project
// whose data do not allow a task asked (a known gametic phase with
// recessive alleles, for an AMOVA); the next run starts without it.
TEST_F(ProjectRunTest, RunSaysWhyItsDocumentHoldsNoResults)
{
    Project p;
    std::string const recessive = R"([Profile]
  Title="Recessive"
  NbSamples=1
  DataType=STANDARD
  GenotypicData=1
  GameticPhase=1
  RecessiveData=1
  RecessiveAllele="x"
  LocusSeparator=WHITESPACE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="A"
  SampleSize=2
  SampleData={
    a1 1 1
         2
    a2 1 1
         1
}
)";
    EXPECT_EQ(run(p, "R.tvp", recessive, 512), 0);
    EXPECT_EQ(p.Refused, DataRefusal::tasks_not_possible);
    EXPECT_TRUE(p.ResultsInPlace);
    EXPECT_NE(read_file("R.res/R.htm").find("One of the scheduled task is not possible with these data,"),
              std::string::npos);
    ASSERT_EQ(run(p, "F1.tvp", four_samples), 1);
    EXPECT_EQ(p.Refused, DataRefusal::none);
}

TEST_F(ProjectRunTest, RunNumbersCountEveryRunThatOpenedItsDocument)
{
    Project p;
    ASSERT_EQ(run(p, "F1.tvp", four_samples), 1);
    ASSERT_EQ(run(p, "B.tvp", no_samples), 0);
    settings::input_file = "gone.tvp";   // refused before its document: not counted
    ASSERT_EQ(p.run(), 0);
    ASSERT_EQ(run(p, "F1.tvp", four_samples), 1);
    EXPECT_EQ(p.RunNumber, 3);
    std::string const doc = read_file("F1.res/F1.htm");
    EXPECT_NE(doc.find("\nRUN NUMBER 3 ("), std::string::npos);
    EXPECT_NE(doc.find("\nEND OF RUN NUMBER 3 ("), std::string::npos);
    // The log names the title the profile held before the run read its own.
    EXPECT_NE(log().find("\nReading Project: Empty\n"), std::string::npos) << log();
}

TEST_F(ProjectRunTest, GenotypicDataShowPhaseAndLimitTheIndividualLevel)
{
    struct Case {
        int phase;
        int conventional_fst;
        int individual_level;   // IncludeIndividualLevel after the run
    };
    Case const cases[] = {{1, 1, 1}, {0, 0, 1}, {0, 1, 0}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.phase * 10 + c.conventional_fst);
        std::string const project = "[Profile]\n Title=\"G\"\n NbSamples=1\n DataType=DNA\n GenotypicData=1\n"
                                    " GameticPhase=" + std::to_string(c.phase) + "\n LocusSeparator=NONE\n"
                                    "[Data]\n[[Samples]]\n SampleName=\"S\"\n SampleSize=2\n SampleData={\n"
                                    "  i1 1 ACGT\n       ACGA\n  i2 1 ACGA\n       ACGA\n}\n";
        Project p;
        p.Settings.RecessiveAllelesEM = 1;
        p.Settings.ComputeConventionalFST = c.conventional_fst;
        p.Settings.IncludeIndividualLevel = 1;
        ASSERT_EQ(run(p, "G.tvp", project), 1);
        EXPECT_NE(read_file("G.res/G.htm")
                      .find("\tGenotypicData  =  1\n\tGameticPhase   =  " + std::to_string(c.phase) +
                            "\n\tRecessiveData  =  1\n\n"),
                  std::string::npos);
        EXPECT_EQ(p.Settings.IncludeIndividualLevel, c.individual_level);
        EXPECT_EQ(p.Settings.genotypic_data, 1);
        EXPECT_EQ(p.Settings.gametic_phase, c.phase);
    }
}

TEST_F(ProjectRunTest, LocusSeparatorOfRflpDataIsRemoved)
{
    struct Case {
        char const* type;
        char const* data;            // two haplotypes of four loci
        bool removed;
        char separator_after;
    };
    Case const cases[] = {
        {"RFLP", "  h1 1 0 1 1 0\n  h2 1 0 1 0 0\n", true, '\0'},
        {"MICROSAT", "  h1 1 101 99 120 87\n  h2 1 103 99 120 87\n", false, ' '},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.type);
        std::string const project = std::string("[Profile]\n Title=\"R\"\n NbSamples=1\n DataType=") + c.type +
                                    "\n GenotypicData=0\n LocusSeparator=WHITESPACE\n MissingData='?'\n[Data]\n"
                                    "[[Samples]]\n SampleName=\"S\"\n SampleSize=2\n SampleData={\n" +
                                    c.data + "}\n";
        fs::remove_all("R.res");
        E.init_log_file("log/Tavimoro_log.txt", false);
        Project p;
        ASSERT_EQ(run(p, "R.tvp", project), 1);
        std::string const doc_warning = "\nWarning: The locus separator has been removed\n-------\n\n";
        std::string const log_warning = "\nWarning: The locus separator has been removed\n\n";
        EXPECT_EQ(read_file("R.res/R.htm").find(doc_warning) != std::string::npos, c.removed);
        EXPECT_EQ(log().find(log_warning) != std::string::npos, c.removed);
        EXPECT_EQ(ProfileSettings::LocusSeparator, c.separator_after);
    }
}

TEST_F(ProjectRunTest, RunCheckNeedsSamples)
{
    Project p;
    EXPECT_EQ(p.make_run_possible(), 0);
    EXPECT_NE(log().find("] from function \"Project::make_run_possible()\" : no samples have been defined\n"),
              std::string::npos)
        << log();
}

TEST_F(ProjectRunTest, CleanEmptiesTheProjectAndRemovesTheTranslatorFiles)
{
    for (char const* name : {"trans_out.txt", "dum_tav.tvp", "keep.txt"}) write_file(name, "x");
    std::ostringstream doc;
    E.result_file = &doc;
    Project p;
    p.HaplotypeList.name = "list";
    // Files of those names that the translator did not make stay.
    p.clean();
    EXPECT_EQ(E.result_file, nullptr);
    EXPECT_STREQ(p.HaplotypeList.name.text(), "no_name");
    EXPECT_EQ(files_here(), (std::set<std::string>{"dum_tav.tvp", "keep.txt", "log", "trans_out.txt"}));
    // Those it made go, in whatever directory they are, and only they.
    std::filesystem::create_directory("work");
    std::string here = "./trans_out_XXXXXX.txt";
    std::string there = "work/dum_tav_XXXXXX.tvp";
    ASSERT_TRUE(p.TranslatorFiles.make(here).is_open());
    ASSERT_TRUE(p.TranslatorFiles.make(there).is_open());
    EXPECT_TRUE(std::filesystem::exists(here) && std::filesystem::exists(there));
    p.clean();
    EXPECT_EQ(files_here(), (std::set<std::string>{"dum_tav.tvp", "keep.txt", "log", "trans_out.txt", "work"}));
    EXPECT_TRUE(std::filesystem::is_empty("work"));
    // A file made again under a name it had is not among them any more.
    write_file(there, "x");
    p.clean();
    EXPECT_TRUE(std::filesystem::exists(there));
}

// A sample that counts its destructions.
struct CountedSample : Population {
    explicit CountedSample(int& deleted) : deleted_(deleted) {}
    ~CountedSample() override { ++deleted_; }
    int& deleted_;
};

TEST_F(ProjectRunTest, DestroyingAProjectDeletesEverySampleOnce)
{
    int deleted = 0;
    {
        Project p;
        for (int i = 0; i < 3; ++i) p.SampleSet->Populations.Add(new CountedSample(deleted));
    }
    EXPECT_EQ(deleted, 3);
}

TEST(ComputingTime, HoursMinutesSecondsAndMilliseconds)
{
    struct Case {
        long ms;
        char const* text;
    };
    Case const cases[] = {
        {0, "0h 0m 0s 0 ms"},
        {999, "0h 0m 0s 999 ms"},
        {59999, "0h 0m 59s 999 ms"},
        {3600000, "1h 0m 0s 0 ms"},
        {3723456, "1h 2m 3s 456 ms"},   // 1 h 2 min 3.456 s
        {90061001, "25h 1m 1s 1 ms"},
    };
    for (auto const& c : cases) EXPECT_STREQ(computing_time_text(c.ms).text(), c.text) << c.ms;
}

}  // namespace
