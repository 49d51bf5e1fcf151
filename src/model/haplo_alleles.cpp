#include "model/haplo_alleles.h"

#include <utility>

#include "foundation/value_array.h"
#include "model/allele_db.h"
#include "model/locus.h"

TAllele* HaploAlleles::operator[](long k) const
{
    if (k < 0) {
        foundation::report_out_of_bounds("HaploAlleles::operator[]");
        return nullptr;
    }
    if (k >= count()) return nullptr;
    if (derivedLoci_ == 0) return pointers_[static_cast<std::size_t>(k)];
    if (k >= content_->length() || k >= db_->loci.count()) return nullptr;
    TLocus const& locus = *db_->loci[k];
    int const position = locus.find_first_char(content_->text()[k]);
    return position < 0 ? nullptr : locus.alleles[position];
}

void HaploAlleles::Flush()
{
    pointers_.clear();
    db_ = nullptr;
    content_ = nullptr;
    derivedLoci_ = 0;
}

void HaploAlleles::Reallocate(int n)
{
    if (n > 0) pointers_.reserve(static_cast<std::size_t>(n));
}

void HaploAlleles::Add(TAllele* allele)
{
    if (derivedLoci_ > 0) {
        // Leaving the derived form: the loci held so far become pointers.
        std::vector<TAllele*> held;
        held.reserve(static_cast<std::size_t>(derivedLoci_) + 1);
        for (long k = 0; k < derivedLoci_; ++k) held.push_back((*this)[k]);
        Flush();
        pointers_ = std::move(held);
    }
    pointers_.push_back(allele);
}

void HaploAlleles::derive(TAlleleDB const* db, my_string const* content, long loci)
{
    Flush();
    pointers_.shrink_to_fit();
    db_ = db;
    content_ = content;
    derivedLoci_ = loci;
}

void HaploAlleles::rebind(my_string const* content)
{
    if (derivedLoci_ > 0) content_ = content;
}
