// The result directory that a run makes for a project that never ran: the
// entry point makes it to lock it before it writes anything, and the batch
// makes it as the project's run begins. Until the run writes there (its
// log first), it holds nothing, and a run that ends before, whatever ends
// it (a stop signal in its first milliseconds, a refusal, a settings file
// that cannot be copied, running out of memory), removes it again: a run
// that ran nothing leaves nothing. A directory that stood before the run,
// or that holds anything, stays.
//
// The removal is a clean-up of every way out (foundation/run_exit.h),
// registered before the directory is made, with the stop signals held off
// until it is made, so that no stop comes between. One made directory is
// handed to the clean-up at a time.
#pragma once

#include <optional>
#include <string>

#include "foundation/run_exit.h"

class MadeResultDir {
public:
    MadeResultDir() = default;
    MadeResultDir(MadeResultDir const&) = delete;
    MadeResultDir& operator=(MadeResultDir const&) = delete;
    // The directory, when this run made it and it holds nothing, goes.
    ~MadeResultDir() { remove_if_empty(); }

    // Makes the directory path (a directory that stands there is kept as
    // it is) and hands it to the clean-up of every way out when this call
    // made it. True when it did; false, errno telling why, when it did not.
    bool make(std::string const& path);

    // The directory made, when it holds nothing, removed now; nothing more
    // for the clean-up to remove.
    void remove_if_empty();

    // Nothing more for the clean-up to remove, and the directory stays: it
    // is no longer this run's alone (another run holds its lock).
    void forget();

private:
    std::optional<foundation::ExitCleanUp> cleanUp_;
};
