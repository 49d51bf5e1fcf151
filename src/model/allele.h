// TAllele: one allele of one locus.
//
// Every allele a project mentions exists once, inside the locus of the allele
// database at which it was first met; all other records hold borrowed
// pointers to it, so two alleles are the same allele exactly when their
// pointers are equal. The allele carries the weight its insertions added up,
// the locus index it was entered with, and optional per-sample and per-group
// frequency arrays whose lengths are the class-wide numPop and numGroup,
// shared by every allele of every database in the process.
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string_view>

#include "foundation/my_string.h"

class TAllele {
public:
    // Lengths of every allele's popFreqs and groupFreqs.
    static int numPop;
    static int numGroup;

    my_string name;
    double count = 0.0;
    int locusIndex = 0;
    int subPosition = 0;   // set by the sub-haplotype builder, never copied
    int selected = 1;      // 0 excludes the allele from computations
    std::unique_ptr<double[]> popFreqs;     // numPop entries, or none
    std::unique_ptr<double[]> groupFreqs;   // numGroup entries, or none
    double expFreq = 0.0;
    double expFreqWork = 0.0;

    TAllele() = default;
    // The allele named `text`, held whole however long.
    TAllele(std::string_view text, double weight, int locus);
    TAllele(TAllele const&) = delete;

    // Copies everything but subPosition; each frequency array becomes a
    // fresh copy of numPop (numGroup) entries when the source has one.
    TAllele& operator=(TAllele const& other);

    // The container equality and order: same name text, byte order of names.
    bool operator==(TAllele const& other) const;
    bool operator<(TAllele const& other) const;
};

// Writes the allele's name and nothing else.
std::ostream& operator<<(std::ostream& os, TAllele const& allele);

namespace model {

// The text up to its end or its first NUL: the name of the allele a piece
// of a longer text stands for (strcmp(name, piece) == 0). Pieces are
// mostly one or two characters long, so the text is walked here rather
// than searched through a library call.
inline std::string_view name_part(std::string_view text)
{
    std::size_t n = 0;
    while (n < text.size() && text[n] != '\0') ++n;
    return text.substr(0, n);
}

// An allele name is missing data when it is the missing-data character
// itself: a longer name that begins with it ("01" with '0') is an allele.
// This is the one rule of every reader and analysis.
bool is_missing_name(std::string_view name, char missing);

// An allele is missing data when it is absent or its name is missing data
// (is_missing_name): no analysis counts it as an allele.
bool is_missing(TAllele const* allele, char missing);

}  // namespace model
