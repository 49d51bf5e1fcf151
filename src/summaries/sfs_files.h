// Site frequency spectra of the samples of a pass.
//
// Every locus of the pooled allele database is one site. For every sample
// the unfolded spectrum of derived alleles (the ancestral state coded as
// the allele "0") and the folded spectrum of minor alleles, for every pair
// of samples the joint spectra and over all samples the multidimensional
// spectra are written as ".obs" files into the result directory, and again
// on bootstrap resamples of the sites below "bootSFS/"
// (Samples::computeAndOutputSFS, sfs_files.cpp).
#pragma once

#include "foundation/value_array.h"

class Samples;
class TLocus;

// The number of alleles of the locus that the allele counts take (not
// missing data, no ambiguity code of DNA data, popstats::counted_allele)
// and whose total count is not zero.
int numberOfRealAlleles(TLocus& locus, char missing);

// True when the locus has no usable ancestral allele: no alleles, or no
// allele named "0" (the one text the spectra take as ancestral), or one
// whose total count truncated to a whole number is zero.
bool fixedDerivedAllele(TLocus& locus, char missing);

// True for the ancestral state: the allele named exactly "0".
bool is_ancestral_allele(char const* name);

// One cell of a multidimensional spectrum: one class per sample, the last
// sample varying fastest.
struct TSFSCoord {
    MY_TArrayAsVector<int> coord{10, 10};
    MY_TArrayAsVector<int> stride{10, 10};
    int numDemes = 0;

    // numDemes = the number of samples; coord emptied; stride[P-1] = 1 and
    // stride[p] = (int)((n_{p+1} + 1.0) stride[p+1]).
    void initDadiLike(Samples* samples);
    // The cell: sum of coord[p] stride[p].
    int cell() const;
};
