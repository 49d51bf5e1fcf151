// The sentence that tells a user what the result directory of a failed
// run holds: the results, or only the page of a project that could not be
// read or run, which is to be corrected and run again.
#include <gtest/gtest.h>

#include "app/failed_run_results.h"

namespace {

TEST(FailedRunResults, SaysWhatTheDirectoryHoldsAndWhatToDo)
{
    struct Case {
        DataRefusal why;
        char const* sentence;
    };
    Case const cases[] = {
        {DataRefusal::none, "the results of this run of p.tvp are put in place all the same: p.res/ holds them"},
        {DataRefusal::unread, "p.tvp could not be read: p.res/ holds the page that says so, and no results; correct "
                              "the project and run it again"},
        {DataRefusal::tasks_not_possible,
         "the tasks asked of p.tvp are not possible with its data: p.res/ holds the page that says so, and no "
         "results; correct the project or its settings and run it again"},
    };
    for (Case const& c : cases) EXPECT_EQ(batch::failed_run_results("p.tvp", "p.res/", c.why), c.sentence);
}

}  // namespace
