// BatchSpread: the spread of the hit shares of the batches of a Monte-Carlo
// test (a Markov chain cut into stretches, or runs of permutations), folded
// as each batch ends so that nothing is kept per batch: a chain or a test
// of any length holds three numbers here.
//
// The standard deviation of a P value is sqrt(sum_i (share_i - P)^2 /
// (n (n - 1))) over n batch shares; the sum around any P is formed from the
// shares' own mean and sum of squared deviations (Welford's updating), as
// M2 + n (mean - P)^2, which loses no precision when the shares are close.
#pragma once

#include <cmath>
#include <cstdint>

class BatchSpread {
public:
    // Folds in the share of one more batch.
    void add(double share)
    {
        ++n_;
        double const delta = share - mean_;
        mean_ += delta / static_cast<double>(n_);
        m2_ += delta * (share - mean_);
    }

    std::int64_t count() const { return n_; }

    // sqrt(sum_i (share_i - p)^2 / (n (n - 1))) over the n shares added so
    // far; 0 when fewer than two were added.
    double sd_around(double p) const
    {
        if (n_ < 2) return 0.0;
        auto const n = static_cast<double>(n_);
        double const sum = m2_ + n * (mean_ - p) * (mean_ - p);
        return std::sqrt(sum / (n * (n - 1.0)));
    }

private:
    std::int64_t n_ = 0;
    double mean_ = 0.0;
    double m2_ = 0.0;   // sum of squared deviations from mean_
};
