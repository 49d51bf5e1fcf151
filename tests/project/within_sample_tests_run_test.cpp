// The Hardy-Weinberg and linkage tests inside a project run: a genotypic
// DNA project of one site (12 A/A, 2 A/G, 6 G/G; exact P 0.000611 by full
// enumeration, see tests/popstats/hardy_weinberg_test.cpp) and a haplotypic
// one of two sites (8 AC, 8 GT, 2 AT, 2 GC), run as the batch driver runs
// them, with their sections in the result document and the linkage file
// in the result directory.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "project/project.h"
#include "project/project_run_fixture.h"

namespace {

class WithinSampleTestsRun : public ProjectRunFixture {
protected:
    int run(Project& p, std::string const& name, std::string const& text, std::int64_t tasks)
    {
        write_file(name, text);
        settings::input_file = name.c_str();
        p.ValidProject = 1;
        p.Settings.XMLOutput = 0;
        p.Settings.TaskNumber = tasks;
        p.Settings.append_flag = 0;
        return p.run();
    }
};

TEST_F(WithinSampleTestsRun, HardyWeinbergOnGenotypes)
{
    std::string const project = "[Profile]\n Title=\"HW\"\n NbSamples=1\n DataType=DNA\n GenotypicData=1\n"
                                " GameticPhase=0\n LocusSeparator=NONE\n MissingData='?'\n"
                                "[Data]\n[[Samples]]\n SampleName=\"S\"\n SampleSize=20\n SampleData={\n"
                                "  i1 12 A\n       A\n  i2 2 A\n       G\n  i3 6 G\n       G\n}\n";
    Project p;
    p.Settings.MakeHWExactTest = 1;
    p.Settings.MarkovChainStepsHW = 100000;
    p.Settings.MarkovChainDememorisationStepsHW = 1000;
    ASSERT_EQ(run(p, "HW.tvp", project, 32), 1);
    std::string const doc = read_file("HW.res/HW.htm");
    EXPECT_NE(doc.find("== Hardy-Weinberg equilibrium : (S)"), std::string::npos) << doc;
    std::string const lead = "    1      20       0.10000      0.46667";
    std::size_t const row = doc.find(lead);
    ASSERT_NE(row, std::string::npos) << doc;
    std::istringstream values(doc.substr(row + lead.size()));
    double pValue = -1;
    double sd = -1;
    values >> pValue >> sd;
    EXPECT_NEAR(pValue, 0.000611, 4 * sd + 0.0002);
}

TEST_F(WithinSampleTestsRun, LinkageOnHaplotypes)
{
    std::string const project = "[Profile]\n Title=\"LD\"\n NbSamples=1\n DataType=DNA\n GenotypicData=0\n"
                                " LocusSeparator=NONE\n MissingData='?'\n"
                                "[Data]\n[[HaplotypeDefinition]]\n HaplListName=\"l\"\n HaplList={\n"
                                "  h1 AC\n  h2 GT\n  h3 AT\n  h4 GC\n}\n"
                                "[[Samples]]\n SampleName=\"S\"\n SampleSize=20\n SampleData={\n"
                                "  h1 8\n  h2 8\n  h3 2\n  h4 2\n}\n";
    Project p;
    p.Settings.MakeExactTestLD = 1;
    p.Settings.MarkovChainStepsLD = 10000;
    p.Settings.ComputeDvalues = 1;
    ASSERT_EQ(run(p, "LD.tvp", project, 16), 1);
    std::string const doc = read_file("LD.res/LD.htm");
    EXPECT_NE(doc.find("== Pairwise linkage disequilibrium : (S)"), std::string::npos) << doc;
    EXPECT_NE(doc.find("Pair (0, 1) Exact P="), std::string::npos) << doc;
    EXPECT_NE(doc.find("  0.6000"), std::string::npos);
    EXPECT_NE(read_file("LD.res/ld_dis.xl").find("y\\Locus: \t0\t1"), std::string::npos);
}

}  // namespace
