// Size spellings: a microsatellite allele read as a size wherever it is
// written, in a sample's data or in a haplotype list.
//
// With separated loci the alleles of microsatellite data are sizes. Both
// readers enter a size written with leading zeros as the size without them
// (popstats::size_spelling), so that "0100" and "100" are one allele in
// every count as they are one size in the range and the distances, and both
// name such a spelling once through name_leading_zeros, with the WARNING
// "microsatellite allele not coded as an integer value".
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace project {

// Whether the alleles of the project are sizes: microsatellite data with
// separated loci.
bool alleles_are_sizes();

// Where an allele was read, for the WARNING's words: locus `locus`
// (counted from 1) of the `what` ("haplotype", "individual") `id`, in the
// `holderKind` ("sample", "haplotype list") named `holderName`; the report's
// origin and the line (as the reader counts it).
struct AllelePlace {
    int locus;
    std::string_view what;
    std::string_view id;
    std::string_view holderKind;
    std::string_view holderName;
    char const* origin;
    int lineNumber;
};

// Reports the WARNING "microsatellite allele not coded as an integer value"
// of an allele and says, in the log and under the warning's title in the
// result document, what was read instead (`line`, one line of text): the
// title alone tells neither that a size written with leading zeros was read
// as the size nor that a text was taken as missing data.
void warn_allele_read_as(char const* origin, std::string const& line);

// Names allele, read as `spelling`, when it is a size written with leading
// zeros (spelling shorter than allele) that `named` (the holder's spellings
// named so far, as "locus:text") does not hold yet at its locus: a WARNING,
// and a line naming the locus, the holder and both spellings.
void name_leading_zeros(std::string_view allele, std::string_view spelling, AllelePlace const& place,
                        std::set<std::string>& named);

}  // namespace project
