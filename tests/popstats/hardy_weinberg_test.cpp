// The Hardy-Weinberg exact test of a genotypic sample: the chain's P value
// against the full enumeration of the genotype tables (written here by
// another route: every table with the observed allele counts and its
// Levene probability), the result rows and the summary lines, the
// monomorphic locus, missing genotypes and the test on whole haplotypes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/random.h"
#include "foundation/special_functions.h"
#include "model/model_fixture.h"
#include "popstats/pop_genetics.h"
#include "report/batch_streams.h"
#include "config/settings.h"

namespace {

// ln of the probability of a genotype table given its allele counts, up to
// the constant of the allele counts: het ln 2 - sum ln n_ij!.
double log_weight(std::vector<std::vector<int>> const& n)
{
    double w = 0;
    for (std::size_t i = 0; i < n.size(); ++i)
        for (std::size_t j = i; j < n.size(); ++j) {
            w -= std::lgamma(n[i][j] + 1.0);
            if (i != j) w += n[i][j] * std::log(2.0);
        }
    return w;
}

// Exact P value by enumeration of every table of three alleles (or two,
// with c = 0) with allele copies a, c, g: the share of probability held by
// tables not more probable than the observed one.
double enumerated_p(std::vector<std::vector<int>> const& observed, int a, int c, int g)
{
    double const obs = log_weight(observed);
    double all = 0;
    double tail = 0;
    for (int ac = 0; ac <= std::min(a, c); ++ac)
        for (int ag = 0; ag <= std::min(a, g); ++ag)
            for (int cg = 0; cg <= std::min(c, g); ++cg) {
                int const aa2 = a - ac - ag;
                int const cc2 = c - ac - cg;
                int const gg2 = g - ag - cg;
                if (aa2 < 0 || cc2 < 0 || gg2 < 0 || aa2 % 2 || cc2 % 2 || gg2 % 2) continue;
                std::vector<std::vector<int>> const t = {{aa2 / 2, ac, ag}, {0, cc2 / 2, cg}, {0, 0, gg2 / 2}};
                double const p = std::exp(log_weight(t));
                all += p;
                if (log_weight(t) <= obs + 1e-6) tail += p;
            }
    return tail / all;
}

class HardyWeinbergTest : public tavi_test::ModelLogTest {
protected:
    tavi_test::AlleleTable alleles{{"A", "C", "G", "?"}, {"T", "?"}};
    PopGenetics sample;
    ::settings run;
    std::ostringstream out;

    void SetUp() override
    {
        ModelLogTest::SetUp();
        sample.profile.GenotypicData = 1;
        sample.profile.GameticPhase = 0;
        sample.profile.MissingData = '?';
        run.MakeHWExactTest = 1;
        run.MarkovChainStepsHW = 100000;
        run.MarkovChainDememorisationStepsHW = 1000;
        global_ran3().seed(-4242);
    }

    void TearDown() override
    {
        _HARDY_WEINBERG_ = 0;
        ofs_HW.reset();
        ModelLogTest::TearDown();
    }

    // count individuals of genotype x/y at locus 0 (locus 1 monomorphic T/T).
    void add(int count, std::string const& x, std::string const& y, std::string const& second = "T")
    {
        sample.phenotypes.phenotypes.Add(alleles.phenotype("i", count, {x, second}, {y, second}).release());
    }
};

TEST_F(HardyWeinbergTest, TwoAllelesAgainstEnumeration)
{
    add(12, "A", "A");
    add(2, "A", "G");
    add(6, "G", "G");
    _HARDY_WEINBERG_ = 1;
    ofs_HW = std::make_unique<std::ofstream>(dir / "hw.sum");
    sample.name = "pop1";
    sample.make_all_hw(out, sample.phenotypes, run.MarkovChainStepsHW, run);
    ofs_HW->flush();

    double const exact = enumerated_p({{12, 0, 2}, {0, 0, 0}, {0, 0, 6}}, 26, 0, 14);
    EXPECT_NEAR(exact, 0.000611, 5e-7);   // the value of the full-enumeration test
    std::string const text = out.str();
    std::string const lead = "    1      20       0.10000      0.46667";
    ASSERT_NE(text.find(lead), std::string::npos) << text;
    // 100000 steps: 316 sub-samples of 317 steps; P within 4 s.d. + 0.0002.
    EXPECT_NE(text.find("  100172\n"), std::string::npos) << text;
    std::istringstream row(text.substr(text.find(lead) + lead.size()));
    double p = -1;
    double sd = -1;
    row >> p >> sd;
    EXPECT_GT(sd, 0.0);
    EXPECT_NEAR(p, exact, 4 * sd + 0.0002);
    EXPECT_NE(text.find("    2   This locus is monomorphic: no test done.\n"), std::string::npos) << text;

    std::ifstream file(dir / "hw.sum");
    std::string const sum((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(sum.rfind("\"\"\t\"pop1\"\n1\t0.100000\t0.466667\t", 0), 0u) << sum;
    EXPECT_NE(sum.find("\n2\t0\t0\t1\t0\n\n\n"), std::string::npos) << sum;
    EXPECT_EQ(run.PrecisionOnPValueHW, 0.0);   // the configured precision is back
}

TEST_F(HardyWeinbergTest, ThreeAllelesAgainstEnumeration)
{
    // AA 3, AC 1, AG 4, CC 2, CG 0, GG 2: 11 A, 5 C, 8 G.
    add(3, "A", "A");
    add(1, "A", "C");
    add(4, "A", "G");
    add(2, "C", "C");
    add(2, "G", "G");
    double const exact = enumerated_p({{3, 1, 4}, {0, 2, 0}, {0, 0, 2}}, 11, 5, 8);
    EXPECT_NEAR(exact, 0.0654, 5e-5);
    int descriptor[2] = {1, 0};
    std::int64_t done = 0;
    double const p = sample.make_hw_test2(run.MarkovChainStepsHW, run, done, descriptor);
    EXPECT_EQ(done, 316 * 317);
    EXPECT_EQ(p, run.PValueHW);
    EXPECT_NEAR(p, exact, 4 * run.PrecisionOnPValueHW + 0.003);
    EXPECT_EQ(sample.contTable, nullptr);
}

TEST_F(HardyWeinbergTest, MissingGenotypesAreLeftOut)
{
    add(12, "A", "A");
    add(2, "A", "G");
    add(6, "G", "G");
    add(3, "A", "?");   // left out of the table, the count and both heterozygosities
    double observed = 0;
    double expected = 0;
    int genotypes = 0;
    sample.compute_locus_heterozygosity(0, observed, expected, genotypes);
    EXPECT_EQ(genotypes, 20);
    EXPECT_DOUBLE_EQ(observed, 0.1);
    EXPECT_NEAR(expected, 40.0 / 39.0 * (1 - 0.65 * 0.65 - 0.35 * 0.35), 1e-12);
    int descriptor[2] = {1, 0};
    ASSERT_EQ(sample.make_hw_table(descriptor), 1);
    EXPECT_EQ(descriptor[0], 2);
    EXPECT_EQ(sample.contTable->individuals(), 20);
    sample.clear_table(descriptor);
}

// A locus that no genotype without missing data reaches is not called
// monomorphic: the row says that it has no data, and its summary line holds
// the not-computed mark NA where a monomorphic locus has 0 0 1 0. Rows: the
// genotypes at locus 2 (locus 1 is A/G), the row and the summary line.
TEST_F(HardyWeinbergTest, LocusWithoutDataIsNotMonomorphic)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> second;
        char const* row;
        char const* sum;
    };
    for (Case const& c : {
             Case{{{"T", "T"}, {"T", "T"}}, "    2   This locus is monomorphic: no test done.\n", "\n2\t0\t0\t1\t0\n"},
             Case{{{"T", "?"}, {"T", "T"}}, "    2   This locus is monomorphic: no test done.\n", "\n2\t0\t0\t1\t0\n"},
             Case{{{"?", "?"}, {"?", "?"}},
                  "    2   This locus has no data (every genotype has missing data): no test done.\n",
                  "\n2\tNA\tNA\tNA\tNA\n"},
             Case{{{"T", "?"}, {"?", "T"}},
                  "    2   This locus has no data (every genotype has missing data): no test done.\n",
                  "\n2\tNA\tNA\tNA\tNA\n"},
         }) {
        SCOPED_TRACE(c.row);
        sample.phenotypes.phenotypes.Flush();
        out.str("");
        sample.phenotypes.phenotypes.Add(alleles.phenotype("i", 3, {"A", c.second[0].first}, {"G", c.second[0].second}).release());
        sample.phenotypes.phenotypes.Add(alleles.phenotype("j", 2, {"A", c.second[1].first}, {"A", c.second[1].second}).release());
        _HARDY_WEINBERG_ = 1;
        ofs_HW = std::make_unique<std::ofstream>(dir / "hw.sum");
        sample.make_all_hw(out, sample.phenotypes, 1000, run);
        ofs_HW->flush();
        EXPECT_NE(out.str().find(c.row), std::string::npos) << out.str();
        std::ifstream file(dir / "hw.sum");
        std::string const sum((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_NE(sum.find(c.sum), std::string::npos) << sum;
    }
}

TEST_F(HardyWeinbergTest, NoTestWritesFrameAndEmptyRows)
{
    add(5, "A", "G");
    run.MakeHWExactTest = 0;
    sample.make_all_hw(out, sample.phenotypes, run.MarkovChainStepsHW, run);
    std::string const dashes(72, '-');
    std::string const expected = "\nExact test using a Markov chain (for all Loci):\nForecasted chain length     :100000"
                                 "\nDememorization steps        :1000\n\n" +
                                 dashes + "\nLocus  #Genot       Obs.Het.     Exp.Het.   P-value     s.d.  Steps done\n" +
                                 dashes + "\n\n\n" + dashes + "\n\n\n";
    EXPECT_EQ(out.str(), expected);
}

TEST_F(HardyWeinbergTest, WholeHaplotypesWithKnownPhase)
{
    sample.profile.GameticPhase = 1;
    run.TypeOfTestHW = 1;
    add(4, "A", "A", "T");
    run.MarkovChainStepsHW = 200000;
    sample.make_all_hw(out, sample.phenotypes, run.MarkovChainStepsHW, run);
    std::string const text = out.str();
    // The locus rows are empty lines; one distinct haplotype: P 1, no step.
    EXPECT_EQ(text.find("(for all Loci)"), std::string::npos);
    EXPECT_NE(text.find("Markov Chain test:  P value : 1.00000 +/-    0.00000       (0 steps done\n"),
              std::string::npos)
        << text;
}

TEST_F(HardyWeinbergTest, ReplicatedChainsOnHaplotypes)
{
    sample.profile.GameticPhase = 1;
    add(12, "A", "A");
    add(2, "A", "G");
    add(6, "G", "G");
    run.MarkovChainStepsHW = 200001;   // 447 batches of 448 steps
    int descriptor[2] = {1, -1};
    std::int64_t done = 0;
    double const p = sample.make_hw_test3(run.MarkovChainStepsHW, run, done, descriptor);
    EXPECT_EQ(done, 447 * 448);
    double const exact = enumerated_p({{12, 0, 2}, {0, 0, 0}, {0, 0, 6}}, 26, 0, 14);
    EXPECT_NEAR(p, exact, 4 * run.PrecisionOnPValueHW + 0.0002);
    // A precision above the s.d. of the first batches ends after the third.
    run.PrecisionOnPValueHW = 0.5;
    (void)sample.make_hw_test3(run.MarkovChainStepsHW, run, done, descriptor);
    EXPECT_EQ(done, 3 * 448);
}

}  // namespace
