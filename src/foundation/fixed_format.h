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
    int width;       // for this value only; 0 keeps the stream's own (none, or a CellWidth's)
    int precision;
};

inline std::ostream& operator<<(std::ostream& os, Fixed const& f)
{
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.setf(std::ios::right, std::ios::adjustfield);
    os.setf(std::ios::showpoint);
    os.precision(f.precision);
    if (f.width != 0) os.width(f.width);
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
    os << std::right;
    if (v.width != 0) os.width(v.width);
    return os << "N.A.";
}

// A cell of a table: `out << CellWidth{10} << value` writes the value
// right-aligned in 10 characters, as std::setw(10) does, when its text is
// shorter than that, and after one blank when it is not, so that a cell
// never runs into the one before it however large its value grows. A
// Fixed or FixedOrNA of width 0 written next takes this width.
struct CellWidth {
    int width;
};

inline std::ostream& operator<<(std::ostream& os, CellWidth const& c)
{
    os << ' ';
    os.width(c.width - 1);
    return os;
}

// Fixed{value, width, precision} as a cell of a table (see CellWidth).
struct FixedCell {
    double value;
    int width;
    int precision;
};

inline std::ostream& operator<<(std::ostream& os, FixedCell const& c)
{
    return os << CellWidth{c.width} << Fixed{c.value, 0, c.precision};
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
