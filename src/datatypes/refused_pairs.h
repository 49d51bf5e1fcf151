// RefusedPairs: which pairs of a distance matrix were refused, counted and
// kept for the log.
//
// The matrix is filled in tiles of rows by columns, so the pairs of a band
// of rows are met tile after tile, the rows interleaved. The log names the
// first named_refusals refused pairs in row order (each row's columns in
// increasing order), then counts the others; this class keeps each row's
// refused columns while its band is filled and joins them in row order when
// the band ends, so that the pairs named do not depend on the tiling.
//
// It owns the count and the pairs to name, nothing else: it touches no log,
// no matrix and no sample. distance_refusals.h puts the refusals into
// words; the sample (dna_refusal_reports.cpp) writes them.
#pragma once

#include <span>
#include <utility>
#include <vector>

namespace datatypes {

class RefusedPairs {
public:
    // The band of rows [first, last) begins.
    void begin_rows(int first, int last);
    // Pair (i, j), i of the current band, is refused; a row's columns come
    // in increasing order.
    void refuse(int i, int j);
    // The band ends: its refused pairs join the named ones, in row order,
    // while fewer than named_refusals are named.
    void end_rows();

    // Every refused pair of the bands so far.
    long count() const { return count_; }
    // The first refused pairs (row, column), in row order.
    std::span<std::pair<int, int> const> named() const { return named_; }

private:
    int first_ = 0;
    long count_ = 0;
    std::vector<std::pair<int, int>> named_;
    // Per row of the current band, its refused columns that may be named.
    std::vector<std::vector<int>> columns_;
};

}  // namespace datatypes
