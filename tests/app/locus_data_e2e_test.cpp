// End-to-end runs of the microsatellite and standard (frequency) sequences
// of analyses through the tavicore binary: the per-locus table with the
// allele-size columns, the molecular diversity sections and their summary
// lines, a size beyond a double that leaves them and the mismatch
// distribution without values, the refusals of the neutrality tests, the
// frequency-data refusals, the theta notices of standard data, recessive
// standard data, and a 17-sample, 9-locus microsatellite project with
// missing data under every per-sample task.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <tuple>

#include "app/tavicore_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string project(char const* profile, char const* samples, int numSamples = 1)
{
    return "[Profile]\n  Title=\"Locus data\"\n  NbSamples=" + std::to_string(numSamples) + "\n" + profile +
           "  MissingData='?'\n[Data]\n[[Samples]]\n" + samples;
}

char const* const microsat_haplotypes = "  DataType=MICROSAT\n  GenotypicData=0\n  LocusSeparator=WHITESPACE\n";

class LocusDataEndToEnd : public TavicoreTest {
protected:
    std::string run(std::string const& text, std::string const& settings,
                    std::string const& streams = "_MOLECULAR_DIVERSITY_ _THETA_ _GENE_DIVERSITY_")
    {
        write_file("P.tvp", text);
        write_file("P.tvs", "XMLOutput=0\nAllowedLevelOfMissingData=0.05\n" + settings);
        write_file("glbstreams.txt", "summary tables\n" + streams + "\n");
        TavicoreRun const r = tavicore({"P.tvp", "P.tvs", "run_silent"});
        EXPECT_EQ(r.status, 0);
        return read_file("P.res/P.htm");
    }
};

// Alleles 100, 104, 106: range 6, statistic 3 / 7; expected heterozygosity
// 3/2 (1 - 3/9) = 1.
TEST_F(LocusDataEndToEnd, MicrosatelliteSizeColumns)
{
    std::string const doc = run(project(microsat_haplotypes,
                                         "  SampleName=\"M\"\n  SampleSize=3\n  SampleData={\n"
                                         "    a 1 100\n    b 1 104\n    c 1 106\n}\n"),
                                "TaskNumber=1\n");
    EXPECT_TRUE(has_line(doc, "           gene     Num.        Exp.   Allelic        G-W")) << doc;
    EXPECT_TRUE(has_line(doc, "     1         3         3   1.00000         6     0.42857")) << doc;
    EXPECT_TRUE(has_line(doc, "No. haplotypes           : 3")) << doc;
    EXPECT_TRUE(has_line(read_file("gen_div.sum"), "\"P.res/P.tvp\"\t\"M\"\t3\t3\tNA\t1\t1\t1\t1.000000"));
}

// The sizes 0 and 2147483647, the smallest and the largest the analyses
// take, span the whole int range: range 2147483647 - 0 = 2147483647, and
// the statistic 3 / 2147483648 = 1.4e-9 prints 0.00000 (its range + 1 once
// overflowed an int).
TEST_F(LocusDataEndToEnd, MicrosatelliteSizeColumnsAtTheLargestSize)
{
    std::string const doc = run(project(microsat_haplotypes,
                                        "  SampleName=\"M\"\n  SampleSize=3\n  SampleData={\n"
                                        "    a 1 0\n    b 1 2147483647\n    c 1 100\n}\n"),
                                "TaskNumber=1\n");
    EXPECT_TRUE(has_line(doc, "     1         3         3   1.00000 2147483647     0.00000")) << doc;
}

// Haplotypes (12, 20) and (15, 20): one locus differs, pi = 1 with
// V = (3*2*3 + 2*9) / 36 = 1; per usable locus 0.5 with
// V = 3 * 0.5 / 6 + 18 * 0.25 / 18 = 0.5, s.d. 0.707107. All copies differ:
// no theta(Hom), whose summary value is NA, like the estimators
// microsatellites have not.
TEST_F(LocusDataEndToEnd, MicrosatelliteMolecularDiversity)
{
    std::string const doc = run(project(microsat_haplotypes,
                                        "  SampleName=\"M\"\n  SampleSize=2\n  SampleData={\n"
                                        "    a 1 12 20\n    b 1 15 20\n}\n"),
                                "TaskNumber=2\nComputeTheta=15\n");
    for (char const* line : {
             "Distance method                     : No. of different alleles",
             "Mean number of pairwise differences :     1.000000 +/-     1.000000",
             "Average gene diversity over loci    :     0.500000 +/-     0.707107",
             "Unable to compute some theta values for microsatellite data type",
             "Unable to compute theta(Hom) when all gene copies are different",
         })
        EXPECT_TRUE(has_line(doc, line)) << line << "\n" << doc;
    std::string const id = "\"P.res/P.tvp\"\t\"M\"\t";
    EXPECT_TRUE(has_line(read_file("mold_div.sum"),
                         id + "NA\tNA\tNA\t0.05\tNA\tNA\tNA\tNA\t1\tNA\t2\tNA\tNA\t1.000000\t0.500000"));
    EXPECT_TRUE(has_line(read_file("theta.sum"), id + "NA\t(Hom)\tNA\t(k)\tNA\t(S)\tNA\t(Pi)"));
}

// The section counts different alleles whatever DistanceMethod says, and
// says so beside the distance it used when the settings ask for another:
// (12, 20) and (15, 20) differ at one locus, pi = 1 (under the squared size
// difference the pair would lie at 9).
TEST_F(LocusDataEndToEnd, MicrosatelliteMolecularDiversityNamesAnUnusedDistanceSetting)
{
    struct Case {
        char const* method;
        char const* note;   // "" for none
    };
    Case const cases[] = {
        {"0", ""},
        {"1",
         "(DistanceMethod=1, Sum of squared size difference, is not used by these indices:\n"
         " they always count different alleles)\n"},
        {"3", "(DistanceMethod=3 is not used by these indices:\n they always count different alleles)\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.method);
        std::string const doc = run(project(microsat_haplotypes,
                                            "  SampleName=\"M\"\n  SampleSize=2\n  SampleData={\n"
                                            "    a 1 12 20\n    b 1 15 20\n}\n"),
                                    std::string("TaskNumber=2\nDistanceMethod=") + c.method + "\n");
        std::string const used = "Distance method                     : No. of different alleles\n";
        EXPECT_NE(doc.find(used + c.note + "Mean number of pairwise differences :     1.000000 +/-     1.000000\n"),
                  std::string::npos)
            << doc;
        if (*c.note == '\0') {
            EXPECT_EQ(doc.find("is not used by these indices"), std::string::npos);
        }
    }
}

// Under the squared difference in repeat numbers the one pair of (12, 20)
// and (15, 20) lies at 3^2 + 0 = 9: classes 0 to 8 empty, class 9 holding
// the pair, mean 9 and variance 0 (no expansion fit). The moment fit is
// then theta0 = 0, tau = 9, whose expected counts are the Poisson
// e^-9 9^d / d!: 0.000 at 0, 0.132 at 8 and 9 (python3: math.exp(-9)*9**d/math.factorial(d)).
TEST_F(LocusDataEndToEnd, MicrosatelliteMismatchDistribution)
{
    std::string const doc = run(project(microsat_haplotypes,
                                        "  SampleName=\"M\"\n  SampleSize=2\n  SampleData={\n"
                                        "    a 1 12 20\n    b 1 15 20\n}\n"),
                                "TaskNumber=4\nMismatchDistanceMethod=1\n");
    EXPECT_NE(doc.find("== Mismatch distribution : (M)\n"), std::string::npos) << doc;
    EXPECT_TRUE(has_line(doc, "       0       0       0.000")) << doc;
    EXPECT_TRUE(has_line(doc, "       8       0       0.132")) << doc;
    EXPECT_TRUE(has_line(doc, "       9       1       0.132")) << doc;
    EXPECT_EQ(doc.find("\n      10 "), std::string::npos) << doc;
    EXPECT_TRUE(has_line(doc, "Mismatch observed mean              :        9.000")) << doc;
    EXPECT_TRUE(has_line(doc, "Mismatch observed variance          :        0.000")) << doc;
    EXPECT_EQ(read_file("P.res/Tavimoro_log.txt").find("not available"), std::string::npos);
}

// A size of 309 nines is a whole number, read as such, but its value is
// beyond a double: the distance matrix is refused in both sections, which
// then give no value where they gave those of the pairs filled before the
// refusal (a mean of 5/6, the pairs with d in class 0).
TEST_F(LocusDataEndToEnd, MicrosatelliteSizeBeyondADoubleGivesNoDistances)
{
    std::string const samples = "  SampleName=\"M\"\n  SampleSize=4\n  SampleData={\n"
                                "    a 1 100 20\n    b 1 104 22\n    c 1 106 20\n    d 1 " +
                                std::string(309, '9') + " 22\n}\n";
    std::string const doc = run(project(microsat_haplotypes, samples.c_str()),
                                "TaskNumber=6\nMismatchDistanceMethod=0\nMismatchDemogExp=1\n");
    for (char const* line : {
             "Mean number of pairwise differences :         N.A. +/-         N.A.",
             "Average gene diversity over loci    :         N.A. +/-         N.A.",
             "Mismatch observed mean              :         N.A.",
             "Mismatch observed variance          :         N.A.",
             "    No mismatch distribution: the distance matrix could not be computed,",
         })
        EXPECT_TRUE(has_line(doc, line)) << line << "\n" << doc;
    EXPECT_EQ(doc.find("#Diff."), std::string::npos) << doc;
    std::string const log = read_file("P.res/Tavimoro_log.txt");
    EXPECT_EQ(log.find("is not a whole number"), std::string::npos) << log;
    EXPECT_NE(log.find("ERROR # 2] from function \"PopulMicrosat::compute_distance_matrix()\" : microsatellite "
                       "allele not coded as an integer value"),
              std::string::npos)
        << log;
    EXPECT_TRUE(has_line(read_file("mold_div.sum"),
                         "\"P.res/P.tvp\"\t\"M\"\tNA\tNA\tNA\t0.05\tNA\tNA\tNA\tNA\t2\tNA\t2\tNA\tNA\tNA\tNA"));
}

// Two samples of three loci in one group, the AMOVA and the pairwise
// comparisons on the sum of squared size differences; b2 holds the given
// size at locus 1.
std::string two_samples_with_size(std::string const& size)
{
    return project(microsat_haplotypes,
                   ("  SampleName=\"S1\"\n  SampleSize=4\n  SampleData={\n"
                    "    a1 1 100 200 150\n    a2 1 102 200 151\n    a3 1 104 198 150\n    a4 1 100 202 152\n}\n"
                    "  SampleName=\"S2\"\n  SampleSize=4\n  SampleData={\n"
                    "    b1 1 100 200 150\n    b2 1 " +
                    size +
                    " 200 150\n    b3 1 102 204 150\n    b4 1 100 200 152\n}\n"
                    "[[Structure]]\n  StructureName=\"g\"\n  NbGroups=1\n  Group={\n    \"S1\"\n    \"S2\"\n  }\n")
                       .c_str(),
                   2);
}

// The number after the label at the start of a line of text, NaN when the
// text holds no such line.
double value_after(std::string const& text, std::string const& label)
{
    std::size_t const at = text.find("\n" + label);
    if (at == std::string::npos) return std::nan("");
    return std::strtod(text.c_str() + at + 1 + label.size(), nullptr);
}

// The largest size the analyses take is 2147483647. At it the squared size
// differences of b2 (about 4.6e18) give finite sums of squares: within the
// samples sum_p (1/n_p) sum_{i<j} d_ij = 3.4587641863292923e18 (python3,
// exact fractions over the pairs of the two samples, then float()), printed
// to the unit (the tolerance, 1e-12 of the value, covers the sums' order).
// A size of 211 digits is finite, but its square is not: the matrix is
// refused as that of a size beyond a double is, the size named in the log,
// no AMOVA and no pairwise table, and no "inf" or "nan" in any file the run
// writes.
TEST_F(LocusDataEndToEnd, MicrosatelliteSizeBoundInTheAmovaAndPairwiseComparisons)
{
    std::string const settings = "TaskNumber=1536\nDistanceMethodAMOVA=1\nHaplAMOVA=1\nNumPermutationsAMOVA=10\n"
                                 "ComputePairwiseFST=1\nPrintFstVals=1\nNumPermutationsFST=10\n"
                                 "PrintMissIntermatchs=1\n";
    std::string const streams = "_AMOVA_RES_ _PAIRWISE_DIST_";
    std::string doc = run(two_samples_with_size("2147483647"), settings, streams);
    EXPECT_NEAR(value_after(doc, " populations      6 "), 3.4587641863292923e18, 1e-12 * 3.4587641863292923e18)
        << doc;
    EXPECT_EQ(read_file("P.res/Tavimoro_log.txt").find("is larger than"), std::string::npos);

    fs::remove_all("P.res");
    doc = run(two_samples_with_size("1" + std::string(210, '0')), settings, streams);
    EXPECT_EQ(doc.find("Source of"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("PXY P value"), std::string::npos) << doc;
    EXPECT_TRUE(has_line(read_file("P.res/Tavimoro_log.txt"),
                         "\tAllele size \"100000000000... (211 digits)\" of haplotype \"b2\" at locus 1 is larger "
                         "than 2147483647, the largest size the analyses take: no distances between haplotypes are "
                         "computed"));
    for (auto const& file : fs::recursive_directory_iterator("."))
        if (file.is_regular_file()) {
            std::istringstream words(read_file(file.path().string()));
            for (std::string word; words >> word;)
                EXPECT_FALSE(word == "inf" || word == "-inf" || word == "nan" || word == "-nan")
                    << word << " in " << file.path();
        }
}

// Ewens-Watterson and Chakraborty on standard haplotypes 3 x (A, B) and
// 1 x (C, B): F = (3/4)^2 + (1/4)^2 = 0.625. (The run preparation drops
// both tasks for microsatellite projects.)
TEST_F(LocusDataEndToEnd, StandardDataEwensWattersonAndChakraborty)
{
    std::string const doc = run(project("  DataType=STANDARD\n  GenotypicData=0\n  LocusSeparator=WHITESPACE\n",
                                        "  SampleName=\"M\"\n  SampleSize=4\n  SampleData={\n"
                                        "    a 3 A B\n    b 1 C B\n}\n"),
                                "TaskNumber=384\nNumIterationsNeutralityTests=100\n");
    EXPECT_NE(doc.find("== Ewens-Watterson tests of selective neutrality : (M)\n"), std::string::npos) << doc;
    EXPECT_TRUE(has_line(doc, "Observed F value                       :     0.62500")) << doc;
    EXPECT_NE(doc.find("== Chakraborty's test of selective neutrality : (M)\n"), std::string::npos) << doc;
    EXPECT_TRUE(has_line(doc, "Observed Homozygosity        :     0.50000")) << doc;
}

// STANDARD genotypic data of unknown phase, one locus: AA 3, AC 1, AG 4,
// CC 2, CG 0, GG 2. Exact P of Levene's conditional distribution, summed
// by enumerating every table of allele counts A 11, C 5, G 8 (python, the
// probabilities at most the observed one): 0.065379, within 4 s.d. of the
// chain (its printed s.d.) + 0.003. Without
// MakeHWExactTest the locus row stays empty, as the test is off by default.
TEST_F(LocusDataEndToEnd, StandardGenotypicHardyWeinberg)
{
    std::ostringstream samples;
    samples << "  SampleName=\"S\"\n  SampleSize=12\n  SampleData={\n";
    int id = 0;
    for (auto const& [a, b, n] : {std::tuple{'A', 'A', 3}, {'A', 'C', 1}, {'A', 'G', 4}, {'C', 'C', 2}, {'G', 'G', 2}})
        for (int i = 0; i < n; ++i) samples << "    i" << ++id << " 1 " << a << "\n          " << b << "\n";
    samples << "}\n";
    std::string const text =
        project("  DataType=STANDARD\n  GenotypicData=1\n  GameticPhase=0\n  LocusSeparator=WHITESPACE\n",
                samples.str().c_str());
    std::string const rule(72, '-');
    std::string doc = run(text, "TaskNumber=32\nMarkovChainStepsHW=100000\nMarkovChainDememorisationStepsHW=1000\n");
    EXPECT_NE(doc.find("Steps done\n" + rule + "\n\n" + rule + "\n"), std::string::npos) << doc;

    doc = run(text, "TaskNumber=32\nMakeHWExactTest=1\nMarkovChainStepsHW=100000\n"
                    "MarkovChainDememorisationStepsHW=1000\n");
    std::size_t const row = doc.find("\n    1      12       0.41667      0.66304");
    ASSERT_NE(row, std::string::npos) << doc;
    std::istringstream values(doc.substr(row + 1));
    double locus = 0, genotypes = 0, observed = 0, expected = 0, p = 0, sd = 0;
    values >> locus >> genotypes >> observed >> expected >> p >> sd;
    EXPECT_GT(sd, 0.0) << doc;
    EXPECT_NEAR(p, 0.065379, 4 * sd + 0.003) << doc;   // the chain's own s.d., as the exact-test checks use
}

// A locus whose observed table the chain never visits again: 40
// individuals, 20 A/A and 20 B/B. Its probability among the tables of 40 A
// and 40 B is 40! 40! 40! / (80! 20! 20!) = 1.3e-12 (python3, from the
// formula of Levene 1949), so 10,100 steps after a burn-in of 1,000 find
// no table at most as probable: P 0 with an s.d. of 0, and a note beneath
// the row says what that 0 means. Locus 2 (10 C/C, 20 C/D, 10 D/D) is at
// its expected heterozygosity, P near 1: no note.
TEST_F(LocusDataEndToEnd, HardyWeinbergChainWithoutHitSaysSo)
{
    std::ostringstream samples;
    samples << "  SampleName=\"S\"\n  SampleSize=40\n  SampleData={\n";
    for (int i = 0; i < 40; ++i) {
        char const first = i < 20 ? 'A' : 'B';
        char const c1 = i < 30 ? 'C' : 'D';
        char const c2 = i < 10 ? 'C' : 'D';
        samples << "    i" << i + 1 << " 1 " << first << " " << c1 << "\n          " << first << " " << c2 << "\n";
    }
    samples << "}\n";
    std::string const text =
        project("  DataType=STANDARD\n  GenotypicData=1\n  GameticPhase=0\n  LocusSeparator=WHITESPACE\n",
                samples.str().c_str());
    std::string const doc = run(text, "TaskNumber=32\nMakeHWExactTest=1\nMarkovChainStepsHW=10000\n"
                                      "MarkovChainDememorisationStepsHW=1000\n");
    // Expected heterozygosity 80/79 x 1/2 = 0.50633 at both loci.
    std::string const row1 = "\n    1      40       0.00000      0.50633    0.00000  0.00000       10100\n";
    std::string const note =
        " Note: no table at most as probable as the observed one was visited in the 10100 steps: P reads 0 with an "
        "s.d. of 0, which is no precision and no bound (a chain that mixes slowly misses such tables even where P "
        "is many times 1/10100); a longer chain (MarkovChainStepsHW) resolves it\n";
    EXPECT_NE(doc.find(row1 + note + "    2      40       0.50000      0.50633"), std::string::npos) << doc;
    // The README's size rule: 73 bytes for the row of a polymorphic locus,
    // 273 for the note and twice the digits of its steps.
    EXPECT_EQ(row1.size() - 1, 73u);
    EXPECT_EQ(note.size(), 273u + 2 * 5);
    EXPECT_EQ(doc.find("Note:", doc.find("    2      40       0.50000")), std::string::npos) << doc;
    EXPECT_NE(read_file("P.res/Tavimoro_log.txt").find("Note: Hardy-Weinberg exact test, sample S, locus 1: no table"),
              std::string::npos);
}

// The exact test of linkage on haplotypes, of a table its chain never
// visits again: 40 A C and 40 G T have probability 1 / C(80, 40) = 9.3e-24
// among the tables of their margins (by hand), so 1,000 steps find no table
// at most as probable: P 0 with an s.d. of 0, and the note beneath the
// pair's line, as under the Hardy-Weinberg test.
TEST_F(LocusDataEndToEnd, LinkageChainWithoutHitSaysSo)
{
    std::string const text =
        project("  DataType=STANDARD\n  GenotypicData=0\n  LocusSeparator=WHITESPACE\n",
                "  SampleName=\"S\"\n  SampleSize=80\n  SampleData={\n    h1 40 A C\n    h2 40 G T\n}\n");
    std::string const doc = run(text, "TaskNumber=16\nMakeExactTestLD=1\nMarkovChainStepsLD=1000\n"
                                      "MarkovChainDememorisationStepsLD=100\n");
    std::size_t const row = doc.find("Pair (0, 1) Exact P=0  +-  0 (");
    ASSERT_NE(row, std::string::npos) << doc;
    EXPECT_EQ(doc.find(" Note: no table at most as probable as the observed one was visited in the ", row),
              doc.find('\n', row) + 1)
        << doc;
    EXPECT_NE(read_file("P.res/Tavimoro_log.txt")
                  .find("Note: linkage disequilibrium exact test, sample S, pair (0, 1): no table"),
              std::string::npos);
}

// With ComputeMissDataFreq the pooled allele counts are rebuilt sample by
// sample with the missing-data state as an allele: at locus 1, S1 holds
// A 2, ? 1, C 1 of 4 copies and S2 A 2, C 1 of 3; at locus 2 S2 holds one
// missing copy of 3.
TEST_F(LocusDataEndToEnd, MissingDataCountedAsAnAllele)
{
    (void)run(project("  DataType=STANDARD\n  GenotypicData=0\n  LocusSeparator=WHITESPACE\n",
                      "  SampleName=\"S1\"\n  SampleSize=4\n  SampleData={\n"
                      "    a 2 A B\n    b 1 ? B\n    c 1 C B\n}\n"
                      "  SampleName=\"S2\"\n  SampleSize=3\n  SampleData={\n    d 2 A B\n    e 1 C ?\n}\n",
                      2),
              "TaskNumber=1\nComputeMissDataFreq=1\nComputeAllAlleleFreqs=1\nAllowedLevelOfMissingData=0.5\n");
    EXPECT_EQ(read_file("P.res/AllFreqLocus_1.txt"), "      Allele       Pop_1       Pop_2\n"
                                                      "           ?     0.25000     0.00000\n"
                                                      "           A     0.50000     0.66667\n"
                                                      "           C     0.25000     0.33333\n");
    EXPECT_NE(read_file("P.res/AllAlleleFreqs.txt").find("Locus_2\t?\t0\t0.33333\t"), std::string::npos);
}

TEST_F(LocusDataEndToEnd, MicrosatellitesRefuseTajimaAndFu)
{
    std::string const doc = run(project(microsat_haplotypes,
                                        "  SampleName=\"M\"\n  SampleSize=2\n  SampleData={\n"
                                        "    a 1 12 20\n    b 1 15 20\n}\n"),
                                "TaskNumber=16448\n");
    EXPECT_NE(doc.find("\n\n Tajima's test is not possible for Microsatellite data\n\n\n"), std::string::npos) << doc;
    EXPECT_NE(doc.find("\n\n Fu's Fs test is not possible for Microsatellite data\n\n\n"), std::string::npos) << doc;
    EXPECT_LT(doc.find("Tajima's test is not"), doc.find("Fu's Fs test is not"));
}

// Frequency data: no molecular diversity ("none" twice on the summary
// line), and the mismatch distribution is refused after its heading.
TEST_F(LocusDataEndToEnd, FrequencyDataRefusals)
{
    std::string const doc = run(project("  DataType=FREQUENCY\n  GenotypicData=0\n",
                                        "  SampleName=\"F\"\n  SampleSize=3\n  SampleData={\n    f1 2\n    f2 1\n}\n"),
                                "TaskNumber=6\n");
    EXPECT_NE(doc.find("Mismatch distribution cannot be computed \nin case of FREQUENCY data type.\n"),
              std::string::npos)
        << doc;
    EXPECT_EQ(doc.find("Mean number of pairwise differences"), std::string::npos);
    std::string const row = read_file("mold_div.sum");
    EXPECT_NE(row.find("\"P.res/P.tvp\"\t\"F\"\tNA\tNA\tNA\t0.05\tNA\tNA\tNA\tNA\t0\tNA\t0\tNA\tNA"
                       "\tNA\tNA\n"),
              std::string::npos)
        << row;
}

// Standard data: copies AB, AB, AC differ at one locus in two of the
// three pairs: pi = 2/3, V = (3*3*4*2/3 + 2*15*4/9) / 84 = 4/9, s.d. 2/3.
// Theta(S) and theta(Pi) cannot be computed.
TEST_F(LocusDataEndToEnd, StandardDataThetaNotices)
{
    std::string const doc = run(project("  DataType=STANDARD\n  GenotypicData=0\n  LocusSeparator=WHITESPACE\n",
                                        "  SampleName=\"S\"\n  SampleSize=3\n  SampleData={\n"
                                        "    s1 2 A B\n    s2 1 A C\n}\n"),
                                "TaskNumber=2\nComputeTheta=15\n");
    for (char const* line : {
             "Mean number of pairwise differences           :     0.666667 +/-     0.666667",
             "Unable to compute theta(S) for standard data type ",
             "Unable to compute theta(Pi) for standard data type ",
         })
        EXPECT_TRUE(has_line(doc, line)) << line << "\n" << doc;
    EXPECT_NE(doc.find("Theta(Hom) :"), std::string::npos) << doc;
    EXPECT_NE(doc.find("Theta(k) :"), std::string::npos) << doc;
}

TEST_F(LocusDataEndToEnd, RecessiveStandardData)
{
    std::string const doc = run(project("  DataType=STANDARD\n  GenotypicData=0\n  LocusSeparator=WHITESPACE\n",
                                        "  SampleName=\"S\"\n  SampleSize=3\n  SampleData={\n"
                                        "    s1 2 A B\n    s2 1 A C\n}\n"),
                                "TaskNumber=3\nRecessiveAllelesEM=1\n");
    EXPECT_NE(doc.find("Most standard diversity indices cannot be computed \nfor recessive data\n\n"
                       "No. of gene copies in sample       : 3\n"),
              std::string::npos)
        << doc;
    EXPECT_NE(doc.find("Molecular diversity indices cannot be computed \nfor recessive data\n"), std::string::npos);
    EXPECT_EQ(read_file("gen_div.sum").find("\"S\""), std::string::npos);
}

// 17 samples of 3 to 6 individuals typed at 9 loci, about one allele in
// twelve missing, unknown phase; every per-sample task and the distance
// matrix.
TEST_F(LocusDataEndToEnd, SeventeenSamplesOfNineLociWithMissingData)
{
    std::mt19937 gen(11);
    std::ostringstream samples;
    char const* const sizes[] = {"100", "102", "104", "106", "110"};
    auto allele = [&] { return gen() % 12 == 0 ? "?" : sizes[gen() % 5]; };
    for (int s = 1; s <= 17; ++s) {
        int const n = 3 + static_cast<int>(gen() % 4);
        samples << "  SampleName=\"pop" << s << "\"\n  SampleSize=" << n << "\n  SampleData={\n";
        for (int i = 0; i < n; ++i) {
            samples << "    i" << s << "_" << i << " 1";
            for (int l = 0; l < 9; ++l) samples << " " << allele();
            samples << "\n         ";
            for (int l = 0; l < 9; ++l) samples << " " << allele();
            samples << "\n";
        }
        samples << "}\n";
    }
    std::string const doc =
        run(project("  DataType=MICROSAT\n  GenotypicData=1\n  GameticPhase=0\n  LocusSeparator=WHITESPACE\n",
                    samples.str().c_str(), 17),
            // The linkage test of unphased genotypes runs the EM on every
            // permutation of every pair of loci: short runs keep this quick.
            "TaskNumber=18943\nComputeTheta=15\nPrintHaplDistMat=1\nAllowedLevelOfMissingData=0.2\n"
            "MarkovChainStepsLD=20\nInitialConditionsEM=2\nMarkovChainStepsHW=1000\n");
    size_t from = 0;
    for (int s = 1; s <= 17; ++s) {
        from = doc.find("== Sample : \tpop" + std::to_string(s) + "\n", from);
        ASSERT_NE(from, std::string::npos) << s;
    }
    EXPECT_NE(read_file("P.res/Tavimoro_log.txt").find("Successful run of P.tvp"), std::string::npos);
}

}  // namespace
