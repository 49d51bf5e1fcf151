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
#pragma once

#include <string>

#include "foundation/my_string.h"

class StepProgress {
public:
    StepProgress(std::string what, std::string unit, long steps, double plannedWork = 0);
    ~StepProgress();
    StepProgress(StepProgress const&) = delete;
    StepProgress& operator=(StepProgress const&) = delete;

    // Shows that done of the steps are done.
    void report(long done);

private:
    std::string what_;
    std::string unit_;
    long steps_;
    double plannedWork_;
    double workBefore_;
    my_string savedText_;
};
