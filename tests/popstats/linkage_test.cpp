// The linkage-disequilibrium tests of a sample. On haplotypes: the exact
// test's P value against Fisher's exact test (computed here from the
// hypergeometric probabilities), the disequilibrium tables (D, D', r2
// worked out by hand for the table 8 AC, 2 AT, 2 GC, 8 GT), the tables
// without the exact test, and the linkage file that keeps every sample. On
// unphased genotypes: the likelihood-ratio lines with a two-locus EM
// written here (plain EM over the four haplotypes) standing in for the
// estimator of the haplotype-frequency subsystem.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/random.h"
#include "foundation/tri_mat.h"
#include "model/haplo_db.h"
#include "model/model_fixture.h"
#include "popstats/haplotype_em_seam.h"
#include "popstats/pop_genetics.h"
#include "report/batch_streams.h"
#include "config/settings.h"

namespace {

double log_choose(int n, int k)
{
    return std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0);
}

// Fisher's exact test of the 2 x 2 table {{x, 10 - x}, {10 - x, x}} with all
// margins 10: the summed probability of the tables not more probable.
double fisher_p(int observed)
{
    auto p = [](int x) { return std::exp(log_choose(10, x) + log_choose(10, 10 - x) - log_choose(20, 10)); };
    double tail = 0;
    for (int x = 0; x <= 10; ++x)
        if (p(x) <= p(observed) * (1 + 1e-9)) tail += p(x);
    return tail;
}

std::string read_all(std::filesystem::path const& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int occurrences(std::string const& text, std::string const& what)
{
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class LinkageTest : public tavi_test::ModelLogTest {
protected:
    Haplo_DB list;
    TAlleleDB alleles{10};
    PopGenetics sample;
    ::settings run;
    std::ostringstream out;

    void SetUp() override
    {
        ModelLogTest::SetUp();
        sample.profile.MissingData = '?';
        sample.name = "pop1";
        run.result_file = &out;
        run.ld_file_name = (dir / "ld_dis.xl").c_str();
        global_ran3().seed(-777);
    }

    // Entries of one character per locus with their counts.
    void add(PopGenetics& to, std::string const& content, int count)
    {
        auto* def = new HaploDef;
        def->id = content.c_str();
        def->content = content.c_str();
        def->build_haplovect(&alleles, '\0', 0, 0.1);
        list.haplotypes.Add(def);
        to.haplotypeEntries.Add(new PHaploDef{def, count});
    }

    void fill(PopGenetics& to)
    {
        add(to, "AC", 8);
        add(to, "GT", 8);
        add(to, "AT", 2);
        add(to, "GC", 2);
        to.locusPolymorphic = {1, 1};
    }
};

TEST_F(LinkageTest, ExactTestAgainstFisherAndDisequilibriumTables)
{
    fill(sample);
    run.MakeExactTestLD = 1;
    run.MarkovChainStepsLD = 100000;
    run.ComputeDvalues = 1;
    sample.calc_all_gam_des(out, run.MarkovChainStepsLD, run);
    std::string const text = out.str();

    double const exact = fisher_p(8);
    EXPECT_NEAR(exact, 0.0230, 5e-5);
    std::string const lead = "Pair (0, 1) Exact P=";
    ASSERT_NE(text.find(lead), std::string::npos) << text;
    std::istringstream row(text.substr(text.find(lead) + lead.size()));
    double p = -1;
    double sd = -1;
    std::string sign;
    row >> p >> sign >> sd;
    EXPECT_NEAR(p, exact, 4 * sd + 0.003);
    EXPECT_NE(text.find("(100172 Steps done)"), std::string::npos);

    // pA = pC = 0.5, p(AC) = 0.4: D = 0.15, Dmax = 0.25, D' = 0.6,
    // r2 = 0.15^2 / 0.5^4 = 0.36, chi-square = 0.36 x 20 = 7.2.
    std::string const row_a = std::string(14, ' ') + "A|";
    EXPECT_NE(text.find("  Locus0\\Locus1|   C|   T|\n"), std::string::npos) << text;
    EXPECT_NE(text.find(row_a + "   8|   2|   10\n"), std::string::npos);
    EXPECT_NE(text.find(row_a + "    5.00|    5.00|\n"), std::string::npos);
    EXPECT_NE(text.find(row_a + "  0.1500| -0.1500|\n"), std::string::npos);
    EXPECT_NE(text.find(row_a + "  0.6000| -0.6000|\n"), std::string::npos);
    EXPECT_NE(text.find(row_a + "  0.3600|  0.3600|\n"), std::string::npos);
    EXPECT_NE(text.find(row_a + "  7.2000|  7.2000|\n"), std::string::npos);
    EXPECT_NE(text.find("  Total number of gametes : 20\n"), std::string::npos);
    EXPECT_NE(text.find("Number of linked loci per polymorphic locus"), std::string::npos);
    EXPECT_EQ(run.PrintFlagHistogramLD, 2);
}

TEST_F(LinkageTest, WithoutExactTestOnlyObservedAndExpectedTables)
{
    fill(sample);
    run.MakeExactTestLD = 0;
    sample.calc_all_gam_des(out, run.MarkovChainStepsLD, run);
    std::string const text = out.str();
    EXPECT_EQ(text.find("Exact P="), std::string::npos);
    EXPECT_EQ(text.find("Table of significant linkage"), std::string::npos);
    EXPECT_NE(text.find("  1: Observed contingency table"), std::string::npos);
    EXPECT_NE(text.find("  2: Expected table"), std::string::npos);
    EXPECT_EQ(text.find(" 3: Table of disequilibrium"), std::string::npos);
}

TEST_F(LinkageTest, SingleChainCountsEquallyProbableTablesAsHits)
{
    // One AC and one GT: the only other table (one AT, one GC) is exactly as
    // probable, so every visited table is a hit and P is 1.
    add(sample, "AC", 1);
    add(sample, "GT", 1);
    sample.locusPolymorphic = {1, 1};
    int descriptor[3] = {2, 0, 1};
    std::int64_t steps = 1000;
    std::int64_t done = 0;
    EXPECT_EQ(sample.calc_gam_des_prob2(descriptor, steps, run, done), 1.0);
    EXPECT_EQ(done, 31 * 33);
    EXPECT_EQ(descriptor[0], 2);   // the descriptor is put back
    EXPECT_EQ(descriptor[1], 0);
}

// A table the chain never visits again: 40 AC and 40 GT. Among the tables
// of its margins (40 A, 40 G; 40 C, 40 T) it has probability
// 40! 40! 40! 40! / (80! 40! 40!) = 1 / C(80, 40) = 9.3e-24 (the
// hypergeometric probability of Fisher's test, by hand), as has its mirror
// (40 AT, 40 GC); a chain of 1000 steps finds no table at most as probable:
// P 0 with an s.d. of 0, and a note beneath the pair's line says what that
// 0 means, as under the other exact tests. The 8 AC, 8 GT, 2 AT, 2 GC of
// the other sample give P near 0.023: no note.
TEST_F(LinkageTest, ChainWithoutHitSaysSo)
{
    add(sample, "AC", 40);
    add(sample, "GT", 40);
    sample.locusPolymorphic = {1, 1};
    run.MakeExactTestLD = 1;
    run.MarkovChainStepsLD = 1000;
    sample.calc_all_gam_des(out, run.MarkovChainStepsLD, run);
    std::string const text = out.str();
    std::size_t const row = text.find("Pair (0, 1) Exact P=0  +-  0 (");
    ASSERT_NE(row, std::string::npos) << text;
    std::size_t const end = text.find('\n', row);
    std::string const line = text.substr(row, end - row);
    std::size_t const open = line.rfind('(');
    std::string const steps = line.substr(open + 1, line.find(" Steps done)") - open - 1);
    EXPECT_EQ(text.substr(end + 1, text.find('\n', end + 1) - end),
              " Note: no table at most as probable as the observed one was visited in the " + steps +
                  " steps: P reads 0 with an s.d. of 0, which is no precision and no bound (a chain that mixes "
                  "slowly misses such tables even where P is many times 1/" +
                  steps + "); a longer chain (MarkovChainStepsLD) resolves it\n");
    bool logged = false;
    for (std::string const& line : log_lines())
        logged = logged || line.find("Note: linkage disequilibrium exact test, sample pop1, pair (0, 1): no table") !=
                               std::string::npos;
    EXPECT_TRUE(logged);

    PopGenetics other;
    other.profile.MissingData = '?';
    other.name = "pop2";
    fill(other);
    std::ostringstream second;
    other.calc_all_gam_des(second, run.MarkovChainStepsLD, run);
    EXPECT_EQ(second.str().find("Note: no table"), std::string::npos) << second.str();
}

TEST_F(LinkageTest, BatchesRunTheSameNumberForEveryPair)
{
    fill(sample);
    int descriptor[3] = {2, 0, 1};
    std::int64_t steps = 100001;   // 6 batches of 20000
    std::int64_t done = 0;
    double const p = sample.calc_gam_des_prob3(descriptor, steps, run, done);
    EXPECT_EQ(done, 6 * 20000);
    EXPECT_NEAR(p, fisher_p(8), 4 * run.PrecisionOnPValueLD + 0.003);
}

TEST_F(LinkageTest, LinkageFileKeepsEverySample)
{
    fill(sample);
    PopGenetics second;
    second.profile.MissingData = '?';
    second.name = "pop2";
    fill(second);
    run.MakeExactTestLD = 1;
    run.MarkovChainStepsLD = 1000;
    sample.calc_all_gam_des(out, run.MarkovChainStepsLD, run);
    second.calc_all_gam_des(out, run.MarkovChainStepsLD, run);
    std::string const file = read_all(dir / "ld_dis.xl");
    EXPECT_EQ(occurrences(file, "y\\Locus: \t0\t1\t   No. of Loci\n"), 4) << file;
    // Each sample's two tables follow its name, as the genotypic test
    // heads its own in this file.
    std::size_t const pop1 = file.find("Histogram for population : pop1\n\ny\\Locus: ");
    std::size_t const pop2 = file.find("\n\n\nHistogram for population : pop2\n\ny\\Locus: ");
    ASSERT_EQ(pop1, 0u) << file;
    ASSERT_NE(pop2, std::string::npos) << file;
    EXPECT_EQ(occurrences(file.substr(0, pop2), "y\\Locus: "), 2) << file;
}

// The tables of linked loci by class of minor-allele count. Entries AAA x5,
// ACC x2, GCC x1: minor counts 1, 3 and 3, so three classes; every pair is
// linked (P 0.01 < 0.05). Class 1 holds the three loci, each linked with
// the two others; classes 2 and 3 leave locus 0 out ("*" in the document),
// and loci 1 and 2 are linked with each other alone. Percentages divide by
// the class size less one (2, then 1): 100 everywhere. The files write the
// not-computed mark where the document writes "*", and the batch lines end
// without a tab, as many fields as the line of locus numbers.
TEST_F(LinkageTest, LinkedLociTablesMarkLociOutsideAClass)
{
    add(sample, "AAA", 5);
    add(sample, "ACC", 2);
    add(sample, "GCC", 1);
    run.SignificanceLevelLD = 0.05;
    TriMat pvalues(3);
    pvalues(1, 0) = pvalues(2, 0) = pvalues(2, 1) = 0.01;
    int const loci[3] = {0, 1, 2};
    _LINKAGE_DISEQUILIBRIUM_ = 1;
    ofs_link_dis = std::make_unique<std::ostringstream>();
    sample.print_ld_histo(3, loci, pvalues, run, out);
    std::string const batch = static_cast<std::ostringstream&>(*ofs_link_dis).str();
    ofs_link_dis.reset();
    _LINKAGE_DISEQUILIBRIUM_ = 0;

    std::string const text = out.str();
    EXPECT_NE(text.find("     1       2    2    2            3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("     2       *    1    1            2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("     3       *    1    1            2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("     2          *   100.0   100.0            2\n"), std::string::npos) << text;
    EXPECT_EQ(batch, "\t\t\t0\t1\t2\n0.05\t1\t3\t2\t2\t2\n0.05\t2\t2\tNA\t1\t1\n0.05\t3\t2\tNA\t1\t1\n");
    EXPECT_EQ(read_all(dir / "ld_dis.xl"),
              "Histogram for population : pop1\n\n"
              "y\\Locus: \t0\t1\t2\t   No. of Loci\n1\t2\t2\t2\t3\n2\tNA\t1\t1\t2\n3\tNA\t1\t1\t2\n\n\n\n"
              "y\\Locus: \t0\t1\t2\t   No. of Loci\n1\t100\t100\t100\t3\n2\tNA\t100\t100\t2\n3\tNA\t100\t100\t2\n\n\n");
}

// Loci 0 and 1 polymorphic, but among the haplotypes with data at both
// locus 0 has the single allele A: the pair's table cannot be built and no
// chain runs. Its line gives no P value, l_d_pro.sum NA, and the table of
// significant pairs no verdict. The pairs (0, 2) and (1, 2) are tested:
// their tables hold 4 in every cell, and 2 in every cell, the most
// probable tables of their margins, so P = 1 (by hand): not linked.
TEST_F(LinkageTest, PairWithoutTableHasNoPAndNoVerdict)
{
    for (char const* entry : {"ACC", "ACT", "ATC", "ATT"}) add(sample, entry, 2);
    add(sample, "G?T", 4);
    add(sample, "G?C", 4);
    sample.locusPolymorphic = {1, 1, 1};
    run.MakeExactTestLD = 1;
    _LINKAGE_DISEQUILIBRIUM_ = 1;
    ofs_link_dis_pro = std::make_unique<std::ostringstream>();
    sample.calc_all_gam_des(out, 1000, run);
    std::string const pro = static_cast<std::ostringstream&>(*ofs_link_dis_pro).str();
    ofs_link_dis_pro.reset();
    _LINKAGE_DISEQUILIBRIUM_ = 0;
    std::string const text = out.str();
    EXPECT_NE(text.find("Pair (0, 1) Exact P=N.A. (0 Steps done): not tested, a locus has a single allele among "
                        "the haplotypes with data at both loci\n"),
              std::string::npos)
        << text;
    EXPECT_NE(pro.find("\t0\t1\t0\tNA\tNA\n"), std::string::npos) << pro;
    EXPECT_NE(text.find("       0 |   * N.A.    - \n       1 |N.A.    *    - \n       2 |   -    -    * \n"),
              std::string::npos)
        << text;
}

// The entries above with locus 0 tested with neither other locus (NaN)
// and loci 1 and 2 linked (P 0.01): locus 0 has no count in class 1, where
// loci 1 and 2 are linked with one locus each, 1 / (3 - 1) = 50 %; classes
// 2 and 3 leave it out as before.
TEST_F(LinkageTest, LinkedLociTablesGiveNoCountToALocusNotTested)
{
    add(sample, "AAA", 5);
    add(sample, "ACC", 2);
    add(sample, "GCC", 1);
    run.SignificanceLevelLD = 0.05;
    TriMat pvalues(3);
    pvalues(1, 0) = pvalues(2, 0) = std::numeric_limits<double>::quiet_NaN();
    pvalues(2, 1) = 0.01;
    int const loci[3] = {0, 1, 2};
    sample.print_ld_histo(3, loci, pvalues, run, out);
    std::string const text = out.str();
    EXPECT_NE(text.find("     1    N.A.    1    1            3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("     2       *    1    1            2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("     1       N.A.    50.0    50.0            3\n"), std::string::npos) << text;
    std::string const file = read_all(dir / "ld_dis.xl");
    EXPECT_NE(file.find("\n1\tNA\t1\t1\t3\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\n1\tNA\t50\t50\t3\n"), std::string::npos) << file;
}

TEST_F(LinkageTest, SingleLocusAndEmptySampleWriteNothing)
{
    add(sample, "AC", 3);
    add(sample, "GC", 3);
    sample.locusPolymorphic = {1, 0};
    run.MakeExactTestLD = 1;
    sample.calc_all_gam_des(out, 1000, run);
    PopGenetics empty;
    empty.calc_all_gam_des(out, 1000, run);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(reports("WARNING", "PopGenetics::calc_all_gam_des()", E.message(167)), 1);
    EXPECT_EQ(reports("ERROR", "PopGenetics::calc_all_gam_des()", E.message(108)), 1);
}

// Maximum-likelihood frequencies of the haplotypes of a two-locus list by
// plain EM from equal frequencies; returns sum count x ln P(phenotype).
double two_locus_em(Population&, TPhenDB& phenotypes, TPopHaploDB&, settings&, int, int, double)
{
    struct Ph {
        double w;
        int a1, a2, b1, b2;
    };
    std::vector<TAllele const*> first;
    std::vector<TAllele const*> second;
    auto index = [](std::vector<TAllele const*>& v, TAllele const* x) {
        for (std::size_t i = 0; i < v.size(); ++i)
            if (v[i] == x) return static_cast<int>(i);
        v.push_back(x);
        return static_cast<int>(v.size()) - 1;
    };
    std::vector<Ph> list;
    for (long i = 0; i < phenotypes.phenotypes.count(); ++i) {
        TPhenotype const& p = *phenotypes.phenotypes[i];
        if (p.pseudoHapl1->alleles.count() < 2) return 0;   // single-locus lists are not needed here
        list.push_back({p.count, index(first, p.pseudoHapl1->alleles[0]), index(first, p.pseudoHapl2->alleles[0]),
                        index(second, p.pseudoHapl1->alleles[1]), index(second, p.pseudoHapl2->alleles[1])});
    }
    std::size_t const nb = second.size();
    std::vector<double> f(first.size() * nb, 1.0 / static_cast<double>(first.size() * nb));
    auto likelihood = [&](std::vector<double>* expected) {
        double lnL = 0;
        double total = 0;
        for (Ph const& p : list) {
            int const h[2][2] = {{p.a1 * static_cast<int>(nb) + p.b1, p.a2 * static_cast<int>(nb) + p.b2},
                                 {p.a1 * static_cast<int>(nb) + p.b2, p.a2 * static_cast<int>(nb) + p.b1}};
            int const configs = (p.a1 != p.a2 && p.b1 != p.b2) ? 2 : 1;
            double prob[2] = {0, 0};
            double sum = 0;
            for (int c = 0; c < configs; ++c) {
                prob[c] = f[static_cast<std::size_t>(h[c][0])] * f[static_cast<std::size_t>(h[c][1])] *
                          (h[c][0] != h[c][1] ? 2.0 : 1.0);
                sum += prob[c];
            }
            lnL += p.w * std::log(sum);
            total += 2 * p.w;
            for (int c = 0; expected && c < configs; ++c)
                for (int k = 0; k < 2; ++k) (*expected)[static_cast<std::size_t>(h[c][k])] += p.w * prob[c] / sum;
        }
        if (expected)
            for (double& x : *expected) x /= total;
        return lnL;
    };
    for (int iteration = 0; iteration < 5000; ++iteration) {
        std::vector<double> next(f.size(), 0.0);
        (void)likelihood(&next);
        f = next;
    }
    return likelihood(nullptr);
}

class GenotypicLinkageTest : public LinkageTest {
protected:
    tavi_test::AlleleTable table{{"A", "G", "?"}, {"C", "T", "?"}};

    void SetUp() override
    {
        LinkageTest::SetUp();
        sample.profile.GenotypicData = 1;
        sample.profile.GameticPhase = 0;
        sample.locusPolymorphic = {1, 1};
        // 6 AC/AC, 5 GT/GT, 5 AC/GT, 2 AC/AT, 2 AT/GT.
        struct Row {
            int count;
            char const* x;
            char const* y;
        };
        for (Row const& r : {Row{6, "AC", "AC"}, Row{5, "GT", "GT"}, Row{5, "AC", "GT"}, Row{2, "AC", "AT"},
                             Row{2, "AT", "GT"}})
            sample.phenotypes.phenotypes.Add(table
                                                 .phenotype("i", r.count, {std::string(1, r.x[0]), std::string(1, r.x[1])},
                                                            {std::string(1, r.y[0]), std::string(1, r.y[1])})
                                                 .release());
        run.MakeExactTestLD = 1;
        run.MarkovChainStepsLD = 16;   // 4 batches of 5 permutations
    }

    void TearDown() override
    {
        popstats::haplotype_em = sample_em_;
        LinkageTest::TearDown();
    }

    popstats::HaplotypeEm const sample_em_ = popstats::haplotype_em;   // the run's estimator
};

TEST_F(GenotypicLinkageTest, LikelihoodRatioLines)
{
    popstats::haplotype_em = two_locus_em;
    sample.calc_all_link_dis(out, sample.phenotypes, run, 50, run.MarkovChainStepsLD, 5000, 1e-10);
    std::string const text = out.str();
    EXPECT_NE(text.find("Permutation test using the EM algorithm\nNumber of permutations               : 16"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Pair(0, 1)\n          LnLHood LD :  -31.66271          LnLHood LE :  -45.24599\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("(20 permutations done)     Chi-square test value=27.16656 (P ="), std::string::npos);
    EXPECT_NE(text.find(",  1 d.f.)\n"), std::string::npos);
    // No permutation of the first locus reaches the observed association.
    EXPECT_NE(text.find("Exact P=  0.00000"), std::string::npos);
    EXPECT_NE(text.find("Histogram of the number of linked loci per locus"), std::string::npos);
}

// The histogram of linked loci and the table of significant pairs when
// the one pair of two loci has no exact P value: no count and no verdict.
std::string const untested_histogram = "\n        N.A. N.A.\n";
std::string const untested_table = "       0 |   * N.A. \n       1 |N.A.    * \n";

// No permutation asked for: the pair is tested (likelihoods and
// chi-square as above) but has no exact P value, so no verdict either: the
// histogram, the linkage file and the table of significant pairs hold none.
TEST_F(GenotypicLinkageTest, NoPermutationNoExactP)
{
    popstats::haplotype_em = two_locus_em;
    sample.calc_all_link_dis(out, sample.phenotypes, run, 50, 0, 5000, 1e-10);
    std::string const text = out.str();
    EXPECT_NE(text.find("Pair(0, 1)\n          LnLHood LD :  -31.66271          LnLHood LE :  -45.24599\n"
                        "          Exact P=     N.A.  +-      N.A. (0 permutations done)     Chi-square test value=27.16656"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(untested_histogram), std::string::npos) << text;
    EXPECT_NE(text.find(untested_table), std::string::npos) << text;
    EXPECT_EQ(read_all(dir / "ld_dis.xl"),
              "Histogram for population : pop1\n\nLoci \t  Number of linked loci\t Polymorphic Locus\n"
              "0\tNA\t1\n1\tNA\t1\n\n\n");
}

TEST_F(GenotypicLinkageTest, ChiSquareLineAloneWithoutExactTest)
{
    popstats::haplotype_em = two_locus_em;
    run.MakeExactTestLD = 0;
    sample.calc_all_link_dis(out, sample.phenotypes, run, 50, run.MarkovChainStepsLD, 5000, 1e-10);
    std::string const text = out.str();
    EXPECT_EQ(text.find("LnLHood"), std::string::npos);
    EXPECT_NE(text.find("\n\n  Chi-square test value=27.16656"), std::string::npos) << text;
}

// The run's own estimator, the sample's EM, gives the likelihoods of the
// same haplotype frequencies (haplo.stats' haplo.em gives lnlike -31.66271
// for these genotypes, as the EM tests note).
TEST_F(GenotypicLinkageTest, SampleEmGivesTheSameLikelihoods)
{
    sample.calc_all_link_dis(out, sample.phenotypes, run, 20, run.MarkovChainStepsLD, 5000, 1e-10);
    std::string const text = out.str();
    EXPECT_NE(text.find("Pair(0, 1)\n          LnLHood LD :  -31.66271          LnLHood LE :  -45.24599\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Chi-square test value=27.16656 (P ="), std::string::npos) << text;
}

// An individual missing at a locus of the pair is left out of that pair's
// test and its permutations (or, for recessive data, of the single-locus
// estimates its resamplings draw from): with four such individuals added
// (missing at locus 0, at locus 1, at both), the run seeded alike writes
// the lines of the complete genotypes (whose likelihoods haplo.em confirms
// above), degrees of freedom and P included, and a note on the four.
TEST_F(GenotypicLinkageTest, IndividualsMissingAtThePairAreLeftOut)
{
    TPhenDB const complete(sample.phenotypes);
    for (auto [count, x, y] : {std::tuple{1, "?C", "AT"}, std::tuple{2, "A?", "G?"}, std::tuple{1, "??", "??"}})
        sample.phenotypes.phenotypes.Add(
            table.phenotype("m", count, {std::string(1, x[0]), std::string(1, x[1])},
                            {std::string(1, y[0]), std::string(1, y[1])})
                .release());
    run.InitialCondEMLD = 5;
    auto test_text = [&](TPhenDB const& list) {
        out.str("");
        global_ran3().seed(-777);
        sample.calc_all_link_dis(out, list, run, 5, run.MarkovChainStepsLD, 5000, 1e-10);
        return out.str();
    };
    for (int recessive : {0, 1}) {
        SCOPED_TRACE(recessive);
        run.RecessiveAllelesEM = recessive;
        std::string const expected = test_text(complete);
        EXPECT_NE(expected.find("LnLHood LD :  -31.66271          LnLHood LE :  -45.24599\n"), std::string::npos)
            << expected;
        std::string const note = "4 individuals with missing data were left out of the tests of the pairs of loci "
                                 "at which they are missing\n\n";
        std::string text = test_text(sample.phenotypes);
        std::size_t const at = text.find(note);
        ASSERT_NE(at, std::string::npos) << text;
        text.erase(at, note.size());
        EXPECT_EQ(text, expected);
    }
}

// One individual heterozygous at both loci: a permutation of the first
// locus's alleles among its two gene copies gives its genotype back, so
// every permuted statistic equals the observed one and P = 1, at the
// initial EpsilonValue (1e-7) as at 1e-12; the EM's stopping noise decided
// these ties before (P read 0.7 to 0.85 at 1e-7).
TEST_F(GenotypicLinkageTest, OneDoubleHeterozygoteTiesEveryPermutation)
{
    sample.phenotypes.phenotypes.Flush();
    sample.phenotypes.phenotypes.Add(table.phenotype("i", 1, {"A", "C"}, {"G", "T"}).release());
    run.MarkovChainStepsLD = 1000;
    run.InitialCondEMLD = 2;
    for (double epsilon : {1e-7, 1e-12}) {
        SCOPED_TRACE(epsilon);
        out.str("");
        sample.calc_all_link_dis(out, sample.phenotypes, run, 2, run.MarkovChainStepsLD, 1000, epsilon);
        EXPECT_NE(out.str().find("Exact P=  1.00000  +-   0.00000 (1023 permutations done)"), std::string::npos)
            << out.str();
    }
}

// Every individual missing at a locus of the pair: the pair cannot be
// tested and is shown as untested (no likelihood, no P), with a log line.
TEST_F(GenotypicLinkageTest, PairWithoutCompleteIndividualIsNotTested)
{
    sample.phenotypes.phenotypes.Flush();
    for (int i = 0; i < 3; ++i) sample.phenotypes.phenotypes.Add(table.phenotype("m", 1, {"A", "?"}, {"G", "C"}).release());
    sample.calc_all_link_dis(out, sample.phenotypes, run, 5, run.MarkovChainStepsLD, 5000, 1e-10);
    std::string const text = out.str();
    EXPECT_NE(text.find("LnLHood LD :       N.A.          LnLHood LE :       N.A.\n"
                        "          Exact P=     N.A.  +-      N.A. (0 permutations done)"),
              std::string::npos)
        << text;
    EXPECT_EQ(reports("ERROR", "Population::update_allele_freq()", E.message(158)), 0);
}

// The linkage file holds the histogram of every sample tested, the first
// included, whatever PrintFlagHistogramLD says (it chooses P values or
// symbols in the table of significant pairs, which the first sample turns
// to symbols); an earlier test wrote the first sample's only when the flag
// was set, so that with the default 0 the file began with the second.
TEST_F(GenotypicLinkageTest, LinkageFileHoldsEverySample)
{
    popstats::haplotype_em = two_locus_em;
    PopGenetics second;
    second.profile = sample.profile;
    second.name = "pop2";
    second.locusPolymorphic = sample.locusPolymorphic;
    for (int flag : {0, 1, 2, 3}) {
        SCOPED_TRACE(flag);
        std::filesystem::remove(dir / "ld_dis.xl");
        run.PrintFlagHistogramLD = flag;
        sample.calc_all_link_dis(out, sample.phenotypes, run, 5, run.MarkovChainStepsLD, 5000, 1e-10);
        second.calc_all_link_dis(out, sample.phenotypes, run, 5, run.MarkovChainStepsLD, 5000, 1e-10);
        EXPECT_EQ(run.PrintFlagHistogramLD, flag == 3 ? 3 : 2);
        // Both loci are linked (exact P 0, see LikelihoodRatioLines).
        std::string const block = "Loci \t  Number of linked loci\t Polymorphic Locus\n0\t1\t1\n1\t1\t1\n\n\n";
        EXPECT_EQ(read_all(dir / "ld_dis.xl"), "Histogram for population : pop1\n\n" + block +
                                                   "Histogram for population : pop2\n\n" + block);
    }
}

// A pair that is not tested says why on its chi-square line, with no
// chi-square value, P value or degrees of freedom, and its likelihood and
// exact-P lines read N.A. where a tested pair has numbers (the two-locus
// log-likelihood of a pair with a monomorphic locus is that of the other
// locus, not 0). Rows: the loci's polymorphism flags, which genotypes are
// made missing, recessive data, and the reason. The tested pair of the
// complete data shows its chi-square line as usual.
TEST_F(GenotypicLinkageTest, UntestedPairSaysWhy)
{
    enum class Missing { none, locusOne, disjoint };   // disjoint: odd rows at locus 0, even rows at locus 1
    struct Case {
        std::vector<int> polymorphic;
        Missing missing;
        int recessive;
        char const* line;
    };
    std::string const exact = "Pair(0, 1)\n          LnLHood LD :       N.A.          LnLHood LE :       N.A.\n"
                              "          Exact P=     N.A.  +-      N.A. (0 permutations done)     ";
    for (Case const& c : {
             Case{{1, 0}, Missing::none, 0, "Chi-square test not done: locus 1 is not polymorphic\n"},
             Case{{0, 1}, Missing::none, 0, "Chi-square test not done: locus 0 is not polymorphic\n"},
             Case{{0, 0}, Missing::none, 0, "Chi-square test not done: loci 0 and 1 are not polymorphic\n"},
             Case{{0, 0}, Missing::none, 1, "Chi-square test not done: loci 0 and 1 are not polymorphic\n"},
             Case{{1, 0}, Missing::locusOne, 0, "Chi-square test not done: locus 1 has no data\n"},
             Case{{0, 0}, Missing::locusOne, 0,
                  "Chi-square test not done: locus 0 is not polymorphic and locus 1 has no data\n"},
             Case{{1, 1}, Missing::disjoint, 0, "Chi-square test not done: no individual has data at both loci\n"},
         }) {
        SCOPED_TRACE(c.line);
        out.str("");
        sample.locusPolymorphic = c.polymorphic;
        run.RecessiveAllelesEM = c.recessive;
        TPhenDB list;
        for (long i = 0; i < sample.phenotypes.phenotypes.count(); ++i) {
            TPhenotype const& p = *sample.phenotypes.phenotypes[i];
            std::vector<std::string> x{p.pseudoHapl1->alleles[0]->name.text(), p.pseudoHapl1->alleles[1]->name.text()};
            std::vector<std::string> y{p.pseudoHapl2->alleles[0]->name.text(), p.pseudoHapl2->alleles[1]->name.text()};
            int const lost = c.missing == Missing::locusOne ? 1 : c.missing == Missing::disjoint ? (i % 2 == 0 ? 1 : 0) : -1;
            if (lost >= 0) x[static_cast<std::size_t>(lost)] = y[static_cast<std::size_t>(lost)] = "?";
            list.phenotypes.Add(table.phenotype("i", static_cast<int>(p.count), x, y).release());
        }
        sample.calc_all_link_dis(out, list, run, 5, run.MarkovChainStepsLD, 5000, 1e-10);
        std::string const text = out.str();
        EXPECT_NE(text.find(exact + c.line), std::string::npos) << text;
        EXPECT_EQ(text.find("Chi-square test value="), std::string::npos) << text;
        EXPECT_NE(text.find(untested_histogram), std::string::npos) << text;
        EXPECT_NE(text.find(untested_table), std::string::npos) << text;
    }
    popstats::haplotype_em = two_locus_em;
    sample.locusPolymorphic = {1, 1};
    run.RecessiveAllelesEM = 0;
    out.str("");
    sample.calc_all_link_dis(out, sample.phenotypes, run, 5, run.MarkovChainStepsLD, 5000, 1e-10);
    EXPECT_NE(out.str().find("     Chi-square test value=27.16656 (P ="), std::string::npos) << out.str();

    // Locus 1 polymorphic only through an individual missing at locus 0:
    // the pair is tested on the others, where locus 1 has one allele, so
    // the chi-square has no degree of freedom and no P value.
    TPhenDB list;
    list.phenotypes.Add(table.phenotype("i", 3, {"A", "C"}, {"G", "C"}).release());
    list.phenotypes.Add(table.phenotype("j", 2, {"A", "C"}, {"A", "C"}).release());
    list.phenotypes.Add(table.phenotype("k", 1, {"?", "T"}, {"A", "C"}).release());
    out.str("");
    sample.calc_all_link_dis(out, list, run, 5, run.MarkovChainStepsLD, 5000, 1e-10);
    EXPECT_NE(out.str().find("permutations done)     Chi-square test not done: a locus has a single allele among "
                             "the individuals with data at both loci\n"),
              std::string::npos)
        << out.str();
}

TEST_F(GenotypicLinkageTest, NoEstimatorIsReported)
{
    popstats::haplotype_em = nullptr;
    sample.calc_all_link_dis(out, sample.phenotypes, run, 50, run.MarkovChainStepsLD, 5000, 1e-10);
    EXPECT_EQ(reports("ERROR", "Population::calc_all_link_dis()", E.message(58)), 1);
    EXPECT_EQ(out.str().find("Pair("), std::string::npos);
}

}  // namespace
