/*
 * Prints the mismatch results that the analysis left in the sample, computing nothing but the
 * number of pairs for the single-row table. write_mismatch_results puts the parts in order: table,
 * moments, fitted parameters, goodness-of-fit test, and stops at the first part that cannot be
 * given. Its last line is then mostly left open, to be ended by the caller.
 */
#include "datatypes/mismatch_table.h"

#include <algorithm>
#include <iomanip>

#include "popstats/neutrality.h"
#include "popstats/stream_format.h"
#include "popstats/pop_genetics.h"

using popstats::Fixed;

namespace datatypes {

void write_mismatch_table(std::ostream& out, PopGenetics const& p)
{
    out << std::right << std::setw(8) << "#Diff." << std::setw(8) << "Count" << std::setw(12) << "Exp. Count" << "\n"
        << std::setw(8) << "------" << std::setw(8) << "-----" << std::setw(12) << "----------" << "\n";
    // The count arrays hold 2 maxDifference + 1 classes.
    int const last = std::min(p.mmLastClass > 0 ? p.mmLastClass : p.maxDifference, 2 * p.maxDifference);
    // The cap keeps the loop inside the arrays: with maxDifference 7 they hold classes 0 to 14, so
    // an mmLastClass of 20 is cut to 14, while an mmLastClass of 0 gives 7.
    if (last <= 0 || !p.mismatchObs || !p.mismatchExp) {
        double const n = p.sampleSize;
        // Ten gene copies give 9 x 10 x 0.5 = 45 pairs, all of them in class 0.
        out << std::setw(8) << 0 << CellWidth{8} << static_cast<long>((n - 1) * n * 0.5) << std::setw(8) << 0 << "\n";
    } else {
        for (int i = 0; i <= last; ++i)
            out << std::setw(8) << i << CellWidth{8} << p.mismatchObs[i] << FixedCell{p.mismatchExp[i], 12, 3} << "\n";
    }
}

void write_mismatch_moments(std::ostream& out, PopGenetics const& p, bool distribution)
{
    bool const moments = distribution && p.pairwise_defined();
    out << "\n\nMismatch observed mean              : " << FixedOrNA{moments, p.mmObsMean, 12, 3}
        << "\nMismatch observed variance          : " << FixedOrNA{moments, p.mmObsVariance, 12, 3};
    if (distribution) return;
    // A positive value is the distance at which the distribution was refused; otherwise the
    // missing matrix is given as the reason.
    if (p.mmRefusedDifference > 0.0)
        out << "\n\n    No mismatch distribution: two haplotypes are "
            << popstats::whole_part_text(p.mmRefusedDifference) << " differences apart,\n"
            << "    more than the " << popstats::largest_mismatch_difference
            << " a distribution may span (see the log),\n";
    else
        out << "\n\n    No mismatch distribution: the distance matrix could not be computed,\n";
    out << "    no demographic parameters can be estimated.";
}

void write_mismatch_results(std::ostream& out, PopGenetics const& p, bool distribution)
{
    if (distribution) write_mismatch_table(out, p);
    write_mismatch_moments(out, p, distribution);
    if (!distribution) {
        out << "\n";
        return;
    }
    // The moment estimate of theta0 is the square root of variance minus mean: mean 4 and variance
    // 6 give about 1.41, but variance 3 has no real root. A variance near 0 leaves nothing to fit.
    if (p.mmObsMean > p.mmObsVariance || p.mmObsVariance <= 1e-7) {
        out << "\n\nImposible to estimate the parameters of the sudden expansion model of Rogers 1995\n"
            << "using the current observed mismatch distribution\n";
        return;
    }
    out << "\n\nParameters estimated under the sudden expansion model of Rogers 1995\n"
        << "\nTheta_0                             : " << Fixed{p.mmTheta0, 12, 3}
        << "\nTau                                 : " << Fixed{p.mmTau, 12, 3}
        << "\nHarpending's Raggedness index       : " << Fixed{p.mmRaggedness, 12, 3};
    // With no degrees of freedom there is no test to report, but the parameters printed above
    // still stand.
    if (p.mmChi2DF == 0) {
        out << "\n\nImpossible to perform a test of goodness of fit between observed "
            << "\nand expected mismatch counts : Expected distribution could not be computed";
        return;
    }
    out << "\n\nTest of goodness of fit between observed and expected mismatch counts \n"
        << "\nChi2 value                          : " << Fixed{p.mmChi2, 15, 3}
        << "\nP value                             : " << Fixed{p.mmChi2P, 15, 3} << " (" << p.mmChi2DF << " d.f.)";
}

}  // namespace datatypes
