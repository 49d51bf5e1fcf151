// Printing of the pairwise comparisons: the result-document sections and
// the pairwise batch summary lines.
#include "amova/pairwise_matrices.h"

#include <cmath>
#include <iomanip>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "amova/pairwise_kernels.h"
#include "foundation/fixed_format.h"
#include "foundation/my_string.h"
#include "project/population.h"
#include "report/text_escape.h"
#include "report/batch_streams.h"
#include "report/note_list.h"
#include "report/citations.h"
#include "config/settings.h"
#include "report/xml_tags.h"

PairwiseMatrices::PairwiseMatrices(int n, bool divergence, bool delta_mu)
    : npop(n),
      pair_diffs(n, n),
      pair_fst(n),
      pair_va(n),
      pair_fst_p(n),
      pair_fst_p_sd(n),
      pixy_p(n),
      corrected_pixy_p(n),
      delta_mu_sqr(delta_mu ? n : 0),
      div_tau(divergence ? n : 0),
      div_k(divergence ? n : 0),
      div_theta0(divergence ? n : 0),
      div_tau_p(divergence ? n : 0),
      div_k_p(divergence ? n : 0),
      div_theta0_p(divergence ? n : 0),
      div_not_converged(divergence ? n : 0),
      div_outside_model(divergence ? n : 0),
      div_left_out(divergence ? n : 0)
{
}

namespace {

char const* const blank_cell = "         ";
constexpr double undefined = std::numeric_limits<double>::quiet_NaN();
char const* const not_converged_note =
    "\nAn * denotes the cases where the estimation of divergence time did not converge\n";

std::string dashes(int n)
{
    return std::string(static_cast<std::size_t>(n), '-');
}

// A section title between two rules: before, the rule, the title, the
// closing rule and after.
void title(std::ostream& out, char const* before, int rule, char const* text, int closing_rule, char const* after)
{
    out << before << dashes(rule) << "\n" << text << "\n" << dashes(closing_rule) << after;
}

// A cell of a matrix: the value in width with precision decimals, or
// "N.A." where it is undefined (NaN), apart from the cell before it.
std::ostream& value_cell(std::ostream& out, double value, int width, int precision = 5)
{
    return out << CellWidth{width} << FixedOrNA{!std::isnan(value), value, 0, precision};
}

// Header line: label 1 in first, labels 2 .. last in other.
void header(std::ostream& out, int first, int other, int last)
{
    out << std::setw(first) << 1;
    for (int k = 2; k <= last; ++k) out << std::setw(other) << k;
    out << "\n";
}

// The project's lines in one pairwise summary file, written only when the
// pairwise summaries are selected and wanted: rows of cells with a tab
// between the cells of a row and none after the last, so that a line holds
// its cells and nothing more. The first row is led by lead (the project's
// quoted path and the pass, its first two fields); a title line, text of
// its own, introduces each later matrix. Nothing is written before the
// first cell, so that a file whose matrices were not asked for, or are
// empty, gets no line of the project.
class BatchCells {
public:
    BatchCells(BatchStream const& stream, std::string const& lead, bool wanted)
        : os_(wanted && _PAIRWISE_DIST_ && stream ? stream.get() : nullptr), lead_(lead)
    {
    }

    template <class T>
    void cell(T const& value)
    {
        if (!os_) return;
        if (!led_) {
            *os_ << lead_;
            led_ = true;
            lineStart_ = false;
        }
        if (!lineStart_) *os_ << '\t';
        *os_ << value;
        lineStart_ = false;
    }
    // A number, NA where it is undefined (NaN).
    void cell(double value)
    {
        if (std::isnan(value))
            cell(not_computed_mark);
        else
            cell<double>(value);
    }

    // Ends the row when it holds cells; a row without any writes nothing.
    void end_row()
    {
        if (!os_ || lineStart_) return;
        *os_ << '\n';
        lineStart_ = true;
    }

    // The title line of the next matrix, after the rows of the project's
    // first one.
    template <class... T>
    void title(T const&... parts)
    {
        if (!os_ || !led_) return;
        end_row();
        (*os_ << ... << parts) << '\n';
    }

    void flush()
    {
        if (os_) os_->flush();
    }

private:
    std::ostream* os_;
    std::string lead_;
    bool led_ = false;
    bool lineStart_ = true;
};

// The eight pairwise summary files, each project's lines led by lead;
// none written unless wanted.
struct BatchFiles {
    BatchFiles(std::string const& lead, bool wanted)
        : pairDist(ofs_pairw_dist, lead, wanted),
          fstDist(ofs_FST_dist, lead, wanted),
          varCompDist(ofs_varComp_dist, lead, wanted),
          pairDiffs(ofs_pairw_diffs, lead, wanted),
          tauUneq(ofs_tau_uneq, lead, wanted),
          coancestry(ofs_concest, lead, wanted),
          slatkin(ofs_slatkins, lead, wanted),
          migrants(ofs_NM_vals, lead, wanted)
    {
    }

    BatchCells pairDist;
    BatchCells fstDist;
    BatchCells varCompDist;
    BatchCells pairDiffs;
    BatchCells tauUneq;
    BatchCells coancestry;
    BatchCells slatkin;
    BatchCells migrants;
};

void open_element(std::ostream& out, char const* name)
{
    if (xmlOutput) out << TXmlTag(name).open() << "\n";
}

void close_element(std::ostream& out, char const* name)
{
    if (xmlOutput) out << TXmlTag(name).close() << "\n";
}

// The line naming the distance of a matrix; table 4 writes it without its
// leading empty line and with the conventional text ending in its own
// newline.
void distance_method_line(std::ostream& out, settings const& s, bool fst_table)
{
    if (s.ComputeConventionalFST != 0) {
        out << "Computing conventional F-Statistics from haplotype frequencies\n";
    } else if (s.ComputeDistanceMatrixAMOVA != 0) {
        out << (fst_table ? "\nDistance method: " : "Distance method: ");
        s.print_distance_method(out, s.DistanceMethodAMOVA);
    }
}

struct Printer {
    PairwiseMatrices const& m;
    settings const& s;
    std::ostream& out;
    int d;
    int w;   // width of the later tables
    BatchFiles& files;

    void fst_table() const
    {
        title(out, "\n", 24, "Population pairwise FSTs", 24, "\n\n");
        open_element(out, "PairFstMat");
        distance_method_line(out, s, true);
        header(out, 22, 10, d);
        for (int i = 0; i < d; ++i) {
            out << std::setw(12) << i + 1;
            for (int j = 0; j <= i; ++j) {
                double const fst = m.pair_fst(i, j);
                double const va = m.pair_va(i, j);
                value_cell(out, fst, 10);
                files.pairDist.cell(fst);
                files.fstDist.cell(fst);
                // The total variance Va / FST is not known where FST is 0
                // or undefined.
                files.varCompDist.cell(va);
                files.varCompDist.cell(fst == 0 ? undefined : va / fst);
            }
            out << "\n";
            files.pairDist.end_row();
        }
        // FSTdist.sum and VCompdist.sum hold the triangle on one line.
        files.fstDist.end_row();
        files.varCompDist.end_row();
        close_element(out, "PairFstMat");
    }

    void fst_p_tables() const
    {
        title(out, "\n\n", 12, "FST P values", 12, "\n\n");
        out << "Number of permutations : " << m.permutations << "\n\n";
        open_element(out, "PairFstPvalMat");
        header(out, 24, 18, d);
        files.pairDist.title("p-Values matrix : No of permutations : ", m.permutations);
        for (int i = 0; i < d; ++i) {
            out << std::setw(12) << i + 1;
            for (int j = 0; j < i; ++j) {
                if (std::isnan(m.pair_fst_p(i, j)))
                    value_cell(out, undefined, 10) << std::setw(7) << "";
                else
                    out << std::setw(10) << std::setprecision(5) << m.pair_fst_p(i, j) << "+-" << std::setw(5)
                        << std::setprecision(4) << m.pair_fst_p_sd(i, j);
                files.pairDist.cell(m.pair_fst_p(i, j));
            }
            out << blank_cell << "  *\n";
            files.pairDist.end_row();
        }
        close_element(out, "PairFstPvalMat");
        // The significance level follows in the format the cells left.
        out << std::setprecision(4);

        significance_table();
    }

    void significance_table() const
    {
        out << "\n\n" << dashes(12) << "\nMatrix of significant Fst P values\nSignificance Level=" << s.FSTSignifLevel
            << "\n" << dashes(12) << "\n\nNumber of permutations : " << m.permutations << "\n\n";
        header(out, 22, 10, d);
        for (int i = 0; i < d; ++i) {
            out << std::setw(12) << i + 1;
            for (int j = 0; j < d; ++j) {
                double const p = m.pair_fst_p(i, j);
                // An undefined FST has no P value, and so no verdict.
                if (j != i && std::isnan(p))
                    value_cell(out, p, 10);
                else
                    out << blank_cell << (j == i ? " " : p < s.FSTSignifLevel ? "+" : "-");
            }
            out << "\n";
        }
    }

    void difference_table() const
    {
        title(out, "\n\n", 39, "Population average pairwise differences", 40, "\n");
        out << "\nAbove diagonal    : Average number of pairwise differences between populations (PiXY)"
            << "\nDiagonal elements : Average number of pairwise differences within population (PiX)"
            << "\nBelow diagonal    : Corrected average pairwise difference (PiXY-(PiX+PiY)/2)\n\n";
        distance_method_line(out, s, false);
        open_element(out, "pairwiseDifferenceMatrix");
        header(out, 24, 11, d);
        for (int i = 0; i < d; ++i) {
            out << std::setw(13) << i + 1;
            for (int j = 0; j < d; ++j) out << CellWidth{11} << std::setprecision(5) << m.pair_diffs(i, j);
            out << "\n";
        }
        close_element(out, "pairwiseDifferenceMatrix");
        // The summary file takes the square apart into two lower
        // triangles: PiXY with PiX on the diagonal, then the corrected
        // differences.
        for (int i = 0; i < d; ++i) {
            for (int j = 0; j <= i; ++j) files.pairDiffs.cell(m.pair_diffs(j, i));
            files.pairDiffs.end_row();
        }
        files.pairDiffs.title("Corrected average pairwise difference (PiXY-(PiX+PiY)/2)");
        for (int i = 1; i < d; ++i) {
            for (int j = 0; j < i; ++j) files.pairDiffs.cell(m.pair_diffs(i, j));
            files.pairDiffs.end_row();
        }
    }

    // The strict lower triangle of p as rows 2 .. d, each row preceded by
    // an empty line and the last followed by one; the summary file gets
    // the title line of the matrix, then the rows. With a count width, each
    // P value that rests on fewer than the permutations run has beside it,
    // in that width, how many it rests on ("(98)"); the others blanks.
    void p_value_rows(char const* name, TriMat const& p, int label_width, int cell_width, BatchCells& cells,
                      int count_width = 0) const
    {
        cells.title(name, " : No of permutations : ", m.permutations);
        for (int i = 0; i < d; ++i) {
            out << "\n";
            if (i + 1 >= d) continue;
            out << std::setw(label_width) << i + 2;
            for (int j = 0; j < i + 1; ++j) {
                value_cell(out, p(i + 1, j), cell_width);
                if (count_width > 0) {
                    std::int64_t const counted = divergence_permutations(i + 1, j);
                    bool const fewer = !std::isnan(p(i + 1, j)) && counted < m.permutations;
                    // Built by appends: g++ 12 at -O3 mistakes the insertion
                    // of a leading literal ("(" + text) for an overlapping
                    // copy and warns (-Wrestrict).
                    std::string cell;
                    if (fewer) cell.append("(").append(std::to_string(counted)).append(")");
                    out << std::setw(count_width) << cell;
                }
                cells.cell(p(i + 1, j));
            }
            cells.end_row();
        }
    }

    void difference_p_tables() const
    {
        title(out, "\n\n", 11, "PXY P value", 11, "\n\n");
        header(out, 26, 12, d - 1);
        p_value_rows("PXY P value", m.pixy_p, 14, 12, files.pairDiffs);
        title(out, "\n\n", 21, "Corrected PXY P value", 21, "\n\n");
        header(out, 28, 13, d - 1);
        p_value_rows("Corrected PXY P value", m.corrected_pixy_p, 15, 13, files.pairDiffs);
    }

    void delta_mu_table() const
    {
        title(out, "\n\n", 57, "Delta mu-square distance between all pairs of populations", 57, "\n\n");
        header(out, 2 * w + 12, w + 5, d);
        for (int i = 0; i < d; ++i) {
            out << std::setw(w + 7) << i + 1;
            for (int j = 0; j <= i; ++j) value_cell(out, m.delta_mu_sqr(i, j), w + 5);
            out << "\n" << std::flush;
        }
    }

    // Rows of a divergence parameter with the marks of the pairs whose
    // estimation did not converge; each row also to the summary file. The
    // value of an estimation that did not converge is where it stopped:
    // the document shows it with its mark, the summary file, which has no
    // mark, NA.
    void divergence_rows(TriMat const& v) const
    {
        header(out, 2 * w + 2, w, d);
        for (int i = 0; i < d; ++i) {
            out << std::setw(w + 2) << i + 1;
            for (int j = 0; j <= i; ++j) {
                bool const converged = m.div_not_converged(i, j) != 1;
                value_cell(out, v(i, j), w) << blank_cell << (converged ? "" : "*");
                files.tauUneq.cell(converged ? v(i, j) : undefined);
            }
            out << "\n" << std::flush;
            files.tauUneq.end_row();
        }
    }

    // The pairs (by label, "1 and 2") of the cells, row by row, that
    // describe(i, j) gives a text for, each followed by that text.
    template <class Describe>
    std::vector<std::string> pairs_where(Describe describe) const
    {
        std::vector<std::string> pairs;
        for (int i = 0; i < d; ++i)
            for (int j = 0; j < i; ++j)
                if (std::optional<std::string> const text = describe(i, j))
                    pairs.push_back(std::to_string(j + 1) + " and " + std::to_string(i + 1) + *text);
        return pairs;
    }

    // One sentence naming the pairs whose mean differences no divergence of
    // the model gives, and so have N.A. without the mark; nothing when there
    // is none.
    void outside_model_note() const
    {
        std::vector<std::string> const pairs = pairs_where([&](int i, int j) {
            return m.div_outside_model(i, j) == 1 ? std::optional<std::string>("") : std::nullopt;
        });
        if (pairs.empty()) return;
        out << "N.A. without * for " << pairs_of_samples(pairs)
            << ": their mean differences are fitted only by a negative divergence time tau or a share k"
               " outside [0, 1], which no divergence gives (k theta0 and (1 - k) theta0 are the sizes"
               " of the two populations), so nothing is estimated or tested\n";
    }

    // One sentence naming the tested pairs whose P values of tau, k and
    // theta0 rest on fewer than all the permutations, each with how many;
    // nothing when every P value rests on all of them.
    void left_out_note() const
    {
        std::vector<std::string> const pairs = pairs_where([&](int i, int j) -> std::optional<std::string> {
            auto const left_out = static_cast<std::int64_t>(m.div_left_out(i, j));
            if (left_out <= 0) return std::nullopt;
            return " (" + std::to_string(m.permutations - left_out) + ")";
        });
        if (pairs.empty()) return;
        out << "\nThe P values of tau, k and theta0 rest on fewer than the " << m.permutations
            << " permutations for " << pairs_of_samples(pairs)
            << ": the others left a sample without differences, or their estimation did not converge\n";
    }

    // The permutations that the P values of tau, k and theta0 of the pair
    // (i, j) rest on: those run less those left out.
    std::int64_t divergence_permutations(int i, int j) const
    {
        return m.permutations - static_cast<std::int64_t>(m.div_left_out(i, j));
    }

    // The width of the count beside a divergence P value (a blank and the
    // count of the permutations run in parentheses), 0 when every P value
    // rests on all of them.
    int divergence_count_width() const
    {
        for (int i = 0; i < d; ++i)
            for (int j = 0; j < i; ++j)
                if (m.div_left_out(i, j) > 0) return static_cast<int>(std::to_string(m.permutations).size()) + 3;
        return 0;
    }

    void divergence_p_table(char const* name, int rule, TriMat const& p) const
    {
        title(out, "\n\n", rule, name, rule, "\n\n");
        int const count_width = divergence_count_width();
        header(out, 2 * w + 2 + count_width, w + count_width, d - 1);
        p_value_rows(name, p, w + 2, w, files.tauUneq, count_width);
    }

    // The summary file's last matrix of the divergence tests: per pair the
    // permutations its P values of tau, k and theta0 rest on, NA where
    // they have none.
    void divergence_count_rows() const
    {
        files.tauUneq.title("Permutations behind the P values of tau, k and theta0");
        for (int i = 1; i < d; ++i) {
            for (int j = 0; j < i; ++j) {
                if (std::isnan(m.div_tau_p(i, j)))
                    files.tauUneq.cell(undefined);
                else
                    files.tauUneq.cell(divergence_permutations(i, j));
            }
            files.tauUneq.end_row();
        }
    }

    void divergence_tables() const
    {
        title(out, "\n\n", 60, "Divergence times allowing for unequal population sizes (tau)", 60, "\n\n");
        References(out, "UnequalSizesDistance2000");
        open_element(out, "tauMatrix");
        title(out, "\n\n", 10, "tau values", 10, "\n\n");
        divergence_rows(m.div_tau);
        out << not_converged_note;
        outside_model_note();
        close_element(out, "tauMatrix");
        if (m.testing) {
            divergence_p_table("tau P values", 12, m.div_tau_p);
            left_out_note();
        }

        title(out, "\n\n", 60, "Unequal population sizes (k)", 60, "\n\n");
        files.tauUneq.title("Unequal population sizes (k)");
        divergence_rows(m.div_k);
        out << not_converged_note;
        if (m.testing) divergence_p_table("k P values", 12, m.div_k_p);

        title(out, "\n\n", 60, "Ancestral population sizes (theta0)", 60, "\n\n");
        open_element(out, "ancestralPopSize");
        files.tauUneq.title("Ancestral population sizes (theta0)");
        divergence_rows(m.div_theta0);
        close_element(out, "ancestralPopSize");
        out << not_converged_note;
        if (m.testing) {
            divergence_p_table("theta0 P values", 15, m.div_theta0_p);
            divergence_count_rows();
        }
    }

    // w - 3 blanks and "inf".
    void inf_text() const { out << std::string(static_cast<std::size_t>(w - 3), ' ') << "inf"; }

    // The lower triangle of a transform of FST defined below 1 (the
    // coancestry coefficient or Slatkin's linearized FST): "0" for a
    // negative FST, the inf text from 1 on, N.A. (NA) for an undefined FST.
    void transform_rows(double (*transform)(double), BatchCells& cells) const
    {
        header(out, 2 * w + 2, w, d);
        for (int i = 0; i < d; ++i) {
            out << std::setw(w + 2) << i + 1;
            for (int j = 0; j <= i; ++j) {
                double const f = m.pair_fst(i, j);
                if (std::isnan(f)) {
                    value_cell(out, f, w);
                    cells.cell(f);
                    continue;
                }
                if (f < 0)
                    out << std::setw(w) << "0";
                else if (f < 1)
                    out << CellWidth{w} << std::setprecision(5) << transform(f);
                else
                    inf_text();
                if (f < 1)
                    cells.cell(f < 0 ? 0.0 : transform(f));
                else
                    cells.cell("inf");
            }
            out << "\n";
            cells.end_row();
        }
    }

    // A table of a transform of FST: its title with the note on M, the
    // citation and the rows in their XML element.
    void transform_table(char const* before, int rule, char const* text, char const* key, char const* element,
                         double (*transform)(double), BatchCells& cells) const
    {
        out << before << dashes(rule) << "\n" << text << "\n(M=N for haploid data, M=2N for diploid data)\n"
            << dashes(rule) << "\n\n" << std::flush;
        References(out, key);
        open_element(out, element);
        transform_rows(transform, cells);
        close_element(out, element);
    }

    void coancestry_table() const
    {
        transform_table("\n", 51, "Matrix of coancestry coefficients as t/M=-ln(1-FST)", "ReynoldsEtAl1983",
                        "coancestryCoefficients", amova::coancestry, files.coancestry);
    }

    void slatkin_tables() const
    {
        transform_table("\n\n", 52, "Matrix of Slatkin linearized FSTs as t/M=FST/(1-FST)", "Slatkin1995",
                        "slatkinFst", amova::slatkin_linearized, files.slatkin);

        title(out, "\n\n", 66, "Matrix of M values (M=Nm for haploid data, M=2Nm for diploid data)", 66, "\n\n");
        header(out, 2 * w + 2, w, d);
        for (int i = 0; i < d; ++i) {
            out << std::setw(w + 2) << i + 1;
            for (int j = 0; j < i; ++j) {
                double const f = m.pair_fst(i, j);
                if (std::isnan(f)) {
                    value_cell(out, f, w);
                    files.migrants.cell(f);
                } else if (f <= 0) {
                    inf_text();
                    files.migrants.cell("inf");
                } else {
                    out << CellWidth{w} << std::setprecision(5) << amova::migrants(f);
                    files.migrants.cell(amova::migrants(f));
                }
            }
            out << "\n";
            files.migrants.end_row();
        }
        out << "\n" << std::flush;
    }
};

// The lead of the project's lines in the pairwise summary files: its
// quoted path and the pass.
std::string summary_lead(bool groupLevel)
{
    // Built by appending: GCC's -Wrestrict misfires on operator+ of a
    // literal and a temporary string at -O2 and above.
    std::string lead(1, '"');
    lead.append(settings::input_file.text()).append("\"\t").append(summary_pass_label(groupLevel));
    return lead;
}

void print_labels(std::ostream& out, std::vector<Population*> const& samples)
{
    out << "\n" << std::string(86, '=') << "\n== Comparisons of pairs of population samples\n"
        << std::string(86, '=') << "\n\nList of labels for population samples used below:\n" << dashes(49) << "\n";
    open_element(out, "pairDistPopLabels");
    out << "Label  \tPopulation name\n-----  \t---------------\n";
    for (std::size_t k = 0; k < samples.size(); ++k)
        out << "  " << k + 1 << ":\t" << escape_markup(samples[k] ? samples[k]->name : my_string()) << "\n";
    close_element(out, "pairDistPopLabels");
}

}  // namespace

void print_pairwise_matrices(PairwiseMatrices const& m, settings const& s, std::vector<Population*> const& samples,
                             bool groupLevel, std::ostream& out)
{
    int const w = s.PrintMissIntermatchs == 0 ? 10 : (m.testing ? 13 : 11);
    // The outlier-locus scan's comparisons of its loci and simulated data
    // are no results of the project: they write no line.
    BatchFiles files(summary_lead(groupLevel), s.simulation_pass == 0);
    Printer const p{m, s, out, m.npop, w, files};
    out << std::right << std::fixed;
    print_labels(out, samples);

    if (s.PrintFstVals != 0) {
        p.fst_table();
        if (m.testing) p.fst_p_tables();
    }
    if (s.PrintMissIntermatchs != 0) {
        p.difference_table();
        if (m.testing) p.difference_p_tables();
    }
    if (s.ComputeDeltaMuSqr != 0) p.delta_mu_table();
    if (s.UnequalPopSizeDiv != 0 && s.PrintMissIntermatchs != 0) p.divergence_tables();
    if (s.PrintConcestryCoeff != 0 && s.PrintFstVals != 0) p.coancestry_table();
    if (s.PrintSlatkinsDist != 0 && s.PrintFstVals != 0) p.slatkin_tables();
    // Flushed once the project's lines are whole, so that a reader of the
    // files during a long batch sees them.
    for (BatchCells* cells : {&files.pairDist, &files.fstDist, &files.varCompDist, &files.pairDiffs, &files.tauUneq,
                              &files.coancestry, &files.slatkin, &files.migrants})
        cells->flush();
}

void write_pairwise_summaries_not_computed(settings const& s, bool groupLevel)
{
    BatchFiles files(summary_lead(groupLevel), s.simulation_pass == 0);
    std::vector<BatchCells*> written;
    if (s.PrintFstVals != 0) {
        written.insert(written.end(), {&files.pairDist, &files.fstDist, &files.varCompDist});
        if (s.PrintConcestryCoeff != 0) written.push_back(&files.coancestry);
        if (s.PrintSlatkinsDist != 0) written.insert(written.end(), {&files.slatkin, &files.migrants});
    }
    if (s.PrintMissIntermatchs != 0) {
        written.push_back(&files.pairDiffs);
        if (s.UnequalPopSizeDiv != 0) written.push_back(&files.tauUneq);
    }
    for (BatchCells* cells : written) {
        cells->cell(not_computed_mark);
        cells->end_row();
        cells->flush();
    }
}
