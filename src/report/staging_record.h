// The record that a run keeps while it puts its result in place: written
// whole, in the directory of the earlier files, before the first change it
// makes to its result directory, so that the next run, finding it after a
// kill, finishes or reverses exactly those changes.
//
// A line "KIND KEPT EARLIER STAGED NAME" for each change, in the order the
// run makes them (a folder's files before it): KIND f (a file put in
// place), d (a directory put in place), a (an earlier file that a run
// writing its result anew sets aside) or e (an earlier folder of results
// that such a run empties, removed); KEPT
// the name under which the earlier file is kept in the directory of the
// earlier files ("-" for a folder removed); EARLIER what stood at the
// name, STAGED what the run puts there
// (each "device inode size seconds nanoseconds mode hash", all 0 for
// nothing, HASH the hash of a file's bytes in 16 hexadecimal digits, 0 for
// a folder or a file that could not be read); NAME the name relative to
// the result directory. The last line the run
// writes, "whole COUNT CHECKSUM", shows the record whole and unedited: the
// number of entries and a checksum of their lines (16 hexadecimal digits).
// The line "undo" follows once a run begins to undo what it did.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace staging {

// What stands at a name: a file's device, inode, size, time of last
// modification and mode; all 0 when nothing does. A second name that the
// run gives the file changes none of them (it changes the time of its last
// change).
struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified_s = 0;
    std::int64_t modified_ns = 0;
    std::uint32_t mode = 0;
    bool operator==(Identity const&) const = default;
    bool same_file(Identity const& other) const { return device == other.device && inode == other.inode; }
    bool absent() const { return *this == Identity{}; }
};

// What stood or stands at a name as the record keeps it: its identity, and
// the hash of its bytes (ByteHash; 0 for nothing, a folder, or a file that
// could not be read). The identity holds only where the file was recorded:
// a copy of the folder (cp -a, tar, a move to another file system) gives
// the file another device and inode, a chmod another mode; its size, bytes
// and time of last modification go with it.
struct Recorded {
    Identity identity;
    std::uint64_t hash = 0;
    bool operator==(Recorded const&) const = default;
};

// What stands at a name: its identity (all 0 for nothing) and, when what
// is decided turns on its bytes, the hash of its bytes; none when they
// were not read (a file that cannot be read, or a clean-up that reads
// nothing).
struct Standing {
    Identity identity;
    std::optional<std::uint64_t> hash;
};

// True when now holds the time of last modification recorded, whole or
// cut to the microsecond or the second, as a copy of the folder keeps it
// (tar keeps whole seconds, some file systems microseconds).
[[nodiscard]] bool keeps_time_of(Identity const& recorded, Identity const& now);

struct Record {
    struct Entry {
        char kind = 'f';
        std::string kept;
        Recorded earlier, staged;
        std::string rel;
        bool operator==(Entry const&) const = default;
        std::string line() const;   // with its final '\n'
    };
    std::vector<Entry> entries;
    bool undone = false;
    // The text a run writes: the entries' lines, then the line that shows
    // them whole (the mark of an undoing is written apart).
    std::string text() const;
    // The record that text holds (nothing: a run killed before it wrote
    // its record); false when it is not one (cut short, without the line
    // that shows it whole or with one that does not match its entries, a
    // line of another form, or a name that is absolute or climbs out: the
    // record lies in the result directory, where anyone may edit it).
    static bool parse(std::string const& text, Record& record);
    // The record read from the file open at fd; false when it cannot be,
    // or when that is not a regular file (a named pipe planted at its name
    // is never read).
    static bool read(int fd, Record& record);
};

// The name of the record in the directory of the earlier files, and the
// line that marks an undoing.
inline constexpr char record_name[] = "continued";
inline constexpr char undo_mark[] = "undo\n";

}  // namespace staging
