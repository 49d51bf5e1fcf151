// Null distributions of the AMOVA permutation tests: their files and their
// histograms.
//
// With the keep-null-distributions flag of a project, each test writes its
// sorted permuted values into a file named after the result document with
// ".va", ".vb", ".vc" or ".vd" (one per variance component), under a head
// that gives the run date, the number of permutations and the computing
// time; the designs also print a histogram of the null distributions of
// their components into the result document. FloatsAndPops keeps one value
// of the test of samples among groups with the arrangement of samples that
// produced it, so that its file can show each arrangement.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "foundation/my_string.h"

class Population;

// Writes value and a newline into the std::ostream that stream points to,
// then flushes: fixed notation, precision 10, width 13, right-aligned, an
// explicit plus sign, fill '0'; these flags stay set on the stream.
// 0.125 gives "+0.1250000000".
void print_TAV_DOUBLE(double& value, void* stream);

// One permuted value of the test of samples among groups and the index of
// the sample found at each position of the sample table.
struct FloatsAndPops {
    // Stores value and count and the indexes of the first count samples of
    // table.
    FloatsAndPops(double& value, int count, Population** table);

    double value;
    std::vector<int> pops;
    int count;

    bool operator<(FloatsAndPops const& other) const { return value < other.value; }
};

namespace amova {

// The histogram of one null distribution: B classes, each with its lower
// bound (single precision) and its count of values.
class NullHistogram {
public:
    NullHistogram() = default;
    explicit NullHistogram(int bins);

    // Lays the classes out from the first and last of the n sorted values
    // (width (max - min) / (B - 2), bound i = min + i * width) and counts
    // each value in the first class i <= B - 2 with bound i <= v <
    // bound i + 1; the last class stays empty. A value that the rounded
    // bounds leave outside (below bound 0, or at bound B - 1 or past it when
    // the width is 0) counts in the nearest class, 0 or B - 2, so the
    // counts sum to n. Nothing when n is 0.
    void fill(double const* sorted, long n);

    int bins() const { return static_cast<int>(bounds_.size()); }
    float bound(int i) const { return bounds_[i]; }
    std::int64_t count(int i) const { return counts_[i]; }
    // bound i plus half the width of class 0.
    double midpoint(int i) const;

private:
    std::vector<float> bounds_;
    std::vector<std::int64_t> counts_;
};

// A histogram column: the component's name ("Va") and its classes.
struct HistogramColumn {
    char const* name;
    NullHistogram const* histogram;
};

// The histogram section of a design: title, header and one line per class
// with the midpoint and the count of every column. The columns share one
// number of classes.
void print_histogram_table(std::ostream& os, std::vector<HistogramColumn> const& columns);

// "\nObserved  values:", its underline and "\n<name> : <value>" per column
// with precision 8, then the precision back to 5 and a newline.
void print_observed_values(std::ostream& os, std::vector<char const*> const& names,
                           std::vector<double> const& values);

// The head of a null-distribution file: creation time, number of
// permutations, computing time and the component's title ("Results : Va").
void write_null_file_head(std::ostream& os, my_string const& run_date, std::int64_t run, long ms,
                          char const* component);

// Name of component 0 .. 3: "Va" .. "Vd".
char const* component_name(int component);

}  // namespace amova
