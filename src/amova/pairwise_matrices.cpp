// Printing of the pairwise comparisons: the result-document sections and
// the pairwise batch summary lines.
#include "amova/pairwise_matrices.h"

#include <cmath>
#include <iomanip>
#include <limits>
#include <string>

#include "amova/pairwise_kernels.h"
#include "foundation/fixed_format.h"
#include "foundation/my_string.h"
#include "project/population.h"
#include "report/text_escape.h"
#include "report/batch_streams.h"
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
      div_not_converged(divergence ? n : 0)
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
// "N.A." where it is undefined (NaN).
FixedOrNA value_cell(double value, int width, int precision = 5)
{
    return {!std::isnan(value), value, width, precision};
}

// Header line: label 1 in first, labels 2 .. last in other.
void header(std::ostream& out, int first, int other, int last)
{
    out << std::setw(first) << 1;
    for (int k = 2; k <= last; ++k) out << std::setw(other) << k;
    out << "\n";
}

// The cells of one pairwise summary file, written only when the pairwise
// summaries are selected: a tab between the cells of a line and none after
// the last, so that a line holds its cells and nothing more.
class BatchCells {
public:
    explicit BatchCells(BatchStream const& stream) : os_(_PAIRWISE_DIST_ && stream ? stream.get() : nullptr) {}

    template <class T>
    void cell(T const& value)
    {
        if (!os_) return;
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

    void end_line()
    {
        if (!os_) return;
        *os_ << '\n';
        lineStart_ = true;
    }

    void flush()
    {
        if (os_) os_->flush();
    }

    // A line of its own made of parts.
    template <class... T>
    void line(T const&... parts)
    {
        if (!os_) return;
        (*os_ << ... << parts) << '\n';
        lineStart_ = true;
    }

private:
    std::ostream* os_;
    bool lineStart_ = true;
};

// The eight pairwise summary files.
struct BatchFiles {
    BatchCells pairDist{ofs_pairw_dist};
    BatchCells fstDist{ofs_FST_dist};
    BatchCells varCompDist{ofs_varComp_dist};
    BatchCells pairDiffs{ofs_pairw_diffs};
    BatchCells tauUneq{ofs_tau_uneq};
    BatchCells coancestry{ofs_concest};
    BatchCells slatkin{ofs_slatkins};
    BatchCells migrants{ofs_NM_vals};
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
                out << value_cell(fst, 10);
                files.pairDist.cell(fst);
                files.fstDist.cell(fst);
                // The total variance Va / FST is not known where FST is 0
                // or undefined.
                files.varCompDist.cell(va);
                files.varCompDist.cell(fst == 0 ? undefined : va / fst);
            }
            out << "\n";
            files.pairDist.end_line();
        }
        close_element(out, "PairFstMat");
    }

    void fst_p_tables() const
    {
        title(out, "\n\n", 12, "FST P values", 12, "\n\n");
        out << "Number of permutations : " << m.permutations << "\n\n";
        open_element(out, "PairFstPvalMat");
        header(out, 24, 18, d);
        files.pairDist.line("p-Values matrix : No of permutations : ", m.permutations);
        for (int i = 0; i < d; ++i) {
            out << std::setw(12) << i + 1;
            for (int j = 0; j < i; ++j) {
                if (std::isnan(m.pair_fst_p(i, j)))
                    out << value_cell(undefined, 10) << std::setw(7) << "";
                else
                    out << std::setw(10) << std::setprecision(5) << m.pair_fst_p(i, j) << "+-" << std::setw(5)
                        << std::setprecision(4) << m.pair_fst_p_sd(i, j);
                files.pairDist.cell(m.pair_fst_p(i, j));
            }
            out << blank_cell << "  *\n";
            files.pairDist.end_line();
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
            for (int j = 0; j < d; ++j)
                out << blank_cell << (j == i ? " " : m.pair_fst_p(i, j) < s.FSTSignifLevel ? "+" : "-");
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
            for (int j = 0; j < d; ++j) {
                out << std::setw(11) << std::setprecision(5) << m.pair_diffs(i, j);
                files.pairDiffs.cell(m.pair_diffs(i, j));
            }
            out << "\n";
            files.pairDiffs.end_line();
        }
        close_element(out, "pairwiseDifferenceMatrix");
    }

    // The strict lower triangle of p as rows 2 .. d, each row preceded by
    // an empty line and the last followed by one; the batch stream gets
    // the cells and the same line ends.
    void p_value_rows(TriMat const& p, int label_width, int cell_width, BatchCells& cells) const
    {
        for (int i = 0; i < d; ++i) {
            out << "\n";
            cells.end_line();
            if (i + 1 >= d) continue;
            out << std::setw(label_width) << i + 2;
            for (int j = 0; j < i + 1; ++j) {
                out << value_cell(p(i + 1, j), cell_width);
                cells.cell(p(i + 1, j));
            }
        }
    }

    void difference_p_tables() const
    {
        title(out, "\n\n", 11, "PXY P value", 11, "\n\n");
        header(out, 26, 12, d - 1);
        p_value_rows(m.pixy_p, 14, 12, files.pairDiffs);
        title(out, "\n\n", 21, "Corrected PXY P value", 21, "\n\n");
        header(out, 28, 13, d - 1);
        p_value_rows(m.corrected_pixy_p, 15, 13, files.pairDiffs);
    }

    void delta_mu_table() const
    {
        title(out, "\n\n", 57, "Delta mu-square distance between all pairs of populations", 57, "\n\n");
        header(out, 2 * w + 12, w + 5, d);
        for (int i = 0; i < d; ++i) {
            out << std::setw(w + 7) << i + 1;
            for (int j = 0; j <= i; ++j) out << std::setw(w + 5) << std::setprecision(5) << m.delta_mu_sqr(i, j);
            out << "\n" << std::flush;
        }
    }

    // Rows of a divergence parameter with the marks of the pairs whose
    // estimation did not converge; each value goes to the batch, and a
    // line end after every row (per_row) or after the last only. The
    // value of an estimation that did not converge is where it stopped:
    // the document shows it with its mark, the batch, which has no mark,
    // NA.
    void divergence_rows(TriMat const& v, bool per_row) const
    {
        header(out, 2 * w + 2, w, d);
        for (int i = 0; i < d; ++i) {
            out << std::setw(w + 2) << i + 1;
            for (int j = 0; j <= i; ++j) {
                bool const converged = m.div_not_converged(i, j) != 1;
                out << value_cell(v(i, j), w) << blank_cell << (converged ? "" : "*");
                files.tauUneq.cell(converged ? v(i, j) : undefined);
            }
            out << "\n" << std::flush;
            if (per_row) files.tauUneq.end_line();
        }
        if (!per_row) files.tauUneq.end_line();
    }

    void divergence_p_table(char const* name, int rule, TriMat const& p) const
    {
        title(out, "\n\n", rule, name, rule, "\n\n");
        header(out, 2 * w + 2, w, d - 1);
        p_value_rows(p, w + 2, w, files.tauUneq);
    }

    void divergence_tables() const
    {
        title(out, "\n\n", 60, "Divergence times allowing for unequal population sizes (tau)", 60, "\n\n");
        References(out, "UnequalSizesDistance2000");
        open_element(out, "tauMatrix");
        title(out, "\n\n", 10, "tau values", 10, "\n\n");
        divergence_rows(m.div_tau, false);
        out << not_converged_note;
        close_element(out, "tauMatrix");
        if (m.testing) divergence_p_table("tau P values", 12, m.div_tau_p);

        title(out, "\n\n", 60, "Unequal population sizes (k)", 60, "\n\n");
        divergence_rows(m.div_k, true);
        out << not_converged_note;
        if (m.testing) divergence_p_table("k P values", 12, m.div_k_p);

        title(out, "\n\n", 60, "Ancestral population sizes (theta0)", 60, "\n\n");
        open_element(out, "ancestralPopSize");
        divergence_rows(m.div_theta0, true);
        close_element(out, "ancestralPopSize");
        out << not_converged_note;
        if (m.testing) divergence_p_table("theta0 P values", 15, m.div_theta0_p);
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
                    out << value_cell(f, w);
                    cells.cell(f);
                    continue;
                }
                if (f < 0)
                    out << std::setw(w) << "0";
                else if (f < 1)
                    out << std::setw(w) << std::setprecision(5) << transform(f);
                else
                    inf_text();
                if (f < 1)
                    cells.cell(f < 0 ? 0.0 : transform(f));
                else
                    cells.cell("inf");
            }
            out << "\n";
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
                    out << value_cell(f, w);
                    files.migrants.cell(f);
                } else if (f <= 0) {
                    inf_text();
                    files.migrants.cell("inf");
                } else {
                    out << std::setw(w) << std::setprecision(5) << amova::migrants(f);
                    files.migrants.cell(amova::migrants(f));
                }
            }
            out << "\n";
        }
        out << "\n" << std::flush;
    }
};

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
                             std::ostream& out)
{
    int const w = s.PrintMissIntermatchs == 0 ? 10 : (m.testing ? 13 : 11);
    BatchFiles files;
    Printer const p{m, s, out, m.npop, w, files};
    out << std::right << std::fixed;
    print_labels(out, samples);

    // Each file's project line: the project's path, then its cells.
    BatchCells* const all[] = {&files.pairDist, &files.fstDist,    &files.varCompDist, &files.pairDiffs,
                               &files.tauUneq,  &files.coancestry, &files.slatkin,     &files.migrants};
    // Built by appending: GCC's -Wrestrict misfires on operator+ of a
    // literal and a temporary string at -O2 and above.
    std::string path(1, '"');
    path.append(settings::input_file.text()).push_back('"');
    if (s.PrintFstVals != 0) {
        for (BatchCells* cells : all) cells->cell(path);
        p.fst_table();
        if (m.testing) p.fst_p_tables();
    }
    files.pairDist.end_line();
    files.fstDist.end_line();
    files.varCompDist.end_line();
    if (s.PrintMissIntermatchs != 0) {
        p.difference_table();
        if (m.testing) p.difference_p_tables();
    }
    files.pairDiffs.end_line();
    if (s.ComputeDeltaMuSqr != 0) p.delta_mu_table();
    if (s.UnequalPopSizeDiv != 0 && s.PrintMissIntermatchs != 0) p.divergence_tables();
    files.tauUneq.end_line();
    if (s.PrintConcestryCoeff != 0 && s.PrintFstVals != 0) p.coancestry_table();
    files.coancestry.end_line();
    if (s.PrintSlatkinsDist != 0 && s.PrintFstVals != 0) p.slatkin_tables();
    files.slatkin.end_line();
    files.migrants.end_line();
    // Flushed once the project's lines are whole, so that a reader of the
    // files during a long batch sees them.
    for (BatchCells* cells : all) cells->flush();
}
