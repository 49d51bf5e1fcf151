// How the next run decides, change by change, what to do with what a run
// killed while it put its result in place left: from the record and from
// what stands at each name now, without touching a file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "report/staging_recovery.h"

namespace {

using staging::Identity;
using staging::Left;
using staging::Recorded;
using staging::Recovery;
using staging::Stands;
using staging::Standing;

Identity const earlier_file{2049, 100, 5, 1700000000, 1, S_IFREG | 0644};
Identity const staged_file{2049, 200, 9, 1700000100, 2, S_IFREG | 0644};
Identity const earlier_folder{2049, 300, 4096, 1700000000, 3, S_IFDIR | 0755};
Identity const staged_folder{2049, 400, 4096, 1700000100, 4, S_IFDIR | 0755};
std::uint64_t const earlier_bytes = 0x1111, staged_bytes = 0x2222;   // the hashes of their bytes

staging::Record::Entry entry(char kind)
{
    bool const folder = kind == 'd' || kind == 'e';
    Recorded const staged = kind == 'f' ? Recorded{staged_file, staged_bytes}
                            : kind == 'd' ? Recorded{staged_folder, 0}
                                          : Recorded{};
    return {kind, "0", folder ? Recorded{earlier_folder, 0} : Recorded{earlier_file, earlier_bytes}, staged,
            "bootSFS/p_1"};
}

// id on another device and inode (the folder copied, packed and unpacked,
// moved to another file system), with mode when given.
Identity elsewhere(Identity id, std::uint32_t mode = 0)
{
    id.device = 64769;
    id.inode += 7000;
    if (mode != 0) id.mode = (id.mode & S_IFMT) | mode;
    return id;
}

TEST(StagingRecovery, WhatStandsAtANameIsToldFromItsRecord)
{
    Identity edited = earlier_file;
    edited.size = 6;   // the user's edit, in place: same inode
    Identity emptied = earlier_folder;
    emptied.modified_s += 10;   // a folder keeps its inode while its files go
    Identity const link{2049, 500, 11, 1700000200, 0, S_IFLNK | 0777};
    Identity const on_the_way{0, 0, 0, 0, 0, S_IFLNK};
    // The folder removed by the user and a file made at its name, which the
    // file system gave the inode the folder had (or the one the run's
    // folder had, moved in and removed since): another file, not the folder.
    Identity on_earlier_folders_inode = earlier_file;
    on_earlier_folders_inode.inode = earlier_folder.inode;
    Identity on_staged_folders_inode = earlier_file;
    on_staged_folders_inode.inode = staged_folder.inode;
    Identity group_write = earlier_file;   // chmod -R g+w
    group_write.mode = S_IFREG | 0664;
    Identity read_only = earlier_file;   // chmod a-w: the user protects it
    read_only.mode = S_IFREG | 0444;
    Identity packed = elsewhere(earlier_file);   // tar keeps whole seconds
    packed.modified_ns = 0;
    Identity written_again = elsewhere(earlier_file);   // the same bytes saved, or copied by a plain cp
    written_again.modified_s += 5;
    Identity touched = earlier_file;   // touch: the same file, another time
    touched.modified_ns += 1;
    Identity staged_cloned = elsewhere(staged_file);   // cp -r, a git clone: another inode and time
    staged_cloned.modified_s += 60;
    struct Row {
        char const* what;
        char kind;
        Standing at;
        Stands expected;
    };
    Row const rows[] = {
        {"the earlier file", 'f', {earlier_file, {}}, Stands::earlier},
        {"the staged file", 'f', {staged_file, {}}, Stands::staged},
        {"nothing", 'f', {}, Stands::absent},
        {"the earlier file edited", 'f', {edited, {}}, Stands::changed},
        {"a link", 'f', {link, {}}, Stands::link},
        {"a link on the way", 'f', {on_the_way, {}}, Stands::link},
        {"a folder for a file", 'f', {earlier_folder, {}}, Stands::folder_for_file},
        {"the earlier file to set aside", 'a', {earlier_file, {}}, Stands::earlier},
        {"an earlier file set aside", 'a', {}, Stands::absent},
        {"another file at an earlier file's name", 'a', {staged_file, {}}, Stands::changed},
        {"a link on the way to an earlier file", 'a', {on_the_way, {}}, Stands::link},
        {"an earlier folder filled", 'd', {emptied, {}}, Stands::earlier},
        {"a file for a folder", 'd', {earlier_file, {}}, Stands::file_for_folder},
        {"a link for a folder", 'd', {link, {}}, Stands::link},
        {"a file on the earlier folder's inode", 'd', {on_earlier_folders_inode, {}}, Stands::file_for_folder},
        {"a file on the staged folder's inode", 'd', {on_staged_folders_inode, {}}, Stands::file_for_folder},
        {"a file on the inode of a folder to remove", 'e', {on_earlier_folders_inode, {}}, Stands::file_for_folder},
        {"a folder to remove, emptied", 'e', {emptied, {}}, Stands::earlier},
        {"a folder to remove, gone", 'e', {}, Stands::absent},
        {"a link on the way to a folder to remove", 'e', {on_the_way, {}}, Stands::link},
        // Wherever the folder has been: a file by its size, bytes and time,
        // a folder by being one.
        {"the earlier file copied", 'f', {elsewhere(earlier_file), earlier_bytes}, Stands::earlier},
        {"the staged file copied", 'f', {elsewhere(staged_file), staged_bytes}, Stands::staged},
        {"the earlier file given group write", 'f', {group_write, earlier_bytes}, Stands::earlier},
        {"the earlier file copied and given group write", 'f', {elsewhere(earlier_file, 0664), earlier_bytes},
         Stands::earlier},
        {"the earlier file packed and unpacked", 'f', {packed, earlier_bytes}, Stands::earlier},
        {"an earlier file to set aside, copied", 'a', {elsewhere(earlier_file), earlier_bytes}, Stands::earlier},
        {"a copy whose bytes were not read", 'f', {elsewhere(earlier_file), {}}, Stands::changed},
        {"a copy of the size and time of the earlier file, other bytes", 'f', {elsewhere(earlier_file), staged_bytes},
         Stands::changed},
        // Whatever its time: a file that holds exactly the recorded bytes
        // loses nothing of the user's when it is replaced.
        {"the earlier bytes written again", 'f', {written_again, earlier_bytes}, Stands::earlier},
        {"the earlier file touched", 'f', {touched, earlier_bytes}, Stands::earlier},
        {"the staged file copied without its times", 'f', {staged_cloned, staged_bytes}, Stands::staged},
        {"an earlier file to set aside, touched", 'a', {touched, earlier_bytes}, Stands::earlier},
        {"the earlier file touched, edited to other bytes of its size", 'f', {touched, staged_bytes},
         Stands::changed},
        {"the staged file copied without its times, made read-only", 'f', {elsewhere(staged_cloned, 0444), staged_bytes},
         Stands::changed},
        {"the earlier file made read-only", 'f', {read_only, earlier_bytes}, Stands::changed},
        {"the earlier file copied read-only", 'f', {elsewhere(earlier_file, 0444), earlier_bytes}, Stands::changed},
        {"an earlier folder copied", 'd', {elsewhere(emptied), {}}, Stands::earlier},
        {"a folder to remove, copied", 'e', {elsewhere(emptied), {}}, Stands::earlier},
        // A folder stands for the folder at its name, whatever its inode.
        {"another folder at the name of a folder to remove", 'e', {staged_folder, {}}, Stands::earlier},
    };
    for (Row const& row : rows) EXPECT_EQ(staging::stands(entry(row.kind), row.at), row.expected) << row.what;
    // A staged file of the earlier file's bytes (a page the same run after
    // run) is the staged file itself, and a copy of either is the earlier.
    staging::Record::Entry same_bytes = entry('f');
    same_bytes.staged.identity.size = earlier_file.size;
    same_bytes.staged.hash = earlier_bytes;
    EXPECT_EQ(staging::stands(same_bytes, {same_bytes.staged.identity, earlier_bytes}), Stands::staged);
    EXPECT_EQ(staging::stands(same_bytes, {elsewhere(same_bytes.staged.identity), earlier_bytes}), Stands::earlier);
    // A file the run made where nothing stood: nothing there is as found;
    // the same for a folder it moved in whole.
    for (char const kind : {'f', 'd'}) {
        staging::Record::Entry made = entry(kind);
        made.earlier = {};
        Identity const& staged = made.staged.identity;
        EXPECT_EQ(staging::stands(made, {}), Stands::earlier) << kind;
        EXPECT_EQ(staging::stands(made, {staged, {}}), Stands::staged) << kind;
        EXPECT_EQ(staging::stands(made, {elsewhere(staged), made.staged.hash}), Stands::staged) << kind;
    }
}

// The bytes are read only where they decide: a regular file that is no
// recorded file as it was recorded but has the size of one, whatever its
// time.
TEST(StagingRecovery, TheBytesAtANameAreAskedOnlyOfAPossibleCopy)
{
    Identity later = elsewhere(earlier_file);
    later.modified_s += 1;
    Identity longer = elsewhere(earlier_file);
    longer.size += 1;
    struct Row {
        char const* what;
        Identity at;
        bool asked;
    };
    Row const rows[] = {
        {"the earlier file", earlier_file, false},
        {"the staged file", staged_file, false},
        {"nothing", {}, false},
        {"a copy of the earlier file", elsewhere(earlier_file), true},
        {"a copy of the staged file", elsewhere(staged_file), true},
        {"the earlier file given group write", elsewhere(earlier_file, 0664), true},
        {"the earlier file made read-only", elsewhere(earlier_file, 0444), false},
        {"a file of another time", later, true},
        {"a file of another size", longer, false},
        {"a folder", elsewhere(earlier_folder), false},
    };
    for (Row const& row : rows) EXPECT_EQ(staging::bytes_asked(entry('f'), row.at), row.asked) << row.what;
}

TEST(StagingRecovery, EachChangeIsFinishedOrReversedOnlyWhereTheRunsOwnStands)
{
    Left const staged{true, false}, put{false, false}, put_kept{false, true}, second_name{true, true, true},
        kept{false, true}, none{false, false};
    struct Row {
        char const* what;
        char kind;
        Stands at;
        Left left;
        bool putting_back;
        Recovery expected;
    };
    Row const rows[] = {
        // Rolling forward.
        {"a staged file over the earlier one", 'f', Stands::earlier, staged, false, Recovery::finish},
        {"a staged file whose earlier file the user edited", 'f', Stands::changed, staged, false, Recovery::reverse},
        {"a staged file whose earlier file the user moved away", 'f', Stands::absent, staged, false, Recovery::reverse},
        {"a staged file where a link now stands", 'f', Stands::link, staged, false, Recovery::reverse},
        {"a file put in place already", 'f', Stands::staged, put, false, Recovery::nothing},
        {"a file put in place, edited since", 'f', Stands::changed, put, false, Recovery::nothing},
        {"a staged folder", 'd', Stands::earlier, staged, false, Recovery::finish},
        {"a staged folder where a link now stands", 'd', Stands::link, staged, false, Recovery::reverse},
        {"an earlier file to set aside", 'a', Stands::earlier, none, false, Recovery::finish},
        {"an earlier file set aside already", 'a', Stands::absent, kept, false, Recovery::nothing},
        {"an earlier file the user deleted", 'a', Stands::absent, none, false, Recovery::nothing},
        {"an earlier file through a linked folder", 'a', Stands::link, none, false, Recovery::reverse},
        {"an earlier file the user edited", 'a', Stands::changed, none, false, Recovery::reverse},
        {"an emptied folder", 'e', Stands::earlier, none, false, Recovery::finish},
        {"an emptied folder, gone", 'e', Stands::absent, none, false, Recovery::nothing},
        {"an emptied folder, now a link", 'e', Stands::link, none, false, Recovery::nothing},
        // Putting back.
        {"a file that replaced the earlier one", 'f', Stands::staged, put_kept, true, Recovery::reverse},
        {"a file made where nothing stood", 'f', Stands::staged, put, true, Recovery::reverse},
        {"a replaced file the user moved away", 'f', Stands::absent, put_kept, true, Recovery::reverse},
        {"a file never put in place", 'f', Stands::earlier, staged, true, Recovery::nothing},
        {"an earlier file with a second name", 'f', Stands::earlier, second_name, true, Recovery::reverse},
        {"an earlier file with a second name, edited in place", 'f', Stands::changed, second_name, true,
         Recovery::reverse},
        {"an earlier file edited in place before it was replaced", 'f', Stands::changed, second_name, false,
         Recovery::reverse},
        {"a file never put in place, edited", 'f', Stands::changed, staged, true, Recovery::nothing},
        {"a file put in place, edited since", 'f', Stands::changed, put_kept, true, Recovery::keep},
        {"a file put in place, now a link", 'f', Stands::link, put, true, Recovery::keep},
        {"a folder moved in whole", 'd', Stands::staged, put, true, Recovery::reverse},
        {"a folder moved in whole, its place staged again by a killed put-back", 'd', Stands::staged, staged, true,
         Recovery::reverse},
        {"a folder never moved", 'd', Stands::earlier, staged, true, Recovery::nothing},
        {"a folder moved in whole, now a link", 'd', Stands::link, put, true, Recovery::nothing},
        {"an earlier file set aside", 'a', Stands::absent, kept, true, Recovery::reverse},
        {"an earlier file never set aside", 'a', Stands::earlier, none, true, Recovery::nothing},
        {"an earlier file deleted before it was set aside", 'a', Stands::absent, none, true, Recovery::nothing},
        {"an earlier file set aside, its name taken since", 'a', Stands::changed, kept, true, Recovery::keep},
        {"an earlier file set aside, a link on its way", 'a', Stands::link, kept, true, Recovery::keep},
        {"an emptied folder removed", 'e', Stands::absent, kept, true, Recovery::reverse},
        {"a folder to empty that the set-aside never came to, deleted by the user", 'e', Stands::absent, none, true,
         Recovery::nothing},
        {"an emptied folder still there", 'e', Stands::earlier, none, true, Recovery::nothing},
        {"an emptied folder, now a link", 'e', Stands::link, none, true, Recovery::nothing},
    };
    for (Row const& row : rows)
        EXPECT_EQ(staging::decide(row.kind, row.at, row.left, row.putting_back), row.expected) << row.what;
}

// Over every kind, state and leftover: what the user put at a name (a
// link, an edited file, a folder where a file was) is never acted on, but
// for the removal of a second name the run gave it in its own directory;
// rolling forward never keeps anything aside, putting back never finishes.
TEST(StagingRecovery, WhatAUserPutAtANameIsNeverActedOn)
{
    Stands const users[] = {Stands::changed, Stands::link, Stands::folder_for_file, Stands::file_for_folder};
    Stands const all[] = {Stands::absent, Stands::earlier, Stands::staged, Stands::changed,
                          Stands::link, Stands::folder_for_file, Stands::file_for_folder};
    for (char const kind : std::string("fdae"))
        for (Stands const at : all)
            for (int bits = 0; bits < 8; ++bits) {
                Left const left{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
                if (left.second_name && !left.kept) continue;
                Recovery const forward = staging::decide(kind, at, left, false);
                Recovery const back = staging::decide(kind, at, left, true);
                SCOPED_TRACE(std::string(1, kind) + " " + std::to_string(static_cast<int>(at)) + " " +
                             std::to_string(bits));
                EXPECT_NE(forward, Recovery::keep);
                EXPECT_NE(back, Recovery::finish);
                if (std::find(std::begin(users), std::end(users), at) == std::end(users)) continue;
                EXPECT_NE(forward, Recovery::finish);
                if (!left.second_name) {
                    EXPECT_NE(back, Recovery::reverse);
                }
            }
}

}  // namespace
