#include "foundation/rect_mat.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>

#include "foundation/errors.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int array_out_of_bounds = 1;

void log_line(char const* text)
{
    if (_AOS_) *_AOS_ << text << '\n' << std::flush;
}

}  // namespace

RectMat::RectMat(int const& n_rows, int const& n_cols) : RectMat(n_rows, n_cols, Unset{})
{
    for (auto& row : rows) std::fill_n(row.get(), col_count, 0.0);
}

RectMat::RectMat(int const& n_rows, int const& n_cols, Unset) : row_count(n_rows), col_count(n_cols)
{
    try {
        if (n_rows < 0 || n_cols < 0) throw std::bad_alloc();
        rows.reserve(static_cast<std::size_t>(n_rows));
        for (int i = 0; i < n_rows; ++i)
            rows.push_back(std::make_unique_for_overwrite<double[]>(static_cast<std::size_t>(n_cols)));
        return;
    } catch (std::bad_alloc const&) {
    } catch (std::length_error const&) {
    }
    de_allocate_matrix();
    E.error(MEMORY, "RectMat::allocate_matrix()", not_enough_memory);
}

int RectMat::de_allocate_matrix()
{
    rows.clear();
    rows.shrink_to_fit();
    row_count = 0;
    col_count = 0;
    return 1;
}

double& RectMat::out_of_range() const
{
    E.error(ERROR, "RectMat::operator()", array_out_of_bounds);
    return fixed_cell(0.0, zero_cell);
}

int RectMat::display_matrix(std::ostream& os) const
{
    if (rows.empty()) {
        os << "Matrix contains no data" << std::endl;
        return 1;
    }
    for (int i = 0; i < row_count; ++i) {
        os << "   ";
        for (int j = 0; j < col_count; ++j) {
            if (std::isnan(rows[i][j]))
                os << "N.A.";
            else
                os << rows[i][j];
            os << ' ';
        }
        os << std::endl;
    }
    return 1;
}

double RectMat::compute_SSX()
{
    if (!is_square()) {
        log_line("RectMat::compute_SSX() : unable to proceed on non-square matrix");
        return 0.0;
    }
    ssx = 0.0;
    if (row_count < 2) {
        // No cell below the diagonal: nothing varies, and a mean of 0 keeps
        // the products of the Mantel test finite.
        mean = 0.0;
        return ssx;
    }
    mean = lower_mean();
    for (int i = 1; i < row_count; ++i)
        for (int j = 0; j < i; ++j) {
            double deviation = (*this)(i, j) - mean;
            ssx += deviation * deviation;
        }
    return ssx;
}

double RectMat::lower_mean() const
{
    double const pairs = lower_cell_count();
    double sum = 0.0;
    for (int i = 1; i < row_count; ++i)
        for (int j = 0; j < i; ++j) sum += (*this)(i, j);
    double const first = sum / pairs;
    if (!std::isfinite(first)) return first;
    // A sum of cells far from 0 rounds at the magnitude of the sum, which
    // can exceed their spread. A second pass sums the deviations from the
    // first estimate, at the magnitude of the spread, and their mean
    // corrects it (as R's mean() does), so that the deviations from the
    // mean do not all carry its rounding.
    double correction = 0.0;
    for (int i = 1; i < row_count; ++i)
        for (int j = 0; j < i; ++j) correction += (*this)(i, j) - first;
    return first + correction / pairs;
}

int RectMat::create_index()
{
    index.reset();
    try {
        index = std::make_unique<int[]>(static_cast<std::size_t>(row_count));
    } catch (std::bad_alloc const&) {
        log_line("RectMat::RectMat::create_index() : not enough memory");
        return 0;
    }
    for (int i = 0; i < row_count; ++i) index[i] = i;
    return 1;
}

int RectMat::permute_index(Ran3Generator& gen)
{
    if (!index) {
        log_line("RectMat::permute_index() : index matrix not available, index cannot be permuted");
        return 0;
    }
    for (long k = row_count; k >= 1; --k) {
        long r = rand_long(&k, gen);
        std::swap(index[r], index[k - 1]);
    }
    return 1;
}

template <class Product>
double RectMat::lower_sum(RectMat const& other, Product product) const
{
    double sum = 0.0;
    if (!unit_mode && !other.unit_mode && other.row_count >= row_count && other.col_count >= row_count) {
        // Every index lies inside both matrices: read the cells directly,
        // as the permutation tests call this for every permutation.
        int const* const p = index.get();
        for (int i = 1; i < row_count; ++i) {
            double const* const permuted = rows[static_cast<std::size_t>(p[i])].get();
            double const* const fixed = other.rows[static_cast<std::size_t>(i)].get();
            // Four partial sums, so that the additions do not wait on
            // each other.
            double part[4] = {0.0, 0.0, 0.0, 0.0};
            int j = 0;
            for (; j + 3 < i; j += 4)
                for (int k = 0; k < 4; ++k) part[k] += product(permuted[p[j + k]], fixed[j + k]);
            for (; j < i; ++j) part[0] += product(permuted[p[j]], fixed[j]);
            sum += (part[0] + part[1]) + (part[2] + part[3]);
        }
    } else {
        for (int i = 1; i < row_count; ++i) {
            int const permuted_row = index[i];
            for (int j = 0; j < i; ++j) sum += product((*this)(permuted_row, index[j]), other(i, j));
        }
    }
    return sum;
}

double RectMat::computeZ(RectMat const& other)
{
    if (!is_square()) {
        log_line("RectMat::Z(const RectMat& M) : unable to proceed on non-square matrix");
        return 0.0;
    }
    if (!index) {
        log_line("RectMat::Z(const RectMat& M) : index matrix not available, Z value cannot be computed");
        return 0.0;
    }
    z = lower_sum(other, [](double a, double b) { return a * b; });
    return z;
}

double RectMat::sum_of_products(RectMat const& other)
{
    if (!is_square()) {
        log_line("RectMat::sum_of_products(const RectMat& M) : unable to proceed on non-square matrix");
        return 0.0;
    }
    if (other.row_count != row_count) {
        log_line("RectMat::sum_of_products(const RectMat& M) : unable to compute correlation between matrices of "
                 "different size");
        return 0.0;
    }
    computeZ(other);   // z, or the log line of a matrix without index
    if (!index) return 0.0;
    // The deviations from the means are taken cell by cell, as compute_SSX
    // takes them: Z - pairs * mean * other.mean would lose the digits that
    // the two means share with the cells (matrices of large values, or
    // shifted by a constant).
    double const mean_this = mean;
    double const mean_other = other.mean;
    return lower_sum(other,
                     [mean_this, mean_other](double a, double b) { return (a - mean_this) * (b - mean_other); });
}
