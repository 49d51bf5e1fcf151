// The tables of the locus-by-locus AMOVA and the AMOVA averaged over loci,
// on records made by hand: rows and layouts by design type, the
// population-specific rows, the sums of null distributions over loci and
// the permutation tests and bootstrap percentiles built from them; the
// shares of a design's table when there is no variation at all.
#include "amova/amova_table.h"
#include "amova/amova_tables.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A record of design type t for locus with components V (rows 1 ..) and
// the total variance their sum, each row's sum of squares 1.
std::unique_ptr<amova_results> record(int t, int locus, std::vector<double> const& V,
                                      std::vector<double> const& null_va = {})
{
    auto r = std::make_unique<amova_results>();
    r->design_type = t;
    r->locus_index = locus;
    for (std::size_t c = 0; c < V.size(); ++c) {
        r->row[c].v = V[c];
        r->row[c].df = static_cast<int>(c) + 1;
        r->total.v += V[c];
    }
    for (auto& row : r->row) row.ss = 1.0;
    r->total.ss = 4.0;
    r->FST = r->total.v != 0 ? V[0] / r->total.v : 0.0;
    for (double v : null_va) r->null_distribution[0].Add(v);
    return r;
}

TEST(AmovaTable, NullDistributionsAreSummedOverLociAndReleased)
{
    AMOVA_table table;
    auto first = record(1, 0, {0.2, 0.8}, {0.1, 0.5, 0.3});
    amova_results const* kept = first.get();
    table.add(std::move(first));
    table.add(record(1, 2, {0.4, 0.6}, {0.2, 0.2}));
    EXPECT_EQ(table.permutations(), 3);
    EXPECT_EQ(kept->null_distribution[0].count(), 0);
    EXPECT_DOUBLE_EQ(table.null_sum(0, 0), 0.3);
    EXPECT_DOUBLE_EQ(table.null_sum(0, 1), 0.7);
    EXPECT_DOUBLE_EQ(table.null_sum(0, 2), 0.3);   // the shorter locus adds nothing
    EXPECT_EQ(table.null_sum(0, 3), 0.0);

    // Observed mean Va (0.2 + 0.4) / 2 = 0.3; the permuted means 0.15,
    // 0.35, 0.15 over n = 2: one of three above.
    std::ostringstream out;
    table.print_average_loci(out, nullptr);
    std::string const text = out.str();
    EXPECT_NE(text.find("AMOVA design and results (average over 2 loci):"), std::string::npos);
    EXPECT_NE(text.find("\n Among\n populations               2.000             0.60000            30.00000"
                        "\n\n Within\n populations               2.000             1.40000            70.00000\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n Total                     8.000             2.00000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("       FST :      0.30000\n"), std::string::npos);
    EXPECT_NE(text.find("\nSignificance tests (3 permutations)\n"), std::string::npos);
    EXPECT_NE(text.find("Va and FST : P(rand. value > obs. value)  =  0.33333\n"
                        "             P(rand. value = obs. value)  =  0.00000\n"
                        "                                  P-value =  0.33333\n\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("bootstrap"), std::string::npos);   // two loci
}

TEST(AmovaTable, LocusRowsAndLayouts)
{
    AMOVA_table table;
    table.add(record(1, 0, {0.25, 0.75}));
    table.add(record(1, 3, {0.0, 0.0}));   // no variance: no row
    std::ostringstream out;
    table.print_table_header(out);
    table.print_table(out);
    // Captions right-aligned in 25, 55 and 50 columns.
    EXPECT_EQ(out.str(),
              std::string(7, ' ') + "Among populations:" + std::string(36, ' ') + "Within populations:" +
                  std::string(33, ' ') + "Fixation indices:\n" +
              "  Locus            SSD   d.f.             Va    % variation            SSD   d.f.             Vb"
              "    % variation       FST   P-value\n"
              "      1        1.00000      1        0.25000       25.00000        1.00000      2        0.75000"
              "       75.00000   0.25000   0.00000\n");

    for (int t : {0, 10}) {
        AMOVA_table invalid;
        invalid.add(record(t, 0, {1.0}));
        std::ostringstream o;
        invalid.print_table_header(o);
        invalid.print_average_loci(o, nullptr);
        EXPECT_NE(o.str().find("Invalid AMOVA case\n"), std::string::npos) << t;
    }
    // Recessive data: the heading of the average and nothing more.
    AMOVA_table recessive;
    recessive.add(record(8, 0, {0.0, 0.0}));
    std::ostringstream o;
    recessive.print_average_loci(o, nullptr);
    EXPECT_EQ(o.str().find("Fixation Indices"), std::string::npos);
    EXPECT_NE(o.str().find(" variation               squares          components          variation\n"),
              std::string::npos);
    // Nothing at all from an empty table.
    AMOVA_table empty;
    std::ostringstream e;
    empty.print_table_header(e);
    empty.print_table(e);
    empty.print_average_loci(e, nullptr);
    empty.print_Fis_per_pop_table(e, 10, false);
    EXPECT_EQ(e.str(), "");
}

TEST(AmovaTable, PopulationSpecificRows)
{
    AMOVA_table table;
    auto r = record(2, 0, {0.2, 0.2, 0.6});
    r->FIS = 0.25;
    r->pop_values[1].Add(0.5);
    r->pop_values[1].Add(-9.99999);   // not available
    table.add(std::move(r));
    auto zero = record(2, 1, {0.2, 0.0, 0.8});
    zero->FIS = 0.0;
    zero->pop_values[1].Add(0.1);
    zero->pop_values[1].Add(0.2);
    table.add(std::move(zero));
    std::ostringstream out;
    out.setf(std::ios::fixed, std::ios::floatfield);
    table.print_Fis_per_pop_table(out, 10, false);
    table.print_Fis_per_pop_table(out, 10, true);
    EXPECT_EQ(out.str(),
              "      1       0.25000   0.50000      N.A.\n"
              "      2       0.00000   0.10000   0.20000\n"
              "      1       0.25000   100.000      N.A.\n"   // (0.5 - 0.25) * 100 / 0.25
              "      2       0.00000      N.A.      N.A.\n");

    // FST of 0 in the relative table: the locus number and FST only.
    AMOVA_table fst;
    auto f = record(1, 4, {0.0, 1.0});
    f->pop_values[0].Add(0.1);
    f->pop_values[0].Add(0.2);
    fst.add(std::move(f));
    std::ostringstream o;
    o.setf(std::ios::fixed, std::ios::floatfield);
    fst.print_Fst_per_pop_table(o, 10, true);
    EXPECT_EQ(o.str(), "      5       0.00000\n");
}

// Six identical loci: every bootstrap replicate gives the same FST, so
// every percentile is that FST; no permutations were done.
TEST(AmovaTable, BootstrapOverMoreThanFiveLoci)
{
    AMOVA_table table;
    for (int k = 0; k < 6; ++k) table.add(record(1, k, {0.25, 0.75}));
    std::ostringstream out;
    Ran3Generator gen;
    gen.seed(-7);
    table.print_average_loci(out, nullptr, gen);
    std::string const text = out.str();
    std::size_t const block = text.find("\nFST bootstrap percentile values (over 20000 bootstraps)\n");
    ASSERT_NE(block, std::string::npos) << text;
    std::size_t at = block;
    for (char const* label : {" 0.05 %    : ", " 50 %      : ", " 99.95 %   : "}) {
        at = text.find(label, at);
        ASSERT_NE(at, std::string::npos) << label;
        EXPECT_EQ(text.substr(at + 13, 7), "0.25000") << label;
    }
    EXPECT_NE(text.find("\nNo permutations were done and significance levels cannot be reported\n"),
              std::string::npos);
}

// An FSC or FIS whose denominator is 0 (no variation below its level) is
// 0 / 0: "N.A." with its P value in the locus table, "N.A." in the average
// over loci and in its bootstrap percentiles (six identical loci, so every
// replicate is 0 / 0 too), beside the defined indices worked out by hand.
TEST(AmovaTable, IndexOfZeroOverZeroReadsNA)
{
    struct Case {
        int t;
        std::vector<double> V;
        char const* undefined;   // index line label
        char const* defined;     // index line label
        char const* value;       // its average, 12 wide
    };
    std::vector<Case> const cases = {
        // FIS = Vb / (Vb + Vc); FST = Va / VT = 0.5 / 0.5.
        {2, {0.5, 0.0, 0.0}, "FIS", "FST", "     1.00000"},
        // FSC = Vb / (Vb + Vc); FCT = Va / VT.
        {3, {0.5, 0.0, 0.0}, "FSC", "FCT", "     1.00000"},
        // FIS = Vc / (Vc + Vd); FSC = Vb / (Vb + Vc + Vd) = 0.2 / 0.2.
        {4, {0.5, 0.2, 0.0, 0.0}, "FIS", "FSC", "     1.00000"},
        // FSC and FIS both 0 / 0; FCT = 0.5 / 0.5.
        {4, {0.5, 0.0, 0.0, 0.0}, "FSC", "FCT", "     1.00000"},
        // FIT = (Va + Vb + Vc) / VT = 0.7 / 0.7 with FIS 0 / 0.
        {4, {0.5, 0.2, 0.0, 0.0}, "FIS", "FIT", "     1.00000"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.t) + " " + c.undefined);
        AMOVA_table table;
        for (int k = 0; k < 6; ++k) table.add(record(c.t, k, c.V));
        std::ostringstream rows;
        table.print_table(rows);
        EXPECT_NE(rows.str().find("      N.A.      N.A."), std::string::npos) << rows.str();
        std::ostringstream out;
        Ran3Generator gen;
        gen.seed(-7);
        table.print_average_loci(out, nullptr, gen);
        std::string const text = out.str();
        std::string const label = "      ";
        EXPECT_NE(text.find(label + c.undefined + " :         N.A.\n"), std::string::npos) << text;
        EXPECT_NE(text.find(label + c.defined + " : " + c.value + "\n"), std::string::npos) << text;
        std::size_t const block =
            text.find(std::string("\n") + c.undefined + " bootstrap percentile values (over 20000 bootstraps)\n");
        ASSERT_NE(block, std::string::npos) << text;
        EXPECT_EQ(text.find(" 50 %      : N.A.\n", block), text.find(" 50 %      : ", block)) << text;
    }
}

// The percentages of variation and the fixation indices are shares of the
// total variance: with no variation at all (the designs store 1e-18 for a
// total of 0) they are 0 / 0 and read N.A.; with a total of 2, Va = 0.5 is
// 25 % and FST 0.25.
TEST(AmovaTables, SharesOfAZeroTotalReadNA)
{
    struct Case {
        double va, vb, total, index;
        char const* percent_a;   // 17 wide
        char const* fst;         // 12 wide
    };
    for (Case const& c : {Case{0.5, 1.5, 2.0, 0.25, "            25.00", "     0.25000"},
                          Case{0.0, 0.0, 1e-18, 0.0, "             N.A.", "        N.A."}}) {
        SCOPED_TRACE(c.total);
        std::ostringstream out;
        amova::print_variation_table(out, {{" Among\n populations", 1, 7, 0.0, c.va, "Va", "\n\n"},
                                           {" Within\n populations", 7, 7, 0.0, c.vb, "Vb", "\n"}},
                                     8, 0.0, c.total);
        amova::print_index_lines(out, {{"FST", c.index}}, c.total);
        std::string const text = out.str();
        EXPECT_NE(text.find(" Va" + std::string(c.percent_a) + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("      FST : " + std::string(c.fst) + "\n"), std::string::npos) << text;
    }
}

}  // namespace
