// Anchors of the result sections that concern all samples of a pass.
//
// A section over all samples together (a summary table over samples, a
// table of AMOVA results per locus, a bootstrap table of fixation indices)
// starts with a named anchor in the result document and a leaf of the
// navigation tree that links to it; Samples::print_computation_anchor
// writes both. The anchor name is the run stamp made safe for a name,
// then "_comp_sum_" and the section's key, or "_gr_comp_sum_" and the key
// when the samples stand for pooled groups, so that the sections of the
// two passes of a run keep apart. Sample sections have their own anchors
// (Population::print_population_anchor).
#pragma once

#include "foundation/my_string.h"
#include "report/tree_data.h"

class settings;

// The current result document and the names that lead from the navigation
// tree to its anchors, as the settings of the run hold them.
ResultDocContext result_doc_context(settings const& run);

// The anchor name of an across-sample section: the run stamp without blanks
// and tabs, ':', '/' and '\' made '_', then "_gr_comp_sum_" at group level
// or "_comp_sum_" otherwise, then key.
my_string computation_anchor_name(my_string const& run_stamp, bool group_level, my_string const& key);
