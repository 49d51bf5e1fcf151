// End-to-end runs with a user's mistakes in the settings file: a misspelt
// key, an integer written with other characters than digits, and counts
// below their least value. Each is named by a WARNING in the log, the run
// ends naming the log on standard error, and the analyses run with the
// value the WARNING names: no count prints negative and no EM prints the
// likelihood of a run that never started.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/genotypic_project.h"
#include "app/tavicore_fixture.h"

namespace {

// Three samples of STANDARD haplotypes and a Mantel test of their pairwise
// FST against a distance matrix.
constexpr char const* mantel_project = R"([Profile]
NbSamples=3
DataType=STANDARD
GenotypicData=0
LocusSeparator=WHITESPACE
MissingData='?'
[Data]
[[Samples]]
SampleName="A"
SampleSize=6
SampleData={
a1 3 x y
a2 3 x z
}
SampleName="B"
SampleSize=6
SampleData={
b1 1 x y
b2 5 w z
}
SampleName="C"
SampleSize=6
SampleData={
c1 5 w y
c2 1 x z
}
[[Mantel]]
MatrixSize=3
MatrixNumber=2
YMatrix="fst"
YMatrixLabels={
"A" "B" "C"
}
DistMatMantel={
0
10 0
30 20 0
}
UsedYMatrixLabels={
"A" "B" "C"
}
)";

// One DNA sample of four sequences.
constexpr char const* dna_sample_project = R"([Profile]
  Title="empty own line"
  NbSamples=1
  DataType=DNA
  GenotypicData=0
  LocusSeparator=NONE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="S"
  SampleSize=4
  SampleData={
    h1 1 ACGTACGTAC
    h2 1 ACGTACGTAT
    h3 1 ACCTACGTAT
    h4 1 GCCTACGAAT
}
)";

// One sample of four microsatellite haplotypes.
constexpr char const* microsat_sample_project = R"([Profile]
  Title="microsatellites"
  NbSamples=1
  DataType=MICROSAT
  GenotypicData=0
  LocusSeparator=WHITESPACE
  MissingData='?'
[Data]
[[Samples]]
  SampleName="S"
  SampleSize=4
  SampleData={
    h1 1 100 200
    h2 1 102 200
    h3 1 102 204
    h4 1 104 204
}
)";

class SettingsMistakes : public TavicoreTest {
protected:
    struct Outcome {
        TavicoreRun run;
        std::string log;
        std::string doc;
    };

    Outcome run_project(std::string const& project_text, std::string const& settings_text)
    {
        write_file("p.tvp", project_text);
        write_file("p.tvs", settings_text);
        Outcome o{tavicore({"p.tvp", "p.tvs", "run_silent"}), "", ""};
        o.log = read_file("p.res/Tavimoro_log.txt");
        o.doc = read_file("p.res/p.htm");
        return o;
    }
};

struct Case {
    char const* what;
    std::string project;
    std::string settings;
    std::string warning;                // the log's line
    std::vector<std::string> shown;     // lines of the result document
    std::vector<std::string> absent;    // texts it must not hold
};

TEST_F(SettingsMistakes, MistakeIsNamedAndTheRunUsesTheValueNamed)
{
    std::vector<Case> const cases = {
        {"misspelt key", four_sample_project(), "TaskNumbr=1\nXMLOutput=0\n",
         // The run reads the copy of the settings file that the command
         // line made: the same lines.
         "WARNING: line 1 of " + cwd() + "/tav_run.tvs, \"TaskNumbr=1\", holds no settings key: the line is ignored",
         {" Active Tasks:", " -------------"},
         {"Standard indices:"}},
        {"integer with other characters", tavi_test::genotypic_project,
         "TaskNumber=32\nXMLOutput=0\nMakeHWExactTest=1\nMarkovChainStepsHW=1e3\nMarkovChainDememorisationStepsHW=10\n",
         "WARNING: MarkovChainStepsHW=1e3 holds characters other than digits: the value 13 is used",
         {"        No. of steps in Markov chain      = 13"},
         {}},
        {"no EM start for the linkage test", tavi_test::genotypic_project,
         "TaskNumber=16\nXMLOutput=0\nMakeExactTestLD=1\nMarkovChainStepsLD=20\nInitialCondEMLD=0\n",
         "WARNING: InitialCondEMLD=0 is less than the 1 starts an EM can run: its initial value 2 is used instead",
         {"        No. of Initial conditions    = 2"},
         {"e+38", "nan"}},
        {"no EM start for the haplotype frequencies", tavi_test::genotypic_project,
         "TaskNumber=8\nXMLOutput=0\nComputeAllHaplotypesEM=1\nInitialConditionsEM=0\n",
         "WARNING: InitialConditionsEM=0 is less than the 1 starts an EM can run: its initial value 50 is used "
         "instead",
         {"        Initial Conditions               = 50"},
         {"e+38", "nan"}},
        // The key's own line wins although it has no value: DistanceMethod
        // is not taken from the line of DistanceMethodAMOVA (Kimura 2P).
        {"a key's own line without a value", dna_sample_project,
         "TaskNumber=2\nXMLOutput=0\nDistanceMethodAMOVA=2\nDistanceMethod=\n",
         "WARNING: line 4 of " + cwd() +
             "/tav_run.tvs, \"DistanceMethod=\", gives no value to DistanceMethod: its initial value 0 is used",
         {"        Molecular Distance :Pairwise difference",
          "Distance method                              : Pairwise difference (no Gamma correction)"},
         {"Kimura", "no line of"}},
        // Real values outside their range or not finite: refused, the
        // initial value used. The sample's mean number of pairwise
        // differences, and so Theta(Pi), with weights 1 and all 10 sites
        // usable is 13 / 6 = 2.166667 (by hand: differences 1, 2, 4, 1, 3,
        // 2 over the 6 pairs). With the weight 1e308 it printed inf and
        // nan; with the share -1 no site was usable and it printed 0.
        {"transition weight beyond what a sum of differences holds", dna_sample_project,
         "TaskNumber=3\nXMLOutput=0\nComputeTheta=15\nTransitionWeight=1e308\n",
         "WARNING: TransitionWeight=1e308 is outside 0 to 100, the weights a difference can have: its initial "
         "value 1 is used instead",
         {"        Transition Weight Weight       = 1", "        Theta(Pi) :     2.166667"},
         {"  inf", "nan"}},
        {"negative share of missing data", dna_sample_project,
         "TaskNumber=3\nXMLOutput=0\nComputeTheta=15\nAllowedLevelOfMissingData=-1\n",
         "WARNING: AllowedLevelOfMissingData=-1 is outside 0 to 1, a share of missing data: its initial value 0.05 "
         "is used instead",
         {"        Alllowed level of missing data = 0.05", "        Theta(Pi) :     2.166667"},
         {"0.000000 +/- 0.000000"}},
        {"share of missing data above 1", dna_sample_project,
         "TaskNumber=3\nXMLOutput=0\nAllowedLevelOfMissingData=1.5\n",
         "WARNING: AllowedLevelOfMissingData=1.5 is outside 0 to 1, a share of missing data: its initial value 0.05 "
         "is used instead",
         {"        Alllowed level of missing data = 0.05"},
         {}},
        {"negative deletion weight", dna_sample_project, "TaskNumber=3\nXMLOutput=0\nDeletionWeight=-2\n",
         "WARNING: DeletionWeight=-2 is outside 0 to 100, the weights a difference can have: its initial value 1 "
         "is used instead",
         {"        Deletion Weight                = 1"},
         {}},
        // A real value that is not a number as written was read digit by
        // digit: "inf" as 0, which took transitions out of every distance
        // (Theta(Pi) 7 / 6 = 1.166667: the transversions alone, 0, 1, 2, 1,
        // 2 and 1 over the 6 pairs, by hand), "0,5" as 5.
        {"transition weight written inf", dna_sample_project,
         "TaskNumber=3\nXMLOutput=0\nComputeTheta=15\nTransitionWeight=inf\n",
         "WARNING: TransitionWeight=inf is not a number in decimal notation (such as 0.05 or 1e-7): its initial "
         "value 1 is used instead",
         {"        Transition Weight Weight       = 1", "        Theta(Pi) :     2.166667"},
         {"Theta(Pi) :     1.166667"}},
        {"transversion weight with a decimal comma", dna_sample_project,
         "TaskNumber=3\nXMLOutput=0\nComputeTheta=15\nTranversionWeight=0,5\n",
         "WARNING: TranversionWeight=0,5 is not a number in decimal notation (such as 0.05 or 1e-7): its initial "
         "value 1 is used instead",
         {"        Tranversion Weight Weight      = 1", "        Theta(Pi) :     2.166667"},
         {"Weight      = 5"}},
        // A significance level is a probability: 1e308 was taken.
        {"significance level beyond 1", four_sample_project(),
         "TaskNumber=8192\nXMLOutput=0\nNumPermutPopDiff=1000\nNumDememoPopDiff=100\nSignLevelPopDiff=1e308\n",
         "WARNING: SignLevelPopDiff=1e308 is outside 0 to 1, a probability: its initial value 0.05 is used instead",
         {"        Significance level        = 0.05"},
         {"e+308"}},
        {"real value beyond a double", dna_sample_project, "TaskNumber=3\nXMLOutput=0\nEpsilonValue=1e999\n",
         "WARNING: EpsilonValue=1e999 is not a finite number: its initial value 1e-07 is used instead",
         {"        Epsilon Value                  = 1e-07"},
         {"  inf"}},
        // Below INT_MIN the count used to wrap into a positive int.
        {"negative Mantel permutations", mantel_project,
         "TaskNumber=66560\nXMLOutput=0\nComputePairwiseFST=1\nNumPermutationsFST=0\n"
         "NumPermMantel=-9223372036854775807\n",
         "WARNING: NumPermMantel=-9223372036854775807 is less than 0: no permutation test is made",
         {"        No. of permutations for Mantel test  = 0"},
         {"= -", "permutations for Mantel test)", "P(rY1 rand"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome const o = run_project(c.project, c.settings);
        EXPECT_EQ(o.run.status, 0) << o.run.err;
        EXPECT_NE(o.run.err.find("tavicore: p.tvp ran with "), std::string::npos) << o.run.err;
        EXPECT_NE(o.run.err.find(" warnings or errors, see p.res/Tavimoro_log.txt\n"), std::string::npos)
            << o.run.err;
        EXPECT_TRUE(has_line(o.log, c.warning)) << o.log;
        for (std::string const& line : c.shown) EXPECT_TRUE(has_line(o.doc, line)) << line << "\n" << o.doc;
        for (std::string const& text : c.absent) EXPECT_EQ(o.doc.find(text), std::string::npos) << text;
    }
}

// A key that no line names as its key takes the line of another key that
// holds its name, with a WARNING naming that line, where the value changes
// the run: DistanceMethod (taken from DistanceMethodAMOVA=1) sets the
// distance of the DNA sample's molecular diversity (Jukes and Cantor), while
// the microsatellites' indices always count different alleles, so that run
// gets no WARNING about a key it was never given.
TEST_F(SettingsMistakes, ValueOfAnotherKeysLineIsNamedWhereItChangesTheRun)
{
    struct Row {
        char const* what;
        char const* project;
        bool warned;
    };
    Row const rows[] = {
        {"DNA", dna_sample_project, true},
        {"microsatellites", microsat_sample_project, false},
    };
    for (Row const& r : rows) {
        SCOPED_TRACE(r.what);
        Outcome const o = run_project(r.project, "TaskNumber=2\nXMLOutput=0\nDistanceMethodAMOVA=1\n");
        EXPECT_EQ(o.run.status, 0) << o.run.err;
        EXPECT_EQ(has_line(o.log, "WARNING: no line of " + cwd() + "/tav_run.tvs sets DistanceMethod; the value of "
                                  "line 3, \"DistanceMethodAMOVA=1\", which holds that name, is used for "
                                  "DistanceMethod"),
                  r.warned)
            << o.log;
        EXPECT_EQ(o.log.find("WARNING"), r.warned ? o.log.find("WARNING: no line of") : std::string::npos) << o.log;
    }
}

// Counts whose 0 or negative value has a meaning of its own: a negative
// NumPermMantel writes no significance block, a negative NumBootSFS no
// spectrum file, while NumBootSFS=0 writes the spectra of the data.
TEST_F(SettingsMistakes, NegativeCountsKeepTheirMeaning)
{
    Outcome const mantel = run_project(mantel_project,
                                       "TaskNumber=66560\nXMLOutput=0\nComputePairwiseFST=1\nNumPermutationsFST=0\n"
                                       "NumPermMantel=-4294967196\n");
    EXPECT_NE(mantel.doc.find("MANTEL TESTS"), std::string::npos) << mantel.doc;
    EXPECT_EQ(mantel.doc.find("Significance testing"), std::string::npos) << mantel.doc;
    EXPECT_TRUE(has_line(mantel.log, "WARNING: NumPermMantel=-4294967196 is less than 0: no permutation test is made"))
        << mantel.log;

    struct Case {
        char const* value;
        bool spectra;
    };
    for (Case const c : {Case{"-1", false}, Case{"0", true}}) {
        SCOPED_TRACE(c.value);
        Outcome const o = run_project(four_sample_project(),
                                      std::string("TaskNumber=1\nXMLOutput=0\nComputeStandardDiversityIndices=1\n"
                                                  "ComputePopSFS=1\nNumBootSFS=") + c.value + "\n");
        bool any_spectrum = false;
        for (auto const& entry : std::filesystem::recursive_directory_iterator(dir / "p.res"))
            any_spectrum = any_spectrum || entry.path().extension() == ".obs";
        EXPECT_EQ(any_spectrum, c.spectra);
        EXPECT_EQ(o.doc.find("boostraps"), std::string::npos);
    }
}

}  // namespace
