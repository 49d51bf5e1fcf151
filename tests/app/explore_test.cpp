// End-to-end tests of explore mode through the tavicore binary: the profile
// values in "tav_pro.txt", the sample names in "samples.txt" and the groups
// in "groups.txt", the signal "error" for a project that cannot be scanned
// with the report that says why, and the profile carried from one project
// of a batch to the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/report_lines.h"
#include "app/tavicore_fixture.h"

namespace {

class ExploreTest : public TavicoreTest {
protected:
    // Explores the given projects in one batch; returns the exit status.
    int explore(std::vector<std::string> const& projects)
    {
        std::string run = cwd() + "\nexplore\n";
        for (auto const& p : projects) run += p + "\n0\n0\n";
        write_file("tav_run.txt", run + "end\n");
        return tavicore().status;
    }

    // The numbered report lines of a project's log.
    std::vector<std::string> log_of(std::string const& project)
    {
        std::vector<std::string> lines;
        std::string const text = read_file(project + ".res/Tavimoro_log.txt");
        for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            lines.push_back(text.substr(at, end - at));
        return lines;
    }
};

std::string const profile = "[Profile]\n  Title=\"Two samples\"\n  NbSamples=2\n  DataType=DNA\n"
                            "  GenotypicData=0\n  LocusSeparator=NONE\n  MissingData='?'\n";
std::string const haplotypes = "[[HaplotypeDefinition]]\n  HaplListName=\"list1\"\n"
                               "  HaplList={\n    h1 ACGTACGT\n    h2 ACGTACGA\n  }\n";
std::string const matrix = "[[DistanceMatrix]]\n  MatrixSize=2\n  MatrixData={\n    h1 h2\n    0\n    1 0\n  }\n";
std::string const samples = "[[Samples]]\n  SampleName=\"Pop1\"\n  SampleSize=5\n  SampleData={\n    h1 3\n"
                            "    h2 2\n  }\n  samplename = \"pop 2\"\n  SampleSize=4\n  SampleData={\n    h1 4\n  }\n";
std::string const structure = "[[Structure]]\n  StructureName=\"one group\"\n  NbGroups=1\n"
                              "  Group={ \"Pop1\" \"pop 2\" }\n";

TEST_F(ExploreTest, WritesProfileSamplesAndGroups)
{
    write_file("p.tvp", "# comment\n" + profile + "[Data]\n" + haplotypes + matrix + samples + structure);
    EXPECT_EQ(explore({"p.tvp"}), 0);
    EXPECT_EQ(read_file("tav_pro.txt"),
              "Two samples=Title;\n"
              "2=NbSamples;\n"
              "0=NbGroups; \n"
              "0=GenotypicData;\n"
              "1=GameticPhase;\n"
              "DNA=DataType;\n"
              "NONE=LocusSeparator;\n"
              "?=MissingData;\n"
              "=DistMatLabel;\n"
              "NONE=UsedHaplList; \n"
              "=ExtHaplFile; \n"
              "0=Interleave; \n"
              "0=IndividualLevel;\n"
              "0=Frequency; \n"
              "0=RecessiveData; \n"
              "null=RecessiveAllele;\n"
              "1=GivenDistMat; \n"
              "1e-07=EpsilonValue;\n"
              "1e-05=FrequencyThreshold;\n");
    // Names keep their letter case and blanks, whatever the key's case.
    EXPECT_EQ(read_file("samples.txt"), "2\nPop1\npop 2\n");
    EXPECT_EQ(read_file("groups.txt"), "1\n{\nPop1\npop 2\n}\n");
}

// Rows: the [Data] part of a project, groups.txt afterwards, whether
// samples.txt exists.
TEST_F(ExploreTest, ScansThatSucceed)
{
    struct Case {
        char const* what;
        std::string data;
        std::string groups;
        bool samples_listed;
    };
    std::string const two_groups = "[[Structure]]\n  NbGroups=2\n  Group={ \"a\" \"b\" }\n  Group={\n  \"c\"\n  \"d\"\n  }\n"
                                   "  Group={ \"e\" }\n";   // beyond the announced number: not listed
    std::vector<Case> const cases = {
        {"haplotype list only", haplotypes, "0\n", false},
        {"no structure", matrix + samples, "0\n", true},
        {"two groups of two", samples + two_groups, "2\n{\na\nb\n}\n{\nc\nd\n}\n", true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove("samples.txt");
        write_file("p.tvp", profile + "[Data]\n" + c.data);
        EXPECT_EQ(explore({"p.tvp"}), 0);
        EXPECT_EQ(read_file("tav_pro.txt").substr(0, 19), "Two samples=Title;\n");
        EXPECT_EQ(read_file("groups.txt"), c.groups);
        EXPECT_EQ(exists("samples.txt"), c.samples_listed);
    }
}

// Rows: the project text, the report that explains the "error", and
// "groups.txt" as the scan left it: "0" before the structure, emptied when
// the structure is scanned, with the lines written before the failure.
TEST_F(ExploreTest, ScansThatFailSignalError)
{
    struct Case {
        char const* what;
        std::string project;
        std::string kind;
        std::string origin;
        std::string text;
        std::string groups;
    };
    std::string const head = profile + "[Data]\n";
    std::vector<Case> const cases = {
        {"no profile", "[Data]\n" + haplotypes, "ERROR", "Project::explore()", "unable to read Profile Settings", "0\n"},
        {"no subsection", head, "ERROR", "Project::explore()", "no subsections found", "0\n"},
        {"five subsections", head + matrix + haplotypes + samples + structure + "[[Mantel]]\n  MatrixSize=3\n", "ERROR",
         "Project::explore()", "too many sub-sections found (max=4)", "1\n{\nPop1\npop 2\n}\n"},
        {"fewer names than samples", "[Profile]\n NbSamples=3\n[Data]\n" + samples, "WARNING",
         "Samples::explore(): Unable to extract all population names", "invalid value assigned to \"SampleName\"", "0\n"},
        {"fewer groups than announced", head + samples + "[[Structure]]\n  NbGroups=2\n  Group={ \"Pop1\" }\n",
         "ERROR", "Structure::explore(ifstream& ifs)", "invalid value assigned to \"NbGroups\"", "2\n{\nPop1\n}\n"},
        {"group before its number", head + samples + "[[Structure]]\n  Group={ \"Pop1\" }\n", "ERROR",
         "Structure::explore_content()", "unknown number of groups", ""},
        {"names separated by a comma", head + samples + "[[Structure]]\n  NbGroups=1\n  Group={ \"Pop1\", \"pop 2\" }\n",
         "ERROR", "Structure::explore_content() (group#1)", "missing closing brace for group definition",
         "1\n{\nPop1\n"},
        {"unknown key in the structure", head + samples + "[[Structure]]\n  Groups=1\n", "ERROR",
         "Structure::explore(ifstream& ifs)", "invalid keyword in section [Structure]", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("p.tvp", c.project);
        EXPECT_EQ(explore({"p.tvp"}), 1);
        EXPECT_EQ(read_file("tav_pro.txt"), "error\n");
        EXPECT_EQ(tavi_test::count_reports(log_of("p"), c.kind, c.origin, c.text), 1);
        EXPECT_EQ(read_file("groups.txt"), c.groups);
    }
}

// The project is not reset between the projects of a batch: keys that the
// second file omits keep the first file's values.
TEST_F(ExploreTest, BatchKeepsEarlierProfileValues)
{
    write_file("a.tvp", "[Profile]\n Title=\"first\"\n NbSamples=4\n LocusSeparator=|\n MissingData='-'\n"
                        " EpsilonValue=0.25\n[Data]\n" + haplotypes);
    write_file("b.tvp", "[Profile]\n NbSamples=1\n[Data]\n" + haplotypes);
    EXPECT_EQ(explore({"a.tvp", "b.tvp"}), 0);
    std::string const values = read_file("tav_pro.txt");
    EXPECT_TRUE(has_line(values, "first=Title;")) << values;
    EXPECT_TRUE(has_line(values, "1=NbSamples;")) << values;
    EXPECT_TRUE(has_line(values, "|=LocusSeparator;")) << values;
    EXPECT_TRUE(has_line(values, "-=MissingData;")) << values;
    EXPECT_TRUE(has_line(values, "0.25=EpsilonValue;")) << values;
    EXPECT_TRUE(has_line(values, "STANDARD=DataType;")) << values;

    write_file("c.tvp", "[Profile]\n LocusSeparator=TAB\n[Data]\n" + haplotypes);
    EXPECT_EQ(explore({"c.tvp"}), 0);
    EXPECT_TRUE(has_line(read_file("tav_pro.txt"), "TAB=LocusSeparator;"));
}

}  // namespace
