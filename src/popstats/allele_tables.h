// Kernels of the allele-frequency and per-locus tables of a sample.
//
// Pure functions over plain numbers: the size of a microsatellite allele
// read from its text, the expected heterozygosity of a locus from its
// allele counts, the mean and standard deviation of a per-locus column over
// loci, and the standard deviation of an allele or haplotype frequency. The
// statistics layer (PopGenetics) counts the sample's alleles, calls these
// and prints the tables.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace popstats {

// Size of a microsatellite allele: its text read as a decimal number (up to
// the first character that cannot continue one), plus 0.5, truncated. A
// text without a leading number has size 0 ("12a" is 12, "abc" is 0); a
// value beyond the int range is clamped to it (callers refuse a size that
// size_taken does not take before they read it).
int allele_size(std::string_view text);

// The spelling of a microsatellite size that identifies its allele: a
// whole number written with leading zeros ("0100") is the size written
// without them ("100"), so that both spellings are one allele, as they are
// one size for the range and the distances; zeros alone ("00", "000") are
// the size "0". Missing data is the text `missing` as written, so a size
// whose spelling without zeros would be that one character keeps one
// leading zero and stays an allele of its size: with '0' missing, "00" and
// "000" are "00"; with '9' missing, "09" and "009" are "09". Any other text
// stands as it is.
std::string_view size_spelling(std::string_view text, char missing);

// The largest microsatellite allele size the analyses take, 2^31 - 1: the
// per-locus size tables (range, Garza-Williamson, mean size) hold a size as
// an int, and a squared difference of two such sizes, at most 4.6e18,
// summed over every pair of gene copies and every locus a run can hold
// stays far below the largest double. The distances refuse a larger size.
inline constexpr double largest_allele_size = 2147483647.0;

// Whether the analyses take the size of an allele text: read as a decimal
// number, it is at most largest_allele_size.
bool size_taken(std::string_view text);

// The log's words for a size they do not take, at locus `locusNumber`
// (counted from 1) of the haplotype or individual `holder` (such as
// "haplotype \"a3\""): "Allele size "3000000000" of haplotype "a3" at
// locus 1 is larger than 2147483647, the largest size the analyses take".
// A size of more than 20 characters is shown by its first 12 and its
// length ("123456789012... (40 digits)").
std::string refused_size_text(std::string_view size, std::string_view holder, int locusNumber);

// Nei's unbiased expected heterozygosity of n gene copies whose alleles
// have the given counts: n / (n - 1) (1 - sum c^2 / n^2). 0 when n <= 1.
double expected_heterozygosity(std::span<double const> counts, double n);

// The Mean and s.d. cells of every table of means over loci or samples.
struct MeanSd {
    std::optional<double> mean;
    std::optional<double> sd;
};

// Mean and standard deviation of m values, the one rule of every Mean and
// s.d. a table prints: the mean when m >= 1; the standard deviation, with
// the variance sum (v - mean)^2 / (m - 1) summed in a second pass over the
// values (so that values near 10^9 differing by units keep their spread;
// the squares corrected by the deviations' own sum, the rounding of the
// mean), only when m >= 2 (with m - 1 the s.d. of a single value is not
// defined, and is no 0). No value has neither.
MeanSd mean_and_sd(std::span<double const> values);

// Standard deviation of a frequency p estimated from n copies:
// sqrt(p (1 - p) / (n - 1)) when n >= 2, sqrt(p (1 - p)) otherwise.
double frequency_sd(double p, double n);

}  // namespace popstats
