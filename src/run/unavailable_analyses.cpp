/*
 * Compares the selected task bits with those the caller runs and writes a line for each listed
 * task left over, to the log and the result document independently, so either may be absent.
 */
#include "run/unavailable_analyses.h"

#include <ostream>

#include "foundation/errors.h"
#include "run/settings.h"

namespace {

// The within-population tasks of TaskNumber with the name of their analysis
// and its verb.
struct sample_task {
    std::int64_t bit;
    char const* analysis;
};

// Table order is the order of the reports, and a task needs a row here to be reported.
constexpr sample_task sample_tasks[] = {
    {1, "The standard diversity indices are"},
    {2, "The molecular diversity indices are"},
    {4, "The mismatch distribution is"},
    {8, "The estimation of haplotype frequencies is"},
    {16, "The linkage disequilibrium test is"},
    {32, "The Hardy-Weinberg equilibrium test is"},
    {64, "Tajima's neutrality test is"},
    {128, "The Ewens-Watterson neutrality tests are"},
    {256, "Chakraborty's neutrality test is"},
    {16384, "Fu's Fs neutrality test is"},
};

}  // namespace

void report_not_available(settings const& s, char const* analysis_is)
{
    if (_AOS_) *_AOS_ << "\t\t" << analysis_is << " not available in this version\n";
    if (s.result_file && s.print_flag) *s.result_file << "\n" << analysis_is << " not available in this version\n";
}

void report_unprovided_sample_tasks(settings const& s, std::int64_t provided)
{
    // With TaskNumber 5 and provided 1, bit 1 is passed over and bit 4 reports the mismatch
    // distribution.
    for (auto const& task : sample_tasks)
        if ((s.TaskNumber & task.bit) != 0 && (provided & task.bit) == 0) report_not_available(s, task.analysis);
}
