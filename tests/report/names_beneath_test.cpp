// Names opened beneath a directory the run owns never go through a link:
// a link at a name or on its way is someone else's, never followed, so
// that nothing outside the directory is moved, made or removed, whether
// the kernel resolves the name (openat2) or the walk of one component at
// a time does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "report/names_beneath.h"
#include "report/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

class NamesBeneath : public ScratchDirTest {
protected:
    void SetUp() override
    {
        ScratchDirTest::SetUp();
        // own/ is the directory the run owns; outside/ is the user's.
        fs::create_directories("own/bootSFS/p_0");
        fs::create_directories("outside/p_4");
        write_file("own/bootSFS/p_0/a.obs", "a");
        write_file("outside/p_4/b.obs", "b");
        fs::create_directory_symlink("../../outside/p_4", "own/bootSFS/p_4");
        fs::create_directory_symlink("../outside", "own/up");
        own = FileDescriptor(open("own", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(own.is_open());
    }
    FileDescriptor own;
};

TEST_F(NamesBeneath, ALinkOnTheWayIsNeverFollowed)
{
    struct Row {
        char const* rel;
        int error;   // of opening the folder that holds it; 0: it opens
    };
    Row const rows[] = {
        {"bootSFS/p_0/a.obs", 0},   {"bootSFS/p_4/b.obs", ELOOP}, {"up/p_4/b.obs", ELOOP},
        {"../outside/p_4/b.obs", EXDEV}, {"bootSFS/none/x", ENOENT},  {"bootSFS/p_0/a.obs/x", ENOTDIR},
    };
    for (Row const& row : rows) {
        std::string const rel = row.rel;
        std::string const folder = rel.substr(0, rel.rfind('/'));
        for (bool const walk : {false, true}) {
            errno = 0;
            FileDescriptor const fd = walk ? staging::open_folder_by_walk(own.get(), folder)
                                           : staging::open_folder_beneath(own.get(), folder);
            EXPECT_EQ(fd.is_open() ? 0 : errno, row.error) << rel << (walk ? " (walk)" : "");
        }
    }
    EXPECT_TRUE(staging::link_on_the_way(staging::identity_beneath(own.get(), "bootSFS/p_4/b.obs")));
    EXPECT_TRUE(staging::identity_beneath(own.get(), "bootSFS/none/x").absent());
    EXPECT_EQ(staging::identity_beneath(own.get(), "bootSFS/p_0/a.obs").size, 1u);
}

TEST_F(NamesBeneath, NothingOutsideIsMovedMadeOrRemoved)
{
    EXPECT_FALSE(staging::rename_beneath(own.get(), "bootSFS/p_4/b.obs", own.get(), "stolen.obs"));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_FALSE(staging::rename_beneath(own.get(), "bootSFS/p_0/a.obs", own.get(), "up/planted.obs"));
    EXPECT_FALSE(staging::link_beneath(own.get(), "bootSFS/p_0/a.obs", own.get(), "up/planted.obs"));
    EXPECT_FALSE(staging::unlink_beneath(own.get(), "up/p_4/b.obs"));
    EXPECT_FALSE(staging::mkdir_beneath(own.get(), "up/made", 0755));
    EXPECT_FALSE(staging::make_parents_beneath(own.get(), "up/made/x"));
    EXPECT_FALSE(staging::open_beneath(own.get(), "up/made.txt", O_WRONLY | O_CREAT, 0644).is_open());
    EXPECT_FALSE(staging::open_beneath(own.get(), "up", O_RDONLY | O_DIRECTORY).is_open());
    EXPECT_TRUE(fs::exists("outside/p_4/b.obs"));
    EXPECT_EQ(std::distance(fs::directory_iterator("outside"), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::exists("own/bootSFS/p_0/a.obs"));
}

TEST_F(NamesBeneath, ALinkAtTheNameIsActedOnItself)
{
    staging::Identity const link = staging::identity_beneath(own.get(), "bootSFS/p_4");
    EXPECT_TRUE(S_ISLNK(link.mode));
    EXPECT_FALSE(staging::link_on_the_way(link));
    // Moved and removed as a link: what it names stays.
    EXPECT_TRUE(staging::rename_beneath(own.get(), "bootSFS/p_4", own.get(), "aside"));
    EXPECT_TRUE(staging::unlink_beneath(own.get(), "aside"));
    EXPECT_TRUE(fs::exists("outside/p_4/b.obs"));
    // A tree removed removes a link in it, never what it names.
    EXPECT_FALSE(staging::remove_tree(own.get(), "up"));   // a link is no tree to walk
    fs::create_directory_symlink("../../outside", "own/bootSFS/out");
    EXPECT_TRUE(staging::remove_tree(own.get(), "bootSFS"));
    EXPECT_TRUE(fs::exists("outside/p_4/b.obs"));
    EXPECT_FALSE(fs::exists("own/bootSFS"));
}

// The removal that the handler of a stop signal makes of each staged name
// goes beneath the directory as every other call does: a staged folder
// replaced by a link, or a name climbing out, leaves what is outside.
TEST_F(NamesBeneath, TheStopSignalsRemovalNeverGoesThroughALink)
{
    struct Row {
        char const* rel;
        int flags;
        char const* gone;   // what no longer exists afterwards; nullptr: nothing changed
    };
    Row const rows[] = {
        {"bootSFS/p_4/b.obs", 0, nullptr},
        {"up/p_4/b.obs", 0, nullptr},
        {"../outside/p_4/b.obs", 0, nullptr},
        {"bootSFS/../../outside/p_4/b.obs", 0, nullptr},
        {"bootSFS/p_0/a.obs/x", 0, nullptr},
        {"bootSFS/p_0/a.obs", 0, "own/bootSFS/p_0/a.obs"},
        {"bootSFS/p_0", AT_REMOVEDIR, "own/bootSFS/p_0"},
        {"bootSFS/p_4", 0, "own/bootSFS/p_4"},   // the link itself
    };
    auto const open_descriptors = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    auto const before = open_descriptors();
    for (Row const& row : rows) {
        staging::unlink_beneath_in_handler(own.get(), row.rel, row.flags);
        if (row.gone != nullptr) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(row.gone))) << row.rel;
        }
        EXPECT_TRUE(fs::exists("outside/p_4/b.obs")) << row.rel;
    }
    EXPECT_TRUE(fs::exists("own/bootSFS"));
    EXPECT_EQ(open_descriptors(), before);   // no folder of the walk is left open
}

TEST_F(NamesBeneath, MadeAndMovedBeneathWhereNoLinkStands)
{
    EXPECT_TRUE(staging::make_parents_beneath(own.get(), "changed/bootSFS/p_0/a.obs"));
    EXPECT_TRUE(staging::link_beneath(own.get(), "bootSFS/p_0/a.obs", own.get(), "changed/bootSFS/p_0/a.obs"));
    EXPECT_TRUE(staging::identity_beneath(own.get(), "changed/bootSFS/p_0/a.obs")
                    .same_file(staging::identity_beneath(own.get(), "bootSFS/p_0/a.obs")));
    EXPECT_TRUE(staging::rename_beneath(own.get(), "bootSFS/p_0/a.obs", own.get(), "a.obs"));
    EXPECT_TRUE(staging::unlink_beneath(own.get(), "bootSFS/p_0", AT_REMOVEDIR));
    EXPECT_EQ(staging::keep_aside(own.get(), "bootSFS"), "bootSFS.kept");
    EXPECT_TRUE(fs::is_directory("own/bootSFS.kept"));
}

// A name kept aside always fits a file name: a name near the limit is cut,
// never inside a character, and the number that keeps it unique follows.
TEST_F(NamesBeneath, KeptAsideNamesFitTheLimitAndStayUnique)
{
    std::string const long_name = std::string(250, 'a') + ".txt";   // 254 bytes
    std::string const accented = std::string(248, 'a') + "\xc3\xa9.txt";   // "...é.txt", 254 bytes
    struct Row {
        std::string leaf;
        int n;
        std::string expected;
    } const rows[] = {
        {"h.txt", 1, "h.txt.kept"},
        {"h.txt", 2, "h.txt.kept2"},
        {"h.txt", 999, "h.txt.kept999"},
        {std::string(250, 'a'), 1, std::string(250, 'a') + ".kept"},   // 255: fits whole
        {long_name, 1, std::string(250, 'a') + ".kept"},
        {long_name, 2, std::string(249, 'a') + ".kept2"},
        {long_name, 999, std::string(247, 'a') + ".kept999"},
        {accented, 1, std::string(248, 'a') + "\xc3\xa9" + ".kept"},
        {accented, 2, std::string(248, 'a') + ".kept2"},   // not inside the two bytes of "é"
    };
    for (Row const& row : rows) {
        std::string const name = staging::kept_aside_candidate(row.leaf, row.n, 255);
        EXPECT_EQ(name, row.expected) << row.leaf.size() << " " << row.n;
        EXPECT_LE(name.size(), 255u);
    }
    // In a directory: the first free name of the cut ones.
    ASSERT_EQ(mkdirat(own.get(), long_name.c_str(), 0700), 0);
    ASSERT_EQ(mkdirat(own.get(), (std::string(250, 'a') + ".kept").c_str(), 0700), 0);
    EXPECT_EQ(staging::keep_aside(own.get(), long_name), std::string(249, 'a') + ".kept2");
    EXPECT_TRUE(fs::is_directory("own/" + std::string(249, 'a') + ".kept2"));
}

}  // namespace
