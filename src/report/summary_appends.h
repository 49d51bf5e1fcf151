// The run's rows added to the batch summary tables when its results are put
// in place, as a step that survives a kill.
//
// As the run puts its results in place, before its record of the
// put-in-place (staging_record.h), it writes into the directory of the
// earlier files the record of its blocks (summary_record.h: each table by
// its bare name, its size then, and the block itself); once every result
// file is in place, it adds each block with one write at the end of its
// table (batch_tables.h) and removes the record. A table that cannot take
// its block (a full disk, a file-size limit) loses what part of it was
// written and is named, and the run fails for it, its results in place all
// the same.
//
// The next run, finding the record of a run killed meanwhile, completes the
// blocks when it rolls that run's results forward, or takes them away when
// it puts the results back, in the tables of the folder it runs in. Other
// runs may have added to a table since, so a block is found by its bytes,
// past the size the table had when the block was recorded (others only add
// after it), never at an offset: found whole, it is there; its first part
// ending the table (a write cut short), the rest is added; not found, the
// whole block is added at the end. Nothing another run added is cut or
// repeated. Which is done to each table is decided by decide, a pure
// function of what is found.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/run_rows.h"
#include "report/summary_record.h"

namespace summaries {

// What stands at a table's name.
enum class Stands { absent, table, other };

// Where the killed run's block is in the table (an a-kind table: past the
// size recorded; the rewritten table: from its start).
enum class Block {
    none,              // not there
    whole_at_end,      // whole, and nothing after it
    whole_then_more,   // whole, with others' rows after it
    part_at_end,       // a first part of it ends the table
};

// What the next run finds in a table: what stands, where the block is and,
// for the rewritten table, whether it holds the bytes it held before.
struct Found {
    Stands stands = Stands::absent;
    Block block = Block::none;
    bool earlier = false;
};

enum class Step {
    nothing,           // done already, never begun, or another batch's table stands
    add_whole,         // rolling forward: the whole block added at the end
    add_rest,          // rolling forward: the rest of the block added after its part
    rewrite,           // rolling forward: the rewritten table made the block
    cut_back,          // putting back: the block, or its part, taken off the end
    restore_earlier,   // putting back: the rewritten table given its earlier bytes back
    kept,              // putting back: others' rows follow the block: the table stays, said
    not_added,         // rolling forward: not a regular file: nothing added, said
};

// What to do with a table of kind ('a' appended to, 'r' rewritten) found
// as found, as the killed run's results are rolled forward or put back.
[[nodiscard]] Step decide(char kind, Found const& found, bool putting_back);

// Where the block of entry is in the table text, as decide takes it, and
// the offset at which the block or its part begins.
struct Located {
    Block block = Block::none;
    std::uint64_t at = 0;
};
[[nodiscard]] Located locate(Record::Entry const& entry, std::string_view table);

// The record's name in the directory of the earlier files.
inline constexpr char record_name[] = "summaries";

// The rows a run adds to the summary tables as it puts its results in
// place.
class Appends {
public:
    explicit Appends(RunRows rows) : rows_(std::move(rows)) {}

    // The record of the blocks written into the directory open at dir (the
    // directory of the earlier files); nothing when there is no block. The
    // reason why not, when it cannot be.
    [[nodiscard]] std::string record(int dir);
    // Each block added to its table, then the record removed from dir. A
    // table that cannot take its block gets back what it held, is reported,
    // and takes no more lines.
    void append(int dir);

private:
    // A block's table as recorded: its file (-1: it cannot be opened or
    // read, errno in error; failed_before: it failed an earlier project of
    // the batch, which said so), and the bytes it held when the batch
    // rewrites it.
    struct Pending {
        int fd = -1;
        int error = 0;
        bool failed_before = false;
        std::string earlier;
    };
    RunRows rows_;
    std::vector<Pending> pending_;
};

// What a run killed as it put its results in place left of its blocks, by
// the record in the directory open at dir: completed as its results are
// rolled forward, or taken away as they are put back.
void recover(int dir, bool putting_back);

}  // namespace summaries
