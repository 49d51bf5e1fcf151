/*
 * Keeps a lower triangular matrix as one heap array per row, row i holding i + 1 doubles.
 * Construction and create both end in try_allocate, which builds every row or leaves an empty
 * matrix of dimension 0; its callers report the failure through E.
 */
#include "foundation/tri_mat.h"

#include <new>
#include <stdexcept>

#include "foundation/errors.h"
#include "foundation/fixed_format.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int array_out_of_bounds = 1;

}  // namespace

TriMat::TriMat(int const& n) : dim(n)
{
    if (!try_allocate()) E.error(MEMORY, "TriMat::TriMat(const int& dim", not_enough_memory);
}

bool TriMat::try_allocate()
{
    rows.clear();
    if (dim >= 0) {
        try {
            rows.reserve(static_cast<std::size_t>(dim));
            // make_unique zeroes the cells; dim 3 gives rows of 1, 2 and 3, six in all.
            for (int i = 0; i < dim; ++i) rows.push_back(std::make_unique<double[]>(static_cast<std::size_t>(i) + 1));
            return true;
        } catch (std::bad_alloc const&) {
        } catch (std::length_error const&) {
        }
    }
    // A negative dimension or an allocation that failed part way.
    rows.clear();
    rows.shrink_to_fit();
    dim = 0;
    return false;
}

void TriMat::allocate_matrix()
{
    if (!try_allocate()) E.error(MEMORY, "TriMat::allocate_matrix()", not_enough_memory);
}

void TriMat::create(int const& n)
{
    // Frees the old rows before the new ones are allocated; it also zeroes dim, so n is stored
    // afterwards.
    destroy();
    dim = n;
    allocate_matrix();
}

void TriMat::destroy()
{
    rows.clear();
    rows.shrink_to_fit();
    dim = 0;
}

void TriMat::initialize()
{
    for (int i = 0; i < dim; ++i)
        for (int j = 0; j <= i; ++j) rows[i][j] = 0.0;
}

double& TriMat::out_of_range() const
{
    E.error(WARNING, "TriMat::operator()", array_out_of_bounds);
    return fixed_cell(0.0, zero_cell);
}

void TriMat::print_data(std::ostream& os) const
{
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.setf(std::ios::right, std::ios::adjustfield);
    os.setf(std::ios::showpoint);
    os.precision(5);
    for (int i = 0; i < dim; ++i) {
        // Separates rows only, so the last one gets no line end.
        if (i > 0) os << std::endl;
        for (int j = 0; j <= i; ++j) os << CellWidth{10} << rows[i][j];
    }
}
