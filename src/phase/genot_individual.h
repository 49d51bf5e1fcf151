// TGenotIndividual: one diploid individual of the gametic-phase sampler.
//
// An individual holds its current phase as two gametes, the number of times
// the sampler drew that phase, the description of its heterozygous sites in
// its window space, and for every heterozygous site its left and right
// windows with their support. The update kernels visit the heterozygous
// sites in random order and resample the phase of each from the support
// that the local haplotypes of its windows find among the gametes of all
// other individuals (exact matches, and one-mismatch matches weighted by
// epsilon), adapting the windows as they go. The sampler keeps individuals
// by value in MY_TArrayAsVector<TGenotIndividual>, so an individual is
// built with every field cleared and copies deeply; a copy takes the phase
// and the site layout, not the windows.
//
// Indices: a polymorphic-locus index runs over the loci the sampler works
// on (numLoci of them); a window position indexes the individual's window
// space (windowLoci maps it to a polymorphic locus). Allele values are
// positions in the locus' allele list of the allele database, -1 missing.
#pragma once

#include <memory>

#include "foundation/value_array.h"
#include "phase/gamete.h"

class TGenotSample;

class TGenotIndividual {
public:
    // Class-wide values of the run in progress.
    static int numLoci;             // polymorphic loci
    static int winAroundHetSites;   // informative loci taken on each side of a heterozygous site
    static double alpha;            // pseudo-count of a local haplotype
    static double epsilon;          // weight of a one-mismatch match
    static double gamma;            // damping term of the score ratios
    static std::unique_ptr<double[]> siteWeight;   // per polymorphic locus

    TGamete gamete1;
    TGamete gamete2;
    int count = 0;                         // times this phase was drawn
    bool isAmbiguous = false;              // more than one heterozygous site
    std::unique_ptr<int[]> hetPositions;   // window position of each heterozygous site
    std::unique_ptr<int[]> windowLoci;     // locus of each window position, -1 none
    int windowLength = 0;
    int numHetSites = 0;
    bool hasMissing = false;
    // Windows by heterozygous-site number: first position, length and
    // heterozygous positions inside (start -1: not built yet), and the
    // square root of the support at the last evaluation.
    std::unique_ptr<int[]> leftStart;
    std::unique_ptr<int[]> rightStart;
    std::unique_ptr<int[]> leftLength;
    std::unique_ptr<int[]> rightLength;
    std::unique_ptr<int[]> leftHetCount;
    std::unique_ptr<int[]> rightHetCount;
    std::unique_ptr<double[]> leftWeight;
    std::unique_ptr<double[]> rightWeight;
    std::unique_ptr<int[]> visitOrder;     // heterozygous-site numbers in visiting order
    std::unique_ptr<bool[]> hetFlag;       // by window position: heterozygous

    TGenotIndividual() = default;
    TGenotIndividual(TGenotIndividual const& other);
    ~TGenotIndividual() = default;

    // Deep copy of the count, both gametes, the heterozygous positions and
    // window loci (numLoci entries each, none when the source has none) and
    // the site counts and flags.
    TGenotIndividual& operator=(TGenotIndividual const& other);

    // 1 when other has the same phase: at every locus where this
    // individual holds both alleles, the same values on the same gametes,
    // or at all of them on the exchanged gametes.
    int operator==(TGenotIndividual const& other) const;

    // Sets numLoci (here and in TGamete) to n and gives both gametes and
    // every work array n cleared entries; sizes only when withSizes.
    void allocateLoci(int const& n, bool withSizes = false);

    // Finds the heterozygous sites, builds the window space and returns
    // whether the individual is ambiguous.
    bool checkIfAmbiguousAndFillArrays();

    // One update sweep over every heterozygous site of this individual,
    // which is individual index of sample; the second replaces the window
    // adaptation of later visits by a recombination move.
    void buildLocalGenotype_Omrik_simple_around_het_loci(TGenotSample* sample, int const& index);
    void buildLocalGenotype_Omrik_simple_around_het_loci_with_rec_step(TGenotSample* sample,
                                                                        int const& index);

    // Replaces siteWeight by a copy of the n values of w.
    static void createAndFillSiteWeight(double const* w, int const& n);

    // The values the counts compare: the sizes of microsatellite data,
    // the allele positions otherwise.
    int const* view1() const { return gamete1.sizes ? gamete1.sizes.get() : gamete1.alleles.get(); }
    int const* view2() const { return gamete2.sizes ? gamete2.sizes.get() : gamete2.alleles.get(); }

    // Exchanges the two gametes' values at polymorphic locus l.
    void exchange_at(int l);

private:
    // The shuffle of the first numHetSites entries of visitOrder.
    void shuffle_visits();
    // The first visit of site k: builds its windows, returns the scores
    // of the window the phase step uses.
    void first_visit(TGenotSample* sample, int index, int k, double& cur, double& alt);
    // The phase step at focal window position p.
    void phase_step(int p, double cur, double alt);
};

// Individuals sort by decreasing count.
template <>
struct sort_order<TGenotIndividual> {
    static bool before(TGenotIndividual const& a, TGenotIndividual const& b)
    {
        return a.count > b.count;
    }
};
