// End-to-end runs of the exact test of sample differentiation through the
// tavicore binary: the section of two haplotypic samples with its global
// line, pair matrix, significance table and histogram; the number of
// steps of a short chain; genotypic data of unknown phase; samples that
// all carry one haplotype or one genotype (no table can be built, no
// test, N.A.); one sample (no section); and the symmetry of the significance table of three samples.
//
// Expected P values are Fisher's exact test on the table of samples by
// haplotypes (or genotypes), by full enumeration of the tables with the
// same margins (python3, summing the hypergeometric probabilities of the
// tables not more probable than the observed one; the same enumeration is
// in contingency_chain_test.cpp): 10/2/0 against 3/6/5 gives 0.00432;
// the genotypic fixture (genotype counts 1/1/1/0/0 against 0/1/0/1/1)
// gives 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/genotypic_project.h"
#include "app/tavicore_fixture.h"

namespace {

// A STANDARD-data project of haplotypic samples on one list of haplotypes
// h1, h2, h3; every sample is given as counts of the three haplotypes.
std::string haplotypic_project(std::vector<std::vector<int>> const& samples)
{
    std::string text = "[Profile]\n  Title=\"Exact test\"\n  NbSamples=" + std::to_string(samples.size()) +
                       "\n  DataType=STANDARD\n  GenotypicData=0\n  LocusSeparator=WHITESPACE\n  MissingData='?'\n"
                       "[Data]\n[[HaplotypeDefinition]]\n  HaplListName=\"list\"\n  HaplList={\n"
                       "    h1 1\n    h2 2\n    h3 3\n}\n[[Samples]]\n";
    for (std::size_t s = 0; s < samples.size(); ++s) {
        int size = 0;
        for (int c : samples[s]) size += c;
        text += "  SampleName=\"S" + std::to_string(s + 1) + "\"\n  SampleSize=" + std::to_string(size) +
                "\n  SampleData={\n";
        for (std::size_t h = 0; h < samples[s].size(); ++h)
            if (samples[s][h] > 0) text += "    h" + std::to_string(h + 1) + " " + std::to_string(samples[s][h]) + "\n";
        text += "}\n";
    }
    return text;
}

using tavi_test::genotypic_project;

std::string exact_settings(long steps)
{
    return "TaskNumber=8192\nNumPermutPopDiff=" + std::to_string(steps) +
           "\nNumDememoPopDiff=10000\nSignLevelPopDiff=0.05\nPrintHistoPopDiff=1\nXMLOutput=0\n";
}

class ExactTestE2E : public TavicoreTest {
protected:
    // Runs the project with the settings; returns the result document.
    std::string run(std::string const& project, std::string const& settings)
    {
        write_file("p.tvp", project);
        write_file("p.tvs", settings);
        TavicoreRun const r = tavicore({"p.tvp", "p.tvs"});
        EXPECT_EQ(r.status, 0) << r.out;
        return read_file("p.res/p.htm");
    }
    std::string log() { return read_file("p.res/Tavimoro_log.txt"); }

    // No pair tested: the significance table and its histogram, which
    // would mark every pair not significant, are left out with a sentence.
    static void expect_no_verdict(std::string const& doc)
    {
        EXPECT_EQ(doc.find("Table of significant differences"), std::string::npos) << doc;
        EXPECT_EQ(doc.find("Histogram of the number of significant"), std::string::npos) << doc;
        EXPECT_NE(doc.find("\n\nNo test was made and significance levels cannot be reported\n"), std::string::npos)
            << doc;
    }

    // The number after a label, up to the next blank.
    static double number_after(std::string const& text, std::string const& label)
    {
        size_t const at = text.find(label);
        if (at == std::string::npos) {
            ADD_FAILURE() << "no " << label << " in " << text;
            return -2.0;
        }
        return std::strtod(text.c_str() + at + label.size(), nullptr);
    }
};

TEST_F(ExactTestE2E, TwoHaplotypicSamples)
{
    std::string const doc = run(haplotypic_project({{10, 2, 0}, {3, 6, 5}}), exact_settings(100000));
    std::string const rule80(80, '=');
    EXPECT_NE(doc.find("\n" + rule80 + "\n== Exact Test of Sample Differentiation Based on Haplotype Frequencies\n" +
                       rule80 + "\n"),
              std::string::npos)
        << doc;
    std::string const global = "\n Non-differentiation: Exact P value = ";
    double const p = number_after(doc, global);
    double const sd = number_after(doc.substr(doc.find(global)), " +- ");
    EXPECT_NEAR(p, 0.00432, 4.0 * sd + 0.01);
    EXPECT_NE(doc.find("  (100000 Markov steps done)"), std::string::npos);
    EXPECT_NE(doc.find("\n(Markov chain length : 100000 steps)\n\nNon-differentiation exact P values :\n\n"
                       "                1\n\n           2   0.00"),
              std::string::npos)
        << doc;
    // The pair is significant at 5 %: "+" off the diagonal, counted once
    // for each sample.
    EXPECT_NE(doc.find("                     1         2\n           1                   +\n"
                       "           2         +          \n"),
              std::string::npos)
        << doc;
    std::string const dashes(24, '-');
    EXPECT_NE(doc.find(dashes + "\n|         1|         2|\n" + dashes + "\n|         1|         1|\n" + dashes + "\n"),
              std::string::npos)
        << doc;
    EXPECT_EQ(log().find("ERROR"), std::string::npos) << log();
}

TEST_F(ExactTestE2E, ShortChainRunsTenBatchesOf2000Steps)
{
    // 5,000 steps asked run as 10 batches of 2,000: the pair table gives
    // the 20,000 that run, not the count asked.
    std::string const doc = run(haplotypic_project({{5, 3, 2}, {3, 4, 3}}), exact_settings(5000));
    EXPECT_NE(doc.find("  (20000 Markov steps done)"), std::string::npos) << doc;
    EXPECT_NE(doc.find("\n(Markov chain length : 20000 steps)\n"), std::string::npos) << doc;
}

TEST_F(ExactTestE2E, GenotypicDataOfUnknownPhase)
{
    std::string const doc = run(genotypic_project, exact_settings(20000));
    EXPECT_NE(doc.find("\n== Exact Test of Sample Differentiation Based on Genotype Frequencies\n"),
              std::string::npos)
        << doc;
    std::string const global = "\n Non-differentiation: Exact P value = ";
    EXPECT_NEAR(number_after(doc, global), 1.0, 1e-9);
}

// Samples of one class (one haplotype, or one unphased genotype, in every
// copy): the observed table is the only one with its margins, so no test
// is made and no P value, steps or s.d. is printed: N.A. with the reason,
// for the global test and for the pair, and the closing note with its
// ERROR report.
TEST_F(ExactTestE2E, OneClassEverywhereIsNotTested)
{
    struct Case {
        char const* what;
        std::string project;
        char const* word;
    };
    // The genotypic case: every individual of both samples carries A/B at
    // the first locus and C/D at the second.
    std::string const one_genotype = R"([Profile]
  NbSamples=2
  DataType=STANDARD
  GenotypicData=1
  GameticPhase=0
  LocusSeparator=WHITESPACE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="same1"
  SampleSize=3
  SampleData={
    i1 3 A C
         B D
}
  SampleName="same2"
  SampleSize=2
  SampleData={
    j1 2 A C
         B D
}
)";
    Case const cases[] = {{"one haplotype", haplotypic_project({{4, 0, 0}, {6, 0, 0}}), "haplotype"},
                          {"one genotype", one_genotype, "genotype"}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string const doc = run(c.project, exact_settings(20000));
        std::string const why = std::string("no test (N.A.): the samples hold one and the same ") + c.word +
                                " and nothing else, so the observed table is the only one with its margins";
        EXPECT_NE(doc.find("\n Non-differentiation: Exact P value = N.A.\n Note: " + why + "\n"), std::string::npos)
            << doc;
        // The pair's note names the two samples by number and name.
        std::size_t const note = doc.find("\n           2      N.A.         \n\n Note: samples 2 and 1 (");
        ASSERT_NE(note, std::string::npos) << doc;
        std::string const line = doc.substr(note, doc.find('\n', note + 40) - note);
        EXPECT_TRUE(line.ends_with("): " + why)) << line;
        EXPECT_EQ(doc.find("-1.0"), std::string::npos) << doc;
        EXPECT_EQ(doc.find("Markov steps done"), std::string::npos) << doc;
        EXPECT_NE(doc.find("\nAt for one population pair the test was not possible to\n"
                           "be done. This is indicated by an absurde P-value of -1:"
                           "\n(shown as N.A. above: no test was made, so there is no P value)"),
                  std::string::npos)
            << doc;
        EXPECT_NE(log().find("from function \"DiffInterPop::make_diff_test()\" : unable to build haplotype table"),
                  std::string::npos)
            << log();
        expect_no_verdict(doc);
    }
}

// No Markov step asked for: no test is made, and the section says so once,
// under the global line; the pair cells read N.A.
TEST_F(ExactTestE2E, NoStepAskedIsNotTested)
{
    std::string const doc = run(haplotypic_project({{10, 2, 0}, {3, 6, 5}}), exact_settings(0));
    EXPECT_NE(doc.find("\n Non-differentiation: Exact P value = N.A.\n Note: no test (N.A.): the Markov chain length "
                       "(NumPermutPopDiff) is below 1 step\n"),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find("\n           2      N.A.         \n\n"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("Note: samples"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("-1.0"), std::string::npos) << doc;
    expect_no_verdict(doc);
}

// Three samples, S1 and S2 of haplotype h1 alone: their pair has no test,
// so no verdict ("N.A."), and the histogram counts the significant pairs
// among those tested. S3 (3 h2, 12 h3) against S1 (4 h1): the observed
// table is the only one of its margins that puts no h1 in S3, and the
// least probable, so P = 1 / C(19, 4) = 0.00026 (by hand); against S2 (6
// h1) P = 1 / C(21, 6) = 0.000018: both significant.
TEST_F(ExactTestE2E, SignificanceTableGivesNoVerdictForAPairNotTested)
{
    std::string const doc = run(haplotypic_project({{4, 0, 0}, {6, 0, 0}, {0, 3, 12}}), exact_settings(20000));
    EXPECT_NE(doc.find("                     1         2         3\n"
                       "           1                N.A.         +\n"
                       "           2      N.A.                   +\n"
                       "           3         +         +          \n"),
              std::string::npos)
        << doc;
    std::string const dashes(35, '-');
    EXPECT_NE(doc.find("|         1|         1|         2|\n" + dashes + "\n\nN.A.: no test was made for the pair (see "
                       "the note under the P values), so it is neither significant nor not; a count is over the pairs "
                       "of the sample that were tested\n"),
              std::string::npos)
        << doc;
}

// Two samples with no allele in common at two STANDARD loci, each of whose
// six unphased genotypes occurs once: every table with the margins of the
// observed one (one copy per column) has the same probability, the product
// of the margins' factorials over n! and the cells' factorials, all 1, so
// every step is a hit and P is exactly 1 (by hand), however different the
// samples. The section keeps that P and says beside it, and in the log,
// that the test cannot show differentiation.
std::string const unique_genotypes = R"([Profile]
  Title="Unique genotypes"
  NbSamples=2
  DataType=STANDARD
  GenotypicData=1
  GameticPhase=0
  LocusSeparator=WHITESPACE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="S1"
  SampleSize=3
  SampleData={
    a1 1 10 20
         11 21
    a2 1 12 22
         10 23
    a3 1 11 20
         12 22
}
  SampleName="S2"
  SampleSize=3
  SampleData={
    b1 1 30 40
         31 41
    b2 1 32 42
         30 43
    b3 1 31 40
         32 42
}
)";

TEST_F(ExactTestE2E, EveryGenotypeOnceKeepsItsPWithAWarning)
{
    struct Case {
        std::string project;
        char const* word;   // "genotype", "haplotype", or null: no warning
    };
    for (Case const& c : {Case{unique_genotypes, "genotype"},
                          Case{haplotypic_project({{1, 0, 0}, {0, 1, 1}}), "haplotype"},
                          Case{genotypic_project, nullptr}}) {   // one genotype in both samples
        write_file("p.tvp", c.project);
        write_file("p.tvs", exact_settings(2000));
        TavicoreRun const r = tavicore({"p.tvp", "p.tvs"});
        ASSERT_EQ(r.status, 0) << r.out;
        std::string const doc = read_file("p.res/p.htm");
        EXPECT_NEAR(number_after(doc, "\n Non-differentiation: Exact P value = "), 1.0, 1e-9);
        if (c.word == nullptr) {
            EXPECT_EQ(doc.find("WARNING: every"), std::string::npos) << doc;
            EXPECT_EQ(log().find("WARNING: exact test"), std::string::npos) << log();
            continue;
        }
        std::string const word = c.word;
        SCOPED_TRACE(word);
        EXPECT_NE(doc.find(" Markov steps done)\n WARNING: every " + word +
                           " of the compared samples occurs once, so the test cannot show differentiation\n"),
                  std::string::npos)
            << doc;
        EXPECT_NE(doc.find("\n           2   1.00000+-0.00000\n\n WARNING: every " + word +
                           " of samples 2 and 1 (S2 and S1) occurs once, so the test cannot show differentiation\n"),
                  std::string::npos)
            << doc;
        EXPECT_NE(log().find("WARNING: exact test of differentiation: every " + word +
                             " of the compared samples occurs once, so the test cannot show differentiation\n"),
                  std::string::npos)
            << log();
        EXPECT_NE(log().find("WARNING: exact test of differentiation: every " + word +
                             " of samples 2 and 1 (S2 and S1) occurs once, so the test cannot show differentiation\n"),
                  std::string::npos)
            << log();
        EXPECT_NE(r.err.find("ran with 2 warnings or errors"), std::string::npos) << r.err;
    }
}

// A chain that sees no hit, or only hits, keeps its P and its s.d. of 0
// and says beside them that they measure nothing. 20 copies of h1 against
// 20 of h2: the observed table and its mirror are the least probable of
// their margins (each 1 / C(40, 20) = 7.3e-12, by hand), which the chain
// leaves at its first step and never visits again: no hit. The genotypic
// fixture's observed table is the most probable of its margins (Fisher's
// P 1, see the top): every step is a hit. Both run their four batches of
// 5,000 steps (20,000 steps) rather than stopping after three on the s.d.
// of 0.
TEST_F(ExactTestE2E, ChainWithoutHitsOrWithOnlyHitsSaysSo)
{
    std::string const no_hit = "no table at most as probable as the observed one was visited in the 20000 steps: "
                               "P reads 0 with an s.d. of 0, which is no precision and no bound (a chain that mixes "
                               "slowly misses such tables even where P is many times 1/20000); a longer chain "
                               "(NumPermutPopDiff) resolves it";
    std::string const only_hits =
        "every table visited in the 20000 steps was at most as probable as the observed one, so P is 1 as far as "
        "this chain resolves and its s.d. of 0 is no precision; a longer chain (NumPermutPopDiff) resolves it, "
        "unless no table is more probable than the observed one, where P is exactly 1";
    struct Case {
        std::string project;
        char const* p;            // P and s.d. as the global line and the pair cell write them
        char const* cell;
        std::string const& note;
        char const* names;   // of the pair, as the note gives them
    };
    for (Case const& c : {Case{haplotypic_project({{20, 0, 0}, {0, 20, 0}}), "0.00000 +- 0.00000", "0.00000+-0.00000",
                               no_hit, "(S2 and S1)"},
                          Case{genotypic_project, "1.00000 +- 0.00000", "1.00000+-0.00000", only_hits, "(G2 and G1)"}}) {
        std::string const doc = run(c.project, exact_settings(20000));
        EXPECT_NE(doc.find(std::string("\n Non-differentiation: Exact P value = ") + c.p +
                           "  (20000 Markov steps done)\n Note: " + c.note + "\n"),
                  std::string::npos)
            << doc;
        EXPECT_NE(doc.find(std::string("\n           2   ") + c.cell + "\n\n Note: samples 2 and 1 " + c.names + ": " +
                           c.note + "\n"),
                  std::string::npos)
            << doc;
        EXPECT_EQ(log().find("WARNING"), std::string::npos) << log();
        EXPECT_NE(log().find(std::string("\t\tNote: exact test of differentiation, samples 2 and 1 ") + c.names + ": " +
                             c.note + "\n"),
                  std::string::npos)
            << log();
    }
    // A chain with hits and misses writes no note.
    std::string const doc = run(haplotypic_project({{5, 3, 2}, {3, 4, 3}}), exact_settings(20000));
    EXPECT_EQ(doc.find(" Note: "), std::string::npos) << doc;
}

// Three samples of which no two share a haplotype: every pair's chain
// sees no hit, and one note under the matrix names the three pairs (once
// in the log too).
TEST_F(ExactTestE2E, OneNotePerMatrixNamesEveryPair)
{
    std::string const doc = run(haplotypic_project({{20, 0, 0}, {0, 20, 0}, {0, 0, 20}}), exact_settings(20000));
    std::string const named = "the pairs of samples 2 and 1 (S2 and S1), 3 and 1 (S3 and S1), 3 and 2 (S3 and S2): "
                              "no table at most as probable";
    std::size_t const matrix = doc.find("Non-differentiation exact P values");
    ASSERT_NE(matrix, std::string::npos) << doc;
    // Each cell 19 wide, its P and s.d. with 5 decimals; the column numbers
    // step by 19.
    EXPECT_NE(doc.find(" :\n\n                1                  2\n\n           2   0.00000+-0.00000\n"
                       "           3   0.00000+-0.00000   0.00000+-0.00000\n",
                       matrix),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find(" Note: " + named, matrix), std::string::npos) << doc;
    EXPECT_EQ(doc.find(" Note: ", doc.find(" Note: ", matrix) + 1), std::string::npos) << doc;
    std::string const text = log();
    std::size_t const first = text.find("Note: exact test of differentiation, " + named);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("Note: exact test of differentiation, the pairs", first + 1), std::string::npos) << text;
}

// Samples of two gene copies each, every haplotype of the project its own
// (STANDARD data without a list): every pair's table holds each haplotype
// once, and every pair gets the warning. Up to ten pairs the note names
// them all; beyond, it names the first nine (in the order of the matrix)
// and counts the rest, in the document and in the log, so that its line
// stays readable however many samples there are.
std::string unique_haplotypes_project(int samples)
{
    std::string text = "[Profile]\n  Title=\"Unique haplotypes\"\n  NbSamples=" + std::to_string(samples) +
                       "\n  DataType=STANDARD\n  GenotypicData=0\n  LocusSeparator=WHITESPACE\n  MissingData='?'\n"
                       "[Data]\n[[Samples]]\n";
    for (int s = 1; s <= samples; ++s)
        text += "  SampleName=\"S" + std::to_string(s) + "\"\n  SampleSize=2\n  SampleData={\n    x" + std::to_string(s) +
                " 1 " + std::to_string(10 * s) + "\n    y" + std::to_string(s) + " 1 " + std::to_string(10 * s + 1) +
                "\n}\n";
    return text;
}

TEST_F(ExactTestE2E, ManyPairsNamedAFewAndCounted)
{
    std::string const nine = "the pairs of samples 2 and 1 (S2 and S1), 3 and 1 (S3 and S1), 3 and 2 (S3 and S2), "
                             "4 and 1 (S4 and S1), 4 and 2 (S4 and S2), 4 and 3 (S4 and S3), 5 and 1 (S5 and S1), "
                             "5 and 2 (S5 and S2), 5 and 3 (S5 and S3)";
    struct Case {
        int samples;
        std::string named;   // the pairs as the warning names them
    };
    for (Case const& c : {Case{5, nine + ", 5 and 4 (S5 and S4)"},          // 10 pairs: all named
                          Case{6, nine + ", and 6 more pairs"},             // 15 pairs
                          Case{12, nine + ", and 57 more pairs"}}) {        // 66 pairs
        SCOPED_TRACE(c.samples);
        std::string const doc = run(unique_haplotypes_project(c.samples), exact_settings(100));
        std::string const warning = "every haplotype of " + c.named + " occurs once, so the test cannot show "
                                    "differentiation\n";
        EXPECT_NE(doc.find("\n WARNING: " + warning), std::string::npos) << doc;
        std::string const text = log();
        EXPECT_NE(text.find("WARNING: exact test of differentiation: " + warning), std::string::npos) << text;
        // One warning for the pairs, one for the global test.
        EXPECT_EQ(doc.find("more pairs", doc.find("more pairs") + 1), std::string::npos) << doc;
        std::size_t longest = 0;   // of the log's lines of the exact test
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (line.find("exact test of differentiation") != std::string::npos)
                longest = std::max(longest, line.size());
        EXPECT_LT(longest, 500u) << text;
    }
}

TEST_F(ExactTestE2E, OneSampleWritesNoSection)
{
    std::string const doc = run(haplotypic_project({{4, 3, 1}}), exact_settings(20000));
    EXPECT_EQ(doc.find("Exact Test of Sample Differentiation"), std::string::npos) << doc;
}

TEST_F(ExactTestE2E, SignificanceTableIsSymmetricWithBlankDiagonal)
{
    // S1 and S2 alike, S3 apart from both: the pairs (1,3) and (2,3) are
    // significant, (1,2) is not.
    std::string const doc =
        run(haplotypic_project({{12, 2, 0}, {11, 3, 0}, {0, 3, 12}}), exact_settings(20000));
    EXPECT_NE(doc.find("                     1         2         3\n"
                       "           1                   -         +\n"
                       "           2         -                   +\n"
                       "           3         +         +          \n"),
              std::string::npos)
        << doc;
    std::string const dashes(35, '-');
    EXPECT_NE(doc.find("|         1|         1|         2|\n" + dashes + "\n"), std::string::npos) << doc;
}

TEST_F(ExactTestE2E, XmlLabelListEscapesNames)
{
    std::string project = haplotypic_project({{5, 3, 0}, {2, 4, 4}});
    project.replace(project.find("\"S1\""), 4, "\"S&1\"");
    write_file("p.tvp", project);
    std::string settings = exact_settings(2000);
    settings.replace(settings.find("XMLOutput=0"), 11, "XMLOutput=1");
    write_file("p.tvs", settings);
    ASSERT_EQ(tavicore({"p.tvp", "p.tvs"}).status, 0);
    std::string const doc = read_file("p.res/p.xml");
    EXPECT_NE(doc.find("<exactTestPopLabels time="), std::string::npos) << doc;
    EXPECT_NE(doc.find("Label  \tPopulation name\n-----  \t---------------\n  1\tS&amp;1\n  2\tS2\n\n"
                       "</exactTestPopLabels> <data>\n"),
              std::string::npos)
        << doc;
}

}  // namespace
