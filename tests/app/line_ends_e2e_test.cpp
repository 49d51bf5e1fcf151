// End-to-end runs of one project and its settings written with each of the
// three line ends (LF, CR LF, CR alone as classic Mac editors write): every
// run reads the same settings and the same samples, and ends in the time the
// analyses asked for take. A settings file with carriage returns alone was
// read as one line, in which every key took the digits after the first '='
// (57,701,010 permutations instead of 100).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/tavicore_fixture.h"

namespace {

// Two DNA samples in one group.
constexpr char const* project = R"([Profile]
  Title="CR settings"
  NbSamples=2
  DataType=DNA
  GenotypicData=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="A"
  SampleSize=6
  SampleData={
    a1 3 ACGTACGTAC
    a2 3 ACGTACGTAT
  }
  SampleName="B"
  SampleSize=6
  SampleData={
    b1 2 ACTTACGTAT
    b2 4 ACGTACGTAC
  }
[[Structure]]
  StructureName="one group"
  NbGroups=1
  Group={
    "A"
    "B"
  }
)";

// Standard indices, Tajima's D with 100 simulations and an AMOVA with 100
// permutations.
constexpr char const* settings_text = R"([Setting for Calculations]
TaskNumber=577
XMLOutput=0
DeletionWeight=1.0
TransitionWeight=1.0
ComputeStandardDiversityIndices=1
NumSimulFuTest=100
HaplAMOVA=1
NumPermutationsAMOVA=100
)";

std::string with_line_ends(std::string const& text, std::string const& end)
{
    std::string out;
    for (char c : text) out += c == '\n' ? end : std::string(1, c);
    return out;
}

class LineEnds : public TavicoreTest {
protected:
    struct Outcome {
        TavicoreRun run;
        std::string log;
        std::string doc;
    };

    Outcome run_with(std::string const& project_end, std::string const& settings_end)
    {
        std::filesystem::remove_all("p.res");
        write_file("p.tvp", with_line_ends(project, project_end));
        write_file("p.tvs", with_line_ends(settings_text, settings_end));
        Outcome o{tavicore({"p.tvp", "p.tvs", "run_silent"}), "", ""};
        o.log = read_file("p.res/Tavimoro_log.txt");
        o.doc = read_file("p.res/p.htm");
        return o;
    }

    // The settings block of the document and its lines that do not depend
    // on random numbers: what each sample's data and the settings give.
    static std::string read_values(std::string const& doc)
    {
        static char const* const labels[] = {"Sample size   ", "No. of sites with substitutions",
                                             "Mean No. of pairwise differences", "Tajima's D   ",
                                             "No. of simulations   "};
        std::size_t const start = doc.find("Settings used for Calculations");
        std::string values =
            (start == std::string::npos ? "" : doc.substr(start, doc.find("\n\n=====", start) - start)) + "\n";
        for (std::size_t at = 0, end; at < doc.size(); at = end + 1) {
            end = std::min(doc.find('\n', at), doc.size());
            std::string const line = doc.substr(at, end - at);
            for (char const* label : labels)
                if (line.rfind(label, 0) == 0) values += line + "\n";
        }
        return values;
    }
};

TEST_F(LineEnds, EveryLineEndReadsAlike)
{
    struct Case {
        char const* what;
        char const* project_end;
        char const* settings_end;
    };
    Case const cases[] = {
        {"settings with carriage returns alone", "\n", "\r"},
        {"settings with CR LF", "\n", "\r\n"},
        {"project and settings with carriage returns alone", "\r", "\r"},
        {"project and settings with CR LF", "\r\n", "\r\n"},
    };
    Outcome const lf = run_with("\n", "\n");
    ASSERT_EQ(lf.run.status, 0) << lf.run.err;
    std::string const values = read_values(lf.doc);
    // Worked out by hand from the data and the settings: A has one site
    // with substitutions, pi = 3 * 3 / 15 = 0.6; B two sites, pi = 2 * (2 *
    // 4) / 15 = 1.06667; 100 permutations and 100 simulations.
    for (char const* line : {"        No. of Permutations = 100",
                             "No. of sites with substitutions (S)   :        1",
                             "Mean No. of pairwise differences (Pi) :  0.60000",
                             "No. of sites with substitutions (S)   :        2",
                             "Mean No. of pairwise differences (Pi) :  1.06667",
                             "No. of simulations                    :      100"})
        EXPECT_NE(values.find(std::string("\n") + line + "\n"), std::string::npos) << line << "\n" << values;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome const o = run_with(c.project_end, c.settings_end);
        EXPECT_EQ(o.run.status, 0) << o.run.err;
        EXPECT_EQ(o.run.err, "");
        EXPECT_EQ(o.log.find("WARNING"), std::string::npos) << o.log;
        EXPECT_EQ(o.log.find("ERROR"), std::string::npos) << o.log;
        EXPECT_EQ(read_values(o.doc), values);
    }
}

// Sequence lines of any length read alike with each line end: a DNA project
// of three sequences whose lines hold 9,999, 10,000, 10,001, 100,000 or
// 1,100,000 characters, inline and in an external sample-data file. The
// sequences differ at their last base only (A, A, C): one polymorphic site,
// by hand. Lines of a Windows file longer than 10,000 characters kept their
// carriage return and the project was refused as invalid DNA data; lines
// longer than 1,001,099 characters (a bacterial genome) were cut.
TEST_F(LineEnds, LongSequenceLinesReadAlike)
{
    auto const project_with = [](std::size_t line_length, std::string const& end, bool external) {
        // "    h1 1 " and the bases make a line of line_length characters.
        std::string bases;
        for (std::size_t k = 0; bases.size() < line_length - 9; ++k) bases += "ACGT"[k % 4];
        std::string const last = bases.substr(0, bases.size() - 1);
        std::string const data = "    h1 1 " + bases + end + "    h2 1 " + last + "A" + end + "    h3 1 " + last + "C" +
                                 end;
        std::string const head = "[Profile]" + end + "  Title=\"long\"" + end + "  NbSamples=1" + end +
                                 "  DataType=DNA" + end + "  GenotypicData=0" + end + "  LocusSeparator=NONE" + end +
                                 "  MissingData='?'" + end + "[Data]" + end + "[[Samples]]" + end +
                                 "  SampleName=\"P1\"" + end + "  SampleSize=3" + end;
        if (external) {
            write_file("data.txt", data);
            return head + "  SampleData= EXTERN \"data.txt\"" + end;
        }
        return head + "  SampleData={" + end + data + "}" + end;
    };
    for (std::size_t length : {9999u, 10000u, 10001u, 100000u, 1100000u})
        for (char const* end : {"\n", "\r\n", "\r"})
            for (bool external : {false, true}) {
                SCOPED_TRACE(std::to_string(length) + (end[0] == '\n' ? " LF" : end[1] ? " CR LF" : " CR") +
                             (external ? ", external file" : ""));
                std::filesystem::remove_all("p.res");
                write_file("p.tvp", project_with(length, end, external));
                write_file("p.tvs", "[Setting for Calculations]\nTaskNumber=2\nXMLOutput=0\n");
                TavicoreRun const r = tavicore({"p.tvp", "p.tvs", "run_silent"});
                EXPECT_EQ(r.status, 0) << r.err;
                std::string const log = read_file("p.res/Tavimoro_log.txt");
                EXPECT_EQ(log.find("invalid DNA data"), std::string::npos) << log.substr(0, 2000);
                std::string const doc = read_file("p.res/p.htm");
                EXPECT_NE(doc.find("Number of polymorphic sites                  : 1\n"), std::string::npos)
                    << doc.substr(0, 3000);
            }
}

// Explore mode scans the project in place, character by character; the run
// file names it. Both written with each line end give the same profile,
// samples and groups.
TEST_F(LineEnds, ExploreReadsAlike)
{
    std::string const explored = "# a comment line\n" + std::string(project);
    auto const explore = [&](std::string const& end) {
        for (char const* name : {"tav_pro.txt", "samples.txt", "groups.txt"}) std::filesystem::remove(name);
        write_file("p.tvp", with_line_ends(explored, end));
        write_file("tav_run.txt", with_line_ends(cwd() + "\nexplore\np.tvp\n0\n0\nend\n", end));
        TavicoreRun const r = tavicore();
        EXPECT_EQ(r.status, 0) << r.err;
        return read_file("tav_pro.txt") + "|" + read_file("samples.txt") + "|" + read_file("groups.txt");
    };
    std::string const lf = explore("\n");
    ASSERT_NE(lf.find("CR settings=Title;\n2=NbSamples;\n"), std::string::npos) << lf;
    ASSERT_NE(lf.find("|2\nA\nB\n|1\n{\nA\nB\n}\n"), std::string::npos) << lf;
    for (char const* end : {"\r", "\r\n"}) {
        SCOPED_TRACE(end[1] ? "CR LF" : "CR");
        EXPECT_EQ(explore(end), lf);
    }
}

// The GenePop example translated from a file and a run file written with
// each line end gives the same project.
TEST_F(LineEnds, TranslationReadsAlike)
{
    std::filesystem::path const examples = TAVICORE_EXAMPLES;
    std::string const genepop = read_file((examples / "genepop.gen").string());
    std::string const run_file = read_file((examples / "genepop_run.txt").string());
    auto const translate = [&](std::string const& end) {
        std::filesystem::remove("genepop.tvp");
        write_file("genepop.gen", with_line_ends(genepop, end));
        write_file("tav_run.txt", with_line_ends(run_file, end));
        TavicoreRun const r = tavicore();
        EXPECT_EQ(r.status, 0) << r.err;
        // Without the first line, which holds the time of the translation.
        std::string const project = read_file("genepop.tvp");
        return project.substr(std::min(project.find('\n'), project.size()));
    };
    std::string const lf = translate("\n");
    ASSERT_NE(lf.find("north06_6"), std::string::npos) << lf;
    for (char const* end : {"\r", "\r\n"}) {
        SCOPED_TRACE(end[1] ? "CR LF" : "CR");
        EXPECT_EQ(translate(end), lf);
    }
}

}  // namespace
