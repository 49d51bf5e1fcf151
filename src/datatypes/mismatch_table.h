// The mismatch-distribution results of the microsatellite and standard
// sequences: the table of observed and expected counts of pairwise
// differences, the observed mean and variance, and the sudden-expansion fit
// with its goodness-of-fit test, as the mismatch analysis left them in the
// sample's members.
#pragma once

#include <ostream>

class PopGenetics;

namespace datatypes {

// The table of observed and expected counts under its head: from class 0
// to the last mismatch class (the largest pairwise difference when that is
// not positive), or a single row of all n(n - 1)/2 pairs at class 0 when
// there is no class or no counts.
void write_mismatch_table(std::ostream& out, PopGenetics const& p);

// The observed mean and variance, each on its line after a blank line (N.A.
// for fewer than two gene copies or without a distribution); without a
// distribution, why (its distance matrix not computed, or its haplotypes
// too far apart) and that no demographic parameter is estimated, the last
// line left open.
void write_mismatch_moments(std::ostream& out, PopGenetics const& p, bool distribution);

// Writes the table from class 0 to the last mismatch class (the largest
// pairwise difference when that is not positive), or a single row of all
// n(n - 1)/2 pairs at class 0 when there is no class or no counts, then the
// observed mean and variance and the fit of Rogers' sudden-expansion model
// (or why it cannot be estimated or tested). Without a distribution, the
// moments N.A. and why there is no fit only.
void write_mismatch_results(std::ostream& out, PopGenetics const& p, bool distribution);

}  // namespace datatypes
