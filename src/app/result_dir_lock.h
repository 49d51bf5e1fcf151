// The lock that keeps two tavicore processes out of one project's result
// directory at a time: a run of the project takes it before it writes
// anything there, and so does a translation of the project, whose cleaned
// copies go there too. Where the file system gives no locks (NFS without
// its lock manager, some network and FUSE file systems), the work goes on
// unlocked with a warning that says why: only a lock held by another
// process keeps it out.
#pragma once

#include <string>

#include "app/made_result_dir.h"
#include "foundation/file_helpers.h"
#include "foundation/my_string.h"

// Who takes the lock: a run of the project or a translation of it.
enum class LockHolder { run, translation };

// Opens, locks and holds the result directory result_dir (ending in '/') of
// project for holder, and returns how it went (LockedResultDir::open).
// message then holds, for in_use and not_opened, why the work may not go
// on there ("<project> is being run by another tavicore (its result
// directory <result_dir> is in use): ..."), for the caller to report; for
// unlocked, the text of a WARNING saying why the directory is not locked,
// said on standard error here, for the caller's log.
[[nodiscard]] LockedResultDir::Outcome lock_result_dir(char const* project, char const* result_dir, LockHolder holder,
                                                       LockedResultDir& locked, std::string& message);

// The lock of a project's result directory taken before the batch: the
// entry point takes it for the project of its command line before it
// writes anything (the run file, the settings it runs with), so that a run
// refused because another tavicore runs the project writes nothing at all;
// the batch's run of that project goes on under it.
struct LockTakenAhead {
    std::string result_dir;   // with its final '/'
    LockedResultDir dir;
    LockedResultDir::Outcome outcome = LockedResultDir::Outcome::not_opened;
    std::string message;      // as lock_result_dir gave it
    // The directory, when it was made for the lock: it goes again when the
    // run ends before it wrote anything there.
    MadeResultDir made;
};

// Takes the lock of the result directory of project (its path less the
// extension, then ".res/") into ahead, and returns how it went. A project
// that never ran has no result directory: it is made first (as the batch
// would make it), so that two runs of the project started together meet
// at its lock before either writes anything; it goes again when this run
// ends before it wrote anything there, but when another run holds it.
[[nodiscard]] LockedResultDir::Outcome lock_result_dir_ahead(my_string const& project, LockTakenAhead& ahead);
