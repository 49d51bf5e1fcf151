// The two pages of the result browser: the frame page (x_main.htm), which
// shows the navigation tree beside the result document, and the tree page
// (x_tree.htm), which loads the browser detection script, the tree script
// and the run's tree data and builds the tree. Both pages are rewritten at
// every run, whether or not the run continues an earlier document.
#pragma once

#include "foundation/my_string.h"
#include "report/result_names.h"

// Writes the frame page and the tree page of the run named by names; the
// frame page's title names project_file (the project path, whose directory
// is left out). Files that cannot be written are passed over silently.
void print_html_frames_output(ResultDocNames const& names, my_string const& project_file);
