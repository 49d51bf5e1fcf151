/*
 * Keeps one locus's allele list together with three position indexes over it, by name, by object
 * and by first character. Appending leaves the indexes behind, and a later lookup hands them the
 * current count and an accessor so that they can catch up. Copying and sorting change positions
 * already indexed, so both clear the indexes. The polymorphism tests scan the list directly.
 */
#include "model/locus.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "model/allele.h"

// The name is made in one piece: a name grown by appending would keep room
// for a hundred more characters, in each of the hundreds of thousands of
// loci of a long sequence.
TLocus::TLocus(int index) : name(("Locus " + std::to_string(index)).c_str())
{
}

TLocus& TLocus::operator=(TLocus const& other)
{
    name = other.name;
    nameWidth = other.nameWidth;
    // On self-assignment the flush would delete the very alleles to be copied. The indexes are
    // emptied with the list, since a position found for an old allele could otherwise be returned
    // for a new one.
    if (&other != this) {
        alleles.Flush();
        firstChars_.clear();
        names_.clear();
        objects_.clear();
        for (long i = 0; i < other.alleles.count(); ++i) {
            auto copy = std::make_unique<TAllele>();
            *copy = *other.alleles[i];
            append(std::move(copy));
        }
    }
    if (other.results_)
        results_ = std::make_unique<std::array<double, result_count>>(*other.results_);
    else
        results_.reset();
    return *this;
}

double* TLocus::results()
{
    if (!results_) results_ = std::make_unique<std::array<double, result_count>>();
    return results_->data();
}

int TLocus::is_polymorph(char missing) const
{
    int present = 0;
    // With the entries placeholder, A, missing, G the scan starts at A and counts 2, so the answer
    // is 1; placeholder, A, missing counts 1 and gives 0.
    for (long i = 1; i < alleles.count(); ++i)
        if (!model::is_missing(alleles[i], missing)) ++present;
    return present > 1 ? 1 : 0;
}

int TLocus::is_polymorph(char missing, my_string const& recessive) const
{
    int informative = 0;
    for (long i = 0; i < alleles.count(); ++i) {
        my_string const& allele = alleles[i]->name;
        if (!model::is_missing(alleles[i], missing) && std::strcmp(allele.text(), recessive.text()) != 0)
            ++informative;
    }
    return informative > 1 ? 1 : 0;
}

int TLocus::get_allele_index(TAllele const* allele) const
{
    return static_cast<int>(objects_.find(allele, alleles.count(), [this](long k) { return object_at(k); }));
}

int TLocus::find_name(std::string_view name) const
{
    long const at = names_.find(model::name_part(name), alleles.count(), [this](long k) { return name_at(k); });
    return static_cast<int>(at);
}

int TLocus::find_first_char(char c) const
{
    return static_cast<int>(firstChars_.find(c, alleles.count(), [this](long k) { return first_char_at(k); }));
}

bool TLocus::verify() const
{
    long const n = alleles.count();
    return names_.verify(n, [this](long k) { return name_at(k); }) &&
           objects_.verify(n, [this](long k) { return object_at(k); }) &&
           firstChars_.verify(n, [this](long k) { return first_char_at(k); });
}

void TLocus::sort_by_name()
{
    TAllele** const first = alleles.items();
    std::stable_sort(first, first + alleles.count(),
                     [](TAllele const* a, TAllele const* b) { return std::strcmp(a->name.text(), b->name.text()) < 0; });
    // After the sort an indexed position may belong to another allele; the emptied indexes are
    // refilled by later lookups.
    names_.clear();
    objects_.clear();
    firstChars_.clear();
}

void TLocus::append(std::unique_ptr<TAllele> allele)
{
    model::adopt(alleles, std::move(allele));
}
