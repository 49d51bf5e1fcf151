// TPopHaplotype and TPopHaploDB: the working haplotypes of a sample.
//
// A working haplotype is a sequence of borrowed TAllele pointers, one per
// locus, taken from the project's allele database (held as HaploAlleles,
// compact for the full haplotypes of gene copies); two working haplotypes
// are equal exactly when they have the same number of loci and the same
// allele object at every position. Besides its alleles it carries the
// numbers the estimation of haplotype frequencies and its bootstrap work
// with (current and previous frequency, replicate sums) and the values of
// the linkage tests.
//
// TPopHaploDB is a list of working haplotypes: the haplotypes compatible
// with the phenotypes of a sample, the estimated haplotypes with their
// frequencies and standard deviations, the pseudo-haplotypes of
// phenotypes. Filled through insert it never holds two equal haplotypes.
// The list owns its haplotypes; genotypes of phenotypes borrow them, so a
// list must outlive the genotypes built on it. It also writes the
// result-file block "Maximum-likelihood haplotype frequencies".
#pragma once

#include <memory>
#include <ostream>

#include "foundation/my_string.h"
#include "foundation/pointer_array.h"
#include "foundation/random.h"
#include "model/allele.h"
#include "model/haplo_alleles.h"

class TAlleleDB;

class TPopHaplotype {
public:
    my_string name;
    double freq = 0.0;       // current frequency (accumulated weight while a list fills)
    double prevFreq = 0.0;   // frequency of the previous step or start
    double sumSq = 0.0;      // bootstrap sum of squares; the s.d. after calc_sd
    double sum = 0.0;        // bootstrap sum
    HaploAlleles alleles;    // borrowed, one per locus
    char separator = '\0';   // written after every allele name; NUL: none
    double ld = 0.0;
    double ldPrime = 0.0;
    int fixed = 0;           // 1: keeps the weight 1 in random starts
    double inbreedingTerm = 0.0;
    int homozygotes = 0;
    bool marked = false;
    int printedId = 0;       // number given by TPopHaploDB::print

    TPopHaplotype();
    TPopHaplotype(TPopHaplotype const& other);

    // Copies every field; the alleles become the source's (same objects, in
    // the source's form).
    TPopHaplotype& operator=(TPopHaplotype const& other);

    // 1 when both have the same number of loci and the same allele object
    // at every locus, else 0.
    int operator==(TPopHaplotype const& other) const;

    // This haplotype becomes src restricted to the loci listed in loci:
    // loci[0] = n, then n positions of src in the order wanted.
    void copy_restricted_hapl(int const* loci, TPopHaplotype const& src);

    // This haplotype becomes src restricted, in src's order, to the alleles
    // whose mask entry at their locusIndex is non-zero; each allele taken
    // gets its position in src as subPosition.
    void build_sub_haplotype(int const* mask, TPopHaplotype const& src);

    // A two-locus haplotype of a and b named after number, separator blank.
    void build_sampled_haplo(int number, TAllele* a, TAllele* b);

private:
    // Copies the fields shared by the restricted copies and replaces the
    // alleles by `taken`.
    template <class Taken>
    void restrict_from(TPopHaplotype const& src, Taken const& taken);
};

// The allele names in order, each followed by the separator unless it is NUL.
std::ostream& operator<<(std::ostream& os, TPopHaplotype const& h);

// The same text with each allele name escaped for the result document.
void write_markup(std::ostream& os, TPopHaplotype const& h);

// Haplotypes sort by their allele names compared locus by locus as text;
// the first locus that differs decides, and when one haplotype is a prefix
// of the other the shorter one comes first.
template <>
struct sort_order<TPopHaplotype> {
    static bool before(TPopHaplotype const& a, TPopHaplotype const& b);
};

class TPopHaploDB {
public:
    MY_TISArrayAsVector<TPopHaplotype> haplotypes;   // owning, in insertion order
    std::unique_ptr<int[]> polymorphicLoci;          // one flag per locus of the reference
    std::unique_ptr<TPopHaplotype> reference;        // named "UNKNOWN"

    // An empty list with room for upper + 1 haplotypes, growing by delta.
    explicit TPopHaploDB(long const& upper = 9, long const& delta = 100);
    TPopHaploDB(TPopHaploDB const& other);
    ~TPopHaploDB() = default;

    // Deep copy of the haplotypes, the reference and the flags.
    TPopHaploDB& operator=(TPopHaploDB const& other);

    // The first stored haplotype equal to h, or null.
    TPopHaplotype* find(TPopHaplotype const& h) const;

    // Adds w to the first stored haplotype equal to h, or appends a copy of
    // h with frequency w; returns the stored haplotype (null when the list
    // could not grow, which has been reported).
    TPopHaplotype* insert(TPopHaplotype const& h, double const& w);

    // Random starting frequencies: weight 1 for fixed haplotypes and
    // 1 + u x amplitude for the others, normalised; returns the smallest
    // frequency (the largest float for an empty list).
    double assign_rand_init_freq(int const& amplitude, Ran3Generator& gen = global_ran3());

    // The first haplotype whose running sum of frequencies exceeds u, or null.
    TPopHaplotype* select_haplotype(double const& u) const;

    void reset_freq();

    // Bootstrap: adds the frequency of the matching replicate haplotype and
    // its square to the sums of every haplotype whose frequency is above
    // threshold.
    void sums_hapl_frequencies(TPopHaploDB& replicate, double threshold);

    // Turns the sums of n replicates into standard deviations (in sumSq).
    void calc_sd(int const& n);

    // Deletes the haplotypes whose frequency is below threshold.
    void cleanDB(double& threshold);

    // Builds the reference haplotype and the polymorphic-locus flags from db
    // when some locus of db has more than one allele.
    void build_reference_haplotype(TAlleleDB* db, char const& missing);

    // Deletes the haplotypes, the flags and the reference.
    void empty();

    // The block "Maximum-likelihood haplotype frequencies"; numbers every
    // haplotype in printedId.
    void print(std::ostream& out, int compacted, double threshold);

private:
    // Appends a copy of h at the end of the list (no sorting); null when
    // the list could not grow.
    TPopHaplotype* append_copy(TPopHaplotype const& h);

    // One listed line of print.
    void print_line(std::ostream& out, TPopHaplotype const& h, bool compacted) const;
};
