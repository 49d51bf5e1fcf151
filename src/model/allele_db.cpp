#include "model/allele_db.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>
#include <new>

#include "foundation/errors.h"

namespace {

constexpr int not_enough_memory = 0;

}  // namespace

TAlleleDB::TAlleleDB(int const& n) : loci(n, 100), notFound("Allele not found", 0.0, 0)
{
}

TAlleleDB& TAlleleDB::operator=(TAlleleDB const& other)
{
    if (&other != this) {
        loci.Flush();
        for (long i = 0; i < other.loci.count(); ++i) {
            auto copy = std::make_unique<TLocus>();
            *copy = *other.loci[i];
            model::adopt(loci, std::move(copy));
        }
    }
    recessiveInserted = other.recessiveInserted;
    return *this;
}

TLocus& TAlleleDB::locus_for(int const& i)
{
    if (i < loci.count()) return *loci[i];
    // Only one locus is appended, whatever the gap: it carries i in its name.
    model::adopt(loci, std::make_unique<TLocus>(i));
    return *loci[loci.count() - 1];
}

int TAlleleDB::insert_text(int const& i, std::string_view allele, double w)
{
    TLocus& locus = locus_for(i);
    for (long k = 0; k < locus.alleles.count(); ++k) {
        TAllele& stored = *locus.alleles[k];
        if (model::is_named(stored.name.text(), allele)) {
            stored.count += w;
            return static_cast<int>(k);
        }
    }
    locus.append(std::make_unique<TAllele>(std::string(allele).c_str(), w, i));
    return static_cast<int>(locus.alleles.count() - 1);
}

int TAlleleDB::insert_char(int const& i, char c, double w)
{
    TLocus& locus = locus_for(i);
    int const k = locus.find_first_char(c);
    if (k >= 0) {
        locus.alleles[k]->count += w;
        return k;
    }
    char const text[2] = {c, '\0'};
    locus.append(std::make_unique<TAllele>(text, w, i));
    return static_cast<int>(locus.alleles.count() - 1);
}

int TAlleleDB::InsertAllPos(int const& i, my_string const& allele, double w)
{
    return insert_text(i, allele.text(), w);
}

int TAlleleDB::InsertAllPos(int const& i, char const& allele, double w)
{
    return insert_char(i, allele, w);
}

int TAlleleDB::InsertAllPos(int const& i, my_string const& allele, double& w, int const&)
{
    return insert_text(i, allele.text(), w);
}

int TAlleleDB::InsertAllPos(int const& i, char const& allele, double& w, int const&)
{
    return insert_char(i, allele, w);
}

void TAlleleDB::enter_characters(std::span<std::string_view const> texts, double w)
{
    std::size_t longest = 0;
    for (std::string_view t : texts) longest = std::max(longest, t.size());
    // The characters met at a site in the order of their first text, with
    // the number of texts holding each.
    struct Met {
        char c;
        long copies;
    };
    std::vector<Met> met;
    std::array<int, 256> slot;
    for (std::size_t p = 0; p < longest; ++p) {
        met.clear();
        slot.fill(-1);
        for (std::string_view t : texts) {
            if (p >= t.size()) continue;
            int& at = slot[static_cast<unsigned char>(t[p])];
            if (at < 0) {
                at = static_cast<int>(met.size());
                met.push_back({t[p], 0});
            }
            ++met[static_cast<std::size_t>(at)].copies;
        }
        int const i = static_cast<int>(p);
        for (Met const& m : met) {
            // The first copy finds or creates the allele; the others add
            // their weight one at a time, as their own insertions would, so
            // that the count is the same sum to the last bit.
            double weight = w;
            int const k = InsertAllPos(i, m.c, weight, 0);
            double& count = loci[std::min<long>(i, loci.count() - 1)]->alleles[k]->count;
            for (long copy = 1; copy < m.copies; ++copy) count += w;
        }
    }
}

void TAlleleDB::destroy()
{
    loci.Flush();   // each locus deletes its alleles
    recessiveInserted = 0;
}

void TAlleleDB::create_freq_vectors(std::unique_ptr<double[]> TAllele::*freqs, int& length,
                                    int const& n, char const* origin)
{
    try {
        for_each_allele([&](TAllele& allele) {
            (allele.*freqs).reset();
            allele.*freqs = std::make_unique<double[]>(n);   // zeroed
        });
    } catch (std::bad_alloc const&) {
        // No allele keeps an array of this kind, and the length stays.
        for_each_allele([&](TAllele& allele) { (allele.*freqs).reset(); });
        E.error(MEMORY, origin, not_enough_memory);
        return;
    }
    length = n;
}

void TAlleleDB::create_pop_freq_vector(int const& n)
{
    create_freq_vectors(&TAllele::popFreqs, TAllele::numPop, n,
                        "TAlleleDB::create_pop_freq_vector");
}

void TAlleleDB::create_group_freq_vector(int const& n)
{
    create_freq_vectors(&TAllele::groupFreqs, TAllele::numGroup, n,
                        "TAlleleDB::create_group_freq_vector");
}

void TAlleleDB::reset_all_pop_freqs()
{
    for_each_allele([](TAllele& allele) { allele.popFreqs.reset(); });
}
