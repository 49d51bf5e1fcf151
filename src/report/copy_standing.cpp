/*
 * Looks at a recorded name in two steps: the identity by name, then, only when bytes_asked wants
 * them, the bytes through a descriptor, whose own identity must match the first.
 */
#include "report/copy_standing.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "foundation/file_descriptor.h"
#include "report/names_beneath.h"

namespace copies {

Identity identity_at(int dir, char const* name)
{
    struct stat st;
    return fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? staging::identity_of(st) : Identity{};
}

bool regular_file_read(int fd, Identity& identity, std::uint64_t& hash)
{
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    if (!S_ISREG(st.st_mode)) return errno = EINVAL, false;
    identity = staging::identity_of(st);
    return hash_of_bytes(fd, identity.size, hash);
}

Standing standing_at(int dir, Entry const& entry)
{
    Standing standing{identity_at(dir, entry.name.c_str()), std::nullopt};
    if (!bytes_asked(entry, standing.identity)) return standing;
    FileDescriptor const file(openat(dir, entry.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    Identity now;
    std::uint64_t hash = 0;
    // A file replaced or edited between the look at the name and the open has another identity,
    // and the hash stays empty.
    if (file.is_open() && regular_file_read(file.get(), now, hash) && now == standing.identity) standing.hash = hash;
    return standing;
}

}  // namespace copies
