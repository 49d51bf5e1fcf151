// End-to-end runs of the later blocks of the across-sample summary section
// on the four-sample DNA project: with the standard indices, molecular
// diversity, mismatch and Tajima tasks and both expansion fits, the section
// gains its three tables, and every sample cell shows what that sample's own
// section printed; the spatial fit leaves its results sheet "glob_res.xl"
// in the working directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/tavicore_fixture.h"

namespace {

std::string const settings_text =
    "TaskNumber=71\nXMLOutput=0\nComputeTheta=15\nNumSimulFuTest=200\nMismatchDemogExp=1\n"
    "MismatchSpatialExp=1\nMismatchSpatialExpNumParams=3\nNumBootExpDem=0\nMismatchDistanceMethod=0\n"
    "DeletionWeight=1\nTransitionWeight=1\nTranversionWeight=1\nAllowedLevelOfMissingData=0.05\n";

// The section of sample `name`: from its banner to the next sample's banner
// or the summary section.
std::string sample_section(std::string const& doc, std::string const& name)
{
    std::size_t const start = doc.find("== Sample : \t" + name + "\n");
    if (start == std::string::npos) return "";
    std::size_t const next = doc.find("\n== Sample : ", start + 4);
    std::size_t const end = std::min(next, doc.find("\n== Summary", start));
    return doc.substr(start, end - start);
}

// The number after the n-th (from 0) "label   : " line of a text.
double value_after(std::string const& text, std::string const& label, int n = 0)
{
    std::size_t at = 0;
    for (int i = 0; i <= n; ++i) {
        at = text.find("\n" + label, at + 1);
        if (at == std::string::npos) return NAN;
    }
    return std::stod(text.substr(text.find(':', at) + 1));
}

// The four sample cells of the summary row `label` after `from`.
std::vector<std::string> row_cells(std::string const& doc, std::string const& label, std::size_t from)
{
    std::size_t const at = doc.find(" " + label + " ", from);
    if (at == std::string::npos) return {};
    std::istringstream words(doc.substr(at + label.size() + 1, doc.find('\n', at) - at - label.size() - 1));
    std::vector<std::string> cells;
    for (std::string w; cells.size() < 4 && words >> w;) cells.push_back(w);
    return cells;
}

class MismatchSummariesEndToEnd : public TavicoreTest {};

TEST_F(MismatchSummariesEndToEnd, SummaryCellsRepeatTheSampleSections)
{
    write_file("four.tvp", four_sample_project());
    write_file("four.tvs", settings_text);
    TavicoreRun const r = tavicore({"four.tvp", "four.tvs", "run_silent"});
    ASSERT_EQ(r.status, 0);
    std::string const doc = read_file("four.res/four.htm");
    std::size_t const summary = doc.find("== Summary of computations done within populations");
    ASSERT_NE(summary, std::string::npos) << doc;
    std::size_t const moldiv = doc.find("\nMolecular diversity indexes\n", summary);
    std::size_t const neutral = doc.find("\nNeutrality tests\n", summary);
    std::size_t const mismatch = doc.find("\nMismatch analysis\n", summary);
    ASSERT_NE(moldiv, std::string::npos);
    ASSERT_NE(neutral, std::string::npos);
    ASSERT_NE(mismatch, std::string::npos);
    EXPECT_LT(moldiv, neutral);
    EXPECT_LT(neutral, mismatch);
    std::size_t const spatial = doc.find("\nSpatial expansion\n", mismatch);
    ASSERT_NE(spatial, std::string::npos);

    char const* const names[] = {"P1", "P2", "P3", "P4"};
    std::vector<std::string> const tajima = row_cells(doc, "Tajima's D", neutral);
    std::vector<std::string> const pvalue = row_cells(doc, "Tajima's D p-value", neutral);
    std::vector<std::string> const suddenTau = row_cells(doc, "Tau", mismatch);
    std::vector<std::string> const spatialTau = row_cells(doc, "Tau", spatial);
    std::vector<std::string> const theta = row_cells(doc, "Theta", spatial);
    std::vector<std::string> const M = row_cells(doc, "M", spatial);
    ASSERT_EQ(tajima.size(), 4u);
    ASSERT_EQ(M.size(), 4u);
    for (int p = 0; p < 4; ++p) {
        std::string const own = sample_section(doc, names[p]);
        ASSERT_FALSE(own.empty()) << names[p];
        // Both written with 5 decimals: the same text.
        std::ostringstream d;
        d.setf(std::ios::fixed);
        d.precision(5);
        d << value_after(own, "Tajima's D                            ");
        EXPECT_EQ(tajima[p], d.str()) << names[p];
        EXPECT_NEAR(std::stod(pvalue[p]), value_after(own, "P(D simul &lt; D obs)"), 5e-6) << names[p];
        // The fits print 3 decimals in the sample's section, 5 here: the two
        // texts of one value differ by at most the two half-steps of their
        // rounding (a value such as 1.12150 prints 1.122 and 1.12150).
        double const rounding = 5e-4 + 5e-6;
        EXPECT_NEAR(std::stod(suddenTau[p]), value_after(own, "Tau "), rounding) << names[p];
        EXPECT_NEAR(std::stod(spatialTau[p]), value_after(own, "Tau ", 1), rounding) << names[p];
        EXPECT_NEAR(std::stod(theta[p]), value_after(own, "Theta "), rounding) << names[p];
        EXPECT_NEAR(std::stod(M[p]), value_after(own, "M "), rounding) << names[p];
        EXPECT_NE(own.find("Parameters of the spatial expansion assuming constant deme size"), std::string::npos);
    }
    EXPECT_EQ(read_file("glob_res.xl"),
              "Data file\tTau\tC.I. Tau\tTheta1\tC.I. Theta1\tTheta0\tC.I. Theta0\tP-value\tSignif. 5%\tTau (R-H)"
              "\tTheta1 (R-H)\tTheta0 (R-H)\n");
}


// A sample whose mismatch distribution has no variance (every copy the same
// haplotype, or a single copy) gets no fit: its cells of the mismatch table
// are "N.A.", not the 0s of a fit that never ran; Mean and s.d. come from
// the samples that were fitted; the line under the table names it and says
// why; the batch summary files hold -1 for its parameters.
TEST_F(MismatchSummariesEndToEnd, SampleWithoutAFitHasNoValues)
{
    std::string project = four_sample_project();
    project.replace(project.find("NbSamples=4"), 11, "NbSamples=3");
    std::size_t const p2 = project.find("  SampleName=\"P2\"");
    project = project.substr(0, p2) +
              "  SampleName=\"Flat\"\n  SampleSize=10\n  SampleData={\n    H4 10\n}\n"
              "  SampleName=\"Single\"\n  SampleSize=1\n  SampleData={\n    H2 1\n}\n";
    write_file("flat.tvp", project);
    write_file("glbstreams.txt", "mismatch\n_MISMATCH_\n");
    struct Case {
        int spatialParams;
        char const* spatialNote;   // the line under the table for the spatial fit
    };
    for (Case c : {Case{3, "Spatial expansion: no fit for Flat, Single (mismatch variance at most 1e-7).\n"},
                   Case{5, "Spatial expansion: no fit for P1 (MismatchSpatialExpNumParams not 2, 3 or 4); "
                           "Flat, Single (mismatch variance at most 1e-7).\n"}}) {
        SCOPED_TRACE(c.spatialParams);
        std::string settings = settings_text;
        settings.replace(settings.find("TaskNumber=71"), 13, "TaskNumber=4");
        settings.replace(settings.find("NumParams=3"), 11, "NumParams=" + std::to_string(c.spatialParams));
        write_file("flat.tvs", settings);
        std::filesystem::remove("mismatch.sum");
        std::filesystem::remove("mismatch_sp3.sum");
        TavicoreRun const r = tavicore({"flat.tvp", "flat.tvs", "run_silent"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::string const doc = read_file("flat.res/flat.htm");
        std::size_t const mismatch = doc.find("\nMismatch analysis\n", doc.find("== Summary of computations"));
        ASSERT_NE(mismatch, std::string::npos) << doc;
        std::size_t const spatial = doc.find("\nSpatial expansion\n", mismatch);
        ASSERT_NE(spatial, std::string::npos);
        std::string const own = sample_section(doc, "P1");
        double const tau = value_after(own, "Tau ");
        ASSERT_FALSE(std::isnan(tau)) << own;

        // Demographic rows: P1's value, then N.A. for Flat and Single; the
        // mean of P1's value alone is that value, its s.d. N.A. (no spread
        // of one value), unless P1's fit did not converge: its values are
        // then no estimates and have no Mean (but for the raggedness index,
        // of the observed data).
        bool const p1_converged =
            doc.find("Demographic expansion: the least-squares fit did not converge for P1", spatial) ==
            std::string::npos;
        for (char const* label : {"Tau", "Theta0", "Theta1", "SSD", "Raggedness index"}) {
            std::vector<std::string> const cells = row_cells(doc, label, mismatch);
            ASSERT_EQ(cells.size(), 4u) << label;
            EXPECT_EQ(cells[1], "N.A.") << label;
            EXPECT_EQ(cells[2], "N.A.") << label;
            std::size_t const at = doc.find(" " + std::string(label) + " ", mismatch);
            std::string const line = doc.substr(at, doc.find('\n', at) - at);
            if (!p1_converged && std::string(label) != "Raggedness index") {
                EXPECT_EQ(line.substr(line.size() - 24), "        N.A.        N.A.") << line;
                continue;
            }
            // Mean (5 decimals; the first row's sample cells use the decimals in force).
            EXPECT_NEAR(std::stod(cells[3]), std::stod(cells[0]), 5e-6 + 5e-7) << label;
            EXPECT_EQ(line.substr(line.find_last_not_of(' ') - 3), "N.A.") << line;   // s.d.
        }
        EXPECT_NEAR(std::stod(row_cells(doc, "Tau", mismatch)[0]), tau, 5e-4 + 5e-6);
        // Spatial rows: N.A. for the samples not fitted; with no spatial
        // model no sample has a value, nor Mean and s.d.
        for (char const* label : {"Tau", "Theta", "M", "SSD", "Raggedness index"}) {
            std::vector<std::string> const cells = row_cells(doc, label, spatial);
            ASSERT_EQ(cells.size(), 4u) << label;
            EXPECT_EQ(cells[1], "N.A.") << label;
            EXPECT_EQ(cells[2], "N.A.") << label;
            if (c.spatialParams == 5) {
                EXPECT_EQ(cells, (std::vector<std::string>(4, "N.A."))) << label;
            }
        }
        std::string const closing = doc.substr(doc.find("\n-----", spatial));
        EXPECT_NE(closing.find("Demographic expansion: no fit for Flat, Single (mismatch variance at most 1e-7).\n"),
                  std::string::npos)
            << closing;
        EXPECT_NE(closing.find(c.spatialNote), std::string::npos) << closing;

        // The batch summary files: NA where no fit ran, a value (and
        // whether the search converged) for P1.
        for (auto const& [file, count] : std::vector<std::pair<std::string, int>>{{"mismatch.sum", 4},
                                                                                  {"mismatch_sp3.sum", 5}}) {
            std::istringstream lines(read_file(file));
            std::size_t variance = 0;   // the column of the variance, by the header
            int rows = 0;
            for (std::string line; std::getline(lines, line);) {
                std::vector<std::string> fields;
                std::istringstream cells(line);
                for (std::string f; std::getline(cells, f, '\t');) fields.push_back(f);
                if (fields.size() > 1 && fields[0] == "file_name")
                    variance = static_cast<std::size_t>(std::find(fields.begin(), fields.end(), "variance") -
                                                        fields.begin());
                if (fields.size() < 2 || fields[1].empty() || fields[1].front() != '"') continue;
                ASSERT_GT(variance, 0u);
                ASSERT_GT(fields.size(), variance + static_cast<std::size_t>(count)) << line;
                ++rows;
                bool const fitted = fields[1] == "\"P1\"" && (file == "mismatch.sum" || c.spatialParams == 3);
                for (std::size_t k = 1; k <= static_cast<std::size_t>(count); ++k)
                    EXPECT_EQ(fields[variance + k] == "NA", !fitted) << file << ": " << line;
            }
            EXPECT_EQ(rows, 3) << file;
        }
    }
}

// Tamura and Nei's distance refuses a pair in P2, P3 and P4 (their C, T, A,
// G shares leave a term of a log at or below 0) but not in P1. The samples
// without a matrix have no value in the molecular diversity table (pi and
// theta(pi)) nor in the mismatch table, and no counts in mismatch.sum; P1's
// cells repeat its own section. Fu's test, on the number of differences,
// has its theta(pi) for all four, and the molecular diversity table keeps
// the values of the molecular diversity section, not those of Fu's test.
TEST_F(MismatchSummariesEndToEnd, RefusedMatrixGivesNoValues)
{
    write_file("tn.tvp", four_sample_project());
    write_file("tn.tvs", "TaskNumber=16390\nXMLOutput=0\nComputeTheta=8\nNumSimulFuTest=10\nDistanceMethod=6\n"
                         "MismatchDistanceMethod=6\nMismatchDemogExp=1\nMismatchSpatialExp=0\nNumBootExpDem=0\n");
    write_file("glbstreams.txt", "mismatch\n_MISMATCH_\n");
    std::filesystem::remove("mismatch.sum");
    TavicoreRun const r = tavicore({"tn.tvp", "tn.tvs", "run_silent"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string const doc = read_file("tn.res/tn.htm");
    std::size_t const summary = doc.find("== Summary of computations done within populations");
    std::size_t const moldiv = doc.find("\nMolecular diversity indexes\n", summary);
    std::size_t const neutral = doc.find("\nNeutrality tests\n", summary);
    std::size_t const mismatch = doc.find("\nMismatch analysis\n", summary);
    ASSERT_NE(mismatch, std::string::npos) << doc;
    std::string const p1 = sample_section(doc, "P1");
    std::vector<std::string> const pi = row_cells(doc, "Pi", moldiv);
    std::vector<std::string> const thetaPi = row_cells(doc, "Theta_pi", moldiv);
    std::vector<std::string> const fuThetaPi = row_cells(doc, "Theta_pi", neutral);
    std::vector<std::string> const tau = row_cells(doc, "Tau", mismatch);
    ASSERT_EQ(pi.size(), 4u);
    ASSERT_EQ(thetaPi.size(), 4u);
    ASSERT_EQ(fuThetaPi.size(), 4u);
    ASSERT_EQ(tau.size(), 4u);
    // 3 and 5 decimals here, 6 in the section: half a step of each.
    EXPECT_NEAR(std::stod(pi[0]), value_after(p1, "Mean number of pairwise differences          "), 5e-4 + 5e-7);
    EXPECT_NEAR(std::stod(thetaPi[0]), value_after(p1, "        Theta(Pi) "), 5e-6 + 5e-7);
    for (int p = 1; p < 4; ++p) {
        EXPECT_EQ(pi[p], "N.A.") << p;
        EXPECT_EQ(thetaPi[p], "N.A.") << p;
        EXPECT_NE(fuThetaPi[p], "N.A.") << p;
        EXPECT_EQ(tau[p], "N.A.") << p;
    }
    EXPECT_NE(doc.find("Demographic expansion: no fit for P2, P3, P4 (no mismatch distribution computed).\n", mismatch),
              std::string::npos);
    std::string const sum = read_file("mismatch.sum");
    for (char const* name : {"P2", "P3", "P4"})
        EXPECT_TRUE(has_line(sum, std::string("\"tn.res/tn.tvp\"\t\"") + name + "\"\tTamNei\t inf\tNA\tNA\tNA\tNA\tNA\tNA\tNA"))
            << name << sum;
}

// The count after "Total:" in the row "No. of subst. sites": the sites at
// which a sample is polymorphic whose bases over all samples show three
// states or more. The first base met at a site counts whatever it is (a
// gap too); a later gap, N or '?' adds none. Sites of the two samples, in
// the order their bases are met (a1 .. a3, then b1 .. b3):
//   1: A, G, T        three states: counted;
//   2: A, G, N        two: not counted;
//   3: -, A, G        three (the gap met first): counted;
//   4: A, G           two: not counted;
//   5: G, A, -        two (the gap met later): not counted;
//   6: C              none.
// Total 2.
TEST_F(MismatchSummariesEndToEnd, TotalCountsTheSitesOfThreeStatesOrMore)
{
    write_file("ms.tvp", R"([Profile]
  Title="sites of three states"
  NbSamples=2
  DataType=DNA
  GenotypicData=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="S1"
  SampleSize=3
  SampleData={
    a1 1 AA-AGC
    a2 1 GGAGAC
    a3 1 AAGAGC
}
  SampleName="S2"
  SampleSize=3
  SampleData={
    b1 1 TNAA-C
    b2 1 AAGAGC
    b3 1 AAAAGC
}
)");
    write_file("ms.tvs", "TaskNumber=2\nXMLOutput=0\n");
    TavicoreRun const r = tavicore({"ms.tvp", "ms.tvs", "run_silent"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string const doc = read_file("ms.res/ms.htm");
    std::size_t const row = doc.find("No. of subst. sites", doc.find("\nMolecular diversity indexes\n"));
    ASSERT_NE(row, std::string::npos) << doc;
    std::string const line = doc.substr(row, doc.find('\n', row) - row);
    std::size_t const total = line.find("  Total:");
    ASSERT_NE(total, std::string::npos) << line;
    EXPECT_EQ(line.substr(total), "  Total:           2") << line;
}

// Four samples P1 .. P4 of the same star of 8 sequences of 30 sites, each
// sequence with 5, 6, 4, 2, 2, 5, 0 and 6 private differences (a pair
// differs at the sum of its two). Their least-squares theta1 lies far
// from both starts of the sudden-expansion search (5 and 99999), whose
// theta1 steps pass 10000 on the way.
std::string star_samples_project()
{
    int const privateSites[] = {5, 6, 4, 2, 2, 5, 0, 6};
    std::string data;
    int site = 0;
    for (int i = 0; i < 8; ++i) {
        std::string sequence(30, 'A');
        for (int k = 0; k < privateSites[i]; ++k) sequence[static_cast<std::size_t>(site++)] = 'G';
        data += "    s" + std::to_string(i + 1) + " 1 " + sequence + "\n";
    }
    std::string project = "[Profile]\n  Title=\"stars\"\n  NbSamples=4\n  DataType=DNA\n  GenotypicData=0\n"
                          "  LocusSeparator=NONE\n  MissingData='?'\n[Data]\n[[Samples]]\n";
    for (int p = 1; p <= 4; ++p)
        project += "  SampleName=\"P" + std::to_string(p) + "\"\n  SampleSize=8\n  SampleData={\n" + data + "}\n";
    return project;
}

// Fits whose theta1 steps pass 10000 on the way to a least-squares theta1
// far below 99999: each search used to stop there without converging (the
// table then named the four samples and had no Mean or s.d. for the fit's
// rows; summaries_test.cpp keeps that case). Theta1 is held at 99999 and
// does not end a search: every fit converges, nothing is named under the
// table, and each row of the fit has its Mean and s.d., as the raggedness
// index, a value of the observed distributions, has.
TEST_F(MismatchSummariesEndToEnd, FitsWhoseTheta1StepsPassTenThousandConverge)
{
    write_file("stop.tvp", star_samples_project());
    write_file("stop.tvs", "TaskNumber=4\nXMLOutput=0\nMismatchDemogExp=1\nNumBootExpDem=0\n");
    TavicoreRun const r = tavicore({"stop.tvp", "stop.tvs", "run_silent"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string const doc = read_file("stop.res/stop.htm");
    std::size_t const mismatch = doc.find("\nMismatch analysis\n", doc.find("== Summary of computations"));
    ASSERT_NE(mismatch, std::string::npos) << doc;
    EXPECT_EQ(doc.find("did not converge"), std::string::npos) << doc.substr(mismatch);
    for (char const* label : {"Tau", "Theta0", "Theta1", "SSD"}) {
        std::size_t const at = doc.find(" " + std::string(label) + " ", mismatch);
        ASSERT_NE(at, std::string::npos) << label;
        std::string const line = doc.substr(at, doc.find('\n', at) - at);
        EXPECT_EQ(line.find("N.A."), std::string::npos) << line;
        EXPECT_EQ(row_cells(doc, label, mismatch).size(), 4u) << line;
    }
    std::vector<std::string> const ragged = row_cells(doc, "Raggedness index", mismatch);
    ASSERT_EQ(ragged.size(), 4u);
    std::size_t const at = doc.find(" Raggedness index ", mismatch);
    std::istringstream words(doc.substr(at + 18, doc.find('\n', at) - at - 18));
    std::vector<double> values;
    for (std::string w; words >> w;) values.push_back(std::stod(w));
    ASSERT_EQ(values.size(), 6u);
    EXPECT_NEAR(values[4], (values[0] + values[1] + values[2] + values[3]) / 4, 1e-5);
}

// A star of 30 sequences of 20,000 sites, each with its own private
// differences (Poisson of mean 250, fixed seed), so that every pair differs
// at about 500 sites: theta0 0 and tau the mean pairwise difference. The
// sudden-expansion fit stopped at tau 32, theta0 1224, not converged, and
// its bootstrap tested that fit; it now reports a tau within 10 % of the
// observed mean, converged, and the 5 replicates simulated under it, each
// refitted from the fit's values and from where its own data point, have
// taus whose mean lies within 10 % of it too (each replicate's tau has a
// standard deviation of about sqrt(2 tau / 30) / tau, 1.2 %; the bound
// leaves room for the multiple hits of 20,000 simulated sites).
TEST_F(MismatchSummariesEndToEnd, SuddenExpansionFitOfAStarReachesItsMeanDifference)
{
    std::mt19937_64 rng(11);
    std::poisson_distribution<int> privateSites(250.0);
    std::vector<int> positions(20000);
    for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = static_cast<int>(i);
    std::shuffle(positions.begin(), positions.end(), rng);
    std::string project = "[Profile]\n  Title=\"star\"\n  NbSamples=1\n  DataType=DNA\n  GenotypicData=0\n"
                          "  LocusSeparator=NONE\n  MissingData='?'\n[Data]\n[[Samples]]\n  SampleName=\"S1\"\n"
                          "  SampleSize=30\n  SampleData={\n";
    std::size_t used = 0;
    for (int i = 0; i < 30; ++i) {
        std::string sequence(20000, 'A');
        for (int k = privateSites(rng); k > 0; --k) sequence[static_cast<std::size_t>(positions[used++])] = 'G';
        project += "    h" + std::to_string(i + 1) + " 1 " + sequence + "\n";
    }
    write_file("star.tvp", project + "}\n");
    write_file("star.tvs", "TaskNumber=7\nXMLOutput=0\nMismatchDemogExp=1\nMismatchSpatialExp=0\nNumBootExpDem=5\n");
    TavicoreRun const r = tavicore({"star.tvp", "star.tvs", "run_silent"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string const doc = read_file("star.res/star.htm");
    std::size_t const at = doc.find("Mismatch observed mean");
    ASSERT_NE(at, std::string::npos) << doc;
    std::istringstream meanLine(doc.substr(at, doc.find('\n', at) - at));
    std::string word, last;
    while (meanLine >> word) last = word;
    double const mean = std::stod(last);
    double const tau = value_after(doc, "Tau                                 ");
    EXPECT_NEAR(tau, mean, 0.1 * mean) << doc;
    EXPECT_EQ(doc.find("did not converge"), std::string::npos);
    std::size_t const row = doc.find("\nBased on 5 replicates\n");
    ASSERT_NE(row, std::string::npos) << doc;
    std::size_t const tauRow = doc.find("\n                      Tau:", row);
    ASSERT_NE(tauRow, std::string::npos) << doc;
    std::istringstream bounds(doc.substr(tauRow + 28));
    double estimate = 0, low = 0, high = 0, replicateMean = 0;
    bounds >> estimate >> low >> high >> replicateMean;
    EXPECT_NEAR(replicateMean, mean, 0.1 * mean) << doc.substr(tauRow, 200);
}

}  // namespace
