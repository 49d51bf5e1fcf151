// The mismatch distribution of PopGenetics: pairs of gene copies counted by
// their number of differences from the sample's distance matrix and
// haplotype counts, then summarised by the kernel of neutrality.h (moments,
// moment fit of a sudden expansion, raggedness, goodness of fit).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "popstats/neutrality.h"
#include "popstats/pop_genetics.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int haplotype_list_empty = 108;
constexpr int distance_matrix_missing = 122;

// The two haplotype entries of a sample furthest apart in its matrix, and
// their distance (entry -1 without a matrix).
struct FarthestPair {
    long i = -1;
    long j = -1;
    double distance = 0.0;
};

FarthestPair farthest_pair(PopGenetics const& p)
{
    FarthestPair far;
    if (!p.distMatrix) return far;
    RectMat const& D = *p.distMatrix;
    long const h = std::min<long>(p.haplotypeEntries.count(), std::min(D.row_count, D.col_count));
    for (long i = 0; i < h; ++i)
        for (long j = 0; j < i; ++j)
            if (D(static_cast<int>(i), static_cast<int>(j)) > far.distance)
                far = {i, j, D(static_cast<int>(i), static_cast<int>(j))};
    return far;
}

char const* identifier(PopGenetics const& p, long entry)
{
    HaploDef const* const def = p.haplotypeEntries[entry] ? p.haplotypeEntries[entry]->def : nullptr;
    return def ? def->id.text() : "";
}

// Refuses the distribution of sample p, whose largest difference L spans
// more than a distribution may: the log names the sample, its two
// haplotypes furthest apart, their difference and the classes its table
// would need, and the sample keeps that difference for its section.
void refuse_span(PopGenetics& p, int L)
{
    FarthestPair const far = farthest_pair(p);
    long double const difference = far.i >= 0 ? std::floor(static_cast<long double>(far.distance)) : L;
    p.mmRefusedDifference = static_cast<double>(difference);
    std::string text = "sample \"" + std::string(p.name.text()) + "\": ";
    if (far.i >= 0)
        text += "haplotypes \"" + std::string(identifier(p, far.i)) + "\" and \"" + identifier(p, far.j) + "\" are ";
    else
        text += "two haplotypes are ";
    text += popstats::whole_part_text(difference) + " differences apart, more than the " +
            std::to_string(popstats::largest_mismatch_difference) +
            " a mismatch distribution may span (its table would need " +
            popstats::whole_part_text(2 * difference + 1) +
            " classes): the sample has no mismatch distribution; check these haplotypes' data";
    E.report(ERROR, text);
}

}  // namespace

int PopGenetics::compute_mm_distr(std::fstream&, settings&)
{
    mismatchObs.reset();
    mismatchExp.reset();
    mmRefusedDifference = 0.0;
    int const L = maxDifference;
    if (L <= 0) {
        mmObsMean = mmObsVariance = mmTheta0 = mmTau = 0.0;
        return 1;
    }
    // The data, not the machine, decide whether the tables can be held: a
    // span beyond the largest one is refused before anything is allocated.
    if (L > popstats::largest_mismatch_difference) {
        refuse_span(*this, L);
        return 0;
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
