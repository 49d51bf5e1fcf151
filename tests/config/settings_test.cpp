// The settings object and its file reader: initial values, the substring
// rule and fixed key order of the lookups, the keys that keep their value
// when absent, the line and size limits, and a file that cannot be opened.
#include "config/count_limits.h"
#include "config/settings.h"
#include "foundation/errors.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace fs = std::filesystem;

namespace {

using number_field = std::variant<int settings::*, std::int64_t settings::*, double settings::*,
                                  bool settings::*>;

// Reads one numeric field, whichever of the four member types it has, as a double, so that one
// table and one comparison serve int, 64-bit, real and switch fields. Whole numbers up to 2^53
// convert exactly; the largest expected here is 2000000000. The pointer must not be null: the text
// key's entry in keys_in_lookup_order holds a null one, and loops over that table have to pass it
// over before calling this.
double value_of(settings const& s, number_field field)
{
    // The generic lambda is instantiated once for each pointer type in number_field, and the cast
    // gives them the common return type that std::visit demands.
    return std::visit([&s](auto member) { return static_cast<double>(s.*member); }, field);
}

// Every key of the settings file with the field it fills, in lookup order.
struct key_field {
    char const* key;
    // A null int member pointer marks a key whose value is text: the variant has no alternative
    // for my_string, so the entry keeps its place in the order without naming a field.
    number_field field;
};

// A key's position in this table, counted from 1, is the number the tests write on its line, so
// the order is part of the expected results. Inserting or moving an entry shifts the values of
// those behind it, among them the literal "85" expected for SimFileNameForFDist2, and a change in
// the number of entries (127) also changes the 128 used for the reversed file. EMEstimHaplFreqs
// names the field of ComputeAllHaplotypesEM, so two entries fill one field.
const std::vector<key_field> keys_in_lookup_order = {
    {"TaskNumber", &settings::TaskNumber},
    {"XMLOutput", &settings::XMLOutput},
    {"tavicore64", &settings::tavicore64},
    {"DeletionWeight", &settings::DeletionWeight},
    {"TransitionWeight", &settings::TransitionWeight},
    {"TranversionWeight", &settings::TranversionWeight},
    {"ComputeSumStatsWithinGroups", &settings::ComputeSumStatsWithinGroups},
    {"InferHaplotypeDefinitionFromDistanceMatrix", &settings::InferHaplotypeDefinitionFromDistanceMatrix},
    {"EliminateRedondHaplodefs", &settings::EliminateRedondHaplodefs},
    {"AllowedLevelOfMissingData", &settings::AllowedLevelOfMissingData},
    {"GameticPhaseIsKnown", &settings::GameticPhaseIsKnown},
    {"HardyWeinbergTestType", &settings::HardyWeinbergTestType},
    {"MakeHWExactTest", &settings::MakeHWExactTest},
    {"MarkovChainStepsHW", &settings::MarkovChainStepsHW},
    {"MarkovChainDememorisationStepsHW", &settings::MarkovChainDememorisationStepsHW},
    {"PrecisionOnPValueHW", &settings::PrecisionOnPValueHW},
    {"SignificanceLevelHW", &settings::SignificanceLevelHW},
    {"TypeOfTestHW", &settings::TypeOfTestHW},
    {"LinkageDisequilibriumTestType", &settings::LinkageDisequilibriumTestType},
    {"MakeExactTestLD", &settings::MakeExactTestLD},
    {"MarkovChainStepsLD", &settings::MarkovChainStepsLD},
    {"MarkovChainDememorisationStepsLD", &settings::MarkovChainDememorisationStepsLD},
    {"PrecisionOnPValueLD", &settings::PrecisionOnPValueLD},
    {"SignificanceLevelLD", &settings::SignificanceLevelLD},
    {"PrintFlagHistogramLD", &settings::PrintFlagHistogramLD},
    {"InitialCondEMLD", &settings::InitialCondEMLD},
    {"ComputeDvalues", &settings::ComputeDvalues},
    {"ComputeStandardDiversityIndices", &settings::ComputeStandardDiversityIndices},
    {"ComputeAllAlleleFreqs", &settings::ComputeAllAlleleFreqs},
    {"ComputeMissDataFreq", &settings::ComputeMissDataFreq},
    {"DistanceMethod", &settings::DistanceMethod},
    {"GammaAValue", &settings::GammaAValue},
    {"PrintHaplDistMat", &settings::PrintHaplDistMat},
    {"ComputeTheta", &settings::ComputeTheta},
    {"PrintPopDistMat", &settings::PrintPopDistMat},
    {"ComputePopSFS", &settings::ComputePopSFS},
    {"ComputeJointSFS", &settings::ComputeJointSFS},
    {"ComputeMultiSFS", &settings::ComputeMultiSFS},
    {"NumBootSFS", &settings::NumBootSFS},
    {"MismatchDistanceMethod", &settings::MismatchDistanceMethod},
    {"MismatchDemogExp", &settings::MismatchDemogExp},
    {"MismatchSpatialExp", &settings::MismatchSpatialExp},
    {"MismatchSpatialExpNumParams", &settings::MismatchSpatialExpNumParams},
    {"MismatchGammaAValue", &settings::MismatchGammaAValue},
    {"NumBootExpDem", &settings::NumBootExpDem},
    {"InitialConditionsEM", &settings::InitialConditionsEM},
    {"MaximumNumOfIterationsEM", &settings::MaximumNumOfIterationsEM},
    {"RecessiveAllelesEM", &settings::RecessiveAllelesEM},
    {"CompactHaplotypeDataBaseEM", &settings::CompactHaplotypeDataBaseEM},
    {"NumBootstrapReplicatesEM", &settings::NumBootstrapReplicatesEM},
    {"NumInitCondBootstrapEM", &settings::NumInitCondBootstrapEM},
    {"ComputeAllSubHaplotypesEM", &settings::ComputeAllSubHaplotypesEM},
    {"ComputeAllHaplotypesEM", &settings::ComputeAllHaplotypesEM},
    {"ComputeAllAllelesEM", &settings::ComputeAllAllelesEM},
    {"EpsilonValue", &settings::EpsilonValue},
    {"FrequencyThreshold", &settings::FrequencyThreshold},
    {"ComputeConventionalFST", &settings::ComputeConventionalFST},
    {"IncludeIndividualLevel", &settings::IncludeIndividualLevel},
    {"HaplAMOVA", &settings::HaplAMOVA},
    {"LocByLocAMOVA", &settings::LocByLocAMOVA},
    {"PopSpecificFST", &settings::PopSpecificFST},
    {"PopSpecificFIS", &settings::PopSpecificFIS},
    {"ComputeDistanceMatrixAMOVA", &settings::ComputeDistanceMatrixAMOVA},
    {"DistanceMethodAMOVA", &settings::DistanceMethodAMOVA},
    {"GammaAValueAMOVA", &settings::GammaAValueAMOVA},
    {"PrintDistanceMatrix", &settings::PrintDistanceMatrix},
    {"TestSignificancePairewiseFST", &settings::TestSignificancePairewiseFST},
    {"NumPermutationsFST", &settings::NumPermutationsFST},
    {"ComputePairwiseFST", &settings::ComputePairwiseFST},
    {"ComputeDeltaMuSqr", &settings::ComputeDeltaMuSqr},
    {"FSTSignifLevel", &settings::FSTSignifLevel},
    {"TestSignificanceAMOVA", &settings::TestSignificanceAMOVA},
    {"NumPermutationsAMOVA", &settings::NumPermutationsAMOVA},
    {"NumPermutPopDiff", &settings::NumPermutPopDiff},
    {"NumDememoPopDiff", &settings::NumDememoPopDiff},
    {"PrecProbPopDiff", &settings::PrecProbPopDiff},
    {"PrintHistoPopDiff", &settings::PrintHistoPopDiff},
    {"SignLevelPopDiff", &settings::SignLevelPopDiff},
    {"DetectSelectedLoci", &settings::DetectSelectedLoci},
    {"UseHierarchicalIslandModel", &settings::UseHierarchicalIslandModel},
    {"NumberOfGroupsForFDist2", &settings::NumberOfGroupsForFDist2},
    {"NumberOfDemesForFDist2", &settings::NumberOfDemesForFDist2},
    {"NumberOfSimsForFDist2", &settings::NumberOfSimsForFDist2},
    {"UseSimFileForFDist2", &settings::UseSimFileForFDist2},
    {"SimFileNameForFDist2", static_cast<int settings::*>(nullptr)},   // the text key, checked alone
    {"TargetHetLowBound", &settings::TargetHetLowBound},
    {"TargetHetHighBound", &settings::TargetHetHighBound},
    {"MinDafFreq", &settings::MinDafFreq},
    {"IterativeProcForFDist2", &settings::IterativeProcForFDist2},
    {"EwensWattersonHomozygosityTest", &settings::EwensWattersonHomozygosityTest},
    {"NumIterationsNeutralityTests", &settings::NumIterationsNeutralityTests},
    {"NumSimulFuTest", &settings::NumSimulFuTest},
    {"NumPermMantel", &settings::NumPermMantel},
    {"IsFontKnown", &settings::IsFontKnown},
    {"NbFrontSegments", &settings::NbFrontSegments},
    {"SegmentLength", &settings::SegmentLength},
    {"NumOfGroups", &settings::NumOfGroups},
    {"DiffusionMode", &settings::DiffusionMode},
    {"NbFrontPerm", &settings::NbFrontPerm},
    {"PrintFstVals", &settings::PrintFstVals},
    {"PrintConcestryCoeff", &settings::PrintConcestryCoeff},
    {"PrintSlatkinsDist", &settings::PrintSlatkinsDist},
    {"PrintMissIntermatchs", &settings::PrintMissIntermatchs},
    {"UnequalPopSizeDiv", &settings::UnequalPopSizeDiv},
    {"PrintMinSpannNetworkPop", &settings::PrintMinSpannNetworkPop},
    {"PrintMinSpannNetworkGlob", &settings::PrintMinSpannNetworkGlob},
    {"KeepNullDistrib", &settings::KeepNullDistrib},
    {"EMEstimHaplFreqs", &settings::ComputeAllHaplotypesEM},
    {"EMEstimateInbreedingCoeff", &settings::EMEstimateInbreedingCoeff},
    {"EMInbreedingFixedVal", &settings::EMInbreedingFixedVal},
    {"EMUseZipper", &settings::EMUseZipper},
    {"EMWinSize", &settings::EMWinSize},
    {"EMLociRandOrder", &settings::EMLociRandOrder},
    {"EMInbreedingEachLocus", &settings::EMInbreedingEachLocus},
    {"EMCheckPhenRedundancy", &settings::EMCheckPhenRedundancy},
    {"EMCompGamPhaseForAllInitConds", &settings::EMCompGamPhaseForAllInitConds},
    {"EMNumZipRandOrders", &settings::EMNumZipRandOrders},
    {"GibbsInferGamPhase", &settings::GibbsInferGamPhase},
    {"GibbsBurnIn", &settings::GibbsBurnIn},
    {"GibbsSamplingInterval", &settings::GibbsSamplingInterval},
    {"GibbsNumSamples", &settings::GibbsNumSamples},
    {"GibbsAlphaInitValue", &settings::GibbsAlphaInitValue},
    {"GibbsEpsilonValue", &settings::GibbsEpsilonValue},
    {"GibbsGamma", &settings::GibbsGamma},
    {"GibbsHetSiteInfluenceZone", &settings::GibbsHetSiteInfluenceZone},
    {"GibbsPercentageOfRecSteps", &settings::GibbsPercentageOfRecSteps},
    {"GibbsOutputGamPhase", &settings::GibbsOutputGamPhase},
};

// A file with one line "Key=n" per key, where n is the key's position (from 1)
// in `keys`.
// Distance-method codes mean something only from 0 to 6: those keys get
// their line number modulo 7, which still tells the lines apart.
bool is_method_key(std::string const& key)
{
    // Compares whole names, so a key that merely contains one of these is not taken for a method
    // key. In lookup order DistanceMethod is number 31 and gets 31 % 7 = 3, while
    // MismatchDistanceMethod is number 40 and gets 5, so a mix-up of the two lines shows.
    return key == "DistanceMethod" || key == "MismatchDistanceMethod" || key == "DistanceMethodAMOVA";
}

// Shares, frequencies and probabilities mean something only from 0 to 1:
// those keys get their line number divided by 1000.
bool is_share_key(std::string const& key)
{
    // Dividing by 1000 keeps the 127 line numbers distinct and below 1: AllowedLevelOfMissingData,
    // number 10, gets 0.01, and GibbsPercentageOfRecSteps, number 126, gets 0.126.
    return key == "AllowedLevelOfMissingData" || key == "TargetHetLowBound" || key == "TargetHetHighBound" ||
           key == "MinDafFreq" || key == "SignificanceLevelLD" || key == "FSTSignifLevel" ||
           key == "SignLevelPopDiff" || key == "PrecisionOnPValueHW" || key == "PrecisionOnPValueLD" ||
           key == "GibbsPercentageOfRecSteps";
}

// PrecProbPopDiff, a probability read as a whole number, holds 0 or 1: its
// line gives 1, which is not its initial value.
constexpr char const* whole_probability_key = "PrecProbPopDiff";

// A switch takes 0 or 1 alone: the one that is not its initial value, so
// that a value taken from another key's line (refused, the initial value)
// shows. The switches that start on:
bool starts_on(std::string const& key)
{
    // This list has to agree with the values that InitialValues expects: a switch whose initial
    // value becomes 1 belongs here, or its numbered line would carry the initial value and a line
    // that was not read would go unnoticed.
    return key == "XMLOutput" || key == "ComputeDistanceMatrixAMOVA" || key == "PrintHistoPopDiff";
}

// A set of bits of fewer values than the lines (ComputeTheta 0 to 15,
// TypeOfTestHW 0 to 2) takes its line number modulo its number of values.
double within_bound(std::string const& key, double line)
{
    // The bounds come from the same count_limits table that the program declares, so a changed
    // bound moves the test values with it. A key without a bound gives an empty optional and keeps
    // its line number.
    std::optional<count_limits::Bound> const bound = count_limits::bound_of(key);
    // The empty optional has to be tested first, since bound->most may not be read without a
    // value. A line number up to the bound is used as it is.
    if (!bound || line <= static_cast<double>(bound->most)) return line;
    // The switch case must come before the modulo: a modulo of 2 would give 0 on even line
    // numbers, which is the initial value of a switch that starts off and would hide a key that
    // was not read. XMLOutput, number 2, starts on and so gets 0.
    if (bound->least == 0 && bound->most == 1) return starts_on(key) ? 0 : 1;
    // Counts from the least value, so the result stays within both bounds. ComputeTheta, number 34
    // with bounds 0 to 15, gets 0 + 34 mod 16 = 2.
    return static_cast<double>(bound->least) + std::fmod(line, static_cast<double>(bound->most - bound->least + 1));
}

// Gives the value a key has on line number `line` of a numbered file. numbered_text writes it and
// the tests expect it, so both sides follow one rule. The key classes are tried in turn: shares,
// the whole-number probability, method codes, then the bounds of within_bound.
double numbered_value(std::string const& key, double line)
{
    // Shares leave before the bounds are looked at, because a line number such as 86 would
    // otherwise be written for a key that takes values from 0 to 1.
    if (is_share_key(key)) return line / 1000;
    if (key == whole_probability_key) return 1;
    // The cast to int is needed because % does not take doubles; line numbers are whole, so
    // nothing is lost.
    return is_method_key(key) ? static_cast<double>(static_cast<int>(line) % 7) : within_bound(key, line);
}

// The value text of a numbered line: the share as a decimal, the others as
// whole numbers.
std::string numbered_text(std::string const& key, double line)
{
    // Takes the number from numbered_value, so the text and the expected value cannot drift apart.
    // std::to_string writes a double with six decimals, enough for thousandths: 0.086 becomes
    // "0.086000".
    double const value = numbered_value(key, line);
    return is_share_key(key) ? std::to_string(value) : std::to_string(static_cast<int>(value));
}

// Builds the file text in the order of `keys`, so the caller decides the order of the lines, and
// passing the table reversed is enough to test another order.
std::string numbered_file(std::vector<key_field> const& keys)
{
    // The section header stands in front of the numbered lines and is not counted: the key
    // numbered 1 is on the second physical line.
    std::string text = "[Setting for Calculations]\n";
    // The number is the position in the vector passed in, not in keys_in_lookup_order, so the same
    // key gets another value when the order changes: TaskNumber is 1 in lookup order and 127 in
    // reverse.
    for (std::size_t i = 0; i < keys.size(); ++i)
        text += std::string(keys[i].key) + "=" + numbered_text(keys[i].key, static_cast<double>(i + 1)) + "\n";
    return text;
}

// Finds a key's number in keys_in_lookup_order by a linear search over whole names. The result
// starts at 1, so 0 is free to mean that the table has no such key.
int lookup_number(char const* key)
{
    // Wrapping the table's name in a std::string makes == compare characters; two char pointers
    // would be compared by address.
    for (std::size_t i = 0; i < keys_in_lookup_order.size(); ++i)
        if (std::string(keys_in_lookup_order[i].key) == key)
            return static_cast<int>(i + 1);
    return 0;
}

// A field and the value it should hold.
struct expected_value {
    // Printed when the comparison fails; it plays no part in finding the field, which is named by
    // the member pointer beside it.
    char const* name;
    number_field field;
    // Compared exactly after conversion to double, so a decimal such as 0.05 has to be written as
    // the literal whose nearest double the field holds.
    double value;
};

// Compares one settings object with a list of fields. EXPECT_EQ does not stop at a mismatch, so
// one run reports the fields that differ, each under its name.
void expect_values(settings const& s, std::vector<expected_value> const& expected)
{
    for (auto const& e : expected)
        EXPECT_EQ(value_of(s, e.field), e.value) << e.name;
}

// Each test writes its settings files into a fresh temporary directory.
class SettingsFileTest : public ::testing::Test {
protected:
    // Set only after the directory has been created, so TearDown is never given the unexpanded
    // pattern. Files and paths that a test creates belong under it, as they are removed with it.
    fs::path dir;

    void SetUp() override
    {
        // mkdtemp requires the name to end in six X characters and replaces them in place, so the
        // pattern has to be a writable string and not a literal.
        std::string pattern = (fs::temp_directory_path() / "tavi_settings_XXXXXX").string();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test writes its
        // files relative to an empty directory name.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    // GoogleTest calls this after the test body even when an assertion in the body failed, so a
    // failing test leaves no files behind.
    void TearDown() override { fs::remove_all(dir); }

    // Writes the bytes of `text` and returns the full path. An existing file of that name is
    // truncated first, so a test that writes twice under the default name sees only the later
    // text.
    my_string write(std::string const& text, std::string const& name = "run.tvs")
    {
        // Binary mode keeps carriage returns, NUL bytes and line feeds as given. The stream is a
        // temporary destroyed at the end of this statement, which flushes and closes the file
        // before its path is handed to a reader.
        std::ofstream(dir / name, std::ios::binary) << text;
        return my_string((dir / name).c_str());
    }
    // Writes run.tvs and reads it into an existing object. The object is not reset here, so a
    // second call on the same one shows which keys keep the value of the earlier file.
    void read(settings& s, std::string const& text) { s.read_settings(write(text)); }
};

// ---------------------------------------------------------------------------
// The object

TEST(SettingsObject, InitialValues)
{
    // Nothing has been read into this object: the values below are those of construction alone.
    // Other tests rely on them as what an absent or refused key falls back to.
    settings const s;
    // phase_estimation_wanted is 1 here, although reading a file without the phase keys sets it to
    // 0, as PhaseEstimationWanted checks. An object that has read nothing and one that has read an
    // empty file therefore differ.
    std::vector<expected_value> const numbers = {
        {"stop_flag", &settings::stop_flag, 0},
        {"genotypic_data", &settings::genotypic_data, 0},
        {"gametic_phase", &settings::gametic_phase, 0},
        {"HardyWeinbergTestType", &settings::HardyWeinbergTestType, 0},
        {"MakeHWExactTest", &settings::MakeHWExactTest, 0},
        {"MarkovChainStepsHW", &settings::MarkovChainStepsHW, 1000000},
        {"MarkovChainDememorisationStepsHW", &settings::MarkovChainDememorisationStepsHW, 100000},
        {"PrecisionOnPValueHW", &settings::PrecisionOnPValueHW, 0},
        {"SignificanceLevelHW", &settings::SignificanceLevelHW, 2},
        {"TypeOfTestHW", &settings::TypeOfTestHW, 0},
        {"LinkageDisequilibriumTestType", &settings::LinkageDisequilibriumTestType, 0},
        {"MakeExactTestLD", &settings::MakeExactTestLD, 0},
        {"MarkovChainStepsLD", &settings::MarkovChainStepsLD, 100000},
        {"MarkovChainDememorisationStepsLD", &settings::MarkovChainDememorisationStepsLD, 1000},
        {"PrecisionOnPValueLD", &settings::PrecisionOnPValueLD, 0},
        {"SignificanceLevelLD", &settings::SignificanceLevelLD, 0.05},
        {"PrintFlagHistogramLD", &settings::PrintFlagHistogramLD, 0},
        {"InitialCondEMLD", &settings::InitialCondEMLD, 2},
        {"ComputeDvalues", &settings::ComputeDvalues, 0},
        {"ComputeStandardDiversityIndices", &settings::ComputeStandardDiversityIndices, 0},
        {"DistanceMethod", &settings::DistanceMethod, 0},
        {"GammaAValue", &settings::GammaAValue, 0},
        {"ComputeTheta", &settings::ComputeTheta, 0},
        {"ComputeAllAlleleFreqs", &settings::ComputeAllAlleleFreqs, 0},
        {"ComputeMissDataFreq", &settings::ComputeMissDataFreq, 0},
        {"MismatchDistanceMethod", &settings::MismatchDistanceMethod, 0},
        {"MismatchGammaAValue", &settings::MismatchGammaAValue, 0},
        {"NumBootExpDem", &settings::NumBootExpDem, 100},
        {"MismatchDemogExp", &settings::MismatchDemogExp, 0},
        {"MismatchSpatialExp", &settings::MismatchSpatialExp, 0},
        {"MismatchSpatialExpNumParams", &settings::MismatchSpatialExpNumParams, 0},
        {"PrintHaplDistMat", &settings::PrintHaplDistMat, 0},
        {"PrintPopDistMat", &settings::PrintPopDistMat, 0},
        {"InitialConditionsEM", &settings::InitialConditionsEM, 50},
        {"MaximumNumOfIterationsEM", &settings::MaximumNumOfIterationsEM, 1000},
        {"RecessiveAllelesEM", &settings::RecessiveAllelesEM, 0},
        {"CompactHaplotypeDataBaseEM", &settings::CompactHaplotypeDataBaseEM, 0},
        {"NumBootstrapReplicatesEM", &settings::NumBootstrapReplicatesEM, 0},
        {"NumInitCondBootstrapEM", &settings::NumInitCondBootstrapEM, 10},
        {"phase_estimation_wanted", &settings::phase_estimation_wanted, 1},
        {"ComputeAllSubHaplotypesEM", &settings::ComputeAllSubHaplotypesEM, 0},
        {"EpsilonValue", &settings::EpsilonValue, 1e-07},
        {"FrequencyThreshold", &settings::FrequencyThreshold, 1e-05},
        {"print_flag", &settings::print_flag, 1},
        {"ComputeConventionalFST", &settings::ComputeConventionalFST, 0},
        {"IncludeIndividualLevel", &settings::IncludeIndividualLevel, 0},
        {"ComputeDistanceMatrixAMOVA", &settings::ComputeDistanceMatrixAMOVA, 1},
        {"DistanceMethodAMOVA", &settings::DistanceMethodAMOVA, 0},
        {"GammaAValueAMOVA", &settings::GammaAValueAMOVA, 0},
        {"PrintDistanceMatrix", &settings::PrintDistanceMatrix, 0},
        {"PrintMinSpannNetworkPop", &settings::PrintMinSpannNetworkPop, 0},
        {"PrintMinSpannNetworkGlob", &settings::PrintMinSpannNetworkGlob, 0},
        {"TestSignificancePairewiseFST", &settings::TestSignificancePairewiseFST, 0},
        {"NumPermutationsFST", &settings::NumPermutationsFST, 100},
        {"ComputePairwiseFST", &settings::ComputePairwiseFST, 0},
        {"ComputeDeltaMuSqr", &settings::ComputeDeltaMuSqr, 0},
        {"FSTSignifLevel", &settings::FSTSignifLevel, 0.05},
        {"NumPermMantel", &settings::NumPermMantel, 1000},
        {"PrintFstVals", &settings::PrintFstVals, 0},
        {"PrintConcestryCoeff", &settings::PrintConcestryCoeff, 0},
        {"PrintSlatkinsDist", &settings::PrintSlatkinsDist, 0},
        {"PrintMissIntermatchs", &settings::PrintMissIntermatchs, 0},
        {"UnequalPopSizeDiv", &settings::UnequalPopSizeDiv, 0},
        {"TestSignificanceAMOVA", &settings::TestSignificanceAMOVA, 0},
        {"NumPermutationsAMOVA", &settings::NumPermutationsAMOVA, 1000},
        {"KeepNullDistrib", &settings::KeepNullDistrib, 0},
        {"LocByLocAMOVA", &settings::LocByLocAMOVA, 0},
        {"HaplAMOVA", &settings::HaplAMOVA, 0},
        {"PopSpecificFST", &settings::PopSpecificFST, 0},
        {"PopSpecificFIS", &settings::PopSpecificFIS, 0},
        {"NumPermutPopDiff", &settings::NumPermutPopDiff, 100000},
        {"NumDememoPopDiff", &settings::NumDememoPopDiff, 10000},
        {"PrecProbPopDiff", &settings::PrecProbPopDiff, 0},
        {"SignLevelPopDiff", &settings::SignLevelPopDiff, 0.05},
        {"PrintHistoPopDiff", &settings::PrintHistoPopDiff, 1},
        {"DetectSelectedLoci", &settings::DetectSelectedLoci, 0},
        {"UseHierarchicalIslandModel", &settings::UseHierarchicalIslandModel, 0},
        {"NumberOfDemesForFDist2", &settings::NumberOfDemesForFDist2, 100},
        {"NumberOfGroupsForFDist2", &settings::NumberOfGroupsForFDist2, 10},
        {"NumberOfSimsForFDist2", &settings::NumberOfSimsForFDist2, 20000},
        {"UseSimFileForFDist2", &settings::UseSimFileForFDist2, 0},
        {"TargetHetLowBound", &settings::TargetHetLowBound, 0},
        {"TargetHetHighBound", &settings::TargetHetHighBound, 1},
        {"MinDafFreq", &settings::MinDafFreq, 0},
        {"IterativeProcForFDist2", &settings::IterativeProcForFDist2, 0},
        {"EwensWattersonHomozygosityTest", &settings::EwensWattersonHomozygosityTest, 0},
        {"NumIterationsNeutralityTests", &settings::NumIterationsNeutralityTests, 1000},
        {"NumSimulFuTest", &settings::NumSimulFuTest, 1000},
        {"IsFontKnown", &settings::IsFontKnown, 0},
        {"NbFrontSegments", &settings::NbFrontSegments, 0},
        {"SegmentLength", &settings::SegmentLength, 0},
        {"NumOfGroups", &settings::NumOfGroups, 1},
        {"DiffusionMode", &settings::DiffusionMode, 2},
        {"NbFrontPerm", &settings::NbFrontPerm, 0},
        {"ComputeAllHaplotypesEM", &settings::ComputeAllHaplotypesEM, 0},
        {"ComputeAllAllelesEM", &settings::ComputeAllAllelesEM, 0},
        {"EMEstimateInbreedingCoeff", &settings::EMEstimateInbreedingCoeff, 0},
        {"EMInbreedingFixedVal", &settings::EMInbreedingFixedVal, 0},
        {"EMUseZipper", &settings::EMUseZipper, 0},
        {"EMWinSize", &settings::EMWinSize, 1},
        {"EMLociRandOrder", &settings::EMLociRandOrder, 0},
        {"EMInbreedingEachLocus", &settings::EMInbreedingEachLocus, 0},
        {"EMCheckPhenRedundancy", &settings::EMCheckPhenRedundancy, 0},
        {"EMCompGamPhaseForAllInitConds", &settings::EMCompGamPhaseForAllInitConds, 0},
        {"EMNumZipRandOrders", &settings::EMNumZipRandOrders, 0},
        {"ComputePopSFS", &settings::ComputePopSFS, 0},
        {"ComputeJointSFS", &settings::ComputeJointSFS, 0},
        {"ComputeMultiSFS", &settings::ComputeMultiSFS, 0},
        {"NumBootSFS", &settings::NumBootSFS, 0},
        {"GibbsInferGamPhase", &settings::GibbsInferGamPhase, 0},
        {"GibbsOutputGamPhase", &settings::GibbsOutputGamPhase, 0},
        {"GibbsBurnIn", &settings::GibbsBurnIn, 100000},
        {"GibbsSamplingInterval", &settings::GibbsSamplingInterval, 500},
        {"GibbsNumSamples", &settings::GibbsNumSamples, 2000},
        {"GibbsAlphaInitValue", &settings::GibbsAlphaInitValue, 0.01},
        {"GibbsEpsilonValue", &settings::GibbsEpsilonValue, 0.01},
        {"GibbsGamma", &settings::GibbsGamma, 0},
        {"GibbsHetSiteInfluenceZone", &settings::GibbsHetSiteInfluenceZone, 5},
        {"GibbsPercentageOfRecSteps", &settings::GibbsPercentageOfRecSteps, 0},
        {"TaskNumber", &settings::TaskNumber, 0},
        {"DeletionWeight", &settings::DeletionWeight, 1},
        {"TransitionWeight", &settings::TransitionWeight, 1},
        {"TranversionWeight", &settings::TranversionWeight, 1},
        {"AllowedLevelOfMissingData", &settings::AllowedLevelOfMissingData, 0.05},
        {"GameticPhaseIsKnown", &settings::GameticPhaseIsKnown, 0},
        {"append_flag", &settings::append_flag, 1},
        {"XMLOutput", &settings::XMLOutput, 1},
        {"tavicore64", &settings::tavicore64, 1},
        {"ComputeSumStatsWithinGroups", &settings::ComputeSumStatsWithinGroups, 0},
        {"InferHaplotypeDefinitionFromDistanceMatrix", &settings::InferHaplotypeDefinitionFromDistanceMatrix, 0},
        {"EliminateRedondHaplodefs", &settings::EliminateRedondHaplodefs, 0},
    };
    expect_values(s, numbers);

    // Text fields need a table of their own, because number_field has no alternative for my_string
    // and their values are compared as characters.
    struct text_case {
        char const* name;
        my_string settings::*field;
        char const* value;
    };
    text_case const texts[] = {
        {"batch_file_name", &settings::batch_file_name, "none"},
        {"ld_file_name", &settings::ld_file_name, "ld_dis.xl"},
        {"SimFileNameForFDist2", &settings::SimFileNameForFDist2, ""},
        {"null_distrib_file_a", &settings::null_distrib_file_a, ""},
        {"null_distrib_file_d", &settings::null_distrib_file_d, ""},
        {"result_dir", &settings::result_dir, ""},
        {"result_doc_path", &settings::result_doc_path, ""},
        {"script_dir", &settings::script_dir, ""},
        {"run_stamp", &settings::run_stamp, ""},
        {"extra_name", &settings::extra_name, ""},
    };
    // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
    // addresses.
    for (auto const& t : texts)
        EXPECT_STREQ((s.*t.field).text(), t.value) << t.name;

    // A new object has no open result file, current samples or allele database, so code that uses
    // these pointers has to wait until they are set.
    EXPECT_EQ(s.result_file, nullptr);
    EXPECT_EQ(s.current_samples, nullptr);
    EXPECT_EQ(s.current_allele_db, nullptr);
    EXPECT_EQ(s.phase_files.made(), 0);
}

// Writes through one name and reads through the other, which shows that both reach the same value.
// This is why the key table gives EMEstimHaplFreqs the field ComputeAllHaplotypesEM.
TEST(SettingsObject, EMEstimHaplFreqsIsComputeAllHaplotypesEM)
{
    settings s;
    // The value 3 differs from the initial 0, so the check below cannot pass without the write
    // having reached the other name.
    s.EMEstimHaplFreqs = 3;
    EXPECT_EQ(s.ComputeAllHaplotypesEM, 3);
}

// The stem is what stands before the last '.' of the whole path, whatever directory that dot is
// in. For "x.res/x.htm" the last dot is the one before htm, which leaves "x.res/x"; without a dot
// the path is kept whole and the extension is appended.
TEST(SettingsObject, NullDistributionNamesReplaceTheLastExtension)
{
    struct name_case {
        char const* result_doc;
        char const* stem;   // the four names are the stem with .va to .vd
    } const cases[] = {
        {"x.res/x.htm", "x.res/x"},
        {"a.b/c", "a"},   // the only '.' lies in the directory name
        {"result", "result"},
    };
    for (auto const& c : cases) {
        // A new object for each path, so that names built for the previous case cannot satisfy
        // this one.
        settings s;
        s.result_doc_path = c.result_doc;
        // Reads result_doc_path and fills the four names, so the path has to be assigned before
        // this call; a later change of the path would need another call.
        s.build_sigm_histo_f_name();
        std::string const stem = c.stem;
        // The right side is a std::string, so the C string from text() is compared by its
        // characters.
        EXPECT_EQ(s.null_distrib_file_a.text(), stem + ".va") << c.result_doc;
        EXPECT_EQ(s.null_distrib_file_b.text(), stem + ".vb") << c.result_doc;
        EXPECT_EQ(s.null_distrib_file_c.text(), stem + ".vc") << c.result_doc;
        EXPECT_EQ(s.null_distrib_file_d.text(), stem + ".vd") << c.result_doc;
    }
}

// ---------------------------------------------------------------------------
// The reader

// A file in lookup order gives every key its own line; the second keys of a
// field replace the first when present.
TEST_F(SettingsFileTest, FileInLookupOrderFillsEveryField)
{
    settings s;
    read(s, numbered_file(keys_in_lookup_order));
    // Two fields are filled twice. Number 108, EMEstimHaplFreqs, writes over what number 53,
    // ComputeAllHaplotypesEM, has set, and a present PrintPopDistMat also sets PrintHaplDistMat.
    // The field then holds the value of the second key's line, not of the line with its own name.
    std::map<std::string, double> const replaced = {
        {"ComputeAllHaplotypesEM", numbered_value("EMEstimHaplFreqs", lookup_number("EMEstimHaplFreqs"))},
        {"PrintHaplDistMat", numbered_value("PrintPopDistMat", lookup_number("PrintPopDistMat"))},
    };
    for (auto const& [key, field] : keys_in_lookup_order) {
        // Passes over the text key. The order of the two tests matters: std::get throws for an
        // entry that holds another alternative, so the type has to be confirmed first.
        if (std::holds_alternative<int settings::*>(field) && !std::get<int settings::*>(field))
            continue;
        double expected = numbered_value(key, lookup_number(key));
        if (replaced.contains(key)) expected = replaced.at(key);
        EXPECT_EQ(value_of(s, field), expected) << key;
    }
    // The text key is the 85th entry of the table, and its line number arrives as characters, not
    // as a number.
    EXPECT_STREQ(s.SimFileNameForFDist2.text(), "85");
    // The file switches phase keys on, so the value derived after reading is 1.
    EXPECT_EQ(s.phase_estimation_wanted, 1);
}

// In reverse order every key still takes its own line: a line whose key is
// the key's name wins over an earlier line that only contains the name.
TEST_F(SettingsFileTest, KeyInsideAnotherKeyTakesItsOwnLineInAnyOrder)
{
    // Copying through the reverse iterators puts longer names such as DistanceMethodAMOVA and
    // MismatchDistanceMethod ahead of DistanceMethod, the case where taking the first line that
    // contains the name would go wrong.
    std::vector<key_field> const reversed(keys_in_lookup_order.rbegin(), keys_in_lookup_order.rend());
    settings s;
    read(s, numbered_file(reversed));
    auto line_of = [&](char const* key) { return 128.0 - lookup_number(key); };
    // DistanceMethod must hold 97 % 7 = 6. The first line containing its name is that of
    // DistanceMethodAMOVA, number 64 in either order, which would give 64 % 7 = 1. GammaAValue,
    // EpsilonValue and MismatchSpatialExp are likewise part of longer names that come earlier
    // here, and TaskNumber stands last.
    expect_values(s, {
        {"DistanceMethod", &settings::DistanceMethod, numbered_value("DistanceMethod", line_of("DistanceMethod"))},
        {"MismatchDistanceMethod", &settings::MismatchDistanceMethod,
         numbered_value("MismatchDistanceMethod", line_of("MismatchDistanceMethod"))},
        {"GammaAValue", &settings::GammaAValue, line_of("GammaAValue")},
        {"EpsilonValue", &settings::EpsilonValue, line_of("EpsilonValue")},
        {"MismatchSpatialExp", &settings::MismatchSpatialExp,
         numbered_value("MismatchSpatialExp", line_of("MismatchSpatialExp"))},
        {"MismatchSpatialExpNumParams", &settings::MismatchSpatialExpNumParams,
         line_of("MismatchSpatialExpNumParams")},
        {"TaskNumber", &settings::TaskNumber, line_of("TaskNumber")},
    });
}

// One settings text and the fields to look at after reading it. Fields that are not listed are not
// checked.
struct rule_case {
    char const* what;
    // A std::string and not a C string, because one case joins a run of 90 blanks into its text.
    std::string file;
    std::vector<expected_value> expected;
};

// Each case reads a short file into a new object. Together they fix the order of preference: the
// line of the key's own name, then a line that contains the name, then the initial value.
TEST_F(SettingsFileTest, SubstringRuleAndKeyOrder)
{
    // In the case with 90 blanks, GammaAValue is 11 characters long, so its '=' is at position
    // 101, past the part of a line that can give a value. The line still counts as the key's own,
    // so the 0.5 of GammaAValueAMOVA is not borrowed and the field is 0. In the EMEstimHaplFreqs
    // case phase_estimation_wanted is 0, which shows that it is worked out after the second key
    // has replaced the first.
    rule_case const cases[] = {
        {"the line of the key's own name wins; blanks after '=' are skipped; "
         "an empty value is the initial value",
         "MismatchDistanceMethod=1\nDistanceMethod=2\nXMLOutput=  0\nTaskNumber=\n"
         "DeletionWeight=\nAllowedLevelOfMissingData=\n",
         {{"DistanceMethod", &settings::DistanceMethod, 2},
          {"MismatchDistanceMethod", &settings::MismatchDistanceMethod, 1},
          {"XMLOutput", &settings::XMLOutput, 0},
          {"TaskNumber", &settings::TaskNumber, 0},
          {"DeletionWeight", &settings::DeletionWeight, 1},
          {"AllowedLevelOfMissingData", &settings::AllowedLevelOfMissingData, 0.05}}},
        {"in the written order each key gets its own line",
         "DistanceMethod=2\nMismatchDistanceMethod=1\nDistanceMethodAMOVA=3\n",
         {{"DistanceMethod", &settings::DistanceMethod, 2},
          {"MismatchDistanceMethod", &settings::MismatchDistanceMethod, 1},
          {"DistanceMethodAMOVA", &settings::DistanceMethodAMOVA, 3}}},
        {"lines without a value or without '=' are passed over",
         "TaskNumber=\nTaskNumber is the bit set\nTaskNumber=12\n",
         {{"TaskNumber", &settings::TaskNumber, 12}}},
        {"a key is matched case-sensitively",
         "tasknumber=5\n",
         {{"TaskNumber", &settings::TaskNumber, 0}}},
        {"section headers and comments set nothing, even with a key name and a '='",
         "[Setting for Calculations]\n"
         "#TaskNumber is the bit set of the analyses\n"
         "#EMNumZipRandOrders: random orders tried when EMLociRandOrder=1\n"
         "  # TaskNumber=1\n"
         "EMNumZipRandOrders=5\nEMLociRandOrder=0\nTaskNumber=3\n",
         {{"TaskNumber", &settings::TaskNumber, 3},
          {"EMNumZipRandOrders", &settings::EMNumZipRandOrders, 5},
          {"EMLociRandOrder", &settings::EMLociRandOrder, 0}}},
        {"a key written with blanks around it is the key's own line",
         "DistanceMethodAMOVA=0\n  DistanceMethod\t = 2\n",
         {{"DistanceMethod", &settings::DistanceMethod, 2},
          {"DistanceMethodAMOVA", &settings::DistanceMethodAMOVA, 0}}},
        {"without a line of its own name a key takes a line that contains it",
         "MismatchDistanceMethod=1\nOldTaskNumber=\nOldTaskNumber2=9\n",
         {{"DistanceMethod", &settings::DistanceMethod, 1},
          {"TaskNumber", &settings::TaskNumber, 9}}},
        {"a key's own line without a value is still its line: no line that merely contains the name is taken",
         "TaskNumber=\nMyTaskNumber=6\nDistanceMethodAMOVA=2\nDistanceMethod=\nDeletionWeight=  \t\n"
         "DeletionWeightOld=3\nGammaAValueAMOVA=0.5\nGammaAValue" + std::string(90, ' ') + "=2\n",
         {{"TaskNumber", &settings::TaskNumber, 0},
          {"DistanceMethod", &settings::DistanceMethod, 0},
          {"DistanceMethodAMOVA", &settings::DistanceMethodAMOVA, 2},
          {"DeletionWeight", &settings::DeletionWeight, 1},
          {"GammaAValue", &settings::GammaAValue, 0},
          {"GammaAValueAMOVA", &settings::GammaAValueAMOVA, 0.5}}},
        {"a comment whose '=' stands at position 99 gives no value",
         "#EMNumZipRandOrders specifies how many random orders have to be considered assuming "
         "EMLociRandOrder=1\n"
         "EMNumZipRandOrders=5\nEMLociRandOrder=0\n",
         {{"EMNumZipRandOrders", &settings::EMNumZipRandOrders, 5},
          {"EMLociRandOrder", &settings::EMLociRandOrder, 0}}},
        {"a present PrintPopDistMat overrides PrintHaplDistMat",
         "PrintHaplDistMat=1\nPrintPopDistMat=0\n",
         {{"PrintHaplDistMat", &settings::PrintHaplDistMat, 0},
          {"PrintPopDistMat", &settings::PrintPopDistMat, 0}}},
        {"an absent PrintPopDistMat leaves PrintHaplDistMat as read",
         "PrintHaplDistMat=1\n",
         {{"PrintHaplDistMat", &settings::PrintHaplDistMat, 1},
          {"PrintPopDistMat", &settings::PrintPopDistMat, 0}}},
        {"EMEstimHaplFreqs replaces ComputeAllHaplotypesEM when present",
         "ComputeAllHaplotypesEM=1\nEMEstimHaplFreqs=0\n",
         {{"ComputeAllHaplotypesEM", &settings::ComputeAllHaplotypesEM, 0},
          {"phase_estimation_wanted", &settings::phase_estimation_wanted, 0}}},
        {"converters: flags, 64-bit keys, the integer-read real, carriage returns",
         "ComputeAllAlleleFreqs=1\r\nNumPermutationsFST=2000000000\r\nPrecProbPopDiff=0.1\r\n"
         "SignLevelPopDiff=0.01\r\n",
         {{"ComputeAllAlleleFreqs", &settings::ComputeAllAlleleFreqs, 1},
          {"NumPermutationsFST", &settings::NumPermutationsFST, 2000000000.0},
          {"PrecProbPopDiff", &settings::PrecProbPopDiff, 1},
          {"SignLevelPopDiff", &settings::SignLevelPopDiff, 0.01}}},
    };
    for (auto const& c : cases) {
        // A new object keeps the cases independent: EM and Gibbs keys would otherwise carry over
        // from the case before.
        settings s;
        read(s, c.file);
        // Adds the case's description to the failures reported in this scope, since the field name
        // alone does not tell which file was read.
        SCOPED_TRACE(c.what);
        expect_values(s, c.expected);
    }
}

// Reads decimals with an exponent, once with a padded exponent ("1e-05") and once with a fraction
// in front of it ("1.5e-7").
TEST_F(SettingsFileTest, ExponentFormOfADecimalSetting)
{
    settings s;
    read(s, "FrequencyThreshold=1e-05\nEpsilonValue=1.5e-7\n");
    // The parser builds powers of ten through exp(), so allow a relative
    // rounding error well below any digit a setting can carry.
    EXPECT_NEAR(s.FrequencyThreshold, 0.00001, 1e-5 * 1e-12);
    // The tolerance is relative, 1.5e-7 * 1e-12 = 1.5e-19. A fixed tolerance of ordinary size
    // would accept 0 for a value this small.
    EXPECT_NEAR(s.EpsilonValue, 1.5e-7, 1.5e-7 * 1e-12);
}

// phase_estimation_wanted has no key of its own: reading derives it from the allele, haplotype and
// Gibbs switches, any one of which is enough. The empty file gives 0, although a new object holds
// 1, so the read has to assign it in both directions.
TEST_F(SettingsFileTest, PhaseEstimationWanted)
{
    struct phase_case {
        char const* file;
        int wanted;
    } const cases[] = {
        {"", 0},
        {"ComputeAllAllelesEM=1\n", 1},
        {"ComputeAllHaplotypesEM=1\n", 1},
        {"EMEstimHaplFreqs=1\n", 1},
        {"GibbsInferGamPhase=1\n", 1},
    };
    for (auto const& c : cases) {
        settings s;
        read(s, c.file);
        EXPECT_EQ(s.phase_estimation_wanted, c.wanted) << c.file;
    }
}

// The EM and Gibbs keys keep their earlier value when absent; every other
// key takes its initial value.
TEST_F(SettingsFileTest, EMAndGibbsKeysKeepTheirValueWhenAbsent)
{
    // The same object is used for three reads in a row; what it keeps from one to the next is what
    // is being tested.
    settings s;
    // Gives both groups of keys values other than their initial ones, so that keeping a value and
    // resetting it lead to different results in the next read.
    read(s, "TaskNumber=8\nComputeAllAllelesEM=1\nDeletionWeight=2\n"
            "EMUseZipper=1\nEMWinSize=4\nGibbsBurnIn=50\nGibbsEpsilonValue=0.5\nEMEstimHaplFreqs=1\n");
    // A file with a single unrelated key: for the keys set above, this read sees them as absent.
    read(s, "XMLOutput=0\n");
    expect_values(s, {
        {"TaskNumber", &settings::TaskNumber, 0},
        {"ComputeAllAllelesEM", &settings::ComputeAllAllelesEM, 0},
        {"DeletionWeight", &settings::DeletionWeight, 1},
        {"EpsilonValue", &settings::EpsilonValue, 1e-07},
        {"NumPermutationsAMOVA", &settings::NumPermutationsAMOVA, 1000},
        {"TargetHetHighBound", &settings::TargetHetHighBound, 1},
        {"EMUseZipper", &settings::EMUseZipper, 1},
        {"EMWinSize", &settings::EMWinSize, 4},
        {"GibbsBurnIn", &settings::GibbsBurnIn, 50},
        {"GibbsEpsilonValue", &settings::GibbsEpsilonValue, 0.5},
        // ComputeAllHaplotypesEM is read as 0 and its second key is absent.
        {"ComputeAllHaplotypesEM", &settings::ComputeAllHaplotypesEM, 0},
    });

    // A kept value is not frozen: EMUseZipper is named here and changes to 0, while EMWinSize,
    // absent for the second time, still holds the 4 of the first file.
    read(s, "EMUseZipper=0\n");
    EXPECT_EQ(s.EMUseZipper, 0);
    EXPECT_EQ(s.EMWinSize, 4);

    // For an object that has read nothing before, the value kept is the one from construction, so
    // absent EM and Gibbs keys then hold their initial values.
    settings fresh;
    read(fresh, "XMLOutput=0\n");
    expect_values(fresh, {
        {"EMWinSize", &settings::EMWinSize, 1},
        {"GibbsNumSamples", &settings::GibbsNumSamples, 2000},
        {"GibbsHetSiteInfluenceZone", &settings::GibbsHetSiteInfluenceZone, 5},
    });
}

// Keys 1 to 107 take their initial values, the EM and Gibbs keys keep theirs.
// A path that is not a regular file reads like a missing file: a named pipe
// is never waited for and a device never read without end.
TEST_F(SettingsFileTest, FileThatCannotBeOpened)
{
    // No process opens this pipe for writing, so an ordinary blocking open for reading would wait
    // forever and hang the test instead of failing it.
    ASSERT_EQ(mkfifo((dir / "pipe.tvs").c_str(), 0600), 0);
    // Five ways to have no readable settings file: a missing file, a missing directory, a
    // directory, a pipe without a writer, and a device that never reaches an end. The last is
    // written as fs::path because the elements of the braced list must share one type.
    for (auto const& path : {dir / "missing.tvs", dir / "no_dir" / "run.tvs", dir, dir / "pipe.tvs",
                             fs::path("/dev/zero")}) {
        settings s;
        // Fills the object from a proper file first, with values other than the initial ones.
        // Without this, a read that did nothing at all would pass the checks on TaskNumber and the
        // file name.
        read(s, "TaskNumber=8\nSimFileNameForFDist2=sims.txt\nEMWinSize=4\nGibbsInferGamPhase=1\n");
        // Calls the reader directly, since the helper read() would first create a file under its
        // own name.
        s.read_settings(my_string(path.c_str()));
        SCOPED_TRACE(path.string());
        // TaskNumber falls from 8 to 0, while EMWinSize and GibbsInferGamPhase keep what the first
        // file gave. phase_estimation_wanted stays 1 because it follows from the kept Gibbs
        // switch.
        expect_values(s, {
            {"TaskNumber", &settings::TaskNumber, 0},
            {"XMLOutput", &settings::XMLOutput, 1},
            {"DeletionWeight", &settings::DeletionWeight, 1},
            {"EMWinSize", &settings::EMWinSize, 4},
            {"GibbsInferGamPhase", &settings::GibbsInferGamPhase, 1},
            {"phase_estimation_wanted", &settings::phase_estimation_wanted, 1},
        });
        EXPECT_STREQ(s.SimFileNameForFDist2.text(), "");
    }
}

// Only a line's first 100 characters give a value (400 for the file name);
// the key's name may stand anywhere in the line.
TEST_F(SettingsFileTest, LineLengthLimits)
{
    // "TaskNumber" has 10 characters, so 120 blanks put the '=' at 130. The line gives no value
    // and the later "TaskNumber=5" is used.
    std::string const equal_past_100 = "TaskNumber" + std::string(120, ' ') + "=9";   // '=' at 130
    // 12 characters and 87 blanks make the '=' the last of the 100 characters examined, so nothing
    // is left for a value and XMLOutput has its initial 1.
    std::string const equal_at_99 = "TavXMLOutput" + std::string(87, ' ') + "=9";    // '=' at 99
    // 14 characters and 84 blanks put the '=' at 98 and the "3" at 99, the last position examined;
    // the "4" at 100 is cut off.
    std::string const equal_at_98 = "NumSimulFuTest" + std::string(84, ' ') + "=34"; // value cut to "3"
    // The name starts at position 203, far beyond the limit for values, yet the line is found and
    // its value, the text after the first '=', is 6. The two limits are separate.
    std::string const key_far_right = "x=6" + std::string(200, ' ') + "NumBootExpDem";
    std::string const long_name = "SimFileNameForFDist2=" + std::string(500, 'a');
    settings s;
    read(s, equal_past_100 + "\n" + equal_at_99 + "\n" + equal_at_98 + "\n" + key_far_right + "\n" +
                long_name + "\nTaskNumber=5\n");
    expect_values(s, {
        {"TaskNumber", &settings::TaskNumber, 5},
        {"XMLOutput", &settings::XMLOutput, 1},
        {"NumSimulFuTest", &settings::NumSimulFuTest, 3},
        {"NumBootExpDem", &settings::NumBootExpDem, 6},
    });
    // The 400 characters count from the start of the line. "SimFileNameForFDist2=" takes 21 of
    // them, which leaves 379 of the 500 letters.
    EXPECT_EQ(std::string(s.SimFileNameForFDist2.text()), std::string(400 - 21, 'a'));
}

TEST_F(SettingsFileTest, OnlyTheFirst2000LinesAreExamined)
{
    std::string filler;
    for (int i = 0; i < 1999; ++i)
        filler += "# no key here\n";
    settings s;
    read(s, filler + "TaskNumber=5\n");
    EXPECT_EQ(s.TaskNumber, 5);
    // Reads into the same object, which holds TaskNumber 5 from the file before, so the 0 below
    // shows that the key was reset and not just left alone.
    read(s, filler + "# one more\nTaskNumber=5\nEMWinSize=4\n");
    EXPECT_EQ(s.TaskNumber, 0);
    // EMWinSize keeps its value when absent, and no earlier file named it, so 1 is still the value
    // from construction.
    EXPECT_EQ(s.EMWinSize, 1);
}

// A line past the string class's line limit ends the scan as the end of the
// file would; a NUL byte ends a line's text.
TEST_F(SettingsFileTest, OverlongLinesAndNulBytes)
{
    settings s;
    // The boundary itself: a line of exactly max_line characters is passed over like another line
    // without a key, and the scan goes on to TaskNumber.
    read(s, std::string(my_string::max_line, 'x') + "\nTaskNumber=5\n");
    EXPECT_EQ(s.TaskNumber, 5);
    // One character more ends the scan. The key in front of the long line is still read, while
    // TaskNumber behind it counts as absent and falls from 5 to 0.
    read(s, "NumBootExpDem=2\n" + std::string(my_string::max_line + 1, 'x') + "\nTaskNumber=5\n");
    EXPECT_EQ(s.NumBootExpDem, 2);
    EXPECT_EQ(s.TaskNumber, 0);
    // The explicit length of 46 is needed because a string built from the bare literal would stop
    // at the first NUL. Cut at its NUL, the first line is "TaskNumber" without '=', so the third
    // line gives the 6; the second is "NumBootExpDem=3". The blank after the second \0 also keeps
    // the 7 out of the octal escape.
    read(s, std::string("TaskNumber\0=4\nNumBootExpDem=3\0 7\nTaskNumber=6\n", 46));
    EXPECT_EQ(s.TaskNumber, 6);
    EXPECT_EQ(s.NumBootExpDem, 3);
}

// The value keeps its blanks; the carriage return of a CR LF belongs to the
// line end, not to the value (a file name ending in it names no file).
TEST_F(SettingsFileTest, ValueTextIsTakenUnchanged)
{
    settings s;
    // The blanks on both sides of the name are part of the value, unlike those in front of a
    // number, which the number keys skip.
    read(s, "SimFileNameForFDist2= sims file.txt \r\n");
    EXPECT_STREQ(s.SimFileNameForFDist2.text(), " sims file.txt ");
}

// Calls the lookup beneath the settings object by itself, to fix its return value, the meaning of
// its size argument and what it leaves in the output string.
TEST_F(SettingsFileTest, SingleKeyLookup)
{
    my_string const file = write("[Setting for Calculations]\nA=\nAB=1234567\n");
    // `size` is the number of characters examined from the start of the line, not the length of
    // the value: with 5, "AB=1234567" is cut to "AB=12" and gives "12", and with 3 only "AB=" is
    // left, which counts as no value. `result` is 1 when a value was found and 0 when not.
    struct lookup_case {
        char const* key;
        int size;
        char const* file;
        int result;
        char const* value;
    } const cases[] = {
        {"AB", 100, file.text(), 1, "1234567"},
        {"A", 100, file.text(), 0, ""},   // "A=" is A's own line and has no value: "AB=..." is not taken
        {"AB", 5, file.text(), 1, "12"},
        {"AB", 3, file.text(), 0, ""},
        {"Missing", 100, file.text(), 0, ""},
        {"AB", 100, "/nonexistent/run.tvs", 0, ""},
    };
    for (auto const& c : cases) {
        // Starts with other text, so the cases without a value prove that the lookup overwrites
        // the output with the default passed in rather than leaving it as it was.
        my_string value("stale");
        // The Windows function of this name returns the number of characters copied; this one
        // answers 1 for the seven characters of "1234567", so callers may only use the result as
        // found or not found.
        EXPECT_EQ(GetPrivateProfileString("Setting for Calculations", c.key, "", value, c.size, c.file),
                  c.result)
            << c.key << " " << c.size;
        EXPECT_STREQ(value.text(), c.value) << c.key << " " << c.size;
    }
}

// The value that the first of the first 2000 lines containing the key's
// name anywhere gives it: how settings files were read before a line's own
// key won. Written apart from the reader, as the reference for files that
// list every key on its own line.
std::string value_by_substring(fs::path const& file, std::string const& key, std::size_t size)
{
    std::ifstream in(file);
    std::string line;
    // n counts the lines read, with or without a key, which gives the same limit of 2000 lines as
    // the reader's. std::getline splits at line feeds alone, so this reference suits files that
    // contain no carriage returns.
    for (int n = 0; n < 2000 && std::getline(in, line); ++n) {
        auto const equal = line.find('=');
        // A line needs both the name and an '='. The name may stand on either side of the '=' and
        // may be part of a longer name.
        if (line.find(key) == std::string::npos || equal == std::string::npos)
            continue;
        // Cuts the line to `size` characters before taking what follows the '='. The start is
        // limited to the length of the cut line because substr throws when it begins past the end,
        // as it would for an '=' beyond the limit.
        std::string const value = line.substr(0, size).substr(std::min(equal + 1, line.substr(0, size).size()));
        // An empty value does not end the search: a later line containing the name may still give
        // one.
        if (!value.empty())
            return value;
    }
    return "";
}

// Every settings file shipped with the program lists its keys one by one,
// as any program that writes them does: each key reads exactly what the
// first line containing its name gives.
TEST_F(SettingsFileTest, ShippedFilesReadAsEveryKeysFirstLine)
{
    // Goes two levels up from the test data path to the directory that holds both examples and
    // tests. A trailing slash in the macro would count as one of the two levels and lead to the
    // wrong directory.
    fs::path const root = fs::path(TAVICORE_TEST_DATA).parent_path().parent_path();
    std::vector<fs::path> files;
    // Within this loop `dir` is one of the two source directories and hides the fixture's
    // temporary directory of the same name.
    for (fs::path const& dir : {root / "examples", root / "tests" / "data"})
        for (auto const& entry : fs::recursive_directory_iterator(dir))
            if (entry.path().extension() == ".tvs") files.push_back(entry.path());
    // Guards against passing without having compared anything, for instance when the search finds
    // no settings files. Six is a lower limit, so further files need no change here.
    ASSERT_GE(files.size(), 6u);
    std::vector<std::string> keys;
    for (auto const& k : keys_in_lookup_order) keys.push_back(k.key);
    for (fs::path const& file : files) {
        std::ifstream in(file);
        std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::string const& key : keys) {
            // Searches the whole text once, which saves two scans by line for a key that is not in
            // the file.
            if (text.find(key) == std::string::npos) continue;   // no line can give it a value
            // The same limits that LineLengthLimits checks through the settings object have to be
            // passed by hand here, since the lookup takes its limit from the caller.
            int const size = key == "SimFileNameForFDist2" ? 400 : 100;
            my_string value;
            (void)GetPrivateProfileString("", key.c_str(), "", value, size, file.c_str());
            // Compares the raw text, so a difference in blanks or digits shows even where both
            // texts would convert to the same number.
            EXPECT_EQ(value.text(), value_by_substring(file, key, static_cast<std::size_t>(size)))
                << file << " " << key;
        }
    }
}

// Returns the text with each line feed replaced by `end`. Carriage returns already present are
// copied as they are, so "\r\n" converted to "\r\n" would become "\r\r\n"; callers have to pass
// text that uses line feeds alone.
std::string with_line_ends(std::string const& text, std::string const& end)
{
    std::string out;
    // Both branches of the conditional must be strings, which is why the single character is
    // wrapped in one.
    for (char c : text) out += c == '\n' ? end : std::string(1, c);
    return out;
}

// A file written with carriage returns alone (classic Mac editors, some
// spreadsheet exports) is read line by line as one with line feeds: each key
// takes its own line's value. Read as one line, every key took the digits
// after the first '=' within the first 100 characters (57701010 here).
TEST_F(SettingsFileTest, EveryLineEndEndsALine)
{
    std::string const file =
        "[Setting for Calculations]\nTaskNumber=577\nXMLOutput=0\nDeletionWeight=1.0\nTransitionWeight=2.5\n"
        "ComputeStandardDiversityIndices=1\nNumSimulFuTest=100\nHaplAMOVA=1\nNumPermutationsAMOVA=100\n"
        "SimFileNameForFDist2=sims.txt\n";
    // The loop variable is a std::string so that == in the trace label and size() below work on
    // characters; the list itself holds C strings.
    for (std::string const end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(end == "\n" ? "LF" : end == "\r\n" ? "CR LF" : "CR");
        std::string const converted = with_line_ends(file, end);
        // Removes exactly one line end, which is two characters for CR LF and one for the others.
        std::string const without_last_end = converted.substr(0, converted.size() - end.size());
        // Reads each form with and without its final line end: the last line, here the file name,
        // has to count even when nothing ends it, and must not keep a stray carriage return when
        // something does.
        for (std::string const& last : {end, std::string()}) {
            settings s;
            read(s, without_last_end + last);
            expect_values(s, {{"TaskNumber", &settings::TaskNumber, 577},
                              {"XMLOutput", &settings::XMLOutput, 0},
                              {"DeletionWeight", &settings::DeletionWeight, 1},
                              {"TransitionWeight", &settings::TransitionWeight, 2.5},
                              {"NumSimulFuTest", &settings::NumSimulFuTest, 100},
                              {"HaplAMOVA", &settings::HaplAMOVA, 1},
                              {"NumPermutationsAMOVA", &settings::NumPermutationsAMOVA, 100}});
            EXPECT_STREQ(s.SimFileNameForFDist2.text(), "sims.txt");
        }
    }
}

// Every shipped settings file reads the same values with each line end.
TEST_F(SettingsFileTest, ShippedFilesReadAlikeWithEveryLineEnd)
{
    fs::path const root = fs::path(TAVICORE_TEST_DATA).parent_path().parent_path();
    std::vector<fs::path> files;
    // Takes the top level of examples alone, without its subdirectories and without the test data,
    // unlike the recursive search in ShippedFilesReadAsEveryKeysFirstLine.
    for (auto const& entry : fs::directory_iterator(root / "examples"))
        if (entry.path().extension() == ".tvs") files.push_back(entry.path());
    ASSERT_GE(files.size(), 6u);
    for (fs::path const& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // with_line_ends needs text with plain line feeds. A shipped file that already held
        // carriage returns would be converted into something else than the line end under test, so
        // the comparison stops here.
        ASSERT_EQ(text.find('\r'), std::string::npos) << file;
        // The file as shipped is the reference; the converted forms are compared with this object
        // and not with written-down values, so editing an example file needs no change here.
        settings lf;
        read(lf, text);
        for (std::string const end : {"\r\n", "\r"}) {
            SCOPED_TRACE(file.filename().string() + (end.size() == 2 ? " CR LF" : " CR"));
            settings other;
            read(other, with_line_ends(text, end));
            // The text key has a null member pointer, which value_of must not follow, so its field
            // is compared by name as characters. The other entries go through value_of.
            for (auto const& [key, field] : keys_in_lookup_order)
                if (std::holds_alternative<int settings::*>(field) && !std::get<int settings::*>(field))
                    EXPECT_STREQ(other.SimFileNameForFDist2.text(), lf.SimFileNameForFDist2.text());
                else
                    EXPECT_EQ(value_of(other, field), value_of(lf, field)) << key;
        }
    }
}

// The copy of a settings file holds what the reader uses of it, bytes
// unchanged: the first 2000 lines, up to a line longer than the reader takes;
// read again, it gives the reader the same lines.
TEST_F(SettingsFileTest, CopyHoldsWhatTheReaderUses)
{
    std::string lines_2000;
    std::string cr_lines_2000;
    for (int i = 0; i < 2000; ++i) {
        lines_2000 += "# line\r\n";
        cr_lines_2000 += "# line\r";
    }
    // One character longer than the reader takes; the last case drops one character from it to get
    // a line of exactly max_line.
    std::string const long_line(my_string::max_line + 1, 'x');
    struct Case {
        char const* what;
        std::string file;
        // The bytes the copy must hold. They equal `file` where no limit is met and are a leading
        // part of it otherwise: the copy never leaves out a stretch and continues behind it, so
        // XMLOutput=0 after the overlong line is gone too.
        std::string copy;
    };
    // Texts with a NUL byte are built with an explicit length, as a plain conversion from the
    // literal would end at that byte. The mixed case keeps three kinds of line end in one file,
    // which shows that the copy does not make them uniform.
    std::vector<Case> const cases = {
        {"carriage returns, a NUL byte, no last line feed", std::string("TaskNumber=1\r\nXML\0Output=0", 27),
         std::string("TaskNumber=1\r\nXML\0Output=0", 27)},
        {"empty", "", ""},
        {"lines after the 2000th", lines_2000 + "TaskNumber=5\nXMLOutput=0\n", lines_2000},
        {"lines after the 2000th, carriage returns alone", cr_lines_2000 + "TaskNumber=5\rX\r", cr_lines_2000},
        {"mixed line ends", "a\rb\r\nc\nd", "a\rb\r\nc\nd"},
        {"a line longer than the reader takes", "TaskNumber=1\n" + long_line + "\nXMLOutput=0\n", "TaskNumber=1\n"},
        {"the longest line the reader takes", "TaskNumber=1\n" + long_line.substr(1) + "\nXMLOutput=0\n",
         "TaskNumber=1\n" + long_line.substr(1) + "\nXMLOutput=0\n"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        my_string const from = write(c.file);
        // The same target name serves each case, so a copy has to replace what the previous one
        // left: the empty file would otherwise seem to have kept the bytes of the case before it.
        fs::path const to = dir / "copy.tvs";
        ASSERT_TRUE(copy_settings_file(from.text(), to.c_str()));
        std::ifstream in(to, std::ios::binary);
        std::string const copy((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Uses EXPECT_TRUE on the comparison and prints the size, because EXPECT_EQ would print
        // both texts in full, which for some cases are thousands of lines.
        EXPECT_TRUE(copy == c.copy) << copy.size() << " bytes";
        // A run reads its settings from the copy: the lines the reader finds
        // there are those it finds in the file itself.
        SettingsText original, copied;
        // Both reads must succeed before the results are compared; two failed reads might leave
        // equal contents and pass.
        ASSERT_TRUE(read_settings_text(from.text(), original));
        ASSERT_TRUE(read_settings_text(to.c_str(), copied));
        EXPECT_TRUE(copied.lines == original.lines);
        EXPECT_TRUE(copied.bytes == original.bytes);
    }
    // A source that does not exist and a target in a directory that does not exist both give
    // false, so the caller learns from the result that there is no copy to read.
    EXPECT_FALSE(copy_settings_file((dir / "missing.tvs").c_str(), (dir / "copy.tvs").c_str()));
    EXPECT_FALSE(copy_settings_file(write("x").text(), (dir / "no_dir" / "copy.tvs").c_str()));
}

} // namespace

// A read logs once which keys were absent and took their initial value; a
// file that gives every key logs nothing.
TEST_F(SettingsFileTest, AbsentKeysAreLoggedOnce)
{
    std::ostringstream log;
    // _AOS_ is the stream pointer the settings reader logs to and is shared by the whole program.
    // It has to be put back before `log` goes out of scope, or later tests would write to a
    // destroyed stream. The checks in between are EXPECT and not ASSERT, since an ASSERT would
    // return before that.
    std::ostream* const saved = _AOS_;
    _AOS_ = &log;
    settings s;
    // Given with a real name first. The loop below adds a second line for the same key with the
    // value 1, but the first line with a value is the one that counts.
    std::string all_but_three = "SimFileNameForFDist2=sims.txt\n";
    for (auto const& k : keys_in_lookup_order) {
        std::string const name = k.key;
        // Leaves out three keys that follow each other in lookup order. The value 1 given to the
        // others lies within their bounds, so no WARNING disturbs the exact comparison of the log.
        if (name != "DeletionWeight" && name != "TransitionWeight" && name != "TranversionWeight")
            all_but_three += name + "=1\n";
    }
    // Written by hand and not through read(), because the expected message contains the path of
    // the file.
    my_string const file = write(all_but_three);
    s.read_settings(file);
    std::string const expected = std::string("Settings: 3 keys not in ") + file.text() +
                                 ", initial values used: DeletionWeight, TransitionWeight, TranversionWeight\n";
    // Compares the whole log, not a part of it, so a second message or a message repeated for each
    // key would fail. The names are listed in lookup order.
    EXPECT_EQ(log.str(), expected);
    EXPECT_EQ(s.DeletionWeight, 1);

    // Empties the collected text so that the next check sees the second read alone.
    log.str("");
    read(s, all_but_three + "DeletionWeight=2\nTransitionWeight=2\nTranversionWeight=2\n");
    EXPECT_EQ(log.str(), "");
    _AOS_ = saved;
}

// Values without a meaning (a distance method of no data type, a negative
// gamma shape) take the initial value, with a WARNING naming key and value.
TEST_F(SettingsFileTest, ValuesWithoutMeaningTakeTheInitialValue)
{
    std::ostringstream log;
    std::ostream* const saved = _AOS_;
    _AOS_ = &log;
    settings s;
    // 99 lies outside the method codes 0 to 6 and -2 is a negative shape, while 6 is the highest
    // code and 0.5 a valid shape. The accepted pair uses other keys, so one read covers both
    // outcomes.
    read(s, "DistanceMethod=99\nGammaAValue=-2\nDistanceMethodAMOVA=6\nGammaAValueAMOVA=0.5\n");
    // Restored directly after the read, before the checks, so that the global stream never
    // outlives its use here.
    _AOS_ = saved;
    EXPECT_EQ(s.DistanceMethod, 0);
    EXPECT_EQ(s.GammaAValue, 0.0);
    EXPECT_EQ(s.DistanceMethodAMOVA, 6);
    EXPECT_EQ(s.GammaAValueAMOVA, 0.5);
    std::string const text = log.str();
    // Searches for the message within the log, because this file leaves most keys out and the log
    // therefore also holds the line about absent keys.
    EXPECT_NE(text.find("WARNING: settings key DistanceMethod=99 has no meaning; its initial value is used instead\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("WARNING: settings key GammaAValue=-2 has no meaning"), std::string::npos) << text;
    // A value at the upper limit must be taken silently; a bound that was off by one would log it
    // here.
    EXPECT_EQ(text.find("DistanceMethodAMOVA=6"), std::string::npos) << text;
}

// The one rule for counts and integer keys: a value that its field cannot
// hold (it would wrap) or a count beyond its bound is refused with a WARNING
// naming the key and the value as written, and the key takes its initial
// value; a refused AMOVA permutation count turns the tests off (0). Values
// at the bound are taken.
TEST_F(SettingsFileTest, CountsBeyondTheirBoundAreRefused)
{
    // One settings line, the field it fills and the outcome. `taken` is the value after the read:
    // the number on the line when accepted, and what the warning announces when refused.
    struct Case {
        char const* line;
        number_field field;
        bool accepted;
        double taken;
        char const* warning;   // the line logged when refused
    };
    // Many values are chosen for what wrapping would make of them: 4294967297 is 2^32 + 1 and
    // would become 1 in 32 bits, 4294967296 would become 0, and 18446744073709551616 is 2^64,
    // which would become 0 even in 64 bits. Such results look valid, so the range has to be
    // checked on the number as written. NumPermMantel shows two outcomes: too large a count gives
    // the initial 1000, a negative one gives 0.
    Case const cases[] = {
        {"GibbsNumSamples=4294967297", &settings::GibbsNumSamples, false, 2000,
         "WARNING: GibbsNumSamples=4294967297 is more than the 1000000 samples a Gibbs sampler can keep: its initial "
         "value 2000 is used instead"},
        {"GibbsNumSamples=200000", &settings::GibbsNumSamples, true, 200000, ""},
        {"GibbsNumSamples=1000000", &settings::GibbsNumSamples, true, 1000000, ""},
        {"GibbsBurnIn=3000000000", &settings::GibbsBurnIn, false, 100000,
         "WARNING: GibbsBurnIn=3000000000 is more than the 2000000000 steps a Gibbs sampler can run: its initial "
         "value 100000 is used instead"},
        {"NumPermutationsAMOVA=9223372036854775807", &settings::NumPermutationsAMOVA, false, 0,
         "WARNING: NumPermutationsAMOVA=9223372036854775807 is more than the 2000000000 permutations a test can run: "
         "no permutation test is made"},
        {"NumPermutationsAMOVA=2000000000", &settings::NumPermutationsAMOVA, true, 2000000000, ""},
        {"NumPermutationsFST=9000000000000000000", &settings::NumPermutationsFST, false, 100,
         "WARNING: NumPermutationsFST=9000000000000000000 is more than the 2000000000 permutations a test can run: "
         "its initial value 100 is used instead"},
        {"NumPermMantel=2000000001", &settings::NumPermMantel, false, 1000,
         "WARNING: NumPermMantel=2000000001 is more than the 2000000000 permutations a test can run: its initial "
         "value 1000 is used instead"},
        {"NumPermMantel=-1", &settings::NumPermMantel, false, 0,
         "WARNING: NumPermMantel=-1 is less than 0: no permutation test is made"},
        {"MarkovChainStepsHW=9000000000000000000", &settings::MarkovChainStepsHW, false, 1000000,
         "WARNING: MarkovChainStepsHW=9000000000000000000 is more than the 2000000000 steps a Markov chain can run: "
         "its initial value 1000000 is used instead"},
        {"MarkovChainStepsLD=1000000000000000", &settings::MarkovChainStepsLD, false, 100000,
         "WARNING: MarkovChainStepsLD=1000000000000000 is more than the 2000000000 steps a Markov chain can run: "
         "its initial value 100000 is used instead"},
        {"NumPermutPopDiff=1000000000000000", &settings::NumPermutPopDiff, false, 100000,
         "WARNING: NumPermutPopDiff=1000000000000000 is more than the 2000000000 steps a Markov chain can run: its "
         "initial value 100000 is used instead"},
        {"NumDememoPopDiff=2000000000", &settings::NumDememoPopDiff, true, 2000000000, ""},
        {"NumberOfDemesForFDist2=2000000000", &settings::NumberOfDemesForFDist2, false, 100,
         "WARNING: NumberOfDemesForFDist2=2000000000 is more than the 100000 demes a simulation can hold: its "
         "initial value 100 is used instead"},
        {"NumberOfDemesForFDist2=100000", &settings::NumberOfDemesForFDist2, true, 100000, ""},
        {"NumberOfSimsForFDist2=2000000000", &settings::NumberOfSimsForFDist2, false, 20000,
         "WARNING: NumberOfSimsForFDist2=2000000000 is more than the 1000000 simulations a scan can run: its "
         "initial value 20000 is used instead"},
        {"InitialConditionsEM=2000000000", &settings::InitialConditionsEM, false, 50,
         "WARNING: InitialConditionsEM=2000000000 is more than the 1000000 starts an EM can run: its initial value "
         "50 is used instead"},
        {"InitialCondEMLD=2000000000", &settings::InitialCondEMLD, false, 2,
         "WARNING: InitialCondEMLD=2000000000 is more than the 1000000 starts an EM can run: its initial value 2 "
         "is used instead"},
        {"NumInitCondBootstrapEM=2000000000", &settings::NumInitCondBootstrapEM, false, 10,
         "WARNING: NumInitCondBootstrapEM=2000000000 is more than the 1000000 starts an EM can run: its initial "
         "value 10 is used instead"},
        {"NumBootExpDem=2000000000", &settings::NumBootExpDem, false, 100,
         "WARNING: NumBootExpDem=2000000000 is more than the 10000 bootstrap replicates a fit can keep: its initial "
         "value 100 is used instead"},
        {"NumBootExpDem=10000", &settings::NumBootExpDem, true, 10000, ""},
        {"NumBootSFS=2000000000", &settings::NumBootSFS, false, 0,
         "WARNING: NumBootSFS=2000000000 is more than the 10000 bootstrap directories a run can write: its initial "
         "value 0 is used instead"},
        // Keys that are neither counts nor switches are held to what their
        // field holds.
        {"SignificanceLevelHW=4294967296", &settings::SignificanceLevelHW, false, 2,
         "WARNING: SignificanceLevelHW=4294967296 is more than the 2147483647 an integer key can hold: its initial "
         "value 2 is used instead"},
        {"SignificanceLevelHW=-4294967296", &settings::SignificanceLevelHW, false, 2,
         "WARNING: SignificanceLevelHW=-4294967296 is less than the -2147483648 an integer key can hold: its "
         "initial value 2 is used instead"},
        // Switches and sets of bits, also beyond 64 bits.
        {"XMLOutput=4294967296", &settings::XMLOutput, false, 1,
         "WARNING: XMLOutput=4294967296 is more than the 1 a switch can be: its initial value 1 is used instead"},
        {"MakeHWExactTest=-4294967296", &settings::MakeHWExactTest, false, 0,
         "WARNING: MakeHWExactTest=-4294967296 is less than the 0 a switch can be: its initial value 0 is used "
         "instead"},
        {"TaskNumber=99999999999999999999", &settings::TaskNumber, false, 0,
         "WARNING: TaskNumber=99999999999999999999 is more than the 131071 the task bits can sum to: its initial "
         "value 0 is used instead"},
        {"ComputeAllAlleleFreqs=18446744073709551616", &settings::ComputeAllAlleleFreqs, false, 0,
         "WARNING: ComputeAllAlleleFreqs=18446744073709551616 is more than the 1 a switch can be: its initial value "
         "0 is used instead"},
        {"GibbsHetSiteInfluenceZone=-3", &settings::GibbsHetSiteInfluenceZone, true, -3, ""},
    };
    for (Case const& c : cases) {
        std::ostringstream log;
        // The log is redirected for each case separately, so a warning caused by one line cannot
        // satisfy the check of another.
        std::ostream* const saved = _AOS_;
        _AOS_ = &log;
        settings s;
        // Gibbs keys keep their earlier value when absent. Starting from 5000 tells the two rules
        // apart: a refused GibbsNumSamples must give 2000, not the 5000 that an absent key would
        // leave.
        s.GibbsNumSamples = 5000;   // an earlier file's value: a refused value gives the initial one
        s.GibbsBurnIn = 5000;
        read(s, std::string(c.line) + "\n");
        // Restored before `log` is destroyed at the end of this round of the loop.
        _AOS_ = saved;
        EXPECT_EQ(value_of(s, c.field), c.taken) << c.line;
        std::string const text = log.str();
        if (c.accepted) {
            // Looks for the word WARNING and not for an empty log, since the message about absent
            // keys appears in these reads as well.
            EXPECT_EQ(text.find("WARNING"), std::string::npos) << c.line << "\n" << text;
        } else {
            // The added line feed ties the match to the end of the log line, so a message that
            // went on after the expected text would not pass.
            EXPECT_NE(text.find(std::string(c.warning) + "\n"), std::string::npos) << c.line << "\n" << text;
        }
    }
}
