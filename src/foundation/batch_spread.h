// BatchSpread: the spread of the hit shares of the batches of a Monte-Carlo
// test (a Markov chain cut into stretches, or runs of permutations), folded
// as each batch ends so that nothing is kept per batch: a chain or a test
// of any length holds three numbers here.
//
// The standard deviation of a P value is sqrt(sum_i (share_i - P)^2 /
// (n (n - 1))) over n batch shares; the sum around any P is formed from the
// shares' own mean and sum of squared deviations (RunningMoments), as
// M2 + n (mean - P)^2, which loses no precision when the shares are close.
#pragma once

#include "foundation/running_moments.h"

#include <cmath>
#include <cstdint>

class BatchSpread {
public:
    // Folds in the share of one more batch.
    void add(double share) { shares_.add(share); }

    std::int64_t count() const { return shares_.count(); }

    // sqrt(sum_i (share_i - p)^2 / (n (n - 1))) over the n shares added so
    // far; 0 when fewer than two were added.
    double sd_around(double p) const
    {
        if (shares_.count() < 2) return 0.0;
        auto const n = static_cast<double>(shares_.count());
        return std::sqrt(shares_.squared_deviations_around(p) / (n * (n - 1.0)));
    }

private:
    RunningMoments shares_;
};
