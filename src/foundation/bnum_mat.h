// BnumMat: the table of scaled unsigned Stirling numbers of the first kind.
//
// Cell (n - 1, k - 1) holds b(n, k) = |S(n, k)| k! / n!, the scaled number
// of permutations of n items with k cycles, for 1 <= k <= min(n, col_count).
// The statistics layer keeps one table for the whole process and reads its
// cells directly (theta from the number of alleles, the Ewens-Watterson and
// Chakraborty tests, Fu's Fs); it enlarges the table with re_allocate_matrix
// whenever a test needs more rows or columns than it holds. The scaling keeps
// the first columns small (b(n, 1) = 1 / n), but cells near the diagonal grow
// (b(n, n - 1) = (n - 1) / 2, about 3e18 at most in row 100) and overflow to
// infinity from row 1542 on; they never become negative or not a number.
#pragma once

#include <memory>
#include <vector>

#include "foundation/my_string.h"

class BnumMat {
public:
    static constexpr int max_rows = 5000;
    static constexpr int max_cols = 1000;

    BnumMat() = default;
    ~BnumMat() = default;
    BnumMat(BnumMat const&) = delete;
    BnumMat& operator=(BnumMat const&) = delete;

    // Releases the table and builds one of n_rows rows and n_cols columns,
    // row i holding min(n_cols, i + 1) cells, filled by the recurrence
    //   b(n, n) = 1, b(n, 1) = 1 / n,
    //   b(n, k) = ((n - 1) b(n - 1, k) + k b(n - 1, k - 1)) / n.
    // Returns 1. A size above max_rows or max_cols (or a negative one) is
    // refused with WARNING 179: it returns 0 with no table and both counts
    // 0. An allocation failure is a MEMORY report and also leaves no table.
    int re_allocate_matrix(int const& n_rows, int const& n_cols);

    std::vector<std::unique_ptr<double[]>> rows;
    my_string file_name;
    int row_count = 0;
    int col_count = 0;

private:
    void release();
    void fill();
};
