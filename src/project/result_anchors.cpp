/*
 * Derives an anchor name and a navigation-tree entry from one suffix, made of the group level and
 * the section's key, so a change to the suffix wording reaches both alike.
 */
#include "project/result_anchors.h"

#include "project/samples.h"
#include "config/settings.h"
#include "report/xml_tags.h"

namespace {

// The part of the anchor name after the run stamp.
my_string computation_anchor_suffix(bool group_level, my_string const& key)
{
    return my_string(group_level ? "_gr_comp_sum_" : "_comp_sum_") + key;
}

}  // namespace

ResultDocContext result_doc_context(settings const& run)
{
    return {run.result_file, xmlOutput, run.result_doc_path, run.tree_data_path, run.run_stamp};
}

my_string computation_anchor_name(my_string const& run_stamp, bool group_level, my_string const& key)
{
    return section_anchor_name(run_stamp, computation_anchor_suffix(group_level, key));
}

void Samples::print_computation_anchor(int level, settings& run, my_string const& key, my_string const& label)
{
    // GroupLevel is set by whichever pass is running: key "x" gives "_gr_comp_sum_x" for pooled
    // groups and "_comp_sum_x" for samples.
    my_string const suffix = computation_anchor_suffix(GroupLevel, key);
    print_js_doc_entry(result_doc_context(run), level, suffix.text(), label.text());
}
