// The lines of the batch summary files added when a run's results are put
// in place, as a step that survives a kill.
//
// The run holds its lines (batch_streams.h). As it puts its results in
// place, before its record of the put-in-place (staging_record.h), it
// writes into the directory of the earlier files each summary file's lines
// ("lines-N") and their record ("summaries": an entry of kind s for each
// file, with its absolute path and its size before); once every result
// file is in place, it adds the lines to the files, flushes them to the
// disk and removes the record. A file that cannot take its lines (a full
// disk, a file-size limit) is cut back to its size before and named, and
// the run fails for it, its results in place all the same.
//
// The next run, finding the record of a run killed meanwhile, finishes the
// additions when it rolls that run's results forward, or cuts the files
// back to their sizes before when it puts them back. It changes a file
// only where what follows the size recorded is the run's own lines or a
// first part of them: a file that holds other bytes there (a later batch
// added its lines, the user edited or removed it) is left as it is, and
// named. Which is done to each file is decided by decide, a pure function
// of the sizes and of how many of the run's bytes are found.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/batch_streams.h"

namespace summaries {

// What stands at a summary file's path as the next run finds it: whether
// it is a regular file, its size, and how many bytes from the size
// recorded on equal the run's lines, from their first (compared up to the
// end of either).
struct Found {
    bool regular = false;
    std::uint64_t size = 0;
    std::uint64_t matching = 0;
};

enum class Step {
    append_rest,   // rolling forward: the lines, or those still missing, added
    cut_back,      // putting back: the file cut back to its size before
    nothing,       // nothing to do: done already, or never begun
    not_added,     // rolling forward: the file is no longer as the run left it; its lines are not added, said
    kept,          // putting back: later lines follow the run's; the file stays as it is, said
};

// What to do with a summary file of size before when the run recorded it,
// to which the run adds held bytes, found as found now.
Step decide(std::uint64_t before, std::uint64_t held, Found const& found, bool putting_back);

// The record's name in the directory of the earlier files.
inline constexpr char record_name[] = "summaries";

// The lines a run adds to the summary files as it puts its results in
// place.
class Appends {
public:
    explicit Appends(std::vector<HeldSummary> held) : held_(std::move(held)) {}

    // The lines and their record written into the directory open at dir
    // (the directory of the earlier files); nothing when no line is held.
    // The reason why not, when they cannot be.
    [[nodiscard]] std::string record(int dir);
    // The lines added to their files and flushed to the disk, then the
    // record removed from dir. A file that cannot take them is cut back to
    // its size before, reported, and takes no more lines.
    void append(int dir);

private:
    std::vector<HeldSummary> held_;
    std::vector<std::uint64_t> before_;
};

// What a run killed as it put its results in place left of its summary
// lines, by the record in the directory open at dir: finished as its
// results are rolled forward, or cut back as they are put back.
void recover(int dir, bool putting_back);

}  // namespace summaries
