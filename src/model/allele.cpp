/*
 * Copies, compares and prints alleles and decides which of them count as missing data. Copying
 * takes its array lengths from the class-wide numPop and numGroup, so a source's arrays must hold
 * at least that many values when an assignment runs.
 */
#include "model/allele.h"

#include <algorithm>
#include <cstring>

int TAllele::numPop = 0;
int TAllele::numGroup = 0;

namespace {

// A fresh copy of the first n values of source, or none when source is none.
std::unique_ptr<double[]> copy_freqs(std::unique_ptr<double[]> const& source, int n)
{
    if (!source) return nullptr;
    auto copy = std::make_unique<double[]>(n);
    std::copy_n(source.get(), n, copy.get());
    return copy;
}

}  // namespace

TAllele::TAllele(std::string_view text, double weight, int locus)
    : name(whole_text(text)), count(weight), locusIndex(locus)
{
}

TAllele& TAllele::operator=(TAllele const& other)
{
    // Copies are built before anything is replaced, so self-assignment holds.
    auto pop = copy_freqs(other.popFreqs, numPop);
    // If either allocation throws, the target still has all its old values.
    auto group = copy_freqs(other.groupFreqs, numGroup);
    name = other.name;
    count = other.count;
    locusIndex = other.locusIndex;
    selected = other.selected;
    expFreq = other.expFreq;
    expFreqWork = other.expFreqWork;
    popFreqs = std::move(pop);
    groupFreqs = std::move(group);
    return *this;
}

bool TAllele::operator==(TAllele const& other) const
{
    return std::strcmp(name.text(), other.name.text()) == 0;
}

bool TAllele::operator<(TAllele const& other) const
{
    // Names compare as bytes, not as numbers, so "10" sorts before "2".
    return std::strcmp(name.text(), other.name.text()) < 0;
}

std::ostream& operator<<(std::ostream& os, TAllele const& allele)
{
    return os << allele.name;
}

bool model::is_missing_name(std::string_view name, char missing)
{
    return name.size() == 1 && name[0] == missing;
}

bool model::is_missing(TAllele const* allele, char missing)
{
    // The null test comes first because the rest reads through the pointer; an empty name has
    // length 0 and is not missing.
    return allele == nullptr || (allele->name.length() == 1 && is_missing_name(allele->name.text(), missing));
}
