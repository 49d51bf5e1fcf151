// A brute-force reference of the FST P-value of the outlier-locus scan,
// written from the published description of the method (Beaumont &
// Nichols 1996 as smoothed in FDIST2): the conditional density of FST at a
// heterozygosity h is the Epanechnikov-weighted (half-window w) mixture of
// Gaussians (s.d. b/2) centred on the simulated FSTs, and the P-value is
// its tail beyond the observed FST by the midpoint rule on n cells (the
// renormalised lower tail when the upper one exceeds 0.95). Every locus is
// visited at every grid point; no code is shared with the system.
#pragma once

#include <cmath>
#include <vector>

namespace tavi_test {

inline double reference_density(std::vector<double> const& H, std::vector<double> const& F, double h, double x,
                                double b = 0.025, double w = 0.04)
{
    double const t = b / 2;
    double num = 0, den = 0;
    for (std::size_t i = 0; i < H.size(); ++i) {
        double const d = std::fabs(H[i] - h) / w;
        double const k = d <= 1 ? 0.75 * (1 - d * d) / w : 0;
        double const g = std::exp(-0.5 * std::pow((F[i] - x) / t, 2)) / (t * std::sqrt(2 * M_PI));
        num += g * k;
        den += k;
    }
    return den == 0 ? 0 : num / den;
}

inline double reference_pvalue(double Fobs, std::vector<double> const& H, std::vector<double> const& F, double h,
                               int n, double& q)
{
    double up = 0;
    for (int j = 0; j < n; ++j) up += reference_density(H, F, h, 1 - (j + 0.5) * (1 - Fobs) / n) * (1 - Fobs) / n;
    if (up > 0.95) {
        double const A = Fobs > -0.1 ? -0.1 : Fobs - 0.1;
        double low = 0;
        for (int j = 0; j < n; ++j)
            low += reference_density(H, F, h, A + (j + 0.5) * (Fobs - A) / n) * (Fobs - A) / n;
        if (up + low != 0) low /= up + low;
        q = 1 - low;
        return low;
    }
    q = up;
    return up <= 0.5 ? up : 1 - up;
}

}  // namespace tavi_test
