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
// folder has been and whatever its mode. One that holds the bytes with
// another time (the folder copied without its times, cloned, or touched;
// or the project copied there by hand while it holds what its copy holds)
// is the run's where the run settling it makes those very bytes there, and
// is replaced; anywhere else its bytes may be found nowhere else (a copy of
// the project kept there before an edit): it is set aside under a name of
// its own, never removed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/staging_record.h"

namespace copies {

using staging::Identity;

// The names in a run's folder of copies: its record, and the copy being
// written.
inline constexpr char record_name[] = "record";
inline constexpr char pending_name[] = "pending";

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

// What the run that settles a copy makes at the copy's name: not known yet
// (a stopped run's copy, met before this run makes its own), nothing (this
// run makes no copy there), or a copy of these size and bytes (the copy it
// made there, or the one it is about to place there).
struct Makes {
    enum class Known { not_yet, nothing, bytes };
    Known known = Known::not_yet;
    std::uint64_t size = 0;
    std::uint64_t hash = 0;   // of its bytes (ByteHash)
    static Makes bytes_of(Entry const& made) { return {Known::bytes, made.identity.size, made.hash}; }
};

// What is done with what stands at a copy's name.
enum class Fate {
    nothing,     // nothing stands there
    remove,      // the copy as written, its size, bytes and time as written, or its bytes where this run makes
                 // those very bytes: the run's own, removed (replaced)
    held,        // the copy's bytes with another time, before this run knows what it makes there: left in
                 // place, and settled once it does
    set_aside,   // the copy's bytes with another time, which this run does not make there: kept under another
                 // name, and named
    users,       // anything else (other bytes, a link, a folder, a file not read): the user's, kept and named
};
// True when the fate of what stands at the name of the copy recorded turns
// on the bytes it holds: a regular file of the copy's size that is not the
// copy as it was written.
[[nodiscard]] bool bytes_asked(Entry const& recorded, Identity const& standing);
// The fate of what stands at the name of the copy recorded (an identity all
// 0 for a name no record holds), where the run that settles it makes what
// makes says. The time as written is the time to the nanosecond, or cut to
// the microsecond or the second, as an archive or an older file system
// keeps it. A file that holds the copy's bytes with another time (the
// folder copied without its times, cloned, touched) is the run's when this
// run makes those very bytes there: nothing of the user's is lost when it
// is replaced; else its bytes may be found nowhere else (a copy of the
// project the user kept there before an edit): it is set aside.
[[nodiscard]] Fate decide(Entry const& recorded, Standing const& standing, Makes const& makes);

}  // namespace copies
