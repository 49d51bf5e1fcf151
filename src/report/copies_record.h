// The record of a run's cleaned copies, and what a later run does with
// what stands at the name of a recorded copy.
//
// A run writes its copies into its result directory, where the user's
// files lie too. It knows its own by what it wrote down, never by their
// bytes: before a copy takes its name, the run appends a line for it to its
// record, so that whatever ends the run, the next one removes exactly the
// copies that were made, whatever the project holds by then, and nothing
// else. A line is
//   "CHECKSUM INDEX DEVICE INODE SIZE SECONDS NANOSECONDS MODE NAME"
// with INDEX counting the lines from 1, the identity of the copy as it was
// written (the time of its last modification, which no rename changes),
// NAME its name in the result directory (one component), and CHECKSUM the
// hash of the rest of the line (16 hexadecimal digits), so that a line
// edited by hand, or a line missing between two others, makes the record
// one that cannot be read: it is then obeyed in nothing. A last line cut
// short (no line end) is that of a copy that never took its name.
#pragma once

#include <string>
#include <vector>

#include "report/staging_record.h"

namespace copies {

using staging::Identity;

struct Entry {
    Identity identity;
    std::string name;
    bool operator==(Entry const&) const = default;
};

// The line of the index-th entry (from 1), with its line end.
std::string line_of(Entry const& entry, std::size_t index);

// The entries that text records; false when it is not a whole record of
// copies (a line of another form, a checksum or an index that does not
// match, a name that is not one component).
[[nodiscard]] bool parse(std::string const& text, std::vector<Entry>& entries);

// True when name can be a copy's name in the result directory: one
// component, not "." or "..", no line end.
[[nodiscard]] bool is_copy_name(std::string const& name);

// What is done with what stands at a copy's name.
enum class Fate {
    nothing,   // nothing stands there
    remove,    // the copy as the run made it: the run's own, removed
    changed,   // the copy's file, changed since it was made (edited, made read-only): kept
    other,     // another file, a link or a folder: not the run's, kept
};
// The fate of what stands at the name of a copy recorded with identity
// recorded (all 0 for a name no record holds).
[[nodiscard]] Fate decide(Identity const& recorded, Identity const& standing);

}  // namespace copies
