// The neutrality and mismatch blocks of the DNA sequence of analyses, run
// through test_methods on the reference sample F-D1 (three copies of
// ACGTACGTAC and one of ACGTGCGTAA: n = 4, S = 2, pi = 1), on a sample of
// one haplotype, on unphased genotypic data and on a 30-sequence sample
// whose simulated samples must match it on average.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "datatypes/popul_dna.h"
#include "popstats/theta.h"
#include "report/batch_streams.h"
#include "config/settings.h"
#include "datatypes/sequence_fixture.h"
#include "datatypes/spatial_fit_lines.h"

namespace {

using tavi_test::contains;

class DnaNeutralityTest : public tavi_test::SequenceTest<PopulDNA> {
protected:
    PopulDNA& dna = sample;

    void sequence(std::string const& text, int copies) { add(dna, text, copies); }

    // 30 sequences of 600 sites, polymorphic in the first 60 by a fixed
    // pattern.
    void thirty_sequences()
    {
        std::string base(600, 'A');
        char const bases[] = "CGT";
        for (int i = 0; i < 30; ++i) {
            std::string s = base;
            for (int site = 0; site < 60; ++site)
                if ((site * 7 + i * 3) % 23 == 0 || (i % 5 == 0 && site % 11 == 0)) s[site] = bases[(site + i) % 3];
            sequence(s, 1);
        }
    }

    void fd1()
    {
        sequence("ACGTACGTAC", 3);
        sequence("ACGTGCGTAA", 1);
    }

    std::string sequence_output(std::int64_t tasks) { return SequenceTest::sequence_output(dna, tasks); }
};

TEST_F(DnaNeutralityTest, TajimaOnFD1)
{
    fd1();
    run.NumSimulFuTest = 1000;
    std::string const out = sequence_output(64);
    EXPECT_TRUE(contains(out, "== Tajima's test of selective neutrality : (pop1)\n")) << out;
    EXPECT_TRUE(contains(out, "No. of sites with substitutions (S)   :        2\n")) << out;
    EXPECT_TRUE(contains(out, "Tajima's D                            : -0.70990\n")) << out;
    EXPECT_TRUE(contains(out, "\nNo. of simulations                    :     1000")) << out;
    EXPECT_GE(dna.tajimaPValue, 0.0);
    EXPECT_LE(dna.tajimaPValue, 1.0);
    EXPECT_EQ(TNode::hits.count(), 0);   // emptied for the next sample
}

TEST_F(DnaNeutralityTest, NoSimulationKeepsThePValue)
{
    fd1();
    run.NumSimulFuTest = 0;
    std::string const out = sequence_output(64 | 16384);
    EXPECT_FALSE(contains(out, "No. of simulations")) << out;
    EXPECT_EQ(dna.tajimaPValue, -1.0);
    EXPECT_EQ(dna.fuFsPValue, -1.0);
}

TEST_F(DnaNeutralityTest, FuOnFD1)
{
    fd1();
    run.NumSimulFuTest = 200;
    std::string const out = sequence_output(16384);
    // theta(pi) = 1; E[k] = 1 + 1/2 + 1/3 + 1/4; Fs = ln 3 (see the kernels).
    EXPECT_TRUE(contains(out, "Theta(Pi)                    :     1.00000\n")) << out;
    EXPECT_TRUE(contains(out, "Exp. No. of alleles          :     2.08333\n")) << out;
    EXPECT_TRUE(contains(out, "Fs                           :     1.09861\n")) << out;
    EXPECT_TRUE(contains(out, "\nNo. of simulations           :         200")) << out;
    EXPECT_GE(dna.fuFsPValue, 0.0);
    EXPECT_LE(dna.fuFsPValue, 1.0);
}

// n distinct sequences each differing from AAAA... at its own site: every
// pair differs at 2 sites, so theta(pi) = 2 and k = n. Fs worked out with
// exact integers in python3 (unsigned Stirling numbers, both tails of the
// Ewens distribution of K summed exactly; see the kernel tests): -31.51720
// for n = 20, -151.15022 for n = 60 (1 - P(K < k) once gave -27.14768 and
// -25.94460, and below S' = 1e-16 the -FLT_MAX marker).
TEST_F(DnaNeutralityTest, FuFsFarInTheTail)
{
    struct Case {
        int n;
        char const* fs;
    } const cases[] = {{20, "Fs                           :   -31.51720\n"},
                       {60, "Fs                           :  -151.15022\n"}};
    for (Case const& c : cases) {
        PopulDNA fresh;
        fresh.name = "star";
        fresh.profile.MissingData = '?';
        for (int i = 0; i < c.n; ++i) {
            std::string s(c.n, 'A');
            s[static_cast<std::size_t>(i)] = 'G';
            add(fresh, s, 1);
        }
        run.NumSimulFuTest = 20;
        std::string const out = SequenceTest::sequence_output(fresh, 16384);
        EXPECT_TRUE(contains(out, "Theta(Pi)                    :     2.00000\n")) << out;
        EXPECT_TRUE(contains(out, c.fs)) << out;
        EXPECT_TRUE(fresh.fuFsEnd.fs && fresh.fuFsEnd.expectedK);
        // Fs was computed, so the simulations give it a P value.
        EXPECT_GE(fresh.fuFsPValue, 0.0);
        EXPECT_LE(fresh.fuFsPValue, 1.0);
    }
}

// Two haplotype entries with the same sequence: k = 2 but no pairwise
// difference (theta(pi) = 0), so no Fs and, with it, no P value; with no
// segregating site Tajima's D is undefined and the simulations (all
// without sites) give it no P value either. Nothing is printed as a value.
TEST_F(DnaNeutralityTest, NoDifferenceGivesNoFsAndNoTajimaP)
{
    sequence("ACGTACGTAC", 3);
    sequence("ACGTACGTAC", 1);
    run.NumSimulFuTest = 20;
    std::string const out = sequence_output(64 | 16384);
    EXPECT_TRUE(contains(out, "Fs                           :        N.A.\n")) << out;
    EXPECT_TRUE(contains(out, "Prob(sim_Fs &lt;=obs_Fs)        :        N.A.\n")) << out;
    EXPECT_TRUE(contains(out, "Exp. No. of alleles          :     1.00000\n")) << out;   // E[k | theta 0] = 1
    EXPECT_TRUE(contains(out, "P(D simul &lt; D obs)                    :     N.A.\n")) << out;
    EXPECT_FALSE(contains(out, "340282346638528859811704183484516925440")) << out;
    EXPECT_EQ(dna.fuFsPValue, -1.0);
    EXPECT_TRUE(dna.fuFsEnd.expectedK);
    EXPECT_FALSE(dna.fuFsEnd.fs);
    EXPECT_EQ(dna.tajimaPValue, -1.0);
}

// Where Tajima's D is undefined (two or three gene copies: e1 = e2 = 0;
// no segregating site) it is no number: "N.A." in place of D, and in
// place of the mean and spread of the simulated D, which are all
// undefined too (the same n; no site at theta 0), every simulation said
// left out. theta(S) of the simulated samples is still a value.
TEST_F(DnaNeutralityTest, UndefinedTajimasDIsNotANumber)
{
    struct Case {
        char const* name;
        std::vector<std::pair<char const*, int>> entries;
    } const cases[] = {
        {"two copies", {{"ACGTACGTAC", 1}, {"ACGTACGTAT", 1}}},
        {"three copies", {{"ACGTACGTAC", 2}, {"ACGTACGTAT", 1}}},
        {"no segregating site", {{"ACGTACGTAC", 4}, {"AC-TACGTAC", 2}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        PopulDNA fresh;
        fresh.name = "pop1";
        fresh.profile.MissingData = '?';
        for (auto const& [text, copies] : c.entries) add(fresh, text, copies);
        run.NumSimulFuTest = 20;
        std::string const out = SequenceTest::sequence_output(fresh, 64);
        for (char const* line : {"Tajima's D                            :     N.A.\n",
                                 "\nNo. of simulations                    :       20"
                                 "\nLeft out, D undefined                 :       20\n",
                                 "Mean D                                :     N.A.\n",
                                 "S.D. D                                :     N.A.\n",
                                 "P(D simul &lt; D obs)                    :     N.A.\n"})
            EXPECT_TRUE(contains(out, line)) << line << out;
        EXPECT_FALSE(contains(out, "Mean D, S.D. D and P are taken over")) << out;
        EXPECT_TRUE(fresh.tajimaEnd.ran);
        EXPECT_FALSE(fresh.tajimaEnd.d);
        EXPECT_EQ(fresh.tajimaPValue, -1.0);
    }
}

// n = 4, S = 1 (a singleton): D = -0.61237 (see above), theta(S) = 6/11.
// The simulated samples without a segregating site have no D and are left
// out of P. Under the coalescent their share is prod_{i=1}^{3} i / (i +
// theta) = 0.43019 (exact, python3 fractions); P given S* >= 1 is 0.66588
// (s.e. 0.0014) from an independent coalescent simulation in Python
// (python3 tajima_psim.py 4 1 0.5 -0.612372 200000 7; counting those
// samples as D = 0 gave 0.380). Tolerances: 4 binomial standard errors of
// this run's own counts, plus the reference's.
TEST_F(DnaNeutralityTest, TajimasPAmongSimulatedSamplesWithASite)
{
    sequence("ACGTACGTAC", 3);
    sequence("ACGTACGTAT", 1);
    int const N = 4000;
    run.NumSimulFuTest = N;
    std::string const out = sequence_output(64);
    std::string const label = "Left out, D undefined                 : ";
    std::size_t const at = out.find(label);
    ASSERT_NE(at, std::string::npos) << out;
    int const leftOut = std::stoi(out.substr(at + label.size(), 8));
    double const share = 0.43019;
    EXPECT_NEAR(leftOut, share * N, 4.0 * std::sqrt(share * (1 - share) * N));
    EXPECT_TRUE(contains(out, "Mean D, S.D. D and P are taken over the " + std::to_string(N - leftOut) +
                                  " simulated samples with a segregating site;\nthe " + std::to_string(leftOut) +
                                  " without one have no D and are left out.\n"))
        << out;
    double const P = 0.66588;
    EXPECT_NEAR(dna.tajimaPValue, P, 4.0 * std::sqrt(P * (1 - P) / (N - leftOut)) + 4.0 * 0.0014);
    EXPECT_TRUE(dna.tajimaEnd.d);
    EXPECT_DOUBLE_EQ(dna.tajimaEnd.pi, 0.5);
}

TEST_F(DnaNeutralityTest, ChakrabortyAndEwensWattersonOnFD1)
{
    fd1();
    run.NumIterationsNeutralityTests = 1000;
    std::string const out = sequence_output(128 | 256);
    EXPECT_TRUE(contains(out, "== Ewens-Watterson tests of selective neutrality : (pop1)\n")) << out;
    EXPECT_TRUE(contains(out, "Observed F value                       :     0.62500\n")) << out;
    EXPECT_NEAR(dna.ewExpF, 0.5909, 0.007);   // exact 65/110, see the statistics tests
    EXPECT_TRUE(contains(out, "== Chakraborty's test of selective neutrality : (pop1)\n")) << out;
    EXPECT_TRUE(contains(out, "Observed Homozygosity        :     0.50000\n")) << out;
    EXPECT_TRUE(contains(out, "P(k or more alleles)         :     0.66616\n")) << out;
}

// ACGTAC x3 and AC-TAT x1: one transition site and one indel. Tajima's pi
// and S count the same differences whatever the weights: the indel never,
// the transition once (a weight of 2 once doubled pi into D = 6.12372).
// S = 1, pi = 3 x 1 / 6 = 0.5, D = (0.5 - 6/11) / sqrt(e1) = -0.61237 for
// n = 4 (Tajima 1989, checked in Python).
TEST_F(DnaNeutralityTest, TajimaCountsEachSubstitutionOnceAndNoIndel)
{
    for (double transition : {1.0, 2.0, 0.5}) {
        SCOPED_TRACE(transition);
        PopulDNA fresh;
        fresh.name = "pop1";
        fresh.profile.MissingData = '?';
        add(fresh, "ACGTAC", 3);
        add(fresh, "AC-TAT", 1);
        run.DeletionWeight = 1.0;
        run.TransitionWeight = transition;
        run.TranversionWeight = 1.0;
        run.NumSimulFuTest = 20;
        std::string const out = SequenceTest::sequence_output(fresh, 64);
        EXPECT_TRUE(contains(out, "No. of sites with substitutions (S)   :        1\n"
                                  "Mean No. of pairwise differences (Pi) :  0.50000\n"))
            << out;
        EXPECT_NEAR(fresh.tajimaDValue, -0.612372, 1e-6);
    }
}

TEST_F(DnaNeutralityTest, MismatchOnFD1AndOnOneHaplotype)
{
    fd1();
    run.MismatchDemogExp = true;
    run.NumBootExpDem = 0;
    _MISMATCH_ = 1;
    ofs_only_mismatch = std::make_unique<std::ofstream>(dir / "only.txt");
    std::string const out = sequence_output(4);
    EXPECT_TRUE(contains(out, "== Mismatch distribution : (pop1)\n")) << out;
    EXPECT_TRUE(contains(out, "Mismatch observed mean              :        1.000")) << out;
    EXPECT_TRUE(contains(out, "Mismatch observed variance          :        1.200")) << out;
    ASSERT_NE(dna.mismatchObs, nullptr);
    EXPECT_EQ(dna.mismatchObs[0], 3);
    EXPECT_EQ(dna.mismatchObs[2], 3);
    ofs_only_mismatch->flush();
    std::ifstream in(dir / "only.txt");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "\"\"\t\"pop1\"\t3\t0\t3");   // no tab ends the line
    _MISMATCH_ = 0;

    PopulDNA one;
    one.name = "mono";
    one.profile.MissingData = '?';
    HaploDef def;
    def.id = "h";
    def.content = "ACGT";
    one.haplotypeEntries.Add(new PHaploDef{&def, 5});
    one.sampleSize = 5;
    one.numEntries = one.numDistinctHaplotypes = 1;
    run.TaskNumber = 4;
    std::ostringstream doc;
    run.result_file = &doc;
    one.test_methods(run);
    run.result_file = nullptr;
    EXPECT_EQ(one.mismatchObs, nullptr);
    EXPECT_EQ(one.mmObsMean, 0.0);
    EXPECT_TRUE(contains(doc.str(), "The variance of the mismatch distribution is to small,\n")) << doc.str();
}

// Eight haplotypes of 22 sites: each spatial fit's values on the lines of
// the mismatch summary files that hold it (spatial_fit_lines.h).
TEST_F(DnaNeutralityTest, SpatialFitsOnTheirSummaryLines)
{
    for (std::string const& text : tavi_test::spatial_fit_haplotypes('A', 'C')) sequence(text, 1);
    tavi_test::expect_spatial_fit_lines(run, [&] { return sequence_output(4); });
}

// 60000 copies of one sequence and 40000 of another one site apart: pairs
// past 2^31 in both classes, 60000 x 59999 / 2 + 40000 x 39999 / 2 =
// 2599950000 at 0 and 60000 x 40000 = 2400000000 at 1. Mean 2.4e9 /
// 4.99995e9 = 0.4800048, variance (2.4e9 - 2.4e9^2 / T) / (T - 1) =
// 0.2496002 (T = 4.99995e9; by hand, checked in Python).
TEST_F(DnaNeutralityTest, MismatchPairCountsPastTwoToThe31)
{
    sequence("ACGTAC", 60000);
    sequence("ACGTAT", 40000);
    run.MismatchDemogExp = true;
    run.NumBootExpDem = 0;
    _MISMATCH_ = 1;
    ofs_only_mismatch = std::make_unique<std::ofstream>(dir / "only.txt");
    std::string const out = sequence_output(4);
    ASSERT_NE(dna.mismatchObs, nullptr);
    EXPECT_EQ(dna.mismatchObs[0], 2599950000);
    EXPECT_EQ(dna.mismatchObs[1], 2400000000);
    EXPECT_NEAR(dna.mmObsMean, 0.4800048, 1e-7);
    EXPECT_NEAR(dna.mmObsVariance, 0.2496002, 1e-7);
    EXPECT_TRUE(contains(out, "Mismatch observed mean              :        0.480")) << out;
    EXPECT_FALSE(contains(out, "to small")) << out;
    ofs_only_mismatch->flush();
    _MISMATCH_ = 0;
    std::ifstream in(dir / "only.txt");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "\"\"\t\"pop1\"\t2599950000\t2400000000");
}

// ACGTACGT x2, ACGTACGA, CATGCATG: the last differs from the first at all 8
// sites, all by transversions (A-C, G-T). p = 1 is past Jukes-Cantor's 0.75;
// Q = 1 leaves Kimura's 1 - 2Q and Tamura-Nei's 1 - Q/(2 gR gY) (gR = 9/16,
// gY = 7/16, so 1 - 2.03) at or below 0: each method refuses that pair and
// with it the matrix. The distribution then has no values, where the cleared
// cells used to put the refused pairs in class 0.
TEST_F(DnaNeutralityTest, MismatchOfARefusedMatrixHasNoValues)
{
    struct Row {
        int method;
        char const* tag;
    };
    for (Row const& row : {Row{1, "JC"}, Row{2, "K2P"}, Row{6, "TamNei"}}) {
        SCOPED_TRACE(row.tag);
        PopulDNA p;
        p.name = "pop1";
        p.profile.MissingData = '?';
        add(p, "ACGTACGT", 2);
        add(p, "ACGTACGA", 1);
        add(p, "CATGCATG", 1);
        run.MismatchDistanceMethod = row.method;
        run.MismatchDemogExp = true;
        run.MismatchSpatialExp = true;
        run.NumBootExpDem = 10;
        _MISMATCH_ = 1;
        ofs_mismatch = std::make_unique<std::ofstream>(dir / "mismatch.sum");
        ofs_mismatch_sp3 = std::make_unique<std::ofstream>(dir / "sp3.sum");
        ofs_mismatch_sp4 = std::make_unique<std::ofstream>(dir / "sp4.sum");
        ofs_only_mismatch = std::make_unique<std::ofstream>(dir / "only.txt");
        std::string const out = SequenceTest::sequence_output(p, 4);
        _MISMATCH_ = 0;
        close_all_global_streams();

        EXPECT_EQ(p.mismatchObs, nullptr);
        using Run = PopGenetics::ExpansionFitEnd::Run;
        EXPECT_EQ(p.suddenExpEnd.run, Run::not_reached);
        EXPECT_EQ(p.spatialExpEnd.run, Run::not_reached);
        std::string const noValues = "Mismatch observed mean              :         N.A."
                                     "\nMismatch observed variance          :         N.A."
                                     "\n\n    No mismatch distribution: the distance matrix could not be computed,\n"
                                     "    no demographic parameters can be estimated.\n";
        std::size_t const first = out.find(noValues);
        ASSERT_NE(first, std::string::npos) << out;
        EXPECT_NE(out.find(noValues, first + 1), std::string::npos) << "spatial fit" << out;
        for (char const* value : {"to small", "#Diff", "\nTau ", "Based on", "Test of goodness"})
            EXPECT_FALSE(contains(out, value)) << value << out;

        auto line_of = [&](char const* file) {
            std::ifstream in(dir / file);
            std::string line;
            std::getline(in, line);
            return line;
        };
        std::string const head = std::string("\"\"\t\"pop1\"\t") + row.tag + "\t inf\tNA\tNA\t";
        EXPECT_EQ(line_of("mismatch.sum"), head + "NA\tNA\tNA\tNA\tNA");
        EXPECT_EQ(line_of("sp3.sum"), head + "NA\tNA\tNA\tNA\tNA\tNA");
        EXPECT_EQ(line_of("sp4.sum"), head + "NA\tNA\tNA\tNA\tNA\tNA");
        EXPECT_EQ(line_of("only.txt"), "\"\"\t\"pop1\"\tNA");
    }
}

TEST_F(DnaNeutralityTest, UnphasedGenotypicDataAreRefused)
{
    fd1();
    dna.profile.GenotypicData = 1;
    dna.profile.GameticPhase = 0;
    std::string const out = sequence_output(4 | 64 | 128 | 256 | 16384);
    tavi_test::expect_unphased_refusals(out, "Ewens-Watterson tests cannot be computed \n");
    EXPECT_EQ(dna.fuFsPValue, -1.0);
}

TEST_F(DnaNeutralityTest, SimulatedThetaSMatchesTheObservedOne)
{
    // The simulations draw samples at theta = theta(S)_obs, and with far
    // fewer mutations than sites every mutation makes a segregating site, so
    // the mean simulated theta(S) agrees with the observed one (E[S] = theta
    // a1). Tolerance: 4 standard errors of the simulated mean, from its
    // printed standard deviation.
    thirty_sequences();
    run.NumSimulFuTest = 400;
    std::string const out = sequence_output(64);
    auto value_after = [&](char const* label) {
        std::size_t const at = out.find(label);
        EXPECT_NE(at, std::string::npos) << label;
        return at == std::string::npos ? 0.0 : std::stod(out.substr(at + std::string(label).size()));
    };
    double const observed = value_after("\nObs. Theta(S)                         : ");
    double const mean = value_after("\nMean Theta(S)                         : ");
    double const sd = value_after("\nS.D. Theta(S)                         : ");
    EXPECT_GT(observed, 1.0);
    EXPECT_NEAR(mean, observed, 4.0 * sd / std::sqrt(400.0)) << out;
}

TEST_F(DnaNeutralityTest, SuddenExpansionFitWithItsBootstrap)
{
    thirty_sequences();
    run.MismatchDemogExp = true;
    run.NumBootExpDem = 0;
    std::string out = sequence_output(4);
    for (char const* label : {"\nTau                                 : ", "\nTheta0                              : ",
                              "\nTheta1                              : ", "        #Diff     Observed    Model Freq.\n"})
        EXPECT_TRUE(contains(out, label)) << label << out;
    EXPECT_GT(dna.suddenExpFit[0], 0.0);   // tau copied back

    // With 100 replicates the plain table gives way to the bootstrap blocks.
    // Harpending's raggedness printed there is that of the printed observed
    // column (the empty class after the last observed one included).
    run.NumBootExpDem = 100;
    out = sequence_output(4);
    EXPECT_TRUE(contains(out, "Test of goodness-of-fit:")) << out;
    EXPECT_TRUE(contains(out, "Based on 100 replicates")) << out;
    std::size_t const table = out.find("        #Diff     Observed    Simulated   Model Freq.\n");
    ASSERT_NE(table, std::string::npos) << out;
    std::istringstream rows(out.substr(out.find('\n', out.find('\n', table) + 1) + 1));
    std::vector<double> observed;
    for (std::string line; std::getline(rows, line) && line[0] != '-';) {
        std::istringstream values(line);
        double cls = 0, obs = 0;
        values >> cls >> obs;
        observed.push_back(obs);
    }
    double total = 0.0, ragged = 0.0;
    for (double o : observed) total += o;
    for (std::size_t k = 1; k < observed.size(); ++k)
        ragged += (observed[k] - observed[k - 1]) * (observed[k] - observed[k - 1]);
    ragged += observed.back() * observed.back();
    ragged /= total * total;
    std::size_t const at = out.find("\n    Harpending's Raggedness index: ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::stod(out.substr(at + 36)), ragged, 1e-6);
    EXPECT_NEAR(dna.suddenExpFit[4] * 100, std::round(dna.suddenExpFit[4] * 100), 1e-9);   // P(SSD)
}

TEST_F(DnaNeutralityTest, IdenticalSequencesGetNoFit)
{
    sequence("ACGTACGTAC", 6);
    run.MismatchDemogExp = true;
    run.NumBootExpDem = 10;
    std::string const out = sequence_output(4);
    EXPECT_TRUE(contains(out, "\n\n    The variance of the mismatch distribution is to small,\n")) << out;
    EXPECT_FALSE(contains(out, "\nTau ")) << out;
}

}  // namespace
