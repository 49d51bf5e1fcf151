// Number formats and shared lines of the haplotype-frequency sections.
//
// The result sections of the estimations add format flags to the result
// stream without clearing the others, and the flags stay on the stream for
// whatever is written next. When fixed and scientific notation were both
// added, the stream library this output was designed with printed numbers
// in the general format (printf's %g, with a decimal point under
// showpoint); today's library would print hexadecimal floating point
// instead. add_float_flags keeps the designed output: it remembers on the
// stream that both notations were added and shows that as the general
// format.
#pragma once

#include <ios>
#include <ostream>

#include "foundation/fixed_format.h"

namespace phase {

// Adds flags to out; fixed and scientific accumulate as described above.
void add_float_flags(std::ostream& out, std::ios::fmtflags flags);

// The line that follows the sample's gene copies in every estimation
// section whose estimate left individuals out: the gene copies it used,
// written as the section writes the sample's. Nothing when it used them all.
template <class Number>
void write_copies_used(std::ostream& out, Number geneCopies, Number used)
{
    if (used != geneCopies)
        out << "No. of gene copies used                     : " << Plain{static_cast<double>(used), 15} << "\n";
}

// The epsilon of the estimation in scientific notation with six decimals
// (whatever precision the lines before left), and scientific notation
// added to the stream for the lines that follow.
void write_epsilon(std::ostream& out, double epsilon);

// The head lines shared by the conventional and the zipper sections: the
// gene copies of the sample and those used, the random starts, the
// distinct maxima and the epsilon (scientific notation added).
void write_em_head(std::ostream& out, double geneCopies, double used, int starts, int maxima, double epsilon);

// What an estimation section prints in place of a log-likelihood, and in
// place of its tables, when no individual could be used, or when the
// estimation gave up with an ERROR (too many heterozygous loci, say).
inline constexpr char const* not_estimated =
    "not estimated (every individual has missing data at the loci estimated)";
inline constexpr char const* estimation_failed = "not estimated (the estimation stopped with an ERROR: see the log)";

// Why an estimation that used `used` gene copies and reached the
// log-likelihood lnL gives no estimate, or null when it gives one: an
// estimation that gives up returns -FLT_MAX, the value of no likelihood
// (also when every individual it could use was left out with an ERROR);
// otherwise one that used no gene copy had only individuals with missing
// data.
char const* why_not_estimated(double used, double lnL);
inline constexpr char const* tables_not_estimated = "Haplotype frequencies not estimated";

}  // namespace phase
