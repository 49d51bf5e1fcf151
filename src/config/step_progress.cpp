#include "config/step_progress.h"

#include <utility>

#include "config/settings.h"

StepProgress::StepProgress(std::string what, std::string unit, long steps, double plannedWork)
    : what_(std::move(what)),
      unit_(std::move(unit)),
      steps_(steps),
      plannedWork_(plannedWork),
      workBefore_(settings::global_work_done),
      savedText_(settings::message)
{
}

StepProgress::~StepProgress()
{
    if (plannedWork_ > 0) settings::global_work_done = workBefore_ + plannedWork_;
    settings::message = savedText_;
}

void StepProgress::report(long done)
{
    if (plannedWork_ > 0 && steps_ > 0) settings::global_work_done = workBefore_ + plannedWork_ * static_cast<double>(done) / steps_;
    std::string const text = what_ + ": " + std::to_string(done) + " of " + std::to_string(steps_) + " " + unit_;
    settings::message = text.c_str();
    settings::print_message();
}
