// One table of the fixed-width tables whose values grow with the data, each
// row a project that drives one value past the width of its column: the row
// of the table that holds it must still split on blanks into its cells, as
// a spreadsheet, R's read.table or awk split it, and not run that value
// into the cell before it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/tavicore_fixture.h"

namespace {

std::string project(std::string const& profile, std::string const& samples, int count,
                    std::string const& structure = "")
{
    return "[Profile]\n  Title=\"wide values\"\n  NbSamples=" + std::to_string(count) + "\n" + profile +
           "[Data]\n[[Samples]]\n" + samples + structure;
}

std::string sample(char const* name, int size, std::string const& lines)
{
    return std::string("  SampleName=\"") + name + "\"\n  SampleSize=" + std::to_string(size) +
           "\n  SampleData={\n" + lines + "}\n";
}

// Genotypes at 1200 loci: sample A all 1/1, sample B all 2/2, three
// individuals each.
std::string assignment_samples()
{
    std::string samples;
    for (char const* s : {"A", "B"}) {
        std::string const allele = s[0] == 'A' ? " 1" : " 2";
        std::string copy;
        for (int l = 0; l < 1200; ++l) copy += allele;
        std::string lines;
        for (int i = 0; i < 3; ++i)
            lines += std::string("    ") + s + std::to_string(i) + " 1" + copy + "\n         " + copy + "\n";
        samples += sample(s, 3, lines);
    }
    return samples;
}

// Sequences of 10,000 sites: A and B fixed for all-A and all-G, C holding
// an all-A and an all-C sequence.
std::string long_sequence_samples()
{
    auto seq = [](char base) { return std::string(10000, base); };
    return sample("A", 2, "    a 2 " + seq('A') + "\n") + sample("B", 2, "    b 2 " + seq('G') + "\n") +
           sample("C", 2, "    c1 1 " + seq('A') + "\n    c2 1 " + seq('C') + "\n");
}

// Microsatellite sizes 1 and 2,000,000,001 at locus 1, a few repeats apart
// at locus 2.
std::string const wide_sizes = sample("A", 2, "    a1 1 1 1\n    a2 1 1 3\n") +
                               sample("B", 2, "    b1 1 2000000001 1\n    b2 1 2000000001 5\n");

// Sizes 1 and 2,000,000,001 within sample A at locus 1: an allelic range
// of 2,000,000,000.
std::string const wide_range = sample("A", 2, "    a1 1 1 1\n    a2 1 2000000001 3\n");

// Two individuals in each of A and B, sizes 1 and 2,000,000,001 at locus 1.
std::string const wide_genotypes =
    sample("A", 2, "    a1 1 1 1\n         1 3\n    a2 1 2000000001 1\n         1 5\n") +
    sample("B", 2, "    b1 1 2000000001 1\n         2000000001 5\n    b2 1 1 3\n         2000000001 5\n");

// 10,002 sites of which the last two, numbered 10000 and 10001 from 0,
// vary.
std::string const two_sites_past_ten_thousand = [] {
    std::string const same(10000, 'A');
    std::string lines;
    for (char const* h : {"h1 5 AA", "h2 5 CC", "h3 5 AA", "h4 5 CC", "h5 5 AC", "h6 5 CA"})
        lines += std::string("    ") + std::string(h, 5) + same + (h + 5) + "\n";
    return sample("A", 30, lines);
}();

std::string const dna = "  DataType=DNA\n  GenotypicData=0\n  LocusSeparator=NONE\n";
std::string const microsat = "  DataType=MICROSAT\n  GenotypicData=0\n  LocusSeparator=WHITESPACE\n";
std::string const genotypic_microsat =
    "  DataType=MICROSAT\n  GenotypicData=1\n  GameticPhase=0\n  LocusSeparator=WHITESPACE\n  MissingData='?'\n";
std::string const one_group = "[[Structure]]\n  StructureName=\"one\"\n  NbGroups=1\n  Group={ \"A\" \"B\" }\n";
std::string const pairwise_settings =
    "TaskNumber=1026\nComputePairwiseFST=1\nPrintFstVals=1\nPrintMissIntermatchs=1\nNumPermutationsFST=0\n"
    "ComputeDistanceMatrixAMOVA=1\nDistanceMethodAMOVA=0\nPrintHaplDistMat=1\nDeletionWeight=1\n"
    "TransitionWeight=1\nTranversionWeight=1\n";
std::string const size_settings =
    "TaskNumber=1536\nHaplAMOVA=1\nLocByLocAMOVA=1\nNumPermutationsAMOVA=0\nComputePairwiseFST=1\nPrintFstVals=1\n"
    "ComputeDeltaMuSqr=1\nNumPermutationsFST=0\nComputeDistanceMatrixAMOVA=1\nDistanceMethodAMOVA=1\n";

struct Case {
    char const* table;
    std::string project;
    std::string settings;
    std::string heading;   // the row is the first line after this text...
    std::string row;       // ...that begins with this text
    std::vector<std::string> cells;   // the expected cells; "*" for any text
    bool keep_null_distributions = false;   // the run file's flag of the project
};

std::vector<std::string> split_on_blanks(std::string const& line)
{
    std::istringstream in(line);
    std::vector<std::string> cells;
    for (std::string cell; in >> cell;) cells.push_back(cell);
    return cells;
}

class TableCellsEndToEnd : public TavicoreTest {};

TEST_F(TableCellsEndToEnd, AValuePastItsWidthStandsApartFromTheCellBefore)
{
    std::vector<Case> const cases = {
        // A0 in B: 1200 x ln(q^2), q = 1 - 0.95^(1/6) the floor frequency of
        // a sample of three (python3: 1200*2*math.log(1-0.95**(1/6))).
        {"genotype assignment", project("  DataType=STANDARD\n  GenotypicData=1\n  GameticPhase=0\n"
                                        "  LocusSeparator=WHITESPACE\n  MissingData='?'\n",
                                        assignment_samples(), 2),
         "TaskNumber=32768\n", "Sample1\n", "        A0\t", {"A0", "0.000", "-11438.943"}},
        // c1 and c2 differ at all 10,000 sites.
        {"inter-haplotypic distances", project(dna, long_sequence_samples(), 3), pairwise_settings,
         "Inter-haplotypic distance matrix", "      c2", {"c2", "10000.0000"}},
        // Row 2: the corrected difference of A and B, 10,000 - (0 + 0) / 2,
        // PiX of B, 0, and PiXY of B and C, 10,000 (each sequence of C
        // differs from all-G at every site).
        {"pairwise differences", project(dna, long_sequence_samples(), 3), pairwise_settings,
         "Population average pairwise differences", "            2", {"2", "10000.00000", "0.00000", "10000.00000"}},
        // Class 0: 4,500 copies alike give 4500 x 4499 / 2 = 10,122,750 pairs.
        {"mismatch counts",
         project("  DataType=RFLP\n  GenotypicData=0\n  LocusSeparator=NONE\n",
                 sample("A", 4501, "    h1 4500 0101\n    h2 1 0100\n"), 1),
         "TaskNumber=4\nMismatchDemogExp=1\nNumBootExpDem=0\n", "#Diff.", "       0", {"0", "10122750", "*"}},
        // 500,000 copies alike: 500000 x 499999 / 2 = 124,999,750,000 pairs.
        {"sudden expansion fit", project(dna, sample("A", 500001, "    h1 500000 ACGT\n    h2 1 ACGA\n"), 1),
         "TaskNumber=4\nMismatchDemogExp=1\nNumBootExpDem=0\n", "Model Freq.", std::string(10, ' ') + "0.0",
         {"0.0", "124999750000.0", "*"}},
        {"linked loci", project(dna, two_sites_past_ten_thousand, 1),
         "TaskNumber=16\nMakeExactTestLD=1\nMarkovChainStepsLD=1000\nSignificanceLevelLD=0.05\n",
         "Number of linked loci per polymorphic locus", "y\\Locus:",
         {"y\\Locus:", "10000", "10001", "No.", "of", "Loci"}},
        {"delta mu square", project(microsat, wide_sizes, 2, one_group), size_settings,
         "Delta mu-square distance", "                2", {"2", "*", "0.00000"}},
        // Locus 1: 4 pairs of copies 2e9 apart, SSD among samples
        // 4 x (2e9)^2 / 4 = 4e18, none within.
        {"AMOVA", project(microsat, wide_sizes, 2, one_group), size_settings, "Source of ",
         " populations      1", {"populations", "1", "*", "*", "Va", "*"}},
        {"locus-by-locus AMOVA", project(microsat, wide_sizes, 2, one_group), size_settings, "% variation",
         "      1",
         {"1", "4000000000000000000.00000", "1", "*", "*", "0.00000", "2", "0.00000", "0.00000", "*", "N.A."}},
        // Locus 1 of A: 2 copies, 2 alleles, range 2,000,000,000 and G-W
        // 2 / (range + 1), 0.00000 to 5 decimals; the Mean row averages
        // them with those of locus 2 (sizes 1 and 3: range 2, G-W 2 / 3):
        // range 1,000,000,001, G-W 0.33333.
        {"per-locus diversity", project(microsat, wide_range, 1), "TaskNumber=1\n", "Locus#", "     1",
         {"1", "2", "2", "1.00000", "2000000000", "0.00000"}},
        {"per-locus diversity averages", project(microsat, wide_range, 1), "TaskNumber=1\n", "Locus#", "  Mean",
         {"Mean", "2.000", "2.000", "1.00000", "1000000001.000", "0.33333"}},
        // Samples of 10,001 and 10,000 gene copies under one-letter names.
        {"shared haplotypes",
         project(dna, sample("A", 10001, "    a 10000 ACGT\n    c 1 ACGA\n") + sample("B", 10000, "    b 10000 ACGT\n"),
                 2),
         "TaskNumber=1\nInferHaplotypeDefinitionFromDistanceMatrix=1\n", " Haplotype:", std::string(11, ' '),
         {"(10001)", "(10000)"}},
        // The null distributions of Va, Vb and Vc of sizes 2e9 apart: class
        // midpoints of 18 digits beside the counts of the classes.
        {"AMOVA null distributions", project(genotypic_microsat, wide_genotypes, 2, one_group),
         "TaskNumber=512\nHaplAMOVA=1\nNumPermutationsAMOVA=20\nIncludeIndividualLevel=1\n"
         "ComputeDistanceMatrixAMOVA=1\nDistanceMethodAMOVA=1\n",
         "                  Vb                  Vc", "", {"*", "*", "*", "*", "*", "*"}, true},
        {"AMOVA averaged over loci", project(microsat, wide_sizes, 2, one_group), size_settings,
         "(average over 2 loci)", " populations", {"populations", "*", "*", "*"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.table);
        write_file("W.tvp", c.project);
        write_file("W.tvs", c.settings + "XMLOutput=0\n");
        write_file("tav_run.txt", cwd() + "\nuse_spe_settings\nW.tvs\nW.tvp\n0\n" +
                                      (c.keep_null_distributions ? "1" : "0") + "\nend\n");
        TavicoreRun const r = tavicore();
        EXPECT_EQ(r.status, 0) << r.out;
        std::string const doc = read_file("W.res/W.htm");
        std::size_t const heading = doc.find(c.heading);
        ASSERT_NE(heading, std::string::npos) << doc;
        std::size_t const row = doc.find("\n" + c.row, heading);
        ASSERT_NE(row, std::string::npos) << doc.substr(heading);
        std::string const line = doc.substr(row + 1, doc.find('\n', row + 1) - row - 1);
        std::vector<std::string> const cells = split_on_blanks(line);
        EXPECT_EQ(cells.size(), c.cells.size()) << line;
        if (cells.size() != c.cells.size()) continue;
        for (std::size_t k = 0; k < cells.size(); ++k) {
            if (c.cells[k] != "*") {
                EXPECT_EQ(cells[k], c.cells[k]) << "cell " << k << " of: " << line;
            }
        }
    }
}

}  // namespace
