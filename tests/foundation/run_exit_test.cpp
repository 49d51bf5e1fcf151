// The one way out of a run that ends before its end: the clean-ups
// registered run once each, the last registered first, and only while
// they are registered; what the run was doing is said on standard error
// and in the log with what the clean-ups did, and nothing when no run goes
// on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "foundation/run_exit.h"
#include "foundation/value_array.h"

namespace {

using foundation::Cleaned;
using foundation::CleanUpFate;

std::string called;

CleanUpFate copies_removed()
{
    return {"cleaned copies", Cleaned::removed, "p.res/p.copies/"};
}

CleanUpFate staging_left()
{
    return {"staged files", Cleaned::left, "p.res/p.htm.tmp/"};
}

TEST(RunExit, CleanUpsRunOnceTheLastRegisteredFirst)
{
    called.clear();
    {
        foundation::ExitCleanUp const copies([] {
            called += "copies ";
            return CleanUpFate{};
        });
        {
            foundation::ExitCleanUp const gone([] {
                called += "gone ";
                return CleanUpFate{};
            });
        }
        foundation::ExitCleanUp const staging([] {
            called += "staging ";
            return CleanUpFate{};
        });
        foundation::run_exit_clean_up();
        foundation::run_exit_clean_up();
    }
    EXPECT_EQ(called, "staging copies ");
    foundation::run_exit_clean_up();
    EXPECT_EQ(called, "staging copies ");
}

// The last sentence names what the clean-ups removed, then what they left
// and where, in the order they were registered; one that had nothing to
// clean is not named. The texts are the sentences as a user reads them.
TEST(RunExit, TheLastSentenceSaysWhatTheCleanUpsDid)
{
    CleanUpFate const copies{"cleaned copies", Cleaned::removed, "p.res/p.copies/"};
    CleanUpFate const staging{"staged files", Cleaned::removed, "p.res/p.htm.tmp/"};
    CleanUpFate const copies_left{"cleaned copies", Cleaned::left, "p.res/p.copies/"};
    CleanUpFate const staging_left{"staged files", Cleaned::left, "p.res/p.htm.tmp/"};
    CleanUpFate const not_made{"staged files", Cleaned::nothing, "p.res/p.htm.tmp/"};
    struct Case {
        std::vector<CleanUpFate> fates;
        bool capital;
        char const* said;
    };
    Case const cases[] = {
        {{copies, staging}, false,
         "the run was stopped while it was analysing the data: its cleaned copies and staged files are removed\n"},
        {{copies, not_made}, false,
         "the run was stopped while it was analysing the data: its cleaned copies are removed\n"},
        {{copies, staging_left}, false,
         "the run was stopped while it was analysing the data: its cleaned copies are removed; its staged files are "
         "left for the next run of the project to clear (p.res/p.htm.tmp/)\n"},
        {{copies_left, staging_left}, false,
         "the run was stopped while it was analysing the data: its cleaned copies and staged files are left for the "
         "next run of the project to clear (p.res/p.copies/ and p.res/p.htm.tmp/)\n"},
        {{not_made}, false, "the run was stopped while it was analysing the data\n"},
        {{}, true, "The run was stopped while it was analysing the data\n"},
    };
    for (Case const& c : cases) {
        char text[512];
        std::size_t const length = foundation::compose_run_ended(text, sizeof text, "the run was stopped",
                                                                 "analysing the data", c.fates.data(),
                                                                 static_cast<int>(c.fates.size()), c.capital);
        EXPECT_EQ(std::string(text, length), c.said);
        EXPECT_EQ(length, std::string(c.said).size());
    }
    // A buffer too short holds the sentence's beginning, ended.
    char text[12];
    std::size_t const length = foundation::compose_run_ended(text, sizeof text, "the run was stopped",
                                                             "analysing the data", &copies, 1, false);
    EXPECT_EQ(length, 11u);
    EXPECT_STREQ(text, "the run was");
}

TEST(RunExit, WhatTheRunWasDoingIsSaidWithWhatTheCleanUpsDid)
{
    int log[2];
    ASSERT_EQ(pipe(log), 0);
    testing::internal::CaptureStderr();
    foundation::set_run_doing(nullptr);
    foundation::say_run_ended("the run ended", log[1]);
    foundation::set_run_doing("reading the project");
    {
        foundation::ExitCleanUp const copies(copies_removed);
        foundation::ExitCleanUp const staging(staging_left);
        foundation::run_exit_clean_up();
    }
    foundation::say_run_ended("the run was stopped", log[1]);
    // The handler under the one that said it says nothing more.
    foundation::say_run_ended("the run was stopped", log[1]);
    foundation::set_run_doing(nullptr);
    // A run that begins has no clean-up done.
    foundation::set_run_doing("reading the project");
    foundation::say_run_ended("the run was stopped", -1);
    foundation::set_run_doing(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tavicore: the run was stopped while it was reading the project: its cleaned copies are removed; its "
              "staged files are left for the next run of the project to clear (p.res/p.htm.tmp/)\n"
              "tavicore: the run was stopped while it was reading the project\n");
    close(log[1]);
    std::string logged;
    char buffer[512];
    for (ssize_t n; (n = read(log[0], buffer, sizeof buffer)) > 0;) logged.append(buffer, static_cast<std::size_t>(n));
    close(log[0]);
    EXPECT_EQ(logged,
              "\nThe run was stopped while it was reading the project: its cleaned copies are removed; its staged "
              "files are left for the next run of the project to clear (p.res/p.htm.tmp/)\n");
}

// An allocation that fails where only the process can end: the clean-ups
// run before it ends, and what the run was doing is said after "out of
// memory", with what they did.
TEST(RunExitDeathTest, RunningOutOfMemoryCleansUpAndSaysWhatTheRunWasDoing)
{
    EXPECT_EXIT(
        {
            foundation::ExitCleanUp const copies([] {
                static_cast<void>(write(STDERR_FILENO, "cleaned\n", 8));
                return copies_removed();
            });
            foundation::set_run_doing("analysing the data");
            foundation::exit_out_of_memory();
        },
        testing::ExitedWithCode(1),
        "^tavicore: out of memory\ncleaned\ntavicore: the run ended while it was analysing the data: its cleaned "
        "copies are removed\n$");
}

}  // namespace
