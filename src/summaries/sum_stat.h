// TSumStat: the summary-statistics collector of a run.
//
// The collector gathers, for the statistics selected by its flags, one
// header line and one value line per project and writes them into its file.
// The one global instance SumStat exists from before main to process exit.
// It starts with every selection flag off and an empty file name, header
// line and value line; as nothing in the system turns a flag on, it stays
// inactive and writes nothing.
#pragma once

#include "foundation/my_string.h"

class TSumStat {
public:
    TSumStat() = default;
    TSumStat(TSumStat const&) = delete;
    TSumStat& operator=(TSumStat const&) = delete;

    // True when at least one statistic is selected for collection.
    bool is_active() const { return selection_flags != 0; }

    unsigned long selection_flags = 0;   // one bit per selectable statistic
    my_string file_name;
    my_string header_line;
    my_string value_line;
};

extern TSumStat SumStat;
