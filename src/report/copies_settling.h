// What a run does with what stands at the name of a recorded copy, by the
// rule of copies::decide, and what it says of it: at the start of a run,
// the copies a stopped run left; as the run places a copy at a name where a
// stopped run's copy is held; at the run's end, its own copies and those it
// carried. The run's own copy goes; the copy's bytes where the run does not
// make them are set aside under a name of their own and named; the user's
// file is named and left as it is; a copy held stays as it is until the run
// knows what it makes at its name.
#pragma once

#include <string>

#include "report/copies_record.h"

namespace copies {

// How the copy settled was made, and what becomes of one that cannot be
// settled.
struct Whose {
    char const* made_by;   // "a stopped run"
    char const* if_left;   // what becomes of it, when it cannot be settled
};

enum class Settled {
    done,     // nothing stands there now but what is no copy of the runs (the user's, a copy set aside)
    held,     // a stopped run's copy held: its fate waits on what the run makes there
    failed,   // the copy could not be removed or set aside: named, with what becomes of it
};

// What stands at the name of the copy recorded as entry in the result
// directory open at dir (its path result_dir, with its final '/'), settled
// by its fate where the run makes what makes says.
[[nodiscard]] Settled settle(int dir, std::string const& result_dir, Entry const& entry, Makes const& makes,
                             Whose const& whose);

}  // namespace copies
