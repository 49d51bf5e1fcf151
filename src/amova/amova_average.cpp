// The AMOVA averaged over loci: the variance components of every analysed
// locus summed, the fixation indices as ratios of the sums (each a weighted
// average of the per-locus index, each locus weighted by the denominator of
// that index), their percentiles over 20000 bootstrap replicates of the
// loci, and permutation tests of the mean component over loci built from
// the per-locus null distributions.
#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <string>
#include <vector>

#include "amova/amova_table.h"
#include "amova/amova_tables.h"
#include "foundation/fixed_format.h"
#include "project/samples.h"
#include "config/settings.h"

namespace {

constexpr int bootstraps = 20000;

// One row of the table of sources: its label texts, the level of its sum
// of squares (1 .. 4) and its component (row 0 .. 3).
struct SourceRow {
    char const* label;
    int level;
    int component;
};

// One permutation test: its label, the component tested, its tail and
// the index it tests (no test of an index that is 0 / 0).
struct AverageTest {
    char const* label;
    int component;
    bool upper;
    int index;
};

// The indices of a design, in the order of its lines, its bootstrap blocks
// and its tests.
struct AverageLayout {
    std::vector<SourceRow> rows;
    std::vector<int> lines;        // index lines
    std::vector<int> bootstrap;    // bootstrap blocks
    std::vector<AverageTest> tests;
    bool wide_label = false;       // the single index line has seven leading blanks
};

using amova::FCT_index;
using amova::FIS_index;
using amova::FIT_index;
using amova::FSC_index;
using amova::FST_index;

char const* const among_groups = " Among\n groups";
char const* const among_populations_in_groups = "\n\n Among\n populations\n within\n groups";
char const* const among_individuals = "\n\n Among\n individuals\n within\n populations";

AverageTest const va_fst{"Va and FST : P(rand. value > obs. value)  = ", 0, true, FST_index};

AverageLayout average_layout(int t)
{
    switch (t) {
    case 1:
    case 7:
        return {{{" Among\n populations", 2, 0}, {"\n\n Within\n populations", 3, 1}}, {FST_index}, {FST_index},
                {va_fst}, true};
    case 2:
        return {{{" Among\n populations", 2, 0}, {among_individuals, 3, 1}, {"\n\n Within\n individuals", 4, 2}},
                {FIS_index, FST_index, FIT_index},
                {FIT_index, FST_index, FIS_index},
                {{"Vb and FIS : P(rand. value > obs. value)  = ", 1, true, FIS_index},
                 va_fst,
                 {"Vc and FIT : P(rand. value &lt; obs. value)  = ", 2, false, FIT_index}}};
    case 3:
    case 5:
        return {{{among_groups, 1, 0}, {among_populations_in_groups, 2, 1}, {"\n\n Within\n populations", 3, 2}},
                t == 3 ? std::vector<int>{FSC_index, FST_index, FCT_index}
                       : std::vector<int>{FST_index, FSC_index, FCT_index},
                {FCT_index, FST_index, FSC_index},
                {{"Vc and FST : P(rand. value &lt; obs. value)  = ", 2, false, FST_index},
                 {"Vb and FSC : P(rand. value > obs. value)  = ", 1, true, FSC_index},
                 {"Va and FCT : P(rand. value > obs. value)  = ", 0, true, FCT_index}}};
    case 4:
        return {{{among_groups, 1, 0},
                 {among_populations_in_groups, 2, 1},
                 {among_individuals, 3, 2},
                 {"\n Within\n individuals", 4, 3}},
                {FIS_index, FSC_index, FCT_index, FIT_index},
                {FCT_index, FIT_index, FIS_index, FSC_index},
                {{"Vd and FIT : P(rand. value &lt; obs. value)  = ", 3, false, FIT_index},
                 {"Vc and FIS:  P(rand. value > obs. value)  = ", 2, true, FIS_index},
                 {"Vb and FSC : P(rand. value > obs. value)  = ", 1, true, FSC_index},
                 {"Va and FCT : P(rand. value > obs. value)  = ", 0, true, FCT_index}}};
    case 6:
        return {{{" Among\n individuals", 3, 0}, {"\n Within\n individuals", 4, 1}},
                {FIS_index},
                {FIS_index},
                {{"Va and FIS : P(rand. value > obs. value)  = ", 0, true, FIS_index}},
                true};
    default: return {};
    }
}

// The average indices of design t from the summed components V and total
// Vt, each the ratio of its numerator to amova::index_denominator; NaN
// (printed "N.A.") where that denominator or Vt is 0: 0 / 0, as an FSC
// without variation within the groups at any locus.
void average_indices(int t, double const V[4], double Vt, double index[5])
{
    double numerator[5] = {0, 0, 0, 0, 0};
    switch (t) {
    case 1:
    case 7: numerator[FST_index] = V[0]; break;
    case 2:
        numerator[FIS_index] = V[1];
        numerator[FST_index] = V[0];
        numerator[FIT_index] = V[0] + V[1];
        break;
    case 3:
    case 5:
        numerator[FSC_index] = V[1];
        numerator[FST_index] = V[0] + V[1];
        numerator[FCT_index] = V[0];
        break;
    case 4:
        numerator[FCT_index] = V[0];
        numerator[FIT_index] = V[0] + V[1] + V[2];
        numerator[FIS_index] = V[2];
        numerator[FSC_index] = V[1];
        break;
    case 6: numerator[FIS_index] = V[0]; break;
    default: break;
    }
    for (int i = 0; i < 5; ++i) {
        double const denominator = amova::index_denominator(t, i, V, Vt);
        index[i] = amova::index_or_undefined(t, i, numerator[i] / (denominator != 0 ? denominator : 1.0), V, Vt);
    }
}

// The percentile at position (0-based, of the 20000 replicates) of the
// sorted values of the replicates that define the index, at the same
// fraction of them; NaN when no replicate defines it.
double percentile(std::vector<double> const& sorted, int position)
{
    if (sorted.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::size_t const at = static_cast<std::size_t>(static_cast<double>(position) * sorted.size() / bootstraps);
    return sorted[std::min(at, sorted.size() - 1)];
}

void dashes(std::ostream& out, int n)
{
    out << std::string(static_cast<std::size_t>(n), '-');
}

void fixed_format(std::ostream& out)
{
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.setf(std::ios::showpoint);
    out.setf(std::ios::right, std::ios::adjustfield);
}

}  // namespace

void AMOVA_table::print_average_loci(std::ostream& out, settings* run, Ran3Generator& gen) const
{
    long const n = LocusResults.count();
    if (n == 0) return;
    int const t = LocusResults[0]->design_type;
    std::string const equals(52, '=');
    out << "\n" << equals << "\nGlobal AMOVA results as a weighted average over loci" << "\n" << equals << "\n";
    out << "\n";
    dashes(out, 52);
    out << "\nAMOVA design and results (average over " << n << " loci):" << "\n";
    dashes(out, 52);
    out << "\n\n";
    dashes(out, 72);
    out << "\n Source of               Sum of           Variance            Percentage\n"
        << " variation               squares          components          variation\n";
    dashes(out, 72);
    out << "\n";
    if (t == 0 || t > 9) {
        out << "Invalid AMOVA case" << std::endl;
        return;
    }
    AverageLayout const layout = average_layout(t);
    if (layout.rows.empty()) return;   // designs for recessive data

    double V[4] = {0, 0, 0, 0}, SS[4] = {0, 0, 0, 0}, Vt = 0, SSt = 0;
    for (long k = 0; k < n; ++k) {
        amova_results const& r = *LocusResults[k];
        for (int c = 0; c < 4; ++c) {
            V[c] += r.row[c].v;
            SS[c] += r.row[c].ss;
        }
        Vt += r.total.v;
        SSt += r.total.ss;
    }
    double index[5];
    average_indices(t, V, Vt, index);

    fixed_format(out);
    for (SourceRow const& row : layout.rows) {
        std::string const label = row.label;
        bool const groups = label.size() >= 7 && label.compare(label.size() - 7, 7, " groups") == 0;
        out << row.label << CellWidth{groups ? 25 : 20} << std::setprecision(3) << SS[row.level - 1]
            << CellWidth{20} << std::setprecision(5) << V[row.component];
        amova::number(out, amova::share_or_undefined(V[row.component] / Vt * 100, Vt), 20, 5);
    }
    out << "\n";
    dashes(out, 72);
    out << "\n" << " Total" << CellWidth{26} << std::setprecision(3) << SSt << CellWidth{20} << std::setprecision(5)
        << Vt << "\n";
    dashes(out, 72);
    out << "\n";

    out << "\n\n" << "Average F-Statistics over all loci\n" << " Fixation Indices\n";
    for (int i : layout.lines)
        amova::number(out << (layout.wide_label ? "       " : "      ") << amova::index_name(i) << " : ", index[i], 12, 5)
            << "\n";

    if (n > 5) {
        if (run && run->current_samples)
            run->current_samples->print_computation_anchor(2, *run, "bootstrap", "F-stat bootstraps");
        std::vector<int> positions(static_cast<std::size_t>(n));
        std::vector<std::vector<double>> values(layout.bootstrap.size());
        for (std::vector<double>& v : values) v.reserve(bootstraps);
        for (int b = 0; b < bootstraps; ++b) {
            bootstrap_index(positions.data(), static_cast<int>(n), gen);
            double Vb[4] = {0, 0, 0, 0}, Vtb = 0;
            for (int p : positions) {
                amova_results const& r = *LocusResults[p];
                for (int c = 0; c < 4; ++c) Vb[c] += r.row[c].v;
                Vtb += r.total.v;
            }
            double replicate[5];
            average_indices(t, Vb, Vtb, replicate);
            // A replicate whose index is 0 / 0 gives it no value.
            for (std::size_t i = 0; i < layout.bootstrap.size(); ++i)
                if (!std::isnan(replicate[layout.bootstrap[i]])) values[i].push_back(replicate[layout.bootstrap[i]]);
        }
        static int const positions_read[] = {10,   20,    50,    100,   200,   500,   1000,  2000, 10000,
                                             18000, 19000, 19500, 19800, 19900, 19950, 19980, 19990};
        static char const* const labels[] = {" 0.05 %    : ", " 0.1 %     : ", " 0.25 %    : ", " 0.5 %     : ",
                                             " 1 %       : ", " 2.5 %     : ", " 5 %       : ", " 10 %      : ",
                                             " 50 %      : ", " 90 %      : ", " 95 %      : ", " 97.5 %    : ",
                                             " 99 %      : ", " 99.5 %    : ", " 99.75 %   : ", " 99.9 %    : ",
                                             " 99.95 %   : "};
        fixed_format(out);
        for (std::size_t i = 0; i < layout.bootstrap.size(); ++i) {
            std::sort(values[i].begin(), values[i].end());
            out << "\n" << amova::index_name(layout.bootstrap[i]) << " bootstrap percentile values (over " << bootstraps
                << " bootstraps)" << "\n";
            dashes(out, 55);
            out << "\n\n";
            for (int q = 0; q < 17; ++q) {
                double const value = percentile(values[i], positions_read[q]);
                if (std::isnan(value))
                    out << labels[q] << "N.A.\n";
                else
                    out << labels[q] << std::setprecision(5) << value << "\n";
            }
            out << "\n" << std::endl;
        }
    }

    std::int64_t const P = permutations_;
    if (P == 0) {
        out << "\nNo permutations were done and significance levels cannot be reported\n" << std::endl;
        return;
    }
    out << "\n";
    dashes(out, 18);
    out << "\nSignificance tests (" << P << " permutations)" << "\n";
    dashes(out, 18);
    out << "\n\n";
    fixed_format(out);
    for (AverageTest const& test : layout.tests) {
        double const observed = V[test.component] / static_cast<double>(n);
        std::int64_t extreme = 0, equal = 0;
        for (std::int64_t k = 0; k < P; ++k) {
            double const mean = null_sum(test.component, k) / static_cast<double>(n);
            if (test.upper ? mean > observed : mean < observed)
                ++extreme;
            else if (std::fabs(mean - observed) < 1e-10)
                ++equal;
        }
        // No test of an index that is 0 / 0: "N.A." as its value.
        double const runs = std::isnan(index[test.index]) ? index[test.index] : static_cast<double>(P);
        amova::number(out << test.label, extreme / runs, 8, 5);
        amova::number(out << "\n             P(rand. value = obs. value)  = ", equal / runs, 8, 5);
        amova::number(out << "\n                                  P-value = ", (extreme + equal) / runs, 8, 5) << "\n\n";
    }
}
