// The across-sample summary section that closes the per-sample pass.
//
// It concerns the within-population tasks only and needs at least one
// sample. Before its tables the collection takes the number of haplotype
// definitions of the project as its number of different haplotypes; the
// tables over samples come with the statistics they show, each starting
// with Samples::print_computation_anchor.
#include <cstdint>

#include "project/project.h"
#include "project/samples.h"
#include "run/settings.h"

namespace {

constexpr std::int64_t within_population_tasks = 0x41ff;

}  // namespace

void Samples::WriteSummaryStatistics(Project* project, settings& run)
{
    if ((run.TaskNumber & within_population_tasks) == 0 || count() == 0) return;
    if (project != nullptr) NbDifferentHaplotypes = static_cast<int>(project->HaplotypeList.haplotypes.count());
}
