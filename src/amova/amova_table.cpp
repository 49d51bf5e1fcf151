/*
 * Collects the AMOVA records of the loci and prints them as tables, one line per locus. Adding a
 * record folds its permuted values into running sums over the loci and then empties them, so the
 * permuted values are not kept locus by locus. The printers take their columns from the first
 * record, so the records of one table need the same design. Indices are printed through a check of
 * their variance denominators, which turns an undefined index and its p-value into NaN.
 */
#include "amova/amova_table.h"

#include <iomanip>
#include <limits>

#include "amova/amova_individuals.h"
#include "amova/amova_tables.h"
#include "foundation/fixed_format.h"

namespace amova {

// The second list gives, for each caption, the 1-based record row that holds its sum of squares;
// d.f. and components are instead read by caption position. For type 6, levels 3 and 4 pair the
// sums of rows 3 and 4 with the d.f. and components of rows 1 and 2. An unknown type gives empty
// captions, which the callers test.
TableLayout table_layout(int t)
{
    switch (t) {
    case 1: return {{"Among populations:", "Within populations:"}, {2, 3}, {FST_index}};
    case 7:
    case 8: return {{"Among Populations:", "Within Populations:"}, {2, 3}, {FST_index}};
    case 2:
        return {{"Among populations:", "Among Individuals:", "Within Individuals:"}, {2, 3, 4},
                {FIS_index, FST_index, FIT_index}};
    case 3:
    case 5:
    case 9:
        return {{"Among Groups:", "Among Population:", "Within Populations:"}, {1, 2, 3},
                {FSC_index, FST_index, FCT_index}};
    case 4:
        return {{"Among Groups:", "Among Population:", "Within Populations:", "Within Individuals:"}, {1, 2, 3, 4},
                {FIS_index, FSC_index, FCT_index, FIT_index}};
    case 6: return {{"Among Individuals:", "Within Individuals:"}, {3, 4}, {FIS_index}};
    default: return {};
    }
}

char const* index_name(int index)
{
    // This order must match the index constants and the two value arrays below, since one number
    // addresses all three without a range check.
    static char const* const names[] = {"FST", "FSC", "FCT", "FIT", "FIS"};
    return names[index];
}

double index_value(amova_results const& r, int index)
{
    double const values[] = {r.FST, r.FSC, r.FCT, r.FIT, r.FIS};
    return values[index];
}

double index_p_value(amova_results const& r, int index)
{
    double const values[] = {r.p_FST, r.p_FSC, r.p_FCT, r.p_FIT, r.p_FIS};
    return values[index];
}

// Gives the sum of variance components that an index is divided by, which depends on the design.
// With components 1, 2, 3, 4 in type 4, FSC is over 2 + 3 + 4 = 9, FIS over 3 + 4 = 7, and FST,
// FCT and FIT over Vt.
double index_denominator(int t, int index, double const V[4], double Vt)
{
    if (index == FSC_index) return t == 4 ? V[1] + V[2] + V[3] : V[1] + V[2];
    if (index != FIS_index) return Vt;
    switch (t) {
    case 2: return V[1] + V[2];
    case 4: return V[2] + V[3];
    case 6: return V[0] + V[1];
    default: return Vt;
    }
}

double index_or_undefined(int t, int index, double value, double const V[4], double Vt)
{
    return amova::index_or_undefined(value, index_denominator(t, index, V, Vt), Vt);
}

namespace {

// Relies on the record's own type code, so that code must be stored first; with code 0, FIS would
// be tested against the total variance.
bool record_index_defined(amova_results const& r, int index)
{
    double const V[4] = {r.row[0].v, r.row[1].v, r.row[2].v, r.row[3].v};
    return index_defined(index_denominator(r.design_type, index, V, r.total.v), r.total.v);
}

}  // namespace

double defined_index_value(amova_results const& r, int index)
{
    return record_index_defined(r, index) ? index_value(r, index) : std::numeric_limits<double>::quiet_NaN();
}

// The p-value follows its index: whatever number the record holds, such as the default 0, is
// withheld when the index is undefined.
double defined_index_p_value(amova_results const& r, int index)
{
    return record_index_defined(r, index) ? index_p_value(r, index) : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace amova

namespace {

char const* const component_names[] = {"Va", "Vb", "Vc", "Vd"};

}  // namespace

void AMOVA_table::add(std::unique_ptr<amova_results> record)
{
    // Must be read before the loop below empties the array; later loci do not change it.
    if (LocusResults.count() == 0) permutations_ = record->null_distribution[0].count();
    for (int r = 0; r < 4; ++r) {
        MY_TArrayAsVector<double>& null = record->null_distribution[r];
        std::vector<double>& sums = null_sums_[r];
        if (static_cast<long>(sums.size()) < null.count()) sums.resize(static_cast<std::size_t>(null.count()), 0.0);
        // Adds up the values of the same permutation number over the loci: {0.1, 0.2} and {0.3,
        // 0.4} give {0.4, 0.6}. A shorter array adds nothing to the remaining positions.
        for (long k = 0; k < null.count(); ++k) sums[static_cast<std::size_t>(k)] += null[k];
        null.Reallocate(0);
    }
    // The list takes ownership only when Add returns non-zero; otherwise the unique_ptr still
    // deletes the record.
    if (LocusResults.Add(record.get()) != 0) record.release();
}

double AMOVA_table::null_sum(int r, std::int64_t k) const
{
    std::vector<double> const& sums = null_sums_[r];
    // A component without permuted values, or a k past the end, reads as 0; k must not be
    // negative.
    return k < static_cast<std::int64_t>(sums.size()) ? sums[static_cast<std::size_t>(k)] : 0.0;
}

void AMOVA_table::print_table_header(std::ostream& out) const
{
    if (LocusResults.count() == 0) return;
    int const w = ColumnWidth;
    amova::TableLayout const layout = amova::table_layout(LocusResults[0]->design_type);
    if (layout.captions.empty()) {
        out << "Invalid AMOVA case" << std::endl;
        return;
    }
    out.setf(std::ios::right, std::ios::adjustfield);
    for (std::size_t c = 0; c < layout.captions.size(); ++c)
        out << std::setw(c == 0 ? w + 10 : 3 * w + 10) << layout.captions[c];
    out << std::setw(2 * w + 20) << "Fixation indices:" << std::endl;
    // From here the widths repeat those of the cells in print_table, so both must change together.
    out << std::setw(7) << "Locus";
    for (std::size_t c = 0; c < layout.captions.size(); ++c)
        out << std::setw(w) << "SSD" << std::setw(7) << "d.f." << std::setw(w) << component_names[c] << std::setw(w)
            << "% variation";
    for (int index : layout.indices) out << std::setw(10) << amova::index_name(index) << std::setw(10) << "P-value";
    out << std::endl;
}

void AMOVA_table::print_table(std::ostream& out) const
{
    if (LocusResults.count() == 0) return;
    int const w = ColumnWidth;
    amova::TableLayout const layout = amova::table_layout(LocusResults[0]->design_type);
    for (long k = 0; k < LocusResults.count(); ++k) {
        amova_results const& r = *LocusResults[k];
        // Leaves out loci without variation: the one-group and one-sample kernels store 1e-18 for
        // a total of 0, which is below this limit. The negated test also drops a NaN total.
        if (!(r.total.v > 1e-17)) continue;
        if (layout.captions.empty()) {
            out << "Invalid AMOVA case" << std::endl;
            continue;
        }
        out.setf(std::ios::fixed, std::ios::floatfield);
        out.setf(std::ios::showpoint);
        out.setf(std::ios::right, std::ios::adjustfield);
        out.precision(5);
        out << std::setw(7) << r.locus_index + 1;
        for (std::size_t c = 0; c < layout.levels.size(); ++c)
            out << CellWidth{w} << r.row[layout.levels[c] - 1].ss << CellWidth{7} << r.row[c].df << CellWidth{w}
                << r.row[c].v << CellWidth{w} << r.row[c].v / r.total.v * 100;
        for (int index : layout.indices) {
            amova::number(out, amova::defined_index_value(r, index), 10, 5);
            amova::number(out, amova::defined_index_p_value(r, index), 10, 5);
        }
        out << std::endl;
    }
}

void AMOVA_table::print_Fst_per_pop_table(std::ostream& out, int width, bool relative) const
{
    if (LocusResults.count() == 0) return;
    // This is the number of samples when the top row is the among-samples source: 4 d.f. mean 5
    // samples.
    long const samples = LocusResults[0]->row[0].df + 1;
    out.setf(std::ios::right, std::ios::adjustfield);
    for (long k = 0; k < LocusResults.count(); ++k) {
        amova_results const& r = *LocusResults[k];
        // Tests the sum of squares, not the variance, so a locus with a negative total variance is
        // listed here though print_table leaves it out.
        if (!(r.total.ss > 0)) continue;
        out << std::setw(7) << r.locus_index + 1;
        amova::number(out, amova::defined_index_value(r, amova::FST_index), 14, 5);
        MY_TArrayAsVector<double> const& values = r.pop_values[0];
        for (long j = 0; j < samples && j < values.count(); ++j) {
            // The relative form is the percent deviation from the locus FST: 0.12 against 0.10
            // gives 20. With an FST of 0 no cell is written.
            if (!relative)
                out << CellWidth{width} << std::setprecision(5) << values[j];
            else if (r.FST != 0)
                out << CellWidth{width} << std::setprecision(3) << (values[j] - r.FST) * 100 / r.FST;
        }
        out << "\n";
    }
}

void AMOVA_table::print_Fis_per_pop_table(std::ostream& out, int width, bool relative) const
{
    if (LocusResults.count() == 0) return;
    long const samples = LocusResults[0]->pop_values[1].count();
    out.setf(std::ios::right, std::ios::adjustfield);
    for (long k = 0; k < LocusResults.count(); ++k) {
        amova_results const& r = *LocusResults[k];
        if (!(r.total.ss > 0)) continue;
        double const fis = amova::defined_index_value(r, amova::FIS_index);
        out << std::setw(7) << r.locus_index + 1;
        amova::number(out, fis, 14, 5);
        MY_TArrayAsVector<double> const& values = r.pop_values[1];
        for (long j = 0; j < samples; ++j) {
            // The first locus fixes the number of columns; a locus with fewer values gets the
            // not-available marker in the rest.
            double const v = amova::population_FIS_or_undefined(j < values.count() ? values[j] : amova::fis_not_available);
            // A NaN FIS passes the test against 0 but carries through the subtraction, so the cell
            // is NaN, as for an FIS of 0. A value of 0.3 against 0.2 gives 50; a negative FIS
            // reverses the sign, so 0.1 against -0.2 gives -150.
            if (!relative)
                amova::number(out, v, width, 5);
            else
                amova::number(out, fis != 0 ? (v - fis) * 100 / fis : std::numeric_limits<double>::quiet_NaN(), width, 3);
        }
        out << "\n";
    }
}
