// The check of a project's data before its analyses run.
#include "foundation/errors.h"
#include "project/project.h"

namespace {

constexpr int no_samples_defined = 123;

}  // namespace

// A run needs samples; the checks of the selected tasks against the data
// come with the analyses they protect.
int Project::make_run_possible()
{
    if (SampleSet->Populations.count() == 0) {
        E.error(ERROR, "Project::make_run_possible()", no_samples_defined);
        return 0;
    }
    return 1;
}
