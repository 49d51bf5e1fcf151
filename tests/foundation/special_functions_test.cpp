// Tests of log-gamma, the log-factorials and the chi-square tail probability.

#include "foundation/special_functions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/errors.h"

namespace {

namespace fs = std::filesystem;

// The published bound of the six-term Lanczos series is a relative error of
// Gamma below 2e-10, that is an absolute error of ln Gamma below 2e-10. We
// ask for 1e-10 relative to ln Gamma, and absolute where |ln Gamma| < 1 (near
// its zeros at 1 and 2 a relative error means nothing).
double log_gamma_tolerance(long double reference)
{
    return 1e-10 * std::max(1.0L, std::fabs(reference));
}

TEST(Gammln, AgreesWithTheStandardLibrary)
{
    for (double x : {0.05, 0.1, 0.5, 1.0, 1.5, 2.0, 2.5, 3.7, 10.0, 33.3, 100.0, 171.5, 1000.0, 1e5, 1e8}) {
        double expected = std::lgamma(x);
        EXPECT_NEAR(gammln(x), expected, log_gamma_tolerance(expected)) << "x = " << x;
    }
}

TEST(Factln, AgreeWithTheStandardLibraryBelowAndAboveTheTable)
{
    EXPECT_EQ(factln(0), 0.0);
    EXPECT_EQ(factln(1), 0.0);
    EXPECT_EQ(factlnl(0), 0.0L);
    EXPECT_EQ(factlnl(1), 0.0L);
    // n = 2..200 covers the tables (up to 100) and the direct series above;
    // each value is asked twice, the second time from the table.
    for (int pass = 0; pass < 2; ++pass) {
        for (int n = 2; n <= 200; ++n) {
            long double expected = std::lgamma(static_cast<long double>(n) + 1.0L);
            double tolerance = 1e-10 * static_cast<double>(expected);
            EXPECT_NEAR(factln(n), static_cast<double>(expected), tolerance) << "n = " << n;
            EXPECT_NEAR(static_cast<double>(factlnl(n)), static_cast<double>(expected), tolerance)
                << "n = " << n;
        }
    }
}

// Upper tail Q(df/2, chi2/2) by an independent route in extended precision:
// Q(1, x) = exp(-x) for even df and Q(1/2, x) = erfc(sqrt x) for odd df,
// then Q(a + 1, x) = Q(a, x) + x^a exp(-x) / Gamma(a + 1) up to a = df/2.
long double chi_square_upper_tail(int df, long double chi2)
{
    long double x = chi2 / 2.0L;
    long double a = (df % 2 == 0) ? 1.0L : 0.5L;
    long double q = (df % 2 == 0) ? std::exp(-x) : std::erfc(std::sqrt(x));
    for (; a < df / 2.0L; a += 1.0L) q += std::exp(a * std::log(x) - x - std::lgamma(a + 1.0L));
    return q;
}

TEST(ProbOfChiSq, MatchesAnIndependentUpperTailOnAGrid)
{
    // 3.841459 is the 95% quantile of chi-square with 1 d.f.
    EXPECT_NEAR(Prob_of_chi_sq(1.0f, 3.841459f), 0.05f, 1e-5);

    // Error budget of the single-precision routines: the series stops at a
    // relative step of 3e-7 and the continued fraction at |del - 1| < 3e-7;
    // ln Gamma(a) is kept in a float, whose rounding (up to about 8e-6 for
    // a = 50, ln Gamma ~ 145) enters the prefactor exp(-x + a ln x - gln) as
    // a relative error; a few float roundings of the sums add about 1e-6.
    // The series gives P, so its error shows in 1 - P relative to P; a float
    // near 1 also carries its own rounding of 6e-8.
    for (int df = 1; df <= 100; ++df) {
        for (double ratio : {0.05, 0.3, 0.7, 1.0, 1.3, 2.0, 3.0}) {
            float chi2 = static_cast<float>(df * ratio);
            long double q = chi_square_upper_tail(df, chi2);
            double expected = static_cast<double>(q);
            double tolerance = 3e-5 * static_cast<double>(std::min(q, 1.0L - q)) + 1e-7;
            EXPECT_NEAR(Prob_of_chi_sq(static_cast<float>(df), chi2), expected, tolerance)
                << "df = " << df << ", chi2 = " << chi2;
        }
    }
}

std::string read_file(fs::path const& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t occurrences(std::string const& text, std::string const& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Runs a test with a log open in a fresh temporary directory.
class SpecialFunctionsLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tavi_special_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        E.init_log_file((dir_ / "log.txt").string().c_str(), false);
    }
    void TearDown() override
    {
        E.CloseLog_file();
        // Leave the reporter as a process without a log finds it.
        E.is_open = 0;
        _AOS_ = nullptr;
        fs::remove_all(dir_);
    }
    std::string log() const { return read_file(dir_ / "log.txt"); }

private:
    fs::path dir_;
};

std::string report(std::string const& origin)
{
    return "] from function \"" + origin + "\" : numerical error\n";
}

TEST_F(SpecialFunctionsLog, EdgeArgumentsOfTheChiSquareProbability)
{
    EXPECT_EQ(Prob_of_chi_sq(2.0f, 0.0f), 1.0f);    // series with x = 0: P = 0
    EXPECT_EQ(Prob_of_chi_sq(0.0f, 5.0f), -1.0f);   // no degrees of freedom: no report
    EXPECT_EQ(Prob_of_chi_sq(-3.0f, 5.0f), -1.0f);
    EXPECT_EQ(Prob_of_chi_sq(NAN, 5.0f), -1.0f);
    EXPECT_EQ(log(), "");

    EXPECT_EQ(Prob_of_chi_sq(3.0f, -1.0f), -1.0f);
    EXPECT_EQ(Prob_of_chi_sq(3.0f, NAN), -1.0f);
    std::string text = log();
    EXPECT_EQ(occurrences(text, " #[ERROR # "), 2u) << text;
    EXPECT_EQ(occurrences(text, report("Prob_of_chi_sq()  invalid arguments")), 2u) << text;
}

TEST_F(SpecialFunctionsLog, ManyDegreesOfFreedomExhaustTheIterations)
{
    // a = x = 2500: the series needs about 300 terms, so it stops at 100 with
    // a report and a value that is still a probability (the true tail is
    // close to 0.5).
    float p = Prob_of_chi_sq(5000.0f, 5000.0f);
    EXPECT_GE(p, 0.0f);
    EXPECT_LE(p, 1.0f);
    EXPECT_EQ(occurrences(log(), report("gser() a too large, ITMAX too small ")), 1u) << log();

    // At a + 1 with a = 10000 the continued fraction also stops at 100
    // steps with a report (the true tail is close to 0.49).
    p = Prob_of_chi_sq(20000.0f, 20002.0f);
    EXPECT_GE(p, 0.0f);
    EXPECT_LE(p, 1.0f);
    EXPECT_EQ(occurrences(log(), report("gcf() a too large, ITMAX too small in gcf")), 1u) << log();
}

TEST_F(SpecialFunctionsLog, IncompleteGammaWithNegativeX)
{
    float result = 1.0f;
    float gln = 0.0f;
    gser(&result, 2.0f, -1.0f, &gln);
    EXPECT_EQ(result, 0.0f);
    EXPECT_NEAR(gln, 0.0f, 1e-6);   // ln Gamma(2) = 0
    EXPECT_EQ(occurrences(log(), report("gser() x less than 0")), 1u) << log();
}

TEST_F(SpecialFunctionsLog, NegativeFactorials)
{
    EXPECT_EQ(factln(-2), 0.0);
    std::string text = log();
    EXPECT_EQ(occurrences(text, " #[ERROR # "), 1u) << text;
    EXPECT_EQ(occurrences(text, report("factln(int n) negative factorial: setting it to zero")), 1u);

    EXPECT_EQ(factlnl(-2), 0.0L);
    EXPECT_EQ(log(), text + "factlnl(int n) negative factorial: setting it to zero\n");
}

}  // namespace
