// RectMat: a full matrix of doubles with rows and columns.
//
// It holds the matrices of the Mantel test and its correlation routines, the
// distance computations of the data-type analyses and the unit matrix on
// which the conventional FST runs. Besides element access it carries what a
// Mantel test needs of a square matrix: the mean and the sum of squared
// deviations of its off-diagonal lower triangle, a permutation index over its
// rows and columns (rows and columns move together, so a symmetric matrix
// stays symmetric), and the cross-product statistic Z of the permuted matrix
// against another one. The Mantel test creates the identity index and the
// means first, takes the observed statistics, then for every permutation
// calls permute_index and reads the permuted matrix through the index.
//
// An index out of range is reported as an ERROR and answered with a spare
// cell that reads 0.0; in unit mode (set directly by the owner) the matrix
// answers 0 on the diagonal and 1 elsewhere, whatever the cells hold. Writes
// through either answer never reach the cells and never change what a later
// access returns.
#pragma once

#include <memory>
#include <ostream>
#include <vector>

#include "foundation/my_string.h"
#include "foundation/random.h"

class RectMat {
public:
    // A matrix of the given size with every cell 0.0. A size that cannot be
    // allocated (or is negative) is a MEMORY report and leaves no storage.
    RectMat(int const& n_rows, int const& n_cols);
    // The same storage with the cells left unset, for an owner that writes
    // every cell itself (a large distance matrix need not be cleared first).
    struct Unset {};
    RectMat(int const& n_rows, int const& n_cols, Unset);
    ~RectMat() = default;
    RectMat(RectMat const&) = delete;
    RectMat& operator=(RectMat const&) = delete;

    // Releases the cells; afterwards there is no storage and both counts are
    // 0. Returns 1.
    int de_allocate_matrix();

    // The cell (i, j), writable; see the class comment for unit mode and
    // indices out of range.
    double& operator()(int const& i, int const& j) const
    {
        if (unit_mode) return fixed_cell(i == j ? 0.0 : 1.0, i == j ? zero_cell : one_cell);
        if (static_cast<unsigned>(i) >= static_cast<unsigned>(row_count) ||
            static_cast<unsigned>(j) >= static_cast<unsigned>(col_count))
            return out_of_range();
        return rows[i][j];
    }

    // Writes each row as three blanks and every cell in the stream's current
    // number format ("N.A." for a cell without a value, NaN) followed by a
    // blank, one flushed line per row; without storage "Matrix contains no
    // data". Returns 1.
    int display_matrix(std::ostream& os) const;

    // Mean and sum of squared deviations of the n (n - 1) / 2 cells below the
    // diagonal of a square matrix; returns ssx. The mean is corrected by a
    // second pass over the deviations from the first sum's quotient, so
    // that cells far from 0 against their spread get the mean that R's
    // mean() gives them, not one off by the rounding of their sum. With
    // fewer than 2 rows there is no such cell: ssx and the mean are 0. A
    // matrix that is not square writes a log line, returns 0 and leaves
    // both unchanged.
    double compute_SSX();

    // Makes index the identity permutation 0 .. row_count - 1. Returns 1, or
    // 0 (with a log line) when it cannot allocate.
    int create_index();

    // Shuffles index in place, one draw per row from the given stream.
    // Returns 1, or 0 (with a log line, no draw) when there is no index.
    int permute_index(Ran3Generator& gen = global_ran3());

    // Z = sum over the cells (i, j) below the diagonal of
    // this(index[i], index[j]) * other(i, j); stored in z and returned. A
    // matrix that is not square or has no index writes a log line, returns 0
    // and leaves z unchanged.
    double computeZ(RectMat const& other);

    // The centred cross product: the sum over the cells (i, j) below the
    // diagonal of (this(index[i], index[j]) - mean) * (other(i, j) -
    // other.mean), in a second pass after the means as the sums of squares
    // are, so that it does not change when a matrix is shifted by a
    // constant; both means come from compute_SSX called beforehand. z is
    // set as computeZ(other) sets it. A matrix that is not square, has no
    // index, or an other matrix of another row count writes a log line and
    // returns 0.
    double sum_of_products(RectMat const& other);

    std::vector<std::unique_ptr<double[]>> rows;   // row_count rows of col_count cells
    int row_count = 0;
    int col_count = 0;
    int unit_mode = 0;
    mutable double zero_cell = 0.0;
    mutable double one_cell = 1.0;
    my_string file_name;
    double mean = 0.0;
    double ssx = 0.0;
    std::unique_ptr<int[]> index;   // null until create_index
    double z = 0.0;

private:
    // Hands out cell reset to value, so that a write through an earlier
    // answer is forgotten.
    static double& fixed_cell(double value, double& cell)
    {
        cell = value;
        return cell;
    }
    double& out_of_range() const;
    // The sum over the cells (i, j) below the diagonal of
    // product(this(index[i], index[j]), other(i, j)); the index exists.
    template <class Product>
    double lower_sum(RectMat const& other, Product product) const;
    bool is_square() const { return row_count == col_count; }
    // The mean of the cells below the diagonal of a square matrix of at
    // least 2 rows, taken in two passes.
    double lower_mean() const;
    // The number of cells below the diagonal of a square matrix.
    double lower_cell_count() const { return 0.5 * row_count * (row_count - 1.0); }
};
