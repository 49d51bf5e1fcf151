// Analyses that a run was asked for and that this version does not provide.
//
// No selected task is skipped without a word: the per-sample sequences and
// the passes call these instead of passing over a task silently, and the
// user finds one line per skipped analysis in the log and in the result
// document.
#pragma once

#include <cstdint>

class settings;

// Writes "<analysis> is not available in this version" into the log and,
// when one is open, the result document of s; analysis_is holds the name
// and its verb ("Tajima's test is", "The neutrality tests are").
void report_not_available(settings const& s, char const* analysis_is);

// Reports every within-population task selected in s.TaskNumber that the
// calling sequence does not run (provided: the bits of the tasks it runs).
void report_unprovided_sample_tasks(settings const& s, std::int64_t provided);
