// Random numbers: the one uniform stream of the run and its deviates.
//
// Ran3Generator is Knuth's subtractive generator (modulus 10^9, a table of
// 55 numbers with lag 31). The process has one instance behind ran3(): the
// driver seeds it once per project with initialize_ran3, and every draw of
// every analysis (permutations, bootstraps, EM starts, the Gibbs sampler,
// coalescent simulations) continues that one stream in call order. A seed
// variable passed to a draw asks for a reseeding only when it is negative
// (or when the generator was never seeded); callers pass local variables
// holding a positive value, which leaves the stream running.
//
// The deviates take the generator by reference, defaulting to the global
// one, so that a test can seed a generator of its own.
#pragma once

class Ran3Generator {
public:
    Ran3Generator() = default;
    virtual ~Ran3Generator() = default;

    // The next uniform deviate in [0, 1), a multiple of 1e-9. Reseeds first
    // from |idum| when idum is negative or the generator was never seeded,
    // and then sets idum to 1; otherwise idum is left as it is. Virtual so
    // that a test can substitute a scripted stream.
    virtual double draw(long& idum);

    // The next deviate through a local positive seed: continues the stream
    // (seeding from 1 only when the generator was never seeded).
    double next();

    // The next deviate of this generator's own stream, inline and without
    // the virtual call, for the inner loops of the Markov chains. Gives what
    // next() gives when the object is a plain Ran3Generator; callers check
    // that (a substituted stream must go through draw).
    double next_inline() { return seeded_ ? advance() : next(); }

    // Restarts the stream from |seed|.
    void seed(long seed);

    bool seeded() const { return seeded_; }

    // What draw does, without the virtual call: for inner loops that know
    // they hold a plain Ran3Generator (the Markov chains draw millions of
    // deviates).
    double draw_plain(long& idum)
    {
        if (idum < 0 || !seeded_) {
            seed(idum);
            idum = 1;
        }
        return advance();
    }

private:
    static constexpr long modulus = 1000000000;   // the table holds values 0..modulus-1
    static constexpr int table_size = 55;
    // One step of the subtractive recurrence of a seeded generator.
    double advance()
    {
        if (++inext_ > table_size) inext_ = 1;
        if (++inextp_ > table_size) inextp_ = 1;
        long mj = ma_[inext_] - ma_[inextp_];
        if (mj < 0) mj += modulus;
        ma_[inext_] = mj;
        return static_cast<double>(mj) * 1e-9;
    }
    long ma_[table_size + 1] = {};   // slots 1..55 hold values in 0..999999999
    int inext_ = 0;
    int inextp_ = 0;
    bool seeded_ = false;
};

// The generator of the process, unseeded until its first seeding.
Ran3Generator& global_ran3();

// The next uniform deviate of the global stream (see Ran3Generator::draw).
double ran3(long* idum);

// Seeds the stream for a project. A seed of 0 or more asks for a seed derived
// from the clock, which is written to the log and to "randseed.txt" in the
// current directory (a file that cannot be written is reported as not
// written, which fails the run); a seed from -161803398 to -1 seeds directly; a lower
// seed is refused with a warning and the clock is used instead.
void initialize_ran3(long const& seed, Ran3Generator& gen = global_ran3());

// The seed derived from the clock: ticks of processor time, r from the C
// library's generator seeded with 1, and the time of day in seconds and
// microseconds. Gives 0 or a negative value above -(2000000 - r) whenever
// r * (ticks - r) + (seconds mod 1000) * microseconds is not negative.
long clock_derived_seed(long ticks, long r, long seconds, long microseconds);

// A uniform integer in 0..*n-1. A count of 0 or less is reported and gives 0
// without drawing; the count is never changed.
long rand_long(long* n, Ran3Generator& gen = global_ran3());

// Fills index[0..n-1] with independent uniform draws from 0..n-1 (sampling
// with replacement); does nothing when n is 0 or negative.
void bootstrap_index(int* index, const int& n, Ran3Generator& gen = global_ran3());

// A geometric deviate: the number of failures before the first success when
// each trial fails with probability p (mean p / (1 - p)). 0 when p is below
// 1e-10 or not below 1.
int geometric(const double& p, Ran3Generator& gen = global_ran3());

// A deviate of the gamma distribution of integer shape a and scale 1;
// 0 when a is below 1.
double igamma_dev(int a, Ran3Generator& gen = global_ran3());

// A deviate of the gamma distribution of real shape a and scale 1; 0 when a
// is 0 or negative.
double gamma_dev(double a, Ran3Generator& gen = global_ran3());

// A Poisson deviate of mean xm, drawing with the seed variable idum. A mean
// that is not finite is reported and gives 0.
float poidev(float xm, long* idum, Ran3Generator& gen = global_ran3());
