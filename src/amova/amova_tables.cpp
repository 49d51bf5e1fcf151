/*
 * Formats the result tables of an AMOVA design onto the caller's stream, whose formatting flags
 * are the state carried from one call to the next. Figures other than degrees of freedom go
 * through number, which shows NaN as N.A., so the share and index helpers turn an undefined ratio
 * into NaN before it is printed. print_index_lines does not set the notation itself and relies on
 * the flags left by the heading or the variation table.
 */
#include "amova/amova_tables.h"

#include <cmath>
#include <iomanip>
#include <limits>
#include <string>

#include "amova/amova_results.h"
#include "foundation/fixed_format.h"

#include "report/citations.h"

namespace amova {

namespace {

constexpr int rule_width = 70;
char const* const amova_citations[] = {"AMOVA1992", "WeirCockerham1984", "Weir1996"};

std::string const& rule()
{
    static std::string const line(rule_width, '-');
    return line;
}

}  // namespace

void table_format(std::ostream& out)
{
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.setf(std::ios::showpoint);
    out.setf(std::ios::right, std::ios::adjustfield);
}

std::ostream& number(std::ostream& out, double value, int width, int decimals)
{
    out << CellWidth{width};
    if (std::isnan(value)) return out << FixedOrNA{false, value, 0, decimals};
    return out << std::setprecision(decimals) << value;
}

// The magnitude is compared, so a negative total still defines shares; the stored 1e-18 and NaN
// both fail the test.
bool total_defined(double v_total)
{
    return std::fabs(v_total) > 1e-17;
}

double share_or_undefined(double value, double v_total)
{
    return total_defined(v_total) ? value : std::numeric_limits<double>::quiet_NaN();
}

bool index_defined(double denominator, double v_total)
{
    return total_defined(denominator) && total_defined(v_total);
}

// The denominator is held to the same 1e-17 threshold as the total.
double index_or_undefined(double value, double denominator, double v_total)
{
    return index_defined(denominator, v_total) ? value : std::numeric_limits<double>::quiet_NaN();
}

void print_design_heading(std::ostream& out)
{
    out << "\n--------------------------\n" << "AMOVA design and results :\n" << "--------------------------\n\n";
    for (int k = 0; k < 3; ++k) References(out, amova_citations[k], k);
    table_format(out);
}

void print_variation_table(std::ostream& out, std::initializer_list<TableRow> rows, int df_total,
                           double ss_total, double v_total)
{
    table_format(out);
    out << rule() << "\n"
        << " Source of                  Sum of      Variance         Percentage\n"
        << " variation      d.f.        squares     components       of variation\n"
        << rule() << "\n";
    for (TableRow const& row : rows) {
        // setw acts on the degrees of freedom alone, not on the source text before it.
        out << row.source << std::setw(row.df_width) << row.df;
        number(out, row.ss, 15, 3);
        number(out, row.v, 15, 5) << " " << row.name;
        // The quotient is formed before the total is checked, and discarded if undefined. A
        // component of -0.1 in a total of 2 prints -5.00.
        number(out, share_or_undefined(row.v / v_total * 100, v_total), 17, 2) << row.end;
    }
    // " Total" takes 6 columns, so width 13 ends at column 19, as do " populations" with 7 and "
    // groups" with 12.
    out << rule() << "\n" << " Total" << std::setw(13) << df_total;
    number(out, ss_total, 15, 3);
    number(out, v_total, 15, 5) << "\n";
    out << rule() << "\n";
}

void print_index_lines(std::ostream& out, std::initializer_list<IndexLine> indices, double v_total)
{
    out << " Fixation Indices\n";
    for (IndexLine const& index : indices) {
        out << "      " << index.name << " : ";
        // Only the total is checked here; an index whose own denominator is 0 must already arrive
        // as NaN.
        number(out, share_or_undefined(index.value, v_total), 12, 5) << "\n";
    }
    print_closing_rule(out);
}

void print_closing_rule(std::ostream& out)
{
    out << rule() << std::endl;
}

void print_population_specific_fst_absence(std::ostream& out, int design)
{
    switch (design) {
    case amova_results::groups_haplotypes:
    case amova_results::groups_individuals:
    case amova_results::groups_unknown_phase:
        out << "\nPopulation specific FST indices are not computed for a structure of several groups:"
            << "\nthey are computed when all the samples form one group\n";
        break;
    case amova_results::one_group_individuals:
        out << "\nPopulation specific FST indices are not computed at the individual level:"
            << "\nthey are computed on gene copies (IncludeIndividualLevel=0)\n";
        break;
    default:
        break;
    }
}

}  // namespace amova
