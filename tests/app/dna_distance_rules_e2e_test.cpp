// End-to-end runs of the DNA distances on alignments with ambiguity codes,
// missing data and gaps: the distances that the result document prints
// ("Inter-haplotypic distance matrix") for each code, and the log lines of a
// pair that a distance refuses, which name the pair and the cause.
//
// Expected distances, worked out once in python3 from the published
// formulas (Jukes & Cantor 1969, Kimura 1980, Tamura 1992, Tajima & Nei
// 1984, Tamura & Nei 1993), with the base frequencies of the whole sample
// (every A, C, G and T of every copy) and the site rules of the manual
// (settings.md, "Distances per site"); the command is beside each table.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/tavicore_fixture.h"

namespace {

std::string dna_project(std::vector<std::string> const& sequences)
{
    std::string text = "[Profile]\n  Title=\"rules\"\n  NbSamples=1\n  DataType=DNA\n  GenotypicData=0\n"
                       "  LocusSeparator=NONE\n  MissingData='?'\n[Data]\n[[Samples]]\n  SampleName=\"S\"\n"
                       "  SampleSize=" +
                       std::to_string(sequences.size()) + "\n  SampleData={\n";
    for (std::size_t i = 0; i < sequences.size(); ++i)
        text += "    s" + std::to_string(i + 1) + " 1 " + sequences[i] + "\n";
    return text + "}\n";
}

class DnaDistanceRulesEndToEnd : public TavicoreTest {
protected:
    // Runs the project with DistanceMethod=code and returns the printed
    // distance between sequences s<row> and s<column> (row > column), or
    // "" when the document has no such matrix line.
    std::string printed_distance(std::string const& project, int code, int row, int column)
    {
        write_file("d.tvp", project);
        write_file("d.tvs", "TaskNumber=2\nXMLOutput=0\nAllowedLevelOfMissingData=0.5\nDistanceMethod=" +
                                std::to_string(code) + "\nPrintHaplDistMat=1\n");
        std::filesystem::remove_all("d.res");
        EXPECT_EQ(tavicore({"d.tvp", "d.tvs", "run_silent"}).status, 0);
        std::string const doc = read_file("d.res/d.htm");
        std::size_t const matrix = doc.find("Inter-haplotypic distance matrix");
        if (matrix == std::string::npos) return "";
        std::string const label = "\n      s" + std::to_string(row) + " ";
        std::size_t const line = doc.find(label, matrix);
        if (line == std::string::npos) return "";
        std::istringstream cells(doc.substr(line + label.size(), doc.find('\n', line + 1) - line - label.size()));
        std::string cell;
        for (int k = 0; k < column && cells >> cell;) ++k;
        return cell;
    }
};

struct PrintedCase {
    int code;
    int row;
    int column;
    char const* printed;
};

// C against K (G or T) is one certain difference in 10 sites, of either
// kind: codes 0 to 3 and 5 count it, Kimura 2P and Tamura as a
// transition. Tamura with the sample's G+C 11/19: -e ln(1 - 0.1/e),
// e = 2 g (1 - g), 0.11192; Kimura 2P -0.5 ln(0.8) = 0.11157 (python3 -c
// "import math; g=11/19; e=2*g*(1-g); print(-e*math.log(1-0.1/e),
// -0.5*math.log(0.8))"). Tajima-Nei and Tamura-Nei compare only two bases
// or the same letter: the site is left out, the pair has no difference and
// reads 0. No "-0.0000" anywhere.
TEST_F(DnaDistanceRulesEndToEnd, MixedCodeAgainstABaseItDoesNotAllowByCode)
{
    std::string const project = dna_project({"CCGTACGTAC", "KCGTACGTAC"});
    for (PrintedCase const c : {PrintedCase{0, 2, 1, "1.0000"}, PrintedCase{1, 2, 1, "0.1073"},
                                PrintedCase{2, 2, 1, "0.1116"}, PrintedCase{3, 2, 1, "0.1000"},
                                PrintedCase{5, 2, 1, "0.1119"}, PrintedCase{4, 2, 1, "0.0000"},
                                PrintedCase{6, 2, 1, "0.0000"}}) {
        EXPECT_EQ(printed_distance(project, c.code, c.row, c.column), c.printed) << "code " << c.code;
        EXPECT_EQ(read_file("d.res/d.htm").find("-0.0000"), std::string::npos) << "code " << c.code;
    }
}

// '?' (a site kept under AllowedLevelOfMissingData=0.5) and N at site 8 of
// sequence 2, which differs from sequence 1 by one transition and one
// transversion: both letters are a site without difference for codes 1, 2,
// 3 and 5, so the pair's distances are those of 2 differences over 10
// sites. Tamura with G+C 21/39: 0.23424 (python3 -c "import math;
// e=2*(21/39)*(18/39); print(-e*math.log(1-0.1/e-0.1)-0.5*(1-e)*math.log(0.8))");
// Jukes-Cantor of p = 0.2 0.23262, Kimura 2P of P = Q = 0.1 0.23412.
TEST_F(DnaDistanceRulesEndToEnd, QuestionMarkAndNAreOneRule)
{
    for (char const* unknown : {"?", "N"}) {
        std::string const project =
            dna_project({"ACGTACGTAC", std::string("GCGTACG") + unknown + "AA", "ACGTGCGTAC", "ACCTACGTAC"});
        for (PrintedCase const c : {PrintedCase{3, 2, 1, "0.2000"}, PrintedCase{1, 2, 1, "0.2326"},
                                    PrintedCase{2, 2, 1, "0.2341"}, PrintedCase{5, 2, 1, "0.2342"}}) {
            EXPECT_EQ(printed_distance(project, c.code, c.row, c.column), c.printed)
                << unknown << ", code " << c.code;
        }
    }
}

// The pair's site where s2 holds K against C, beside a pair without a
// difference there (s3) and one holding '?' there (s4); all three differ
// from s1 by A-G and C-T at sites 1 and 2. Tajima-Nei (4) and Tamura-Nei
// (6) leave the K site out as they leave the '?' site out: s2-s1 = s4-s1,
// 2 differences over 19 sites, s3-s1 over 20. Base frequencies of the
// sample A 17, C 19, G 23, T 19 of 78; python3 from the formulas of Tajima
// & Nei 1984 (p = n/L, h = 1/2 sum x_ij^2/(g_i g_j), b = (1 - sum g^2 +
// p^2/h)/2, d = -b ln(1 - p/b)) and Tamura & Nei 1993 (a = 0): 19 sites
// 0.11829 and 0.11838, 20 sites 0.11166 and 0.11173.
TEST_F(DnaDistanceRulesEndToEnd, TajimaNeiAndTamuraNeiLeaveAMixedCodeOut)
{
    std::string const project = dna_project(
        {"ACGTACGTACGTACGTACGC", "GTGTACGTACGTACGTACGK", "GTGTACGTACGTACGTACGC", "GTGTACGTACGTACGTACG?"});
    for (PrintedCase const c :
         {PrintedCase{4, 2, 1, "0.1183"}, PrintedCase{4, 4, 1, "0.1183"}, PrintedCase{4, 3, 1, "0.1117"},
          PrintedCase{6, 2, 1, "0.1184"}, PrintedCase{6, 4, 1, "0.1184"}, PrintedCase{6, 3, 1, "0.1117"}})
        EXPECT_EQ(printed_distance(project, c.code, c.row, c.column), c.printed)
            << "code " << c.code << ", s" << c.row << "-s" << c.column;
}

// The MissingData character '?', an unknown letter X and N against a gap,
// at the two last sites of s1 where s2 holds gaps; s3 holds bases there, so
// that the columns are sites. Over the 18 other sites s2 differs from s1 by
// A-G, C-T and G-T. '?' and X differ from a gap by nothing: codes 0 to 3
// keep the two sites without a difference (3, 3/20), N is an indel against
// it (5, 5/20); Jukes-Cantor and Kimura 2P keep them all three ways (JC
// -0.75 ln(1 - 4/3 x 3/20) = 0.16736, K2P P = 0.1, Q = 0.05:
// 0.5 ln(1/0.75) + 0.25 ln(1/0.9) = 0.17018); Tamura, Tajima-Nei and
// Tamura-Nei leave them out (18 sites). Base frequencies A 15, C 15, G 12,
// T 14 of 56 (G+C 27/56); python3 from the published formulas: Tamura
// P = 2/18, Q = 1/18 0.19218, Tajima-Nei 0.19853, Tamura-Nei 0.19235.
TEST_F(DnaDistanceRulesEndToEnd, MissingDataAndUnknownLetterAgainstAGapByCode)
{
    struct Case {
        char const* held;   // s1's last two sites
        int code;
        char const* printed;
    };
    std::vector<Case> const cases = {
        {"??", 0, "3.0000"}, {"XX", 0, "3.0000"}, {"NN", 0, "5.0000"}, {"??", 3, "0.1500"}, {"XX", 3, "0.1500"},
        {"NN", 3, "0.2500"}, {"??", 1, "0.1674"}, {"NN", 1, "0.1674"}, {"??", 2, "0.1702"}, {"NN", 2, "0.1702"},
        {"??", 5, "0.1922"}, {"NN", 5, "0.1922"}, {"??", 4, "0.1985"}, {"NN", 4, "0.1985"}, {"??", 6, "0.1924"},
        {"NN", 6, "0.1924"}};
    for (Case const& c : cases) {
        std::string const project = dna_project({std::string("ACGTACGTACGTACGTAC") + c.held,
                                                 "GCGTACGTACTTACGTAT--", "ACGTACGTACGTACGTACAC"});
        EXPECT_EQ(printed_distance(project, c.code, 2, 1), c.printed) << c.held << ", code " << c.code;
    }
}

// A letter that is no base nor code (X) stands for an unknown character as
// the MissingData character does: at the two last sites s1 and s2 hold X
// against X, or X against '?', and every code leaves the sites out as it
// leaves out '?' against '?' (s3 and s4 hold bases there, so the columns
// are usable sites at AllowedLevelOfMissingData 0.5). s2 differs from s1 by
// A-T and C-T over the 10 other sites: 2/10 = 0.2000 with code 3, 2 with
// code 0; the other codes print for X what they print for '?'. N against N
// is a site (2/12 = 0.1667 with code 3).
TEST_F(DnaDistanceRulesEndToEnd, UnknownLetterAgainstAnUnknownCharacterIsNoSite)
{
    auto project = [](char const* s1, char const* s2) {
        return dna_project({std::string("ACGTACGTAC") + s1, std::string("ACGTACGTTT") + s2, "ACGTACGTACAC",
                            "ACGTACGTACGT"});
    };
    EXPECT_EQ(printed_distance(project("XX", "XX"), 3, 2, 1), "0.2000");
    EXPECT_EQ(printed_distance(project("XX", "XX"), 0, 2, 1), "2.0000");
    EXPECT_EQ(printed_distance(project("NN", "NN"), 3, 2, 1), "0.1667");
    for (int code = 0; code <= 6; ++code) {
        std::string const questionMarks = printed_distance(project("??", "??"), code, 2, 1);
        ASSERT_FALSE(questionMarks.empty()) << "code " << code;
        EXPECT_EQ(printed_distance(project("XX", "XX"), code, 2, 1), questionMarks) << "X against X, code " << code;
        EXPECT_EQ(printed_distance(project("X?", "?X"), code, 2, 1), questionMarks) << "X against ?, code " << code;
    }
}

// Gaps, as the manual's table states them: s3 and s2 hold a gap at the same
// two sites and differ at 3 others, s2 and s1 differ at 2 sites by bases and
// at 2 by a gap against a base. The proportion (3) keeps the gap/gap sites
// (3/20) and counts a gap against a base (4/20); Jukes-Cantor (1) leaves the
// gap/gap sites out (JC of 3/18 = 0.18849) and takes a gap against a base as
// a site without difference (JC of 2/20 = 0.10733); Tajima-Nei (4) and
// Tamura-Nei (6) take the 18 sites holding two bases: s3-s2 0.19925 and
// 0.19259, s2-s1 0.12508 and 0.12462 with the sample's base frequencies
// (python3 from the formulas of Tajima & Nei 1984 and Tamura & Nei 1993
// over the sites of two bases, run once).
TEST_F(DnaDistanceRulesEndToEnd, GapsByCode)
{
    std::string const project = dna_project({"ACGTACGTACGTACGTACGA", "GCGTACGTACGTAC--ACGC",
                                             "ACGTACGTACTTAC--ACGT", "ACGTNCGTACGTACGAACGA"});
    for (PrintedCase const c :
         {PrintedCase{3, 3, 2, "0.1500"}, PrintedCase{3, 2, 1, "0.2000"}, PrintedCase{1, 3, 2, "0.1885"},
          PrintedCase{1, 2, 1, "0.1073"}, PrintedCase{4, 3, 2, "0.1993"}, PrintedCase{4, 2, 1, "0.1251"},
          PrintedCase{6, 3, 2, "0.1926"}, PrintedCase{6, 2, 1, "0.1246"}})
        EXPECT_EQ(printed_distance(project, c.code, c.row, c.column), c.printed)
            << "code " << c.code << ", s" << c.row << "-s" << c.column;
}

struct RefusalCase {
    int code;
    std::vector<std::string> sequences;
    std::vector<char const*> logged;   // lines of the log, in this order
    char const* absent;                // a text the log must not hold ("" none)
    char const* documented = "";       // the result document's line on the refused pairs ("" not checked)
};

void PrintTo(RefusalCase const& c, std::ostream* os) { *os << "code " << c.code; }

class RefusedPairEndToEnd : public TavicoreTest, public ::testing::WithParamInterface<RefusalCase> {};

// A refused pair is named in the log with the cause the numbers show, as a
// WARNING but under Tamura's distance (code 5), whose line is an ERROR, and
// the run ends with status 0 under each, as reading-results.md says: s2
// differs from s1 by a transversion at each of its 8 sites in a sample of
// 25 % of each base, which is divergence, not composition; a sample
// without G is composition. Every refused pair is named, in row order, up
// to 30; past them the log counts the others, and the document says that
// the log names them.
TEST_P(RefusedPairEndToEnd, LogNamesThePairAndTheCause)
{
    RefusalCase const& c = GetParam();
    write_file("r.tvp", dna_project(c.sequences));
    write_file("r.tvs", "TaskNumber=2\nXMLOutput=0\nDistanceMethod=" + std::to_string(c.code) + "\n");
    ASSERT_EQ(tavicore({"r.tvp", "r.tvs", "run_silent"}).status, 0);
    std::string const log = read_file("r.res/Tavimoro_log.txt");
    std::size_t at = 0;
    for (char const* line : c.logged) {
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << log;
    }
    if (*c.absent != '\0') {
        EXPECT_EQ(log.find(c.absent), std::string::npos) << log;
    }
    if (*c.documented != '\0') {
        std::string const doc = read_file("r.res/r.htm");
        EXPECT_NE(doc.find(std::string("\n") + c.documented + "\n"), std::string::npos) << doc;
    }
}

std::vector<std::string> const divergent = {"ACGTACGT", "CATGCATG"};
std::vector<std::string> const without_g = {"ACTAACTA", "ACTCACTA", "ACTAACTC"};

// The manual's rare G (reading-results.md): 32 A, 1 G, 30 C, 37 T; the
// second sequence has G at 6 of the A sites, the third T at 3 of the C
// sites. Base frequencies over the 300 bases: A 0.30, G 0.03, C 0.29,
// T 0.38.
std::vector<std::string> rare_g()
{
    std::string const a = std::string(32, 'A') + "G" + std::string(30, 'C') + std::string(37, 'T');
    std::string b = a, c = a;
    b.replace(0, 6, "GGGGGG");
    c.replace(33, 3, "TTT");
    return {a, b, c};
}

// Three sequences close to one another and a fourth, s4, far from each:
// by the manual's Tamura-Nei terms (reading-results.md) with the sample's
// base frequencies, s4 has no distance to s1, s2 or s3, and the other
// pairs have one (python3 in the reproducer of this case lists a-z, b-z,
// c-z only).
std::vector<std::string> const one_far = {"ACGTACGTACGTACGTACGTACGTACGTACGTACGTACGT",
                                          "ACGTACGTACGTACGTACGTACGTACGTACGTACGTACGC",
                                          "ACGTACGTACGTACGTACGTACGTACGTACGTACGTATGC",
                                          "GTACGTACTACGTACGTACGTACGCATGTACACGTACGTA"};

// Eight copies of one sequence (s1 to s8) and five of one that differs at
// every site (s9 to s13): Jukes and Cantor refuses the 8 x 5 = 40 pairs
// between them (p = 1, at or above 0.75). In row order s9, s10 and s11
// with s1 to s8 (24 pairs), then s12 with s1 to s6 are the first 30.
std::vector<std::string> forty_refused()
{
    std::vector<std::string> sequences(8, "ACGTACGT");
    sequences.insert(sequences.end(), 5, "CATGCATG");
    return sequences;
}

INSTANTIATE_TEST_SUITE_P(
    ByCode, RefusedPairEndToEnd,
    ::testing::Values(
        RefusalCase{6, divergent,
                    {"WARNING: Tamura and Nei distance between sequences \"s2\" and \"s1\" of sample \"S\" not "
                     "computed: the sequences are too divergent for the correction (8 differences over 8 sites, "
                     "p = 1.0000; with the sample's base frequencies C 0.2500, T 0.2500, A 0.2500, G 0.2500 a "
                     "term whose logarithm it takes is 0 or below)\n",
                     "from function \"PopulDNA::compute_distance_matrix(ofstream)\" : distance matrix could not "
                     "be computed\n"},
                    "nucleotide composition too unbalanced"},
        RefusalCase{6, rare_g(),
                    {"WARNING: Tamura and Nei distance between sequences \"s2\" and \"s1\" of sample \"S\" not "
                     "computed: the sequences are too divergent for the correction (6 differences over 100 sites, "
                     "p = 0.0600; with the sample's base frequencies C 0.2900, T 0.3800, A 0.3000, G 0.0300 a "
                     "term whose logarithm it takes is 0 or below)\n"},
                    "nucleotide composition too unbalanced"},
        RefusalCase{5, divergent,
                    {"ERROR: Tamura distance between sequences \"s2\" and \"s1\" of sample \"S\" not computed: the "
                     "sequences are too divergent for the correction (0 transitions and 8 transversions over 8 "
                     "sites, P = 0.0000, Q = 1.0000; with the sample's G+C content g = 0.5000 it needs "
                     "1 - P / (2 g (1 - g)) - Q and 1 - 2Q above 0)\n"},
                    "nucleotide composition too unbalanced"},
        RefusalCase{4, divergent,
                    {"from function \"PopulDNA::tajnei_dist(s1, s2)\" : sequences too divergent for Tajima-Nei "
                     "correction\n",
                     "WARNING: Tajima and Nei distance between sequences \"s2\" and \"s1\" of sample \"S\" not "
                     "computed: the sequences are too divergent for the correction (8 differences over 8 sites, "
                     "p = 1.0000, beyond what it allows with the sample's base frequencies C 0.2500, T 0.2500, "
                     "A 0.2500, G 0.2500)\n"},
                    ""},
        RefusalCase{6, without_g,
                    {"from function \"PopulDNA::tamnei_dist(s1,s2)\" : nucleotide composition too unbalanced for "
                     "Tamura-Nei correction\n",
                     "WARNING: Tamura and Nei distance between sequences \"s2\" and \"s1\" of sample \"S\" not "
                     "computed: the sample's nucleotide composition is too unbalanced for the correction (base G "
                     "not found in the sample: C 0.3333, T 0.2500, A 0.4167, G 0.0000; it needs all four "
                     "bases)\n"},
                    ""},
        RefusalCase{1, divergent,
                    {"from function \"PopulDNA::jk_dist()\" : sequences too divergent for Jukes and Cantor "
                     "correction\n",
                     "WARNING: Jukes and Cantor distance between sequences \"s2\" and \"s1\" of sample \"S\" not "
                     "computed: the sequences are too divergent for the correction (8 differences over 8 sites, "
                     "p = 1.0000; it needs p below 0.75)\n"},
                    ""},
        RefusalCase{6, one_far,
                    {"WARNING: Tamura and Nei distance between sequences \"s4\" and \"s1\" of sample \"S\" not "
                     "computed: the sequences are too divergent for the correction (",
                     "WARNING: Tamura and Nei distance between sequences \"s4\" and \"s2\" of sample \"S\" not "
                     "computed: the sequences are too divergent for the correction (",
                     "WARNING: Tamura and Nei distance between sequences \"s4\" and \"s3\" of sample \"S\" not "
                     "computed: the sequences are too divergent for the correction (",
                     "from function \"PopulDNA::compute_distance_matrix(ofstream)\" : distance matrix could not "
                     "be computed\n"},
                    "more pairs",
                    "Tamura and Nei distance not computed for 3 pairs of sequences (the log names each and says "
                    "why)"},
        RefusalCase{1, forty_refused(),
                    {"distance between sequences \"s9\" and \"s1\" of sample \"S\" not computed",
                     "distance between sequences \"s11\" and \"s8\" of sample \"S\" not computed",
                     "distance between sequences \"s12\" and \"s6\" of sample \"S\" not computed",
                     "WARNING: Jukes and Cantor distance not computed for 10 more pairs of sequences of sample "
                     "\"S\" (the first 30 are named above)\n",
                     "from function \"PopulDNA::compute_distance_matrix(ofstream)\" : distance matrix could not "
                     "be computed\n"},
                    "sequences \"s12\" and \"s7\"",
                    "Jukes and Cantor distance not computed for 40 pairs of sequences (the log names the first 30 "
                    "and says why, and counts the others)"}),
    [](::testing::TestParamInfo<RefusalCase> const& info) {
        return "Code" + std::to_string(info.param.code) + "Case" + std::to_string(info.index);
    });

// The molecular diversity and the mismatch distribution each build the
// sample's matrix: where both take one distance they build the same refused
// matrix, and the log names its refused pairs once (the first 30 of the 40
// that Jukes and Cantor refuses, and a count of the 10 others), while each
// analysis says that its matrix could not be computed. Where the mismatch
// distribution takes another distance (Kimura 2P, which refuses the same
// 40 pairs: 8 transversions over 8 sites), that matrix's refusals are
// named too.
TEST_F(DnaDistanceRulesEndToEnd, SameRefusedMatrixIsNamedOncePerSample)
{
    auto count = [](std::string const& text, std::string const& part) {
        int n = 0;
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    };
    struct Case {
        int mismatchCode;
        int jukesCantor, kimura;   // pairs named by each
    };
    for (Case const c : {Case{1, 30, 0}, Case{2, 30, 30}}) {
        write_file("r.tvp", dna_project(forty_refused()));
        write_file("r.tvs", "TaskNumber=6\nXMLOutput=0\nDistanceMethod=1\nMismatchDistanceMethod=" +
                                std::to_string(c.mismatchCode) + "\nMismatchDemogExp=1\nNumBootExpDem=0\n");
        std::filesystem::remove_all("r.res");
        ASSERT_EQ(tavicore({"r.tvp", "r.tvs", "run_silent"}).status, 0);
        std::string const log = read_file("r.res/Tavimoro_log.txt");
        SCOPED_TRACE("mismatch code " + std::to_string(c.mismatchCode) + "\n" + log);
        EXPECT_EQ(count(log, "WARNING: Jukes and Cantor distance between sequences"), c.jukesCantor);
        EXPECT_EQ(count(log, "sequences too divergent for Jukes and Cantor correction"), c.jukesCantor);
        EXPECT_EQ(count(log, "WARNING: Kimura 2P distance between sequences"), c.kimura);
        EXPECT_EQ(count(log, "10 more pairs of sequences of sample \"S\""), c.kimura > 0 ? 2 : 1);
        EXPECT_EQ(count(log, "distance matrix could not be computed"), 2);
    }
}

}  // namespace
