// amova_results: the stored outcome of one analysis of molecular variance.
//
// The AMOVA driver of a project hands a record to the AMOVA object, which
// fills it with the design's table, fixation indices and null
// distributions when the analysis runs; the locus-by-locus and averaged
// tables read the records back. Until the analysis itself is available the
// record carries nothing.
#pragma once

struct amova_results {};
