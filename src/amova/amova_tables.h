// The result tables that every AMOVA design prints: the design's heading
// with the citations of the method, the table of sources of variation with
// their degrees of freedom, sums of squares, variance components and
// percentages, and the lines of the fixation indices.
//
// Numbers are right-aligned in fixed notation with the decimal point shown:
// degrees of freedom in the width each row gives, sums of squares in 15
// columns with 3 decimals, components in 15 with 5, percentages (100 x
// component / total) in 17 with 2, indices in 12 with 5.
#pragma once

#include <initializer_list>
#include <ostream>

namespace amova {

// One row of a design's table.
struct TableRow {
    char const* source;   // the source's lines, e.g. " Among\n populations"
    int df;
    int df_width;         // 7 after a source ending in "populations" or "individuals", 12 after "groups"
    double ss;
    double v;
    char const* name;     // "Va" .. "Vd"
    char const* end;      // "\n\n" between rows, "\n" after the last
};

// One fixation index: its name ("FST") and value.
struct IndexLine {
    char const* name;
    double value;
};

// Fixed notation, decimal point shown, right alignment.
void table_format(std::ostream& out);
// value in width columns with decimals decimals; "N.A." for NaN (a value
// not defined, such as no_level).
std::ostream& number(std::ostream& out, double value, int width, int decimals);

// Whether a total variance defines the shares of it: with no variation at
// all (the designs store 1e-18 for a total of 0) the percentages of
// variation and the fixation indices are 0 / 0, printed "N.A.".
bool total_defined(double v_total);
// value where the total variance defines it, else NaN.
double share_or_undefined(double value, double v_total);
// Whether an index whose denominator is the sum of components denominator
// (Vb + Vc for FSC, Vc + Vd for FIS) is defined: that sum and the total
// variance are not 0. With no variation below a level (all the variance
// among groups, or among samples) the index is 0 / 0, printed "N.A.".
bool index_defined(double denominator, double v_total);
// value where index_defined, else NaN.
double index_or_undefined(double value, double denominator, double v_total);

// "AMOVA design and results :" between its rules, then the three citations
// of the method; leaves the stream in the table format.
void print_design_heading(std::ostream& out);

// The rule and column heads, the rows, the rule, the total (d.f. in 13
// columns, sum of squares, total variance) and the rule that closes it.
void print_variation_table(std::ostream& out, std::initializer_list<TableRow> rows, int df_total,
                           double ss_total, double v_total);

// " Fixation Indices", one "      FST : " line per index ("N.A." when the
// total variance v_total is not defined), and the closing rule (flushed).
void print_index_lines(std::ostream& out, std::initializer_list<IndexLine> indices, double v_total);

// The closing rule of a table, flushed.
void print_closing_rule(std::ostream& out);

// The line that says why the population-specific FST indices asked for
// (PopSpecificFST) are missing from a design (type code of amova_results)
// that does not compute them: a structure of several groups, or an AMOVA
// at the individual level. Nothing for the other designs.
void print_population_specific_fst_absence(std::ostream& out, int design);

}  // namespace amova
