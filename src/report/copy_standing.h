// What stands at the name of a recorded copy, read as the rule of
// copies::decide asks it: the identity of what stands there, and the hash
// of its bytes when its fate turns on them. Every read here is
// async-signal-safe (fstatat, openat, fstat, pread), so that the clean-up
// of a stop reads as the run's own end and the next run do.
#pragma once

#include <cstdint>

#include "report/copies_record.h"

namespace copies {

// What stands at name in the directory open at dir, not followed through a
// link (all 0 when nothing does).
Identity identity_at(int dir, char const* name);

// The identity of the regular file open at fd and the hash of its bytes,
// read whole; false, errno telling why, when it is not a regular file or
// cannot be read.
[[nodiscard]] bool regular_file_read(int fd, Identity& identity, std::uint64_t& hash);

// What stands at the name of the copy recorded as entry in the directory
// open at dir, with its bytes read when its fate turns on them. They are
// read only from the file that stands there as a regular file: through a
// descriptor that follows no link and waits on nothing, at most the copy's
// size.
Standing standing_at(int dir, Entry const& entry);

}  // namespace copies
