// The cleaned copies of a run as the run's own: their record, their
// removal, and what becomes of those a stopped run left.
//
// A run keeps a folder of its own in its result directory, named after the
// project ("<stem>.copies", a name no copy takes), which holds the record
// of its copies (copies_record.h) and the copy being written:
// - a copy is written in that folder, then its line is appended to the
//   record, then it is renamed to its name in the result directory, a name
//   no file has (never over a file); so a copy at its name is always in the
//   record, and a copy cut short never leaves the folder;
// - the run removes each copy that is still as it made it, then the
//   record and the folder: at its end, on an error, when it runs out of
//   memory or an exception unwinds it (the destructor), and, through the
//   one clean-up of every way out (foundation/run_exit.h), when a stop
//   signal, a failed allocation that ends the process or an exception that
//   nothing catches ends it (that clean-up reads no file: inside the run
//   its copies are still the files it made);
// - a run killed outright (SIGKILL, a power cut) leaves the folder: the
//   next run of the project settles each copy its record names by the one
//   rule of copies::decide, whatever the project holds by then: the copy
//   as it was made, or a file of its size, bytes and time (the project
//   folder copied with its times, packed and unpacked, moved to another
//   file system, its modes changed), is removed; a file of its bytes with
//   another time (the copy touched, the project copied there by hand) is
//   set aside under the name followed by ".kept" and named; anything else
//   (a file the user put there, the copy edited) is the user's: it stays,
//   named. Then the folder goes. A record that cannot be read (not a
//   regular file, edited by hand) is obeyed in nothing.
// The run's own end settles its copies by the same rule; the clean-up of
// a stop (which reads, but neither renames nor names) removes those it
// removes by it and leaves the rest with the record, and says so, for the
// next run to settle.
// A copy that cannot be removed or set aside is named, and stays in the
// record, which stays too: the next run settles it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/file_descriptor.h"
#include "foundation/run_exit.h"
#include "foundation/stop_signals.h"
#include "report/copies_record.h"

class OwnCopies {
public:
    // What the clean-up of every way out reads of a run's copies: every
    // copy recorded, in the record's order, and whether a copy is begun in
    // the folder. One object, handed over by one pointer, so that the
    // clean-up finds both or neither.
    struct Made {
        std::vector<copies::Entry> entries;
        bool pending = false;
    };

    OwnCopies() = default;
    OwnCopies(OwnCopies const&) = delete;
    OwnCopies& operator=(OwnCopies const&) = delete;
    // Removes what is left of the run's copies (remove()).
    ~OwnCopies();

    // The copies of the project whose files are named from stem, in the
    // result directory open at dir (result_dir: its path, with its final
    // '/'). Removes first what a stopped run of the project recorded, then
    // arms the clean-up of every way out and makes the run's folder and
    // record. Empty when done; else why no copy can be made ("cannot ..."),
    // for the caller to report.
    [[nodiscard]] std::string open(int dir, std::string const& result_dir, std::string const& stem);

    // The folder's name in the result directory ("<stem>.copies").
    static std::string folder_name(std::string const& stem) { return stem + ".copies"; }

    // A new file for the next copy, in the run's folder, open for reading
    // and writing; not open (errno telling why) when it cannot be made.
    FileDescriptor begin();
    // The copy begun, written whole and closed, recorded and renamed to
    // name in the result directory, where nothing stands. False, errno
    // telling why (EEXIST: something stands at name), when it cannot be:
    // the copy is then removed.
    [[nodiscard]] bool place(std::string const& name);
    // The copy begun, not to be placed, removed.
    void discard();

    // Settles every copy the run placed (copies::decide: removed, set
    // aside, or left as the user's, named), then removes the record and
    // the folder. A copy that cannot be removed or set aside is named (with
    // the record, which stays, the next run settles it): false.
    [[nodiscard]] bool remove();

private:
    // How a copy that settle meets was made, and what becomes of one that
    // cannot be settled.
    struct Whose {
        char const* made_by;   // "a stopped run"
        char const* if_left;   // what becomes of it, when it cannot be settled
    };
    [[nodiscard]] bool settle(copies::Entry const& entry, Whose const& whose);
    [[nodiscard]] std::string recover(std::vector<copies::Entry>& left);
    [[nodiscard]] bool append(copies::Entry const& entry);
    [[nodiscard]] bool move_into_place(std::string const& name);
    void forget();

    FileDescriptor dir_, folder_, record_;
    std::string resultDir_, leaf_;
    Made made_;
    bool open_ = false;
    bool removed_ = false;   // remove() done: the record and folder gone, or left to the next run
    std::optional<foundation::ExitCleanUp> exitCleanUp_;   // from before the folder is made until it goes
};
