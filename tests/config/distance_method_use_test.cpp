// The distance method each data type computes for a code of the settings,
// and the WARNING of a run whose settings ask for a method its data type
// does not have. The expected methods come from the methods each data type
// has: DNA the seven codes, RFLP 0 (pairwise difference) and 1 (proportion
// of difference), microsatellites 0 (different alleles) and 1 (squared size
// differences) but different alleles alone in their molecular diversity
// indices, standard and frequency data the loci at which two copies differ.
#include "config/distance_method_use.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "foundation/log_dir_fixture.h"
#include "project/profile_settings.h"
#include "report/global_objects.h"

namespace {

using distance_methods::Use;

struct Case {
    TDataType type;
    Use use;
    int asked;
    int used;
    char const* warning;   // "" when the method asked is computed
};

void PrintTo(Case const& c, std::ostream* os) { *os << "type " << c.type << ", code " << c.asked; }

class DistanceMethodUse : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { initialize_tavimoro_global_objects(); }
};

TEST_P(DistanceMethodUse, ComputesTheMethodTheDataTypeHasAndSaysWhenItIsAnother)
{
    Case const& c = GetParam();
    EXPECT_EQ(distance_methods::used(c.type, c.use, c.asked), c.used);
    EXPECT_EQ(distance_methods::not_used_text(c.type, c.use, c.asked), c.warning);
}

INSTANTIATE_TEST_SUITE_P(
    DataTypesByMethods, DistanceMethodUse,
    ::testing::Values(
        Case{DNA, Use::molecular_diversity, 2, 2, ""},
        Case{DNA, Use::genetic_structure, 6, 6, ""},
        Case{DNA, Use::mismatch, 0, 0, ""},
        Case{RFLP, Use::molecular_diversity, 0, 0, ""},
        Case{RFLP, Use::molecular_diversity, 1, 1, ""},
        Case{RFLP, Use::molecular_diversity, 2, 0,
             "DistanceMethod=2 (Kimura 2P) does not apply to the molecular diversity indices of RFLP data: "
             "they are computed with Pairwise difference"},
        Case{RFLP, Use::mismatch, 6, 0,
             "MismatchDistanceMethod=6 (Tamura and Nei) does not apply to the mismatch distribution of RFLP "
             "data: it is computed with Pairwise difference"},
        Case{RFLP, Use::genetic_structure, 1, 1, ""},
        Case{MICROSAT, Use::molecular_diversity, 0, 0, ""},
        Case{MICROSAT, Use::molecular_diversity, 1, 0,
             "DistanceMethod=1 (Sum of squared size difference (RST)) does not apply to the molecular diversity "
             "indices of MICROSAT data: they are computed with No. of different alleles (FST)"},
        Case{MICROSAT, Use::genetic_structure, 1, 1, ""},
        Case{MICROSAT, Use::genetic_structure, 3, 1,
             "DistanceMethodAMOVA=3 (Proportion of difference) does not apply to the distances of the genetic "
             "structure analyses of MICROSAT data: they are computed with Sum of squared size difference (RST)"},
        Case{STANDARD, Use::molecular_diversity, 0, 0, ""},
        Case{STANDARD, Use::molecular_diversity, 2, 0,
             "DistanceMethod=2 (Kimura 2P) does not apply to the molecular diversity indices of STANDARD data: "
             "they are computed with Pairwise differences (the number of loci at which two gene copies differ)"},
        Case{STANDARD, Use::genetic_structure, 1, 0,
             "DistanceMethodAMOVA=1 (Jukes and Cantor) does not apply to the distances of the genetic structure "
             "analyses of STANDARD data: they are computed with Pairwise differences (the number of loci at "
             "which two gene copies differ)"},
        Case{FREQUENCY, Use::molecular_diversity, 4, 0,
             "DistanceMethod=4 (Tajima and Nei) does not apply to the molecular diversity indices of FREQUENCY "
             "data: they are computed with Pairwise difference (the number of loci at which two gene copies "
             "differ)"}));

// Which keys a run reads decides which of them get a WARNING: a key of an
// analysis that the run does not make gets none, however wrong its code,
// and neither does a key whose value came from another key's line.
constexpr char const* all_three = "DistanceMethod=2\nMismatchDistanceMethod=3\nDistanceMethodAMOVA=5\n";

struct RunCase {
    char const* what;
    std::int64_t tasks;
    int genotypic;
    int conventional_fst;
    std::vector<std::string> keys;   // the keys named by the WARNINGs, in order
    char const* lines = all_three;   // the distance keys of the settings file
};

class DistanceMethodWarnings : public tavi_test::LogDirTest, public ::testing::WithParamInterface<RunCase> {
protected:
    TDataType saved_type = ProfileSettings::DataType;
    void SetUp() override
    {
        tavi_test::LogDirTest::SetUp();
        initialize_tavimoro_global_objects();
        ProfileSettings::DataType = STANDARD;
    }
    void TearDown() override
    {
        ProfileSettings::DataType = saved_type;
        tavi_test::LogDirTest::TearDown();
    }
};

TEST_P(DistanceMethodWarnings, NameTheKeysOfTheAnalysesMade)
{
    RunCase const& c = GetParam();
    settings s;
    s.read_settings(write_file("s.tvs", "TaskNumber=" + std::to_string(c.tasks) + "\nComputeConventionalFST=" +
                                            std::to_string(c.conventional_fst) +
                                            "\nComputeDistanceMatrixAMOVA=1\n" + c.lines)
                        .c_str());
    s.genotypic_data = c.genotypic;
    s.gametic_phase = 0;
    int const reports = E.reports_in_log;
    distance_methods::log_methods_not_used(s);
    std::vector<std::string> keys;
    for (std::string const& line : log_lines()) {
        if (line.rfind("WARNING: ", 0) != 0) continue;
        keys.push_back(line.substr(9, line.find('=') - 9));
    }
    EXPECT_EQ(keys, c.keys) << c.what;
    EXPECT_EQ(E.reports_in_log - reports, static_cast<int>(c.keys.size())) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Tasks, DistanceMethodWarnings,
    ::testing::Values(
        RunCase{"standard indices alone", 1, 0, 0, {}},
        RunCase{"molecular diversity", 2, 0, 0, {"DistanceMethod"}},
        RunCase{"molecular diversity and mismatch", 6, 0, 0, {"DistanceMethod", "MismatchDistanceMethod"}},
        RunCase{"mismatch of genotypes of unknown phase, refused", 4, 1, 0, {}},
        RunCase{"AMOVA on distances", 512, 0, 0, {"DistanceMethodAMOVA"}},
        RunCase{"AMOVA on haplotype frequencies", 512, 0, 1, {}},
        RunCase{"pairwise comparisons", 1024, 0, 0, {"DistanceMethodAMOVA"}},
        RunCase{"Mantel test", 65536, 0, 0, {"DistanceMethodAMOVA"}},
        RunCase{"DistanceMethod taken from the line of DistanceMethodAMOVA", 514, 0, 0, {"DistanceMethodAMOVA"},
                "DistanceMethodAMOVA=5\n"}));

}  // namespace
