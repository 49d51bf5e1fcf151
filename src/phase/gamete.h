// TGamete: one gamete of the gametic-phase sampler.
//
// For each of the numLoci polymorphic loci the sampler works on, a gamete
// holds the position of its allele in the locus' allele list of the allele
// database (-1 for missing data) and, for microsatellite data only, the
// allele sizes. The sampler keeps gametes by value, in its individuals and
// in its list of estimated haplotypes (a MY_TArrayAsVector<TGamete>), so a
// gamete is built without arrays and copies deeply: the copy owns arrays of
// its own.
#pragma once

#include <memory>

class TGamete {
public:
    // The number of polymorphic loci of the current run: the length of
    // every gamete's arrays.
    static int numLoci;

    std::unique_ptr<int[]> alleles;   // numLoci allele positions, -1 missing
    int haplotypeId = 0;              // position in the estimated-haplotype list
    std::unique_ptr<int[]> sizes;     // numLoci allele sizes (microsatellites), or none
    int copies = 0;                   // gametes carrying this haplotype

    TGamete() = default;
    TGamete(TGamete const& other);
    ~TGamete() = default;

    // Deep copy: copies, then each array as numLoci fresh entries (none
    // when numLoci is 0 or the source has none), then haplotypeId.
    TGamete& operator=(TGamete const& other);
};

namespace phase {

// A fresh copy of the first n entries of source; none when n is not
// positive or source is null.
std::unique_ptr<int[]> copy_array(int const* source, int n);

}  // namespace phase
