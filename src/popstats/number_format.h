// Number formats of the result documents.
//
// The result sections write most values in fixed notation, right-aligned
// with the decimal point shown, in a width that holds for the value alone
// and a precision that stays on the stream: later values written without a
// format of their own take the stream's state, so the flags are added and
// never reset.
#pragma once

#include <ostream>

namespace popstats {

// A value written in fixed notation: the fixed, right and showpoint flags
// and the precision stay on the stream; the width (0: none) holds for this
// value only.
struct Fixed {
    double value;
    int width;
    int precision;
};

// Adds the fixed, right and showpoint flags and sets the precision.
inline void set_fixed(std::ostream& os, int precision)
{
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.setf(std::ios::right, std::ios::adjustfield);
    os.setf(std::ios::showpoint);
    os.precision(precision);
}

inline std::ostream& operator<<(std::ostream& os, Fixed const& f)
{
    set_fixed(os, f.precision);
    os.width(f.width);
    return os << f.value;
}

}  // namespace popstats
