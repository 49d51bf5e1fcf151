// Allele frequencies and per-locus tables of a sample: the kernels (allele
// size, expected heterozygosity, means over loci, frequency s.d.), the
// per-locus table of a genotypic microsatellite sample of three loci
// against a separate computation, the haplotypic single-locus and
// all-monomorphic cases, the haplotype list with merged entries, the
// heterozygosity of phase-known genotypes, the allele counts entered into
// the project-wide database, the mean allele sizes and the frequencies
// written into the project's allele objects.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/log_dir_fixture.h"
#include "model/phenotype.h"
#include "model/report_lines.h"
#include "popstats/allele_tables.h"
#include "popstats/gene_copies.h"
#include "popstats/pop_genetics.h"
#include "config/settings.h"

namespace {

using tavi_test::count_reports;

TEST(AlleleTablesKernels, AlleleSize)
{
    struct Case {
        char const* text;
        int size;
    };
    for (Case const c : {Case{"100", 100}, Case{"12a", 12}, Case{"abc", 0}, Case{"12.6", 13}, Case{"12.4", 12},
                         Case{"", 0}, Case{"1e20", std::numeric_limits<int>::max()}})
        EXPECT_EQ(popstats::allele_size(c.text), c.size) << c.text;
}

// Expected heterozygosity n/(n-1) (1 - sum c^2 / n^2): counts 3, 1 give
// 4/3 * 6/16 = 0.5; a single copy or none gives 0.
TEST(AlleleTablesKernels, ExpectedHeterozygosity)
{
    std::vector<double> const counts{3, 1};
    EXPECT_DOUBLE_EQ(popstats::expected_heterozygosity(counts, 4), 0.5);
    std::vector<double> const one{1};
    EXPECT_EQ(popstats::expected_heterozygosity(one, 1), 0.0);
    EXPECT_EQ(popstats::expected_heterozygosity({}, 0), 0.0);
}

// Mean and s.d. with the (m - 1) variance: no value has neither, one value
// a mean but no s.d. (m - 1 = 0), equal values s.d. 0. 10, 9, 10: mean
// 29/3, variance ((100 + 81 + 100) / 3 - (29/3)^2) x 3/2 = 1/3 (by hand).
TEST(AlleleTablesKernels, MeanAndSd)
{
    using V = std::optional<double>;
    struct Case {
        std::vector<double> values;
        V mean;
        V sd;
    };
    for (Case const& c : {Case{{}, {}, {}}, Case{{0.4}, 0.4, {}}, Case{{0.3, 0.3}, 0.3, 0.0},
                          Case{{10, 9, 10}, 29.0 / 3, std::sqrt(1.0 / 3)}}) {
        popstats::MeanSd const r = popstats::mean_and_sd(c.values);
        ASSERT_EQ(r.mean.has_value(), c.mean.has_value()) << c.values.size();
        ASSERT_EQ(r.sd.has_value(), c.sd.has_value()) << c.values.size();
        EXPECT_NEAR(r.mean.value_or(-1.0), c.mean.value_or(-1.0), 1e-12);
        EXPECT_NEAR(r.sd.value_or(-1.0), c.sd.value_or(-1.0), 1e-12);
    }
}

// Large values a few units apart keep the digits of their spread: R, R + 1,
// R + 3 have s.d. sqrt(7/3) = 1.5275 whatever R (by hand; R gives
// sd(c(2147483000, 2147483001, 2147483003)) = 1.527525). A sum of squares
// less the square of the sum gave 1.732 at R = 10^8, 0 at 10^9 and 27.7
// near 2^31. The mean is within one unit in the last place of R + 4/3.
TEST(AlleleTablesKernels, MeanAndSdOfLargeValues)
{
    for (double R : {1e3, 1e6, 1e8, 1e9, 2147483000.0}) {
        std::vector<double> const values{R, R + 1, R + 3};
        popstats::MeanSd const r = popstats::mean_and_sd(values);
        ASSERT_TRUE(r.mean && r.sd) << R;
        EXPECT_NEAR(*r.mean, R + 4.0 / 3.0, 5e-7) << R;
        EXPECT_NEAR(*r.sd, std::sqrt(7.0 / 3.0), 1e-9) << R;
    }
}

// A whole number's leading zeros do not make another allele, and zeros
// alone are the size 0. Missing data is the missing-data character as
// written: a size whose plain spelling is that digit keeps one leading zero
// (one spelling for "00" and "000", for "09" and "009"), and the digit alone
// stays missing data. Texts that are no whole number stand as written.
TEST(AlleleTablesKernels, SizeSpelling)
{
    struct Case {
        char const* text;
        char missing;
        char const* spelling;
    };
    for (Case const& c : {Case{"100", '?', "100"}, Case{"0100", '?', "100"}, Case{"000102", '?', "102"},
                          Case{"0", '?', "0"}, Case{"00", '?', "0"}, Case{"000", '?', "0"}, Case{"0", '0', "0"},
                          Case{"00", '0', "00"}, Case{"000", '0', "00"}, Case{"0000", '0', "00"},
                          Case{"0100", '0', "100"}, Case{"9", '9', "9"}, Case{"09", '9', "09"},
                          Case{"009", '9', "09"}, Case{"019", '9', "19"}, Case{"09", '?', "9"},
                          Case{"01", '1', "01"}, Case{"010", '1', "10"}, Case{"00", '9', "0"},
                          Case{"09.3", '?', "09.3"}, Case{"0a", '?', "0a"}, Case{"", '?', ""}, Case{"?", '?', "?"},
                          Case{"1000", '?', "1000"}, Case{"00", '-', "0"}})
        EXPECT_EQ(popstats::size_spelling(c.text, c.missing), c.spelling) << c.text << " missing " << c.missing;
}

// The sizes the analyses take end at 2^31 - 1 = 2147483647; the log names
// one above it by its text, shortened past 20 characters.
TEST(AlleleTablesKernels, SizesTakenAndTheWordsForOneRefused)
{
    struct Case {
        char const* text;
        bool taken;
    };
    for (Case const& c : {Case{"100", true}, Case{"2147483647", true}, Case{"2147483648", false},
                          Case{"3000000000", false}, Case{"12a", true}})
        EXPECT_EQ(popstats::size_taken(c.text), c.taken) << c.text;
    EXPECT_EQ(popstats::refused_size_text("3000000000", "haplotype \"a3\"", 1),
              "Allele size \"3000000000\" of haplotype \"a3\" at locus 1 is larger than 2147483647, the largest "
              "size the analyses take");
    EXPECT_EQ(popstats::refused_size_text(std::string(40, '9'), "individual \"b\"", 2),
              "Allele size \"999999999999... (40 digits)\" of individual \"b\" at locus 2 is larger than "
              "2147483647, the largest size the analyses take");
}

TEST(AlleleTablesKernels, FrequencySd)
{
    EXPECT_DOUBLE_EQ(popstats::frequency_sd(0.75, 4), std::sqrt(0.1875 / 3));
    EXPECT_DOUBLE_EQ(popstats::frequency_sd(0.5, 1), 0.5);   // one gene copy: sqrt(p (1 - p))
    EXPECT_EQ(popstats::frequency_sd(1.0, 10), 0.0);
}

// A sample whose alleles live in a database of the test.
class AlleleTablesTest : public tavi_test::LogDirTest {
protected:
    TAlleleDB db{5};
    PopGenetics sample;
    ::settings run;
    std::vector<std::unique_ptr<HaploDef>> defs;
    TDataType savedType = STANDARD;

    void SetUp() override
    {
        LogDirTest::SetUp();
        savedType = ProfileSettings::DataType;
        ProfileSettings::DataType = MICROSAT;
        PopGenetics::globalAllelicDB.destroy();
        sample.profile.MissingData = '?';
        sample.name = "pop";
        sample.index = 0;
        sample.alleleDB = &db;
        run.current_allele_db = &db;
    }

    void TearDown() override
    {
        PopGenetics::globalAllelicDB.destroy();
        ProfileSettings::DataType = savedType;
        LogDirTest::TearDown();
    }

    TAllele* allele(int locus, char const* text)
    {
        int const at = db.InsertAllPos(locus, my_string(text), 0.0);
        return db.loci[locus]->alleles[at];
    }

    // A haplotype entry of count copies with one allele per locus.
    void add_entry(std::vector<char const*> const& alleles, int count, char const* id = nullptr)
    {
        defs.push_back(std::make_unique<HaploDef>());
        HaploDef& d = *defs.back();
        d.id = id ? id : ("h" + std::to_string(defs.size())).c_str();
        std::string content;
        for (std::size_t l = 0; l < alleles.size(); ++l) {
            d.alleles.Add(allele(static_cast<int>(l), alleles[l]));
            content += alleles[l];
        }
        d.content = content.c_str();
        sample.haplotypeEntries.Add(new PHaploDef{&d, count});
        sample.sampleSize += count;
    }

    // An individual of count copies with the two gene copies per locus.
    void add_individual(std::vector<std::pair<char const*, char const*>> const& loci, double count)
    {
        auto ph = std::make_unique<TPhenotype>(my_string("ind"), count);
        ph->pseudoHapl1 = std::make_unique<TPopHaplotype>();
        ph->pseudoHapl2 = std::make_unique<TPopHaplotype>();
        for (std::size_t l = 0; l < loci.size(); ++l) {
            ph->pseudoHapl1->alleles.Add(allele(static_cast<int>(l), loci[l].first));
            ph->pseudoHapl2->alleles.Add(allele(static_cast<int>(l), loci[l].second));
        }
        sample.phenotypes.phenotypes.Add(ph.release());
    }

    // Three microsatellite loci, five individuals (the last line counts
    // twice); one gene copy missing at locus 2.
    void three_locus_genotypes()
    {
        add_individual({{"100", "104"}, {"12", "12"}, {"7", "9"}}, 1);
        add_individual({{"104", "104"}, {"12", "14"}, {"7", "7"}}, 1);
        add_individual({{"100", "106"}, {"12", "?"}, {"7", "7"}}, 1);
        add_individual({{"104", "106"}, {"14", "14"}, {"7", "7"}}, 2);
        sample.numLoci = 3;
        sample.locusPolymorphic = {1, 1, 1};
        db.create_pop_freq_vector(1);
    }
};

// Values from a separate count in Python over the individuals above
// (statistics.mean and statistics.stdev for the means over loci):
//   locus  n  k  obs      exp      range  G-W
//   1     10  3  0.80000  0.68889  6      0.42857
//   2      9  2  0.25000  0.55556  2      0.66667
//   3     10  2  0.20000  0.20000  2      0.66667
//   mean/s.d.: n 9.66667/0.57735, k 2.33333/0.57735, obs 0.41667/0.33292,
//   exp 0.48148/0.25272, range 3.33333/2.30940, G-W 0.58730/0.13746.
TEST_F(AlleleTablesTest, GenotypicMicrosatelliteTableAgreesWithASeparateCount)
{
    three_locus_genotypes();
    std::ostringstream out;
    sample.OutputAllelelNumberAndHetPerLocusDipl(sample.phenotypes, out, run, true, true, true);

    double const obs[] = {0.8, 0.25, 0.2};
    double const exp[] = {62.0 / 90, 5.0 / 9, 0.2};
    int const copies[] = {10, 9, 10};
    int const alleles[] = {3, 2, 2};
    int const range[] = {6, 2, 2};
    ASSERT_EQ(sample.locusExpHet.count(), 3);
    for (int l = 0; l < 3; ++l) {
        EXPECT_NEAR(sample.locusObsHet[l], obs[l], 1e-12) << l;
        EXPECT_NEAR(sample.locusExpHet[l], exp[l], 1e-12) << l;
        EXPECT_EQ(sample.locusGeneCopies[l], copies[l]) << l;
        EXPECT_EQ(sample.locusNumAlleles[l], alleles[l]) << l;
        EXPECT_EQ(sample.locusAllelicRange[l], range[l]) << l;
        EXPECT_NEAR(sample.locusGWStat[l], alleles[l] / (range[l] + 1.0), 1e-12) << l;
    }
    EXPECT_EQ(sample.locusMinSize[0], 100);
    EXPECT_EQ(sample.locusMaxSize[0], 106);
    EXPECT_NEAR(sample.locusMeanSize[0], 103.8, 1e-9);   // (2*100 + 5*104 + 3*106) / 10

    std::string const text = out.str();
    std::string const rule(69, '-');
    std::string const expected = "\n\nResults are only shown for polymorphic loci\n" + rule +
                                 "\n           Num.\n"
                                 "           gene     Num.        Obs.      Exp.   Allelic        G-W\n"
                                 "Locus#    copies   alleles      Het.       Het     range       stat.\n" +
                                 rule +
                                 "\n     1        10         3   0.80000   0.68889         6     0.42857\n"
                                 "     2         9         2   0.25000   0.55556         2     0.66667\n"
                                 "     3        10         2   0.20000   0.20000         2     0.66667\n" +
                                 rule +
                                 "\n  Mean     9.667     2.333   0.41667   0.48148     3.333     0.58730\n"
                                 "  s.d.     0.577     0.577   0.33292   0.25272     2.309     0.13746\n" +
                                 rule + "\n\n";
    EXPECT_EQ(text, expected);

    // Not DNA: the summary of the expected heterozygosity and of the number
    // of alleles is over all loci (here the same three).
    EXPECT_NEAR(*sample.locusSummary[0][0], 0.48148148, 1e-6);
    EXPECT_NEAR(*sample.locusSummary[0][1], 0.25272, 1e-5);
    EXPECT_NEAR(*sample.locusSummary[1][0], 10.0 / 3, 1e-9);
    EXPECT_NEAR(*sample.locusSummary[2][0], 0.58730, 1e-5);
    EXPECT_NEAR(*sample.locusSummary[3][0], 7.0 / 3, 1e-9);
    EXPECT_NEAR(*sample.locusSummary[4][0], 29.0 / 3, 1e-9);

    // Per-sample frequencies of the counted alleles; the missing copy is
    // entered into the project-wide database with weight 0.
    EXPECT_NEAR(allele(0, "104")->popFreqs[0], 0.5, 1e-12);
    EXPECT_NEAR(allele(1, "14")->popFreqs[0], 5.0 / 9, 1e-12);
    TLocus const& second = *PopGenetics::globalAllelicDB.loci[1];
    ASSERT_EQ(second.alleles.count(), 3);
    EXPECT_EQ(std::string(second.alleles[2]->name.text()), "?");
    EXPECT_EQ(second.alleles[2]->count, 0.0);
}

// Print flag cleared: nothing is written, the vectors and the summary are
// the same; without the size flags the size vectors stay empty.
TEST_F(AlleleTablesTest, ValuesOnlyWithoutThePrintFlag)
{
    three_locus_genotypes();
    std::ostringstream out;
    sample.OutputAllelelNumberAndHetPerLocusDipl(sample.phenotypes, out, run, false, false, false);
    EXPECT_TRUE(out.str().empty());
    ASSERT_EQ(sample.locusExpHet.count(), 3);
    EXPECT_NEAR(sample.locusObsHet[0], 0.8, 1e-12);
    EXPECT_EQ(sample.locusAllelicRange.count(), 0);
    EXPECT_NEAR(*sample.locusSummary[0][0], 0.48148148, 1e-6);
    EXPECT_EQ(sample.locusSummary[1][0], 0.0);
}

// One haplotypic locus with alleles 100, 104 and 106: range 6, statistic
// 3/7; a single locus has no Mean and s.d. lines, and the summary holds
// the locus's own values.
TEST_F(AlleleTablesTest, SingleHaplotypicLocus)
{
    add_entry({"100"}, 1);
    add_entry({"104"}, 1);
    add_entry({"106"}, 1);
    sample.locusPolymorphic = {1};
    std::ostringstream out;
    sample.OutputAllelelNumberAndHetPerLocusHapl(out, run, true, true, true);
    std::string const text = out.str();
    EXPECT_NE(text.find("\n     1         3         3   1.00000         6     0.42857\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Mean"), std::string::npos);
    EXPECT_EQ(sample.locusObsHet.count(), 0);
    EXPECT_DOUBLE_EQ(*sample.locusSummary[0][0], 1.0);   // 3/2 (1 - 3/9)
    EXPECT_DOUBLE_EQ(*sample.locusSummary[1][0], 6.0);
    EXPECT_DOUBLE_EQ(*sample.locusSummary[2][0], 3.0 / 7);
    EXPECT_DOUBLE_EQ(*sample.locusSummary[3][0], 3.0);
    EXPECT_DOUBLE_EQ(*sample.locusSummary[4][0], 3.0);
}

// Every locus monomorphic: header and closing rule only; the summary takes
// its means over the loci: heterozygosity 0, one allele, three gene copies.
TEST_F(AlleleTablesTest, AllLociMonomorphic)
{
    ProfileSettings::DataType = STANDARD;
    add_entry({"A", "B"}, 2);
    add_entry({"A", "B"}, 1);
    sample.locusPolymorphic = {0, 0};
    std::ostringstream out;
    sample.OutputAllelelNumberAndHetPerLocusHapl(out, run, true, true, true);
    std::string const rule(49, '-');
    EXPECT_EQ(out.str(), "\n\nResults are only shown for polymorphic loci\n" + rule +
                             "\n           Num.\n           gene     Num.        Exp.\n"
                             "Locus#    copies   alleles       Het\n" +
                             rule + "\n" + rule + "\n\n");
    EXPECT_EQ(sample.locusSummary[0][0], 0.0);
    EXPECT_EQ(sample.locusSummary[3][0], 1.0);
    EXPECT_EQ(sample.locusSummary[4][0], 3.0);
}

// The summary the across-sample tables read takes each column over its own
// loci whatever the number of polymorphic loci, none where it takes no
// locus: the expected heterozygosity over the loci of two gene copies or
// more, the numbers of alleles and of gene copies over all loci (for
// genotypic DNA the polymorphic sites), the size range and the
// Garza-Williamson statistic over the polymorphic loci. Worked out by hand:
//   no polymorphic locus, one without data: alleles 0, 1, 1: mean 2/3,
//     s.d. sqrt((2 - 3 (2/3)^2) / 2) = sqrt(1/3); copies 0, 4, 4: 8/3,
//     s.d. sqrt((32 - 3 (8/3)^2) / 2) = sqrt(16/3); heterozygosity 0 and 0
//     over loci 2 and 3;
//   microsatellites monomorphic at both loci: no range and no index;
//   one polymorphic microsatellite locus (200 x 2, 204 x 2) among a locus
//     without data and a monomorphic one: range 4, index 2/5, no s.d.
//     (with n - 1, one value has none);
//     heterozygosity 4/3 (1 - 1/2) = 2/3 and 0: mean 1/3, s.d. sqrt(2/9);
//     alleles 0, 2, 1: mean 1, s.d. 1;
//   genotypic DNA without polymorphic site: no heterozygosity, no number of
//     alleles; copies 4 at both sites.
TEST_F(AlleleTablesTest, SummaryTakesEachColumnOverItsOwnLoci)
{
    using V = std::optional<double>;
    struct Case {
        char const* name;
        TDataType type;
        std::vector<std::vector<char const*>> entries;   // haplotypes sharing 4 gene copies
        std::vector<std::vector<std::pair<char const*, char const*>>> individuals;   // of 2 copies each
        std::vector<int> polymorphic;
        std::array<std::array<V, 2>, 5> summary;   // het, range, index, alleles, copies
    };
    Case const cases[] = {
        {"standard, one locus without data", STANDARD, {{"?", "D", "F"}}, {}, {0, 0, 0},
         {{{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}, {2.0 / 3, std::sqrt(1.0 / 3)}, {8.0 / 3, std::sqrt(16.0 / 3)}}}},
        {"microsatellites monomorphic", MICROSAT, {{"100", "200"}}, {}, {0, 0},
         {{{0.0, 0.0}, {V{}, V{}}, {V{}, V{}}, {1.0, 0.0}, {4.0, 0.0}}}},
        {"one polymorphic microsatellite locus", MICROSAT, {{"?", "200", "150"}, {"?", "204", "150"}}, {}, {0, 1, 0},
         {{{1.0 / 3, std::sqrt(2.0 / 9)}, {4.0, V{}}, {0.4, V{}}, {1.0, 1.0}, {8.0 / 3, std::sqrt(16.0 / 3)}}}},
        {"genotypic DNA without polymorphic site", DNA, {}, {{{"A", "A"}, {"C", "C"}}, {{"A", "A"}, {"C", "C"}}},
         {0, 0}, {{{V{}, V{}}, {0.0, 0.0}, {0.0, 0.0}, {V{}, V{}}, {4.0, 0.0}}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileSettings::DataType = c.type;
        sample.haplotypeEntries.Flush();
        sample.phenotypes.phenotypes.Flush();
        for (auto const& alleles : c.entries) add_entry(alleles, 4 / static_cast<int>(c.entries.size()));
        for (auto const& loci : c.individuals) add_individual(loci, 1);
        sample.locusPolymorphic = c.polymorphic;
        sample.numLoci = static_cast<int>(c.polymorphic.size());
        std::ostringstream out;
        if (c.individuals.empty())
            sample.OutputAllelelNumberAndHetPerLocusHapl(out, run, true, true, false);
        else
            sample.OutputAllelelNumberAndHetPerLocusDipl(sample.phenotypes, out, run, true, true, false);
        for (std::size_t column = 0; column < 5; ++column)
            for (std::size_t which = 0; which < 2; ++which) {
                V const got = sample.locusSummary[column][which];
                V const want = c.summary[column][which];
                ASSERT_EQ(got.has_value(), want.has_value()) << "column " << column << ", " << which;
                if (want) {
                    EXPECT_NEAR(*got, *want, 1e-12) << "column " << column << ", " << which;
                }
            }
    }
}

// DNA phenotypes: a copy carrying N is not counted, its individual is not
// typed; the DNA summary is over the polymorphic loci, here one: no s.d.
TEST_F(AlleleTablesTest, DnaAmbiguityCodesAreNotCounted)
{
    ProfileSettings::DataType = DNA;
    add_individual({{"A", "N"}, {"C", "C"}}, 1);
    add_individual({{"A", "G"}, {"C", "C"}}, 1);
    sample.numLoci = 2;
    sample.locusPolymorphic = {1, 0};
    std::ostringstream out;
    sample.OutputAllelelNumberAndHetPerLocusDipl(sample.phenotypes, out, run, true, true, true);
    EXPECT_EQ(sample.locusGeneCopies[0], 3);
    EXPECT_DOUBLE_EQ(sample.locusObsHet[0], 1.0);   // only the second individual is typed
    EXPECT_NEAR(sample.locusExpHet[0], 1.5 * (1 - 5.0 / 9), 1e-12);
    EXPECT_NEAR(*sample.locusSummary[0][0], 1.5 * (1 - 5.0 / 9), 1e-12);   // polymorphic locus alone
    EXPECT_FALSE(sample.locusSummary[0][1].has_value());
}

// One rule for what an allele count takes: in DNA data neither an
// ambiguity code nor an unknown letter (X, O: an unknown base, as the
// distances take it) tells an allele of its own, as missing data does not;
// the bases, the gap and the digits coding bases do. Other data take every
// allele but the missing-data character, matched as written: with '0' or
// '9' missing, the sizes spelt "00" and "09" are alleles.
TEST(AlleleTablesKernels, CountedAlleles)
{
    struct Case {
        TDataType type;
        char const* name;
        bool counted;
        char missing = '?';
    };
    TDataType const saved = ProfileSettings::DataType;
    for (Case const& c : {Case{DNA, "A", true}, Case{DNA, "T", true}, Case{DNA, "-", true}, Case{DNA, "2", true},
                          Case{DNA, "N", false}, Case{DNA, "R", false}, Case{DNA, "X", false},
                          Case{DNA, "O", false}, Case{DNA, "Z", false}, Case{DNA, "?", false},
                          Case{STANDARD, "X", true}, Case{STANDARD, "N", true}, Case{STANDARD, "?", false},
                          Case{MICROSAT, "0100", true}, Case{MICROSAT, "0", false, '0'},
                          Case{MICROSAT, "00", true, '0'}, Case{MICROSAT, "9", false, '9'},
                          Case{MICROSAT, "09", true, '9'}, Case{MICROSAT, "?", true, '9'}}) {
        ProfileSettings::DataType = c.type;
        TAllele const a(c.name, 1.0, 0);
        EXPECT_EQ(popstats::counted_allele(&a, c.missing), c.counted)
            << c.name << " type " << c.type << " missing " << c.missing;
    }
    ProfileSettings::DataType = saved;
}

// A DNA site held as X, X, A, A reads as N, N, A, A does: two gene copies of
// one allele, expected heterozygosity 0 (Nei's 2/1 (1 - 1) = 0).
TEST_F(AlleleTablesTest, DnaUnknownLettersAreNotCounted)
{
    ProfileSettings::DataType = DNA;
    add_entry({"X"}, 2);
    add_entry({"A"}, 2);
    sample.locusPolymorphic = {1};
    std::ostringstream out;
    sample.OutputAllelelNumberAndHetPerLocusHapl(out, run, false, false, true);
    EXPECT_EQ(sample.locusGeneCopies[0], 2);
    EXPECT_EQ(sample.locusNumAlleles[0], 1);
    EXPECT_DOUBLE_EQ(sample.locusExpHet[0], 0.0);
}

// A locus at which every individual has one gene copy missing has no
// observed heterozygosity: "N.A.", left out of the Mean and s.d. (both
// "N.A." when no polymorphic locus has one, the s.d. when one has). With
// one polymorphic locus every s.d. reads "N.A.". Worked out by hand:
//   locus 1: copies A 4, B 4, n 8, 2 heterozygotes of 4 typed: obs 0.5,
//            exp 8/7 (1 - 32/64) = 4/7 = 0.571429;
//   locus 2: copies 23 x 3, 4 x 1, n 4, nobody typed: exp 4/3 (1 - 10/16) = 0.5;
//   means: copies 6 (s.d. sqrt 8 = 2.828), alleles 2 (0), obs 0.5 (one
//   value: no s.d.), exp 0.535714 (s.d. (4/7 - 1/2) / sqrt 2 = 0.050508).
TEST_F(AlleleTablesTest, ObservedHeterozygosityOfALocusWithoutTypedIndividual)
{
    ProfileSettings::DataType = STANDARD;
    add_individual({{"A", "B"}, {"23", "?"}}, 1);
    add_individual({{"A", "A"}, {"23", "?"}}, 1);
    add_individual({{"B", "B"}, {"4", "?"}}, 1);
    add_individual({{"A", "B"}, {"23", "?"}}, 1);
    sample.numLoci = 2;
    std::string const rule(49, '-');
    std::string const head = "\n\nResults are only shown for polymorphic loci\n" + rule +
                             "\n           Num.\n           gene     Num.        Obs.      Exp.\n"
                             "Locus#    copies   alleles      Het.       Het\n" +
                             rule + "\n";
    struct Case {
        std::vector<int> polymorphic;
        std::string body;
    };
    Case const cases[] = {
        {{1, 1},
         "     1         8         2   0.50000   0.57143\n"
         "     2         4         2      N.A.   0.50000\n" +
             rule +
             "\n  Mean     6.000     2.000   0.50000   0.53571\n"
             "  s.d.     2.828     0.000      N.A.   0.05051\n"},
        {{0, 1},
         "     2         4         2      N.A.   0.50000\n" + rule +
             "\n  Mean     4.000     2.000      N.A.   0.50000\n"
             "  s.d.      N.A.      N.A.      N.A.      N.A.\n"},
    };
    for (Case const& c : cases) {
        sample.locusPolymorphic = c.polymorphic;
        std::ostringstream out;
        sample.OutputAllelelNumberAndHetPerLocusDipl(sample.phenotypes, out, run, true, true, true);
        EXPECT_EQ(out.str(), head + c.body + rule + "\n\n");
        EXPECT_NEAR(sample.locusObsHet[0], 0.5, 1e-12);
        EXPECT_EQ(sample.locusObsHet[1], PopGenetics::no_observed_heterozygosity);
    }
}

// The counting into the project-wide database counts every allele,
// missing data included, and adds up over calls.
TEST_F(AlleleTablesTest, CountingIntoTheProjectDatabaseIncludesMissingData)
{
    add_entry({"12", "?"}, 2);
    add_entry({"15", "20"}, 1);
    db.create_pop_freq_vector(1);
    sample.computeAlleFreqHapl(run);
    EXPECT_EQ(sample.locusNumAlleles[1], 2);
    EXPECT_EQ(sample.locusGeneCopies[1], 3);
    EXPECT_NEAR(allele(1, "?")->popFreqs[0], 2.0 / 3, 1e-12);
    sample.computeAlleFreqHapl(run);
    TLocus const& first = *PopGenetics::globalAllelicDB.loci[0];
    EXPECT_EQ(first.alleles[0]->count, 4.0);   // "12" twice over two calls

    ProfileSettings::DataType = FREQUENCY;
    sample.locusNumAlleles.Reallocate(0);
    sample.computeAlleFreqHapl(run);
    EXPECT_EQ(sample.locusNumAlleles.count(), 0);
}

// Mean sizes: "12a" is 12, missing alleles are skipped; phenotype counts
// weigh untruncated.
TEST_F(AlleleTablesTest, MeanAlleleSizes)
{
    add_entry({"12a", "?"}, 3);
    add_entry({"16", "?"}, 1);
    sample.computeMeanAlleleSizes();
    ASSERT_EQ(sample.locusMeanSize.count(), 2);
    EXPECT_DOUBLE_EQ(sample.locusMeanSize[0], 13.0);
    EXPECT_EQ(sample.locusMeanSize[1], 0.0);

    add_individual({{"10", "20"}, {"5", "?"}}, 2.7);
    add_individual({{"30", "30"}, {"5", "5"}}, 1);
    sample.computeMeanAlleleSizes();
    EXPECT_NEAR(sample.locusMeanSize[0], (2.7 * 30 + 60) / 7.4, 1e-12);   // phenotypes once there are any
}

// A size above 2147483647 leaves its locus without a mean size (NaN, which
// the delta mu-square reads as undefined), where clamped it gave one.
TEST_F(AlleleTablesTest, MeanAlleleSizeOfALocusHoldingASizeNotTaken)
{
    add_entry({"3000000000", "20"}, 1);
    add_entry({"100", "22"}, 1);
    sample.computeMeanAlleleSizes();
    ASSERT_EQ(sample.locusMeanSize.count(), 2);
    EXPECT_TRUE(std::isnan(sample.locusMeanSize[0]));
    EXPECT_DOUBLE_EQ(sample.locusMeanSize[1], 21.0);
}

// Haplotype list: two entries with the same alleles are one haplotype of
// summed frequency; s.d. sqrt(p (1 - p) / (n - 1)) (1/sqrt(12) = 0.288675).
// The tables print six decimals whatever precision an earlier section
// left on the stream.
TEST_F(AlleleTablesTest, HaplotypeListMergesEqualEntries)
{
    ProfileSettings::DataType = STANDARD;
    run.ComputeAllAllelesEM = 1;
    add_entry({"A", "B"}, 1);
    add_entry({"A", "C"}, 2);
    add_entry({"A", "B"}, 1);
    std::ostringstream out;
    out.precision(4);
    run.result_file = &out;
    sample.calc_hapl_dat_hapl_freq(run);
    EXPECT_EQ(out.str(), "\nHaplotype database content:\n\n"
                         "  No.     Freq.      s.d.    Haplotype:\n"
                         "    1  0.500000  0.288675    AB\n"
                         "    2  0.500000  0.288675    AC\n"
                         "\nAllele Data base content:\n\n"
                         "\nAlleles for the locus 0:\n\n"
                         "  No.     Freq.      s.d.  Allele:\n"
                         "    1  1.000000  0.000000   A\n"
                         "\nAlleles for the locus 1:\n\n"
                         "  No.     Freq.      s.d.  Allele:\n"
                         "    1  0.500000  0.288675   B\n"
                         "    2  0.500000  0.288675   C\n");
}

// Frequency data: entries are told apart by identifier; the allele part
// has its title only.
TEST_F(AlleleTablesTest, FrequencyDataListIdentifiers)
{
    ProfileSettings::DataType = FREQUENCY;
    run.ComputeAllAllelesEM = 1;
    add_entry({"A"}, 3, "x1");
    add_entry({"A"}, 1, "x2");
    std::ostringstream out;
    out.precision(2);
    run.result_file = &out;
    sample.calc_hapl_dat_hapl_freq(run);
    EXPECT_EQ(out.str(), "\nHaplotype database content:\n\n"
                         "  No.     Freq.      s.d.    Ext ID:\n"
                         "    1  0.750000  0.250000    x1\n"
                         "    2  0.250000  0.250000    x2\n"
                         "\nAllele Data base content:\n\n");
}

TEST_F(AlleleTablesTest, EmptyHaplotypeListIsReported)
{
    std::ostringstream out;
    run.result_file = &out;
    sample.calc_hapl_dat_hapl_freq(run);
    EXPECT_TRUE(out.str().empty());
    EXPECT_EQ(count_reports(log_lines(), "ERROR", "PopGenetics::calc_hapl_dat_hapl_freq()",
                            "sum of haplotype frequencies is zero"),
              1);
}

// Heterozygosity of phase-known genotypes: a count of 2.7 weighs 2.
// Individuals: (AB/AB) x 2.7, (AB/AC) x 1. N = 3, 1 heterozygote,
// 2 homozygotes; haplotype counts AB 5, AC 1 of 2N = 6:
// expected 6/5 (1 - 26/36) = 1/3.
TEST_F(AlleleTablesTest, PhenotypeHeterozygosity)
{
    add_individual({{"A", "A"}, {"B", "B"}}, 2.7);
    add_individual({{"A", "A"}, {"B", "C"}}, 1);
    std::ostringstream out;
    out.precision(4);
    run.result_file = &out;
    sample.compute_phenotype_heterozygosity(run, sample.phenotypes);
    EXPECT_EQ(out.str(), "No. of Heterozygotes     : 1\n"
                         "No. of Homozygotes       : 2\n"
                         "Obs.Heter.               : 0.3333\n"
                         "Exp.Heter.               : 0.3333\n\n");

    PopGenetics empty;
    std::ostringstream none;
    run.result_file = &none;
    empty.compute_phenotype_heterozygosity(run, empty.phenotypes);
    EXPECT_EQ(none.str(), "No. of Heterozygotes     : 0\nNo. of Homozygotes       : 0\n"
                          "Obs.Heter.               : 0\nExp.Heter.               : 0\n\n");
}

// Frequencies into the project's allele objects: phenotype counts weigh
// untruncated; a sample without data is reported once.
TEST_F(AlleleTablesTest, AlleleFrequenciesIntoTheProjectAlleles)
{
    sample.profile.GenotypicData = 1;
    sample.profile.GameticPhase = 0;
    add_individual({{"1", "2"}}, 2.5);
    add_individual({{"1", "1"}}, 1);
    sample.update_allele_freq();
    EXPECT_NEAR(allele(0, "1")->count, 4.5 / 7, 1e-12);
    EXPECT_NEAR(allele(0, "2")->count, 2.5 / 7, 1e-12);

    PopGenetics empty;
    empty.alleleDB = &db;
    empty.profile.GenotypicData = 1;
    empty.profile.GameticPhase = 0;
    empty.update_allele_freq();
    EXPECT_EQ(count_reports(log_lines(), "ERROR", "Population::update_allele_freq()",
                            "sum of allele frequencies is zero"),
              1);
}

}  // namespace
