// The settings block of the result document, the distance-method names by
// data type and the table of significant linkage disequilibrium. Every
// expected text is written by hand from the layout of the report.
#include "config/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>

#include "foundation/tri_mat.h"
#include "project/profile_settings.h"
#include "report/citations.h"
#include "report/global_objects.h"
#include "report/scratch_dir.h"
#include "report/xml_tags.h"

namespace {

// Fills the distance-name table as a batch start does, and restores the
// process-wide values that the report reads.
class SettingsReportTest : public ScratchDirTest {
protected:
    // These member initialisers run when the fixture is constructed, before SetUp changes
    // anything, so they hold the values that were in force before the test. TearDown writes them
    // back.
    TDataType saved_type = ProfileSettings::DataType;
    bool saved_xml = xmlOutput;
    my_string saved_time = TXmlTag::time;

    // The base class is set up first and torn down last, so the scratch directory's setup encloses
    // everything done here. DNA data and plain text output are the starting point; a test that
    // needs another data type or XML output changes the global in its own body.
    void SetUp() override
    {
        ScratchDirTest::SetUp();
        initialize_tavimoro_global_objects();
        ProfileSettings::DataType = DNA;
        xmlOutput = false;
    }
    // GoogleTest calls TearDown after a failed expectation as well, so restoring the globals here
    // rather than at the end of a test body keeps one failure from changing what later tests in
    // the same process print.
    void TearDown() override
    {
        ProfileSettings::DataType = saved_type;
        xmlOutput = saved_xml;
        TXmlTag::time = saved_time;
        ScratchDirTest::TearDown();
    }

    // Each call prints to a new string stream with default formatting, six significant digits and
    // no fixed notation. The expected numbers depend on that, for example 1e-07 rather than
    // 0.0000001.
    static std::string report(settings const& s)
    {
        std::ostringstream out;
        s.print_pretty_settings(out);
        return out.str();
    }
    // What the report writes after the " Active Tasks:" heading.
    static std::string task_blocks(settings const& s)
    {
        // The marker text returned when the heading is absent differs from an empty string on
        // purpose: some cases expect no task text at all, and with an empty result they would pass
        // even if the heading had disappeared.
        std::string const text = report(s);
        std::string const heading = " Active Tasks:\n -------------\n\n";
        auto const at = text.find(heading);
        return at == std::string::npos ? "<no task heading>" : text.substr(at + heading.size());
    }
};

// The general settings of a settings object whose numbers the file set to
// the values of a typical settings file.
std::string const general_block =
    " General settings:\n"
    " -----------------\n"
    "        Deletion Weight                = 1\n"
    "        Transition Weight Weight       = 1\n"
    "        Tranversion Weight Weight      = 1\n"
    "        Epsilon Value                  = 1e-07\n"
    "        Significant digits for output  = 5\n"
    "        Use original haplotype definition\n"
    "        Alllowed level of missing data = 0.05\n"
    "\n";

// Kept apart from the general settings because the XML form puts its closing title tag between the
// two blocks.
std::string const title_block =
    "==============================\n"
    "Settings used for Calculations\n"
    "==============================\n"
    "\n";

// Apart from TaskNumber nothing is set before the first check, so the general block here also pins
// the defaults of a newly built settings object.
TEST_F(SettingsReportTest, NoTaskGivesTitleGeneralSettingsAndSpectrumLines)
{
    settings s;
    s.TaskNumber = 0;
    EXPECT_EQ(report(s), title_block + general_block + " Active Tasks:\n -------------\n\n");

    // TaskNumber is still 0 at this point: the three spectrum lines depend on their own flags and
    // not on a task bit.
    s.ComputePopSFS = 1;
    s.ComputeJointSFS = 1;
    s.ComputeMultiSFS = 1;
    EXPECT_EQ(task_blocks(s),
              "        Compute Site Frequency Spectrum within populations\n"
              "        Compute joint Site Frequency Spectrum between all pairs of populations\n"
              "        Compute joint multidimensional Site Frequency Spectrum\n");
}

// In XML mode the report closes an open data section, puts the title in a title element that
// carries the time, and opens a new data section for the rest. The time is set to a fixed text so
// that the expected string can be written out in full.
TEST_F(SettingsReportTest, XmlResultFramesTheTitle)
{
    xmlOutput = true;
    TXmlTag::time = "05/03/24 at 14:07:09";
    settings s;
    EXPECT_EQ(report(s), "</data> <title time=\"05/03/24 at 14:07:09\">\n\n" + title_block +
                             "</title> <data>\n\n" + general_block + " Active Tasks:\n -------------\n\n");
}

TEST_F(SettingsReportTest, GeneralSettings)
{
    // The digits line is the negative decimal exponent of the frequency threshold: 1e-5 gives 5,
    // 0.001 gives 3 and 0.01 gives 2. Zero, negative and infinite thresholds have no usable
    // logarithm and must read "unspecified". The infer flag is varied alongside to cover both
    // haplotype definition lines.
    struct Case {
        double frequency_threshold;
        int infer;
        char const* digits_line;
    };
    Case const cases[] = {
        {1e-5, 0, "        Significant digits for output  = 5\n"},
        {0.001, 0, "        Significant digits for output  = 3\n"},
        {0.01, 1, "        Significant digits for output  = 2\n"},
        {0.0, 0, "        Significant digits for output  = unspecified\n"},
        {-1e-5, 1, "        Significant digits for output  = unspecified\n"},
        {std::numeric_limits<double>::infinity(), 0, "        Significant digits for output  = unspecified\n"},
    };
    for (Case const& c : cases) {
        // A new object for each case, so nothing carries over from the case before. The weights
        // differ from one another and from the default 1, so a line that printed the wrong field
        // would show up.
        settings s;
        s.DeletionWeight = 0.5;
        s.TransitionWeight = 2;
        s.TranversionWeight = 3.25;
        s.EpsilonValue = 1e-5;
        s.AllowedLevelOfMissingData = 0;
        s.FrequencyThreshold = c.frequency_threshold;
        s.InferHaplotypeDefinitionFromDistanceMatrix = c.infer;
        // The sum starts with a std::string, which makes each following + a string concatenation,
        // while neighbouring literals are joined by the compiler beforehand. The conditional needs
        // its parentheses because + binds more tightly than ?:.
        std::string const expected =
            title_block +
            " General settings:\n"
            " -----------------\n"
            "        Deletion Weight                = 0.5\n"
            "        Transition Weight Weight       = 2\n"
            "        Tranversion Weight Weight      = 3.25\n"
            "        Epsilon Value                  = 1e-05\n" +
            c.digits_line +
            (c.infer ? "        Infer haplotype definition from distance matrix\n"
                     : "        Use original haplotype definition\n") +
            "        Alllowed level of missing data = 0\n"
            "\n"
            " Active Tasks:\n -------------\n\n";
        EXPECT_EQ(report(s), expected) << "threshold " << c.frequency_threshold;
    }
}

TEST_F(SettingsReportTest, DistanceMethodNameByDataType)
{
    // The same method number means different things by data type: 1 is Jukes and Cantor for DNA,
    // Proportion of difference for RFLP and the RST distance for MICROSAT. STANDARD gives its one
    // name for 0 and for 42 alike. A number outside a type's list, and FREQUENCY with method 0,
    // write nothing, not even the line end.
    struct Case {
        TDataType type;
        int method;
        char const* expected;
    };
    Case const cases[] = {
        {DNA, 0, "Pairwise difference\n"},
        {DNA, 1, "Jukes and Cantor\n"},
        {DNA, 2, "Kimura 2P\n"},
        {DNA, 3, "Proportion of difference\n"},
        {DNA, 4, "Tajima and Nei\n"},
        {DNA, 5, "Tamura\n"},
        {DNA, 6, "Tamura and Nei\n"},
        {DNA, 7, ""},
        {DNA, -1, ""},
        {RFLP, 0, "Pairwise difference\n"},
        {RFLP, 1, "Proportion of difference\n"},
        {RFLP, 2, ""},
        {MICROSAT, 0, "No. of different alleles (FST)\n"},
        {MICROSAT, 1, "Sum of squared size difference (RST)\n"},
        {MICROSAT, 2, ""},
        {STANDARD, 0, "Pairwise differences\n"},
        {STANDARD, 42, "Pairwise differences\n"},
        {FREQUENCY, 0, ""},
    };
    // One constant object serves every case, because the name is chosen from the global data type
    // and the method argument at the time of the call.
    settings const s;
    for (Case const& c : cases) {
        ProfileSettings::DataType = c.type;
        std::ostringstream out;
        s.print_distance_method(out, c.method);
        EXPECT_EQ(out.str(), c.expected) << "data type " << c.type << ", method " << c.method;
    }
}

// Data kinds of the cases: the report tells haplotypic or phased data from
// genotypic data of unknown phase.
enum class Data { haplotypic, genotypic_phased, genotypic_unphased };

// Haplotypic and unphased data both get gametic_phase 0 and differ only in genotypic_data. A check
// of the phase alone would therefore take haplotypic data for unphased.
void set_data(settings& s, Data data)
{
    s.genotypic_data = data == Data::haplotypic ? 0 : 1;
    s.gametic_phase = data == Data::genotypic_phased ? 1 : 0;
}

// One row of the task table. The function edits a settings object that otherwise holds its
// defaults, and the expected text is a std::string so that rows can be put together from the
// shared blocks below.
struct TaskCase {
    char const* name;
    TDataType type;
    Data data;
    std::function<void(settings&)> set;
    std::string expected;   // the text after the " Active Tasks:" heading
};

// These shared strings must stay above task_cases. Objects at namespace scope in one source file
// are initialised in the order of their definitions, and the table copies their text while it is
// being built.
std::string const hw_head =
    "    Hardy-Weinberg equilibrium test:\n"
    "    --------------------------------\n";
// Separate from the heading because haplotypic data get the Hardy-Weinberg heading without any of
// these chain settings.
std::string const hw_chain =
    "        No. of steps in Markov chain      = 1000000\n"
    "        No. of Dememorisation Steps       = 100000\n"
    "        Required precision on Probability = 0\n";
std::string const amova_block =
    "    Analysis of Molecular Variance:\n"
    "    -------------------------------\n"
    "        No. of Permutations = 1000\n";
// Stops before the distance-matrix section, since a Mantel line may come in between, and the
// section may be shared with AMOVA.
std::string const pairwise_block =
    "    Population pairwise Fst values:\n"
    "    -------------------------------\n"
    "        No. of permutations for significance = 100\n";
std::string const assignment_head =
    "\n    Assignement of individual genotypes to populations\n"
    "    --------------------------------------------------\n\n";

// TaskNumber is a bit mask with one bit for each task, so rows combine tasks with |. Numbers in an
// expected text that the row does not set, such as 1000 AMOVA permutations or 100 bootstrap
// replicates, are the defaults of settings; changing a default means changing these rows too.
TaskCase const task_cases[] = {
    {"standard indices", DNA, Data::haplotypic, [](settings& s) { s.TaskNumber = 1; },
     "    Standard indices:\n"
     "    -----------------\n\n"},
    {"molecular diversity of microsatellites", MICROSAT, Data::haplotypic,
     [](settings& s) {
         s.TaskNumber = 2;
         s.DistanceMethod = 1;
         s.GammaAValue = 0;
         // ComputeTheta is a bit mask: 5 is 1 + 4, which selects Theta(Hom) and Theta(k).
         s.ComputeTheta = 5;
         s.PrintMinSpannNetworkPop = 1;
     },
     "    Molecular Diversity:\n"
     "    --------------------\n"
     "        Molecular Distance :Sum of squared size difference (RST)\n"
     "        GammaA Value       = 0\n"
     "        Theta estimators   : \n"
     "            Theta(Hom)\n"
     "            Theta(k)\n"
     "\n"
     "        Compute minimum spanning network between haplotypes\n"},
    {"molecular diversity, all thetas", DNA, Data::haplotypic,
     [](settings& s) {
         s.TaskNumber = 2;
         s.DistanceMethod = 4;
         s.GammaAValue = 0.3;
         // 15 is 1 + 2 + 4 + 8, so the bits 2 and 8 add Theta(S) and Theta(Pi) to the two
         // estimators of the case above. The names come out in the order of their bits.
         s.ComputeTheta = 15;
         s.PrintHaplDistMat = 1;
     },
     "    Molecular Diversity:\n"
     "    --------------------\n"
     "        Molecular Distance :Tajima and Nei\n"
     "        GammaA Value       = 0.3\n"
     "        Theta estimators   : \n"
     "            Theta(Hom)\n"
     "            Theta(S)\n"
     "            Theta(k)\n"
     "            Theta(Pi)\n"
     "\n"
     "        Print out inter-haplotypic distance matrix\n"},
    {"mismatch, haplotypic", DNA, Data::haplotypic,
     [](settings& s) {
         // The mismatch block reads its own method and gamma fields, not DistanceMethod and
         // GammaAValue. The unphased case that follows expects the heading with no settings
         // beneath it.
         s.TaskNumber = 4;
         s.MismatchDistanceMethod = 2;
         s.MismatchGammaAValue = 0.5;
     },
     "    Mismatch Distribution:\n"
     "    ----------------------\n"
     "        Molecular Distance             : Kimura 2P\n"
     "        GammaA Value                   = 0.5\n"
     "        Number of bootstrap replicates : 100\n"},
    {"mismatch, unphased", DNA, Data::genotypic_unphased, [](settings& s) { s.TaskNumber = 4; },
     "    Mismatch Distribution:\n"
     "    ----------------------\n"},
    {"haplotype frequencies, phased", STANDARD, Data::genotypic_phased,
     [](settings& s) {
         // With phased data the haplotypic level is listed although its flag is not set, and the
         // settings of the iterative estimation, such as initial conditions and iterations, are
         // left out.
         s.TaskNumber = 8;
         s.ComputeAllAllelesEM = 1;
     },
     "    Haplotypic Frequency estimation:\n"
     "    --------------------------------\n"
     "        Make estimations at the:\n"
     "            Haplotypic level\n"
     "            Locus level\n"
     "\n"},
    {"haplotype frequencies, unphased", STANDARD, Data::genotypic_unphased,
     [](settings& s) {
         // With unphased data the haplotypic level appears because ComputeAllHaplotypesEM asks for
         // it, and the sub-haplotype flag is what prints "Pairs of loci". The iteration settings
         // follow, then the recessive and compaction choices, each of which prints a line whether
         // it is on or off.
         s.TaskNumber = 8;
         s.ComputeAllHaplotypesEM = 1;
         s.ComputeAllSubHaplotypesEM = 1;
         s.RecessiveAllelesEM = 1;
     },
     "    Haplotypic Frequency estimation:\n"
     "    --------------------------------\n"
     "        Make estimations at the:\n"
     "            Haplotypic level\n"
     "            Pairs of loci\n"
     "        Initial Conditions               = 50\n"
     "        Maximum No. Of Iterations        = 1000\n"
     "        Bootstrap Replicates             = 0\n"
     "        Initial Conditions for Bootstrap = 10\n"
     "        Recessive Data\n"
     "        Do not Compact Haplotypes\n"
     "\n"},
    {"haplotype frequencies, unphased, nothing selected", STANDARD, Data::genotypic_unphased,
     [](settings& s) {
         // No level flag is set, so the list of levels must say so instead of staying empty. The
         // compaction and recessive choices are the reverse of the previous case, which covers
         // both wordings of each line.
         s.TaskNumber = 8;
         s.CompactHaplotypeDataBaseEM = 1;
         s.NumBootstrapReplicatesEM = 20;
     },
     "    Haplotypic Frequency estimation:\n"
     "    --------------------------------\n"
     "        Make estimations at the:\n"
     "            no Estimation selected\n"
     "        Initial Conditions               = 50\n"
     "        Maximum No. Of Iterations        = 1000\n"
     "        Bootstrap Replicates             = 20\n"
     "        Initial Conditions for Bootstrap = 10\n"
     "        No recessive Data\n"
     "        Compact Haplotypes\n"
     "\n"},
    {"linkage, haplotypic", DNA, Data::haplotypic,
     [](settings& s) {
         // A nonzero histogram flag adds the significance level line; the cases below leave the
         // flag at 0 and have no such line. Unphased data list permutations and initial conditions
         // in place of the Markov chain settings, and have no line for the D coefficients.
         s.TaskNumber = 16;
         s.ComputeDvalues = 1;
         s.PrintFlagHistogramLD = 1;
     },
     "    Linkage disequilibrium test:\n"
     "    ----------------------------\n"
     "        No. of steps in Markov chain      = 100000\n"
     "        No. of Dememorisation Steps       = 1000\n"
     "        Required precision on Probability = 0\n"
     "        D and D' coefficients for all pairs of alleles : Yes\n"
     "        Print Histogram and table : Yes\n"
     "        Significance level        = 0.05\n"
     "\n"},
    {"linkage, unphased", DNA, Data::genotypic_unphased, [](settings& s) { s.TaskNumber = 16; },
     "    Linkage disequilibrium test:\n"
     "    ----------------------------\n"
     "        No. of permutations          = 100000\n"
     "        No. of Initial conditions    = 2\n"
     "        Print Histogram and table : No\n"
     "\n"},
    {"linkage, phased, no D values", DNA, Data::genotypic_phased, [](settings& s) { s.TaskNumber = 16; },
     "    Linkage disequilibrium test:\n"
     "    ----------------------------\n"
     "        No. of steps in Markov chain      = 100000\n"
     "        No. of Dememorisation Steps       = 1000\n"
     "        Required precision on Probability = 0\n"
     "        D and D' coefficients for all pairs of alleles : No\n"
     "        Print Histogram and table : No\n"
     "\n"},
    {"Hardy-Weinberg, genotypic", STANDARD, Data::genotypic_unphased,
     [](settings& s) {
         // Type 2 names both the locus and the haplotype level; the default type in the next case
         // names the locus level alone.
         s.TaskNumber = 32;
         s.TypeOfTestHW = 2;
     },
     hw_head + hw_chain + "        Test association at the Locus and Haplotype levels\n\n"},
    {"Hardy-Weinberg, locus level", STANDARD, Data::genotypic_phased, [](settings& s) { s.TaskNumber = 32; },
     hw_head + hw_chain + "        Test association at the Locus level\n\n"},
    {"Hardy-Weinberg, haplotypic", STANDARD, Data::haplotypic, [](settings& s) { s.TaskNumber = 32; },
     hw_head + "\n"},
    {"neutrality tests, haplotypic", DNA, Data::haplotypic,
     [](settings& s) {
         // The bits select Tajima (64), Ewens-Watterson (128), Chakraborty (256) and Fu (16384).
         // The 500 iterations set below reach only the Ewens-Watterson block: Fu's test keeps its
         // own default of 1000. With unphased data both of those blocks lose their sample count
         // but keep their headings.
         s.TaskNumber = 64 | 128 | 256 | 16384;
         s.NumIterationsNeutralityTests = 500;
     },
     "    Tajima's selective neutrality test\n"
     "    -----------------------------------\n"
     "\n"
     "    Ewens-Watterson neutrality test\n"
     "    --------------------------------\n"
     "        No. of Simultated Samples = 500\n"
     "\n"
     "    Chakraborty's amalgammation test\n"
     "    --------------------------------\n"
     "\n"
     "    Fu's Neutraliy test:\n"
     "    --------------------\n"
     "        No. of Simultated Samples = 1000\n"
     "\n"},
    {"neutrality tests, unphased", DNA, Data::genotypic_unphased,
     [](settings& s) { s.TaskNumber = 128 | 16384; },
     "    Ewens-Watterson neutrality test\n"
     "    --------------------------------\n"
     "\n"
     "    Fu's Neutraliy test:\n"
     "    --------------------\n"
     "\n"},
    {"AMOVA with a computed distance matrix", DNA, Data::genotypic_phased,
     [](settings& s) {
         // HaplAMOVA supplies the design without which the block is not written, and phased
         // genotypic data allow the individual level line. The distance matrix section closes the
         // block, with method 0 and gamma 0 taken from the defaults.
         s.TaskNumber = 512;
         s.HaplAMOVA = 1;
         s.IncludeIndividualLevel = 1;
         s.PrintMinSpannNetworkGlob = 1;
         s.PrintDistanceMatrix = 1;
     },
     amova_block +
         "        Include Individual level\n"
         "        Compute minimum spanning network between all haplotypes in the sample\n"
         "        Print out inter-haplotypic distance matrix\n"
         "\n"
         "       Distance matrix:\n"
         "            Compute distance matrix\n"
         "            Molecular distance : Pairwise difference\n"
         "            Gamma a value      = 0\n"
         "\n"},
    {"AMOVA bit without a design, no pairwise bit", DNA, Data::haplotypic,
     [](settings& s) {
         // The individual level flag does not count as a design, so neither the AMOVA block nor
         // its distance matrix section may appear.
         s.TaskNumber = 512;
         s.IncludeIndividualLevel = 1;
     },
     ""},
    {"AMOVA, individual level needs genotypic phased data", DNA, Data::haplotypic,
     [](settings& s) {
         // Locus-by-locus AMOVA is a design too, so the block is written, but haplotypic data drop
         // the individual level line although its flag is set. Turning off the computed matrix
         // replaces the method and gamma lines with the one about a pre-defined matrix.
         s.TaskNumber = 512;
         s.LocByLocAMOVA = 1;
         s.IncludeIndividualLevel = 1;
         s.ComputeDistanceMatrixAMOVA = 0;
     },
     amova_block +
         "\n"
         "       Distance matrix:\n"
         "            Use pre-defined distance matrix\n"
         "\n"},
    {"pairwise FST on frequencies", RFLP, Data::haplotypic,
     [](settings& s) {
         // Conventional FST works on haplotype frequencies, so the section names that choice and
         // prints no molecular distance or gamma value.
         s.TaskNumber = 1024;
         s.PrintMissIntermatchs = 1;
         s.UnequalPopSizeDiv = 1;
         s.PrintConcestryCoeff = 1;
         s.PrintSlatkinsDist = 1;
         s.ComputeConventionalFST = 1;
     },
     "    Population pairwise Fst values:\n"
     "    -------------------------------\n"
     "        Compute pairwise differences\n"
     "        Compute relative population sizes\n"
     "        Compute coancestry coefficients\n"
     "        Compute Slatkin's distances\n"
     "        No. of permutations for significance = 100\n"
     "       Distance matrix:\n"
     "            Compute F-statistics on haplotype frequencies only\n"
     "\n"},
    // The Mantel test's permutations are listed in a run that makes it.
    {"pairwise FST and a Mantel test", DNA, Data::haplotypic,
     [](settings& s) {
         // The one Mantel count is printed twice, first inside the pairwise block and again in the
         // Mantel block. Without bit 65536 the pairwise block has no Mantel line, as the case
         // above shows.
         s.TaskNumber = 1024 | 65536;
         s.NumPermMantel = 5000;
     },
     pairwise_block +
         "        No. of permutations for Mantel test  = 5000\n"
         "       Distance matrix:\n"
         "            Compute distance matrix\n"
         "            Molecular distance : Pairwise difference\n"
         "            Gamma a value      = 0\n"
         "\n"
         "\n    Correlation between distance matrices.\n"
         "    --------------------------------------------------------\n\n"
         "        No. of Permutations for significance = 5000\n"},
    // Frequency data have no name for a distance method: each line that
    // would name one still ends.
    {"frequency data: lines without a distance name", FREQUENCY, Data::haplotypic,
     [](settings& s) {
         // No theta bit is set either, so the estimator heading is followed directly by the blank
         // line. The space after the colon differs between the three blocks, and the comparison is
         // exact, so each must be kept as written.
         s.TaskNumber = 2 | 4 | 512;
         s.HaplAMOVA = 1;
     },
     "    Molecular Diversity:\n"
     "    --------------------\n"
     "        Molecular Distance :\n"
     "        GammaA Value       = 0\n"
     "        Theta estimators   : \n"
     "\n"
     "    Mismatch Distribution:\n"
     "    ----------------------\n"
     "        Molecular Distance             : \n"
     "        GammaA Value                   = 0\n"
     "        Number of bootstrap replicates : 100\n" +
         amova_block +
         "\n"
         "       Distance matrix:\n"
         "            Compute distance matrix\n"
         "            Molecular distance : \n"
         "            Gamma a value      = 0\n"
         "\n"},
    {"AMOVA and pairwise FST share one distance-matrix block", RFLP, Data::haplotypic,
     [](settings& s) {
         // When both tasks run, the matrix section is written once, after the pairwise block, and
         // not after each task. Method 1 is looked up for RFLP data, which gives Proportion of
         // difference.
         s.TaskNumber = 512 | 1024;
         s.HaplAMOVA = 1;
         s.DistanceMethodAMOVA = 1;
         s.GammaAValueAMOVA = 0.25;
     },
     amova_block + "\n" + pairwise_block +
         "       Distance matrix:\n"
         "            Compute distance matrix\n"
         "            Molecular distance : Proportion of difference\n"
         "            Gamma a value      = 0.25\n"
         "\n"},
    {"exact test of differentiation", DNA, Data::haplotypic, [](settings& s) { s.TaskNumber = 8192; },
     "    Exact test of population differentiation:\n"
     "    -----------------------------------------\n"
     "        No. of steps in Markov chain      = 100000\n"
     "        No. of Dememorisation Steps       = 10000\n"
     "        Required precision on Probability = 0\n"
     "        Print Histogram and table : Yes\n"
     "        Significance level        = 0.05\n"
     "\n"},
    {"genotype assignment, unphased", MICROSAT, Data::genotypic_unphased,
     [](settings& s) { s.TaskNumber = 32768; }, assignment_head},
    {"genotype assignment, haplotypic", MICROSAT, Data::haplotypic, [](settings& s) { s.TaskNumber = 32768; },
     assignment_head +
         "\n      Test is only possible for genotypic data with unknown gametic phase, skipping task...\n\n"},
    {"Mantel test", DNA, Data::haplotypic,
     [](settings& s) {
         s.TaskNumber = 65536;
         s.NumPermMantel = 5000;
     },
     "\n    Correlation between distance matrices.\n"
     "    --------------------------------------------------------\n\n"
     "        No. of Permutations for significance = 5000\n"},
    {"bits without a block", DNA, Data::haplotypic, [](settings& s) { s.TaskNumber = 2048 | 4096; }, ""},
    {"blocks in their fixed order", DNA, Data::haplotypic,
     [](settings& s) {
         // The bits are listed from high to low, yet the blocks come out in the report's own
         // order. The joint spectrum line has no bit and falls between the standard indices and
         // the linkage block.
         s.TaskNumber = 65536 | 8192 | 64 | 16 | 1;
         s.ComputeJointSFS = 1;
     },
     "    Standard indices:\n"
     "    -----------------\n\n"
     "        Compute joint Site Frequency Spectrum between all pairs of populations\n"
     "    Linkage disequilibrium test:\n"
     "    ----------------------------\n"
     "        No. of steps in Markov chain      = 100000\n"
     "        No. of Dememorisation Steps       = 1000\n"
     "        Required precision on Probability = 0\n"
     "        D and D' coefficients for all pairs of alleles : No\n"
     "        Print Histogram and table : No\n"
     "\n"
     "    Tajima's selective neutrality test\n"
     "    -----------------------------------\n"
     "\n"
     "    Exact test of population differentiation:\n"
     "    -----------------------------------------\n"
     "        No. of steps in Markov chain      = 100000\n"
     "        No. of Dememorisation Steps       = 10000\n"
     "        Required precision on Probability = 0\n"
     "        Print Histogram and table : Yes\n"
     "        Significance level        = 0.05\n"
     "\n"
     "\n    Correlation between distance matrices.\n"
     "    --------------------------------------------------------\n\n"
     "        No. of Permutations for significance = 1000\n"},
};

TEST_F(SettingsReportTest, TaskBlocks)
{
    // The data type must be set before printing, because the distance names are looked up from the
    // global. The data kind goes in before the row's function, so a row could still override it.
    // The case name in the message tells which row failed.
    for (TaskCase const& c : task_cases) {
        ProfileSettings::DataType = c.type;
        settings s;
        set_data(s, c.data);
        c.set(s);
        EXPECT_EQ(task_blocks(s), c.expected) << c.name;
    }
}

TEST_F(SettingsReportTest, SixtyFourBitCountsAreWrittenWhole)
{
    settings s;
    s.TaskNumber = 16;
    // This is larger than 2^32 = 4294967296. A count cut to 32 bits would come out as 705032704.
    s.MarkovChainStepsLD = 5000000000;
    EXPECT_NE(task_blocks(s).find("        No. of steps in Markov chain      = 5000000000\n"), std::string::npos);
}

// Linkage table. The p-values of three loci numbered 1, 3 and 4, by position:
// (1, 3) 0.01, (1, 4) 0.2, (3, 4) 0.05; at the level 0.05 only the pair
// (1, 3) is linked, and the pair at exactly the level is not.
class DiseqTableTest : public ::testing::Test {
protected:
    // The matrix is indexed by position from 0 with the larger index first, while loci holds the
    // numbers printed as labels. Thus p_values(2, 1) belongs to the loci 3 and 4. The diagonal is
    // not filled in, because the table prints a star there.
    TriMat p_values{3};
    int const loci[3] = {1, 3, 4};
    std::ostringstream out;
    settings s;

    void SetUp() override
    {
        p_values(1, 0) = 0.01;
        p_values(2, 0) = 0.2;
        p_values(2, 1) = 0.05;
        // The settings object keeps just the address of the stream. The stream is declared before
        // it and so is destroyed after it.
        s.result_file = &out;
        // The same literal as p_values(2, 1), so the two doubles are equal and the pair tests the
        // boundary: the p-value has to be strictly below the level to count as linked.
        s.SignificanceLevelLD = 0.05;
    }
};

// Although the matrix stores one triangle, the table shows each pair on both sides of the
// diagonal: the + for the loci 1 and 3 stands in row 1 and again in row 3.
std::string const symbol_table =
    "\nTable of significant linkage disequilibrium (significance level=0.05):\n\n"
    "          ------------\n"
    "Locus  # |  1|  3|  4|\n"
    "          ------------\n"
    "       1 |  *   +   - \n"
    "       3 |  +   *   - \n"
    "       4 |  -   -   * \n";

TEST_F(DiseqTableTest, SymbolsMarkTheLinkedPairs)
{
    s.PrintFlagHistogramLD = 2;
    // A fixed notation and a shown point left on the stream by an earlier
    // writer do not change the significance level's four significant
    // digits (the point made it 0.05000).
    out << std::fixed << std::showpoint << std::setprecision(2);
    EXPECT_EQ(s.print_diseq_table(p_values, 3, loci), 1);
    EXPECT_EQ(out.str(), symbol_table);
}

TEST_F(DiseqTableTest, ModeThreeShowsTheSymbolTableToo)
{
    // Mode 3 must give exactly the text of mode 2, so both tests compare with the same string.
    s.PrintFlagHistogramLD = 3;
    EXPECT_EQ(s.print_diseq_table(p_values, 3, loci), 1);
    EXPECT_EQ(out.str(), symbol_table);
}

TEST_F(DiseqTableTest, PValuesWithFourSignificantDigits)
{
    // Mode 1 prints the p-values themselves in wider columns. The value 0.25 is far above the
    // significance level and is printed all the same, so this mode does not filter by
    // significance.
    s.PrintFlagHistogramLD = 1;
    // At four significant digits this rounds to 0.001235; the stream's default of six would show
    // 0.00123457.
    s.SignificanceLevelLD = 0.001234567;
    p_values(1, 0) = 0.25;
    // The table size comes from the count passed in, not from the matrix: with 2, only the first
    // two positions of the three-locus matrix appear, labelled 2 and 5.
    int const two_loci[2] = {2, 5};
    out << std::showpoint;   // left by a table before: 0.2500 without the table's own format
    EXPECT_EQ(s.print_diseq_table(p_values, 2, two_loci), 1);
    EXPECT_EQ(out.str(),
              "\nTable of significant linkage disequilibrium (significance level=0.001235):\n\n"
              "          ----------------\n"
              "Locus  # |      2|      5|\n"
              "          ----------------\n"
              "       2 |      *    0.25 \n"
              "       5 |   0.25       * \n");
    // The table leaves its precision of four on the stream, so whatever is written next to the
    // same document inherits it unless it sets its own.
    EXPECT_EQ(out.precision(), 4);
}

// The pair (3, 4) not tested (NaN): no verdict and no P value, "N.A." in
// both modes; the symbol columns widen by one to hold it.
TEST_F(DiseqTableTest, UntestedPairReadsNA)
{
    // NaN compares false with every number, so a plain test against the level would print this
    // pair as "-", as if it had been tested and found not linked. It has to be recognised before
    // the comparison.
    p_values(2, 1) = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int flag;
        char const* table;
    };
    for (Case const& c : {Case{2, "          ---------------\n"
                                  "Locus  # |   1|   3|   4|\n"
                                  "          ---------------\n"
                                  "       1 |   *    +    - \n"
                                  "       3 |   +    * N.A. \n"
                                  "       4 |   - N.A.    * \n"},
                          Case{1, "          ------------------------\n"
                                  "Locus  # |      1|      3|      4|\n"
                                  "          ------------------------\n"
                                  "       1 |      *    0.01     0.2 \n"
                                  "       3 |   0.01       *    N.A. \n"
                                  "       4 |    0.2    N.A.       * \n"}}) {
        // Both passes fail at the same source line, so the trace adds the mode to the message.
        SCOPED_TRACE(c.flag);
        // This clears the text but not the formatting, so the second pass starts with whatever
        // precision and flags the first one left behind.
        out.str("");
        s.PrintFlagHistogramLD = c.flag;
        EXPECT_EQ(s.print_diseq_table(p_values, 3, loci), 1);
        std::string const heading = "\nTable of significant linkage disequilibrium (significance level=0.05):\n\n";
        EXPECT_EQ(out.str(), heading + c.table);
    }
}

TEST_F(DiseqTableTest, NoResultDocumentWritesNothing)
{
    // A null result stream is allowed: the call skips the output and still returns 1, the same
    // value as when the table is written.
    s.result_file = nullptr;
    s.PrintFlagHistogramLD = 2;
    EXPECT_EQ(s.print_diseq_table(p_values, 3, loci), 1);
    EXPECT_EQ(out.str(), "");
}

}  // namespace
