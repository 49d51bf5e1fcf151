// count_limits: the most that every count of the settings and of the outlier
// scan's parameter file "simParamFile.txt" may ask for, and the values that
// every switch and set of bits of the settings may take.
//
// A count sizes work (permutations, chain steps, simulations, replicates),
// memory (demes), or files (phase files, bootstrap directories). A value
// beyond what the engine can hold or run, or below the least that has a
// meaning (0 where 0 means "none" or "no test", else 1), is taken as a
// mistake: the reader refuses it with a WARNING naming the key and the value
// as written, and the key takes its initial value (or, for the AMOVA
// permutations, the test is not made). A switch takes 0 or 1, TaskNumber
// the sums of its analyses' bits, ComputeTheta those of its estimators'
// bits, TypeOfTestHW 0 to 2: any other value (-1, which the analyses would
// read as "on" or as "every bit") is refused in the same way. Where a
// value below the least one has a meaning of its own (a negative
// NumPermMantel makes no test, a negative NumBootSFS writes no spectrum
// file), it is taken in that meaning with a WARNING instead. The one table of bounds and the one check live
// here, so that the settings reader and the scan's parameter reader apply
// the same rule.
//
// Real-valued keys follow the same rule: one that is not a number as
// written ("inf", "nan", "0,5", "0.5x"), not a finite number (1e999), or
// outside the range the manual gives it (a share or a probability of 0 to
// 1, such as the share of recombination steps of the Gibbs sampler, DNA
// weights of 0 to 100), is refused with a WARNING naming the key and
// the value as written, and the key takes its initial value.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>

namespace count_limits {

// The bounds of one count: the least and the most it may be and what its
// units are, as the WARNING names them ("permutations a test can run").
struct Bound {
    std::int64_t least;
    std::int64_t most;
    char const* units;
    // Set for a count whose refusal turns its analysis off (the key then
    // takes 0) rather than giving it its initial value: the text says what
    // is not done.
    char const* skipped = nullptr;
    // Set for a count to which a value below `least` has a meaning of its
    // own: such a value is taken as `below_value` and the WARNING says what
    // it does, instead of refusing it.
    char const* below_means = nullptr;
    std::int64_t below_value = 0;
};

// Names of the parameters of "simParamFile.txt" in the table.
inline constexpr char const* exported_data_sets = "simParamFile.txt line 3 (data sets)";
inline constexpr char const* exported_loci = "simParamFile.txt line 5 (loci per data set)";
inline constexpr char const* exported_groups = "simParamFile.txt line 7 (groups)";
inline constexpr char const* exported_demes = "simParamFile.txt line 9 (demes per group)";
// The product of groups and demes per group that the hierarchical model
// simulates, held to the bound of the demes.
inline constexpr char const* simulated_demes = "NumberOfGroupsForFDist2 x NumberOfDemesForFDist2";

// A value text as the user wrote it, without the blanks, tabs and line ends
// around it: the form in which the WARNINGs name it.
std::string_view as_written(std::string_view text);

// The bound of `key`, or nullopt when the table has no count of that name.
std::optional<Bound> bound_of(std::string_view key);

// True when value lies within bound.least .. bound.most. Otherwise (also
// when value is nullopt: a number beyond 64 bits) writes into log (when not
// null) "WARNING: <key>=<text> is more than the <most> <units>:
// <consequence>" ("less than the <least>" for a value below least) and
// returns false.
[[nodiscard]] bool accepted(std::string_view key, std::string_view text, std::optional<std::int64_t> value,
                            Bound const& bound, std::string_view consequence, std::ostream* log);

// The value a count takes: value itself when accepted; below the least
// value of a count whose lower values have a meaning, bound.below_value,
// with a WARNING into log (when not null) "WARNING: <key>=<text> is less
// than <least>: <below_means>"; otherwise nullopt, after the WARNING of
// accepted.
[[nodiscard]] std::optional<std::int64_t> taken_value(std::string_view key, std::string_view text,
                                                      std::optional<std::int64_t> value, Bound const& bound,
                                                      std::string_view consequence, std::ostream* log);

// The range of a real-valued key and what its values are, as the WARNING
// names them ("a share of missing data").
struct RealBound {
    double least;
    double most;
    char const* units;
};

// The range of the real-valued `key`, or nullopt when the table gives none
// (any finite value is then taken).
std::optional<RealBound> real_bound_of(std::string_view key);

// The value of the real-valued `key` written as `text`, when text is a
// number in standard decimal notation (is_standard_number), finite and
// within the key's range (if it has one). Otherwise writes into log (when
// not null) "WARNING: <key>=<text> is not a number in decimal notation
// (such as 0.05 or 1e-7): <consequence>", "... is not a finite number:
// <consequence>" or "... is outside <least> to <most>, <units>:
// <consequence>" and returns nullopt.
[[nodiscard]] std::optional<double> real_value(std::string_view key, char const* text,
                                               std::string_view consequence, std::ostream* log);

}  // namespace count_limits
