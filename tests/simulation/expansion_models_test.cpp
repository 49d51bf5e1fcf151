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
