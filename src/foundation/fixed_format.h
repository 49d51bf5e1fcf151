// Fixed: a number written in the result documents' fixed format.
//
// The result document and the batch summary files keep one number format
// for a whole run: each value that has a format of its own adds the fixed,
// right-alignment and show-point flags to the stream and sets the
// precision, and these stay in force for whatever is written next; the
// width holds for this value only. Writing `out << Fixed{value, 12, 5}`
// does exactly that.
#pragma once

#include <ostream>

struct Fixed {
    double value;
    int width;       // for this value only; 0 for none
    int precision;
};

inline std::ostream& operator<<(std::ostream& os, Fixed const& f)
{
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.setf(std::ios::right, std::ios::adjustfield);
    os.setf(std::ios::showpoint);
    os.precision(f.precision);
    os.width(f.width);
    return os << f.value;
}
