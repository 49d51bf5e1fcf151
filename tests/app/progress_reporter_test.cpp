// The console progress reporter with a clock the test sets: the lines it
// writes, at most one per interval, the same text never twice in a row,
// the elapsed time on the end line, and silence under run_silent.
#include "app/progress_reporter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

class ProgressReporterTest : public ::testing::Test {
protected:
    double now = 100.0;
    std::ostringstream out;
    ProgressReporter reporter{out, [this] { return now; }, 0.5};
};

TEST_F(ProgressReporterTest, OneLinePerIntervalEndingWithTheElapsedTime)
{
    reporter.start("Project a.tvp");
    struct Step {
        double at;
        double done;
        char const* message;
    };
    Step const steps[] = {
        {100.1, 10, "Testing Hardy-Weinberg equilibrium"},   // within the interval of the start line
        {100.5, 20, "Testing Hardy-Weinberg equilibrium"},   // written
        {100.9, 30, "Testing Hardy-Weinberg equilibrium"},   // too early
        {101.0, 20, "Testing Hardy-Weinberg equilibrium"},   // the text last written
        {101.2, 250, "Testing Hardy-Weinberg equilibrium"},  // capped at 100 %
        {101.3, 0, "Computations are over"},                 // too early
    };
    for (Step const& s : steps) {
        now = s.at;
        reporter.report(s.done, 200, s.message);
    }
    now = 102.0;
    reporter.report(0, 0, "Computations are over");   // no work planned: the text alone
    now = 103.25;
    reporter.finish("Project a.tvp done");
    EXPECT_EQ(out.str(),
              "Project a.tvp ...\n"
              "10% : Testing Hardy-Weinberg equilibrium\n"
              "100% : Testing Hardy-Weinberg equilibrium\n"
              "Computations are over\n"
              "Project a.tvp done in 0h 0m 3s 250 ms\n");
}

TEST_F(ProgressReporterTest, SilentWritesNothing)
{
    reporter.set_silent(true);
    reporter.start("Project a.tvp");
    now = 200.0;
    reporter.report(1, 2, "Testing linkage disequilibrium");
    reporter.finish("Project a.tvp done");
    EXPECT_EQ(out.str(), "");
}

}  // namespace
