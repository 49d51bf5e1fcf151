// Fixed: a number written in the result documents' fixed format.
//
// The result document and the batch summary files keep one number format
// for a whole run: each value that has a format of its own adds the fixed,
// right-alignment and show-point flags to the stream and sets the
// precision, and these stay in force for whatever is written next; the
// width holds for this value only. Writing `out << Fixed{value, 12, 5}`
// does exactly that.
#pragma once

#include <iomanip>
#include <ostream>
#include <sstream>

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

// A value that may not have been computed: written as Fixed{value, width,
// precision} when it was, else "N.A." right-aligned in width (the stream's
// number format then stays as it was).
struct FixedOrNA {
    bool computed;
    double value;
    int width;
    int precision = 5;
};

inline std::ostream& operator<<(std::ostream& os, FixedOrNA const& v)
{
    if (v.computed) return os << Fixed{v.value, v.width, v.precision};
    return os << std::right << std::setw(v.width) << "N.A.";
}

// A value written as a stream writes a double of its own, with at most
// precision significant digits (9, 0.05, 1e-07), whatever number format an
// earlier value left on the stream, which stays as it was: for counts and
// settings that a section lists before its statistics.
struct Plain {
    double value;
    int precision = 6;
};

inline std::ostream& operator<<(std::ostream& os, Plain const& v)
{
    std::ostringstream text;
    text.precision(v.precision);
    text << v.value;
    return os << text.str();
}
