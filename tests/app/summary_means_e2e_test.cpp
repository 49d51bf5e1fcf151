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
// 3.000 and 1.414. The modified index GW (r + 1) / (R + 1): A 2/3 x 3/5 =
// 0.4 and 2/3 x 3/3 = 0.66667 (Mean 0.53333, s.d. 0.18856), B 2/5 x 5/5 =
// 0.4 alone (s.d. 0); over the samples 0.46667 and 0.13333 / sqrt 2 =
// 0.09428 (all by hand).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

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
    std::string text;
    for (std::size_t at = 0; at < doc.size(); ++at) {
        if (doc[at] == '<') {
            at = doc.find('>', at);
            if (at == std::string::npos) break;
            continue;
        }
        text += doc[at];
    }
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
                   {"Allelic size range", "  s.d.       0.000       0.000       0.000       0.000       1.414"},
                   {"Garza-Williamson index", "     1        N.A.        N.A.        N.A.        N.A."},
                   {"Garza-Williamson index", "     3     0.66667        N.A.     0.66667        N.A."},
                   {"Garza-Williamson modified index", "     1        N.A.        N.A.        N.A.        N.A."},
                   {"Garza-Williamson modified index", "  Mean     0.53333     0.40000     0.46667     0.09428"},
                   {"Garza-Williamson modified index", "  s.d.     0.18856     0.00000     0.09428     0.13333"}}}),
    [](::testing::TestParamInfo<MeansCase> const& info) { return std::string(info.param.name); });

}  // namespace
