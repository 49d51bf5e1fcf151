#include "report/staging_recovery.h"

#include <sys/stat.h>

#include "report/names_beneath.h"

namespace staging {

namespace {

bool is_folder_kind(char kind)
{
    return kind == 'd' || kind == 'e';
}

// True when at may hold the bytes of the regular file recorded: a regular
// file, not that file as recorded, of its size, and not made read-only
// since. Its time does not count: finishing or reversing a change replaces
// a file only by bytes the record holds, so a file that holds exactly the
// recorded bytes loses nothing of the user's, whatever its time (a copy
// that keeps no times: cp -r, a clone, touch).
bool may_be_copy(Identity const& recorded, Identity const& at)
{
    return S_ISREG(recorded.mode) && S_ISREG(at.mode) && at != recorded && at.size == recorded.size &&
           (allows_no_write(recorded.mode) || !allows_no_write(at.mode));
}

// True when at is what was recorded: that very file; a copy of its bytes
// (may_be_copy); for a folder, a folder.
bool holds(Recorded const& recorded, Standing const& at)
{
    Identity const& id = recorded.identity;
    if (id.absent()) return false;
    if (S_ISDIR(id.mode)) return S_ISDIR(at.identity.mode);
    return at.identity == id || (may_be_copy(id, at.identity) && at.hash == recorded.hash);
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

bool bytes_asked(Record::Entry const& entry, Identity const& at)
{
    return may_be_copy(entry.earlier.identity, at) || may_be_copy(entry.staged.identity, at);
}

Stands stands(Record::Entry const& entry, Standing const& at)
{
    Identity const& now = at.identity;
    // The very file first: a staged file whose bytes are the earlier file's
    // (a page the same run after run) is the staged file.
    if (now == entry.earlier.identity) return Stands::earlier;
    if (!now.absent() && now == entry.staged.identity) return Stands::staged;
    if (holds(entry.earlier, at)) return Stands::earlier;
    if (now.absent()) return Stands::absent;
    if (holds(entry.staged, at)) return Stands::staged;
    if (S_ISLNK(now.mode)) return Stands::link;
    Identity const& recorded = entry.earlier.identity.absent() ? entry.staged.identity : entry.earlier.identity;
    bool const was_folder = recorded.absent() ? is_folder_kind(entry.kind) : S_ISDIR(recorded.mode);
    if (S_ISDIR(now.mode) != was_folder) return was_folder ? Stands::file_for_folder : Stands::folder_for_file;
    return Stands::changed;
}

Recovery decide(char kind, Stands at, Left left, bool putting_back)
{
    return putting_back ? put_back(kind, at, left) : roll_forward(kind, at, left);
}

}  // namespace staging
