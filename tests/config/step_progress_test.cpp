// The progress of one long loop: the run's work counter advances by the
// loop's share of the work planned for it, the text counts the steps, and
// on leaving, however early, the planned work counts as done and the
// analysis's own text returns. A loop that planned no work leaves the
// counter to the work inside it (a chain that adds its own); a loop whose
// work the run does not plan shows its own share.
#include "config/step_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/entry_point.h"
#include "config/settings.h"

namespace {

class StepProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        silent = silentTavimoro;
        silentTavimoro = 1;   // the console reporter writes nothing
        settings::message = "Computing mismatch distribution";
        settings::global_work_done = 7;
    }
    void TearDown() override
    {
        silentTavimoro = silent;
        settings::global_work_done = 0;
        settings::global_work_to_do = 0;
    }

private:
    int silent = 0;
};

TEST_F(StepProgressTest, CountsTheStepsAndLeavesThePlannedWorkDone)
{
    struct Case {
        char const* what;
        long steps;
        double planned;
        std::vector<long> reports;
        double inside;          // work the steps add themselves
        double workAfterLast;   // 7, the work inside and the share of the planned work, by hand
        double workAtEnd;       // 7, the work inside and the planned work
        char const* textAfterLast;
    };
    std::vector<Case> const cases = {
        {"bootstrap of 20 replicates, 20 planned, left early", 20, 20, {0, 3}, 0, 7 + 3, 7 + 20,
         "Fit: 3 of 20 bootstrap replicates"},
        {"4 steps, 10 planned: 10 x 2 / 4", 4, 10, {1, 2}, 0, 7 + 5, 7 + 10, "Fit: 2 of 4 bootstrap replicates"},
        {"a matrix with no planned work", 1350, 0, {64, 128}, 0, 7, 7, "Fit: 128 of 1350 bootstrap replicates"},
        {"chains adding 0.5 a step, no planned work", 3, 0, {1, 2}, 0.5, 8, 8, "Fit: 2 of 3 bootstrap replicates"},
        {"no step at all", 0, 5, {0}, 0, 7, 7 + 5, "Fit: 0 of 0 bootstrap replicates"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        settings::global_work_done = 7;
        {
            StepProgress progress("Fit", "bootstrap replicates", c.steps, c.planned);
            for (long done : c.reports) {
                settings::global_work_done += c.inside;
                progress.report(done);
            }
            EXPECT_DOUBLE_EQ(settings::global_work_done, c.workAfterLast);
            EXPECT_EQ(std::string(settings::message.text()), c.textAfterLast);
        }
        EXPECT_DOUBLE_EQ(settings::global_work_done, c.workAtEnd);
        EXPECT_EQ(std::string(settings::message.text()), "Computing mismatch distribution");
    }
}

// A loop the run does not plan (a distance matrix, the genotype assignment)
// shows its own share done while it runs: the counters are its work, by
// steps or, for the rows of a lower triangle, by the pairs below the
// diagonal (rows 0 to k - 1 hold 0 + 1 + ... + (k - 1) = k (k - 1) / 2 of
// n (n - 1) / 2). On leaving the run's counters are as they were. Inside
// another loop of the class it leaves the counters to that loop.
TEST_F(StepProgressTest, UnplannedLoopShowsItsOwnShareAndGivesTheCountersBack)
{
    struct Case {
        char const* what;
        long steps;
        StepProgress::Growth growth;
        long done;
        double toDo;     // by hand
        double doneWork; // by hand
    };
    std::vector<Case> const cases = {
        {"400 individuals, 100 done", 400, StepProgress::Growth::linear, 100, 400, 100},
        {"4 rows, 3 done: pairs 0 + 1 + 2 of 6", 4, StepProgress::Growth::triangle, 3, 6, 3},
        {"3862 rows, 2731 done: about half the pairs", 3862, StepProgress::Growth::triangle, 2731,
         3862.0 * 3861 / 2, 2731.0 * 2730 / 2},
        {"one row: no pair, nothing to do", 1, StepProgress::Growth::triangle, 1, 0, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        settings::global_work_done = 7;
        settings::global_work_to_do = 50;
        {
            auto progress = StepProgress::unplanned("Genotype assignment", "individuals", c.steps, c.growth);
            progress.report(c.done);
            EXPECT_DOUBLE_EQ(settings::global_work_to_do, c.toDo);
            EXPECT_DOUBLE_EQ(settings::global_work_done, c.doneWork);
            EXPECT_EQ(std::string(settings::message.text()),
                      "Genotype assignment: " + std::to_string(c.done) + " of " + std::to_string(c.steps) +
                          " individuals");
        }
        EXPECT_DOUBLE_EQ(settings::global_work_done, 7);
        EXPECT_DOUBLE_EQ(settings::global_work_to_do, 50);
        EXPECT_EQ(std::string(settings::message.text()), "Computing mismatch distribution");
    }
}

// A note follows the count after a comma; the work moves with the steps
// alone, not with the note.
TEST_F(StepProgressTest, NoteFollowsTheCount)
{
    settings::global_work_done = 7;
    StepProgress bootstrap("Fit", "bootstrap replicates", 10, 10);
    bootstrap.report(3, "attempt 9 of at most 100");
    EXPECT_DOUBLE_EQ(settings::global_work_done, 7 + 3);
    EXPECT_EQ(std::string(settings::message.text()), "Fit: 3 of 10 bootstrap replicates, attempt 9 of at most 100");
}

TEST_F(StepProgressTest, UnplannedLoopInsideAnotherLeavesTheCountersToIt)
{
    settings::global_work_done = 7;
    settings::global_work_to_do = 50;
    StepProgress bootstrap("Fit", "bootstrap replicates", 20, 20);
    bootstrap.report(10);   // 7 + 20 x 10 / 20
    {
        auto matrix = distance_matrix_progress(30);
        matrix.report(12);
        EXPECT_DOUBLE_EQ(settings::global_work_done, 17);
        EXPECT_DOUBLE_EQ(settings::global_work_to_do, 50);
        EXPECT_EQ(std::string(settings::message.text()), "Computing the distance matrix: 12 of 30 rows");
    }
    EXPECT_EQ(std::string(settings::message.text()), "Fit: 10 of 20 bootstrap replicates");
}

}  // namespace
