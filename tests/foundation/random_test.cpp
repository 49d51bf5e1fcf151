// Tests of the subtractive uniform generator, its seeding and its deviates.

#include "foundation/random.h"

#include <gtest/gtest.h>

#include "foundation/scripted_generator.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/errors.h"

namespace {

namespace fs = std::filesystem;

// Table values (draw = value * 1e-9) of the first six draws after seeding,
// from the independent script written from the published algorithm:
//   python3 tests/tools/ran3_reference.py -12345 6
//   python3 tests/tools/ran3_reference.py -161803398 6
//   python3 tests/tools/ran3_reference.py 10 6
constexpr long seed_a = -12345;
constexpr long draws_a[6] = {860606660, 925464728, 418061483, 289637592, 142246568, 449612039};
constexpr long seed_zero_mj = -161803398;
constexpr long draws_zero_mj[6] = {613610054, 771029073, 127708320, 332307521, 293628346, 774082943};
constexpr long first_draw_seed_10 = 176958830;

long table_value(double u)
{
    return std::lround(u * 1e9);
}

std::string read_file(fs::path const& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using tavi_test::ScriptedGenerator;

// A real generator that counts its draws.
class CountingGenerator : public Ran3Generator {
public:
    double draw(long& idum) override
    {
        ++count;
        return Ran3Generator::draw(idum);
    }
    int count = 0;
};

Ran3Generator seeded_generator(long seed)
{
    Ran3Generator gen;
    gen.seed(seed);
    return gen;
}

// Runs a test in a fresh temporary directory with a log open there, and
// restores the working directory afterwards.
class WithLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        old_dir_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "tavi_random_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::current_path(dir_);
        E.init_log_file("log.txt", false);
    }
    void TearDown() override
    {
        E.CloseLog_file();
        // Leave the reporter as a process without a log finds it.
        E.is_open = 0;
        _AOS_ = nullptr;
        fs::current_path(old_dir_);
        fs::remove_all(dir_);
    }
    std::string log() const { return read_file(dir_ / "log.txt"); }
    fs::path dir_;

private:
    fs::path old_dir_;
};

TEST(Ran3, FirstDrawsMatchTheIndependentReference)
{
    Ran3Generator gen;
    long seed = seed_a;
    for (long expected : draws_a) {
        double u = gen.draw(seed);
        EXPECT_EQ(table_value(u), expected);
        EXPECT_GE(u, 0.0);
        EXPECT_LT(u, 1.0);
    }
    EXPECT_EQ(seed, 1);   // a reseeding sets the seed variable to 1
}

TEST(Ran3, PositiveSeedContinuesTheStreamAndIsLeftAlone)
{
    Ran3Generator gen = seeded_generator(seed_a);
    long first = 1;
    EXPECT_EQ(table_value(gen.draw(first)), draws_a[0]);
    long other = 777;
    EXPECT_EQ(table_value(gen.draw(other)), draws_a[1]);
    EXPECT_EQ(other, 777);
    EXPECT_EQ(table_value(gen.next()), draws_a[2]);
}

TEST(Ran3, NegativeSeedRestartsAndUnseededStreamSeedsFromTheSeedValue)
{
    Ran3Generator gen = seeded_generator(seed_a);
    gen.next();
    long restart = seed_a;
    EXPECT_EQ(table_value(gen.draw(restart)), draws_a[0]);

    // An unseeded stream seeds from |seed| even when the seed is positive.
    Ran3Generator fresh;
    long ten = 10;
    EXPECT_EQ(table_value(fresh.draw(ten)), first_draw_seed_10);
    EXPECT_EQ(ten, 1);
}

TEST(Ran3, SeedsBeyondTheConstantStillGiveDrawsInTheUnitInterval)
{
    for (long seed : {-161803399L, -2000000000L, LONG_MIN, LONG_MAX}) {
        Ran3Generator gen = seeded_generator(seed);
        for (int i = 0; i < 10000; ++i) {
            double u = gen.next();
            ASSERT_GE(u, 0.0) << "seed " << seed;
            ASSERT_LT(u, 1.0) << "seed " << seed;
        }
    }
}

TEST(Ran3, GlobalFrontDrawsFromTheGlobalGenerator)
{
    long seed = seed_a;
    EXPECT_EQ(table_value(ran3(&seed)), draws_a[0]);
    EXPECT_EQ(seed, 1);
    EXPECT_EQ(table_value(global_ran3().next()), draws_a[1]);
    EXPECT_EQ(table_value(ran3(&seed)), draws_a[2]);
}

TEST(ClockDerivedSeed, WorkedCases)
{
    struct Case {
        long ticks, r, seconds, microseconds, expected;
    };
    // x = r (ticks - r) + (seconds mod 1000) microseconds; T = -(x mod (2000000 - r)).
    Case const cases[] = {
        // 383 * 617 + 567 * 500000 = 283736311 = 141 * 1999617 + 1790314
        {1000, 383, 1234567, 500000, -1790314},
        // x = 0 gives T = 0
        {383, 383, 5000, 7, 0},
        // 383 * 5222 = 2000026 = 1999617 + 409
        {383 + 5222, 383, 2000, 123, -409},
    };
    for (Case const& c : cases)
        EXPECT_EQ(clock_derived_seed(c.ticks, c.r, c.seconds, c.microseconds), c.expected)
            << "ticks " << c.ticks;
}

using InitializeRan3 = WithLog;

TEST_F(InitializeRan3, ClockSeedIsLoggedRecordedAndUsed)
{
    std::ofstream("randseed.txt") << "an older record\nof two lines\n";
    // The clock-derived seed is 0 or negative once the process has used
    // more processor time than r (383) microseconds.
    while (std::clock() < 1000) {
    }
    Ran3Generator gen;
    initialize_ran3(1, gen);

    std::string const prefix = "Random number generator initialized with lidum=";
    std::string record = read_file("randseed.txt");
    ASSERT_EQ(record.rfind(prefix, 0), 0u) << record;
    ASSERT_EQ(record.back(), '\n');
    std::size_t digits = 0;
    long t = std::stol(record.substr(prefix.size()), &digits);
    EXPECT_EQ(record.size(), prefix.size() + digits + 1);   // one line, the old text gone
    EXPECT_LE(t, 0);
    EXPECT_GT(t, -2000000);
    EXPECT_NE(log().find(record), std::string::npos);

    // The generator was seeded with T and then drew once.
    Ran3Generator twin;
    long twin_seed = t;
    twin.draw(twin_seed);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(gen.next(), twin.next());
}

TEST_F(InitializeRan3, NegativeSeedSeedsDirectlyAndRepeatably)
{
    for (int run = 0; run < 2; ++run) {
        initialize_ran3(seed_zero_mj);   // the global generator; mj = 0
        long one = 1;
        for (int i = 1; i < 6; ++i) EXPECT_EQ(table_value(ran3(&one)), draws_zero_mj[i]);
    }
    std::string const line = "Random generator initialized with seed=-161803398\n";
    EXPECT_EQ(log(), line + line);
    EXPECT_FALSE(fs::exists("randseed.txt"));
}

TEST_F(InitializeRan3, SeedBelowTheConstantWarnsAndUsesTheClock)
{
    Ran3Generator gen;
    initialize_ran3(seed_zero_mj - 1, gen);
    std::string text = log();
    EXPECT_NE(text.find(" #[WARNING # "), std::string::npos) << text;
    EXPECT_NE(text.find("] from function \"initialize_ran3(const int seed) \" : given seed is too "
                        "large, initializing ran3 with random seed \n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("lidum="), std::string::npos);
    EXPECT_FALSE(fs::exists("randseed.txt"));
    EXPECT_TRUE(gen.seeded());
}

using RandLong = WithLog;

TEST_F(RandLong, CountNotPositiveIsReportedAndLeavesTheStreamAlone)
{
    for (long bad : {0L, -5L, seed_a}) {
        Ran3Generator gen = seeded_generator(seed_a);
        long n = bad;
        EXPECT_EQ(rand_long(&n, gen), 0);
        EXPECT_EQ(n, bad);
        EXPECT_EQ(table_value(gen.next()), draws_a[0]) << "count " << bad;
    }
    std::string text = log();
    std::string const line = " #[ERROR # ";
    std::string const origin =
        "] from function \"rand_long(long* n) count not positive: returning 0\" : numerical error\n";
    std::size_t reports = 0;
    for (std::size_t at = text.find(origin); at != std::string::npos; at = text.find(origin, at + 1))
        ++reports;
    EXPECT_EQ(reports, 3u) << text;
    EXPECT_NE(text.find(line), std::string::npos);
}

TEST(RandLongCount, NeverRewrittenEvenOnTheFirstDrawOfAnUnseededStream)
{
    Ran3Generator fresh;
    long n = 10;
    // Seeded from 10: first draw 0.176958830, times 10, truncated.
    EXPECT_EQ(rand_long(&n, fresh), 1);
    EXPECT_EQ(n, 10);
}

// Sample mean and variance of a deviate against those of its distribution.
// Tolerances are 5 standard errors: sqrt(var / N) for the mean and
// sqrt((mu4 - var^2) / N) for the variance, mu4 being the distribution's
// fourth central moment (a fixed seed makes the outcome repeatable; 5
// standard errors keeps a correct deviate clear of the bound for any seed but
// about one in a million).
struct Moments {
    double mean, variance, mu4;
};

void expect_moments(std::vector<double> const& x, Moments m, std::string const& what)
{
    double n = static_cast<double>(x.size());
    double sum = 0.0;
    for (double v : x) sum += v;
    double mean = sum / n;
    double squares = 0.0;
    for (double v : x) squares += (v - mean) * (v - mean);
    double variance = squares / (n - 1.0);
    EXPECT_NEAR(mean, m.mean, 5.0 * std::sqrt(m.variance / n)) << what;
    EXPECT_NEAR(variance, m.variance, 5.0 * std::sqrt((m.mu4 - m.variance * m.variance) / n)) << what;
}

constexpr int sample_size = 100000;

std::vector<double> sample(std::function<double()> const& deviate)
{
    std::vector<double> x(sample_size);
    for (double& v : x) v = deviate();
    return x;
}

Moments uniform_integer_moments(double n)
{
    return {(n - 1.0) / 2.0, (n * n - 1.0) / 12.0, (n * n - 1.0) * (3.0 * n * n - 7.0) / 240.0};
}

TEST(Deviates, RandLongIsUniformOnZeroToNMinusOne)
{
    Ran3Generator gen = seeded_generator(seed_a);
    long n = 7;
    std::vector<int> hits(7, 0);
    std::vector<double> x = sample([&] {
        long k = rand_long(&n, gen);
        EXPECT_GE(k, 0);
        EXPECT_LT(k, 7);
        if (k >= 0 && k < 7) ++hits[static_cast<std::size_t>(k)];
        return static_cast<double>(k);
    });
    for (int h : hits) EXPECT_GT(h, 0);
    expect_moments(x, uniform_integer_moments(7), "rand_long(7)");
}

TEST(Deviates, BootstrapIndexDrawsWithReplacementFromTheRange)
{
    Ran3Generator gen = seeded_generator(seed_a);
    constexpr int n = 50;
    std::vector<double> x;
    std::vector<int> index(n, -1);
    for (int rep = 0; rep < sample_size / n; ++rep) {
        bootstrap_index(index.data(), n, gen);
        for (int v : index) {
            ASSERT_GE(v, 0);
            ASSERT_LT(v, n);
            x.push_back(v);
        }
    }
    expect_moments(x, uniform_integer_moments(n), "bootstrap_index(50)");

    CountingGenerator counting;
    std::vector<int> untouched(3, -1);
    for (int none : {0, -2}) bootstrap_index(untouched.data(), none, counting);
    EXPECT_EQ(untouched, std::vector<int>(3, -1));
    EXPECT_EQ(counting.count, 0);
}

TEST(Deviates, GeometricHasTheMomentsOfItsDistribution)
{
    Ran3Generator gen = seeded_generator(seed_a);
    for (double p : {0.3, 0.9}) {
        // Failures before the first success, success probability s = 1 - p:
        // mean p/s, variance p/s^2, mu4 = p (s^2 + 9p) / s^4.
        double s = 1.0 - p;
        std::vector<double> x = sample([&] { return geometric(p, gen); });
        expect_moments(x, {p / s, p / (s * s), p * (s * s + 9.0 * p) / std::pow(s, 4)},
                       "geometric(" + std::to_string(p) + ")");
    }
}

TEST(Deviates, GeometricDegenerateProbabilities)
{
    // Outside [1e-10, 1) the count is 0 and nothing is drawn; above 1 the
    // formula would give negative counts.
    CountingGenerator gen;
    for (double p : {1.0, 1e-11, 0.0, -0.5, 1.5, std::nan("")}) EXPECT_EQ(geometric(p, gen), 0) << p;
    EXPECT_EQ(gen.count, 0);

    // A draw of exactly 0 gives the largest count instead of an overflow.
    ScriptedGenerator zero({0.0});
    EXPECT_EQ(geometric(0.5, zero), INT_MAX);
    // floor(log 0.2 / log 0.5) = floor(2.32) = 2
    ScriptedGenerator fifth({0.2});
    EXPECT_EQ(geometric(0.5, fifth), 2);
}

TEST(Deviates, GammaDeviatesHaveTheMomentsOfTheirShape)
{
    Ran3Generator gen = seeded_generator(seed_a);
    // Gamma of shape a, scale 1: mean a, variance a, mu4 = 3a^2 + 6a.
    auto moments = [](double a) { return Moments{a, a, 3.0 * a * a + 6.0 * a}; };
    for (int a : {1, 3, 6, 20})
        expect_moments(sample([&] { return igamma_dev(a, gen); }), moments(a),
                       "igamma_dev(" + std::to_string(a) + ")");
    for (double a : {0.3, 0.5, 2.7, 7.25})
        expect_moments(sample([&] { return gamma_dev(a, gen); }), moments(a),
                       "gamma_dev(" + std::to_string(a) + ")");
}

TEST(Deviates, GammaDrawsFollowTheirMethod)
{
    CountingGenerator counting;
    EXPECT_EQ(igamma_dev(0, counting), 0.0);
    EXPECT_EQ(gamma_dev(0.0, counting), 0.0);
    EXPECT_EQ(gamma_dev(-1.5, counting), 0.0);
    EXPECT_EQ(counting.count, 0);

    // A whole shape takes one igamma_dev draw: shape 3 is three uniforms.
    counting.seed(seed_a);
    Ran3Generator twin = seeded_generator(seed_a);
    EXPECT_EQ(gamma_dev(3.0, counting), igamma_dev(3, twin));
    EXPECT_EQ(counting.count, 3);

    // Shape 0.5 takes only the fraction method: b = (0.5 + e) / e, p = b 0.5
    // is not above 1, so x = p^(1/0.5) = p^2, accepted as 0.3 <= exp(-x).
    double const e = 2.718281828459;
    double p = (0.5 + e) / e * 0.5;
    ScriptedGenerator half({0.5, 0.3});
    EXPECT_DOUBLE_EQ(gamma_dev(0.5, half), p * p);
    EXPECT_EQ(half.used(), 2u);

    // Shape 1.5: -log 0.25 from igamma_dev(1), then the fraction part.
    ScriptedGenerator one_and_half({0.25, 0.5, 0.3});
    EXPECT_DOUBLE_EQ(gamma_dev(1.5, one_and_half), -std::log(0.25) + p * p);
}

TEST(Deviates, GammaSkipsDrawsThatWouldDivideByZero)
{
    // Direct method: an exact 0 would give an infinite deviate.
    ScriptedGenerator zero_first({0.0, 0.5});
    EXPECT_DOUBLE_EQ(igamma_dev(1, zero_first), std::log(2.0));

    // Rejection method (shape 6): 0.5 gives c1 = 0 and an undefined ratio,
    // so it starts again. Then c1 = 0.5, c2 = 0: y = 0, x = a - 1 = 5,
    // e = exp(5 log(5/5)) = 1, and 0.3 <= 1 accepts x = 5.
    ScriptedGenerator zero_c1({0.5, 0.5, 0.75, 0.5, 0.3});
    EXPECT_EQ(igamma_dev(6, zero_c1), 5.0);
    EXPECT_EQ(zero_c1.used(), 5u);
}

TEST(Deviates, PoissonHasTheMomentsOfItsMean)
{
    Ran3Generator gen = seeded_generator(seed_a);
    long seed = 1;
    // Poisson of mean m: variance m, mu4 = 3m^2 + m. 3.5 uses products of
    // uniforms, 12 and 40 the rejection method.
    for (float m : {0.2f, 3.5f, 12.0f, 40.0f}) {
        std::vector<double> x = sample([&] {
            float k = poidev(m, &seed, gen);
            EXPECT_EQ(k, std::floor(k));
            return static_cast<double>(k);
        });
        expect_moments(x, {m, m, 3.0 * m * m + m}, "poidev(" + std::to_string(m) + ")");
    }
    EXPECT_EQ(seed, 1);
}

TEST(Deviates, PoissonOfMeanZeroIsZeroAndANegativeSeedRestarts)
{
    Ran3Generator gen = seeded_generator(seed_a);
    long seed = 1;
    for (int i = 0; i < 100; ++i) EXPECT_EQ(poidev(0.0f, &seed, gen), 0.0f);

    // Mean 0.2: g = exp(-0.2) = 0.8187; the first draw of seed -12345 is
    // 0.8606 > g and the second, 0.8606 * 0.9255 = 0.7965, is not: 1.
    seed = seed_a;
    EXPECT_EQ(poidev(0.2f, &seed, gen), 1.0f);
    EXPECT_EQ(seed, 1);
}

using Poisson = WithLog;

TEST_F(Poisson, MeanThatIsNotFiniteIsReportedWithoutDrawing)
{
    CountingGenerator gen;
    long seed = 1;
    for (float m : {INFINITY, NAN}) EXPECT_EQ(poidev(m, &seed, gen), 0.0f);
    EXPECT_EQ(gen.count, 0);
    EXPECT_NE(log().find("] from function \"poidev() mean is not finite: returning 0\" : numerical error\n"),
              std::string::npos)
        << log();
}

}  // namespace
