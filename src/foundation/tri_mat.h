// TriMat: a square symmetric matrix of doubles kept as its lower triangle.
//
// Row i holds the i + 1 cells of columns 0 .. i, so element (i, j) and
// element (j, i) are one cell. It holds the distance matrices between
// haplotypes, the pairwise population matrices of the AMOVA and the Mantel
// test, and the matrices the genetic-structure drivers pass around. Element
// access is the inner operation of the permutation tests and stays a range
// test plus one load. An index out of range is reported as a WARNING and
// answered with a spare cell that reads 0.0; in unit mode (set directly by
// the owner) the matrix answers 0 on the diagonal and 1 elsewhere, whatever
// the cells hold. Writes through either answer never reach the cells and
// never change what a later access returns.
#pragma once

#include <memory>
#include <ostream>
#include <vector>

class TriMat {
public:
    explicit TriMat(int const& n);
    ~TriMat() = default;
    TriMat(TriMat const&) = delete;
    TriMat& operator=(TriMat const&) = delete;

    // Releases the storage and makes an n x n triangle of zeros.
    void create(int const& n);
    // Allocates a zeroed triangle for the current dim; callers release the
    // old storage first.
    void allocate_matrix();
    void destroy();
    void delete_matrix() { destroy(); }
    // Sets every cell to 0.0, keeping the storage.
    void initialize();

    // The cell (i, j), writable; see the class comment for unit mode and
    // indices out of range.
    double& operator()(int const& i, int const& j) const
    {
        if (unit_mode) return fixed_cell(i == j ? 0.0 : 1.0, i == j ? zero_cell : one_cell);
        if (static_cast<unsigned>(i) >= static_cast<unsigned>(dim) ||
            static_cast<unsigned>(j) >= static_cast<unsigned>(dim))
            return out_of_range();
        return i >= j ? rows[i][j] : rows[j][i];
    }

    // Writes the triangle row by row, cells in fixed notation with five
    // decimals in fields of ten, rows separated by a flushed newline.
    void print_data(std::ostream& os) const;

    int dim = 0;
    std::vector<std::unique_ptr<double[]>> rows;   // row i: i + 1 cells
    mutable double zero_cell = 0.0;
    mutable double one_cell = 1.0;
    int unit_mode = 0;

private:
    // Hands out cell reset to value, so that a write through an earlier
    // answer is forgotten.
    static double& fixed_cell(double value, double& cell)
    {
        cell = value;
        return cell;
    }
    double& out_of_range() const;
    // Allocates dim rows; false (storage released, dim 0) when it cannot.
    bool try_allocate();
};
