// Across-sample summary tables: the pieces shared by every table of the
// section that closes a pass (one column per sample, then "Mean" and
// "s.d." over the samples and, for the locus-by-locus tables, a column
// computed from the pooled allele counts).
//
// SummaryTable writes one table: its anchor and navigation entry, its
// title, its XML element, its dash lines, its header and its rows. The
// document stream keeps the number format the table leaves, as the
// sections after it expect.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/my_string.h"
#include "popstats/allele_tables.h"

class PopGenetics;
class Samples;
class TLocus;
class settings;

// n characters '-' and a line end (only the line end for n <= 0).
std::ostream& printLine(std::ostream& os, int n);

// The unbiased gene diversity of the allele counts c_i of a locus, with N
// their sum: (1 - sum (c_i / N)^2) N / (N - 1); 0 when N <= 1 or the locus
// holds no allele. `missing` is not used.
double computeHeterozygosity(TLocus* locus, char missing);

namespace summaries {

// The statistics of sample i of the collection.
PopGenetics& stats_of(Samples& samples, long i);

// One value per sample.
std::vector<double> per_sample(Samples& samples, std::function<double(PopGenetics&)> const& value);

// One value per sample, none where defined() is false (an undefined
// statistic, which a defined_row shows as "N.A.").
std::vector<std::optional<double>> per_sample_where(Samples& samples,
                                                    std::function<bool(PopGenetics&)> const& defined,
                                                    std::function<double(PopGenetics&)> const& value);

// The one rule for a row of values of which some may be undefined (a
// statistic the sample cannot define, or a test that did not run): the
// Mean and s.d. of popstats::mean_and_sd over the defined values, so no
// Mean without any and no s.d. without two: the s.d. of a single value is
// no 0.
using MeanSd = popstats::MeanSd;
MeanSd mean_sd(std::vector<std::optional<double>> const& values);
// Every value defined.
MeanSd mean_sd(std::vector<double> const& values);

// A cell of a sample column: a text (such as "N.A."), an integer or a real
// with its number of decimals (what ran before never changes them).
struct Cell {
    enum Kind { text, integer, real } kind = real;
    double value = 0.0;
    std::string label;
    int decimals = 0;
    static Cell Int(double v) { return {integer, v, "", 0}; }
    static Cell Real(double v, int decimals) { return {real, v, "", decimals}; }
    static Cell Text(std::string t) { return {text, 0.0, std::move(t), 0}; }
    // A value, or "N.A." where it is undefined.
    static Cell Defined(std::optional<double> v, int decimals)
    {
        return v ? Real(*v, decimals) : Text("N.A.");
    }
};

class SummaryTable {
public:
    struct Spec {
        char const* title;
        char const* key;         // anchor key
        char const* treeTitle;   // navigation entry
        char const* xmlElement;  // null: the table has none
        char const* xmlValue;    // value of the attribute "samp"
        char const* labelHeading;
        int labelWidth;
        char const* totalHeading;   // null: no total column
    };

    // Where one table departs from the shared layout of its element: an
    // empty line after the opening text, and the closing text written
    // before the closing dash line instead of after it.
    struct Layout {
        bool blankAfterOpen = false;
        bool closeBeforeRule = false;
    };

    // Writes the anchor, the title, the element's opening text (or a line
    // end), the dash line, the header row and the second dash line.
    SummaryTable(Samples& samples, settings& s, std::ostream& out, int columnWidth, Spec const& spec,
                 Layout layout);
    SummaryTable(Samples& samples, settings& s, std::ostream& out, int columnWidth, Spec const& spec)
        : SummaryTable(samples, s, out, columnWidth, spec, Layout{false, false})
    {
    }
    int width() const { return width_; }
    // One row: label, sample cells, then the statistics cells (Mean, s.d.
    // and the total, when given), each right-aligned in 12, then tail.
    void row(std::string const& label, std::vector<Cell> const& cells, std::vector<Cell> const& statistics,
             std::string const& tail = "");
    // A row in which a sample without a value (an undefined statistic)
    // shows "N.A."; cell() writes the others. Mean and s.d. follow
    // mean_sd, with statDecimals decimals; then the total cell, when given,
    // and tail.
    void defined_row(std::string const& label, std::vector<std::optional<double>> const& values,
                     std::function<Cell(double)> const& cell, int statDecimals = 5,
                     std::optional<Cell> total = std::nullopt, std::string const& tail = "");
    // The same with the Mean and s.d. over the values of averaged only: a
    // value shown in its cell that is no estimate (the stopping point of a
    // fit that did not converge) stays out of them.
    void defined_row(std::string const& label, std::vector<std::optional<double>> const& values,
                     std::vector<std::optional<double>> const& averaged, std::function<Cell(double)> const& cell,
                     int statDecimals = 5, std::optional<Cell> total = std::nullopt, std::string const& tail = "");
    // The same with reals of `decimals` decimals.
    void defined_row(std::string const& label, std::vector<std::optional<double>> const& values, int decimals,
                     std::optional<Cell> total = std::nullopt);
    // A row of reals, every sample with a value.
    void real_row(std::string const& label, std::vector<double> const& values, int decimals, int statDecimals,
                  std::optional<Cell> total = std::nullopt);
    // A row of integer sample cells, every sample with a value.
    void integer_row(std::string const& label, std::vector<double> const& values, int statDecimals,
                     std::optional<Cell> total = std::nullopt, std::string const& tail = "");
    void dash_line() { printLine(out_, width_); }
    // The closing dash line and the element's closing text.
    void close();

private:
    std::ostream& out_;
    Spec spec_;
    Layout layout_;
    int columnWidth_;
    int width_;
};

// Adds one sample's allele counts, the missing-data state counted as an
// allele, to the pooled allele database: the per-sample allele counting of
// the statistics layer, from the phenotypes of genotypic data and from the
// haplotype entries otherwise.
void recount_sample_alleles(PopGenetics& sample, settings& s);

// The gene copies of all samples pooled by haplotype, for data known only
// by their haplotypes: for each haplotype definition of the samples'
// entries, in order of first appearance, the sum of its counts (definitions
// counted 0 times left out).
std::vector<double> pooled_haplotype_counts(Samples& samples);

// The label of a locus row: the locus number from 1 in 6 characters.
std::string locus_label(int locus);

// The later blocks of the section: the molecular diversity, neutrality-test
// and mismatch-analysis tables, each behind its own gate
// (molecular_summaries.cpp). W is the sample column width.
void write_molecular_summaries(Samples& samples, settings& s, std::ostream& out, int W);

}  // namespace summaries
