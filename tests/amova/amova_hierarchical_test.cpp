// The AMOVA designs with groups or individuals: groups of samples of gene
// copies (and its form for unknown phase), one group of samples of
// individuals, groups of samples of individuals, and one sample of
// individuals. Each is run by the Amova object on a small fixture and its
// record, printed table, tests and null-distribution files are checked.
//
// Fixtures (haplotypes H1 .. H5 of F1, distances the numbers of differing
// sites):
//   F1b: F1 in two groups {P1, P2} and {P3, P4}.
//   F2: the haplotypes as genotypes of known phase, 14 individuals:
//       P1 (H1,H2) (H1,H1) (H2,H2) (H1,H3); P2 (H2,H3) (H3,H3) (H3,H4);
//       P3 (H3,H4) (H4,H4) (H4,H5) (H5,H5); P4 (H4,H5) (H5,H5) (H5,H5).
//   F3: one sample holding the 7 individuals of P1 and P2 of F2.
// Expected values worked out independently over every pair of gene copies
// with the formulas of the analysis of molecular variance (Genetics 1992)
// in Python (python3 amova_hier.py; one
// sum per pair of copies, no code shared with the system), matching the
// values of the issue:
//   F1b groups: SSD 12.306 / 2.447 / 15.811 / 30.564; Va 0.56864, Vb
//     0.07925, Vc 0.45175, VTotal 1.09964 (51.71, 7.21, 41.08 %); FSC
//     0.14925, FST 0.58919, FCT 0.51712.
//   F2 groups, individuals: d.f. 1 / 2 / 10 / 14; SSD 10.286 / 3.446 /
//     4.125 / 4.000; Va 0.60771, Vb 0.19115, Vc 0.06339, Vd 0.28571, VTotal
//     1.14796 (52.94, 16.65, 5.52, 24.89 %); FIS 0.18159, FSC 0.35381, FCT
//     0.52938, FIT 0.75111.
//   F2 one group, individuals: d.f. 3 / 10 / 14; SSD 13.732 / 4.125 /
//     4.000; Va 0.59906, Vb 0.06339, Vc 0.28571, VTotal 0.94817 (63.18 %);
//     FIS 0.18159, FST 0.63181, FIT 0.69867; population-specific FIS P1
//     0.10000, P2 0.00000, P3 0.40000, P4 0.00000.
//   F3: d.f. 6 / 7; SSD 4.714 / 2.500; Va 0.21429, Vb 0.35714 (37.50 /
//     62.50 %); FIS 0.37500.
//   F2 at the level of gene copies, two groups: FST 0.70509, FSC 0.37362,
//     FCT 0.52919.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "amova/amova_groups.h"
#include "amova/amova_groups_individuals.h"
#include "amova/amova_individuals.h"
#include "amova/amova_one_sample.h"
#include "amova_fixture.h"

namespace {

using tavi_test::AmovaData;

// Tolerance for values quoted to five decimals.
constexpr double five_decimals = 5e-6;
// Tolerance for values computed by two routes that sum in different orders.
constexpr double rounding = 1e-9;

// F2: rows of H1 .. H5 in individual order (copies 2k, 2k + 1 are
// individual k).
std::vector<std::vector<int>> const f2_copies = {
    {0, 1, 0, 0, 1, 1, 0, 2}, {1, 2, 2, 2, 2, 3}, {2, 3, 3, 3, 3, 4, 4, 4}, {3, 4, 4, 4, 4, 4}};

std::vector<std::vector<double>> f1_distances()
{
    return AmovaData::sequence_distances(tavi_test::f1_haplotypes);
}

// Makes data genotypic, of known phase (phase 1) or not, analysed with the
// individual level or without.
void genotypic(AmovaData& data, int phase, int individual_level)
{
    data.collection.Profile.GenotypicData = 1;
    data.collection.Profile.GameticPhase = phase;
    data.set.IncludeIndividualLevel = individual_level;
}

// ---------------------------------------------------------------------
// The tables by another route: sums over every pair of gene copies.

double pair_ssd(std::vector<int> const& copies, TriMat const& d)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < copies.size(); ++i)
        for (std::size_t j = i + 1; j < copies.size(); ++j) sum += d(copies[i], copies[j]);
    return copies.empty() ? 0.0 : sum / static_cast<double>(copies.size());
}

std::vector<int> pooled(std::vector<std::vector<int>> const& copies, std::vector<int> const& samples)
{
    std::vector<int> all;
    for (int p : samples) all.insert(all.end(), copies[p].begin(), copies[p].end());
    return all;
}

// The top component Va of the hierarchy groups (sample numbers) over
// copies, with the individual level (four levels) or without (three).
double brute_Va(std::vector<std::vector<int>> const& copies, std::vector<std::vector<int>> const& groups,
                TriMat const& d, bool individuals)
{
    std::vector<int> every;
    double SWG = 0.0, SWP = 0.0, SWI = 0.0, K = 0.0, QP = 0.0, QG = 0.0;
    int P = 0;
    for (auto const& g : groups) {
        std::vector<int> const members = pooled(copies, g);
        every.insert(every.end(), members.begin(), members.end());
        SWG += pair_ssd(members, d);
        double const ng = static_cast<double>(members.size());
        QG += ng * ng;
        double squares = 0.0;
        for (int p : g) {
            ++P;
            SWP += pair_ssd(copies[p], d);
            double const np = static_cast<double>(copies[p].size());
            squares += np * np;
            for (std::size_t c = 0; c + 1 < copies[p].size(); c += 2) SWI += 0.5 * d(copies[p][c], copies[p][c + 1]);
        }
        QP += squares;
        K += squares / ng;
    }
    double const N = static_cast<double>(every.size());
    int const G = static_cast<int>(groups.size());
    double const MSD_AG = (pair_ssd(every, d) - SWG) / (G - 1);
    double const MSD_AP = (SWG - SWP) / (P - G);
    double const n = (N - K) / (P - G), n1 = (K - QP / N) / (G - 1), n2 = (N - QG / N) / (G - 1);
    if (!individuals) {
        double const Vc = SWP / (N - P);
        double const Vb = (MSD_AP - Vc) / n;
        return (MSD_AG - Vc - n1 * Vb) / n2;
    }
    double const I = N / 2;
    double const MSD_WP = (SWP - SWI) / (I - P);
    double const Vb = (MSD_AP - MSD_WP) / n;
    return (MSD_AG - MSD_WP - n1 * Vb) / n2;
}

// ---------------------------------------------------------------------
// Kernels on degenerate sums.

TEST(HierarchicalKernels, DegenerateTables)
{
    // Every copy the same haplotype: every sum 0.
    amova::GroupSums zero;
    zero.G = 2;
    zero.P = 4;
    zero.N = 16;
    zero.Q_G = 128;
    zero.Q_P = 64;
    zero.K = 8;
    {
        SCOPED_TRACE("groups, gene copies");
        amova::GroupsTable const t = amova::groups_table(zero);
        EXPECT_EQ(t.VTotal, 1e-18);
        EXPECT_EQ(t.FCT, 0.0);
        EXPECT_EQ(t.FST, 0.0);
        EXPECT_EQ(t.FSC, 0.0);
    }
    {
        SCOPED_TRACE("groups, individuals");
        amova::GroupsIndividualsTable const t = amova::groups_individuals_table(zero, 0.0, 8);
        EXPECT_EQ(t.VTotal, 1e-18);
        EXPECT_EQ(t.FCT, 0.0);
        EXPECT_EQ(t.FSC, 0.0);
        EXPECT_EQ(t.FIT, 0.0);
        EXPECT_EQ(t.FIS, 0.0);
    }
    {
        SCOPED_TRACE("one group, individuals");
        amova::IndividualsSums s;
        s.P = 2;
        s.I = 4;
        s.N = 8;
        s.Q_P = 32;
        amova::IndividualsTable const t = amova::individuals_table(s);
        EXPECT_EQ(t.VTotal, 1e-18);
        EXPECT_EQ(t.FST, 0.0);
        EXPECT_EQ(t.FIT, 0.0);
        EXPECT_EQ(t.FIS, 0.0);
    }
    {
        SCOPED_TRACE("one sample");
        amova::OneSampleTable const t = amova::one_sample_table(0.0, 0.0, 3);
        EXPECT_EQ(t.VTotal, 1e-18);
        EXPECT_EQ(t.FIS, 0.0);
    }
    // Homozygous individuals, two samples {h1 h1, h1 h1} {h2 h2, h2 h2}
    // in two groups of {2, 1}... by hand, one sample: individuals (h1,h1)
    // and (h2,h2) with d = 1: SWI = 0, within/n = 4 pairs differ of 6 ->
    // 4/4 = 1; Va = (1/1 - 0) / 2 = 0.5, Vb = 0, FIS = 1.
    amova::OneSampleTable const homozygous = amova::one_sample_table(1.0, 0.0, 2);
    EXPECT_DOUBLE_EQ(homozygous.Va, 0.5);
    EXPECT_EQ(homozygous.Vb, 0.0);
    EXPECT_DOUBLE_EQ(homozygous.FIS, 1.0);
}

// Population-specific FIS by hand: one individual (h1,h2), d = 1: vc =
// 0.5 / 1, vb = 0 -> 0; one individual (h1,h1): vb + vc = 0 -> not
// available; P1 of F2 (see the head of this file): 0.1.
TEST(HierarchicalKernels, PopulationSpecificFIS)
{
    bool defined = false;
    EXPECT_EQ(amova::population_FIS(0.5, 0.5, 1, &defined), 0.0);
    EXPECT_TRUE(defined);
    EXPECT_EQ(amova::population_FIS(0.0, 0.0, 1, &defined), amova::fis_not_available);
    EXPECT_FALSE(defined);
    EXPECT_NEAR(amova::population_FIS(23.0 / 8.0, 1.5, 4), 0.1, rounding);
}

// ---------------------------------------------------------------------
// The designs run by the Amova object.

class HierarchicalDesigns : public tavi_test::AmovaRunTest {
protected:
    void expect_lines(std::vector<std::string> const& lines) const
    {
        for (std::string const& line : lines) EXPECT_TRUE(doc_has_line(line)) << line << "\n" << doc.str();
    }

    // p-value of a test from the record's null distribution, by its tail.
    static double p_from_null(amova_results const& r, int component, double observed, bool upper)
    {
        auto const& null = r.null_distribution[component];
        long hits = 0;
        for (long k = 0; k < null.count(); ++k) {
            double const v = null[k];
            if (std::fabs(v - observed) < 1e-10 || (upper ? v > observed : v < observed)) ++hits;
        }
        return null.count() ? static_cast<double>(hits) / static_cast<double>(null.count()) : -1.0;
    }

    std::vector<std::string> file_lines(std::string const& name) const
    {
        std::ifstream in(dir / name);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // The lines of a null-distribution file after the head (and the list
    // of samples when there is one).
    std::vector<std::string> values_of(std::string const& name) const
    {
        std::vector<std::string> const lines = file_lines(name);
        std::vector<std::string> values;
        for (std::string const& line : lines)
            if (!line.empty() && (line[0] == '+' || line[0] == '-' || line[0] == '[')) values.push_back(line);
        return values;
    }

    // Checks the test of samples among groups: one file line per
    // permutation, sorted by value, each value Va of its arrangement of
    // the samples into groups (sizes as the structure's) computed over
    // every pair of copies.
    void expect_arrangements(std::vector<std::vector<int>> const& copies, TriMat const& d, bool individuals,
                             std::size_t expected)
    {
        std::vector<std::string> const lines = values_of("r.va");
        ASSERT_EQ(lines.size(), expected);
        double previous = -1e300;
        for (std::string const& line : lines) {
            std::size_t const tab = line.find("]\t\t");
            ASSERT_NE(tab, std::string::npos) << line;
            std::vector<std::vector<int>> groups(1);
            for (std::size_t i = 1; i < tab; ++i) {
                if (line.compare(i, 3, "],[") == 0) {
                    groups.emplace_back();
                    i += 2;
                } else if (std::isdigit(static_cast<unsigned char>(line[i]))) {
                    groups.back().push_back(std::stoi(line.substr(i)) - 1);
                    while (i + 1 < tab && std::isdigit(static_cast<unsigned char>(line[i + 1]))) ++i;
                }
            }
            double const value = std::stod(line.substr(tab + 3));
            EXPECT_GE(value, previous);
            previous = value;
            EXPECT_NEAR(value, brute_Va(copies, groups, d, individuals), 1e-9) << line;
        }
    }
};

TEST_F(HierarchicalDesigns, GroupsOfHaplotypes)
{
    AmovaData data(f1_distances(), tavi_test::expand(tavi_test::f1_counts), {2, 2});
    data.set.KeepNullDistrib = 1;
    ASSERT_TRUE(run(data, 1000));
    amova_results const& r = data.results;
    EXPECT_EQ(r.design_type, 3);
    EXPECT_EQ(r.row[0].df, 1);
    EXPECT_NEAR(r.row[0].ss, 12.306, 5e-4);
    EXPECT_NEAR(r.row[0].v, 0.56864, five_decimals);
    EXPECT_EQ(r.row[1].df, 2);
    EXPECT_NEAR(r.row[1].ss, 2.447, 5e-4);
    EXPECT_NEAR(r.row[1].v, 0.07925, five_decimals);
    EXPECT_EQ(r.row[2].df, 35);
    EXPECT_NEAR(r.row[2].ss, 15.811, 5e-4);
    EXPECT_NEAR(r.row[2].v, 0.45175, five_decimals);
    EXPECT_EQ(r.row[3].df, 0);
    EXPECT_EQ(r.total.df, 38);
    EXPECT_NEAR(r.total.v, 1.09964, five_decimals);
    EXPECT_NEAR(r.FSC, 0.14925, five_decimals);
    EXPECT_NEAR(r.FST, 0.58919, five_decimals);
    EXPECT_NEAR(r.FCT, 0.51712, five_decimals);
    EXPECT_EQ(r.pop_values[0].count(), 0);   // no per-sample values

    expect_lines({" groups           1         12.306        0.56864 Va            51.71",
                  " groups           2          2.447        0.07925 Vb             7.21",
                  " populations     35         15.811        0.45175 Vc            41.08",
                  " Total           38         30.564        1.09964", " Fixation Indices",
                  "      FSC :      0.14925", "      FST :      0.58919", "      FCT :      0.51712"});
    std::string const text = doc.str();
    std::size_t const fsc = text.find("FSC :"), fst = text.find("FST :"), fct = text.find("FCT :");
    EXPECT_TRUE(fsc < fst && fst < fct);

    // Three tests, each with its tail; the p-values agree with the stored
    // null distributions.
    for (auto const& [component, null_size] : {std::pair{0, 1023}, {1, 1023}, {2, 1023}})
        EXPECT_EQ(r.null_distribution[component].count(), null_size) << component;
    EXPECT_EQ(r.null_distribution[3].count(), 0);
    EXPECT_DOUBLE_EQ(r.p_FST, p_from_null(r, 2, r.row[2].v, false));
    EXPECT_DOUBLE_EQ(r.p_FSC, p_from_null(r, 1, r.row[1].v, true));
    EXPECT_DOUBLE_EQ(r.p_FCT, p_from_null(r, 0, r.row[0].v, true));
    std::size_t const vc_at = text.find("\nVc and FST : P(rand. value &lt; obs. value)  = ");
    std::size_t const vb_at = text.find("\nVb and FSC : P(rand. value > obs. value)  = ");
    std::size_t const va_at = text.find("\nVa and FCT : P(rand. value > obs. value)  = ");
    EXPECT_TRUE(vc_at != std::string::npos && vc_at < vb_at && vb_at < va_at && va_at != std::string::npos) << text;
    EXPECT_EQ(text.find("Significance tests (1023 permutations)"),
              text.rfind("Significance tests (1023 permutations)"));
    // Gene copies within samples are far more alike than at random, so the
    // observed Vc is rarely undercut (Monte-Carlo error about 0.003 at
    // p = 0.01).
    EXPECT_LT(r.p_FST, 0.01);

    // Null distributions: the Vc and Vb files hold their sorted values, the
    // Va file one line per arrangement of the samples.
    for (char const* name : {"r.vc", "r.vb"}) {
        std::vector<std::string> const values = values_of(name);
        ASSERT_EQ(values.size(), 1023u) << name;
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end(),
                                   [](std::string const& a, std::string const& b) { return std::stod(a) < std::stod(b); }));
    }
    std::vector<std::string> const va_file = file_lines("r.va");
    auto const title = std::find(va_file.begin(), va_file.end(), "Results : Va");
    EXPECT_NE(title, va_file.end());
    EXPECT_NE(std::find(title, va_file.end(), "List of populations:"), va_file.end());
    expect_arrangements(tavi_test::expand(tavi_test::f1_counts), data.matrix, false, 1023);
    // The histogram has one pair of columns per component, Va first.
    std::string const pad(10, ' ');
    EXPECT_NE(text.find("\n" + pad + "        Va" + pad + "        Vb" + pad + "        Vc\n"), std::string::npos);
}

TEST_F(HierarchicalDesigns, GroupsOfOneSampleAreIllDefined)
{
    struct Case {
        char const* what;
        std::vector<std::vector<int>> copies;
        std::vector<int> groups;
        int phase, individual_level;
        char const* origin;
    };
    std::vector<Case> const cases = {
        {"gene copies", {{0, 1}, {1, 1}}, {1, 1}, 1, 0, "Amova::AMOVA_G_P_H()"},
        {"unknown phase", {{0, 1}, {1, 1}}, {1, 1}, 0, 0, "Amova::AMOVA_G_P_IH()"},
        {"individuals", {{0, 1, 0, 0}, {1, 1, 0, 1}}, {1, 1}, 1, 1, "Amova::AMOVA_G_P_I()"},
        {"one individual per sample", {{0, 1}, {1, 1}, {0, 0}}, {2, 1}, 1, 1, "Amova::AMOVA_G_P_I()"},
        {"one group, one individual per sample", {{0, 1}, {1, 1}}, {2}, 1, 1, "Amova::AMOVA_1G_P_I()"},
        {"one sample of one individual", {{0, 1}}, {1}, 1, 1, "Amova::AMOVA_1G_1P_I()"},
    };
    std::vector<std::vector<double>> const unit = {{0, 1}, {1, 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        AmovaData data(unit, c.copies, c.groups, true);
        genotypic(data, c.phase, c.individual_level);
        data.results.row[0].df = -7;   // must stay as it was
        int const before = reports("ERROR", c.origin, 2);
        ASSERT_TRUE(run(data, 100));
        EXPECT_EQ(reports("ERROR", c.origin, 2), before + 1);
        EXPECT_EQ(data.results.row[0].df, -7);
        EXPECT_EQ(doc.str().find("AMOVA design and results"), std::string::npos);
        EXPECT_EQ(doc.str().find("nan"), std::string::npos);
        doc.str("");
    }
}

TEST_F(HierarchicalDesigns, GroupsOfIndividuals)
{
    AmovaData data(f1_distances(), f2_copies, {2, 2}, true);
    genotypic(data, 1, 1);
    data.set.KeepNullDistrib = 1;
    data.set.PopSpecificFIS = 1;
    ASSERT_TRUE(run(data, 1000));
    amova_results const& r = data.results;
    EXPECT_EQ(r.design_type, 4);
    int const df[4] = {1, 2, 10, 14};
    double const ss[4] = {10.286, 3.446, 4.125, 4.000};
    double const v[4] = {0.60771, 0.19115, 0.06339, 0.28571};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(r.row[k].df, df[k]) << k;
        EXPECT_NEAR(r.row[k].ss, ss[k], 5e-4) << k;
        EXPECT_NEAR(r.row[k].v, v[k], five_decimals) << k;
    }
    EXPECT_EQ(r.total.df, 27);
    EXPECT_NEAR(r.total.v, 1.14796, five_decimals);
    EXPECT_NEAR(r.FIS, 0.18159, five_decimals);
    EXPECT_NEAR(r.FSC, 0.35381, five_decimals);
    EXPECT_NEAR(r.FCT, 0.52938, five_decimals);
    EXPECT_NEAR(r.FIT, 0.75111, five_decimals);
    EXPECT_EQ(r.FST, 0.0);
    ASSERT_EQ(r.pop_values[1].count(), 4);
    double const pop_fis[4] = {0.1, 0.0, 0.4, 0.0};
    for (int p = 0; p < 4; ++p) EXPECT_NEAR(r.pop_values[1][p], pop_fis[p], rounding) << p;

    expect_lines({" groups           1         10.286        0.60771 Va            52.94",
                  " groups           2          3.446        0.19115 Vb            16.65",
                  " populations     10          4.125        0.06339 Vc             5.52",
                  " individuals     14          4.000        0.28571 Vd            24.89",
                  " Total           27         21.857        1.14796", "      FIS :      0.18159",
                  "      FSC :      0.35381", "      FCT :      0.52938", "      FIT :      0.75111"});
    // The third row runs straight into the fourth.
    EXPECT_NE(doc.str().find("Vc             5.52\n Within\n individuals"), std::string::npos);

    // Four tests in the order Vd, Vc, Vb, Va.
    std::string const text = doc.str();
    std::vector<std::size_t> const at = {text.find("\nVd and FIT : P(rand. value &lt; obs. value)  = "),
                                         text.find("\nVc and FIS : P(rand. value > obs. value)  = "),
                                         text.find("\nVb and FSC : P(rand. value > obs. value)  = "),
                                         text.find("\nVa and FCT : P(rand. value > obs. value)  = ")};
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()) && at.back() != std::string::npos) << text;
    EXPECT_DOUBLE_EQ(r.p_FIT, p_from_null(r, 3, r.row[3].v, false));
    EXPECT_DOUBLE_EQ(r.p_FIS, p_from_null(r, 2, r.row[2].v, true));
    EXPECT_DOUBLE_EQ(r.p_FSC, p_from_null(r, 1, r.row[1].v, true));
    EXPECT_DOUBLE_EQ(r.p_FCT, p_from_null(r, 0, r.row[0].v, true));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(r.null_distribution[k].count(), 1023) << k;
    for (char const* name : {"r.vb", "r.vc", "r.vd"}) EXPECT_EQ(values_of(name).size(), 1023u) << name;
    expect_arrangements(f2_copies, data.matrix, true, 1023);
    EXPECT_NE(text.find("\nVd : 0.28571429"), std::string::npos);

    // The population-specific FIS with their p-values, in 51 dashes.
    std::string const rule(51, '-');
    EXPECT_NE(text.find("\n-------------------------------------------------------\nPopulation specific FIS indices "
                        "(1023 permutations)\n" +
                        rule + "\n  Pop#      Name       FIS    P(Rand FIS>=Obs FIS)\n" + rule + "\n     1      pop1   0.10000"),
              std::string::npos)
        << text;
}

// Only Va non-zero: groups differ, everything below them is identical, so
// FSC = Vb / (Vb + Vc + Vd) and FIS = Vc / (Vc + Vd) are 0 / 0: the
// document reads N.A. for both (the record keeps 0), FCT = Va / Va = 1.
TEST_F(HierarchicalDesigns, OnlyGroupsDiffer)
{
    std::vector<std::vector<double>> const unit = {{0, 1}, {1, 0}};
    AmovaData data(unit, {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}}, {2, 2}, true);
    genotypic(data, 1, 1);
    ASSERT_TRUE(run(data, 0));
    EXPECT_EQ(data.results.design_type, 4);
    EXPECT_GT(data.results.row[0].v, 0.0);
    EXPECT_EQ(data.results.FSC, 0.0);
    EXPECT_DOUBLE_EQ(data.results.FCT, 1.0);
    EXPECT_TRUE(doc_has_line("      FSC :         N.A.")) << doc.str();
    EXPECT_TRUE(doc_has_line("      FIS :         N.A.")) << doc.str();
    EXPECT_TRUE(doc_has_line("      FCT :      1.00000")) << doc.str();
}

TEST_F(HierarchicalDesigns, OneGroupOfIndividuals)
{
    AmovaData data(f1_distances(), f2_copies, {4}, true);
    genotypic(data, 1, 1);
    data.set.PopSpecificFIS = 1;
    ASSERT_TRUE(run(data, 0));
    amova_results const& r = data.results;
    EXPECT_EQ(r.design_type, 2);
    EXPECT_EQ(r.row[0].df, 3);
    EXPECT_EQ(r.row[1].df, 10);
    EXPECT_EQ(r.row[2].df, 14);
    // Sums of squares by level: none among groups.
    EXPECT_EQ(r.row[0].ss, 0.0);
    EXPECT_NEAR(r.row[1].ss, 13.732, 5e-4);
    EXPECT_NEAR(r.row[2].ss, 4.125, 5e-4);
    EXPECT_NEAR(r.row[3].ss, 4.000, 5e-4);
    EXPECT_NEAR(r.row[0].v, 0.59906, five_decimals);
    EXPECT_NEAR(r.row[1].v, 0.06339, five_decimals);
    EXPECT_NEAR(r.row[2].v, 0.28571, five_decimals);
    EXPECT_NEAR(r.total.v, 0.94817, five_decimals);
    EXPECT_NEAR(r.FIS, 0.18159, five_decimals);
    EXPECT_NEAR(r.FST, 0.63181, five_decimals);
    EXPECT_NEAR(r.FIT, 0.69867, five_decimals);
    expect_lines({" populations      3         13.732        0.59906 Va            63.18",
                  " populations     10          4.125        0.06339 Vb             6.69",
                  " individuals     14          4.000        0.28571 Vc            30.13",
                  " Total           27         21.857        0.94817", "      FIS :      0.18159",
                  "      FST :      0.63181", "      FIT :      0.69867"});
    // Without permutations the population-specific FIS come without p-values.
    std::string const rule(26, '-');
    EXPECT_NE(doc.str().find("\n-------------------------------\nPopulation specific FIS indices\n" + rule +
                             "\n  Pop#      Name      FIS\n" + rule +
                             "\n     1      pop1   0.10000\n     2      pop2   0.00000\n     3      pop3   0.40000\n"),
              std::string::npos)
        << doc.str();
    EXPECT_EQ(doc.str().find("Significance tests"), std::string::npos);
}

TEST_F(HierarchicalDesigns, OneGroupOfIndividualsTests)
{
    AmovaData data(f1_distances(), f2_copies, {4}, true);
    genotypic(data, 1, 1);
    data.set.KeepNullDistrib = 1;
    ASSERT_TRUE(run(data, 100));
    amova_results const& r = data.results;
    std::string const text = doc.str();
    std::vector<std::size_t> const at = {text.find("\nVb and FIS : P(rand. value > obs. value)  = "),
                                         text.find("\nVa and FST : P(rand. value > obs. value)  = "),
                                         text.find("\nVc and FIT : P(rand. value &lt; obs. value)  = ")};
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()) && at.back() != std::string::npos) << text;
    EXPECT_DOUBLE_EQ(r.p_FIS, p_from_null(r, 1, r.row[1].v, true));
    EXPECT_DOUBLE_EQ(r.p_FST, p_from_null(r, 0, r.row[0].v, true));
    EXPECT_DOUBLE_EQ(r.p_FIT, p_from_null(r, 2, r.row[2].v, false));
    // Only the Va file lists the samples.
    std::vector<std::string> const va = file_lines("r.va"), vb = file_lines("r.vb");
    EXPECT_NE(std::find(va.begin(), va.end(), "List of populations:"), va.end());
    EXPECT_EQ(std::find(vb.begin(), vb.end(), "List of populations:"), vb.end());
    EXPECT_EQ(values_of("r.vc").size(), 110u);
    // The samples differ strongly (Va is 63 % of the variance): few of the
    // 110 arrangements of individuals reach the observed Va.
    EXPECT_LT(r.p_FST, 0.05);
}

TEST_F(HierarchicalDesigns, OneSampleOfIndividuals)
{
    std::vector<int> p12 = f2_copies[0];
    p12.insert(p12.end(), f2_copies[1].begin(), f2_copies[1].end());
    AmovaData data(f1_distances(), {p12}, {1}, true);
    genotypic(data, 1, 1);
    data.set.PopSpecificFIS = 1;
    data.set.KeepNullDistrib = 1;
    ASSERT_TRUE(run(data, 100));
    amova_results const& r = data.results;
    EXPECT_EQ(r.design_type, 6);
    EXPECT_EQ(r.row[0].df, 6);
    EXPECT_NEAR(r.row[0].v, 0.21429, five_decimals);
    EXPECT_EQ(r.row[1].df, 7);
    EXPECT_NEAR(r.row[1].v, 0.35714, five_decimals);
    // The sums of squares sit in the rows of their levels.
    EXPECT_EQ(r.row[1].ss, 0.0);
    EXPECT_NEAR(r.row[2].ss, 4.714, 5e-4);
    EXPECT_NEAR(r.row[3].ss, 2.500, 5e-4);
    EXPECT_EQ(r.total.df, 13);
    EXPECT_NEAR(r.FIS, 0.375, five_decimals);
    EXPECT_DOUBLE_EQ(r.p_FIS, p_from_null(r, 0, r.row[0].v, true));
    ASSERT_EQ(r.pop_values[1].count(), 1);
    EXPECT_NEAR(r.pop_values[1][0], 0.375, rounding);
    expect_lines({" individuals      6          4.714        0.21429 Va            37.50",
                  " individuals      7          2.500        0.35714 Vb            62.50",
                  " Fixation Index     FIS :      0.37500"});
    EXPECT_NE(doc.str().find("\nVa and FIS : P(rand. value > obs. value)  = "), std::string::npos);
    EXPECT_EQ(values_of("r.va").size(), 110u);
    std::vector<std::string> const va = file_lines("r.va");
    EXPECT_NE(std::find(va.begin(), va.end(), "   1 : pop1"), va.end());
    // The sample's own FIS rises exactly when the design's Va does (both
    // fall with the sum within individuals), so its p-value counts the same
    // permutations, but for ties that the design's 1e-10 band catches and
    // the exact comparison of the sample's may miss.
    std::size_t const row = doc.str().find("\n     1      pop1   0.37500");
    ASSERT_NE(row, std::string::npos) << doc.str();
    EXPECT_NEAR(std::stod(doc.str().substr(row + 27)), r.p_FIS, 0.02);
}

TEST_F(HierarchicalDesigns, UnknownPhaseGroups)
{
    AmovaData data(f1_distances(), f2_copies, {2, 2}, true);
    genotypic(data, 0, 0);
    ASSERT_TRUE(run(data, 200));
    amova_results const& r = data.results;
    EXPECT_EQ(r.design_type, 5);
    EXPECT_NEAR(r.FST, 0.70509, five_decimals);
    EXPECT_NEAR(r.FSC, 0.37362, five_decimals);
    EXPECT_NEAR(r.FCT, 0.52919, five_decimals);
    std::string const text = doc.str();
    std::size_t const fst = text.find("      FST :      0.70509\n      FSC :      0.37362\n      FCT :      0.52919\n");
    EXPECT_NE(fst, std::string::npos) << text;

    // Individuals move whole in the first two tests: with every individual
    // homozygous, each sample keeps an even count of every haplotype.
    std::vector<std::vector<double>> const unit = {{0, 1}, {1, 0}};
    AmovaData whole(unit, {{0, 0, 1, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 0, 1, 1}}, {2, 2}, true);
    genotypic(whole, 0, 0);
    ASSERT_TRUE(run(whole, 100));
    EXPECT_EQ(whole.results.design_type, 5);
    // Vc = SSD_WP / 12 with SSD_WP = sum over samples of k(4 - k) / 4 for
    // k copies of h1; k even gives 0 or 1 per sample.
    auto const& null = whole.results.null_distribution[2];
    ASSERT_EQ(null.count(), 110);
    for (long k = 0; k < null.count(); ++k) {
        double const scaled = null[k] * 12.0;
        EXPECT_NEAR(scaled, std::round(scaled), rounding) << null[k];
    }
}

}  // namespace
