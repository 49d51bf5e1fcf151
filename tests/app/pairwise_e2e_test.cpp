// End-to-end runs of the pairwise comparisons of samples through the
// tavicore binary on the four-sample project F1: the FST matrix with its
// permutation test and significance matrix, the mean differences, the FST
// transforms, the pairwise batch summaries, and the divergence tables; the
// values that a pair cannot define (an FST of 0 / 0, divergence parameters
// of a sample without differences) and the tests not made on them.
//
// Expected values: python3, brute force over every pair of gene copies with
// the two-sample AMOVA (Genetics 1992) and the mean
// numbers of differences (Nei & Li 1979), no shared code with the system:
//   FST (2,1) 0.24092  (3,1) 0.59326  (3,2) 0.33048
//       (4,1) 0.74375  (4,2) 0.58196  (4,3) 0.04762
//   Slatkin FST/(1-FST) (2,1) 0.31739, (4,3) 0.05000; coancestry -ln(1-FST)
//   (2,1) 0.27565, (4,1) 1.36160; M = (1-FST)/(2 FST) (2,1) 1.57534,
//   (4,3) 10.00000; mean differences in the rows of MeanDifferences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/genotypic_project.h"
#include "app/tavicore_fixture.h"

namespace {

class PairwiseEndToEnd : public TavicoreTest {
protected:
    // Runs project name.tvp with the settings; returns its result document.
    std::string run_project(std::string const& name, std::string const& project, std::string const& settings)
    {
        write_file(name + ".tvp", project);
        write_file("s.tvs", settings);
        write_file("tav_run.txt", cwd() + "\nuse_spe_settings\ns.tvs\n" + name + ".tvp\n0\n0\nend\n");
        TavicoreRun const r = tavicore();
        EXPECT_EQ(r.status, 0) << r.out;
        return read_file(name + ".res/" + name + ".htm");
    }

    // F1 with settings and the distance of the pairwise differences.
    std::string run_f1(std::string const& settings)
    {
        return run_project("F1", four_sample_project(), settings + distance_settings);
    }

    static void expect_lines(std::string const& doc, std::vector<std::string> const& lines)
    {
        for (std::string const& line : lines) EXPECT_TRUE(has_line(doc, line)) << line << "\n" << doc;
    }

    // The project's lines of the samples' pass in a pairwise summary file,
    // from the row led by its quoted path and the pass (both left out) to
    // the next empty line: each line its tab-separated fields, a title line
    // one field.
    std::vector<std::vector<std::string>> summary_rows(std::string const& file, std::string const& project)
    {
        std::string const text = read_file(file);
        std::string const lead = "\n\"" + project + "\"\tsamples\t";
        std::size_t at = text.find(lead);
        if (at == std::string::npos) return {};
        std::vector<std::vector<std::string>> rows;
        std::istringstream lines(text.substr(at + lead.size()));
        for (std::string line; std::getline(lines, line) && !line.empty();) {
            rows.emplace_back();
            std::istringstream fields(line);
            for (std::string field; std::getline(fields, field, '\t');) rows.back().push_back(field);
        }
        return rows;
    }

    // Expects rows to hold the lower triangles of expected, title lines
    // between them, numbers within tolerance.
    static void expect_matrices(std::vector<std::vector<std::string>> const& rows,
                                std::vector<std::vector<std::vector<double>>> const& expected,
                                std::vector<std::string> const& titles, double tolerance)
    {
        std::size_t r = 0;
        for (std::size_t m = 0; m < expected.size(); ++m) {
            if (m > 0) {
                ASSERT_LT(r, rows.size());
                EXPECT_EQ(rows[r++], std::vector<std::string>{titles[m - 1]});
            }
            for (auto const& row : expected[m]) {
                ASSERT_LT(r, rows.size());
                ASSERT_EQ(rows[r].size(), row.size()) << "matrix " << m << " row " << r;
                for (std::size_t j = 0; j < row.size(); ++j)
                    EXPECT_NEAR(std::stod(rows[r][j]), row[j], tolerance) << "matrix " << m << " row " << r;
                ++r;
            }
        }
        EXPECT_EQ(r, rows.size());
    }

    static std::string const fst_settings;
    static std::string const distance_settings;
};

std::string const PairwiseEndToEnd::distance_settings =
    "ComputeDistanceMatrixAMOVA=1\nDistanceMethodAMOVA=0\nXMLOutput=0\nDeletionWeight=1\nTransitionWeight=1\n"
    "TranversionWeight=1\n";

std::string const PairwiseEndToEnd::fst_settings =
    "TaskNumber=1024\nComputePairwiseFST=1\nPrintFstVals=1\nFSTSignifLevel=0.05\n";

TEST_F(PairwiseEndToEnd, FstMatrixAndItsTest)
{
    write_file("glbstreams.txt", "flags\n_PAIRWISE_DIST_\n");
    std::string const doc = run_f1(fst_settings + "NumPermutationsFST=100\n");
    expect_lines(doc, {"== Comparisons of pairs of population samples", "  1:\tP1", "  2:\tP2", "  3:\tP3", "  4:\tP4",
                       "Population pairwise FSTs", "           2   0.24092   0.00000",
                       "           3   0.59326   0.33048   0.00000",
                       "           4   0.74375   0.58196   0.04762   0.00000", "FST P values",
                       "Number of permutations : 110"});

    // P-values of (3,1) and (4,1): no permutation of 110 reaches such a
    // structure (P about 0.001 at most, far below 0.02).
    for (std::string const row : {"\n           3", "\n           4"}) {
        size_t const at = doc.find(row, doc.find("FST P values"));
        ASSERT_NE(at, std::string::npos);
        EXPECT_LT(std::stod(doc.substr(at + 13, 10)), 0.02) << doc.substr(at, 80);
    }
    // Significance at 0.05: (3,1), (4,1), (3,2), (4,2) significant, (4,3)
    // (P about 0.2) not; (2,1) (P about 0.05) may fall either side.
    size_t const signif = doc.find("Matrix of significant Fst P values\nSignificance Level=0.0500\n");
    ASSERT_NE(signif, std::string::npos) << doc;
    std::string const table = doc.substr(signif);
    EXPECT_NE(table.find("\n           3         +         +                   -\n"), std::string::npos) << table;
    EXPECT_NE(table.find("\n           4         +         +         -          \n"), std::string::npos) << table;

    // The FST batch summary: the quoted project file, the pass and the
    // lower triangle.
    std::string const fst = read_file("FSTdist.sum");
    size_t const line = fst.rfind("\n\"");
    ASSERT_NE(line, std::string::npos) << fst;
    std::string const values = fst.substr(line + 1);
    EXPECT_NE(values.find("F1.tvp\"\tsamples\t0\t0.240924\t0\t0.593263\t0.330484\t0\t0.743749\t0.581958\t0.047619\t0\n"),
              std::string::npos)
        << values;
    EXPECT_NE(read_file("pairdist.sum").find("p-Values matrix : No of permutations : 110\n"), std::string::npos);

    std::string const log = read_file("F1.res/Tavimoro_log.txt");
    EXPECT_NE(log.find("\tComputing pairwise Fst's ... \n"), std::string::npos) << log;
    EXPECT_NE(log.find(" ms to compute pairwise differences and test significance\n"), std::string::npos) << log;
    EXPECT_NE(read_file("F1.res/F1.js").find("\"Pairwise distances\", \"F1.htm#"), std::string::npos);
}

TEST_F(PairwiseEndToEnd, NoPermutations)
{
    std::string const doc = run_f1(fst_settings + "NumPermutationsFST=0\n");
    expect_lines(doc, {"           2   0.24092   0.00000", "           4   0.74375   0.58196   0.04762   0.00000"});
    EXPECT_EQ(doc.find("FST P values"), std::string::npos);
    EXPECT_EQ(doc.find("Matrix of significant Fst P values"), std::string::npos);
}

TEST_F(PairwiseEndToEnd, MeanDifferencesAndFstTransforms)
{
    write_file("glbstreams.txt", "flags\n_PAIRWISE_DIST_\n");
    std::string const doc = run_f1(fst_settings +
                                   "NumPermutationsFST=0\nPrintMissIntermatchs=1\nPrintSlatkinsDist=1\n"
                                   "PrintConcestryCoeff=1\n");
    expect_lines(doc, {"            1    0.77778    1.14444    2.36667    2.94444",
                       "            2    0.27778    0.95556    1.56000    2.02000",
                       "            3    1.41111    0.51556    1.13333    0.98000",
                       "            4    2.18889    1.17556    0.04667    0.73333"});
    // Without the tests, w = 11: row labels in 13, cells in 11.
    size_t const co = doc.find("Matrix of coancestry coefficients");
    size_t const sl = doc.find("Matrix of Slatkin linearized FSTs");
    size_t const mv = doc.find("Matrix of M values");
    ASSERT_TRUE(co != std::string::npos && sl != std::string::npos && mv != std::string::npos);
    EXPECT_NE(doc.find("\n            2    0.27565    0.00000\n", co), std::string::npos) << doc.substr(co);
    EXPECT_EQ(doc.find("-0.00000"), std::string::npos) << doc.substr(co);
    EXPECT_NE(doc.find("\n            4    1.36160", co), std::string::npos);
    EXPECT_NE(doc.find("\n            2    0.31739    0.00000\n", sl), std::string::npos) << doc.substr(sl);
    EXPECT_NE(doc.find("    1.39211    0.05000    0.00000\n", sl), std::string::npos);
    EXPECT_NE(doc.find("\n            2    1.57534\n", mv), std::string::npos) << doc.substr(mv);
    EXPECT_NE(doc.find("    0.35917   10.00000\n", mv), std::string::npos);

    // The summary files: each matrix as its lower triangle, one row per
    // line, the first led by the project. The square of the mean
    // differences is two triangles: PiXY with PiX on the diagonal, then
    // the corrected differences after their title.
    expect_matrices(summary_rows("pairdiff.sum", "F1.res/F1.tvp"),
                    {{{0.77778}, {1.14444, 0.95556}, {2.36667, 1.56000, 1.13333}, {2.94444, 2.02000, 0.98000, 0.73333}},
                     {{0.27778}, {1.41111, 0.51556}, {2.18889, 1.17556, 0.04667}}},
                    {"Corrected average pairwise difference (PiXY-(PiX+PiY)/2)"}, 5e-6);
    // Coancestry and Slatkin's FST with their diagonal (FST 0), M without;
    // the cells the header lists, the others from the same FSTs.
    std::vector<std::vector<std::string>> const coancestry = summary_rows("coanst_c.sum", "F1.res/F1.tvp");
    ASSERT_EQ(coancestry.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(coancestry[i].size(), i + 1);
        EXPECT_EQ(std::stod(coancestry[i][i]), 0.0);
    }
    EXPECT_NEAR(std::stod(coancestry[1][0]), 0.27565, 5e-6);
    EXPECT_NEAR(std::stod(coancestry[3][0]), 1.36160, 5e-6);
    std::vector<std::vector<std::string>> const slatkin = summary_rows("slatkin.sum", "F1.res/F1.tvp");
    ASSERT_EQ(slatkin.size(), 4u);
    EXPECT_NEAR(std::stod(slatkin[1][0]), 0.31739, 5e-6);
    EXPECT_NEAR(std::stod(slatkin[3][2]), 0.05000, 5e-6);
    std::vector<std::vector<std::string>> const migrants = summary_rows("NM_value.sum", "F1.res/F1.tvp");
    ASSERT_EQ(migrants.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(migrants[i].size(), i + 1);
    EXPECT_NEAR(std::stod(migrants[0][0]), 1.57534, 5e-6);
    EXPECT_NEAR(std::stod(migrants[2][2]), 10.0, 5e-5);   // from FST 0.04762 to 5 decimals
}

// A corrected mean difference that is exactly 0: samples S1 and S2 of three
// samples of standard data (S2 with one '?') have PiXY 19/6, PiX 10/3 and
// PiY 3 (by hand: 38 differences over the 12 pairs between them, 10 over
// the 3 pairs within S1, 18 over the 6 within S2), and 19/6 - (10/3 + 3) /
// 2 = 0: the document reads 0.00000 and pairdiff.sum 0, not a negative
// zero or a rounding residue (-4.4e-16). S0 against S1 and S2 keeps
// -0.41667 (2.75 - (3 + 10/3) / 2) and 0.125 (3.125 - (3 + 3) / 2).
TEST_F(PairwiseEndToEnd, CorrectedDifferenceOfExactlyZeroReadsZero)
{
    write_file("glbstreams.txt", "flags\n_PAIRWISE_DIST_\n");
    std::string const doc = run_project("Z", R"([Profile]
  Title="exact zero"
  NbSamples=3
  DataType=STANDARD
  GenotypicData=0
  LocusSeparator=WHITESPACE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="S0"
  SampleSize=4
  SampleData={
    S0_0 1 C B A C
    S0_1 1 C D D D
    S0_2 1 A C D C
    S0_3 1 A D B D
}
  SampleName="S1"
  SampleSize=3
  SampleData={
    S1_0 1 C C B C
    S1_1 1 D D D C
    S1_2 1 A A B A
}
  SampleName="S2"
  SampleSize=4
  SampleData={
    S2_0 1 D C C A
    S2_1 1 B A A B
    S2_2 1 C B D B
    S2_3 1 B C ? D
}
)",
                                        "TaskNumber=1024\nXMLOutput=0\nComputePairwiseFST=1\nNumPermutationsFST=0\n"
                                        "PrintMissIntermatchs=1\nAllowedLevelOfMissingData=0.5\n");
    expect_lines(doc, {"            2   -0.41667    3.33333    3.16667",
                       "            3    0.12500    0.00000    3.00000"});
    EXPECT_EQ(doc.find("-0.00000"), std::string::npos);
    std::vector<std::vector<std::string>> const rows = summary_rows("pairdiff.sum", "Z.res/Z.tvp");
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[5], (std::vector<std::string>{"0.125", "0"}));
}

TEST_F(PairwiseEndToEnd, DivergenceTimesHoldNumbers)
{
    write_file("glbstreams.txt", "flags\n_PAIRWISE_DIST_\n");
    std::string const doc = run_f1(fst_settings +
                                   "NumPermutationsFST=20\nPrintMissIntermatchs=1\nUnequalPopSizeDiv=1\n");
    for (char const* title : {"tau values", "tau P values", "Unequal population sizes (k)", "k P values",
                              "Ancestral population sizes (theta0)", "theta0 P values"})
        EXPECT_NE(doc.find(title), std::string::npos) << title;
    EXPECT_EQ(doc.find("nan"), std::string::npos);
    EXPECT_EQ(doc.find("inf\n"), std::string::npos);

    // tau_uneq.sum: the six matrices of the document in its order, each a
    // lower triangle (the P values without the diagonal), each after the
    // first under its title; 20 permutations asked, 24 run. Last, without
    // the diagonal, the permutations behind each pair's P values.
    std::vector<std::vector<std::string>> const rows = summary_rows("tau_uneq.sum", "F1.res/F1.tvp");
    std::vector<std::string> const titles = {
        "tau P values : No of permutations : 24", "Unequal population sizes (k)",
        "k P values : No of permutations : 24", "Ancestral population sizes (theta0)",
        "theta0 P values : No of permutations : 24", "Permutations behind the P values of tau, k and theta0"};
    std::size_t r = 0;
    for (std::size_t m = 0; m < 7; ++m) {
        if (m > 0) {
            ASSERT_LT(r, rows.size());
            EXPECT_EQ(rows[r++], std::vector<std::string>{titles[m - 1]});
        }
        std::size_t const diagonal = m % 2 == 0 && m < 6 ? 1 : 0;
        for (std::size_t i = 1 - diagonal; i < 4; ++i, ++r) {
            ASSERT_LT(r, rows.size());
            EXPECT_EQ(rows[r].size(), i + diagonal) << "matrix " << m;
        }
    }
    EXPECT_EQ(r, rows.size());
    // The mean differences with their P values: the two triangles, then
    // the P values of PiXY and of the corrected differences.
    std::vector<std::vector<std::string>> const diffs = summary_rows("pairdiff.sum", "F1.res/F1.tvp");
    ASSERT_EQ(diffs.size(), 4u + 1u + 3u + 1u + 3u + 1u + 3u);
    EXPECT_EQ(diffs[8], std::vector<std::string>{"PXY P value : No of permutations : 24"});
    EXPECT_EQ(diffs[12], std::vector<std::string>{"Corrected PXY P value : No of permutations : 24"});
}

// The divergence tables of doc, each found by its title, with the row of
// sample 2 in its P-value table reading N.A.; check(at) looks at the values
// table from its title at.
template <class Check>
void expect_untested_divergence(std::string const& doc, Check check)
{
    std::string const p_row = "\n" + std::string(14, ' ') + "2" + std::string(9, ' ') + "N.A.\n";
    for (auto const& [values, p_values] : {std::pair{"tau values", "tau P values"},
                                           std::pair{"Unequal population sizes (k)", "k P values"},
                                           std::pair{"Ancestral population sizes (theta0)", "theta0 P values"}}) {
        std::size_t const at = doc.find(values);
        ASSERT_NE(at, std::string::npos) << values;
        check(at);
        std::size_t const p = doc.find(p_values, at);
        ASSERT_NE(p, std::string::npos) << p_values;
        EXPECT_NE(doc.find(p_row, p), std::string::npos) << doc.substr(p);
    }
}

// The fields of a summary file's project lines (tab or line separated),
// from the project's quoted path on, without the path.
std::vector<std::string> summary_fields(std::string const& text)
{
    std::vector<std::string> fields;
    std::string field;
    for (char c : text.substr(std::min(text.find('"'), text.size())) + "\n") {
        if (c != '\t' && c != '\n') {
            field += c;
            continue;
        }
        if (!field.empty() && field[0] != '"') fields.push_back(field);
        field.clear();
    }
    return fields;
}

// A sample without differences within it (pi = 0) has no divergence
// parameters with any other: the three tables show N.A. for the pair, with
// no "*" (the estimation did not run, it did not fail), the P value tables
// N.A. (no value was estimated to test), and tau_uneq.sum NA. Two cases: a
// polymorphic sample beside the monomorphic one, and two monomorphic samples
// of different haplotypes (where every P read 0.00000).
TEST_F(PairwiseEndToEnd, DivergenceOfASampleWithoutDifferencesIsNotEstimated)
{
    std::string const head = "[Profile]\n  NbSamples=2\n  DataType=DNA\n  GenotypicData=0\n  LocusSeparator=NONE\n"
                             "  MissingData='?'\n[Data]\n[[Samples]]\n  SampleName=\"mono\"\n  SampleSize=5\n"
                             "  SampleData={\n    m1 5 ACGTACGTAC\n}\n";
    struct Case {
        char const* what;
        std::string second;
    };
    Case const cases[] = {
        {"polymorphic", "  SampleName=\"polyA\"\n  SampleSize=6\n  SampleData={\n    a1 3 ACGTACGTAC\n"
                        "    a2 2 ACGAACGTAC\n    a3 1 TCGTACGTAC\n}\n"},
        {"monomorphic", "  SampleName=\"mono2\"\n  SampleSize=4\n  SampleData={\n    b1 4 ACGAACGTCC\n}\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("glbstreams.txt", "flags\n_PAIRWISE_DIST_\n");
        std::filesystem::remove("tau_uneq.sum");
        std::string const doc = run_project("D", head + c.second,
                                            fst_settings + "NumPermutationsFST=100\nPrintMissIntermatchs=1\n"
                                                           "UnequalPopSizeDiv=1\n" + distance_settings);
        // With the tests and the mean differences, w = 13: labels in 15,
        // cells in 13, each followed by 9 blanks and the mark.
        std::string const row = std::string(14, ' ') + "2" + std::string(9, ' ') + "N.A." + std::string(9, ' ') +
                                std::string(6, ' ') + "0.00000" + std::string(9, ' ') + "\n";
        expect_untested_divergence(
            doc, [&](std::size_t at) { EXPECT_NE(doc.find(row, at), std::string::npos) << doc.substr(at); });
        EXPECT_EQ(doc.find("0.00000         *"), std::string::npos) << doc;
        // Three values and three P values of the pair, NA, and so the count
        // of permutations behind those P values; the diagonals 0; the other
        // fields are the titles of the matrices after the first.
        std::vector<std::string> const fields = summary_fields(read_file("tau_uneq.sum"));
        EXPECT_EQ(std::count(fields.begin(), fields.end(), "NA"), 7) << read_file("tau_uneq.sum");
        EXPECT_EQ(std::count(fields.begin(), fields.end(), "0"), 6) << read_file("tau_uneq.sum");
        auto const is_cell = [](std::string const& f) {
            return f == "NA" || (!f.empty() && f.find_first_not_of("0123456789.-+e") == std::string::npos);
        };
        EXPECT_EQ(std::count_if(fields.begin(), fields.end(), is_cell), 13) << read_file("tau_uneq.sum");
    }
}

// Samples P3 and P4 of the shipped example (by hand from their haplotypes:
// piX = 51/45 = 1.13333, piY = 33/45 = 0.73333, piXY = 98/100 = 0.98).
// PiXY below piX cannot come from a divergence of the model (theta0 <=
// piXY and piX <= theta0 there): the only root, theta0 1.31835, k 2.05502,
// tau -0.33835 (Newton's method on the three equations in python3), lies
// outside it. The pair reads as not estimated: N.A. without "*", no P
// value, NA in tau_uneq.sum, and one sentence under the tau table naming
// it. The two orders of the samples read alike (k would be 1 - k). So does
// a pair of which no root at all was found, polyA and polyB (by hand from
// their haplotypes: piX = 26/30 = 0.86667, piY = 32/15 = 2.13333, piXY =
// 54/36 = 1.5 below piY), which read as an estimation that did not
// converge before the model's bounds were tested first.
TEST_F(PairwiseEndToEnd, DivergenceOutsideTheModelIsNotEstimated)
{
    std::string const p3 = "  SampleName=\"P3\"\n  SampleSize=10\n  SampleData={\n    H2 1 ACGTAT\n    H3 2 ACTTAT\n"
                           "    H4 4 GCTTAT\n    H5 3 GCTAAT\n}\n";
    std::string const p4 = "  SampleName=\"P4\"\n  SampleSize=10\n  SampleData={\n    H3 1 ACTTAT\n    H4 3 GCTTAT\n"
                           "    H5 6 GCTAAT\n}\n";
    std::string const head = "[Profile]\n  NbSamples=2\n  DataType=DNA\n  GenotypicData=0\n  LocusSeparator=NONE\n"
                             "  MissingData='?'\n[Data]\n[[Samples]]\n";
    struct Case {
        char const* what;
        std::string samples;
        char const* diffs_row_1;
        char const* diffs_row_2;
    };
    Case const cases[] = {
        {"P3 first", p3 + p4, "    1.13333    0.98000", "    0.04667    0.73333"},
        {"P4 first", p4 + p3, "    0.73333    0.98000", "    0.04667    1.13333"},
        {"no root found",
         "  SampleName=\"polyA\"\n  SampleSize=6\n  SampleData={\n    a1 3 ACGTACGTAC\n    a2 2 ACGAACGTAC\n"
         "    a3 1 TCGTACGTAC\n}\n  SampleName=\"polyB\"\n  SampleSize=6\n  SampleData={\n    b1 2 ACGTACGTAA\n"
         "    b2 2 ACGAACGTCC\n    b3 2 TCGTACGTAC\n}\n",
         "    0.86667    1.50000", "0.00000    2.13333"},   // PiXY - (PiX + PiY) / 2 = 0, maybe -0
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("glbstreams.txt", "flags\n_PAIRWISE_DIST_\n");
        std::filesystem::remove("tau_uneq.sum");
        std::string const doc = run_project(
            "O", head + c.samples,
            fst_settings + "NumPermutationsFST=100\nPrintMissIntermatchs=1\nUnequalPopSizeDiv=1\n" + distance_settings);
        std::size_t const diffs = doc.find("Population average pairwise differences");
        EXPECT_NE(doc.find(c.diffs_row_1, diffs), std::string::npos) << doc.substr(diffs);
        EXPECT_NE(doc.find(c.diffs_row_2, diffs), std::string::npos) << doc.substr(diffs);
        std::string const row = std::string(14, ' ') + "2" + std::string(9, ' ') + "N.A." + std::string(9, ' ') +
                                std::string(6, ' ') + "0.00000" + std::string(9, ' ') + "\n";
        expect_untested_divergence(
            doc, [&](std::size_t at) { EXPECT_NE(doc.find(row, at), std::string::npos) << doc.substr(at); });
        EXPECT_EQ(doc.find("N.A.         *"), std::string::npos) << doc;
        std::size_t const tau = doc.find("tau values");
        std::size_t const note = doc.find("N.A. without * for samples 1 and 2: their mean differences are fitted only"
                                          " by a negative divergence time tau or a share k outside [0, 1]",
                                          tau);
        EXPECT_NE(note, std::string::npos) << doc.substr(tau);
        EXPECT_LT(note, doc.find("tau P values")) << doc.substr(tau);
        // The pair's three values, three P values and the count behind them.
        std::vector<std::string> const fields = summary_fields(read_file("tau_uneq.sum"));
        EXPECT_EQ(std::count(fields.begin(), fields.end(), "NA"), 7) << read_file("tau_uneq.sum");
    }
}

// The shipped example with the divergence times, as a user runs it: P3
// and P4 (samples 3 and 4) lie outside the model and are not tested; every
// other pair's P values of tau, k and theta0 are shares of all the 110
// permutations run. Most permuted pairs lie outside the model (mixed
// samples differ within about as much as between them) and count with
// their constrained estimate on the model's edge. No permuted sample lacks
// differences (no haplotype has 9 copies in any two samples together), so
// no permutation is left out and no sentence says so. Counting only the
// permutations within the model gave shares of 4, 7, 12 or 25 (0.25,
// 0.14286, 0.48). tau_uneq.sum holds 6 significant digits: k / 110 within
// 1e-3 of an integer k.
TEST_F(PairwiseEndToEnd, DivergencePValuesAreSharesOfEveryPermutation)
{
    std::filesystem::path const examples = TAVICORE_EXAMPLES;
    write_file("glbstreams.txt", "flags\n_PAIRWISE_DIST_\n");
    std::string const doc = run_project("E", read_file((examples / "example.tvp").string()),
                                        fst_settings + "NumPermutationsFST=100\nPrintMissIntermatchs=1\n"
                                                       "UnequalPopSizeDiv=1\n" + distance_settings);
    EXPECT_NE(doc.find("N.A. without * for samples 3 and 4: "), std::string::npos) << doc;
    EXPECT_EQ(doc.find("rest on fewer than"), std::string::npos) << doc;
    std::vector<std::vector<std::string>> const rows = summary_rows("tau_uneq.sum", "E.res/E.tvp");
    int p_values = 0;
    bool in_p_values = false;
    for (std::vector<std::string> const& row : rows) {
        if (row.size() == 1 && row[0].find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) {
            in_p_values = row[0].find("P values : No of permutations : 110") != std::string::npos;
            continue;
        }
        if (!in_p_values) continue;
        for (std::string const& field : row) {
            if (field == "NA") continue;
            double const hits = std::stod(field) * 110;
            EXPECT_NEAR(hits, std::round(hits), 1e-3) << field;
            ++p_values;
        }
    }
    // Five pairs tested, three P values each; the pair 3 and 4 is NA.
    EXPECT_EQ(p_values, 15) << read_file("tau_uneq.sum");
    // Each pair's P values rest on the 110 permutations, the pair 3 and 4
    // (row 4, cell 3) has none.
    ASSERT_GE(rows.size(), 4u);
    std::vector<std::vector<std::string>> const counts(rows.end() - 4, rows.end());
    EXPECT_EQ(counts, (std::vector<std::vector<std::string>>{{"Permutations behind the P values of tau, k and theta0"},
                                                              {"110"},
                                                              {"110", "110"},
                                                              {"110", "110", "NA"}}))
        << read_file("tau_uneq.sum");
}

// Two samples of 4 copies, AAAB and BBBA (A and B one difference apart):
// piX = piY = 3/6 = 0.5, piXY = 10/16 = 0.625. Within the model: k = 0.5,
// theta0 = 0.55888, tau = 0.06612 (bisection on 0.5 = theta0 (0.5 + 0.5
// exp(-2 tau / theta0)), tau = 0.625 - theta0, in python3). A permuted
// pair is AAAB | BBBA or ABBB | AAAB again (the same values, ties that
// count as hits), AABB | AABB (piX = piY = 4/6 above piXY = 8/16: outside
// the model, on its edge tau = 0, theta0 = (4/6 + 4/6 + 0.5) / 3 =
// 0.61111) or AAAA | BBBB (no differences within: left out). Over the
// 7 x 6 x 5 = 210 equally likely draws of the shuffle of a pair of 4 and
// 4 copies (enumerated in python3) these have the chances 96, 108 and 6 in
// 210. So of the 1023 permutations run about 1023 x 6 / 210 = 29.2 are
// left out (binomial s.d. 5.3: between 3 and 56 within 5 s.d.), which the
// sentence under the tau P values says; P(tau) = 96 / 204 = 0.47059 (s.d.
// about sqrt(0.47 x 0.53 / 994) = 0.016: within 0.07), where counting
// only the pairs within the model gave 1; P(theta0) = 1 exactly.
TEST_F(PairwiseEndToEnd, DivergencePValuesLeaveOutPermutationsWithoutDifferences)
{
    write_file("glbstreams.txt", "flags\n_PAIRWISE_DIST_\n");
    std::string const doc = run_project(
        "L",
        "[Profile]\n  NbSamples=2\n  DataType=DNA\n  GenotypicData=0\n  LocusSeparator=NONE\n  MissingData='?'\n"
        "[Data]\n[[Samples]]\n  SampleName=\"X\"\n  SampleSize=4\n  SampleData={\n    a 3 ACGT\n    b 1 ACGA\n}\n"
        "  SampleName=\"Y\"\n  SampleSize=4\n  SampleData={\n    b 3\n    a 1\n}\n",
        fst_settings + "NumPermutationsFST=1000\nPrintMissIntermatchs=1\nUnequalPopSizeDiv=1\n" + distance_settings);
    // The cell of the pair in a table after its title. The solver stops
    // once the residuals are below 1e-4 of piXY: the estimates lie within
    // 5e-4 of the root.
    std::string const p_row = "\n" + std::string(14, ' ') + "2      ";
    auto const cell = [&](char const* table) {
        std::size_t const at = doc.find(p_row, doc.find(table));
        return at == std::string::npos ? -1.0 : std::stod(doc.substr(at + p_row.size()));
    };
    std::size_t const tau = doc.find("tau values");
    ASSERT_NE(tau, std::string::npos) << doc;
    EXPECT_NEAR(cell("tau values"), 0.06612, 5e-4) << doc.substr(tau);
    EXPECT_NEAR(cell("Ancestral population sizes (theta0)"), 0.55888, 5e-4) << doc.substr(tau);

    std::string const note = "The P values of tau, k and theta0 rest on fewer than the 1023 permutations for samples 1"
                             " and 2 (";
    std::size_t const at = doc.find(note, tau);
    ASSERT_NE(at, std::string::npos) << doc.substr(tau);
    int const counted = std::stoi(doc.substr(at + note.size()));
    EXPECT_GE(1023 - counted, 3);
    EXPECT_LE(1023 - counted, 56);
    EXPECT_NE(doc.find("): the others left a sample without differences, or their estimation did not converge\n",
                       at),
              std::string::npos);

    EXPECT_NEAR(cell("tau P values"), 96.0 / 204, 0.07) << doc.substr(tau);
    EXPECT_EQ(cell("theta0 P values"), 1.0) << doc.substr(tau);
    // Each P value has its count beside it, in a cell widened by as much
    // as "(1023)" and a blank take, whose end the column number 1 heads
    // (label 15, P 13, count 7 wide), and tau_uneq.sum gives the count of
    // the pair.
    std::string const count = "(" + std::to_string(counted) + ")";
    for (char const* table : {"tau P values", "k P values", "theta0 P values"}) {
        std::size_t const title = doc.find(table);
        std::size_t const at = doc.find(p_row, title);
        ASSERT_NE(at, std::string::npos) << table;
        std::string const row = doc.substr(at + 1, doc.find('\n', at + 1) - at - 1);
        EXPECT_EQ(row.size(), 35u) << row;
        EXPECT_TRUE(row.ends_with(" " + count)) << row;
        EXPECT_NE(doc.substr(title, at - title).find("\n" + std::string(34, ' ') + "1\n"), std::string::npos)
            << doc.substr(title);
    }
    std::vector<std::vector<std::string>> const rows = summary_rows("tau_uneq.sum", "L.res/L.tvp");
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[rows.size() - 2],
              std::vector<std::string>{"Permutations behind the P values of tau, k and theta0"});
    EXPECT_EQ(rows.back(), std::vector<std::string>{std::to_string(counted)});
}

// Two samples fixed for the same allele: no variance within or between
// them, so their FST is 0 / 0, undefined. The AMOVA of the two (the
// structure) shows N.A. for the percentages of variation, FST and its test;
// the pairwise matrices N.A. for the pair's FST, its P value and its
// transforms, and the summary files NA; the Mantel test of FST against
// distance refuses Y, naming the pair, rather than take a 0 into it.
// The other FSTs (two-sample AMOVA of Genetics 1992, by hand and python3 on
// the copies): S1 or S2 (20 A) against S3 (15 A, 5 B) 0.21053, against S4
// (10 A, 10 B) 0.47368; S3 against S4 0.07895.
TEST_F(PairwiseEndToEnd, FstOfTwoSamplesFixedForOneAlleleIsUndefined)
{
    std::string const project = R"([Profile]
  NbSamples=4
  DataType=STANDARD
  GenotypicData=0
  LocusSeparator=WHITESPACE
  MissingData='?'
[Data]
[[HaplotypeDefinition]]
  HaplListName="alleles"
  HaplList={
    a100 100
    a145 145
}
[[Samples]]
  SampleName="S1"
  SampleSize=20
  SampleData={
    a100 20
}
  SampleName="S2"
  SampleSize=20
  SampleData={
    a100 20
}
  SampleName="S3"
  SampleSize=20
  SampleData={
    a100 15
    a145 5
}
  SampleName="S4"
  SampleSize=20
  SampleData={
    a100 10
    a145 10
}
[[Structure]]
  StructureName="fixed pair"
  NbGroups=1
  Group={ "S1" "S2" }
[[Mantel]]
  MatrixSize=4
  MatrixNumber=2
  YMatrix="fst"
  YMatrixLabels={"S1" "S2" "S3" "S4"}
  DistMatMantel={
0
10 0
30 20 0
50 40 20 0
}
  UsedYMatrixLabels={"S1" "S2" "S3" "S4"}
)";
    write_file("glbstreams.txt", "flags\n_PAIRWISE_DIST_\n");
    std::string const doc = run_project(
        "U", project,
        "TaskNumber=67072\nHaplAMOVA=1\nNumPermutationsAMOVA=100\nComputePairwiseFST=1\nPrintFstVals=1\n"
        "NumPermutationsFST=100\nFSTSignifLevel=0.05\nPrintConcestryCoeff=1\nPrintSlatkinsDist=1\n"
        "NumPermMantel=100\n" + distance_settings);
    // The AMOVA of S1 and S2.
    std::size_t const amova = doc.find("AMOVA design and results :");
    ASSERT_NE(amova, std::string::npos) << doc;
    std::string const table = doc.substr(amova, doc.find("== Comparisons of pairs") - amova);
    EXPECT_NE(table.find(" Va" + std::string(13, ' ') + "N.A.\n"), std::string::npos) << table;
    EXPECT_NE(table.find(" Vb" + std::string(13, ' ') + "N.A.\n"), std::string::npos) << table;
    EXPECT_NE(table.find(" Fixation Index      FST :         N.A.\n"), std::string::npos) << table;
    EXPECT_NE(table.find("Va and FST : P(rand. value > obs. value)  =     N.A.\n"
                         "             P(rand. value = obs. value)  =     N.A.\n"
                         "                                  P-value =     N.A.\n"),
              std::string::npos)
        << table;
    // The pairwise matrices.
    expect_lines(doc, {"           2      N.A.   0.00000", "           3   0.21053   0.21053   0.00000",
                       "           4   0.47368   0.47368   0.07895   0.00000",
                       "           2      N.A.                  *"});
    for (char const* title : {"t/M=-ln(1-FST)", "t/M=FST/(1-FST)", "Matrix of M values"}) {
        std::size_t const at = doc.find(title);
        ASSERT_NE(at, std::string::npos) << title;
        EXPECT_NE(doc.find("\n           2      N.A.", at), std::string::npos) << doc.substr(at);
    }
    EXPECT_EQ(doc.find("nan"), std::string::npos);
    std::vector<std::string> const fst = summary_fields(read_file("FSTdist.sum"));
    EXPECT_EQ(std::count(fst.begin(), fst.end(), "NA"), 1) << read_file("FSTdist.sum");
    std::vector<std::string> const pairdist = summary_fields(read_file("pairdist.sum"));
    EXPECT_EQ(std::count(pairdist.begin(), pairdist.end(), "NA"), 2) << read_file("pairdist.sum");
    for (char const* file : {"coanst_c.sum", "slatkin.sum", "NM_value.sum"}) {
        std::vector<std::string> const fields = summary_fields(read_file(file));
        EXPECT_EQ(std::count(fields.begin(), fields.end(), "NA"), 1) << file << "\n" << read_file(file);
    }
    // The Mantel test refuses a Y with a cell that has no value: Y shows
    // N.A. there, and no statistic is computed.
    std::size_t const y = doc.find("  Y (fst)={\n");
    ASSERT_NE(y, std::string::npos) << doc;
    std::size_t const second_row = doc.find('\n', doc.find('\n', y) + 1) + 1;
    EXPECT_EQ(doc.substr(second_row, 8), "   N.A. ") << doc.substr(y);
    EXPECT_NE(doc.find("\nFST is undefined (0/0: no variation within or between the two samples) for samples "
                       "\"S1\" and \"S2\":\nthese cells of Y have no value, so the matrices cannot be compared\n"
                       "Computations were not performed...\n",
                       y),
              std::string::npos)
        << doc;
    EXPECT_EQ(doc.find("Correlation coefficient"), std::string::npos) << doc;
    EXPECT_NE(read_file("U.res/Tavimoro_log.txt")
                  .find("WARNING: Mantel test not performed: FST is undefined (0/0: no variation within or between "
                        "the two samples) for samples \"S1\" and \"S2\", which would leave cells of Y without a "
                        "value"),
              std::string::npos)
        << read_file("U.res/Tavimoro_log.txt");
}

// Genotypic data of unknown phase (two samples of three individuals): the
// pairwise FST is that of the two-sample AMOVA, 0.19000 (python3, brute
// force over every pair of gene copies, the genotypic fixture of the AMOVA
// tests); the test permutes whole individuals.
TEST_F(PairwiseEndToEnd, GenotypicSamplesOfUnknownPhase)
{
    std::string const doc =
        run_project("G", tavi_test::genotypic_project, fst_settings + "NumPermutationsFST=100\n" + distance_settings);
    expect_lines(doc, {"           2   0.19000   0.00000", "Number of permutations : 110"});
}

// Microsatellite sizes: Near = {10 20, 10 20, 12 ?}, Far = {14 22, 16 24}.
// Mean sizes (missing skipped): Near 10.6667 and 20, Far 15 and 23; delta mu
// square = ((10.6667 - 15)^2 + (20 - 23)^2) / 2 = 13.88889 (by hand). With
// 16 written 3000000000, above 2147483647, the largest size the analyses
// take, Far has no mean size at locus 1, typed in both samples: the pair's
// delta mu-square reads N.A. and the log names the size.
TEST_F(PairwiseEndToEnd, DeltaMuSquareOfMicrosatelliteSizes)
{
    struct Case {
        char const* farSize;
        char const* cell;     // the pair's cell, in 15 characters
        char const* logged;   // "" nothing about sizes
    };
    for (Case const& c :
         {Case{"16", "       13.88889", ""},
          Case{"3000000000", "           N.A.",
               "\tAllele size \"3000000000\" of haplotype \"b2\" at locus 1 is larger than 2147483647, the largest "
               "size the analyses take: sample \"Far\" has no mean allele size at that locus: its delta mu-square "
               "distances read N.A.\n"}}) {
        SCOPED_TRACE(c.farSize);
        std::filesystem::remove_all("M.res");
        std::string const doc = run_project("M", std::string(R"([Profile]
  Title="Sizes"
  NbSamples=2
  DataType=MICROSAT
  GenotypicData=0
  LocusSeparator=WHITESPACE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="Near"
  SampleSize=3
  SampleData={
    a1 2 10 20
    a2 1 12 ?
}
  SampleName="Far"
  SampleSize=2
  SampleData={
    b1 1 14 22
    b2 1 )") + c.farSize + R"( 24
}
)",
                                            "TaskNumber=1024\nComputeDeltaMuSqr=1\nNumPermutationsFST=0\nXMLOutput=0\n"
                                            "AllowedLevelOfMissingData=0.5\n");
        // w = 10: header label 1 in 32, labels in 15, row labels in 17.
        EXPECT_NE(doc.find("Delta mu-square distance between all pairs of populations\n" + std::string(57, '-') +
                           "\n\n" + std::string(31, ' ') + "1" + std::string(14, ' ') + "2\n" +
                           std::string(16, ' ') + "1        0.00000\n" + std::string(16, ' ') + "2" + c.cell +
                           "        0.00000\n"),
                  std::string::npos)
            << doc;
        EXPECT_EQ(doc.find("Population pairwise FSTs"), std::string::npos);
        std::string const log = read_file("M.res/Tavimoro_log.txt");
        if (*c.logged != '\0') {
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        } else {
            EXPECT_EQ(log.find("Allele size"), std::string::npos) << log;
        }
    }
}

}  // namespace
