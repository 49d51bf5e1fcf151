/*
 * Fills a table of per-site weights that sum to 1, drawn from a gamma distribution or set by a
 * leading block of fixed-rate sites. Both public routines set the block size first, because the
 * drawing step reads it from the member, not from an argument. A redraw reuses the storage unless
 * the site count has changed.
 */
#include "foundation/gamma_rates.h"

#include <climits>
#include <new>
#include <stdexcept>

#include "foundation/errors.h"

int fixed_block_size(int n, double fraction)
{
    double const size = n * fraction + 1.0;
    // The range tests come before the cast, since converting an out-of-range double to int is
    // undefined; 10 sites at 0.25 give 3.5, hence 3.
    if (size >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (size <= static_cast<double>(INT_MIN)) return INT_MIN;
    return size == size ? static_cast<int>(size) : 0;   // a fraction that is not a number: no block
}

int GammaRates::build(int n, double const& a, double const& r, double const& fraction, Ran3Generator& gen)
{
    shape = a;
    fixed_rate = r;
    fixed_count = fixed_block_size(n, fraction);
    site_count = n;
    if (n <= 0) return 0;
    rates.clear();
    rates.shrink_to_fit();
    try {
        rates.resize(static_cast<std::size_t>(n));
    } catch (std::bad_alloc const&) {
        // With the count at 0, the next redraw for a positive n tries the allocation again.
        site_count = 0;
        if (_AOS_) *_AOS_ << "\nGammaRates::build(const int n, const double& a): unable to allocate memory\n" << std::flush;
        return 0;
    }
    draw(n, a, r, gen);
    return n;
}

int GammaRates::get_new_rates(int n, double const& a, double const& r, double const& fraction, Ran3Generator& gen)
{
    fixed_count = fixed_block_size(n, fraction);
    if (n != site_count || (n > 0 && rates.size() < static_cast<std::size_t>(n))) {
        build(n, a, r, fraction, gen);
        return site_count;
    }
    if (n <= 0) return n;
    draw(n, a, r, gen);
    return n;
}

void GammaRates::draw(int n, double a, double r, Ran3Generator& gen)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        // Four sites, a block of 2 and r = 3 give 3, 3, 1, 1, normalised to 0.375, 0.375, 0.125,
        // 0.125.
        if (a > 0.0)
            rates[i] = gamma_dev(a, gen);
        else
            rates[i] = i < fixed_count ? r : 1.0;
        sum += rates[i];
    }
    if (sum == 0.0) {
        // Every raw rate is 0 (a fixed rate of 0 over all the sites): no site
        // is favoured, so every site gets the same share.
        for (int i = 0; i < n; ++i) rates[i] = 1.0 / n;
        if (_AOS_)
            *_AOS_ << "\nGammaRates: every site rate is 0, using equal rates over the " << n << " sites\n"
                   << std::flush;
        return;
    }
    for (int i = 0; i < n; ++i) rates[i] /= sum;
}
