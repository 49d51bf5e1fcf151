// The bound on the size of one sample, applied by both readers of sample
// data blocks (the project reader and the identifier-based reader of the
// format translator).
//
// The analyses keep per-gene-copy vectors and walk every gene copy at each
// permutation or bisection step, and the translator's writers write one
// line or record per gene copy; a sample beyond this size (a mistyped count
// such as 1e9) would take the machine's memory or disk, or run for days, so
// it is refused while the block is read.
#pragma once

class Population;

namespace project {

// The most entries (haplotypes, or individuals) one sample may count.
inline constexpr double max_sample_entries = 10000000.0;

// False, after a log line naming the sample and the value read, when an
// entry of count more (read as value) brings a sample that counts `counted`
// entries so far beyond max_sample_entries.
[[nodiscard]] bool within_sample_bound(Population const& p, double value, double counted, double count);

}  // namespace project
