// End-to-end runs of the mismatch and neutrality blocks of a DNA sample
// through the tavicore binary: the reference sample F-D1 (four gene copies,
// two haplotypes at two differences) with tasks 4, 64, 128, 256 and 16384,
// their batch summary lines, and the sudden-expansion fit with its
// bootstrap in an XML result document.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/result_numbers.h"
#include "app/tavicore_fixture.h"

namespace {

char const* const fd1_project = R"([Profile]
  Title="Reference sample FD1"
  NbSamples=1
  DataType=DNA
  GenotypicData=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[HaplotypeDefinition]]
  HaplListName="fd1"
  HaplList={
    a ACGTACGTAC
    b ACGTGCGTAA
}
[[Samples]]
  SampleName="FD1"
  SampleSize=4
  SampleData={
    a 3
    b 1
}
)";

std::string neutrality_settings(int xml, int bootstrap)
{
    return "TaskNumber=16836\nXMLOutput=" + std::to_string(xml) +
           "\nNumSimulFuTest=1000\nNumIterationsNeutralityTests=1000\nMismatchDemogExp=1\nNumBootExpDem=" +
           std::to_string(bootstrap) +
           "\nMismatchDistanceMethod=0\nDeletionWeight=1\nTransitionWeight=1\nTranversionWeight=1\n"
           "AllowedLevelOfMissingData=0.05\n";
}

class NeutralityEndToEnd : public TavicoreTest {};

// Values worked out by hand in the statistics tests: D = -0.70990 (vcftools
// --TajimaD gives the same), theta(pi) = 1, E[k | theta 1] = 25/12, Fs =
// ln 3, homozygosity 0.5 with theta(Hom) 0.746568, F = 10/16; the mismatch
// pairs are 3 at 0 and 3 at 2 (mean 1, variance 1.2).
TEST_F(NeutralityEndToEnd, ReferenceSampleFD1)
{
    write_file("FD1.tvp", fd1_project);
    write_file("FD1.tvs", neutrality_settings(0, 0));
    write_file("glbstreams.txt", "summary tables\n_TAJIMA_ _FU_FS_ _EWENS_WATTERSON_ _CHAKRABORTY_ _MISMATCH_\n");
    TavicoreRun const r = tavicore({"FD1.tvp", "FD1.tvs", "run_silent"});
    ASSERT_EQ(r.status, 0);
    std::string const doc = read_file("FD1.res/FD1.htm");
    for (char const* line : {
             "Tajima's D                            : -0.70990",
             "No. of simulations                    :     1000",
             "Theta(Pi)                    :     1.00000",
             "Exp. No. of alleles          :     2.08333",
             "Fs                           :     1.09861",
             "Observed Homozygosity        :     0.50000",
             "Exp. No. of alleles          :     1.89853",
             "P(exactly k alleles)         :     0.45693",
             "P(k or more alleles)         :     0.66616",
             "Observed F value                       :     0.62500",
             "Mismatch observed mean              :        1.000",
             "Mismatch observed variance          :        1.200",
             "        #Diff     Observed    Model Freq.",
         })
        EXPECT_NE(doc.find(line), std::string::npos) << line << "\n" << doc;

    std::string const id = "\"FD1.res/FD1.tvp\"\t\"FD1\"\t";
    std::string const tajima = read_file("tajima.sum");
    EXPECT_NE(tajima.find(id + "4\t2\t"), std::string::npos) << tajima;
    EXPECT_NE(tajima.find("\t1000\n"), std::string::npos) << tajima;
    EXPECT_NE(read_file("fu_fs.sum").find(id + "4\t2\t1.000000\t1.098612\t"), std::string::npos)
        << read_file("fu_fs.sum");
    // The Chakraborty and Ewens-Watterson lines give their values with 5
    // significant digits (precision 5, the stream's default notation).
    EXPECT_NE(read_file("chakra.sum").find(id + "4\t2\t0.5\t1.8985\t0.45693\t0.66616\n"), std::string::npos)
        << read_file("chakra.sum");
    // No haplotypes were merged: no original count (NA).
    EXPECT_NE(read_file("ewens.sum").find(id + "4\tNA\t2\t0.625\t"), std::string::npos) << read_file("ewens.sum");
    EXPECT_NE(read_file("only_mismatch_sp.txt").find(id + "3\t0\t3\n"), std::string::npos)
        << read_file("only_mismatch_sp.txt");
}

TEST_F(NeutralityEndToEnd, BootstrapInAnXmlDocument)
{
    write_file("FD1.tvp", fd1_project);
    write_file("FD1.tvs", neutrality_settings(1, 100));
    TavicoreRun const r = tavicore({"FD1.tvp", "FD1.tvs", "run_silent"});
    ASSERT_EQ(r.status, 0);
    std::string const doc = read_file("FD1.res/FD1.xml");
    EXPECT_NE(doc.find("Based on 100 replicates"), std::string::npos) << doc;
    for (std::string name : {"mismatchDemogExp", "mismatchDemogExpCI_0.010000", "mismatchDemogExpCI_0.050000",
                             "mismatchDemogExpCI_0.100000"}) {
        std::size_t const open = doc.find("<" + name + " ");
        std::size_t const close = doc.find("</" + name + ">");
        ASSERT_NE(open, std::string::npos) << name;
        ASSERT_NE(close, std::string::npos) << name;
        EXPECT_LT(open, close) << name;
        EXPECT_EQ(doc.find("<" + name + " ", open + 1), std::string::npos) << name;
    }
}

// Pairs that differ at 500 sites or more count like any other: in the
// observed mean, in the fit's table (classes 0 .. the largest difference
// and the empty class after it), in the raggedness index of the summary
// table and in mismatch.sum. Each row: sequences of `sites` sites, each
// the base A but for the runs of another base listed, with its copies.
// Worked out by hand, with f the relative frequencies of the classes and
// Harpending's r = sum over the classes (f_i - f_{i-1})^2 written as
// sum_{k=2..h+2} (f_k - f_{k-1})^2 + f_{h+2}^2 (a lone class of frequency
// f adds f^2 going up and f^2 coming down, class 0 only coming down):
// - four sequences whose six pairs differ at 100, 400, 500, 600, 600 and
//   1000 sites: mean 3200 / 6 = 533.333, r = 4 x 2/36 + 2 x 4/36 = 16/36;
// - three copies of one sequence and one 700 sites apart: pairs 3 at 0 and
//   3 at 700, mean 2100 / 6 = 350, r = 1/4 + 1/4 + 1/4 = 0.75.
TEST_F(NeutralityEndToEnd, PairsOfFiveHundredDifferencesOrMoreAreCounted)
{
    struct Run {
        char base;
        int from, length;
    };
    struct Sequence {
        int copies;
        std::vector<Run> runs;
    };
    struct Case {
        char const* what;
        int sites;
        std::vector<Sequence> sequences;
        char const* mean;
        std::vector<std::pair<int, int>> pairs;   // {class, pairs}, the classes holding pairs
        char const* raggedness;
    };
    std::vector<Case> const cases = {
        {"six pairs, one at 1000 differences", 1200,
         {{1, {}}, {1, {{'C', 0, 100}}}, {1, {{'G', 0, 600}}}, {1, {{'T', 600, 400}}}},
         "533.333", {{100, 1}, {400, 1}, {500, 1}, {600, 2}, {1000, 1}}, "0.44444"},
        {"three copies and one 700 sites apart", 800, {{3, {}}, {1, {{'C', 0, 700}}}}, "350.000",
         {{0, 3}, {700, 3}}, "0.75000"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string project = "[Profile]\n  Title=\"distant\"\n  NbSamples=1\n  DataType=DNA\n  GenotypicData=0\n"
                              "  LocusSeparator=NONE\n  MissingData='?'\n[Data]\n[[Samples]]\n  SampleName=\"S\"\n";
        int copies = 0;
        std::string data;
        for (std::size_t i = 0; i < c.sequences.size(); ++i) {
            std::string text(static_cast<std::size_t>(c.sites), 'A');
            for (Run const& r : c.sequences[i].runs)
                text.replace(static_cast<std::size_t>(r.from), static_cast<std::size_t>(r.length),
                             static_cast<std::size_t>(r.length), r.base);
            data += "    h" + std::to_string(i) + " " + std::to_string(c.sequences[i].copies) + " " + text + "\n";
            copies += c.sequences[i].copies;
        }
        write_file("m.tvp", project + "  SampleSize=" + std::to_string(copies) + "\n  SampleData={\n" + data + "}\n");
        write_file("m.tvs", "TaskNumber=4\nXMLOutput=0\nMismatchDemogExp=1\nNumBootExpDem=0\n");
        write_file("glbstreams.txt", "summary files\n_MISMATCH_\n");
        std::filesystem::remove("mismatch.sum");
        TavicoreRun const r = tavicore({"m.tvp", "m.tvs", "run_silent"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        std::string const doc = read_file("m.res/m.htm");
        EXPECT_NE(doc.find(std::string("Mismatch observed mean              :      ") + c.mean), std::string::npos)
            << doc;
        int const last = c.pairs.back().first;

        // The fit's table: one row per class 0 .. last + 1, with the pairs
        // observed.
        std::size_t const head = doc.find("        #Diff     Observed    Model Freq.\n");
        ASSERT_NE(head, std::string::npos) << doc;
        std::istringstream rows(doc.substr(head));
        std::string line;
        std::getline(rows, line);
        std::getline(rows, line);
        std::map<int, int> observed;
        int classes = 0;
        while (std::getline(rows, line) && line.find("---") == std::string::npos) {
            double cls = 0, obs = 0;
            std::istringstream(line) >> cls >> obs;
            EXPECT_EQ(cls, classes) << line;
            if (obs != 0) observed[static_cast<int>(cls)] = static_cast<int>(obs);
            ++classes;
        }
        EXPECT_EQ(classes, last + 2);
        EXPECT_EQ(observed, (std::map<int, int>(c.pairs.begin(), c.pairs.end())));

        std::size_t const summary = doc.find("\nMismatch analysis\n", doc.find("== Summary of computations"));
        ASSERT_NE(summary, std::string::npos);
        std::size_t const ragged = doc.find(" Raggedness index ", summary);
        ASSERT_NE(ragged, std::string::npos);
        std::istringstream cells(doc.substr(ragged + 18, doc.find('\n', ragged) - ragged - 18));
        std::string value;
        cells >> value;
        EXPECT_EQ(value, c.raggedness);

        // mismatch.sum: the counts of classes 0 .. last end the sample's line.
        std::istringstream sums(read_file("mismatch.sum"));
        std::string sampleLine;
        for (std::string l; std::getline(sums, l);)
            if (l.find("\t\"S\"\t") != std::string::npos) sampleLine = l;
        std::vector<std::string> fields;
        std::istringstream split(sampleLine);
        for (std::string f; std::getline(split, f, '\t');) fields.push_back(f);
        ASSERT_GT(fields.size(), static_cast<std::size_t>(last + 1)) << sampleLine;
        std::map<int, int> summed;
        std::size_t const first = fields.size() - static_cast<std::size_t>(last + 1);
        for (std::size_t k = first; k < fields.size(); ++k)
            if (fields[k] != "0") summed[static_cast<int>(k - first)] = std::stoi(fields[k]);
        EXPECT_EQ(summed, (std::map<int, int>(c.pairs.begin(), c.pairs.end())));
    }
}

// Four DNA samples of 60 sites: Star20 and Star60, n copies each differing
// from AAA... at its own site (k = n, every pair 2 apart: theta(pi) = 2);
// Same, 3 + 1 copies of one sequence under two names (k = 2, theta(pi) =
// 0, S = 0); Single, one haplotype (k = 1).
std::string star_project()
{
    std::string const L60(60, 'A');
    auto star = [&](int n) {
        std::string text = "  SampleName=\"Star" + std::to_string(n) + "\"\n  SampleSize=" + std::to_string(n) +
                           "\n  SampleData={\n";
        for (int i = 0; i < n; ++i) {
            std::string s = L60;
            s[static_cast<std::size_t>(i)] = 'G';
            text += "    s" + std::to_string(n) + "_" + std::to_string(i) + " 1 " + s + "\n";
        }
        return text + "}\n";
    };
    return "[Profile]\n  Title=\"Fu tail\"\n  NbSamples=4\n  DataType=DNA\n  GenotypicData=0\n"
           "  LocusSeparator=NONE\n  MissingData='?'\n[Data]\n[[Samples]]\n" +
           star(20) + star(60) + "  SampleName=\"Same\"\n  SampleSize=4\n  SampleData={\n    a 3 " + L60 +
           "\n    b 1 " + L60 + "\n}\n  SampleName=\"Single\"\n  SampleSize=3\n  SampleData={\n    c 3 " +
           std::string(60, 'C') + "\n}\n";
}

// A row of the across-sample neutrality table: label right-aligned in 60,
// cells in 12.
std::string neutrality_row(std::string const& label, std::vector<std::string> const& cells)
{
    std::string row = std::string(60 - label.size(), ' ') + label;
    for (std::string const& c : cells) row += std::string(12 - c.size(), ' ') + c;
    return row + "\n";
}

// Fs far in the lower tail, and the values that cannot be computed. Fs
// from exact integers in python3 (Stirling numbers, both tails of the Ewens
// distribution of K summed exactly): -31.51720 for n = 20, -151.15022 for
// n = 60 at theta 2 (1 - P(K < k) printed -27.14768 and -25.94460). E[k |
// theta] = sum_{i<n} theta / (theta + i): 5.29072 and 7.39253, and 1 at
// theta 0. Same has no Fs (no pairwise difference) and no Tajima's P (no
// segregating site); Single's Fu test cannot be computed (one allele).
// Mean and s.d. are over the values only (python3 statistics.stdev).
TEST_F(NeutralityEndToEnd, FsInTheTailAndValuesNotComputed)
{
    write_file("p.tvp", star_project());
    write_file("p.tvs", "TaskNumber=16448\nXMLOutput=0\nNumSimulFuTest=10\n");
    write_file("glbstreams.txt", "title\n_TAJIMA_ _FU_FS_\n");
    TavicoreRun const r = tavicore({"p.tvp", "p.tvs", "run_silent"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::string const doc = read_file("p.res/p.htm");
    for (char const* line : {
             "Fs                           :   -31.51720\n",
             "Fs                           :  -151.15022\n",
             "Fs                           :        N.A.\n",
             "Prob(sim_Fs &lt;=obs_Fs)        :        N.A.\n",
             "P(D simul &lt; D obs)                    :     N.A.\n",
             "Fu's Fs test cannot be computed if only one allele in sample\n",
         })
        EXPECT_NE(doc.find(line), std::string::npos) << line << "\n" << doc;
    EXPECT_EQ(doc.find("340282346638528859811704183484516925440"), std::string::npos) << doc;
    std::size_t const table = doc.find("Fu's FS test\n");
    ASSERT_NE(table, std::string::npos) << doc;
    EXPECT_NE(doc.find(neutrality_row("Exp. no. of alleles",
                                      {"5.29072", "7.39253", "1.00000", "N.A.", "4.56108", "3.25813"}),
                       table),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find(neutrality_row("FS", {"-31.51720", "-151.15022", "N.A.", "N.A.", "-91.33371", "84.59332"}),
                       table),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find(neutrality_row("Tajima's D p-value", {"0.00000", "0.00000", "N.A.", "N.A.", "0.00000", "0.00000"})),
              std::string::npos)
        << doc;

    // The batch summaries: NA where no value was computed, never a marker.
    std::string const fu = read_file("fu_fs.sum");
    EXPECT_NE(fu.find("\"Star20\"\t20\t20\t2.000000\t-31.517195\t"), std::string::npos) << fu;
    EXPECT_NE(fu.find("\"Star60\"\t60\t60\t2.000000\t-151.150216\t"), std::string::npos) << fu;
    EXPECT_NE(fu.find("\"Same\"\t4\t2\t0.000000\tNA\tNA\tNA\t10\n"), std::string::npos) << fu;
    EXPECT_EQ(fu.find("340282346638528859811704183484516925440"), std::string::npos) << fu;
    std::string const tajima = read_file("tajima.sum");
    EXPECT_NE(tajima.find("\"Same\"\t4\t0\t0.000000\t0.000000\tNA\tNA\tNA\tNA\t10\n"),
              std::string::npos)
        << tajima;
}

// The Ewens-Watterson test of FREQUENCY samples of 12 gene copies in 4
// classes counts the random samples whose F ties with the observed one (5,
// 4, 2, 1 is rflp.tvp's South1, where 0.2536 was printed). Exact P(F <= F
// observed) by the Ewens sampling formula in python3 (partitions of 12 into
// 4 parts weighing prod_j 1 / (j^a_j a_j!), compared by integer sums of
// squares): 0.30138, 0.44359, 0.22396, 0.09189. Tolerance 4 standard
// errors of 20,000 random samples. The section cites Slatkin's exact test
// for neutrality, not his paper on linkage disequilibrium.
TEST_F(NeutralityEndToEnd, EwensWattersonTiesAndSlatkinsExactTest)
{
    struct Case {
        char const* classes;
        double exactP;
    } const cases[] = {{"5 4 2 1", 0.30138}, {"6 3 2 1", 0.44359}, {"4 4 2 1", 0.22396}, {"3 3 3 1", 0.09189}};
    std::string project = "[Profile]\n  Title=\"ew ties\"\n  NbSamples=4\n  DataType=FREQUENCY\n"
                          "  GenotypicData=0\n[Data]\n[[Samples]]\n";
    int sample = 0;
    for (Case const& c : cases) {
        project += "  SampleName=\"S" + std::to_string(++sample) + "\"\n  SampleSize=12\n  SampleData={\n";
        std::istringstream counts(c.classes);
        int h = 0;
        for (int count; counts >> count;) project += "    h" + std::to_string(++h) + " " + std::to_string(count) + "\n";
        project += "}\n";
    }
    int const R = 20000;
    write_file("e.tvp", project);
    write_file("e.tvs", "TaskNumber=128\nXMLOutput=0\nNumIterationsNeutralityTests=" + std::to_string(R) + "\n");
    TavicoreRun const r = tavicore({"e.tvp", "e.tvs", "run_silent"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::string const doc = read_file("e.res/e.htm");
    std::string const label = "Pr(rand F &lt;= obs F)                    :";
    std::size_t at = 0;
    for (Case const& c : cases) {
        at = doc.find(label, at);
        ASSERT_NE(at, std::string::npos) << doc;
        at += label.size();
        double const P = std::stod(doc.substr(at, 12));
        EXPECT_NEAR(P, c.exactP, 4.0 * std::sqrt(c.exactP * (1 - c.exactP) / R)) << c.classes;
    }
    EXPECT_NE(doc.find("An exact test for neutrality based on the Ewens sampling distribution"), std::string::npos)
        << doc;
    EXPECT_EQ(doc.find("Linkage disequilibrium in growing and stable populations"), std::string::npos) << doc;
}


// The across-sample row "Exp. no. of alleles" of Chakraborty's test holds
// the values of the Chakraborty sections, not those of Fu's test, which
// runs after it and expects its number of alleles from another theta
// (example.tvp: 3.22870 against Fu's 2.52415 in P1).
TEST_F(NeutralityEndToEnd, ChakrabortyRowHoldsItsOwnExpectedAlleles)
{
    write_file("example.tvp", read_file(std::string(TAVICORE_EXAMPLES) + "/example.tvp"));
    write_file("e.tvs", "TaskNumber=16640\nXMLOutput=0\nNumSimulFuTest=10\n");
    TavicoreRun const r = tavicore({"example.tvp", "e.tvs", "run_silent"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::string const doc = read_file("example.res/example.htm");
    std::string const label = "Exp. No. of alleles          :";
    std::vector<std::string> cells;
    for (std::size_t at = doc.find("== Chakraborty's test"); at != std::string::npos;
         at = doc.find("== Chakraborty's test", at + 1)) {
        std::size_t const line = doc.find(label, at);
        ASSERT_NE(line, std::string::npos) << doc;
        std::istringstream value(doc.substr(line + label.size(), 20));
        std::string cell;
        value >> cell;
        cells.push_back(cell);
    }
    ASSERT_EQ(cells.size(), 4u) << doc;
    EXPECT_EQ(cells[0], "3.22870");
    std::size_t const table = doc.find("Chakraborty's test\n");
    ASSERT_NE(table, std::string::npos) << doc;
    std::string const row = neutrality_row("Exp. no. of alleles", cells);
    EXPECT_NE(doc.find(row.substr(0, row.size() - 1), table), std::string::npos) << doc;
}

// Tajima's test where D is undefined, and the pi of the across-sample
// table, with Fu's test running after Tajima's. Samples: n2 (two copies, S
// = 1: e1 = e2 = 0), gaponly (a gap, no substitution: S = 0), n8 (6 + 2
// copies, S = 1: pi = 12/28, D = 0.33350) and gapped (2 + 1 + 1 copies, the
// last with a gap: S = 1, pi = 4/6 without the indel, D = 1.63299, while
// Fu's distances count the indel: pi 7/6). D by Tajima's (1989) formula in
// python3; Mean and s.d. by python3 statistics over the defined values.
TEST_F(NeutralityEndToEnd, TajimasUndefinedDAndTheTestsOwnPi)
{
    write_file("t.tvp", R"([Profile]
  Title="tajima undefined"
  NbSamples=4
  DataType=DNA
  GenotypicData=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[HaplotypeDefinition]]
  HaplListName="h"
  HaplList={
    a ACGTACGTAC
    b ACGTACGTAT
    d ACGTAC-TAC
    e AC-TACGTAT
}
[[Samples]]
  SampleName="n2"
  SampleSize=2
  SampleData={
    a 1
    b 1
}
  SampleName="gaponly"
  SampleSize=6
  SampleData={
    a 4
    d 2
}
  SampleName="n8"
  SampleSize=8
  SampleData={
    a 6
    b 2
}
  SampleName="gapped"
  SampleSize=4
  SampleData={
    a 2
    b 1
    e 1
}
)");
    write_file("t.tvs", "TaskNumber=16448\nXMLOutput=0\nNumSimulFuTest=20\nDeletionWeight=1.0\n"
                        "TransitionWeight=1.0\nTranversionWeight=1.0\n");
    write_file("glbstreams.txt", "title\n_TAJIMA_\n");
    TavicoreRun const r = tavicore({"t.tvp", "t.tvs", "run_silent"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::string const doc = read_file("t.res/t.htm");
    for (char const* name : {"n2", "gaponly"}) {
        std::size_t const section = doc.find(std::string("== Tajima's test of selective neutrality : (") + name);
        ASSERT_NE(section, std::string::npos) << doc;
        std::size_t const end = doc.find("P(D simul", section);
        std::string const text = doc.substr(section, end - section);
        EXPECT_NE(text.find("Tajima's D                            :     N.A.\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Mean D                                :     N.A.\n"), std::string::npos) << text;
    }
    EXPECT_EQ(doc.find("Tajima's D                            :  0.00000"), std::string::npos) << doc;
    std::size_t const table = doc.find("Tajima's D test\n");
    ASSERT_NE(table, std::string::npos) << doc;
    EXPECT_NE(doc.find(neutrality_row("Pi", {"1.00000", "0.00000", "0.42857", "0.66667", "0.52381", "0.42056"}),
                       table),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find(neutrality_row("Tajima's D", {"N.A.", "N.A.", "0.33350", "1.63299", "0.98325", "0.91888"}),
                       table),
              std::string::npos)
        << doc;
    // The batch summary writes the same pi and NA for the same D.
    std::string const tajima = read_file("tajima.sum");
    EXPECT_NE(tajima.find("\"gapped\"\t4\t1\t0.545455\t0.666667\t1.632993\t"), std::string::npos) << tajima;
    EXPECT_NE(tajima.find("\"n2\"\t2\t1\t1.000000\t1.000000\tNA\t"), std::string::npos) << tajima;
}

// Eight sequences of `sites` sites, all 'A' but 12 segregating sites 'G' in
// the first 50,000: every third one carried by three sequences, the others
// by one.
std::string long_alignment_project(int sites)
{
    std::vector<std::string> seqs(8, std::string(static_cast<std::size_t>(sites), 'A'));
    int k = 0;
    for (int site = 1000; site < 49000; site += 4000, ++k)
        for (int c = 0; c < (k % 3 != 0 ? 1 : 3); ++c) seqs[static_cast<std::size_t>((k + c) % 8)][site] = 'G';
    std::string text = "[Profile]\n  Title=\"long\"\n  NbSamples=1\n  DataType=DNA\n  GenotypicData=0\n"
                       "  LocusSeparator=NONE\n  MissingData='?'\n[Data]\n[[Samples]]\n  SampleName=\"S\"\n"
                       "  SampleSize=8\n  SampleData={\n";
    for (std::size_t i = 0; i < seqs.size(); ++i) text += "    h" + std::to_string(i) + " 1 " + seqs[i] + "\n";
    return text + "}\n";
}

// The text after `label` up to the end of its line, or "missing".
std::string value_of(std::string const& doc, std::string const& label)
{
    std::size_t const at = doc.find(label);
    if (at == std::string::npos) return "missing";
    std::size_t const from = doc.find_first_not_of(' ', at + label.size());
    return doc.substr(from, doc.find_first_of(" \n", from) - from);
}

// The same data at 60,000 and at 1,100,000 sites (the extra sites all
// constant, more than a string assignment takes): the simulated samples of
// Tajima's test (Fu's test simulates its samples the same way) are held
// whole at both lengths, so D and its P value agree, the P value within
// Monte-Carlo error (two shares of 200 samples differ by a s.d. of at most
// (2 * 0.25 / 200)^(1/2) = 0.05; 0.2 is four of them).
TEST_F(NeutralityEndToEnd, MegabaseAlignmentKeepsItsSimulatedSamples)
{
    std::map<int, std::string> docs;
    for (int sites : {60000, 1100000}) {
        std::string const name = "p" + std::to_string(sites);
        write_file(name + ".tvp", long_alignment_project(sites));
        write_file(name + ".tvs",
                   "TaskNumber=64\nXMLOutput=0\nNumSimulFuTest=200\nAllowedLevelOfMissingData=0.05\n");
        TavicoreRun const r = tavicore({name + ".tvp", name + ".tvs", "run_silent"});
        ASSERT_EQ(r.status, 0) << r.out;
        docs[sites] = read_file(name + ".res/" + name + ".htm");
    }
    std::string const& shorter = docs[60000];
    std::string const& longer = docs[1100000];
    char const* const d = "Tajima's D                            : ";
    EXPECT_EQ(value_of(longer, d), value_of(shorter, d));
    char const* const p = "P(D simul &lt; D obs)                    : ";
    double a = 0.0, b = 0.0;
    ASSERT_TRUE(result_numbers::is_number(value_of(shorter, p), a)) << shorter;
    ASSERT_TRUE(result_numbers::is_number(value_of(longer, p), b)) << longer;
    EXPECT_NEAR(a, b, 0.2);
}

}  // namespace
