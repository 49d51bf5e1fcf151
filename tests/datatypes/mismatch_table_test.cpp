// The mismatch results of the microsatellite and standard sequences: the
// table of counts, the single row without classes, and the three endings
// (no estimate, no test, the goodness-of-fit test), from mismatch members
// set as the mismatch analysis leaves them.
#include "datatypes/mismatch_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "popstats/pop_genetics.h"

namespace {

std::string head()
{
    return "  #Diff.   Count  Exp. Count\n  ------   -----  ----------\n";
}

// Two microsatellite haplotypes (12, 20) and (15, 20) at squared size
// differences: one pair at class 9, mean 9 and variance 0, so no estimate.
TEST(MismatchTable, OnePairAtClassNine)
{
    PopGenetics p;
    p.sampleSize = 2;
    p.maxDifference = 9;
    p.mmLastClass = 9;
    p.mismatchObs = std::make_unique<std::int64_t[]>(19);
    p.mismatchExp = std::make_unique<double[]>(19);
    p.mismatchObs[9] = 1;
    p.mmObsMean = 9;
    p.mmObsVariance = 0;
    std::ostringstream out;
    datatypes::write_mismatch_results(out, p, true);
    std::string rows;
    for (int i = 0; i <= 9; ++i) {
        std::ostringstream row;
        row << std::string(7, ' ') << i << std::string(7, ' ') << (i == 9 ? 1 : 0) << "       0.000\n";
        rows += row.str();
    }
    EXPECT_EQ(out.str(), head() + rows +
                             "\n\nMismatch observed mean              :        9.000"
                             "\nMismatch observed variance          :        0.000"
                             "\n\nImposible to estimate the parameters of the sudden expansion model of Rogers 1995\n"
                             "using the current observed mismatch distribution\n");
}

// No class: one row of all n(n - 1)/2 = 6 pairs; a fit without degrees of
// freedom cannot be tested.
TEST(MismatchTable, NoClassAndNoTest)
{
    PopGenetics p;
    p.sampleSize = 4;
    p.mmObsMean = 1;
    p.mmObsVariance = 2;
    p.mmTheta0 = 0.5;
    p.mmTau = 1.25;
    p.mmRaggedness = 0.1;
    std::ostringstream out;
    datatypes::write_mismatch_results(out, p, true);
    std::string const text = out.str();
    EXPECT_EQ(text.substr(0, head().size() + 25), head() + "       0       6       0\n");
    EXPECT_NE(text.find("\nTau                                 :        1.250"), std::string::npos) << text;
    EXPECT_NE(text.find("\nand expected mismatch counts : Expected distribution could not be computed"),
              std::string::npos);

    p.mmChi2DF = 3;
    p.mmChi2 = 2.5;
    p.mmChi2P = 0.475;
    std::ostringstream tested;
    datatypes::write_mismatch_results(tested, p, true);
    EXPECT_NE(tested.str().find("\nChi2 value                          :           2.500"
                                "\nP value                             :           0.475 (3 d.f.)"),
              std::string::npos)
        << tested.str();
}

}  // namespace
