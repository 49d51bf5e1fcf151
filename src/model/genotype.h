// TGenotype: one phased genotype compatible with a phenotype.
//
// A genotype is a pair of working haplotypes borrowed from the TPopHaploDB
// that was filled while the phenotype's compatible genotypes were
// enumerated, with its expected frequency under the current haplotype
// frequencies and its share of the phenotype's probability. Genotypes are
// owned by their phenotype; the haplotype list must outlive them. Lists of
// genotypes sort by decreasing frequency.
#pragma once

#include <ostream>

#include "foundation/value_array.h"
#include "model/pop_haplotype.h"

class TGenotype {
public:
    TPopHaplotype* hapl1 = nullptr;   // on the side of the first pseudo-haplotype
    TPopHaplotype* hapl2 = nullptr;   // on the side of the second pseudo-haplotype
    double freq = 0.0;                // expected frequency
    double relFreq = 0.0;             // share of the phenotype (estimation work value)

    TGenotype() = default;
    TGenotype(TPopHaplotype* h1, TPopHaplotype* h2) : hapl1(h1), hapl2(h2) {}

    // The two lines of this genotype in the genotype-frequency block: number
    // k + 1, relative frequency freq / total, expected frequency, then the
    // printed id and alleles of each haplotype.
    void printGenotFreqs(std::ostream& out, int const& k, double const& total) const;
};

template <>
struct sort_order<TGenotype> {
    static bool before(TGenotype const& a, TGenotype const& b) { return a.freq > b.freq; }
};
