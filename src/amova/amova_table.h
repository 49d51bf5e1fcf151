// AMOVA_table: the results of the AMOVA of every analysed locus, and their
// tables in the result document.
//
// The locus-by-locus driver adds one amova_results record per analysed
// locus, in locus order. The table prints the row of each locus (sums of
// squares, degrees of freedom, variance components and percentages,
// fixation indices with their p-values), the rows of the population-specific
// FST or FIS per locus, and the AMOVA averaged over loci (amova_average.cpp):
// the components summed over loci, the fixation indices as ratios of those
// sums, their bootstrap percentiles over loci and permutation tests built
// from the per-locus null distributions. All records come from one
// structure and one kind of data, so the design type of the first record
// sets the layout of every table.
//
// Memory: a record's null distributions are folded into per-permutation
// sums over loci when the record is added, and then released, so that the
// table holds P values per component whatever the number of loci.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "amova/amova_results.h"
#include "foundation/pointer_array.h"
#include "foundation/random.h"

class settings;

class AMOVA_table {
public:
    MY_TIArrayAsVector<amova_results> LocusResults{10, 10};   // owning, in locus order
    int ColumnWidth = 15;   // width of the sum-of-squares, component and percentage columns

    AMOVA_table() = default;
    AMOVA_table(AMOVA_table const&) = delete;
    AMOVA_table& operator=(AMOVA_table const&) = delete;

    // Takes record over; its null distributions go into the sums over loci
    // and are released.
    void add(std::unique_ptr<amova_results> record);

    // The two caption lines of the locus table.
    void print_table_header(std::ostream& out) const;
    // One row per record whose total variance is above 1e-17.
    void print_table(std::ostream& out) const;
    // The rows of the population-specific FST (FIS) per locus, absolute or
    // relative to the locus's FST (FIS) in %, the sample columns width wide.
    void print_Fst_per_pop_table(std::ostream& out, int width, bool relative) const;
    void print_Fis_per_pop_table(std::ostream& out, int width, bool relative) const;
    // The AMOVA averaged over loci (amova_average.cpp); the anchor of its
    // bootstrap percentiles goes on the collection run designates. Draws
    // the bootstrap replicates from gen.
    void print_average_loci(std::ostream& out, settings* run, Ran3Generator& gen = global_ran3()) const;

    // Number of permutations of the first record (its first null
    // distribution), and the sum over loci of the k-th permuted value of
    // the component of row r (0 beyond what the loci held).
    std::int64_t permutations() const { return permutations_; }
    double null_sum(int r, std::int64_t k) const;

private:
    std::vector<double> null_sums_[4];
    std::int64_t permutations_ = 0;
};

namespace amova {

// The rows and indices of a design's tables, by its type code.
struct TableLayout {
    std::vector<char const*> captions;   // locus-table captions, one per component
    std::vector<int> levels;             // level (1 .. 4) of the sum of squares of each component's row
    std::vector<int> indices;            // fixation indices, in column order (IndexName)
};

enum IndexName { FST_index, FSC_index, FCT_index, FIT_index, FIS_index };

// The layout of design type t; no captions for a type 0 or above 9.
TableLayout table_layout(int t);
char const* index_name(int index);
double index_value(amova_results const& r, int index);
double index_p_value(amova_results const& r, int index);

// The denominator of index (an IndexName) in design t, from the components
// V of the rows 0 .. 3 and the total Vt: the sum of the components below
// the level for FSC and FIS (FSC = Vb / (Vb + Vc), or Vb / (Vb + Vc + Vd)
// with individuals), Vt for the others.
double index_denominator(int t, int index, double const V[4], double Vt);
// value where the index's denominator and Vt are not 0, else NaN (printed
// "N.A."): a 0 / 0 index, as when there is no variation within the groups.
double index_or_undefined(int t, int index, double value, double const V[4], double Vt);
// A record's index, and its p-value, NaN where the index is 0 / 0.
double defined_index_value(amova_results const& r, int index);
double defined_index_p_value(amova_results const& r, int index);

}  // namespace amova
