// What the settings reader says about a user's mistakes: a key = value line
// whose key is no settings key, an integer value written with other
// characters than digits, and a count below the least value that has a
// meaning. Each gets one WARNING in the log, counted among the log's
// reports; the layout of a valid file (section header, comments, blank
// lines, carriage returns, blanks around a value) gets none.
#include "config/settings.h"
#include "foundation/errors.h"
#include "project/profile_settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "foundation/log_dir_fixture.h"

namespace {

using number_field = std::variant<int settings::*, std::int64_t settings::*, double settings::*,
                                  bool settings::*>;

double value_of(settings const& s, number_field field)
{
    return std::visit([&s](auto member) { return static_cast<double>(s.*member); }, field);
}

// Reads settings texts written into the directory of an open log, for a
// project of DNA data unless a test says otherwise.
class SettingsMistakesTest : public tavi_test::LogDirTest {
protected:
    SettingsMistakesTest() { ProfileSettings::DataType = DNA; }
    ~SettingsMistakesTest() override { ProfileSettings::DataType = saved_type; }

    // The path of the file as the reader names it in its messages.
    std::string path() const { return (dir / "s.tvs").string(); }

    // Reads text as a settings file into s, and writes what a run writes
    // once it has read the project's profile; returns the WARNING lines that
    // were logged, in order.
    std::string read(settings& s, std::string const& text)
    {
        std::size_t const before = log_lines().size();
        write_file("s.tvs", text);
        s.read_settings(my_string(path().c_str()));
        s.log_values_not_by_name();
        std::vector<std::string> const lines = log_lines();
        std::string found;
        for (std::size_t n = before; n < lines.size(); ++n)
            if (lines[n].rfind("WARNING", 0) == 0) found += lines[n] + "\n";
        return found;
    }

private:
    TDataType const saved_type = ProfileSettings::DataType;
};

// The layout of the shipped settings files and what else means nothing to
// the reader: no WARNING. A comment never sets a value, even one that reads
// like a key's line.
TEST_F(SettingsMistakesTest, ValidLayoutGivesNoWarning)
{
    settings s;
    std::string const warnings = read(s,
         "# comment naming nothing = with an equal sign\n"
         "   # an indented comment = too\n"
         "# TaskNumber=1\n"
         "#DistanceMethodAMOVA=5\n"
         "[Setting for Calculations]\r\n"
         "\n"
         "   \t\r\n"
         "TaskNumber=1\r\n"
         "XMLOutput=  0\n"
         "MarkovChainStepsHW = 1000 \n"
         "NumPermutationsFST=0\n"
         "NumPermMantel=0\n"
         "NumBootExpDem=0\n"
         "GibbsHetSiteInfluenceZone=-1\n"
         "MaximumNumOfIterationsEM=1\n"
         "DistanceMethodAMOVA=1\n"   // before the line of DistanceMethod, whose name it holds
         "DistanceMethod=2\n"
         "a line without an equal sign\n"
         "TaskNumber=7\n");   // a second line of a key: the first one wins
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(s.TaskNumber, 1);
    EXPECT_EQ(s.MarkovChainStepsHW, 1000);
    EXPECT_EQ(s.DistanceMethod, 2);
    EXPECT_EQ(s.DistanceMethodAMOVA, 1);
    EXPECT_EQ(s.GibbsHetSiteInfluenceZone, -1);
}

// A key that no line names as its key takes the first line that contains its
// name; the WARNING names that line, since the user may have meant another
// key there.
TEST_F(SettingsMistakesTest, ValueFromALineThatOnlyContainsTheNameIsNamed)
{
    settings s;
    std::string const warnings =
        read(s, "TaskNumber=2\n# MarkovChainStepsLD=7\nOldMarkovChainStepsLD=500\nMismatchDistanceMethod=1\n");
    EXPECT_EQ(s.MarkovChainStepsLD, 500);
    EXPECT_EQ(s.DistanceMethod, 1);
    EXPECT_EQ(s.MismatchDistanceMethod, 1);
    EXPECT_EQ(warnings,
              "WARNING: no line of " + path() + " sets MarkovChainStepsLD; the value of line 3, "
              "\"OldMarkovChainStepsLD=500\", which holds that name, is used for MarkovChainStepsLD\n"
              "WARNING: no line of " + path() + " sets DistanceMethod; the value of line 4, "
              "\"MismatchDistanceMethod=1\", which holds that name, is used for DistanceMethod\n");
}

// DistanceMethod and GammaAValue serve the molecular diversity indices
// alone, the distance those of DNA and RFLP data (microsatellites always
// count different alleles, standard and frequency data have no method), the
// gamma shape those of DNA: a run whose analyses or data read them not (an
// AMOVA's settings with DistanceMethodAMOVA and GammaAValueAMOVA) gets no
// WARNING for the lines that hold their names, though the values are taken
// from those lines all the same.
TEST_F(SettingsMistakesTest, NameInsideAnotherKeyWarnsOnlyWhereTheRunReadsIt)
{
    struct Case {
        char const* task;
        TDataType type;
        bool distance_warned;
        bool gamma_warned;
    };
    Case const cases[] = {
        {"512", DNA, false, false},
        {"514", DNA, true, true},
        {"514", RFLP, true, false},
        {"514", MICROSAT, false, false},
        {"514", STANDARD, false, false},
        {"514", FREQUENCY, false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.task) + ", data type " + std::to_string(c.type));
        ProfileSettings::DataType = c.type;
        settings s;
        std::string const warnings =
            read(s, std::string("TaskNumber=") + c.task + "\nHaplAMOVA=1\nDistanceMethodAMOVA=1\nGammaAValueAMOVA=0.5\n");
        EXPECT_EQ(s.DistanceMethod, 1);
        EXPECT_EQ(s.GammaAValue, 0.5);
        EXPECT_EQ(warnings.find("sets DistanceMethod;") != std::string::npos, c.distance_warned) << warnings;
        EXPECT_EQ(warnings.find("sets GammaAValue;") != std::string::npos, c.gamma_warned) << warnings;
    }
}

// The site frequency spectra are written with bit 1: asked without it,
// the run is told that no spectrum file is written.
TEST_F(SettingsMistakesTest, SpectraAskedWithoutBitOneAreNamed)
{
    struct Case {
        std::string file;
        std::string warning;
    };
    std::vector<Case> const cases = {
        {"TaskNumber=2\nComputePopSFS=1\nComputeJointSFS=1\nComputeMultiSFS=1\n",
         "WARNING: ComputePopSFS, ComputeJointSFS and ComputeMultiSFS ask for site frequency spectra, which are "
         "written with the standard diversity indices (TaskNumber bit 1); TaskNumber=2 lacks that bit, so no "
         "spectrum file is written\n"},
        {"TaskNumber=2050\nComputeJointSFS=1\n",
         "WARNING: ComputeJointSFS asks for site frequency spectra, which are written with the standard diversity "
         "indices (TaskNumber bit 1); TaskNumber=2050 lacks that bit, so no spectrum file is written\n"},
        {"TaskNumber=3\nComputePopSFS=1\n", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.file);
        settings s;
        std::string const warnings = read(s, c.file);
        EXPECT_EQ(warnings.find("spectra") != std::string::npos, !c.warning.empty()) << warnings;
        if (!c.warning.empty()) {
            EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
        }
    }
}

// A key's own line without a value is the key's line all the same: the key
// takes its initial value (an EM or Gibbs key keeps its value), not the
// value of a line that merely contains its name, and the WARNING names the
// key's first own line. A later own line with a value is taken silently.
TEST_F(SettingsMistakesTest, OwnLineWithoutValueIsNamedWithTheValueUsed)
{
    struct Case {
        std::string file;
        number_field field;
        double taken;
        std::string warning;   // with PATH for the file's path
    };
    std::vector<Case> const cases = {
        {"TaskNumber=2\nDistanceMethodAMOVA=2\nDistanceMethod=\n", &settings::DistanceMethod, 0,
         "WARNING: line 3 of PATH, \"DistanceMethod=\", gives no value to DistanceMethod: its initial value 0 is "
         "used\n"},
        {"MismatchDistanceMethod=1\nDistanceMethod=  \r\n", &settings::DistanceMethod, 0,
         "WARNING: line 2 of PATH, \"DistanceMethod=\", gives no value to DistanceMethod: its initial value 0 is "
         "used\n"},
        {"NumPermutationsAMOVA =\nNumPermutationsAMOVA=\nOldNumPermutationsAMOVA=5\n",
         &settings::NumPermutationsAMOVA, 1000,
         "WARNING: line 1 of PATH, \"NumPermutationsAMOVA =\", gives no value to NumPermutationsAMOVA: its initial "
         "value 1000 is used\n"},
        // The '=' at position 100: no character of the value counts.
        {"AllowedLevelOfMissingData" + std::string(75, ' ') + "=0.5\n", &settings::AllowedLevelOfMissingData, 0.05,
         "WARNING: line 1 of PATH, \"AllowedLevelOfMissingData" + std::string(75, ' ') +
             "=0.5\", gives no value to AllowedLevelOfMissingData within its first 100 characters: its initial "
             "value 0.05 is used\n"},
        {"TaskNumber=\nTaskNumber=12\n", &settings::TaskNumber, 12, ""},
        {"EMWinSize=\n", &settings::EMWinSize, 4,
         "WARNING: line 1 of PATH, \"EMWinSize=\", gives no value to EMWinSize: its value 4 is kept\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.file);
        settings s;
        s.EMWinSize = 4;   // as an earlier file of the batch left it
        std::string const warnings = read(s, c.file);
        EXPECT_EQ(value_of(s, c.field), c.taken);
        std::string expected = c.warning;
        if (auto const at = expected.find("PATH"); at != std::string::npos) expected.replace(at, 4, path());
        EXPECT_EQ(warnings, expected);
    }
}

// A line whose key is misspelt: the key keeps its initial value (the
// reader's rule) and the line is named with its number and its text.
TEST_F(SettingsMistakesTest, LineWithoutKeyIsNamed)
{
    settings s;
    std::string const warnings =
        read(s, "[Setting for Calculations]\nTaskNumbr=16967\nXMLOutput=0\n  NumPermutationsAmova = 10\r\n");
    EXPECT_EQ(s.TaskNumber, 0);
    EXPECT_EQ(s.NumPermutationsAMOVA, 1000);
    EXPECT_EQ(warnings,
              "WARNING: line 2 of " + path() + ", \"TaskNumbr=16967\", holds no settings key: the line is ignored\n"
              "WARNING: line 4 of " + path() +
                  ", \"NumPermutationsAmova = 10\", holds no settings key: the line is ignored\n");
}

// An integer value with other characters than digits is read by the digit
// rule (right to left, '-' negating what stands to its right, every other
// character skipped), and the WARNING names the value as written and the
// value taken.
TEST_F(SettingsMistakesTest, IntegerWithOtherCharactersIsNamedWithTheValueTaken)
{
    struct Case {
        char const* line;
        number_field field;
        double taken;        // worked out by the digit rule by hand
        char const* warning;
    };
    Case const cases[] = {
        {"MarkovChainStepsHW=1e3", &settings::MarkovChainStepsHW, 13,
         "WARNING: MarkovChainStepsHW=1e3 holds characters other than digits: the value 13 is used\n"},
        {"MarkovChainStepsHW=1.5", &settings::MarkovChainStepsHW, 15,
         "WARNING: MarkovChainStepsHW=1.5 holds characters other than digits: the value 15 is used\n"},
        // 9, then '-' gives -9, then 9 at the tens gives 90 - 9 = 81.
        {"MarkovChainStepsHW=9-9", &settings::MarkovChainStepsHW, 81,
         "WARNING: MarkovChainStepsHW=9-9 holds characters other than digits: the value 81 is used\n"},
        {"MarkovChainStepsHW=0x10", &settings::MarkovChainStepsHW, 10,
         "WARNING: MarkovChainStepsHW=0x10 holds characters other than digits: the value 10 is used\n"},
        {"XMLOutput=+1\r", &settings::XMLOutput, 1,
         "WARNING: XMLOutput=+1 holds characters other than digits: the value 1 is used\n"},
        {"TaskNumber=1 024", &settings::TaskNumber, 1024,
         "WARNING: TaskNumber=1 024 holds characters other than digits: the value 1024 is used\n"},
        // A flag is stored as 0 or 1; "yes" has no digit and reads 0.
        {"MismatchDemogExp=yes", &settings::MismatchDemogExp, 0,
         "WARNING: MismatchDemogExp=yes holds characters other than digits: the value 0 is used\n"},
        {"MismatchDemogExp=1x", &settings::MismatchDemogExp, 1,
         "WARNING: MismatchDemogExp=1x holds characters other than digits: the value 1 is used\n"},
        // A switch takes 0 or 1 alone, however the value is written.
        {"MismatchDemogExp=2x", &settings::MismatchDemogExp, 0,
         "WARNING: MismatchDemogExp=2x is more than the 1 a switch can be: its initial value 0 is used instead\n"},
        // The real read by the integer rule loses its point; as the
        // precision of a P value it holds 0 or 1.
        {"PrecProbPopDiff=0.01", &settings::PrecProbPopDiff, 1,
         "WARNING: PrecProbPopDiff=0.01 holds characters other than digits: the value 1 is used\n"},
        {"PrecProbPopDiff=1234567.0", &settings::PrecProbPopDiff, 0,
         "WARNING: PrecProbPopDiff=1234567.0 is more than the 1 a probability can reach: its initial value 0 is "
         "used instead\n"},
        {"PrecProbPopDiff=-1", &settings::PrecProbPopDiff, 0,
         "WARNING: PrecProbPopDiff=-1 is less than the 0 a probability can reach: its initial value 0 is used "
         "instead\n"},
        // A value refused as a count gets that WARNING alone.
        {"InitialConditionsEM=-1e3", &settings::InitialConditionsEM, 50,
         "WARNING: InitialConditionsEM=-1e3 is less than the 1 starts an EM can run: its initial value 50 is used "
         "instead\n"},
        // Reals read by the real rule are not integer values.
        {"EpsilonValue=1e-7", &settings::EpsilonValue, 1e-7, ""},
        {"GibbsHetSiteInfluenceZone=-3", &settings::GibbsHetSiteInfluenceZone, -3, ""},
    };
    for (Case const& c : cases) {
        settings s;
        std::string const warnings = read(s, std::string(c.line) + "\n");
        EXPECT_EQ(value_of(s, c.field), c.taken) << c.line;
        EXPECT_EQ(warnings, c.warning) << c.line;
    }
}

// A real value outside the range the manual gives its key, or not a finite
// number, is refused like a count out of bounds: the initial value, one
// WARNING naming key and value as written. The bounds themselves are taken.
TEST_F(SettingsMistakesTest, RealsOutsideTheirRangeAreRefused)
{
    struct Case {
        char const* line;
        number_field field;
        double taken;
        char const* warning;
    };
    Case const cases[] = {
        {"AllowedLevelOfMissingData=0", &settings::AllowedLevelOfMissingData, 0, ""},
        {"AllowedLevelOfMissingData=1", &settings::AllowedLevelOfMissingData, 1, ""},
        {"AllowedLevelOfMissingData=-1", &settings::AllowedLevelOfMissingData, 0.05,
         "WARNING: AllowedLevelOfMissingData=-1 is outside 0 to 1, a share of missing data: its initial value 0.05 "
         "is used instead\n"},
        {"AllowedLevelOfMissingData=1.000001 ", &settings::AllowedLevelOfMissingData, 0.05,
         "WARNING: AllowedLevelOfMissingData=1.000001 is outside 0 to 1, a share of missing data: its initial value "
         "0.05 is used instead\n"},
        {"TransitionWeight=0", &settings::TransitionWeight, 0, ""},
        {"TransitionWeight=100", &settings::TransitionWeight, 100, ""},
        {"TransitionWeight=100.5", &settings::TransitionWeight, 1,
         "WARNING: TransitionWeight=100.5 is outside 0 to 100, the weights a difference can have: its initial "
         "value 1 is used instead\n"},
        {"TransitionWeight=1e308", &settings::TransitionWeight, 1,
         "WARNING: TransitionWeight=1e308 is outside 0 to 100, the weights a difference can have: its initial "
         "value 1 is used instead\n"},
        {"TranversionWeight=-0.5", &settings::TranversionWeight, 1,
         "WARNING: TranversionWeight=-0.5 is outside 0 to 100, the weights a difference can have: its initial "
         "value 1 is used instead\n"},
        {"MinDafFreq=2", &settings::MinDafFreq, 0,
         "WARNING: MinDafFreq=2 is outside 0 to 1, a frequency: its initial value 0 is used instead\n"},
        {"TargetHetHighBound=-0.1", &settings::TargetHetHighBound, 1,
         "WARNING: TargetHetHighBound=-0.1 is outside 0 to 1, a heterozygosity: its initial value 1 is used "
         "instead\n"},
        // Significance levels and the precisions of a P value are
        // probabilities.
        {"SignificanceLevelLD=-3", &settings::SignificanceLevelLD, 0.05,
         "WARNING: SignificanceLevelLD=-3 is outside 0 to 1, a probability: its initial value 0.05 is used "
         "instead\n"},
        {"FSTSignifLevel=1e308", &settings::FSTSignifLevel, 0.05,
         "WARNING: FSTSignifLevel=1e308 is outside 0 to 1, a probability: its initial value 0.05 is used "
         "instead\n"},
        {"SignLevelPopDiff=1.5", &settings::SignLevelPopDiff, 0.05,
         "WARNING: SignLevelPopDiff=1.5 is outside 0 to 1, a probability: its initial value 0.05 is used "
         "instead\n"},
        {"PrecisionOnPValueHW=-0.01", &settings::PrecisionOnPValueHW, 0,
         "WARNING: PrecisionOnPValueHW=-0.01 is outside 0 to 1, a probability: its initial value 0 is used "
         "instead\n"},
        {"PrecisionOnPValueLD=2", &settings::PrecisionOnPValueLD, 0,
         "WARNING: PrecisionOnPValueLD=2 is outside 0 to 1, a probability: its initial value 0 is used "
         "instead\n"},
        {"SignLevelPopDiff=1", &settings::SignLevelPopDiff, 1, ""},
        {"PrecisionOnPValueLD=0.001", &settings::PrecisionOnPValueLD, 0.001, ""},
        // The share of recombination steps of the Gibbs sampler is the
        // probability that an update is one.
        {"GibbsPercentageOfRecSteps=-1", &settings::GibbsPercentageOfRecSteps, 0,
         "WARNING: GibbsPercentageOfRecSteps=-1 is outside 0 to 1, a probability: its initial value 0 is used "
         "instead\n"},
        {"GibbsPercentageOfRecSteps=1e308", &settings::GibbsPercentageOfRecSteps, 0,
         "WARNING: GibbsPercentageOfRecSteps=1e308 is outside 0 to 1, a probability: its initial value 0 is used "
         "instead\n"},
        {"GibbsPercentageOfRecSteps=0.25", &settings::GibbsPercentageOfRecSteps, 0.25, ""},
        {"GibbsPercentageOfRecSteps=1", &settings::GibbsPercentageOfRecSteps, 1, ""},
        // A key without a range takes any finite value, and no other.
        {"EMInbreedingFixedVal=-3", &settings::EMInbreedingFixedVal, -3, ""},
        {"FSTSignifLevel=1e999", &settings::FSTSignifLevel, 0.05,
         "WARNING: FSTSignifLevel=1e999 is not a finite number: its initial value 0.05 is used instead\n"},
        {"EpsilonValue=-1e400", &settings::EpsilonValue, 1e-7,
         "WARNING: EpsilonValue=-1e400 is not a finite number: its initial value 1e-07 is used instead\n"},
    };
    for (Case const& c : cases) {
        settings s;
        std::string const warnings = read(s, std::string(c.line) + "\n");
        EXPECT_EQ(value_of(s, c.field), c.taken) << c.line;
        EXPECT_EQ(warnings, c.warning) << c.line;
    }
}

// A real value is a number in decimal notation, blanks around it aside: a
// text that is no number ("inf", "nan", a word), a decimal comma or
// characters after the number are refused with a WARNING naming key and
// value as written, and the key takes its initial value. They were read
// digit by digit: "inf" and "abc" as 0 (a weight that takes transitions out
// of every distance), "0,5" as 5.
TEST_F(SettingsMistakesTest, RealsThatAreNotNumbersAsWrittenAreRefused)
{
    struct Case {
        char const* line;
        number_field field;
        double taken;
        char const* written;   // the value as the WARNING names it; empty: none
    };
    Case const cases[] = {
        {"TransitionWeight=inf", &settings::TransitionWeight, 1, "inf"},
        {"TransitionWeight=nan", &settings::TransitionWeight, 1, "nan"},
        {"TranversionWeight=abc", &settings::TranversionWeight, 1, "abc"},
        {"TranversionWeight=0,5", &settings::TranversionWeight, 1, "0,5"},
        {"AllowedLevelOfMissingData=0.5%", &settings::AllowedLevelOfMissingData, 0.05, "0.5%"},
        {"EpsilonValue=1e-7 # EM threshold", &settings::EpsilonValue, 1e-7, "1e-7 # EM threshold"},
        {"FSTSignifLevel= 0. 05", &settings::FSTSignifLevel, 0.05, "0. 05"},
        {"FrequencyThreshold=-", &settings::FrequencyThreshold, 1e-5, "-"},
        {"GibbsGamma=1e", &settings::GibbsGamma, 0, "1e"},
        {"GammaAValue=Infinity", &settings::GammaAValue, 0, "Infinity"},
        {"SegmentLength=0x10", &settings::SegmentLength, 0, "0x10"},
        {"MinDafFreq=1.5d-2", &settings::MinDafFreq, 0, "1.5d-2"},
        // The forms of a number as written: blanks and tabs around it, a
        // line's CR, a sign, no digit before or after the point, an
        // exponent in either case.
        {"TransitionWeight= \t2.5 \r", &settings::TransitionWeight, 2.5, ""},
        {"TranversionWeight=+.5", &settings::TranversionWeight, 0.5, ""},
        {"DeletionWeight=3.", &settings::DeletionWeight, 3, ""},
        {"EpsilonValue=1E-3", &settings::EpsilonValue, 0.001, ""},
        {"GibbsGamma=-2.5e+1", &settings::GibbsGamma, -25, ""},
    };
    for (Case const& c : cases) {
        settings s;
        std::string const warnings = read(s, std::string(c.line) + "\n");
        EXPECT_EQ(value_of(s, c.field), c.taken) << c.line;
        std::string expected;
        if (*c.written) {
            std::string const line = c.line;
            std::string const key = line.substr(0, line.find('='));
            std::ostringstream initial;
            initial << value_of(settings{}, c.field);
            expected = "WARNING: " + key + "=" + c.written +
                       " is not a number in decimal notation (such as 0.05 or 1e-7): its initial value " +
                       initial.str() + " is used instead\n";
        }
        EXPECT_EQ(warnings, expected) << c.line;
    }
}

// A count below the least value with a meaning (0 where 0 asks for none,
// else 1) is refused like one above its bound: the initial value, or no
// AMOVA test. The least value itself is taken. Where a value below it has a
// meaning of its own, the count takes that meaning with a WARNING, and no
// negative count is kept to be printed: 0 (no Mantel test, no chain step,
// no simulation, no update between Gibbs samples), or -1 for NumBootSFS
// (no spectrum file at all, where 0 writes the spectra of the data).
// A switch outside 0 and 1 and a set of bits outside the sums of its bits
// are refused in the same way: -1, which the analyses would read as "on"
// or as every analysis, takes the initial value with a WARNING.
TEST_F(SettingsMistakesTest, CountsBelowTheirLeastValueAreRefused)
{
    struct Case {
        char const* line;
        number_field field;
        double taken;
        char const* warning;   // "" when the value is taken
    };
    Case const cases[] = {
        {"NumPermMantel=-9223372036854775807", &settings::NumPermMantel, 0,
         "WARNING: NumPermMantel=-9223372036854775807 is less than 0: no permutation test is made\n"},
        {"NumPermMantel=-99999999999999999999", &settings::NumPermMantel, 0,
         "WARNING: NumPermMantel=-99999999999999999999 is less than 0: no permutation test is made\n"},
        {"NumPermMantel=-4294967196", &settings::NumPermMantel, 0,
         "WARNING: NumPermMantel=-4294967196 is less than 0: no permutation test is made\n"},
        {"NumPermMantel=-1e3", &settings::NumPermMantel, 0,
         "WARNING: NumPermMantel=-1e3 is less than 0: no permutation test is made\n"},
        {"NumPermMantel=0", &settings::NumPermMantel, 0, ""},
        {"NumBootSFS=-1", &settings::NumBootSFS, -1,
         "WARNING: NumBootSFS=-1 is less than 0: no spectrum file is written\n"},
        {"NumBootSFS=-99999999999", &settings::NumBootSFS, -1,
         "WARNING: NumBootSFS=-99999999999 is less than 0: no spectrum file is written\n"},
        {"NumBootSFS=0", &settings::NumBootSFS, 0, ""},
        {"GibbsSamplingInterval=0", &settings::GibbsSamplingInterval, 0, ""},
        {"GibbsSamplingInterval=-5", &settings::GibbsSamplingInterval, 0,
         "WARNING: GibbsSamplingInterval=-5 is less than 0: no update is made between two samples\n"},
        {"NumPermutationsAMOVA=-1", &settings::NumPermutationsAMOVA, 0,
         "WARNING: NumPermutationsAMOVA=-1 is less than the 0 permutations a test can run: no permutation test is "
         "made\n"},
        {"NumPermutationsAMOVA=0", &settings::NumPermutationsAMOVA, 0, ""},
        {"NumPermutationsFST=-5", &settings::NumPermutationsFST, 100,
         "WARNING: NumPermutationsFST=-5 is less than the 0 permutations a test can run: its initial value 100 is "
         "used instead\n"},
        {"InitialCondEMLD=0", &settings::InitialCondEMLD, 2,
         "WARNING: InitialCondEMLD=0 is less than the 1 starts an EM can run: its initial value 2 is used instead\n"},
        {"InitialCondEMLD=1", &settings::InitialCondEMLD, 1, ""},
        {"InitialConditionsEM=0", &settings::InitialConditionsEM, 50,
         "WARNING: InitialConditionsEM=0 is less than the 1 starts an EM can run: its initial value 50 is used "
         "instead\n"},
        {"NumInitCondBootstrapEM=-2", &settings::NumInitCondBootstrapEM, 10,
         "WARNING: NumInitCondBootstrapEM=-2 is less than the 1 starts an EM can run: its initial value 10 is used "
         "instead\n"},
        {"MaximumNumOfIterationsEM=0", &settings::MaximumNumOfIterationsEM, 1000,
         "WARNING: MaximumNumOfIterationsEM=0 is less than the 1 iterations an EM can run: its initial value 1000 is "
         "used instead\n"},
        {"MarkovChainStepsHW=0", &settings::MarkovChainStepsHW, 1000000,
         "WARNING: MarkovChainStepsHW=0 is less than the 1 steps a Markov chain can run: its initial value 1000000 "
         "is used instead\n"},
        {"MarkovChainDememorisationStepsHW=0", &settings::MarkovChainDememorisationStepsHW, 0, ""},
        {"NumPermutPopDiff=-1", &settings::NumPermutPopDiff, 0,
         "WARNING: NumPermutPopDiff=-1 is less than 0: the chain makes no step, no test is made\n"},
        {"NumPermutPopDiff=0", &settings::NumPermutPopDiff, 0, ""},
        {"NumSimulFuTest=-3", &settings::NumSimulFuTest, 0,
         "WARNING: NumSimulFuTest=-3 is less than 0: no simulation is made\n"},
        {"NumSimulFuTest=0", &settings::NumSimulFuTest, 0, ""},
        {"NumBootstrapReplicatesEM=-1", &settings::NumBootstrapReplicatesEM, 0,
         "WARNING: NumBootstrapReplicatesEM=-1 is less than the 0 bootstrap replicates an EM can run: its initial "
         "value 0 is used instead\n"},
        {"GibbsNumSamples=-7", &settings::GibbsNumSamples, 2000,
         "WARNING: GibbsNumSamples=-7 is less than the 0 samples a Gibbs sampler can keep: its initial value 2000 is "
         "used instead\n"},
        {"NumberOfDemesForFDist2=0", &settings::NumberOfDemesForFDist2, 100,
         "WARNING: NumberOfDemesForFDist2=0 is less than the 1 demes a simulation can hold: its initial value 100 is "
         "used instead\n"},
        {"NumberOfSimsForFDist2=0", &settings::NumberOfSimsForFDist2, 20000,
         "WARNING: NumberOfSimsForFDist2=0 is less than the 1 simulations a scan can run: its initial value 20000 is "
         "used instead\n"},
        // TaskNumber: the 17 analysis bits 1 to 65536 sum to 131071.
        {"TaskNumber=-1", &settings::TaskNumber, 0,
         "WARNING: TaskNumber=-1 is less than the 0 the task bits can sum to: its initial value 0 is used "
         "instead\n"},
        {"TaskNumber=131071", &settings::TaskNumber, 131071, ""},
        {"TaskNumber=131072", &settings::TaskNumber, 0,
         "WARNING: TaskNumber=131072 is more than the 131071 the task bits can sum to: its initial value 0 is used "
         "instead\n"},
        // ComputeTheta: the bits 1, 2, 4 and 8 sum to 15.
        {"ComputeTheta=-1", &settings::ComputeTheta, 0,
         "WARNING: ComputeTheta=-1 is less than the 0 the theta bits can sum to: its initial value 0 is used "
         "instead\n"},
        {"ComputeTheta=15", &settings::ComputeTheta, 15, ""},
        {"ComputeTheta=16", &settings::ComputeTheta, 0,
         "WARNING: ComputeTheta=16 is more than the 15 the theta bits can sum to: its initial value 0 is used "
         "instead\n"},
        {"TypeOfTestHW=2", &settings::TypeOfTestHW, 2, ""},
        {"TypeOfTestHW=3", &settings::TypeOfTestHW, 0,
         "WARNING: TypeOfTestHW=3 is more than the 2 a test type can be: its initial value 0 is used instead\n"},
        {"TypeOfTestHW=-1", &settings::TypeOfTestHW, 0,
         "WARNING: TypeOfTestHW=-1 is less than the 0 a test type can be: its initial value 0 is used instead\n"},
        // Switches of every kind of field: int, flag, a switch whose initial
        // value is 1, one of the keys kept from an earlier file when absent,
        // and the second key of a field.
        {"MakeHWExactTest=-1", &settings::MakeHWExactTest, 0,
         "WARNING: MakeHWExactTest=-1 is less than the 0 a switch can be: its initial value 0 is used instead\n"},
        {"MakeHWExactTest=1", &settings::MakeHWExactTest, 1, ""},
        {"HaplAMOVA=2", &settings::HaplAMOVA, 0,
         "WARNING: HaplAMOVA=2 is more than the 1 a switch can be: its initial value 0 is used instead\n"},
        {"MismatchDemogExp=-1", &settings::MismatchDemogExp, 0,
         "WARNING: MismatchDemogExp=-1 is less than the 0 a switch can be: its initial value 0 is used instead\n"},
        {"XMLOutput=-1", &settings::XMLOutput, 1,
         "WARNING: XMLOutput=-1 is less than the 0 a switch can be: its initial value 1 is used instead\n"},
        {"XMLOutput=0", &settings::XMLOutput, 0, ""},
        {"ComputeDistanceMatrixAMOVA=-1", &settings::ComputeDistanceMatrixAMOVA, 1,
         "WARNING: ComputeDistanceMatrixAMOVA=-1 is less than the 0 a switch can be: its initial value 1 is used "
         "instead\n"},
        {"GibbsInferGamPhase=-1", &settings::GibbsInferGamPhase, 0,
         "WARNING: GibbsInferGamPhase=-1 is less than the 0 a switch can be: its initial value 0 is used "
         "instead\n"},
        {"EMEstimHaplFreqs=-1", &settings::ComputeAllHaplotypesEM, 0,
         "WARNING: EMEstimHaplFreqs=-1 is less than the 0 a switch can be: its initial value 0 is used "
         "instead\n"},
        {"PrintPopDistMat=-1", &settings::PrintHaplDistMat, 0,
         "WARNING: PrintPopDistMat=-1 is less than the 0 a switch can be: its initial value 0 is used instead\n"},
    };
    for (Case const& c : cases) {
        settings s;
        std::string const warnings = read(s, std::string(c.line) + "\n");
        EXPECT_EQ(value_of(s, c.field), c.taken) << c.line;
        EXPECT_EQ(warnings, c.warning) << c.line;
    }
}

// Every WARNING of the reader counts among the reports of the open log, so
// that the run ends naming the log on standard error.
TEST_F(SettingsMistakesTest, WarningsCountAmongTheLogsReports)
{
    settings s;
    int const before = E.reports_in_log;
    (void)read(s, "TaskNumbr=1\nMarkovChainStepsHW=1e3\nInitialCondEMLD=0\nDistanceMethod=99\n");
    EXPECT_EQ(E.reports_in_log - before, 4);
}

}  // namespace
