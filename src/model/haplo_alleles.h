// HaploAlleles: the allele of every locus of a haplotype definition.
//
// It answers as the list of borrowed TAllele pointers it stands for (count,
// indexing, Add, Flush, Reallocate), in one of two forms. A content of
// one-character alleles without locus separator (DNA and RFLP sequences)
// keeps no per-locus storage: the allele of locus k is the first allele of
// the database's locus k whose name begins with the content's k-th
// character, which is the allele the one-character insertion merged it
// with, found through the locus's table of first characters. A sequence of
// 500,000 sites thus costs nothing beyond its text, where a pointer per
// site would cost 4 MB. Any other content keeps one pointer per locus.
//
// The derived form reads its owner's content and the database at every
// access: the owner rebinds it when it is copied, and the database keeps
// its loci and the order of their alleles while the definitions use them.
#pragma once

#include <vector>

#include "foundation/my_string.h"
#include "model/allele.h"

class TAlleleDB;

class HaploAlleles {
public:
    // Number of loci held.
    long count() const { return derivedLoci_ > 0 ? derivedLoci_ : static_cast<long>(pointers_.size()); }
    // The allele of locus k; null past count() or when the content no
    // longer holds a character there that the locus knows. A negative k is
    // reported as out of bounds.
    TAllele* operator[](long k) const;

    // The pointer form: drops every locus, makes room for n, appends.
    void Flush();
    void Reallocate(int n);
    void Add(TAllele* allele);

    // The derived form over the first loci characters of content, whose
    // alleles db holds at loci 0 .. loci - 1.
    void derive(TAlleleDB const* db, my_string const* content, long loci);
    // The same alleles read from another copy of the content (the owner's
    // copy after an assignment).
    void rebind(my_string const* content);

private:
    std::vector<TAllele*> pointers_;
    TAlleleDB const* db_ = nullptr;
    my_string const* content_ = nullptr;
    long derivedLoci_ = 0;   // 0 in the pointer form
};
