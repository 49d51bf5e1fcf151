// StepProgress: the progress lines of one long loop of an analysis.
//
// The loop reports its steps through the run's progress hook
// (settings::print_message) under a text that counts them ("what: 3 of 20
// units"), so that every step shows even where the run's percentage hardly
// moves. The run's work counter advances by the loop's share of the work
// planned for it and, on leaving, however the loop ended, holds that work
// as done; a loop that planned none leaves the counter to the work that
// runs inside it. On leaving, the analysis's own text returns for its next
// report.
//
// A loop whose work the run does not plan ahead and inside which nothing
// advances the run's counter (the rows of a distance matrix, the
// individuals of the genotype assignment) is made with `unplanned`: while
// it runs, the counters stand for its own work, so that its lines show the
// share of it done instead of a run's percentage that cannot move; on
// leaving, the run's counters are as they were. Nested in another loop of
// this class, it leaves the counters to that loop.
#pragma once

#include <string>

#include "foundation/my_string.h"

class StepProgress {
public:
    // How the work of an unplanned loop grows with its steps: one unit per
    // step, or i units for step i counted from 0 (row i of a lower
    // triangle holds i pairs).
    enum class Growth { linear, triangle };

    StepProgress(std::string what, std::string unit, long steps, double plannedWork = 0);
    [[nodiscard]] static StepProgress unplanned(std::string what, std::string unit, long steps,
                                                Growth growth = Growth::linear);
    ~StepProgress();
    StepProgress(StepProgress const&) = delete;
    StepProgress& operator=(StepProgress const&) = delete;

    // Shows that done of the steps are done, followed by ", " and the note
    // when there is one ("3 of 20 replicates, attempt 5 of at most 200").
    void report(long done, std::string const& note = {});

private:
    StepProgress(std::string what, std::string unit, long steps, double plannedWork, bool unplanned, Growth growth);

    // The work of the first done steps of an unplanned loop.
    double work_of(long done) const;

    std::string what_;
    std::string unit_;
    long steps_;
    double plannedWork_;
    double workBefore_;
    double workToDoBefore_;
    my_string savedText_;
    bool ownCounters_;   // an unplanned loop that no other loop encloses
    Growth growth_;

    inline static int active_ = 0;   // loops of this class running now
};

// The progress of a distance matrix of `rows` haplotypes filled row by row:
// an unplanned loop whose work is the pairs below the diagonal.
[[nodiscard]] StepProgress distance_matrix_progress(long rows);
