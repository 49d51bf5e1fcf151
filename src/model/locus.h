// TLocus: the alleles met at one locus of the allele database.
//
// A locus owns its alleles, kept in the order of their first insertion, and
// carries its name ("Locus " and the index it was created for) and twelve
// per-locus result values that the locus-by-locus AMOVA fills. It answers
// whether the locus is polymorphic and where an allele, by name or as an
// object, stands in it. Alleles are only ever appended (append), copied in
// by assignment or sorted by name (sort_by_name), so that the indexes beside
// the list stay in step: a locus of 65,536 distinct alleles is entered in
// linear time.
#pragma once

#include <array>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "foundation/my_string.h"
#include "foundation/position_index.h"
#include "foundation/pointer_array.h"
#include "model/allele.h"

namespace model {

// Hands a new element over to an owning pointer container. A container that
// cannot grow reports it and deletes the element; the allocation failure is
// then passed on to the caller, as a failed allocation of the element is.
template <class T>
void adopt(MY_TIArrayAsVector<T>& list, std::unique_ptr<T> item)
{
    if (list.Add(item.release()) == 0) throw std::bad_alloc();
}

}  // namespace model

class TLocus {
public:
    static constexpr int result_count = 12;

    MY_TIArrayAsVector<TAllele> alleles{0, 5};   // owning; room for 1, grows by 5
    my_string name;
    int nameWidth = 0;   // longest allele name plus one, for printed tables
    // Positions in the results: the mean within-sample heterozygosity that
    // the outlier-locus scan stores, and the FST and FCT of the
    // locus-by-locus AMOVA (which fills positions 2 to 11: Va, Vb, Vc, Vd,
    // the total variance, FIS, FST, FSC, FCT, FIT).
    static constexpr int mean_within_sample_het = 0;
    static constexpr int amova_fst = 8;
    static constexpr int amova_fct = 10;

    TLocus() = default;
    explicit TLocus(int index);   // named "Locus " followed by index
    TLocus(TLocus const&) = delete;

    // Deep copy: name, nameWidth, new alleles assigned from the source's,
    // and the results.
    TLocus& operator=(TLocus const& other);

    // Result k, 0 until one of the results is written.
    double result(int k) const { return results_ ? (*results_)[static_cast<std::size_t>(k)] : 0.0; }
    // The result_count results, to write. They are made on the first
    // call: most loci (those of a sample's own database, or of a run
    // without the scan and the locus-by-locus AMOVA) never hold any, and a
    // panel has hundreds of thousands of loci.
    double* results();

    // 1 when the locus holds two alleles that are not the missing-data
    // character besides the first one (the placeholder of recessive
    // alleles that the run's preparation puts first at every locus); else
    // 0. Where the missing-data character stands among them does not
    // matter: the order of the entries does not make a locus polymorphic.
    [[nodiscard]] int is_polymorph(char missing) const;

    // 1 when more than one stored allele is neither the missing-data
    // character nor the recessive allele; else 0.
    [[nodiscard]] int is_polymorph(char missing, my_string const& recessive) const;

    // Position of this very allele object in the locus, -1 when absent.
    [[nodiscard]] int get_allele_index(TAllele const* allele) const;

    // Position of the allele named name (read up to its end or its first
    // NUL, as model::name_part reads it), -1 when none is.
    [[nodiscard]] int find_name(std::string_view name) const;

    // Position of the first allele whose name begins with c, -1 when none.
    [[nodiscard]] int find_first_char(char c) const;
    // Appends an allele.
    void append(std::unique_ptr<TAllele> allele);

    // Puts the alleles in the byte order of their names, alleles of equal
    // names in their present order, and brings the indexes beside the list
    // in step with the new positions. The only way the list is reordered.
    void sort_by_name();

    // True when the indexes beside the list agree with it.
    [[nodiscard]] bool verify() const;

private:
    std::string_view name_at(long k) const { return alleles[k]->name.text(); }
    TAllele const* object_at(long k) const { return alleles[k]; }
    char first_char_at(long k) const { return alleles[k]->name.text()[0]; }

    std::unique_ptr<std::array<double, result_count>> results_;   // null: all 0
    // Lookups bring them up to date with the alleles appended since. Each
    // is a null pointer until its locus holds many alleles, so that a locus
    // of a sequence site (one of hundreds of thousands) stays small.
    mutable foundation::PositionIndex<std::string, foundation::TextHash> names_;
    mutable foundation::PositionIndex<TAllele const*> objects_;
    mutable foundation::PositionIndex<char> firstChars_;
};
