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

namespace phase {

// Adds flags to out; fixed and scientific accumulate as described above.
void add_float_flags(std::ostream& out, std::ios::fmtflags flags);

// The head lines shared by the conventional and the zipper sections: the
// gene copies, the random starts, the distinct maxima and the epsilon
// (scientific notation added).
void write_em_head(std::ostream& out, double geneCopies, int starts, int maxima, double epsilon);

}  // namespace phase
