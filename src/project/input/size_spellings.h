// Size spellings: a microsatellite allele read as a size wherever it is
// written, in a sample's data or in a haplotype list.
//
// With separated loci the alleles of microsatellite data are sizes. Both
// readers enter a size written with leading zeros as the size it spells
// (popstats::size_spelling), so that "0100" and "100" are one allele in
// every count as they are one size in the range and the distances. Some
// programs write every size so (GenePop pads each to three digits: "098"):
// the readers count each such size into the reading's PaddedSizes, which
// names them all in one WARNING "microsatellite allele not coded as an
// integer value" when the reading ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace project {

// Whether the alleles of the project are sizes: microsatellite data with
// separated loci.
bool alleles_are_sizes();

// Where an allele was read, for the WARNING's words: locus `locus`
// (counted from 1) of the `what` ("haplotype", "individual") `id`, in the
// `holderKind` ("sample", "haplotype list") named `holderName`, and the
// line (as the reader counts it).
struct AllelePlace {
    int locus;
    std::string_view what;
    std::string_view id;
    std::string_view holderKind;
    std::string_view holderName;
    int lineNumber;
};

// Reports the WARNING "microsatellite allele not coded as an integer value"
// and says, in the log and under the warning's title in the result
// document, what was read (`line`, one line of text): the title alone
// tells neither that a size written with leading zeros was read as the
// size nor that a text was taken as missing data.
void warn_allele_read_as(char const* origin, std::string const& line);

// The sizes written with leading zeros that one reading of a project file
// reads as the sizes they spell: how many, at how many loci, and the first
// of them. The project reader holds one while it reads; note_padded_size
// counts into the innermost one alive.
class PaddedSizes {
public:
    PaddedSizes();
    ~PaddedSizes();
    PaddedSizes(PaddedSizes const&) = delete;
    PaddedSizes& operator=(PaddedSizes const&) = delete;

    long sizes() const { return sizes_; }
    long loci() const { return loci_; }

    // One WARNING with one line for all the sizes counted (how many, at how
    // many loci, the first one with its place), from origin; nothing when
    // there is none.
    void report(char const* origin) const;

private:
    friend void note_padded_size(std::string_view allele, std::string_view spelling, AllelePlace const& place);
    void add(std::string_view allele, std::string_view spelling, AllelePlace const& place);

    long sizes_ = 0;
    long loci_ = 0;
    std::vector<bool> locusSeen_;   // by locus number
    std::string first_;             // the words on the first size
    PaddedSizes* outer_;
};

// Counts allele, read as `spelling`, into the reading's PaddedSizes when
// it is a size written with leading zeros that the spelling drops (spelling
// shorter than allele). Outside a reading nothing is counted.
void note_padded_size(std::string_view allele, std::string_view spelling, AllelePlace const& place);

}  // namespace project
