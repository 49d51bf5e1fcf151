// End-to-end runs of the example projects shipped in examples/, one per data
// type and the GenePop translation: each runs with its settings file,
// ends without an error in its log, and prints every analysis that the
// README's table of examples names with values: a result line of each
// analysis holds a number that is not 0 (a fit that did not run once left
// a block of zeros in the summary table that read like estimates).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/tavicore_fixture.h"

namespace {

// An analysis that a result document must show with values: the label of
// one of its result lines and the heading of the section that holds it.
struct Check {
    char const* section;
    char const* label;
};

std::vector<double> values_after(std::string const& doc, std::string const& section, std::string const& label);

class ExamplesEndToEnd : public TavicoreTest {
protected:
    static void copy_example(std::string const& name, std::string const& as = "")
    {
        std::filesystem::copy_file(std::filesystem::path(TAVICORE_EXAMPLES) / name, as.empty() ? name : as);
    }

    // Runs project.tvp with settings.tvs; checks the exit status, the log
    // and that the result document shows every analysis of checks with
    // values.
    void run_example(std::string const& project, std::string const& settings, std::vector<Check> const& checks)
    {
        TavicoreRun const r = tavicore({project + ".tvp", settings + ".tvs", "run_silent"});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        std::string const log = read_file(project + ".res/Tavimoro_log.txt");
        EXPECT_TRUE(has_line(log, "Successful run of " + project + ".tvp")) << log;
        EXPECT_EQ(log.find(" #[ERROR"), std::string::npos) << log;
        EXPECT_EQ(log.find(" #[MEMORY"), std::string::npos) << log;
        std::string const doc = read_file(project + ".res/" + project + ".htm");
        for (Check const& c : checks) {
            SCOPED_TRACE(std::string(c.section) + " / " + c.label);
            std::vector<double> const values = values_after(doc, c.section, c.label);
            ASSERT_FALSE(values.empty()) << "no value after the label in the section";
            bool nonzero = false;
            for (double v : values) {
                EXPECT_TRUE(std::isfinite(v));
                nonzero = nonzero || v != 0.0;
            }
            EXPECT_TRUE(nonzero) << "only zeros";
        }
    }
};

// The numbers on the line of doc that holds label, after the label, within
// the section that begins at the first occurrence of section and ends at
// the next "== " heading. A token counts when it starts with a number
// ("0.54975+-0.0170" gives 0.54975); words and "+/-" are passed over.
std::vector<double> values_after(std::string const& doc, std::string const& section, std::string const& label)
{
    std::size_t const start = doc.find(section);
    if (start == std::string::npos) return {};
    std::size_t const end = doc.find("\n== ", start + section.size());
    std::size_t const at = doc.find(label, start + section.size());
    if (at == std::string::npos || (end != std::string::npos && at > end)) return {};
    std::size_t const from = at + label.size();
    std::istringstream rest(doc.substr(from, doc.find('\n', from) - from));
    std::vector<double> values;
    for (std::string token; rest >> token;) {
        char const* const text = token.c_str() + token.find_first_not_of(':');
        char* stop = nullptr;
        double const v = std::strtod(text, &stop);
        if (stop != text) values.push_back(v);
    }
    return values;
}

struct Example {
    char const* name;             // name.tvp with name.tvs
    std::vector<Check> checks;    // the analyses the README names for it
};

class EveryDataType : public ExamplesEndToEnd, public ::testing::WithParamInterface<Example> {};

TEST_P(EveryDataType, PrintsEachAnalysisWithValues)
{
    std::string const name = GetParam().name;
    copy_example(name + ".tvp");
    copy_example(name + ".tvs");
    run_example(name, name, GetParam().checks);
}

// Labels of the fixation indices and of the pairwise FST matrix.
Check const amova_fst{"AMOVA ANALYSIS", "FST :"};
Check const amova_fct{"AMOVA ANALYSIS", "FCT :"};
Check const pairwise_fst{"Population pairwise FSTs", "           3   "};
Check gene_diversity_of(char const* section) { return {section, "Gene diversity           :"}; }

INSTANTIATE_TEST_SUITE_P(
    Examples, EveryDataType,
    ::testing::Values(
        Example{"example",
                {gene_diversity_of("== Standard diversity indices : (P4)"),
                 {"== Molecular diversity indices : (P4)", "Mean number of pairwise differences          :"},
                 {"== Molecular diversity indices : (P4)", "Theta(S) :"},
                 {"== Mismatch distribution : (P4)", "Tau                                 :"},
                 {"== Mismatch distribution : (P4)", "M                                   :"},
                 {"Spatial expansion\n-----------------", "                      Tau"},
                 {"Spatial expansion\n-----------------", "                        M"},
                 {"== Tajima's test of selective neutrality : (P4)", "Tajima's D                            :"},
                 {"== Fu's Fs test of selective neutrality : (P4)", "Fs                           :"},
                 amova_fst}},
        Example{"rflp",
                {{"== Molecular diversity indices : (South2)", "Mean number of pairwise differences           :"},
                 {"== Mismatch distribution : (South2)", "Tau                                 :"},
                 amova_fct,
                 pairwise_fst}},
        Example{"microsat",
                {{"== Standard diversity indices : (River)", "  Mean "},
                 {"== Hardy-Weinberg equilibrium : (River)", "    1      10"},
                 {"== Pairwise linkage disequilibrium : (River)", "LnLHood LD :"},
                 {"== Haplotypes frequency estimation : (River)", "LogLHood  :"},
                 {"AMOVA ANALYSIS", "FIS :"}}},
        Example{"standard",
                {gene_diversity_of("== Standard diversity indices : (Village D)"),
                 amova_fct,
                 pairwise_fst,
                 {"== MATRIX CORRELATION ANALYSIS (MANTEL TESTS)", "Correlation coefficient (rY1)    :"}}},
        Example{"frequency",
                {gene_diversity_of("== Standard diversity indices : (Inland2)"),
                 amova_fct,
                 pairwise_fst,
                 {"Non-differentiation exact P values :", "           2   "}}}),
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
    run_example("genepop", "genepop",
                {{"== Standard diversity indices : (Population3)", "  Mean "},
                 {"== Hardy-Weinberg equilibrium : (Population3)", "    1       6"},
                 {"== Pairwise linkage disequilibrium : (Population3)", "LnLHood LD :"}});
}

}  // namespace
