#include "report/staging_recovery.h"

#include <sys/stat.h>

namespace staging {

namespace {

bool is_folder_kind(char kind)
{
    return kind == 'd' || kind == 'e';
}

// A folder keeps its device and inode while its files change. A file made
// at its name once it was removed may be given its inode again: what is
// not a folder is never that folder.
bool same(char kind, Identity const& a, Identity const& b)
{
    return is_folder_kind(kind) ? !b.absent() && a.same_file(b) && (a.mode & S_IFMT) == (b.mode & S_IFMT) : a == b;
}

Recovery roll_forward(char kind, Stands at, Left left)
{
    switch (kind) {
    case 'f':
    case 'd':
        if (!left.staged) return Recovery::nothing;   // put in place already
        return at == Stands::earlier ? Recovery::finish : Recovery::reverse;
    case 'a':
        if (at == Stands::earlier) return Recovery::finish;
        return at == Stands::absent ? Recovery::nothing : Recovery::reverse;
    default:   // 'e': a folder to remove; what a user put there stays
        return at == Stands::earlier ? Recovery::finish : Recovery::nothing;
    }
}

Recovery put_back(char kind, Stands at, Left left)
{
    bool const users = at != Stands::absent && at != Stands::earlier && at != Stands::staged;
    switch (kind) {
    case 'f':
        if (left.second_name) return Recovery::reverse;   // never replaced: the second name goes
        if (users) return left.kept || !left.staged ? Recovery::keep : Recovery::nothing;
        if (at == Stands::earlier) return Recovery::nothing;
        return left.kept || at == Stands::staged ? Recovery::reverse : Recovery::nothing;
    case 'd':   // a folder moved in whole goes back file by file
        return at == Stands::staged ? Recovery::reverse : Recovery::nothing;
    case 'a':
        if (!left.kept) return Recovery::nothing;   // never set aside, or deleted since
        return at == Stands::absent ? Recovery::reverse : Recovery::keep;
    default:   // 'e': made again only where the run may have removed it
        return at == Stands::absent && left.kept ? Recovery::reverse : Recovery::nothing;
    }
}

}  // namespace

Stands stands(Record::Entry const& entry, Identity const& at)
{
    if (at == entry.earlier || same(entry.kind, at, entry.earlier)) return Stands::earlier;
    if (at.absent()) return Stands::absent;
    if (same(entry.kind, at, entry.staged)) return Stands::staged;
    if (S_ISLNK(at.mode)) return Stands::link;
    Identity const& recorded = entry.earlier.absent() ? entry.staged : entry.earlier;
    bool const was_folder = recorded.absent() ? is_folder_kind(entry.kind) : S_ISDIR(recorded.mode);
    if (S_ISDIR(at.mode) != was_folder) return was_folder ? Stands::file_for_folder : Stands::folder_for_file;
    return Stands::changed;
}

Recovery decide(char kind, Stands at, Left left, bool putting_back)
{
    return putting_back ? put_back(kind, at, left) : roll_forward(kind, at, left);
}

}  // namespace staging
