// The AMOVA of one group of samples at the level of gene copies: the table
// kernel against sums over every pair of gene copies, the design run by the
// Amova object (its record, its printed table, its permutation test), the
// design dispatch, and the result record.
//
// F1 (tests/amova/amova_fixture.h) worked out independently over all pairs
// of its 39 gene copies with `python3 amova_check.py` (the formulas of
// the analysis of molecular variance, Genetics 1992, written out pair by pair in Python):
//   SSD among 14.753, within 15.811, total 30.564 (3 decimals)
//   Va 0.45834, Vb 0.45175, VTotal 0.91009, FST 0.50363, 50.36 % / 49.64 %
//   population-specific FST 0.51113, 0.50054, 0.49048, 0.51310
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "amova/amova_one_group.h"
#include "amova_fixture.h"
#include "foundation/errors.h"
#include "foundation/log_dir_fixture.h"
#include "foundation/random.h"

namespace {

using tavi_test::AmovaData;

// Tolerance for values computed by two routes that sum in different orders.
constexpr double rounding = 1e-12;
// Tolerance for values quoted to five decimals.
constexpr double five_decimals = 5e-6;

double brute_pairs(std::vector<int> const& a, std::vector<int> const& b, TriMat const& d, bool same)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = same ? i + 1 : 0; j < b.size(); ++j) sum += d(a[i], b[j]);
    return sum;
}

// The kernel's inputs gathered over every pair of gene copies.
struct PairInputs {
    std::vector<double> sizes;
    std::vector<double> within_div_n;
    double T = 0.0;
};

PairInputs pair_inputs(std::vector<std::vector<int>> const& copies, TriMat const& d)
{
    PairInputs in;
    std::vector<int> all;
    for (auto const& p : copies) {
        in.sizes.push_back(static_cast<double>(p.size()));
        in.within_div_n.push_back(brute_pairs(p, p, d, true) / static_cast<double>(p.size()));
        all.insert(all.end(), p.begin(), p.end());
    }
    in.T = brute_pairs(all, all, d, true);
    return in;
}

amova::OneGroupTable table_of(std::vector<std::vector<int>> const& copies, TriMat const& d, bool pop_specific)
{
    PairInputs const in = pair_inputs(copies, d);
    double const N = std::accumulate(in.sizes.begin(), in.sizes.end(), 0.0);
    return amova::one_group_table(in.sizes, in.within_div_n, in.T, N, pop_specific);
}

TEST(OneGroupKernel, F1Table)
{
    AmovaData data = tavi_test::f1_data();
    auto const copies = tavi_test::expand(tavi_test::f1_counts);
    amova::OneGroupTable const t = table_of(copies, data.matrix, true);
    EXPECT_EQ(t.df_among, 3);
    EXPECT_EQ(t.df_within, 35);
    EXPECT_NEAR(t.SSD_AP, 14.753, 5e-4);
    EXPECT_NEAR(t.SSD_WP, 15.811, 5e-4);
    EXPECT_NEAR(t.SSD_Total, 30.564, 5e-4);
    EXPECT_NEAR(t.Va, 0.45834, five_decimals);
    EXPECT_NEAR(t.Vb, 0.45175, five_decimals);
    EXPECT_NEAR(t.VTotal, 0.91009, five_decimals);
    EXPECT_NEAR(t.FST, 0.50363, five_decimals);
    std::vector<double> const pop_FST = {0.51113, 0.50054, 0.49048, 0.51310};
    ASSERT_EQ(t.pop_FST.size(), 4u);
    for (std::size_t p = 0; p < 4; ++p) EXPECT_NEAR(t.pop_FST[p], pop_FST[p], five_decimals) << p;

    // The coefficients give Va back from the sums of the observed data.
    amova::OneGroupCoefficients const c = amova::one_group_coefficients(t);
    EXPECT_NEAR((t.SSD_Total - t.SSD_WP) * c.c1 + t.SSD_WP * c.c2, t.Va, rounding);
}

// Degenerate tables. Hand values for two samples {h1, h2} and {h1, h2} with
// d(h1, h2) = 1: 4 of the 6 pairs of copies differ, so T = 4; SSD_WP =
// 1/2 + 1/2 = 1, SSD_AP = 4/4 - 1 = 0, n = (4 - 8/4)/1 = 2, MSD within =
// 1/2, Va = (0 - 1/2)/2 = -0.25, Vb = 0.5, FST = -0.25/0.25 = -1.
TEST(OneGroupKernel, DegenerateTables)
{
    std::vector<std::vector<double>> const unit = {{0, 1}, {1, 0}};
    AmovaData data(unit, {{0}}, {1});
    {
        SCOPED_TRACE("identical samples");
        amova::OneGroupTable const t = table_of({{0, 1}, {0, 1}}, data.matrix, true);
        EXPECT_NEAR(t.SSD_AP, 0.0, rounding);
        EXPECT_NEAR(t.Va, -0.25, rounding);
        EXPECT_NEAR(t.Vb, 0.5, rounding);
        EXPECT_NEAR(t.FST, -1.0, rounding);
    }
    {
        SCOPED_TRACE("every copy the same haplotype");
        amova::OneGroupTable const t = table_of({{1, 1}, {1, 1, 1}}, data.matrix, true);
        EXPECT_EQ(t.Va, 0.0);
        EXPECT_EQ(t.Vb, 0.0);
        EXPECT_EQ(t.VTotal, 1e-18);
        EXPECT_EQ(t.FST, 0.0);
        EXPECT_EQ(t.pop_FST, (std::vector<double>{0.0, 0.0}));
    }
    {
        SCOPED_TRACE("population-specific values not asked for");
        amova::OneGroupTable const t = table_of({{0, 0, 1}, {1, 1, 1}}, data.matrix, false);
        EXPECT_NE(t.FST, 0.0);
        EXPECT_EQ(t.pop_FST, (std::vector<double>{0.0, 0.0}));
    }
}

// The design run by the Amova object, with the log open and the result
// document in a string.
class OneGroupDesign : public tavi_test::LogDirTest {
protected:
    std::ostringstream doc;

    // Runs the AMOVA of data as the project's driver does; false when the
    // construction gave up.
    bool run(AmovaData& data, std::int64_t permutations, long seed = 12345)
    {
        settings& s = data.set;
        s.TaskNumber = 512;
        s.HaplAMOVA = 1;
        s.NumPermutationsAMOVA = permutations;
        // The permuted values reach the record only when they are kept.
        s.KeepNullDistrib = 1;
        s.result_file = &doc;
        s.result_doc_path = (dir / "r.htm").c_str();
        global_ran3().seed(seed);
        try {
            Amova const analysis(s, &data.structure, &data.collection, &data.matrix, nullptr, nullptr, nullptr, 1, 0,
                                 &data.results);
        } catch (Amova::AmovaFatalError const&) {
            return false;
        }
        return true;
    }

    int reports(std::string const& type, std::string const& origin, int code)
    {
        int n = 0;
        std::string const tail = "] from function \"" + origin + "\" : " + E.message(code);
        for (std::string const& line : log_lines())
            if (line.find("#[" + type + " # ") != std::string::npos && line.size() >= tail.size() &&
                line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
                ++n;
        return n;
    }

    bool doc_has_line(std::string const& line) const
    {
        return ("\n" + doc.str()).find("\n" + line + "\n") != std::string::npos;
    }
};

// The permuted values of a test and its p-value agree: p counts the values
// above or within 1e-10 of the observed one.
void expect_p_value_from_null(amova_results const& r, double observed)
{
    auto const& null = r.null_distribution[0];
    long hits = 0;
    for (long k = 0; k < null.count(); ++k)
        if (null[k] > observed || std::fabs(null[k] - observed) < 1e-10) ++hits;
    EXPECT_DOUBLE_EQ(r.p_FST, static_cast<double>(hits) / static_cast<double>(null.count()));
}

TEST_F(OneGroupDesign, F1RecordTableAndTest)
{
    AmovaData data = tavi_test::f1_data();
    data.set.PopSpecificFST = 1;
    ASSERT_TRUE(run(data, 1000));
    amova_results const& r = data.results;
    EXPECT_EQ(r.design_type, 1);
    EXPECT_EQ(r.row[0].df, 3);
    EXPECT_EQ(r.row[0].ss, 0.0);   // no groups: nothing among groups
    EXPECT_NEAR(r.row[0].v, 0.45834, five_decimals);
    EXPECT_EQ(r.row[1].df, 35);
    EXPECT_NEAR(r.row[1].ss, 14.753, 5e-4);
    EXPECT_NEAR(r.row[1].v, 0.45175, five_decimals);
    EXPECT_EQ(r.row[2].df, 0);
    EXPECT_NEAR(r.row[2].ss, 15.811, 5e-4);
    EXPECT_EQ(r.total.df, 38);
    EXPECT_NEAR(r.total.ss, 30.564, 5e-4);
    EXPECT_NEAR(r.FST, 0.50363, five_decimals);
    EXPECT_EQ(r.pop_values[0].count(), 4);
    EXPECT_NEAR(r.pop_values[0][3], 0.51310, five_decimals);
    EXPECT_EQ(r.null_distribution[0].count(), 1023);
    // Strongly structured data: far fewer than 1 % of the permutations
    // reach the observed Va (Monte-Carlo error of p about 0.003 at p=0.01).
    EXPECT_LT(r.p_FST, 0.01);
    expect_p_value_from_null(r, r.row[0].v);

    for (char const* line : {" populations      3         14.753        0.45834 Va            50.36",
                             " populations     35         15.811        0.45175 Vb            49.64",
                             " Total           38         30.564        0.91009",
                             " Fixation Index      FST :      0.50363", "     4      pop4   0.51310",
                             "Va and FST : P(rand. value > obs. value)  =  0.00000"})
        EXPECT_TRUE(doc_has_line(line)) << line << "\n" << doc.str();
    EXPECT_NE(doc.str().find("\nSignificance tests (1023 permutations)\n------------------\n\n"), std::string::npos);
}

// Homozygous individuals, two per sample, fully differentiated: sample 1
// holds four copies of h1, sample 2 four of h2 (d = 1). With k copies of h1
// in sample 1 after a shuffle, SSD_WP = k(4 - k)/2, SSD_Total = 2, n = 4,
// and Va = ((2 - SSD_WP) - SSD_WP/6)/4: 0.5 for k = 0 or 4, 0.0625 for
// k = 1 or 3, -1/12 for k = 2. Moving whole individuals keeps k even.
TEST_F(OneGroupDesign, UnknownPhaseMovesWholeIndividuals)
{
    std::vector<std::vector<double>> const unit = {{0, 1}, {1, 0}};
    std::vector<std::vector<int>> const copies = {{0, 0, 0, 0}, {1, 1, 1, 1}};
    auto values = [](amova_results const& r) {
        std::vector<double> v(r.null_distribution[0].items(), r.null_distribution[0].items() + r.null_distribution[0].count());
        for (double& x : v) x = std::round(x * 1e6) / 1e6;
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    };
    std::vector<double> const k_even = {std::round(-1e6 / 12) / 1e6, 0.5};
    std::vector<double> const k_any = {std::round(-1e6 / 12) / 1e6, 0.0625, 0.5};

    AmovaData genotypic(unit, copies, {2}, true);
    genotypic.collection.Profile.GenotypicData = 1;
    genotypic.collection.Profile.GameticPhase = 0;
    ASSERT_TRUE(run(genotypic, 200));
    EXPECT_EQ(genotypic.results.design_type, 7);
    EXPECT_NEAR(genotypic.results.row[0].v, 0.5, rounding);
    EXPECT_EQ(values(genotypic.results), k_even);
    expect_p_value_from_null(genotypic.results, 0.5);

    // With the individual level kept (conventional FST) the table still
    // counts gene copies: the same values.
    AmovaData counted_by_individuals(unit, copies, {2}, true);
    counted_by_individuals.collection.Profile.GenotypicData = 1;
    counted_by_individuals.collection.Profile.GameticPhase = 0;
    counted_by_individuals.set.IncludeIndividualLevel = 1;
    counted_by_individuals.set.ComputeConventionalFST = 1;
    ASSERT_TRUE(run(counted_by_individuals, 0));
    EXPECT_EQ(counted_by_individuals.results.design_type, 7);
    EXPECT_EQ(counted_by_individuals.results.row[1].df, 6);
    EXPECT_EQ(counted_by_individuals.results.total.df, 7);
    EXPECT_NEAR(counted_by_individuals.results.row[0].v, 0.5, rounding);

    AmovaData haplotypic(unit, copies, {2});
    ASSERT_TRUE(run(haplotypic, 200));
    EXPECT_EQ(haplotypic.results.design_type, 1);
    EXPECT_EQ(values(haplotypic.results), k_any);
}

TEST_F(OneGroupDesign, NumberOfPermutationsRun)
{
    for (auto [asked, run_count] : {std::pair<std::int64_t, long>{-5, 0}, {0, 0}, {1, 2}, {99, 108}, {100, 110}}) {
        SCOPED_TRACE(asked);
        doc.str("");
        AmovaData data = tavi_test::f1_data();
        ASSERT_TRUE(run(data, asked));
        EXPECT_EQ(data.results.design_type, 1);
        EXPECT_NEAR(data.results.FST, 0.50363, five_decimals);   // the record is filled all the same
        EXPECT_EQ(data.results.null_distribution[0].count(), run_count);
        bool const tested = run_count > 0;
        EXPECT_EQ(doc.str().find("Significance tests (" + std::to_string(run_count) + " permutations)") !=
                      std::string::npos,
                  tested);
        EXPECT_EQ(doc.str().find("Significance tests") != std::string::npos, tested);
    }
}

TEST_F(OneGroupDesign, OneGeneCopyPerSampleIsIllDefined)
{
    std::vector<std::vector<double>> const unit = {{0, 1}, {1, 0}};
    AmovaData data(unit, {{0}, {1}, {1}}, {3});
    data.results.row[0].df = -7;   // must stay as it was
    ASSERT_TRUE(run(data, 1000));
    EXPECT_EQ(reports("ERROR", "Amova::AMOVA_1G_P_H()", 2), 1);
    EXPECT_EQ(data.results.row[0].df, -7);
    EXPECT_EQ(data.results.null_distribution[0].count(), 0);
    EXPECT_NE(doc.str().find("  AMOVA ANALYSIS"), std::string::npos);
    EXPECT_EQ(doc.str().find("AMOVA design and results"), std::string::npos);
}

// A matrix in unit mode (frequency data) holds two rows whatever the number
// of haplotypes: the samples count every haplotype of the list all the same.
TEST_F(OneGroupDesign, UnitMatrixCoversEveryHaplotype)
{
    std::vector<std::vector<double>> const four(4, std::vector<double>(4, 1.0));
    std::vector<std::vector<int>> const copies = {{0, 0, 1, 3}, {2, 2, 3, 3, 1}, {0, 3, 3}};
    AmovaData data(four, copies, {3});
    data.matrix.create(2);
    data.matrix.unit_mode = 1;
    data.matrix.numLabels = 4;
    data.set.PopSpecificFST = 1;
    ASSERT_TRUE(run(data, 50));
    EXPECT_EQ(reports("WARNING", "TriMat::operator()", 1), 0);

    std::vector<std::vector<double>> unit_distances(4, std::vector<double>(4, 1.0));
    for (int i = 0; i < 4; ++i) unit_distances[i][i] = 0.0;
    AmovaData reference(unit_distances, copies, {3});
    amova::OneGroupTable const t = table_of(copies, reference.matrix, true);
    EXPECT_NEAR(data.results.row[0].v, t.Va, rounding);
    EXPECT_NEAR(data.results.row[1].v, t.Vb, rounding);
    EXPECT_NEAR(data.results.FST, t.FST, rounding);
    ASSERT_EQ(data.results.pop_values[0].count(), 3);
    for (long p = 0; p < 3; ++p) EXPECT_NEAR(data.results.pop_values[0][p], t.pop_FST[p], rounding);
}

TEST_F(OneGroupDesign, PopulationSpecificLayoutFollowsTheLongestName)
{
    AmovaData data = tavi_test::f1_data();
    data.samples[1]->name = "a_twenty_char_name_x";
    data.samples[2]->name = "R&D";
    data.set.PopSpecificFST = 1;
    ASSERT_TRUE(run(data, 0));
    // Names in 22 columns, 38 dashes; markup characters escaped, the name
    // aligned by its own length.
    std::string const rule(38, '-');
    std::string const expected = "\n-------------------------------\nPopulation specific FST indices\n" + rule +
                                 "\n  Pop#" + std::string(18, ' ') + "Name" + std::string(6, ' ') + "FST\n" + rule +
                                 "\n     1" + std::string(18, ' ') + "pop1   0.51113" + "\n     2  a_twenty_char_name_x   0.50054" +
                                 "\n     3" + std::string(19, ' ') + "R&amp;D   0.49048";
    EXPECT_NE(doc.str().find(expected), std::string::npos) << doc.str();
}

// Which design the data and the structure call for, by its type code in
// the record; designs outside this version give the analysis up and store
// nothing.
TEST_F(OneGroupDesign, DesignDispatch)
{
    struct Case {
        char const* what;
        int genotypic, phase, individual_level, recessive_em, conventional;
        std::vector<int> groups;
        int design;        // type code stored, -1 none
        bool completes;    // false: the construction gives up
    };
    std::vector<Case> const cases = {
        {"haplotypic, one sample", 0, 0, 0, 0, 0, {1}, -1, true},
        {"haplotypic, one group", 0, 0, 0, 0, 0, {2}, 1, true},
        {"haplotypic, groups", 0, 0, 0, 0, 0, {1, 1}, -1, false},
        {"known phase without individuals", 1, 1, 0, 0, 0, {2}, 1, true},
        {"known phase with individuals", 1, 1, 1, 0, 0, {2}, -1, false},
        {"unknown phase", 1, 0, 0, 0, 0, {2}, 7, true},
        {"unknown phase, one sample", 1, 0, 0, 0, 0, {1}, -1, true},
        {"unknown phase, conventional FST", 1, 0, 1, 0, 1, {2}, 7, true},
        {"recessive data, one group", 1, 0, 0, 1, 0, {2}, 9, true},
        {"recessive data, groups", 1, 0, 0, 1, 0, {1, 1}, 8, true},
        {"unknown phase with individuals", 1, 0, 1, 0, 0, {2}, -1, false},
    };
    std::vector<std::vector<double>> const unit = {{0, 1}, {1, 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<int>> copies;
        for (int g : c.groups)
            for (int k = 0; k < g; ++k) copies.push_back({0, 1, 1, 0});
        AmovaData data(unit, copies, c.groups, c.genotypic != 0);
        data.collection.Profile.GenotypicData = c.genotypic;
        data.collection.Profile.GameticPhase = c.phase;
        data.set.IncludeIndividualLevel = c.individual_level;
        data.set.RecessiveAllelesEM = c.recessive_em;
        data.set.ComputeConventionalFST = c.conventional;
        data.results.design_type = -1;
        EXPECT_EQ(run(data, 0), c.completes);
        EXPECT_EQ(data.results.design_type, c.design);
        bool const table = c.design == 1 || c.design == 7;
        EXPECT_EQ(doc.str().find("AMOVA design and results") != std::string::npos, table);
        doc.str("");
    }
}

TEST_F(OneGroupDesign, AmovaAnchorNamesTheSectionAfterTheRunStamp)
{
    settings s;
    s.result_file = &doc;
    s.result_doc_path = (dir / "r.htm").c_str();
    s.tree_data_path = (dir / "r.js").c_str();
    s.run_stamp = "14/12/26 at 08:30:56";
    Amova::print_amova_anchor(3, s, "pop_fis", "Population FIS");
    std::string const anchor = "14_12_26at08_30_56_amova_pop_fis";
    EXPECT_NE(doc.str().find("<A NAME=\"" + anchor + "\">"), std::string::npos) << doc.str();
    std::ifstream tree(dir / "r.js");
    std::string line;
    std::getline(tree, line);
    EXPECT_EQ(line, "\t\t\tinsDoc(aux3, gLnk(\"R\", \"Population FIS\", \"r.htm#" + anchor + "\"))");
}

TEST(AmovaResults, StoresTheTableAndAppendsPerSampleValues)
{
    amova_results r;
    EXPECT_EQ(r.null_distribution[0].capacity(), 1);
    EXPECT_EQ(r.null_distribution[3].delta(), 1000);
    EXPECT_EQ(r.pop_values[0].capacity(), 1);
    EXPECT_EQ(r.pop_values[2].capacity(), 11);
    r.design_type = 4;
    double const fst[] = {0.1, 0.2, 0.3};
    r.set_amova_results(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0.1, 0.2, 0.3, 0.4, 0.5, 0.01, 0.02,
                        0.03, 0.04, 0.05, fst, nullptr, nullptr, 3);
    EXPECT_EQ(r.design_type, 0);
    EXPECT_EQ(r.row[1].df, 4);
    EXPECT_EQ(r.row[2].ss, 8);
    EXPECT_EQ(r.row[3].v, 12);
    EXPECT_EQ(r.total.df, 13);
    EXPECT_EQ(r.total.v, 15);
    EXPECT_EQ(r.FIS, 0.5);
    EXPECT_EQ(r.p_FCT, 0.03);
    EXPECT_EQ(r.pop_values[0].count(), 3);
    EXPECT_EQ(r.pop_values[1].count(), 0);
    // A second run appends behind the first; a count of 0 appends nothing.
    r.set_amova_results(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, fst, fst, fst, 2);
    r.set_amova_results(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, fst, fst, fst, 0);
    EXPECT_EQ(r.pop_values[0].count(), 5);
    EXPECT_EQ(r.pop_values[0][4], 0.2);
    EXPECT_EQ(r.pop_values[1].count(), 2);
    EXPECT_EQ(r.pop_values[2].count(), 2);
}

}  // namespace
