// Names beneath a directory the run owns (its result directory, its
// staging directory): every name that the staging, its record, the
// set-aside of earlier files, the roll-forward and the put-back of a
// killed run touch is opened beneath that directory's descriptor, without
// following a symbolic link in any of its components. A link found there
// is someone else's (a user freeing a disk links a folder of results back
// from elsewhere): it stays where it is and is never followed, so that
// nothing outside the directory is ever moved, made or removed.
//
// The folder that holds a name is opened with openat2(RESOLVE_BENEATH |
// RESOLVE_NO_SYMLINKS) where the kernel has it, else by a walk of
// O_NOFOLLOW | O_DIRECTORY opens, one component at a time; the last
// component is then used with AT_SYMLINK_NOFOLLOW, O_NOFOLLOW or a call
// that acts on a link itself (rename, unlink), never on what it names.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/file_descriptor.h"
#include "report/staging_record.h"

namespace staging {

// A name relative to a directory: the folder that holds it, opened beneath
// that directory, and its last component. When the folder cannot be
// opened, folder() is -1 and error() tells why: ELOOP when a link stands on
// the way, ENOENT or ENOTDIR when no folder does, EXDEV for a ".." part.
class NameBeneath {
public:
    NameBeneath(int dir, std::string_view rel);
    int folder() const { return folder_; }
    char const* leaf() const { return leaf_.c_str(); }
    int error() const { return error_; }

private:
    FileDescriptor owned_;
    int folder_ = -1;
    std::string leaf_;
    int error_ = 0;
};

// The folder at path (relative to dir, no final '/') opened beneath dir:
// by openat2 where the kernel has it, else by the walk. Not open, errno
// telling why, when it cannot be.
FileDescriptor open_folder_beneath(int dir, std::string const& path);
FileDescriptor open_folder_by_walk(int dir, std::string const& path);

// rel beneath dir opened with flags (O_NOFOLLOW | O_CLOEXEC added), made
// with mode when flags hold O_CREAT. Not open, errno telling why, when it
// cannot be.
FileDescriptor open_beneath(int dir, std::string_view rel, int flags, mode_t mode = 0);

// What stands at rel beneath dir (all 0 when nothing does). A link at the
// name has the link's own identity; a link on the way stands for the
// whole name: an identity of mode S_IFLNK and nothing else.
Identity identity_beneath(int dir, std::string_view rel);
bool link_on_the_way(Identity const& id);
Identity identity_of(struct stat const& st);
// The hash (ByteHash) of the bytes of the regular file that stands at rel
// beneath dir as id, read whole through a descriptor that follows no link
// and waits on nothing; none when it is not that file or cannot be read.
std::optional<std::uint64_t> hash_beneath(int dir, std::string_view rel, Identity const& id);
// What stands at rel beneath dir as a record keeps it: its identity, and
// the hash of its bytes when it is a regular file that can be read.
Recorded recorded_beneath(int dir, std::string_view rel);

// The calls of the file system on names beneath directories: true when
// done, else false with errno telling why (ELOOP: a link on the way).
bool rename_beneath(int from, std::string_view rel, int to, std::string_view to_rel);
bool link_beneath(int from, std::string_view rel, int to, std::string_view to_rel);
bool unlink_beneath(int dir, std::string_view rel, int flags = 0);
// The same for the handler of a stop signal, async-signal-safe: each
// folder on the way opened from dir by openat(O_NOFOLLOW | O_DIRECTORY),
// the name removed by unlinkat and the folders closed, without allocating.
// A link or ".." on the way, or a part longer than a name can be, leaves
// the name as it is.
void unlink_beneath_in_handler(int dir, char const* rel, int flags);
bool mkdir_beneath(int dir, std::string_view rel, mode_t mode);
// The folders that hold rel made where they are not.
bool make_parents_beneath(int dir, std::string_view rel);

// The entries of the directory open at dir: each name, and whether it is a
// directory (a link is not). The listing starts from the first entry
// however often dir was listed.
std::vector<std::pair<std::string, bool>> entries_of(int dir);

// Removes the directory leaf of the directory open at dir with all it
// holds; a link in it is removed, never followed. False, errno telling
// why, when something stays.
bool remove_tree(int dir, char const* leaf);

// The n-th name (from 1) under which leaf is kept aside in a directory
// whose names hold at most limit bytes: leaf followed by ".kept" and, from
// the second, n; leaf cut (never inside a character of several bytes) so
// that the name fits.
std::string kept_aside_candidate(std::string const& leaf, int n, std::size_t limit);
// The name under which leaf of the directory open at dir is kept aside:
// the first of its candidates that nothing takes there. Empty, errno
// telling why, when there is none.
std::string kept_aside_name(int dir, std::string const& leaf);
// The directory leaf renamed to that name: its new name, or empty, errno
// telling why, when it cannot be.
std::string keep_aside(int dir, std::string const& leaf);

// A file or folder of the mode that no write permission allows: the user
// protects it.
bool allows_no_write(std::uint32_t mode);

}  // namespace staging
