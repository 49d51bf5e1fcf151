// The expected mismatch distributions of the expansion models, tabulated
// class by class, against the formulas summed term by term in 400-digit
// decimal arithmetic (tests/simulation/expansion_reference_values.py):
// small classes, classes near tau of 600 to 45,000 (where e^-tau and
// tau^j / j! leave the range of a double), and classes of 20,000 to 50,000
// differences far in a tail, whose values lie 200 orders of magnitude
// below the terms of the formula.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "popstats/expansion_convolution.h"
#include "popstats/neutrality.h"
#include "simulation/spatial_expansion.h"
#include "simulation/sudden_expansion.h"

namespace {

enum class Model { sudden, moment, spatial3, spatial4 };

struct Case {
    char const* what;
    Model model;
    double theta0, theta1, tau, M;   // theta1 and M unused where the model has none
    int d;
    double expected;   // python3 tests/simulation/expansion_reference_values.py
};

double tabulated(Case const& c)
{
    switch (c.model) {
    case Model::sudden:
        return sudden_expansion_frequencies(c.theta0, c.theta1, c.tau, c.d)[static_cast<std::size_t>(c.d)];
    case Model::moment:
        return popstats::expansion_expected_pairs(1.0, c.theta0, c.tau, c.d)[static_cast<std::size_t>(c.d)];
    case Model::spatial3:
        return spatial_expansion_frequencies(c.theta0, c.theta1, c.tau, c.M, true, c.d)[static_cast<std::size_t>(c.d)];
    case Model::spatial4:
        break;
    }
    return spatial_expansion_frequencies(c.theta0, c.theta1, c.tau, c.M, false, c.d)[static_cast<std::size_t>(c.d)];
}

TEST(ExpansionModels, LargeClassesAgreeWithTheFormulasSummedExactly)
{
    Case const cases[] = {
        {"sudden, small", Model::sudden, 0.4, 20, 1.5, 0, 3, 1.55356046845737592e-1},
        {"sudden, tau 30", Model::sudden, 5, 500, 30, 0, 40, 3.35411666597449186e-2},
        {"sudden, tau 600", Model::sudden, 2, 2000, 600, 0, 620, 9.14892030678160759e-3},
        {"sudden, e^-tau below a double", Model::sudden, 1, 1e4, 800, 0, 800, 1.30481741762932373e-2},
        {"sudden, tau 30,000", Model::sudden, 3, 8e4, 30000, 0, 30000, 1.58684045838818423e-3},
        {"sudden, 1,000 past tau 30,000", Model::sudden, 3, 8e4, 30000, 0, 31000, 1.19941898617754711e-10},
        {"sudden, class 50,000 far in the tail", Model::sudden, 100, 5000, 3000, 0, 50000, 4.95732351671744780e-206},
        {"sudden, below a double", Model::sudden, 0.5, 50, 45000, 0, 49439, 0.0},   // 2.51e-486
        {"moment, small", Model::moment, 2, 0, 5, 0, 10, 6.07196850210548825e-2},
        {"moment, Poisson limit at tau 800", Model::moment, 0, 0, 800, 0, 800, 1.41032704215837194e-2},
        {"moment, tau 30,000", Model::moment, 3, 0, 30000, 0, 30010, 2.30067970494613224e-3},
        {"moment, no expansion", Model::moment, 0.2, 0, 0, 0, 3, 3.85802469135802519e-3},
        {"moment, class 50,000 far in the tail", Model::moment, 50, 0, 20000, 0, 50000, 1.00377064180399939e-258},
        {"spatial 3, small", Model::spatial3, 2, 2, 3, 1, 4, 9.35891366677674721e-2},
        {"spatial 4, small", Model::spatial4, 1, 4, 5, 0.5, 12, 6.34124516209929549e-3},
        {"spatial 3, e^-tau below a double", Model::spatial3, 3, 3, 900, 2, 905, 8.77720520249051794e-3},
        {"spatial 4, tau 30,000", Model::spatial4, 2, 5, 30000, 10, 30050, 2.01326100716091709e-3},
        {"spatial 3, class 45,000 far in the tail", Model::spatial3, 40, 40, 20000, 0.5, 45000,
         3.04363949094808605e-268},
        {"spatial 4, the first term cancelled", Model::spatial4, 0.5, 5000, 300, 1, 1000, 1.79412884057570878e-217},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        double const got = tabulated(c);
        ASSERT_TRUE(std::isfinite(got));
        // Rounding grows with the classes carried from the anchor of the
        // weights and the convolution: a few units of the last place per
        // class, 1e-10 over 50,000 classes. A value below the range of a
        // double comes out 0 (or a subnormal), not rounding noise.
        if (c.expected == 0.0)
            EXPECT_LT(std::fabs(got), 1e-300);
        else
            EXPECT_NEAR(got, c.expected, 1e-10 * c.expected);
    }
}

// P(N > i) where the tail is summed from beyond i (the mean below i + 1):
// with the mean just below i + 1 the sum runs farthest past i, about ten
// standard deviations; far past the mean, a few classes carry the whole
// tail of 1e-14 or 1e-23. A tail cut short (ending at i + 1, say) gives
// 0.013 for 0.485 in the first row.
TEST(ExpansionModels, PoissonUpperTailsAgreeWithTheSumsExactly)
{
    struct Tail {
        double lambda;
        int i;
        double expected;   // python3 tests/simulation/expansion_reference_values.py
    };
    Tail const cases[] = {
        {999.5, 1000, 4.85283590017396826e-1},    {30.06, 40, 3.31545814829114597e-2},
        {5000.2, 5100, 7.83768954696938330e-2},   {2.5, 30, 2.34756008443158371e-23},
        {0.001, 3, 4.16333472182548396e-14},      {120000.7, 120000, 5.00038387947895612e-1},
    };
    for (Tail const& c : cases) {
        SCOPED_TRACE(c.lambda);
        std::vector<double> const q = popstats::poisson_upper_tail(c.lambda, c.i);
        ASSERT_EQ(q.size(), static_cast<std::size_t>(c.i) + 1);
        // Rounding as for the weights: a few units of the last place per
        // class carried from the mode.
        EXPECT_NEAR(q.back(), c.expected, 1e-12 * c.expected);
    }
}

TEST(ExpansionModels, TheKernelsAtTheirLimits)
{
    // tau = 0: the point mass at 0; an infinite mean: no weight anywhere.
    EXPECT_EQ(popstats::poisson_weights(0.0, 3), (std::vector<double>{1, 0, 0, 0}));
    EXPECT_EQ(popstats::poisson_weights(std::numeric_limits<double>::infinity(), 2), (std::vector<double>{0, 0, 0}));
    EXPECT_TRUE(popstats::poisson_weights(-1.0, -1).empty());
    // P(N > i): 0 for a mean of 0, 1 for an infinite mean; for mean 2,
    // 1 - e^-2 (1 + 2 + 2) = 0.3233235838169366 at i = 2 (by hand).
    EXPECT_EQ(popstats::poisson_upper_tail(0.0, 2), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(popstats::poisson_upper_tail(std::numeric_limits<double>::infinity(), 1),
              (std::vector<double>{1, 1}));
    EXPECT_NEAR(popstats::poisson_upper_tail(2.0, 2)[2], 1.0 - 5.0 * std::exp(-2.0), 1e-15);
    // The convolution with r = 0 is the weights; with weights 1, 0, 0 the
    // powers of r.
    EXPECT_EQ(popstats::geometric_convolution({0.25, 0.5, 0.25}, 0.0), (std::vector<double>{0.25, 0.5, 0.25}));
    EXPECT_EQ(popstats::geometric_convolution({1, 0, 0}, 0.5), (std::vector<double>{1, 0.5, 0.25}));
    // The weights sum to 1 and their mean is tau, also where e^-tau is 0.
    for (double tau : {0.3, 40.0, 5000.0, 120000.0}) {
        std::vector<double> const w = popstats::poisson_weights(tau, static_cast<int>(2 * tau + 400));
        double total = 0.0, mean = 0.0;
        for (std::size_t i = 0; i < w.size(); ++i) {
            total += w[i];
            mean += static_cast<double>(i) * w[i];
        }
        EXPECT_NEAR(total, 1.0, 1e-12) << tau;
        EXPECT_NEAR(mean, tau, 1e-11 * tau) << tau;
    }
}

}  // namespace

// Every class of a table against the formula summed term by term in long
// double, the weights from lgamma: the tables sum over the support of the
// weights alone and take the classes outside it as the sums of zeros give,
// so a support cut one class short, or work storage left over from a
// longer table, shows in the classes at its edges. The cases put the
// support at the first class, in the middle, past the last class (the
// tail's mean beyond it) and nowhere (tau far beyond the last class).
TEST(ExpansionModels, EveryClassAgreesWithTheTermsSummedInFull)
{
    struct Table {
        char const* what;
        popstats::ExpansionTerms terms;
        int last;
    };
    Table const cases[] = {
        {"sudden, support from class 0", {0.9, 10.0, true, 3.3, 0.2, 0.5, 3.0}, 60},
        {"sudden, support in the middle", {0.999, 1000.0, true, 400.4, 0.3, 0.8, 400.0}, 1500},
        {"tail's mean past the last class", {0.99, 100.0, true, 900.0, 0.1, 0.9, 850.0}, 700},
        {"weights' mean far past the last class", {0.95, 20.0, true, 5000.0, 0.5, 0.99, 4000.0}, 300},
        {"no tail (3-parameter spatial, cut)", {0.97, 30.0, false, 0.0, 0.25, 0.6, 200.0}, 900},
        {"no term of before (no expansion)", {0.75, 4.0, false, 0.0, 0.0, 0.0, 0.0}, 200},
        {"tau 0: the point mass", {0.8, 5.0, true, 0.0, 0.5, 0.5, 0.0}, 50},
    };
    std::vector<double> f, work;
    // A longer table first, so that every case reuses storage left over.
    popstats::expansion_frequencies({0.9, 2.0, true, 2000.0, 0.5, 0.5, 2000.0}, 5000, f, work);
    for (Table const& c : cases) {
        SCOPED_TRACE(c.what);
        popstats::expansion_frequencies(c.terms, c.last, f, work);
        ASSERT_EQ(f.size(), static_cast<std::size_t>(c.last) + 1);
        // The weights of both means, each from lgamma, up to far past the
        // last class and the tail's mean; the tail summed from the top.
        int const reach = c.last + static_cast<int>(c.terms.lambda + 60.0 * std::sqrt(c.terms.lambda)) + 100;
        auto weights = [reach](long double mean) {
            std::vector<long double> p(static_cast<std::size_t>(reach) + 1, 0.0L);
            for (int j = 0; j <= reach; ++j)
                p[static_cast<std::size_t>(j)] =
                    mean == 0.0L ? (j == 0 ? 1.0L : 0.0L)
                                 : std::exp(-mean + j * std::log(mean) - std::lgamma(j + 1.0L));
            return p;
        };
        std::vector<long double> const p = weights(c.terms.lambda), w = weights(c.terms.tau);
        std::vector<long double> tail(p.size(), 0.0L), qPower(p.size(), 1.0L);
        for (int j = reach - 1; j >= 0; --j) tail[static_cast<std::size_t>(j)] = tail[j + 1U] + p[j + 1U];
        for (std::size_t j = 1; j < qPower.size(); ++j) qPower[j] = qPower[j - 1] * c.terms.q;
        for (int i = 0; i <= c.last; ++i) {
            long double before = 0.0L;
            for (int j = 0; j <= i; ++j) before += w[static_cast<std::size_t>(j)] * qPower[static_cast<std::size_t>(i - j)];
            long double const expected = std::pow(static_cast<long double>(c.terms.ratio), i) / c.terms.scale *
                                             (c.terms.with_tail ? tail[static_cast<std::size_t>(i)] : 1.0L) +
                                         c.terms.factor * before;
            // The rounding of the weights carried from their mode; the
            // weights dropped below the smallest normal double show below
            // 1e-290 only.
            EXPECT_NEAR(f[static_cast<std::size_t>(i)], static_cast<double>(expected),
                        1e-12 * static_cast<double>(expected) + 1e-290)
                << "class " << i;
        }
    }
}

// The classes a table says may be nonzero hold every nonzero class: a sum
// over the table leaves the others out. The cases put the powers of the
// constant size after the expansion underflowing within the table or not,
// the support of the weights at the start, in the middle and past the
// last class, the sum of before the expansion falling to 0 within the
// table or not (q near 1), and no term of before.
TEST(ExpansionModels, EveryClassOutsideTheNonzeroOnesIsZero)
{
    struct Table {
        char const* what;
        popstats::ExpansionTerms terms;
        int last;
    };
    Table const cases[] = {
        {"powers underflowing, support in the middle", {1e-6, 2.0, false, 0.0, 0.4, 0.001, 3000.0}, 6000},
        {"powers underflowing, q near 1", {0.2, 1.2, false, 0.0, 0.4, 0.99995, 3000.0}, 6000},
        {"powers to the last class, with the tail", {0.999, 1000.0, true, 400.4, 0.3, 0.8, 400.0}, 1500},
        {"support from class 0", {0.5, 3.0, true, 3.3, 0.2, 0.5, 3.0}, 2000},
        {"weights' mean far past the last class", {0.95, 20.0, true, 5000.0, 0.5, 0.99, 4000.0}, 300},
        {"no term of before (no expansion)", {0.75, 4.0, false, 0.0, 0.0, 0.0, 0.0}, 5000},
    };
    std::vector<double> f, work;
    for (Table const& c : cases) {
        SCOPED_TRACE(c.what);
        popstats::NonzeroClasses const nonzero = popstats::expansion_frequencies(c.terms, c.last, f, work);
        int outside = 0;
        for (int i = 0; i <= c.last; ++i) {
            if (i < nonzero.head_end || (i >= nonzero.body_first && i < nonzero.body_end)) continue;
            ++outside;
            EXPECT_EQ(f[static_cast<std::size_t>(i)], 0.0) << "class " << i;
        }
        // And it leaves out most zeros. The powers of 1e-6 underflow (below
        // 4.9e-324) after about 54 classes, those of 0.2 after about 463;
        // the weights of mean 3000 fall below the smallest normal double
        // (e^-708) about sqrt(2 3000 708) = 2061 classes from it (normal
        // approximation), below class 939 and past class 5061; the sum of
        // q = 0.001 falls to 0 a few classes past the support, that of q
        // near 1 never within the table. So about 885 + 935 classes lie
        // outside in the first case, and 939 - 463 in the second.
        if (c.terms.ratio == 1e-6) {
            EXPECT_GT(outside, 1700);
        }
        if (c.terms.ratio == 0.2) {
            EXPECT_GT(outside, 400);
        }
    }
}

// A table whose weights come from those kept from the table before is the
// table summed afresh, to the bit, and so are the classes it says may be
// nonzero: along a sequence of tables at the same tau with other terms
// (kept weights used), at the same tau with fewer or more classes, and at
// another tau (weights taken again), NaN and 0 among them.
TEST(ExpansionModels, TablesFromKeptWeightsAreTheTablesSummedAfresh)
{
    struct Table {
        char const* what;
        popstats::ExpansionTerms terms;
        int last;
    };
    Table const sequence[] = {
        {"first table", {0.99, 100.0, true, 900.0, 0.1, 0.9, 850.0}, 2000},
        {"same tau, other terms", {0.3, 3.0, false, 0.0, 0.4, 0.2, 850.0}, 2000},
        {"same tau, fewer classes", {0.3, 3.0, false, 0.0, 0.4, 0.2, 850.0}, 700},
        {"same tau, more classes", {0.3, 3.0, false, 0.0, 0.4, 0.2, 850.0}, 3000},
        {"another tau", {0.3, 3.0, false, 0.0, 0.4, 0.999, 851.5}, 3000},
        {"tau 0", {0.8, 5.0, true, 0.0, 0.5, 0.5, 0.0}, 50},
        {"tau NaN", {0.8, 5.0, false, 0.0, 0.5, 0.5, std::nan("")}, 50},
        {"tau NaN again", {0.8, 5.0, false, 0.0, 0.5, 0.5, std::nan("")}, 50},
        {"back to the first tau", {0.99, 100.0, true, 900.0, 0.1, 0.9, 850.0}, 2000},
    };
    std::vector<double> kept_f, kept_work, fresh_f, fresh_work;
    popstats::PoissonSupport kept;
    for (Table const& c : sequence) {
        SCOPED_TRACE(c.what);
        popstats::NonzeroClasses const a = popstats::expansion_frequencies(c.terms, c.last, kept_f, kept_work, kept);
        popstats::NonzeroClasses const b = popstats::expansion_frequencies(c.terms, c.last, fresh_f, fresh_work);
        ASSERT_EQ(kept_f.size(), fresh_f.size());
        for (std::size_t i = 0; i < kept_f.size(); ++i) {
            if (std::isnan(fresh_f[i])) {
                EXPECT_TRUE(std::isnan(kept_f[i])) << "class " << i;
            } else {
                EXPECT_EQ(kept_f[i], fresh_f[i]) << "class " << i;
            }
        }
        EXPECT_EQ(a.head_end, b.head_end);
        EXPECT_EQ(a.body_first, b.body_first);
        EXPECT_EQ(a.body_end, b.body_end);
    }
}

