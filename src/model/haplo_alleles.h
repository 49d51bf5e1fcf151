// HaploAlleles: the allele of every locus of a haplotype.
//
// It answers as the list of borrowed TAllele pointers it stands for (count,
// indexing, Add, set, Flush, Reallocate), in one of three forms:
// - derived: a content of one-character alleles without locus separator
//   (DNA and RFLP sequences) keeps no per-locus storage: the allele of
//   locus k is the first allele of the database's locus k whose name
//   begins with the content's k-th character, which is the allele the
//   one-character insertion merged it with, found through the locus's
//   table of first characters. A sequence of 500,000 sites thus costs
//   nothing beyond its text, where a pointer per site would cost 4 MB.
// - coded: a full haplotype whose allele at position k belongs to locus k
//   of the database keeps the allele's position within that locus, in the
//   narrowest of 1, 2 or 4 bytes that holds every position stored. The
//   two gene copies of 2,500 genotypes at 60,000 loci then take 300 MB
//   instead of 2.4 GB of pointers.
// - pointers: anything else (restricted and sub-haplotypes, alleles from
//   no locus or another one, the not-found sentinel), one pointer a locus.
//
// The derived form reads its owner's content and the database at every
// access: the owner rebinds it when it is copied. The derived and coded
// forms rely on the database keeping its loci and the order of their
// alleles while the haplotypes use them (alleles are only ever appended);
// a locus or position the database no longer holds reads as null.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/copy_on_write.h"
#include "foundation/shared_text.h"
#include "model/allele.h"

class TAlleleDB;

class HaploAlleles {
public:
    // Number of loci held.
    long count() const;
    // The allele of locus k; null past count() or when the content no
    // longer holds a character there that the locus knows. A negative k is
    // reported as out of bounds.
    TAllele* operator[](long k) const;

    // Drops every locus and returns to the pointer form.
    void Flush();
    // Drops every locus and makes room for n in the pointer form.
    void Reallocate(int n);
    // Appends allele at locus count(); the derived and coded forms turn
    // into pointers first.
    void Add(TAllele* allele);
    // Replaces the allele at locus k (0 <= k < count()). A coded haplotype
    // stays coded when allele stands in the database's locus k; any other
    // allele turns it into pointers. An index outside is reported.
    void set(long k, TAllele* allele);

    // Every allele as a pointer, in locus order.
    std::vector<TAllele*> pointers() const;
    // Replaces every allele by alleles[0 .. n - 1]. A coded haplotype
    // stays coded when each allele stands in the database's locus of its
    // position; otherwise the haplotype turns into pointers.
    void assign(TAllele* const* alleles, long n);

    // The derived form over the first loci characters of content, whose
    // alleles db holds at loci 0 .. loci - 1.
    void derive(TAlleleDB const* db, foundation::SharedText const* content, long loci);
    // The same alleles read from another copy of the content (the owner's
    // copy after an assignment).
    void rebind(foundation::SharedText const* content);

    // The coded form over db, without loci yet; room for `loci` of them.
    void code_over(TAlleleDB const* db, long loci);
    // Appends, at locus count() of a coded haplotype, the allele standing
    // at `position` in that locus of the database.
    void add_position(std::uint32_t position);

    // Bytes per locus of the coded form; 0 in the other forms.
    int code_width() const { return coded() ? width_ : 0; }
    // Whether both hold one block of codes (not merely equal codes), as a
    // gene copy and the haplotype definition made of it do.
    bool shares_codes(HaploAlleles const& other) const { return codes_.shares(other.codes_); }

    // The same allele object at every locus and the same number of loci.
    bool operator==(HaploAlleles const& other) const;

private:
    bool coded() const { return db_ != nullptr && content_ == nullptr; }
    std::uint32_t position_at(long k) const;
    // Re-stores every position in `width` bytes.
    void widen(int width);
    // The alleles held so far become pointers.
    void to_pointers();

    std::vector<TAllele*> pointers_;
    // The codes of the coded form, width_ bytes a locus, shared with the
    // copies of this haplotype until one of them changes (a gene copy and
    // the haplotype definition made of it hold one block).
    foundation::CopyOnWrite<std::vector<std::uint8_t>> codes_;
    int width_ = 1;
    TAlleleDB const* db_ = nullptr;     // derived and coded forms
    foundation::SharedText const* content_ = nullptr;   // derived form only
    long derivedLoci_ = 0;
};
