// End-to-end run of microsatellite sizes written with leading zeros: "0100"
// beside "100" at one locus is one size and one allele, for the counts of
// alleles and haplotypes as for the range, and the log and the document
// name all such sizes of the project in one WARNING.
//
// Sample B holds (100, 7), (0100, 7), (102, 7), (100, 9). By hand: at locus 1
// four copies of two alleles (100 three times, 102 once), expected
// heterozygosity 4/3 (1 - 10/16) = 0.5, range 2, Garza-Williamson
// 2 / (2 + 1) = 0.66667. Read as two alleles, "0100" gave three alleles,
// 0.83333 and G-W 1. Sample A writes its size 100 as "0100" only. Every
// section of both samples reads as when each "0100" is written "100".
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "app/result_numbers.h"
#include "app/tavicore_fixture.h"

namespace {

// The number of times word stands in text.
std::size_t count_of(std::string const& text, std::string const& word)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) ++n;
    return n;
}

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
        "\tWarning: 3 sizes at 1 locus are written with leading zeros and read as the sizes they spell, the same "
        "allele however many zeros lead them; the first: \"0100\" at locus 1 of haplotype \"a1\" in sample \"A\", "
        "read as \"100\" (line 13 of \"p.tvp\")";
    EXPECT_TRUE(has_line(paddedLog, named)) << paddedLog;
    EXPECT_EQ(count_of(paddedLog, "WARNING"), 1u) << paddedLog;
    // The document's list of warnings says what was read under the
    // warning's title, which alone would tell of a size not read.
    std::string const document = read_file("p.res/p.htm");
    EXPECT_NE(document.find(" #[WARNING # 1] : microsatellite allele not coded as an integer value\n\tWarning: 3 "
                            "sizes at 1 locus are written with leading zeros and read as the sizes they spell, the "
                            "same allele however many zeros lead them; the first: &quot;0100&quot; at locus 1 of "
                            "haplotype &quot;a1&quot; in sample &quot;A&quot;, read as &quot;100&quot;"),
              std::string::npos)
        << document;
}

// A haplotype list writes 100 as "0100" (h2) and 0 as "00" (h2), named
// in one line of the log, and sample A holds each listed haplotype twice. By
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
    EXPECT_TRUE(has_line(log, "\tWarning: 2 sizes at 2 loci are written with leading zeros and read as the sizes "
                              "they spell, the same allele however many zeros lead them; the first: \"0100\" at "
                              "locus 1 of haplotype \"h2\" in haplotype list \"list\", read as \"100\" (line 13 "
                              "of \"p.tvp\")"))
        << log;
}

// GenePop writes every size with three digits ("096", "098", "100"): one
// WARNING names them all, with how many and at how many loci, and the
// result document is the one of the sizes written plainly but for that
// WARNING's two lines. Two samples of three individuals at three loci, each
// size one of 96, 98, 100 and 102: 19 of the 36 sizes are 96 or 98.
TEST_F(SizeSpellingsEndToEnd, ThreeDigitSizesAreNamedOnce)
{
    // The document of the project written with sizes in `format`, its
    // tags, the time and length of its run and its name left out.
    auto document = [this](char const* name, char const* format) {
        std::string data;
        for (int s = 0; s < 2; ++s) {
            data += "  SampleName=\"S" + std::to_string(s) + "\"\n  SampleSize=3\n  SampleData={\n";
            for (int i = 0; i < 3; ++i)
                for (int copy = 0; copy < 2; ++copy) {
                    data += copy == 0 ? "    i" + std::to_string(s) + std::to_string(i) + " 1" : "       ";
                    for (int l = 0; l < 3; ++l) {
                        char size[8];
                        std::snprintf(size, sizeof size, format, 96 + 2 * ((s + 3 * i + 5 * copy + l) % 4));
                        data += std::string(" ") + size;
                    }
                    data += "\n";
                }
            data += "}\n";
        }
        std::string const project = name + std::string(".tvp");
        write_file(project, "[Profile]\n  Title=\"3-digit sizes\"\n  NbSamples=2\n  DataType=MICROSAT\n"
                            "  GenotypicData=1\n  GameticPhase=0\n  LocusSeparator=WHITESPACE\n"
                            "  MissingData='?'\n[Data]\n[[Samples]]\n" + data);
        write_file("s.tvs", "TaskNumber=1\nXMLOutput=0\n");
        TavicoreRun const r = tavicore({project, "s.tvs", "run_silent"});
        EXPECT_EQ(r.status, 0) << r.err;
        std::string text;
        std::string const htm = read_file(std::string(name) + ".res/" + name + ".htm");
        for (std::string line : result_numbers::lines_of(result_numbers::without_tags(htm))) {
            if (line.find("RUN NUMBER") != std::string::npos || line.rfind("Total computing time", 0) == 0) continue;
            for (std::size_t at = line.find(project); at != std::string::npos; at = line.find(project))
                line.replace(at, project.size(), "P");
            text += line + "\n";
        }
        return text;
    };
    std::string const plain = document("q", "%d");
    std::string const padded = document("p", "%03d");
    std::string const log = read_file("p.res/Tavimoro_log.txt");
    EXPECT_EQ(count_of(log, "WARNING"), 1u) << log;
    std::string const title = " #[WARNING # 1] : microsatellite allele not coded as an integer value\n";
    std::string const named = "\tWarning: 19 sizes at 3 loci are written with leading zeros and read as the sizes they "
                              "spell, the same allele however many zeros lead them; the first: &quot;096&quot; at "
                              "locus 1 of individual &quot;i00&quot; in sample &quot;S0&quot;, read as &quot;96&quot; "
                              "(line 14 of &quot;P&quot;)\n";
    std::size_t const at = padded.find(title + named);
    ASSERT_NE(at, std::string::npos) << padded;
    EXPECT_EQ(padded.substr(0, at) + padded.substr(at + title.size() + named.size()), plain);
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
