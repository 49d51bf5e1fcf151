#include "foundation/random.h"

#include <sys/time.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "foundation/errors.h"
#include "foundation/file_helpers.h"
#include "foundation/special_functions.h"

static_assert(sizeof(long) == 8, "seeds and counts are signed 64-bit integers");

namespace {

constexpr int numerical_error = 105;
constexpr int seed_too_large = 181;

constexpr long seed_constant = 161803398;
constexpr int lag = 31;

// A uniform draw that is not 0, for a deviate that takes the logarithm of
// a product of draws; an exact 0 (one chance in 10^9) is drawn again.
double nonzero_draw(Ran3Generator& gen)
{
    double u = gen.next();
    while (u == 0.0) u = gen.next();
    return u;
}

// The seed derived from the clock for this moment of the process.
long clock_seed()
{
    long ticks = static_cast<long>(std::clock());
    srandom(1);   // the same r at every call
    long r = std::rand() % 1000;
    timeval now{};
    gettimeofday(&now, nullptr);
    return clock_derived_seed(ticks, r, static_cast<long>(now.tv_sec),
                              static_cast<long>(now.tv_usec));
}

void write_log_line(char const* text, long value)
{
    if (_AOS_) *_AOS_ << text << value << '\n' << std::flush;
}

}  // namespace

void Ran3Generator::seed(long seed)
{
    // mj = |seed_constant - |seed|| mod modulus, formed without overflow for
    // any seed. For |seed| <= seed_constant, the seeds initialize_ran3
    // admits, this is seed_constant - |seed|; the outer absolute value keeps
    // larger seeds from starting the table with a negative value, which would
    // give draws outside [0, 1).
    unsigned long magnitude = seed < 0 ? 0UL - static_cast<unsigned long>(seed)
                                       : static_cast<unsigned long>(seed);
    unsigned long constant = static_cast<unsigned long>(seed_constant);
    unsigned long distance = magnitude > constant ? magnitude - constant : constant - magnitude;
    long mj = static_cast<long>(distance % static_cast<unsigned long>(modulus));

    ma_[table_size] = mj;
    long mk = 1;
    for (int i = 1; i < table_size; ++i) {
        int ii = (21 * i) % table_size;
        ma_[ii] = mk;
        mk = mj - mk;
        if (mk < 0) mk += modulus;
        mj = ma_[ii];
    }
    for (int round = 0; round < 4; ++round) {
        for (int i = 1; i <= table_size; ++i) {
            ma_[i] -= ma_[1 + (i + lag - 1) % table_size];
            if (ma_[i] < 0) ma_[i] += modulus;
        }
    }
    inext_ = 0;
    inextp_ = lag;
    seeded_ = true;
}

double Ran3Generator::draw(long& idum)
{
    return draw_plain(idum);
}

double Ran3Generator::next()
{
    long local_seed = 1;
    return draw(local_seed);
}

Ran3Generator& global_ran3()
{
    // Built on first use, so that global objects of other files may draw
    // while they are constructed.
    static Ran3Generator generator;
    return generator;
}

double ran3(long* idum)
{
    return global_ran3().draw(*idum);
}

long clock_derived_seed(long ticks, long r, long seconds, long microseconds)
{
    double x = static_cast<double>(r) * static_cast<double>(ticks - r)
               + static_cast<double>((seconds % 1000) * microseconds);
    return -(static_cast<long>(x) % (2000000 - r));
}

void initialize_ran3(long const& seed, Ran3Generator& gen)
{
    if (seed >= 0) {
        long t = clock_seed();
        static char const line[] = "Random number generator initialized with lidum=";
        write_log_line(line, t);
        // A file of the run's own: a link at the name is replaced, never
        // written through. One that cannot be written (a read-only file of
        // an older run, a directory at the name) is named and fails the
        // run: it would hold another run's seed.
        open_for_writing("randseed.txt", std::ios::trunc) << line << t << '\n';
        gen.draw(t);
    } else if (seed >= -seed_constant) {
        long copy = seed;
        gen.draw(copy);
        write_log_line("Random generator initialized with seed=", seed);
    } else {
        E.error(WARNING, "initialize_ran3(const int seed) ", seed_too_large);
        long t = clock_seed();
        gen.draw(t);
    }
}

long rand_long(long* n, Ran3Generator& gen)
{
    long count = *n;
    if (count <= 0) {
        // A count of 0 or less has no value to give, and as a seed it would
        // restart the stream: report it and draw nothing.
        E.error(ERROR, "rand_long(long* n) count not positive: returning 0", numerical_error);
        return 0;
    }
    // The draw gets a copy of the count as its seed, so that the caller's
    // count is never rewritten (a first draw of an unseeded stream would set
    // its seed to 1).
    long seed = count;
    long k = static_cast<long>(gen.draw(seed) * static_cast<double>(count));
    return k == count ? count - 1 : k;
}

void bootstrap_index(int* index, const int& n, Ran3Generator& gen)
{
    for (int i = 0; i < n; ++i) index[i] = static_cast<int>(gen.next() * n);
}

int geometric(const double& p, Ran3Generator& gen)
{
    if (!(p >= 1e-10 && p < 1.0)) return 0;
    double k = std::floor(std::log(gen.next()) / std::log(p));
    // A draw of exactly 0, or p very close to 1, gives a count beyond int.
    return k < static_cast<double>(INT_MAX) ? static_cast<int>(k) : INT_MAX;
}

double igamma_dev(int a, Ran3Generator& gen)
{
    if (a < 1) return 0.0;
    if (a < 6) {
        // Direct method: the sum of a exponential waiting times.
        double product = 1.0;
        for (int j = 0; j < a; ++j) product *= nonzero_draw(gen);
        return -std::log(product);
    }
    // Rejection method with a Lorentzian comparison function.
    double am = a - 1;
    double s = std::sqrt(2.0 * am + 1.0);
    for (;;) {
        double c1 = 2.0 * gen.next() - 1.0;
        double c2 = 2.0 * gen.next() - 1.0;
        if (c1 * c1 + c2 * c2 > 1.0 || c1 == 0.0) continue;   // c1 = 0 leaves y undefined
        double y = c2 / c1;
        double x = s * y + am;
        if (x <= 0.0) continue;
        double e = (1.0 + y * y) * std::exp(am * std::log(x / am) - s * y);
        if (gen.next() > e) continue;
        return x;
    }
}

double gamma_dev(double a, Ran3Generator& gen)
{
    if (!(a > 0.0)) return 0.0;
    int n = static_cast<int>(std::floor(a));
    double f = a - n;
    double result = 0.0;
    if (n >= 1) {
        result = igamma_dev(n, gen);
        if (f == 0.0) return result;
    }
    // Ahrens and Dieter's rejection method for the fractional shape f < 1.
    constexpr double e = 2.718281828459;
    double b = (f + e) / e;
    double x = 0.0;
    for (;;) {
        double p = b * gen.next();
        if (p > 1.0) {
            x = -std::log((b - p) / f);
            if (gen.next() <= std::pow(x, f - 1.0)) break;
        } else {
            x = std::pow(p, 1.0 / f);
            if (gen.next() <= std::exp(-x)) break;
        }
    }
    return x + result;
}

namespace {

// Values derived from the mean of the previous Poisson deviate.
struct PoissonCache {
    float oldm = -1.0f;
    float g = 0.0f;
    float sq = 0.0f;
    float alxm = 0.0f;
};
PoissonCache poisson_cache;

// Small means: count the uniform draws whose running product stays above
// exp(-xm).
float poisson_by_products(float xm, long& idum, Ran3Generator& gen)
{
    PoissonCache& c = poisson_cache;
    if (xm != c.oldm) {
        c.oldm = xm;
        c.g = std::exp(-xm);
    }
    float em = -1.0f;
    float t = 1.0f;
    do {
        em += 1.0f;
        t = static_cast<float>(t * gen.draw(idum));
    } while (t > c.g);
    return em;
}

// Large means: rejection from a Lorentzian comparison function.
float poisson_by_rejection(float xm, long& idum, Ran3Generator& gen)
{
    constexpr float pi = 3.141592654f;
    PoissonCache& c = poisson_cache;
    if (xm != c.oldm) {
        c.oldm = xm;
        c.sq = std::sqrt(2.0f * xm);
        c.alxm = std::log(xm);
        c.g = static_cast<float>(xm * c.alxm - gammln(xm + 1.0f));
    }
    float em = 0.0f;
    float t = 0.0f;
    do {
        float y = 0.0f;
        do {
            y = static_cast<float>(std::tan(pi * gen.draw(idum)));
            em = c.sq * y + xm;
        } while (em < 0.0f);
        em = std::floor(em);
        t = static_cast<float>(0.9f * (1.0f + y * y)
                               * std::exp(em * c.alxm - gammln(em + 1.0f) - c.g));
    } while (gen.draw(idum) > t);
    return em;
}

}  // namespace

float poidev(float xm, long* idum, Ran3Generator& gen)
{
    if (!std::isfinite(xm)) {
        // An infinite or undefined mean would keep the rejection loop
        // running for ever.
        E.error(ERROR, "poidev() mean is not finite: returning 0", numerical_error);
        return 0.0f;
    }
    return xm < 12.0f ? poisson_by_products(xm, *idum, gen)
                      : poisson_by_rejection(xm, *idum, gen);
}
