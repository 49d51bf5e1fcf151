/*
 * Turns the matrices into two flat arrays of deviations and sums their products for a given row
 * order. The constructor fills the second array pair by pair, and sum() walks it with a moving
 * pointer, so both must visit the pairs in the same order.
 */
#include "structure_tests/mantel_sums.h"

MantelSums::MantelSums(RectMat const& y, RectMat const& x1, RectMat const* x2)
    : rows_(y.row_count), fixed_count_(x2 ? 2 : 1)
{
    auto const n = static_cast<std::size_t>(rows_);
    y_.reserve(n * n);
    for (int i = 0; i < rows_; ++i)
        for (int j = 0; j < rows_; ++j) y_.push_back(y(i, j) - y.mean);
    std::size_t const pairs = rows_ > 1 ? n * (n - 1) / 2 : 0;
    fixed_.reserve(pairs * static_cast<std::size_t>(fixed_count_));
    for (int i = 1; i < rows_; ++i)
        for (int j = 0; j < i; ++j) {
            fixed_.push_back(x1(i, j) - x1.mean);
            if (x2) fixed_.push_back((*x2)(i, j) - x2->mean);
        }
}

template <int Fixed>
MantelSums::Products MantelSums::sum(int const* index) const
{
    // Four partial sums per fixed matrix, so that the additions do not wait
    // on each other.
    double part[Fixed][4] = {};
    double const* x = fixed_.data();
    for (int i = 1; i < rows_; ++i) {
        // Y is stored in full because index {2, 0, 1} sends pair (1, 0) to Y(0, 2), above the
        // diagonal.
        double const* const row = y_.data() + static_cast<std::size_t>(index[i]) * static_cast<std::size_t>(rows_);
        int j = 0;
        // For i = 6 this takes j 0 to 3 and the loop below 4 and 5.
        for (; j + 3 < i; j += 4, x += 4 * Fixed)
            for (int k = 0; k < 4; ++k) {
                double const d = row[index[j + k]];
                for (int m = 0; m < Fixed; ++m) part[m][k] += d * x[k * Fixed + m];
            }
        for (; j < i; ++j, x += Fixed) {
            double const d = row[index[j]];
            for (int m = 0; m < Fixed; ++m) part[m][0] += d * x[m];
        }
    }
    Products p;
    // The fixed grouping rounds identical input identically, which counting ties relies on.
    p.y1 = (part[0][0] + part[0][1]) + (part[0][2] + part[0][3]);
    if constexpr (Fixed == 2) p.y2 = (part[1][0] + part[1][1]) + (part[1][2] + part[1][3]);
    return p;
}

MantelSums::Products MantelSums::permuted(int const* index) const
{
    return fixed_count_ == 2 ? sum<2>(index) : sum<1>(index);
}

double MantelSums::fixed_product() const
{
    double sp = 0.0;
    // With one matrix, neighbours would be different cells of X1.
    if (fixed_count_ == 2)
        for (std::size_t k = 0; k < fixed_.size(); k += 2) sp += fixed_[k] * fixed_[k + 1];
    return sp;
}
