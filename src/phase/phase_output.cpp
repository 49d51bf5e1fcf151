/*
 * Builds the lines shared by the estimation sections and picks the message for a section without
 * an estimate. write_em_head writes the copies, starts and maxima, then hands epsilon to
 * write_epsilon, which adds scientific notation to the stream and leaves it there. add_float_flags
 * keeps its state in the stream itself, so the order in which sections add notations decides how
 * later numbers look.
 */
#include "phase/phase_output.h"

#include <cfloat>
#include <iomanip>
#include <sstream>

namespace {

// The stream slot that marks "fixed and scientific both added".
int both_notations_slot()
{
    // xalloc hands out a new index at each call; the static keeps one slot for all streams.
    static int const slot = std::ios_base::xalloc();
    return slot;
}

}  // namespace

namespace phase {

void add_float_flags(std::ostream& out, std::ios::fmtflags flags)
{
    std::ios::fmtflags const notation = flags & std::ios::floatfield;
    // The notation bits are held back here, because setting both would select hexadecimal output.
    out.setf(flags & ~std::ios::floatfield);
    if (notation == 0) return;
    long& both = out.iword(both_notations_slot());
    std::ios::fmtflags const current = out.flags() & std::ios::floatfield;
    // The mark only holds while nobody has chosen a notation since.
    if (both != 0 && current == 0) return;
    std::ios::fmtflags const combined = current | notation;
    if (combined == (std::ios::fixed | std::ios::scientific)) {
        out.unsetf(std::ios::floatfield);
        both = 1;
        return;
    }
    out.setf(combined, std::ios::floatfield);
    both = 0;
}

char const* why_not_estimated(double used, double lnL)
{
    // The negated test also catches NaN. It comes first, so a failed estimation with used at 0
    // reports the failure.
    if (!(lnL > -static_cast<double>(FLT_MAX))) return estimation_failed;
    if (!(used > 0.0)) return not_estimated;
    return nullptr;
}

void write_em_head(std::ostream& out, double geneCopies, double used, int starts, int maxima, double epsilon)
{
    out << "No. of gene copies in sample                : " << Plain{geneCopies, 15} << "\n";
    write_copies_used(out, geneCopies, used);
    out << "No. of random initial conditions for EM     : " << starts << "\n"
        << "No. of different maximum likelihoods found  : " << maxima << "\n"
        << "Epsilon value for stopping iterations       : ";
    write_epsilon(out, epsilon);
    out << "\n";
}

void write_epsilon(std::ostream& out, double epsilon)
{
    add_float_flags(out, std::ios::scientific);
    // A separate stream keeps the flags and precision of out from changing the digits.
    std::ostringstream text;
    text << std::scientific << std::setprecision(6) << epsilon;
    out << text.str();
}

}  // namespace phase
