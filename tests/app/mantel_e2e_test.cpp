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

class MantelEndToEnd : public TavicoreTest {
protected:
    // Runs the projects given (name, text) in one batch; returns the first
    // result document.
    std::string run(std::vector<std::pair<std::string, std::string>> const& projects)
    {
        write_file("s.tvs", "TaskNumber=65536\nComputePairwiseFST=1\nPrintFstVals=1\nNumPermutationsFST=0\n"
                            "NumPermMantel=1000\nComputeDistanceMatrixAMOVA=1\nXMLOutput=0\nDeletionWeight=1\n"
                            "TransitionWeight=1\nTranversionWeight=1\n");
        std::string list = cwd() + "\nuse_spe_settings\ns.tvs\n";
        for (auto const& [name, text] : projects) {
            write_file(name + ".tvp", text);
            list += name + ".tvp\n0\n0\n";
        }
        write_file("tav_run.txt", list + "end\n");
        TavicoreRun const r = tavicore();
        EXPECT_EQ(r.status, 0) << r.out;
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
}

}  // namespace
