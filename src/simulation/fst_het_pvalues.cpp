// Kernel-smoothed conditional distribution of FST at a heterozygosity.
#include "simulation/fst_het_pvalues.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// The simulated loci kept around a heterozygosity, with their kernel
// weights, and the Gaussian spread of their FSTs.
class ConditionalDensity {
public:
    ConditionalDensity(std::vector<double> const& H, std::vector<double> const& Fsim, double b, double h, double w)
        : t_(b / 2.0)
    {
        // Entries are paired by index, so a surplus tail in the longer vector is ignored.
        std::size_t const n = std::min(H.size(), Fsim.size());
        for (std::size_t i = 0; i < n; ++i) {
            double const r = (H[i] - h) / w;
            // A locus exactly w away passes with weight 0, so kept_ can be non-empty while total_
            // is still 0.
            if (r * r > 1.0) continue;
            // With w = 0.1 and a distance of 0.05, r is 0.5 and k = 0.75 * 0.75 / 0.1 = 5.625.
            double const k = 0.75 * (1.0 - r * r) / w;
            kept_.push_back(i);
            weight_.push_back(k);
            total_ += k;
        }
        fst_.reserve(kept_.size());
        for (std::size_t i : kept_) fst_.push_back(Fsim[i]);
    }

    // f(x); 0 when the weights sum to 0.
    double at(double x) const
    {
        // Keeps an empty window from dividing 0 by 0 below.
        if (total_ == 0.0) return 0.0;
        double sum = 0.0;
        for (std::size_t j = 0; j < fst_.size(); ++j) {
            double const z = (fst_[j] - x) / t_;
            // The constant is 1 / sqrt(2 pi), the normal density's factor.
            sum += 0.398942280401 * std::exp(-z * z / 2.0) / t_ * weight_[j];
        }
        return sum / total_;
    }

    // Sum of f(start + (j + 1/2) step) * width over the n cells j.
    double mass(double start, double step, double width, int n) const
    {
        double sum = 0.0;
        for (int j = 0; j < n; ++j) sum += at(start + (j + 0.5) * step) * width;
        return sum;
    }

private:
    double t_;
    double total_ = 0.0;
    std::vector<std::size_t> kept_;
    std::vector<double> weight_;
    std::vector<double> fst_;
};

}  // namespace

double calcFSTpvalue4(double& F, std::vector<double> const& H, std::vector<double> const& Fsim, double const& b,
                      double const& h, double const& w, int const& n, double& q)
{
    ConditionalDensity const f(H, Fsim, b, h, w);
    if (n < 1) {
        q = 0.0;
        return 0.0;
    }
    // Upper tail: cells of width (1 - F) / n from 1 down to F.
    double const s = (1.0 - F) / n;
    // The step is negative so the midpoints walk down from 1, while the width stays positive so
    // the mass does too.
    double const up = f.mass(1.0, -s, s, n);
    if (1.0 - up < 0.05) {
        // Keeps A below F, so that s_low is positive even for an F at or under -0.1.
        double const A = F > -0.1 ? -0.1 : F - 0.1;
        double const s_low = (F - A) / n;
        double low = f.mass(A, s_low, s_low, n);
        // With up = 0.97 and low = 0.02, low becomes 0.02 / 0.99, about 0.0202, and q about
        // 0.9798.
        if (up + low != 0.0) low /= up + low;
        q = 1.0 - low;
        return low;
    }
    q = up;
    return up <= 0.5 ? up : 1.0 - up;
}

int calcCILimits(std::vector<double> const& H, std::vector<double> const& Fsim, double const& b, double const& h,
                 double const& w, int const& n, std::vector<double> const& levels, std::vector<double>& limits)
{
    ConditionalDensity const f(H, Fsim, b, h, w);
    double const delta = 1.1 / n;
    // A negative n is clamped to an empty grid; T then stays 0 and each level gets 0.
    std::vector<double> density(static_cast<std::size_t>(std::max(n, 0)));
    double T = 0.0;
    for (int j = 0; j < n; ++j) {
        density[static_cast<std::size_t>(j)] = f.at(-0.1 + (j + 0.5) * delta);
        // T leaves out the cell width, which would cancel in the shares density / T.
        T += density[static_cast<std::size_t>(j)];
    }
    std::size_t level = 0;
    if (T > 0.0) {
        double G = 0.0;
        for (int j = 0; j < n && level < levels.size(); ++j) {
            G += density[static_cast<std::size_t>(j)] / T;
            // One test per cell: if a single cell lifts G past two levels, the second is met at
            // the next cell, one delta higher.
            if (G > levels[level]) {
                limits.push_back(-0.1 + (j + 0.5) * delta);
                ++level;
            }
        }
        for (; level < levels.size(); ++level) limits.push_back(2.0);
    } else {
        for (; level < levels.size(); ++level) limits.push_back(0.0);
    }
    return 1;
}
