// The record of a run's cleaned copies, and what a later run does with
// what stands at the name of a recorded copy.
//
// A run writes its copies into its result directory, where the user's
// files lie too. It knows its own by what it wrote down: before a copy
// takes its name, the run appends a line for it to its record, so that
// whatever ends the run, the next one removes exactly the copies that were
// made, whatever the project holds by then, and nothing else. A line is
//   "CHECKSUM INDEX DEVICE INODE SIZE SECONDS NANOSECONDS MODE HASH NAME"
// with INDEX counting the lines from 1, the identity of the copy as it was
// written (the time of its last modification, which no rename changes),
// HASH the hash of its bytes (16 hexadecimal digits), NAME its name in the
// result directory (one component), and CHECKSUM the hash of the rest of
// the line (16 hexadecimal digits), so that a line edited by hand, or a
// line missing between two others, makes the record one that cannot be
// read: it is then obeyed in nothing. A last line cut short (no line end)
// is that of a copy that never took its name.
//
// The identity holds only where the copy was made: a copy of the project
// folder (cp -a, tar, rsync -a, a move to another file system) gives each
// file another device and inode, and a change of its permissions (chmod)
// another mode. What such a copy keeps, and what a file the user puts at
// the name (cp p.tvp p.res/) does not, is the time of its last
// modification with its size and bytes: a regular file at a recorded name
// that holds the recorded size, bytes and time is the copy, wherever the
// folder has been and whatever its mode; one that holds the bytes with
// another time (the copy touched, or the project copied there by hand
// while it holds what its copy holds) may be the user's: it is set aside
// under a name of its own, never removed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/staging_record.h"

namespace copies {

using staging::Identity;

struct Entry {
    Identity identity;        // the copy as it was written
    std::uint64_t hash = 0;   // of its bytes (ByteHash)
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

// What stands at a copy's name; its hash is read when its fate turns on its
// bytes (bytes_asked).
using staging::Standing;

// What is done with what stands at a copy's name.
enum class Fate {
    nothing,     // nothing stands there
    remove,      // the copy as written, or its size, bytes and time as written: the run's own, removed
    set_aside,   // the copy's bytes with another time: kept under another name, and named
    users,       // anything else (other bytes, a link, a folder, a file not read): the user's, kept and named
};
// True when the fate of what stands at the name of the copy recorded turns
// on the bytes it holds: a regular file of the copy's size that is not the
// copy as it was written.
[[nodiscard]] bool bytes_asked(Entry const& recorded, Identity const& standing);
// The fate of what stands at the name of the copy recorded (an identity all
// 0 for a name no record holds). The time as written is the time to the
// nanosecond, or cut to the microsecond or the second, as an archive or an
// older file system keeps it.
[[nodiscard]] Fate decide(Entry const& recorded, Standing const& standing);

}  // namespace copies
