// The Mantel test: its statistics against the Pearson correlation and the
// least-squares fit of the lower triangles computed here by another route,
// its permutation counts, the Y transforms, and the section it writes for
// labels that resolve, do not resolve or are too few.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "project/population.h"
#include "structure_tests/mantel.h"

namespace {

using Matrix = std::vector<std::vector<double>>;

// F1's pairwise FST (the pairwise comparisons' values) and two distance
// matrices between its four samples.
Matrix const fst_f1 = {{0, 0.240924, 0.593263, 0.743749},
                       {0.240924, 0, 0.330484, 0.581958},
                       {0.593263, 0.330484, 0, 0.047619},
                       {0.743749, 0.581958, 0.047619, 0}};
Matrix const x1_f1 = {{0, 1, 3, 4}, {1, 0, 2.5, 3.5}, {3, 2.5, 0, 1.2}, {4, 3.5, 1.2, 0}};
Matrix const x2_f1 = {{0, 2, 1, 1}, {2, 0, 3, 2}, {1, 3, 0, 5}, {1, 2, 5, 0}};

std::vector<double> lower(Matrix const& m)
{
    std::vector<double> v;
    for (std::size_t i = 1; i < m.size(); ++i)
        for (std::size_t j = 0; j < i; ++j) v.push_back(m[i][j]);
    return v;
}

double mean(std::vector<double> const& a)
{
    double m = 0;
    for (double v : a) m += v / a.size();
    return m;
}

double pearson(std::vector<double> const& a, std::vector<double> const& b)
{
    double const ma = mean(a), mb = mean(b);
    double sab = 0, saa = 0, sbb = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        sab += (a[k] - ma) * (b[k] - mb);
        saa += (a[k] - ma) * (a[k] - ma);
        sbb += (b[k] - mb) * (b[k] - mb);
    }
    return sab / std::sqrt(saa * sbb);
}

void fill(RectMat& r, Matrix const& m)
{
    for (std::size_t i = 0; i < m.size(); ++i)
        for (std::size_t j = 0; j < m.size(); ++j) r(static_cast<int>(i), static_cast<int>(j)) = m[i][j];
}

void fill(TriMat& t, Matrix const& m)
{
    for (std::size_t i = 0; i < m.size(); ++i)
        for (std::size_t j = 0; j <= i; ++j) t(static_cast<int>(i), static_cast<int>(j)) = m[i][j];
}

// A simple test of y against x1, its statistics computed.
struct SimpleTest {
    Mantel mantel;
    RectMat y{4, 4};
    RectMat x1{4, 4};
    SimpleTest(Matrix const& ym, Matrix const& xm)
    {
        mantel.matrixNumber = 2;
        fill(y, ym);
        fill(x1, xm);
        mantel.compute_correlation(y, x1);
    }
};

// A partial test of y against x1 and x2, its statistics computed.
struct PartialTest {
    Mantel mantel;
    RectMat y{4, 4};
    RectMat x1{4, 4};
    RectMat x2{4, 4};
    PartialTest(Matrix const& ym, Matrix const& x1m, Matrix const& x2m)
    {
        mantel.matrixNumber = 3;
        fill(y, ym);
        fill(x1, x1m);
        fill(x2, x2m);
        mantel.compute_correlation(y, x1, x2);
    }
};

TEST(MantelStatistics, SimpleTestIsThePearsonCorrelationOfTheLowerTriangles)
{
    SimpleTest t(fst_f1, x1_f1);
    Mantel const& mantel = t.mantel;
    double const r = pearson(lower(fst_f1), lower(x1_f1));
    EXPECT_NEAR(mantel.rY1, r, 1e-12);
    EXPECT_NEAR(mantel.detTotal, r * r, 1e-12);
    EXPECT_NEAR(mantel.meanX1, (1 + 3 + 2.5 + 4 + 3.5 + 1.2) / 6, 1e-12);
    // vegan 2.6.4 (Debian r-cran-vegan), run once with Rscript:
    // mantel(as.dist(Y), as.dist(X1), permutations=999)$statistic = 0.9352675.
    EXPECT_NEAR(mantel.rY1, 0.9352675, 1e-6);
}

// The partial test against the least-squares fit of y on x1 and x2 over the
// six pairs, solved here from the normal equations of the standardised
// variables, and the partial correlation as the correlation of residuals.
TEST(MantelStatistics, PartialTestIsTheLeastSquaresFit)
{
    PartialTest t(fst_f1, x1_f1, x2_f1);
    Mantel const& mantel = t.mantel;

    std::vector<double> const ly = lower(fst_f1), l1 = lower(x1_f1), l2 = lower(x2_f1);
    double const ry1 = pearson(ly, l1), ry2 = pearson(ly, l2), r12 = pearson(l1, l2);
    // Standardised coefficients: [1 r12; r12 1] b = [ry1; ry2].
    double const det = 1 - r12 * r12;
    double const b1 = (ry1 - r12 * ry2) / det;
    double const b2 = (ry2 - r12 * ry1) / det;
    EXPECT_NEAR(mantel.betaY1, b1, 1e-12);
    EXPECT_NEAR(mantel.betaY2, b2, 1e-12);
    // R^2 of the fit = 1 - residual SS / total SS.
    auto residuals = [](std::vector<double> const& a, std::vector<double> const& b) {
        double const ma = mean(a), mb = mean(b);
        double sab = 0, sbb = 0;
        for (std::size_t k = 0; k < a.size(); ++k) {
            sab += (a[k] - ma) * (b[k] - mb);
            sbb += (b[k] - mb) * (b[k] - mb);
        }
        std::vector<double> r;
        for (std::size_t k = 0; k < a.size(); ++k) r.push_back(a[k] - ma - sab / sbb * (b[k] - mb));
        return r;
    };
    std::vector<double> const ey = residuals(ly, l2), e1 = residuals(l1, l2);
    EXPECT_NEAR(mantel.rY1_2, pearson(ey, e1), 1e-12);
    // vegan 2.6.4, run once with Rscript:
    // mantel.partial(as.dist(Y), as.dist(X1), as.dist(X2))$statistic = 0.9890723.
    EXPECT_NEAR(mantel.rY1_2, 0.9890723, 1e-6);
    double const r2 = b1 * ry1 + b2 * ry2;
    EXPECT_NEAR(mantel.detTotal, r2, 1e-12);
    EXPECT_NEAR(mantel.unexplained, 1 - r2, 1e-12);
    // Unstandardised partial regression of y on x1 given x2: the slope of
    // the y residuals on the x1 residuals.
    double num = 0, den = 0;
    for (std::size_t k = 0; k < ey.size(); ++k) {
        num += ey[k] * e1[k];
        den += e1[k] * e1[k];
    }
    EXPECT_NEAR(mantel.bY1_2, num / den, 1e-12);
}

// A correlation does not see a shift: X1 = step |i - j| + offset between
// five rows, Y below. By hand at step 1 and every offset: mean(X1) - offset
// = 20 / 10 = 2, SS X1 = 1+0+1+1+0+1+4+1+0+1 = 10; mean Y = 21.4 / 10 =
// 2.14, SS Y = 56.7 - 10 * 2.14^2 = 10.904; SP = sum Y (X1 - mean X1) = -1.2
// - 0.7 + 3.1 - 1.4 + 8.0 + 3.3 - 0.9 = 10.2; r = 10.2 / sqrt(10.904 * 10) =
// 0.9768036 (R 4.2, run once: cor(c(1.2,2.5,0.7,3.1,2.2,1.4,4.0,3.3,2.1,0.9),
// c(1,2,1,3,2,1,4,3,2,1)) = 0.9768036). Cells up to 1e14 + 4 are whole
// numbers a double holds, so the deviations are exact; a sum of products
// taken as Z - pairs * mean * mean loses its digits there (10.25 at 1e14).
// At offset 1e13 and step 1/256 (cells 1/512 apart, the spacing of doubles
// there) SS X1 is 10/256^2 and SP 10.2/256, r the same 0.9768036 (R 4.2.2,
// run once: cor(c(1.2,2.5,0.7,3.1,2.2,1.4,4.0,3.3,2.1,0.9), 1e13 +
// c(1,2,1,3,2,1,4,3,2,1) / 256) = 0.9768036); a mean taken in one pass is
// 0.5/256 off there and gave r 0.87. The partial test with X2 = step |i -
// j|^2 / 2 + offset keeps SP(Y,X2) and SP(X1,X2) of offset 0, scaled by
// step and step^2.
// The permutation tests compare the same sums: a shift changes no count,
// and a step that is a power of 2 scales every sum exactly, so the counts
// of each row are those of offset 0, with the same draws. Z at 1e14 keeps
// no digit of the deviations (P(rY1) read 1 there). Of the 120 orders of the
// five rows the identity and its mirror give the largest r (R 4.2.2, every
// order of the rows of Y through cor(), once): P(rY1) = 2/120; with 600
// draws its Monte-Carlo error is about 0.005.
TEST(MantelStatistics, SumsOfProductsDoNotSeeAShift)
{
    Matrix const y5 = {{0, 1.2, 2.5, 3.1, 4.0},
                       {1.2, 0, 0.7, 2.2, 3.3},
                       {2.5, 0.7, 0, 1.4, 2.1},
                       {3.1, 2.2, 1.4, 0, 0.9},
                       {4.0, 3.3, 2.1, 0.9, 0}};
    struct Row {
        double offset;
        double step;
    };
    auto shifted = [](Row row, int power) {
        Matrix m(5, std::vector<double>(5, 0.0));
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j)
                if (i != j) m[i][j] = row.step * std::pow(std::abs(i - j), power) / power + row.offset;
        return m;
    };
    // The simple (x2 false) or partial test of a row, its statistics
    // computed and its permutations counted with draws from seed 7.
    auto tested = [&](Row row, bool x2) {
        auto test = std::make_unique<Mantel>();
        RectMat y(5, 5), x1(5, 5), x2m(5, 5);
        fill(y, y5);
        fill(x1, shifted(row, 1));
        fill(x2m, shifted(row, 2));
        test->matrixNumber = x2 ? 3 : 2;
        Ran3Generator gen;
        gen.seed(7);
        if (x2) {
            test->compute_correlation(y, x1, x2m);
            test->test_correlation(y, x1, x2m, 600, gen);
        } else {
            test->compute_correlation(y, x1);
            test->test_correlation(y, x1, 600, gen);
        }
        return test;
    };
    auto counts = [](Mantel::Counts const& c) { return std::vector<int>{c.smaller, c.equal, c.larger}; };
    std::unique_ptr<Mantel> const unshifted = tested({0, 1}, false);
    std::unique_ptr<Mantel> const unshifted_x2 = tested({0, 1}, true);
    EXPECT_NEAR(unshifted->pY1, 2.0 / 120, 0.02);
    for (Row row : {Row{0, 1}, Row{1e9, 1}, Row{1e12, 1}, Row{1e14, 1}, Row{1e13, 1.0 / 256}}) {
        SCOPED_TRACE(testing::Message() << row.offset << " + " << row.step << " |i - j|");
        std::unique_ptr<Mantel> const simple = tested(row, false);
        // Tolerance: a few roundings of sums near 10.
        EXPECT_NEAR(simple->ssX1 / (row.step * row.step), 10.0, 1e-12);
        EXPECT_NEAR(simple->spY1 / row.step, 10.2, 1e-12);
        EXPECT_NEAR(simple->rY1, 0.9768036, 1e-7);
        EXPECT_EQ(counts(simple->countsY1), counts(unshifted->countsY1));
        std::unique_ptr<Mantel> const with_x2 = tested(row, true);
        EXPECT_NEAR(with_x2->spY1 / row.step, 10.2, 1e-12);
        EXPECT_NEAR(with_x2->spY2 / row.step, unshifted_x2->spY2, 1e-12);
        EXPECT_NEAR(with_x2->sp12 / (row.step * row.step), unshifted_x2->sp12, 1e-12);
        EXPECT_NEAR(with_x2->rY1_2, unshifted_x2->rY1_2, 1e-12);
        EXPECT_EQ(counts(with_x2->countsY1), counts(unshifted_x2->countsY1));
        EXPECT_EQ(counts(with_x2->countsY2), counts(unshifted_x2->countsY2));
        EXPECT_EQ(counts(with_x2->countsY1_2), counts(unshifted_x2->countsY1_2));
        EXPECT_EQ(counts(with_x2->countsY2_1), counts(unshifted_x2->countsY2_1));
    }
}

// The number printed after a label, NaN when the label is missing.
double printed(std::string const& text, std::string const& label)
{
    std::size_t const at = text.find(label);
    return at == std::string::npos ? std::nan("") : std::strtod(text.c_str() + at + label.size(), nullptr);
}

// The lines labelled (%) give percentages: 100 r^2 for the simple test
// (vegan's r 0.9352675 gives 87.4725), and for the partial test the shares
// of X1 and X2, their total 100 R^2 and the rest, from the standardised
// coefficients of the normal equations. Printed with 6 decimals: the
// tolerance is one unit of the last decimal.
TEST(MantelStatistics, DeterminationsArePrintedAsPercentages)
{
    SimpleTest simple(fst_f1, x1_f1);
    std::ostringstream one;
    simple.mantel.print_correlations(one);
    double const r = pearson(lower(fst_f1), lower(x1_f1));
    EXPECT_NEAR(printed(one.str(), "Determination of Y by X1(%)      : "), 100 * r * r, 1e-6) << one.str();
    EXPECT_NEAR(printed(one.str(), "Determination of Y by X1(%)      : "), 87.4725, 1e-4);

    PartialTest partial(fst_f1, x1_f1, x2_f1);
    std::ostringstream two;
    partial.mantel.print_correlations(two);
    std::vector<double> const ly = lower(fst_f1), l1 = lower(x1_f1), l2 = lower(x2_f1);
    double const ry1 = pearson(ly, l1), ry2 = pearson(ly, l2), r12 = pearson(l1, l2);
    double const b1 = (ry1 - r12 * ry2) / (1 - r12 * r12);
    double const b2 = (ry2 - r12 * ry1) / (1 - r12 * r12);
    double const total = 100 * (b1 * ry1 + b2 * ry2);
    struct Line {
        char const* label;
        double value;
    };
    for (Line const& line : {Line{"Determination of Y by X1(%)       : ", 100 * (b1 * b1 + b1 * b2 * r12)},
                             Line{"Determination of Y by X2(%)       : ", 100 * (b2 * b2 + b1 * b2 * r12)},
                             Line{"Total determination of Y (%)      : ", total},
                             Line{"Unexplained variance of Y (%)     : ", 100 - total}})
        EXPECT_NEAR(printed(two.str(), line.label), line.value, 1e-6) << line.label << two.str();
}

TEST(MantelStatistics, IdenticalMatricesHaveNoLargerPermutation)
{
    SimpleTest t(x1_f1, x1_f1);
    Mantel& mantel = t.mantel;
    EXPECT_NEAR(mantel.rY1, 1.0, 1e-12);
    global_ran3().seed(5);
    mantel.test_correlation(t.y, t.x1, 200);
    EXPECT_EQ(mantel.permutations, 200);
    EXPECT_EQ(mantel.countsY1.larger, 0);
    EXPECT_EQ(mantel.countsY1.smaller + mantel.countsY1.equal, 200);
    EXPECT_NEAR(mantel.pY1, mantel.countsY1.equal / 200.0, 1e-12);
    // Of 24 orders of four rows, the identity and its mirror keep every
    // distance here: about 1 in 12 permutations.
    EXPECT_GT(mantel.countsY1.equal, 0);
}

TEST(MantelStatistics, NoPermutationsNoSignificanceBlock)
{
    SimpleTest t(fst_f1, x1_f1);
    t.mantel.test_correlation(t.y, t.x1, 0);
    std::ostringstream out;
    t.mantel.print_p_values(out);
    EXPECT_EQ(out.str(), "");
}

// The transforms of FST 0, 1 and 0.5, NaN where the transform has no value
// there (the log of 0, FST / (1 - FST) at 1, M infinite at 0).
TEST(MantelStatistics, TransformsOfY)
{
    TriMat fst(3);
    fst(1, 0) = 0.0;
    fst(2, 0) = 1.0;
    fst(2, 1) = 0.5;
    double const none = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        char const* type;
        double v10, v20, v21, v11;
    };
    for (Case const& c : {Case{"fst", 0, 1, 0.5, 0}, Case{"log_fst", none, 0, std::log(0.5), 0},
                          Case{"slatkinlinearfst", 0, none, 1, 0}, Case{"log_slatkinlinearfst", none, none, 0, 0},
                          Case{"nm", none, 0, 0.5, 0}}) {
        SCOPED_TRACE(c.type);
        Mantel mantel;
        mantel.yType = c.type;
        auto const expect = [](double value, double expected) {
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(value)) << value;
            else
                EXPECT_DOUBLE_EQ(value, expected);
        };
        expect(mantel.FstMatr_funct(1, 0, fst), c.v10);
        expect(mantel.FstMatr_funct(0, 2, fst), c.v20);
        expect(mantel.FstMatr_funct(2, 1, fst), c.v21);
        expect(mantel.FstMatr_funct(1, 1, fst), c.v11);
    }
}

// ---- the section ------------------------------------------------------------

class MantelSection : public ::testing::Test {
protected:
    Mantel mantel;
    TriMat fst{4};
    std::vector<Population> pops = std::vector<Population>(4);
    std::vector<Population*> samples;
    std::ostringstream doc;

    void SetUp() override
    {
        for (int k = 0; k < 4; ++k) {
            pops[static_cast<std::size_t>(k)].name = ("P" + std::to_string(k + 1)).c_str();
            samples.push_back(&pops[static_cast<std::size_t>(k)]);
        }
        fill(fst, fst_f1);
        mantel.matrixSize = 4;
        mantel.matrixNumber = 2;
        mantel.x1.create(4);
        mantel.x2.create(4);
        fill(mantel.x1, x1_f1);
        fill(mantel.x2, x2_f1);
        for (char const* l : {"P1", "P2", "P3", "P4"}) mantel.yLabels.emplace_back(l);
    }
    void use(std::vector<char const*> const& labels)
    {
        for (char const* l : labels) mantel.usedLabels.Add(my_string(l));
    }
    std::string run(std::int64_t permutations = 0)
    {
        mantel.do_mantel_test(fst, samples.data(), 4, &doc, permutations);
        return doc.str();
    }
};

TEST_F(MantelSection, NoUsedLabelsWritesNothing)
{
    EXPECT_EQ(run(), "");
}

TEST_F(MantelSection, SimpleTest)
{
    use({"P1", "P2", "P3", "P4"});
    std::string const text = run(100);
    EXPECT_NE(text.find("== MATRIX CORRELATION ANALYSIS (MANTEL TESTS)\n" + std::string(79, '=') +
                        "\n\nLabels of population samples={\n   \"P1\"\n   \"P2\"\n   \"P3\"\n   \"P4\"\n}\n"
                        "\nList of matrices:\n  X1={\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n\nCorrelation coefficient (rY1)    : 0.93526"), std::string::npos) << text;
    EXPECT_NE(text.find("Significance testing (100 permutations for Mantel test)\n===================="),
              std::string::npos);
    EXPECT_NE(text.find("\nNo. of smaller rand rY1           : "), std::string::npos);
}

TEST_F(MantelSection, SizeLimits)
{
    use({"P1", "P3"});
    EXPECT_NE(run().find("   \"P3\"\nThe minimum size of matrices is 3 in order to perform a Mantel test\n"
                         "Computations were not performed...\n"),
              std::string::npos);
    doc.str("");
    mantel.matrixNumber = 3;
    mantel.usedLabels.set_count(0);
    use({"P1", "P2", "P3"});
    std::string const text = run();
    EXPECT_NE(text.find("The minimum size of matrices is 4 in order to perform a Mantel test\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("}\n"), std::string::npos);
    doc.str("");
    use({"P4"});
    std::string const partial = run();
    EXPECT_NE(partial.find("Partial correlation  (rY1_2)      : "), std::string::npos);
    // The line of the sum of products of X1 and X2 says so.
    EXPECT_NE(partial.find("\nSum of products (SP(X1,X2))       : "), std::string::npos) << partial;
    EXPECT_EQ(partial.find("SP(X1,X1)"), std::string::npos);
}

// The three lines of the failed label check stay as they are; the line
// after them names every label not found and where it was looked up.
TEST_F(MantelSection, UnknownLabels)
{
    std::string const check = "  Error while checking matrices, Label(s) not found\n  check the labels defined in the\n"
                              "  DistMatMantel and UsedYMatrixLabels sections\n";
    mantel.yLabels[3] = "Q4";   // a row label that names no sample
    struct Case {
        std::vector<char const*> used;
        char const* type;
        std::string named;
    };
    for (Case const& c : {
             Case{{"P1", "P2", "P9"}, "fst", "  Label(s) not found: \"P9\" (not among the YMatrixLabels)\n"},
             Case{{"P1", "Q4", "P2"}, "fst", "  Label(s) not found: \"Q4\" (no sample of this pass has this name)\n"},
             Case{{"P9", "Q4", "p1", "P2"}, "log_fst",
                  "  Label(s) not found: \"P9\" (not among the YMatrixLabels), \"Q4\" (no sample of this pass has "
                  "this name), \"p1\" (not among the YMatrixLabels)\n"},
             // A custom Y is looked up among the row labels only.
             Case{{"P1", "P9", "P2"}, "custom", "  Label(s) not found: \"P9\" (not among the YMatrixLabels)\n"},
         }) {
        SCOPED_TRACE(c.named);
        doc.str("");
        mantel.usedLabels.set_count(0);
        mantel.yType = c.type;
        use(c.used);
        EXPECT_EQ(run(), check + c.named);
    }
    // With a custom Y a row label need not name a sample.
    doc.str("");
    mantel.usedLabels.set_count(0);
    mantel.yType = "custom";
    mantel.y.create(4);
    fill(mantel.y, fst_f1);
    use({"P1", "P2", "Q4"});
    EXPECT_NE(run().find("Labels of Y matrix rows={\n   \"P1\"\n   \"P2\"\n   \"Q4\"\n}\n"), std::string::npos)
        << doc.str();
}

// A matrix constant over the rows used has a sum of squares of 0, and
// X1 and X2 perfectly correlated leave 1 - r12^2 at 0: no regression or
// correlation coefficient, determination or P value is defined, none is
// printed and no permutation is made; the section says why. The means,
// sums of squares, Z and sums of products are still printed (a sum of
// products with a constant matrix is exactly 0).
TEST_F(MantelSection, DegenerateMatricesPrintNoCoefficient)
{
    Matrix const tens = {{0, 10, 10, 10}, {10, 0, 10, 10}, {10, 10, 0, 10}, {10, 10, 10, 0}};
    Matrix const tenths = {{0, .1, .1, .1}, {.1, 0, .1, .1}, {.1, .1, 0, .1}, {.1, .1, .1, 0}};
    Matrix const zeros(4, std::vector<double>(4, 0.0));
    // X2 = 3 X1 - 1.7 (off the diagonal): r12 = 1.
    Matrix linear = x1_f1;
    for (auto& row : linear)
        for (double& v : row) v = v == 0 ? 0 : 3 * v - 1.7;
    struct Case {
        char const* name;
        int matrices;
        Matrix fst, x1, x2;
        char const* why;
    };
    for (Case const& c : {
             Case{"Y zero", 2, zeros, x1_f1, x2_f1, "\nMatrix Y is constant over the rows used (sum of squares 0):\n"},
             Case{"X1 ten", 2, fst_f1, tens, x2_f1, "\nMatrix X1 is constant over the rows used (sum of squares 0):\n"},
             // 0.1 has no exact binary form: its mean is not exactly 0.1.
             Case{"X1 tenth", 2, fst_f1, tenths, x2_f1,
                  "\nMatrix X1 is constant over the rows used (sum of squares 0):\n"},
             Case{"both", 2, zeros, tens, x2_f1,
                  "\nMatrices Y and X1 are constant over the rows used (sum of squares 0):\n"},
             Case{"partial Y", 3, zeros, x1_f1, x2_f1,
                  "\nMatrix Y is constant over the rows used (sum of squares 0):\n"},
             Case{"partial X2", 3, fst_f1, x1_f1, tenths,
                  "\nMatrix X2 is constant over the rows used (sum of squares 0):\n"},
             Case{"partial collinear", 3, fst_f1, x1_f1, linear,
                  "\nMatrices X1 and X2 are perfectly correlated over the rows used (1 - r12^2 = 0):\n"},
         }) {
        SCOPED_TRACE(c.name);
        doc.str("");
        mantel.usedLabels.set_count(0);
        use({"P1", "P2", "P3", "P4"});
        mantel.matrixNumber = c.matrices;
        fill(fst, c.fst);
        fill(mantel.x1, c.x1);
        fill(mantel.x2, c.x2);
        std::string const text = run(100);
        EXPECT_NE(text.find(std::string(c.why) +
                            "no regression or correlation coefficient, determination or P value is computed.\n"),
                  std::string::npos)
            << text;
        for (char const* absent : {"coefficient (", "Partial", "Determination", "determination of", "Unexplained",
                                   "Significance testing", "P(rY", "nan", "inf"})
            EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
        EXPECT_NE(text.find("Sum of products (SP(Y,X1))"), std::string::npos) << text;
        EXPECT_EQ(mantel.permutations, 0);
    }
    // A constant matrix does not stay with the object: the next test of
    // matrices that vary prints its coefficients again.
    doc.str("");
    mantel.matrixNumber = 2;
    fill(fst, fst_f1);
    fill(mantel.x1, x1_f1);
    EXPECT_NE(run(100).find("Correlation coefficient (rY1)    : 0.93526"), std::string::npos) << doc.str();
}

// In the partial test, Y a linear function of X2 leaves no residual of Y
// on X2, so the partial correlation rY1_2 is undefined (0 / 0), and
// likewise rY2_1 for Y a linear function of X1: that line and its P value
// read N.A., and the other statistics are printed.
TEST_F(MantelSection, PartialCorrelationOfYLinearInAnXIsNotComputed)
{
    use({"P1", "P2", "P3", "P4"});
    mantel.matrixNumber = 3;
    struct Case {
        Matrix y;
        char const* undefined;
        char const* defined;
    };
    for (Case const& c : {Case{x2_f1, "rY1_2", "rY2_1"}, Case{x1_f1, "rY2_1", "rY1_2"}}) {
        SCOPED_TRACE(c.undefined);
        doc.str("");
        Matrix y = c.y;
        for (auto& row : y)
            for (double& v : row) v = 0.5 * v + 2;   // Y = X / 2 + 2 off the diagonal
        for (std::size_t i = 0; i < 4; ++i) y[i][i] = 0;
        fill(fst, y);
        std::string const text = run(100);
        auto label = [](std::string const& what, std::string const& name) {
            std::string l = what + name + ")";
            l.resize(34, ' ');
            return l + ": ";
        };
        EXPECT_NE(text.find("\n" + label("Partial correlation  (", c.undefined) + "N.A.\n"), std::string::npos) << text;
        std::string const p_line = "P(" + std::string(c.undefined) + " rand >= " + c.undefined + " obs)";
        EXPECT_NE(text.find("\n" + (p_line + std::string(34 - p_line.size(), ' ')) + ": N.A.\n"), std::string::npos)
            << text;
        EXPECT_EQ(text.find("No. of smaller rand " + std::string(c.undefined) + " "), std::string::npos) << text;
        EXPECT_NE(text.find("No. of smaller rand " + std::string(c.defined) + " "), std::string::npos) << text;
        EXPECT_FALSE(std::isnan(printed(text, label("Partial correlation  (", c.defined))));
        EXPECT_NEAR(printed(text, "Total determination of Y (%)      : "), 100.0, 1e-6) << text;
        for (char const* absent : {"nan", "inf"}) EXPECT_EQ(text.find(absent), std::string::npos) << text;
    }
}

// A Y of each transform from pairwise FST with one below 0 (P1 and P2,
// -0.05) or one at 1 (P1 and P4): where the transform has a value in every
// cell the test runs, its r that of the transformed lower triangle with X1
// = (1, 3, 2.5, 4, 3.5, 1.2); where it has none in a cell, Y shows N.A.
// there and no test is made, the pair named with its FST and why.
// r from R 4.2 (Debian r-base-core), cor(t(f), x1) with
//   below = c(-0.05, 0.2, 0.25, 0.8, 0.6, 0.5), one = c(0.1, 0.2, 0.25, 1, 0.6, 0.5):
//   fst below 0.6655110, fst one 0.6474845, log(one) 0.6375844,
//   below / (1 - below) 0.6760619, (1 - one) / (2 one) -0.6267794.
TEST_F(MantelSection, YOfFstBelowZeroOrAtOneForEveryTransform)
{
    auto const matrix = [](double f21, double f41) {
        return Matrix{{0, f21, 0.2, f41}, {f21, 0, 0.25, 0.6}, {0.2, 0.25, 0, 0.5}, {f41, 0.6, 0.5, 0}};
    };
    Matrix const below = matrix(-0.05, 0.8);
    Matrix const one = matrix(0.1, 1.0);
    std::string const no_log = "FST has no log at 0 or below for samples \"P1\" and \"P2\" (FST -0.05000)";
    std::string const slatkin_at_one =
        "FST/(1 - FST) has no value at FST 1 (a division by 0) for samples \"P1\" and \"P4\" (FST 1.00000)";
    struct Case {
        char const* type;
        char const* data;
        Matrix fst;
        double r;            // of a test made
        std::string note;    // of a test refused
        int row;             // of a test refused: the row of Y whose first cell has no value
    };
    for (Case const& c : {
             Case{"fst", "below", below, 0.6655110, "", 0},
             Case{"fst", "one", one, 0.6474845, "", 0},
             Case{"log_fst", "below", below, 0, no_log, 2},
             Case{"log_fst", "one", one, 0.6375844, "", 0},
             Case{"slatkinlinearfst", "below", below, 0.6760619, "", 0},
             Case{"slatkinlinearfst", "one", one, 0, slatkin_at_one, 4},
             Case{"log_slatkinlinearfst", "below", below, 0,
                  "FST/(1 - FST) has no log at FST 0 or below for samples \"P1\" and \"P2\" (FST -0.05000)",
                  2},
             Case{"log_slatkinlinearfst", "one", one, 0, slatkin_at_one, 4},
             Case{"nm", "below", below, 0,
                  "M = (1 - FST)/(2 FST) has no value at FST 0 (infinite) or below (negative) for samples \"P1\" "
                  "and \"P2\" (FST -0.05000)",
                  2},
             Case{"nm", "one", one, -0.6267794, "", 0},
         }) {
        SCOPED_TRACE(std::string(c.type) + " " + c.data);
        doc.str("");
        mantel.usedLabels.set_count(0);
        use({"P1", "P2", "P3", "P4"});
        mantel.yType = c.type;
        fill(fst, c.fst);
        std::string const text = run(100);
        std::string const head = "  Y (" + std::string(c.type) + ")={\n";
        std::size_t const y_at = text.find(head);
        ASSERT_NE(y_at, std::string::npos) << text;
        std::vector<std::string> y_rows;
        std::istringstream y_text(text.substr(y_at + head.size(), text.find("  }", y_at) - y_at - head.size()));
        for (std::string line; std::getline(y_text, line);) y_rows.push_back(line);
        ASSERT_EQ(y_rows.size(), 4u) << text;
        // No placeholder (10000000, ln 10000000) nor a value that is none
        // (" inf": the reason of "nm" says "infinite").
        for (char const* absent : {"10000000", "16.118", "nan", " inf"})
            EXPECT_EQ(text.find(absent), std::string::npos) << absent << "\n" << text;
        if (c.note.empty()) {
            EXPECT_NEAR(mantel.rY1, c.r, 1e-7) << text;
            EXPECT_EQ(mantel.permutations, 100);
            EXPECT_EQ(text.find("N.A."), std::string::npos) << text;
            continue;
        }
        EXPECT_NE(text.find("\n" + c.note + ":\nthese cells of Y have no value, so the matrices cannot be compared\n"
                            "Computations were not performed...\n"),
                  std::string::npos)
            << text;
        // The cell of P1 and that pair's other sample, on each side of the
        // diagonal, and no other.
        std::vector<std::string> first_row;
        std::istringstream cells(y_rows[0]);
        for (std::string cell; cells >> cell;) first_row.push_back(cell);
        ASSERT_EQ(first_row.size(), 4u) << text;
        EXPECT_EQ(first_row[static_cast<std::size_t>(c.row - 1)], "N.A.") << text;
        EXPECT_TRUE(y_rows[static_cast<std::size_t>(c.row - 1)].starts_with("   N.A. ")) << text;
        std::string const all = y_rows[0] + y_rows[1] + y_rows[2] + y_rows[3];
        EXPECT_EQ(all.find("N.A.", all.find("N.A.", all.find("N.A.") + 1) + 1), std::string::npos) << text;
        EXPECT_EQ(text.find("Correlation coefficient"), std::string::npos) << text;
        EXPECT_EQ(text.find("Significance testing"), std::string::npos) << text;
    }
    // FST below 0 and at 1 in one Y: one sentence per reason.
    doc.str("");
    mantel.usedLabels.set_count(0);
    use({"P1", "P2", "P3", "P4"});
    mantel.yType = "log_slatkinlinearfst";
    fill(fst, matrix(-0.05, 1.0));
    EXPECT_NE(run(100).find("\n" + std::string("FST/(1 - FST) has no log at FST 0 or below for samples \"P1\" and "
                                                "\"P2\" (FST -0.05000);\n") +
                            slatkin_at_one + ":\n"),
              std::string::npos)
        << doc.str();
}

// A permutation count that is not positive makes no test; one below the
// int range must not wrap into a positive count (-4294967196 + 2^32 = 100).
TEST_F(MantelSection, CountThatIsNotPositiveMakesNoTest)
{
    use({"P1", "P2", "P3", "P4"});
    for (std::int64_t const count : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{-4294967196},
                                     std::numeric_limits<std::int64_t>::min() + 1}) {
        SCOPED_TRACE(count);
        doc.str("");
        std::string const text = run(count);
        EXPECT_NE(text.find("Correlation coefficient (rY1)"), std::string::npos) << text;
        EXPECT_EQ(text.find("Significance testing"), std::string::npos) << text;
    }
}

}  // namespace
