// A run's rows for the batch summary tables: what its analyses wrote into
// the summary streams, taken as one value that the run hands to the
// put-in-place of its results, which adds it to the tables or drops it.
#pragma once

#include <string>
#include <vector>

// The block one table gets: the table's file name, whether the batch
// rewrites the table with it ("only_mismatch_sp.txt", at the batch's first
// block) instead of appending it, and its bytes (the batch's banner and
// header first, when no run of the batch added to the table yet).
struct TableRows {
    std::string table;
    bool rewrite = false;
    std::string bytes;
};

// The blocks of one run, in the tables' fixed order.
using RunRows = std::vector<TableRows>;
