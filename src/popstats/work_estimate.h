// Work estimate of one sample's within-population analyses.
//
// The progress counters of a run (settings::global_work_to_do and
// global_work_done) are in the units in which the analyses report their
// progress. Before the per-sample pass the sample collection adds, for
// every sample, the work its selected analyses will report: EM and Gibbs
// phase estimation, expansion-fit bootstraps, linkage and Hardy-Weinberg
// Markov chains and the simulations of the neutrality tests.
#pragma once

#include "project/profile_settings.h"

class settings;

namespace popstats {

// The work units of a sample of `loci` loci of data type `type` for the
// analyses s selects; unphased is true for genotypic data of unknown
// gametic phase. An EM window size below 1 counts as 1.
long double work_estimate(settings const& s, int loci, bool unphased, TDataType type);

}  // namespace popstats
