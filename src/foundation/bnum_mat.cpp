#include "foundation/bnum_mat.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "foundation/errors.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int too_large_sample = 179;   // "too many alleles, or too large sample "

}  // namespace

void BnumMat::release()
{
    rows.clear();
    rows.shrink_to_fit();
    row_count = 0;
    col_count = 0;
}

int BnumMat::re_allocate_matrix(int const& n_rows, int const& n_cols)
{
    release();
    if (n_rows < 0 || n_cols < 0 || n_rows > max_rows || n_cols > max_cols) {
        // The tests that need the table cannot run on such a sample: say so
        // in the log, the caller decides what to skip.
        E.error(WARNING, "BnumMat::re_allocate_matrix()", too_large_sample);
        return 0;
    }
    try {
        rows.reserve(static_cast<std::size_t>(n_rows));
        for (int i = 0; i < n_rows; ++i)
            rows.push_back(std::make_unique<double[]>(static_cast<std::size_t>(std::min(n_cols, i + 1))));
    } catch (std::bad_alloc const&) {
        release();
        E.error(MEMORY, "BnumMat::allocate_matrix()", not_enough_memory);
        return 0;
    }
    row_count = n_rows;
    col_count = n_cols;
    fill();
    return 1;
}

void BnumMat::fill()
{
    for (int n = 1; n <= row_count; ++n) {
        double* row = rows[n - 1].get();
        double const* above = n > 1 ? rows[n - 2].get() : nullptr;
        int const last = std::min(n, col_count);
        for (int k = 1; k <= last; ++k) {
            if (k == n)
                row[k - 1] = 1.0;
            else if (k == 1)
                row[0] = 1.0 / n;
            else
                row[k - 1] = ((n - 1) * above[k - 1] + k * above[k - 2]) / n;
        }
    }
}
