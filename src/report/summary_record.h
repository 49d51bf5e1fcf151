// The record of the rows a run adds to the batch summary tables as it puts
// its results in place, which the next run reads when the run was killed.
//
// It names each table by its bare name ("theta.sum"): the tables are those
// of the folder the run that reads the record runs in, never a path, so a
// folder copied or moved takes its record along with its tables. A line
// "KIND TABLE BEFORE LENGTH" per table, in the order the rows are added:
// KIND a for a table the block is appended to, r for the one each batch
// rewrites ("only_mismatch_sp.txt"); BEFORE the table's size when the run
// recorded it (a: its rows can only be found past it, since others only
// append) or the length of the table's earlier bytes (r: kept in the
// record, so that a put-back can restore them); LENGTH the length of the
// block. Then "whole COUNT CHECKSUM" (the number of tables and a checksum,
// 16 hexadecimal digits, of the lines before it and of the bytes after it),
// then the bytes themselves: for each table, its earlier bytes (r), then
// its block. A record cut short, edited, or naming a file that is not a
// summary table is a record that cannot be read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace summaries {

struct Record {
    struct Entry {
        char kind = 'a';          // a: appended to; r: rewritten
        std::string table;        // a summary table's file name
        std::uint64_t before = 0;   // a: the table's size when recorded
        std::string earlier;      // r: the bytes the table held
        std::string block;        // the run's rows, with a batch's banner and header
        bool operator==(Entry const&) const = default;
    };
    std::vector<Entry> entries;

    // The text a run writes.
    [[nodiscard]] std::string text() const;
    // The record that text holds; false when it is not one.
    [[nodiscard]] static bool parse(std::string_view text, Record& record);
};

}  // namespace summaries
