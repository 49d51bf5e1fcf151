// End-to-end runs of the across-sample tables of the standard diversity
// indices (task 1): a sample's "Mean" and "s.d." cells take the loci the
// manual names for each table, whatever the number of its polymorphic
// loci, and read N.A. (out of the table's Mean and s.d. columns) where that
// set is empty.
//
// Sample A of each project is polymorphic at every locus with two alleles
// (2 alleles at each of 3 loci: Mean 2, s.d. 0). Sample B has no
// polymorphic locus; in the first three projects every copy is missing at
// locus 1, so its numbers of alleles are 0, 1, 1 over all its loci: Mean
// 2/3 = 0.667, s.d. sqrt((2 - 3 (2/3)^2) / 2) = sqrt(1/3) = 0.577. The
// table's Mean and s.d. columns over the two samples: (2 + 2/3) / 2 = 1.333
// and |2 - 2/3| / sqrt 2 = 0.943 in the row "Mean", 0.577 / 2 = 0.289 and
// 0.577 / sqrt 2 = 0.408 in the row "s.d."; "Tot. number" 2 at every
// locus. In the fourth project B is monomorphic at both microsatellite
// loci: the Garza-Williamson index over its polymorphic loci has none
// (N.A.); A's indexes 2/3 (100, 102) and 2/5 (200, 204) give Mean 0.53333
// and s.d. (2/3 - 2/5) / sqrt 2 = 0.18856, which the table's Mean column
// repeats and whose s.d. over one sample is N.A. In the fifth project no
// sample has data at locus 1 and B none at locus 3: a sample without an
// allele at a locus has no size range there, nor an index (N.A., out of
// the Mean and s.d.), and a locus without one in any sample no "Tot.
// range" (it read -4294967294). A's ranges 2 and 2 give Mean 2, B's 4 at
// its one locus; the pooled ranges 4 (200 to 204) and 2 (150 to 152) give
// 3.000 and 1.414; B's range at one locus has no s.d. (with n - 1 a single
// value has none: N.A. in every column). The modified index
// GW (r + 1) / (R + 1): A 2/3 x 3/5 = 0.4 and 2/3 x 3/3 = 0.66667 (Mean
// 0.53333, s.d. 0.18856), B 2/5 x 5/5 = 0.4 alone (no s.d.); over the
// samples 0.46667 and 0.13333 / sqrt 2 = 0.09428.
//
// A project of one locus (A 100, 102, 104, 102; B 100, 106, 106 and a
// missing copy): every row "s.d." reads N.A. in every column. Numbers of
// alleles 3 and 2 (Mean 2.5, s.d. 1 / sqrt 2 = 0.707, 4 pooled); expected
// heterozygosity 4/3 (1 - 6/16) = 0.83333 and 3/2 (1 - 5/9) = 0.66667
// (s.d. 0.16667 / sqrt 2 = 0.11785), pooled 7/6 (1 - 13/49) = 0.85714;
// ranges 4 and 6 (pooled 6); indexes 3/5 and 2/7 (Mean 0.44286, s.d.
// 0.31429 / sqrt 2 = 0.22223); modified 3/5 x 5/7 = 0.42857 and 2/7 x 7/7 =
// 0.28571 (Mean 0.35714, s.d. 0.14286 / sqrt 2 = 0.10102).
//
// A size above 2147483647, the largest the analyses take (3000000000 in
// A at locus 1): that locus of A has no range and no index (N.A., out of
// the Mean and s.d., and named in the log), nor has the pooled locus (its
// "Tot. range" and every modified index there N.A.). A's own table: copies
// 4 and 4, alleles 3 and 2 (s.d. 0.707), heterozygosity 0.83333 and
// 4/3 (1 - 8/16) = 0.66667 (Mean 0.75, s.d. 0.11785), range and index of
// locus 2 alone (122 - 120 = 2, 2/3; no s.d.). B: ranges 6 and 4 (s.d.
// sqrt 2 = 1.414), indexes 3/7 and 2/5 (Mean 0.41429); over the samples at
// locus 2 ranges 2 and 4 (pooled 124 - 120 = 4), Mean rows 2 and 5 (3.5,
// 3 / sqrt 2 = 2.121), indexes 0.66667 and 0.41429 (0.54048, 0.25238 /
// sqrt 2 = 0.17846). All by hand.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/result_numbers.h"
#include "app/tavicore_fixture.h"

namespace {

struct MeansCase {
    char const* name;
    char const* dataType;
    char const* separator;
    char const* sampleA;
    char const* sampleB;
    // Rows expected: the title of their table and the row.
    std::vector<std::pair<char const*, std::string>> rows;
    std::vector<std::string> logged = {};   // lines of the log
};

void PrintTo(MeansCase const& c, std::ostream* os) { *os << c.name; }

std::string project(MeansCase const& c)
{
    auto sample = [](char const* name, char const* lines) {
        return std::string("[[Samples]]\n  SampleName=\"") + name + "\"\n  SampleSize=4\n  SampleData={\n" + lines +
               "}\n";
    };
    return std::string("[Profile]\n  Title=\"t\"\n  NbSamples=2\n  DataType=") + c.dataType +
           "\n  GenotypicData=0\n  LocusSeparator=" + c.separator + "\n  MissingData='?'\n[Data]\n" +
           sample("A", c.sampleA) + sample("B", c.sampleB);
}

// The lines of the document's table titled title, up to its closing dash
// line, tags removed.
std::string table_of(std::string const& doc, char const* title)
{
    std::string const text = result_numbers::without_tags(doc);
    std::size_t const start = text.find(std::string("\n") + title + "\n");
    return start == std::string::npos ? "" : text.substr(start, text.find("\n\n", start + 1) - start);
}

class SummaryMeansEndToEnd : public TavicoreTest, public ::testing::WithParamInterface<MeansCase> {};

TEST_P(SummaryMeansEndToEnd, SampleMeanOverTheManualsLoci)
{
    MeansCase const& c = GetParam();
    write_file("p.tvp", project(c));
    write_file("p.tvs", "TaskNumber=1\nXMLOutput=0\nAllowedLevelOfMissingData=0.5\n");
    TavicoreRun const r = tavicore({"p.tvp", "p.tvs", "run_silent"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::string const doc = read_file("p.res/p.htm");
    for (auto const& [title, line] : c.rows) {
        std::string const table = table_of(doc, title);
        ASSERT_FALSE(table.empty()) << title << "\n" << doc;
        EXPECT_TRUE(has_line(table, line)) << line << "\n" << table;
    }
    std::string const log = read_file("p.res/Tavimoro_log.txt");
    for (std::string const& line : c.logged) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

std::vector<std::pair<char const*, std::string>> const alleles_rows = {
    {"Number of alleles", "  Mean       2.000       0.667       1.333       0.943       2.000"},
    {"Number of alleles", "  s.d.       0.000       0.577       0.289       0.408       0.000"}};

INSTANTIATE_TEST_SUITE_P(
    LociOfASample, SummaryMeansEndToEnd,
    ::testing::Values(
        MeansCase{"DnaSiteWithoutData", "DNA", "NONE", "    a1 1 ACA\n    a2 1 GCA\n    a3 1 ACT\n    a4 1 ATA\n",
                  "    b1 1 ?CA\n    b2 1 ?CA\n    b3 1 ?CA\n    b4 1 ?CA\n", alleles_rows},
        MeansCase{"MicrosatelliteLocusWithoutData", "MICROSAT", "WHITESPACE",
                  "    a1 1 100 200 150\n    a2 1 102 200 150\n    a3 1 100 204 150\n    a4 1 100 200 152\n",
                  "    b1 1 ? 200 150\n    b2 1 ? 200 150\n    b3 1 ? 200 150\n    b4 1 ? 200 150\n",
                  alleles_rows},
        MeansCase{"StandardLocusWithoutData", "STANDARD", "WHITESPACE",
                  "    a1 1 A D F\n    a2 1 B D F\n    a3 1 A E F\n    a4 1 A D G\n",
                  "    b1 1 ? D F\n    b2 1 ? D F\n    b3 1 ? D F\n    b4 1 ? D F\n", alleles_rows},
        MeansCase{"MonomorphicMicrosatellites", "MICROSAT", "WHITESPACE",
                  "    a1 1 100 200\n    a2 1 102 200\n    a3 1 100 204\n    a4 1 100 200\n",
                  "    b1 1 100 200\n    b2 1 100 200\n    b3 1 100 200\n    b4 1 100 200\n",
                  {{"Garza-Williamson index", "  Mean     0.53333        N.A.     0.53333        N.A."},
                   {"Garza-Williamson index", "  s.d.     0.18856        N.A.     0.18856        N.A."}}},
        MeansCase{"MicrosatelliteLociWithoutData", "MICROSAT", "WHITESPACE",
                  "    a1 1 ? 200 150\n    a2 1 ? 202 150\n    a3 1 ? 200 150\n    a4 1 ? 200 152\n",
                  "    b1 1 ? 200 ?\n    b2 1 ? 200 ?\n    b3 1 ? 204 ?\n    b4 1 ? 200 ?\n",
                  {{"Allelic size range", "     1        N.A.        N.A.        N.A.        N.A.        N.A."},
                   {"Allelic size range", "     3           2        N.A.       2.000        N.A.           2"},
                   {"Allelic size range", "  Mean       2.000       4.000       3.000       1.414       3.000"},
                   {"Allelic size range", "  s.d.       0.000        N.A.       0.000        N.A.       1.414"},
                   {"Garza-Williamson index", "     1        N.A.        N.A.        N.A.        N.A."},
                   {"Garza-Williamson index", "     3     0.66667        N.A.     0.66667        N.A."},
                   {"Garza-Williamson modified index", "     1        N.A.        N.A.        N.A.        N.A."},
                   {"Garza-Williamson modified index", "  Mean     0.53333     0.40000     0.46667     0.09428"},
                   {"Garza-Williamson modified index", "  s.d.     0.18856        N.A.     0.18856        N.A."}}},
        MeansCase{"OneLocus", "MICROSAT", "WHITESPACE", "    a1 1 100\n    a2 1 102\n    a3 1 104\n    a4 1 102\n",
                  "    b1 1 100\n    b2 2 106\n    b3 1 ?\n",
                  {{"Number of alleles", "  Mean       3.000       2.000       2.500       0.707       4.000"},
                   {"Number of alleles", "  s.d.        N.A.        N.A.        N.A.        N.A.        N.A."},
                   {"Expected heterozygosity", "  Mean     0.83333     0.66667     0.75000     0.11785     0.85714"},
                   {"Expected heterozygosity", "  s.d.        N.A.        N.A.        N.A.        N.A.        N.A."},
                   {"Allelic size range", "  Mean       4.000       6.000       5.000       1.414       6.000"},
                   {"Allelic size range", "  s.d.        N.A.        N.A.        N.A.        N.A.        N.A."},
                   {"Garza-Williamson index", "  Mean     0.60000     0.28571     0.44286     0.22223"},
                   {"Garza-Williamson index", "  s.d.        N.A.        N.A.        N.A.        N.A."},
                   {"Garza-Williamson modified index", "  Mean     0.42857     0.28571     0.35714     0.10102"},
                   {"Garza-Williamson modified index", "  s.d.        N.A.        N.A.        N.A.        N.A."}}},
        MeansCase{"SizeAboveTheLargestTaken", "MICROSAT", "WHITESPACE",
                  "    a1 1 100 120\n    a2 1 102 120\n    a3 1 3000000000 122\n    a4 1 100 122\n",
                  "    b1 1 100 120\n    b2 1 104 124\n    b3 1 106 124\n    b4 1 ? ?\n",
                  {{"Results are only shown for polymorphic loci", "     1         4         3   0.83333      N.A.        N.A."},
                   {"Results are only shown for polymorphic loci", "  Mean     4.000     2.500   0.75000     2.000     0.66667"},
                   {"Results are only shown for polymorphic loci", "  s.d.     0.000     0.707   0.11785      N.A.        N.A."},
                   {"Allelic size range", "     1        N.A.           6       6.000        N.A.        N.A."},
                   {"Allelic size range", "     2           2           4       3.000       1.414           4"},
                   {"Allelic size range", "  Mean       2.000       5.000       3.500       2.121       4.000"},
                   {"Allelic size range", "  s.d.        N.A.       1.414       1.414        N.A.        N.A."},
                   {"Garza-Williamson index", "     1        N.A.     0.42857     0.42857        N.A."},
                   {"Garza-Williamson index", "  Mean     0.66667     0.41429     0.54048     0.17846"},
                   {"Garza-Williamson modified index", "     1        N.A.        N.A.        N.A.        N.A."}},
                  {"from function \"PopGenetics::OutputAllelelNumberAndHetPerLocusHapl()\" : microsatellite allele "
                   "not coded as an integer value\n",
                   "\tAllele size \"3000000000\" of haplotype \"a3\" at locus 1 is larger than 2147483647, the "
                   "largest size the analyses take: sample \"A\" has no allelic size range and no Garza-Williamson "
                   "index at that locus\n"}}),
    [](::testing::TestParamInfo<MeansCase> const& info) { return std::string(info.param.name); });

}  // namespace
