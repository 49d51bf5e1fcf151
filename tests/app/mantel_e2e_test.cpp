// End-to-end runs of the Mantel test through the tavicore binary: the
// pairwise FST of the four-sample project F1 against a user matrix (simple
// test) and against two (partial test), and a following project without a
// Mantel subsection, which runs none.
//
// Reference values: vegan 2.6.4 (Debian r-cran-vegan), run once with
// Rscript on the lower triangles of F1's pairwise FST (0.240924, 0.593263,
// 0.330484, 0.743749, 0.581958, 0.047619) and the matrices below:
//   mantel(as.dist(Y), as.dist(X1), permutations=999): r = 0.9352675,
//     signif = 0.0833 (vegan enumerates all 24 orders of four rows);
//   mantel.partial(as.dist(Y), as.dist(X1), as.dist(X2)): r = 0.9890723,
//     signif = 0.0417.
#include <gtest/gtest.h>

#include <string>

#include "app/tavicore_fixture.h"

namespace {

std::string mantel_section(int matrices)
{
    std::string text = "[[Mantel]]\n  MatrixSize=4\n  MatrixNumber=" + std::to_string(matrices) +
                       "\n  YMatrix=\"fst\"\n  YMatrixLabels={\"P1\" \"P2\" \"P3\" \"P4\"}\n"
                       "  DistMatMantel={\n0\n1 0\n3 2.5 0\n4 3.5 1.2 0\n}\n";
    if (matrices == 3) text += "  DistMatMantel={\n0\n2 0\n1 3 0\n1 2 5 0\n}\n";
    return text + "  UsedYMatrixLabels={\"P1\" \"P2\" \"P3\" \"P4\"}\n";
}

// A FREQUENCY project of samples named by their counts of the haplotypes hA
// and hB, and its Mantel section of a Y of the given type against X1 =
// |i - j| times 10 (10 20 10 30 20 10 for four samples).
std::string frequency_project(std::vector<std::pair<int, int>> const& counts, char const* type = "fst")
{
    std::string text = "[Profile]\n  Title=\"lakes\"\n  NbSamples=" + std::to_string(counts.size()) +
                       "\n  DataType=FREQUENCY\n  GenotypicData=0\n[Data]\n[[Samples]]\n";
    std::string labels, matrix;
    for (std::size_t k = 0; k < counts.size(); ++k) {
        std::string const name = (k < 9 ? "L0" : "L") + std::to_string(k + 1);
        auto const [a, b] = counts[k];
        text += "  SampleName=\"" + name + "\"\n  SampleSize=" + std::to_string(a + b) + "\n  SampleData={\n";
        if (a > 0) text += "    hA " + std::to_string(a) + "\n";
        if (b > 0) text += "    hB " + std::to_string(b) + "\n";
        text += "}\n";
        labels += " \"" + name + "\"";
        for (std::size_t j = 0; j <= k; ++j) matrix += std::to_string(10 * (k - j)) + (j == k ? "\n" : " ");
    }
    return text + "[[Mantel]]\n  MatrixSize=" + std::to_string(counts.size()) + "\n  MatrixNumber=2\n  YMatrix=\"" +
           type + "\"\n  YMatrixLabels={" + labels + " }\n  DistMatMantel={\n" + matrix +
           "}\n  UsedYMatrixLabels={" + labels + " }\n";
}

std::string const settings_text = "TaskNumber=65536\nComputePairwiseFST=1\nPrintFstVals=1\nNumPermutationsFST=0\n"
                                  "NumPermMantel=1000\nComputeDistanceMatrixAMOVA=1\nXMLOutput=0\nDeletionWeight=1\n"
                                  "TransitionWeight=1\nTranversionWeight=1\n";

class MantelEndToEnd : public TavicoreTest {
protected:
    TavicoreRun last;   // the last run

    // Runs the projects given (name, text) in one batch with the settings
    // given; returns the first result document.
    std::string run(std::vector<std::pair<std::string, std::string>> const& projects,
                    std::string const& settings = settings_text)
    {
        write_file("s.tvs", settings);
        std::string list = cwd() + "\nuse_spe_settings\ns.tvs\n";
        for (auto const& [name, text] : projects) {
            write_file(name + ".tvp", text);
            list += name + ".tvp\n0\n0\n";
        }
        write_file("tav_run.txt", list + "end\n");
        last = tavicore();
        EXPECT_EQ(last.status, 0) << last.out << last.err;
        return read_file(projects[0].first + ".res/" + projects[0].first + ".htm");
    }

    static double number_after(std::string const& doc, std::string const& label)
    {
        size_t const at = doc.find(label);
        if (at == std::string::npos) {
            ADD_FAILURE() << "no \"" << label << "\" in\n" << doc;
            return -1.0;
        }
        return std::stod(doc.substr(at + label.size()));
    }
};

TEST_F(MantelEndToEnd, SimpleTestThenAProjectWithoutMantelSection)
{
    std::string const doc =
        run({{"M1", four_sample_project() + mantel_section(2)}, {"Plain", four_sample_project()}});
    EXPECT_NE(doc.find("== MATRIX CORRELATION ANALYSIS (MANTEL TESTS)\n"), std::string::npos) << doc;
    // Six decimals of FST in the pairwise matrix: 1e-4 covers their rounding.
    EXPECT_NEAR(number_after(doc, "Correlation coefficient (rY1)    : "), 0.9352675, 1e-4);
    // Monte-Carlo error of a P of 0.083 with 1000 permutations: about 0.009.
    EXPECT_NEAR(number_after(doc, "P(rY1 rand >= rY1 obs)            : "), 0.0833, 0.05);
    EXPECT_NE(read_file("M1.res/M1.js").find("\"Matrix correlation\""), std::string::npos);

    std::string const plain = read_file("Plain.res/Plain.htm");
    EXPECT_NE(plain.find("Population pairwise FSTs"), std::string::npos);
    EXPECT_EQ(plain.find("MANTEL"), std::string::npos) << plain;
}

// Valid sections that differ from the full-row form: the labels after the
// matrix, and an external matrix whose rows end early (missing cells 0).
// Each is run beside its full-row form and gives the same correlation.
// References: r of F1's FST triangle above with X1 = (1, 3, 2.5, 4, 3.5,
// 1.2) is 0.9352675 (vegan, above); with the short rows, X1 = (1, 3, 0, 4,
// 0, 0), Pearson's r worked out once in Python from the same triangle:
// 0.7061290.
TEST_F(MantelEndToEnd, ShortRowsAndLabelsLastReadAsTheirFullForms)
{
    std::string const head = "[[Mantel]]\n  MatrixSize=4\n  MatrixNumber=2\n  YMatrix=\"fst\"\n";
    std::string const labels = "  YMatrixLabels={\"P1\" \"P2\" \"P3\" \"P4\"}\n";
    std::string const used = "  UsedYMatrixLabels={\"P1\" \"P2\" \"P3\" \"P4\"}\n";
    write_file("short.txt", "0\n1\n3\n4\n");
    struct Case {
        char const* name;
        std::string section;
        char const* fullForm;
        double r;
    };
    Case const cases[] = {
        {"LabelsLast", head + "  DistMatMantel={\n0\n1 0\n3 2.5 0\n4 3.5 1.2 0\n}\n" + used + labels,
         "0\n1 0\n3 2.5 0\n4 3.5 1.2 0\n", 0.9352675},
        {"ShortRows", head + labels + "  DistMatMantel=EXTERN \"short.txt\"\n" + used, "0\n1 0\n3 0 0\n4 0 0 0\n",
         0.7061290},
    };
    std::vector<std::pair<std::string, std::string>> projects;
    for (Case const& c : cases) {
        projects.emplace_back(c.name, four_sample_project() + c.section);
        projects.emplace_back(std::string(c.name) + "Full", four_sample_project() + head + labels +
                                                                "  DistMatMantel={\n" + c.fullForm + "}\n" + used);
    }
    (void)run(projects);
    std::string const label = "Correlation coefficient (rY1)    : ";
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const name = c.name;
        double const r = number_after(read_file(name + ".res/" + name + ".htm"), label);
        // Six decimals of FST in the pairwise matrix: 1e-4 covers their rounding.
        EXPECT_NEAR(r, c.r, 1e-4);
        EXPECT_EQ(r, number_after(read_file(name + "Full.res/" + name + "Full.htm"), label));
    }
}

TEST_F(MantelEndToEnd, PartialTest)
{
    std::string const doc = run({{"M3", four_sample_project() + mantel_section(3)}});
    EXPECT_NEAR(number_after(doc, "Partial correlation  (rY1_2)      : "), 0.9890723, 1e-4);
    EXPECT_NEAR(number_after(doc, "P(rY1_2 rand >= rY1_2 obs)        : "), 0.0417, 0.05);
    EXPECT_NE(doc.find("\nTotal determination of Y (%)      : "), std::string::npos);
    EXPECT_NE(doc.find("\nPartial regression  (bY1_2)       : "), std::string::npos);
    // SP(X1,X2) of the lower triangles (1, 3, 2.5, 4, 3.5, 1.2) and
    // (2, 1, 3, 1, 2, 5), by hand: the sum of products 2 + 3 + 7.5 + 4 + 7
    // + 6 = 29.5 less 6 x (15.2 / 6) x (14 / 6) = 35.466667: -5.966667.
    EXPECT_NEAR(number_after(doc, "\nSum of products (SP(X1,X2))       : "), -5.966667, 1e-6);
    EXPECT_EQ(doc.find("SP(X1,X1)"), std::string::npos);
}

// A custom Y against X1 = offset + d / 1000 between five rows (d = |i - j|,
// the lower triangle 1 2 1 3 2 1 4 3 2 1): a correlation and its
// permutation test do not see the offset, up to the rounding of the cells
// as read (at 1e13 the doubles are 1/512 apart, so d = 1, 2 and d = 3, 4
// read alike). References from R 4.2.2 (Debian r-base-core), run once with
// y = c(1.2,2.5,0.7,3.1,2.2,1.4,4.0,3.3,2.1,0.9) and x = offset +
// c(1,2,1,3,2,1,4,3,2,1) / 1000: cor(y, x) = 0.9768036, 0.9768025,
// 0.9746971 and 0.6958723 at offsets 0, 1e9, 1e12 and 1e13; over all 120
// orders of the rows of Y, cor() of the permuted lower triangle with x was
// at least the observed one (less 1e-12) for 2 orders at every offset: P =
// 2/120. At 1e13 the permutation test compared the sums of the products of
// the cells, which keep no digit of the deviations there, and read P = 1.
TEST_F(MantelEndToEnd, LargeOffsetsKeepTheCorrelationAndItsTest)
{
    std::string const labels = "{\"L0\" \"L1\" \"L2\" \"L3\" \"L4\"}";
    std::string samples;
    for (char k = '0'; k < '5'; ++k)
        samples += std::string("  SampleName=\"P") + k + "\"\n  SampleSize=2\n  SampleData={\n    p" + k + "a 1 A\n    p" +
                   k + "b 1 B\n}\n";
    std::string const head = "[Profile]\n  Title=\"mantel offset\"\n  NbSamples=5\n  DataType=STANDARD\n"
                             "  GenotypicData=0\n  LocusSeparator=WHITESPACE\n  MissingData='?'\n[Data]\n[[Samples]]\n" +
                             samples + "[[Mantel]]\n  MatrixSize=5\n  MatrixNumber=2\n  YMatrix=\"custom\"\n" +
                             "  YMatrixLabels=" + labels +
                             "\n  DistMatMantel={\n0\n1.2 0\n2.5 0.7 0\n3.1 2.2 1.4 0\n4.0 3.3 2.1 0.9 0\n}\n";
    struct Case {
        char const* name;
        char const* offset;   // the whole part of the cells
        double r;
    };
    Case const cases[] = {{"O0", "0", 0.9768036},
                          {"O9", "1000000000", 0.9768025},
                          {"O12", "1000000000000", 0.9746971},
                          {"O13", "10000000000000", 0.6958723}};
    std::vector<std::pair<std::string, std::string>> projects;
    for (Case const& c : cases) {
        std::string x1 = "  DistMatMantel={\n0\n";
        int const d[] = {1, 2, 1, 3, 2, 1, 4, 3, 2, 1};
        for (int i = 1, k = 0; i < 5; ++i) {
            for (int j = 0; j < i; ++j, ++k) x1 += std::string(c.offset) + ".00" + std::to_string(d[k]) + " ";
            x1 += "0\n";
        }
        projects.emplace_back(c.name, head + x1 + "}\n  UsedYMatrixLabels=" + labels + "\n");
    }
    (void)run(projects, "TaskNumber=65536\nXMLOutput=0\nNumPermMantel=1000\n");
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const name = c.name;
        std::string const doc = read_file(name + ".res/" + name + ".htm");
        // Printed with 6 decimals.
        EXPECT_NEAR(number_after(doc, "Correlation coefficient (rY1)    : "), c.r, 1e-6);
        // Monte-Carlo error of a P of 2/120 with 1000 permutations: about 0.004.
        EXPECT_NEAR(number_after(doc, "P(rY1 rand >= rY1 obs)            : "), 2.0 / 120, 0.04);
    }
}

// The log lines around the permutations of the simple and of the partial
// test each stand on a line of their own: the time they took ends its line,
// so that the next message starts one.
TEST_F(MantelEndToEnd, PermutationLogLinesEachEndTheirLine)
{
    (void)run({{"M1", four_sample_project() + mantel_section(2)}, {"M3", four_sample_project() + mantel_section(3)}});
    for (char const* name : {"M1", "M3"}) {
        SCOPED_TRACE(name);
        std::string const log = read_file(std::string(name) + ".res/Tavimoro_log.txt");
        std::size_t const start = log.find("\nStarting 1000 permutations ...\n");
        ASSERT_NE(start, std::string::npos) << log;
        std::size_t const done = log.find("\ndone in ", start);
        ASSERT_NE(done, std::string::npos) << log;
        std::size_t const end = log.find('\n', done + 1);
        ASSERT_NE(end, std::string::npos) << log;
        std::string const line = log.substr(done + 1, end - done - 1);
        EXPECT_TRUE(line.size() > 10 && line.ends_with("ms") &&
                    line.substr(8, line.size() - 10).find_first_not_of("0123456789") == std::string::npos)
            << line;
    }
}

// The Mantel bit asks for the test of the pairwise FST: without
// ComputePairwiseFST the run computes them all the same (and says so in the
// log), so the correlation is vegan's 0.9352675 as with the key set, and the
// pairwise table shows the FST, not zeros.
TEST_F(MantelEndToEnd, MantelBitComputesThePairwiseFst)
{
    std::string settings = settings_text;
    settings.replace(settings.find("ComputePairwiseFST=1\n"), 21, "");
    std::string const doc = run({{"M1", four_sample_project() + mantel_section(2)}}, settings);
    EXPECT_NEAR(number_after(doc, "Correlation coefficient (rY1)    : "), 0.9352675, 1e-4);
    EXPECT_EQ(doc.find("nan"), std::string::npos) << doc;
    EXPECT_NE(doc.find("0.24092"), std::string::npos) << doc;   // FST of P1 and P2
    EXPECT_NE(read_file("M1.res/Tavimoro_log.txt")
                  .find("The Mantel test correlates the pairwise FST: ComputePairwiseFST is set to 1 for this project"),
              std::string::npos);
    EXPECT_EQ(last.err, "");
}

// The Mantel bit alone computes the FST its Y needs on FREQUENCY data as
// it does with the pairwise FST bit beside it: samples of hA/hB counts
// 15/5, 10/10, 5/15, 2/18. Their FST, the two-sample AMOVA with distance 1
// between hA and hB (by hand for L1 and L2: SST 375/40, SSW 3.75 + 5, Va
// (0.625 - 8.75/38)/20, FST Va/(Va + 8.75/38) = 0.078947; the others
// likewise, with R 4.2: 0.368421, 0.078947, 0.582707, 0.284211, 0.026316),
// against X1 (10 20 10 30 20 10): r = 0.9883314 (R, cor of the two).
TEST_F(MantelEndToEnd, MantelBitAloneComputesTheFstOfFrequencyData)
{
    for (char const* tasks : {"65536", "66560"}) {
        SCOPED_TRACE(tasks);
        std::string const doc = run({{"F", frequency_project({{15, 5}, {10, 10}, {5, 15}, {2, 18}})}},
                                    std::string("TaskNumber=") + tasks +
                                        "\nXMLOutput=0\nPrintFstVals=1\nNumPermutationsFST=0\nNumPermMantel=100\n");
        EXPECT_NE(doc.find("\n           2   0.07895   0.00000\n"), std::string::npos) << doc;
        // Six decimals of the printed r.
        EXPECT_NEAR(number_after(doc, "Correlation coefficient (rY1)    : "), 0.9883314, 1e-6);
        std::string const log = read_file("F.res/Tavimoro_log.txt");
        EXPECT_EQ(log.find("WARNING"), std::string::npos) << log;
    }
}

// A test that cannot be made says why in the document and in a WARNING of
// the log, and standard error names the project: used labels not found
// (the three lines of the label check are kept as they are), and a matrix
// constant over the rows used, which leaves every coefficient undefined.
TEST_F(MantelEndToEnd, TestsThatCannotBeMadeWarn)
{
    std::string const head = "[[Mantel]]\n  MatrixSize=4\n  MatrixNumber=2\n  YMatrix=\"fst\"\n";
    std::string const labels = "  YMatrixLabels={\"P1\" \"p2\" \"P3\" \"P4\"}\n";
    std::string const x1 = "  DistMatMantel={\n0\n1 0\n3 2.5 0\n4 3.5 1.2 0\n}\n";
    std::string const tens = "  DistMatMantel={\n0\n10 0\n10 10 0\n10 10 10 0\n}\n";
    std::string const used = "  UsedYMatrixLabels={\"P1\" \"p2\" \"P3\" \"P4\"}\n";
    struct Case {
        char const* name;
        std::string section;
        std::string document;
        std::string warning;
        std::string data = four_sample_project();   // the project before section
    };
    // Pairwise FST of lakes L01 .. L04 (hA/hB 10/10, 10/10, 5/15, 2/18; R, as
    // above): L01 and L02 -0.052632, the others 0.078947, 0.078947,
    // 0.284211, 0.284211, 0.026316. A log_fst has no value at the first;
    // the logs of the others (R): -2.538974, -2.538974, -1.258040,
    // -1.258040, -3.637586.
    std::string const negative = frequency_project({{10, 10}, {10, 10}, {5, 15}, {2, 18}}, "log_fst");
    std::string const no_log = "FST has no log at 0 or below for samples \"L01\" and \"L02\" (FST -0.05263)";
    // Thirteen lakes of which twelve are fixed for hA: the 66 pairs of these
    // have FST 0/0; the first nine in the order of the rows of Y are named.
    std::string const fixed = frequency_project(
        {{10, 10}, {20, 0}, {20, 0}, {20, 0}, {20, 0}, {20, 0}, {20, 0}, {20, 0}, {20, 0}, {20, 0}, {20, 0}, {20, 0},
         {20, 0}});
    std::string const first_nine =
        "FST is undefined (0/0: no variation within or between the two samples) for the pairs of samples "
        "\"L02\" and \"L03\", \"L02\" and \"L04\", \"L03\" and \"L04\", \"L02\" and \"L05\", \"L03\" and \"L05\", "
        "\"L04\" and \"L05\", \"L02\" and \"L06\", \"L03\" and \"L06\", \"L04\" and \"L06\", and 57 more pairs";
    Case const cases[] = {
        {"Labels", head + labels + x1 + used,
         "  Error while checking matrices, Label(s) not found\n  check the labels defined in the\n"
         "  DistMatMantel and UsedYMatrixLabels sections\n"
         "  Label(s) not found: \"p2\" (no sample of this pass has this name)\n",
         "WARNING: Mantel test not performed: label(s) not found: \"p2\" (no sample of this pass has this name)\n"},
        {"Constant", mantel_section(2).replace(mantel_section(2).find("  DistMatMantel"), x1.size(), tens),
         "\nMatrix X1 is constant over the rows used (sum of squares 0):\n"
         "no regression or correlation coefficient, determination or P value is computed.\n",
         "WARNING: Mantel test: matrix X1 is constant over the rows used (sum of squares 0): no regression or "
         "correlation coefficient, determination or P value is computed\n"},
        // Y shows N.A. where the transform has none, never a placeholder (its
    // numbers in the five decimals that the pairwise FST matrix left).
        {"Negative", negative.substr(negative.find("[[Mantel]]")),
         std::string("  Y (log_fst)={\n   0.00000 N.A. -2.53897 -1.25804 \n") +
             "   N.A. 0.00000 -2.53897 -1.25804 \n   -2.53897 -2.53897 0.00000 -3.63759 \n" +
             "   -1.25804 -1.25804 -3.63759 0.00000 \n  }\n\n" + no_log +
             ":\nthese cells of Y have no value, so the matrices cannot be compared\nComputations were not "
             "performed...\n",
         "WARNING: Mantel test not performed: " + no_log + ", which would leave cells of Y without a value\n",
         negative.substr(0, negative.find("[[Mantel]]"))},
        {"Fixed", fixed.substr(fixed.find("[[Mantel]]")),
         "\n" + first_nine + ":\nthese cells of Y have no value, so the matrices cannot be compared\n",
         "WARNING: Mantel test not performed: " + first_nine + ", which would leave cells of Y without a value\n",
         fixed.substr(0, fixed.find("[[Mantel]]"))},
    };
    std::vector<std::pair<std::string, std::string>> projects;
    for (Case const& c : cases) projects.emplace_back(c.name, c.data + c.section);
    (void)run(projects);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const name = c.name;
        std::string const doc = read_file(name + ".res/" + name + ".htm");
        std::string const log = read_file(name + ".res/Tavimoro_log.txt");
        EXPECT_NE(doc.find(c.document), std::string::npos) << doc;
        EXPECT_EQ(doc.find("nan"), std::string::npos) << doc;
        EXPECT_EQ(doc.find("Significance testing"), std::string::npos) << doc;
        EXPECT_NE(log.find(c.warning), std::string::npos) << log;
        EXPECT_NE(last.err.find("tavicore: " + name + ".tvp ran with 1 warnings or errors"), std::string::npos)
            << last.err;
    }
    std::string const log = read_file("Labels.res/Tavimoro_log.txt");
    EXPECT_NE(log.find("   Mantel::do_mantel_test(...): error while checking matrices, Label(s) not found\n"
                       "                                check the labels defined in the \n"
                       "                                DistMatMantel and UsedYMatrixLabels sections\n"),
              std::string::npos)
        << log;
}

// A read error in the run's copy of an external Mantel matrix (read()
// failing with EIO from a byte on, on the first open of the copy's name:
// the copy is written under a name of its own and takes its name whole)
// names the copy with the reason, and never blames MatrixSize:
// the lines that could not be read are no lines missing.
TEST_F(MantelEndToEnd, AReadErrorInTheMatrixCopyNamesTheCopy)
{
    std::string const section = "[[Mantel]]\n  MatrixSize=4\n  MatrixNumber=2\n  YMatrix=\"fst\"\n"
                                "  YMatrixLabels={\"P1\" \"P2\" \"P3\" \"P4\"}\n"
                                "  DistMatMantel=EXTERN \"geo.txt\"\n  UsedYMatrixLabels={\"P1\" \"P2\" \"P3\" \"P4\"}\n";
    write_file("M.tvp", four_sample_project() + section);
    write_file("geo.txt", "0\n1 0\n3 2.5 0\n4 3.5 1.2 0\n");
    write_file("s.tvs", settings_text);
    for (char const* at : {"0", "2", "14"}) {
        SCOPED_TRACE(at);
        std::vector<std::string> environment = io_error_environment("/M.res/geo.txt");
        environment.push_back("TAVI_READ_OPEN=1");
        environment.push_back(std::string("TAVI_READ_AT=") + at);
        TavicoreRun const r = run_tavicore(dir, {"M.tvp", "s.tvs", "run_silent"}, RLIM_INFINITY, environment);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("tavicore: cannot read M.res/geo.txt (Input/output error)\n"), std::string::npos) << r.err;
        std::string const log = read_file("M.res/Tavimoro_log.txt");
        EXPECT_NE(log.find("ERROR: cannot read M.res/geo.txt (Input/output error)"), std::string::npos) << log;
        EXPECT_EQ(log.find("Check MatrixSize"), std::string::npos) << log;
    }
}

}  // namespace
