// End-to-end run of the "Allelic size range" table with sizes near the
// largest the analyses take (2^31 - 1): every Mean and s.d. keeps the digits
// of a spread of a few units among values above 2 x 10^9.
//
// R = 2147483000. Three samples of two gene copies, two loci; at each locus
// a sample holds 100 and one large size, so its range is that size - 100:
// locus 1 ranges R, R + 1, R + 3 (A, B, C), locus 2 R + 7, R + 1, R + 3.
// By hand:
//   locus 1: Mean R + 4/3, s.d. sqrt(((4/3)^2 + (1/3)^2 + (5/3)^2) / 2)
//            = sqrt(7/3) = 1.528; Tot. range R + 3;
//   locus 2: Mean R + 11/3, s.d. sqrt(((10/3)^2 + (8/3)^2 + (2/3)^2) / 2)
//            = sqrt(28/3) = 3.055; Tot. range R + 7;
//   row Mean: A R + 3.5, B R + 1, C R + 3; their Mean R + 2.5 and s.d.
//            sqrt((1 + 2.25 + 0.25) / 2) = 1.323; Tot. R + 5;
//   row s.d.: A 7 / sqrt 2 = 4.950, B 0, C 0; their Mean 1.650 and s.d.
//            4.950 sqrt(1/3) = 2.858; Tot. 4 / sqrt 2 = 2.828.
// (The same numbers from R: x <- c(2147483000, 2147483001, 2147483003);
// sd(x) gives 1.527525.)
#include <gtest/gtest.h>

#include <string>

#include "app/result_numbers.h"
#include "app/tavicore_fixture.h"

namespace {

class LargeSizesEndToEnd : public TavicoreTest {};

using result_numbers::without_tags;

TEST_F(LargeSizesEndToEnd, SizeRangeMeansAndSdKeepTheirDigits)
{
    auto sample = [](char const* name, char const* copy1, char const* copy2) {
        return std::string("  SampleName=\"") + name + "\"\n  SampleSize=2\n  SampleData={\n    " + name +
               "1 1 100 100\n    " + name + "2 1 " + copy1 + " " + copy2 + "\n}\n";
    };
    write_file("p.tvp", std::string("[Profile]\n  Title=\"large ranges\"\n  NbSamples=3\n  DataType=MICROSAT\n"
                                    "  GenotypicData=0\n  LocusSeparator=WHITESPACE\n  MissingData='?'\n"
                                    "[Data]\n[[Samples]]\n") +
                            sample("A", "2147483100", "2147483107") + sample("B", "2147483101", "2147483101") +
                            sample("C", "2147483103", "2147483103"));
    write_file("p.tvs", "TaskNumber=1\nXMLOutput=0\n");
    TavicoreRun const r = tavicore({"p.tvp", "p.tvs", "run_silent"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::string const text = without_tags(read_file("p.res/p.htm"));
    std::size_t const at = text.find("\nAllelic size range\n");
    ASSERT_NE(at, std::string::npos) << text;
    std::string const table = text.substr(at, text.find("\n\n", at + 1) - at);
    for (char const* line :
         {"     1  2147483000  2147483001  2147483003 2147483001.333       1.528  2147483003",
          "     2  2147483007  2147483001  2147483003 2147483003.667       3.055  2147483007",
          "  Mean 2147483003.500 2147483001.000 2147483003.000 2147483002.500       1.323 2147483005.000",
          "  s.d.       4.950       0.000       0.000       1.650       2.858       2.828"})
        EXPECT_TRUE(has_line(table, line)) << line << "\n" << table;
}

}  // namespace
