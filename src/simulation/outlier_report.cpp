// The reporting step of the outlier-locus scan: every observed locus gets
// a P-value and a quantile of its FST under the simulated distribution at
// its heterozygosity; the result section, "fdist2_ObsOut.txt" and the row
// of the selection-tests batch summary are written.
#include <array>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <string>

#include "foundation/file_helpers.h"
#include "project/structure.h"
#include "report/batch_streams.h"
#include "config/settings.h"
#include "report/xml_tags.h"
#include "simulation/fst_het_pvalues.h"
#include "simulation/outlier_scan.h"

namespace simulation {

namespace {

// The P-value call and the quantile table both use this bandwidth and het_window, so a change here
// moves both; only the number of cells differs between them.
constexpr double fst_bandwidth = 0.025;
constexpr double het_window = 0.04;
constexpr int pvalue_cells = 200;
constexpr int quantile_cells = 400;
constexpr int quantile_rows = 20;
// A locus with no simulated locus near its heterozygosity: above every
// simulated one, or within their range.
constexpr double above_simulated_bounds = 2.0;
constexpr double no_simulated_neighbour = 1e-7;

// Ascending, and the batch row writes its counts in this order. The size must agree with the
// arrays low and high, which are indexed by the same k.
std::array<double, 5> const thresholds{0.001, 0.005, 0.01, 0.025, 0.05};

// n must not be negative: the cast would turn it into a huge length and the string constructor
// would throw.
std::string rule(int n, char c = '=')
{
    return std::string(static_cast<std::size_t>(n), c);
}

// The counts of the batch summary row.
struct SelectionCounts {
    int tested = 0;
    std::array<int, 5> low{};
    std::array<int, 5> high{};

    // The counts are cumulative: P = 0.004 passes over 0.001 and is counted at 0.005, 0.01, 0.025
    // and 0.05. The side is decided by F against the mean FST; a locus exactly at the mean enters
    // neither array.
    void add(double F, double P, double mean_fst)
    {
        // A P of 2 marks a locus without a computed value; it is not counted as tested, and it
        // lies above every threshold, so the loop leaves it out too.
        if (P < 2) ++tested;
        for (std::size_t k = 0; k < thresholds.size(); ++k) {
            if (P > thresholds[k]) continue;
            if (F < mean_fst) ++low[k];
            if (F > mean_fst) ++high[k];
        }
    }
};

// The two widths, 53 and 84, are repeated for the closing rule in report_outlier_scan and must be
// changed together.
void write_model_block(std::ostream& doc, OutlierModel const& model)
{
    doc << std::right;
    char const* note;
    int width;
    if (!model.hierarchical) {
        doc << rule(20, '-') << "\n" << "Finite island model:\n" << rule(20, '-') << "\n"
            << "No. of simulated demes:       " << std::setw(8) << model.demes << "\n";
        note = "\t(if P-value=2 -> uncomputed value due to Obs.Het.BP out. of simulated bounds)\n";
        width = 53;
    } else {
        doc << rule(26, '-') << "\n" << "Hierarchical island model:\n" << rule(26, '-') << "\n"
            << "No. of simulated groups:                 " << std::setw(8) << model.groups << "\n"
            << "No. of simulated demes per groups:       " << std::setw(8) << model.demes << "\n";
        note = "\t(if P-value=2 -> uncomputed value due to Obs.Het.BP out of simulated bounds)\n";
        width = 84;
    }
    doc << "No. of coalescent simulations performed: " << std::setw(8) << model.simulations << "\n\n"
        << rule(width) << "\n"
        << std::setw(8) << "Locus" << std::setw(15) << "Obs. Het. BP" << std::setw(15) << "Obs. FST"
        << std::setw(20) << "FST P-value" << std::setw(20) << "1-FST quantile" << note << rule(width) << "\n";
}

void write_quantile_table(std::ostream& doc, OutlierNullDistribution const& null)
{
    // The order must match the column headings written below, since the limits are printed by
    // position.
    static std::vector<double> const levels{0.01, 0.05, 0.1, 0.5, 0.9, 0.95, 0.99};
    if (xmlOutput) doc << TXmlTag("detSel_FST_CI").open() << "\n";
    doc << rule(94, '-') << "\n" << std::right << std::setw(10) << "Het. BP." << std::setw(60)
        << "FST null distribution quantiles" << "\n"
        << std::setw(15) << "-" << rule(79, '-') << "\n" << std::setw(22) << "0.01";
    for (char const* level : {"0.05", "0.10", "0.50", "0.90", "0.95", "0.99"}) doc << std::setw(12) << level;
    // The newline is joined to the rule before the output, so setw pads the whole 92 characters to
    // 95 and indents the rule by three spaces.
    doc << "\n" << std::setw(95) << rule(91, '-') + "\n";
    double h = null.het_min;
    // Twenty rows have 19 gaps, so the first row stands at het_min and the last at het_max, up to
    // rounding: a range of 0 to 0.38 gives steps of 0.02.
    double const step = (null.het_max - null.het_min) / (quantile_rows - 1);
    std::vector<double> limits;
    doc << std::fixed << std::setprecision(6);
    for (int row = 0; row < quantile_rows; ++row) {
        limits.clear();
        (void)calcCILimits(null.het, null.fst, fst_bandwidth, h, het_window, quantile_cells, levels, limits);
        doc << std::setw(10) << h;
        for (double limit : limits) {
            // An FST cannot exceed 1, so a larger limit is shown as a blank field of the same
            // width, which keeps the later columns in place.
            if (limit <= 1)
                doc << std::setw(12) << limit;
            else
                doc << std::setw(12) << "";
        }
        doc << "\n";
        h += step;
    }
    doc << rule(94, '-') << "\n\n";
    if (xmlOutput) doc << TXmlTag("detSel_FST_CI").close() << "\n";
}

}  // namespace

// Returns false only when a stop was requested in the locus loop; the closing tag, the quantile
// table and the batch row are then not written, and the scan ends at once.
bool report_outlier_scan(std::ostream& doc, settings& run, Structure const& structure,
                         OutlierObserved const& observed, OutlierNullDistribution const& null,
                         OutlierModel const& model)
{
    OutputFile file = open_for_writing((run.result_dir + "fdist2_ObsOut.txt").text(), std::ios::trunc);
    doc << rule(25, '-') << "\n" << "Tested Genetic Structure:\n" << rule(25, '-') << "\n\n"
        << "No. of groups : " << structure.NbGroups << "\n\n";
    structure.print_in_document(doc);
    doc << "\n" << rule(25, '-') << "\n\n";
    if (xmlOutput) doc << TXmlTag("detSel_FStat_Pval").open() << "\n";
    write_model_block(doc, model);

    file << "Locus\tObs. Het. BP\tObs FST\tFST P-value\t1-FST quantile\t"
            "(if P-value=2 -> uncomputed value because Obs.Het.BP is out of simulated bounds)\n";
    bool const summary = _DETECT_SELECTION_ != 0;
    SelectionCounts counts;
    // The file changes to eight digits once, after the first P written in the else branch; until
    // then it keeps the precision it was opened with.
    bool precision_set = false;
    int const L = static_cast<int>(observed.fst.size());
    for (int o = 1; o <= L; ++o) {
        settings::global_work_done += 1;
        if (o % 10 == 0) {
            settings::print_message();
            if (run.stop_flag) return false;
        }
        double F = observed.fst[static_cast<std::size_t>(o - 1)];
        double const H = observed.het[static_cast<std::size_t>(o - 1)];
        // Both stay at -1 for a locus with zero heterozygosity, which is still listed but left out
        // of the batch counts.
        double q = -1.0;
        double P = -1.0;
        if (H != 0.0) {
            P = calcFSTpvalue4(F, null.het, null.fst, fst_bandwidth, H, het_window, pvalue_cells, q);
            // With a highest simulated heterozygosity of 0.45, a zero P becomes 2 at H = 0.48, but
            // 1e-7 at H = 0.30, which then counts at every threshold.
            if (P == 0.0) P = H > null.het_max_0 ? above_simulated_bounds : no_simulated_neighbour;
        }
        // -2 marks a locus without an FST, as in the scan's own means. It gets no row, and the
        // numbers of the later loci do not close up.
        if (F == -2.0) continue;
        if (summary && H != 0.0) counts.add(F, P, model.mean_fst);

        doc << std::right << std::setw(8) << o << std::fixed << std::setprecision(8) << std::setw(15) << H
            << std::setw(15) << F;
        file << o << "\t" << H << "\t" << F;
        // Only the finite island model prints a plain 2, and its file row then ends without a
        // quantile; the hierarchical model writes the 2 as an ordinary P-value.
        if (!model.hierarchical && P >= 2) {
            doc << std::setw(20) << "2" << std::scientific << std::setw(20) << q;
            file << "\t2";
        } else {
            doc << std::scientific << std::setw(20) << P << std::setw(20) << q;
            file << "\t" << P << "\t";
            if (!precision_set) {
                file << std::setprecision(8);
                precision_set = true;
            }
            file << q;
        }
        // Undoes the scientific format, which would otherwise stay set on the stream.
        doc << std::fixed << "\n";
        file << "\n";
        settings::message = ("Detecting loci under selection: Calculating pValue of " + std::to_string(o) + "/" +
                             std::to_string(L) + " locus ... ")
                                .c_str();
        settings::print_message();
    }
    doc << rule(model.hierarchical ? 84 : 53) << "\n\n";
    if (xmlOutput) doc << TXmlTag("detSel_FStat_Pval").close() << "\n";

    write_quantile_table(doc, null);
    doc << "Additional results can be found in files \"fdist2_ObsOut.txt\" and  \"fdist2_simOut.txt\"\n"
        << "File \"fdist2_ObsOut.txt\" contains observed F-statistics and their associated p-values\n"
        << "File \"fdist2_simOut.txt\" contains all simulated heterozygosities and F-statistics\n"
        << "These files can be used to produce graphical representations of observed  vs. simulated data\n\n";
    settings::message = "Detecting loci under selection: done ... ";
    settings::print_message();
    file.close();

    // The row holds the project, the simulations and the tested loci, then five counts below the
    // mean FST and five above it.
    if (summary && ofs_selection_res) {
        std::ostream& row = *ofs_selection_res;
        row << settings::input_file << "\t" << model.simulations << "\t" << counts.tested;
        for (int n : counts.low) row << "\t" << n;
        for (int n : counts.high) row << "\t" << n;
        row << std::endl;
    }
    return true;
}

}  // namespace simulation
