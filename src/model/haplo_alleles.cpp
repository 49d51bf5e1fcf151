/*
 * Keeps one allele per locus in a compact form where it can, and answers reads as if it held a
 * list of pointers. Two members decide the form: content_ set means derived, db_ set without
 * content_ means coded, neither means pointers. Reads decode on demand through operator[]. set()
 * and assign() keep a coded haplotype coded while each new allele has a position in its locus;
 * other edits fall back to pointers.
 */
#include "model/haplo_alleles.h"

#include <utility>

#include "foundation/value_array.h"
#include "model/allele_db.h"
#include "model/locus.h"

namespace {

// The narrowest of 1, 2 and 4 bytes that holds position.
int width_for(std::uint32_t position)
{
    return position <= UINT8_MAX ? 1 : position <= UINT16_MAX ? 2 : 4;
}

// A position in `width` bytes, lowest byte first.
void store(std::uint8_t* at, int width, std::uint32_t position)
{
    for (int b = 0; b < width; ++b) at[b] = static_cast<std::uint8_t>(position >> (8 * b));
}

std::uint32_t load(std::uint8_t const* at, int width)
{
    std::uint32_t position = 0;
    // Starts at the highest byte, the reverse of store(): 300 in two bytes is kept as 44, 1 and
    // read back as 1 * 256 + 44.
    for (int b = width - 1; b >= 0; --b) position = (position << 8) | at[b];
    return position;
}

}  // namespace

long HaploAlleles::count() const
{
    // Tested before db_, because the derived form sets both and its empty codes would count as no
    // loci.
    if (content_ != nullptr) return derivedLoci_;
    if (db_ != nullptr) return static_cast<long>(codes_.get().size()) / width_;
    return static_cast<long>(pointers_.size());
}

std::uint32_t HaploAlleles::position_at(long k) const
{
    return load(codes_.get().data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(width_), width_);
}

TAllele* HaploAlleles::operator[](long k) const
{
    if (k < 0) {
        foundation::report_out_of_bounds("HaploAlleles::operator[]");
        return nullptr;
    }
    if (k >= count()) return nullptr;
    if (db_ == nullptr) return pointers_[static_cast<std::size_t>(k)];
    if (k >= db_->loci.count()) return nullptr;
    TLocus const& locus = *db_->loci[k];
    if (content_ == nullptr) {
        std::uint32_t const position = position_at(k);
        return position < locus.alleles.count() ? locus.alleles[position] : nullptr;
    }
    if (k >= content_->length()) return nullptr;
    int const position = locus.find_first_char(content_->text()[k]);
    return position < 0 ? nullptr : locus.alleles[position];
}

void HaploAlleles::Flush()
{
    pointers_.clear();
    codes_.reset();
    width_ = 1;
    db_ = nullptr;
    content_ = nullptr;
    derivedLoci_ = 0;
}

void HaploAlleles::Reallocate(int n)
{
    Flush();
    if (n > 0) pointers_.reserve(static_cast<std::size_t>(n));
}

void HaploAlleles::to_pointers()
{
    if (db_ == nullptr) return;
    std::vector<TAllele*> held;
    held.reserve(static_cast<std::size_t>(count()) + 1);
    for (long k = 0; k < count(); ++k) held.push_back((*this)[k]);
    // The pointers have to be gathered before this: Flush() clears the db_, content_ and codes
    // that operator[] reads them from.
    Flush();
    pointers_ = std::move(held);
}

void HaploAlleles::Add(TAllele* allele)
{
    to_pointers();
    pointers_.push_back(allele);
}

void HaploAlleles::set(long k, TAllele* allele)
{
    if (k < 0 || k >= count()) {
        foundation::report_out_of_bounds("HaploAlleles::set()");
        return;
    }
    if (coded() && k < db_->loci.count()) {
        int const position = db_->loci[k]->get_allele_index(allele);
        if (position >= 0) {
            auto const p = static_cast<std::uint32_t>(position);
            // Widening comes before the store, since both the offset and the bytes written follow
            // width_: position 300 turns one-byte codes into two-byte ones, and locus 5 moves from
            // byte 5 to byte 10.
            if (width_for(p) > width_) widen(width_for(p));
            store(codes_.edit().data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(width_), width_, p);
            return;
        }
    }
    to_pointers();
    pointers_[static_cast<std::size_t>(k)] = allele;
}

std::vector<TAllele*> HaploAlleles::pointers() const
{
    if (db_ == nullptr) return pointers_;
    std::vector<TAllele*> out;
    out.reserve(static_cast<std::size_t>(count()));
    for (long k = 0; k < count(); ++k) out.push_back((*this)[k]);
    return out;
}

void HaploAlleles::assign(TAllele* const* alleles, long n)
{
    if (coded()) {
        TAlleleDB const* const db = db_;
        code_over(db, n);
        long k = 0;
        for (; k < n && k < db->loci.count(); ++k) {
            int const position = db->loci[k]->get_allele_index(alleles[k]);
            if (position < 0) break;
            add_position(static_cast<std::uint32_t>(position));
        }
        // k stops short of n when an allele is not in its locus or the database has fewer than n
        // loci; the partial codes are then dropped and the list is stored again from alleles.
        if (k == n) return;
    }
    Flush();
    pointers_.assign(alleles, alleles + n);
}

void HaploAlleles::derive(TAlleleDB const* db, foundation::SharedText const* content, long loci)
{
    Flush();
    // Flush() empties the vector but keeps its capacity, which would still cost a pointer per
    // locus.
    pointers_.shrink_to_fit();
    db_ = db;
    content_ = content;
    derivedLoci_ = loci;
}

void HaploAlleles::rebind(foundation::SharedText const* content)
{
    // Setting content_ on another form would turn it into a derived one, so this does nothing
    // there; HaploDef's assignment calls it whatever the form.
    if (content_ != nullptr) content_ = content;
}

void HaploAlleles::code_over(TAlleleDB const* db, long loci)
{
    Flush();
    pointers_.shrink_to_fit();
    db_ = db;
    if (loci > 0) codes_.edit().reserve(static_cast<std::size_t>(loci));
}

void HaploAlleles::add_position(std::uint32_t position)
{
    if (width_for(position) > width_) widen(width_for(position));
    std::vector<std::uint8_t>& codes = codes_.edit();
    if (width_ == 1) {
        codes.push_back(static_cast<std::uint8_t>(position));
        return;
    }
    std::size_t const at = codes.size();
    codes.resize(at + static_cast<std::size_t>(width_));
    store(codes.data() + at, width_, position);
}

void HaploAlleles::widen(int width)
{
    long const n = count();
    std::vector<std::uint8_t> wider(static_cast<std::size_t>(n) * static_cast<std::size_t>(width));
    for (long k = 0; k < n; ++k) {
        store(wider.data() + static_cast<std::size_t>(k) * static_cast<std::size_t>(width), width, position_at(k));
    }
    // position_at() decodes with the old codes and width_, so both are replaced only after the
    // loop.
    codes_.replace() = std::move(wider);
    width_ = width;
}

bool HaploAlleles::operator==(HaploAlleles const& other) const
{
    long const n = count();
    if (n != other.count()) return false;
    if (coded() && other.coded() && db_ == other.db_ && width_ == other.width_)
        return codes_.shares(other.codes_) || codes_.get() == other.codes_.get();
    // Unequal widths can still hold the same alleles: set() does not narrow, so a haplotype
    // widened for position 300 and then set back to 7 keeps two bytes per locus.
    for (long k = 0; k < n; ++k)
        if ((*this)[k] != other[k]) return false;
    return true;
}
