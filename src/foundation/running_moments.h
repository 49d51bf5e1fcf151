// RunningMoments: the count, mean and spread of a stream of values, folded
// one value at a time so that nothing is kept per value.
//
// The spread is held as the sum of squared deviations from the values' own
// running mean (Welford's updating), never as a sum of squares less the
// square of a sum: that difference of two large, nearly equal numbers loses
// every digit of the spread once the values are large beside it (sizes near
// 10^9 that differ by a few units). The values are folded as differences
// from the first one, so that the running mean itself does not round at
// the scale of the values. The mean is the plain sum over the count, so it
// reads as the textbook sum / n.
#pragma once

#include <cstdint>

class RunningMoments {
public:
    // Folds in one more value.
    void add(double x)
    {
        if (n_ == 0) shift_ = x;
        ++n_;
        sum_ += x;
        double const y = x - shift_;
        double const delta = y - centre_;
        centre_ += delta / static_cast<double>(n_);
        m2_ += delta * (y - centre_);
    }

    std::int64_t count() const { return n_; }

    // sum / n; 0 for no value.
    double mean() const { return n_ > 0 ? sum_ / static_cast<double>(n_) : 0.0; }

    // Sum of squared deviations of the values from p: M2 + n (mean - p)^2.
    double squared_deviations_around(double p) const
    {
        double const q = p - shift_;
        return m2_ + static_cast<double>(n_) * (centre_ - q) * (centre_ - q);
    }

    // The sample variance M2 / (n - 1); 0 below two values.
    double variance() const { return n_ >= 2 ? m2_ / static_cast<double>(n_ - 1) : 0.0; }

private:
    std::int64_t n_ = 0;
    double sum_ = 0.0;
    double shift_ = 0.0;    // the first value: the others are folded as their difference from it
    double centre_ = 0.0;   // running mean of those differences (Welford's updating)
    double m2_ = 0.0;       // sum of squared deviations from centre_
};
