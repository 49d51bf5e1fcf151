// The across-sample summaries of a pass on a small STANDARD data set coded
// "0"/"1": two samples of four gene copies at three sites, whose genotypes
// are written out below so that every expected number is counted from them
// here (derived classes = copies of "1", pooled heterozygosity from the
// pooled counts), independently of the code under test.
#include <gtest/gtest.h>

#include <optional>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/log_dir_fixture.h"
#include "model/allele.h"
#include "model/allele_db.h"
#include "model/haplo_def.h"
#include "datatypes/popul_dna.h"
#include "model/locus.h"
#include "popstats/pop_genetics.h"
#include "project/profile_settings.h"
#include "project/samples.h"
#include "config/settings.h"
#include "report/xml_tags.h"
#include "summaries/sfs_files.h"
#include "summaries/summary_tables.h"

namespace fs = std::filesystem;

namespace {

std::string read_all(fs::path const& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> lines_of(fs::path const& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<double> numbers(std::string const& line)
{
    std::istringstream in(line);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    return v;
}

// genes[p][l]: the alleles of the gene copies of sample p at site l.
using Genes = std::vector<std::vector<std::vector<std::string>>>;

Genes const zero_one = {
    {{"0", "0", "1", "1"}, {"0", "0", "0", "0"}, {"1", "1", "1", "0"}},
    {{"0", "0", "0", "1"}, {"0", "1", "1", "1"}, {"1", "1", "1", "1"}},
};

class SummariesTest : public tavi_test::LogDirTest {
protected:
    Samples samples;
    TAlleleDB project{10};
    ::settings run;
    std::ostringstream out;
    fs::path resultDir;

    void SetUp() override
    {
        LogDirTest::SetUp();
        saved_type_ = ProfileSettings::DataType;
        ProfileSettings::DataType = STANDARD;
        resultDir = dir / "proj.res";
        fs::create_directory(resultDir);
        run.result_file = &out;
        run.result_doc_path = (resultDir / "proj.htm").c_str();
        run.tree_data_path = (resultDir / "proj.js").c_str();
        run.current_allele_db = &project;
        run.append_flag = 0;
        settings::input_file = (resultDir / "proj.tvp").c_str();
        samples.Profile.MissingData = '?';
        xmlOutput = false;
    }

    void TearDown() override
    {
        PopGenetics::globalAllelicDB.destroy();
        ProfileSettings::DataType = saved_type_;
        settings::input_file = "";
        LogDirTest::TearDown();
    }

    // Samples, the project's allele database with per-sample frequencies
    // and the pooled allele database, from the gene copies.
    void load(Genes const& genes)
    {
        int const P = static_cast<int>(genes.size());
        int const L = static_cast<int>(genes[0].size());
        for (int p = 0; p < P; ++p) {
            auto* sample = new PopGenetics;
            sample->name = ("pop" + std::to_string(p)).c_str();
            sample->sampleSize = static_cast<double>(genes[p][0].size());
            samples.Populations.Add(sample);
            for (int l = 0; l < L; ++l)
                for (std::string const& a : genes[p][l]) {
                    (void)project.InsertAllPos(l, my_string(a.c_str()), 1.0);
                    (void)PopGenetics::globalAllelicDB.InsertAllPos(l, my_string(a.c_str()), 1.0);
                }
        }
        project.create_pop_freq_vector(P);
        for (int l = 0; l < L; ++l) {
            TLocus& locus = *project.loci[l];
            for (long a = 0; a < locus.alleles.count(); ++a)
                for (int p = 0; p < P; ++p) {
                    double c = 0;
                    for (std::string const& g : genes[p][l]) c += g == locus.alleles[a]->name.text();
                    locus.alleles[a]->popFreqs[p] = c / static_cast<double>(genes[p][l].size());
                }
        }
        // Per-locus values of the samples, as their analyses leave them.
        for (int p = 0; p < P; ++p) {
            auto& s = static_cast<PopGenetics&>(*samples.Populations[p]);
            for (int l = 0; l < L; ++l) {
                std::vector<std::string> const& g = genes[p][l];
                double const n = static_cast<double>(g.size());
                double const ones = static_cast<double>(std::count(g.begin(), g.end(), "1"));
                double const f = ones / n;
                s.locusGeneCopies.Add(static_cast<int>(n));
                s.locusExpHet.Add(n / (n - 1) * (1 - f * f - (1 - f) * (1 - f)));
                s.locusNumAlleles.Add((ones > 0) + (ones < n));
            }
        }
    }

    // Copies of "1" of sample p at site l: its derived class.
    static int ones(Genes const& genes, int p, int l)
    {
        return static_cast<int>(std::count(genes[p][l].begin(), genes[p][l].end(), "1"));
    }

private:
    TDataType saved_type_ = STANDARD;
};

TEST(SummaryKernels, HeterozygosityAndMeanSd)
{
    TLocus locus;
    EXPECT_EQ(computeHeterozygosity(&locus, '?'), 0.0);   // no allele
    auto add = [&](char const* name, double count) {
        auto* a = new TAllele(name, count, 0);
        locus.alleles.Add(a);
    };
    add("0", 1);
    EXPECT_EQ(computeHeterozygosity(&locus, '?'), 0.0);   // N = 1
    add("1", 3);
    // (1 - (1/4)^2 - (3/4)^2) x 4/3 = 0.5
    EXPECT_DOUBLE_EQ(computeHeterozygosity(&locus, '?'), 0.5);

    // The one rule of the across-sample rows: Mean over the defined values,
    // s.d. over them only when two or more are defined.
    using V = std::optional<double>;
    struct Case {
        std::vector<V> values;
        V mean;
        V sd;
    };
    for (Case const& c : {Case{{}, {}, {}}, Case{{V{}}, {}, {}}, Case{{2.0}, 2.0, {}}, Case{{V{}, 2.0, V{}}, 2.0, {}},
                          Case{{1.0, 3.0}, 2.0, std::sqrt(2.0)}, Case{{V{}, 1.0, V{}, 3.0}, 2.0, std::sqrt(2.0)},
                          Case{{5.0, 5.0, 5.0}, 5.0, 0.0}}) {
        summaries::MeanSd const m = summaries::mean_sd(c.values);
        ASSERT_EQ(m.mean.has_value(), c.mean.has_value());
        ASSERT_EQ(m.sd.has_value(), c.sd.has_value());
        EXPECT_DOUBLE_EQ(m.mean.value_or(-1.0), c.mean.value_or(-1.0));
        EXPECT_NEAR(m.sd.value_or(-1.0), c.sd.value_or(-1.0), 1e-12);
    }
    std::ostringstream line;
    printLine(line, 3);
    printLine(line, 0);
    EXPECT_EQ(line.str(), "---\n\n");
}

TEST_F(SummariesTest, StandardIndicesSection)
{
    load(zero_one);
    run.TaskNumber = 1;
    samples.WriteSummaryStatistics(nullptr, run);
    std::string const text = out.str();
    for (char const* part : {"== Summary of computations done within populations", "Basic properties",
                             "No. of gene copies", "Expected heterozygosity", "Tot. Het.", "Number of alleles",
                             "Theta(H) under the infinite-allele model"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    EXPECT_NE(read_all(resultDir / "proj.js").find("Within-samples summary"), std::string::npos);

    // Tot. Het. of every locus from the pooled counts of "0" and "1".
    for (int l = 0; l < 3; ++l) {
        double const N = 8;
        double const c1 = ones(zero_one, 0, l) + ones(zero_one, 1, l);
        double const expected = (1 - std::pow(c1 / N, 2) - std::pow((N - c1) / N, 2)) * N / (N - 1);
        std::ostringstream total;
        total.setf(std::ios::fixed);
        total.precision(5);
        total << expected;
        std::string const rowStart = "\n     " + std::to_string(l + 1);
        std::size_t const table = text.find("Expected heterozygosity");
        std::size_t const row = text.find(rowStart, table);
        ASSERT_NE(row, std::string::npos);
        std::string const line = text.substr(row + 1, text.find('\n', row + 1) - row - 1);
        EXPECT_EQ(line.substr(line.size() - 12), std::string(12 - total.str().size(), ' ') + total.str()) << line;
    }
}

// Microsatellite tables at one locus: sizes 100-110 in one sample and
// 104-120 in the other give a pooled range of 20; H = 0 has no theta(H);
// the modified index of a sample is GW (r + 1) / (R + 1).
TEST_F(SummariesTest, MicrosatelliteTables)
{
    ProfileSettings::DataType = MICROSAT;
    for (int p = 0; p < 2; ++p) {
        auto* sample = new PopGenetics;
        sample->name = ("pop" + std::to_string(p)).c_str();
        sample->sampleSize = 10;
        sample->locusGeneCopies.Add(10);
        sample->locusExpHet.Add(p == 0 ? 0.0 : 0.5);
        sample->locusNumAlleles.Add(p == 0 ? 1 : 3);
        sample->locusMinSize.Add(p == 0 ? 100 : 104);
        sample->locusMaxSize.Add(p == 0 ? 110 : 120);
        sample->locusAllelicRange.Add(p == 0 ? 10 : 16);
        sample->locusGWStat.Add(p == 0 ? 1.0 / 11 : 3.0 / 17);
        samples.Populations.Add(sample);
    }
    run.TaskNumber = 1;
    samples.WriteSummaryStatistics(nullptr, run);
    std::string const text = out.str();
    EXPECT_NE(text.find("Theta(H) under the stepwise mutation model"), std::string::npos);
    // theta = ((1 / (1 - 0.5)^2) - 1) / 2 = 1.5 for the second sample only.
    EXPECT_NE(text.find("     1        N.A.     1.50000     1.50000        N.A.\n"), std::string::npos) << text;
    EXPECT_NE(text.find("          20\n"), std::string::npos) << text;   // Tot. range
    auto const& second = static_cast<PopGenetics&>(*samples.Populations[1]);
    EXPECT_NEAR(*second.modGWMean, 3.0 / 17 * 17 / 21, 1e-12);
    EXPECT_FALSE(second.modGWSD.has_value());   // one locus: no s.d. with n - 1
}

// The modified Garza-Williamson index 0.4 (k 2, r 4, R 4: 2/5 x 5/5) at
// each of three loci: s.d. 0. Its variance, the sum of squares / 3 less
// the squared mean, is -2.8e-17 in doubles (python3: [0.4]*3 summed in
// order), which printed "nan" as its square root.
TEST_F(SummariesTest, ModifiedIndexOfEqualLociHasSdZero)
{
    ProfileSettings::DataType = MICROSAT;
    auto* sample = new PopGenetics;
    sample->name = "pop0";
    sample->sampleSize = 10;
    for (int l = 0; l < 3; ++l) {
        sample->locusGeneCopies.Add(10);
        sample->locusExpHet.Add(0.5);
        sample->locusNumAlleles.Add(2);
        sample->locusMinSize.Add(100);
        sample->locusMaxSize.Add(104);
        sample->locusAllelicRange.Add(4);
        sample->locusGWStat.Add(0.4);
    }
    samples.Populations.Add(sample);
    run.TaskNumber = 1;
    samples.WriteSummaryStatistics(nullptr, run);
    EXPECT_NEAR(*sample->modGWMean, 0.4, 1e-12);
    EXPECT_EQ(sample->modGWSD, 0.0);
    EXPECT_EQ(out.str().find("nan"), std::string::npos) << out.str();
}

// Data known only by their haplotypes (FREQUENCY: no per-locus values):
// the Mean rows show each sample's number of haplotypes and gene diversity,
// and the total column those of the gene copies pooled. Sample 1 carries
// hA 3, hB 1, sample 2 hB 2, hC 2; pooled hA 3, hB 3, hC 2 of n = 8:
// H = (8/7)(1 - (9 + 9 + 4)/64) = 0.75 over 3 haplotypes (by hand).
TEST_F(SummariesTest, HaplotypeCountsPooledForFrequencyData)
{
    ProfileSettings::DataType = FREQUENCY;
    HaploDef hA, hB, hC;
    struct Sample {
        std::vector<std::pair<HaploDef*, int>> entries;
        double geneDiversity;
    };
    // Each sample's H as its analyses leave it: (4/3)(1 - 10/16) = 0.5 and
    // (4/3)(1 - 8/16) = 0.66667.
    for (Sample const& data : {Sample{{{&hA, 3}, {&hB, 1}}, 0.5}, Sample{{{&hB, 2}, {&hC, 2}}, 2.0 / 3.0}}) {
        auto* sample = new PopGenetics;
        sample->name = ("pop" + std::to_string(samples.count())).c_str();
        sample->sampleSize = 4;
        sample->numDistinctHaplotypes = 2;
        sample->geneDiversity = data.geneDiversity;
        for (auto [def, count] : data.entries) {
            auto* entry = new PHaploDef;
            entry->def = def;
            entry->count = count;
            sample->haplotypeEntries.Add(entry);
        }
        samples.Populations.Add(sample);
    }
    run.TaskNumber = 1;
    samples.WriteSummaryStatistics(nullptr, run);
    std::string const text = out.str();
    std::size_t const het = text.find("Expected heterozygosity");
    EXPECT_NE(text.find("\n  Mean     0.50000     0.66667     0.58333     0.11785     0.75000\n", het),
              std::string::npos)
        << text;
    std::size_t const alleles = text.find("Number of alleles");
    EXPECT_NE(text.find("\n  Mean       2.000       2.000       2.000       0.000       3.000\n", alleles),
              std::string::npos)
        << text;
}

// Theta(H) = 1 / (1 - H) - 1 has no value where every gene copy of a
// locus is a different allele (H = 1): seven copies in seven alleles give
// H = (7/6)(1 - 7/49), 1.0000000000000002 in doubles, and once printed a
// theta of -4503599627370497 (H exactly 1 printed "inf" with s.d. 0). The
// other sample, H = 0.5 (4 copies, 2 alleles), has theta 1 (by hand); the
// Mean and s.d. are over it alone, in the locus row and in the row from
// the mean H over loci.
TEST_F(SummariesTest, StandardThetaHWithoutValueWhereAllCopiesDiffer)
{
    struct Locus {
        int copies, alleles;
        double H;
    };
    for (Locus const& l : {Locus{7, 7, 7.0 / 6.0 * (1.0 - 7.0 / 49.0)}, Locus{4, 2, 0.5}}) {
        auto* sample = new PopGenetics;
        sample->name = ("pop" + std::to_string(samples.count())).c_str();
        sample->sampleSize = l.copies;
        sample->locusGeneCopies.Add(l.copies);
        sample->locusNumAlleles.Add(l.alleles);
        sample->locusExpHet.Add(l.H);
        sample->locusSummary[0][0] = l.H;
        samples.Populations.Add(sample);
    }
    run.TaskNumber = 1;
    samples.WriteSummaryStatistics(nullptr, run);
    std::string const text = out.str();
    std::size_t const table = text.find("Theta(H) under the infinite-allele model");
    ASSERT_NE(table, std::string::npos) << text;
    EXPECT_NE(text.find("\n     1        N.A.     1.00000     1.00000        N.A.\n", table), std::string::npos) << text;
    EXPECT_NE(text.find("\nTheta from\nMean H        N.A.     1.00000     1.00000        N.A.\n", table),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("4503599627370497"), std::string::npos) << text;
}

// The expected heterozygosity n / (n - 1) (1 - sum p^2) of a locus needs
// two gene copies: a sample of one copy has none, nor a theta(H) from it;
// its cells read N.A. and it is left out of the Mean and s.d. The other
// sample (4 copies, counts 3/1 and 2/2) has H = 0.5 and 0.66667, mean
// 0.58333, s.d. 0.11785, theta(H) 1 and 2, and 1 / (1 - 0.58333) - 1 =
// 1.4 from the mean H (by hand). With one defined value a row's s.d. over
// the samples is N.A.
TEST_F(SummariesTest, NoHeterozygosityOfASingleGeneCopy)
{
    // The Mean and s.d. over loci as the per-locus table leaves them: none
    // for the single copy, which has no locus of two copies.
    struct Sample {
        int copies;
        std::vector<double> H;
        std::optional<double> mean, sd;
    };
    for (Sample const& data :
         {Sample{4, {0.5, 2.0 / 3.0}, 7.0 / 12.0, std::sqrt(1.0 / 72.0)}, Sample{1, {0, 0}, std::nullopt, std::nullopt}}) {
        auto* sample = new PopGenetics;
        sample->name = ("pop" + std::to_string(samples.count())).c_str();
        sample->sampleSize = data.copies;
        for (double H : data.H) {
            sample->locusGeneCopies.Add(data.copies);
            sample->locusNumAlleles.Add(data.copies > 1 ? 2 : 1);
            sample->locusExpHet.Add(H);
        }
        sample->locusSummary[0] = {data.mean, data.sd};
        samples.Populations.Add(sample);
    }
    run.TaskNumber = 1;
    samples.WriteSummaryStatistics(nullptr, run);
    std::string const text = out.str();
    std::size_t const het = text.find("Expected heterozygosity");
    std::size_t const theta = text.find("Theta(H) under the infinite-allele model");
    ASSERT_NE(theta, std::string::npos) << text;
    struct Row {
        std::size_t from;
        char const* line;
    };
    for (Row const& r : {Row{het, "\n     1     0.50000        N.A.     0.50000        N.A."},
                         Row{het, "\n     2     0.66667        N.A.     0.66667        N.A."},
                         Row{het, "\n  Mean     0.58333        N.A.     0.58333        N.A."},
                         Row{het, "\n  s.d.     0.11785        N.A.     0.11785        N.A."},
                         Row{theta, "\n     1     1.00000        N.A.     1.00000        N.A.\n"},
                         Row{theta, "\n     2     2.00000        N.A.     2.00000        N.A.\n"},
                         Row{theta, "\nTheta from\nMean H     1.40000        N.A.     1.40000        N.A.\n"}})
        EXPECT_NE(text.find(r.line, r.from), std::string::npos) << r.line << "\n" << text;
}

// The gene diversity of one gene copy is not computed (the estimator
// counts one copy as all copies distinct, H = 1): FREQUENCY data show it
// as N.A. in the Mean row, left out of Mean and s.d.; the pooled copies
// (hA 1, hB 2, hC 2) have H = (5/4)(1 - 9/25) = 0.8 (by hand).
TEST_F(SummariesTest, NoGeneDiversityOfASingleGeneCopy)
{
    ProfileSettings::DataType = FREQUENCY;
    HaploDef hA, hB, hC;
    struct Sample {
        std::vector<std::pair<HaploDef*, int>> entries;
        double geneDiversity;
    };
    for (Sample const& data : {Sample{{{&hA, 1}}, 1.0}, Sample{{{&hB, 2}, {&hC, 2}}, 2.0 / 3.0}}) {
        auto* sample = new PopGenetics;
        sample->name = ("pop" + std::to_string(samples.count())).c_str();
        sample->geneDiversity = data.geneDiversity;
        for (auto [def, count] : data.entries) {
            sample->haplotypeEntries.Add(new PHaploDef{def, count});
            sample->sampleSize += count;
        }
        sample->numDistinctHaplotypes = static_cast<int>(data.entries.size());
        samples.Populations.Add(sample);
    }
    run.TaskNumber = 1;
    samples.WriteSummaryStatistics(nullptr, run);
    std::string const text = out.str();
    EXPECT_NE(text.find("\n  Mean        N.A.     0.66667     0.66667        N.A.     0.80000\n",
                        text.find("Expected heterozygosity")),
              std::string::npos)
        << text;
}

TEST_F(SummariesTest, OtherTasksWriteNoTables)
{
    load(zero_one);
    run.TaskNumber = 512;
    samples.WriteSummaryStatistics(nullptr, run);
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(fs::exists(resultDir / "proj.js"));
    run.TaskNumber = 8;
    samples.WriteSummaryStatistics(nullptr, run);
    EXPECT_NE(out.str().find("== Summary of computations done within populations"), std::string::npos);
    EXPECT_EQ(out.str().find("Basic properties"), std::string::npos);
}

TEST_F(SummariesTest, SpectraCountDerivedAllelesAndJointMargins)
{
    load(zero_one);
    run.TaskNumber = 1;
    run.ComputePopSFS = 1;
    run.ComputeJointSFS = 1;
    run.ComputeMultiSFS = 1;
    samples.WriteSummaryStatistics(nullptr, run);
    for (char const* name : {"proj_DAFpop0.obs", "proj_MAFpop0.obs", "proj_jointDAFpop1_0.obs", "proj_DSFS.obs",
                             "proj_MSFS.obs", "proj_numPolymSites.obs"})
        EXPECT_TRUE(fs::exists(resultDir / name)) << name;
    std::vector<std::vector<double>> spectra;
    for (int p = 0; p < 2; ++p) {
        std::vector<std::string> const lines = lines_of(resultDir / ("proj_DAFpop" + std::to_string(p) + ".obs"));
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "1 observation");
        EXPECT_EQ(lines[1], "d" + std::to_string(p) + "_0\td" + std::to_string(p) + "_1\td" + std::to_string(p) +
                                "_2\td" + std::to_string(p) + "_3\td" + std::to_string(p) + "_4");
        std::vector<double> expected(5, 0);
        for (int l = 0; l < 3; ++l) expected[static_cast<std::size_t>(ones(zero_one, p, l))] += 1;
        EXPECT_EQ(numbers(lines[2]), expected);
        spectra.push_back(expected);
    }
    // The joint spectrum: rows sample 1, columns sample 0; its margins are
    // the two single-sample spectra.
    std::vector<std::string> const joint = lines_of(resultDir / "proj_jointDAFpop1_0.obs");
    ASSERT_EQ(joint.size(), 7u);
    EXPECT_EQ(joint[1], "\td0_0\td0_1\td0_2\td0_3\td0_4");
    std::vector<double> rows(5, 0);
    std::vector<double> columns(5, 0);
    for (int x = 0; x < 5; ++x) {
        std::vector<double> const cells = numbers(joint[static_cast<std::size_t>(x) + 2].substr(5));
        ASSERT_EQ(cells.size(), 5u);
        for (int y = 0; y < 5; ++y) {
            rows[static_cast<std::size_t>(x)] += cells[static_cast<std::size_t>(y)];
            columns[static_cast<std::size_t>(y)] += cells[static_cast<std::size_t>(y)];
        }
    }
    EXPECT_EQ(rows, spectra[1]);
    EXPECT_EQ(columns, spectra[0]);
    // Minor alleles: "1" at sites 1 and 2 (3 of 8 copies), "0" at site 3
    // (1 of 8): sample 0 holds them 2, 0 and 1 times.
    EXPECT_EQ(numbers(lines_of(resultDir / "proj_MAFpop0.obs")[2]), (std::vector<double>{1, 1, 1, 0, 0}));
    EXPECT_EQ(lines_of(resultDir / "proj_numPolymSites.obs")[1], "3\t3");
    std::vector<std::string> const multi = lines_of(resultDir / "proj_DSFS.obs");
    ASSERT_EQ(multi.size(), 3u);
    EXPECT_EQ(multi[1], "2\t4\t4");
    EXPECT_EQ(numbers(multi[2]).size(), 25u);
}

TEST_F(SummariesTest, NoAncestralAlleleAndBootstrapDirectories)
{
    Genes const letters = {{{"A", "A", "G", "G"}}, {{"A", "G", "G", "G"}}};
    load(letters);
    run.TaskNumber = 1;
    run.ComputePopSFS = 1;
    run.NumBootSFS = 2;
    samples.WriteSummaryStatistics(nullptr, run);
    EXPECT_NE(out.str().find("Impossible to compute derived SFS as ancestral allelic state (\"0\") not found in data."),
              std::string::npos);
    EXPECT_FALSE(fs::exists(resultDir / "proj_DAFpop0.obs"));
    EXPECT_TRUE(fs::exists(resultDir / "proj_MAFpop0.obs"));
    EXPECT_TRUE(fs::exists(resultDir / "bootSFS/proj_0/proj_MAFpop1.obs"));
    EXPECT_TRUE(fs::exists(resultDir / "bootSFS/proj_1/proj_MAFpop1.obs"));
}

TEST_F(SummariesTest, AncestralStateIsTheAlleleZeroAlone)
{
    TLocus locus;
    locus.alleles.Add(new TAllele("00", 4, 0));
    locus.alleles.Add(new TAllele("1", 4, 0));
    // "00" is not the ancestral state: the site is fixed derived, as the
    // per-sample classes (which look for "0") treat it.
    EXPECT_TRUE(fixedDerivedAllele(locus, '?'));
    locus.alleles.Add(new TAllele("0", 2, 0));
    EXPECT_FALSE(fixedDerivedAllele(locus, '?'));
    EXPECT_EQ(numberOfRealAlleles(locus, '?'), 3);
}

TEST_F(SummariesTest, AlleleFrequencyFilesAndAppend)
{
    load(zero_one);
    run.TaskNumber = 1;
    run.ComputeAllAlleleFreqs = true;
    samples.WriteSummaryStatistics(nullptr, run);
    EXPECT_EQ(read_all(resultDir / "PopNames.txt"), "Pop_1\tpop0\nPop_2\tpop1\n");
    std::string const all = read_all(resultDir / "AllAlleleFreqs.txt");
    EXPECT_EQ(all.substr(0, all.find("Locus_2")), "Locus_1\t0\t0.5\t0.75\t\nLocus_1\t1\t0.5\t0.25\t\n");
    std::vector<std::string> const table = lines_of(resultDir / "AllFreqLocus_1.txt");
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0], "      Allele       Pop_1       Pop_2");
    EXPECT_EQ(table[1], "           0     0.50000     0.75000");

    run.append_flag = 1;
    samples.WriteSummaryStatistics(nullptr, run);
    EXPECT_EQ(lines_of(resultDir / "AllFreqLocus_1.txt").size(), 6u);
    EXPECT_EQ(read_all(resultDir / "AllAlleleFreqs.txt"), all + all);
    EXPECT_EQ(read_all(resultDir / "PopNames.txt"), "Pop_1\tpop0\nPop_2\tpop1\n");
}

// ---------------------------------------------------------------------------
// Molecular diversity, neutrality and mismatch tables. Samples are named
// pop0, pop1 (column width 12); the expected rows are written out in full:
// label right-aligned in the table's label width, sample cells in 12, then
// Mean and s.d. in 12 (s.d. of two values a, b: |a - b| / sqrt 2).

// A row as the tables write it: a cell that fills its 12 characters or more
// follows one blank.
std::string table_row(std::string const& label, int labelWidth, std::vector<std::string> const& cells)
{
    std::string line = std::string(std::max<int>(0, labelWidth - static_cast<int>(label.size())), ' ') + label;
    for (std::string const& c : cells) line += std::string(std::max<int>(1, 12 - static_cast<int>(c.size())), ' ') + c;
    return line + "\n";
}

class MolecularSummariesTest : public SummariesTest {
protected:
    // Two samples of the given class, named pop0 and pop1.
    template <class Sample>
    std::vector<Sample*> make_samples(TDataType type)
    {
        ProfileSettings::DataType = type;
        std::vector<Sample*> made;
        for (int p = 0; p < 2; ++p) {
            auto* sample = new Sample;
            sample->name = ("pop" + std::to_string(p)).c_str();
            sample->sampleSize = 10;
            samples.Populations.Add(sample);
            made.push_back(sample);
        }
        return made;
    }
    std::string summarise(std::int64_t tasks)
    {
        run.TaskNumber = tasks;
        samples.WriteSummaryStatistics(nullptr, run);
        return out.str();
    }
    // Two samples of the data type, DNA ones of their own class.
    std::vector<PopGenetics*> make_typed_samples(TDataType type)
    {
        if (type != DNA) return make_samples<PopGenetics>(type);
        std::vector<PopulDNA*> const dna = make_samples<PopulDNA>(type);
        return {dna.begin(), dna.end()};
    }
    // sites[l]: the characters of sample 0 then sample 1 at site l, entered
    // as the per-sample analyses leave them: the pooled database holds
    // every character met, those that are no base and no gap with a count
    // of 0; each sample counts its gene copies and alleles among the bases
    // and gaps.
    static void load_sites(std::vector<PopGenetics*> const& made,
                           std::vector<std::pair<std::string, std::string>> const& sites)
    {
        auto counted = [](char c) { return std::string("ACGT-").find(c) != std::string::npos; };
        for (std::size_t l = 0; l < sites.size(); ++l)
            for (int p = 0; p < 2; ++p) {
                std::string const& g = p == 0 ? sites[l].first : sites[l].second;
                std::string distinct;
                int copies = 0;
                for (char c : g) {
                    (void)PopGenetics::globalAllelicDB.InsertAllPos(
                        static_cast<int>(l), my_string(std::string(1, c).c_str()), counted(c) ? 1.0 : 0.0);
                    if (!counted(c)) continue;
                    ++copies;
                    if (distinct.find(c) == std::string::npos) distinct += c;
                }
                made[static_cast<std::size_t>(p)]->locusGeneCopies.Add(copies);
                made[static_cast<std::size_t>(p)]->locusNumAlleles.Add(static_cast<int>(distinct.size()));
                made[static_cast<std::size_t>(p)]->locusExpHet.Add(0.0);
            }
    }
};

// The last cell of the row labelled label in the table titled title: its
// total column.
std::string total_cell(std::string const& text, std::string const& title, std::string const& label)
{
    std::size_t const table = text.find(title);
    if (table == std::string::npos) return "no table " + title;
    std::size_t const row = text.find("\n" + label + " ", table);
    if (row == std::string::npos) return "no row " + label;
    std::string const line = text.substr(row + 1, text.find('\n', row + 1) - row - 1);
    return line.substr(line.find_last_of(' ') + 1);
}

TEST_F(MolecularSummariesTest, DnaCountsPrivateAndMultiStateSites)
{
    // Nine marked sites. Alleles in the project's database, and held by the
    // gene copies (four entries of count 1 in sample 0): site 0 A G T (three
    // states), site 1 A G N (N an ambiguity code: two), site 2 - A G (the
    // deletion comes first and is never examined: three), site 3 A G, and T
    // listed (a haplotype of the list that no sample uses) but held by no
    // gene copy: two; site 4 A G T C but no sample both polymorphic and
    // usable there. Sample 0 is polymorphic at 0, 1, 3; sample 1 at 2 (and
    // at 4, where it is not usable).
    // Substitutions: site 0 only sample 0 (transition), site 1 both, site 2
    // only sample 1 (transversion), site 3 only sample 0 (transversion), site
    // 4 none: private counts 2 and 1.
    // Sites 5 and 6 begin with the placeholder that run preparation enters
    // at every site before the data, which no gene copy holds and which is
    // no state: site 5 (placeholder, A, G, T) shows three states, site 6
    // (placeholder, A, G) two. Site 7 holds A, G and the unknown letter X,
    // which tells no state (as N): two. Site 8 holds A and G, and T only in
    // an entry of count 0 of sample 1: two. Sample 0 is polymorphic at 5 to
    // 8, without a substitution of its own there. "Total:" counts sites 0, 2
    // and 5.
    std::vector<PopulDNA*> const dna = make_samples<PopulDNA>(DNA);
    struct Site {
        std::vector<char const*> listed;   // in the database's order; "null" the placeholder
        std::vector<char const*> held;     // by the entries of count 1, in turn
        char const* heldByNone;            // by the entry of count 0
    };
    std::vector<Site> const sites = {
        {{"A", "G", "T"}, {"A", "G", "T"}, "A"},      {{"A", "G", "N"}, {"A", "G", "N"}, "A"},
        {{"-", "A", "G"}, {"-", "A", "G"}, "A"},      {{"A", "G", "T"}, {"A", "G"}, "A"},
        {{"A", "G", "T", "C"}, {"A", "G", "T", "C"}, "A"},
        {{"null", "A", "G", "T"}, {"A", "G", "T"}, "A"}, {{"null", "A", "G"}, {"A", "G"}, "A"},
        {{"A", "G", "X"}, {"A", "G", "X"}, "A"},      {{"A", "G", "T"}, {"A", "G"}, "T"}};
    int const count = static_cast<int>(sites.size());
    auto allele = [this](int site, char const* name) {
        int const at = project.InsertAllPos(site, my_string(name), std::string(name) == "null" ? 0.0 : 0.1);
        return project.loci[site]->alleles[at];
    };
    for (int site = 0; site < count; ++site)
        for (char const* a : sites[static_cast<std::size_t>(site)].listed) (void)allele(site, a);
    std::vector<std::unique_ptr<HaploDef>> defs;
    for (int k = 0; k < 5; ++k) {
        defs.push_back(std::make_unique<HaploDef>());
        for (int site = 0; site < count; ++site) {
            Site const& s = sites[static_cast<std::size_t>(site)];
            char const* const held = k == 4 ? s.heldByNone : s.held[std::min<std::size_t>(k, s.held.size() - 1)];
            defs.back()->alleles.Add(allele(site, held));
        }
        dna[k == 4 ? 1 : 0]->haplotypeEntries.Add(new PHaploDef{defs.back().get(), k == 4 ? 0 : 1});
    }
    PopGenetics::globalSubstPolymSites.set_count(0);
    for (int site = 0; site < count; ++site) PopGenetics::globalSubstPolymSites.Add(true);
    dna[0]->locusPolymorphic = {1, 1, 0, 1, 0, 1, 1, 1, 1};
    dna[1]->locusPolymorphic = {0, 0, 1, 0, 1, 0, 0, 0, 0};
    for (PopulDNA* d : dna) {
        d->alleleDB = &project;
        d->scannedLoci = count;
        d->usableLocus.reset(new int[9]{1, 1, 1, 1, 0, 1, 1, 1, 1});
    }
    dna[0]->siteTransition = {1, 1, 0, 0, 0, 0, 0, 0, 0};
    dna[0]->siteTransversion = {0, 0, 0, 1, 0, 0, 0, 0, 0};
    dna[1]->siteTransition = {0, 2, 0, 0, 0, 0, 0, 0, 0};
    dna[1]->siteTransversion = {0, 0, 1, 0, 0, 0, 0, 0, 0};
    dna[0]->numTransitions = 4;
    dna[1]->numTransitions = 7;
    dna[0]->numSubstitutionSites = 3;
    dna[1]->numSubstitutionSites = 2;
    dna[0]->molDivEnd = {true, 1.5, -1.0, -1.0};
    dna[1]->molDivEnd = {true, 2.5, -1.0, -1.0};
    std::string const text = summarise(2);
    PopGenetics::globalSubstPolymSites.set_count(0);

    EXPECT_NE(text.find("Molecular diversity indexes"), std::string::npos);
    EXPECT_NE(text.find(table_row("No. of transitions", 25, {"4", "7", "5.500", "2.121"})), std::string::npos)
        << text;
    std::string subst = table_row("No. of subst. sites", 25, {"3", "2", "2.500", "0.707"});
    subst.insert(subst.size() - 1, "  Total:           3");
    EXPECT_NE(text.find(subst), std::string::npos) << text;
    EXPECT_NE(text.find(table_row("No. private subst. sites", 25, {"2", "1", "1.500", "0.707"})), std::string::npos)
        << text;
    EXPECT_NE(text.find(table_row("Pi", 25, {"1.500", "2.500", "2.00000", "0.70711"}) + "\n"), std::string::npos)
        << text;

    // A first sample without transition weight leaves the counts alone.
    dna[0]->transitionWeight = 0.0;
    dna[0]->numPrivateSubstSites = 9;
    samples.computeNumPrivateSubstSitesPerPop(run);
    EXPECT_EQ(dna[0]->numPrivateSubstSites, 9);
}

// The pooled number of alleles of a DNA site counts the alleles the
// molecular diversity reads there: the bases and the gap; N, a code that
// allows a base met (R among G, Y among C) and missing data add none; two
// codes that share no base (R and Y) are 2. By hand, per site: 1, 1, 2, 2,
// 2, 0, 3, 2 (C, Y and R: Y allows C, R does not); over the 8 sites, Mean
// 13/8 = 1.625 and s.d. ((27/8 - 1.625^2) 8/7)^(1/2) = 0.916.
TEST_F(MolecularSummariesTest, DnaTotalNumberOfAllelesCountsTheStatesOfEachSite)
{
    load_sites(make_typed_samples(DNA), {{"GGGG", "GGGN"}, {"GGGG", "GRGG"}, {"AATT", "AATT"}, {"RRYY", "RRYY"},
                                         {"GG--", "GGGG"}, {"NNNN", "????"}, {"ACGN", "ACGG"}, {"CCC", "YRY"}});
    std::vector<char const*> const totals = {"1", "1", "2", "2", "2", "0", "3", "2"};
    std::string const text = summarise(1);
    for (std::size_t l = 0; l < totals.size(); ++l)
        EXPECT_EQ(total_cell(text, "Number of alleles", "     " + std::to_string(l + 1)), totals[l])
            << "site " << l + 1 << "\n" << text;
    EXPECT_EQ(total_cell(text, "Number of alleles", "  Mean"), "1.625") << text;
    EXPECT_EQ(total_cell(text, "Number of alleles", "  s.d."), "0.916") << text;
}

// The total column gives each Mean with its s.d. over one set of sites,
// whatever the data type: "Tot. Het." over the sites whose pooled
// heterozygosity is above 0, "Tot. number" over every site. Two samples of
// two gene copies. By hand: a pooled 2:2 site has H = (1 - 1/4 - 1/4) 4/3 =
// 2/3, a 3:1 site (1 - 9/16 - 1/16) 4/3 = 1/2; the s.d. of two values a, b
// is |a - b| / sqrt 2.
struct TotalColumnCase {
    char const* what;
    std::vector<std::pair<std::string, std::string>> sites;
    char const* hetMean;
    char const* hetSd;
    char const* allelesMean;
    char const* allelesSd;
};

class TotalColumnTest : public MolecularSummariesTest,
                        public ::testing::WithParamInterface<std::pair<TDataType, TotalColumnCase>> {};

std::vector<std::pair<std::string, std::string>> monomorphic_then(int monomorphic,
                                                                  std::vector<std::pair<std::string, std::string>> rest)
{
    std::vector<std::pair<std::string, std::string>> sites(static_cast<std::size_t>(monomorphic), {"AA", "AA"});
    sites.insert(sites.end(), rest.begin(), rest.end());
    return sites;
}

std::vector<TotalColumnCase> const total_column_cases = {
    // He {2/3, 2/3}: 0.66667 and 0; k eight 1 and two 2: Mean 1.2, s.d.
    // ((16/10 - 1.2^2) 10/9)^(1/2) = 0.42164.
    {"two of ten sites 2:2", monomorphic_then(8, {{"AA", "GG"}, {"CC", "TT"}}), "0.66667", "0.00000", "1.200",
     "0.422"},
    // He {2/3, 1/2}: 7/12 = 0.58333, (1/6) / sqrt 2 = 0.11785; k {1, 2, 2}:
    // 5/3, ((9/3 - 25/9) 3/2)^(1/2) = (1/3)^(1/2) = 0.57735.
    {"a 2:2 and a 3:1 site of three", monomorphic_then(1, {{"AA", "GG"}, {"AA", "AG"}}), "0.58333", "0.11785",
     "1.667", "0.577"},
    // No site with a pooled heterozygosity above 0: no Tot. Het. to
    // average; k all 1.
    {"all sites monomorphic", monomorphic_then(3, {}), "N.A.", "N.A.", "1.000", "0.000"},
};

TEST_P(TotalColumnTest, MeanAndSdOverOneSetOfSites)
{
    auto const& [type, c] = GetParam();
    load_sites(make_typed_samples(type), c.sites);
    std::string const text = summarise(1);
    EXPECT_EQ(total_cell(text, "Expected heterozygosity", "  Mean"), c.hetMean) << c.what << "\n" << text;
    EXPECT_EQ(total_cell(text, "Expected heterozygosity", "  s.d."), c.hetSd) << c.what << "\n" << text;
    EXPECT_EQ(total_cell(text, "Number of alleles", "  Mean"), c.allelesMean) << c.what << "\n" << text;
    EXPECT_EQ(total_cell(text, "Number of alleles", "  s.d."), c.allelesSd) << c.what << "\n" << text;
}

std::vector<std::pair<TDataType, TotalColumnCase>> total_column_rows()
{
    std::vector<std::pair<TDataType, TotalColumnCase>> rows;
    for (TDataType type : {DNA, STANDARD})
        for (TotalColumnCase const& c : total_column_cases) rows.emplace_back(type, c);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(DnaAndStandard, TotalColumnTest, ::testing::ValuesIn(total_column_rows()),
                         [](auto const& info) {
                             return std::string(info.param.first == DNA ? "Dna" : "Standard") +
                                    std::to_string(info.index % total_column_cases.size());
                         });

// A theta that was not computed (negative) reads N.A. and is left out of
// Mean and s.d.: the Mean of Theta_k is the one value left, its s.d. N.A.
TEST_F(MolecularSummariesTest, ThetaRowsAndTheirNotAvailableRule)
{
    // FREQUENCY data with every theta bit: only Theta_k and Theta_H rows.
    std::vector<PopGenetics*> const p = make_samples<PopGenetics>(FREQUENCY);
    p[0]->thetaK = -1.0;
    p[1]->thetaK = 2.0;
    p[0]->thetaHom = 1.0;
    p[1]->thetaHom = 3.0;
    p[0]->thetaHomSD = 0.5;
    p[1]->thetaHomSD = 0.5;
    run.ComputeTheta = 15;
    std::string const text = summarise(2);
    EXPECT_NE(text.find(table_row("Theta_k", 25, {"N.A.", "2.00000", "2.00000", "N.A."})), std::string::npos) << text;
    EXPECT_NE(text.find(table_row("Theta_H", 25, {"1.00000", "3.00000", "2.00000", "1.41421"})), std::string::npos)
        << text;
    EXPECT_EQ(text.find("Theta_S"), std::string::npos);
    EXPECT_EQ(text.find("Theta_pi"), std::string::npos);
    EXPECT_EQ(text.find("No. of transitions"), std::string::npos);
}

TEST_F(MolecularSummariesTest, TablesWrittenByDataTypeAndPhase)
{
    struct Case {
        TDataType type;
        int genotypic, phase, recessive;
        bool molecular, neutrality, mismatch;
    };
    Case const cases[] = {
        {RFLP, 0, 1, 0, true, true, true},        {STANDARD, 0, 1, 0, false, true, false},
        {MICROSAT, 0, 1, 0, false, false, false}, {DNA, 1, 0, 0, true, false, false},
        {DNA, 1, 1, 1, false, false, true},
    };
    for (Case const& c : cases) {
        samples.clean();
        out.str("");
        (void)make_samples<PopGenetics>(c.type);
        samples.Profile.GenotypicData = c.genotypic;
        samples.Profile.GameticPhase = c.phase;
        run.RecessiveAllelesEM = c.recessive;
        std::string const text = summarise(2 | 4 | 64);
        EXPECT_EQ(text.find("Molecular diversity indexes") != std::string::npos, c.molecular) << c.type;
        EXPECT_EQ(text.find("Neutrality tests") != std::string::npos, c.neutrality) << c.type;
        EXPECT_EQ(text.find("Mismatch analysis") != std::string::npos, c.mismatch) << c.type;
    }
    // RFLP without theta rows: the molecular diversity table is its header
    // and dash lines only (width 25 + 2 x 12 + 24 = 73).
    samples.clean();
    out.str("");
    (void)make_samples<PopGenetics>(RFLP);
    samples.Profile.GenotypicData = 0;
    run.RecessiveAllelesEM = 0;
    std::string const text = summarise(2);
    std::string const rule(73, '-');
    EXPECT_NE(text.find(rule + "\n" + table_row("Statistics", 25, {"pop0", "pop1", "Mean", "s.d."}) + rule + "\n" +
                        rule + "\n"),
              std::string::npos)
        << text;
}

TEST_F(MolecularSummariesTest, NeutralityRows)
{
    std::vector<PopGenetics*> const p = make_samples<PopGenetics>(RFLP);
    p[0]->fuFsPValue = -1.0;
    p[1]->fuFsPValue = -0.5;
    p[0]->tajimaDValue = -0.7099;
    p[1]->tajimaDValue = 1.2;
    p[0]->tajimaPValue = 0.25;
    p[1]->tajimaPValue = 0.75;
    p[0]->ewProbF = 0.5;
    p[1]->ewProbF = 0.5;
    p[0]->numPolymLoci = 3;
    p[1]->numPolymLoci = 5;
    std::string const text = summarise(64 | 128 | 16384);
    EXPECT_NE(text.find("Tajima's D test\n---------------\n"), std::string::npos) << text;
    EXPECT_NE(text.find(table_row("S", 60, {"3", "5", "4.00000", "1.41421"})), std::string::npos) << text;
    EXPECT_NE(text.find(table_row("Tajima's D p-value", 60, {"0.25000", "0.75000", "0.50000", "0.35355"})),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(table_row("FS p-value", 60, {"N.A.", "-0.50000", "-0.50000", "N.A."})), std::string::npos)
        << text;
    EXPECT_NE(text.find(table_row("   Watterson test: Pr(rand F &lt;= obs F)", 63,
                                  {"0.50000", "0.50000", "0.50000", "0.00000"})),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(table_row("No. of alleles(unchecked)", 60, {"0", "0", "0.00000", "0.00000"})),
              std::string::npos);
}

// Fu's rows: a sample whose test printed its expected number of alleles
// but could not compute Fs (no pairwise difference) shows N.A. for FS; one
// whose test stopped before (a single allele or gene copy: "cannot be
// computed") shows N.A. for both. N.A. samples are left out of Mean and
// s.d. (N.A. with one value left); FS and E[k] of the other sample are
// -2.5 and 3.
TEST_F(MolecularSummariesTest, FuRowsWithoutValuesNotComputed)
{
    struct Case {
        PopGenetics::FuFsEnd second;
        char const* expectedK[4];
        char const* fs[4];
    } const cases[] = {
        {{true, false}, {"3.00000", "1.00000", "2.00000", "1.41421"}, {"-2.50000", "N.A.", "-2.50000", "N.A."}},
        {{false, false}, {"3.00000", "N.A.", "3.00000", "N.A."}, {"-2.50000", "N.A.", "-2.50000", "N.A."}},
        {{true, true}, {"3.00000", "1.00000", "2.00000", "1.41421"}, {"-2.50000", "0.50000", "-1.00000", "2.12132"}},
    };
    for (Case const& c : cases) {
        samples.clean();
        out.str("");
        std::vector<PopGenetics*> const p = make_samples<PopGenetics>(DNA);
        p[0]->fuFsEnd = {true, true};
        p[0]->expectedK = 3.0;
        p[0]->fuFsValue = -2.5;
        p[1]->fuFsEnd = c.second;
        p[1]->expectedK = 1.0;
        p[1]->fuFsValue = c.second.fs ? 0.5 : 0.0;
        std::string const text = summarise(16384);
        std::size_t const fu = text.find("Fu's FS test");
        auto cells = [](char const* const (&v)[4]) { return std::vector<std::string>(v, v + 4); };
        EXPECT_NE(text.find(table_row("Exp. no. of alleles", 60, cells(c.expectedK)), fu), std::string::npos) << text;
        EXPECT_NE(text.find(table_row("FS", 60, cells(c.fs)), fu), std::string::npos) << text;
    }
}

// The molecular diversity rows show what the molecular diversity computed,
// not the pi and theta(pi) that Fu's test leaves behind (7 and 9 here); a
// sample whose distance matrix could not be computed has no pi nor
// theta(pi) and is left out of Mean and s.d.
TEST_F(MolecularSummariesTest, PiRowsOfTheMolecularDiversityItself)
{
    std::vector<PopulDNA*> const dna = make_samples<PopulDNA>(DNA);
    dna[0]->molDivEnd = {true, 1.5, 0.6, 0.4};
    dna[1]->molDivEnd = {false, 0.0, -1.0, -1.0};
    for (PopulDNA* d : dna) {
        d->meanPairDiff = 7.0;
        d->thetaPi = 9.0;
        d->thetaPiSD = 3.0;
    }
    run.ComputeTheta = 8;
    std::string const text = summarise(2);
    EXPECT_NE(text.find(table_row("Pi", 25, {"1.500", "N.A.", "1.50000", "N.A."}) + "\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find(table_row("Theta_pi", 25, {"0.60000", "N.A.", "0.60000", "N.A."})), std::string::npos)
        << text;
    EXPECT_NE(text.find(table_row("s.d. Theta_pi", 25, {"0.40000", "N.A.", "0.40000", "N.A."})), std::string::npos)
        << text;
}

// Tajima's rows show the pi of the test (Fu's test leaves meanPairDiff at
// its own distances, 7 here) and leave a D that is undefined out of Mean
// and s.d. as "N.A." (python3 statistics.mean and stdev of the values).
TEST_F(MolecularSummariesTest, TajimaRowsShowTheTestsOwnValues)
{
    struct Case {
        bool secondDefined;
        char const* D[4];
    } const cases[] = {
        {true, {"-0.70990", "1.20000", "0.24505", "1.35050"}},
        {false, {"-0.70990", "N.A.", "-0.70990", "N.A."}},
    };
    for (Case const& c : cases) {
        samples.clean();
        out.str("");
        std::vector<PopGenetics*> const p = make_samples<PopGenetics>(DNA);
        p[0]->tajimaEnd = {true, true, 1.0};
        p[0]->tajimaDValue = -0.7099;
        p[1]->tajimaEnd = {true, c.secondDefined, 3.0};
        p[1]->tajimaDValue = c.secondDefined ? 1.2 : 0.0;
        for (PopGenetics* q : p) q->meanPairDiff = 7.0;
        std::string const text = summarise(64 | 16384);
        std::size_t const tajima = text.find("Tajima's D test");
        auto cells = [](char const* const (&v)[4]) { return std::vector<std::string>(v, v + 4); };
        EXPECT_NE(text.find(table_row("Pi", 60, {"1.00000", "3.00000", "2.00000", "1.41421"}), tajima),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find(table_row("Tajima's D", 60, cells(c.D)), tajima), std::string::npos) << text;
    }
}

TEST_F(MolecularSummariesTest, MismatchRows)
{
    std::vector<PopGenetics*> const p = make_samples<PopGenetics>(DNA);
    // M of 100000 and 12.5: s.d. 99987.5 / sqrt 2 = 70701.83928 (python3).
    p[0]->spatialExpFit[2] = 100000.0;
    p[1]->spatialExpFit[2] = 12.5;
    p[0]->suddenExpFit[0] = 2.0;         // tau
    p[1]->suddenExpFit[0] = 4.0;
    for (PopGenetics* q : p) q->suddenExpEnd.run = q->spatialExpEnd.run = PopGenetics::ExpansionFitEnd::Run::fitted;
    run.MismatchDemogExp = true;
    run.MismatchSpatialExp = true;
    run.NumBootExpDem = 0;
    std::string const text = summarise(4);
    EXPECT_NE(text.find("\nDemographic expansion\n---------------------\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nSpatial expansion\n-----------------\n"), std::string::npos) << text;
    EXPECT_NE(text.find(table_row("M", 25, {"1.00000e+05", "12.50000", "50006.25000", "70701.83928"})),
              std::string::npos)
        << text;
    std::vector<std::string> labels;
    std::istringstream lines(text.substr(text.find("Mismatch analysis")));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "Tau" || first == "Theta0" || first == "Theta1" || first == "Theta" || first == "M" ||
            first == "SSD" || first == "Raggedness" || line.find(" qt ") != std::string::npos)
            labels.push_back(first);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Tau", "Theta0", "Theta1", "SSD", "Raggedness", "Tau", "Theta", "M",
                                                "SSD", "Raggedness"}));
    // Every fit converged: no sample is named under the table.
    EXPECT_EQ(text.find("did not converge"), std::string::npos) << text;

    // With bootstrap replicates the quantile and p-value rows come in. A
    // sample whose bootstrap fitted no replicate has no value there and is
    // left out of Mean and s.d.; a row without any value has none either.
    out.str("");
    run.NumBootExpDem = 10;
    p[0]->spatialExpEnd.replicates = 10;
    p[0]->spatialExpFit[18] = 3.0;   // M qt 97.5%
    p[0]->spatialExpFit[4] = 0.2;    // Model (SSD) p-value
    p[1]->spatialExpFit[4] = 0.0;    // left by the bootstrap that fitted nothing
    p[1]->suddenExpEnd.converged = false;
    std::string const boot = summarise(4);
    EXPECT_NE(boot.find(table_row("M qt 97.5%", 25, {"3.00000", "N.A.", "3.00000", "N.A."})), std::string::npos)
        << boot;
    EXPECT_NE(boot.find(table_row("Model (SSD) p-value", 25, {"0.20000", "N.A.", "0.20000", "N.A."})),
              std::string::npos)
        << boot;
    EXPECT_NE(boot.find(table_row("Model (SSD) p-value", 25, {"N.A.", "N.A.", "N.A.", "N.A."})),
              std::string::npos)
        << boot;
    EXPECT_NE(boot.find(table_row("Theta1 qt 2.5%", 25, {"N.A.", "N.A.", "N.A.", "N.A."})), std::string::npos)
        << boot;
    // The values of the fit that did not converge (pop1, sudden expansion)
    // are where its search stopped: shown, but left out of Mean and s.d.
    // (the s.d. of pop0's value alone is N.A.); the raggedness index, of the
    // observed distribution, is averaged.
    p[0]->suddenExpFit[5] = 0.1;   // raggedness
    p[1]->suddenExpFit[5] = 0.3;
    out.str("");
    std::string const stopped = summarise(4);
    EXPECT_NE(stopped.find(table_row("Tau", 25, {"2.00000", "4.00000", "2.00000", "N.A."})), std::string::npos)
        << stopped;
    EXPECT_NE(stopped.find(table_row("Raggedness index", 25, {"0.10000", "0.30000", "0.20000", "0.14142"})),
              std::string::npos)
        << stopped;
    // The fit that did not converge is named under the table, by its model.
    std::string const closing = boot.substr(boot.rfind("-------\n"));
    EXPECT_NE(closing.find("Demographic expansion: the least-squares fit did not converge for pop1;\n"),
              std::string::npos)
        << boot;
    EXPECT_EQ(closing.find("Spatial expansion:"), std::string::npos) << boot;
    EXPECT_EQ(closing.find("no fit"), std::string::npos) << boot;

    // A sample whose fit never ran has no value in any row of that fit,
    // bootstrap rows included; it is named under the table with the reason.
    out.str("");
    p[1]->spatialExpEnd.run = PopGenetics::ExpansionFitEnd::Run::no_model;
    p[0]->suddenExpEnd.run = PopGenetics::ExpansionFitEnd::Run::flat_distribution;
    std::string const unfitted = summarise(4);
    EXPECT_NE(unfitted.find(table_row("M", 25, {"1.00000e+05", "N.A.", "100000.00000", "N.A."})),
              std::string::npos)
        << unfitted;
    // pop1's sudden fit, the only one, did not converge: no Mean.
    EXPECT_NE(unfitted.find(table_row("Tau", 25, {"N.A.", "4.00000", "N.A.", "N.A."})), std::string::npos)
        << unfitted;
    EXPECT_NE(unfitted.find(table_row("Model (SSD) p-value", 25, {"0.20000", "N.A.", "0.20000", "N.A."})),
              std::string::npos)
        << unfitted;
    std::string const after = unfitted.substr(unfitted.rfind("-------\n"));
    EXPECT_NE(after.find("Demographic expansion: no fit for pop0 (mismatch variance at most 1e-7).\n"),
              std::string::npos)
        << after;
    EXPECT_NE(after.find("Spatial expansion: no fit for pop1 (MismatchSpatialExpNumParams not 2, 3 or 4).\n"),
              std::string::npos)
        << after;
}

}  // namespace
