// End-to-end run of microsatellite sizes written with leading zeros: "0100"
// beside "100" at one locus is one size and one allele, for the counts of
// alleles and haplotypes as for the range, and the log and the document
// name the locus and both spellings once per sample and locus.
//
// Sample B holds (100, 7), (0100, 7), (102, 7), (100, 9). By hand: at locus 1
// four copies of two alleles (100 three times, 102 once), expected
// heterozygosity 4/3 (1 - 10/16) = 0.5, range 2, Garza-Williamson
// 2 / (2 + 1) = 0.66667. Read as two alleles, "0100" gave three alleles,
// 0.83333 and G-W 1. Sample A writes its size 100 as "0100" only. Every
// section of both samples reads as when each "0100" is written "100".
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/result_numbers.h"
#include "app/tavicore_fixture.h"

namespace {

class SizeSpellingsEndToEnd : public TavicoreTest {
protected:
    // The standard diversity indices of samples A and B, the size 100 of
    // a1, a3 and b2 written `spelling`, tags removed; the log in `log`.
    std::string sections(std::string const& spelling, std::string& log)
    {
        write_file("p.tvp", "[Profile]\n  Title=\"leading zero\"\n  NbSamples=2\n  DataType=MICROSAT\n"
                            "  GenotypicData=0\n  LocusSeparator=WHITESPACE\n  MissingData='?'\n[Data]\n"
                            "[[Samples]]\n  SampleName=\"A\"\n  SampleSize=3\n  SampleData={\n"
                            "    a1 1 " + spelling + " 7\n    a2 1 104 7\n    a3 1 " + spelling + " 9\n}\n"
                            "  SampleName=\"B\"\n  SampleSize=4\n  SampleData={\n"
                            "    b1 1 100 7\n    b2 1 " + spelling + " 7\n    b3 1 102 7\n    b4 1 100 9\n}\n");
        write_file("p.tvs", "TaskNumber=1\nXMLOutput=0\n");
        TavicoreRun const r = tavicore({"p.tvp", "p.tvs", "run_silent"});
        EXPECT_EQ(r.status, 0) << r.out;
        log = read_file("p.res/Tavimoro_log.txt");
        std::string const text = result_numbers::without_tags(read_file("p.res/p.htm"));
        std::size_t const a = text.find("== Standard diversity indices : (A)");
        std::size_t const b = text.find("== Standard diversity indices : (B)");
        if (a == std::string::npos || b == std::string::npos) return text;
        return text.substr(a, text.find("\n== ", a + 1) - a) + text.substr(b, text.find("\n== ", b + 1) - b);
    }
};

TEST_F(SizeSpellingsEndToEnd, LeadingZerosSpellTheSameAllele)
{
    std::string plainLog, paddedLog;
    std::string const plain = sections("100", plainLog);
    std::string const padded = sections("0100", paddedLog);
    EXPECT_EQ(padded, plain);
    EXPECT_TRUE(has_line(padded, "     1         4         2   0.50000         2     0.66667")) << padded;
    EXPECT_EQ(plainLog.find("WARNING"), std::string::npos) << plainLog;
    std::string const named =
        "\tWarning: allele \"0100\" at locus 1 of haplotype \"b2\" in sample \"B\" is the size 100 written with "
        "leading zeros: it is read as \"100\", the same allele (further \"0100\" at this locus of this sample are "
        "not named)";
    EXPECT_NE(paddedLog.find(named), std::string::npos) << paddedLog;
    // Sample A writes 0100 twice at locus 1: named at a1 only.
    EXPECT_NE(paddedLog.find("\"0100\" at locus 1 of haplotype \"a1\" in sample \"A\""), std::string::npos)
        << paddedLog;
    EXPECT_EQ(paddedLog.find("of haplotype \"a3\""), std::string::npos) << paddedLog;
    // The document's list of warnings says what was read under the
    // warning's title, which alone would tell of a size not read.
    std::string const document = read_file("p.res/p.htm");
    EXPECT_NE(document.find(" #[WARNING # 2] : microsatellite allele not coded as an integer value\n\tWarning: allele "
                            "&quot;0100&quot; at locus 1 of haplotype &quot;b2&quot; in sample &quot;B&quot; is the "
                            "size 100 written with leading zeros: it is read as &quot;100&quot;, the same allele"),
              std::string::npos)
        << document;
}

// A haplotype list writes 100 as "0100" (h2) and 0 as "00" (h2), each
// named once in the log, and sample A holds each listed haplotype twice. By
// hand: locus 1 holds 100 four times and 102 twice, locus 2 holds 0 four
// times and 1 twice: at each, 6 copies of two alleles, expected
// heterozygosity 6/5 (1 - 20/36) = 0.53333; ranges 2 and 1, Garza-
// Williamson 2 / 3 = 0.66667 and 2 / 2 = 1.00000. Read as written, "0100"
// and "00" gave three alleles at each locus (G-W 1.00000 and 1.50000).
TEST_F(SizeSpellingsEndToEnd, ListedSizesSpellOneAllele)
{
    write_file("p.tvp", "[Profile]\n  Title=\"leading zero in a list\"\n  NbSamples=1\n  DataType=MICROSAT\n"
                        "  GenotypicData=0\n  LocusSeparator=WHITESPACE\n  MissingData='?'\n[Data]\n"
                        "[[HaplotypeDefinition]]\n  HaplListName=\"list\"\n  HaplList={\n"
                        "    h1 100 0\n    h2 0100 00\n    h3 102 1\n}\n"
                        "[[Samples]]\n  SampleName=\"A\"\n  SampleSize=6\n  SampleData={\n"
                        "    h1 2\n    h2 2\n    h3 2\n}\n");
    write_file("p.tvs", "TaskNumber=1\nXMLOutput=0\n");
    TavicoreRun const r = tavicore({"p.tvp", "p.tvs", "run_silent"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::string const text = result_numbers::without_tags(read_file("p.res/p.htm"));
    EXPECT_TRUE(has_line(text, "     1         6         2   0.53333         2     0.66667")) << text;
    EXPECT_TRUE(has_line(text, "     2         6         2   0.53333         1     1.00000")) << text;
    std::string const log = read_file("p.res/Tavimoro_log.txt");
    EXPECT_NE(log.find("\tWarning: allele \"0100\" at locus 1 of haplotype \"h2\" in haplotype list \"list\" is the "
                       "size 100 written with leading zeros: it is read as \"100\", the same allele (further "
                       "\"0100\" at this locus of this haplotype list are not named)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\tWarning: allele \"00\" at locus 2 of haplotype \"h2\" in haplotype list \"list\" is the "
                       "size 0 written"),
              std::string::npos)
        << log;
}

// The missing-data character is matched on the text as written, and a size
// written with leading zeros is the number it spells. Each row runs one
// sample whose six haplotypes hold the given sizes at locus 1 (and 150,
// 152, 150, 154, 150, 152 at locus 2) and a twin that spells the same
// sizes plainly: the sample's diversity indices are the twin's. By hand,
// locus 1 of "000": 0 three times and 1 three times, Het 6/5 (1 - 1/2) =
// 0.6, range 1, G-W 2 / 2 = 1; of "09": 9, 10 and 11 twice each, Het
// 6/5 (1 - 1/3) = 0.8, range 2, G-W 3 / 3 = 1; of "9 and 09": five copies,
// 10 and 11 twice and 9 once, Het 5/4 (1 - 9/25) = 0.8. Read before as
// written, "000" made a third allele (G-W 1.5) and "09" was missing data.
struct MissingDigitCase {
    char const* name;
    char missing;
    char const* sizes;
    char twinMissing;
    char const* twinSizes;
    char const* locusLine;
};

void PrintTo(MissingDigitCase const& c, std::ostream* os) { *os << c.name; }

class MissingDigit : public SizeSpellingsEndToEnd, public ::testing::WithParamInterface<MissingDigitCase> {
protected:
    // The diversity indices of the one sample, tags removed.
    std::string indices(char missing, std::string const& sizes)
    {
        std::istringstream in(sizes);
        std::string data;
        char const* const second[] = {"150", "152", "150", "154", "150", "152"};
        std::string size;
        for (int i = 0; in >> size; ++i)
            data += "    h" + std::to_string(i) + " 1 " + size + " " + second[i] + "\n";
        write_file("p.tvp", "[Profile]\n  Title=\"a digit as missing data\"\n  NbSamples=1\n"
                            "  DataType=MICROSAT\n  GenotypicData=0\n  LocusSeparator=WHITESPACE\n  MissingData='" +
                                std::string(1, missing) + "'\n[Data]\n[[Samples]]\n  SampleName=\"A\"\n"
                                "  SampleSize=6\n  SampleData={\n" + data + "}\n");
        write_file("p.tvs", "TaskNumber=1\nXMLOutput=0\n");
        TavicoreRun const r = tavicore({"p.tvp", "p.tvs", "run_silent"});
        EXPECT_EQ(r.status, 0) << r.out;
        std::string const text = result_numbers::without_tags(read_file("p.res/p.htm"));
        std::size_t const a = text.find("== Standard diversity indices : (A)");
        return a == std::string::npos ? text : text.substr(a, text.find("\n== ", a + 1) - a);
    }
};

TEST_P(MissingDigit, SizesAreTheNumbersTheySpell)
{
    MissingDigitCase const& c = GetParam();
    std::string const read = indices(c.missing, c.sizes);
    EXPECT_TRUE(has_line(read, c.locusLine)) << read;
    EXPECT_EQ(read, indices(c.twinMissing, c.twinSizes));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, MissingDigit,
    ::testing::Values(
        MissingDigitCase{"ZerosAloneWhenZeroIsMissing", '0', "00 000 1 1 00 1", '0', "00 00 1 1 00 1",
                         "     1         6         2   0.60000         1     1.00000"},
        MissingDigitCase{"LeadingZeroWhenNineIsMissing", '9', "10 11 09 10 11 09", '?', "10 11 9 10 11 9",
                         "     1         6         3   0.80000         2     1.00000"},
        MissingDigitCase{"NineMissingBesideNine", '9', "10 11 9 10 11 009", '?', "10 11 ? 10 11 9",
                         "     1         5         3   0.80000         2     1.00000"}),
    [](auto const& info) { return std::string(info.param.name); });

}  // namespace
