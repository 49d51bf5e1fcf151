// Number formats of the result document and the batch summary files.
//
// A value is written with fixed notation, right alignment and a shown
// decimal point added to the stream's flags, its own width and precision.
// The flags and the precision stay on the stream afterwards, as every
// section of the result document expects; the width holds for the one
// value.
#pragma once

#include <iomanip>
#include <ostream>

#include "foundation/fixed_format.h"

namespace popstats {

using ::Fixed;

// Adds the fixed, right and showpoint flags and sets the precision, for
// the values written after it without a format of their own.
inline void set_fixed(std::ostream& os, int precision)
{
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.setf(std::ios::right, std::ios::adjustfield);
    os.setf(std::ios::showpoint);
    os.precision(precision);
}

// A line end that flushes: the result document and the summary files are
// read while a long run goes on.
inline std::ostream& line_end(std::ostream& os)
{
    return os << '\n' << std::flush;
}

}  // namespace popstats
