/*
 * Gives gametes deep copies: the copy constructor delegates to assignment, and both arrays are
 * copied with the shared numLoci as their length, so numLoci must match the arrays before any
 * gamete is copied.
 */
#include "phase/gamete.h"

#include <algorithm>

int TGamete::numLoci = 0;

std::unique_ptr<int[]> phase::copy_array(int const* source, int n)
{
    if (source == nullptr || n <= 0) return nullptr;
    auto copy = std::make_unique<int[]>(static_cast<std::size_t>(n));
    std::copy_n(source, n, copy.get());
    return copy;
}

TGamete::TGamete(TGamete const& other)
{
    *this = other;
}

TGamete& TGamete::operator=(TGamete const& other)
{
    if (&other == this) return *this;
    copies = other.copies;
    alleles = phase::copy_array(other.alleles.get(), numLoci);
    sizes = phase::copy_array(other.sizes.get(), numLoci);
    haplotypeId = other.haplotypeId;
    return *this;
}
