/*
 * Works on names relative to an open directory. NameBeneath splits a path into its folder and last
 * name and opens the folder through no link, by openat2 or else by a walk; the calls built on it
 * act on the last name relative to that descriptor, so a folder swapped for a link afterwards
 * cannot lead them elsewhere. Failure comes back as false, an empty value or a closed descriptor.
 * The rest lists and removes directories and picks the name a directory is kept aside under.
 */
#include "report/names_beneath.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "foundation/file_helpers.h"
#include "report/result_names.h"

namespace staging {

namespace {

int const folder_flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// Only the mode is set: a link seen at the last name itself has its own inode number, so the two
// are not confused.
Identity const link_on_the_way_identity{.mode = S_IFLNK};

// The folder path (relative, with no final '/') opened beneath dir by
// openat2; -1 with errno ENOSYS where the kernel has no such call (or a
// filter refuses it).
int open_by_openat2(int dir, std::string const& path)
{
#ifdef SYS_openat2
    open_how how{};
    how.flags = folder_flags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    long const fd = syscall(SYS_openat2, dir, path.c_str(), &how, sizeof how);
    if (fd < 0 && errno == EPERM) errno = ENOSYS;
    return static_cast<int>(fd);
#else
    errno = ENOSYS;
    return -1;
#endif
}

}  // namespace

// One component at a time from dir, none of them followed when it is a
// link (ELOOP) or climbing out (EXDEV).
FileDescriptor open_folder_by_walk(int dir, std::string const& path)
{
    FileDescriptor at;
    for (std::size_t start = 0; start <= path.size();) {
        // With no further slash the end of the path closes the part: "a//b" gives "a", an empty
        // part that is skipped, and "b"; then start is 5, past the size of 4, and the loop ends.
        std::size_t const slash = std::min(path.find('/', start), path.size());
        std::string const part = path.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return errno = EXDEV, FileDescriptor();
        int const from = at.is_open() ? at.get() : dir;
        FileDescriptor next(openat(from, part.c_str(), folder_flags | O_NOFOLLOW));
        if (!next.is_open()) {
            // O_NOFOLLOW with O_DIRECTORY says ENOTDIR of a link.
            struct stat st;
            if (errno == ENOTDIR && fstatat(from, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(st.st_mode))
                errno = ELOOP;
            return FileDescriptor();
        }
        at = std::move(next);
    }
    // A path of empty or "." parts opened nothing, so dir is duplicated: the result owns its
    // descriptor and dir stays open.
    return at.is_open() ? std::move(at) : FileDescriptor(dup(dir));
}

FileDescriptor open_folder_beneath(int dir, std::string const& path)
{
    int const fd = open_by_openat2(dir, path);
    return fd >= 0 || errno != ENOSYS ? FileDescriptor(fd) : open_folder_by_walk(dir, path);
}

// "a/b/c" becomes folder "a/b" and leaf "c"; a name with no slash borrows dir, which must stay
// open as long as this object is used. The error is stored because later calls may change errno.
NameBeneath::NameBeneath(int dir, std::string_view rel)
{
    std::size_t const slash = rel.rfind('/');
    leaf_ = rel.substr(slash == std::string_view::npos ? 0 : slash + 1);
    if (slash == std::string_view::npos) {
        folder_ = dir;
        return;
    }
    owned_ = open_folder_beneath(dir, std::string(rel.substr(0, slash)));
    folder_ = owned_.is_open() ? owned_.get() : -1;
    error_ = owned_.is_open() ? 0 : errno;
}

FileDescriptor open_beneath(int dir, std::string_view rel, int flags, mode_t mode)
{
    NameBeneath const name(dir, rel);
    if (name.folder() < 0) return errno = name.error(), FileDescriptor();
    return FileDescriptor(openat(name.folder(), name.leaf(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
}

Identity identity_of(struct stat const& st)
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
            static_cast<std::int64_t>(st.st_mtim.tv_nsec), static_cast<std::uint32_t>(st.st_mode)};
}

Identity identity_beneath(int dir, std::string_view rel)
{
    NameBeneath const name(dir, rel);
    struct stat st;
    // ELOOP gives the marker that link_on_the_way looks for; any other failure to open the folder
    // counts as nothing standing there.
    if (name.folder() < 0) return name.error() == ELOOP ? link_on_the_way_identity : Identity{};
    return fstatat(name.folder(), name.leaf(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? identity_of(st) : Identity{};
}

std::optional<std::uint64_t> hash_beneath(int dir, std::string_view rel, Identity const& id)
{
    if (!S_ISREG(id.mode)) return std::nullopt;
    FileDescriptor const file = open_beneath(dir, rel, O_RDONLY | O_NONBLOCK);
    struct stat st;
    std::uint64_t hash = 0;
    // Checked on the open descriptor, so the hash is of the very file id was taken from, with the
    // same size and time, not of one put there since.
    if (!file.is_open() || fstat(file.get(), &st) != 0 || identity_of(st) != id ||
        !hash_of_bytes(file.get(), id.size, hash))
        return std::nullopt;
    return hash;
}

Recorded recorded_beneath(int dir, std::string_view rel)
{
    Identity const id = identity_beneath(dir, rel);
    // 0 stands where there is no hash: not a regular file, or one that changed between the two
    // calls or could not be read.
    return {id, hash_beneath(dir, rel, id).value_or(0)};
}

bool link_on_the_way(Identity const& id)
{
    return id == link_on_the_way_identity;
}

bool rename_beneath(int from, std::string_view rel, int to, std::string_view to_rel)
{
    NameBeneath const a(from, rel), b(to, to_rel);
    if (a.folder() < 0 || b.folder() < 0) return errno = a.folder() < 0 ? a.error() : b.error(), false;
    // Replaces a file already at the target name in one step, unlike link_beneath, which fails
    // with EEXIST.
    return renameat(a.folder(), a.leaf(), b.folder(), b.leaf()) == 0;
}

bool link_beneath(int from, std::string_view rel, int to, std::string_view to_rel)
{
    NameBeneath const a(from, rel), b(to, to_rel);
    if (a.folder() < 0 || b.folder() < 0) return errno = a.folder() < 0 ? a.error() : b.error(), false;
    return linkat(a.folder(), a.leaf(), b.folder(), b.leaf(), 0) == 0;
}

bool unlink_beneath(int dir, std::string_view rel, int flags)
{
    NameBeneath const name(dir, rel);
    if (name.folder() < 0) return errno = name.error(), false;
    return unlinkat(name.folder(), name.leaf(), flags) == 0;
}

// Walks the path itself, with a name buffer on the stack, because a signal handler may not
// allocate memory, as NameBeneath may. For "a/b" it opens "a", then unlinks "b" in it; an empty
// part, ".." or a part longer than NAME_MAX ends the walk with nothing removed.
void unlink_beneath_in_handler(int dir, char const* rel, int flags)
{
    int at = dir;
    for (char const* part = rel;;) {
        char name[NAME_MAX + 1];
        std::size_t length = 0;
        for (; part[length] != '\0' && part[length] != '/'; ++length) {
            if (length == NAME_MAX) break;
            name[length] = part[length];
        }
        name[length] = '\0';
        bool const last = part[length] == '\0';
        bool const refused = (part[length] != '/' && !last) || (name[0] == '.' && name[1] == '.' && length == 2);
        if (last && !refused && length > 0) unlinkat(at, name, flags);
        int const next = last || refused || length == 0 ? -1 : openat(at, name, folder_flags | O_NOFOLLOW);
        if (at != dir) close(at);
        if (next < 0) return;
        at = next;
        part += length + 1;
    }
}

bool mkdir_beneath(int dir, std::string_view rel, mode_t mode)
{
    NameBeneath const name(dir, rel);
    if (name.folder() < 0) return errno = name.error(), false;
    return mkdirat(name.folder(), name.leaf(), mode) == 0;
}

bool make_parents_beneath(int dir, std::string_view rel)
{
    // For "a/b/c" makes "a", then "a/b", and leaves "c" to the caller.
    for (std::size_t slash = rel.find('/'); slash != std::string_view::npos; slash = rel.find('/', slash + 1))
        if (!mkdir_beneath(dir, rel.substr(0, slash), 0700) && errno != EEXIST) return false;
    return true;
}

std::vector<std::pair<std::string, bool>> entries_of(int dir)
{
    std::vector<std::pair<std::string, bool>> entries;
    // closedir closes the duplicate, not dir. The two share one read position, so it is rewound in
    // case dir was listed before.
    if (DIR* const listing = fdopendir(dup(dir))) {
        rewinddir(listing);
        for (dirent const* entry; (entry = readdir(listing)) != nullptr;) {
            std::string const name = entry->d_name;
            struct stat st;
            if (name == "." || name == "..") continue;
            entries.emplace_back(name,
                                 fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode));
        }
        closedir(listing);
    }
    return entries;
}

bool remove_tree(int dir, char const* leaf)
{
    FileDescriptor const tree(openat(dir, leaf, own_directory_flags));
    if (!tree.is_open()) return false;
    bool all = true;
    // The removal stands before all in the condition, so one failure does not keep the remaining
    // entries from being tried. The names were gathered beforehand, so removing them does not
    // disturb a listing under way.
    for (auto const& [name, is_directory] : entries_of(tree.get()))
        all = (is_directory ? remove_tree(tree.get(), name.c_str()) : unlinkat(tree.get(), name.c_str(), 0) == 0) &&
              all;
    int const error = errno;
    // What counts is that the directory is gone. When an entry could not be removed, its error is
    // restored over the one of this call.
    if (unlinkat(dir, leaf, AT_REMOVEDIR) == 0) return true;
    if (!all) errno = error;
    return false;
}

std::string kept_aside_candidate(std::string const& leaf, int n, std::size_t limit)
{
    std::string const tail = ".kept" + (n > 1 ? std::to_string(n) : "");
    // With a limit of 255 and n of 1, the tail ".kept" takes 5 bytes and at most 250 of leaf stay.
    std::size_t cut = std::min(leaf.size(), limit > tail.size() ? limit - tail.size() : 0);
    // Never inside a character of several bytes (UTF-8): back to its first.
    if (cut < leaf.size())
        while (cut > 0 && (static_cast<unsigned char>(leaf[cut]) & 0xC0) == 0x80) --cut;
    return leaf.substr(0, cut) + tail;
}

std::string kept_aside_name(int dir, std::string const& leaf)
{
    long const limit = fpathconf(dir, _PC_NAME_MAX);
    for (int n = 1; n <= last_kept_aside_number; ++n) {
        std::string const name = kept_aside_candidate(leaf, n, limit > 0 ? limit : NAME_MAX);
        struct stat st;
        if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
        // Only ENOENT shows the name free; another error returns empty with errno as it is.
        return errno == ENOENT ? name : "";
    }
    errno = EEXIST;
    return "";
}

std::string keep_aside(int dir, std::string const& leaf)
{
    std::string const name = kept_aside_name(dir, leaf);
    return name.empty() || renameat(dir, leaf.c_str(), dir, name.c_str()) != 0 ? "" : name;
}

bool allows_no_write(std::uint32_t mode)
{
    // 0444 gives true, 0644 false: one write bit of owner, group or others is enough.
    return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace staging
