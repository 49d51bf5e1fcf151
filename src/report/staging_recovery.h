// The rules by which the next run recovers from a run killed while it put
// its result in place: each change its record names is decided apart, from
// the record and from what stands now at the change's name and in what the
// killed run left (its staged file, the earlier file it kept). The decision
// is a pure function of these, so that a table can show it for every kind
// of change against every state; the roll-forward and the put-back only
// carry out what it decides.
//
// Rolling forward, a change is finished when its name holds what the run
// found there (the user did nothing to it), nothing is done when it is
// done already or needs nothing (an earlier file to set aside that is gone
// already), and any other state (a file the user changed, moved, replaced
// by a folder or linked elsewhere) stops the roll-forward: the whole run is
// put back instead. Putting back, a change the run made is reversed where
// its name still holds the run's own file or nothing, nothing is done
// where the run never made it, and where the user changed the name since
// (a link, a file, a folder) the user's thing stays as it is and the
// change is kept aside and named, with where the earlier bytes are.
//
// What stands at a name is what was recorded there when it is that very
// file, or, wherever the folder has been since and whatever its time
// (copied with or without its times, cloned, packed and unpacked, moved to
// another file system, touched, given group write), a regular file of the
// recorded size and bytes, unless it was made read-only (a read-only file
// is the user's); a folder where the record has a folder is that folder (a
// copy gives it another inode, and the run's own steps another time).
// Finishing or reversing a change replaces a file only by bytes the record
// holds: where what stands at a name holds exactly the recorded bytes of
// the staged or the earlier file, no byte the user made is lost.
#pragma once

#include <optional>

#include "report/staging_record.h"

namespace staging {

// What stands at the name of a recorded change, against its record.
enum class Stands {
    absent,            // nothing, where something was recorded
    earlier,           // what stood there before the run (a folder: the same folder)
    staged,            // what the run put there
    changed,           // another file or folder (the user's)
    link,              // a symbolic link, at the name or on its way
    folder_for_file,   // a folder where a file was recorded
    file_for_folder,   // a file where a folder was recorded
};

// What the killed run itself left for the change: its own file or folder
// still staged (not yet put in place), the earlier file still kept in the
// directory of the earlier files (for a folder to remove: the set-aside
// had come to it, its files kept there), and whether what it kept there is
// a second name of the very file at the name (a file it was about to
// replace, edited in place since or not).
struct Left {
    bool staged = false;
    bool kept = false;
    bool second_name = false;
};

enum class Recovery {
    finish,    // rolling forward: make the change; putting back: (not decided)
    reverse,   // rolling forward: the run must be put back; putting back: undo the change
    nothing,   // nothing to do for this change
    keep,      // putting back: the user's thing stays, the change is kept aside and named
};

// True when what stands at the entry's name turns on the bytes it holds: a
// regular file that is not a recorded file itself but may hold the bytes of
// one (its size, and not made read-only).
[[nodiscard]] bool bytes_asked(Record::Entry const& entry, Identity const& at);

// What stands at the entry's name, from what is found there.
Stands stands(Record::Entry const& entry, Standing const& at);

// What to do with a change of the given kind (the record's f, d, a or e).
Recovery decide(char kind, Stands at, Left left, bool putting_back);

}  // namespace staging
