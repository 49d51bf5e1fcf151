// The mismatch distribution of PopGenetics: pairs of gene copies counted by
// their number of differences from the sample's distance matrix and
// haplotype counts, then summarised by the kernel of neutrality.h (moments,
// moment fit of a sudden expansion, raggedness, goodness of fit).
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "foundation/errors.h"
#include "popstats/neutrality.h"
#include "popstats/pop_genetics.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int haplotype_list_empty = 108;
constexpr int distance_matrix_missing = 122;

}  // namespace

int PopGenetics::compute_mm_distr(std::fstream&, settings&)
{
    mismatchObs.reset();
    mismatchExp.reset();
    int const L = maxDifference;
    if (L <= 0) {
        mmObsMean = mmObsVariance = mmTheta0 = mmTau = 0.0;
        return 1;
    }
    std::size_t const cells = static_cast<std::size_t>(2 * L + 1);
    try {
        mismatchObs.reset(new std::int64_t[cells]());
        mismatchExp.reset(new double[cells]());
    } catch (std::bad_alloc const&) {
        mismatchObs.reset();
        mismatchExp.reset();
        E.error(MEMORY, "PopGenetics::compute_mm_distr()", not_enough_memory);
        return 0;
    }
    long const h = haplotypeEntries.count();
    if (h == 0) {
        E.error(ERROR, "PopGenetics::compute_mm_distr()", haplotype_list_empty);
        return 0;
    }
    if (!distMatrix) {
        E.error(ERROR, "PopGenetics::compute_mm_distr(ofstream ofs)", distance_matrix_missing);
        return 1;
    }
    if (!haplotypeEntries[0] || !haplotypeEntries[0]->def || haplotypeEntries[0]->def->content.length() == 0)
        return 1;

    // Pairs between entries and within each entry, each in the class of
    // its distance (popstats::mismatch_class, as maxDifference). A distance
    // outside 0 .. L (a matrix computed elsewhere, or a negative code) has
    // no cell: its pairs are left out and the log says so once.
    RectMat const& D = *distMatrix;
    bool outside = false;
    auto add = [&](double distance, std::int64_t pairs) {
        int const cell = popstats::mismatch_class(distance);
        if (cell < 0 || cell > L) {
            outside = outside || pairs > 0;
            return;
        }
        mismatchObs[cell] += pairs;
    };
    // Pairs are counted in 64 bits: 100000 copies already make 5e9 pairs.
    for (long i = 0; i < h; ++i) {
        std::int64_t const ci = haplotypeEntries[i]->count;
        for (long j = 0; j < i; ++j)
            add(D(static_cast<int>(i), static_cast<int>(j)), ci * haplotypeEntries[j]->count);
        add(D(static_cast<int>(i), static_cast<int>(i)), ci * (ci - 1) / 2);
    }
    if (outside && _AOS_)
        *_AOS_ << "\tMismatch distribution: pairs at a distance outside 0 .. " << L
               << " were left out\n";

    std::vector<std::int64_t> observed(mismatchObs.get(), mismatchObs.get() + L + 1);
    popstats::MismatchSummary const m = popstats::mismatch_summary(observed);
    mmObsMean = m.mean;
    mmObsVariance = m.variance;
    mmTheta0 = m.theta0;
    mmTau = m.tau;
    mmRaggedness = m.raggedness;
    mmLastClass = m.lastClass;
    mmChi2 = m.chi2;
    mmChi2P = m.chi2P;
    mmChi2DF = m.chi2DF;
    for (std::size_t d = 0; d < cells && d < m.expected.size(); ++d) mismatchExp[d] = m.expected[d];
    return 1;
}
