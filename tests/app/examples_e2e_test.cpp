// End-to-end runs of the example projects shipped in examples/, one per data
// type and the GenePop translation: each runs with its settings file,
// ends without an error in its log, and writes the sections its settings
// select.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/tavicore_fixture.h"

namespace {

class ExamplesEndToEnd : public TavicoreTest {
protected:
    static void copy_example(std::string const& name, std::string const& as = "")
    {
        std::filesystem::copy_file(std::filesystem::path(TAVICORE_EXAMPLES) / name, as.empty() ? name : as);
    }

    // Runs project.tvp with settings.tvs; checks the exit status, the log
    // and that the result document holds section.
    void run_example(std::string const& project, std::string const& settings, std::string const& section)
    {
        TavicoreRun const r = tavicore({project + ".tvp", settings + ".tvs", "run_silent"});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        std::string const log = read_file(project + ".res/Tavimoro_log.txt");
        EXPECT_TRUE(has_line(log, "Successful run of " + project + ".tvp")) << log;
        EXPECT_EQ(log.find(" #[ERROR"), std::string::npos) << log;
        EXPECT_EQ(log.find(" #[MEMORY"), std::string::npos) << log;
        EXPECT_NE(read_file(project + ".res/" + project + ".htm").find(section), std::string::npos) << section;
    }
};

struct Example {
    char const* name;      // name.tvp with name.tvs
    char const* section;   // a section its settings select
};

class EveryDataType : public ExamplesEndToEnd, public ::testing::WithParamInterface<Example> {};

TEST_P(EveryDataType, RunsWithoutError)
{
    std::string const name = GetParam().name;
    copy_example(name + ".tvp");
    copy_example(name + ".tvs");
    run_example(name, name, GetParam().section);
}

INSTANTIATE_TEST_SUITE_P(Examples, EveryDataType,
                         ::testing::Values(Example{"example", "== Fu's Fs test of selective neutrality : (P4)"},
                                           Example{"rflp", "== Comparisons of pairs of population samples"},
                                           Example{"microsat", "== Hardy-Weinberg equilibrium : (River)"},
                                           Example{"standard", "== MATRIX CORRELATION ANALYSIS (MANTEL TESTS)"},
                                           Example{"frequency", "== Exact Test of Sample Differentiation"}),
                         [](::testing::TestParamInfo<Example> const& info) { return std::string(info.param.name); });

TEST_F(ExamplesEndToEnd, GenePopFileTranslatedThenAnalysed)
{
    copy_example("genepop.gen");
    copy_example("genepop_run.txt", "tav_run.txt");
    copy_example("genepop.tvs");
    TavicoreRun const r = tavicore();
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(read_file("Tavimoro_log.txt").find(" #[ERROR"), std::string::npos);
    std::string const project = read_file("genepop.tvp");
    EXPECT_NE(project.find("SampleName= \"Population3\""), std::string::npos) << project;
    EXPECT_NE(project.find("north06_6"), std::string::npos);
    run_example("genepop", "genepop", "== Hardy-Weinberg equilibrium : (Population3)");
}

}  // namespace
