/*
 * Snapshots the run's counters and message on construction, updates them in report(), and restores
 * or advances them from the snapshot on destruction, so nested objects must end in reverse order
 * of creation.
 */
#include "config/step_progress.h"

#include <utility>

#include "config/settings.h"

StepProgress::StepProgress(std::string what, std::string unit, long steps, double plannedWork)
    : StepProgress(std::move(what), std::move(unit), steps, plannedWork, false, Growth::linear)
{
}

StepProgress StepProgress::unplanned(std::string what, std::string unit, long steps, Growth growth)
{
    return StepProgress(std::move(what), std::move(unit), steps, 0, true, growth);
}

StepProgress::StepProgress(std::string what, std::string unit, long steps, double plannedWork, bool unplanned,
                           Growth growth)
    : what_(std::move(what)),
      unit_(std::move(unit)),
      steps_(steps),
      plannedWork_(plannedWork),
      workBefore_(settings::global_work_done),
      workToDoBefore_(settings::global_work_to_do),
      savedText_(settings::message),
      ownCounters_(unplanned && active_ == 0),
      growth_(growth)
{
    // Raised only after ownCounters_ has read it, so an outermost unplanned loop still finds 0.
    ++active_;
}

StepProgress::~StepProgress()
{
    --active_;
    if (ownCounters_) {
        settings::global_work_done = workBefore_;
        settings::global_work_to_do = workToDoBefore_;
    }
    // Set from the snapshot, not added, so steps already reported are not counted twice: 100
    // before and 50 planned end at 150.
    if (plannedWork_ > 0) settings::global_work_done = workBefore_ + plannedWork_;
    settings::message = savedText_;
}

double StepProgress::work_of(long done) const
{
    double const d = static_cast<double>(done);
    // Rows 0 to d - 1 summed: 4 rows give 4 * 3 / 2 = 6 pairs.
    return growth_ == Growth::triangle ? d * (d - 1) / 2 : d;
}

void StepProgress::report(long done, std::string const& note)
{
    if (ownCounters_) {
        settings::global_work_to_do = work_of(steps_);
        settings::global_work_done = work_of(done);
    }
    // The product is a double, so fractions survive the division: 3 of 20 steps with 50 planned
    // add 7.5.
    if (plannedWork_ > 0 && steps_ > 0) settings::global_work_done = workBefore_ + plannedWork_ * static_cast<double>(done) / steps_;
    std::string text = what_ + ": " + std::to_string(done) + " of " + std::to_string(steps_) + " " + unit_;
    if (!note.empty()) text += ", " + note;
    settings::message = text.c_str();
    settings::print_message();
}

StepProgress distance_matrix_progress(long rows)
{
    // Constructed directly in the caller's object, so the deleted copy is not needed.
    return StepProgress::unplanned("Computing the distance matrix", "rows", rows, StepProgress::Growth::triangle);
}
