/*
 * Gathers refused pairs row by row within a band and then joins them, so each band needs
 * begin_rows, its refusals and end_rows in that order.
 */
#include "datatypes/refused_pairs.h"

#include <cstddef>

#include "datatypes/distance_refusals.h"

namespace datatypes {

void RefusedPairs::begin_rows(int first, int last)
{
    first_ = first;
    // A row's columns are met in increasing order, tile after tile.
    columns_.assign(static_cast<std::size_t>(last - first), {});
}

void RefusedPairs::refuse(int i, int j)
{
    ++count_;
    std::vector<int>& columns = columns_[static_cast<std::size_t>(i - first_)];
    // named_ does not grow during a band, so this only caps each row by the room left at its
    // start; end_rows drops the surplus.
    if (named_.size() + columns.size() < named_refusals) columns.push_back(j);
}

void RefusedPairs::end_rows()
{
    for (std::size_t k = 0; k < columns_.size(); ++k)
        for (int j : columns_[k])
            if (named_.size() < named_refusals) named_.emplace_back(first_ + static_cast<int>(k), j);
}

}  // namespace datatypes
