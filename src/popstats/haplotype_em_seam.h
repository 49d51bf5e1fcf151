// The estimation of haplotype frequencies by EM that the likelihood-ratio
// test of linkage disequilibrium on unphased genotypes calls.
//
// The test needs, for a list of phenotypes restricted to one or two loci,
// the maximum log-likelihood under free haplotype frequencies (several
// random starts, no inbreeding), with the estimated haplotypes left in a
// list. That estimation belongs to the haplotype-frequency subsystem; the
// test reaches it through this one pointer, which points at the sample's
// EM and which a test may set to an estimator of its own. While it is null
// the test cannot run and says so in the log.
#pragma once

class Population;
class TPhenDB;
class TPopHaploDB;
class settings;

namespace popstats {

// Estimates the haplotype frequencies of `phenotypes` into `haplotypes`
// from `starts` random starts of at most maxIterations iterations each,
// stopping a start when the likelihood changes by less than epsilon.
// Returns the best log-likelihood, -1000 after a stop request.
using HaplotypeEm = double (*)(Population& sample, TPhenDB& phenotypes, TPopHaploDB& haplotypes, settings& s,
                               int starts, int maxIterations, double epsilon);

// The estimator the linkage tests call.
extern HaplotypeEm haplotype_em;

}  // namespace popstats
