// The settings file reader.
//
// A settings file is not parsed into sections or records: each key is looked
// up on its own in the first 2000 lines. It takes the text after the first
// '=' of the first line whose key (the text before that '=', blanks trimmed)
// is the key's name and that has more than blanks after the '=' within the
// line's first 100 characters (400 for the simulation file name). A line
// starting with '#' is a comment and never sets a value, whatever it holds.
// Only where no line names the key so is the first line that merely contains
// the key's name and a value taken, with a WARNING naming that line: a key
// whose name lies inside another's (DistanceMethod in DistanceMethodAMOVA)
// thus keeps its own line in whatever order the file lists them. A key whose
// own lines give no value (nothing but blanks after the '=' within those
// characters) takes its initial value, with a WARNING naming its first own
// line; a line that merely contains its name is then not looked at.
//
// A key that the file does not give a value (absent, or present with nothing
// after its '=') takes its initial value, not 0, and the read logs once
// which keys were absent; the EM and Gibbs keys keep their current value
// instead.
// A distance-method code or gamma shape without a meaning takes its initial
// value with a WARNING naming key and value. So does an integer value that
// its field cannot hold (it never wraps), a count, switch or set of bits
// outside its bounds in count_limits, and a real value that is not a number in decimal notation
// as written (blanks around it aside), not finite, or outside the range
// count_limits gives its key; a refused NumPermutationsAMOVA turns the
// AMOVA's tests off.
// An integer value written with other characters than digits (an optional
// leading '-' aside) is read by the digit rule all the same, with a WARNING
// naming the value taken. A key = value line that holds no key's name is
// used by no lookup: it gets a WARNING naming it. Every WARNING counts
// among the project's reports, so that the run ends naming its log.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <istream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "foundation/text_lines.h"
#include "config/count_limits.h"
#include "config/settings.h"
#include "project/profile_settings.h"

namespace {

constexpr int max_lines = 2000;         // lines of the file that are examined
constexpr int value_size = 100;         // characters of a line that count for a value
constexpr int text_value_size = 400;    // the same for the file-name key

// One key to look up and what the scan found for it.
struct key_lookup {
    char const* key;
    int size;
    bool found = false;
    my_string value;
    std::size_t line = 0;    // index of the line that gave the value
    bool by_name = false;    // that line's key is the key's name
    // The first line whose key is the key's name but that gives no value;
    // when no line gives a value it stands for the key's line.
    std::optional<std::size_t> own_line_without_value;
};

// The value that a line gives to a key looked up with `size`: the text after
// its first '=', cut at position size - 1; empty when there is none or when
// it holds nothing but blanks.
std::string_view value_in_line(std::string_view line, int size)
{
    auto const equal = line.find('=');
    if (equal == std::string_view::npos || size <= 0)
        return {};
    auto const start = equal + 1;
    auto const end = std::min(line.size(), static_cast<std::size_t>(size));
    std::string_view const value = start < end ? line.substr(start, end - start) : std::string_view{};
    return count_limits::as_written(value).empty() ? std::string_view{} : value;
}

// The one reader of settings lines: the first 2000 lines of `in`, without
// their line ends (a carriage return alone ends a line, as a line feed and a
// CR LF do). A line longer than the string class's limit ends the reading
// like the end of the file. The bytes read, line ends included, are kept
// unchanged for a copy of the file; the lines' texts end at a NUL byte, as
// the lookups see them.
SettingsText settings_text(std::istream& in)
{
    SettingsText text;
    std::string line;
    while (std::ssize(text.lines) < max_lines) {
        LineEnd const end = read_text_line(in, line, my_string::max_line);
        if (in.fail())
            break;
        text.bytes += line;
        text.bytes += line_end_text(end);
        text.lines.emplace_back(line.c_str());
    }
    return text;
}

// A comment line: its first character after the blanks is '#'.
bool is_comment(std::string_view line)
{
    std::string_view const text = count_limits::as_written(line);
    return !text.empty() && text.front() == '#';
}

// The key that a line sets: the text before its first '=', without the
// blanks around it; empty for a line without '='.
std::string_view key_of_line(std::string_view line)
{
    auto const equal = line.find('=');
    return equal == std::string_view::npos ? std::string_view{} : count_limits::as_written(line.substr(0, equal));
}

// Gives every lookup the value of the first line whose key is its name and
// that has a value for it; when it has such lines and none has a value, it
// notes the first. Failing any, it takes the value of the first line that
// contains its name and has a value. Comment lines give no value.
void find_values(std::span<std::string const> lines, std::span<key_lookup> lookups)
{
    for (bool const by_name : {true, false}) {
        for (std::size_t n = 0; n < lines.size(); ++n) {
            std::string_view const line = lines[n];
            if (is_comment(line))
                continue;
            for (auto& lookup : lookups) {
                if (lookup.found || (!by_name && lookup.own_line_without_value))
                    continue;
                if (by_name ? key_of_line(line) != lookup.key : line.find(lookup.key) == std::string_view::npos)
                    continue;
                auto const value = value_in_line(line, lookup.size);
                if (value.empty()) {
                    if (by_name && !lookup.own_line_without_value)
                        lookup.own_line_without_value = n;
                    continue;
                }
                lookup.value = std::string(value).c_str();
                lookup.found = true;
                lookup.line = n;
                lookup.by_name = by_name;
            }
        }
    }
}

// True for a line that no lookup can use although it looks like a setting:
// it holds a '=' and no key's name. Blank lines, section headers "[...]"
// and comment lines starting with '#' mean nothing to the reader.
bool holds_no_key(std::string_view line, std::span<key_lookup const> lookups)
{
    std::string_view const text = count_limits::as_written(line);
    if (text.empty() || text.front() == '#' || text.front() == '[' || text.find('=') == std::string_view::npos)
        return false;
    return std::none_of(lookups.begin(), lookups.end(), [line](key_lookup const& lookup) {
        return line.find(lookup.key) != std::string_view::npos;
    });
}

// True when text, without the blanks around it, is a whole number in digits
// with an optional leading '-': the digit rule reads it as written.
bool plain_integer(std::string_view text)
{
    text = count_limits::as_written(text);
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A WARNING line of the reader in the project's log, counted among the
// log's reports.
void log_warning(std::string_view line)
{
    if (_AOS_ == nullptr)
        return;
    *_AOS_ << line;
    if (E.is_open)
        ++E.reports_in_log;
}

// How a value text becomes a field's value beyond what the field's type says.
enum class conv {
    by_type,        // integers and flags by my_atol, reals by my_atof, texts as they are
    integer_real,   // a real read by my_atol: a decimal point is skipped like any other character
};

using field = std::variant<int settings::*, std::int64_t settings::*, double settings::*,
                           bool settings::*, my_string settings::*>;

struct key_entry {
    char const* name;
    field target;
    conv how = conv::by_type;
};

// Stores a value text into one field. Every value read by the integer rule
// is checked first (count_limits): one beyond what its field holds, or
// outside the bounds of a count, is refused with a WARNING and the key takes
// its initial value (0 for a count whose refusal turns its analysis off).
// A value taken although written with other characters than digits gets a
// WARNING naming the value taken.
struct store_value {
    settings& s;
    settings const& initial;
    char const* key;
    char const* text;
    conv how;

    void operator()(int settings::*f) const { store_integer(f); }
    void operator()(std::int64_t settings::*f) const { store_integer(f); }
    void operator()(double settings::*f) const
    {
        if (how == conv::integer_real)
            store_integer(f);
        else
            store_real(f);
    }
    void operator()(bool settings::*f) const { store_integer(f); }
    void operator()(my_string settings::*f) const { s.*f = text; }

    // A real value that is not a number as written, not finite or outside
    // its key's range (count_limits) is refused with a WARNING: the key
    // takes its initial value.
    void store_real(double settings::*f) const
    {
        std::ostringstream consequence;
        consequence << "its initial value " << initial.*f << " is used instead";
        std::ostringstream warning;
        s.*f = count_limits::real_value(key, text, consequence.str(), &warning).value_or(initial.*f);
        if (!warning.str().empty())
            log_warning(warning.str());
    }

    // An int field holds the int range, the others (64-bit integers, flags
    // and the real read as an integer) the 64-bit range.
    template <class T>
    void store_integer(T settings::*f) const
    {
        using range = std::numeric_limits<std::conditional_t<std::is_same_v<T, int>, int, std::int64_t>>;
        count_limits::Bound bound = count_limits::bound_of(key).value_or(
            count_limits::Bound{range::min(), range::max(), "an integer key can hold"});
        bound.least = std::max<std::int64_t>(bound.least, range::min());
        bound.most = std::min<std::int64_t>(bound.most, range::max());
        std::ostringstream consequence;
        if (bound.skipped)
            consequence << bound.skipped;
        else
            consequence << "its initial value " << initial.*f << " is used instead";
        std::ostringstream warning;
        std::optional<std::int64_t> const read = exact_integer_value(text);
        std::optional<std::int64_t> const value =
            count_limits::taken_value(key, text, read, bound, consequence.str(), &warning);
        if (value) {
            s.*f = static_cast<T>(*value);
            // A flag holds 0 or 1; every other field the value read.
            std::int64_t taken = *value;
            if constexpr (std::is_same_v<T, bool>)
                taken = s.*f ? 1 : 0;
            // A value taken in the meaning of its sign has had its WARNING.
            if (value == read && !plain_integer(text))
                warning << "WARNING: " << key << "=" << count_limits::as_written(text)
                        << " holds characters other than digits: the value " << taken << " is used\n";
        } else {
            s.*f = bound.skipped ? T{} : initial.*f;
        }
        if (!warning.str().empty())
            log_warning(warning.str());
    }
};

// Keys stored at every read, in lookup order. A key that the file does not
// give a value takes its initial value: a hand-written file that sets only
// the analysis keys must not turn the DNA weights or the allowed level of
// missing data into 0.
const key_entry always_read[] = {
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
    {"PrecProbPopDiff", &settings::PrecProbPopDiff, conv::integer_real},
    {"PrintHistoPopDiff", &settings::PrintHistoPopDiff},
    {"SignLevelPopDiff", &settings::SignLevelPopDiff},
    {"DetectSelectedLoci", &settings::DetectSelectedLoci},
    {"UseHierarchicalIslandModel", &settings::UseHierarchicalIslandModel},
    {"NumberOfGroupsForFDist2", &settings::NumberOfGroupsForFDist2},
    {"NumberOfDemesForFDist2", &settings::NumberOfDemesForFDist2},
    {"NumberOfSimsForFDist2", &settings::NumberOfSimsForFDist2},
    {"UseSimFileForFDist2", &settings::UseSimFileForFDist2},
    {"SimFileNameForFDist2", &settings::SimFileNameForFDist2},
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
};

// EM and Gibbs keys, read after the others and stored only when present, so
// that a missing one keeps its value from an earlier file of the batch.
// EMEstimHaplFreqs is the second key of ComputeAllHaplotypesEM.
const key_entry read_when_present[] = {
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

static_assert(std::size(always_read) + std::size(read_when_present) == 127);

key_lookup lookup_for(key_entry const& entry)
{
    bool const is_text = std::holds_alternative<my_string settings::*>(entry.target);
    return {entry.name, is_text ? text_value_size : value_size, false, my_string(), 0, false, std::nullopt};
}

// Copies one field's value from `from` into `to`.
struct copy_value {
    settings& to;
    settings const& from;

    template <class T>
    void operator()(T settings::*f) const { to.*f = from.*f; }
};

// Keys whose values have a meaning only within a range: a distance method
// code of no data type (0 to 6 are the codes of DNA, the widest set) or a
// negative gamma shape would leave the method blank or the distances
// undefined.
struct ranged_key {
    char const* name;
    field target;
    double low;
    double high;
};

const ranged_key ranged_keys[] = {
    {"DistanceMethod", &settings::DistanceMethod, 0, 6},
    {"MismatchDistanceMethod", &settings::MismatchDistanceMethod, 0, 6},
    {"DistanceMethodAMOVA", &settings::DistanceMethodAMOVA, 0, 6},
    {"GammaAValue", &settings::GammaAValue, 0, 1e300},
    {"MismatchGammaAValue", &settings::MismatchGammaAValue, 0, 1e300},
    {"GammaAValueAMOVA", &settings::GammaAValueAMOVA, 0, 1e300},
};

// Gives every ranged key outside its range its initial value, with a
// WARNING in the log naming the key, the value read and the value used.
void keep_in_range(settings& s, settings const& initial)
{
    for (auto const& key : ranged_keys) {
        double const value =
            std::visit([&s](auto f) -> double {
                if constexpr (std::is_arithmetic_v<std::remove_reference_t<decltype(s.*f)>>)
                    return static_cast<double>(s.*f);
                else
                    return 0.0;
            }, key.target);
        if (value >= key.low && value <= key.high) continue;
        std::visit(copy_value{s, initial}, key.target);
        std::ostringstream warning;
        warning << "WARNING: settings key " << key.name << "=" << value
                << " has no meaning; its initial value is used instead\n";
        log_warning(warning.str());
    }
}

// Logs once per read which keys were absent and took their initial value.
void log_absent_keys(my_string const& file, std::vector<char const*> const& absent)
{
    if (absent.empty() || _AOS_ == nullptr)
        return;
    *_AOS_ << "Settings: " << absent.size() << " keys not in " << file << ", initial values used: ";
    char const* separator = "";
    for (auto const* key : absent) {
        *_AOS_ << separator << key;
        separator = ", ";
    }
    *_AOS_ << '\n';
}

// Gives every line that holds no key's name a WARNING naming it.
void log_lines_without_key(my_string const& file, std::span<std::string const> lines,
                           std::span<key_lookup const> lookups)
{
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (!holds_no_key(lines[n], lookups))
            continue;
        std::ostringstream warning;
        warning << "WARNING: line " << n + 1 << " of " << file << ", \"" << count_limits::as_written(lines[n])
                << "\", holds no settings key: the line is ignored\n";
        log_warning(warning.str());
    }
}

// False for a key whose value changes nothing in this run: DistanceMethod
// serves the molecular diversity indices (bit 2) of DNA and RFLP data alone
// (those of microsatellites always count different alleles), GammaAValue
// those of DNA data. A file without them (an AMOVA with DistanceMethodAMOVA,
// say) is then not mistaken.
bool read_by_run(std::string_view key, std::int64_t taskNumber, TDataType type)
{
    bool const diversity = (taskNumber & 2) != 0;
    if (key == "DistanceMethod") return diversity && (type == DNA || type == RFLP);
    if (key == "GammaAValue") return diversity && type == DNA;
    return true;
}

// The WARNING of every key whose value came from a line that only contains
// its name (no line names it as its key), naming that line.
std::vector<settings::ValueNotByName> values_not_by_name(my_string const& file, std::span<std::string const> lines,
                                                         std::span<key_lookup const> lookups)
{
    std::vector<settings::ValueNotByName> found;
    for (auto const& lookup : lookups) {
        if (!lookup.found || lookup.by_name)
            continue;
        std::ostringstream warning;
        warning << "WARNING: no line of " << file << " sets " << lookup.key << "; the value of line "
                << lookup.line + 1 << ", \"" << count_limits::as_written(lines[lookup.line])
                << "\", which holds that name, is used for " << lookup.key << "\n";
        found.push_back({lookup.key, warning.str()});
    }
    return found;
}

// The site frequency spectra are written with the standard diversity
// indices: a run that asks for them without TaskNumber bit 1 gets a WARNING
// saying so, since no spectrum file is written.
void log_spectra_without_their_task(settings const& s)
{
    if ((s.TaskNumber & 1) != 0) return;
    std::vector<char const*> asked;
    if (s.ComputePopSFS != 0) asked.push_back("ComputePopSFS");
    if (s.ComputeJointSFS != 0) asked.push_back("ComputeJointSFS");
    if (s.ComputeMultiSFS != 0) asked.push_back("ComputeMultiSFS");
    if (asked.empty()) return;
    std::ostringstream warning;
    warning << "WARNING: ";
    for (std::size_t k = 0; k < asked.size(); ++k)
        warning << (k == 0 ? "" : k + 1 == asked.size() ? " and " : ", ") << asked[k];
    warning << (asked.size() > 1 ? " ask" : " asks") << " for site frequency spectra, which are written with the "
            << "standard diversity indices (TaskNumber bit 1); TaskNumber=" << s.TaskNumber
            << " lacks that bit, so no spectrum file is written\n";
    log_warning(warning.str());
}

// A field's value as a WARNING names it: a text between double quotes.
std::string text_of(settings const& s, field target)
{
    std::ostringstream text;
    std::visit([&](auto member) {
        if constexpr (std::is_same_v<decltype(member), my_string settings::*>)
            text << '"' << s.*member << '"';
        else
            text << s.*member;
    }, target);
    return text.str();
}

// Gives a key whose own lines give it no value a WARNING naming the first of
// them and what the key holds instead (outcome).
void log_own_line_without_value(my_string const& file, std::span<std::string const> lines, key_lookup const& lookup,
                                std::string const& outcome)
{
    std::string_view const line = lines[*lookup.own_line_without_value];
    // Blanks alone, or a value that starts past the characters that count.
    bool const past_limit = !count_limits::as_written(line.substr(line.find('=') + 1)).empty();
    std::ostringstream warning;
    warning << "WARNING: line " << *lookup.own_line_without_value + 1 << " of " << file << ", \""
            << count_limits::as_written(line) << "\", gives no value to " << lookup.key;
    if (past_limit)
        warning << " within its first " << lookup.size << " characters";
    warning << ": " << outcome << "\n";
    log_warning(warning.str());
}

} // namespace

int GetPrivateProfileString(char const* /*section*/, char const* key, char const* /*default_value*/,
                            my_string& value, int size, char const* file)
{
    key_lookup lookup{key, size, false, my_string(), 0, false, std::nullopt};
    SettingsText text;
    (void)read_settings_text(file, text);
    find_values(text.lines, {&lookup, 1});
    value = lookup.value;
    return lookup.found ? 1 : 0;
}

void settings::read_settings(my_string const& file)
{
    SettingsText text;
    (void)read_settings_text(file.text(), text);
    read_settings(file, text);
}

void settings::read_settings(my_string const& file, SettingsText const& text)
{
    // One scan of the lines serves every key: each gets the line that a scan
    // of its own would give. A file that could not be read has no lines.
    std::vector<key_lookup> lookups;
    for (auto const& entry : always_read)
        lookups.push_back(lookup_for(entry));
    for (auto const& entry : read_when_present)
        lookups.push_back(lookup_for(entry));
    std::vector<std::string> const& lines = text.lines;
    find_values(lines, lookups);
    log_lines_without_key(file, lines, lookups);

    settings const initial;
    std::vector<char const*> absent;
    auto lookup = lookups.begin();
    for (auto const& entry : always_read) {
        if (lookup->found) {
            std::visit(store_value{*this, initial, entry.name, lookup->value.text(), entry.how}, entry.target);
        } else {
            std::visit(copy_value{*this, initial}, entry.target);
            if (lookup->own_line_without_value)
                log_own_line_without_value(file, lines, *lookup, "its initial value " + text_of(*this, entry.target) +
                                                                     " is used");
            else
                absent.push_back(entry.name);
        }
        // A PrintPopDistMat line overrides PrintHaplDistMat: both keys print
        // the same matrix.
        if (lookup->found && entry.target == field{&settings::PrintPopDistMat})
            PrintHaplDistMat = PrintPopDistMat;
        ++lookup;
    }
    values_not_by_name_ = values_not_by_name(file, lines, lookups);
    for (auto const& entry : read_when_present) {
        if (lookup->found)
            std::visit(store_value{*this, initial, entry.name, lookup->value.text(), entry.how}, entry.target);
        else if (lookup->own_line_without_value)
            log_own_line_without_value(file, lines, *lookup, "its value " + text_of(*this, entry.target) + " is kept");
        ++lookup;
    }

    phase_estimation_wanted =
        ComputeAllAllelesEM != 0 || ComputeAllHaplotypesEM != 0 || GibbsInferGamPhase != 0;
    log_absent_keys(file, absent);
    log_spectra_without_their_task(*this);
    keep_in_range(*this, initial);
}

void settings::log_values_not_by_name() const
{
    for (ValueNotByName const& value : values_not_by_name_)
        if (read_by_run(value.key, TaskNumber, ProfileSettings::DataType))
            log_warning(value.warning);
}

bool settings::set_by_name(std::string_view key) const
{
    return std::none_of(values_not_by_name_.begin(), values_not_by_name_.end(),
                        [key](ValueNotByName const& value) { return value.key == key; });
}

void settings::copy_keys(settings const& from)
{
    auto const copy = [&](auto member) { this->*member = from.*member; };
    for (auto const& entry : always_read)
        std::visit(copy, entry.target);
    for (auto const& entry : read_when_present)
        std::visit(copy, entry.target);
    phase_estimation_wanted = from.phase_estimation_wanted;
}

bool read_settings_text(char const* path, SettingsText& text)
{
    text = {};
    // Opened once and read only as a regular file: a named pipe would hold
    // the read up, a device never end it.
    LineFile in(path);
    return in && read_settings_text(in, text);
}

bool read_settings_text(std::istream& in, SettingsText& text)
{
    text = settings_text(in);
    if (in.bad()) text = {};
    return !in.bad();
}

bool write_settings_copy(SettingsText const& text, char const* to)
{
    OutputFile out = open_own_file(to, false);
    out.write(text.bytes.data(), std::ssize(text.bytes));
    out.close();
    return !out.fail();
}

bool copy_settings_file(char const* from, char const* to)
{
    SettingsText text;
    return read_settings_text(from, text) && write_settings_copy(text, to);
}
