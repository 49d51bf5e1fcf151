// The Mantel test of a project (Mantel 1967; partial test after Smouse,
// Long & Sokal 1986): the agreement of a matrix Y of pairwise values between
// samples with a matrix X1, or with X1 and X2, over the rows of the used
// labels, tested by permuting the rows and columns of Y.
//
// Y comes from the pairwise FST matrix of the samples of the pass (one of
// five transforms) or is the custom matrix of the project file; X1 and X2
// always come from the project file. Statistics over the n (n - 1) / 2
// pairs below the diagonal: means, sums of squares SS, Z = sum of products,
// SP = the sum of the products of the deviations from the means (Z - pairs *
// mean * mean, taken from the deviations as the SS are: MantelSums), r = SP
// / sqrt(SS SS). The permutation tests compare the permuted SP, which
// MantelSums takes from deviations computed once per test.
#include <algorithm>
#include <limits>
#include <cmath>
#include <ctime>
#include <iomanip>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "project/population.h"
#include "project/result_anchors.h"
#include "config/settings.h"
#include "report/note_list.h"
#include "report/text_escape.h"
#include "report/tree_data.h"
#include "structure_tests/mantel.h"
#include "structure_tests/mantel_sums.h"

namespace {

// A cell of Y without a value: printed N.A., and the test refused.
constexpr double not_a_value = std::numeric_limits<double>::quiet_NaN();

// A share of the variance of Y (a fraction) as the percentage its label
// announces.
double percent(double fraction)
{
    return 100.0 * fraction;
}

// Position of the first label equal to label, or -1.
int find_label(std::vector<my_string> const& labels, my_string const& label)
{
    for (std::size_t k = 0; k < labels.size(); ++k)
        if (std::string(labels[k].text()) == label.text()) return static_cast<int>(k);
    return -1;
}

// Position of the first sample named label, or -1.
int find_sample(Population** samples, int count, my_string const& label)
{
    for (int k = 0; samples && k < count; ++k)
        if (samples[k] && std::string(samples[k]->name.text()) == label.text()) return k;
    return -1;
}

void log_text(char const* text)
{
    if (_AOS_) *_AOS_ << text << "\n" << std::flush;
}

// The log lines around the permutations: their number, then the time they
// took (process clock, whole milliseconds) on a line of its own, ended so
// that the next message starts its own line.
void log_permutations_start(int permutationCount)
{
    if (_AOS_) *_AOS_ << "\nStarting " << permutationCount << " permutations ...\n" << std::flush;
}

void log_permutations_done(std::clock_t start)
{
    if (_AOS_)
        *_AOS_ << "\ndone in " << static_cast<long>((std::clock() - start) / 1000000.0 * 1000.0) << "ms\n"
               << std::flush;
}

// True when every cell below the diagonal holds the same value, so that
// the sum of squares is 0. The cells are compared themselves: the computed
// sum of squares of such a matrix can differ from 0 by the rounding of its
// mean (six cells of 0.1).
bool is_constant(RectMat const& m)
{
    for (int i = 1; i < m.row_count; ++i)
        for (int j = 0; j < i; ++j)
            if (m(i, j) != m(1, 0)) return false;
    return true;
}

// 1 - r^2 at or below which two matrices count as perfectly correlated. r is
// taken from centred products over the cells, whose rounding leaves 1 - r^2
// of an exact linear relation near 1e-13 for matrices of a hundred rows;
// partial statistics of matrices that close to a linear relation would be
// rounding noise.
constexpr double collinear_limit = 1e-10;

// True when the cells below the diagonal of a and b lie on a straight line;
// neither matrix is constant and both means are computed.
bool perfectly_correlated(RectMat const& a, RectMat const& b)
{
    double ab = 0, aa = 0, bb = 0;
    for (int i = 1; i < a.row_count; ++i)
        for (int j = 0; j < i; ++j) {
            double const da = a(i, j) - a.mean;
            double const db = b(i, j) - b.mean;
            ab += da * db;
            aa += da * da;
            bb += db * db;
        }
    return 1 - ab * ab / (aa * bb) <= collinear_limit;
}

struct NamedMatrix {
    char const* name;
    RectMat const* matrix;
};

// The names of the constant matrices among those given, in their order.
std::vector<std::string> constant_ones(std::vector<NamedMatrix> const& matrices)
{
    std::vector<std::string> names;
    for (NamedMatrix const& m : matrices)
        if (is_constant(*m.matrix)) names.emplace_back(m.name);
    return names;
}

// "Y", "Y and X1", "Y, X1 and X2".
std::string name_list(std::vector<std::string> const& names)
{
    std::string list;
    for (std::size_t k = 0; k < names.size(); ++k)
        list += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
    return list;
}

constexpr char const* nothing_computed = "no regression or correlation coefficient, determination or P value is computed";

// A statistic, or "N.A." when it is not computed.
void print_or_na(std::ostream& out, double value, bool not_computed)
{
    if (not_computed)
        out << "N.A.";
    else
        out << value;
}

// Counts a permuted statistic against the observed one.
void count(Mantel::Counts& c, double observed, double permuted)
{
    if (observed > permuted)
        ++c.smaller;
    else if (permuted > observed)
        ++c.larger;
    else
        ++c.equal;
}

double p_value(Mantel::Counts const& c, int n)
{
    return 1.0 - static_cast<double>(c.smaller) / n;
}

// The partial correlation of a with b given c, from the simple ones.
double partial(double r_ab, double r_ac, double r_bc)
{
    return (r_ab - r_bc * r_ac) / std::sqrt((1 - r_bc * r_bc) * (1 - r_ac * r_ac));
}

// The identity index, the mean and the sum of squares of one matrix.
void prepare(RectMat& m, double& mean, double& ss)
{
    m.create_index();
    ss = m.compute_SSX();
    mean = m.mean;
}

void print_matrix(std::ostream& out, char const* head, RectMat const& m)
{
    out << head << "\n";
    m.display_matrix(out);
    out << "  }\n" << "\n";
}

// Why the transform of Y has no value at an FST f that is a number, or
// nullptr where it has one: the log of 0 or less, FST / (1 - FST) at 1 (a
// division by 0), and M = (1 - FST) / (2 FST), infinite at 0 and negative
// below, which no number of migrants is.
char const* transform_gap(std::string const& type, double f)
{
    if (type == "log_fst" && f <= 0) return "FST has no log at 0 or below";
    if (type == "log_slatkinlinearfst" && f <= 0) return "FST/(1 - FST) has no log at FST 0 or below";
    if ((type == "slatkinlinearfst" || type == "log_slatkinlinearfst") && f >= 1)
        return "FST/(1 - FST) has no value at FST 1 (a division by 0)";
    if (type == "nm" && f <= 0) return "M = (1 - FST)/(2 FST) has no value at FST 0 (infinite) or below (negative)";
    return nullptr;
}

constexpr char const* undefined_fst = "FST is undefined (0/0: no variation within or between the two samples)";

// The cells of Y that have no value, under the reason they have none: the
// pairs of used rows, as written (for the log) and escaped (for the
// document), each with its FST where that is a number.
struct CellsWithoutValue {
    char const* reason;
    std::vector<std::string> pairs;
    std::vector<std::string> pairs_markup;
};

std::string fst_text(double f)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(5) << f;
    return text.str();
}

// The cells below the diagonal of a Y made from the pairwise FSTs that
// hold no value, grouped by reason in the order first met.
std::vector<CellsWithoutValue> cells_without_value(RectMat const& y, TriMat& fst, std::string const& type,
                                                   MY_TArrayAsVector<my_string> const& labels,
                                                   std::vector<int> const& yRow)
{
    std::vector<CellsWithoutValue> groups;
    for (int k = 1; k < y.row_count; ++k)
        for (int l = 0; l < k; ++l) {
            if (!std::isnan(y(k, l))) continue;
            double const f = fst(yRow[static_cast<std::size_t>(k)], yRow[static_cast<std::size_t>(l)]);
            char const* const reason = std::isnan(f) ? undefined_fst : transform_gap(type, f);
            auto const same = [reason](CellsWithoutValue const& g) { return std::string_view(g.reason) == reason; };
            auto group = std::find_if(groups.begin(), groups.end(), same);
            if (group == groups.end()) group = groups.insert(groups.end(), CellsWithoutValue{reason, {}, {}});
            // The texts are built by appends: g++ 12 at -O3 mistakes the
            // insertion of a leading literal ("(" + text) for an overlapping
            // copy and warns (-Wrestrict).
            std::string value;
            if (!std::isnan(f)) value.append(" (FST ").append(fst_text(f)).append(")");
            auto const pair = [&](my_string const& a, my_string const& b) {
                std::string text("\"");
                text.append(a.text()).append("\" and \"").append(b.text()).append("\"").append(value);
                return text;
            };
            group->pairs.push_back(pair(labels[l], labels[k]));
            group->pairs_markup.push_back(pair(escape_markup(labels[l]), escape_markup(labels[k])));
        }
    return groups;
}

// A Y made from the pairwise FSTs needs a value in every cell: where the
// FST of two used samples is undefined, or the transform has no value at
// it, the test is refused, with the pairs named as every pair note names
// them (the first nine and a count of the others past ten: Y above shows
// every one) and why, in the document and in the log, rather than run on a
// value that does not exist. True when refused.
bool refuse_cells_without_value(std::vector<CellsWithoutValue> const& groups, std::ostream& out)
{
    if (groups.empty()) return false;
    auto const sentences = [&groups](bool markup, char const* separator) {
        std::string text;
        for (CellsWithoutValue const& g : groups)
            text += (text.empty() ? "" : separator) + std::string(g.reason) + " for " +
                    pairs_of_samples(markup ? g.pairs_markup : g.pairs);
        return text;
    };
    E.report(WARNING, "Mantel test not performed: " + sentences(false, "; ") +
                          ", which would leave cells of Y without a value");
    out << sentences(true, ";\n") << ":\nthese cells of Y have no value, so the matrices cannot be compared\n"
        << "Computations were not performed..." << "\n";
    return true;
}

}  // namespace

double Mantel::FstMatr_funct(int i, int j, TriMat& fst) const
{
    std::string const type = yType.text();
    if (type == "custom") return y(i, j);
    double const f = fst(i, j);
    if (type == "fst") return f;
    if (type == "slatkinlinearfst") return transform_gap(type, f) ? not_a_value : f / (1 - f);
    if (i == j) return 0.0;
    if (transform_gap(type, f)) return not_a_value;
    if (type == "log_fst") return std::log(f);
    if (type == "log_slatkinlinearfst") return std::log(f / (1 - f));
    return (1 - f) / (2 * f);   // "nm"
}

double Mantel::do_mantel_test(TriMat& fst, Population** samples, int nSamples, std::ostream* result,
                              std::int64_t nPermutations)
{
    int const n = static_cast<int>(usedLabels.count());
    if (n == 0 || result == nullptr) return 0.0;
    std::ostream& out = *result;
    bool const custom = std::string(yType.text()) == "custom";

    std::vector<int> yRow(static_cast<std::size_t>(n));
    std::vector<int> xRow(static_cast<std::size_t>(n));
    // Every label not found, with where it was looked for: as written for
    // the log, escaped for the document.
    std::string missing, missing_markup;
    for (int k = 0; k < n; ++k) {
        my_string const& label = usedLabels[k];
        int const x = find_label(yLabels, label);
        int const yr = custom ? x : find_sample(samples, nSamples, label);
        xRow[static_cast<std::size_t>(k)] = x;
        yRow[static_cast<std::size_t>(k)] = yr;
        if (x >= 0 && yr >= 0) continue;
        char const* const why = x < 0 ? " (not among the YMatrixLabels)" : " (no sample of this pass has this name)";
        char const* const separator = missing.empty() ? "" : ", ";
        missing.append(separator).append("\"").append(label.text()).append("\"").append(why);
        missing_markup.append(separator).append("\"").append(escape_markup(label).text()).append("\"").append(why);
    }
    if (!missing.empty()) {
        log_text("   Mantel::do_mantel_test(...): error while checking matrices, Label(s) not found");
        log_text("                                check the labels defined in the ");
        log_text("                                DistMatMantel and UsedYMatrixLabels sections");
        E.report(WARNING, "Mantel test not performed: label(s) not found: " + missing);
        out << "  Error while checking matrices, Label(s) not found\n"
            << "  check the labels defined in the\n"
            << "  DistMatMantel and UsedYMatrixLabels sections" << "\n"
            << "  Label(s) not found: " << missing_markup << "\n";
        return 0.0;
    }

    bool const partial_test = matrixNumber == 3;
    RectMat Y(n, n), X1(n, n), X2(partial_test ? n : 0, partial_test ? n : 0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            auto const a = static_cast<std::size_t>(i);
            auto const b = static_cast<std::size_t>(j);
            X1(i, j) = x1(xRow[a], xRow[b]);
            if (partial_test) X2(i, j) = x2(xRow[a], xRow[b]);
            Y(i, j) = FstMatr_funct(yRow[a], yRow[b], fst);
        }

    if (profile.RunSettings) {
        bool const pooled = nSamples > 0 && samples && samples[0] && samples[0]->GroupSample != 0;
        ResultDocContext const context = result_doc_context(*profile.RunSettings);
        print_js_aux_entry(context, 2, pooled ? "_gr_mantel" : "_pop_mantel", "Mantel test");
        print_js_doc_entry(context, 2, pooled ? "_gr_dm_correl" : "_pop_dm_correl", "Matrix correlation");
    }
    std::string const rule(79, '=');
    out << rule << "\n== MATRIX CORRELATION ANALYSIS (MANTEL TESTS)\n" << rule << "\n\n";
    out << (custom ? "Labels of Y matrix rows={\n" : "Labels of population samples={\n");
    for (int k = 0; k < n; ++k) out << "   \"" << escape_markup(usedLabels[k]) << "\"" << "\n";
    if ((!partial_test && n <= 2) || (partial_test && n <= 3)) {
        out << "The minimum size of matrices is " << (partial_test ? 4 : 3) << " in order to perform a Mantel test\n"
            << "Computations were not performed..." << "\n";
        return 0.0;
    }
    out << "}" << "\n" << "\nList of matrices:\n";
    print_matrix(out, "  X1={", X1);
    if (partial_test) print_matrix(out, "  X2={", X2);
    print_matrix(out, (std::string("  Y (") + yType.text() + ")={").c_str(), Y);
    if (!custom && refuse_cells_without_value(cells_without_value(Y, fst, yType.text(), usedLabels, yRow), out))
        return 0.0;

    // A count that is not positive makes no test; one beyond the int loop
    // runs as many permutations as the loop can count.
    int const permutation_count =
        static_cast<int>(std::clamp<std::int64_t>(nPermutations, 0, std::numeric_limits<int>::max()));
    if (partial_test)
        compute_correlation(Y, X1, X2);
    else
        compute_correlation(Y, X1);
    print_correlations(out);
    if (!coefficients_defined()) {
        permutations = 0;
        E.report(WARNING, "Mantel test: " + undefined_reason() + ": " + nothing_computed);
        return 0.0;
    }
    for (auto [linear, x, r] : {std::tuple{yLinearInX2, "X2", "rY1_2"}, std::tuple{yLinearInX1, "X1", "rY2_1"}})
        if (linear)
            E.report(WARNING, std::string("Mantel test: Y is a linear function of ") + x +
                                  " over the rows used: the partial correlation " + r +
                                  " and its P value are not computed");
    if (partial_test)
        test_correlation(Y, X1, X2, permutation_count);
    else
        test_correlation(Y, X1, permutation_count);
    print_p_values(out);
    return rY1;
}

std::string Mantel::undefined_reason() const
{
    if (collinearX) return "matrices X1 and X2 are perfectly correlated over the rows used (1 - r12^2 = 0)";
    return (constantMatrices.size() == 1 ? "matrix " : "matrices ") + name_list(constantMatrices) +
           (constantMatrices.size() == 1 ? " is" : " are") + " constant over the rows used (sum of squares 0)";
}

void Mantel::clear_coefficients()
{
    bY1 = bY2 = bY1_2 = bY2_1 = 0;
    rY1 = rY2 = r12 = rY1_2 = rY2_1 = 0;
    betaY1 = betaY2 = detTotal = unexplained = 0;
    pY1 = pY2 = pY1_2 = pY2_1 = 0;
}

void Mantel::compute_correlation(RectMat& yMat, RectMat& x1Mat)
{
    prepare(yMat, meanY, ssY);
    prepare(x1Mat, meanX1, ssX1);
    spY1 = MantelSums(yMat, x1Mat).permuted(yMat.index.get()).y1;
    zY1 = yMat.computeZ(x1Mat);
    clear_coefficients();
    constantMatrices = constant_ones({{"Y", &yMat}, {"X1", &x1Mat}});
    collinearX = yLinearInX1 = yLinearInX2 = false;
    if (!coefficients_defined()) {
        spY1 = 0;   // what remains is the rounding of the means
        return;
    }
    bY1 = spY1 / ssX1;
    rY1 = spY1 / std::sqrt(ssY * ssX1);
    betaY1 = rY1;
    detTotal = rY1 * rY1;
    unexplained = 1 - rY1 * rY1;
}

void Mantel::compute_correlation(RectMat& yMat, RectMat& x1Mat, RectMat& x2Mat)
{
    prepare(yMat, meanY, ssY);
    prepare(x1Mat, meanX1, ssX1);
    prepare(x2Mat, meanX2, ssX2);
    MantelSums const sums(yMat, x1Mat, &x2Mat);
    MantelSums::Products const observed = sums.permuted(yMat.index.get());
    spY1 = observed.y1;
    spY2 = observed.y2;
    sp12 = sums.fixed_product();
    zY1 = yMat.computeZ(x1Mat);
    zY2 = yMat.computeZ(x2Mat);
    z12 = x1Mat.computeZ(x2Mat);
    clear_coefficients();
    constantMatrices = constant_ones({{"Y", &yMat}, {"X1", &x1Mat}, {"X2", &x2Mat}});
    auto constant = [this](char const* name) {
        return std::find(constantMatrices.begin(), constantMatrices.end(), name) != constantMatrices.end();
    };
    // A sum of products with a constant matrix is 0 but for the rounding
    // of the means.
    if (constant("Y") || constant("X1")) spY1 = 0;
    if (constant("Y") || constant("X2")) spY2 = 0;
    if (constant("X1") || constant("X2")) sp12 = 0;
    collinearX = constantMatrices.empty() && perfectly_correlated(x1Mat, x2Mat);
    yLinearInX1 = yLinearInX2 = false;
    if (!coefficients_defined()) return;
    yLinearInX2 = perfectly_correlated(yMat, x2Mat);
    yLinearInX1 = perfectly_correlated(yMat, x1Mat);
    bY1 = spY1 / ssX1;
    bY2 = spY2 / ssX2;
    bY1_2 = (spY1 - bY2 * sp12) / (ssX1 - sp12 * sp12 / ssX2);
    bY2_1 = (spY2 - bY1 * sp12) / (ssX2 - sp12 * sp12 / ssX1);
    rY1 = spY1 / std::sqrt(ssY * ssX1);
    rY2 = spY2 / std::sqrt(ssY * ssX2);
    r12 = sp12 / std::sqrt(ssX1 * ssX2);
    rY1_2 = yLinearInX2 ? 0 : partial(rY1, rY2, r12);
    rY2_1 = yLinearInX1 ? 0 : partial(rY2, rY1, r12);
    betaY1 = (rY1 - r12 * rY2) / (1 - r12 * r12);
    betaY2 = (rY2 - rY1 * r12) / (1 - r12 * r12);
    detTotal = betaY1 * betaY1 + betaY2 * betaY2 + 2 * r12 * betaY1 * betaY2;
    unexplained = 1 - detTotal;
}

// The permutation tests count the permuted sums of products against the
// observed ones, which order the permutations as Z does (Z is the sum of
// products plus a constant) but keep the digits of the deviations at any
// offset. compute_correlation took the observed sums by the same pass, so
// that a permutation that gives Y's cells back in their places counts as
// equal.
void Mantel::test_correlation(RectMat& yMat, RectMat& x1Mat, int const& permutationCount, Ran3Generator& gen)
{
    permutations = 0;
    if (permutationCount <= 0 || !coefficients_defined() || !yMat.index) return;
    permutations = permutationCount;
    log_permutations_start(permutationCount);
    std::clock_t const start = std::clock();
    MantelSums const sums(yMat, x1Mat);
    countsY1 = {};
    for (int t = 0; t < permutationCount; ++t) {
        yMat.permute_index(gen);
        count(countsY1, spY1, sums.permuted(yMat.index.get()).y1);
    }
    pY1 = p_value(countsY1, permutationCount);
    log_permutations_done(start);
}

void Mantel::test_correlation(RectMat& yMat, RectMat& x1Mat, RectMat& x2Mat, int const& permutationCount,
                              Ran3Generator& gen)
{
    permutations = 0;
    if (permutationCount <= 0 || !coefficients_defined() || !yMat.index) return;
    permutations = permutationCount;
    log_permutations_start(permutationCount);
    std::clock_t const start = std::clock();
    MantelSums const sums(yMat, x1Mat, &x2Mat);
    double const scaleY1 = std::sqrt(ssY * ssX1);
    double const scaleY2 = std::sqrt(ssY * ssX2);
    countsY1 = countsY2 = countsY1_2 = countsY2_1 = {};
    for (int t = 0; t < permutationCount; ++t) {
        yMat.permute_index(gen);
        MantelSums::Products const sp = sums.permuted(yMat.index.get());
        double const r_y1 = sp.y1 / scaleY1;
        double const r_y2 = sp.y2 / scaleY2;
        count(countsY1, spY1, sp.y1);
        count(countsY2, spY2, sp.y2);
        if (!yLinearInX2) count(countsY1_2, rY1_2, partial(r_y1, r_y2, r12));
        if (!yLinearInX1) count(countsY2_1, rY2_1, partial(r_y2, r_y1, r12));
    }
    pY1 = p_value(countsY1, permutationCount);
    pY2 = p_value(countsY2, permutationCount);
    if (!yLinearInX2) pY1_2 = p_value(countsY1_2, permutationCount);
    if (!yLinearInX1) pY2_1 = p_value(countsY2_1, permutationCount);
    log_permutations_done(start);
}

void Mantel::print_correlations(std::ostream& out) const
{
    out << std::fixed << std::setprecision(6);
    bool const partial_test = matrixNumber == 3;
    if (!partial_test) {
        out << "\nMean value Y                       : " << meanY << "\nSums of squares Y                  : " << ssY
            << "\nMean value  X1                     : " << meanX1 << "\nSums of squares X1                 : " << ssX1
            << "\nZY1                                : " << zY1 << "\nSum of products (SP(Y,X1))         : " << spY1;
    } else {
        out << "\nMean value Y                      : " << meanY << "\nSums of squares Y                 : " << ssY
            << "\nMean value  X1                    : " << meanX1 << "\nSums of squares X1                : " << ssX1
            << "\nMean value  X2                    : " << meanX2 << "\nSums of squares X2                : " << ssX2
            << "\nZY1                               : " << zY1 << "\nZY2                               : " << zY2
            << "\nZ12                               : " << z12 << "\nSum of products (SP(Y,X1))        : " << spY1
            << "\nSum of products (SP(Y,X2))        : " << spY2 << "\nSum of products (SP(X1,X2))       : " << sp12;
    }
    if (!coefficients_defined()) {
        std::string reason = undefined_reason();
        reason[0] = 'M';
        out << "\n\n" << reason << ":\n" << nothing_computed << ".";
    } else if (!partial_test) {
        out << "\n\nRegression coefficient (bY1)     : " << bY1 << "\n\nCorrelation coefficient (rY1)    : " << rY1
            << "\n\nDetermination of Y by X1(%)      : " << percent(detTotal);
    } else {
        out << "\n\nRegression coefficient (bY1)      : " << bY1 << "\nRegression coefficient (bY2)      : " << bY2
            << "\nPartial regression  (bY1_2)       : " << bY1_2 << "\nPartial regression  (bY2_1)       : " << bY2_1
            << "\n\nCorrelation coefficient (rY1)     : " << rY1 << "\nCorrelation coefficient (rY2)     : " << rY2
            << "\nCorrelation coefficient (r12)     : " << r12 << "\nPartial correlation  (rY1_2)      : ";
        print_or_na(out, rY1_2, yLinearInX2);
        out << "\nPartial correlation  (rY2_1)      : ";
        print_or_na(out, rY2_1, yLinearInX1);
        out << "\n\nDetermination of Y by X1(%)       : " << percent(betaY1 * betaY1 + betaY1 * betaY2 * r12)
            << "\nDetermination of Y by X2(%)       : " << percent(betaY2 * betaY2 + betaY1 * betaY2 * r12)
            << "\nTotal determination of Y (%)      : " << percent(detTotal)
            << "\nUnexplained variance of Y (%)     : " << percent(unexplained);
    }
    out << "\n" << "\n";
}

void Mantel::print_p_values(std::ostream& out) const
{
    if (permutations == 0) return;
    out << std::fixed << std::setprecision(6);
    out << "\n\nSignificance testing (" << permutations << " permutations for Mantel test)" << "\n"
        << std::string(20, '=');
    struct Group {
        char const* p_label;
        double p;
        char const* name;
        Counts const& c;
        bool not_computed;
    };
    std::vector<Group> groups = {{"\n\nP(rY1 rand >= rY1 obs)            : ", pY1, "rY1", countsY1, false}};
    if (matrixNumber == 3) {
        groups.push_back({"\n\nP(rY2 rand >= rY2 obs)            : ", pY2, "rY2", countsY2, false});
        groups.push_back({"\n\nP(rY1_2 rand >= rY1_2 obs)        : ", pY1_2, "rY1_2", countsY1_2, yLinearInX2});
        groups.push_back({"\n\nP(rY2_1 rand >= rY2_1 obs)        : ", pY2_1, "rY2_1", countsY2_1, yLinearInX1});
    }
    for (Group const& g : groups) {
        if (g.not_computed) {
            out << g.p_label << "N.A.";
            continue;
        }
        // The count labels are padded to the column of the P line.
        auto padded = [&g](char const* what) {
            std::string label = std::string("\nNo. of ") + what + " rand " + g.name;
            label.resize(35, ' ');
            return label + ": ";
        };
        out << g.p_label << g.p << padded("smaller") << g.c.smaller << padded("equal") << g.c.equal
            << padded("larger") << g.c.larger;
    }
    out << "\n" << "\n";
}
