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
// - the run removes each copy that is still as it made it, or still holds
//   the bytes it made, then the record and the folder: at its end, on an
//   error, when it runs out of memory or an exception unwinds it (the
//   destructor), and, through the one clean-up of every way out
//   (copies_clean_up.h), when a stop signal, a failed allocation that ends
//   the process or an exception that nothing catches ends it;
// - a run killed outright (SIGKILL, a power cut) leaves the folder: the
//   next run of the project settles each copy its record names by the one
//   rule of copies::decide (copies_settling.h), whatever the project holds
//   by then: the copy as it was made, or a file of its size, bytes and time
//   (the project folder copied with its times, packed and unpacked, moved
//   to another file system, its modes changed), is removed; anything else
//   (a file the user put there, the copy edited) is the user's: it stays,
//   named. A file of its bytes with another time (the folder copied without
//   its times, cloned or touched, the project copied there by hand) is
//   held: carried into this run's record, its name this run's to take; the
//   run replaces it where it makes those very bytes there, and sets it
//   aside under a name of its own (the name followed by ".kept", cut to
//   fit a file name), named, where it makes other bytes there or, at its
//   end, none. Then the folder goes. A record that cannot be read (not a
//   regular file, edited by hand) is obeyed in nothing.
// The run's own end settles its copies by the same rule; the clean-up of
// a stop (which reads, but neither renames nor names) removes those it
// removes by it and leaves the rest with the record, and says so, for the
// next run to settle.
// A copy that cannot be removed or set aside is named, and stays in the
// record, which stays too: the next run tries again.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/file_descriptor.h"
#include "foundation/run_exit.h"
#include "report/copies_clean_up.h"
#include "report/copies_record.h"

class OwnCopies {
public:
    // What the clean-up of every way out reads of a run's copies.
    using Made = copies::Made;

    OwnCopies() = default;
    OwnCopies(OwnCopies const&) = delete;
    OwnCopies& operator=(OwnCopies const&) = delete;
    // Removes what is left of the run's copies (remove()).
    ~OwnCopies();

    // The copies of the project whose files are named from stem, in the
    // result directory open at dir (result_dir: its path, with its final
    // '/'). Settles first what a stopped run of the project recorded, then
    // arms the clean-up of every way out and makes the run's folder and
    // record. Empty when done; else why no copy can be made ("cannot ..."),
    // for the caller to report.
    [[nodiscard]] std::string open(int dir, std::string const& result_dir, std::string const& stem);

    // The folder's name in the result directory ("<stem>.copies").
    static std::string folder_name(std::string const& stem) { return stem + ".copies"; }

    // True when a copy that a stopped run left is held at name: its bytes
    // with another time, whose fate waits on what this run makes there. The
    // name is this run's to take (place).
    [[nodiscard]] bool holds(std::string const& name) const { return held_.contains(name); }

    // A new file for the next copy, in the run's folder, open for reading
    // and writing; not open (errno telling why) when it cannot be made.
    FileDescriptor begin();
    // The copy begun, written whole and closed, recorded and renamed to
    // name in the result directory, where nothing stands: a copy held there
    // is first replaced when it holds the bytes of the copy begun, else set
    // aside and named. False, errno telling why (EEXIST: something stands at
    // name), when it cannot be: the copy is then removed.
    [[nodiscard]] bool place(std::string const& name);
    // The copy begun, not to be placed, removed.
    void discard();

    // Settles every copy the run placed or carried (copies::decide: removed,
    // set aside, or left as the user's, named), then removes the record and
    // the folder. A copy that cannot be removed or set aside is named (with
    // the record, which stays, the next run tries again): false.
    [[nodiscard]] bool remove();

private:
    [[nodiscard]] std::string recover(std::vector<copies::Entry>& left);
    [[nodiscard]] bool settle_held(std::string const& name, copies::Entry const& placed);
    copies::Makes makes_at(std::size_t index) const;
    [[nodiscard]] bool append(copies::Entry const& entry);
    [[nodiscard]] bool move_into_place(std::string const& name);
    void forget();

    FileDescriptor dir_, folder_, record_;
    std::string resultDir_, leaf_;
    Made made_;
    std::set<std::string> held_;   // the names of the copies held (holds)
    bool open_ = false;
    bool removed_ = false;   // remove() done: the record and folder gone, or left to the next run
    std::optional<foundation::ExitCleanUp> exitCleanUp_;   // from before the folder is made until it goes
};
