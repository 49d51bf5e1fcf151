// Tests of the haplotype-frequency driver: what each combination of the
// estimation keys writes and in which order, the bootstrap, the zipper
// (window clamping, leftover loci, agreement with the conventional
// estimate), the inbreeding line, and the number formats of the sections.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "em_fixture.h"
#include "foundation/log_dir_fixture.h"
#include "foundation/random.h"
#include "phase/phase_output.h"

namespace {

using tavi_test::EmSample;
using tavi_test::TextGenotype;

// The value after label on the first line of text that starts with it;
// NaN when there is none.
double value_after(std::string const& text, std::string const& label)
{
    std::size_t const at = ("\n" + text).find("\n" + label);
    if (at == std::string::npos) return std::nan("");
    return std::strtod(text.c_str() + at + label.size(), nullptr);
}

std::size_t position(std::string const& text, std::string const& what)
{
    std::size_t const at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what << "\n" << text;
    return at;
}

// Individuals drawn from four haplotypes of `loci` sites (the first loci of
// "ACGTACGT", "ACGAACTA", "TCGTAAGA", "TTCTACGT"), one phenotype each.
std::vector<TextGenotype> drawn_sample(int individuals, int loci, unsigned seed)
{
    std::vector<std::string> const haplotypes = {"ACGTACGT", "ACGAACTA", "TCGTAAGA", "TTCTACGT"};
    std::discrete_distribution<int> pick({0.4, 0.3, 0.2, 0.1});
    std::mt19937 rng(seed);
    std::vector<TextGenotype> out;
    for (int i = 0; i < individuals; ++i)
        out.push_back({1.0, haplotypes[static_cast<std::size_t>(pick(rng))].substr(0, static_cast<std::size_t>(loci)),
                       haplotypes[static_cast<std::size_t>(pick(rng))].substr(0, static_cast<std::size_t>(loci))});
    return out;
}

class EmDriver : public tavi_test::LogDirTest {
protected:
    settings s;
    std::ostringstream out;

    void SetUp() override
    {
        LogDirTest::SetUp();
        global_ran3().seed(2024);
        s.result_file = &out;
        s.InitialConditionsEM = 10;
        s.MaximumNumOfIterationsEM = 5000;
        s.EpsilonValue = 1e-10;
    }

    std::string log_text()
    {
        std::string all;
        for (std::string const& line : log_lines()) all += line + "\n";
        return all;
    }
};

TEST_F(EmDriver, NothingSelectedWritesNothing)
{
    EmSample data(tavi_test::fem_genotypes());
    EXPECT_EQ(data.sample.comp_gam_phase_EM(s), 1);
    EXPECT_EQ(out.str(), "");
}

TEST_F(EmDriver, ConventionalSectionWithoutBootstrap)
{
    EmSample data(tavi_test::fem_genotypes());
    s.ComputeAllHaplotypesEM = 1;
    EXPECT_EQ(data.sample.comp_gam_phase_EM(s), 1);
    std::string const text = out.str();
    // -31.66270864 from haplo.stats (see the EM core tests).
    EXPECT_NEAR(value_after(text, "LogLHood  : "), -31.66270864, 1e-6) << text;
    EXPECT_NE(text.find("No. of different maximum likelihoods found  : 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Epsilon value for stopping iterations       : 1.000000e-10\n"), std::string::npos);
    std::size_t const section = position(text, "Conventional EM algorithm  (one pass)");
    std::size_t const sd = position(text, "Standard deviations not computed \n");
    std::size_t const haplotypes = position(text, "Maximum-likelihood haplotype frequencies :");
    std::size_t const genotypes = position(text, "Maximum-likelihood frequencies of genotypes");
    EXPECT_LT(section, sd);
    EXPECT_LT(sd, haplotypes);
    EXPECT_LT(haplotypes, genotypes);
    EXPECT_EQ(text.find("Inbreeding coefficient"), std::string::npos);
    EXPECT_EQ(text.find("Bi-locus"), std::string::npos);
    EXPECT_NE(log_text().find("\t\tdone."), std::string::npos);
}

// Parametric bootstrap of the F-EM estimate: 100 samples of 20 individuals.
// For a frequency p estimated from 40 gene copies the standard deviation is
// near sqrt(p(1 - p) / 40) (0.079 for AC, 0.047 for AT) when phases are
// known; the bounds leave room for the Monte-Carlo error of 100 replicates
// and the small loss of information from unknown phases.
TEST_F(EmDriver, BootstrapGivesStandardDeviations)
{
    EmSample data(tavi_test::fem_genotypes());
    s.ComputeAllHaplotypesEM = 1;
    s.NumBootstrapReplicatesEM = 100;
    s.NumInitCondBootstrapEM = 5;
    EXPECT_EQ(data.sample.comp_gam_phase_EM(s), 1);
    EXPECT_NE(out.str().find("No. of bootstraps for generating s.d.'s      : 100\n"), std::string::npos);
    for (long i = 0; i < data.sample.haploDB.haplotypes.count(); ++i) {
        TPopHaplotype const& h = *data.sample.haploDB.haplotypes[i];
        std::string const name = tavi_test::text_of(h);
        if (name == "AC") {
            EXPECT_NEAR(h.sumSq, 0.079, 0.03);
        } else if (name == "AT") {
            EXPECT_NEAR(h.sumSq, 0.047, 0.025);
        } else if (name == "GC") {
            EXPECT_LT(h.sumSq, 0.01);
        }
    }
}

TEST_F(EmDriver, LocusSubsetsFollowTheConventionalTablesInOrder)
{
    EmSample data(drawn_sample(30, 3, 1));
    s.ComputeAllHaplotypesEM = 1;
    s.ComputeAllSubHaplotypesEM = 1;
    s.ComputeAllAllelesEM = 1;
    EXPECT_EQ(data.sample.comp_gam_phase_EM(s), 1);
    std::string const text = out.str();
    std::vector<std::string> const order = {
        "Conventional EM algorithm  (one pass)",
        "Maximum-likelihood frequencies of genotypes",
        "Bi-locus ML haplotype frequencies : \n\n(0 bootstrap replicates)\n",
        "Allele frequencies for the pair of loci( 1 , 2 )\n---------------------------------------\n",
        "Allele frequencies for the pair of loci( 1 , 3 )",
        "Allele frequencies for the pair of loci( 2 , 3 )",
        "Allele frequencies : \n\n(0 bootstrap replicates)\n",
        "Allele frequencies for the locus 1\n--------------------------------\n",
        "Allele frequencies for the locus 2",
        "Allele frequencies for the locus 3",
    };
    std::size_t last = 0;
    for (std::string const& part : order) {
        std::size_t const at = position(text, part);
        EXPECT_LE(last, at) << part;
        last = at;
    }
    EXPECT_NE(text.find("\nNo. of gene copies in sample                : 60\n"), std::string::npos);
    EXPECT_NE(text.find("No bootstrap confidence interval estimation\n"), std::string::npos);
}

// The single-locus estimate is the allele count over the gene copies:
// locus 1 of the F-EM data holds A in 6x2 + 5 + 2x2 + 2 = 23 of 40 copies.
TEST_F(EmDriver, SingleLocusEstimateIsTheAlleleFrequency)
{
    EmSample data(tavi_test::fem_genotypes());
    s.ComputeAllAllelesEM = 1;
    EXPECT_EQ(data.sample.comp_gam_phase_EM(s), 1);
    std::string const text = out.str();
    EXPECT_EQ(text.find("Conventional EM algorithm"), std::string::npos);
    std::size_t const locus1 = position(text, "Allele frequencies for the locus 1");
    std::size_t const locus2 = position(text, "Allele frequencies for the locus 2");
    std::string const block = text.substr(locus1, locus2 - locus1);
    EXPECT_NE(block.find("0.575000"), std::string::npos) << block;
    EXPECT_NE(block.find("0.425000"), std::string::npos) << block;
}

// Individuals with missing data are left out of every estimation over a
// locus where they are missing, and the document and log say how many;
// below the sample's gene copies each section gives the copies it used.
// The single-locus estimates are allele counts over the individuals typed
// there (worked out by hand from incomplete_genotypes(), 16 individuals):
//   all loci: 12 individuals, 24 of the 32 copies;
//   locus 1: 15 individuals, A 17 and G 13 of 30 copies (0.566667, 0.433333);
//   locus 2: 14 individuals, C 17 and T 11 of 28 copies (0.607143, 0.392857);
//   locus 3: 15 individuals, A 16 and G 14 of 30 copies (0.533333, 0.466667).
TEST_F(EmDriver, IndividualsWithMissingDataAreLeftOut)
{
    struct Case {
        int locus;
        char const* note;
        char const* copies;
        std::vector<char const*> frequencies;
    };
    std::vector<Case> const cases = {
        {1, "1 individual with missing data at the loci estimated was left out\n", "32\nNo. of gene copies used                     : 30\n",
         {"0.566667", "0.433333"}},
        {2, "2 individuals with missing data at the loci estimated were left out\n", "32\nNo. of gene copies used                     : 28\n",
         {"0.607143", "0.392857"}},
        {3, "1 individual with missing data at the loci estimated was left out\n", "32\nNo. of gene copies used                     : 30\n",
         {"0.533333", "0.466667"}},
    };
    EmSample data(tavi_test::incomplete_genotypes());
    data.sample.profile.MissingData = '?';
    s.ComputeAllHaplotypesEM = 1;
    s.ComputeAllAllelesEM = 1;
    s.NumBootstrapReplicatesEM = 10;
    s.NumInitCondBootstrapEM = 2;
    EXPECT_EQ(data.sample.comp_gam_phase_EM(s), 1);
    std::string const text = out.str();
    EXPECT_EQ(text.find('?'), std::string::npos) << text;
    std::string const all = "4 individuals with missing data at the loci estimated were left out\n";
    EXPECT_LT(position(text, "Conventional EM algorithm"), position(text, all));
    EXPECT_LT(position(text, all), position(text, "Maximum-likelihood haplotype frequencies :"));
    EXPECT_NE(text.find("No. of gene copies in sample                : 32\n"
                        "No. of gene copies used                     : 24\n"),
              std::string::npos)
        << text;
    EXPECT_NE(log_text().find("\t\t" + all), std::string::npos) << log_text();
    EXPECT_NE(log_text().find("\t\t4 individuals with missing data were left out of the estimates over the loci at "
                              "which they are missing\n"),
              std::string::npos);
    for (Case const& c : cases) {
        std::size_t const from = position(text, "Allele frequencies for the locus " + std::to_string(c.locus) + "\n");
        std::size_t const to = text.find("Allele frequencies for the locus", from + 1);
        std::string const block = text.substr(from, to == std::string::npos ? std::string::npos : to - from);
        EXPECT_NE(block.find(c.note), std::string::npos) << block;
        EXPECT_NE(block.find(std::string("No. of gene copies in sample                : ") + c.copies),
                  std::string::npos)
            << block;
        for (char const* f : c.frequencies) EXPECT_NE(block.find(f), std::string::npos) << c.locus << " " << f;
    }
}

// The zipper leaves out the same individuals: its last window covers every
// locus.
TEST_F(EmDriver, ZipperLeavesOutIndividualsWithMissingData)
{
    EmSample data(tavi_test::incomplete_genotypes());
    data.sample.profile.MissingData = '?';
    s.ComputeAllHaplotypesEM = 1;
    s.EMUseZipper = 1;
    s.EMWinSize = 1;
    EXPECT_EQ(data.sample.comp_gam_phase_EM(s), 1);
    std::string const text = out.str();
    EXPECT_EQ(text.find('?'), std::string::npos) << text;
    EXPECT_LT(position(text, "Zipper version of the EM algorithm"),
              position(text, "4 individuals with missing data at the loci estimated were left out\n"));
}

// Every individual missing at locus 2: nothing is estimated over the loci
// that hold it. The sections say so where the log-likelihood and the tables
// would stand (no log-likelihood of no data, no table of no haplotype, no
// bootstrap), count no maximum and no gene copy used; the estimate of
// locus 1 alone is made as usual (A 4 and G 4 of 8 copies).
TEST_F(EmDriver, NothingEstimatedWhereEveryIndividualIsMissing)
{
    std::vector<TextGenotype> const genotypes = {{1, "A?", "G?"}, {2, "G?", "A?"}, {1, "A?", "G?"}};
    std::string const none = "not estimated (every individual has missing data at the loci estimated)\n";
    struct Case {
        int zipper;
        char const* section;
        char const* logLine;
    };
    for (Case const& c : {Case{0, "Conventional EM algorithm  (one pass)", "LogLHood  : "},
                          Case{1, "Zipper version of the EM algorithm", "LogLhood  : "}}) {
        SCOPED_TRACE(c.section);
        std::ostringstream fresh;   // the sections leave their number formats on the stream
        s.result_file = &fresh;
        EmSample data(genotypes);
        data.sample.profile.MissingData = '?';
        s.ComputeAllHaplotypesEM = 1;
        s.ComputeAllAllelesEM = 1;
        s.EMUseZipper = c.zipper;
        s.EMWinSize = 1;
        s.NumBootstrapReplicatesEM = 10;
        s.NumInitCondBootstrapEM = 2;
        EXPECT_EQ(data.sample.comp_gam_phase_EM(s), 1);
        std::string const text = fresh.str();
        std::size_t const from = position(text, c.section);
        std::string const section = text.substr(from, text.find("\n-----", from + 40) - from);
        EXPECT_NE(section.find("No. of gene copies in sample                : 8\n"
                               "No. of gene copies used                     : 0\n"),
                  std::string::npos)
            << section;
        EXPECT_NE(section.find("No. of different maximum likelihoods found  : 0\n"), std::string::npos) << section;
        EXPECT_NE(section.find(c.logLine + none), std::string::npos) << section;
        EXPECT_NE(section.find("Haplotype frequencies not estimated\n"), std::string::npos) << section;
        EXPECT_EQ(section.find("Maximum-likelihood haplotype frequencies"), std::string::npos) << section;
        EXPECT_EQ(section.find("frequencies of genotypes"), std::string::npos) << section;
        EXPECT_EQ(section.find("No. of bootstraps"), std::string::npos) << section;
        std::size_t const locus1 = position(text, "Allele frequencies for the locus 1\n");
        std::size_t const locus2 = position(text, "Allele frequencies for the locus 2\n");
        std::string const one = text.substr(locus1, locus2 - locus1);
        std::string const two = text.substr(locus2);
        EXPECT_NE(one.find("0.500000"), std::string::npos) << one;
        EXPECT_EQ(one.find("not estimated"), std::string::npos) << one;
        EXPECT_NE(two.find("Logarithm of the sample maximum-likelihood  : " + none), std::string::npos) << two;
        EXPECT_NE(two.find("Haplotype frequencies not estimated\n"), std::string::npos) << two;
        EXPECT_EQ(two.find("Sum of all"), std::string::npos) << two;
    }
}

TEST_F(EmDriver, InbreedingCoefficientIsPrinted)
{
    // F = 0.6 by the closed form (see the EM core tests).
    EmSample data({{8, "A", "A"}, {4, "A", "G"}, {8, "G", "G"}});
    s.ComputeAllHaplotypesEM = 1;
    s.EMEstimateInbreedingCoeff = 1;
    EXPECT_EQ(data.sample.comp_gam_phase_EM(s), 1);
    EXPECT_NEAR(value_after(out.str(), "Inbreeding coefficient                      : "), 0.6, 1e-6) << out.str();
}

// Zipper over 7 loci in windows of 3: the last locus forms a window of its
// own, so every locus is estimated; the window estimate reaches the
// conventional likelihood on these data (haplotypes of high frequency).
TEST_F(EmDriver, ZipperCoversEveryLocusAndAgreesWithTheConventionalEstimate)
{
    EmSample data(drawn_sample(40, 7, 3));
    s.ComputeAllHaplotypesEM = 1;
    s.ComputeAllAllelesEM = 1;
    s.EMUseZipper = 1;
    s.EMWinSize = 3;
    EXPECT_EQ(data.sample.comp_gam_phase_EM(s), 1);
    std::string const text = out.str();
    EXPECT_NE(text.find("\nWindow size for zipper EM                   : 3\n"
                        "Number or loci order                        : 1\n"
                        "Loci within window                          : 1 2 3 4 5 6 7 \n"),
              std::string::npos)
        << text;
    EXPECT_LT(position(text, "Zipper version of the EM algorithm"), position(text, "Conventional EM algorithm"));
    EXPECT_NEAR(value_after(text, "LogLhood  : "), value_after(text, "LogLHood  : "), 1e-4);
    // The phenotypes are one per individual after the zipper.
    EXPECT_EQ(data.sample.phenotypes.phenotypes.count(), 40);
}

TEST_F(EmDriver, ZipperAloneWritesOnlyItsSection)
{
    EmSample data(drawn_sample(20, 4, 5));
    s.ComputeAllHaplotypesEM = 1;
    s.EMUseZipper = 1;
    s.EMWinSize = 2;
    s.EMNumZipRandOrders = 2;
    EXPECT_EQ(data.sample.comp_gam_phase_EM(s), 1);
    std::string const text = out.str();
    EXPECT_NE(text.find("Number or loci order                        : 2\n"), std::string::npos);
    EXPECT_EQ(text.find("Conventional EM algorithm"), std::string::npos);
    EXPECT_EQ(text.find("Reference: "), std::string::npos);
}

// A window below 1 or wider than the data is reported and kept in range.
TEST_F(EmDriver, ZipperWindowOutOfRangeIsReportedAndClamped)
{
    struct Case {
        int requested;
        int used;
    };
    for (Case c : {Case{0, 1}, Case{-3, 1}, Case{9, 4}}) {
        EmSample data(drawn_sample(10, 4, 9));
        out.str("");
        s.ComputeAllHaplotypesEM = 1;
        s.EMUseZipper = 1;
        s.EMWinSize = c.requested;
        EXPECT_EQ(data.sample.comp_gam_phase_EM(s), 1);
        EXPECT_NE(out.str().find("Window size for zipper EM                   : " + std::to_string(c.used) + "\n"),
                  std::string::npos)
            << c.requested;
        EXPECT_NE(out.str().find("Loci within window                          : 1 2 3 4 \n"), std::string::npos);
    }
    std::string const log = log_text();
    std::size_t warnings = 0;
    std::string const report = "\"PopGenetics::comp_gam_phase_EM()\" : invalid number of selected loci";
    for (std::size_t at = log.find(report); at != std::string::npos; at = log.find(report, at + 1)) ++warnings;
    EXPECT_EQ(warnings, 3u) << log;
}

// The head of an estimation reads the same whatever format the table
// before it left: counts as counts, the epsilon with six decimals (a fixed
// format with four decimals left made them 20.0000 and 1.0000e-07).
TEST(PhaseOutput, EmHeadSetsItsOwnFormat)
{
    struct Case {
        char const* left;   // what the table before left on the stream
        std::ios::fmtflags flags;
        int precision;
    };
    std::string const expected = "No. of gene copies in sample                : 20\n"
                                 "No. of gene copies used                     : 18\n"
                                 "No. of random initial conditions for EM     : 2\n"
                                 "No. of different maximum likelihoods found  : 1\n"
                                 "Epsilon value for stopping iterations       : 1.000000e-07\n";
    for (Case const& c : {Case{"nothing", std::ios::fmtflags{}, 6},
                          Case{"fixed, 4 decimals, point", std::ios::fixed | std::ios::showpoint, 4},
                          Case{"scientific, 1 decimal", std::ios::scientific, 1}}) {
        std::ostringstream o;
        o.setf(c.flags);
        o.precision(c.precision);
        phase::write_em_head(o, 20.0, 18.0, 2, 1, 1e-7);
        EXPECT_EQ(o.str(), expected) << c.left;
    }
}

TEST(PhaseOutput, FloatFlagsAccumulateAsDesigned)
{
    struct Case {
        std::ios::fmtflags before;   // notation set before (0: general)
        std::vector<std::ios::fmtflags> added;
        int precision;
        double value;
        char const* expected;
    };
    std::vector<Case> const cases = {
        {std::ios::fmtflags{}, {std::ios::scientific}, 6, 1e-10, "1.000000e-10"},
        // fixed and scientific together: the general format.
        {std::ios::fixed, {std::ios::scientific}, 6, 1e-10, "1e-10"},
        {std::ios::fmtflags{}, {std::ios::scientific, std::ios::fixed | std::ios::showpoint}, 10, -31.66270864,
         "-31.66270864"},
        // Both added, adding one of them again keeps the general format.
        {std::ios::fixed, {std::ios::scientific, std::ios::fixed}, 4, 0.5, "0.5"},
        {std::ios::fixed, {std::ios::fixed}, 3, 2.0, "2.000"},
    };
    for (Case const& c : cases) {
        std::ostringstream o;
        o.setf(c.before, std::ios::floatfield);
        for (std::ios::fmtflags f : c.added) phase::add_float_flags(o, f);
        o.precision(c.precision);
        o << c.value;
        EXPECT_EQ(o.str(), c.expected);
    }
    // Someone choosing a notation in between ends the combined state.
    std::ostringstream o;
    phase::add_float_flags(o, std::ios::fixed);
    phase::add_float_flags(o, std::ios::scientific);
    o.setf(std::ios::fixed, std::ios::floatfield);
    o.precision(2);
    o << 1.0;
    EXPECT_EQ(o.str(), "1.00");
}

}  // namespace
