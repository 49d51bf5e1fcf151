// What standard error says at the end of a batch that stopped early and of
// a translation whose input could not give a sound output: the user learns
// which listed projects were not run, and a damaged or empty translation is
// never written.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "app/tavicore_fixture.h"

namespace {

std::string const one_sample_project =
    "[Profile]\nNbSamples=1\nDataType=DNA\nGenotypicData=0\nLocusSeparator=NONE\n[Data]\n[[Samples]]\n"
    "SampleName=\"a\"\nSampleSize=2\nSampleData={\nh1 1 A\nh2 1 C\n}\n";

class BatchReports : public TavicoreTest {};

// Projects listed, the second missing, or stopped (SIGTERM, as Ctrl-C or a
// job's time limit) as it starts (its project file opened) or as it writes
// its results (its document opened): the batch stops there,
// names it and those listed after it as not run, and runs none of them;
// the run stopped says what it was doing first. A missing project is
// counted with the others.
TEST_F(BatchReports, StoppedBatchNamesEveryProjectItDidNotRun)
{
    std::string const not_run = "tavicore: the batch stopped at b.tvp; the projects listed after it were not run:\n"
                                "tavicore: not run: c.tvp\n"
                                "tavicore: not run: d.tvp\n";
    struct Row {
        char const* what;
        std::vector<std::string> environment;
        int status, signal;
        std::string err;
        bool result_folder;   // the one of the project stopped at
    };
    Row const rows[] = {
        {"missing", {}, 1, 0,
         "tavicore: project file not found: b.tvp\n" + not_run + "tavicore: 1 of 4 projects failed, 2 not run\n", false},
        {"stopped as it starts", stop_environment("b.tvp", 1, SIGTERM), -1, SIGTERM,
         "tavicore: the run was stopped while it was starting\n" + not_run, false},
        {"stopped as it writes its results", stop_environment("b.htm", 1, SIGTERM), -1, SIGTERM,
         "tavicore: the run was stopped while it was writing its results: its cleaned copies and staged files are "
         "removed\n" + not_run, true},
    };
    for (Row const& row : rows) {
        for (char const* res : {"a.res", "b.res", "c.res", "d.res"}) std::filesystem::remove_all(res);
        for (char const* project : {"a.tvp", "b.tvp", "c.tvp", "d.tvp"}) write_file(project, one_sample_project);
        if (row.signal == 0) std::filesystem::remove("b.tvp");
        write_file("s.tvs", "TaskNumber=1\nXMLOutput=0\n");
        write_file("tav_run.txt",
                   cwd() + "\nuse_spe_settings\ns.tvs\na.tvp\n0\n0\nb.tvp\n0\n0\nc.tvp\n0\n0\nd.tvp\n1\n0\nend\n");
        TavicoreRun const r = run_tavicore(dir, {}, RLIM_INFINITY, row.environment);
        EXPECT_EQ(r.status, row.status) << row.what;
        EXPECT_EQ(r.signal, row.signal) << row.what;
        EXPECT_EQ(r.err, row.err) << row.what;
        EXPECT_TRUE(exists("a.res/a.htm")) << row.what;
        EXPECT_EQ(exists("b.res"), row.result_folder) << row.what;
        EXPECT_FALSE(exists("c.res")) << row.what;
        EXPECT_FALSE(exists("d.res")) << row.what;
    }
}

// A missing project listed last stops nothing that was listed: the count is
// the one it was.
TEST_F(BatchReports, MissingLastProjectLeavesNothingUnrun)
{
    write_file("a.tvp", one_sample_project);
    write_file("s.tvs", "TaskNumber=1\nXMLOutput=0\n");
    write_file("tav_run.txt", cwd() + "\nuse_spe_settings\ns.tvs\na.tvp\n0\n0\nnosuch.tvp\n0\n0\nend\n");
    TavicoreRun const r = tavicore();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tavicore: project file not found: nosuch.tvp\ntavicore: 1 of 2 projects failed\n");
}

// A flag word on the title line of glbstreams.txt selects nothing: standard
// error names it, the project runs and the run succeeds.
TEST_F(BatchReports, FlagWordOnTheTitleLineOfTheSelectionIsNamed)
{
    write_file("a.tvp", one_sample_project);
    write_file("s.tvs", "TaskNumber=1\nXMLOutput=0\n");
    write_file("glbstreams.txt", "_GENE_DIVERSITY_\n");
    TavicoreRun const r = tavicore({"a.tvp", "s.tvs", "run_silent"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "tavicore: WARNING: glbstreams.txt: the flag word on line 1 (_GENE_DIVERSITY_) selects nothing: "
                     "the first line is the file's title and is not read; write it on line 2 or below\n");
    EXPECT_TRUE(exists("a.res/a.htm"));
    EXPECT_FALSE(exists("gen_div.sum"));
}

class TranslationReports : public TavicoreTest {
protected:
    TavicoreRun translate(std::string const& from, std::string const& to, std::string const& input,
                          std::string const& output, char const* genotypic = "1")
    {
        write_file("tav_run.txt", cwd() + "\ntranslate\n" + from + "\n" + to + "\n" + input + "\n" + output + "\n" +
                                      genotypic + "\n");
        return tavicore();
    }
};

// An individual without its comma merges two individuals into one of three
// loci: the data check logs an ERROR, and no damaged project is written.
TEST_F(TranslationReports, ErrorInTheDataWritesNothing)
{
    write_file("bad.gen", "title\nloc1\nPop\nind1, 0102\nind2 0303\nind3, 01\n");
    TavicoreRun const r = translate("Genepop", "Tavimoro", "bad.gen", "bad.tvp");
    EXPECT_EQ(r.status, 1);
    std::string const reason = "reading bad.gen logged errors (see Tavimoro_log.txt): bad.tvp was not written";
    EXPECT_EQ(r.err, "tavicore: " + reason + "\n");
    std::string const log = read_file("Tavimoro_log.txt");
    EXPECT_TRUE(has_line(log, "ERROR: " + reason)) << log;
    EXPECT_EQ(log.find("Writing"), std::string::npos) << log;
    EXPECT_FALSE(exists("bad.tvp"));
}

// An input that is a directory gave an empty output and "done.". It is
// now refused before anything is written, the log included.
TEST_F(TranslationReports, InputThatIsADirectoryWritesNothing)
{
    std::filesystem::create_directory("indir");
    TavicoreRun const r = translate("Genepop", "Mega", "indir", "out.meg");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tavicore: input file indir is a directory, not a file\n");
    EXPECT_FALSE(exists("Tavimoro_log.txt"));
    EXPECT_FALSE(exists("out.meg"));
}

// Warnings only (a sample size that the individuals do not match): the
// output is written and standard error says how the translation ended.
TEST_F(TranslationReports, WarningsOnlyWriteTheOutputAndSaySo)
{
    // Read as haploid, the second alleles are dropped with a WARNING.
    write_file("ok.gen", "title\nloc1\nPop\nind1, 0102\nind2, 0303\n");
    TavicoreRun const r = translate("Genepop", "Tavimoro", "ok.gen", "ok.tvp", "0");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(exists("ok.tvp"));
    EXPECT_EQ(r.err,
              "tavicore: translation of ok.gen into ok.tvp ended with 1 warnings or errors, see "
              "Tavimoro_log.txt\n");
}

}  // namespace
