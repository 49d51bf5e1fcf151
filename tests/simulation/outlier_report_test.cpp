// The reporting step of the outlier-locus scan on a hand-made null
// distribution: the rows of "fdist2_ObsOut.txt" and of the result section
// for the special P-values (2 above the simulated heterozygosities, 1e-7
// between them, -1 without heterozygosity, no row without FST), the
// batch summary counts, the quantile table and a stop request.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/log_dir_fixture.h"
#include "project/population.h"
#include "project/structure.h"
#include "report/batch_streams.h"
#include "config/settings.h"
#include "simulation/outlier_scan.h"

namespace {

using simulation::OutlierModel;
using simulation::OutlierNullDistribution;
using simulation::OutlierObserved;

class OutlierReport : public tavi_test::LogDirTest {
protected:
    settings run;
    Structure structure;
    OutlierNullDistribution null;
    OutlierObserved observed;
    OutlierModel model;
    std::ostringstream doc;

    void SetUp() override
    {
        tavi_test::LogDirTest::SetUp();
        run.result_dir = (dir.string() + "/").c_str();
        // Three simulated loci with FST 0.1 at heterozygosities 0.5 to 0.6.
        for (double h : {0.5, 0.52, 0.6}) null.add(0.1, h);
        // Loci: an ordinary one; one above every simulated H_B with no
        // simulated locus near it; one below them with none near it; a
        // monomorphic one; one the AMOVA could not analyse.
        observed.fst = {0.1, 0.1, 0.2, 0.0, -2.0};
        observed.het = {0.5, 0.9, 0.3, 0.0, 1.0};
        model.demes = 100;
        model.simulations = 3;
        model.mean_fst = 0.15;
    }

    void TearDown() override
    {
        _DETECT_SELECTION_ = 0;
        ofs_selection_res.reset();
        tavi_test::LogDirTest::TearDown();
    }

    std::vector<std::string> file_lines(char const* name) const
    {
        std::ifstream in(dir / name);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

TEST_F(OutlierReport, RowsOfTheFileAndOfTheDocument)
{
    ASSERT_TRUE(simulation::report_outlier_scan(doc, run, structure, observed, null, model));
    std::vector<std::string> const rows = file_lines("fdist2_ObsOut.txt");
    ASSERT_EQ(rows.size(), 5u);   // header and four rows: none for the locus without FST
    EXPECT_EQ(rows[0], "Locus\tObs. Het. BP\tObs FST\tFST P-value\t1-FST quantile\t(if P-value=2 -> uncomputed "
                       "value because Obs.Het.BP is out of simulated bounds)");
    // Locus 1: the density at H 0.5 is N(0.1, 0.0125) from the first two
    // loci, P_up about 0.5 (6 significant digits before the first
    // quantile, 8 after it).
    EXPECT_EQ(rows[1].substr(0, 11), "1\t0.5\t0.1\t0");
    EXPECT_EQ(rows[2], "2\t0.9\t0.1\t2");
    EXPECT_EQ(rows[3], "3\t0.3\t0.2\t1e-07\t0");
    EXPECT_EQ(rows[4], "4\t0\t0\t-1\t-1");

    std::string const d = doc.str();
    EXPECT_NE(d.find("--------------------\nFinite island model:\n--------------------\n"
                     "No. of simulated demes:            100\n"
                     "No. of coalescent simulations performed:        3\n\n"),
              std::string::npos)
        << d;
    EXPECT_NE(d.find("       2     0.90000000     0.10000000                   2      0.00000000e+00\n"),
              std::string::npos)
        << d;
    EXPECT_NE(d.find("       4     0.00000000     0.00000000     -1.00000000e+00     -1.00000000e+00\n"),
              std::string::npos)
        << d;
    EXPECT_EQ(d.find("       5 "), std::string::npos);
}

TEST_F(OutlierReport, HierarchicalModelWritesTwoAsANumber)
{
    model.hierarchical = true;
    model.groups = 10;
    ASSERT_TRUE(simulation::report_outlier_scan(doc, run, structure, observed, null, model));
    EXPECT_EQ(file_lines("fdist2_ObsOut.txt")[2], "2\t0.9\t0.1\t2\t0");
    std::string const d = doc.str();
    EXPECT_NE(d.find("Hierarchical island model:\n--------------------------\n"
                     "No. of simulated groups:                       10\n"
                     "No. of simulated demes per groups:            100\n"),
              std::string::npos)
        << d;
    EXPECT_NE(d.find("       2     0.90000000     0.10000000      2.00000000e+00      0.00000000e+00\n"),
              std::string::npos);
    EXPECT_NE(d.find(std::string(84, '=') + "\n\n"), std::string::npos);
}

TEST_F(OutlierReport, BatchSummaryCounts)
{
    // Tested: loci 1 and 3 (locus 2 has P = 2, locus 4 no heterozygosity).
    // Locus 3 lies above the mean FST 0.15 with P = 1e-7: one high count at
    // every threshold; locus 1 (P about 0.5) counts in none.
    _DETECT_SELECTION_ = 1;
    ofs_selection_res = std::make_unique<std::ofstream>(dir / "selection.sum");
    settings::input_file = "proj.tvp";
    ASSERT_TRUE(simulation::report_outlier_scan(doc, run, structure, observed, null, model));
    ofs_selection_res->flush();
    EXPECT_EQ(file_lines("selection.sum"), std::vector<std::string>{"proj.tvp\t3\t2\t0\t0\t0\t0\t0\t1\t1\t1\t1\t1"});
    settings::input_file = "";
}

TEST_F(OutlierReport, QuantileTableHasTwentyRows)
{
    ASSERT_TRUE(simulation::report_outlier_scan(doc, run, structure, observed, null, model));
    std::string const d = doc.str();
    std::size_t const head = d.find("   " + std::string(91, '-') + "\n");
    ASSERT_NE(head, std::string::npos);
    std::istringstream table(d.substr(head));
    std::string line;
    std::getline(table, line);
    std::vector<std::string> rows;
    while (std::getline(table, line) && line != std::string(94, '-')) rows.push_back(line);
    ASSERT_EQ(rows.size(), 20u);
    // From the smallest simulated H_B 0.5 in steps of (0.6 - 0.5) / 19; at
    // 0.5 the median of the narrow peak at FST 0.1 is the cell holding it.
    EXPECT_EQ(rows[0].substr(0, 22), "  0.500000    0.071875");
    EXPECT_EQ(rows[19].substr(0, 10), "  0.600000");
    EXPECT_NE(d.find("Additional results can be found in files \"fdist2_ObsOut.txt\" and  \"fdist2_simOut.txt\"\n"),
              std::string::npos);
}

TEST_F(OutlierReport, StopRequestEndsTheStep)
{
    observed.fst.assign(12, 0.1);
    observed.het.assign(12, 0.5);
    run.stop_flag = 1;
    EXPECT_FALSE(simulation::report_outlier_scan(doc, run, structure, observed, null, model));
    EXPECT_EQ(file_lines("fdist2_ObsOut.txt").size(), 10u);   // header and nine loci
    EXPECT_EQ(doc.str().find("Additional results"), std::string::npos);
}

TEST(OutlierScanKernels, ThetaHeterozygosityAndCaps)
{
    // H = 0.5: stepwise theta = (1/0.25 - 1)/2 = 1.5; infinite alleles
    // 1/0.5 - 1 = 1; infinite sites H/(1-2H) at H = 0.25 is 0.5.
    EXPECT_DOUBLE_EQ(simulation::theta_of_heterozygosity(MICROSAT, 0.5), 1.5);
    EXPECT_DOUBLE_EQ(simulation::theta_of_heterozygosity(STANDARD, 0.5), 1.0);
    EXPECT_DOUBLE_EQ(simulation::theta_of_heterozygosity(DNA, 0.25), 0.5);
    EXPECT_DOUBLE_EQ(simulation::theta_of_heterozygosity(RFLP, 0.25), 0.5);
    // Mean FST 0.6: theta_max = 1/0.6 - 1 = 2/3; mean FST 0.2: theta_max 1.
    double const capped = 2.0 / 3.0;
    EXPECT_DOUBLE_EQ(simulation::per_deme_theta(100.0, 100, capped), 0.95 * capped);
    EXPECT_DOUBLE_EQ(simulation::per_deme_theta(60.0, 100, capped), 0.6);
    EXPECT_DOUBLE_EQ(simulation::per_deme_theta(150.0, 100, 1.0), 0.95);
    // H_B = H_W / (1 - FST); 1 for FST 1 or -2.
    EXPECT_DOUBLE_EQ(simulation::between_sample_heterozygosity(0.45, 0.1), 0.5);
    EXPECT_DOUBLE_EQ(simulation::between_sample_heterozygosity(0.3, 1.0), 1.0);
    EXPECT_DOUBLE_EQ(simulation::between_sample_heterozygosity(0.3, -2.0), 1.0);
}

}  // namespace
