/*
 * Chooses the sentence by why the data were refused, and builds it from the two names just as they
 * were passed in.
 */
#include "app/failed_run_results.h"

namespace batch {

std::string failed_run_results(std::string const& project, std::string const& result_dir, DataRefusal why)
{
    switch (why) {
    case DataRefusal::unread:
        return project + " could not be read: " + result_dir +
               " holds the page that says so, and no results; correct the project and run it again";
    case DataRefusal::tasks_not_possible:
        return "the tasks asked of " + project + " are not possible with its data: " + result_dir +
               " holds the page that says so, and no results; correct the project or its settings and run it again";
    // Leaves the switch instead of returning, so a run that failed after its analyses gets the
    // sentence below, which says the results are there.
    case DataRefusal::none: break;
    }
    return "the results of this run of " + project + " are put in place all the same: " + result_dir + " holds them";
}

}  // namespace batch
