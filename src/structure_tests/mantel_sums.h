// MantelSums: the deviations of the cells of a Mantel test's matrices from
// their means, taken once, and the sums of their products that the test
// and each of its permutations need.
//
// A permutation of the test moves the rows and columns of Y together and
// nothing else: the means, the deviations from them and the sums of squares
// stay as they are. The object takes the deviations once, from the means
// that RectMat::compute_SSX left in the matrices: Y's in full, to be read
// through a permutation of its rows, and those of X1 (and X2) below the
// diagonal, in the order of the pairs. A permutation then costs one pass
// over the pairs, which multiplies each deviation of Y with those of X1 and
// X2 at once. The sums are of deviations, not of the cells, so that they do
// not change when a matrix is shifted by a constant: the sum of the
// products of the cells (Z) orders the permutations alike only in exact
// arithmetic, and keeps no digit of the deviations of a matrix whose values
// are large against their spread.
#pragma once

#include <cstddef>
#include <vector>

#include "foundation/rect_mat.h"

class MantelSums {
public:
    // The sums of the simple test (x2 null) or of the partial test. The
    // matrices are square, of the size of y, and their means computed.
    MantelSums(RectMat const& y, RectMat const& x1, RectMat const* x2 = nullptr);

    struct Products {
        double y1 = 0.0;   // SP(Y, X1)
        double y2 = 0.0;   // SP(Y, X2); 0 in the simple test
    };
    // The sums over the pairs i > j of (Y(index[i], index[j]) - mean Y) (X(i,
    // j) - mean X), index holding a permutation of the rows of Y.
    Products permuted(int const* index) const;
    // SP(X1, X2): the sum over the pairs of the products of their
    // deviations; 0 in the simple test.
    double fixed_product() const;

private:
    // permuted with one or with two fixed matrices.
    template <int Fixed>
    Products sum(int const* index) const;

    int rows_;
    int fixed_count_;               // 1 in the simple test, 2 in the partial one
    std::vector<double> y_;         // rows_ x rows_, row by row
    std::vector<double> fixed_;     // per pair i > j, row by row: X1's deviation, then X2's
};
