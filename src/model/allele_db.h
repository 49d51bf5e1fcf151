// TAlleleDB: the allele database of a project.
//
// The database owns its loci, in index order, and through them every allele
// the project mentions; every other record borrows TAllele pointers from it,
// valid until the database is emptied, assigned onto or destroyed. Alleles
// enter through InsertAllPos, which merges an allele with the stored one of
// the same name at its locus, so within a locus each name stands once. The
// database also creates and frees the per-sample and per-group frequency
// arrays of all its alleles.
#pragma once

#include <span>
#include <string_view>

#include "foundation/my_string.h"
#include "foundation/pointer_array.h"
#include "model/allele.h"
#include "model/locus.h"

class TAlleleDB {
public:
    MY_TIArrayAsVector<TLocus> loci;   // owning, in index order
    int recessiveInserted = 0;         // the recessive allele stands at every locus
    TAllele notFound;                  // sentinel; belongs to no locus

    // An empty database with room for n loci.
    explicit TAlleleDB(int const& n);
    TAlleleDB(TAlleleDB const&) = delete;

    // Deep copy of loci and alleles (new allele objects) and of
    // recessiveInserted; the sentinel is not copied.
    TAlleleDB& operator=(TAlleleDB const& other);

    // Enters an allele at locus i with weight w and returns its position in
    // the locus. An index at or past the number of loci appends one locus,
    // named after i, which receives the allele. The text forms merge with
    // the stored allele of the same name, the character forms with the first
    // stored allele whose name begins with that character. The trailing int
    // of the last two forms is not read.
    int InsertAllPos(int const& i, my_string const& allele, double w);
    int InsertAllPos(int const& i, char const& allele, double w);
    int InsertAllPos(int const& i, my_string const& allele, double& w, int const&);
    int InsertAllPos(int const& i, char const& allele, double& w, int const&);

    // The text insertion of allele at locus i with weight w, for a text
    // that need not end with a NUL (the piece of a longer text).
    int insert_text(int const& i, std::string_view allele, double w);

    // The one-character insertion with weight w of character p of every
    // text at locus p, for the texts in order and each text site by site:
    // the same loci, alleles, allele order and counts as those calls made
    // one by one, but taken locus by locus, so that each locus is reached
    // once for all the texts and each allele once for all its copies.
    void enter_characters(std::span<std::string_view const> texts, double w);

    // Deletes every locus with its alleles; the database stays usable.
    void destroy();

    // Give every allele a zeroed array of n per-sample (per-group) values.
    void create_pop_freq_vector(int const& n);
    void create_group_freq_vector(int const& n);

    // Frees every allele's per-sample array; TAllele::numPop is kept.
    void reset_all_pop_freqs();

private:
    template <class F>
    void for_each_allele(F f)
    {
        for (long i = 0; i < loci.count(); ++i) {
            TLocus& locus = *loci[i];
            for (long k = 0; k < locus.alleles.count(); ++k) f(*locus.alleles[k]);
        }
    }

    TLocus& locus_for(int const& i);
    int insert_char(int const& i, char c, double w);
    void create_freq_vectors(std::unique_ptr<double[]> TAllele::*freqs, int& length,
                             int const& n, char const* origin);
};
