// The one way out of a run that ends before its end: the clean-ups
// registered run once each, the last registered first, and only while
// they are registered; what the run was doing is said on standard error
// and in the log, and nothing when no run goes on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "foundation/run_exit.h"
#include "foundation/value_array.h"

namespace {

std::string called;

TEST(RunExit, CleanUpsRunOnceTheLastRegisteredFirst)
{
    called.clear();
    {
        foundation::ExitCleanUp const copies([] { called += "copies "; });
        {
            foundation::ExitCleanUp const gone([] { called += "gone "; });
        }
        foundation::ExitCleanUp const staging([] { called += "staging "; });
        foundation::run_exit_clean_up();
        foundation::run_exit_clean_up();
    }
    EXPECT_EQ(called, "staging copies ");
    foundation::run_exit_clean_up();
    EXPECT_EQ(called, "staging copies ");
}

TEST(RunExit, WhatTheRunWasDoingIsSaid)
{
    int log[2];
    ASSERT_EQ(pipe(log), 0);
    testing::internal::CaptureStderr();
    foundation::set_run_doing(nullptr);
    foundation::say_run_ended("the run ended", log[1]);
    foundation::set_run_doing("reading the project");
    foundation::say_run_ended("the run was stopped", log[1]);
    foundation::set_run_doing(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tavicore: the run was stopped while it was reading the project: its cleaned copies and staged files "
              "are removed\n");
    close(log[1]);
    std::string logged;
    char buffer[512];
    for (ssize_t n; (n = read(log[0], buffer, sizeof buffer)) > 0;) logged.append(buffer, static_cast<std::size_t>(n));
    close(log[0]);
    EXPECT_EQ(logged,
              "\nThe run was stopped while it was reading the project: its cleaned copies and staged files are removed\n");
}

// An allocation that fails where only the process can end: the clean-ups
// run before it ends, and what the run was doing is said after "out of
// memory".
TEST(RunExitDeathTest, RunningOutOfMemoryCleansUpAndSaysWhatTheRunWasDoing)
{
    EXPECT_EXIT(
        {
            foundation::ExitCleanUp const copies([] { static_cast<void>(write(STDERR_FILENO, "cleaned\n", 8)); });
            foundation::set_run_doing("analysing the data");
            foundation::exit_out_of_memory();
        },
        testing::ExitedWithCode(1),
        "^tavicore: out of memory\ncleaned\ntavicore: the run ended while it was analysing the data: its cleaned "
        "copies and staged files are removed\n$");
}

}  // namespace
