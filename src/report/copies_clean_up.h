// The clean-up of a run's cleaned copies on every way out that unwinds
// nothing (a stop signal, a failed allocation that ends the process, an
// exception that nothing catches: foundation/run_exit.h), over the one
// state of the file that it reads.
//
// The run hands over what it made, then the folder once it is made and
// open; the clean-up removes each copy that copies::decide gives to the
// run, the copy begun, then the record and the folder, which stay, with
// every line, while anything stands at a recorded name (a copy of a stopped
// run still held, a file of the user's: the next run's to settle and name).
// It reads (the bytes of a copy where its fate turns on them) but neither
// renames nor names. The state is written first and the one pointer to what
// the run made last, which alone makes it the clean-up's, and that pointer
// goes first when it is taken back: the clean-up finds the state whole or
// empty at any moment, on whatever thread it runs. One run's copies are
// armed at a time.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/run_exit.h"
#include "report/copies_record.h"

namespace copies {

// What the clean-up reads of a run's copies: every copy recorded, in the
// record's order (first those a stopped run left and this one carries, then
// its own), and whether a copy is begun in the folder. One object, handed
// over by one pointer, so that the clean-up finds all or nothing.
struct Made {
    std::vector<Entry> entries;
    std::size_t carried = 0;   // the first entries: a stopped run's copies, settled at this run's end
    bool pending = false;
};

// The copies made, of the folder leaf of the directory open at dir (its
// path where, with its final '/', named when it is left), handed to the
// clean-up; the folder is not made yet.
void arm(int dir, std::string const& leaf, std::string const& where, Made const* made);
// The folder made and open at folder.
void folder_made(int folder);
// Nothing more for the clean-up to remove.
void disarm();

// The clean-up itself, for foundation::ExitCleanUp. Async-signal-safe.
foundation::CleanUpFate clean_up_on_exit();

// The stop signals caught while the copies are armed: the clean-ups of
// every way out, then the run's last sentence on standard error and in the
// log open at log_fd (-1 for none); then the earlier actions given back.
void install_stop_handler(int log_fd);
void restore_stop_actions();

}  // namespace copies
