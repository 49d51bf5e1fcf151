// End-to-end runs of a project through the tavicore binary: the result
// directory with its document, browser files and log; a batch that meets a
// missing project after a good one; the same project run twice with the
// second run continuing the first one's document, in HTML and in XML.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "app/tavicore_fixture.h"

namespace fs = std::filesystem;

namespace {

bool on_path(char const* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Number of times needle occurs in text.
size_t occurrences(std::string const& text, std::string const& needle)
{
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
    return n;
}

std::set<std::string> files_in(std::string const& path)
{
    std::set<std::string> names;
    for (auto const& entry : fs::directory_iterator(path)) names.insert(entry.path().filename().string());
    return names;
}

class ProjectRunEndToEnd : public TavicoreTest {
protected:
    void write_settings(int xml) { write_file("S0.tvs", "TaskNumber=0\nXMLOutput=" + std::to_string(xml) + "\n"); }
    // A run file over the given project blocks (path, append flag, keep flag).
    void write_run_file(std::string const& blocks)
    {
        write_file("tav_run.txt", cwd() + "\nuse_spe_settings\nS0.tvs\n" + blocks + "end\n");
    }
};

// The progress of a run goes to the console only: between the project's
// start and end lines come the progress lines (how many depends on the
// speed of the machine: pairwise FST with 20000 permutations reports every
// 100), and none of them reaches the result document or the log.
TEST_F(ProjectRunEndToEnd, ProgressGoesToTheConsoleOnly)
{
    write_file("F1.tvp", four_sample_project());
    write_file("S1.tvs", "TaskNumber=1024\nXMLOutput=0\nComputePairwiseFST=1\nNumPermutationsFST=20000\n");
    TavicoreRun const r = tavicore({"F1.tvp", "S1.tvs"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(console_frame(r.out), "Project F1.tvp ...\nProject F1.tvp done in <time>\nTavicore terminated gracefully\n");
    std::string const doc = read_file("F1.res/F1.htm");
    std::string const log = read_file("F1.res/Tavimoro_log.txt");
    std::string const last = "Tavicore terminated gracefully\n";
    std::string const console = r.out.substr(0, r.out.size() - last.size());
    for (std::size_t at = 0, end; at < console.size(); at = end + 1) {
        end = console.find('\n', at);
        std::string const line = console.substr(at, end - at);
        EXPECT_EQ(doc.find(line), std::string::npos) << line;
        EXPECT_EQ(log.find(line), std::string::npos) << line;
    }

    // run_silent: nothing but the entry point's own lines.
    TavicoreRun const silent = tavicore({"F1.tvp", "S1.tvs", "run_silent"});
    EXPECT_EQ(silent.out, "Running tavicore in silent mode ...\nTavicore terminated gracefully\n");
}

TEST_F(ProjectRunEndToEnd, OneProjectGivesItsResultDirectory)
{
    write_file("F1.tvp", four_sample_project());
    write_settings(0);
    TavicoreRun const r = tavicore({"F1.tvp", "S0.tvs"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(console_frame(r.out), "Project F1.tvp ...\nProject F1.tvp done in <time>\nTavicore terminated gracefully\n");

    // The cleaned copy of the project is gone at the end.
    EXPECT_EQ(files_in("F1.res"),
              (std::set<std::string>{"F1.htm", "F1_main.htm", "F1_tree.htm", "F1.js", "Tavimoro_log.txt"}));
    std::string const doc = read_file("F1.res/F1.htm");
    std::string const expected[] = {"RUN NUMBER 1 (", std::string(68, '/'), "Project information:",
                                    "END OF RUN NUMBER 1 (", "Total computing time for this run : "};
    for (std::string const& text : expected) EXPECT_NE(doc.find(text), std::string::npos) << text;
    EXPECT_TRUE(has_line(doc, "\tNbSamples      =  4"));
    EXPECT_TRUE(has_line(doc, "\tDataType       =  DNA"));
    std::string const log = read_file("F1.res/Tavimoro_log.txt");
    EXPECT_TRUE(has_line(log, "Successful run of F1.tvp")) << log;
    EXPECT_FALSE(exists("tav_pro.txt"));
}

// A missing project ends the batch before it is run: "error" is signalled in
// "tav_pro.txt" and nothing is written for it.
TEST_F(ProjectRunEndToEnd, MissingProjectAfterAGoodOneEndsTheBatch)
{
    write_file("F1.tvp", four_sample_project());
    write_settings(0);
    write_run_file("F1.tvp\n0\n0\ngone.tvp\n0\n0\n");
    TavicoreRun const r = tavicore();
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(has_line(read_file("F1.res/Tavimoro_log.txt"), "Successful run of F1.tvp"));
    EXPECT_NE(read_file("F1.res/F1.htm").find("END OF RUN NUMBER 1 ("), std::string::npos);
    EXPECT_EQ(read_file("tav_pro.txt"), "error\n");
    EXPECT_FALSE(exists("gone.res"));
}

TEST_F(ProjectRunEndToEnd, SecondRunContinuesTheHtmlDocument)
{
    write_file("F1.tvp", four_sample_project());
    write_settings(0);
    write_run_file("F1.tvp\n0\n0\nF1.tvp\n1\n0\n");
    TavicoreRun const r = tavicore();
    EXPECT_EQ(r.status, 0);
    std::string const doc = read_file("F1.res/F1.htm");
    EXPECT_EQ(occurrences(doc, "\n<html>"), 1u) << doc;
    EXPECT_EQ(occurrences(doc, "\nRUN NUMBER 1 ("), 1u);
    EXPECT_EQ(occurrences(doc, "\nRUN NUMBER 2 ("), 1u);
    EXPECT_LT(doc.find("END OF RUN NUMBER 1 ("), doc.find("\n<PRE>\n", doc.find("END OF RUN NUMBER 1 (")));
    EXPECT_LT(doc.find("END OF RUN NUMBER 1 ("), doc.find("RUN NUMBER 2 ("));
    // Both runs have their folder in one navigation tree.
    EXPECT_EQ(occurrences(read_file("F1.res/F1.js"), "Run of "), 2u);
}

TEST_F(ProjectRunEndToEnd, SecondRunContinuesTheXmlDocument)
{
    write_file("F1.tvp", four_sample_project());
    write_settings(1);
    write_run_file("F1.tvp\n0\n0\nF1.tvp\n1\n0\n");
    TavicoreRun const r = tavicore();
    EXPECT_EQ(r.status, 0);
    std::string const doc = read_file("F1.res/F1.xml");
    EXPECT_EQ(occurrences(doc, "<?xml version"), 1u) << doc;
    EXPECT_EQ(occurrences(doc, "</Tavimoro>"), 1u) << doc;
    EXPECT_LT(doc.find("RUN NUMBER 2 ("), doc.find("</Tavimoro>"));
    EXPECT_EQ(doc.substr(doc.size() - std::string("</data>\n\n</Tavimoro>\n\n").size()),
              "</data>\n\n</Tavimoro>\n\n");
    EXPECT_EQ(occurrences(doc, "\nRUN NUMBER 1 ("), 1u);
    if (!on_path("xmllint")) GTEST_SKIP() << "xmllint is not installed";
    EXPECT_EQ(std::system(("xmllint --noout '" + (dir / "F1.res/F1.xml").string() + "'").c_str()), 0);
}

}  // namespace
