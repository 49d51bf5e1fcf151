#include "amova/null_distributions.h"

#include <algorithm>
#include <iomanip>
#include <string>

#include "amova/amova.h"
#include "foundation/fixed_format.h"
#include "project/population.h"

namespace {

// Writes value in the format of the null-distribution files (the flags stay
// set on the stream).
void write_tav_value(std::ostream& os, double value)
{
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.setf(std::ios::right, std::ios::adjustfield);
    os.setf(std::ios::showpos);
    os.precision(10);
    os.fill('0');
    os.width(13);
    os << value;
}

}  // namespace

void print_TAV_DOUBLE(double& value, void* stream)
{
    std::ostream& os = *static_cast<std::ostream*>(stream);
    write_tav_value(os, value);
    os << '\n' << std::flush;
}

FloatsAndPops::FloatsAndPops(double& value_, int count_, Population** table)
    : value(value_), count(count_)
{
    pops.reserve(static_cast<std::size_t>(count_ > 0 ? count_ : 0));
    for (int i = 0; i < count_; ++i) pops.push_back(table[i]->index);
}

namespace amova {

NullHistogram::NullHistogram(int bins)
    : bounds_(static_cast<std::size_t>(bins > 0 ? bins : 0), 0.0f),
      counts_(static_cast<std::size_t>(bins > 0 ? bins : 0), 0)
{
}

void NullHistogram::fill(double const* sorted, long n)
{
    int const classes = bins();
    if (n <= 0 || classes < 3) return;
    double const min = sorted[0];
    double const max = sorted[n - 1];
    float const width = static_cast<float>((max - min) / (classes - 2));
    for (int i = 0; i < classes; ++i) bounds_[i] = static_cast<float>(min + i * width);
    // The class of v is the last i <= B - 2 whose bound is at most v: the
    // first bound above v among bounds 1 .. B - 2 closes it. A value below
    // bound 0 (the smallest value when rounding to single precision moved
    // its bound above it) counts in class 0, and one at or past bound B - 2
    // in class B - 2 (all values when they are equal and the width is 0).
    auto const first = bounds_.begin() + 1;
    auto const last = bounds_.end() - 1;
    for (long k = 0; k < n; ++k) {
        double const v = sorted[k];
        auto const above = std::upper_bound(first, last, v, [](double x, float b) { return x < b; });
        ++counts_[static_cast<std::size_t>(above - first)];
    }
}

double NullHistogram::midpoint(int i) const
{
    return static_cast<double>(bounds_[i]) + static_cast<double>(bounds_[1] - bounds_[0]) * 0.5;
}

void print_histogram_table(std::ostream& os, std::vector<HistogramColumn> const& columns)
{
    os << "\n\nHistogram of variance components null distributions\n" << std::string(51, '=') << "\n\n";
    os.setf(std::ios::right, std::ios::adjustfield);
    for (HistogramColumn const& column : columns) os << std::setw(10) << " " << std::setw(10) << column.name;
    os << '\n';
    int const classes = columns.empty() ? 0 : columns.front().histogram->bins();
    os.setf(std::ios::fixed, std::ios::floatfield);
    for (int i = 0; i < classes; ++i) {
        for (HistogramColumn const& column : columns)
            os << CellWidth{10} << column.histogram->midpoint(i) << CellWidth{10} << column.histogram->count(i);
        os << '\n';
    }
}

void print_observed_values(std::ostream& os, std::vector<char const*> const& names,
                           std::vector<double> const& values)
{
    os << "\nObserved  values:" << "\n-----------------";
    os.precision(8);
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) os << '\n' << names[i] << " : " << values[i];
    os.precision(5);
    os << '\n';
}

void write_null_file_head(std::ostream& os, my_string const& run_date, std::int64_t run, long ms,
                          char const* component)
{
    os << "File creation time    " << run_date << '\n'
       << std::string(47, '=') << "\n\n"
       << "Number of permutations : " << run << '\n'
       << "Time for computation   : " << ms << " ms\n\n"
       << "Results : " << component << '\n'
       << "============\n"
       << '\n';
}

char const* component_name(int component)
{
    static char const* const names[] = {"Va", "Vb", "Vc", "Vd"};
    return component >= 0 && component < 4 ? names[component] : "";
}

}  // namespace amova

void Amova::print_p(FloatsAndPops& record, std::ostream* os)
{
    std::ostream& out = *os;
    out << '[';
    int position = 0;
    for (std::size_t g = 0; g < group_members.size(); ++g) {
        if (g > 0) out << "],[";
        for (std::size_t m = 0; m < group_members[g].size(); ++m, ++position) {
            if (m > 0) out << ',';
            if (position < record.count) out << record.pops[position] + 1;
        }
    }
    out << "]\t\t";
    write_tav_value(out, record.value);
    out.unsetf(std::ios::showpos);
    out << std::endl;
}

// The samples are listed by their numbers, the numbers that the lines of
// the test of samples among groups show: sample i is the one whose index is
// i - 1 (the driver numbers the structure's samples in group order).
void Amova::print_popvect(std::ostream* os)
{
    std::ostream& out = *os;
    out << "\nList of populations:\n" << '\n';
    int const count = static_cast<int>(population_table.size());
    for (int i = 1; i <= count; ++i) {
        out << "   " << i << " : ";
        for (Population const* sample : population_table)
            if (sample && sample->index == i - 1) out << sample->name;
        out << '\n';
    }
    out << "\n\n";
}
