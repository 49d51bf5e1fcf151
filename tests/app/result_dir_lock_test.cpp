// The batch driver, in this process, over a result directory whose lock
// cannot be had; the failure of the lock call is put in through its seam.
// Only another holder (EWOULDBLOCK) keeps a run out, with the message of a
// project being run; where the file system gives no locks (ENOLCK on NFS
// without its lock manager, EOPNOTSUPP, EBADF on some network and FUSE file
// systems) a WARNING names the reason and the run goes on unlocked.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "app/batch_driver.h"
#include "app/tavicore_fixture.h"
#include "foundation/file_helpers.h"

namespace {

int lock_error = 0;

int failing_lock(int, int)
{
    errno = lock_error;
    return -1;
}

class ResultDirLockTest : public TavicoreTest {
protected:
    void TearDown() override
    {
        set_lock_call(nullptr);
        PPP.reset();
        TavicoreTest::TearDown();
    }
};

TEST_F(ResultDirLockTest, OnlyAnotherHolderKeepsTheRunOut)
{
    struct Case {
        int error;
        char const* reason;   // as the C library names the error; null: another holder
    };
    Case const cases[] = {
        {EWOULDBLOCK, nullptr},
        {ENOLCK, "No locks available"},
        {EOPNOTSUPP, "Operation not supported"},
        {EBADF, "Bad file descriptor"},
    };
    write_file("p.tvp", four_sample_project());
    write_file("s.tvs", "TaskNumber=1\nXMLOutput=0\n");
    write_file("tav_run.txt", cwd() + "\nuse_spe_settings\ns.tvs\np.tvp\n0\n0\nend\n");
    set_lock_call(failing_lock);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.error);
        std::filesystem::remove_all("p.res");
        lock_error = c.error;
        testing::internal::CaptureStderr();
        int const result = tavistart("");
        std::string const err = testing::internal::GetCapturedStderr();
        PPP.reset();
        if (c.reason == nullptr) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(err,
                      "tavicore: p.tvp is being run by another tavicore (its result directory p.res/ is in use): this "
                      "run of it wrote nothing and did not run\ntavicore: 1 of 1 projects failed\n");
            EXPECT_TRUE(std::filesystem::is_empty("p.res"));
            continue;
        }
        EXPECT_EQ(result, 1);
        std::string const warning = std::string("WARNING: the result directory p.res/ cannot be locked (") + c.reason +
                                    "): the run of p.tvp goes on without the lock; start no other tavicore on p.tvp "
                                    "until it ends";
        EXPECT_EQ(err.find("tavicore: " + warning + "\n"), 0u) << err;
        EXPECT_EQ(err.find("another tavicore"), std::string::npos) << err;
        std::string const log = read_file("p.res/Tavimoro_log.txt");
        EXPECT_TRUE(has_line(log, warning)) << log;
        EXPECT_TRUE(has_line(log, "Successful run of p.tvp")) << log;
        EXPECT_TRUE(exists("p.res/p.htm"));
    }
}

}  // namespace
